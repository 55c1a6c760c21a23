// The program's parts, installed into the frame's services and the view factory: what the
// terminal runs with, shared by the program and by the tests that run the whole program.
#include "frame/FrameServices.h"
#include "mainframe/ClientRight.h"
#include "mainframe/FrameMenuBar.h"
#include "mainframe/FrameRouting.h"
#include "mainframe/HotkeyCommands.h"
#include "mainframe/ProgramEntry.h"
#include "mainframe/program/ProgramServices.h"
#include "pages/ChooseBlock.h"
#include "pages/PageServices.h"
#include "quoteviews/AlertWindowsPart.h"
#include "quoteviews/MessageWindowsPart.h"
#include "quoteviews/ReportDragDrop.h"
#include "quoteviews/BlockDialogActions.h"
#include "quoteviews/TInteSort.h"
#include "quoteviews/TInfoLinkDlg.h"
#include "quoteviews/TMsgForm.h"
#include "quoteviews/TReport.h"
#include "quoteviews/TSelStockDlg.h"
#include "quoteviews/TSmartKB.h"
#include "quoteviews/TTextForm.h"
#include "quoteviews/TZQNote.h"
#include "techchart/LineToolBox.h"
#include "techchart/TQuoteOptionDlg.h"
#include "techchart/TTechForm.h"
#include "trendchart/TRendForm.h"

namespace {

// The views' "add to block": the frame's block chooser (the one its "加入自选" command
// opens: the block dialog in choose mode over the user's blocks, the only ones whose
// members are saved) under the views' caption.
int ChooseUserBlock(TComponent *) {
  const BlockChooserFn &choose = BlockChooser();
  return MFrame != nullptr && choose ? choose(*MFrame, kChooseBlockCaption, kBlockDialogChoose) : -1;
}

// The chart's information mines open the program's information-mine window.
class ProgramInfoMineWindow : public IInfoMineWindow {
 public:
  void ShowContract(int kind, int record, const STKPTR &stk) override { ShowInfoMine(kind, record, stk); }
};

}  // namespace

void InstallProgramServices() {
  FrameServices services = GetFrameServices();
  services.loginDialog = MakeClientRightLogin;
  services.tradingEngine = MakeTradingEngine;
  services.tradingPanel = MakeTradingPanel;
  services.menus = MakeFrameMenus;
  services.lineToolBox = MakeLineToolBox;
  AddPageServices(services);
  AddReportServices(services);
  AddAlertWindowServices(services);
  AddMessageWindowServices(services);
  AddKeyboardWizardServices(services);
  AddInfoWindowServices(services);
  RegisterTextFormView();
  RegisterInteSortView();
  RegisterNewsView();
  RegisterNotesView();
  if (services.openUrl) SetLinkOpener(services.openUrl);
  SetFrameServices(std::move(services));
  SetBlockChooser(ChooseUserBlock);
  RegisterTechChartView();
  RegisterTrendChartView();
  // Instruments dropped on boards and charts are handed over through the boards' store.
  SetDropHandOff(&ReportDropStore());
  SecondInstrumentDialog() = HandToStockPicker;
  SecondInstrumentWindow() = StockPickerWindow;
  static ProgramInfoMineWindow infoMine;
  SetInfoMineWindow(&infoMine);
  SetChartOptionsDialog(&ShowChartViewOptions);
}

void ReleaseProgramServices() { DeleteChartToolTip(); }
