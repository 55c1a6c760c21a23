// Painting: WM_PAINT comes when nothing else waits and only for visible windows, erasing
// with the class brush, painting clipped to the invalid part, back bitmaps composed with
// their children and saved as PNG, and what a back bitmap keeps through resizes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Gdi.h"
#include "platform/Message.h"
#include "platform/Window.h"

namespace {

std::vector<std::pair<HWND, UINT>> g_log;
RECT g_lastPaint;

// Paints its whole client area in the colour kept in GWLP_USERDATA.
LRESULT PaintProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_PAINT || m == WM_ERASEBKGND || m == WM_USER) g_log.push_back({h, m});
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    g_lastPaint = ps.rcPaint;
    RECT all;
    GetClientRect(h, &all);
    HBRUSH b = CreateSolidBrush(static_cast<COLORREF>(GetWindowLongPtr(h, GWLP_USERDATA)));
    FillRect(dc, &all, b);
    DeleteObject(b);
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProc(h, m, wp, lp);
}

class WindowPaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool registered = false;
    if (!registered) {
      WNDCLASS wc{};
      wc.lpfnWndProc = PaintProc;
      wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
      wc.lpszClassName = "PaintTestWindow";
      ASSERT_NE(RegisterClass(&wc), 0);
      registered = true;
    }
    platform::PumpUntilIdle();
    g_log.clear();
  }
  void TearDown() override {
    for (HWND h : made_)
      if (IsWindow(h)) DestroyWindow(h);
    platform::PumpUntilIdle();
  }
  HWND Make(DWORD style, int x, int y, int w, int h, COLORREF color, HWND parent = nullptr) {
    HWND hwnd = CreateWindowEx(0, "PaintTestWindow", "", style, x, y, w, h, parent, nullptr, nullptr, nullptr);
    SetWindowLongPtr(hwnd, GWLP_USERDATA, static_cast<LONG_PTR>(color));
    made_.push_back(hwnd);
    return hwnd;
  }
  std::vector<HWND> made_;
};

TEST_F(WindowPaintTest, PaintComesAfterPostedMessagesAndOnlyForVisibleWindows) {
  HWND hidden = Make(WS_POPUP, 0, 0, 50, 50, RGB(0, 0, 255));
  InvalidateRect(hidden, nullptr, TRUE);
  platform::PumpUntilIdle();
  EXPECT_TRUE(g_log.empty());  // hidden: its update region waits

  HWND shown = Make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, RGB(255, 0, 0));
  PostMessage(shown, WM_USER, 0, 0);
  platform::PumpUntilIdle();
  // BeginPaint erases with the class brush inside the paint.
  std::vector<std::pair<HWND, UINT>> want = {{shown, WM_USER}, {shown, WM_PAINT}, {shown, WM_ERASEBKGND}};
  EXPECT_EQ(g_log, want);
  EXPECT_EQ(platform::WindowSurface(shown)->Pixel(10, 10), 0xFF0000u);

  // Showing the hidden one paints it; a handled paint is not repeated.
  g_log.clear();
  ShowWindow(hidden, SW_SHOWNA);
  platform::PumpUntilIdle();
  ASSERT_FALSE(g_log.empty());
  EXPECT_EQ(g_log.front(), std::make_pair(hidden, static_cast<UINT>(WM_PAINT)));
  EXPECT_EQ(platform::WindowSurface(hidden)->Pixel(1, 1), 0x0000FFu);
  g_log.clear();
  EXPECT_EQ(platform::PumpUntilIdle(), 0u);
  EXPECT_TRUE(g_log.empty());
}

TEST_F(WindowPaintTest, PaintingReachesOnlyTheInvalidPartAndUpdateWindowPaintsAtOnce) {
  HWND h = Make(WS_POPUP | WS_VISIBLE, 0, 0, 40, 30, RGB(255, 0, 0));
  platform::PumpUntilIdle();
  SetWindowLongPtr(h, GWLP_USERDATA, RGB(0, 255, 0));
  RECT part{10, 5, 20, 15};
  InvalidateRect(h, &part, FALSE);
  RECT upd;
  EXPECT_TRUE(GetUpdateRect(h, &upd, FALSE));
  EXPECT_EQ(upd.left, 10);
  g_log.clear();
  UpdateWindow(h);  // no message loop needed
  ASSERT_EQ(g_log.size(), 1u);
  EXPECT_EQ(g_lastPaint.right, 20);
  const platform::Surface *s = platform::WindowSurface(h);
  EXPECT_EQ(s->Pixel(15, 10), 0x00FF00u);  // inside the invalid part
  EXPECT_EQ(s->Pixel(5, 10), 0xFF0000u);   // outside it: untouched
  EXPECT_FALSE(GetUpdateRect(h, &upd, FALSE));
}

// A child that makes itself visible while it is being made (its creation style, set back
// in WM_CREATE) is not shown by CreateWindowEx afterwards: it is painted when the window it
// stands in is shown, which invalidates every level of children (RDW_ALLCHILDREN), also
// inside a child that clips its children.
LRESULT VisibleInCreateProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_CREATE)
    SetWindowLongPtr(h, GWL_STYLE, static_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCT *>(lp)->style));
  return PaintProc(h, m, wp, lp);
}

TEST_F(WindowPaintTest, ShowingAWindowPaintsEveryLevelOfItsChildren) {
  static bool registered = false;
  if (!registered) {
    WNDCLASS wc{};
    wc.lpfnWndProc = VisibleInCreateProc;
    wc.lpszClassName = "VisibleInCreate";
    ASSERT_NE(RegisterClass(&wc), 0);
    registered = true;
  }
  HWND top = Make(WS_POPUP | WS_CLIPCHILDREN, 0, 0, 100, 80, RGB(255, 0, 0));
  HWND middle = Make(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 10, 10, 80, 60, RGB(0, 255, 0), top);
  HWND inner = CreateWindowEx(0, "VisibleInCreate", "", WS_CHILD | WS_VISIBLE, 5, 5, 20, 20, middle, nullptr, nullptr,
                              nullptr);
  SetWindowLongPtr(inner, GWLP_USERDATA, RGB(0, 0, 255));
  platform::PumpUntilIdle();
  ASSERT_TRUE(IsWindowVisible(inner) == FALSE);  // its parents are hidden
  ShowWindow(top, SW_SHOWNA);
  platform::PumpUntilIdle();
  EXPECT_EQ(platform::WindowSurface(inner)->Pixel(3, 3), 0x0000FFu);
  // RedrawWindow with RDW_ALLCHILDREN reaches it too; without, the clipping middle stops it.
  RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE);
  RECT upd;
  EXPECT_FALSE(GetUpdateRect(inner, &upd, FALSE));
  RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
  EXPECT_TRUE(GetUpdateRect(inner, &upd, FALSE));
  DestroyWindow(inner);
}

// The loop passes over a window that waits for paint while it is hidden; whatever later
// makes it visible (its parent shown, its parent's style, a new parent) lets its paint
// come, though the window itself was not invalidated again.
TEST_F(WindowPaintTest, AWindowPassedOverWhileHiddenIsPaintedOnceItCanBeSeen) {
  enum class Way { ShowParent, ParentStyle, NewParent };
  for (Way way : {Way::ShowParent, Way::ParentStyle, Way::NewParent}) {
    SCOPED_TRACE(static_cast<int>(way));
    HWND seen = Make(WS_POPUP | WS_VISIBLE, 0, 0, 60, 40, RGB(255, 0, 0));
    HWND parent = Make(WS_POPUP, 0, 0, 60, 40, RGB(0, 255, 0));
    HWND child = Make(WS_CHILD | WS_VISIBLE, 5, 5, 20, 20, RGB(0, 0, 255), parent);
    HWND other = Make(WS_POPUP, 0, 0, 10, 10, RGB(0, 0, 0));  // stays hidden throughout
    platform::PumpUntilIdle();
    InvalidateRect(child, nullptr, TRUE);
    InvalidateRect(other, nullptr, TRUE);
    g_log.clear();
    platform::PumpUntilIdle();
    EXPECT_TRUE(g_log.empty());
    // A paint elsewhere in between: the hidden ones are still passed over.
    InvalidateRect(seen, nullptr, TRUE);
    platform::PumpUntilIdle();
    ASSERT_FALSE(g_log.empty());
    EXPECT_EQ(g_log.front().first, seen);
    g_log.clear();

    switch (way) {
      case Way::ShowParent:
        ShowWindow(parent, SW_SHOWNA);
        break;
      case Way::ParentStyle:
        SetWindowLongPtr(parent, GWL_STYLE, static_cast<LONG_PTR>(WS_POPUP | WS_VISIBLE));
        break;
      case Way::NewParent:
        SetParent(child, seen);
        break;
    }
    platform::PumpUntilIdle();
    bool childPainted = false, otherPainted = false;
    for (const auto &e : g_log) {
      childPainted |= e.first == child && e.second == WM_PAINT;
      otherPainted |= e.first == other;
    }
    EXPECT_TRUE(childPainted);
    EXPECT_FALSE(otherPainted);
    EXPECT_EQ(platform::WindowSurface(child)->Pixel(3, 3), 0x0000FFu);
    RECT upd;
    EXPECT_FALSE(GetUpdateRect(child, &upd, FALSE));
    EXPECT_TRUE(GetUpdateRect(other, &upd, FALSE));
    for (HWND h : {child, other, parent, seen}) DestroyWindow(h);
    platform::PumpUntilIdle();
  }
}

TEST_F(WindowPaintTest, ComposedPictureShowsVisibleChildrenAndSavesAsPng) {
  HWND top = Make(WS_POPUP | WS_VISIBLE | WS_BORDER, 0, 0, 60, 40, RGB(255, 0, 0));
  HWND child = Make(WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, RGB(0, 0, 255), top);
  HWND hiddenChild = Make(WS_CHILD, 35, 10, 10, 10, RGB(0, 255, 0), top);
  (void)child;
  (void)hiddenChild;
  platform::PumpUntilIdle();
  platform::Surface pic;
  ASSERT_TRUE(platform::ComposeWindow(top, &pic));
  EXPECT_EQ(pic.width, 60);
  EXPECT_EQ(pic.Pixel(0, 0), 0x000000u);           // the one-pixel border
  EXPECT_EQ(pic.Pixel(5, 5), 0xFF0000u);           // parent's client area
  EXPECT_EQ(pic.Pixel(1 + 15, 1 + 15), 0x0000FFu);  // the child, offset by the border
  EXPECT_EQ(pic.Pixel(1 + 38, 1 + 12), 0xFF0000u);  // the hidden child is not shown

  std::string path = "/tmp/norvon-window-" + std::to_string(getpid()) + ".png";
  ASSERT_TRUE(platform::SaveWindowPng(top, path.c_str()));
  platform::Surface back;
  ASSERT_TRUE(platform::LoadSurfacePng(path.c_str(), &back));
  EXPECT_EQ(back.pixels, pic.pixels);
  unlink(path.c_str());
}

// GetDC reaches the client area; GetWindowDC (and GetDCEx with DCX_WINDOW) the whole window
// with its frame, or the client area of a window without a frame.
TEST_F(WindowPaintTest, WindowDcCoversTheFrameAndClientDcTheClientArea) {
  HWND framed = Make(WS_POPUP | WS_BORDER, 0, 0, 60, 40, RGB(255, 0, 0));
  HWND plain = Make(WS_POPUP, 0, 0, 30, 20, RGB(255, 0, 0));
  struct Row {
    HWND h;
    HDC dc;
    RECT want;
  } const rows[] = {{framed, GetDC(framed), RECT{0, 0, 58, 38}},
                    {framed, GetWindowDC(framed), RECT{0, 0, 60, 40}},
                    {framed, GetDCEx(framed, nullptr, DCX_WINDOW), RECT{0, 0, 60, 40}},
                    {framed, GetDCEx(framed, nullptr, 0), RECT{0, 0, 58, 38}},
                    {plain, GetWindowDC(plain), RECT{0, 0, 30, 20}}};
  for (const Row &r : rows) {
    ASSERT_NE(r.dc, nullptr);
    RECT box;
    EXPECT_NE(GetClipBox(r.dc, &box), ERROR);
    EXPECT_EQ(box.right - box.left, r.want.right) << &r - rows;
    EXPECT_EQ(box.bottom - box.top, r.want.bottom) << &r - rows;
    ReleaseDC(r.h, r.dc);
  }
  EXPECT_EQ(GetDC(reinterpret_cast<HWND>(0x7777)), nullptr);
}

// The colour a position gets in the pictures below: different in every pixel, so a row kept
// at the wrong place shows.
COLORREF PatternAt(int x, int y) { return RGB(x * 4 % 256, y * 4 % 256, (x + y) % 2 ? 0x40 : 0xC0); }

// A window that draws nothing itself: its client area shows only what was drawn on it
// through a device context, kept or made white by its resizes.
LRESULT QuietProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_ERASEBKGND) return 1;
  return DefWindowProc(h, m, wp, lp);
}

// Paints the pattern in its invalid part, in 4 x 4 cells; the pattern depends on the place
// only, so every repaint of a pixel gives it the same colour.
LRESULT PatternProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_ERASEBKGND) return 1;
  if (m != WM_PAINT) return DefWindowProc(h, m, wp, lp);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT all;
  GetClientRect(h, &all);
  for (int y = 0; y < all.bottom; y += 4) {
    for (int x = 0; x < all.right; x += 4) {
      HBRUSH b = CreateSolidBrush(PatternAt(x, y));
      RECT cell{x, y, x + 4, y + 4};
      FillRect(dc, &cell, b);
      DeleteObject(b);
    }
  }
  EndPaint(h, &ps);
  return 0;
}

void RegisterOnce(const char *name, WNDPROC proc) {
  WNDCLASS wc{};
  if (GetClassInfo(nullptr, name, &wc)) return;
  wc.lpfnWndProc = proc;
  wc.lpszClassName = name;
  ASSERT_NE(RegisterClass(&wc), 0);
}

void Resize(HWND h, int w, int ht) {
  SetWindowPos(h, nullptr, 0, 0, w, ht, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// What was drawn on a window stays where every size it passed through since kept it; the
// rest of the client area is white, never the pixels of an earlier size. It holds whether
// the window is looked at between the resizes or only after several (nothing repaints it).
TEST_F(WindowPaintTest, AResizedBackBitmapKeepsWhatEverySizeKeptAndIsWhiteElsewhere) {
  RegisterOnce("QuietWindow", QuietProc);
  struct Step {
    int w, h;
    bool look;  // the client area is read after this resize
  };
  struct Row {
    const char *name;
    std::vector<Step> steps;
  } const rows[] = {
      {"grow", {{60, 50, true}}},
      {"shrink then grow", {{20, 10, false}, {60, 50, true}}},
      {"shrink, looked at, then grow", {{20, 10, true}, {60, 50, true}}},
      {"narrower and taller, then wider", {{20, 40, true}, {30, 35, true}}},
      {"several sizes before a look", {{50, 20, false}, {30, 45, false}, {45, 25, false}, {35, 28, true}}},
      {"back to the drawn size", {{40, 12, false}, {15, 30, false}, {40, 30, true}}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    HWND h = CreateWindowEx(0, "QuietWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, 40, 30, nullptr, nullptr, nullptr, nullptr);
    made_.push_back(h);
    platform::PumpUntilIdle();
    HDC dc = GetDC(h);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) SetPixel(dc, x, y, PatternAt(x, y));
    ReleaseDC(h, dc);
    int keepW = 40, keepH = 30;
    for (const Step &step : row.steps) {
      Resize(h, step.w, step.h);
      keepW = std::min(keepW, step.w);
      keepH = std::min(keepH, step.h);
      if (!step.look) continue;
      platform::PumpUntilIdle();
      const platform::Surface *s = platform::WindowSurface(h);
      ASSERT_EQ(s->width, step.w);
      ASSERT_EQ(s->height, step.h);
      int wrong = 0;
      for (int y = 0; y < step.h; ++y) {
        for (int x = 0; x < step.w; ++x) {
          const uint32_t want = x < keepW && y < keepH ? platform::PixelFromColor(PatternAt(x, y)) : 0xFFFFFFu;
          if (s->Pixel(x, y) != want && wrong++ < 3) ADD_FAILURE() << "pixel " << x << "," << y << " at " << step.w << "x" << step.h;
        }
      }
      EXPECT_EQ(wrong, 0);
    }
    DestroyWindow(h);
  }
}

// A device context open while its window grows draws on the grown client area.
TEST_F(WindowPaintTest, ADeviceContextOpenAcrossAResizeDrawsAtTheNewSize) {
  RegisterOnce("QuietWindow", QuietProc);
  HWND h = CreateWindowEx(0, "QuietWindow", "", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, nullptr, nullptr, nullptr, nullptr);
  made_.push_back(h);
  platform::PumpUntilIdle();
  HDC dc = GetDC(h);
  Resize(h, 50, 40);
  SetPixel(dc, 45, 35, RGB(255, 0, 0));
  ReleaseDC(h, dc);
  EXPECT_EQ(platform::WindowSurface(h)->Pixel(45, 35), 0xFF0000u);
}

// A window resized several times, shown or not, painted in between or only at the end,
// looks as one made at its last size and painted whole: frame, client area and child.
TEST_F(WindowPaintTest, AResizedWindowLooksAsItsFullRepaint) {
  RegisterOnce("PatternWindow", PatternProc);
  struct Row {
    const char *name;
    bool shownFirst;
    bool paintBetween;
    std::vector<SIZE> sizes;
  } const rows[] = {
      {"grow", true, true, {{90, 70}}},
      {"shrink then grow, painted between", true, true, {{40, 30}, {90, 70}}},
      {"shrink then grow before a paint", true, false, {{40, 30}, {90, 70}}},
      {"several sizes before the first paint", false, false, {{50, 90}, {100, 40}, {30, 30}, {85, 75}}},
      {"narrower, then taller than it was", true, false, {{45, 60}, {55, 80}}},
  };
  auto make = [&](int w, int h, bool shown) {
    HWND top = CreateWindowEx(WS_EX_CLIENTEDGE, "PatternWindow", "", WS_POPUP | WS_DLGFRAME | (shown ? WS_VISIBLE : 0),
                              0, 0, w, h, nullptr, nullptr, nullptr, nullptr);
    HWND child = CreateWindowEx(0, "PatternWindow", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 8, 6, 24, 18, top, nullptr,
                                nullptr, nullptr);
    made_.push_back(child);
    made_.push_back(top);
    return top;
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    HWND resized = make(70, 50, row.shownFirst);
    platform::PumpUntilIdle();
    for (const SIZE &size : row.sizes) {
      Resize(resized, size.cx, size.cy);
      if (row.paintBetween) platform::PumpUntilIdle();
    }
    ShowWindow(resized, SW_SHOWNA);
    platform::PumpUntilIdle();
    HWND fresh = make(row.sizes.back().cx, row.sizes.back().cy, true);
    platform::PumpUntilIdle();
    platform::Surface got, want;
    ASSERT_TRUE(platform::ComposeWindow(resized, &got));
    ASSERT_TRUE(platform::ComposeWindow(fresh, &want));
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    int wrong = 0;
    for (int y = 0; y < got.height; ++y) {
      for (int x = 0; x < got.width; ++x) {
        if (got.Pixel(x, y) != want.Pixel(x, y) && wrong++ < 3) ADD_FAILURE() << "pixel " << x << "," << y;
      }
    }
    EXPECT_EQ(wrong, 0);
    DestroyWindow(resized);
    DestroyWindow(fresh);
    platform::PumpUntilIdle();
  }
}

}  // namespace
