// The two alert windows the main frame creates, refreshes and deletes: the fired-alert
// window (TAlarmWin) and the alert settings window (TAlartfm). The alert engine itself is
// quoteviews/TAlarm.h; the frame hands the engine its IAlarmFrame, which ends here. The
// alert dialogs implement it; FrameServices makes it with the frame.
//
// GUI thread only.
#pragma once

class IAlertWindows {
 public:
  virtual ~IAlertWindows() = default;
  // The frame's command "预警列表(&L)" (and the settings window's "报警记录"): the fired-alert
  // window is created (no owner) or its list refreshed, and shown; the settings window,
  // when it exists, refreshes its list.
  virtual void ShowFiredAlerts() = 0;
  // WM_FRAME_SHOWALARMS, an alert fired: as ShowFiredAlerts, but the window comes to the
  // front without taking the keyboard from the window that has it.
  virtual void ShowFiredAlertsUnasked() { ShowFiredAlerts(); }
  // When the fired-alert window exists and is visible: RefreshList and true.
  virtual bool RefreshAlarmWinIfVisible() = 0;
  // When the settings window exists and is visible: RefreshList.
  virtual void RefreshAlartfmIfVisible() = 0;
  // The frame's command "预警设置(&S)": the settings window is created (the frame as owner)
  // or its list refreshed, and shown.
  virtual void ShowAlertSettings() = 0;
  // Closing: both windows are closed and deleted.
  virtual void CloseAll() = 0;
};
