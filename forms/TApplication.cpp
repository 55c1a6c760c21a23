// TApplication: the message loop and what it does with each message, hints, exceptions,
// and the queue of answers that tests run inside modal loops.
#include "forms/TApplication.h"

#include <deque>
#include <map>
#include <mutex>

#include "forms/FormsInternal.h"
#include "forms/ScreenHandlers.h"
#include "forms/TClipboard.h"
#include "forms/THintWindow.h"
#include "forms/TScreen.h"
#include "platform/Message.h"
#include "platform/Menu.h"
#include "platform/MessageBox.h"
#include "platform/Threads.h"
#include "platform/Timer.h"

namespace {

constexpr UINT_PTR kHintShowTimer = 1;
constexpr UINT_PTR kHintHideTimer = 2;

struct ModalAnswers {
  std::mutex lock;
  std::deque<std::function<void()>> queued;
  std::map<WPARAM, std::function<void()>> posted;
  WPARAM nextId = 1;
};

ModalAnswers &Answers() {
  static auto *a = new ModalAnswers;
  return *a;
}

}  // namespace

TApplication *TApplicationRef::Get() {
  static TApplication *app = new TApplication;
  return app;
}

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() {
  delete hintWindow_;
  if (handle_ && IsWindow(handle_)) DestroyWindow(handle_);
}

LRESULT TApplication::AppWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  try {
    switch (msg) {
      case WM_TIMER:
        Application->HintTimer(wParam);
        return 0;
      case CM_RELEASE:
        // A form without window that released itself.
        delete reinterpret_cast<TCustomForm *>(lParam);
        return 0;
      case CM_RUNAFTERMODAL:
        Application->RunAfterModal();
        return 0;
      case CM_RUNMODALANSWER: {
        std::function<void()> answer;
        {
          ModalAnswers &a = Answers();
          std::lock_guard<std::mutex> lk(a.lock);
          auto it = a.posted.find(wParam);
          if (it == a.posted.end()) return 0;
          answer = std::move(it->second);
          a.posted.erase(it);
        }
        if (answer) answer();
        return 0;
      }
      default:
        break;
    }
  } catch (...) {
    forms::HandleException(nullptr);
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

HWND TApplication::Handle() {
  if (handle_ && IsWindow(handle_)) return handle_;
  static bool registered = false;
  if (!registered) {
    WNDCLASS wc{};
    wc.lpfnWndProc = AppWindowProc;
    wc.lpszClassName = "TApplication";
    RegisterClass(&wc);
    registered = true;
  }
  Initialize();
  handle_ = CreateWindowEx(0, "TApplication", title_.c_str(), WS_POPUP, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                           nullptr);
  return handle_;
}

void TApplication::Initialize() {
  thread_local bool installed = false;
  if (installed) return;
  installed = true;
  platform::SetMessageFilter([](MSG *m) {
    Application->DispatchTaken(*m);
    return true;
  });
  platform::SetMessageBoxHandler(forms::ShowMessageBoxForm);
  // The application's thread shows every box: one asked for on a worker thread is handed
  // to it, so that no other thread runs a box's loop over the library's forms.
  platform::SetMessageBoxThread(true);
  // A box that a scripted answer takes is modal to the program as the box shown on a
  // screen is: the thread's other windows are disabled and the modal level is raised.
  platform::SetMessageBoxScope([gui = GetCurrentThreadId()](bool open) {
    if (GetCurrentThreadId() != gui) return;  // a box of another thread holds no window of the program's
    thread_local std::vector<std::vector<HWND>> disabled;
    if (open) {
      disabled.push_back(forms::DisableThreadWindows(nullptr));
      Application->ModalStarted();
      return;
    }
    Application->ModalFinished();
    if (disabled.empty()) return;
    for (HWND h : disabled.back())
      if (IsWindow(h)) EnableWindow(h, TRUE);
    disabled.pop_back();
  });
  platform::SetPopupMenuHandler(forms::ShowDrawnPopupMenu);
  platform::SetEndMenuHandler(forms::EndDrawnPopupMenu);
  // Cut, copy and paste of the standard edits go to the platform clipboard.
  if (!forms::GetStdClipboard()) forms::SetStdClipboard(forms::PlatformStdClipboard());
}

// ---- Modal loops ----

void TApplication::ModalFinished() {
  if (modalLevel_ > 0) --modalLevel_;
  if (modalLevel_ == 0 && !afterModal_.empty() && !afterModalPosted_) {
    // Posted, not run here: the handler that opened the loop is still running.
    afterModalPosted_ = PostMessage(Handle(), CM_RUNAFTERMODAL, 0, 0) != FALSE;
  }
}

void TApplication::RunWhenNoModal(std::function<void()> work) {
  if (!work) return;
  if (modalLevel_ == 0 && afterModal_.empty()) {
    work();
    return;
  }
  afterModal_.push_back(std::move(work));
  if (modalLevel_ == 0 && !afterModalPosted_) afterModalPosted_ = PostMessage(Handle(), CM_RUNAFTERMODAL, 0, 0) != FALSE;
}

void TApplication::RunAfterModal() {
  afterModalPosted_ = false;
  // A loop opened since the notice was posted (a second box of the same handler) keeps
  // the work waiting; its end posts the notice again. Work that opens a loop of its own
  // leaves the rest for that loop's end.
  while (modalLevel_ == 0 && !afterModal_.empty()) {
    std::function<void()> work = std::move(afterModal_.front());
    afterModal_.pop_front();
    work();
  }
}

// ---- The loop ----

void TApplication::Run() {
  Initialize();
  terminated_ = false;
  if (mainForm_ && ShowMainForm) mainForm_->Show();
  while (!terminated_) HandleMessage();
}

void TApplication::Terminate() { PostQuitMessage(0); }

bool TApplication::ProcessMessage() {
  MSG msg;
  if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
  if (msg.message == WM_QUIT) {
    terminated_ = true;
    return true;
  }
  DispatchTaken(msg);
  return true;
}

void TApplication::ProcessMessages() {
  Initialize();
  while (ProcessMessage()) {
  }
}

void TApplication::HandleMessage() {
  if (ProcessMessage()) return;
  Idle();
  if (!terminated_) WaitMessage();
}

void TApplication::Idle() {
  IdleWork();
  bool done = true;
  try {
    Fire(OnIdle, this, done);
  } catch (...) {
    HandleException(this);
  }
}

void TApplication::IdleWork() {
  TControlCanvas::FreeDeviceContexts();
  for (int i = 0; i < Screen->FormCount(); ++i) Screen->Forms(i)->CheckMenuBar();
  // A hint stays only while its control is under the pointer: one that moved away from
  // it or was hidden gives way to what is under the pointer now.
  if (hintControl_) {
    POINT cursor;
    GetCursorPos(&cursor);
    TControl *under = FindDragTarget(cursor, true);
    if (under != hintControl_) HintMouseMessage(under, cursor);
  }
}

bool TApplication::IsKeyMessage(MSG &msg) {
  if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST) return false;
  TWinControl *c = nullptr;
  if (HWND capture = GetCapture()) c = FindControl(capture);
  for (HWND w = msg.hwnd; !c && w; w = GetParent(w)) c = FindControl(w);
  if (!c) return false;
  TMessage m{CN_BASE + msg.message, msg.wParam, msg.lParam, 0};
  c->Perform(m);
  if (m.Result == forms::kKeyUsedByHandler && (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN))
    TranslateMessage(&msg);
  if (m.Result) return true;
  msg.wParam = m.WParam;  // a handler may have changed the key
  return false;
}

void TApplication::DispatchTaken(MSG &msg) {
  try {
    bool handled = false;
    if (!forms::InSystemsModalLoop()) Fire(OnMessage, msg, handled);
    if (handled) return;
    if (forms::DrawnPopupTakes(msg)) return;
    // A button pressed while Alt is held: the Alt's release gives no form its menu.
    if (msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN || msg.message == WM_MBUTTONDOWN ||
        msg.message == WM_NCLBUTTONDOWN || msg.message == WM_NCRBUTTONDOWN)
      for (int i = 0; i < Screen->FormCount(); ++i) Screen->Forms(i)->altAlone_ = false;
    switch (msg.message) {
      case WM_MOUSEMOVE:
        HintMouseMessage(FindDragTarget(msg.pt, true), msg.pt);
        break;
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
      case WM_NCLBUTTONDOWN:
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
      case WM_MOUSEWHEEL:
        if (hintShown_ || HintWindow()) CancelHint();
        break;
      default:
        break;
    }
    if (IsKeyMessage(msg)) return;
    TranslateMessage(&msg);
    forms::PreprocessedKey &current = forms::CurrentPreprocessedKey();
    const forms::PreprocessedKey saved = current;
    const bool key = msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST;
    if (key) current = forms::PreprocessedKey{msg.hwnd, msg.message, msg.wParam};
    DispatchMessage(&msg);
    if (key) current = saved;
  } catch (...) {
    forms::CurrentPreprocessedKey() = forms::PreprocessedKey{};
    HandleException(this);
  }
}

// ---- Hints ----

void TApplication::SetHint(const std::string &hint) {
  if (hint_ == hint) return;
  hint_ = hint;
  Fire(OnHint, this);
}

THintWindow *TApplication::HintWindow() const { return hintShown_ ? hintWindow_ : nullptr; }

void TApplication::CancelHint() {
  if (handle_ && IsWindow(handle_)) {
    KillTimer(handle_, kHintShowTimer);
    KillTimer(handle_, kHintHideTimer);
  }
  if (hintShown_ && hintWindow_) hintWindow_->ReleaseHandle();
  hintShown_ = false;
}

void TApplication::ForgetControl(TControl *control) {
  if (hintControl_ != control) return;
  CancelHint();
  hintControl_ = nullptr;
  SetHint(std::string());
}

void TApplication::HintMouseMessage(TControl *control, POINT) {
  if (control == hintControl_) return;
  CancelHint();
  hintControl_ = control;
  SetHint(control ? GetLongHint(control->Hint()) : std::string());
  if (control && ShowHint && control->ShowHint() && !GetShortHint(control->Hint()).empty())
    SetTimer(Handle(), kHintShowTimer, static_cast<UINT>(HintPause), nullptr);
}

void TApplication::HintTimer(UINT_PTR id) {
  KillTimer(Handle(), id);
  if (id == kHintHideTimer) {
    CancelHint();
    return;
  }
  if (id != kHintShowTimer || !hintControl_) return;
  const std::string text = GetShortHint(hintControl_->Hint());
  if (text.empty()) return;
  if (!hintWindow_) hintWindow_ = new THintWindow(nullptr);
  hintWindow_->SetColor(HintColor);
  POINT cursor;
  GetCursorPos(&cursor);
  RECT r = hintWindow_->CalcHintRect(300, text);
  OffsetRect(&r, cursor.x, cursor.y + 20);
  hintWindow_->ActivateHint(r, text);
  hintShown_ = true;
  SetTimer(Handle(), kHintHideTimer, static_cast<UINT>(HintHidePause), nullptr);
}

// ---- Exceptions ----

void TApplication::HandleException(TObject *sender) {
  try {
    throw;
  } catch (const std::exception &e) {
    if (OnException)
      Fire(OnException, sender, &e);
    else
      ShowException(&e);
  } catch (...) {
    if (OnException)
      Fire(OnException, sender, static_cast<const std::exception *>(nullptr));
    else
      ShowException(nullptr);
  }
}

void TApplication::ShowException(const std::exception *e) {
  std::string text = e && e->what() && *e->what() ? e->what() : "程序内部错误。";
  if (text.back() != '.' && text.back() != '\n') text += ".";
  MessageBox(text.c_str(), nullptr, MB_OK | MB_ICONSTOP);
}

int TApplication::MessageBox(const char *text, const char *caption, UINT flags) {
  HWND owner = GetActiveWindow();
  if (!owner && mainForm_ && mainForm_->HandleAllocated()) owner = mainForm_->Handle();
  const std::string title = caption ? caption : (title_.empty() ? std::string("错误") : title_);
  return ::MessageBox(owner, text, title.c_str(), flags);
}

// ---- Modal answers ----

namespace forms {

namespace {
// Whether the next modal loop, and the innermost one running, is the system's own.
thread_local bool t_nextLoopIsSystems = false;
thread_local bool t_inSystemsLoop = false;
}  // namespace

void NextModalLoopIsSystems() { t_nextLoopIsSystems = true; }

bool InSystemsModalLoop() { return t_inSystemsLoop; }

bool RunModalLoop(const volatile bool *done) {
  const bool outerSystems = t_inSystemsLoop;
  t_inSystemsLoop = t_nextLoopIsSystems;
  t_nextLoopIsSystems = false;
  struct Restore {
    bool value;
    ~Restore() { t_inSystemsLoop = value; }
  } restore{outerSystems};
  WPARAM id = 0;
  {
    ModalAnswers &a = Answers();
    std::lock_guard<std::mutex> lk(a.lock);
    if (!a.queued.empty()) {
      id = a.nextId++;
      a.posted[id] = std::move(a.queued.front());
      a.queued.pop_front();
    }
  }
  if (id) PostMessage(Application->Handle(), CM_RUNMODALANSWER, id, 0);
  const bool ok = platform::RunModalLoop(done);
  if (id) {
    ModalAnswers &a = Answers();
    std::lock_guard<std::mutex> lk(a.lock);
    a.posted.erase(id);  // the loop ended before its answer ran: it belongs to no other loop
  }
  return ok;
}

void QueueModalAnswer(std::function<void()> answer) {
  ModalAnswers &a = Answers();
  std::lock_guard<std::mutex> lk(a.lock);
  a.queued.push_back(std::move(answer));
}

size_t PendingModalAnswers() {
  ModalAnswers &a = Answers();
  std::lock_guard<std::mutex> lk(a.lock);
  return a.queued.size();
}

void ClearModalAnswers() {
  ModalAnswers &a = Answers();
  std::lock_guard<std::mutex> lk(a.lock);
  a.queued.clear();
  a.posted.clear();
}

void HandleException(TObject *sender) { Application->HandleException(sender); }

void EnsureApplicationHooks() { Application->Initialize(); }

void ControlDestroying(TControl *control) { Application->ForgetControl(control); }

}  // namespace forms
