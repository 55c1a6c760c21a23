// The alert windows as the main frame owns them (IAlertWindows): the fired-alert window
// TAlarmWin, made on first use and kept, hidden, until the frame closes. The program adds
// the factory to the frame's services before the frame is made:
//   FrameServices services = GetFrameServices();
//   AddAlertWindowServices(services);
//   SetFrameServices(services);
//
// GUI thread only.
#pragma once

#include "mainframe/AlertWindows.h"
#include "mainframe/FrameServices.h"

class TAlarmWin;

// The program-wide fired-alert window (null until first shown, and after CloseAll).
inline TAlarmWin *AlarmWin = nullptr;

class QuoteAlertWindows : public IAlertWindows {
 public:
  QuoteAlertWindows() = default;
  ~QuoteAlertWindows() override;
  QuoteAlertWindows(const QuoteAlertWindows &) = delete;
  QuoteAlertWindows &operator=(const QuoteAlertWindows &) = delete;

  void ShowFiredAlerts() override;
  bool RefreshAlarmWinIfVisible() override;
  void RefreshAlartfmIfVisible() override {}
  void CloseAll() override;
};

void AddAlertWindowServices(FrameServices &services);
