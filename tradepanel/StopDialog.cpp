/*
 * Runs the stop-order dialog modally for one position, taking the investor folder, the trading day
 * and the action after saving from the panel's engine when it has one.
 */
#include "tradepanel/StopDialog.h"

#include <cstdlib>
#include <memory>

#include "trading/TradeEngine.h"
#include "tradepanel/TSetStopOrderDlg.h"
#include "tradepanel/TTradePanel.h"

namespace tradepanel {

bool OpenStopDialog(TTradePanel &panel, const InvestorPosition_Lite &position, double priceTick) {
  std::unique_ptr<TSetStopOrderDlg> dialog(NewForm<TSetStopOrderDlg>(Application));
  TSetStopOrderDlg::Place place;
  place.helpAddress = panel.HelpAddress();
  if (TTradingEngine *engine = panel.Engine()) {
    place.investorFolder = engine->InvestorFolder();
    place.tradingDay = [engine] {
      return static_cast<unsigned>(std::strtoul(engine->TradeDate().c_str(), nullptr, 10));
    };
    place.saved = [engine] { engine->ShowStopSaveState(); };
  }
  dialog->SetPlace(std::move(place));
  ActiveStopOrderDlg = dialog.get();
  dialog->SetPosition(position);
  dialog->TickSize = priceTick;
  dialog->ShowModal();
  // Asked before reset() destroys the form that holds the answer.
  const bool gone = dialog->PositionGone();
  dialog.reset();
  // Cleared so that no pointer to the destroyed form remains.
  ActiveStopOrderDlg = nullptr;
  return gone;
}

}  // namespace tradepanel
