// The screen as the headless layer has it: GetDC(NULL) reads the visible top-level windows
// composed in z-order over the desktop colour, and the task bar's hiding and showing are
// requests that the headless screen records.
#include <gtest/gtest.h>

#include <vector>

#include "platform/DrawnTexts.h"
#include "platform/Gdi.h"
#include "platform/Message.h"
#include "platform/ScreenBackend.h"
#include "platform/Window.h"

namespace {

LRESULT CALLBACK SolidProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT r;
    GetClientRect(h, &r);
    HBRUSH b = CreateSolidBrush(static_cast<COLORREF>(GetWindowLongPtr(h, GWLP_USERDATA)));
    FillRect(dc, &r, b);
    DeleteObject(b);
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProc(h, m, wp, lp);
}

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool registered = false;
    if (!registered) {
      WNDCLASS wc{};
      wc.lpfnWndProc = SolidProc;
      wc.lpszClassName = "ScreenTestSolid";
      ASSERT_NE(RegisterClass(&wc), 0);
      registered = true;
    }
  }
  void TearDown() override {
    for (HWND h : made_)
      if (IsWindow(h)) DestroyWindow(h);
    platform::PumpUntilIdle();
  }
  HWND Make(DWORD style, int x, int y, int w, int h, COLORREF colour, HWND child_of = nullptr) {
    HWND hwnd = CreateWindowEx(0, "ScreenTestSolid", "", style, x, y, w, h, child_of, nullptr, nullptr, nullptr);
    SetWindowLongPtr(hwnd, GWLP_USERDATA, static_cast<LONG_PTR>(colour));
    if (!child_of) made_.push_back(hwnd);
    return hwnd;
  }
  static COLORREF ScreenPixel(int x, int y) {
    HDC dc = GetDC(nullptr);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(nullptr, dc);
    return c;
  }
  std::vector<HWND> made_;
};

TEST_F(ScreenTest, ScreenDcHoldsTheVisibleTopLevelWindowsInZOrderOverTheDesktop) {
  const COLORREF desktop = GetSysColor(COLOR_DESKTOP);
  const COLORREF red = RGB(200, 0, 0), blue = RGB(0, 0, 200), green = RGB(0, 160, 0), yellow = RGB(230, 220, 0);
  HWND a = Make(WS_POPUP | WS_VISIBLE, 10, 10, 100, 100, red);
  HWND b = Make(WS_POPUP | WS_VISIBLE, 60, 60, 100, 100, blue);  // made later: above a
  Make(WS_POPUP, 300, 300, 50, 50, green);                        // never shown
  HWND framed = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 400, 100, 200, 150, yellow);
  Make(WS_CHILD | WS_VISIBLE, 10, 10, 30, 30, green, framed);
  platform::PumpUntilIdle();

  EXPECT_EQ(ScreenPixel(5, 5), desktop);
  EXPECT_EQ(ScreenPixel(20, 20), red);
  EXPECT_EQ(ScreenPixel(70, 70), blue);
  EXPECT_EQ(ScreenPixel(150, 150), blue);
  EXPECT_EQ(ScreenPixel(320, 320), desktop);  // the hidden window is not on the screen
  // A framed window with its frame, client area and child at their screen places.
  POINT client{0, 0};
  ClientToScreen(framed, &client);
  EXPECT_EQ(ScreenPixel(client.x + 100, client.y + 100), yellow);
  EXPECT_EQ(ScreenPixel(client.x + 20, client.y + 20), green);
  EXPECT_EQ(ScreenPixel(401, 101), RGB(255, 255, 255));  // the frame's light edge

  // Raised, a is over b; minimised, b leaves the screen.
  BringWindowToTop(a);
  platform::PumpUntilIdle();
  EXPECT_EQ(ScreenPixel(70, 70), red);
  ShowWindow(b, SW_MINIMIZE);
  EXPECT_EQ(ScreenPixel(150, 150), desktop);
  // GetDC of the desktop window reads the same screen; drawing on it changes no window.
  HDC dc = GetDC(GetDesktopWindow());
  EXPECT_EQ(GetPixel(dc, 20, 20), red);
  RECT r{0, 0, 200, 200};
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ReleaseDC(GetDesktopWindow(), dc);
  EXPECT_EQ(ScreenPixel(20, 20), red);
}

// Each screen DC is a picture taken when it is asked for: what was drawn on an earlier
// one, pixels or texts, is not in it, while two open at once are pictures of their own.
TEST_F(ScreenTest, EveryScreenDcIsANewPictureOfTheScreen) {
  const COLORREF red = RGB(200, 0, 0);
  Make(WS_POPUP | WS_VISIBLE, 10, 10, 100, 100, red);
  platform::PumpUntilIdle();
  platform::RecordDrawnTexts(true);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    HDC first = GetDC(nullptr);
    HDC second = GetDC(nullptr);
    EXPECT_EQ(GetPixel(first, 20, 20), red);
    EXPECT_TRUE(platform::DrawnTexts(first).empty());
    RECT r{0, 0, 50, 50};
    FillRect(first, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    TextOut(first, 20, 20, "mark", 4);
    EXPECT_EQ(GetPixel(second, 20, 20), red);
    EXPECT_TRUE(platform::DrawnTexts(second).empty());
    ReleaseDC(nullptr, first);
    ReleaseDC(nullptr, second);
  }
  platform::RecordDrawnTexts(false);
}

TEST_F(ScreenTest, TaskBarHidingAndShowingAreRecordedHeadless) {
  auto &screen = dynamic_cast<platform::HeadlessScreen &>(platform::Screen());
  const size_t before = screen.TaskBarRequests().size();
  HWND frame = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, RGB(255, 255, 255));
  ASSERT_EQ(GetActiveWindow(), frame);

  HWND tray = FindWindow("Shell_trayWnd", nullptr);  // the class name as the program spells it
  ASSERT_NE(tray, nullptr);
  EXPECT_EQ(FindWindow("SHELL_TRAYWND", ""), tray);
  EXPECT_TRUE(IsWindow(tray));
  EXPECT_TRUE(IsWindowVisible(tray));
  RECT bar;
  ASSERT_TRUE(GetWindowRect(tray, &bar));
  const RECT work = platform::Screen().WorkArea();
  EXPECT_EQ(bar.top, work.bottom);
  EXPECT_EQ(bar.bottom, GetSystemMetrics(SM_CYSCREEN));

  EXPECT_TRUE(ShowWindow(tray, SW_HIDE));  // it was visible
  EXPECT_FALSE(IsWindowVisible(tray));
  EXPECT_FALSE(ShowWindow(tray, SW_SHOW));
  EXPECT_TRUE(IsWindowVisible(tray));
  const auto &requests = screen.TaskBarRequests();
  ASSERT_EQ(requests.size(), before + 2);
  EXPECT_FALSE(requests[before].visible);
  EXPECT_EQ(requests[before].frame, frame);
  EXPECT_TRUE(requests[before + 1].visible);
  // The task bar is nobody's window: the layer's windows do not list it.
  EXPECT_EQ(GetWindowThreadProcessId(tray, nullptr), 0u);
  EXPECT_FALSE(DestroyWindow(tray));
}

std::vector<MSG> g_keys;

LRESULT CALLBACK KeyProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_KEYDOWN || m == WM_KEYUP || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP) {
    MSG k{h, m, wp, lp, 0, {0, 0}};
    k.time = static_cast<DWORD>((GetKeyState(VK_RSHIFT) < 0 ? 1 : 0) | (GetKeyState(VK_LSHIFT) < 0 ? 2 : 0) |
                                (GetKeyState(VK_SHIFT) < 0 ? 4 : 0) | (GetKeyState(VK_RCONTROL) < 0 ? 8 : 0) |
                                (GetKeyState(VK_CONTROL) < 0 ? 16 : 0) |
                                (GetKeyState(VK_MENU) < 0 ? 32 : 0));  // the key state as the handler sees it
    g_keys.push_back(k);
    return 0;
  }
  return DefWindowProc(h, m, wp, lp);
}

// A shown window that records its keys (g_keys, emptied) and has the focus, with no key held.
HWND MakeKeyWindow() {
  static bool registered = false;
  if (!registered) {
    WNDCLASS wc{};
    wc.lpfnWndProc = KeyProc;
    wc.lpszClassName = "ScreenTestKeys";
    RegisterClass(&wc);
    registered = true;
  }
  HWND w = CreateWindowEx(0, "ScreenTestKeys", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr,
                          nullptr);
  SetFocus(w);
  platform::ResetInputState();
  g_keys.clear();
  return w;
}

TEST_F(ScreenTest, LeftAndRightModifiersComeAsThePlainKeyWithTheirSide) {
  made_.push_back(MakeKeyWindow());
  platform::DeliverKeyInput(WM_KEYDOWN, VK_RSHIFT);
  platform::DeliverKeyInput(WM_KEYDOWN, VK_RCONTROL);
  platform::DeliverKeyInput(WM_KEYUP, VK_RCONTROL);
  platform::DeliverKeyInput(WM_KEYUP, VK_RSHIFT);
  platform::DeliverKeyInput(WM_KEYDOWN, VK_LSHIFT);
  platform::PumpUntilIdle();
  ASSERT_EQ(g_keys.size(), 5u);
  EXPECT_EQ(g_keys[0].wParam, static_cast<WPARAM>(VK_SHIFT));
  EXPECT_EQ((g_keys[0].lParam >> 16) & 0xFF, 0x36);
  EXPECT_EQ(g_keys[0].time, 1u | 4u);  // right Shift and Shift
  EXPECT_EQ(g_keys[1].wParam, static_cast<WPARAM>(VK_CONTROL));
  EXPECT_EQ((g_keys[1].lParam >> 24) & 1, 1);  // the extended (right) key
  EXPECT_EQ(g_keys[1].time, 1u | 4u | 8u | 16u);
  EXPECT_EQ(g_keys[4].wParam, static_cast<WPARAM>(VK_SHIFT));
  EXPECT_EQ((g_keys[4].lParam >> 16) & 0xFF, 0x2A);
  EXPECT_EQ(g_keys[4].time, 2u | 4u);  // left Shift and Shift
  platform::ResetInputState();
}

// The keyboard went away with Alt down and came back with nothing held (the screen read
// it so): GetAsyncKeyState says so at once; GetKeyState once the Alt press still queued
// has been taken; a letter after it is a plain key.
TEST_F(ScreenTest, AKeyStateReadByTheScreenReachesTheThreadAfterTheInputBeforeIt) {
  made_.push_back(MakeKeyWindow());
  platform::DeliverKeyInput(WM_KEYDOWN, VK_LMENU);
  platform::HeldInput nothing;
  nothing.keysKnown = true;
  platform::SyncHeldInput(nothing);
  EXPECT_GE(GetAsyncKeyState(VK_MENU), 0);
  EXPECT_GE(GetAsyncKeyState(VK_LMENU), 0);
  platform::DeliverKeyInput(WM_KEYDOWN, 'A');
  platform::PumpUntilIdle();
  ASSERT_EQ(g_keys.size(), 2u);
  EXPECT_EQ(g_keys[0].message, WM_SYSKEYDOWN);
  EXPECT_EQ(g_keys[0].wParam, static_cast<WPARAM>(VK_MENU));
  EXPECT_EQ(g_keys[0].time, 32u);  // its handler sees Alt held
  EXPECT_EQ(g_keys[1].message, WM_KEYDOWN);
  EXPECT_EQ(g_keys[1].wParam, static_cast<WPARAM>('A'));
  EXPECT_EQ(g_keys[1].lParam & (1 << 29), 0);  // no Alt in its context
  EXPECT_EQ(g_keys[1].time, 0u);
  EXPECT_GE(GetKeyState(VK_MENU), 0);

  // An event's flags that say no Alt is held release it too; nothing queued: at once.
  platform::DeliverKeyInput(WM_KEYDOWN, VK_RMENU);
  platform::PumpUntilIdle();
  ASSERT_LT(GetKeyState(VK_MENU), 0);
  platform::HeldInput flags;
  flags.flagsKnown = true;
  flags.shift = true;  // says held: a Shift that is not stays up
  platform::SyncHeldInput(flags);
  EXPECT_GE(GetKeyState(VK_MENU), 0);
  EXPECT_GE(GetKeyState(VK_RMENU), 0);
  EXPECT_GE(GetAsyncKeyState(VK_MENU), 0);
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
  platform::ResetInputState();
}

}  // namespace
