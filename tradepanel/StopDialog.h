// Opening the stop-loss/take-profit dialog on a position (the position list's 止损止盈
// button, its menu and its 止损止盈 column).
#pragma once

#include "mainframe/TradingRecords.h"

class TTradePanel;

// Shows TSetStopOrderDlg modally on the position (a record of the program-wide position
// list; the dialog keeps its contract, direction and hedge and finds the record again at
// each use) with the frame's modal-dialog flag and ActiveStopOrderDlg set while it is up.
// The price tick is that of the tradable entry with the position's instrument. Returns when
// the dialog has closed and is gone.
void OpenStopDialog(TTradePanel &panel, const InvestorPosition_Lite &position);
