// The frame's menu handlers that the command dispatcher and the key routing run by name.
// The menus (TFrameMenus) carry them out; a frame with other menus (a stand-in) does only
// what needs no menu.
#include "frame/TradingPanel.h"
#include "mainframe/FrameMenuBar.h"
#include "mainframe/TMFrame.h"
#include "techchart/TQuoteOptionDlg.h"

namespace {

TFrameMenus *FrameMenusOf(TMFrame &frame) { return dynamic_cast<TFrameMenus *>(frame.Menus()); }

}  // namespace

void TMFrame::N55Click(TObject *Sender) {
  if (TFrameMenus *m = FrameMenusOf(*this)) m->N55Click(Sender);
}

void TMFrame::MenuItem95Click(TObject *Sender) {
  if (TFrameMenus *m = FrameMenusOf(*this)) m->MenuItem95Click(Sender);
}

void TMFrame::ToolButton23Click(TObject *) {
  if (TFrameMenus *m = FrameMenusOf(*this)) m->ToolButton23Click(GetKeyState(VK_SHIFT) < 0);
}

void TMFrame::ToolButton9Click(TObject *Sender) {
  if (TFrameMenus *m = FrameMenusOf(*this)) m->ToolButton9Click(Sender);
}

void TMFrame::ToolButton22Click(TObject *Sender) {
  if (TFrameMenus *m = FrameMenusOf(*this)) m->ToolButton22Click(Sender);
}

void TMFrame::MenuItem109Click(TObject *) { Close(); }

void TMFrame::S1Click(TObject *Sender) {
  if (TFrameMenus *m = FrameMenusOf(*this)) m->S1Click(Sender);
}

void TMFrame::Y1Click(TObject *Sender) {
  if (TFrameMenus *m = FrameMenusOf(*this)) m->Y1Click(Sender);
}

void TMFrame::OpenPageClick(TObject *Sender, int pageNumber) {
  TFrameMenus *m = FrameMenusOf(*this);
  if (!m) return;
  if (Sender) m->OpenPageClick(Sender);
  else m->OpenPage(pageNumber);
}

void TMFrame::N37Click(TObject *) {
  // The trading command: the "交易" button changes state and the panel follows it.
  if (ITradingPanel *panel = TradingPanel()) panel->ToggleTradeButton();
}

void TMFrame::OnTradeMinimizeClick(TObject *) {
  ITradingPanel *panel = TradingPanel();
  if (!panel) return;
  panel->SetTradeButtonDown(false);
  panel->FollowTradeButton();
}

// A quote board's "属性(&O)": the options dialog with only its board page.
int TMFrame::QuoteBoardOptions(const STKPTR &stk, int wheel) { return ShowQuoteBoardOptions(this, stk, wheel); }
