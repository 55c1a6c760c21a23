// The user at a desktop (see DesktopSupport.h): another X client on a thread of its own
// that types and clicks through the XTEST extension, reads the screen's pixels and the
// server's stacking and focus, and asks the program's GUI thread what it shows. Only the
// platform's headers here, so that the file that speaks Xlib can include it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Surface.h"
#include "platform/WinTypes.h"
#include "platform/X11Screen.h"

struct _XDisplay;

// A bare display, or one run by a window manager of either family (openbox, icewm).
enum class Desk { kBare, kOpenbox, kIcewm };
std::string DeskName(const ::testing::TestParamInfo<Desk> &info);

// A top-level window of the program as the user sees it.
struct ShownWindow {
  HWND hwnd = nullptr;
  unsigned long xid = 0;
  std::string caption;  // GBK
  RECT rect{};
  bool visible = false;
};

class DesktopUser {
 public:
  DesktopUser(const std::string &display, HWND probe, platform::X11Screen *screen);
  ~DesktopUser();
  DesktopUser(const DesktopUser &) = delete;
  DesktopUser &operator=(const DesktopUser &) = delete;

  // ---- Input (XTEST) ----
  // A key by its keysym name ("Return", "Escape", "F5", "Down", "a", "2").
  void Key(const char *keysymName);
  // A key with a modifier held ("Control_L", "Alt_L", "Shift_L").
  void Chord(const char *modifier, const char *keysymName);
  // A key pressed, or released, alone.
  void KeyDown(const char *keysymName);
  void KeyUp(const char *keysymName);
  // Letters, digits and '.' typed one key each (capitals with Shift).
  void Type(const std::string &ascii);
  void MoveTo(int x, int y);
  void Press(unsigned button = 1);
  void Release(unsigned button = 1);
  void Click(int x, int y, unsigned button = 1);
  // Moves the pointer there in steps with the button held.
  void Drag(POINT from, POINT to, int steps = 12);

  // Asks the window manager to activate an X window, as a task bar or pager does.
  void ActivateAsTaskBar(unsigned long xid);
  // Asks the window manager to minimise an X window, as a task bar or pager does
  // (WM_CHANGE_STATE to IconicState).
  void IconifyAsTaskBar(unsigned long xid);

  // ---- Another program's window ----
  // A plain application window of the user's own connection (another program), shown with
  // that title (UTF-8); 0 when it could not be shown. It goes with the user.
  unsigned long ShowOtherWindow(const std::string &title, int x, int y, int width, int height);
  // Gives an X window the keyboard, as a program that takes the focus on a desktop without
  // a window manager does.
  void GiveFocus(unsigned long xid);

  // ---- What the X server shows ----
  bool ReadScreen(platform::Surface *out);
  // Only a rectangle of the screen (screen coordinates), as the server shows it now: a look
  // at a few pixels that costs little, so that a wait can look again soon on a busy machine.
  bool ReadScreen(const RECT &part, platform::Surface *out);
  // The program's top-level X windows that are on the screen, bottom to top as the server
  // stacks them (a window manager's frames looked through).
  std::vector<unsigned long> Stacking();
  // Where the pointer is on the screen.
  POINT Pointer();
  // The X window that has the keyboard focus (0 for none or another client's).
  unsigned long XFocus();
  // Where an X window is on the screen and how large, as the server has it.
  RECT XPlace(unsigned long xid);
  // What the server did to an X window and the window manager's frame around it while
  // the user watched for ms of real time: the ConfigureNotify events they had and the
  // places on the screen the window was seen at (looked at every 20 ms).
  struct ConfigureWatch {
    int notifies = 0;
    std::vector<RECT> places;
  };
  ConfigureWatch WatchConfigure(unsigned long xid, int ms);
  // The X window that has the keyboard focus, whoever's it is (a window manager's frame
  // looked through to the window it holds).
  unsigned long XFocusAny();
  // A window's title as a window manager reads it, UTF-8: _NET_WM_NAME, and WM_NAME in
  // whatever text form it has (empty when missing).
  std::string NetWmName(unsigned long xid);
  std::string WmName(unsigned long xid);

  // ---- What the program shows (asked on its GUI thread) ----
  // Runs fn on the GUI thread (inside whatever loop runs there) and waits for it.
  void Gui(const std::function<void()> &fn);
  template <class T>
  T Ask(const std::function<T()> &fn) {
    T value{};
    Gui([&] { value = fn(); });
    return value;
  }
  // The visible top-level windows of the program.
  std::vector<ShownWindow> Windows();
  // The visible top-level window of that caption (GBK), or an empty record.
  ShownWindow Shown(const std::string &caption);
  // The program's active window and the window with the focus.
  HWND Active();
  HWND Focus();
  // True when the screen shows the window's own picture (at least 97% of its pixels where
  // it stands): nothing covers it.
  bool OnScreen(HWND hwnd);
  // True when the window's X window is above the other's in the server's stacking.
  bool StacksAbove(HWND upper, HWND lower);
  // True when the window is on the screen above another program's X window (both viewable;
  // a window manager's frames looked through).
  bool AboveOther(HWND ours, unsigned long other);

  // Waits until pred holds, looking every 20 ms, at most ms of real time.
  bool Until(const std::function<bool()> &pred, int ms = 20000);
  // Lets the program run for ms of real time.
  void Idle(int ms);

 private:
  _XDisplay *x_ = nullptr;
  std::vector<unsigned long> others_;  // ShowOtherWindow's windows
  HWND probe_;
  platform::X11Screen *screen_;
};

// The window of a desktop test on the GUI thread that the user's Gui calls reach.
HWND MakeDesktopProbe();
// Waits (real time, at most ms) until a window manager runs on the display.
bool WaitForDesktopWindowManager(const std::string &display, int ms);
// Monotonic milliseconds.
uint64_t DesktopNowMs();
