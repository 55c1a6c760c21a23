// Windows: creation and destruction messages, geometry by style, parents and children,
// window longs and subclassing, text, focus, capture and input routing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Gdi.h"
#include "platform/Message.h"
#include "platform/ScreenBackend.h"
#include "platform/Window.h"
#include "platform/tests/WindowStack.h"

namespace {

struct Seen {
  HWND hwnd;
  UINT msg;
  WPARAM wp;
  LPARAM lp;
};
std::vector<Seen> g_seen;
void *g_createParam = nullptr;
bool g_handleValidAtNcCreate = false;

LRESULT RecordProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  g_seen.push_back({h, m, wp, lp});
  if (m == WM_NCCREATE) {
    g_createParam = reinterpret_cast<CREATESTRUCT *>(lp)->lpCreateParams;
    g_handleValidAtNcCreate = IsWindow(h) != FALSE;
  }
  return DefWindowProc(h, m, wp, lp);
}

const char *RecClass() {
  static bool done = false;
  if (!done) {
    WNDCLASS wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = RecordProc;
    wc.cbWndExtra = 16;
    wc.lpszClassName = "WinTestRecorder";
    EXPECT_NE(RegisterClass(&wc), 0);
    done = true;
  }
  return "wintestrecorder";  // class names match without regard to case
}

std::vector<UINT> MessagesOf(HWND h) {
  std::vector<UINT> v;
  for (auto &s : g_seen)
    if (s.hwnd == h) v.push_back(s.msg);
  return v;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetInputState();
    g_seen.clear();
  }
  void TearDown() override {
    for (HWND h : made_)
      if (IsWindow(h)) DestroyWindow(h);
    platform::PumpUntilIdle();
  }
  HWND Make(DWORD style, int x, int y, int w, int h, HWND parent = nullptr, DWORD ex = 0, void *param = nullptr) {
    HWND hwnd = CreateWindowEx(ex, RecClass(), "w", style, x, y, w, h, parent, nullptr, nullptr, param);
    made_.push_back(hwnd);
    return hwnd;
  }
  std::vector<HWND> made_;
};

TEST_F(WindowTest, CreationDeliversTheHandleAndParameterFirstThenSizeAndMove) {
  int object = 0;
  HWND top = Make(WS_POPUP, 10, 20, 300, 200, nullptr, 0, &object);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(g_createParam, &object);
  EXPECT_TRUE(g_handleValidAtNcCreate);
  std::vector<UINT> want = {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE};
  EXPECT_EQ(MessagesOf(top), want);
  EXPECT_EQ(g_seen[3].lp, MAKELPARAM(300, 200));
  EXPECT_EQ(g_seen[4].lp, MAKELPARAM(10, 20));
  EXPECT_FALSE(IsWindowVisible(top));

  g_seen.clear();
  HWND child = Make(WS_CHILD | WS_VISIBLE, 5, 6, 0, 0, top);
  ASSERT_NE(child, nullptr);
  // The parent hears of the child after the child's WM_CREATE; a zero-sized child is fine.
  EXPECT_EQ(MessagesOf(top), std::vector<UINT>{WM_PARENTNOTIFY});
  EXPECT_EQ(LOWORD(g_seen[3].wp), WM_CREATE);
  RECT r;
  GetClientRect(child, &r);
  EXPECT_EQ(r.right, 0);
  EXPECT_EQ(GetParent(child), top);
  EXPECT_FALSE(IsWindowVisible(child));  // its parent is hidden

  // A child needs a parent; an unknown class fails.
  EXPECT_EQ(CreateWindowEx(0, RecClass(), "", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(CreateWindowEx(0, "NoSuchClass", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(WindowTest, DestroyReachesChildrenAndNcDestroyIsEachWindowsLastMessage) {
  HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND child = Make(WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top, WS_EX_NOPARENTNOTIFY);
  HWND grand = Make(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, child, WS_EX_NOPARENTNOTIFY);
  PostMessage(child, WM_USER, 0, 0);
  platform::PumpUntilIdle();
  g_seen.clear();
  ASSERT_TRUE(DestroyWindow(top));
  std::vector<std::pair<HWND, UINT>> order;
  for (auto &s : g_seen)
    if (s.msg == WM_DESTROY || s.msg == WM_NCDESTROY) order.push_back({s.hwnd, s.msg});
  std::vector<std::pair<HWND, UINT>> want = {{top, WM_DESTROY},      {child, WM_DESTROY},  {grand, WM_DESTROY},
                                             {grand, WM_NCDESTROY}, {child, WM_NCDESTROY}, {top, WM_NCDESTROY}};
  EXPECT_EQ(order, want);
  for (HWND h : {top, child, grand}) {
    EXPECT_EQ(MessagesOf(h).back(), WM_NCDESTROY);
    EXPECT_FALSE(IsWindow(h));
  }
  // Nothing more reaches a destroyed window; posting to it fails.
  EXPECT_FALSE(PostMessage(child, WM_USER, 0, 0));
  EXPECT_EQ(SendMessage(child, WM_USER, 0, 0), 0);
  size_t before = g_seen.size();
  platform::PumpUntilIdle();
  EXPECT_EQ(g_seen.size(), before);
}

TEST_F(WindowTest, ClientAreaFollowsTheFrameStyles) {
  struct Case {
    DWORD style, ex;
    RECT insets;  // left, top, right, bottom
  } cases[] = {
      {WS_POPUP, 0, {0, 0, 0, 0}},
      {WS_POPUP | WS_BORDER, 0, {1, 1, 1, 1}},
      {WS_POPUP | WS_BORDER, WS_EX_CLIENTEDGE, {3, 3, 3, 3}},
      {WS_POPUP, WS_EX_STATICEDGE, {1, 1, 1, 1}},
      {WS_OVERLAPPED, 0, {3, 21, 3, 3}},  // an overlapped window always has a caption
      {WS_OVERLAPPEDWINDOW, 0, {4, 22, 4, 4}},
      {WS_POPUP | WS_VSCROLL | WS_HSCROLL, 0, {0, 0, 16, 16}},
  };
  for (const Case &c : cases) {
    HWND h = Make(c.style, 100, 50, 200, 150, nullptr, c.ex);
    RECT wr, cr;
    GetWindowRect(h, &wr);
    GetClientRect(h, &cr);
    POINT origin{0, 0};
    ClientToScreen(h, &origin);
    EXPECT_EQ(wr.left, 100);
    EXPECT_EQ(wr.bottom - wr.top, 150);
    EXPECT_EQ(origin.x - wr.left, c.insets.left) << c.style;
    EXPECT_EQ(origin.y - wr.top, c.insets.top) << c.style;
    EXPECT_EQ(cr.right, 200 - c.insets.left - c.insets.right) << c.style;
    EXPECT_EQ(cr.bottom, 150 - c.insets.top - c.insets.bottom) << c.style;
    RECT adj{0, 0, cr.right, cr.bottom};
    AdjustWindowRectEx(&adj, c.style & ~(WS_VSCROLL | WS_HSCROLL), FALSE, c.ex);
    if (!(c.style & (WS_VSCROLL | WS_HSCROLL))) {
      EXPECT_EQ(adj.right - adj.left, 200);
    }
  }
}

TEST_F(WindowTest, MovingAndSizingSendPositionMessagesAndMapCoordinates) {
  HWND top = Make(WS_POPUP | WS_BORDER | WS_VISIBLE, 100, 100, 400, 300);
  HWND child = Make(WS_CHILD | WS_VISIBLE, 10, 20, 100, 50, top, WS_EX_NOPARENTNOTIFY);
  HWND grand = Make(WS_CHILD | WS_VISIBLE | WS_BORDER, 5, 5, 30, 30, child, WS_EX_NOPARENTNOTIFY);
  POINT p{0, 0};
  ClientToScreen(grand, &p);
  EXPECT_EQ(p.x, 100 + 1 + 10 + 5 + 1);
  EXPECT_EQ(p.y, 100 + 1 + 20 + 5 + 1);
  ScreenToClient(top, &p);
  EXPECT_EQ(p.x, 10 + 5 + 1);
  POINT q{0, 0};
  MapWindowPoints(grand, child, &q, 1);
  EXPECT_EQ(q.x, 6);

  g_seen.clear();
  ASSERT_TRUE(MoveWindow(child, 40, 60, 120, 70, TRUE));
  std::vector<UINT> msgs = MessagesOf(child);
  std::vector<UINT> want = {WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE};
  EXPECT_EQ(msgs, want);
  for (auto &s : g_seen) {
    if (s.hwnd == child && s.msg == WM_SIZE) {
      EXPECT_EQ(s.lp, MAKELPARAM(120, 70));
    }
    if (s.hwnd == child && s.msg == WM_MOVE) {
      EXPECT_EQ(s.lp, MAKELPARAM(40, 60));
    }
  }
  // The back bitmap follows the client size.
  ASSERT_NE(platform::WindowSurface(child), nullptr);
  EXPECT_EQ(platform::WindowSurface(child)->width, 120);
  // Only a move: no WM_SIZE.
  g_seen.clear();
  SetWindowPos(child, nullptr, 41, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_EQ(MessagesOf(child), (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE}));
  EXPECT_EQ(WindowFromPoint(POINT{100 + 1 + 41 + 5 + 1 + 2, 100 + 1 + 60 + 5 + 1 + 2}), grand);
  EXPECT_EQ(ChildWindowFromPoint(top, POINT{45, 65}), child);
}

TEST_F(WindowTest, ParentsChildrenAndOwnersAreWalkedInZOrder) {
  HWND top = Make(WS_POPUP, 0, 0, 100, 100);
  HWND a = Make(WS_CHILD, 0, 0, 10, 10, top, WS_EX_NOPARENTNOTIFY);
  HWND b = Make(WS_CHILD, 0, 0, 10, 10, top, WS_EX_NOPARENTNOTIFY);
  HWND a1 = Make(WS_CHILD, 0, 0, 10, 10, a, WS_EX_NOPARENTNOTIFY);
  HWND popup = Make(WS_POPUP, 0, 0, 10, 10, a);  // owned by a's top-level window
  EXPECT_EQ(GetWindow(top, GW_CHILD), b);        // the newest child is on top
  EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), nullptr);
  EXPECT_EQ(GetWindow(popup, GW_OWNER), top);
  EXPECT_EQ(GetParent(popup), top);
  EXPECT_EQ(GetAncestor(a1, GA_ROOT), top);
  EXPECT_TRUE(IsChild(top, a1));
  EXPECT_FALSE(IsChild(top, popup));
  std::vector<HWND> seen;
  EnumChildWindows(
      top,
      [](HWND h, LPARAM lp) {
        reinterpret_cast<std::vector<HWND> *>(lp)->push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&seen));
  EXPECT_EQ(seen, (std::vector<HWND>{b, a, a1}));
  SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(top, GW_CHILD), a);
  EXPECT_EQ(SetParent(a1, b), a);
  EXPECT_EQ(GetWindow(b, GW_CHILD), a1);
  // Destroying the owner takes its owned windows along.
  DestroyWindow(top);
  EXPECT_FALSE(IsWindow(popup));
}

WNDPROC g_previousProc = nullptr;
int g_subclassSaw = 0;
LRESULT SubclassProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_USER + 7) {
    ++g_subclassSaw;
    return 100 + CallWindowProc(g_previousProc, h, m, wp, lp);
  }
  return CallWindowProc(g_previousProc, h, m, wp, lp);
}

TEST_F(WindowTest, WindowLongsSubclassingAndExtraBytes) {
  HWND h = Make(WS_POPUP, 0, 0, 10, 10);
  g_subclassSaw = 0;
  g_previousProc = reinterpret_cast<WNDPROC>(SetWindowLongPtr(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassProc)));
  EXPECT_EQ(g_previousProc, RecordProc);
  g_seen.clear();
  EXPECT_EQ(SendMessage(h, WM_USER + 7, 1, 2), 100);  // the previous procedure still runs
  EXPECT_EQ(g_subclassSaw, 1);
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].msg, WM_USER + 7u);
  EXPECT_EQ(GetWindowLongPtr(h, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(SubclassProc));

  EXPECT_EQ(SetWindowLongPtr(h, GWLP_USERDATA, 0x1234), 0);
  EXPECT_EQ(GetWindowLongPtr(h, GWLP_USERDATA), 0x1234);
  // 16 extra bytes of the class: two pointer-sized slots, the second one at offset 8.
  SetWindowLongPtr(h, 8, -5);
  EXPECT_EQ(GetWindowLongPtr(h, 8), -5);
  EXPECT_EQ(GetWindowLong(h, 0), 0);
  EXPECT_EQ(GetWindowLongPtr(h, 9), 0);  // past the end
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
  // The 32-bit form reads and writes the same bytes; a pointer index is refused.
  EXPECT_EQ(SetWindowLong(h, 4, 77), 0);
  EXPECT_EQ(SetWindowLong(h, 4, 78), 77);
  EXPECT_EQ(GetWindowLong(h, 4), 78);
  EXPECT_EQ(GetWindowLong(h, 12), -1);  // the high half of the -5 at offset 8
  EXPECT_EQ(GetWindowLong(h, 13), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
  EXPECT_EQ(GetWindowLong(h, GWL_WNDPROC), 0);
  // A style change is told before and after.
  g_seen.clear();
  SetWindowLong(h, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_BORDER));
  EXPECT_EQ(MessagesOf(h), (std::vector<UINT>{WM_STYLECHANGING, WM_STYLECHANGED}));
  EXPECT_EQ(static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)) & WS_BORDER, WS_BORDER);
}

TEST_F(WindowTest, TextIsKeptAndCutOnACharacterBoundary) {
  HWND h = Make(WS_POPUP, 0, 0, 10, 10);
  ASSERT_TRUE(SetWindowText(h, "行情ab"));  // two GBK characters, then two ASCII letters
  EXPECT_EQ(GetWindowTextLength(h), 6);
  char buf[16];
  EXPECT_EQ(GetWindowText(h, buf, sizeof buf), 6);
  EXPECT_STREQ(buf, "行情ab");
  EXPECT_EQ(GetWindowText(h, buf, 4), 2);  // room for 3 bytes: one character, not one and a half
  EXPECT_EQ(std::string(buf), std::string("行"));
  char cls[32];
  GetClassName(h, cls, sizeof cls);
  EXPECT_STREQ(cls, "WinTestRecorder");
}

TEST_F(WindowTest, FocusAndCaptureChangesAreAnnounced) {
  HWND top = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND a = Make(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, top, WS_EX_NOPARENTNOTIFY);
  HWND b = Make(WS_CHILD | WS_VISIBLE, 20, 0, 10, 10, top, WS_EX_NOPARENTNOTIFY);
  SetFocus(a);
  EXPECT_EQ(GetFocus(), a);
  EXPECT_EQ(GetActiveWindow(), top);
  g_seen.clear();
  EXPECT_EQ(SetFocus(b), a);
  ASSERT_GE(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].hwnd, a);
  EXPECT_EQ(g_seen[0].msg, WM_KILLFOCUS);
  EXPECT_EQ(g_seen[0].wp, reinterpret_cast<WPARAM>(b));
  EXPECT_EQ(g_seen[1].hwnd, b);
  EXPECT_EQ(g_seen[1].msg, WM_SETFOCUS);
  EXPECT_EQ(g_seen[1].wp, reinterpret_cast<WPARAM>(a));

  SetCapture(a);
  g_seen.clear();
  SetCapture(b);
  EXPECT_EQ(MessagesOf(a), std::vector<UINT>{WM_CAPTURECHANGED});
  ReleaseCapture();
  EXPECT_EQ(MessagesOf(b), std::vector<UINT>{WM_CAPTURECHANGED});
  EXPECT_EQ(GetCapture(), nullptr);
  DestroyWindow(b);
  EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(WindowTest, InputGoesToTheWindowUnderThePointerTheCaptureOrTheFocus) {
  HWND top = Make(WS_POPUP | WS_VISIBLE, 100, 100, 200, 200);
  HWND child = Make(WS_CHILD | WS_VISIBLE, 50, 50, 40, 40, top, WS_EX_NOPARENTNOTIFY);
  platform::PumpUntilIdle();
  struct Case {
    POINT at;
    UINT msg;
    HWND capture;
    HWND want;
    UINT wantMsg;
    LPARAM wantLp;
  } cases[] = {
      {{160, 160}, WM_MOUSEMOVE, nullptr, child, WM_MOUSEMOVE, MAKELPARAM(10, 10)},
      {{110, 110}, WM_LBUTTONDOWN, nullptr, top, WM_LBUTTONDOWN, MAKELPARAM(10, 10)},
      {{110, 110}, WM_LBUTTONUP, nullptr, top, WM_LBUTTONUP, MAKELPARAM(10, 10)},
      {{110, 110}, WM_MOUSEMOVE, child, child, WM_MOUSEMOVE, MAKELPARAM(-40, -40)},  // captured
  };
  for (const Case &c : cases) {
    if (c.capture) SetCapture(c.capture);
    g_seen.clear();
    EXPECT_EQ(platform::DeliverMouseInput(c.msg, c.at), c.want);
    platform::PumpUntilIdle();
    bool got = false;
    for (auto &s : g_seen)
      if (s.hwnd == c.want && s.msg == c.wantMsg) {
        EXPECT_EQ(s.lp, c.wantLp);
        got = true;
      }
    EXPECT_TRUE(got) << c.msg;
    if (c.capture) ReleaseCapture();
  }
  // A second press at the same place soon after is a double click (the class has CS_DBLCLKS).
  platform::DeliverMouseInput(WM_LBUTTONDOWN, POINT{160, 160});
  platform::DeliverMouseInput(WM_LBUTTONUP, POINT{160, 160});
  g_seen.clear();
  platform::DeliverMouseInput(WM_LBUTTONDOWN, POINT{160, 160});
  platform::PumpUntilIdle();
  EXPECT_EQ(MessagesOf(child).back(), WM_LBUTTONDBLCLK);
  platform::DeliverMouseInput(WM_LBUTTONUP, POINT{160, 160});
  // Presses that carry the display server's times are judged by those times, not by when
  // the program reads them: two presses 700 ms apart read at once are two clicks; two
  // presses 40 ms apart are a double click, however late the second one is read.
  struct Press {
    uint32_t first, second;
    int readLateMs;  // how much later the program reads the second press
    UINT want;
  };
  for (const Press &p : {Press{100000, 100700, 0, WM_LBUTTONDOWN}, Press{200000, 200040, 800, WM_LBUTTONDBLCLK}}) {
    platform::DeliverMouseInput(WM_LBUTTONDOWN, POINT{160, 160}, 0, p.first);
    platform::DeliverMouseInput(WM_LBUTTONUP, POINT{160, 160}, 0, p.first + 10);
    platform::PumpUntilIdle();
    platform::AdvanceTestClock(p.readLateMs);
    g_seen.clear();
    platform::DeliverMouseInput(WM_LBUTTONDOWN, POINT{160, 160}, 0, p.second);
    platform::PumpUntilIdle();
    EXPECT_EQ(MessagesOf(child).back(), p.want) << p.second - p.first << " ms apart";
    platform::DeliverMouseInput(WM_LBUTTONUP, POINT{160, 160}, 0, p.second + 10);
    platform::PumpUntilIdle();
    platform::AdvanceTestClock(800);
  }

  // Keys go to the focus window; TranslateMessage adds the character.
  SetFocus(child);
  platform::PumpUntilIdle();
  g_seen.clear();
  platform::DeliverKeyInput(WM_KEYDOWN, VK_SHIFT);
  platform::DeliverKeyInput(WM_KEYDOWN, 'A');
  platform::DeliverKeyInput(WM_KEYUP, 'A');
  platform::DeliverKeyInput(WM_KEYUP, VK_SHIFT);
  EXPECT_GE(GetAsyncKeyState(VK_SHIFT), 0);  // released already; the messages still carry it
  platform::PumpUntilIdle();
  std::vector<Seen> chars;
  for (auto &s : g_seen)
    if (s.hwnd == child && s.msg == WM_CHAR) chars.push_back(s);
  ASSERT_EQ(chars.size(), 1u);
  EXPECT_EQ(chars[0].wp, static_cast<WPARAM>('A'));

  // Leave tracking: moving off the child posts WM_MOUSELEAVE once.
  platform::DeliverMouseInput(WM_MOUSEMOVE, POINT{160, 160});
  TRACKMOUSEEVENT t{sizeof(TRACKMOUSEEVENT), TME_LEAVE, child, HOVER_DEFAULT};
  ASSERT_TRUE(TrackMouseEvent(&t));
  platform::DeliverMouseInput(WM_MOUSEMOVE, POINT{110, 110});
  platform::DeliverMouseInput(WM_MOUSEMOVE, POINT{112, 110});
  g_seen.clear();
  platform::PumpUntilIdle();
  int leaves = 0;
  for (auto &s : g_seen) leaves += (s.hwnd == child && s.msg == WM_MOUSELEAVE);
  EXPECT_EQ(leaves, 1);

  // Hover: one WM_MOUSEHOVER once the pointer rested for the hover time (test clock).
  SYSTEMTIME now = {2024, 5, 3, 15, 9, 30, 0, 0};
  platform::UseTestClock(1000, now);
  platform::DeliverMouseInput(WM_MOUSEMOVE, POINT{165, 162});
  TRACKMOUSEEVENT hover{sizeof(TRACKMOUSEEVENT), TME_HOVER, child, 100};
  ASSERT_TRUE(TrackMouseEvent(&hover));
  platform::PumpUntilIdle();
  g_seen.clear();
  platform::AdvanceTestClock(99);
  platform::PumpUntilIdle();
  EXPECT_TRUE(MessagesOf(child).empty());
  platform::AdvanceTestClock(1);
  platform::AdvanceTestClock(500);
  platform::PumpUntilIdle();
  EXPECT_EQ(MessagesOf(child), std::vector<UINT>{WM_MOUSEHOVER});
  EXPECT_EQ(g_seen.back().lp, MAKELPARAM(15, 12));
  platform::UseRealClock();
}

}  // namespace

namespace {

// The top-level windows, topmost first.
std::vector<HWND> Stack(const std::vector<HWND> &of) {
  std::vector<HWND> out;
  for (HWND h : TopLevelWindows())
    if (std::find(of.begin(), of.end(), h) != of.end()) out.push_back(h);
  return out;
}

}  // namespace

TEST_F(WindowTest, OwnedWindowsStayAboveTheirOwnerWhenTheOwnerComesToTheTop) {
  HWND frame = Make(WS_POPUP | WS_VISIBLE, 0, 0, 400, 300);
  HWND dialog = Make(WS_POPUP | WS_CAPTION | WS_VISIBLE, 50, 50, 200, 100, frame);
  HWND tool = Make(WS_POPUP | WS_CAPTION | WS_VISIBLE, 60, 60, 100, 80, dialog);  // owned by the dialog
  HWND other = Make(WS_POPUP | WS_VISIBLE, 10, 10, 100, 100);
  SetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(Stack({frame, dialog, tool, other}), (std::vector<HWND>{other, tool, dialog, frame}));
  // The frame to the top: what it owns comes along above it, in its order.
  SetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(Stack({frame, dialog, tool, other}), (std::vector<HWND>{tool, dialog, frame, other}));
  // Activated by a click, as a user brings it forward.
  SetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  platform::DeliverMouseInput(WM_LBUTTONDOWN, POINT{300, 250});
  platform::DeliverMouseInput(WM_LBUTTONUP, POINT{300, 250});
  platform::PumpUntilIdle();
  EXPECT_EQ(GetActiveWindow(), frame);
}

TEST_F(WindowTest, KeysTypedAheadGoToTheWindowThatHasTheFocusWhenTheyAreTaken) {
  HWND top = Make(WS_POPUP | WS_VISIBLE, 100, 100, 200, 200);
  HWND first = Make(WS_CHILD | WS_VISIBLE, 0, 0, 40, 40, top, WS_EX_NOPARENTNOTIFY);
  HWND box = Make(WS_POPUP | WS_CAPTION | WS_VISIBLE, 150, 150, 100, 60, top);
  HWND edit = Make(WS_CHILD | WS_VISIBLE, 0, 0, 40, 20, box, WS_EX_NOPARENTNOTIFY);
  SetFocus(first);
  platform::PumpUntilIdle();
  g_seen.clear();
  // Three keys typed at once; the first one's handling gives the focus to another window
  // (as a key that opens a box does), before the others are taken from the queue.
  for (UINT key : {'A', 'B', 'C'}) {
    platform::DeliverKeyInput(WM_KEYDOWN, key);
    platform::DeliverKeyInput(WM_KEYUP, key);
  }
  MSG m;
  bool moved = false;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
    if (!moved && m.message == WM_KEYDOWN) {
      SetFocus(edit);
      moved = true;
    }
  }
  std::string atFirst, atEdit;
  for (auto &s : g_seen) {
    if (s.msg != WM_CHAR) continue;
    if (s.hwnd == first) atFirst.push_back(static_cast<char>(s.wp));
    if (s.hwnd == edit) atEdit.push_back(static_cast<char>(s.wp));
  }
  EXPECT_EQ(atFirst, "a");
  EXPECT_EQ(atEdit, "bc");
}

// A press whose handling takes the capture gets the moves and the release that came in
// after it, though they came before it was handled and the pointer was over another
// window (its client area or its caption): mouse input goes to the capture window when it
// is taken, as a client message at the place where the pointer was.
TEST_F(WindowTest, MouseInputAheadGoesToTheWindowThatTookTheCaptureWhenItIsTaken) {
  HWND top = Make(WS_POPUP | WS_VISIBLE, 100, 100, 200, 300);
  HWND grip = Make(WS_CHILD | WS_VISIBLE, 0, 0, 40, 40, top, WS_EX_NOPARENTNOTIFY);
  HWND other = Make(WS_CHILD | WS_CAPTION | WS_VISIBLE, 0, 100, 200, 100, top, WS_EX_NOPARENTNOTIFY);
  platform::PumpUntilIdle();
  ASSERT_EQ(SendMessage(other, WM_NCHITTEST, 0, MAKELPARAM(150, 205)), HTCAPTION);
  g_seen.clear();
  platform::DeliverMouseInput(WM_LBUTTONDOWN, POINT{110, 110});
  platform::DeliverMouseInput(WM_MOUSEMOVE, POINT{150, 205});  // over the other's caption
  platform::DeliverMouseInput(WM_MOUSEMOVE, POINT{150, 260});  // over its client area
  platform::DeliverMouseInput(WM_LBUTTONUP, POINT{150, 260});
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    DispatchMessage(&m);
    if (m.message == WM_LBUTTONDOWN && m.hwnd == grip) SetCapture(grip);
  }
  auto isMouse = [](UINT msg) {
    return (msg >= WM_MOUSEMOVE && msg <= WM_MBUTTONDBLCLK) || (msg >= WM_NCMOUSEMOVE && msg <= WM_NCMBUTTONDBLCLK);
  };
  std::vector<Seen> atGrip;
  for (const Seen &s : g_seen) {
    if (!isMouse(s.msg)) continue;
    EXPECT_NE(s.hwnd, other) << "message " << s.msg << " reached the window under the pointer";
    if (s.hwnd == grip) atGrip.push_back(s);
  }
  ASSERT_EQ(atGrip.size(), 4u);
  const struct {
    UINT msg;
    WPARAM keys;
    LPARAM at;
  } want[] = {{WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10)},
              {WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(50, 105)},
              {WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(50, 160)},
              {WM_LBUTTONUP, 0, MAKELPARAM(50, 160)}};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(atGrip[i].msg, want[i].msg);
    EXPECT_EQ(atGrip[i].wp, want[i].keys);
    EXPECT_EQ(atGrip[i].lp, want[i].at);
  }
  ReleaseCapture();
  // Without the capture, input goes by the pointer as it came in.
  g_seen.clear();
  platform::DeliverMouseInput(WM_MOUSEMOVE, POINT{150, 260});
  platform::PumpUntilIdle();
  EXPECT_EQ(MessagesOf(other), (std::vector<UINT>{WM_NCHITTEST, WM_SETCURSOR, WM_MOUSEMOVE}));
}
