/*
 * Acts on an X display as a separate client. Open makes the one connection, which is kept as a
 * void pointer, cast back at each use and closed by the destructor; the other calls need Open to
 * have succeeded. WaitForWindow and Shows share one search over the root's children that matches
 * on the process id property, and Click sends its events through XTEST.
 */
#include "Loader/tests/ScreenUser.h"

#include <poll.h>

#include <time.h>
#include <cstring>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace loadertest {

namespace {

// The monotonic clock keeps a change of the system time from moving the deadline.
long long NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

Display *Dpy(void *d) { return static_cast<Display *>(d); }

// The process id a window is marked with (_NET_WM_PID), or 0.
long PidOf(Display *d, ::Window w) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char *data = nullptr;
  long pid = 0;
  if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type, &format, &count,
                         &after, &data) == Success &&
      data) {
    // Xlib hands over format 32 data as an array of long, even where long has 64 bits.
    if (format == 32 && count == 1) pid = *reinterpret_cast<long *>(data);
    XFree(data);
  }
  return pid;
}

bool Find(Display *d, long pid, ScreenUser::Place *place) {
  ::Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, root, &root, &parent, &children, &count)) return false;
  // The largest such window (a program has small windows of its own as well).
  bool found = false;
  int area = -1;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
    // The size is compared first, which saves a property request for windows that could not win.
    if (a.width * a.height <= area || PidOf(d, children[i]) != pid) continue;
    ::Window child = 0;
    int x = 0, y = 0;
    // Gives the root position of the window's inner corner, even if the window has a border.
    XTranslateCoordinates(d, children[i], root, 0, 0, &x, &y, &child);
    if (place) *place = ScreenUser::Place{x, y, a.width, a.height};
    area = a.width * a.height;
    found = true;
  }
  if (children) XFree(children);
  return found;
}

}  // namespace

bool ScreenUser::Open(const std::string &display) {
  display_ = XOpenDisplay(display.c_str());
  int event, error, major, minor;
  return display_ && XTestQueryExtension(Dpy(display_), &event, &error, &major, &minor);
}

ScreenUser::~ScreenUser() {
  if (display_) XCloseDisplay(Dpy(display_));
}

bool ScreenUser::WaitForWindow(long pid, int timeoutMs, Place *place) {
  Display *d = Dpy(display_);
  const ::Window root = DefaultRootWindow(d);
  // Told of every new top-level window and of its mapping and title changes.
  XSelectInput(d, root, SubstructureNotifyMask);
  XSync(d, False);
  const long long end = NowMs() + timeoutMs;
  for (;;) {
    while (XPending(d)) {
      XEvent ev;
      XNextEvent(d, &ev);
      // A window may get its process id only after its creation; this makes that change raise an
      // event too.
      if (ev.type == CreateNotify) XSelectInput(d, ev.xcreatewindow.window, PropertyChangeMask);
    }
    if (Find(d, pid, place)) return true;
    const long long left = end - NowMs();
    if (left <= 0) return false;
    pollfd p{ConnectionNumber(d), POLLIN, 0};
    poll(&p, 1, static_cast<int>(left));
  }
}

bool ScreenUser::Shows(long pid) { return Find(Dpy(display_), pid, nullptr); }

void ScreenUser::Click(int x, int y) {
  Display *d = Dpy(display_);
  XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  // Sends the buffered requests and waits until the server has processed them.
  XSync(d, False);
}

}  // namespace loadertest
