// Reassembly of the frames that arrive on the request link: bytes are received into one
// buffer that holds a header and the largest body; every complete body is decompressed
// when it is compressed and handed on, part by part, as soon as it is whole. A split frame
// waits for its remaining bytes; frames that arrive together are taken one after another.
#pragma once

#include <cstdint>

#include "datacore/QuoteProto.h"
#include "platform/WinTypes.h"

class LCompressLite;

// Receives every whole, decompressed part.
class IFramePartSink {
 public:
  // 0 or more to go on; a negative result fails the analysis.
  virtual int OnFramePart(const PKGHEAD &head, const BYTE *body, int length) = 0;
  // Every header that passed the checks, before its body is awaited; first: it stood at the
  // start of the received bytes (no body was handled before it in this round). A negative
  // result fails the analysis (kSinkFailed). By default nothing happens.
  virtual int OnFrameHead(const PKGHEAD &head, bool first) {
    (void)head;
    (void)first;
    return 0;
  }

 protected:
  ~IFramePartSink() = default;
};

// Expands compressed bodies instead of the assembler's LZW decoder (the real-time link,
// which learns whether its server sends LZW or zlib bodies).
class IFrameBodyDecoder {
 public:
  // The plain length written to out (at most outSize bytes), or -1.
  virtual int DecodeBody(const BYTE *body, int length, BYTE *out, int outSize) = 0;

 protected:
  ~IFrameBodyDecoder() = default;
};

class CFrameAssembler {
 public:
  static constexpr int kBufferSize = kFrameHeadSize + kMaxFrameBody;  // 8,202

  enum Result : int {
    kOk = 0,
    kBadFirstHeader = 1,  // the header at the start of the received bytes fails the checks
    kBadNextHeader = 2,   // a header that followed a body fails the checks
    kDecodeFailed = 3,    // a compressed body could not be expanded
    kSinkFailed = 4,      // the part handler answered with a negative result
  };

  // The decoder is the caller's (the link owns one); null makes every compressed body fail.
  // realTimeLink: headers with the slow-network mark '#' are accepted as well.
  explicit CFrameAssembler(LCompressLite *decoder, bool realTimeLink = false)
      : decoder_(decoder), realTimeLink_(realTimeLink) {}

  // Where the next bytes go and how many fit (0 when the buffer is full).
  BYTE *FreeSpace() { return buffer_ + received_; }
  int FreeLength() const { return kBufferSize - received_; }

  // `n` bytes were received into FreeSpace(): hands every complete part to the sink.
  // After a failure the state is undefined until Reset.
  Result Added(int n, IFramePartSink &sink);
  // Appends bytes (copied in as far as they fit) and analyses them; a convenience for
  // callers that already hold the bytes. Bytes that do not fit are analysed in later rounds.
  Result Feed(const BYTE *data, int n, IFramePartSink &sink);

  void Reset();
  // Compressed bodies go to this decoder instead of the LZW decoder (null: LZW again).
  void SetBodyDecoder(IFrameBodyDecoder *decoder) { bodyDecoder_ = decoder; }
  // The header being processed, and whether its body is still awaited.
  const PKGHEAD &Head() const { return head_; }
  PKGHEAD &Head() { return head_; }
  bool HeadTaken() const { return headTaken_; }
  int Received() const { return received_; }

  // The receive and decode buffers, for the link's blocking receives.
  BYTE *Buffer() { return buffer_; }
  BYTE *DecodeBuffer() { return decoded_; }
  // Expands a compressed body into the decode buffer: its length, or -1.
  int Decode(const BYTE *body, int length);

 private:
  Result HandleBody(const BYTE *body, IFramePartSink &sink);

  LCompressLite *decoder_;
  IFrameBodyDecoder *bodyDecoder_ = nullptr;
  bool realTimeLink_;
  unsigned epoch_ = 0;  // counts Resets, so that an analysis notices one made by its sink
  PKGHEAD head_{};
  bool headTaken_ = false;
  int received_ = 0;
  BYTE buffer_[kBufferSize];
  BYTE decoded_[kMaxDecodedBody];
};
