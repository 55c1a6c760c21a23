#include "tradepanel/StopDialog.h"

#include <cstdlib>
#include <memory>

#include "mainframe/MainFrame.h"
#include "trading/TradeEngine.h"
#include "tradepanel/TSetStopOrderDlg.h"
#include "tradepanel/TTradePanel.h"

void OpenStopDialog(TTradePanel &panel, const InvestorPosition_Lite &position) {
  std::unique_ptr<TSetStopOrderDlg> dialog(NewForm<TSetStopOrderDlg>(Application));
  TSetStopOrderDlg::Place place;
  place.helpAddress = panel.HelpAddress();
  if (TTradingEngine *engine = panel.Engine()) {
    place.investorFolder = engine->InvestorFolder();
    place.tradingDay = static_cast<unsigned>(std::strtoul(engine->TradeDate().c_str(), nullptr, 10));
    place.saved = [engine] { engine->ShowStopSaveState(); };
  }
  dialog->SetPlace(std::move(place));
  ActiveStopOrderDlg = dialog.get();
  dialog->SetPosition(position);
  const TradableContractTable &table = TradableContracts();
  for (int i = 0; i < table.count; ++i) {
    const STKPTR &stk = table.items[i].stk;
    if (stk.market == position.market && stk.index == position.index) {
      dialog->TickSize = table.items[i].priceTick;
      break;
    }
  }
  const bool wasModal = MFrame && MFrame->ModalDialogOpen();
  if (MFrame) MFrame->SetModalDialogOpen(true);
  dialog->ShowModal();
  if (MFrame) MFrame->SetModalDialogOpen(wasModal);
  dialog.reset();
  ActiveStopOrderDlg = nullptr;
}
