// libFuzzer target for what the request link takes from the network: the reassembly of
// frames (split at any point, compressed bodies among them) and the parsers of the login,
// server-message and version replies. Every part handed on must lie within the limits.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "datacore/QuoteFrames.h"
#include "datacore/QuoteProto.h"
#include "elib/LCompressLite.h"

namespace {

struct CheckingSink : IFramePartSink {
  int OnFramePart(const PKGHEAD &head, const BYTE *body, int length) override {
    if (length < 0 || length > kMaxDecodedBody || !IsValidFrameHead(head)) std::abort();
    unsigned sum = 0;
    for (int i = 0; i < length; ++i) sum += body[i];
    checksum += sum;
    // Let some parts fail, as an unknown reply type does.
    return head.type == 0xEE ? -1 : 0;
  }
  unsigned checksum = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static LCompressLite *decoder = new LCompressLite;
  static CFrameAssembler *frames = new CFrameAssembler(decoder);
  if (size < 1) return 0;

  // The input read as one reply of a blocking exchange: a header and its body.
  if (size >= sizeof(PKGHEAD)) {
    PKGHEAD head;
    std::memcpy(&head, data, sizeof head);
    const BYTE *body = data + sizeof head;
    const int length = static_cast<int>(size - sizeof head);
    DSINFO record;
    char text[256];
    ParseLoginReply(head, body, length, &record, text, sizeof text);
    if (std::strlen(text) >= sizeof text) std::abort();
    DWORD version;
    ParseVersionReply(head, body, length, &version);
    char small[8];
    ReadServerMessage(body, length, small, sizeof small);
    if (std::strlen(small) >= sizeof small) std::abort();
  }

  // The input as a received stream, in pieces of a size its first byte chooses.
  frames->Reset();
  CheckingSink sink;
  const size_t chunk = static_cast<size_t>(data[0] % 97) + 1;
  for (size_t at = 1; at < size; at += chunk) {
    const size_t n = size - at < chunk ? size - at : chunk;
    if (frames->Feed(data + at, static_cast<int>(n), sink) != CFrameAssembler::kOk) break;
    if (frames->Received() < 0 || frames->Received() > CFrameAssembler::kBufferSize) std::abort();
  }
  return 0;
}
