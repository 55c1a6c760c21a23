// Moving and sizing a window by its frame, through delivered mouse input: a caption drag
// moves it (also a window whose own WM_NCHITTEST calls its client area the caption), a
// border drag sizes it within its WM_GETMINMAXINFO limits with the opposite edge kept,
// Esc puts it back, and the caption buttons close, maximise and minimise it; a minimised
// window comes back as it was, maximised if it was, and hears its size again.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/Gdi.h"
#include "platform/Message.h"
#include "platform/ScreenBackend.h"
#include "platform/Window.h"

namespace {

struct Log {
  std::vector<UINT> messages;  // the frame messages of the loop, in order
  std::vector<WPARAM> commands;
  std::vector<std::pair<WPARAM, LPARAM>> sizes;  // WM_SIZE
  std::function<void()> duringLoop;  // the user's hand while the loop runs
  bool captionInClient = false;      // the window's own hit test: its client area is its caption
};
Log g_log;

LRESULT CALLBACK FrameProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_ENTERSIZEMOVE:
      g_log.messages.push_back(m);
      if (g_log.duringLoop) g_log.duringLoop();
      return 0;
    case WM_EXITSIZEMOVE:
    case WM_MOVING:
    case WM_SIZING:
      if (g_log.messages.empty() || g_log.messages.back() != m) g_log.messages.push_back(m);
      return 0;
    case WM_GETMINMAXINFO: {
      auto *mmi = reinterpret_cast<MINMAXINFO *>(lp);
      mmi->ptMinTrackSize = POINT{200, 150};
      mmi->ptMaxTrackSize = POINT{500, 400};
      return 0;
    }
    case WM_SYSCOMMAND:
      g_log.commands.push_back(wp & 0xFFF0u);
      return DefWindowProc(h, m, wp, lp);
    case WM_SIZE:
      g_log.sizes.emplace_back(wp, lp);
      return DefWindowProc(h, m, wp, lp);
    case WM_NCHITTEST: {
      LRESULT hit = DefWindowProc(h, m, wp, lp);
      return (g_log.captionInClient && hit == HTCLIENT) ? HTCAPTION : hit;
    }
    default:
      return DefWindowProc(h, m, wp, lp);
  }
}

class SizeMoveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool registered = false;
    if (!registered) {
      WNDCLASS wc{};
      wc.lpfnWndProc = FrameProc;
      wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
      wc.lpszClassName = "SizeMoveFrame";
      ASSERT_NE(RegisterClass(&wc), 0);
      registered = true;
    }
    g_log = Log{};
    platform::ResetInputState();
  }
  void TearDown() override {
    g_log = Log{};
    for (HWND h : made_)
      if (IsWindow(h)) DestroyWindow(h);
    platform::PumpUntilIdle();
  }
  HWND Make(DWORD style, int x, int y, int w, int h) {
    HWND hwnd = CreateWindowEx(0, "SizeMoveFrame", "窗口", style, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
    made_.push_back(hwnd);
    platform::PumpUntilIdle();
    return hwnd;
  }
  // Presses the left button at from, and once the loop runs moves through the points and
  // releases at the last one (or presses Esc instead).
  void Drag(POINT from, std::vector<POINT> path, bool escape = false) {
    g_log.duringLoop = [path, escape] {
      for (POINT p : path) platform::DeliverMouseInput(WM_MOUSEMOVE, p);
      if (escape)
        platform::DeliverKeyInput(WM_KEYDOWN, VK_ESCAPE);
      else
        platform::DeliverMouseInput(WM_LBUTTONUP, path.back());
    };
    platform::DeliverMouseInput(WM_MOUSEMOVE, from);
    platform::DeliverMouseInput(WM_LBUTTONDOWN, from);
    platform::PumpUntilIdle();
    if (escape) platform::DeliverMouseInput(WM_LBUTTONUP, path.back());
    platform::PumpUntilIdle();
  }
  // Presses at from, moves through the path and releases at its end, all before the
  // window sees the press (a caption button's tracking takes it from the queue).
  void Press(POINT from, std::vector<POINT> path) {
    platform::DeliverMouseInput(WM_MOUSEMOVE, from);
    platform::DeliverMouseInput(WM_LBUTTONDOWN, from);
    for (POINT p : path) platform::DeliverMouseInput(WM_MOUSEMOVE, p);
    platform::DeliverMouseInput(WM_LBUTTONUP, path.back());
    platform::PumpUntilIdle();
  }
  static RECT Rect(HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    return r;
  }
  std::vector<HWND> made_;
};

TEST_F(SizeMoveTest, DraggingTheCaptionMovesTheWindow) {
  HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
  ASSERT_EQ(SendMessage(w, WM_NCHITTEST, 0, MAKELPARAM(150, 110)), HTCAPTION);
  Drag(POINT{150, 110}, {POINT{170, 120}, POINT{210, 150}, POINT{250, 190}});
  const RECT r = Rect(w);
  EXPECT_EQ(r.left, 200);
  EXPECT_EQ(r.top, 180);
  EXPECT_EQ(r.right - r.left, 300);
  EXPECT_EQ(r.bottom - r.top, 200);
  EXPECT_EQ(g_log.messages, (std::vector<UINT>{WM_ENTERSIZEMOVE, WM_MOVING, WM_EXITSIZEMOVE}));
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(platform::ModalLoopDepth(), 0);
}

TEST_F(SizeMoveTest, DraggingABorderSizesWithinTheMinMaxLimits) {
  HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
  // The bottom-right corner, dragged far out: held at the largest size.
  ASSERT_EQ(SendMessage(w, WM_NCHITTEST, 0, MAKELPARAM(398, 298)), HTBOTTOMRIGHT);
  Drag(POINT{398, 298}, {POINT{500, 400}, POINT{900, 900}});
  RECT r = Rect(w);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 100);
  EXPECT_EQ(r.right - r.left, 500);
  EXPECT_EQ(r.bottom - r.top, 400);
  EXPECT_EQ(g_log.messages, (std::vector<UINT>{WM_ENTERSIZEMOVE, WM_SIZING, WM_EXITSIZEMOVE}));
  RECT client;
  GetClientRect(w, &client);
  EXPECT_EQ(client.right, 500 - 8);

  // The top-left corner, dragged far in: held at the smallest size, the bottom-right
  // corner stays where it was.
  ASSERT_EQ(SendMessage(w, WM_NCHITTEST, 0, MAKELPARAM(101, 101)), HTTOPLEFT);
  Drag(POINT{101, 101}, {POINT{400, 400}, POINT{580, 480}});
  r = Rect(w);
  EXPECT_EQ(r.right, 600);
  EXPECT_EQ(r.bottom, 500);
  EXPECT_EQ(r.right - r.left, 200);
  EXPECT_EQ(r.bottom - r.top, 150);

  // The left border only changes the width.
  ASSERT_EQ(SendMessage(w, WM_NCHITTEST, 0, MAKELPARAM(401, 420)), HTLEFT);
  Drag(POINT{401, 420}, {POINT{351, 300}});
  r = Rect(w);
  EXPECT_EQ(r.left, 350);
  EXPECT_EQ(r.right - r.left, 250);
  EXPECT_EQ(r.top, 350);
  EXPECT_EQ(r.bottom - r.top, 150);
}

TEST_F(SizeMoveTest, AWindowsOwnHitTestMakesItsClientAreaACaption) {
  g_log.captionInClient = true;
  HWND panel = Make(WS_POPUP | WS_BORDER | WS_VISIBLE, 50, 50, 120, 80);
  Drag(POINT{100, 90}, {POINT{140, 95}, POINT{400, 300}});
  const RECT r = Rect(panel);
  EXPECT_EQ(r.left, 350);
  EXPECT_EQ(r.top, 260);
  EXPECT_EQ(r.right - r.left, 120);  // a popup without a sizing frame keeps its size
}

TEST_F(SizeMoveTest, EscapePutsTheWindowBack) {
  HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
  Drag(POINT{150, 110}, {POINT{400, 400}}, true);
  const RECT r = Rect(w);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 100);
  EXPECT_EQ(g_log.messages.back(), static_cast<UINT>(WM_EXITSIZEMOVE));
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(SizeMoveTest, CaptionButtonsCloseMaximiseAndMinimise) {
  HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
  // The buttons at the caption's right end: minimise, maximise, then a gap and close.
  const RECT r = Rect(w);
  const POINT close{r.right - 4 - 2 - 8, r.top + 4 + 2 + 7};
  const POINT max{close.x - 18, close.y};
  const POINT min{max.x - 16, close.y};
  EXPECT_EQ(SendMessage(w, WM_NCHITTEST, 0, MAKELPARAM(close.x, close.y)), HTCLOSE);
  EXPECT_EQ(SendMessage(w, WM_NCHITTEST, 0, MAKELPARAM(max.x, max.y)), HTMAXBUTTON);
  EXPECT_EQ(SendMessage(w, WM_NCHITTEST, 0, MAKELPARAM(min.x, min.y)), HTMINBUTTON);
  // The close button draws a cross on the button face.
  platform::Surface shown;
  ASSERT_TRUE(platform::ComposeWindow(w, &shown));
  EXPECT_EQ(shown.Pixel(close.x - r.left, close.y - r.top), 0x000000u);
  EXPECT_EQ(shown.Pixel(close.x - r.left - 6, close.y - r.top - 5), 0xD4D0C8u);
  EXPECT_TRUE(platform::SaveWindowPng(w, "caption_buttons.png"));

  // Pressed on close but released elsewhere: nothing.
  Press(close, {POINT{close.x - 60, close.y + 40}});
  EXPECT_TRUE(IsWindow(w));
  EXPECT_TRUE(g_log.commands.empty());
  // Maximise, then restore with the same button.
  Press(max, {max});
  EXPECT_TRUE(IsZoomed(w));
  const RECT work = platform::Screen().WorkArea();
  EXPECT_EQ(Rect(w).left, work.left);  // as large as its limits allow, at the work area's corner
  EXPECT_EQ(Rect(w).top, work.top);
  const RECT z = Rect(w);
  const POINT max2{z.right - 4 - 2 - 16 - 2 - 8, z.top + 4 + 2 + 7};
  Press(max2, {max2});
  EXPECT_FALSE(IsZoomed(w));
  Press(min, {min});
  EXPECT_TRUE(IsIconic(w));
  ShowWindow(w, SW_RESTORE);
  Press(close, {close});
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(g_log.commands, (std::vector<WPARAM>{SC_MAXIMIZE, SC_RESTORE, SC_MINIMIZE, SC_CLOSE}));
}

// Minimised by its caption button and brought back: a restore gives back the state it was
// minimised from (maximised included), SW_SHOWNORMAL the normal place, SW_MAXIMIZE the
// maximised one; while minimised it is not zoomed, and back it hears its size with the kind
// of its state, also when it comes back as large as it was.
TEST_F(SizeMoveTest, AMinimisedWindowComesBackAsItWasAndHearsItsSize) {
  struct Case {
    const char *name;
    bool maximisedBefore;
    std::function<void(HWND)> bringBack;
    bool maximisedAfter;
  };
  const Case cases[] = {
      {"normal, SW_RESTORE", false, [](HWND h) { ShowWindow(h, SW_RESTORE); }, false},
      {"maximised, SW_RESTORE", true, [](HWND h) { ShowWindow(h, SW_RESTORE); }, true},
      {"maximised, SC_RESTORE", true, [](HWND h) { SendMessage(h, WM_SYSCOMMAND, SC_RESTORE, 0); }, true},
      {"maximised, SW_SHOWNORMAL", true, [](HWND h) { ShowWindow(h, SW_SHOWNORMAL); }, false},
      {"normal, SW_MAXIMIZE", false, [](HWND h) { ShowWindow(h, SW_MAXIMIZE); }, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 80, 300, 200);
    const RECT normal = Rect(w);
    ShowWindow(w, SW_MAXIMIZE);
    const RECT maximised = Rect(w);
    ASSERT_NE(maximised.left, normal.left);
    if (!c.maximisedBefore) ShowWindow(w, SW_RESTORE);
    platform::PumpUntilIdle();
    const RECT before = Rect(w);
    const POINT min{before.right - 4 - 2 - 16 - 2 - 16 - 8, before.top + 4 + 2 + 7};
    Press(min, {min});
    ASSERT_TRUE(IsIconic(w));
    EXPECT_FALSE(IsZoomed(w));
    EXPECT_EQ(GetWindowLongPtr(w, GWL_STYLE) & (WS_MINIMIZE | WS_MAXIMIZE), static_cast<LONG_PTR>(WS_MINIMIZE));
    ASSERT_FALSE(g_log.sizes.empty());
    EXPECT_EQ(g_log.sizes.back().first, static_cast<WPARAM>(SIZE_MINIMIZED));
    g_log.sizes.clear();
    c.bringBack(w);
    platform::PumpUntilIdle();
    EXPECT_FALSE(IsIconic(w));
    EXPECT_EQ(IsZoomed(w) != FALSE, c.maximisedAfter);
    const RECT now = Rect(w), want = c.maximisedAfter ? maximised : normal;
    EXPECT_TRUE(now.left == want.left && now.top == want.top && now.right == want.right && now.bottom == want.bottom)
        << now.left << "," << now.top << " " << now.right - now.left << "x" << now.bottom - now.top;
    RECT client{};
    GetClientRect(w, &client);
    ASSERT_FALSE(g_log.sizes.empty()) << "no WM_SIZE back from minimised";
    EXPECT_EQ(g_log.sizes.back().first, static_cast<WPARAM>(c.maximisedAfter ? SIZE_MAXIMIZED : SIZE_RESTORED));
    EXPECT_EQ(g_log.sizes.back().second, MAKELPARAM(client.right, client.bottom));
    EXPECT_GT(client.right, 0);
    DestroyWindow(w);
  }
}

}  // namespace
