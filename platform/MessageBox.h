// Message boxes. MessageBox shows a box over its owner (which it disables meanwhile) and
// runs a nested message loop until the box is answered, so posted messages, socket notices,
// paints and timers keep flowing while it is up.
//
// Headless, the answers come from a script (platform::MessageBoxScript): each box takes
// the next queued answer, or its default button when none is queued, and every box is
// recorded with its owner, caption, text, flags and result. On a screen that shows
// pictures a handler (set by the class library) shows the boxes that no answer is queued
// for. A box shown by any thread is
// recorded; answers are taken in the order in which boxes appear.
//
// Once a thread is named the box thread (SetMessageBoxThread: the class library names the
// thread that runs the program's message loop), only that thread shows boxes. A box asked
// for on any other thread is handed to it: the box thread shows it in the next message loop
// that dispatches there (or at ShowHandedOverBoxes), and the call on the other thread
// returns at once with the box's default button, having run no loop and touched no window.
// A worker's boxes tell; they ask nothing. A box is recorded when it is shown.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

// ---- Buttons ----
#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
#define MB_CANCELTRYCONTINUE 0x00000006u
#define MB_TYPEMASK 0x0000000Fu
// ---- Icons ----
#define MB_ICONHAND 0x00000010u
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x00000040u
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONMASK 0x000000F0u
// ---- Default button ----
#define MB_DEFBUTTON1 0x00000000u
#define MB_DEFBUTTON2 0x00000100u
#define MB_DEFBUTTON3 0x00000200u
#define MB_DEFBUTTON4 0x00000300u
#define MB_DEFMASK 0x00000F00u
// ---- Modality and placement ----
#define MB_APPLMODAL 0x00000000u
#define MB_SYSTEMMODAL 0x00001000u
#define MB_TASKMODAL 0x00002000u
#define MB_HELP 0x00004000u
#define MB_NOFOCUS 0x00008000u
#define MB_SETFOREGROUND 0x00010000u
#define MB_DEFAULT_DESKTOP_ONLY 0x00020000u
#define MB_TOPMOST 0x00040000u
#define MB_RIGHT 0x00080000u
#define MB_RTLREADING 0x00100000u

// ---- Results ----
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9
#define IDTRYAGAIN 10
#define IDCONTINUE 11

// The pressed button's result; a null caption reads "错误".
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
// Sound.h: a short tone for the kind of box.
BOOL MessageBeep(UINT type);

namespace platform {

struct MessageBoxRecord {
  HWND owner = nullptr;
  std::string text;     // GBK
  std::string caption;  // GBK
  UINT type = 0;
  int result = 0;       // 0 while the box is up
  DWORD threadId = 0;
};

class MessageBoxScript {
 public:
  struct Answer {
    int result = 0;                // 0: the box's default button
    std::function<void()> onShow;  // runs inside the box's message loop once the box is up
    std::function<bool()> until;   // the box stays up, its loop running, until this is true
    DWORD realTimeoutMs = 10000;   // real-time limit for until (a network wait), then it closes
  };

  static void QueueAnswer(int result);
  static void Queue(Answer answer);
  // The boxes shown since the last Clear, oldest first: the newest 256 (older ones are
  // forgotten, so the record stays bounded however long the program runs).
  static std::vector<MessageBoxRecord> Records();
  // How many boxes were shown since the last Clear.
  static size_t Count();
  // Forgets the records, the answers not yet used and the handed-over boxes not yet shown.
  static void Clear();
  // The default button of a box of these flags (MB_DEFBUTTONn of its button set).
  static int DefaultButton(UINT type);
};

// Shows a box that no scripted answer is queued for and runs its own loop until it is
// answered; returns the pressed button's result, or 0 for the box's default button. The
// owner is already disabled when it is called. An empty function removes it.
using MessageBoxHandler = std::function<int(HWND owner, const char *text, const char *caption, UINT type)>;
void SetMessageBoxHandler(MessageBoxHandler handler);

// Called on the box's thread as a box that a scripted answer takes opens (true) and closes
// (false), around its loop: the class library makes such a box modal to the whole program,
// as the box it shows on a screen is. An empty function removes it.
using MessageBoxScope = std::function<void(bool open)>;
void SetMessageBoxScope(MessageBoxScope scope);

// true: the calling thread becomes the box thread (see above), and the boxes waiting for
// the one named before are handed on to it. false, on the box thread: it shows the boxes
// still waiting, and from then on every thread shows its own boxes again.
void SetMessageBoxThread(bool thisThread);
// On the box thread: shows now, one after the other, the boxes that other threads handed
// over and that still wait. Nothing on any other thread, nor inside a box it is showing
// already (that loop shows the rest). A wait for a worker thread that may have handed a box
// over calls it once the worker has ended, so that the box is not left for a loop that may
// never run again.
void ShowHandedOverBoxes();

}  // namespace platform
