// libFuzzer target for what both quote-server links take from the network: the reassembly
// of frames (split at any point, compressed bodies among them) and the parsers of the login,
// server-message and version replies on the request link; on the real-time link the same
// stream through the link's own analysis ('#' slow-network headers, LZW or zlib bodies, the
// decode method it learns). Every part handed on must lie within the limits.
//
// Input: byte 0 chooses the piece size (and the real-time link's first decode method);
// the rest is the received stream.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "datacore/QuoteFrames.h"
#include "datacore/QuoteProto.h"
#include "datacore/TRealDataClnt.h"
#include "datacore/fuzz/FuzzFrames.h"
#include "elib/LCompressLite.h"
#include "sim/fuzz/FuzzSupport.h"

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

void Seeds(fuzz::Seeds &seeds) {
  std::vector<uint8_t> records(3 * kPushRecordSize);
  for (size_t i = 0; i < records.size(); ++i) records[i] = static_cast<uint8_t>(i * 13);
  DSINFO login;
  std::memset(&login, 0x5A, sizeof login);
  const std::vector<uint8_t> loginBody(reinterpret_cast<uint8_t *>(&login), reinterpret_cast<uint8_t *>(&login) + sizeof login);
  auto add = [&](const char *name, int first, const std::vector<uint8_t> &stream) {
    std::vector<uint8_t> b{static_cast<uint8_t>(first)};
    fuzz::Append(b, stream);
    seeds.Add(name, b);
  };
  add("login", 7, fuzz::FrameBytes(PKG_LOGIN, loginBody));
  std::vector<uint8_t> two = fuzz::FrameBytes(PKG_BARS, records, fuzz::Body::Lzw, kFrameMarkData, 2, 0);
  fuzz::Append(two, fuzz::FrameBytes(PKG_BARS, records, fuzz::Body::Lzw, kFrameMarkData, 2, 1));
  add("lzw-parts", 30, two);
  add("zlib", 0x80 | 11, fuzz::FrameBytes(PKG_RT_RECORDS, records, fuzz::Body::Zlib));
  std::vector<uint8_t> slow = fuzz::FrameBytes(PKG_RT_RECORDS, records, fuzz::Body::Plain, kFrameMarkSlowNet);
  fuzz::Append(slow, fuzz::FrameBytes(PKG_RT_RECORDS, records, fuzz::Body::Zlib));
  add("slow-zlib", 5, slow);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  fuzz::WriteSeedsIfAsked(*argc, *argv, Seeds);
  return 0;
}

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

  // The same stream on the real-time link (no market store: records change nothing).
  static TRealDataClnt *link = new TRealDataClnt;
  link->m_Frames.Reset();
  TRealDataClnt::SetDecodeMethod((data[0] >> 7) ? 2 : 0);
  for (size_t at = 1; at < size; at += chunk) {
    const size_t n = size - at < chunk ? size - at : chunk;
    if (link->Feed(data + at, static_cast<int>(n)) != CFrameAssembler::kOk) break;
    if (link->m_Frames.Received() < 0 || link->m_Frames.Received() > CFrameAssembler::kBufferSize) std::abort();
  }
  return 0;
}
