// Timers: due on the injectable clock, one WM_TIMER for several missed periods, replaced
// by id, low priority behind posted messages, callbacks, and a waiting loop woken by the
// test clock.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/Message.h"
#include "platform/Timer.h"
#include "platform/Window.h"

namespace {

std::vector<std::pair<UINT, WPARAM>> g_got;  // (message, wParam) in dispatch order

LRESULT TimerProcWindow(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_TIMER || m == WM_USER) g_got.push_back({m, wp});
  return DefWindowProc(h, m, wp, lp);
}

std::vector<std::pair<HWND, UINT_PTR>> g_callbacks;
void CALLBACK OnTimer(HWND h, UINT, UINT_PTR id, DWORD) { g_callbacks.push_back({h, id}); }

class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool registered = false;
    if (!registered) {
      WNDCLASS wc{};
      wc.lpfnWndProc = TimerProcWindow;
      wc.lpszClassName = "TimerTestWindow";
      ASSERT_NE(RegisterClass(&wc), 0);
      registered = true;
    }
    SYSTEMTIME t = {2024, 5, 3, 15, 9, 30, 0, 0};
    platform::UseTestClock(50000, t);
    hwnd_ = CreateWindowEx(0, "TimerTestWindow", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    platform::PumpUntilIdle();
    g_got.clear();
    g_callbacks.clear();
  }
  void TearDown() override {
    DestroyWindow(hwnd_);
    platform::PumpUntilIdle();
    platform::UseRealClock();
  }
  // Advances the clock and runs the loop; returns the timer ids seen.
  std::vector<WPARAM> Step(uint64_t ms) {
    platform::AdvanceTestClock(ms);
    g_got.clear();
    platform::PumpUntilIdle();
    std::vector<WPARAM> ids;
    for (auto &g : g_got)
      if (g.first == WM_TIMER) ids.push_back(g.second);
    return ids;
  }
  HWND hwnd_ = nullptr;
};

TEST_F(TimerTest, FiresFromTheTestClockAndCoalescesMissedPeriods) {
  EXPECT_EQ(SetTimer(hwnd_, 5, 1000, nullptr), 5u);
  struct Case {
    uint64_t advance;
    size_t fires;
  } cases[] = {
      {0, 0}, {999, 0}, {1, 1},  // due after exactly 1000 ms
      {3500, 1},                 // three and a half periods late: one WM_TIMER
      {999, 0}, {1, 1},          // the next one counts from that WM_TIMER
  };
  for (const Case &c : cases) EXPECT_EQ(Step(c.advance).size(), c.fires) << c.advance;
}

TEST_F(TimerTest, ReplacingRestartsAndKillingStops) {
  SetTimer(hwnd_, 5, 1000, nullptr);
  Step(600);
  SetTimer(hwnd_, 5, 1000, nullptr);  // same id: replaced, counting again from now
  EXPECT_TRUE(Step(600).empty());
  EXPECT_EQ(Step(400), std::vector<WPARAM>{5});
  SetTimer(hwnd_, 1, 300, nullptr);
  EXPECT_EQ(Step(1000), (std::vector<WPARAM>{1, 5}));  // earliest due first
  EXPECT_TRUE(KillTimer(hwnd_, 5));
  EXPECT_FALSE(KillTimer(hwnd_, 5));
  EXPECT_EQ(Step(5000), std::vector<WPARAM>{1});
  EXPECT_EQ(SetTimer(reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7777770)), 1, 10, nullptr), 0u);
}

TEST_F(TimerTest, TimerMessagesComeAfterPostedMessages) {
  SetTimer(hwnd_, 7, 100, nullptr);
  platform::AdvanceTestClock(100);
  PostMessage(hwnd_, WM_USER, 1, 0);
  PostMessage(hwnd_, WM_USER, 2, 0);
  platform::PumpUntilIdle();
  std::vector<std::pair<UINT, WPARAM>> want = {{WM_USER, 1}, {WM_USER, 2}, {WM_TIMER, 7}};
  EXPECT_EQ(g_got, want);
}

TEST_F(TimerTest, CallbacksAndThreadTimers) {
  UINT_PTR threadTimer = SetTimer(nullptr, 0, 50, OnTimer);
  ASSERT_NE(threadTimer, 0u);
  SetTimer(hwnd_, 9, 50, OnTimer);
  Step(50);
  ASSERT_EQ(g_callbacks.size(), 2u);
  EXPECT_TRUE(g_got.empty());  // a callback timer does not reach the window procedure
  bool sawThread = false, sawWindow = false;
  for (auto &c : g_callbacks) {
    if (c.first == nullptr && c.second == threadTimer) sawThread = true;
    if (c.first == hwnd_ && c.second == 9) sawWindow = true;
  }
  EXPECT_TRUE(sawThread);
  EXPECT_TRUE(sawWindow);
  EXPECT_TRUE(KillTimer(nullptr, threadTimer));
  // A window's timers end with the window.
  HWND other = CreateWindowEx(0, "TimerTestWindow", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  SetTimer(other, 3, 10, nullptr);
  DestroyWindow(other);
  g_callbacks.clear();
  KillTimer(hwnd_, 9);
  EXPECT_TRUE(Step(100).empty());
}

TEST_F(TimerTest, AdvancingTheClockWakesALoopWaitingOnAnotherThread) {
  std::atomic<bool> ready{false};
  std::atomic<UINT> got{0};
  std::thread worker([&] {
    HWND mine = CreateWindowEx(0, "TimerTestWindow", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    SetTimer(mine, 4, 1000, nullptr);
    ready = true;
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0)) {
      if (m.message == WM_TIMER) {
        got = static_cast<UINT>(m.wParam);
        break;
      }
    }
    DestroyWindow(mine);
  });
  while (!ready) std::this_thread::yield();
  platform::AdvanceTestClock(1000);
  worker.join();
  EXPECT_EQ(got.load(), 4u);
}

}  // namespace
