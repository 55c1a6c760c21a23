// Message boxes: scripted answers, default buttons, what is recorded, the owner disabled
// while the box is up, and the nested loop that keeps posted messages and timers flowing.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/Clock.h"
#include "platform/Message.h"
#include "platform/MessageBox.h"
#include "platform/Threads.h"
#include "platform/Timer.h"
#include "platform/Window.h"

namespace {

struct DuringBox {
  int timers = 0;
  int posted = 0;
  int depth = -1;
  BOOL ownerEnabled = TRUE;
};
DuringBox g_during;
HWND g_owner = nullptr;

LRESULT BoxOwnerProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_TIMER) ++g_during.timers;
  if (m == WM_USER) {
    ++g_during.posted;
    g_during.depth = platform::ModalLoopDepth();
    g_during.ownerEnabled = IsWindowEnabled(g_owner);
  }
  return DefWindowProc(h, m, wp, lp);
}

class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool registered = false;
    if (!registered) {
      WNDCLASS wc{};
      wc.lpfnWndProc = BoxOwnerProc;
      wc.lpszClassName = "MessageBoxTestOwner";
      ASSERT_NE(RegisterClass(&wc), 0);
      registered = true;
    }
    platform::MessageBoxScript::Clear();
    g_during = DuringBox{};
  }
  void TearDown() override { platform::MessageBoxScript::Clear(); }
};

TEST_F(MessageBoxTest, UnansweredBoxesTakeTheirDefaultButton) {
  struct Case {
    UINT flags;
    int want;
  } cases[] = {
      {MB_OK, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_YESNO | MB_ICONQUESTION, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_RETRYCANCEL, IDRETRY},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON4, IDABORT},  // no fourth button: the first
      {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCONTINUE},
  };
  for (const Case &c : cases) EXPECT_EQ(MessageBox(nullptr, "x", "y", c.flags), c.want) << c.flags;
}

TEST_F(MessageBoxTest, ScriptedAnswersAreTakenInOrderAndEveryBoxIsRecorded) {
  platform::MessageBoxScript::QueueAnswer(IDNO);
  platform::MessageBoxScript::QueueAnswer(IDCANCEL);
  HWND owner = CreateWindowEx(0, "MessageBoxTestOwner", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(MessageBox(owner, "确实要删除选中的板块吗？  ", "确认", MB_YESNO | MB_ICONWARNING), IDNO);
  EXPECT_EQ(MessageBox(owner, "b", "提示", MB_OKCANCEL | MB_TOPMOST), IDCANCEL);
  EXPECT_EQ(MessageBox(nullptr, "c", nullptr, MB_OK | MB_ICONERROR | MB_TOPMOST), IDOK);  // the script ran out
  auto r = platform::MessageBoxScript::Records();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].owner, owner);
  EXPECT_EQ(r[0].text, "确实要删除选中的板块吗？  ");
  EXPECT_EQ(r[0].caption, "确认");
  EXPECT_EQ(r[0].type, MB_YESNO | MB_ICONWARNING);
  EXPECT_EQ(r[0].result, IDNO);
  EXPECT_EQ(r[2].caption, "错误");  // a box without caption says "错误"
  EXPECT_EQ(r[2].owner, nullptr);
  EXPECT_TRUE(IsWindowEnabled(owner));

  // A box of another thread is recorded too.
  DWORD workerId = 0;
  std::thread worker([&] {
    workerId = GetCurrentThreadId();
    MessageBox(nullptr, "网络窗口初始化失败。  ", "错误", MB_OK | MB_ICONERROR | MB_TOPMOST);
  });
  worker.join();
  r = platform::MessageBoxScript::Records();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[3].threadId, workerId);
  EXPECT_NE(r[3].threadId, GetCurrentThreadId());
  DestroyWindow(owner);
}

TEST_F(MessageBoxTest, TheRecordKeepsOnlyTheNewestBoxesWhileCountingAll) {
  // A program that runs for days shows boxes without end: the record stays bounded.
  for (int i = 0; i < 300; ++i) {
    if (i == 299) platform::MessageBoxScript::QueueAnswer(IDNO);
    MessageBox(nullptr, std::to_string(i).c_str(), "提示", MB_YESNO);
  }
  EXPECT_EQ(platform::MessageBoxScript::Count(), 300u);
  const auto r = platform::MessageBoxScript::Records();
  ASSERT_EQ(r.size(), 256u);
  EXPECT_EQ(r.front().text, "44");
  EXPECT_EQ(r.back().text, "299");
  EXPECT_EQ(r.back().result, IDNO) << "the answer lands on its own box after older ones went";
  EXPECT_EQ(r[r.size() - 2].result, IDYES);
  platform::MessageBoxScript::Clear();
  EXPECT_EQ(platform::MessageBoxScript::Count(), 0u);
  EXPECT_TRUE(platform::MessageBoxScript::Records().empty());
}

TEST_F(MessageBoxTest, TheBoxsLoopKeepsTimersAndPostedMessagesFlowing) {
  SYSTEMTIME t = {2024, 5, 3, 15, 9, 30, 0, 0};
  platform::UseTestClock(1000, t);
  g_owner = CreateWindowEx(0, "MessageBoxTestOwner", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  SetTimer(g_owner, 1, 1000, nullptr);
  platform::MessageBoxScript::Answer a;
  a.result = IDOK;
  a.onShow = [] {
    PostMessage(g_owner, WM_USER, 0, 0);
    platform::AdvanceTestClock(1000);
  };
  a.until = [] { return g_during.timers > 0 && g_during.posted > 0; };
  platform::MessageBoxScript::Queue(a);
  EXPECT_EQ(MessageBox(g_owner, "text", "提示", MB_OK | MB_ICONINFORMATION), IDOK);
  EXPECT_EQ(g_during.timers, 1);
  EXPECT_EQ(g_during.posted, 1);
  EXPECT_EQ(g_during.depth, 1);                // dispatched by the box's own loop
  EXPECT_EQ(g_during.ownerEnabled, FALSE);     // the owner is disabled while the box is up
  EXPECT_TRUE(IsWindowEnabled(g_owner));       // and enabled again afterwards
  EXPECT_EQ(platform::ModalLoopDepth(), 0);
  DestroyWindow(g_owner);
  platform::UseRealClock();
}

// A child window given as the owner (a view of a frame): the box is modal to the top-level
// window, which is disabled while it is up; the child stays enabled, so the focus can go
// back to it as the box closes.
TEST_F(MessageBoxTest, AChildOwnerLeavesItEnabledAndDisablesItsTopLevelWindow) {
  HWND top = CreateWindowEx(0, "MessageBoxTestOwner", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  HWND child = CreateWindowEx(0, "MessageBoxTestOwner", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top, nullptr, nullptr,
                              nullptr);
  ASSERT_NE(child, nullptr);
  BOOL topEnabled = TRUE, childEnabled = FALSE;
  platform::MessageBoxScript::Answer a;
  a.result = IDOK;
  a.onShow = [&] {
    topEnabled = IsWindowEnabled(top);
    childEnabled = IsWindowEnabled(child);
  };
  platform::MessageBoxScript::Queue(a);
  EXPECT_EQ(MessageBox(child, "请先选中要修改参数的指标。  ", "提示", MB_OK | MB_ICONINFORMATION), IDOK);
  EXPECT_FALSE(topEnabled);
  EXPECT_TRUE(childEnabled);
  EXPECT_TRUE(IsWindowEnabled(top));
  EXPECT_TRUE(IsWindowEnabled(child));
  EXPECT_EQ(platform::MessageBoxScript::Records().back().owner, child);
  // A top-level window that was disabled already stays so.
  EnableWindow(top, FALSE);
  platform::MessageBoxScript::QueueAnswer(IDOK);
  MessageBox(child, "x", "提示", MB_OK);
  EXPECT_FALSE(IsWindowEnabled(top));
  DestroyWindow(top);
}

// Once a thread is named the box thread, a box asked for on a worker is shown by that
// thread: the worker runs no loop and gets the box's default button at once; the box is
// recorded (and its scripted answer taken) when the box thread's loop shows it, with the
// owner the worker named, or none when that window went meanwhile. A wait for a worker
// shows what it left without a loop. Un-named, a worker's box is its own again.
TEST_F(MessageBoxTest, AWorkersBoxIsShownByTheBoxThreadInItsLoop) {
  HWND owner = CreateWindowEx(0, "MessageBoxTestOwner", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HWND gone = CreateWindowEx(0, "MessageBoxTestOwner", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  const DWORD me = GetCurrentThreadId();
  platform::SetMessageBoxThread(true);
  struct Asked {
    HWND owner;
    const char *text;
    UINT type;
    int workerGets;  // the default button, at once
  };
  const Asked asked[] = {
      {owner, "保存指标时出现错误：无法写入文件。  ", MB_OK | MB_ICONERROR | MB_TOPMOST, IDOK},
      {gone, "修改密码成功，下次登录请使用新密码。  ", MB_YESNO | MB_DEFBUTTON2, IDNO},
  };
  int got[2] = {};
  int depthOnWorker = -1;
  std::mutex m;
  std::condition_variable cv;
  bool returned = false;
  std::thread worker([&] {
    for (int i = 0; i < 2; ++i) got[i] = MessageBox(asked[i].owner, asked[i].text, "提示", asked[i].type);
    depthOnWorker = platform::ModalLoopDepth();
    std::lock_guard<std::mutex> lk(m);
    returned = true;
    cv.notify_all();
  });
  {
    // Waited for without a loop of this thread: the worker needs none of it.
    std::unique_lock<std::mutex> lk(m);
    EXPECT_TRUE(cv.wait_for(lk, std::chrono::seconds(10), [&] { return returned; })) << "the worker waited for this thread";
  }
  if (!returned) platform::PumpUntil([&] { std::lock_guard<std::mutex> lk(m); return returned; }, 10000);
  worker.join();
  DestroyWindow(gone);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(got[i], asked[i].workerGets) << i;
  EXPECT_EQ(depthOnWorker, 0);
  EXPECT_EQ(platform::MessageBoxScript::Count(), 0u) << "nothing is shown on the worker";

  BOOL ownerEnabled = TRUE;
  platform::MessageBoxScript::Answer first;
  first.result = IDOK;
  first.onShow = [&] { ownerEnabled = IsWindowEnabled(owner); };
  platform::MessageBoxScript::Queue(first);
  platform::MessageBoxScript::QueueAnswer(IDYES);
  platform::PumpUntilIdle();
  auto r = platform::MessageBoxScript::Records();
  ASSERT_EQ(r.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(r[i].threadId, me) << i;
    EXPECT_EQ(r[i].text, asked[i].text) << i;
    EXPECT_EQ(r[i].type, asked[i].type) << i;
  }
  EXPECT_EQ(r[0].owner, owner);
  EXPECT_FALSE(ownerEnabled) << "the box was modal to its owner";
  EXPECT_EQ(r[1].owner, nullptr) << "the owner went before the box was shown";
  EXPECT_EQ(r[1].result, IDYES);

  // Waiting for a worker: what it left is shown at once, without a loop.
  std::thread later([] { MessageBox(nullptr, "网络故障，下载市场信息失败。  ", "错误", MB_OK | MB_ICONERROR); });
  later.join();
  platform::ShowHandedOverBoxes();
  r = platform::MessageBoxScript::Records();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[2].threadId, me);

  platform::SetMessageBoxThread(false);
  DWORD workerId = 0;
  std::thread own([&] {
    workerId = GetCurrentThreadId();
    MessageBox(nullptr, "x", "提示", MB_OK);
  });
  own.join();
  r = platform::MessageBoxScript::Records();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[3].threadId, workerId);
  DestroyWindow(owner);
}

}  // namespace
