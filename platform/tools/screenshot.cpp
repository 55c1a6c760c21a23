// screenshot: saves the whole screen of an X display (the root window's pixels) as a PNG.
//   screenshot OUT.png [DISPLAY]
// The display defaults to $DISPLAY. Exit status 0 when the picture was written.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include <X11/Xlib.h>

#include "platform/Gdi.h"
#include "platform/X11Screen.h"

int main(int argc, char **argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: screenshot OUT.png [DISPLAY]\n");
    return 2;
  }
  std::string out = argv[1];
  if (out.empty() || out[0] != '/') {  // relative to where the tool was started
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return 1;
    out = std::string(cwd) + "/" + out;
  }
  const char *name = argc == 3 ? argv[2] : nullptr;
  Display *dpy = XOpenDisplay(name);
  if (!dpy) {
    std::fprintf(stderr, "screenshot: cannot open the X display %s\n", name ? name : "(DISPLAY)");
    return 1;
  }
  const int screen = DefaultScreen(dpy);
  platform::Surface shot;
  const bool read = platform::ReadX11Pixels(dpy, RootWindow(dpy, screen), 0, 0, DisplayWidth(dpy, screen),
                                            DisplayHeight(dpy, screen), &shot);
  XCloseDisplay(dpy);
  if (!read) {
    std::fprintf(stderr, "screenshot: the screen could not be read\n");
    return 1;
  }
  if (!platform::SaveSurfacePng(shot, out.c_str())) {
    std::fprintf(stderr, "screenshot: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
