// libFuzzer target for the real-time link's push: received bytes in pieces through the
// link's own frame analysis ('#' slow-network headers, LZW or zlib bodies as the link
// learns them) into the push records (quotes, clock, advice, news flashes, the message
// hint, the forced logout), applied to the records of a scratch market store.
//
// Input: byte 0 chooses the piece size and the decode method the link starts with; the
// rest is the received stream.
#include <cstdint>
#include <cstring>
#include <vector>

#include "datacore/ReplyFiles.h"
#include "datacore/TRealDataClnt.h"
#include "datacore/fuzz/FuzzFrames.h"
#include "datacore/fuzz/FuzzInstall.h"

namespace {

TRealDataClnt *g_link = nullptr;

void Seeds(fuzz::Seeds &seeds) {
  fuzz::Install &in = fuzz::MakeInstall("realtime-seeds");
  const int m = fuzz::Install::kMarket;
  std::vector<uint8_t> records;
  for (int i = 0; i < 4; ++i) {
    const std::vector<STKREAL> snapshot = sim::MakeSnapshot(in.markets.names[m], static_cast<uint32_t>(i + 1));
    fuzz::Append(records, sim::PushQuoteBytes(m, i, in.Code(m, i).c_str(), snapshot[static_cast<size_t>(i)]));
  }
  const int marketCount = static_cast<int>(in.markets.records.size());
  std::vector<uint8_t> other(3 * kPushRecordSize, 0);
  other[0] = static_cast<uint8_t>(marketCount);      // clock
  other[2] = 0x20;
  other[kPushRecordSize] = static_cast<uint8_t>(marketCount + 1);  // news flash
  std::memcpy(&other[kPushRecordSize + 10], "flash", 5);
  other[2 * kPushRecordSize] = static_cast<uint8_t>(marketCount + 2);  // messages waiting
  auto add = [&](const char *name, int first, const std::vector<uint8_t> &stream) {
    std::vector<uint8_t> b{static_cast<uint8_t>(first)};
    fuzz::Append(b, stream);
    seeds.Add(name, b);
  };
  add("plain", 0x10, fuzz::FrameBytes(PKG_RT_RECORDS, records));
  add("lzw", 0x20, fuzz::FrameBytes(PKG_RT_RECORDS, records, fuzz::Body::Lzw));
  add("zlib", 0x41, fuzz::FrameBytes(PKG_RT_RECORDS, records, fuzz::Body::Zlib));
  add("other", 0x08, fuzz::FrameBytes(PKG_RT_RECORDS, other, fuzz::Body::Lzw));
  std::vector<uint8_t> slow = fuzz::FrameBytes(PKG_RT_RECORDS, records, fuzz::Body::Plain, kFrameMarkSlowNet);
  fuzz::Append(slow, fuzz::FrameBytes(PKG_RT_LOGOUT, std::vector<uint8_t>(60, 'x')));
  add("slow-logout", 0x03, slow);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  fuzz::WriteSeedsIfAsked(*argc, *argv, Seeds);
  fuzz::MakeInstall("realtime");
  TRealDataClnt::SetAdviceMerger(&MergeAdviceFile);
  g_link = new TRealDataClnt;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  g_link->m_Frames.Reset();
  TRealDataClnt::SetDecodeMethod(data[0] >> 6);
  TRealDataClnt::ResetClockState();
  const size_t chunk = static_cast<size_t>(data[0] & 0x3F) + 1;
  for (size_t at = 1; at < size; at += chunk) {
    const size_t n = std::min(chunk, size - at);
    if (g_link->Feed(data + at, static_cast<int>(n)) != CFrameAssembler::kOk) break;
  }
  return 0;
}
