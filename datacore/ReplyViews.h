// What the reply dispatcher reaches beyond the market store and the frame: the views of the
// page that asked for sorted data or a note, and the shared price series. The page and the
// price series install their implementations; with none installed those steps are skipped.
// GUI thread only.
#pragma once

#include "datacore/StockTypes.h"
#include "platform/WinTypes.h"

class IReplyViews {
 public:
  // The window of the view of the page whose view id is `viewId`, or null when no view has
  // it (the sorted-data file then goes to nobody).
  virtual HWND FindViewWindow(DWORD viewId) = 0;
  // The quote board (view kind 0x2001) whose view id is `viewId` redraws its fast-change
  // column (TReport::RedrawFastChangeColumn); nothing when there is none.
  virtual void RedrawFastChangeColumn(DWORD viewId) = 0;
  // Every notes view (view kind 0x2005) whose text is visible and whose awaited note record
  // names the file `fileName` (exact comparison) shows it (TZQNote::ShowNote with that
  // record).
  virtual void ShowArrivedNote(const char *fileName) = 0;

 protected:
  ~IReplyViews() = default;
};

class IReplySeries {
 public:
  // A quote snapshot changed the day record of an instrument: its price series take the new
  // day data.
  virtual void TakeDayData(const STKPTR &stk) = 0;

 protected:
  ~IReplySeries() = default;
};

void SetReplyViews(IReplyViews *views);
IReplyViews *GetReplyViews();
void SetReplySeries(IReplySeries *series);
IReplySeries *GetReplySeries();
