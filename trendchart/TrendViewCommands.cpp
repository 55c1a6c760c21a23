// The frame's menu and tool-bar commands as the trend view answers them.
#include "pages/TMVCmdBox.h"
#include "platform/Window.h"
#include "trendchart/TRendForm.h"

void TRendForm::RunMenuCommand(ViewMenuCommand command, int) {
  switch (command) {
    case ViewMenuCommand::RefreshData:
      RefreshData();
      break;
    case ViewMenuCommand::InfoWindow:
      N5Click(nullptr);
      break;
    default:
      break;
  }
}

void TRendForm::N5Click(TObject *sender) {
  const int width = ChartRect.right - ChartRect.left;
  TDrawView::N5Click(sender);
  EraseTrendCrossHair();
  const RECT r = ComputeChartRect();
  if (r.right - r.left != width) FormResize(this);
}

// ---------------------------------------------------------------------------------------
// The popup menu and clicks on the view's parts

void TRendForm::PopupMenu1Popup(TObject *sender) {
  TDrawView::PopupMenu1Popup(sender);
  const int32_t mode = Mode();
  H1->Visible = mode == TREND_MODE_MINUTES;
  auto *tickItem = dynamic_cast<TMenuItem *>(FindComponent("Tickfm"));
  auto *minuteItem = dynamic_cast<TMenuItem *>(FindComponent("Minfm"));
  const bool lists = (mode & (TREND_MODE_DETAILS | TREND_MODE_DISTRIBUTION)) != 0;
  // The base hides the tick chart for an index; the trend view only narrows that further.
  if (tickItem != nullptr) tickItem->Visible = tickItem->Visible && (lists || !TickMode());
  if (minuteItem != nullptr) minuteItem->Visible = lists || TickMode();
  // The trade details and the distribution are not made for a category without ticks.
  const bool flagged = FlaggedCategory();
  Detailfm->Visible = !flagged;
  Barfm->Visible = !flagged;
}

void TRendForm::PartMouseDown(TObject *, TMouseButton button, TShiftState, int, int) {
  MakeActive();
  if (button != mbRight) return;
  POINT p{0, 0};
  GetCursorPos(&p);
  PopupMenu1->Popup(p.x, p.y);
}
