// The alert windows as the main frame owns them (IAlertWindows): the fired-alert window
// TAlarmWin and the alert list window TAlartfm, each made on first use and kept, hidden,
// until the frame closes. Each window's command for the other goes through here. The program adds
// the factory to the frame's services before the frame is made:
//   FrameServices services = GetFrameServices();
//   AddAlertWindowServices(services);
//   SetFrameServices(services);
//
// GUI thread only.
#pragma once

#include <functional>

#include "datacore/StockTypes.h"
#include "frame/AlertWindows.h"
#include "frame/FrameServices.h"

class IMainFrame;
class TAlarmWin;
class TAlartfm;

// The program-wide windows (null until first shown, and after CloseAll).
inline TAlarmWin *AlarmWin = nullptr;
inline TAlartfm *Alartfm = nullptr;

class QuoteAlertWindows : public IAlertWindows {
 public:
  QuoteAlertWindows() = default;
  ~QuoteAlertWindows() override;
  QuoteAlertWindows(const QuoteAlertWindows &) = delete;
  QuoteAlertWindows &operator=(const QuoteAlertWindows &) = delete;

  void ShowFiredAlerts() override;
  void ShowFiredAlertsUnasked() override;
  bool RefreshAlarmWinIfVisible() override;
  void RefreshAlartfmIfVisible() override;
  void ShowAlertSettings() override;
  void CloseAll() override;

  // The instrument chooser the list window's "添加" uses (see TAlartfm::ChooseInstrument);
  // the frame's factory (AddAlertWindowServices) sets the second-instrument dialog
  // (ChooseAlertInstrument).
  std::function<bool(STKPTR *chosen)> chooseInstrument;
  // The frame whose command "预警设置(&S)" the fired-alert window's "设置" runs; without one
  // "设置" shows the list window itself.
  IMainFrame *frame = nullptr;

 private:
  // The fired-alert window made or refreshed and shown in front, activated when `activate`.
  void ShowFiredAlertWindow(bool activate);
};

void AddAlertWindowServices(FrameServices &services);
