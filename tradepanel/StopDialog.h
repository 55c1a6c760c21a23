// The stop-loss/take-profit dialog as the position list opens it: shown modally for one
// position (kept by its contract, direction and hedge and found again at each use), with
// the price tick of the position's tradable entry. The dialog is made active while shown
// (ActiveStopOrderDlg) and destroyed when it closes; the caller marks the rows afterwards.
//
// GUI thread only.
#pragma once

#include "frame/TradingRecords.h"

class TTradePanel;

namespace tradepanel {

// True when the dialog closed itself because its position is no longer held.
bool OpenStopDialog(TTradePanel &panel, const InvestorPosition_Lite &position, double priceTick);

}  // namespace tradepanel
