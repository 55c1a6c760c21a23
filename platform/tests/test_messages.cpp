// The message loop: sent and posted messages in order, SendMessage across threads,
// filters of PeekMessage and GetMessage, WM_QUIT, nested loops.
#include <gtest/gtest.h>

#include <time.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Files.h"
#include "platform/Message.h"
#include "platform/Threads.h"
#include "platform/Window.h"

namespace {

struct Handled {
  HWND hwnd;
  UINT msg;
  WPARAM wp;
  DWORD thread;
  int depth;
};
std::mutex g_lock;
std::vector<Handled> g_handled;
volatile bool g_endNested = false;

std::vector<UINT> Handled_(HWND h) {
  std::lock_guard<std::mutex> lk(g_lock);
  std::vector<UINT> v;
  for (auto &x : g_handled)
    if (x.hwnd == h) v.push_back(x.msg);
  return v;
}

// WM_USER+1..: recorded. WM_USER+10 sends WM_USER+11 to itself (re-entrancy).
// WM_USER+20 doubles wParam. WM_USER+30 runs a nested loop until WM_USER+31 ends it.
// WM_USER+40 sends WM_USER+41 to the window in lParam (another thread's).
LRESULT LoopProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m >= WM_USER && m < WM_USER + 100) {
    {
      std::lock_guard<std::mutex> lk(g_lock);
      g_handled.push_back({h, m, wp, GetCurrentThreadId(), platform::ModalLoopDepth()});
    }
    switch (m - WM_USER) {
      case 10:
      {
        SendMessage(h, WM_USER + 11, 0, 0);
        std::lock_guard<std::mutex> lk(g_lock);
        g_handled.push_back({h, WM_USER + 12, 0, GetCurrentThreadId(), 0});
        return 0;
      }
      case 20:
        return static_cast<LRESULT>(wp * 2);
      case 30:
        g_endNested = false;
        return platform::RunModalLoop(&g_endNested) ? 1 : 0;
      case 31:
        g_endNested = true;
        return 0;
      case 40:
        return SendMessage(reinterpret_cast<HWND>(lp), WM_USER + 41, 0, 0) + 1;
      case 41:
        return 41;
      default:
        return 0;
    }
  }
  return DefWindowProc(h, m, wp, lp);
}

HWND MakeHidden() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = LoopProc;
    wc.lpszClassName = "MessageTestWindow";
    RegisterClass(&wc);
  });
  return CreateWindowEx(0, "MessageTestWindow", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
}

class MessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::PumpUntilIdle();
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    g_handled.clear();
  }
};

TEST_F(MessageTest, SentAndPostedMessagesReachAHiddenWindowInOrder) {
  HWND h = MakeHidden();
  ASSERT_NE(h, nullptr);
  PostMessage(h, WM_USER + 1, 0, 0);
  PostMessage(h, WM_USER + 2, 0, 0);
  EXPECT_EQ(SendMessage(h, WM_USER + 20, 21, 0), 42);  // runs at once, ahead of the posted ones
  SendMessage(h, WM_USER + 10, 0, 0);                  // re-entrant: its own send runs inside it
  EXPECT_EQ(Handled_(h), (std::vector<UINT>{WM_USER + 20, WM_USER + 10, WM_USER + 11, WM_USER + 12}));
  EXPECT_EQ(platform::PumpUntilIdle(), 2u);
  EXPECT_EQ(Handled_(h), (std::vector<UINT>{WM_USER + 20, WM_USER + 10, WM_USER + 11, WM_USER + 12, WM_USER + 1,
                                             WM_USER + 2}));
  DestroyWindow(h);
}

TEST_F(MessageTest, SendMessageFromAWorkerWaitsUntilTheWindowsThreadHandledIt) {
  HWND h = MakeHidden();
  const DWORD gui = GetCurrentThreadId();
  std::atomic<bool> done{false};
  std::atomic<HWND> workerWindow{nullptr};
  LRESULT sent = 0, nested = 0;
  size_t handledWhenReturned = 0;
  std::thread worker([&] {
    HWND mine = MakeHidden();  // a window of the worker, which the GUI thread sends to
    workerWindow = mine;
    PostMessage(h, WM_USER + 1, 0, 0);
    sent = SendMessage(h, WM_USER + 20, 5, 0);
    handledWhenReturned = Handled_(h).size();
    // While this send waits, the GUI thread sends back to the worker's window: the worker
    // handles that inside its own wait.
    nested = SendMessage(h, WM_USER + 40, 0, reinterpret_cast<LPARAM>(mine));
    DestroyWindow(mine);
    // Done before the last post: its arrival wakes the GUI thread's pump to see it (a flag
    // set after it would wake nothing, and the pump would wait out its bound).
    done = true;
    PostMessage(h, WM_USER + 2, 0, 0);
  });
  EXPECT_TRUE(platform::PumpUntil([&] { return done.load(); }, 20000));
  worker.join();
  platform::PumpUntilIdle();
  EXPECT_EQ(sent, 10);
  EXPECT_EQ(nested, 42);
  std::vector<UINT> order = Handled_(h);
  ASSERT_EQ(order.size(), 4u);
  EXPECT_EQ(order.back(), WM_USER + 2u);  // posted after the sends returned
  EXPECT_GE(handledWhenReturned, 1u);     // the send had been handled when it returned
  for (auto &x : g_handled) {
    if (x.hwnd == h) {
      EXPECT_EQ(x.thread, gui);
    }
    if (x.msg == WM_USER + 41) {
      EXPECT_NE(x.thread, gui);
    }
  }
  EXPECT_FALSE(PostMessage(workerWindow.load(), WM_USER, 0, 0));
  DestroyWindow(h);
}

TEST_F(MessageTest, PeekFiltersByWindowAndRangeAndQuitComesLast) {
  HWND a = MakeHidden(), b = MakeHidden();
  PostMessage(a, WM_USER + 1, 0, 0);
  PostMessage(b, WM_USER + 2, 0, 0);
  PostMessage(a, WM_APP + 1, 0, 0);
  PostThreadMessage(GetCurrentThreadId(), WM_USER + 5, 0, 0);
  PostQuitMessage(3);
  const HWND threadOnly = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));
  struct Step {
    HWND filter;
    UINT min, max, flags;
    HWND wantHwnd;
    UINT wantMsg;
  } steps[] = {
      {a, 0, 0, PM_NOREMOVE, a, WM_USER + 1},  // not removed
      {a, 0, 0, PM_NOREMOVE, a, WM_USER + 1},
      {nullptr, WM_APP, WM_APP + 10, PM_REMOVE, a, WM_APP + 1},
      {b, 0, 0, PM_REMOVE, b, WM_USER + 2},
      {threadOnly, 0, 0, PM_REMOVE, nullptr, WM_USER + 5},
      {nullptr, 0, 0, PM_REMOVE, a, WM_USER + 1},
      {nullptr, 0, 0, PM_REMOVE, nullptr, WM_QUIT},  // once nothing else is posted
  };
  for (const Step &s : steps) {
    MSG m{};
    ASSERT_TRUE(PeekMessage(&m, s.filter, s.min, s.max, s.flags)) << s.wantMsg;
    EXPECT_EQ(m.hwnd, s.wantHwnd);
    EXPECT_EQ(m.message, s.wantMsg);
  }
  MSG m;
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(GetMessage(&m, reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7777770)), 0, 0), -1);
  PostQuitMessage(9);
  EXPECT_EQ(GetMessage(&m, nullptr, 0, 0), FALSE);
  EXPECT_EQ(m.wParam, 9u);
  DestroyWindow(a);
  DestroyWindow(b);
  EXPECT_FALSE(PostThreadMessage(0x7FFFFFF0u, WM_USER, 0, 0));
}

TEST_F(MessageTest, AWaitingGetMessageWakesOnAPostFromAnotherThread) {
  HWND h = MakeHidden();
  std::thread poster([h] { PostMessage(h, WM_USER + 3, 7, 0); });
  MSG m;
  ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, WM_USER + 3u);
  EXPECT_EQ(m.wParam, 7u);
  poster.join();
  DestroyWindow(h);
}

TEST_F(MessageTest, PumpUntilSeesAConditionAnotherThreadSetsWithoutAMessage) {
  // No message arrives for this thread: the pump must still notice the flag long before
  // its real-time bound (a minute) runs out.
  std::atomic<bool> done{false};
  std::thread setter([&] {
    usleep(30000);
    done = true;
  });
  auto seconds = [] {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec;
  };
  const time_t start = seconds();
  EXPECT_TRUE(platform::PumpUntil([&] { return done.load(); }, 60000));
  EXPECT_LT(seconds() - start, 30);
  setter.join();
  // A condition that never comes true still ends at the bound.
  EXPECT_FALSE(platform::PumpUntil([] { return false; }, 30));
}

TEST_F(MessageTest, MsgWaitEndsOnAnObjectOrOnQueuedInput) {
  HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  SetEvent(event);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);
  ResetEvent(event);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_ALLINPUT), WAIT_TIMEOUT);
  HWND h = MakeHidden();
  std::thread poster([h] { PostMessage(h, WM_USER + 6, 0, 0); });
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, QS_POSTMESSAGE), WAIT_OBJECT_0 + 1);
  poster.join();
  EXPECT_NE(GetQueueStatus(QS_POSTMESSAGE) & QS_POSTMESSAGE, 0u);
  platform::PumpUntilIdle();
  EXPECT_EQ(Handled_(h), std::vector<UINT>{WM_USER + 6});
  CloseHandle(event);
  DestroyWindow(h);
}

TEST_F(MessageTest, NestedLoopKeepsDispatchingAndHandsWmQuitBack) {
  HWND h = MakeHidden();
  PostMessage(h, WM_USER + 30, 0, 0);  // runs a nested loop
  PostMessage(h, WM_USER + 3, 0, 0);   // dispatched by the nested loop
  PostMessage(h, WM_USER + 31, 0, 0);  // ends it
  PostMessage(h, WM_USER + 4, 0, 0);   // back in the outer loop
  platform::PumpUntilIdle();
  ASSERT_EQ(g_handled.size(), 4u);
  EXPECT_EQ(g_handled[1].depth, 1);
  EXPECT_EQ(g_handled[2].depth, 1);
  EXPECT_EQ(g_handled[3].depth, 0);

  // WM_QUIT ends the nested loop and is put back for the outer one.
  volatile bool never = false;
  PostQuitMessage(5);
  EXPECT_FALSE(platform::RunModalLoop(&never));
  MSG m;
  EXPECT_EQ(GetMessage(&m, nullptr, 0, 0), FALSE);
  EXPECT_EQ(m.wParam, 5u);
  EXPECT_EQ(RegisterWindowMessage("norvon-test"), RegisterWindowMessage("NORVON-TEST"));
  EXPECT_GE(RegisterWindowMessage("norvon-test"), 0xC000u);
  DestroyWindow(h);
}

}  // namespace
