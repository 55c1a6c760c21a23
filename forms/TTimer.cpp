// TTimer.
#include "forms/TTimer.h"

#include "forms/FormsInternal.h"
#include "platform/Timer.h"
#include "platform/Window.h"

// The defaults, enabled with an interval of 1000, make this call start the timer at once.
TTimer::TTimer(TComponent *AOwner) : TComponent(AOwner) { UpdateTimer(); }

TTimer::~TTimer() {
  BeginDestroy();
  if (window_ && IsWindow(window_)) DestroyWindow(window_);
}

LRESULT TTimer::TimerWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_TIMER) {
    // The pointer is null until UpdateTimer has stored it, after the window is made.
    auto *timer = reinterpret_cast<TTimer *>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    if (timer) {
      // An exception from OnTimer must not leave a window procedure, so it ends here.
      try {
        timer->Timer();
      } catch (...) {
        forms::HandleException(nullptr);
      }
    }
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

void TTimer::SetEnabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  UpdateTimer();
}

void TTimer::SetInterval(unsigned value) {
  if (interval_ == value) return;
  interval_ = value;
  UpdateTimer();
}

void TTimer::UpdateTimer() {
  // The running timer is stopped first, so a changed interval counts from now. When disabled, the
  // window is kept for the next start.
  if (window_ && running_) KillTimer(window_, 1);
  running_ = false;
  if (!enabled_ || interval_ == 0) return;
  if (!window_ || !IsWindow(window_)) {
    static bool registered = false;
    if (!registered) {
      WNDCLASS wc{};
      wc.lpfnWndProc = TimerWindowProc;
      wc.lpszClassName = "TTimerWindow";
      RegisterClass(&wc);
      registered = true;
    }
    forms::EnsureApplicationHooks();
    // A message-only window is never shown and serves just to receive WM_TIMER.
    window_ = CreateWindowEx(0, "TTimerWindow", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    SetWindowLongPtr(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  // If SetTimer fails, running_ stays false.
  running_ = SetTimer(window_, 1, interval_, nullptr) != 0;
}

void TTimer::Timer() { Fire(OnTimer, this); }
