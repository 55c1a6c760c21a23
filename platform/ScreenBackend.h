// The screen behind the window system. Every window paints into its own back bitmap; a
// screen backend shows the top-level windows somewhere and feeds user input back in. The
// window layer calls the backend when a top-level window is created, moved, shown, hidden,
// retitled, activated or destroyed, and hands it the composed picture of a window that has
// changed (when the backend wants pictures). Input goes the other way, through the
// Deliver... functions below, which route it as Windows does (capture, the window under
// the pointer, the focus window) and post it to the right thread.
//
// The default backend is headless: a screen of a fixed size that shows nothing and gives
// no input; tests deliver input themselves. A real screen (X11) implements the same
// interface and is installed with SetScreenBackend before the first window is created;
// nothing else changes for the users of the window layer.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/Surface.h"
#include "platform/WinTypes.h"

namespace platform {

class ScreenBackend {
 public:
  virtual ~ScreenBackend() = default;

  virtual SIZE ScreenSize() const = 0;
  // The screen less the task bar, where maximised windows go.
  virtual RECT WorkArea() const = 0;

  // Top-level windows (rect: the whole window in screen coordinates).
  virtual void OnCreate(HWND hwnd, const RECT &rect, DWORD style, DWORD exStyle) = 0;
  virtual void OnDestroy(HWND hwnd) = 0;
  virtual void OnMove(HWND hwnd, const RECT &rect) = 0;
  virtual void OnShow(HWND hwnd, bool visible) = 0;
  virtual void OnTitle(HWND hwnd, const char *gbkText) = 0;
  virtual void OnActivate(HWND hwnd) = 0;
  // Pointer shape (a cursor id of LoadCursor) and position changes made by the program.
  virtual void OnCursor(HCURSOR cursor) { (void)cursor; }
  virtual void OnCursorPos(POINT screenPoint) { (void)screenPoint; }
  // A top-level window went to the top (insertAfter HWND_TOP or HWND_TOPMOST), the bottom
  // (HWND_BOTTOM) or behind another window; topmost tells its band after the change.
  virtual void OnZOrder(HWND hwnd, HWND insertAfter, bool topmost) { (void)hwnd, (void)insertAfter, (void)topmost; }
  // The window was minimised (ShowWindow) or restored from being minimised; it stays
  // visible to the layer meanwhile.
  virtual void OnMinimize(HWND hwnd, bool minimized) { (void)hwnd, (void)minimized; }
  // The window was maximised (ShowWindow; the layer has already put it over the work area)
  // or restored from being maximised.
  virtual void OnMaximize(HWND hwnd, bool maximized) { (void)hwnd, (void)maximized; }
  // The least size the user may give the window (the minimum tracking size its
  // WM_GETMINMAXINFO answers) while it is resizable; {0, 0} while it is not.
  virtual void OnMinTrackSize(HWND hwnd, SIZE least) { (void)hwnd, (void)least; }
  // The window was disabled or enabled (EnableWindow): a disabled one takes no keyboard.
  virtual void OnEnable(HWND hwnd, bool enabled) { (void)hwnd, (void)enabled; }
  // The window's icon changed (WM_SETICON, or the class icon at creation); see IconPicture.
  virtual void OnIcon(HWND hwnd, HICON icon) { (void)hwnd, (void)icon; }
  // The layer's mouse capture changed (null: released). A real screen holds the pointer
  // for a capture that is taken while no button is down (menu tracking, drag and drop).
  virtual void OnCapture(HWND capture) { (void)capture; }
  // The program asked to hide or show the desktop's task bar (ShowWindow on the window
  // FindWindow("Shell_TrayWnd") gives); frame is the program's active top-level window.
  virtual void OnTaskBar(bool visible, HWND frame) { (void)visible, (void)frame; }
  // The screen's pixels, for GetDC(NULL); false when the backend has none (the window layer
  // then composes its visible top-level windows over the desktop colour).
  virtual bool ReadScreen(Surface *out) {
    (void)out;
    return false;
  }

  // True when the backend shows pictures: then Present is called with the composed
  // window (frame, client area and children) each time a top-level window has changed,
  // from the message loop of its thread when it has nothing else to do.
  virtual bool WantsFrames() const = 0;
  virtual void Present(HWND hwnd, const Surface &picture) = 0;
  // Present when only part (picture coordinates) of the picture can differ from the one
  // this backend was last given for the window; a backend that keeps the last picture
  // need look only there (one that has none of that size takes the picture whole). By
  // default the whole picture is presented.
  virtual void PresentPart(HWND hwnd, const Surface &picture, const RECT &part) {
    (void)part;
    Present(hwnd, picture);
  }

  // A backend with an event source gives a descriptor that message loops wait on too,
  // and reads its events (delivering input) when it is readable or when EventsQueued says
  // that events were already read off the descriptor and wait in the backend.
  virtual int EventFd() const { return -1; }
  virtual bool EventsQueued() { return false; }
  virtual void ProcessEvents() {}
};

// The screen in use (the headless one until another is set).
ScreenBackend &Screen();
// Installs a backend; call before any window exists. Null restores the headless screen.
void SetScreenBackend(std::unique_ptr<ScreenBackend> backend);

// The end of a real screen: when its connection is lost (the display server ended or the
// link to it broke) the process ends. Before it ends, the function set here runs once, on
// the thread that found the loss, with the headless screen in place: the program writes
// there what it keeps that needs no window. Boxes shown meanwhile take their default button
// at once, as no one can answer them. An empty function sets none.
void SetScreenLostHandler(std::function<void()> lastWords);
// True once the screen in use was lost.
bool ScreenLost();
// Called by a screen backend whose connection is lost: the backend is left as it is (its
// connection takes no more requests) and the headless screen put in its place, the
// function above runs, and the process ends with status 1.
[[noreturn]] void EndOnLostScreen();

// A real screen if there is one: with DISPLAY set and its X server reachable, installs
// the X11 screen and returns true; otherwise keeps the headless screen and says why on
// stderr. Programs call it once at start, before their first window.
bool OpenScreen();

// The headless screen: 1280 x 1024 unless set otherwise, the work area all of it but a
// 30-pixel task bar at the bottom. It shows nothing and records the task-bar requests.
class HeadlessScreen : public ScreenBackend {
 public:
  struct TaskBarRequest {
    bool visible;
    HWND frame;
  };

  explicit HeadlessScreen(int width = 1280, int height = 1024) : width_(width), height_(height) {}
  SIZE ScreenSize() const override { return SIZE{width_, height_}; }
  RECT WorkArea() const override { return RECT{0, 0, width_, height_ > 30 ? height_ - 30 : height_}; }
  void OnCreate(HWND, const RECT &, DWORD, DWORD) override {}
  void OnDestroy(HWND) override {}
  void OnMove(HWND, const RECT &) override {}
  void OnShow(HWND, bool) override {}
  void OnTitle(HWND, const char *) override {}
  void OnActivate(HWND) override {}
  bool WantsFrames() const override { return false; }
  void Present(HWND, const Surface &) override {}
  void OnTaskBar(bool visible, HWND frame) override { taskBarRequests_.push_back(TaskBarRequest{visible, frame}); }
  const std::vector<TaskBarRequest> &TaskBarRequests() const { return taskBarRequests_; }

 private:
  int width_;
  int height_;
  std::vector<TaskBarRequest> taskBarRequests_;
};

// ---- Input, as a screen delivers it (tests call these directly) ----

// A mouse message (WM_MOUSEMOVE, WM_LBUTTONDOWN ... WM_MOUSEWHEEL) at a point of the
// screen. The message goes to the capture window, else to the window under the point
// (asked with WM_NCHITTEST; a non-client hit gives the WM_NC... message); buttons and
// modifier keys held make the MK_ flags; a second left press within the double-click time
// and distance on a window whose class has CS_DBLCLKS becomes WM_LBUTTONDBLCLK; pressing
// on an inactive top-level window activates it; WM_SETCURSOR is sent on every move;
// TrackMouseEvent's leave and hover notices follow the pointer. wheelDelta is for
// WM_MOUSEWHEEL (multiples of 120). eventMs is the input's own time in milliseconds (the
// display server's time of the press; 0: now): two presses are a double click by the
// times the user pressed, however late the program reads them. Returns the window that
// got the message.
HWND DeliverMouseInput(UINT message, POINT screenPoint, int wheelDelta = 0, uint32_t eventMs = 0);
// A key press or release (WM_KEYDOWN or WM_KEYUP with a VK_ code) to the focus window (or
// the active window when nothing has the focus). With Alt held they become WM_SYSKEYDOWN
// and WM_SYSKEYUP. TranslateMessage makes the WM_CHAR of a key press.
HWND DeliverKeyInput(UINT message, UINT virtualKey);
// Typed text (GBK) as WM_CHAR messages, one per byte, to the focus window.
HWND DeliverTextInput(const char *gbkText);
// The pointer left the program's windows for another program's (or the bare desktop):
// the window that tracks the leave gets its WM_MOUSELEAVE (nothing while a capture holds).
void DeliverPointerLeft();
// Forgets every key and button held (tests start clean with this).
void ResetInputState();

// What a screen has read of the keys and buttons the user holds now; only the parts it
// marks known count.
struct HeldInput {
  // Every key held (virtual keys; Shift, Ctrl and Alt by their left and right keys): all
  // others are up.
  bool keysKnown = false;
  bool keys[256] = {};
  // The mouse buttons held: left, right, middle.
  bool buttonsKnown = false;
  bool buttons[3] = {};
  // The Caps Lock and Num Lock toggles.
  bool locksKnown = false;
  bool capsLock = false;
  bool numLock = false;
  // The modifiers and buttons an input event says are held (its flags): a key or button
  // of a kind it says is up counts as up; one it says is held stays as it was.
  bool flagsKnown = false;
  bool shift = false, control = false, alt = false;
  bool flagButtons[3] = {};
};
// Puts the key state in line with what the screen read, as Windows gives a program the
// keys' real state when it gets the keyboard: a key whose release went to another program
// (or to a window manager that took it) is not held any more, a key pressed elsewhere and
// still held is. GetAsyncKeyState follows at once; GetKeyState and TranslateMessage follow
// when the thread has taken the input delivered before (no message is made).
void SyncHeldInput(const HeldInput &held);
// Forgets the last button press, so that the next press is never taken as the second
// press of a double click (a test's single clicks under a standing test clock).
void ForgetLastClick();

}  // namespace platform
