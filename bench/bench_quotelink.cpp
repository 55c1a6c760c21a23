// The request link against raw loopback transfers of the same bytes, in the same run:
//  - the blocking name-table download of a market of 5,000 instruments (request, reply
//    parts read header by header, the name table filled and prepared, its file written)
//    against a plain loopback socket that answers one byte with the same number of bytes;
//  - the asynchronous receive path (socket notices, frame reassembly, parts handed to the
//    dispatcher) of a 1 MiB reply of 128 parts against the plain loopback transfer of the
//    same bytes, and the reassembly alone, in memory.
// The servers are loopback sockets of this program that answer with prepared frames, so that
// the ratios measure the link's side alone. At the end the ratios to the baselines are
// printed.
#include <benchmark/benchmark.h>

#include "bench/BenchRatio.h"
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "datacore/ProtectedSecret.h"
#include "datacore/QuoteFrames.h"
#include "datacore/ReplyDispatch.h"
#include "datacore/TMarketData.h"
#include "datacore/TNormalClnt.h"
#include "datacore/TUtilData.h"
#include "elib/LCompressLite.h"
#include "platform/Message.h"
#include "platform/Profile.h"
#include "platform/Socket.h"
#include "sim/DataFixtures.h"

namespace {

constexpr int kInstruments = 5000;
constexpr int kReplyParts = 128;
constexpr int kPartBody = 8192;

// A loopback server of the platform's sockets on its own thread. A raw server answers every
// byte it receives with the prepared bytes; a frame server answers every request frame
// (header and body) with them, as a quote server answers a request with its reply frames.
class LoopbackServer {
 public:
  LoopbackServer(std::vector<uint8_t> answer, bool frames) : answer_(std::move(answer)), frames_(frames) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a;
    std::memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr *>(&a), sizeof a);
    listen(listener_, 1);
    int length = sizeof a;
    getsockname(listener_, reinterpret_cast<sockaddr *>(&a), &length);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackServer() {
    thread_.join();
    closesocket(listener_);
  }
  uint16_t Port() const { return port_; }
  size_t AnswerSize() const { return answer_.size(); }

 private:
  static bool ReadAll(SOCKET s, void *buffer, int n) {
    char *p = static_cast<char *>(buffer);
    while (n > 0) {
      int r = recv(s, p, n, 0);
      if (r <= 0) return false;
      p += r;
      n -= r;
    }
    return true;
  }
  void Serve() {
    SOCKET s = accept(listener_, nullptr, nullptr);
    for (;;) {
      if (frames_) {
        PKGHEAD head;
        char body[kMaxRequestBody];
        if (!ReadAll(s, &head, sizeof head) || head.bodyLength > sizeof body || !ReadAll(s, body, head.bodyLength)) break;
      } else {
        char c;
        if (!ReadAll(s, &c, 1)) break;
      }
      size_t sent = 0;
      while (sent < answer_.size()) {
        int n = send(s, reinterpret_cast<const char *>(answer_.data()) + sent,
                     static_cast<int>(std::min<size_t>(answer_.size() - sent, 1 << 20)), 0);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
      }
    }
    closesocket(s);
  }

  std::vector<uint8_t> answer_;
  bool frames_;
  SOCKET listener_;
  uint16_t port_ = 0;
  std::thread thread_;
};

// The client of the raw baseline: one byte out, the whole answer in.
class RawClient {
 public:
  explicit RawClient(uint16_t port) : buffer_(64 * 1024) {
    s_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to;
    std::memset(&to, 0, sizeof to);
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connect(s_, reinterpret_cast<sockaddr *>(&to), sizeof to);
  }
  ~RawClient() { closesocket(s_); }
  size_t Exchange(size_t expected) {
    char c = 1;
    send(s_, &c, 1, 0);
    size_t got = 0;
    while (got < expected) {
      int n = recv(s_, buffer_.data(), static_cast<int>(buffer_.size()), 0);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    return got;
  }

 private:
  SOCKET s_;
  std::vector<char> buffer_;
};

void AppendFrame(std::vector<uint8_t> *out, BYTE type, int total, int index, const std::vector<uint8_t> &body) {
  PKGHEAD h = MakeRequestHead(type, static_cast<WORD>(body.size()));
  h.totalParts = static_cast<WORD>(total);
  h.partIndex = static_cast<WORD>(index);
  const uint8_t *p = reinterpret_cast<const uint8_t *>(&h);
  out->insert(out->end(), p, p + sizeof h);
  out->insert(out->end(), body.begin(), body.end());
}

// The reply to a name-table request of market 0 with 5,000 instruments, in parts of as many
// whole records as fit a body.
std::vector<uint8_t> NameTableReply() {
  const int perPart = (kPartBody - 1) / static_cast<int>(sizeof(STKNAME));
  const int parts = (kInstruments + perPart - 1) / perPart;
  std::vector<uint8_t> out;
  for (int p = 0, next = 0; p < parts; ++p) {
    std::vector<uint8_t> body(1, 0);
    for (int i = 0; i < perPart && next < kInstruments; ++i, ++next) {
      STKNAME e;
      std::memset(&e, 0, sizeof e);
      e.category = static_cast<BYTE>(next % 3);
      std::snprintf(e.code, sizeof e.code, "C%04u", static_cast<unsigned>(next) % 10000u);
      std::snprintf(e.name, sizeof e.name, "N%04u  ", static_cast<unsigned>(next) % 10000u);
      e.priceDivisor = 100;
      e.decimals = 2;
      const uint8_t *q = reinterpret_cast<const uint8_t *>(&e);
      body.insert(body.end(), q, q + sizeof e);
    }
    AppendFrame(&out, PKG_NAMETABLE, parts, p, body);
  }
  return out;
}

// A 1 MiB reply: 128 full parts.
std::vector<uint8_t> LargeReply() {
  std::vector<uint8_t> out;
  for (int p = 0; p < kReplyParts; ++p) AppendFrame(&out, PKG_SYSMESSAGES, kReplyParts, p, std::vector<uint8_t>(kPartBody, 0x33));
  return out;
}

// The parts the link hands on: only counted.
struct CountingDispatcher : IReplyDispatcher {
  int DispatchInfo(TNormalClnt *, const PKGHEAD &head, const BYTE *, int length) override {
    bytes += static_cast<size_t>(length);
    if (head.partIndex + 1 == head.totalParts) ++replies;
    return 0;
  }
  size_t bytes = 0;
  int replies = 0;
};

// A test installation (program folder, settings, a market of 5,000 instruments), made once.
struct Installation {
  Installation() {
    root = sim::MakeTempFolder("benchlink");
    tree = sim::MakeInstallTree(root);
    setenv("APPDATA", (root + "/appdata").c_str(), 1);
    SetSecretKeyFolder(root + "/keys");
    InitUtilData(tree.bin.c_str());
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    MKINFO record;
    std::memset(&record, 0, sizeof record);
    record.kind = 1;
    std::memcpy(record.folder, "BENCH", 6);
    std::memcpy(record.extension, "bch", 4);
    record.capacity = kInstruments;
    record.categoryCount = 3;
    market = std::make_unique<TMarketData>(0, record);
  }
  ~Installation() {
    market.reset();
    sim::RemoveTree(root);
  }
  std::string root;
  sim::InstallTree tree;
  std::unique_ptr<TMarketData> market;
};

Installation &Setup() {
  static Installation installation;
  return installation;
}

// A link with its path open to a loopback server.
bool OpenLink(TNormalClnt &link, uint16_t port) {
  return link.Create(SOCK_STREAM, 0, AF_INET) && link.OpenLink("127.0.0.1", port) == kPathOpen;
}

void BM_NameTableDownload(benchmark::State &state) {
  Installation &in = Setup();
  LoopbackServer server(NameTableReply(), true);
  {
    TNormalClnt link;
    if (!OpenLink(link, server.Port())) {
      state.SkipWithError("no path");
      return;
    }
    for (auto _ : state) {
      if (link.DownloadNameTable(in.market.get()) != kInstruments) {
        state.SkipWithError("download failed");
        break;
      }
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * server.AnswerSize()));
}
BENCHMARK(BM_NameTableDownload)->Unit(benchmark::kMicrosecond);

void BM_RawLoopbackNameTableBytes(benchmark::State &state) {
  Setup();
  LoopbackServer server(NameTableReply(), false);
  {
    RawClient client(server.Port());
    for (auto _ : state) benchmark::DoNotOptimize(client.Exchange(server.AnswerSize()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * server.AnswerSize()));
}
BENCHMARK(BM_RawLoopbackNameTableBytes)->Unit(benchmark::kMicrosecond);

// The asynchronous path: socket notices through the message loop, reassembly, dispatch.
void BM_AsyncReceiveOneMegabyte(benchmark::State &state) {
  Setup();
  LoopbackServer server(LargeReply(), true);
  CountingDispatcher dispatcher;
  SetReplyDispatcher(&dispatcher);
  {
    TNormalClnt link;
    if (!OpenLink(link, server.Port()) || !link.StartAsync()) {
      state.SkipWithError("no path");
    } else {
      for (auto _ : state) {
        const int before = dispatcher.replies;
        REQITEM r;
        std::memset(&r, 0, sizeof r);
        r.kind = REQ_KIND_SYSMESSAGES;
        link.SendRequest(r);
        if (!platform::PumpUntil([&] { return dispatcher.replies > before; }, 10000)) {
          state.SkipWithError("reply missing");
          break;
        }
      }
    }
  }
  SetReplyDispatcher(nullptr);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * server.AnswerSize()));
}
BENCHMARK(BM_AsyncReceiveOneMegabyte)->Unit(benchmark::kMicrosecond);

void BM_RawLoopbackOneMegabyte(benchmark::State &state) {
  Setup();
  LoopbackServer server(LargeReply(), false);
  {
    RawClient client(server.Port());
    for (auto _ : state) benchmark::DoNotOptimize(client.Exchange(server.AnswerSize()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * server.AnswerSize()));
}
BENCHMARK(BM_RawLoopbackOneMegabyte)->Unit(benchmark::kMicrosecond);

struct NullSink : IFramePartSink {
  int OnFramePart(const PKGHEAD &, const BYTE *body, int length) override {
    if (length > 0) sum += body[length - 1];
    return 0;
  }
  unsigned sum = 0;
};

// The reassembly alone: the same reply fed from memory in pieces of 64 KiB.
void BM_ReassembleOneMegabyteInMemory(benchmark::State &state) {
  const std::vector<uint8_t> stream = LargeReply();
  auto decoder = std::make_unique<LCompressLite>();
  auto frames = std::make_unique<CFrameAssembler>(decoder.get());
  NullSink sink;
  for (auto _ : state) {
    for (size_t at = 0; at < stream.size(); at += 64 * 1024) {
      const size_t n = std::min<size_t>(64 * 1024, stream.size() - at);
      frames->Feed(stream.data() + at, static_cast<int>(n), sink);
    }
  }
  benchmark::DoNotOptimize(sink.sum);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_ReassembleOneMegabyteInMemory)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
  return RunBenchmarksWithRatios(argc, argv, {
      {"BM_NameTableDownload", "BM_RawLoopbackNameTableBytes", "name table of 5,000 vs raw loopback, same bytes"},
      {"BM_AsyncReceiveOneMegabyte", "BM_RawLoopbackOneMegabyte", "1 MiB reply, async receive vs raw loopback"},
      {"BM_ReassembleOneMegabyteInMemory", "BM_RawLoopbackOneMegabyte", "1 MiB reassembly in memory vs raw loopback"},
  });
}
