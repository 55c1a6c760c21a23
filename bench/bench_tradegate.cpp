// The trading plug-in against the broker test peer on loopback, with a host window that
// receives its events:
//  - an order's round trip: OrderInsert through the request worker until its answer has
//    been dispatched in the host window, and until the broker's pushed return of that
//    order has reached the host window through the push thread;
//  - 1,000 pushed returns (accepted and all-traded returns of 500 orders) from the peer
//    through the push thread (logged, put in sequence, posted) into the host window;
// each against the bare loopback round trip of the client library and the peer (one
// request and its answer, called directly), once and 1,000 times.
// At the end the ratios to the baselines are printed.
#include <benchmark/benchmark.h>

#include "bench/BenchRatio.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Message.h"
#include "platform/Profile.h"
#include "platform/Window.h"
#include "sim/broker/BrokerPeer.h"
#include "tradegate/TradeGateApi.h"
#include "tradegate/TradeGateSession.h"

namespace {

constexpr UINT kTradeMessage = 2566;

struct Host {
  bool contractsDone = false;
  size_t orderReturns = 0;
  char lastRef[13] = {};
  char lastSubmit = 0;
  char lastStatus = 0;
};
Host g_host;

LRESULT HostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != kTradeMessage) return DefWindowProc(hwnd, message, wParam, lParam);
  const WORD code = LOWORD(wParam);
  if (code == tradegate::kEventContract && lParam == 0) g_host.contractsDone = true;
  if (code == tradegate::kEventOrderReturn && lParam) {
    const auto *o = reinterpret_cast<const CNorvOrderField *>(lParam);
    ++g_host.orderReturns;
    std::memcpy(g_host.lastRef, o->orderRef, sizeof(g_host.lastRef));
    g_host.lastSubmit = o->submitStatus;
    g_host.lastStatus = o->orderStatus;
  }
  // Every block is given back once read; codes 2, 3 and 30 carry plain numbers.
  if (lParam && code != tradegate::kEventConnection && code != tradegate::kEventServerAttempt &&
      code != tradegate::kEventSeatState && code != tradegate::kEventPasswordChanged)
    tradegate::TraderDllFree(reinterpret_cast<void *>(lParam));
  return 0;
}

// One session for the whole run: a sandbox folder tree, the peer, the host window, login.
struct Session {
  Session() {
    char tmpl[] = "/tmp/norvon-bench-tradegate-XXXXXX";
    root = mkdtemp(tmpl);
    for (const char *dir : {"prog", "CFG", "user"}) mkdir((root + "/" + dir).c_str(), 0700);
    if (chdir((root + "/prog").c_str()) != 0) std::abort();
    peer.Start(0);
    peer.SetMatchMode(sim::MatchMode::Hold);
    account = peer.Account();
    std::ofstream(root + "/CFG/Consign.ini", std::ios::binary)
        << "[jsd]\r\nBroker=" << account.brokerId << "\r\ns1=bench\r\ns1a=127.0.0.1\r\ns1p=" << peer.Port() << "\r\n";
    platform::FlushProfileCache();
    WNDCLASS wc{};
    wc.lpfnWndProc = HostProc;
    wc.lpszClassName = "BenchTradeGateHost";
    RegisterClass(&wc);
    window = CreateWindowEx(0, "BenchTradeGateHost", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    const int login = tradegate::TradeInitialize(window, kTradeMessage, 0, account.account.c_str(),
                                                 account.password.c_str(), "..\\user\\Consign.ini");
    if (login != 0) {
      std::fprintf(stderr, "login failed: %d\n", login);
      std::abort();
    }
    platform::PumpUntilIdle();
    tradegate::QueryContract();
    platform::PumpUntil([] { return g_host.contractsDone; }, 10000);
    confirmation = "R|" + std::string(tradegate::Session().stationCode) + "||6071|||" + account.account + "|" +
                   account.password;
  }
  ~Session() {
    tradegate::TradeFinalize();
    platform::PumpUntilIdle();
    DestroyWindow(window);
    peer.Stop();
    nftw(root.c_str(), [](const char *p, const struct stat *, int, struct FTW *) { return remove(p); }, 16,
         FTW_DEPTH | FTW_PHYS);
  }

  std::string root;
  sim::BrokerPeer peer;
  sim::BrokerAccount account;
  HWND window = nullptr;
  std::string confirmation;
  int nextRef = 900000;
};

// Made in main before the benchmarks run and ended after them, while the platform layer
// is still whole.
Session *g_session = nullptr;
Session &TheSession() { return *g_session; }

// Baseline: the client library's request and answer over loopback, called directly while
// the plug-in's worker is idle.
void BM_BareRoundTrip(benchmark::State &state) {
  Session &s = TheSession();
  const tradegate::BrokerFunctions &f = tradegate::Session().library.Functions();
  std::vector<char> reply(tradegate::kBrokerReplySize + 1);
  for (auto _ : state) {
    for (int64_t i = 0; i < state.range(0); ++i) {
      if (f.SendToServer(s.confirmation.c_str(), reply.data()) != 0) state.SkipWithError("round trip failed");
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BareRoundTrip)->Arg(1)->Arg(1000)->Unit(benchmark::kMicrosecond);

// OrderInsert until its answer (the accepted order, code 21) has been dispatched in the host.
void BM_OrderInsertAnswer(benchmark::State &state) {
  TheSession();
  char ref[13], text[256];
  for (auto _ : state) {
    const size_t before = g_host.orderReturns;
    if (tradegate::OrderInsert("cu1105", "SHFE", 61000, 1, 1, 0, 1, ref, text) != 0) {
      state.SkipWithError("order refused");
      break;
    }
    platform::PumpUntil([&] { return g_host.orderReturns > before; }, 5000);
  }
}
BENCHMARK(BM_OrderInsertAnswer)->Unit(benchmark::kMicrosecond);

// OrderInsert until the broker's pushed return of the order has reached the host through
// the push thread, which looks for pushes every 50 milliseconds when none is waiting.
void BM_OrderRoundTrip(benchmark::State &state) {
  TheSession();
  char ref[13], text[256];
  for (auto _ : state) {
    if (tradegate::OrderInsert("cu1105", "SHFE", 61000, 1, 1, 0, 1, ref, text) != 0) {
      state.SkipWithError("order refused");
      break;
    }
    // The broker's pushed return of the order (accepted) reaches the host window.
    const bool arrived = platform::PumpUntil(
        [&] { return std::strcmp(g_host.lastRef, ref) == 0 && g_host.lastSubmit == '3' && g_host.lastStatus == '3'; },
        5000);
    if (!arrived) {
      state.SkipWithError("no pushed return");
      break;
    }
  }
}
BENCHMARK(BM_OrderRoundTrip)->Unit(benchmark::kMicrosecond);

void BM_PushedReturns(benchmark::State &state) {
  Session &s = TheSession();
  constexpr int kOrders = 500;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::string> messages;
    for (int i = 0; i < kOrders; ++i) {
      sim::BrokerOrder o;
      o.ref = std::to_string(++s.nextRef);
      o.exchange = "SHFE";
      o.contract = "cu1105";
      o.volume = 2;
      o.remaining = 2;
      o.price = 61000;
      o.letter = 'a';
      o.sysNo = "S" + o.ref;
      messages.push_back(sim::BrokerPeer::OrderReturnText(s.account.account, o, '2'));
      sim::BrokerTrade t;
      t.tradeNo = "T" + o.ref;
      t.ref = o.ref;
      t.contract = o.contract;
      t.exchange = o.exchange;
      t.volume = 2;
      t.price = 61000;
      o.traded = 2;
      o.remaining = 0;
      o.letter = 'c';
      messages.push_back(sim::BrokerPeer::TradeReturnText(s.account.account, o, t));
    }
    const size_t target = g_host.orderReturns + messages.size();
    state.ResumeTiming();
    for (const std::string &m : messages) s.peer.Push(m);
    if (!platform::PumpUntil([&] { return g_host.orderReturns >= target; }, 20000)) {
      state.SkipWithError("returns missing");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * 2 * kOrders);
}
BENCHMARK(BM_PushedReturns)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
  g_session = new Session();
  const int result = RunBenchmarksWithRatios(
      argc, argv,
      {
          {"BM_OrderInsertAnswer", "BM_BareRoundTrip/1", "order insert to its answer in the host vs bare round trip"},
          {"BM_OrderRoundTrip", "BM_BareRoundTrip/1", "order insert to its pushed return in the host vs bare round trip"},
          {"BM_PushedReturns", "BM_BareRoundTrip/1000", "1,000 pushed returns into the host vs 1,000 bare round trips"},
      });
  delete g_session;
  return result;
}
