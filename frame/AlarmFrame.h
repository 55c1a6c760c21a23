// What the alert engine needs of the main frame and the alert windows when an alert fires:
// the two alert windows refreshed when they are showing, and messages posted to the main
// window. The main frame implements it (it owns the windows) and hands it to the engine
// at creation; without one the engine only marks and sounds its alerts.
//
// GUI thread only.
#pragma once

#include "platform/WinTypes.h"

// Messages the engine posts to the main window.
constexpr UINT WM_FRAME_SHOWALARMS = 2530;   // (0, 0): create or refresh and show the fired-alert window
constexpr UINT WM_FRAME_RESUBSCRIBE = 2626;  // (0, 0): rebuild the push subscription

class IAlarmFrame {
 public:
  // When the fired-alert window (TAlarmWin) exists and is visible: TAlarmWin::RefreshList,
  // and true. False (nothing done) otherwise.
  virtual bool RefreshAlarmWinIfVisible() = 0;
  // When the alert list window (TAlartfm) exists and is visible: TAlartfm::RefreshList.
  virtual void RefreshAlartfmIfVisible() = 0;
  // PostMessage to the main window.
  virtual void PostToMainWindow(UINT message, WPARAM wParam, LPARAM lParam) = 0;

 protected:
  ~IAlarmFrame() = default;
};
