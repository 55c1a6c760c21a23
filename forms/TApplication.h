// TApplication: the program's message loop and what it does with each message, the main
// form, hints, and exceptions that escape handlers.
//
// Every message the loop takes from the queue (Run, ProcessMessages, and through the
// platform's message filter also the nested loops of modal forms, message boxes and
// tests' PumpUntilIdle) goes, in this order, to:
//   1. OnMessage(Msg, Handled): Handled stops everything else;
//   2. an open drawn popup menu (on a screen that shows pictures), which takes the input;
//   3. the hints (a mouse move over a control with ShowHint starts the hint timer);
//   4. for key messages, the focused control as CN_KEYDOWN / CN_CHAR (see TWinControl):
//      the form's KeyPreview, the control's own key events, the menu short cuts and the
//      dialog keys; a key they take is neither translated nor dispatched;
//   5. TranslateMessage and DispatchMessage.
// An exception that escapes a handler is shown in a message box (or given to OnException)
// and the loop goes on.
//
// Application and Screen are the program-wide objects, made on first use.
#pragma once

#include <deque>
#include <exception>
#include <functional>
#include <string>

#include "forms/TBitmap.h"
#include "forms/TForm.h"

class THintWindow;

using TMessageEvent = std::function<void(MSG &Msg, bool &Handled)>;
using TIdleEvent = std::function<void(TObject *Sender, bool &Done)>;
// E is null for an exception that is not a std::exception.
using TExceptionEvent = std::function<void(TObject *Sender, const std::exception *E)>;

class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;

  // A hidden window of the application (owner of popup menus, timers of hints).
  HWND Handle();
  const std::string &Title() const { return title_; }
  void SetTitle(const std::string &title) { title_ = title; }
  TIcon *Icon() { return &icon_; }

  TCustomForm *MainForm() const { return mainForm_; }
  void SetMainForm(TCustomForm *form) { mainForm_ = form; }
  bool ShowMainForm = true;
  // Makes a form owned by the application, runs its OnCreate; the first becomes MainForm.
  template <class T>
  T *CreateForm() {
    T *form = new T(this);
    form->AfterConstruction();
    if (!mainForm_) mainForm_ = form;
    return form;
  }

  // Installs the message filter and the screen handlers on the calling (GUI) thread.
  void Initialize();
  // Shows the main form and runs the loop until Terminate (WM_QUIT).
  void Run();
  // Handles every message waiting now, then returns.
  void ProcessMessages();
  // Handles one message, or waits for one when none is there (after the idle work).
  void HandleMessage();
  void Terminate();
  bool Terminated() const { return terminated_; }
  // Takes one message; true when one was there (WM_QUIT sets Terminated).
  bool ProcessMessage();
  // What the loop does with a message it took (steps 1 to 5 above).
  void DispatchTaken(MSG &msg);
  // The idle work of the loop without waiting: gives back the device contexts that
  // canvases took outside painting and repaints menu bars whose items changed.
  void IdleWork();

  // ---- Modal loops ----
  // The modal forms (message boxes shown as forms among them) and drawn popup menus whose
  // loops run now on the GUI thread, nested; 0 when none runs. While it is above 0 the
  // input belongs to the innermost of them and the windows behind it wait: a caller that
  // must not act behind a modal loop (or free what one is still using) reads it.
  int ModalLevel() const { return modalLevel_; }
  // ShowModal, the drawn popup menus and the message boxes call these around their loops.
  void ModalStarted() { ++modalLevel_; }
  void ModalFinished();
  // Runs work at once when no modal loop runs; else once the last one has ended and the
  // handler that opened it has gone back to the message loop, in the order given. Work
  // that replaces what a waiting handler may hold (a session, a table, a chart's objects)
  // goes through here, so that the handler finds after its box what it had before it.
  void RunWhenNoModal(std::function<void()> work);

  // ---- Hints ----
  const std::string &Hint() const { return hint_; }
  // Sets the application's hint and raises OnHint when it changed.
  void SetHint(const std::string &hint);
  bool ShowHint = true;
  int HintPause = 500;
  int HintHidePause = 2500;
  TColor HintColor = clInfoBk;
  void CancelHint();
  // The hint window while a hint is shown, else null.
  THintWindow *HintWindow() const;
  TControl *HintControl() const { return hintControl_; }
  // A mouse message reached the control at a screen point (the loop calls it).
  void HintMouseMessage(TControl *control, POINT screenPoint);
  // A control goes: no hint for it any more.
  void ForgetControl(TControl *control);

  // ---- Exceptions ----
  // Call from a catch block: OnException, or a message box with the exception's text.
  void HandleException(TObject *sender);
  void ShowException(const std::exception *e);

  // MessageBox over the active form, with Title when caption is null.
  int MessageBox(const char *text, const char *caption, UINT flags);

  TMessageEvent OnMessage;
  TNotifyEvent OnHint;
  TIdleEvent OnIdle;
  TExceptionEvent OnException;

 private:
  friend class TCustomForm;
  void Idle();
  bool IsKeyMessage(MSG &msg);
  void HintTimer(UINT_PTR id);
  static LRESULT AppWindowProc(HWND, UINT, WPARAM, LPARAM);

  std::string title_;
  TIcon icon_;
  TCustomForm *mainForm_ = nullptr;
  bool terminated_ = false;
  HWND handle_ = nullptr;
  std::string hint_;
  TControl *hintControl_ = nullptr;
  THintWindow *hintWindow_ = nullptr;
  bool hintShown_ = false;
  int modalLevel_ = 0;
  std::deque<std::function<void()>> afterModal_;
  bool afterModalPosted_ = false;
  void RunAfterModal();
};

// The program-wide objects. Application and Screen act as pointers:
//   Application->Run();  new TForm(Application);
struct TApplicationRef {
  TApplication *operator->() const { return Get(); }
  operator TApplication *() const { return Get(); }
  static TApplication *Get();
};
inline constexpr TApplicationRef Application{};

namespace forms {

// Runs a nested message loop until *done (see platform::RunModalLoop); the oldest queued
// modal answer (QueueModalAnswer) runs inside it once the loop has started. Every modal
// loop of the library (forms, drawn menus, boxes) runs through here.
bool RunModalLoop(const volatile bool *done);
// The next modal loop is the system's own (a message box, a popup menu): as in the loops
// of Windows' own dialogs and menus, the application's OnMessage hook does not see its
// messages (a key typed into a box is the box's, not a hot key of the program's).
void NextModalLoopIsSystems();
// A function to run inside the next modal loop (a test answering a dialog).
void QueueModalAnswer(std::function<void()> answer);
size_t PendingModalAnswers();
void ClearModalAnswers();

}  // namespace forms
