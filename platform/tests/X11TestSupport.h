// The fixture of the tests that run on the X11 screen under a virtual display: Xvfb
// started for the test, the X11 screen installed as the backend, a second X connection
// (the "user") that types and clicks through the XTEST extension and reads the screen,
// and the headless screen put back at the end.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "platform/Message.h"
#include "platform/ScreenBackend.h"
#include "platform/Timer.h"
#include "platform/Window.h"
#include "platform/X11Screen.h"
#include "platform/tests/VirtualDisplay.h"

// Xlib and its input method keep some memory for the whole run; it is theirs.
extern "C" inline const char *__lsan_default_suppressions() {
  return "leak:libX11.so\nleak:libxcb.so\nleak:libXcursor.so\nleak:libXext.so\nleak:libXtst.so\n";
}

class X11ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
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

  void TearDown() override {
    if (!screen_) return;
    KillTimer(nullptr, ticker_);
    for (HWND h : made_)
      if (IsWindow(h)) DestroyWindow(h);
    platform::PumpUntilIdle();
    if (user_) XCloseDisplay(user_);
    platform::SetScreenBackend(nullptr);
    display_.Stop();
  }

  // Runs the loop until done() holds, for at most 5 seconds of real time.
  static bool WaitFor(const std::function<bool()> &done) { return platform::PumpUntil(done, 5000); }

  // The window's pixels as the X server has them.
  bool ReadWindow(HWND hwnd, platform::Surface *out) {
    screen_->Sync();
    RECT r;
    GetWindowRect(hwnd, &r);
    return platform::ReadX11Pixels(user_, screen_->XWindowOf(hwnd), 0, 0, r.right - r.left, r.bottom - r.top, out);
  }

  bool Viewable(HWND hwnd) {
    XWindowAttributes a;
    return XGetWindowAttributes(user_, screen_->XWindowOf(hwnd), &a) && a.map_state == IsViewable;
  }

  // The user's pointer and keys (XTEST).
  void MoveTo(int x, int y) {
    XTestFakeMotionEvent(user_, -1, x, y, CurrentTime);
    XFlush(user_);
  }
  void Button(unsigned int button, bool down) {
    XTestFakeButtonEvent(user_, button, down ? True : False, CurrentTime);
    XFlush(user_);
  }
  void Click(int x, int y) {
    MoveTo(x, y);
    Button(1, true);
    Button(1, false);
  }
  void Key(unsigned int keycode) {
    XTestFakeKeyEvent(user_, keycode, True, CurrentTime);
    XTestFakeKeyEvent(user_, keycode, False, CurrentTime);
    XFlush(user_);
  }

  VirtualDisplay display_;
  platform::X11Screen *screen_ = nullptr;
  Display *user_ = nullptr;
  UINT_PTR ticker_ = 0;
  std::vector<HWND> made_;
};
