#include "mainframe/tests/desktop/DesktopWmState.h"

#include <algorithm>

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

void AskWindowManagerMaximised(const std::string &display, unsigned long xid, bool maximised) {
  Display *x = XOpenDisplay(display.c_str());
  if (!x) return;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = xid;
  e.xclient.message_type = XInternAtom(x, "_NET_WM_STATE", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = maximised ? 1 : 0;
  e.xclient.data.l[1] = static_cast<long>(XInternAtom(x, "_NET_WM_STATE_MAXIMIZED_VERT", False));
  e.xclient.data.l[2] = static_cast<long>(XInternAtom(x, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
  e.xclient.data.l[3] = 2;  // from a pager or the user's tools
  XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XSync(x, False);
  XCloseDisplay(x);
}

void AskWindowManagerPlace(const std::string &display, unsigned long xid, int x, int y, int width, int height) {
  Display *d = XOpenDisplay(display.c_str());
  if (!d) return;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = xid;
  e.xclient.message_type = XInternAtom(d, "_NET_MOVERESIZE_WINDOW", False);
  e.xclient.format = 32;
  // The window's own gravity; x, y, width and height given; from a pager or the user's tools.
  e.xclient.data.l[0] = (0xF << 8) | (2 << 12);
  e.xclient.data.l[1] = x;
  e.xclient.data.l[2] = y;
  e.xclient.data.l[3] = width;
  e.xclient.data.l[4] = height;
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XSync(d, False);
  XCloseDisplay(d);
}
