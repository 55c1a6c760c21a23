#include "quoteviews/AlertWindowsPart.h"

#include <memory>

#include "quoteviews/TAlarmWin.h"

QuoteAlertWindows::~QuoteAlertWindows() { CloseAll(); }

void QuoteAlertWindows::ShowFiredAlerts() {
  if (AlarmWin == nullptr) {
    AlarmWin = NewForm<TAlarmWin>(Application);
  } else {
    AlarmWin->RefreshList();
  }
  AlarmWin->Show();
  RefreshAlartfmIfVisible();
}

bool QuoteAlertWindows::RefreshAlarmWinIfVisible() {
  if (AlarmWin == nullptr || !AlarmWin->Visible()) return false;
  AlarmWin->RefreshList();
  return true;
}

void QuoteAlertWindows::CloseAll() {
  delete AlarmWin;
  AlarmWin = nullptr;
}

void AddAlertWindowServices(FrameServices &services) {
  services.alertWindows = [](IMainFrame &) -> std::unique_ptr<IAlertWindows> {
    return std::make_unique<QuoteAlertWindows>();
  };
}
