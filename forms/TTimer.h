// TTimer: runs OnTimer every Interval milliseconds on the GUI thread while Enabled (and
// Interval is not 0 and OnTimer is set), through a platform timer of a hidden window, so
// it follows the platform clock (a test clock advances it).
#pragma once

#include "forms/TComponent.h"
#include "platform/WinTypes.h"

class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent *AOwner);
  ~TTimer() override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  unsigned Interval() const { return interval_; }
  void SetInterval(unsigned value);
  // Call after (re)assigning OnTimer so that a timer waiting for a handler starts.
  void UpdateTimer();
  // True while the platform timer runs.
  bool Running() const { return running_; }

  TNotifyEvent OnTimer;

 protected:
  virtual void Timer();

 private:
  static LRESULT TimerWindowProc(HWND, UINT, WPARAM, LPARAM);

  bool enabled_ = true;
  unsigned interval_ = 1000;
  HWND window_ = nullptr;
  bool running_ = false;
};
