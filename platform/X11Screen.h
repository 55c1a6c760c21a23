// The X11 screen: the platform's top-level windows shown as X windows, and the user's
// mouse, keys and input-method text fed back through the Deliver... functions.
//
// Each top-level window is an undecorated X window (the window layer draws frames and
// captions itself) made when the layer creates it and mapped when it is shown. Only the
// pop-ups that never activate (menus, drop-down lists, tool tips) are override-redirect;
// every other window is managed by a window manager where one runs: unowned windows are
// normal application windows, owned ones dialogs or utility windows transient for their
// owner. The window the program activates gets the keyboard (through the window manager,
// or directly without one); the server's focus changes become the layer's activation.
// Without a window manager the windows are stacked as the layer stacks them.
// Present keeps each window's composed picture and puts what changed on the window (through
// MIT-SHM when the server offers it); Expose repaints from the kept picture without asking
// the program. Keys become virtual-key codes, text goes through the X input method (XIM)
// and arrives as GBK WM_CHAR bytes. The platform clipboard's CF_TEXT is the CLIPBOARD
// selection both ways (UTF8_STRING, STRING, TARGETS). Xlib is used under one lock (after XInitThreads); the
// events are read on the thread that opened the screen.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Clipboard.h"
#include "platform/ScreenBackend.h"

struct _XDisplay;

namespace platform {

class X11Screen : public ScreenBackend, public ClipboardShare {
 public:
  // Connects to an X display (null: $DISPLAY). Null, with the reason in *why, when the
  // display cannot be opened.
  static std::unique_ptr<X11Screen> Open(const char *displayName, std::string *why);
  ~X11Screen() override;
  X11Screen(const X11Screen &) = delete;
  X11Screen &operator=(const X11Screen &) = delete;

  SIZE ScreenSize() const override;
  RECT WorkArea() const override;
  void OnCreate(HWND hwnd, const RECT &rect, DWORD style, DWORD exStyle) override;
  void OnDestroy(HWND hwnd) override;
  void OnMove(HWND hwnd, const RECT &rect) override;
  void OnShow(HWND hwnd, bool visible) override;
  void OnMinimize(HWND hwnd, bool minimized) override;
  void OnMaximize(HWND hwnd, bool maximized) override;
  void OnMinTrackSize(HWND hwnd, SIZE least) override;
  void OnEnable(HWND hwnd, bool enabled) override;
  void OnTitle(HWND hwnd, const char *gbkText) override;
  void OnActivate(HWND hwnd) override;
  void OnCursor(HCURSOR cursor) override;
  void OnCursorPos(POINT screenPoint) override;
  void OnZOrder(HWND hwnd, HWND insertAfter, bool topmost) override;
  void OnIcon(HWND hwnd, HICON icon) override;
  void OnCapture(HWND capture) override;
  void OnTaskBar(bool visible, HWND frame) override;
  bool ReadScreen(Surface *out) override;
  bool WantsFrames() const override { return true; }
  void Present(HWND hwnd, const Surface &picture) override;
  void PresentPart(HWND hwnd, const Surface &picture, const RECT &part) override;
  int EventFd() const override;
  bool EventsQueued() override;
  void ProcessEvents() override;

  // The clipboard shared with other programs (installed while the screen exists).
  void ProgramSetText(const std::string &gbkText) override;
  void ProgramCleared() override;
  bool ReadOtherText(std::string *gbkText) override;

  // ---- For tests, tools and benchmarks ----
  _XDisplay *Connection() const;
  // The X window of a top-level window (0 for none).
  unsigned long XWindowOf(HWND hwnd) const;
  // Pictures put on windows by Present, and exposed areas repainted from kept pictures.
  uint64_t PresentCount() const;
  uint64_t ExposeRepaintCount() const;
  // Waits until the server has handled every request made so far.
  void Sync();
  // Whether a window manager runs (the _NET_SUPPORTING_WM_CHECK window exists).
  bool WindowManagerRunning() const;

 private:
  X11Screen();
  // The program's window has the keyboard: activated, or given the screen's focus again when
  // it is the active window already.
  void GiveKeys(HWND target);
  struct Impl;
  std::unique_ptr<Impl> d_;
};

// Reads a rectangle of an X drawable (a window, or the root for the whole screen) into a
// surface of 0x00RRGGBB pixels, whatever the server's pixel format. display is a Display*.
bool ReadX11Pixels(_XDisplay *display, unsigned long drawable, int x, int y, int width, int height, Surface *out);

}  // namespace platform
