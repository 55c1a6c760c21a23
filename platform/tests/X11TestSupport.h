// The fixture of the tests that run on the X11 screen under a virtual display: Xvfb
// started for the test, the X11 screen installed as the backend, a second X connection
// (the "user", another program) that types and clicks through the XTEST extension, reads
// the screen and the clipboard, and the headless screen put back at the end. The header
// leaves Xlib out (its names meet the class library's); tests that need more of Xlib
// include it themselves.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ScreenBackend.h"
#include "platform/Surface.h"
#include "platform/Window.h"
#include "platform/X11Screen.h"
#include "platform/tests/VirtualDisplay.h"

// Waits (real time, at most timeoutMs) until a window manager has announced itself on the
// display's root window (_NET_SUPPORTING_WM_CHECK naming a window that names itself).
bool WaitForWindowManager(_XDisplay *display, int timeoutMs);

class X11ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the loop until done() holds, for at most 5 seconds of real time.
  static bool WaitFor(const std::function<bool()> &done);

  // The window's pixels as the X server has them.
  bool ReadWindow(HWND hwnd, platform::Surface *out);
  // The whole screen.
  bool ReadRoot(platform::Surface *out);
  bool Viewable(HWND hwnd);
  // The X keyboard focus is on the window.
  bool UserFocusIs(HWND hwnd);

  // The user's pointer and keys (XTEST).
  void MoveTo(int x, int y);
  void Button(unsigned int button, bool down);
  void Click(int x, int y);
  void Key(unsigned int keycode);
  unsigned int KeycodeOf(unsigned long keysym);
  // Presses a key that gives this keysym: a key code that had none is given it first (as
  // a keyboard layout or an input method would). False when no key code is free.
  bool TypeKeysym(unsigned long keysym);

  // Another program reads CLIPBOARD in a form ("UTF8_STRING", "STRING", "TARGETS") while
  // the loop runs: the bytes it got (empty when refused) and the type's name.
  std::string ReadSelection(const char *target, std::string *typeName = nullptr);

  VirtualDisplay display_;
  platform::X11Screen *screen_ = nullptr;
  _XDisplay *user_ = nullptr;
  UINT_PTR ticker_ = 0;
  std::vector<HWND> made_;
};
