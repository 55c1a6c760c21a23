/*
 * Cuts a received byte stream into frames, each a fixed-size head followed by the body length it
 * names. Bytes come in through Feed, or are put in the free space and counted by Added, which
 * announces each head to the sink, then passes on the body, decoded if the head marks it
 * compressed. An unfinished frame waits in the buffer for the next call.
 */
#include "datacore/QuoteFrames.h"

#include <cstring>

#include "elib/LCompressLite.h"

int CFrameAssembler::Decode(const BYTE *body, int length) {
  if (bodyDecoder_) return bodyDecoder_->DecodeBody(body, length, decoded_, kMaxDecodedBody);
  if (!decoder_) return -1;
  int produced = 0;
  if (decoder_->Decode(body, length, decoded_, kMaxDecodedBody, &produced) != LCompressLite::kOk) return -1;
  return produced;
}

CFrameAssembler::Result CFrameAssembler::HandleBody(const BYTE *body, IFramePartSink &sink) {
  const BYTE *part = body;
  int length = head_.bodyLength;
  if (head_.compressed) {
    length = Decode(body, length);
    if (length < 0) return kDecodeFailed;
    part = decoded_;
  }
  return sink.OnFramePart(head_, part, length) < 0 ? kSinkFailed : kOk;
}

CFrameAssembler::Result CFrameAssembler::Added(int n, IFramePartSink &sink) {
  if (n > 0) received_ += n > FreeLength() ? FreeLength() : n;
  // Reset raises epoch_, so a change after a sink call shows that the buffer was emptied and pos
  // no longer applies.
  const unsigned epoch = epoch_;
  int pos = 0;
  bool first = true;
  Result result = kOk;
  for (;;) {
    if (!headTaken_) {
      if (received_ - pos < kFrameHeadSize) break;
      std::memcpy(&head_, buffer_ + pos, kFrameHeadSize);
      pos += kFrameHeadSize;
      if (!IsValidFrameHead(head_, realTimeLink_)) {
        result = first ? kBadFirstHeader : kBadNextHeader;
        break;
      }
      // Remembered across calls, so a head whose body is still arriving is not announced twice.
      headTaken_ = true;
      const int seen = sink.OnFrameHead(head_, first);
      if (epoch != epoch_) return seen < 0 ? kSinkFailed : kOk;  // the sink closed the link
      if (seen < 0) {
        result = kSinkFailed;
        break;
      }
    }
    if (received_ - pos < head_.bodyLength) break;
    const int length = head_.bodyLength;
    headTaken_ = false;
    first = false;
    result = HandleBody(buffer_ + pos, sink);
    if (epoch != epoch_) return result;  // the sink closed the link: nothing is left
    pos += length;
    if (result != kOk) break;
  }
  if (pos > 0) {
    // Moves the unread rest to the front to regain room; the ranges may overlap, hence memmove.
    std::memmove(buffer_, buffer_ + pos, static_cast<size_t>(received_ - pos));
    received_ -= pos;
  }
  return result;
}

CFrameAssembler::Result CFrameAssembler::Feed(const BYTE *data, int n, IFramePartSink &sink) {
  while (n > 0) {
    const int room = FreeLength();
    if (room <= 0) return kBadFirstHeader;  // cannot happen after a sound analysis
    const int take = n < room ? n : room;
    std::memcpy(FreeSpace(), data, static_cast<size_t>(take));
    Result r = Added(take, sink);
    if (r != kOk) return r;
    data += take;
    n -= take;
  }
  return kOk;
}

void CFrameAssembler::Reset() {
  std::memset(&head_, 0, sizeof head_);
  headTaken_ = false;
  received_ = 0;
  ++epoch_;
}
