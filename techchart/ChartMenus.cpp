// The technical chart's context menu and the item commands behind it: preparing PopupMenu1
// (with the indicator submenus built from the formula store on every popup), the ex-rights
// mode, overlays and spread analysis through the instrument picker, the overlay and main
// scale modes and the drawing-tool switch.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "elib/ECriticalSection.h"
#include "formula/CNrIndex.h"
#include "formula/CNrIndexManager.h"
#include "formulaui/IndicatorMenu.h"
#include "frame/FrameMenus.h"
#include "frame/MainFrame.h"
#include "pages/TMultiViewMain.h"
#include "platform/Gbk.h"
#include "quoteviews/TSelStockDlg.h"
#include "techchart/TTechForm.h"

namespace {

// The picker's spread types (差价, 比价, 差价及比价) as the chart's spread kinds.
BYTE SpreadKindOfChoice(int choice) {
  switch (choice) {
    case 1: return kSpreadRatio;
    case 2: return kSpreadBoth;
    default: return kSpreadDifference;
  }
}

IFrameMenus *FrameMenusOf(TMultiViewMain *page) {
  IMainFrame *frame = page != nullptr ? &page->Frame() : MFrame;
  return frame != nullptr ? frame->Menus() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Preparing the menu.

void TTechForm::PopupMenu1Popup(TObject *) {
  // 1. The bar table has no use for the analysis and layout items.
  const bool table = DrawGrid1->Visible();
  Nanaly->Visible = !table;
  N6->Visible = !table;
  if (!table) {
    for (int i = 0; i < 14; ++i) PeriodItems[i]->SetChecked(i + 1 == attributes.period);
  }
  // 2. "删除指标" for a selected formula other than the main pane's own.
  EraseIdx->Visible = false;
  const uint32_t panes = std::min<uint32_t>(attributes.paneCount, kMaxChartPanes);
  bool found = false;
  for (uint32_t p = 0; p < panes && !found; ++p) {
    for (CNrIndex *f = chart.PaneFormulas[p]; f != nullptr && !found; f = f->next) {
      if (!f->selected) continue;
      found = true;
      EraseIdx->Visible = f != chart.PaneFormulas[0];
    }
  }
  // 3. Overlay coordinates only with overlaid instruments; percentages not for a spread.
  const COverlappedStock *first = chart.Overlays;
  const bool overlaid = first != nullptr && first->formula != nullptr;
  D1->Visible = overlaid;
  if (overlaid) {
    R1->SetChecked(first->mode != 0);
    R2->SetChecked(first->mode == 0);
  }
  P1->Visible = first == nullptr || first->formula != nullptr;
  // The price-volume distribution is the trend chart's: this chart's view command has
  // none, so its item is not offered here.
  Barfm->Visible = false;
  // 4.
  RebuildIndicatorMenus();
}

void TTechForm::RebuildIndicatorMenus() {
  int last = -1;
  for (int i = 0; i < Nanaly->Count(); ++i) {
    if (Nanaly->Items(i)->Caption == "-") last = i;
  }
  if (last < 0) return;
  while (Nanaly->Count() > last + 1) {
    TMenuItem *old = Nanaly->Items(Nanaly->Count() - 1);
    delete old;  // takes its items with it
  }
  AddIndicatorGroupMenus(Nanaly, [this](const std::string &name) { chart.SetPaneIndicator(name.c_str(), true); });
}

// ---------------------------------------------------------------------------------------
// The information panel.

void TTechForm::N5Click(TObject *Sender) {
  TDrawView::N5Click(Sender);
  const int panel = Panel1->Visible() ? Panel1->Width() : 0;
  const RECT &r = chart.ChartRect;
  if (r.right - r.left == ClientWidth() - panel) return;
  chart.ChartRect = ChartArea();
  for (RECT &pane : chart.PaneRects) {
    pane.left = chart.ChartRect.left;
    pane.right = chart.ChartRect.right;
  }
  FitBackBufferAndInfoBox();
  PaintChart();
}

// ---------------------------------------------------------------------------------------
// Ex-rights.

int TTechForm::MarkedExRightsMode() const {
  return N27->Checked ? kExRightsForward : N28->Checked ? kExRightsBackward : kExRightsNone;
}

void TTechForm::N25Click(TObject *Sender) {
  auto *item = dynamic_cast<TMenuItem *>(Sender);
  if (item == nullptr) return;
  const int before = MarkedExRightsMode();
  item->SetChecked(true);
  const int mode = MarkedExRightsMode();
  if (mode == before) return;
  chart.ExRightsMode = mode;
  chart.LoadBarSeries(false, false, 2);
  chart.RecalculateFormulas(nullptr, false);
  PaintChart();
  RefreshChart();
  FillInfoBox();
}

// ---------------------------------------------------------------------------------------
// Overlays and spread analysis.

void TTechForm::N29Click(TObject *) {
  if (ActiveStockPicker != nullptr) return;
  auto *picker = new TSelStockDlg(Application, kStockPickerAxis, attributes.stk.market);
  if (ShowStockPicker(picker)) chart.AddOverlay(picker->chosen, picker->AxisChoice() == 1, true);
  delete picker;
}

void TTechForm::N20Click(TObject *) {
  if (ActiveStockPicker != nullptr) return;
  auto *picker = new TSelStockDlg(Application, kStockPickerSpread, attributes.stk.market);
  if (ShowStockPicker(picker)) {
    chart.SetSpreadPartner(picker->chosen, picker->DataItemChoice(), SpreadKindOfChoice(picker->SpreadKind()), true);
  }
  delete picker;
}

void TTechForm::R1Click(TObject *Sender) {
  auto *item = dynamic_cast<TMenuItem *>(Sender);
  COverlappedStock *first = chart.Overlays;
  // A spread partner keeps its spread kind in the same byte: only overlays switch.
  if (item == nullptr || first == nullptr || first->formula == nullptr) return;
  const bool toAbsolute = item->Tag() == 1;
  if (toAbsolute != (first->mode != 0)) return;
  first->mode = toAbsolute ? 0 : 1;
  for (COverlappedStock *o = first->next; o != nullptr; o = o->next) o->mode = first->mode;
  PaintChart();
  RefreshChart();
}

// ---------------------------------------------------------------------------------------
// Scale and drawing tools.

void TTechForm::V1Click(TObject *Sender) {
  auto *item = dynamic_cast<TMenuItem *>(Sender);
  if (item == nullptr) return;
  const int mode = static_cast<int>(item->Tag());
  TMenuItem *own = mode == 2 ? L1 : mode == 1 ? P1 : V1;
  own->SetChecked(true);
  if (IFrameMenus *menus = FrameMenusOf(page)) menus->MarkValueAxis(mode);
  PaintChart();
  RefreshChart();
}

void TTechForm::NLineClick(TObject *) {
  if (IFrameMenus *menus = FrameMenusOf(page)) menus->ToggleLineButton();
}

// ---------------------------------------------------------------------------------------

void TTechForm::BindChartMenuItems() {
  // The indicator submenus follow the last "-" of "技术分析".
  Nanaly->Insert(Nanaly->IndexOf(EraseIdx), MakeMenuItem(this, "N38", "-"));
  Nanaly->Insert(Nanaly->IndexOf(N30), MakeMenuItem(this, "N40", "-"));
  Nanaly->Add(MakeMenuItem(this, "N15", "-"));
  for (TMenuItem *item : {N25, N27, N28}) item->OnClick = [this](TObject *s) { N25Click(s); };
  for (TMenuItem *item : {R1, R2}) item->OnClick = [this](TObject *s) { R1Click(s); };
  for (TMenuItem *item : {V1, P1, L1}) item->OnClick = [this](TObject *s) { V1Click(s); };
  N29->OnClick = [this](TObject *s) { N29Click(s); };
  N20->OnClick = [this](TObject *s) { N20Click(s); };
  NLine->OnClick = [this](TObject *s) { NLineClick(s); };
  // The chart prepares its items first, then whatever the view base prepares.
  TNotifyEvent base = PopupMenu1->OnPopup;
  PopupMenu1->OnPopup = [this, base](TObject *s) {
    PopupMenu1Popup(s);
    if (base) base(s);
  };

  DrawGrid1->SetDefaultColWidth(82);
  DrawGrid1->SetFixedCols(0);
  DrawGrid1->SetOptions(DrawGrid1->Options() | goRowSelect);
  DrawGrid1->SetDefaultDrawing(false);
  DrawGrid1->SetAlign(alClient);
  DrawGrid1->OnDrawCell = [this](TObject *s, int c, int r, const RECT &rect, TGridDrawState state) {
    DrawGrid1DrawCell(s, c, r, rect, state);
  };
  DrawGrid1->OnMouseDown = [this](TObject *s, TMouseButton b, TShiftState shift, int x, int y) {
    DrawGrid1MouseDown(s, b, shift, x, y);
  };
  // The right button's press opens the menu already: the release's context notice must
  // not reach the form and open it a second time.
  DrawGrid1->OnContextPopup = [](TObject *, POINT, bool &handled) { handled = true; };
}
