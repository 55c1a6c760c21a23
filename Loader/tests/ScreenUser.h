// The user at an X display, as another program sees it: finds the top-level window of a
// process and clicks into it through the XTEST extension. Xlib stays inside ScreenUser.cpp
// (its names meet the class library's).
#pragma once

#include <string>

namespace loadertest {

class ScreenUser {
 public:
  // Connects to the display; false when it cannot.
  bool Open(const std::string &display);
  ~ScreenUser();

  struct Place {
    int x = 0, y = 0, width = 0, height = 0;
  };
  // The largest viewable top-level window of a process (_NET_WM_PID): its place on the
  // screen. Waits for it at most timeoutMs of real time.
  bool WaitForWindow(long pid, int timeoutMs, Place *place);
  // Whether the process shows a window now.
  bool Shows(long pid);
  // A left click at a point of the screen.
  void Click(int x, int y);

 private:
  void *display_ = nullptr;
};

}  // namespace loadertest
