// Synthesized input (keybd_event, mouse_event, SetCursorPos) arriving as the screen's input
// does, the caret (shown over the composed window, blinking on the test clock, read by a
// screen backend) and class longs.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/Caret.h"
#include "platform/Files.h"
#include "platform/Clock.h"
#include "platform/Gdi.h"
#include "platform/Message.h"
#include "platform/ScreenBackend.h"
#include "platform/Timer.h"
#include "platform/Window.h"

namespace {

// Filled by InputProc in order of arrival. The time and point of each entry are left zero, so only
// the window, message and parameters mean anything.
std::vector<MSG> g_msgs;

// WM_CHAR lies within the key range, so translated characters are logged along with the key
// messages. Everything still goes on to DefWindowProc.
LRESULT CALLBACK InputProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if ((m >= WM_KEYFIRST && m <= WM_KEYLAST) || (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST))
    g_msgs.push_back(MSG{h, m, wp, lp, 0, POINT{0, 0}});
  return DefWindowProc(h, m, wp, lp);
}

// Each test gets a fresh focused window, a test clock and an empty message log. The window class
// is registered once and outlives the tests, so a test that changes it has to put it back.
class InputCaretTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registering the same class name twice fails, so this flag lasts across the fixture's tests.
    static bool registered = false;
    if (!registered) {
      WNDCLASS wc{};
      wc.lpfnWndProc = InputProc;
      // Room for one pointer-sized class value at index 0, used by the class long test.
      wc.cbClsExtra = 8;
      // A class background may be a system colour index plus one in place of a real brush.
      wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
      wc.lpszClassName = "InputCaretTestWindow";
      ASSERT_NE(RegisterClass(&wc), 0);
      registered = true;
    }
    platform::UseTestClock(100000, platform::MakeSystemTime(2024, 5, 6, 9, 30));
    platform::ResetInputState();
    // A popup without a border has its client area at the window's corner, so client coordinates
    // here are screen coordinates minus 100.
    hwnd_ = CreateWindowEx(0, "InputCaretTestWindow", "", WS_POPUP | WS_VISIBLE, 100, 100, 200, 100, nullptr, nullptr,
                           nullptr, nullptr);
    // Key messages go to the window with the focus.
    SetFocus(hwnd_);
    // Messages caused by creating and focusing the window are handled first, then dropped from the
    // log, so a test sees only its own input.
    platform::PumpUntilIdle();
    g_msgs.clear();
  }
  // Input state and clock are shared by the whole process, so both are put back for whatever test
  // runs next.
  void TearDown() override {
    DestroyCaret();
    DestroyWindow(hwnd_);
    platform::PumpUntilIdle();
    platform::ResetInputState();
    platform::UseRealClock();
  }
  std::vector<UINT> Messages() const {
    std::vector<UINT> m;
    for (const MSG &x : g_msgs) m.push_back(x.message);
    return m;
  }
  HWND hwnd_ = nullptr;
};

TEST_F(InputCaretTest, KeybdEventGivesKeysAndCharacters) {
  keybd_event(VK_SHIFT, 0, 0, 0);
  keybd_event('A', 0, 0, 0);
  keybd_event('A', 0, KEYEVENTF_KEYUP, 0);
  keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP, 0);
  platform::PumpUntilIdle();
  // Only the A key yields a WM_CHAR, right after its key-down; Shift adds just its own down and
  // up.
  EXPECT_EQ(Messages(), (std::vector<UINT>{WM_KEYDOWN, WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_KEYUP}));
  ASSERT_EQ(g_msgs.size(), 5u);
  EXPECT_EQ(g_msgs[2].wParam, static_cast<WPARAM>('A'));  // Shift held: a capital
}

TEST_F(InputCaretTest, SetCursorPosAndMouseEventMoveThePointerAsARealOneDoes) {
  EXPECT_TRUE(SetCursorPos(150, 130));
  platform::PumpUntilIdle();
  ASSERT_EQ(Messages(), std::vector<UINT>{WM_MOUSEMOVE});
  // Mouse messages carry client coordinates: 150 - 100 = 50 across and 130 - 100 = 30 down.
  EXPECT_EQ(GET_X_LPARAM(g_msgs[0].lParam), 50);
  EXPECT_EQ(GET_Y_LPARAM(g_msgs[0].lParam), 30);
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 150);

  g_msgs.clear();
  // The upward step of -5 travels as an unsigned value and must be read back as signed: the
  // pointer goes from client (50, 30) to (60, 25).
  mouse_event(MOUSEEVENTF_MOVE, 10, static_cast<DWORD>(-5), 0, 0);  // relative
  // Both flags in one call give two messages, the press before the release.
  mouse_event(MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
  mouse_event(MOUSEEVENTF_WHEEL, 0, 0, static_cast<DWORD>(-WHEEL_DELTA), 0);
  platform::PumpUntilIdle();
  EXPECT_EQ(Messages(), (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MOUSEWHEEL}));
  ASSERT_EQ(g_msgs.size(), 4u);
  EXPECT_EQ(GET_X_LPARAM(g_msgs[1].lParam), 60);
  EXPECT_EQ(GET_Y_LPARAM(g_msgs[1].lParam), 25);
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(g_msgs[3].wParam), -WHEEL_DELTA);
  // Absolute: 0..65535 across the screen (1280 x 1024).
  mouse_event(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, 65536 / 2, 65536 / 4, 0, 0);
  GetCursorPos(&p);
  // 32768 * 1280 / 65536 = 640 and 16384 * 1024 / 65536 = 256. The position is read without
  // pumping, so it must change during the call itself.
  EXPECT_EQ(p.x, 640);
  EXPECT_EQ(p.y, 256);
}

TEST_F(InputCaretTest, CaretIsShownOverTheWindowAndBlinksOnTheClock) {
  platform::CaretState st;
  EXPECT_FALSE(platform::GetCaretState(&st));
  ASSERT_TRUE(CreateCaret(hwnd_, nullptr, 2, 14));
  ASSERT_TRUE(SetCaretPos(30, 20));
  ASSERT_TRUE(platform::GetCaretState(&st));
  EXPECT_FALSE(st.shown);  // made hidden
  platform::Surface s;
  ASSERT_TRUE(platform::ComposeWindow(hwnd_, &s));
  // The untouched white background, which the later checks for an inverted pixel rely on.
  EXPECT_EQ(s.Pixel(30, 20), 0xFFFFFFu);

  ASSERT_TRUE(ShowCaret(hwnd_));
  ASSERT_TRUE(platform::GetCaretState(&st));
  EXPECT_TRUE(st.blinkOn);
  // The rectangle is in client coordinates, with bottom 20 + 14 = 34 exclusive; the screen
  // rectangle adds the window's corner at (100, 100).
  EXPECT_EQ(st.rect.left, 30);
  EXPECT_EQ(st.rect.bottom, 34);
  EXPECT_EQ(st.screenRect.left, 130);
  EXPECT_EQ(st.screenRect.top, 120);
  ASSERT_TRUE(platform::ComposeWindow(hwnd_, &s));
  EXPECT_EQ(s.Pixel(30, 20), 0x000000u);  // inverted white
  // The caret covers columns 30 and 31 and rows 20 to 33, so this is its last pixel and (32, 20)
  // is the first one beside it.
  EXPECT_EQ(s.Pixel(31, 33), 0x000000u);
  EXPECT_EQ(s.Pixel(32, 20), 0xFFFFFFu);
  EXPECT_EQ(platform::WindowSurface(hwnd_)->Pixel(30, 20), 0xFFFFFFu);  // never in the window's own bitmap

  const UINT blink = GetCaretBlinkTime();
  // One blink time ends the visible half and a second one brings it back.
  platform::AdvanceTestClock(blink);
  ASSERT_TRUE(platform::GetCaretState(&st));
  EXPECT_FALSE(st.blinkOn);
  ASSERT_TRUE(platform::ComposeWindow(hwnd_, &s));
  EXPECT_EQ(s.Pixel(30, 20), 0xFFFFFFu);
  platform::AdvanceTestClock(blink);
  ASSERT_TRUE(platform::GetCaretState(&st));
  EXPECT_TRUE(st.blinkOn);
  // Moving it starts a visible half again; hiding counts.
  platform::AdvanceTestClock(blink);
  // By the clock alone the caret would now be in its hidden half, one step after the visible one
  // checked above.
  SetCaretPos(40, 20);
  ASSERT_TRUE(platform::GetCaretState(&st));
  EXPECT_TRUE(st.blinkOn);
  HideCaret(hwnd_);
  HideCaret(hwnd_);
  // Two hides need two shows: after this one the caret is still hidden, and the next one brings it
  // back.
  ShowCaret(hwnd_);
  ASSERT_TRUE(platform::GetCaretState(&st));
  EXPECT_FALSE(st.shown);
  ShowCaret(hwnd_);
  ASSERT_TRUE(platform::GetCaretState(&st));
  EXPECT_TRUE(st.shown);
  POINT p;
  ASSERT_TRUE(GetCaretPos(&p));
  EXPECT_EQ(p.x, 40);
  // It goes with its window.
  DestroyWindow(hwnd_);
  EXPECT_FALSE(platform::GetCaretState(&st));
  EXPECT_FALSE(GetCaretPos(&p));
}

TEST_F(InputCaretTest, ClassLongsReachEveryWindowOfTheClass) {
  HBRUSH old = reinterpret_cast<HBRUSH>(GetClassLongPtr(hwnd_, GCLP_HBRBACKGROUND));
  // The stored value comes back as it was registered, not turned into a brush handle.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(old), static_cast<uintptr_t>(COLOR_WINDOW + 1));
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  EXPECT_EQ(SetClassLongPtr(hwnd_, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(red)), reinterpret_cast<ULONG_PTR>(old));
  // TRUE asks for the background to be erased, which DefWindowProc does with the class brush.
  InvalidateRect(hwnd_, nullptr, TRUE);
  platform::PumpUntilIdle();
  // Surface pixels hold red in the high byte, unlike a COLORREF, where RGB(255, 0, 0) is 0x0000FF.
  EXPECT_EQ(platform::WindowSurface(hwnd_)->Pixel(5, 5), 0xFF0000u);
  // The class must let go of the red brush before it is deleted, as later windows of the class
  // would still paint with it.
  SetClassLongPtr(hwnd_, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(old));
  DeleteObject(red);

  EXPECT_EQ(GetClassLong(hwnd_, GCL_CBCLSEXTRA), 8u);
  // Extra class bytes start as zero, so the first write returns zero as the previous value.
  EXPECT_EQ(SetClassLongPtr(hwnd_, 0, 0x1234), 0u);
  EXPECT_EQ(GetClassLongPtr(hwnd_, 0), 0x1234u);
  // Zero is also a valid previous value, so only the last error tells a failure apart; it is
  // cleared to rule out an older one.
  SetLastError(0);
  // Four bytes from index 6 would end at 10, beyond the 8 reserved.
  EXPECT_EQ(SetClassLong(hwnd_, 6, 1), 0u);  // past the extra bytes
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
  EXPECT_EQ(GetClassLong(hwnd_, GCL_STYLE), 0u);
  SetClassLong(hwnd_, GCL_STYLE, static_cast<LONG>(CS_DBLCLKS));
  WNDCLASS wc{};
  // Reading the style by class name shows that the change went to the class and not just to this
  // window.
  ASSERT_TRUE(GetClassInfo(nullptr, "InputCaretTestWindow", &wc));
  EXPECT_EQ(wc.style, CS_DBLCLKS);
  SetClassLong(hwnd_, GCL_STYLE, 0);
}

// A screen that keeps the last picture presented of each window, as a real one shows it;
// told which part changed, it takes only that part, so a change the window layer leaves
// out stays out of what it shows.
class KeepingScreen : public platform::HeadlessScreen {
 public:
  bool WantsFrames() const override { return true; }
  void Present(HWND hwnd, const platform::Surface &picture) override { shown[hwnd] = picture; }
  // The part is in picture coordinates with right and bottom exclusive. A window not seen before,
  // or one whose size changed, has no matching kept picture, so the whole is taken and not counted
  // as a part.
  void PresentPart(HWND hwnd, const platform::Surface &picture, const RECT &part) override {
    platform::Surface &kept = shown[hwnd];
    if (kept.width != picture.width || kept.height != picture.height) {
      kept = picture;
      return;
    }
    ++parts;
    // The part is cut to the picture, so a rectangle reaching past its edges reads and writes no
    // pixel outside.
    for (int y = std::max<int>(0, part.top); y < std::min<int>(picture.height, part.bottom); ++y)
      for (int x = std::max<int>(0, part.left); x < std::min<int>(picture.width, part.right); ++x)
        kept.SetPixel(x, y, picture.Pixel(x, y));
  }
  std::map<HWND, platform::Surface> shown;
  int parts = 0;
};

TEST_F(InputCaretTest, ALoopThatAlwaysFindsADueTimerStillShowsTheCaretsBlink) {
  auto keeping = std::make_unique<KeepingScreen>();
  // Ownership moves to the platform below, so this plain pointer may be used only until the
  // backend is replaced.
  KeepingScreen *screen = keeping.get();
  platform::SetScreenBackend(std::move(keeping));
  HWND w = CreateWindowEx(0, "InputCaretTestWindow", "", WS_POPUP | WS_VISIBLE, 10, 10, 120, 60, nullptr, nullptr,
                          nullptr, nullptr);
  ASSERT_TRUE(CreateCaret(w, nullptr, 2, 14));
  SetCaretPos(30, 20);
  ShowCaret(w);
  const UINT_PTR ticker = SetTimer(w, 7, 10, nullptr);
  platform::PumpUntilIdle();
  ASSERT_EQ(screen->shown.count(w), 1u);
  EXPECT_EQ(screen->shown[w].Pixel(30, 20), 0x000000u);  // shown, inverted white

  // A loaded machine: every time the loop looks, a timer is already due, so it never sleeps.
  for (int half = 1; half <= 4; ++half) {
    platform::AdvanceTestClock(GetCaretBlinkTime());
    MSG m;
    // A single peek stands in for one turn of the loop. PumpUntilIdle is left out on purpose,
    // since reaching idle would hide a blink that is presented only then.
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
    DispatchMessage(&m);
    platform::Surface composed;
    ASSERT_TRUE(platform::ComposeWindow(w, &composed));
    // The screen must match a fresh composition, and the next check ties that composition to the
    // blink: odd halves are hidden and white, even ones black.
    EXPECT_EQ(screen->shown[w].Pixel(30, 20), composed.Pixel(30, 20)) << "half " << half;
    EXPECT_EQ(composed.Pixel(30, 20), half % 2 ? 0xFFFFFFu : 0x000000u);
  }
  KillTimer(w, ticker);
  DestroyCaret();
  DestroyWindow(w);
  platform::PumpUntilIdle();
  platform::SetScreenBackend(nullptr);
}

// Each paint fills what it may paint in a colour of its own and draws a line across, so a
// part of the picture composed from an old paint shows.
int g_paints = 0;
// The DC from BeginPaint is clipped to the invalid part, so filling the whole client area
// recolours only that part and the rest keeps the colour of earlier paints.
LRESULT CALLBACK StripesProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    ++g_paints;
    // Each product is cut to its low byte: paint 1 gives (37, 91, 53) and paint 2 gives (74, 182,
    // 106). The odd factors keep colours from repeating for 256 paints.
    HBRUSH b = CreateSolidBrush(RGB(g_paints * 37 & 255, g_paints * 91 & 255, g_paints * 53 & 255));
    RECT all;
    GetClientRect(h, &all);
    FillRect(dc, &all, b);
    DeleteObject(b);
    MoveToEx(dc, 0, 0, nullptr);
    LineTo(dc, all.right, all.bottom);
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProc(h, m, wp, lp);
}

// Presenting only what changed: after each change the picture the screen was given equals
// a whole composition of the window (frame, parent, overlapping children, a caret).
TEST_F(InputCaretTest, APartialPresentShowsWhatAWholeCompositionShows) {
  static bool registered = false;
  if (!registered) {
    WNDCLASS wc{};
    wc.lpfnWndProc = StripesProc;
    wc.lpszClassName = "PartialPresentStripes";
    ASSERT_NE(RegisterClass(&wc), 0);
    registered = true;
  }
  auto keeping = std::make_unique<KeepingScreen>();
  KeepingScreen *screen = keeping.get();
  platform::SetScreenBackend(std::move(keeping));
  HWND top = CreateWindowEx(0, "PartialPresentStripes", "t", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 300, 200,
                            nullptr, nullptr, nullptr, nullptr);
  HWND a = CreateWindowEx(0, "PartialPresentStripes", "", WS_CHILD | WS_VISIBLE, 10, 10, 120, 80, top, nullptr,
                          nullptr, nullptr);
  // In the parent's client area this child shares columns 90 to 129 and rows 50 to 89 with its
  // sibling.
  HWND b = CreateWindowEx(0, "PartialPresentStripes", "", WS_CHILD | WS_VISIBLE, 90, 50, 120, 80, top, nullptr,
                          nullptr, nullptr);
  HWND inner = CreateWindowEx(0, "PartialPresentStripes", "", WS_CHILD | WS_VISIBLE, 5, 5, 30, 20, b, nullptr,
                              nullptr, nullptr);
  // Pumps first so that pending paints and presents are done, then compares the kept picture with
  // a whole composition. An ASSERT that fails here leaves only this lambda, and the test goes on
  // to the next step.
  auto same = [&](const char *what) {
    platform::PumpUntilIdle();
    platform::Surface whole;
    ASSERT_TRUE(platform::ComposeWindow(top, &whole));
    ASSERT_EQ(screen->shown.count(top), 1u) << what;
    const platform::Surface &shown = screen->shown[top];
    ASSERT_EQ(shown.width, whole.width) << what;
    ASSERT_EQ(shown.height, whole.height) << what;
    // Counting the differing pixels gives one failure per step instead of one per pixel.
    int differ = 0;
    for (int y = 0; y < whole.height; ++y)
      for (int x = 0; x < whole.width; ++x) differ += shown.Pixel(x, y) != whole.Pixel(x, y);
    EXPECT_EQ(differ, 0) << what;
  };
  same("first show");
  const RECT inA{20, 30, 60, 70}, inTop{100, 5, 250, 40}, inInner{0, 0, 10, 10};
  InvalidateRect(a, &inA, TRUE);
  same("a part of a child under another");
  InvalidateRect(top, &inTop, TRUE);
  same("a part of the parent");
  InvalidateRect(inner, &inInner, TRUE);
  InvalidateRect(a, nullptr, TRUE);
  same("a grandchild and a whole child in one present");
  // The size arguments are ignored because of SWP_NOSIZE. Both the area left behind and the area
  // newly covered have to be presented.
  SetWindowPos(b, nullptr, 40, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  same("a child moved");
  ASSERT_TRUE(CreateCaret(a, nullptr, 2, 14));
  SetCaretPos(30, 20);
  ShowCaret(a);
  same("the caret shown");
  // The caret spans rows 20 to 33 and this part starts at row 30, so its edge cuts through the
  // caret.
  InvalidateRect(a, &inA, TRUE);
  same("a part under the caret");
  DestroyCaret();
  same("the caret gone");

  // Drawing through GetDC outside a paint: only what the drawing touched is composed and
  // presented again, in a moved origin and a clip too; a drawing call that does not tell
  // its part (an ellipse) counts the whole window.
  const int partsBefore = screen->parts;
  // The DC is released before the caller compares, so the drawing is complete by then.
  auto draw = [&](HWND w, const std::function<void(HDC)> &f) {
    HDC dc = GetDC(w);
    f(dc);
    ReleaseDC(w, dc);
  };
  draw(a, [](HDC dc) {
    HBRUSH br = CreateSolidBrush(RGB(200, 10, 10));
    const RECT r{5, 5, 25, 15};
    FillRect(dc, &r, br);
    DeleteObject(br);
  });
  same("a rectangle filled");
  draw(inner, [](HDC dc) {
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(0, 0, 90));
    SetTextColor(dc, RGB(250, 250, 0));
    TextOut(dc, -3, 2, "Wj\xb9\xfa", 4);  // starts left of the window, a double-byte character
  });
  same("a text over a grandchild's edge");
  draw(a, [](HDC dc) {
    SetViewportOrgEx(dc, 30, 20, nullptr);
    // With the origin at (30, 20) this clip covers client columns 20 to 69 and rows 10 to 49; the
    // line below starts and ends outside it.
    IntersectClipRect(dc, -10, -10, 40, 30);
    HPEN pen = CreatePen(PS_SOLID, 5, RGB(0, 120, 0));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, -20, -15, nullptr);
    LineTo(dc, 60, 25);  // a wide line, clipped
    SelectObject(dc, old);
    DeleteObject(pen);
    SetPixelV(dc, 0, 0, RGB(1, 2, 3));
    SetPixelV(dc, 100, 100, RGB(1, 2, 3));  // outside the clip: nothing
  });
  same("a wide line and pixels in a moved origin and a clip");
  draw(b, [&](HDC dc) {
    // The DCs of two windows are held at once here; the source is only read, so the change belongs
    // to the other child.
    HDC from = GetDC(a);
    BitBlt(dc, 60, 40, 50, 30, from, 0, 0, SRCCOPY);
    ReleaseDC(a, from);
    RECT text{2, 50, 80, 70};
    SetBkMode(dc, TRANSPARENT);
    // DT_NOCLIP lets the text run past its rectangle, so the rectangle alone does not bound what
    // was touched.
    DrawText(dc, "&Drawn text", -1, &text, DT_SINGLELINE | DT_NOCLIP);
  });
  same("a copy from another window and a drawn text");
  // The comparisons above would also pass if each change presented the whole window; this shows
  // that partial presents took place.
  EXPECT_GT(screen->parts, partsBefore);
  draw(a, [](HDC dc) { Ellipse(dc, 10, 10, 70, 50); });
  same("an ellipse");
  draw(a, [](HDC) {});
  same("nothing drawn");
  ShowWindow(top, SW_HIDE);
  platform::PumpUntilIdle();
  draw(a, [](HDC dc) {
    // Drawn while the parent is hidden, this must still appear once the window is shown again.
    const RECT r{0, 0, 40, 40};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  });
  InvalidateRect(inner, nullptr, TRUE);
  platform::PumpUntilIdle();
  ShowWindow(top, SW_SHOWNA);
  same("changed while hidden, then shown");

  // Its own child goes with it, and the parent and sibling beneath come back into view.
  DestroyWindow(b);
  same("a child destroyed");
  DestroyWindow(top);
  platform::PumpUntilIdle();
  platform::SetScreenBackend(nullptr);
}

}  // namespace
