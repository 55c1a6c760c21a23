// The X11 screen under a virtual display: a window with a button, an edit and a coloured
// panel is shown as an X window whose pixels are the composed window; the user's clicks
// and typing (XTEST, a Chinese character through a keysym of its own) reach the controls;
// an expose is repaint from the kept picture; a caption drag moves the X window; a
// capture taken without a button grabs the pointer; the task bar request changes nothing
// without a window manager; GetDC(NULL) reads the screen; the clipboard's text is the
// CLIPBOARD selection both ways; a window's caption is its title from its making on; the
// keys and buttons held follow the server's state when the keyboard comes back from
// another program; a window the user may size carries its least size in its size hints.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>

#include "platform/Caret.h"
#include "platform/Clipboard.h"
#include "platform/Cursor.h"
#include "platform/Gdi.h"
#include "platform/Message.h"
#include "platform/MessageBox.h"
#include "platform/ScreenBackend.h"
#include "platform/Timer.h"
#include "platform/tests/X11TestSupport.h"

namespace {

struct Seen {
  std::vector<UINT> buttonMessages;  // what the button got
  POINT lastButtonPoint{-1, -1};
  std::string typed;                 // WM_CHAR bytes the edit got
  std::vector<UINT> keys;            // WM_KEYDOWN codes the edit got
  int paints = 0;                    // WM_PAINT of every test window
  std::vector<UINT> captureMessages; // what the capture window got
  int buttonLeaves = 0;              // WM_MOUSELEAVE of the button
  POINT minTrack{0, 0};              // what a sized window answers as its least size
};
Seen g_seen;

void FillClient(HWND h, COLORREF c) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT r;
  GetClientRect(h, &r);
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &r, b);
  DeleteObject(b);
  if (GetParent(h) && GetWindowTextLength(h) > 0) {  // the controls' captions
    char text[64];
    GetWindowText(h, text, sizeof text);
    SetBkMode(dc, TRANSPARENT);
    DrawText(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  EndPaint(h, &ps);
}

LRESULT CALLBACK PartProc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  char cls[32];
  GetClassName(h, cls, sizeof cls);
  const std::string kind = cls;
  switch (m) {
    case WM_PAINT:
      g_seen.paints++;
      FillClient(h, static_cast<COLORREF>(GetWindowLongPtr(h, GWLP_USERDATA)));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      if (kind == "X11Button") {
        g_seen.buttonMessages.push_back(m);
        g_seen.lastButtonPoint = POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      }
      if (kind == "X11Capture") g_seen.captureMessages.push_back(m);
      if (kind == "X11Edit" && m == WM_LBUTTONDOWN) SetFocus(h);
      return 0;
    case WM_MOUSELEAVE:
      if (kind == "X11Button") g_seen.buttonLeaves++;
      return 0;
    case WM_CHAR:
      if (kind == "X11Edit") {
        g_seen.typed.push_back(static_cast<char>(wp));
        std::string shown = g_seen.typed;
        SetWindowText(h, shown.c_str());
        InvalidateRect(h, nullptr, TRUE);
      }
      return 0;
    case WM_KEYDOWN:
      if (kind == "X11Edit") g_seen.keys.push_back(static_cast<UINT>(wp));
      return 0;
    case WM_GETMINMAXINFO:
      if (kind != "X11Sized") return DefWindowProc(h, m, wp, lp);
      reinterpret_cast<MINMAXINFO *>(lp)->ptMinTrackSize = g_seen.minTrack;
      return 0;
    default:
      return DefWindowProc(h, m, wp, lp);
  }
}

class X11Screen : public X11ScreenTest {
 protected:
  void SetUp() override {
    X11ScreenTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    static bool registered = false;
    if (!registered) {
      for (const char *name : {"X11Frame", "X11Panel", "X11Button", "X11Edit", "X11Capture", "X11Sized"}) {
        WNDCLASS wc{};
        wc.lpfnWndProc = PartProc;
        wc.lpszClassName = name;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        ASSERT_NE(RegisterClass(&wc), 0);
      }
      registered = true;
    }
    g_seen = Seen{};
  }

  HWND Make(const char *cls, const char *text, DWORD style, int x, int y, int w, int h, COLORREF colour,
            HWND parent = nullptr) {
    HWND hwnd = CreateWindowEx(0, cls, text, style, x, y, w, h, parent, nullptr, nullptr, nullptr);
    SetWindowLongPtr(hwnd, GWLP_USERDATA, static_cast<LONG_PTR>(colour));
    if (!parent) made_.push_back(hwnd);
    return hwnd;
  }

  // The form of the tests: a frame with a coloured panel, a button and an edit.
  void MakeForm() {
    frame = Make("X11Frame", "X11 测试窗口", WS_OVERLAPPEDWINDOW, 100, 80, 420, 300, RGB(212, 208, 200));
    panel = Make("X11Panel", "", WS_CHILD | WS_VISIBLE, 10, 10, 160, 120, RGB(30, 120, 200), frame);
    button = Make("X11Button", "按钮", WS_CHILD | WS_VISIBLE, 200, 20, 120, 32, RGB(190, 190, 190), frame);
    edit = Make("X11Edit", "", WS_CHILD | WS_VISIBLE, 200, 80, 180, 28, RGB(255, 255, 255), frame);
    ShowWindow(frame, SW_SHOW);
    SetFocus(edit);
    ASSERT_TRUE(WaitFor([&] { return Viewable(frame) && screen_->PresentCount() > 0; }));
    ASSERT_TRUE(WaitFor([&] { return MatchesComposed(frame); }));
  }

  // The X window shows the composed window (checked on a grid of points).
  bool MatchesComposed(HWND hwnd, std::string *where = nullptr) {
    platform::Surface composed, shown;
    if (!platform::ComposeWindow(hwnd, &composed) || !ReadWindow(hwnd, &shown)) return false;
    if (composed.width != shown.width || composed.height != shown.height) return false;
    for (int y = 0; y < composed.height; y += 7)
      for (int x = 0; x < composed.width; x += 7)
        if (composed.Pixel(x, y) != shown.Pixel(x, y)) {
          if (where) *where = std::to_string(x) + "," + std::to_string(y);
          return false;
        }
    return true;
  }

  POINT CentreOf(HWND hwnd) {
    RECT r;
    GetWindowRect(hwnd, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }

  // A window of another program (the user's connection), shown, taking its own clicks.
  ::Window OtherProgramWindow() {
    ::Window w = XCreateSimpleWindow(user_, DefaultRootWindow(user_), 700, 600, 240, 160, 0, 0, 0x808080);
    XSelectInput(user_, w, ButtonPressMask | ButtonReleaseMask);
    XMapRaised(user_, w);
    XSync(user_, False);
    EXPECT_TRUE(WaitFor([&] {
      XWindowAttributes a;
      return XGetWindowAttributes(user_, w, &a) && a.map_state == IsViewable;
    }));
    return w;
  }
  void FakeKey(KeySym sym, bool down) {
    XTestFakeKeyEvent(user_, KeycodeOf(sym), down ? True : False, CurrentTime);
    XFlush(user_);
  }
  // The other program gives the keyboard to one of ours, as a window manager or a program
  // that hands it over does; the program has taken it back once it is active again.
  void GiveKeyboardBack() {
    XSetInputFocus(user_, screen_->XWindowOf(frame), RevertToParent, CurrentTime);
    XFlush(user_);
    ASSERT_TRUE(WaitFor([&] { return UserFocusIs(frame) && GetActiveWindow() == frame; }));
    SetFocus(edit);
  }
  // The program has taken the pointer's move there.
  bool PointerTaken(POINT p) {
    POINT now;
    GetCursorPos(&now);
    return now.x == p.x && now.y == p.y;
  }

  HWND frame = nullptr, panel = nullptr, button = nullptr, edit = nullptr;
};

// The display server ends under the program: the loop finds the connection lost, the
// program's last words run with the headless screen in place (a box takes its default
// button at once), and the process ends with status 1. It ends its process, so it runs in
// one of its own.
TEST_F(X11Screen, ALostConnectionRunsTheLastWordsThenEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto loseTheDisplay = [this] {
    // The user's own connection goes first: it would end the process on its own.
    XCloseDisplay(user_);
    user_ = nullptr;
    platform::SetScreenLostHandler([] {
      const int answer = MessageBox(nullptr, "保存吗？", "确认", MB_YESNO | MB_DEFBUTTON2);
      std::fprintf(stderr, "last words: answer %d, lost %d, headless %d\n", answer, platform::ScreenLost() ? 1 : 0,
                   platform::Screen().WantsFrames() ? 0 : 1);
    });
    kill(display_.Pid(), SIGKILL);
    platform::PumpUntil([] { return false; }, 20000);
    _exit(2);  // the loop never found the loss
  };
  EXPECT_EXIT(loseTheDisplay(), ::testing::ExitedWithCode(1),
              "connection to the display was lost.*last words: answer 7, lost 1, headless 1");
}

TEST_F(X11Screen, TheXWindowShowsTheComposedWindowAndExposesRepaintWithoutThePrograms) {
  MakeForm();
  std::string where;
  EXPECT_TRUE(MatchesComposed(frame, &where)) << "first difference at " << where;
  // The panel's colour really is on the screen at its place.
  platform::Surface shown;
  ASSERT_TRUE(ReadWindow(frame, &shown));
  POINT panelOrigin{0, 0};
  MapWindowPoints(panel, frame, &panelOrigin, 1);
  RECT fr;
  GetWindowRect(frame, &fr);
  POINT client{0, 0};
  ClientToScreen(frame, &client);
  EXPECT_EQ(shown.Pixel(client.x - fr.left + panelOrigin.x + 80, client.y - fr.top + panelOrigin.y + 60), 0x1E78C8u);

  // Another program draws over the window and the server exposes it: the kept picture
  // comes back without a WM_PAINT.
  const unsigned long xid = screen_->XWindowOf(frame);
  GC gc = XCreateGC(user_, xid, 0, nullptr);
  XSetForeground(user_, gc, 0x000000);
  XFillRectangle(user_, xid, gc, 0, 0, 400, 280);
  XFreeGC(user_, gc);
  XSync(user_, False);
  const int paintsBefore = g_seen.paints;
  const uint64_t exposesBefore = screen_->ExposeRepaintCount();
  XClearArea(user_, xid, 0, 0, 0, 0, True);
  XFlush(user_);
  ASSERT_TRUE(WaitFor([&] { return screen_->ExposeRepaintCount() > exposesBefore; }));
  EXPECT_TRUE(WaitFor([&] { return MatchesComposed(frame, &where); })) << "first difference at " << where;
  EXPECT_EQ(g_seen.paints, paintsBefore);

  // GetDC(NULL) reads the screen: the panel's colour at its screen place.
  HDC screen = GetDC(nullptr);
  POINT p{80, 60};
  ClientToScreen(panel, &p);
  EXPECT_EQ(GetPixel(screen, p.x, p.y), RGB(30, 120, 200));
  ReleaseDC(nullptr, screen);

  // The whole screen, for a person to look at.
  platform::Surface root;
  ASSERT_TRUE(platform::ReadX11Pixels(user_, DefaultRootWindow(user_), 0, 0, 1280, 1024, &root));
  EXPECT_TRUE(platform::SaveSurfacePng(root, "x11_screen.png"));
}

TEST_F(X11Screen, ClickThroughXTestReachesTheButtonAtItsPlace) {
  MakeForm();
  const POINT c = CentreOf(button);
  Click(c.x, c.y);
  ASSERT_TRUE(WaitFor([&] { return g_seen.buttonMessages.size() >= 2; }));
  EXPECT_EQ(g_seen.buttonMessages, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
  EXPECT_EQ(g_seen.lastButtonPoint.x, 60);
  EXPECT_EQ(g_seen.lastButtonPoint.y, 16);
}

TEST_F(X11Screen, LeavingForTheDesktopEndsMouseTracking) {
  MakeForm();
  const POINT c = CentreOf(button);
  MoveTo(c.x, c.y);
  ASSERT_TRUE(WaitFor([&] { return WindowFromPoint(c) == button && GetCapture() == nullptr && [&] {
    POINT p;
    GetCursorPos(&p);
    return p.x == c.x && p.y == c.y;
  }(); }));
  TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, button, 0};
  ASSERT_TRUE(TrackMouseEvent(&t));
  MoveTo(1200, 1000);  // past the frame's edge at once: no move inside it tells the layer
  ASSERT_TRUE(WaitFor([&] { return g_seen.buttonLeaves > 0; }));
  EXPECT_EQ(g_seen.buttonLeaves, 1);
}

TEST_F(X11Screen, AProgramCursorIsAnArgbPointerWithItsHotSpot) {
  MakeForm();
  platform::Surface picture;
  picture.Resize(16, 16, 0xC81E1E);
  std::vector<uint8_t> opaque(256, 1);
  opaque[0] = 0;  // the top-left corner is transparent
  HCURSOR hand = platform::RegisterNamedCursor("IDC_TESTHAND", picture, opaque, POINT{3, 4});
  ASSERT_EQ(LoadCursor(nullptr, "IDC_TESTHAND"), hand);
  const POINT c = CentreOf(panel);
  MoveTo(c.x, c.y);
  ASSERT_TRUE(WaitFor([&] {
    POINT p;
    GetCursorPos(&p);
    return p.x == c.x && p.y == c.y;
  }));
  SetCursor(hand);
  screen_->Sync();
  XFixesCursorImage *img = XFixesGetCursorImage(user_);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->width, 16);
  EXPECT_EQ(img->height, 16);
  EXPECT_EQ(img->xhot, 3);
  EXPECT_EQ(img->yhot, 4);
  EXPECT_EQ(static_cast<uint32_t>(img->pixels[0]) >> 24, 0u);           // transparent
  EXPECT_EQ(static_cast<uint32_t>(img->pixels[17]), 0xFFC81E1Eu);       // opaque red
  XFree(img);
}

TEST_F(X11Screen, TypedLettersAndAChineseCharacterArriveAsGbkText) {
  MakeForm();
  ASSERT_TRUE(WaitFor([&] { return UserFocusIs(frame); }));
  for (KeySym s : {XK_a, XK_b, XK_c}) Key(KeycodeOf(s));
  ASSERT_TRUE(TypeKeysym(0x1004E2D));  // U+4E2D on a key of its own
  ASSERT_TRUE(WaitFor([&] { return g_seen.typed.size() >= 5; }));
  EXPECT_EQ(g_seen.typed, "abc中");
  EXPECT_EQ(g_seen.keys, (std::vector<UINT>{'A', 'B', 'C'}));  // the character's key has no virtual key
  // The edit shows it: its picture on the screen follows.
  EXPECT_TRUE(WaitFor([&] { return MatchesComposed(frame); }));
}

TEST_F(X11Screen, TheCaretBlinksOnTheScreenWithoutThePrograms) {
  MakeForm();
  const UINT blink = GetCaretBlinkTime();
  SetCaretBlinkTime(100);
  CreateCaret(edit, nullptr, 2, 16);
  SetCaretPos(10, 6);
  ShowCaret(edit);
  RECT fr;
  GetWindowRect(frame, &fr);
  POINT at{11, 10};
  ClientToScreen(edit, &at);
  auto pixel = [&] {
    platform::Surface shown;
    return ReadWindow(frame, &shown) ? shown.Pixel(at.x - fr.left, at.y - fr.top) : 0x123456u;
  };
  const int paintsBefore = g_seen.paints;
  // On (the white edit inverted under it), off, on again: the screen follows the blink.
  EXPECT_TRUE(WaitFor([&] { return pixel() == 0x000000u; }));
  EXPECT_TRUE(WaitFor([&] { return pixel() == 0xFFFFFFu; }));
  EXPECT_TRUE(WaitFor([&] { return pixel() == 0x000000u; }));
  EXPECT_EQ(g_seen.paints, paintsBefore);
  DestroyCaret();
  SetCaretBlinkTime(blink);
}

TEST_F(X11Screen, DraggingTheCaptionMovesTheXWindow) {
  MakeForm();
  RECT before;
  GetWindowRect(frame, &before);
  const int x = before.left + 60, y = before.top + 12;  // on the caption
  // The whole drag is queued at the server; the move loop takes it as it comes.
  MoveTo(x, y);
  Button(1, true);
  for (int i = 1; i <= 5; ++i) MoveTo(x + 20 * i, y + 10 * i);
  Button(1, false);
  ASSERT_TRUE(WaitFor([&] {
    RECT r;
    GetWindowRect(frame, &r);
    return r.left == before.left + 100 && r.top == before.top + 50 && GetCapture() == nullptr;
  }));
  ::Window child;
  int rx = 0, ry = 0;
  ASSERT_TRUE(WaitFor([&] {
    XTranslateCoordinates(user_, screen_->XWindowOf(frame), DefaultRootWindow(user_), 0, 0, &rx, &ry, &child);
    return rx == before.left + 100 && ry == before.top + 50 && GetCapture() == nullptr;
  }));
  EXPECT_TRUE(WaitFor([&] { return MatchesComposed(frame); }));
}

TEST_F(X11Screen, ACaptureWithoutAButtonHeldGetsClicksOutsideEveryWindow) {
  MakeForm();
  HWND popup = Make("X11Capture", "", WS_POPUP | WS_BORDER, 600, 500, 120, 80, RGB(250, 250, 200));
  ShowWindow(popup, SW_SHOWNOACTIVATE);
  ASSERT_TRUE(WaitFor([&] { return Viewable(popup); }));
  SetCapture(popup);
  // The pointer is held: no other client can grab it.
  ASSERT_TRUE(WaitFor([&] {
    const int r = XGrabPointer(user_, DefaultRootWindow(user_), False, ButtonPressMask, GrabModeAsync, GrabModeAsync,
                               None, None, CurrentTime);
    if (r == GrabSuccess) XUngrabPointer(user_, CurrentTime);
    return r == AlreadyGrabbed;
  }));
  Click(1200, 1000);  // on the bare desktop
  ASSERT_TRUE(WaitFor([&] { return g_seen.captureMessages.size() >= 2; }));
  EXPECT_EQ(g_seen.captureMessages, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
  ReleaseCapture();
  // Released, the pointer is free again: another client can grab it.
  screen_->Sync();
  EXPECT_EQ(XGrabPointer(user_, DefaultRootWindow(user_), False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None,
                         None, CurrentTime),
            GrabSuccess);
  XUngrabPointer(user_, CurrentTime);
}

TEST_F(X11Screen, OnlyPopupsThatNeverActivateBypassTheWindowManagerAndOwnedWindowsAreItsDialogs) {
  // The main frame draws its own caption: a captionless pop-up, yet an application window.
  HWND frame = Make("X11Frame", "主窗口", WS_POPUP | WS_VISIBLE, 50, 50, 400, 300, RGB(40, 40, 40));
  HWND dialog = CreateWindowEx(WS_EX_DLGMODALFRAME, "X11Frame", "对话框", WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 100,
                               200, 120, frame, nullptr, nullptr, nullptr);
  HWND tool = CreateWindowEx(WS_EX_TOOLWINDOW, "X11Frame", "工具", WS_POPUP | WS_CAPTION | WS_VISIBLE, 120, 120, 100,
                             80, frame, nullptr, nullptr, nullptr);
  HWND menu = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, "X11Frame", "", WS_POPUP | WS_BORDER,
                             60, 60, 80, 100, frame, nullptr, nullptr, nullptr);
  ShowWindow(menu, SW_SHOWNOACTIVATE);
  ASSERT_TRUE(WaitFor([&] { return Viewable(frame) && Viewable(dialog) && Viewable(tool) && Viewable(menu); }));
  auto overrideRedirect = [&](HWND h) {
    XWindowAttributes a{};
    XGetWindowAttributes(user_, screen_->XWindowOf(h), &a);
    return a.override_redirect != 0;
  };
  auto typeOf = [&](HWND h) {
    const Atom prop = XInternAtom(user_, "_NET_WM_WINDOW_TYPE", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::string name;
    if (XGetWindowProperty(user_, screen_->XWindowOf(h), prop, 0, 1, False, XA_ATOM, &type, &format, &count, &after,
                           &data) == Success &&
        data && count == 1) {
      char *n = XGetAtomName(user_, static_cast<Atom>(*reinterpret_cast<long *>(data)));
      name = n ? n : "";
      if (n) XFree(n);
    }
    if (data) XFree(data);
    return name;
  };
  auto transientFor = [&](HWND h) {
    ::Window owner = 0;
    XGetTransientForHint(user_, screen_->XWindowOf(h), &owner);
    return static_cast<unsigned long>(owner);
  };
  EXPECT_FALSE(overrideRedirect(frame));
  EXPECT_EQ(typeOf(frame), "_NET_WM_WINDOW_TYPE_NORMAL");
  EXPECT_EQ(transientFor(frame), 0u);
  EXPECT_FALSE(overrideRedirect(dialog));
  EXPECT_EQ(typeOf(dialog), "_NET_WM_WINDOW_TYPE_DIALOG");
  EXPECT_EQ(transientFor(dialog), screen_->XWindowOf(frame));
  EXPECT_FALSE(overrideRedirect(tool));
  EXPECT_EQ(typeOf(tool), "_NET_WM_WINDOW_TYPE_UTILITY");
  EXPECT_EQ(transientFor(tool), screen_->XWindowOf(frame));
  EXPECT_TRUE(overrideRedirect(menu));
  // Without a window manager the owned windows are stacked above their owner as the layer
  // has them, also after the owner comes to the top.
  SetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ASSERT_TRUE(WaitFor([&] {
    screen_->Sync();
    ::Window root, parent, *children = nullptr;
    unsigned int n = 0;
    XQueryTree(user_, DefaultRootWindow(user_), &root, &parent, &children, &n);
    int f = -1, d = -1;
    for (unsigned int i = 0; i < n; ++i) {
      if (children[i] == screen_->XWindowOf(frame)) f = static_cast<int>(i);
      if (children[i] == screen_->XWindowOf(dialog)) d = static_cast<int>(i);
    }
    if (children) XFree(children);
    return f >= 0 && d > f;
  }));
  // The window manager's close of a window is the window's WM_CLOSE.
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = screen_->XWindowOf(dialog);
  e.xclient.message_type = XInternAtom(user_, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(user_, "WM_DELETE_WINDOW", False));
  XSendEvent(user_, screen_->XWindowOf(dialog), False, 0, &e);
  XFlush(user_);
  EXPECT_TRUE(WaitFor([&] { return !IsWindow(dialog); }));  // its default handling destroys it
  DestroyWindow(menu);
  DestroyWindow(tool);
  if (IsWindow(dialog)) DestroyWindow(dialog);
}

TEST_F(X11Screen, ATopLevelWindowsCaptionIsItsTitleFromItsMakingAndFollowsItsChanges) {
  auto title = [&](HWND h, const char *property) {
    screen_->Sync();
    XTextProperty text{};
    std::string out;
    if (XGetTextProperty(user_, screen_->XWindowOf(h), &text, XInternAtom(user_, property, False)) && text.value) {
      char **list = nullptr;
      int n = 0;
      if (Xutf8TextPropertyToTextList(user_, &text, &list, &n) >= Success && list && n > 0) out = list[0];
      if (list) XFreeStringList(list);
      XFree(text.value);
    }
    return out;
  };
  // Made with a caption and not shown yet: a window manager reads it when it is mapped.
  HWND w = Make("X11Frame", "行情 窗口", WS_OVERLAPPEDWINDOW, 100, 80, 300, 200, RGB(212, 208, 200));
  ASSERT_NE(screen_->XWindowOf(w), 0u);
  EXPECT_EQ(title(w, "_NET_WM_NAME"), "\xE8\xA1\x8C\xE6\x83\x85 \xE7\xAA\x97\xE5\x8F\xA3");  // UTF-8
  EXPECT_EQ(title(w, "WM_NAME"), "\xE8\xA1\x8C\xE6\x83\x85 \xE7\xAA\x97\xE5\x8F\xA3");
  SetWindowText(w, "选项");
  EXPECT_EQ(title(w, "_NET_WM_NAME"), "\xE9\x80\x89\xE9\xA1\xB9");
  EXPECT_EQ(title(w, "WM_NAME"), "\xE9\x80\x89\xE9\xA1\xB9");
  // A dialog owned by it, made with its caption.
  HWND dialog = CreateWindowEx(WS_EX_DLGMODALFRAME, "X11Frame", "对话框", WS_POPUP | WS_CAPTION, 120, 100, 200, 120, w,
                               nullptr, nullptr, nullptr);
  made_.push_back(dialog);
  EXPECT_EQ(title(dialog, "_NET_WM_NAME"), "\xE5\xAF\xB9\xE8\xAF\x9D\xE6\xA1\x86");
}

// The ways a key's release goes to another program while the program waits for it: the
// other program takes the keyboard (the focus), or grabs it as a window manager does for
// Alt+Tab.
TEST_F(X11Screen, AKeyReleasedWhileAnotherProgramHadTheKeyboardIsNotHeldWhenItComesBack) {
  MakeForm();
  ASSERT_TRUE(WaitFor([&] { return UserFocusIs(frame); }));
  const ::Window other = OtherProgramWindow();
  enum Way { kFocus, kGrab };
  for (Way way : {kFocus, kGrab}) {
    SCOPED_TRACE(way == kFocus ? "focus" : "grab");
    g_seen.typed.clear();
    g_seen.keys.clear();
    FakeKey(XK_Alt_L, true);
    ASSERT_TRUE(WaitFor([&] { return GetAsyncKeyState(VK_MENU) < 0; }));
    if (way == kFocus)
      XSetInputFocus(user_, other, RevertToParent, CurrentTime);
    else
      ASSERT_EQ(XGrabKeyboard(user_, other, False, GrabModeAsync, GrabModeAsync, CurrentTime), GrabSuccess);
    FakeKey(XK_Alt_L, false);  // the other program's
    if (way == kFocus) {
      ASSERT_TRUE(WaitFor([&] { return GetActiveWindow() == nullptr; }));
      GiveKeyboardBack();
    } else {
      XUngrabKeyboard(user_, CurrentTime);
      XFlush(user_);
    }
    Key(KeycodeOf(XK_a));
    // A plain letter, not an Alt combination (WM_SYSKEYDOWN, WM_SYSCHAR).
    ASSERT_TRUE(WaitFor([&] { return !g_seen.typed.empty(); })) << "the letter came with Alt held";
    EXPECT_EQ(g_seen.typed, "a");
    EXPECT_EQ(g_seen.keys, (std::vector<UINT>{'A'}));
    EXPECT_GE(GetKeyState(VK_MENU), 0);
    EXPECT_GE(GetAsyncKeyState(VK_MENU), 0);
    EXPECT_GE(GetAsyncKeyState(VK_LMENU), 0);
  }
}

// What another program's keys left: Shift still held, Caps Lock switched on.
TEST_F(X11Screen, KeysPressedWhileAnotherProgramHadTheKeyboardCountWhenItComesBack) {
  MakeForm();
  ASSERT_TRUE(WaitFor([&] { return UserFocusIs(frame); }));
  const ::Window other = OtherProgramWindow();
  struct Case {
    const char *name;
    KeySym key;
    bool held;  // else pressed and released (a toggle)
  };
  const Case cases[] = {{"Shift held", XK_Shift_L, true}, {"Caps Lock on", XK_Caps_Lock, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    g_seen.typed.clear();
    XSetInputFocus(user_, other, RevertToParent, CurrentTime);
    XFlush(user_);
    ASSERT_TRUE(WaitFor([&] { return GetActiveWindow() == nullptr; }));
    FakeKey(c.key, true);
    if (!c.held) FakeKey(c.key, false);
    GiveKeyboardBack();
    Key(KeycodeOf(XK_a));
    ASSERT_TRUE(WaitFor([&] { return !g_seen.typed.empty(); }));
    EXPECT_EQ(g_seen.typed, "A");
    // Back to plain keys: the release of Shift comes here; Caps Lock is pressed again here.
    FakeKey(c.key, false);
    if (!c.held) {
      FakeKey(c.key, true);
      FakeKey(c.key, false);
    }
    g_seen.typed.clear();
    Key(KeycodeOf(XK_a));
    ASSERT_TRUE(WaitFor([&] { return !g_seen.typed.empty(); }));
    EXPECT_EQ(g_seen.typed, "a");
  }
}

// A press that activates the window stays held (the class library takes the capture on a
// press only while GetAsyncKeyState says the button is down); a button held when the
// keyboard came and released over another program's window is up once the pointer is
// back.
TEST_F(X11Screen, APressThatActivatesAWindowStaysHeldAndOneReleasedElsewhereIsUpAfterIt) {
  MakeForm();
  const ::Window other = OtherProgramWindow();
  XSetInputFocus(user_, other, RevertToParent, CurrentTime);
  XFlush(user_);
  ASSERT_TRUE(WaitFor([&] { return GetActiveWindow() == nullptr; }));
  const POINT c = CentreOf(panel);
  MoveTo(c.x, c.y);
  Button(1, true);
  ASSERT_TRUE(WaitFor([&] { return UserFocusIs(frame) && GetActiveWindow() == frame; }));
  MoveTo(c.x + 5, c.y + 3);  // taken after the focus came
  ASSERT_TRUE(WaitFor([&] { return PointerTaken(POINT{c.x + 5, c.y + 3}); }));
  EXPECT_LT(GetAsyncKeyState(VK_LBUTTON), 0);
  Button(1, false);
  ASSERT_TRUE(WaitFor([&] { return GetAsyncKeyState(VK_LBUTTON) >= 0; }));

  // Pressed on the other program's window, which the keyboard then leaves for ours.
  XSetInputFocus(user_, other, RevertToParent, CurrentTime);
  XFlush(user_);
  ASSERT_TRUE(WaitFor([&] { return GetActiveWindow() == nullptr; }));
  MoveTo(800, 680);
  Button(1, true);
  XSetInputFocus(user_, screen_->XWindowOf(frame), RevertToParent, CurrentTime);
  XFlush(user_);
  ASSERT_TRUE(WaitFor([&] { return GetActiveWindow() == frame; }));
  EXPECT_LT(GetAsyncKeyState(VK_LBUTTON), 0);  // held as the server says
  Button(1, false);  // the other program's
  MoveTo(c.x, c.y);
  ASSERT_TRUE(WaitFor([&] { return PointerTaken(c); }));
  EXPECT_GE(GetAsyncKeyState(VK_LBUTTON), 0);
  EXPECT_EQ(GetCapture(), nullptr);
}

// The program activates its window and, before it reads the server's answer, another
// program takes the keyboard: both focus changes come in one read, and the later decides.
TEST_F(X11Screen, TheKeyboardTakenRightAfterTheProgramActivatedLeavesTheProgramInactive) {
  MakeForm();
  const ::Window other = OtherProgramWindow();
  XSetInputFocus(user_, other, RevertToParent, CurrentTime);
  XFlush(user_);
  ASSERT_TRUE(WaitFor([&] { return GetActiveWindow() == nullptr; }));
  SetActiveWindow(frame);
  screen_->Sync();
  XSetInputFocus(user_, other, RevertToParent, CurrentTime);
  XSync(user_, False);
  EXPECT_TRUE(WaitFor([&] { return GetActiveWindow() == nullptr; })) << "the program holds an activation it lost";
  ::Window focus = 0;
  int revert;
  XGetInputFocus(user_, &focus, &revert);
  EXPECT_EQ(focus, other);
}

// A window manager gives the keyboard to the owner of a modal dialog (Alt+Tab to it): the
// dialog, the program's active window, takes it back.
TEST_F(X11Screen, TheKeyboardGivenToADisabledOwnerGoesBackToItsActiveDialog) {
  MakeForm();
  HWND dialog = CreateWindowEx(WS_EX_DLGMODALFRAME, "X11Frame", "对话框", WS_POPUP | WS_CAPTION | WS_VISIBLE, 150, 120,
                               200, 120, frame, nullptr, nullptr, nullptr);
  made_.push_back(dialog);
  EnableWindow(frame, FALSE);
  ASSERT_TRUE(WaitFor([&] { return UserFocusIs(dialog) && GetActiveWindow() == dialog; }));
  // The user has typed since (the focus that follows is the user's doing, not an echo).
  FakeKey(XK_Shift_L, true);
  ASSERT_TRUE(WaitFor([&] { return GetAsyncKeyState(VK_SHIFT) < 0; }));
  FakeKey(XK_Shift_L, false);
  ASSERT_TRUE(WaitFor([&] { return GetAsyncKeyState(VK_SHIFT) >= 0; }));
  XSetInputFocus(user_, screen_->XWindowOf(frame), RevertToParent, CurrentTime);
  XSync(user_, False);
  ASSERT_TRUE(UserFocusIs(frame));
  EXPECT_TRUE(WaitFor([&] { return UserFocusIs(dialog); })) << "the keyboard stayed with the disabled owner";
  EXPECT_EQ(GetActiveWindow(), dialog);
  EnableWindow(frame, TRUE);
}

TEST_F(X11Screen, HidingTheTaskBarChangesNothingWithoutAWindowManager) {
  MakeForm();
  ASSERT_FALSE(screen_->WindowManagerRunning());
  HWND tray = FindWindow("Shell_TrayWnd", nullptr);
  ASSERT_NE(tray, nullptr);
  ShowWindow(tray, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(tray));
  screen_->Sync();
  Atom state = XInternAtom(user_, "_NET_WM_STATE", False);
  Atom type;
  int format;
  unsigned long count = 0, after;
  unsigned char *data = nullptr;
  XGetWindowProperty(user_, screen_->XWindowOf(frame), state, 0, 16, False, XA_ATOM, &type, &format, &count, &after,
                     &data);
  if (data) XFree(data);
  EXPECT_EQ(count, 0u);
  XWindowAttributes a;
  XGetWindowAttributes(user_, screen_->XWindowOf(frame), &a);
  EXPECT_EQ(a.width, 420);
  EXPECT_EQ(a.height, 300);
  ShowWindow(tray, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(tray));
}

TEST_F(X11Screen, CopiedTextIsTheClipboardSelectionInUtf8) {
  MakeForm();
  const std::string gbk = "复制 abc";
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, gbk.size() + 1);
  std::memcpy(GlobalLock(block), gbk.c_str(), gbk.size() + 1);
  GlobalUnlock(block);
  ASSERT_TRUE(OpenClipboard(edit));
  EmptyClipboard();
  SetClipboardData(CF_TEXT, block);
  CloseClipboard();

  std::string type;
  EXPECT_EQ(ReadSelection("UTF8_STRING", &type), "\xE5\xA4\x8D\xE5\x88\xB6 abc");
  EXPECT_EQ(type, "UTF8_STRING");
  EXPECT_EQ(ReadSelection("STRING", &type), "?? abc");  // Latin-1 has no Chinese
  const std::string targets = ReadSelection("TARGETS", &type);
  ASSERT_EQ(type, "ATOM");
  const long *atoms = reinterpret_cast<const long *>(targets.data());
  std::vector<long> list(atoms, atoms + targets.size() / sizeof(long));
  EXPECT_NE(std::find(list.begin(), list.end(), static_cast<long>(XInternAtom(user_, "UTF8_STRING", False))), list.end());
  EXPECT_NE(std::find(list.begin(), list.end(), static_cast<long>(XA_STRING)), list.end());
}

TEST_F(X11Screen, AnotherProgramsCopiedTextIsPastedAsGbk) {
  MakeForm();
  ASSERT_TRUE(OpenClipboard(edit));  // the program's own clipboard, emptied: it offers nothing
  EmptyClipboard();
  CloseClipboard();
  EXPECT_EQ(ReadSelection("UTF8_STRING"), "");
  // The other program takes CLIPBOARD and serves its text once, on a thread of its own.
  Display *other = XOpenDisplay(display_.Name().c_str());
  ASSERT_NE(other, nullptr);
  const Atom clipboard = XInternAtom(other, "CLIPBOARD", False), utf8 = XInternAtom(other, "UTF8_STRING", False);
  ::Window owner = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(other, clipboard, owner, CurrentTime);
  XSync(other, False);
  std::atomic<bool> served{false};
  std::thread serve([&] {
    const std::string text = "\xE5\xA4\x96\xE9\x83\xA8 text";  // 外部
    for (int i = 0; i < 500 && !served; ++i) {
      pollfd p{ConnectionNumber(other), POLLIN, 0};
      if (!XPending(other)) poll(&p, 1, 10);
      while (XPending(other)) {
        XEvent ev;
        XNextEvent(other, &ev);
        if (ev.type != SelectionRequest) continue;
        XSelectionEvent n{};
        n.type = SelectionNotify;
        n.requestor = ev.xselectionrequest.requestor;
        n.selection = ev.xselectionrequest.selection;
        n.target = ev.xselectionrequest.target;
        n.time = ev.xselectionrequest.time;
        n.property = None;
        if (n.target == utf8) {
          XChangeProperty(other, n.requestor, ev.xselectionrequest.property, utf8, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char *>(text.data()), static_cast<int>(text.size()));
          n.property = ev.xselectionrequest.property;
          served = true;
        }
        XSendEvent(other, n.requestor, False, 0, reinterpret_cast<XEvent *>(&n));
        XFlush(other);
      }
    }
  });
  // The program hears that another program copied (it loses the selection) ...
  ASSERT_TRUE(WaitFor([&] { return GetClipboardOwner() == nullptr; }));
  // ... and reads that program's text when it pastes.
  ASSERT_TRUE(OpenClipboard(edit));
  HANDLE data = GetClipboardData(CF_TEXT);
  std::string pasted = data ? static_cast<const char *>(GlobalLock(data)) : "<none>";
  if (data) GlobalUnlock(data);
  CloseClipboard();
  serve.join();
  XCloseDisplay(other);
  EXPECT_EQ(pasted, "外部 text");
}

// Only the unowned windows have task-bar and pager entries; an owned window without a
// minimise box offers the window manager no minimise of its own (it goes with its owner).
TEST_F(X11Screen, OwnedWindowsSkipTheTaskBarAndOfferNoMinimiseWithoutAMinimiseBox) {
  HWND frame = Make("X11Frame", "主窗口", WS_POPUP | WS_VISIBLE, 50, 50, 400, 300, RGB(40, 40, 40));
  HWND dialog = CreateWindowEx(WS_EX_DLGMODALFRAME, "X11Frame", "对话框", WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 100,
                               200, 120, frame, nullptr, nullptr, nullptr);
  HWND minimisable = CreateWindowEx(0, "X11Frame", "可最小化", WS_POPUP | WS_CAPTION | WS_MINIMIZEBOX | WS_VISIBLE, 120,
                                    120, 200, 120, frame, nullptr, nullptr, nullptr);
  made_.push_back(minimisable);
  made_.push_back(dialog);
  ASSERT_TRUE(WaitFor([&] { return Viewable(frame) && Viewable(dialog) && Viewable(minimisable); }));
  auto states = [&](HWND h) {
    std::vector<std::string> names;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(user_, screen_->XWindowOf(h), XInternAtom(user_, "_NET_WM_STATE", False), 0, 64, False,
                           XA_ATOM, &type, &format, &count, &after, &data) == Success &&
        data) {
      for (unsigned long i = 0; i < count; ++i) {
        char *n = XGetAtomName(user_, static_cast<Atom>(reinterpret_cast<long *>(data)[i]));
        if (n) names.push_back(n);
        if (n) XFree(n);
      }
    }
    if (data) XFree(data);
    return names;
  };
  auto has = [](const std::vector<std::string> &v, const char *name) {
    return std::find(v.begin(), v.end(), name) != v.end();
  };
  // {flags, functions} of _MOTIF_WM_HINTS.
  auto motif = [&](HWND h) {
    const Atom hints = XInternAtom(user_, "_MOTIF_WM_HINTS", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::pair<long, long> v{-1, -1};
    if (XGetWindowProperty(user_, screen_->XWindowOf(h), hints, 0, 5, False, hints, &type, &format, &count, &after,
                           &data) == Success &&
        data && count >= 2)
      v = {reinterpret_cast<long *>(data)[0], reinterpret_cast<long *>(data)[1]};
    if (data) XFree(data);
    return v;
  };
  constexpr long kFunctionsGiven = 1, kAll = 1, kMinimise = 8;
  EXPECT_FALSE(has(states(frame), "_NET_WM_STATE_SKIP_TASKBAR"));
  EXPECT_FALSE(has(states(frame), "_NET_WM_STATE_SKIP_PAGER"));
  EXPECT_EQ(motif(frame).first & kFunctionsGiven, 0) << "the frame offers every function";
  for (HWND owned : {dialog, minimisable}) {
    EXPECT_TRUE(has(states(owned), "_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_TRUE(has(states(owned), "_NET_WM_STATE_SKIP_PAGER"));
  }
  // Functions given as "all but": minimise taken away from the dialog only.
  EXPECT_EQ(motif(dialog).first & kFunctionsGiven, kFunctionsGiven);
  EXPECT_EQ(motif(dialog).second, kAll | kMinimise);
  EXPECT_EQ(motif(minimisable).first & kFunctionsGiven, 0);
}

// A window the user may size tells the window manager the least size it takes (its
// WM_GETMINMAXINFO), as it is made and as its answer or its sizing border changes; one
// without a sizing border tells none. Sized below it from outside all the same, the window
// takes its least size, and so does its X window.
TEST_F(X11Screen, AResizableWindowsLeastSizeIsItsMinimumSizeHint) {
  // {set, width, height} of the X window's WM_NORMAL_HINTS minimum.
  auto least = [&](HWND h) {
    screen_->Sync();
    XSizeHints hints{};
    long supplied = 0;
    std::tuple<bool, int, int> v{false, 0, 0};
    if (XGetWMNormalHints(user_, screen_->XWindowOf(h), &hints, &supplied) && (hints.flags & PMinSize))
      v = {true, hints.min_width, hints.min_height};
    return v;
  };
  using Least = std::tuple<bool, int, int>;
  g_seen.minTrack = POINT{300, 200};
  HWND sized = Make("X11Sized", "可调大小", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60, 500, 400, RGB(80, 80, 80));
  EXPECT_EQ(least(sized), Least(true, 300, 200));
  // Its answer changed: told at its next sizing.
  g_seen.minTrack = POINT{150, 120};
  SetWindowPos(sized, nullptr, 0, 0, 480, 380, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(least(sized), Least(true, 150, 120));
  ASSERT_TRUE(WaitFor([&] { return Viewable(sized); }));
  XResizeWindow(user_, screen_->XWindowOf(sized), 100, 80);
  XFlush(user_);
  auto xSize = [&] {
    XWindowAttributes a{};
    XGetWindowAttributes(user_, screen_->XWindowOf(sized), &a);
    return std::pair<int, int>(a.width, a.height);
  };
  EXPECT_TRUE(WaitFor([&] {
    RECT r{};
    GetWindowRect(sized, &r);
    return r.right - r.left == 150 && r.bottom - r.top == 120 && xSize() == std::pair<int, int>(150, 120);
  })) << "the X window is " << xSize().first << "x" << xSize().second;
  // A pop-up without a sizing border takes any size: no least size, until it has one.
  g_seen.minTrack = POINT{640, 480};
  HWND popup = Make("X11Sized", "", WS_POPUP | WS_VISIBLE, 80, 80, 700, 500, RGB(60, 60, 60));
  EXPECT_FALSE(std::get<0>(least(popup)));
  SetWindowLongPtr(popup, GWL_STYLE, GetWindowLongPtr(popup, GWL_STYLE) | WS_THICKFRAME);
  EXPECT_EQ(least(popup), Least(true, 640, 480));
  SetWindowLongPtr(popup, GWL_STYLE, GetWindowLongPtr(popup, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_THICKFRAME));
  EXPECT_FALSE(std::get<0>(least(popup)));
}

}  // namespace
