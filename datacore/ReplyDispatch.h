// Where the request link hands every reply part once its body is whole and decompressed.
// The reply dispatcher (which writes the reply files, tells the frame and reports the end
// of each reply to the request queue) implements this interface and installs itself; with
// none installed the parts are received and let go.
#pragma once

#include "datacore/QuoteProto.h"
#include "platform/WinTypes.h"

class TNormalClnt;

class IReplyDispatcher {
 public:
  // One part of a reply: its header and its plain body. 0 handled; -1 an unknown reply
  // type, after which the link closes. A length of 0 is a part without data.
  virtual int DispatchInfo(TNormalClnt *link, const PKGHEAD &head, const BYTE *body, int length) = 0;

 protected:
  ~IReplyDispatcher() = default;
};

void SetReplyDispatcher(IReplyDispatcher *dispatcher);
IReplyDispatcher *GetReplyDispatcher();
