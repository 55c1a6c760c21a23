#include "quoteviews/AlertWindowsPart.h"

#include <memory>

#include "frame/FrameMenus.h"
#include "frame/MainFrame.h"
#include "quoteviews/TAlarmWin.h"
#include "quoteviews/TAlartfm.h"
#include "quoteviews/TSelStockDlg.h"

QuoteAlertWindows::~QuoteAlertWindows() { CloseAll(); }

void QuoteAlertWindows::ShowFiredAlerts() { ShowFiredAlertWindow(true); }

// An alert that fires brings its window up over whatever the trader works in (a message
// window, a dialog, a box, the board), which keeps the keys: Esc still closes the window
// the trader was reading, and keys typed meanwhile still go where they were aimed.
void QuoteAlertWindows::ShowFiredAlertsUnasked() { ShowFiredAlertWindow(false); }

void QuoteAlertWindows::ShowFiredAlertWindow(bool activate) {
  if (AlarmWin == nullptr) {
    AlarmWin = NewForm<TAlarmWin>(Application);
    AlarmWin->OnShowSettings = [this] {
      if (frame != nullptr && frame->Menus() != nullptr) {
        frame->Menus()->RunAlertSettings();
      } else {
        ShowAlertSettings();
      }
    };
  } else {
    AlarmWin->RefreshList();
  }
  // Shown in front of the other windows, also when it was shown already behind them.
  if (activate) {
    AlarmWin->Show();
    AlarmWin->BringToFront();
  } else {
    AlarmWin->ShowInactive();
  }
  if (Alartfm != nullptr) Alartfm->RefreshList();
}

void QuoteAlertWindows::RefreshAlartfmIfVisible() {
  if (Alartfm != nullptr && Alartfm->Visible()) Alartfm->RefreshList();
}

void QuoteAlertWindows::ShowAlertSettings() {
  if (Alartfm == nullptr) {
    // Owned by the application, so that only CloseAll deletes it.
    Alartfm = NewForm<TAlartfm>(Application);
    Alartfm->OnShowFiredAlerts = [this] { ShowFiredAlerts(); };
  } else {
    Alartfm->RefreshList();
  }
  Alartfm->ChooseInstrument = chooseInstrument;
  Alartfm->Show();
  Alartfm->BringToFront();
}

bool QuoteAlertWindows::RefreshAlarmWinIfVisible() {
  if (AlarmWin == nullptr || !AlarmWin->Visible()) return false;
  AlarmWin->RefreshList();
  return true;
}

void QuoteAlertWindows::CloseAll() {
  delete AlarmWin;
  AlarmWin = nullptr;
  delete Alartfm;
  Alartfm = nullptr;
}

void AddAlertWindowServices(FrameServices &services) {
  services.alertWindows = [](IMainFrame &frame) -> std::unique_ptr<IAlertWindows> {
    auto windows = std::make_unique<QuoteAlertWindows>();
    windows->frame = &frame;
    // "添加" picks its instrument in the second-instrument dialog.
    windows->chooseInstrument = ChooseAlertInstrument;
    return windows;
  };
}
