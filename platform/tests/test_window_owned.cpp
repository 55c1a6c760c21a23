// Owned windows and their owner: minimising the owner takes the windows it owns off the
// screen and restoring it brings them back; the place a minimised window comes back to;
// keys never reach a window whose top-level window is disabled.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Message.h"
#include "platform/ScreenBackend.h"
#include "platform/Window.h"
#include "platform/WindowPlacement.h"
#include "platform/tests/WindowStack.h"

namespace {

struct OwnedShow {
  HWND hwnd;
  WPARAM shown;
  LPARAM why;
};
std::vector<OwnedShow> g_ownedShows;
std::vector<std::pair<HWND, UINT>> g_ownedKeys;

LRESULT OwnedProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_SHOWWINDOW) g_ownedShows.push_back({h, wp, lp});
  if (m == WM_KEYDOWN || m == WM_CHAR) g_ownedKeys.push_back({h, m});
  return DefWindowProc(h, m, wp, lp);
}

const char *OwnedClass() {
  static bool done = false;
  if (!done) {
    WNDCLASS wc{};
    wc.lpfnWndProc = OwnedProc;
    wc.lpszClassName = "OwnedTestWindow";
    EXPECT_NE(RegisterClass(&wc), 0);
    done = true;
  }
  return "OwnedTestWindow";
}

class OwnedWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetInputState();
    g_ownedShows.clear();
    g_ownedKeys.clear();
  }
  void TearDown() override {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it)
      if (IsWindow(*it)) DestroyWindow(*it);
    platform::PumpUntilIdle();
  }
  HWND Make(DWORD style, int x, int y, int w, int h, HWND owner = nullptr) {
    HWND hwnd = CreateWindowEx(0, OwnedClass(), "w", style, x, y, w, h, owner, nullptr, nullptr, nullptr);
    made_.push_back(hwnd);
    return hwnd;
  }
  std::vector<HWND> made_;
};

TEST_F(OwnedWindows, MinimisingTheOwnerTakesItsWindowsAlongAndRestoringBringsThemBack) {
  HWND frame = Make(WS_POPUP | WS_VISIBLE, 0, 0, 600, 400);
  HWND dialog = Make(WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 100, 200, 100, frame);
  HWND box = Make(WS_POPUP | WS_CAPTION | WS_VISIBLE, 120, 120, 100, 60, dialog);  // owned by the owned one
  HWND hidden = Make(WS_POPUP | WS_CAPTION, 140, 140, 100, 60, frame);            // never shown
  HWND other = Make(WS_POPUP | WS_VISIBLE, 700, 0, 100, 100);                        // another unowned window
  HWND later = Make(WS_POPUP | WS_CAPTION | WS_VISIBLE, 160, 160, 100, 60, frame);
  platform::PumpUntilIdle();
  g_ownedShows.clear();
  ShowWindow(frame, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(frame));
  for (HWND h : {dialog, box, later}) EXPECT_FALSE(IsWindowVisible(h));
  EXPECT_FALSE(IsWindowVisible(hidden));
  EXPECT_TRUE(IsWindowVisible(other));
  int closing = 0;
  for (const OwnedShow &s : g_ownedShows) closing += !s.shown && s.why == SW_PARENTCLOSING;
  EXPECT_EQ(closing, 3);
  // Hidden by the program while its owner is minimised: it stays hidden.
  ShowWindow(later, SW_HIDE);
  g_ownedShows.clear();
  ShowWindow(frame, SW_RESTORE);
  EXPECT_FALSE(IsIconic(frame));
  EXPECT_TRUE(IsWindowVisible(dialog));
  EXPECT_TRUE(IsWindowVisible(box));
  EXPECT_FALSE(IsWindowVisible(later));
  EXPECT_FALSE(IsWindowVisible(hidden));
  int opening = 0;
  for (const OwnedShow &s : g_ownedShows) opening += s.shown && s.why == SW_PARENTOPENING;
  EXPECT_EQ(opening, 2);
  // Above their owner, the box above the dialog that owns it.
  const std::vector<HWND> order = TopLevelWindows();
  auto at = [&](HWND h) { return std::find(order.begin(), order.end(), h) - order.begin(); };
  EXPECT_LT(at(box), at(dialog));
  EXPECT_LT(at(dialog), at(frame));
  // The same from maximised: back maximised, with them.
  ShowWindow(frame, SW_MAXIMIZE);
  ShowWindow(frame, SW_MINIMIZE);
  EXPECT_FALSE(IsWindowVisible(dialog));
  ShowWindow(frame, SW_RESTORE);
  EXPECT_TRUE(IsZoomed(frame));
  EXPECT_TRUE(IsWindowVisible(dialog));
  EXPECT_TRUE(IsWindowVisible(box));
}

TEST_F(OwnedWindows, AMinimisedWindowsPlacementIsWhereItComesBack) {
  HWND frame = Make(WS_POPUP | WS_VISIBLE, 30, 40, 500, 300);
  struct Case {
    bool maximisedFirst;
    UINT flags;
  };
  for (const Case &c : {Case{false, 0u}, Case{true, static_cast<UINT>(WPF_RESTORETOMAXIMIZED)}}) {
    SCOPED_TRACE(c.maximisedFirst ? "from maximised" : "from normal");
    if (c.maximisedFirst) ShowWindow(frame, SW_MAXIMIZE);
    ShowWindow(frame, SW_MINIMIZE);
    WINDOWPLACEMENT p{};
    p.length = sizeof p;
    ASSERT_TRUE(GetWindowPlacement(frame, &p));
    EXPECT_EQ(p.showCmd, static_cast<UINT>(SW_SHOWMINIMIZED));
    EXPECT_EQ(p.flags, c.flags);
    EXPECT_EQ(p.rcNormalPosition.left, 30);
    EXPECT_EQ(p.rcNormalPosition.top, 40);
    EXPECT_EQ(p.rcNormalPosition.right, 530);
    EXPECT_EQ(p.rcNormalPosition.bottom, 340);
    ShowWindow(frame, SW_RESTORE);
    EXPECT_EQ(IsZoomed(frame) != FALSE, c.maximisedFirst);
    ShowWindow(frame, SW_SHOWNORMAL);
  }
  // A new normal place for a maximised window: it comes back there.
  ShowWindow(frame, SW_MAXIMIZE);
  WINDOWPLACEMENT p{};
  p.length = sizeof p;
  ASSERT_TRUE(GetWindowPlacement(frame, &p));
  EXPECT_EQ(p.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
  p.rcNormalPosition = RECT{200, 100, 600, 400};
  ASSERT_TRUE(SetWindowPlacement(frame, &p));
  EXPECT_TRUE(IsZoomed(frame));
  ShowWindow(frame, SW_RESTORE);
  RECT r{};
  GetWindowRect(frame, &r);
  EXPECT_EQ(r.left, 200);
  EXPECT_EQ(r.top, 100);
  EXPECT_EQ(r.right, 600);
  EXPECT_EQ(r.bottom, 400);
}

// A modal dialog runs: its owner is disabled. Keys typed while the focus is still in the
// owner (a screen gave the keyboard to it) reach nothing, also when they wait in the queue
// until the owner is disabled; once the owner is enabled again they reach it.
TEST_F(OwnedWindows, KeysNeverReachAWindowWhoseTopLevelWindowIsDisabled) {
  HWND frame = Make(WS_POPUP | WS_VISIBLE, 0, 0, 600, 400);
  HWND view = CreateWindowEx(0, OwnedClass(), "v", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, frame, nullptr, nullptr, nullptr);
  SetActiveWindow(frame);
  SetFocus(view);
  platform::PumpUntilIdle();
  g_ownedKeys.clear();
  platform::DeliverKeyInput(WM_KEYDOWN, 'A');  // typed ahead
  platform::DeliverKeyInput(WM_KEYUP, 'A');
  EnableWindow(frame, FALSE);
  platform::DeliverKeyInput(WM_KEYDOWN, 'B');
  platform::DeliverKeyInput(WM_KEYUP, 'B');
  platform::DeliverTextInput("c");
  platform::PumpUntilIdle();
  EXPECT_TRUE(g_ownedKeys.empty()) << g_ownedKeys.size() << " keys reached the disabled window";
  EXPECT_GE(GetKeyState('B'), 0) << "the dropped key's release was lost";
  EnableWindow(frame, TRUE);
  platform::DeliverKeyInput(WM_KEYDOWN, 'D');
  platform::DeliverKeyInput(WM_KEYUP, 'D');
  platform::PumpUntilIdle();
  ASSERT_FALSE(g_ownedKeys.empty());
  EXPECT_EQ(g_ownedKeys.front().first, view);
}

// Restored while a modal dialog runs over it (a task bar's click on the minimised frame),
// the disabled owner gives the activation to its dialog.
TEST_F(OwnedWindows, ADisabledOwnerRestoredGivesTheActivationToItsDialog) {
  HWND frame = Make(WS_POPUP | WS_VISIBLE, 0, 0, 600, 400);
  HWND dialog = Make(WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 100, 200, 100, frame);
  SetActiveWindow(dialog);
  EnableWindow(frame, FALSE);
  ShowWindow(frame, SW_MINIMIZE);
  ASSERT_FALSE(IsWindowVisible(dialog));
  SetActiveWindow(frame);  // the frame took the activation while minimised
  ShowWindow(frame, SW_RESTORE);
  EXPECT_TRUE(IsWindowVisible(dialog));
  EXPECT_EQ(GetActiveWindow(), dialog);
  EnableWindow(frame, TRUE);
}

// A window's enabled popup: of the windows it owns, the first in the z-order that is shown,
// enabled, not minimised and can be active; the window itself when there is none.
TEST_F(OwnedWindows, TheEnabledPopupIsTheFirstOwnedWindowThatCanTakeTheActivation) {
  HWND frame = Make(WS_POPUP | WS_VISIBLE, 0, 0, 600, 400);
  EXPECT_EQ(GetWindow(frame, GW_ENABLEDPOPUP), frame);
  HWND dialog = Make(WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 100, 200, 100, frame);
  HWND box = Make(WS_POPUP | WS_CAPTION | WS_VISIBLE, 120, 120, 100, 60, dialog);  // owned by the dialog
  HWND hidden = Make(WS_POPUP | WS_CAPTION, 140, 140, 100, 60, frame);
  HWND disabled = Make(WS_POPUP | WS_CAPTION | WS_VISIBLE | WS_DISABLED, 160, 160, 100, 60, frame);
  HWND tip = CreateWindowEx(WS_EX_NOACTIVATE, OwnedClass(), "tip", WS_POPUP | WS_VISIBLE, 180, 180, 80, 20, frame,
                            nullptr, nullptr, nullptr);
  made_.push_back(tip);
  for (HWND h : {hidden, disabled, tip}) ASSERT_NE(GetWindow(h, GW_OWNER), nullptr);
  EXPECT_EQ(GetWindow(frame, GW_ENABLEDPOPUP), dialog);
  EXPECT_EQ(GetWindow(dialog, GW_ENABLEDPOPUP), box);
  ShowWindow(dialog, SW_MINIMIZE);
  EXPECT_EQ(GetWindow(frame, GW_ENABLEDPOPUP), frame);
  ShowWindow(dialog, SW_RESTORE);
  ShowWindow(hidden, SW_SHOWNOACTIVATE);
  EXPECT_EQ(GetWindow(frame, GW_ENABLEDPOPUP), hidden);  // now the front one
  EXPECT_EQ(GetWindow(box, GW_ENABLEDPOPUP), box);
}

// A press on an owner that its modal dialog holds disabled (the keys elsewhere) activates the
// dialog, as on Windows; the press itself reaches nothing.
TEST_F(OwnedWindows, APressOnADisabledOwnerActivatesItsModalDialog) {
  HWND frame = Make(WS_POPUP | WS_VISIBLE, 0, 0, 600, 400);
  HWND dialog = Make(WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 100, 200, 100, frame);
  HWND other = Make(WS_POPUP | WS_VISIBLE, 700, 0, 200, 200);
  EnableWindow(frame, FALSE);
  SetActiveWindow(other);
  ASSERT_EQ(GetActiveWindow(), other);
  EXPECT_EQ(platform::DeliverMouseInput(WM_LBUTTONDOWN, POINT{500, 300}), nullptr);
  platform::DeliverMouseInput(WM_LBUTTONUP, POINT{500, 300});
  EXPECT_EQ(GetActiveWindow(), dialog);
  // Enabled again, a press on it activates it.
  EnableWindow(frame, TRUE);
  SetActiveWindow(other);
  platform::DeliverMouseInput(WM_LBUTTONDOWN, POINT{500, 300});
  platform::DeliverMouseInput(WM_LBUTTONUP, POINT{500, 300});
  EXPECT_EQ(GetActiveWindow(), frame);
}

}  // namespace
