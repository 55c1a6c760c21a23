// libFuzzer target for what the loader takes from the network: random byte streams fed in
// random pieces to ESock::ReceiveFrames, without a socket. The held bytes stay within the
// buffer, the received count never passes the announced size, and once the download has
// ended nothing more is taken.
//
// Input: byte 0 the stubs' choices (bit 0 silent, bit 1 a good signature, bit 2 the copy
// works), byte 1 the piece size, then the stream. The seeds are the update-server peer's
// answers, taken from it on loopback.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Loader/ESock.h"
#include "Loader/fuzz/FuzzStubs.h"
#include "Loader/fuzz/ReceiveSeeds.h"
#include "sim/fuzz/FuzzSupport.h"

namespace {

struct FuzzOwner : loader::ESockOwner {
  HWND NotifyWindow() const override { return nullptr; }
  bool IsSilent() const override { return silent; }
  void SetProgressMax(int m) override {
    if (m < 0) std::abort();
  }
  void SetProgressPosition(int p) override {
    if (p < 0) std::abort();
  }
  void QuitRequest() override { ++quits; }
  bool silent = true;
  int quits = 0;
};

void Seeds(fuzz::Seeds &seeds) {
  for (const loaderfuzz::PeerAnswer &a : loaderfuzz::PeerAnswers()) {
    fuzz::Bytes b;
    b.u8(a.first).u8(a.piece).raw(a.stream.data(), a.stream.size());
    seeds.Add(a.name, b.b);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  fuzz::WriteSeedsIfAsked(*argc, *argv, Seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  FuzzOwner owner;
  owner.silent = (data[0] & 1) != 0;
  loaderfuzz::g_verdictGood = (data[0] & 2) != 0;
  loaderfuzz::g_copyWorks = (data[0] & 4) != 0;
  bool tempFailed = false;
  loader::ESock *sock = loader::NewSock(&owner, &tempFailed);
  if (!sock) return 0;
  // Piece sizes come from the second byte: 1 to 64, or up to the whole buffer.
  const size_t piece = data[1] < 192 ? static_cast<size_t>(data[1] % 64) + 1 : static_cast<size_t>(data[1]) * 160;
  size_t at = 2;
  sock->m_pfnReceive = [&](char *buffer, int length) {
    if (at >= size) return 0;
    size_t n = piece < size - at ? piece : size - at;
    if (n > static_cast<size_t>(length)) n = static_cast<size_t>(length);
    std::memcpy(buffer, data + at, n);
    at += n;
    return static_cast<int>(n);
  };
  while (at < size) {
    const int result = sock->ReceiveFrames();
    if (sock->Held() < 0 || sock->Held() > loader::kReceiveBufferSize) std::abort();
    if (sock->m_bInfo && sock->m_nReceived > sock->m_nSize) std::abort();
    if (result != loader::ESock::kFramesGoOn) break;
  }
  const bool ended = sock->Ended();
  const uint32_t received = sock->m_nReceived;
  if (ended && sock->ReceiveFrames() != loader::ESock::kFramesStop) std::abort();
  if (ended && sock->m_nReceived != received) std::abort();
  loader::DeleteSock(sock);
  return 0;
}
