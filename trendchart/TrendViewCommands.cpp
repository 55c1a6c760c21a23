// The frame's menu and tool-bar commands as the trend view answers them.
#include "pages/TMVCmdBox.h"
#include "trendchart/TRendForm.h"

VIEW_ATTR_12 *TRendForm::LatestHistoryEntry(int16_t kind) {
  if (history == nullptr) return nullptr;
  for (int i = history->GetSize() - 1; i >= 0; --i) {
    if (history->GetItems()[i].kind == kind) return &history->GetItems()[i];
  }
  return nullptr;
}

HWND TRendForm::CommandStripWindow() { return ViewCmdBox != nullptr ? ViewCmdBox->m_hWnd : nullptr; }

void TRendForm::RunMenuCommand(ViewMenuCommand command, int) {
  switch (command) {
    case ViewMenuCommand::RefreshData:
      RefreshData();
      break;
    case ViewMenuCommand::InfoWindow:
      ToggleInfoPanel();
      break;
    case ViewMenuCommand::Print:
      Print();
      break;
    default:
      break;
  }
}

void TRendForm::ToggleInfoPanel() {
  const int width = ChartRect.right - ChartRect.left;
  Panel1->SetVisible(!Panel1->Visible());
  InfoPanelToggled();
  EraseTrendCrossHair();
  const RECT r = ComputeChartRect();
  if (r.right - r.left != width) FormResize(this);
}
