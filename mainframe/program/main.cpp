// norvon: the terminal program. Its entry is NorvonEntry (mainframe/ProgramEntry.h); the
// screen is a real one when there is a display. The parts that plug into the frame add
// their factories to the frame's services first.
#include "mainframe/ClientRight.h"
#include "mainframe/FrameMenuBar.h"
#include "mainframe/FrameServices.h"
#include "mainframe/ProgramEntry.h"
#include "pages/ChooseBlock.h"
#include "pages/PageServices.h"
#include "platform/ScreenBackend.h"
#include "quoteviews/AlertWindowsPart.h"
#include "quoteviews/MessageWindowsPart.h"
#include "quoteviews/TEdtBlk.h"
#include "quoteviews/TInteSort.h"
#include "quoteviews/TReport.h"
#include "quoteviews/TSmartKB.h"
#include "quoteviews/TTextForm.h"
#include "techchart/TTechForm.h"

namespace {

// The views' "add to block": the block dialog in choose mode over the user's blocks (the
// only ones whose members are saved).
int ChooseUserBlock(TComponent *owner) {
  auto *dialog = new TEdtBlk(owner, BLOCK_USER, BLOCK_USER, BlockDialogMode::Choose);
  const bool picked = dialog->ShowModal() == mrOk && dialog->BlockChosen();
  const int block = picked ? dialog->ChosenBlock() : -1;
  delete dialog;
  return block;
}

}  // namespace

int main() {
  platform::OpenScreen();
  FrameServices services = GetFrameServices();
  services.loginDialog = MakeClientRightLogin;
  services.tradingEngine = MakeTradingEngine;
  services.tradingPanel = MakeTradingPanel;
  services.menus = MakeFrameMenus;
  AddPageServices(services);
  AddReportServices(services);
  AddAlertWindowServices(services);
  AddMessageWindowServices(services);
  AddKeyboardWizardServices(services);
  RegisterTextFormView();
  RegisterInteSortView();
  if (services.openUrl) SetLinkOpener(services.openUrl);
  SetFrameServices(std::move(services));
  SetBlockChooser(ChooseUserBlock);
  RegisterTechChartView();
  NorvonEntry();
  DeleteChartToolTip();
  return 0;
}
