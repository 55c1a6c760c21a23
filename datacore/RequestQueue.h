// The program-wide request ring as the request link sees it. The link empties the ring
// after every path it opens (a new connection answers nothing that was asked on an old
// one). The ring itself, with its queueing, sending and matching of replies, is
// TRequestRing (datacore/TRequestRing.h); tests may install another queue.
#pragma once

#include <cstdint>

#include "datacore/QuoteProto.h"

class IRequestQueue {
 public:
  // Empties the ring: the positions and the count go to 0.
  virtual void ResetRequestRing() = 0;

 protected:
  ~IRequestQueue() = default;
};

// The installed queue (null: the program-wide ring, RequestRing()).
void SetRequestQueue(IRequestQueue *queue);
IRequestQueue *GetRequestQueue();
// Empties the queue in use.
void ResetRequestRing();
