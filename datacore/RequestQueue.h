// The program-wide request ring as the request link sees it. The link empties the ring
// after every path it opens (a new connection answers nothing that was asked on an old
// one). The ring itself, with its queueing, sending and matching of replies, stands behind
// this interface; until it is installed the stand-in below keeps the ring's indexes.
#pragma once

#include <cstdint>

#include "datacore/QuoteProto.h"

class IRequestQueue {
 public:
  // All indexes and the count to 0; the records are left as they are.
  virtual void ResetRequestRing() = 0;

 protected:
  ~IRequestQueue() = default;
};

// The ring's state: 256 request records and the four indexes (modulo 256) of its retained,
// outstanding and queued regions.
class TRequestRing : public IRequestQueue {
 public:
  static constexpr int kEntries = 256;

  void ResetRequestRing() override;

  REQITEM entries[kEntries] = {};
  BYTE oldest = 0;
  BYTE firstOutstanding = 0;
  BYTE firstUnsent = 0;
  BYTE end = 0;
  int32_t count = 0;
};

// The installed queue (null: the stand-in ring of this file).
void SetRequestQueue(IRequestQueue *queue);
IRequestQueue *GetRequestQueue();
// The stand-in ring.
TRequestRing &StandInRequestRing();
// Empties the queue in use.
void ResetRequestRing();
