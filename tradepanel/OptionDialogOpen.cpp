// Opening the trade parameter dialog from the panel (navigation entry "参数设置" and the
// positions page's link), and what the panel does after it closes.
#include <cstring>
#include <memory>

#include "frame/MainFrame.h"
#include "platform/MessageBox.h"
#include "trading/TradeEngine.h"
#include "trading/TradeGateEntries.h"
#include "trading/TradeLog.h"
#include "trading/TradeParams.h"
#include "tradepanel/TOptionDlg.h"
#include "tradepanel/TSetPositionColDlg.h"
#include "tradepanel/TTradePanel.h"

void TTradePanel::OpenOptionDialog(int tab) {
  TradeParams &params = Params();
  const int simple = params.SimpleUI, keyboard = params.KeyboardOp, floating = params.FloatUI,
            quickDeal = params.QuickDeal;
  OptionDlgContext context;
  context.investorIni = InvestorFile("Consign.ini");
  context.hasPending = TradeGate.GetShortNameOfTradeSystem() && TradeGate.GetShortNameOfTradeSystem()(nullptr) == 1;
  context.mainWindow = Window();
  TTradingEngine *engine = host_.engine;
  context.instrumentCode = [engine](const CContractInfo &c) {
    char contract[9] = {};
    std::memcpy(contract, c.contract, 7);
    STKPTR stk;
    std::string code;
    return engine && engine->LookupInstrument(contract, &stk, &code) ? code : std::string();
  };
  context.openHelp = [this](const std::string &anchor) { return OpenHelpPage(anchor); };
  TCustomListView *const lists[3] = {XPListView1, XPListView2, XPListView3};
  context.openColumns = [this, lists] {
    std::unique_ptr<TSetPositionColDlg> columns(
        new TSetPositionColDlg(Application, lists, InvestorFile("Tradecol.ini")));
    columns->ShowModal();
  };
  std::unique_ptr<TOptionDlg> dialog(new TOptionDlg(Application, context));
  if (tab == 1) {
    dialog->XPTabControl1->SetTabIndex(1);
    dialog->XPTabControl1Change(nullptr);
  }
  if (host_.frame) host_.frame->SetModalDialogOpen(true);
  dialog->ShowModal();
  if (host_.frame) host_.frame->SetModalDialogOpen(false);
  dialog.reset();
  LogTradeParameters(params, params.ExpressOrder != 0);
  if (params.SimpleUI != simple) {
    orderEntry_->TakeOverLayout();
    Panel7Resize(nullptr);
  }
  // The eight buttons show or drop their key numbers: the block and every child repaint
  // (an invalidated parent that clips its children does not repaint them).
  if (params.KeyboardOp != keyboard && orderEntry_->OwnerDrawPanel1->HandleAllocated())
    RedrawWindow(orderEntry_->OwnerDrawPanel1->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
  const bool keyboardJustOn = params.KeyboardOp && (!keyboard || simple);
  if (!params.SimpleUI && keyboardJustOn && orderEntry_ && orderEntry_->CheckBox1->Checked()) {
    MessageBox(Window(),
               "您已同时启用“键盘下单”和“一键下单”。当下单区域激活时，按下“1”至“6”中任一按键委托将立即发出。  ",
               "警告", MB_OK | MB_ICONWARNING | MB_TOPMOST);
  }
  const bool floatChanged = params.FloatUI != floating;
  if (floatChanged) {
    // Flipped back: the float button flips it again, stores it and docks or floats.
    params.FloatUI = floating;
    OnTradeFloatClick(SpeedButton3);
  }
  if (floatChanged || params.QuickDeal != quickDeal) {
    ShowQuickDealBar(params.FloatUI && params.QuickDeal);
  }
  FocusClick();
}
