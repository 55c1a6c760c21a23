// The frame's single information windows outside the page: the information-mine window
// (TInfoLinkDlg) and the second-instrument dialog (TSelStockDlg). Their issue implements
// it; FrameServices makes it.
//
// GUI thread only.
#pragma once

#include "datacore/StockTypes.h"

class IInfoWindows {
 public:
  virtual ~IInfoWindows() = default;
  // Reply 40: when the information-mine window is visible and shows that instrument and
  // section, it rebuilds its list (TInfoLinkDlg::LoadList).
  virtual void BaseIndexArrived(const STKPTR &stk, int section) = 0;
  // Reply 41 of a section other than 1: when the window is visible, OnItemArrived.
  virtual void BaseTextArrived(const STKPTR &stk, int section) = 0;
  // WM_FRAME_STYLECHANGED colours: the window takes the colours when it exists.
  virtual void ApplyColors() = 0;
  // Reply 6: the second-instrument dialog, when it exists, refreshes with -1.
  virtual void RefreshSecondInstrument() = 0;
  // The market's name table was replaced a moment ago (TMarketData::ReplaceNameTable): the
  // information-mine window and the open instrument chooser follow their instruments into
  // the new table, found by the codes they had.
  virtual void FollowNameTable(int market) = 0;
};
