// The X11 test fixture (X11TestSupport.h): what it does with Xlib.
#include "platform/tests/X11TestSupport.h"

#include <unistd.h>

#include <memory>

#include "platform/Message.h"
#include "platform/Timer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

// Xlib and its input method keep some memory for the whole run; it is theirs.
extern "C" const char *__lsan_default_suppressions() {
  return "leak:libX11.so\nleak:libxcb.so\nleak:libXcursor.so\nleak:libXext.so\nleak:libXtst.so\n";
}

bool WaitForWindowManager(Display *display, int timeoutMs) {
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  auto windowOf = [&](::Window w, ::Window *out) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = nullptr;
    const int rc = XGetWindowProperty(display, w, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data);
    const bool ok = rc == Success && data && format == 32 && count == 1;
    if (ok) *out = static_cast<::Window>(*reinterpret_cast<long *>(data));
    if (data) XFree(data);
    return ok;
  };
  for (int waited = 0;; waited += 20) {
    ::Window w = 0, self = 0;
    if (windowOf(DefaultRootWindow(display), &w) && w) {
      // The named window may be gone (a window manager that ended): its errors are quiet.
      XErrorHandler old = XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
      const bool named = windowOf(w, &self);
      XSync(display, False);
      XSetErrorHandler(old);
      if (named && self == w) return true;
    }
    if (waited >= timeoutMs) return false;
    usleep(20000);
  }
}

void X11ScreenTest::SetUp() {
  std::string why;
  if (!display_.Start(&why)) GTEST_SKIP() << why;
  std::unique_ptr<platform::X11Screen> screen = platform::X11Screen::Open(display_.Name().c_str(), &why);
  ASSERT_TRUE(screen) << why;
  screen_ = screen.get();
  platform::SetScreenBackend(std::move(screen));
  platform::ResetInputState();
  user_ = XOpenDisplay(display_.Name().c_str());
  ASSERT_NE(user_, nullptr);
  int event, error, major, minor;
  ASSERT_TRUE(XTestQueryExtension(user_, &event, &error, &major, &minor));
  // The loop looks at its conditions again at least every 10 ms of real time: what the X
  // server does (exposes, focus) makes no message of its own.
  ticker_ = SetTimer(nullptr, 0, 10, nullptr);
}

void X11ScreenTest::TearDown() {
  if (!screen_) return;
  KillTimer(nullptr, ticker_);
  for (HWND h : made_)
    if (IsWindow(h)) DestroyWindow(h);
  platform::PumpUntilIdle();
  if (user_) XCloseDisplay(user_);
  platform::SetScreenBackend(nullptr);
  display_.Stop();
}

// A bound on the X server's answer, generous for a loaded machine; met conditions end it at once.
bool X11ScreenTest::WaitFor(const std::function<bool()> &done) { return platform::PumpUntil(done, 20000); }

bool X11ScreenTest::ReadWindow(HWND hwnd, platform::Surface *out) {
  screen_->Sync();
  RECT r;
  GetWindowRect(hwnd, &r);
  return platform::ReadX11Pixels(user_, screen_->XWindowOf(hwnd), 0, 0, r.right - r.left, r.bottom - r.top, out);
}

bool X11ScreenTest::ReadRoot(platform::Surface *out) {
  const int s = DefaultScreen(user_);
  return platform::ReadX11Pixels(user_, RootWindow(user_, s), 0, 0, DisplayWidth(user_, s), DisplayHeight(user_, s),
                                 out);
}

bool X11ScreenTest::Viewable(HWND hwnd) {
  XWindowAttributes a;
  const unsigned long xid = screen_->XWindowOf(hwnd);
  return xid && XGetWindowAttributes(user_, xid, &a) && a.map_state == IsViewable;
}

bool X11ScreenTest::UserFocusIs(HWND hwnd) {
  ::Window f;
  int revert;
  XGetInputFocus(user_, &f, &revert);
  return f && f == screen_->XWindowOf(hwnd);
}

void X11ScreenTest::MoveTo(int x, int y) {
  XTestFakeMotionEvent(user_, -1, x, y, CurrentTime);
  XFlush(user_);
}

void X11ScreenTest::Button(unsigned int button, bool down) {
  XTestFakeButtonEvent(user_, button, down ? True : False, CurrentTime);
  XFlush(user_);
}

void X11ScreenTest::Click(int x, int y) {
  MoveTo(x, y);
  Button(1, true);
  Button(1, false);
}

void X11ScreenTest::Key(unsigned int keycode) {
  XTestFakeKeyEvent(user_, keycode, True, CurrentTime);
  XTestFakeKeyEvent(user_, keycode, False, CurrentTime);
  XFlush(user_);
}

unsigned int X11ScreenTest::KeycodeOf(unsigned long keysym) { return XKeysymToKeycode(user_, keysym); }

bool X11ScreenTest::TypeKeysym(unsigned long keysym) {
  unsigned int code = KeycodeOf(keysym);
  if (!code) {
    int minCode, maxCode, perCode;
    XDisplayKeycodes(user_, &minCode, &maxCode);
    KeySym *map = XGetKeyboardMapping(user_, static_cast<KeyCode>(minCode), maxCode - minCode + 1, &perCode);
    for (int k = maxCode; k >= minCode && !code; --k) {
      bool empty = true;
      for (int i = 0; i < perCode; ++i) empty = empty && map[(k - minCode) * perCode + i] == NoSymbol;
      if (empty) code = static_cast<unsigned int>(k);
    }
    XFree(map);
    if (!code) return false;
    KeySym sym = keysym;
    XChangeKeyboardMapping(user_, static_cast<int>(code), 1, &sym, 1);
    XSync(user_, False);
  }
  Key(code);
  return true;
}

std::string X11ScreenTest::ReadSelection(const char *target, std::string *typeName) {
  const Atom clipboard = XInternAtom(user_, "CLIPBOARD", False), property = XInternAtom(user_, "PASTED", False);
  const Atom form = XInternAtom(user_, target, False);
  ::Window w = XCreateSimpleWindow(user_, DefaultRootWindow(user_), 0, 0, 1, 1, 0, 0, 0);
  XConvertSelection(user_, clipboard, form, property, w, CurrentTime);
  XFlush(user_);
  std::string bytes;
  XEvent ev;
  const bool answered = WaitFor([&] { return XCheckTypedWindowEvent(user_, w, SelectionNotify, &ev) == True; });
  if (answered && ev.xselection.property != None) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    XGetWindowProperty(user_, w, property, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count, &after, &data);
    if (data) bytes.assign(reinterpret_cast<const char *>(data), format == 32 ? count * sizeof(long) : count);
    if (data) XFree(data);
    if (typeName && type != None) {
      char *name = XGetAtomName(user_, type);
      *typeName = name ? name : "";
      if (name) XFree(name);
    }
  }
  XDestroyWindow(user_, w);
  return bytes;
}
