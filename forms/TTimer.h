// TTimer: runs OnTimer every Interval milliseconds on the GUI thread while Enabled and
// Interval is not 0 (from its making on: 1,000 ms, enabled), through a platform timer of a
// hidden window, so it follows the platform clock (a test clock advances it). OnTimer may
// be assigned, replaced or cleared at any time.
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
  // Starts the platform timer anew (a full Interval from now), or stops it.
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
