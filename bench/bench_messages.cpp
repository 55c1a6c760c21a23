// The message loop and the socket notices against baselines in the same run:
//  - messages posted to a hidden window and dispatched by the loop, against a plain queue
//    of the same records handed to the same function;
//  - SendMessage on the window's own thread, against calling the window procedure;
//  - bytes received on loopback through WSAAsyncSelect notices (FD_READ, then recv until
//    it would block), against a plain blocking recv loop of the same bytes.
// At the end the ratios to the baselines are printed.
#include <benchmark/benchmark.h>

#include "bench/BenchRatio.h"

#include <atomic>
#include <cstdio>
#include <deque>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/Message.h"
#include "platform/Socket.h"
#include "platform/Window.h"

namespace {

// Kept apart from WM_USER, the message the queue benchmarks send, so that BenchProc can tell a
// socket notice from a counted message.
const UINT kSockMsg = WM_USER + 83;
// Volatile so that the compiler has to keep each addition, even in the direct-call baseline, where
// nothing reads the sum.
volatile uint64_t g_sum = 0;
SOCKET g_reader = INVALID_SOCKET;
// Changed only on the thread that pumps messages, by BenchProc and by the reset before each
// transfer; the sending thread does not touch it, so it needs no lock.
size_t g_received = 0;
std::vector<char> g_buffer(64 * 1024);

// In a socket notice wParam is the socket and lParam holds the event. FD_CLOSE, and notices for a
// socket other than the current g_reader, fall through to DefWindowProc.
LRESULT BenchProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_USER) {
    g_sum = g_sum + wp;
    return 0;
  }
  if (m == kSockMsg && static_cast<SOCKET>(wp) == g_reader && WSAGETSELECTEVENT(lp) == FD_READ) {
    int n;
    // WSAAsyncSelect has made the socket non-blocking, so this loop ends with an error once the
    // data at hand is drained instead of stalling the message loop. The next arrival brings a new
    // FD_READ.
    while ((n = recv(g_reader, g_buffer.data(), static_cast<int>(g_buffer.size()), 0)) > 0)
      g_received += static_cast<size_t>(n);
    return 0;
  }
  return DefWindowProc(h, m, wp, lp);
}

HWND BenchWindow() {
  // The static initialiser registers the class, starts Winsock and creates the window once, on the
  // first call. The socket benchmarks depend on it, because Pair does not start Winsock itself.
  static HWND h = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = BenchProc;
    wc.lpszClassName = "BenchMessages";
    RegisterClass(&wc);
    WSADATA d;
    WSAStartup(MAKEWORD(2, 2), &d);
    return CreateWindowEx(0, "BenchMessages", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  }();
  return h;
}

constexpr int kBatch = 1000;

void BM_PostAndDispatch(benchmark::State &state) {
  HWND h = BenchWindow();
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) PostMessage(h, WM_USER, static_cast<WPARAM>(i), 0);
    platform::PumpUntilIdle();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_PlainQueue(benchmark::State &state) {
  HWND h = BenchWindow();
  std::deque<MSG> q;
  WNDPROC proc = BenchProc;
  // Makes the pointer's value opaque to the compiler, so BenchProc is called indirectly and not
  // inlined into the baseline.
  benchmark::DoNotOptimize(proc);
  for (auto _ : state) {
    // The whole batch is queued before any of it is handled, the same fill-then-drain pattern as
    // in BM_PostAndDispatch.
    for (int i = 0; i < kBatch; ++i) q.push_back(MSG{h, WM_USER, static_cast<WPARAM>(i), 0, 0, {0, 0}});
    while (!q.empty()) {
      MSG m = q.front();
      q.pop_front();
      proc(m.hwnd, m.message, m.wParam, m.lParam);
    }
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_SendMessage(benchmark::State &state) {
  HWND h = BenchWindow();
  for (auto _ : state)
    for (int i = 0; i < kBatch; ++i) SendMessage(h, WM_USER, static_cast<WPARAM>(i), 0);
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_DirectCall(benchmark::State &state) {
  HWND h = BenchWindow();
  WNDPROC proc = BenchProc;
  benchmark::DoNotOptimize(proc);
  for (auto _ : state)
    for (int i = 0; i < kBatch; ++i) proc(h, WM_USER, static_cast<WPARAM>(i), 0);
  state.SetItemsProcessed(state.iterations() * kBatch);
}

// 8 x 1,048,576 = 8,388,608 bytes for each transfer.
constexpr size_t kTransfer = 8u << 20;

// A connected loopback pair: *reader (this side) and *writer.
void Pair(SOCKET *reader, SOCKET *writer) {
  SOCKET l = socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed address leaves port 0, so bind picks a free port; getsockname then reads the chosen
  // port back into the same structure for connect.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(l, reinterpret_cast<sockaddr *>(&a), sizeof a);
  listen(l, 1);
  int len = sizeof a;
  getsockname(l, reinterpret_cast<sockaddr *>(&a), &len);
  *writer = socket(AF_INET, SOCK_STREAM, 0);
  // One thread can connect and then accept, because the listening socket's backlog completes the
  // connection before accept is called.
  connect(*writer, reinterpret_cast<sockaddr *>(&a), sizeof a);
  *reader = accept(l, nullptr, nullptr);
  closesocket(l);
}

void SendAll(SOCKET s) {
  std::vector<char> chunk(64 * 1024, 'q');
  size_t sent = 0;
  while (sent < kTransfer) {
    // send may take fewer bytes than offered, so progress follows its return value. With full
    // sends the transfer is 128 chunks of 64 KiB.
    int n = send(s, chunk.data(), static_cast<int>(std::min(chunk.size(), kTransfer - sent)), 0);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
}

void BM_AsyncSelectReceive(benchmark::State &state) {
  HWND h = BenchWindow();
  for (auto _ : state) {
    SOCKET writer;
    Pair(&g_reader, &writer);
    // Reset before notices are switched on and before the sender starts, otherwise the previous
    // transfer's total would satisfy the wait below at once.
    g_received = 0;
    WSAAsyncSelect(g_reader, h, kSockMsg, FD_READ | FD_CLOSE);
    std::thread t(SendAll, writer);
    platform::PumpUntil([] { return g_received >= kTransfer; }, 60000);
    // The sender still uses the socket until it returns, so the join has to come before the close.
    t.join();
    closesocket(writer);
    closesocket(g_reader);
    // Handles notices still queued for the closed socket within this round, before a new socket,
    // which may get the same handle value, is opened.
    platform::PumpUntilIdle();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTransfer));
}

void BM_BlockingReceive(benchmark::State &state) {
  // Called only for its side effect of starting Winsock; the window itself is not used here.
  BenchWindow();
  for (auto _ : state) {
    SOCKET reader, writer;
    Pair(&reader, &writer);
    std::thread t(SendAll, writer);
    size_t got = 0;
    // The loop ends on the byte count, not on end of stream, since the writer stays open until
    // after the join.
    while (got < kTransfer) {
      int n = recv(reader, g_buffer.data(), static_cast<int>(g_buffer.size()), 0);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    t.join();
    closesocket(writer);
    closesocket(reader);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTransfer));
}

BENCHMARK(BM_PostAndDispatch);
BENCHMARK(BM_PlainQueue);
BENCHMARK(BM_SendMessage);
BENCHMARK(BM_DirectCall);
BENCHMARK(BM_AsyncSelectReceive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockingReceive)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  // Both sides of a pair do the same work per iteration, 1,000 messages or 8 MiB, so their times
  // can be divided directly.
  return RunBenchmarksWithRatios(argc, argv, {
      {"BM_PostAndDispatch", "BM_PlainQueue", "post + dispatch vs plain queue and call"},
      {"BM_SendMessage", "BM_DirectCall", "SendMessage (same thread) vs direct call"},
      {"BM_AsyncSelectReceive", "BM_BlockingReceive", "8 MiB via WSAAsyncSelect vs blocking recv loop"},
  });
}
