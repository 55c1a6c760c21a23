// The desktop fixture (DesktopSupport.h): the user and the displays, with Xlib.
#include "mainframe/tests/desktop/DesktopUser.h"

#include <unistd.h>

#include <time.h>

#include <cstring>
#include <set>

#include "platform/Clock.h"
#include "platform/Gdi.h"
#include "platform/Message.h"
#include "platform/ScreenBackend.h"
#include "platform/Window.h"
#include "platform/tests/X11TestSupport.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

// Plays the trader as a separate X client: sends keys and mouse through XTEST and reads pixels,
// stacking and focus from the server. What only the program knows is asked on its GUI thread: Gui
// sends this message to the probe window with the address of a function, ProbeProc calls it, and
// the sender waits until it has run. Windows pairs the program's visible windows with their X ids,
// and Shown, Stacking and XFocus build on that list. Without an X connection the input methods
// send nothing.
constexpr UINT kRunOnGui = WM_USER + 0x371;

// The function lives on the sender's stack. That holds because SendMessage returns only after this
// procedure has; a posted message could find it gone.
LRESULT CALLBACK ProbeProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == kRunOnGui) {
    (*reinterpret_cast<const std::function<void()> *>(l))();
    return 0;
  }
  return DefWindowProc(h, m, w, l);
}

}  // namespace

HWND MakeDesktopProbe() {
  // The class lasts as long as the process while each test makes a new probe, and registering the
  // same name twice would fail.
  static bool registered = false;
  if (!registered) {
    WNDCLASS wc{};
    wc.lpfnWndProc = ProbeProc;
    wc.lpszClassName = "DesktopProbe";
    RegisterClass(&wc);
    registered = true;
  }
  // A message-only window is not listed by EnumWindows, so the probe does not turn up in
  // Windows().
  return CreateWindowEx(0, "DesktopProbe", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
}

// Has the signature of a gtest parameter name generator, whose names may hold only letters, digits
// and underscores. The index is not read, so ShotScreen passes 0.
std::string DeskName(const ::testing::TestParamInfo<Desk> &info) {
  switch (info.param) {
    case Desk::kOpenbox: return "Openbox";
    case Desk::kIcewm: return "Icewm";
    default: return "Bare";
  }
}

// ---- The user ----

DesktopUser::DesktopUser(const std::string &display, HWND probe, platform::X11Screen *screen)
    : probe_(probe), screen_(screen) {
  x_ = XOpenDisplay(display.c_str());
  int event, error, major, minor;
  // A server without XTEST is treated like no connection. The EXPECT below marks the test failed
  // but does not stop the script.
  if (x_ && !XTestQueryExtension(x_, &event, &error, &major, &minor)) {
    XCloseDisplay(x_);
    x_ = nullptr;
  }
  EXPECT_NE(x_, nullptr) << "the user's connection to " << display;
}

DesktopUser::~DesktopUser() {
  if (!x_) return;
  for (unsigned long w : others_) XDestroyWindow(x_, w);
  XCloseDisplay(x_);
}

// Takes X keysym names such as "Return" or "F12". No modifier is pressed, so a symbol that needs
// Shift gives its key's plain one; Type uses Chord for capitals.
void DesktopUser::Key(const char *keysymName) {
  if (!x_) return;
  const KeySym sym = XStringToKeysym(keysymName);
  const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(x_, sym);
  EXPECT_NE(code, 0) << "no key gives " << keysymName;
  if (!code) return;
  XTestFakeKeyEvent(x_, code, True, CurrentTime);
  XTestFakeKeyEvent(x_, code, False, CurrentTime);
  XFlush(x_);
  usleep(30000);  // a typist's pace: each key is its own event for the program
}

void DesktopUser::Chord(const char *modifier, const char *keysymName) {
  if (!x_) return;
  const KeyCode mod = XKeysymToKeycode(x_, XStringToKeysym(modifier));
  EXPECT_NE(mod, 0) << modifier;
  XTestFakeKeyEvent(x_, mod, True, CurrentTime);
  XFlush(x_);
  usleep(20000);
  Key(keysymName);
  // Reached even when Key knows no such key, since Key reports that with EXPECT and returns; the
  // modifier is not left down.
  XTestFakeKeyEvent(x_, mod, False, CurrentTime);
  XFlush(x_);
  usleep(20000);
}

// The server keeps the key down until KeyUp, so later input is typed with it held.
void DesktopUser::KeyDown(const char *keysymName) {
  if (!x_) return;
  const KeyCode code = XKeysymToKeycode(x_, XStringToKeysym(keysymName));
  EXPECT_NE(code, 0) << keysymName;
  XTestFakeKeyEvent(x_, code, True, CurrentTime);
  XFlush(x_);
  usleep(20000);
}

void DesktopUser::KeyUp(const char *keysymName) {
  if (!x_) return;
  const KeyCode code = XKeysymToKeycode(x_, XStringToKeysym(keysymName));
  EXPECT_NE(code, 0) << keysymName;
  XTestFakeKeyEvent(x_, code, False, CurrentTime);
  XFlush(x_);
  usleep(20000);
}

void DesktopUser::Type(const std::string &ascii) {
  for (char c : ascii) {
    // The cast to unsigned char matters because tolower is undefined for negative values.
    const std::string one(1, static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    // Letters and digits are their own keysym names, the dot is not. "A.7" becomes Shift with a,
    // then period, then 7. Other punctuation has no entry here and fails in Key.
    const char *name = c == '.' ? "period" : one.c_str();
    if (std::isupper(static_cast<unsigned char>(c)))
      Chord("Shift_L", name);
    else
      Key(name);
  }
}

void DesktopUser::MoveTo(int x, int y) {
  if (!x_) return;
  // Screen -1 means the screen the pointer is on.
  XTestFakeMotionEvent(x_, -1, x, y, CurrentTime);
  XFlush(x_);
  usleep(20000);
}

void DesktopUser::Press(unsigned button) {
  if (!x_) return;
  XTestFakeButtonEvent(x_, button, True, CurrentTime);
  XFlush(x_);
  usleep(20000);
}

void DesktopUser::Release(unsigned button) {
  if (!x_) return;
  XTestFakeButtonEvent(x_, button, False, CurrentTime);
  XFlush(x_);
  usleep(20000);
}

void DesktopUser::Click(int x, int y, unsigned button) {
  // The server gives a button event to the window under the pointer, so the move comes first.
  MoveTo(x, y);
  Press(button);
  Release(button);
  usleep(30000);
}

// From x 100 to 200 in 4 steps the pointer passes 125, 150, 175 and 200. Multiplying before
// dividing makes the last step land exactly on the target. With 0 steps the button is released
// where it was pressed.
void DesktopUser::Drag(POINT from, POINT to, int steps) {
  MoveTo(from.x, from.y);
  Press(1);
  for (int i = 1; i <= steps; ++i)
    MoveTo(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps);
  Release(1);
}

void DesktopUser::ActivateAsTaskBar(unsigned long xid) {
  if (!x_) return;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = xid;
  e.xclient.message_type = XInternAtom(x_, "_NET_ACTIVE_WINDOW", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = 2;  // from a pager or task bar
  e.xclient.data.l[1] = CurrentTime;
  // Window manager requests go to the root window with these two masks, which a window manager
  // listens to. On a bare display nobody acts on it.
  XSendEvent(x_, DefaultRootWindow(x_), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(x_);
}

void DesktopUser::IconifyAsTaskBar(unsigned long xid) {
  if (!x_) return;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = xid;
  // The ICCCM request to iconify; like the activation it goes through the root window and needs a
  // window manager.
  e.xclient.message_type = XInternAtom(x_, "WM_CHANGE_STATE", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = IconicState;
  XSendEvent(x_, DefaultRootWindow(x_), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(x_);
}

namespace {

RECT PlaceOn(Display *x, unsigned long xid) {
  XWindowAttributes a;
  ::Window child;
  int left = 0, top = 0;
  // The attributes give a position relative to the parent, which may be a window manager's frame,
  // so the window's own origin is translated to the root instead.
  if (!XGetWindowAttributes(x, xid, &a) || !XTranslateCoordinates(x, xid, DefaultRootWindow(x), 0, 0, &left, &top, &child))
    return RECT{};
  return RECT{left, top, left + a.width, top + a.height};
}

}  // namespace

RECT DesktopUser::XPlace(unsigned long xid) { return x_ && xid ? PlaceOn(x_, xid) : RECT{}; }

// Blocks for ms and samples the place about every 20 ms. A window that was not seen to move leaves
// one entry in places; one that went away and came back leaves three.
DesktopUser::ConfigureWatch DesktopUser::WatchConfigure(unsigned long xid, int ms) {
  ConfigureWatch out;
  if (!x_ || !xid) return out;
  // A connection of its own, so that the user's requests meanwhile see none of its events.
  Display *watch = XOpenDisplay(DisplayString(x_));
  if (!watch) return out;
  // The window and the window manager's frames around it, up to the root.
  std::set<::Window> watched;
  // A window manager moves its frame while the client keeps its place inside it, so the frames
  // have to be watched too. The chain is read once, at the start.
  for (::Window w = xid; w && w != DefaultRootWindow(watch);) {
    watched.insert(w);
    XSelectInput(watch, w, StructureNotifyMask);
    ::Window root, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(watch, w, &root, &parent, &children, &n)) break;
    if (children) XFree(children);
    w = parent;
  }
  // Makes sure the server has the event selections before the time starts to run; False keeps
  // events that are already queued.
  XSync(watch, False);
  const uint64_t until = DesktopNowMs() + static_cast<uint64_t>(ms);
  for (;;) {
    while (XPending(watch)) {
      XEvent ev;
      XNextEvent(watch, &ev);
      // Counts over the window and its frames together, so one move can add more than one.
      if (ev.type == ConfigureNotify && watched.count(ev.xconfigure.window)) ++out.notifies;
    }
    const RECT now = PlaceOn(watch, xid);
    if (out.places.empty() || std::memcmp(&out.places.back(), &now, sizeof now) != 0) out.places.push_back(now);
    // Tested after the sample, so even ms 0 records a place.
    if (DesktopNowMs() >= until) break;
    usleep(20000);
  }
  XCloseDisplay(watch);
  return out;
}

unsigned long DesktopUser::ShowOtherWindow(const std::string &title, int x, int y, int width, int height) {
  if (!x_) return 0;
  const int s = DefaultScreen(x_);
  const ::Window w = XCreateSimpleWindow(x_, RootWindow(x_, s), x, y, static_cast<unsigned>(width),
                                         static_cast<unsigned>(height), 0, BlackPixel(x_, s), 0x3070A0);
  // Noted at once, so the destructor destroys it even if it never becomes viewable.
  others_.push_back(w);
  XSelectInput(x_, w, StructureNotifyMask);
  XStoreName(x_, w, title.c_str());
  XChangeProperty(x_, w, XInternAtom(x_, "_NET_WM_NAME", False), XInternAtom(x_, "UTF8_STRING", False), 8,
                  PropModeReplace, reinterpret_cast<const unsigned char *>(title.data()), static_cast<int>(title.size()));
  XWMHints hints{};
  hints.flags = InputHint | StateHint;
  hints.input = True;
  hints.initial_state = NormalState;
  XSetWMHints(x_, w, &hints);
  XSizeHints size{};
  // Marks place and size as the user's choice, which asks the window manager not to pick its own.
  size.flags = USPosition | USSize;
  size.x = x;
  size.y = y;
  size.width = width;
  size.height = height;
  XSetWMNormalHints(x_, w, &size);
  XMapRaised(x_, w);
  XFlush(x_);
  // Under a window manager the mapping is carried out by that other client some time later, so it
  // is polled; 0 is returned if it does not come in time.
  const bool mapped = Until([&] {
    XWindowAttributes a;
    return XGetWindowAttributes(x_, w, &a) && a.map_state == IsViewable;
  });
  return mapped ? w : 0;
}

// Goes straight to the server, past any window manager. The window must be viewable, or X answers
// with BadMatch.
void DesktopUser::GiveFocus(unsigned long xid) {
  if (!x_) return;
  XSetInputFocus(x_, xid, RevertToParent, CurrentTime);
  XFlush(x_);
}

unsigned long DesktopUser::XFocusAny() {
  if (!x_) return 0;
  ::Window f = 0;
  int revert;
  XGetInputFocus(x_, &f, &revert);
  // A window manager may give the focus to its frame: the client window in it is meant.
  std::function<::Window(::Window, int)> client = [&](::Window w, int depth) -> ::Window {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    // Asks for zero bytes: only the type matters, and None means that the window lacks WM_STATE,
    // which window managers put on client windows.
    XGetWindowProperty(x_, w, XInternAtom(x_, "WM_STATE", False), 0, 0, False, AnyPropertyType, &type, &format,
                       &count, &after, &data);
    if (data) XFree(data);
    if (type != None || depth == 0) return type != None ? w : 0;
    ::Window root, parent, *children = nullptr;
    unsigned int n = 0;
    ::Window found = 0;
    if (XQueryTree(x_, w, &root, &parent, &children, &n))
      for (unsigned int i = 0; i < n && !found; ++i) found = client(children[i], depth - 1);
    if (children) XFree(children);
    return found;
  };
  // Neither value is a window, so the search must not start from them.
  if (f == None || f == PointerRoot) return 0;
  // On a bare display no window has WM_STATE, and the focused window itself is the answer.
  const ::Window c = client(f, 3);
  return c ? c : f;
}

std::string DesktopUser::NetWmName(unsigned long xid) {
  if (!x_) return {};
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char *data = nullptr;
  std::string out;
  // The length is in units of four bytes, so a title is read up to 4096 bytes; with format 8,
  // count is in bytes.
  if (XGetWindowProperty(x_, xid, XInternAtom(x_, "_NET_WM_NAME", False), 0, 1024, False,
                         XInternAtom(x_, "UTF8_STRING", False), &type, &format, &count, &after, &data) == Success &&
      data && format == 8)
    out.assign(reinterpret_cast<const char *>(data), count);
  if (data) XFree(data);
  return out;
}

std::string DesktopUser::WmName(unsigned long xid) {
  if (!x_) return {};
  XTextProperty text{};
  std::string out;
  if (XGetWMName(x_, xid, &text) && text.value) {
    char **list = nullptr;
    int n = 0;
    // A positive result is the number of characters that could not be converted and still gives a
    // list; only negative values are errors.
    if (Xutf8TextPropertyToTextList(x_, &text, &list, &n) >= Success && list && n > 0) out = list[0];
    if (list) XFreeStringList(list);
    XFree(text.value);
  }
  return out;
}

bool DesktopUser::ReadScreen(platform::Surface *out) {
  if (!x_) return false;
  const int s = DefaultScreen(x_);
  // Reading the root window takes in other clients and window frames, and does not need the GUI
  // thread.
  return platform::ReadX11Pixels(x_, RootWindow(x_, s), 0, 0, DisplayWidth(x_, s), DisplayHeight(x_, s), out);
}

bool DesktopUser::ReadScreen(const RECT &part, platform::Surface *out) {
  if (!x_) return false;
  return platform::ReadX11Pixels(x_, RootWindow(x_, DefaultScreen(x_)), part.left, part.top, part.right - part.left,
                                 part.bottom - part.top, out);
}

// Lists the program's windows from bottom to top, as XQueryTree orders the root's children. With a
// frame around A, a foreign window and then B, the result is A, B.
std::vector<unsigned long> DesktopUser::Stacking() {
  std::vector<unsigned long> out;
  if (!x_) return out;
  std::set<unsigned long> ours;
  for (const ShownWindow &w : Windows())
    if (w.xid) ours.insert(w.xid);
  XSync(x_, False);
  // The first window of ours in a subtree (a window manager's frame holds the client).
  std::function<unsigned long(::Window, int)> find = [&](::Window w, int depth) -> unsigned long {
    if (ours.count(w)) return w;
    if (depth == 0) return 0;
    ::Window root, parent, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(x_, w, &root, &parent, &children, &n)) return 0;
    unsigned long found = 0;
    for (unsigned int i = 0; i < n && !found; ++i) found = find(children[i], depth - 1);
    if (children) XFree(children);
    return found;
  };
  ::Window root, parent, *children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(x_, DefaultRootWindow(x_), &root, &parent, &children, &n)) return out;
  for (unsigned int i = 0; i < n; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(x_, children[i], &a) || a.map_state != IsViewable) continue;
    // A frame is replaced by the client found up to three levels down; a foreign window gives 0
    // and is left out.
    if (const unsigned long w = find(children[i], 3)) out.push_back(w);
  }
  if (children) XFree(children);
  return out;
}

POINT DesktopUser::Pointer() {
  if (!x_) return POINT{-1, -1};
  ::Window root, child;
  int rx = -1, ry = -1, wx, wy;
  unsigned int mask;
  XQueryPointer(x_, DefaultRootWindow(x_), &root, &child, &rx, &ry, &wx, &wy, &mask);
  return POINT{rx, ry};
}

// Stricter than XFocusAny: a focus on a foreign window or on a window manager's frame gives 0.
unsigned long DesktopUser::XFocus() {
  if (!x_) return 0;
  ::Window f = 0;
  int revert;
  XGetInputFocus(x_, &f, &revert);
  for (const ShownWindow &w : Windows())
    if (w.xid == f) return f;
  return 0;
}

// Returns once fn has run, so fn may fill the caller's locals by reference. The GUI thread must be
// handling messages, in its main loop or a modal one; while it does not, this call waits without a
// time limit.
void DesktopUser::Gui(const std::function<void()> &fn) {
  SendMessage(probe_, kRunOnGui, 0, reinterpret_cast<LPARAM>(&fn));
}

std::vector<ShownWindow> DesktopUser::Windows() {
  std::vector<ShownWindow> out;
  Gui([&] {
    EnumWindows(
        [](HWND h, LPARAM lp) -> BOOL {
          auto *list = reinterpret_cast<std::vector<ShownWindow> *>(lp);
          if (!IsWindowVisible(h)) return TRUE;
          ShownWindow w;
          w.hwnd = h;
          char text[256] = {};
          GetWindowText(h, text, sizeof text);
          w.caption = text;
          GetWindowRect(h, &w.rect);
          w.visible = true;
          list->push_back(w);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&out));
  });
  // The X ids are looked up back on the calling thread, after the list is complete. The list is a
  // snapshot, and a window may be gone by the time it is used.
  for (ShownWindow &w : out) w.xid = screen_->XWindowOf(w.hwnd);
  return out;
}

// The first match wins, by the whole caption; callers test hwnd for null when nothing matched.
ShownWindow DesktopUser::Shown(const std::string &caption) {
  for (const ShownWindow &w : Windows())
    if (w.caption == caption) return w;
  return ShownWindow{};
}

HWND DesktopUser::Active() {
  return Ask<HWND>([] { return GetActiveWindow(); });
}

HWND DesktopUser::Focus() {
  return Ask<HWND>([] { return GetFocus(); });
}

// Compares the window as the program composes it with the screen at the same place, so a window
// covered by another or not yet painted there fails.
bool DesktopUser::OnScreen(HWND hwnd) {
  platform::Surface picture, screen;
  RECT r{};
  bool composed = false;
  Gui([&] {
    composed = IsWindowVisible(hwnd) && platform::ComposeWindow(hwnd, &picture) && GetWindowRect(hwnd, &r);
  });
  if (!composed || !ReadScreen(&screen)) return false;
  int same = 0, all = 0;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const int sx = r.left + x, sy = r.top + y;
      // Parts beyond the screen's edge are not counted; a window wholly outside leaves all at 0
      // and gives false.
      if (sx < 0 || sy < 0 || sx >= screen.width || sy >= screen.height) continue;
      ++all;
      same += (picture.Pixel(x, y) & 0xFFFFFF) == (screen.Pixel(sx, sy) & 0xFFFFFF);
    }
  // The two pictures are taken one after the other, so 3 in 100 pixels may differ: a 200 by 100
  // window needs 19400 of its 20000.
  return all > 0 && same * 100 >= all * 97;
}

bool DesktopUser::StacksAbove(HWND upper, HWND lower) {
  const unsigned long u = screen_->XWindowOf(upper), l = screen_->XWindowOf(lower);
  const std::vector<unsigned long> order = Stacking();
  int iu = -1, il = -1;
  for (int i = 0; i < static_cast<int>(order.size()); ++i) {
    if (order[i] == u) iu = i;
    if (order[i] == l) il = i;
  }
  // A higher index is nearer the top. A window missing from the order keeps -1 and makes the
  // answer false, whichever of the two it is.
  return iu >= 0 && il >= 0 && iu > il;
}

// Stacking leaves out foreign windows, so this walks the root's children itself and compares the
// positions of the two that hold the windows.
bool DesktopUser::AboveOther(HWND ours, unsigned long other) {
  if (!x_) return false;
  const unsigned long mine = screen_->XWindowOf(ours);
  XSync(x_, False);
  // Whether a subtree holds the window (a window manager's frame holds its client).
  std::function<bool(::Window, unsigned long, int)> holds = [&](::Window w, unsigned long xid, int depth) {
    if (w == xid) return true;
    if (depth == 0) return false;
    ::Window root, parent, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(x_, w, &root, &parent, &children, &n)) return false;
    bool found = false;
    for (unsigned int i = 0; i < n && !found; ++i) found = holds(children[i], xid, depth - 1);
    if (children) XFree(children);
    return found;
  };
  ::Window root, parent, *children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(x_, DefaultRootWindow(x_), &root, &parent, &children, &n)) return false;
  int at = -1, otherAt = -1;
  for (unsigned int i = 0; i < n; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(x_, children[i], &a) || a.map_state != IsViewable) continue;
    if (at < 0 && holds(children[i], mine, 3)) at = static_cast<int>(i);
    if (otherAt < 0 && holds(children[i], other, 3)) otherAt = static_cast<int>(i);
  }
  if (children) XFree(children);
  return at >= 0 && otherAt >= 0 && at > otherAt;
}

// The condition runs on the calling thread, so anything about the program's forms has to go
// through Ask inside it. It is tried before the time is looked at, hence at least once even with
// ms 0, and a slow condition can make the wait longer than ms.
bool DesktopUser::Until(const std::function<bool()> &pred, int ms) {
  const uint64_t until = DesktopNowMs() + static_cast<uint64_t>(ms);
  for (;;) {
    if (pred()) return true;
    if (DesktopNowMs() >= until) return false;
    usleep(20000);
  }
}

void DesktopUser::Idle(int ms) { usleep(static_cast<useconds_t>(ms) * 1000); }

uint64_t DesktopNowMs() {
  timespec ts;
  // The monotonic clock does not jump when the system time is set, so deadlines hold and the test
  // clock's steps are not negative. 5 s and 250999999 ns give 5250.
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

// False means either that the display could not be opened or that no window manager was found in
// time.
bool WaitForDesktopWindowManager(const std::string &display, int ms) {
  Display *watch = XOpenDisplay(display.c_str());
  if (!watch) return false;
  const bool up = WaitForWindowManager(watch, ms);
  XCloseDisplay(watch);
  return up;
}
