/*
 * Builds and runs the stay-on-top window that lists the fired alerts of the global alarm engine. A
 * refresh reads the engine's list and fills two things in step: the grid rows and rows_, which
 * holds for each grid row the market and code of its contract. A click on the chart button goes
 * back from the selected grid row through rows_ to a current handle and shows that contract's
 * trend chart. The window keeps no copy of the alerts themselves, so RefreshList must run again
 * after the engine's list changes. Closing only hides the form.
 */
#include "quoteviews/TAlarmWin.h"

#include <cstdio>
#include <string>

#include "datacore/TDataIO.h"
#include "datacore/TMarketData.h"
#include "datacore/TTradeTime.h"
#include "elib/PackTime.h"
#include "frame/FrameMenus.h"
#include "frame/MainFrame.h"
#include "frame/PageHost.h"
#include "frame/ViewCommands.h"
#include "frame/ViewRecords.h"
#include "pages/TMultiViewChild.h"
#include "platform/Gbk.h"

// One text is returned even when several bits are set, the first match in this order. For example,
// 0x30 (last deal and cumulative volume) gives the text of ALARM_HAND.
const char *AlarmReasonText(DWORD reasons) {
  if (reasons & ALARM_PRICE_UPPER) return "超过价格上限";
  if (reasons & ALARM_PRICE_LOWER) return "低于价格下限";
  if (reasons & ALARM_HAND) return "高出单笔上限";
  if (reasons & ALARM_VOLUME) return "成交量上限";
  if (reasons & ALARM_AMOUNT) return "金额/持仓上限";
  return "";
}

namespace {

std::string NameOf(const STKNAME &e) { return std::string(e.name, platform::GbkSafeLength(e.name, sizeof e.name)); }

// The last price of the instrument in shown units with its decimals ("" without a quote).
std::string PriceText(const STKPTR &stk, const STKNAME &e) {
  const TMarketData *m = TDataIO::Market(stk.market);
  // The index is checked against the market's count before it is used to read the quotes, so a
  // handle beyond the table yields an empty cell.
  if (m == nullptr || m->quotes == nullptr || stk.index >= static_cast<WORD>(m->count)) return std::string();
  // A divisor of 0 counts as 1, which avoids a division by zero. A last price of 12345 with
  // divisor 100 and 2 decimals is shown as 123.45.
  const double divisor = e.priceDivisor != 0 ? e.priceDivisor : 1;
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", static_cast<int>(e.decimals), m->quotes[stk.index].last / divisor);
  return text;
}

}  // namespace

TAlarmWin::TAlarmWin(TComponent *owner) : TForm(owner) {
  SetName("AlarmWin");
  SetCaption("预警系统");
  SetBorderStyle(bsSingle);
  SetBorderIcons(biSystemMenu);
  SetPosition(poScreenCenter);
  SetFormStyle(fsStayOnTop);

  StringGrid1 = new TXPStringGrid(this);
  StringGrid1->SetName("StringGrid1");
  StringGrid1->SetParent(this);
  StringGrid1->SetColCount(4);
  StringGrid1->SetFixedCols(0);
  StringGrid1->SetOptions(StringGrid1->Options() | goRowSelect);
  TCanvas *c = StringGrid1->Canvas();
  // Column widths are measured from sample texts in the grid's own font, plus a margin, so they
  // follow the font size.
  const char *samples[4] = {"商品代码", "0000-00-00 00:00", "00000.00", "超过价格上限"};
  const int margins[4] = {10, 30, 20, 10};
  int gridWidth = 0;
  for (int i = 0; i < 4; ++i) {
    const int w = c->TextWidth(samples[i]) + margins[i];
    StringGrid1->SetColWidths(i, w);
    gridWidth += w;
  }
  StringGrid1->SetDefaultRowHeight(c->TextHeight("商") + 4);
  const char *titles[4] = {"商品名称", "报警时间", "当前价格", "报警原因"};
  for (int i = 0; i < 4; ++i) StringGrid1->SetCells(i, 0, titles[i]);

  const int width = gridWidth + 100;
  SetClientWidth(width);
  SetClientHeight(300);
  StringGrid1->SetBounds(8, 8, width - 16, 200);

  Label1 = new TLabel(this);
  Label1->SetName("Label1");
  Label1->SetParent(this);
  Label1->SetCaption("提示: 已经报警过的项目，不会继续报警。\n          除非再次对其进行设置。");
  Label1->SetBounds(8, 216, width - 16, 32);

  struct ButtonDef {
    TXPButton **slot;
    const char *name;
    const char *caption;
    void (TAlarmWin::*click)(TObject *);
  };
  const ButtonDef buttons[] = {
      {&XPButton4, "XPButton4", "中止声音", &TAlarmWin::XPButton4Click},
      {&XPButton1, "XPButton1", "查看走势", &TAlarmWin::XPButton1Click},
      {&XPButton2, "XPButton2", "设置", &TAlarmWin::XPButton2Click},
      {&XPButton3, "XPButton3", "关闭", &TAlarmWin::XPButton3Click},
  };
  const int buttonWidth = 75, gap = 8;
  // The row of four buttons is right-aligned: 4 * 75 + 3 * 8 = 324 pixels, ending 8 pixels before
  // the right edge.
  int left = width - 8 - 4 * buttonWidth - 3 * gap;
  for (const ButtonDef &def : buttons) {
    auto *b = new TXPButton(this);
    b->SetName(def.name);
    b->SetParent(this);
    b->SetCaption(def.caption);
    b->SetBounds(left, 260, buttonWidth, 25);
    b->OnClick = Method(this, def.click);
    *def.slot = b;
    left += buttonWidth + gap;
  }
  OnClose = Method(this, &TAlarmWin::FormClose);
  RefreshList();
}

// Rebuilds grid and rows_ together from nothing. Grid row r belongs to rows_[r - 1], because row 0
// holds the titles; the click handler relies on this.
void TAlarmWin::RefreshList() {
  rows_.RemoveAll();
  StringGrid1->SetRowCount(1);
  int row = 1;
  // Walks backwards so that the alerts added last stand on top; the order is that of insertion,
  // not of firing. Without an engine it starts at -1 and the loop is skipped.
  for (int i = AlarmEngine != nullptr ? AlarmEngine->Count() - 1 : -1; i >= 0; --i) {
    const AlarmData &a = AlarmEngine->At(i);
    if (a.reasons == 0) continue;
    const HeldInstrument held = TAlarm::HeldOf(a);
    STKPTR stk;
    // When the contract can't be found, the row still appears with its time and reason, but name
    // and price stay blank.
    const STKNAME *e = held.Find(&stk) ? TDataIO::GetNameEntry(stk.Packed()) : nullptr;
    StringGrid1->SetRowCount(row + 1);
    for (int col = 0; col < 4; ++col) StringGrid1->SetCells(col, row, "");
    if (e != nullptr) {
      StringGrid1->SetCells(0, row, NameOf(*e));
      StringGrid1->SetCells(2, row, PriceText(stk, *e));
    }
    const PACKTIME t = TTradeTime::PackSystemTime(a.instrument.market, a.instrument.category, a.firedTime);
    char when[32];
    std::snprintf(when, sizeof when, "%04u-%02u-%02u %02u:%02u", PackTimeYear(t), PackTimeMonth(t), PackTimeDay(t),
                  PackTimeHour(t), PackTimeMinute(t));
    StringGrid1->SetCells(1, row, when);
    StringGrid1->SetCells(3, row, AlarmReasonText(a.reasons));
    rows_.Add(held);
    ++row;
  }
  // With nothing fired, one blank row is kept under the titles, since a fixed row needs an
  // ordinary row beside it. rows_ stays empty, so a click on that row does nothing.
  if (row == 1) {
    StringGrid1->SetRowCount(2);
    for (int col = 0; col < 4; ++col) StringGrid1->SetCells(col, 1, "");
  }
  StringGrid1->SetFixedRows(1);
  StringGrid1->Invalidate();
}

void TAlarmWin::XPButton1Click(TObject *) {
  // Another question of the program is open (this window came up over it when an alert
  // fired): the linked charts are not switched under it, whose answer may act on what
  // its chart shows. The window stays for a click once the question is answered.
  if (Application->ModalLevel() > 0) return;
  const int r = StringGrid1->Row();
  if (r < 1 || r - 1 >= rows_.GetSize()) return;
  STKPTR stk;
  // The contract is looked up at click time, as its index may have changed since the refresh. If
  // it is gone, the window stays open and no chart changes.
  if (!rows_.GetItems()[r - 1].Find(&stk)) return;
  VIEW_ATTR_12 attr;
  DefaultViewAttr(VIEW_TREND, &attr);
  attr.stk = stk;
  IPageHost *page = MFrame != nullptr ? MFrame->PageHost() : nullptr;
  if (page != nullptr) {
    page->ShowInLinkedViews(attr, page->ZoomedView() != nullptr);
    if (IView *chart = FindViewOfKind(page, VIEW_TREND, true)) {
      // The linked chart (the active one first) becomes the active view, zoomed when
      // another view is, in the mode the frame's "闪电图优先" asks for.
      if (IViewCommands *c = CommandsOf(chart)) c->MakeActive();
      ZoomFollow(page, chart);
      AlignTickMode(*MFrame, chart, false);
    } else if (IView *made = page->ReplaceView(page->ActiveView(), attr, false)) {
      AlignTickMode(*MFrame, made, true);
    }
  }
  Hide();
}

void TAlarmWin::XPButton2Click(TObject *) {
  // Hidden first, so that this stay-on-top window doesn't cover whatever the callback opens.
  Hide();
  if (OnShowSettings) OnShowSettings();
}

void TAlarmWin::XPButton3Click(TObject *) { Hide(); }

void TAlarmWin::XPButton4Click(TObject *) {
  // Drops only the queued sounds; the alerts keep their fired state and their rows here.
  if (AlarmEngine != nullptr) AlarmEngine->ClearSounds();
}

void TAlarmWin::FormClose(TObject *, TCloseAction &Action) { Action = caHide; }
