// Internals shared by the window, message, timer, input and message-box modules. Not for
// users of the platform layer.
//
// One process-wide lock (WinLock) guards the window table, every thread queue and every
// timer. It is never held while a window procedure, a hook or a backend call runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/Message.h"
#include "platform/ScrollBar.h"
#include "platform/Surface.h"
#include "platform/Timer.h"
#include "platform/Window.h"
#include "platform/WinTypes.h"

namespace platform::win {

std::mutex &WinLock();
using Lock = std::unique_lock<std::mutex>;

// The window that holds the mouse capture (WinLock held).
HWND CaptureLocked();

struct WindowClass {
  std::string name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int clsExtra = 0;
  int wndExtra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON iconSmall = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  std::string menuName;
  std::vector<uint8_t> extra;  // the class's extra bytes (SetClassLongPtr)
};

struct ThreadQueue;

// A message sent from one thread to a window of another, waiting to be handled.
struct SentMessage {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  LRESULT result = 0;
  bool done = false;
  std::shared_ptr<ThreadQueue> sender;
};

struct Timer {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  UINT elapse = 0;
  TIMERPROC proc = nullptr;
  uint64_t due = 0;
};

struct ThreadQueue {
  DWORD threadId = 0;
  bool alive = true;
  std::deque<MSG> posted;   // posted and thread messages, in order
  std::deque<MSG> input;    // mouse and keyboard input, after posted messages
  std::deque<std::shared_ptr<SentMessage>> sentIn;
  bool quit = false;
  int quitCode = 0;
  std::vector<Timer> timers;
  UINT_PTR nextThreadTimerId = 1;
  int wakeFd = -1;          // eventfd; written when something arrives while the thread sleeps
  bool sleeping = false;
  int paintCount = 0;       // windows of this thread that need WM_PAINT (visible or not)
  std::set<HWND> needPaint; // those windows, in the order of their handles
  // The windows of needPaint not found hidden since the visibility of windows last
  // changed (paintableEpoch): the loop looks for one to paint only among these, so hidden
  // windows waiting for paint cost nothing while nothing is shown or hidden.
  std::set<HWND> paintable;
  uint64_t paintableEpoch = 0;
  int modalDepth = 0;
  int inSend = 0;           // depth of messages from other threads being handled
  DWORD messageTime = 0;
  DWORD messagePos = 0;
  uint64_t hoverDue = 0;    // mouse hover tracking (0: none)

  // Wakes the thread when it waits (call with WinLock held).
  void Wake();
};

// The size a window's back bitmap takes at its next use: the size it was last given, and the
// top-left part of its pixels that every size it passed through since its last use keeps.
struct SurfaceSize {
  int width = 0;
  int height = 0;
  int keepWidth = 0;
  int keepHeight = 0;
  bool pending = false;  // the bitmap does not have this size yet
};

struct Window {
  HWND hwnd = nullptr;
  std::shared_ptr<WindowClass> cls;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = nullptr;    // WS_CHILD windows
  HWND owner = nullptr;     // top-level windows
  bool messageOnly = false;
  std::vector<HWND> children;  // z-order, topmost first
  RECT rect{};              // window rectangle: parent client coordinates, or screen for top-level
  RECT insets{};            // non-client thickness on each side
  std::string text;
  LONG_PTR userData = 0;
  LONG_PTR id = 0;
  HINSTANCE instance = nullptr;
  std::vector<uint8_t> extra;
  std::shared_ptr<ThreadQueue> queue;
  std::shared_ptr<Surface> client;
  std::shared_ptr<Surface> frame;  // whole-window surface, made when needed
  SurfaceSize clientSize;  // the client surface's size as given (SyncSurfaces applies it)
  SurfaceSize frameSize;
  bool needsPaint = false;  // update region or internal paint pending
  bool internalPaint = false;
  RECT update{};
  bool erase = false;
  bool frameDirty = false;
  uint64_t invalidateSerial = 0;
  bool destroying = false;
  bool minimized = false;
  // Maximised; while minimized: restored to maximised (as it was when it was minimised).
  bool maximized = false;
  RECT restoreRect{};
  SIZE minTrack{};  // the least size last told to the screen (top-level windows)
  bool hiddenWithOwner = false;  // hidden when its owner was minimised; shown again with it
  HICON iconBig = nullptr;  // WM_SETICON
  HICON iconSmall = nullptr;
  uint64_t order = 0;       // creation order, for paint order
  platform::ScrollBarData hscroll;  // the window's own bars (WS_HSCROLL, WS_VSCROLL)
  platform::ScrollBarData vscroll;
};

// ---- Table lookups (WinLock held) ----
Window *Find(HWND hwnd);
// Find, setting ERROR_INVALID_WINDOW_HANDLE when there is no such window.
Window *FindOrFail(HWND hwnd);
std::map<uintptr_t, std::unique_ptr<Window>> &Windows();
std::vector<HWND> &TopLevels();  // z-order, topmost first

// ---- Thread queues ----
// Removes the windows of a thread that ends, without messages.
void RemoveThreadWindows(ThreadQueue *q);
// The calling thread's queue, made on first use.
std::shared_ptr<ThreadQueue> CurrentQueue();
// The queue of a thread id, or null (WinLock held).
std::shared_ptr<ThreadQueue> QueueOf(DWORD threadId);

// ---- Painting (WinLock held) ----
void SetNeedsPaint(Window *w, bool needs);
int ClientWidth(const Window *w);
int ClientHeight(const Window *w);
// The window's surfaces (client, and frame for a window with a frame) are given its present
// sizes. Their pixels follow at their next use (SyncSurfaces), or at once while a device
// context draws on one, so a window resized many times before it is drawn or read makes no
// bitmap of each size.
void NoteSurfaceSizes(Window *w);
// The window's surfaces resized to its present sizes before they are drawn on or read:
// what every size given since their last use kept stays, the rest is white.
void SyncSurfaces(Window *w);
// True when the window and all its ancestors are visible.
bool VisibleChain(const Window *w);
// Called whenever a window's visibility, child style or parent changes, or a window goes:
// VisibleChain may then answer otherwise for any window. VisibilityEpoch counts the calls.
void VisibilityChanged();
uint64_t VisibilityEpoch();
// Client origin in screen coordinates.
POINT ClientOrigin(const Window *w);
HWND RootOf(HWND hwnd);

// ---- The frame (WindowFrame.cpp) ----
// The caption buttons of a window with a caption and a system menu, in window coordinates
// (empty rectangles for the buttons it has not). WinLock held.
struct CaptionButtons {
  RECT close{}, max{}, min{};
};
CaptionButtons CaptionButtonsLocked(const Window *w);
// HTCLOSE, HTMAXBUTTON, HTMINBUTTON or HTNOWHERE for a point in window coordinates.
int CaptionButtonHitLocked(const Window *w, POINT windowPoint);
// Draws the title and the caption buttons over the default frame (no lock held).
void PaintCaption(HWND hwnd);
// DefWindowProc's WM_NCLBUTTONDOWN: caption buttons, moving and sizing.
LRESULT NcLButtonDown(HWND hwnd, WPARAM hit, LPARAM lParam);
// The move (SC_MOVE) or size (SC_SIZE + WMSZ_ edge) loop, until the button is released;
// lParam is WM_SYSCOMMAND's: the screen point of the press, or 0 for the pointer's place.
void SizeMoveLoop(HWND hwnd, UINT command, LPARAM lParam);
// The sizes a resizable top-level window starts from before WM_GETMINMAXINFO adjusts them.
MINMAXINFO DefaultMinMaxInfo();
// A top-level window the user may size (a sizing border, or an overlapped window): its
// WM_GETMINMAXINFO bounds the sizes it takes (WinLock held).
bool ResizableLocked(const Window *w);
// Tells the screen the least size the user may give a top-level window: its minimum
// tracking size while it is resizable (`answer`: its WM_GETMINMAXINFO when already asked;
// else it is asked), none while it is not. Only a change is told.
void TellMinTrackSize(HWND hwnd, const MINMAXINFO *answer = nullptr);
// The active window and the focus window (WinLock held).
HWND ActiveLocked();
HWND FocusLocked();
// The mark of queued keyboard input that goes to the window with the focus when it is
// taken from the queue (MSG::lPrivate).
constexpr DWORD kInputFollowsFocus = 1;
// The mark of a key state read by the screen (SyncHeldInput) that waits in an input queue
// behind the input delivered before it; never returned as a message (wParam: its number).
constexpr DWORD kKeyStateMark = 2;
// The mark of a queued non-client mouse message, with the MK_ flags held when it came in
// its low bits: the keys it carries if it goes to the capture window as a client message.
constexpr DWORD kMouseKeysMark = 0x10000;

// ---- Hooks for the socket layer ----
// Called by the message loop of a thread: collect the descriptors to wait for (fd, poll
// events) and post the notices of sockets that are ready. No lock held.
struct SocketHooks {
  bool (*hasSockets)(DWORD threadId) = nullptr;
  void (*collect)(DWORD threadId, std::vector<std::pair<int, short>> *fds) = nullptr;
  void (*postReady)(DWORD threadId) = nullptr;
};
void SetSocketHooks(SocketHooks hooks);
// Wakes the message loop of a thread so that it looks at its sockets again (no lock held).
void WakeThread(DWORD threadId);

// ---- Internal messages ----
// Calls the window procedure on the current thread (no lock held); 0 for a dead window.
LRESULT CallProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Takes the next message as PeekMessage does; waits when wait is set and nothing is there.
// Returns false when nothing was found (never with wait unless the real-time limit
// passed: deadlineMs is a steady-clock time in milliseconds, or 0 for none).
bool TakeMessage(MSG *msg, HWND filter, UINT minMsg, UINT maxMsg, UINT flags, bool wait, uint64_t deadlineMs);
// Real-time milliseconds (steady clock), for network waits only.
uint64_t SteadyMillis();
// Marks the root window of hwnd as changed on screen (WinLock held).
void MarkScreenDirty(HWND hwnd);
// Marks only the rectangle r of w's client area (client coordinates) as changed (WinLock
// held).
void MarkScreenDirtyIn(const Window *w, const RECT &r);
// Presents the changed top-level windows through the backend (no lock held).
void PresentDirty();

// ---- Timers (WinLock held) ----
void RemoveWindowTimers(ThreadQueue *q, HWND hwnd);
// The earliest due time of the queue's timers and hover tracking, or UINT64_MAX.
uint64_t NextTimerDue(const ThreadQueue *q);
// Finds a due timer matching the filter; fills msg and, when remove is set, resets it.
bool TakeTimer(ThreadQueue *q, HWND filter, UINT minMsg, UINT maxMsg, bool remove, MSG *msg);
uint64_t TickNow();

// ---- Input (WinLock held unless said otherwise) ----
POINT CursorPosLocked();
void ForgetWindowInput(HWND hwnd);
// A due mouse-hover notice of the queue's thread, taken (WinLock held).
bool TakeHover(ThreadQueue *q, HWND filter, UINT minMsg, UINT maxMsg, bool remove, MSG *msg);
// An input message was taken off a queue: the key state that GetKeyState reports follows it
// (a key-state mark applies the state it waited with).
void TakeInputMessage(const MSG &msg);
// The character of a key press for TranslateMessage (by the key state of the messages
// taken so far); 0 when the key gives none.
UINT CharFromKey(UINT virtualKey);

// ---- Scroll bars, caret, recorded texts ----
// Paints the window's bars into its frame surface (WinLock held).
void PaintWindowScrollBars(Window *w);
// A press on one of the window's bars (WM_NCLBUTTONDOWN with HTHSCROLL/HTVSCROLL; no lock).
void StartWindowScrollTrack(HWND hwnd, int bar, POINT screenPoint);
// Mouse input for a window whose bar is being pressed goes to the bar's tracker instead of
// the window procedure, as the tracking loop of Windows takes it. True when taken (no lock).
bool TakeScrollTrackInput(const MSG &msg);
// The window goes away: its caret and its bar tracking with it (WinLock held).
void ForgetWindowCaret(HWND hwnd);
// For a screen that shows pictures: marks the caret's window for presenting when the
// caret turned on or off since it was marked, and gives the tick of its next turn (or
// UINT64_MAX: no shown caret on the queue's thread). WinLock held.
uint64_t CaretBlinkDueLocked(const ThreadQueue *q);
// Whether the screen in use shows pictures (its WantsFrames), known without asking it.
bool ScreenShowsPictures();
void ForgetWindowScrollTrack(HWND hwnd);
// Inverts the caret over a composed picture of window w whose top-left corner lies at
// originOnScreen (WinLock held).
void DrawCaretOver(const Window *w, POINT originOnScreen, Surface *out);
// True when the caret is drawn over w's picture now.
bool CaretDrawnOver(const Window *w);
// A fresh surface for a window (its record of drawn texts starts empty).
std::shared_ptr<Surface> NewWindowSurface();

// ---- Nested loops ----
// Counts a nested loop of the calling thread (message boxes), for platform::ModalLoopDepth.
void AdjustModalDepth(int delta);

// ---- Boxes of other threads ----
// The thread message that tells the box thread that boxes were handed over to it
// (MessageBox.cpp); DispatchMessage shows them.
UINT HandedOverBoxesMessage();

}  // namespace platform::win
