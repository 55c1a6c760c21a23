// The end of a session from outside: TERM, INT and HUP (the terminal that started the
// program closed), while a window is named, reach it as WM_ENDSESSION through its thread's
// loop (the process goes on); with no window named they have their default action again.
#include <gtest/gtest.h>

#include <signal.h>

#include <vector>

#include "platform/Message.h"
#include "platform/SessionSignals.h"
#include "platform/Window.h"

namespace {

std::vector<std::pair<WPARAM, LPARAM>> g_ends;

LRESULT CALLBACK EndProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_ENDSESSION) {
    g_ends.push_back({wp, lp});
    return 0;
  }
  return DefWindowProc(h, m, wp, lp);
}

HWND MakeEndWindow() {
  static bool registered = false;
  if (!registered) {
    WNDCLASS wc{};
    wc.lpfnWndProc = EndProc;
    wc.lpszClassName = "SessionEndTestWindow";
    RegisterClass(&wc);
    registered = true;
  }
  return CreateWindowEx(0, "SessionEndTestWindow", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
}

void (*CurrentHandler(int signal))(int) {
  struct sigaction now {};
  sigaction(signal, nullptr, &now);
  return now.sa_handler;
}

TEST(SessionSignals, TermIntAndHupReachTheNamedWindowAsTheSessionsEndThenTheirDefaultsComeBack) {
  HWND window = MakeEndWindow();
  ASSERT_NE(window, nullptr);
  g_ends.clear();
  ASSERT_TRUE(platform::EndSessionOnSignals(window));
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    const size_t before = g_ends.size();
    ASSERT_EQ(raise(signal), 0);  // the process goes on
    EXPECT_TRUE(platform::PumpUntil([&] { return g_ends.size() > before; }, 5000)) << "no WM_ENDSESSION";
    ASSERT_EQ(g_ends.size(), before + 1);
    EXPECT_EQ(g_ends.back().first, static_cast<WPARAM>(TRUE));
    EXPECT_EQ(static_cast<DWORD>(g_ends.back().second), ENDSESSION_LOGOFF);
  }
  // Named again (another frame): one watcher still, one message a signal.
  ASSERT_TRUE(platform::EndSessionOnSignals(window));
  ASSERT_EQ(raise(SIGTERM), 0);
  EXPECT_TRUE(platform::PumpUntil([&] { return g_ends.size() == 4; }, 5000));
  platform::PumpUntil([] { return false; }, 100);
  EXPECT_EQ(g_ends.size(), 4u);

  ASSERT_TRUE(platform::EndSessionOnSignals(nullptr));
  EXPECT_EQ(CurrentHandler(SIGTERM), SIG_DFL);
  EXPECT_EQ(CurrentHandler(SIGINT), SIG_DFL);
  EXPECT_EQ(CurrentHandler(SIGHUP), SIG_DFL);
  DestroyWindow(window);
}

}  // namespace
