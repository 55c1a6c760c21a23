#include "mainframe/tests/desktop/DesktopWmState.h"

#include <algorithm>
#include <functional>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

std::vector<std::string> NetWmStates(const std::string &display, unsigned long xid) {
  std::vector<std::string> names;
  Display *x = XOpenDisplay(display.c_str());
  if (!x) return names;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char *data = nullptr;
  if (XGetWindowProperty(x, xid, XInternAtom(x, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM, &type, &format, &count,
                         &after, &data) == Success &&
      data && format == 32) {
    for (unsigned long i = 0; i < count; ++i)
      if (char *n = XGetAtomName(x, static_cast<Atom>(reinterpret_cast<long *>(data)[i]))) {
        names.push_back(n);
        XFree(n);
      }
  }
  if (data) XFree(data);
  XCloseDisplay(x);
  return names;
}

bool HasNetWmState(const std::string &display, unsigned long xid, const char *state) {
  const std::vector<std::string> v = NetWmStates(display, xid);
  return std::find(v.begin(), v.end(), state) != v.end();
}

namespace {

// A request to the window manager about a window: a client message to the root window, as
// a pager or the user's tools send it.
void AskWindowManager(const std::string &display, unsigned long xid, const char *type,
                      const std::function<void(Display *, long *)> &fill) {
  Display *x = XOpenDisplay(display.c_str());
  if (!x) return;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = xid;
  e.xclient.message_type = XInternAtom(x, type, False);
  e.xclient.format = 32;
  fill(x, e.xclient.data.l);
  XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XSync(x, False);
  XCloseDisplay(x);
}

}  // namespace

void AskWindowManagerMaximised(const std::string &display, unsigned long xid, bool maximised) {
  AskWindowManager(display, xid, "_NET_WM_STATE", [&](Display *x, long *data) {
    data[0] = maximised ? 1 : 0;
    data[1] = static_cast<long>(XInternAtom(x, "_NET_WM_STATE_MAXIMIZED_VERT", False));
    data[2] = static_cast<long>(XInternAtom(x, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    data[3] = 2;  // from a pager or the user's tools
  });
}

void AskWindowManagerPlace(const std::string &display, unsigned long xid, int x, int y, int width, int height) {
  AskWindowManager(display, xid, "_NET_MOVERESIZE_WINDOW", [&](Display *, long *data) {
    // The window's own gravity; x, y, width and height given; from a pager or the user's tools.
    data[0] = (0xF << 8) | (2 << 12);
    data[1] = x;
    data[2] = y;
    data[3] = width;
    data[4] = height;
  });
}
