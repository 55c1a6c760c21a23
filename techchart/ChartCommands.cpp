// The technical chart's remaining commands: the view-properties dialog, the formula
// manager, upside-down coordinates, the indicator of a menu item, the context menu, the
// hot-key captions, and the frame's commands that reach the active chart.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "datacore/TDataIO.h"
#include "datacore/TMarketData.h"
#include "datacore/TUtilData.h"
#include "formula/CNrIndex.h"
#include "formulaui/TIndexManagerDlg.h"
#include "frame/MainFrame.h"
#include "pages/TMultiViewMain.h"
#include "platform/Gbk.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "quoteviews/HotKeyText.h"
#include "techchart/ChartViewOptions.h"
#include "techchart/TTechForm.h"

namespace {

// Null until SetChartOptionsDialog supplies a dialog; while it is null, NPropertyClick returns at
// once.
ChartOptionsDialogFn g_optionsDialog = nullptr;

constexpr DWORD kTickListBottomUp = 0x01;
constexpr DWORD kInfoPanelLeft = 0x04;
// Stored with the sense turned round: a clear bit means Enter cycles, so a property word of zero
// has cycling on.
constexpr DWORD kEnterDoesNotCycle = 0x200;
// Length in bytes of the quote panel's field list. A shorter list ends at its first zero byte; a
// list of 26 fields has no terminator.
constexpr int kFieldListBytes = 26;

std::string DefUiFile() {
  char path[600];
  UserFilePath(path, sizeof path, "defui.ini");
  return path;
}

// Runs the item's own handler, so a command from the frame takes the same path as a click in the
// menu. A null item or one without a handler is skipped.
void ClickItem(TMenuItem *item) {
  if (item != nullptr && item->OnClick) item->OnClick(item);
}

template <typename Word, typename Bit>
void SetBit(Word &word, Bit bit, bool on) {
  // The bit is widened to Word before the complement, so the mask covers the whole word: for a
  // 32-bit word and bit 0x04 it is 0xFFFFFFFB and the other bits survive.
  word = on ? static_cast<Word>(word | bit) : static_cast<Word>(word & ~static_cast<Word>(bit));
}

}  // namespace

void SetChartOptionsDialog(ChartOptionsDialogFn dialog) { g_optionsDialog = dialog; }

// Dereferences the items unchecked, so they must exist before this runs. The lambdas capture this
// and must not be called after the form is gone. Items that share a handler are told apart by the
// sender passed on to it.
void TTechForm::BindCommandItems() {
  NProperty->OnClick = [this](TObject *s) { NPropertyClick(s); };
  N30->OnClick = [this](TObject *s) { N30Click(s); };
  N36->OnClick = [this](TObject *s) { N36Click(s); };
  N37->OnClick = [this](TObject *s) { N37Click(s); };
  N39->OnClick = [this](TObject *s) { N39Click(s); };
  for (TMenuItem *item : {N7, N8, N9, N10, N18, N19}) item->OnClick = [this](TObject *s) { N7Click(s); };
  for (TMenuItem *item : {N3, P2}) item->OnClick = [this](TObject *s) { N3Click(s); };
  R3->OnClick = [this](TObject *s) { R3Click(s); };
  F1->OnClick = [this](TObject *s) { F1Click(s); };
  for (TMenuItem *item : {EraseIdx, D2}) item->OnClick = [this](TObject *s) { EraseIdxClick(s); };
}

// ---------------------------------------------------------------------------------------
// The frame's commands on the active chart.

void TTechForm::SetExRights(int mode) {
  // Any mode other than forward or backward clicks N25.
  ClickItem(mode == kExRightsForward ? N27 : mode == kExRightsBackward ? N28 : N25);
}

// Looks at the head of the overlay list alone. Either out pointer may be null, and without
// overlays both targets are left untouched.
bool TTechForm::FirstOverlay(bool *hasFormula, int *mode) const {
  const COverlappedStock *o = chart.Overlays;
  if (o == nullptr) return false;
  if (hasFormula != nullptr) *hasFormula = o->formula != nullptr;
  if (mode != nullptr) *mode = o->mode;
  return true;
}

bool TTechForm::SubChartInverted() const { return ReverseSub != 0; }

// The ids are those UpdateHotKeyCaptions pairs with the same items (67 with N29, 72 with N30), so
// both tables must change together. Ids 70 and 71, paired there with N27 and N28, are ignored
// here; SetExRights reaches those items.
void TTechForm::ChartMenuCommand(int id) {
  switch (id) {
    case 67: ClickItem(N29); return;
    case 68: ClickItem(N20); return;
    case 69: ClickItem(NLine); return;
    // This command and the next call their handlers directly, so they do not depend on OnClick
    // being bound.
    case 72: N30Click(N30); return;
    case 73: N37Click(N37); return;
    default: return;
  }
}

// arg counts for OverlayAxis, ValueAxis, SpiralCalendar and LineToolCheck; the other commands
// ignore it. An axis number outside the tested values falls back to R1 or V1.
void TTechForm::RunMenuCommand(ViewMenuCommand command, int arg) {
  switch (command) {
    case ViewMenuCommand::RefreshData:
      RefreshData();
      return;
    case ViewMenuCommand::InfoWindow:
      N5Click(N5);
      return;
    case ViewMenuCommand::OverlayAxis:
      ClickItem(arg == 1 ? R2 : R1);
      return;
    case ViewMenuCommand::ValueAxis:
      ClickItem(arg == 2 ? L1 : arg == 1 ? P1 : V1);
      return;
    case ViewMenuCommand::InvertSubChart:
      // A toggle: sending the command twice restores the first state.
      N39Click(N39);
      return;
    case ViewMenuCommand::IndicatorParams:
      ClickItem(N3);
      return;
    case ViewMenuCommand::ReferenceLines:
      ClickItem(R3);
      return;
    case ViewMenuCommand::DeleteAllLines:
      DeleteAllLines();
      return;
    case ViewMenuCommand::SpiralCalendar:
      SpiralCalendarOn = arg != 0;
      PaintChart();
      RefreshChart();
      return;
    case ViewMenuCommand::LineToolCheck:
      // Sets the check mark without calling NLine's handler, so it reports the tool's state and
      // does not start the tool.
      NLine->SetChecked(arg != 0);
      return;
    case ViewMenuCommand::Columns:
      // The quote board's column dialog: nothing of the chart's.
      return;
  }
}

// ---------------------------------------------------------------------------------------
// Properties.

void TTechForm::NPropertyClick(TObject *) {
  // The dialog edits a copy of the settings in o. After OK the copy is compared with the current
  // state, and the costly steps (layout, reload, repaint) run just for values that differ. Cancel
  // returns before anything is written.
  if (g_optionsDialog == nullptr) return;
  ChartViewOptions o;
  o.stk = attributes.stk;
  const TMarketData *market = TDataIO::Market(attributes.stk.market);
  // When the store does not know the market, its kind comes from the view's data source instead.
  const int kind = market != nullptr ? market->Kind() : ViewChartData().MarketKind(attributes.stk.market);
  o.itemsDisabled = ViewChartData().IndexCategory(attributes.stk) && (kind == 1 || kind == 6);
  o.infoVisible = Panel1->Visible();
  o.infoLeft = Panel1->Align() == alLeft;
  const std::string ui = DefUiFile();
  const bool todayMinOnly = GetPrivateProfileInt("UI", "TodayMinOnly", 0, ui.c_str()) != 0;
  o.todayMinOnly = todayMinOnly;
  o.noAxis = (attributes.property & TTechChart::kNoValueAxis) != 0;
  o.axisRight = (attributes.property & TTechChart::kValueAxisRight) != 0;
  o.tickBottomUp = (attributes.property & kTickListBottomUp) != 0;
  o.enterCycles = (attributes.property & kEnterDoesNotCycle) == 0;
  for (int i = 0; i < kFieldListBytes && attributes.detail[i] != 0; ++i) o.items[i] = attributes.detail[i];

  IMainFrame *frame = page != nullptr ? &page->Frame() : MFrame;
  if (frame != nullptr) frame->SetModalDialogOpen(true);
  const bool ok = g_optionsDialog(this, &o);
  // Cleared before the result is tested, so that Cancel cannot leave the frame marked as modal.
  if (frame != nullptr) frame->SetModalDialogOpen(false);
  if (!ok) return;

  // The information panel: its side, then its visibility or the new layout.
  const bool wasLeft = Panel1->Align() == alLeft;
  Panel1->SetAlign(o.infoLeft ? alLeft : alRight);
  SetBit(attributes.property, kInfoPanelLeft, o.infoLeft);
  if (Panel1->Visible() != o.infoVisible) {
    // N5Click takes no target state, so it is called just when the wanted visibility differs from
    // the present one.
    N5Click(N5);
  } else if (wasLeft != o.infoLeft) {
    // The form's own size has not changed, so the stored rectangle is emptied and the resize
    // handler called by hand.
    chart.ChartRect = RECT{0, 0, 0, 0};
    TechFormResize(this);
  }
  // Minute bars of today only: a setting of the program; every chart reloads.
  if (o.todayMinOnly != todayMinOnly) {
    // Written before the message goes out, so a chart that reads the setting while reloading finds
    // the new value.
    WritePrivateProfileString("UI", "TodayMinOnly", o.todayMinOnly ? "1" : "0", ui.c_str());
    SendToFrame(WM_FRAME_TECHREFRESH, 0, 0);
  }
  // The value axis.
  const struct {
    DWORD bit;
    bool on;
  } axis[] = {{TTechChart::kNoValueAxis, o.noAxis}, {TTechChart::kValueAxisRight, o.axisRight}};
  // With neither bit set and axisRight chosen, the first entry already matches and is skipped, and
  // the second sets its bit and lays the chart out. If both differ, the layout runs twice.
  for (const auto &a : axis) {
    if (((attributes.property & a.bit) != 0) == a.on) continue;
    SetBit(attributes.property, a.bit, a.on);
    chart.ChartRect = RECT{0, 0, 0, 0};
    TechFormResize(this);
  }
  // The quote panel's fields.
  BYTE items[kFieldListBytes] = {};
  // Takes a fixed 26 bytes, so o.items must hold at least that many. The comparison covers the
  // bytes after the terminating zero too.
  std::memcpy(items, o.items, sizeof items);
  if (std::memcmp(items, attributes.detail, sizeof items) != 0) {
    std::memcpy(attributes.detail, items, sizeof items);
    MsgPagePaint(this);
  }
  // The tick list's direction.
  if (((attributes.property & kTickListBottomUp) != 0) != o.tickBottomUp) {
    SetBit(attributes.property, kTickListBottomUp, o.tickBottomUp);
    TickListScrolling = 0;
    FillTickList(true);
    // Invalidate alone would leave the painting to a later message; Update makes it happen now.
    StringGrid1->Invalidate();
    StringGrid1->Update();
  }
  SetBit(attributes.property, kEnterDoesNotCycle, !o.enterCycles);
}

// ---------------------------------------------------------------------------------------
// The formula manager and upside-down coordinates.

void TTechForm::N30Click(TObject *) {
  IMainFrame *frame = page != nullptr ? &page->Frame() : MFrame;
  // The two SetModalDialogOpen calls must stay paired around the manager: a return between them
  // would leave the frame in its modal state.
  if (frame != nullptr) frame->SetModalDialogOpen(true);
  // The store's lock is held while the manager is open: its background save waits.
  RunIndexManager(this);
  if (frame != nullptr) frame->SetModalDialogOpen(false);
}

// N37's check mark is itself the state of upside-down coordinates: N39Click and
// DrawCrossHairLabels read it from the item.
void TTechForm::N37Click(TObject *) {
  N37->SetChecked(!N37->Checked);
  PaintChart();
  RefreshChart();
}

// ReverseSub is the master value; the check mark just mirrors it.
void TTechForm::N36Click(TObject *) { N39->SetChecked(ReverseSub != 0); }

// ReverseSub shows an effect only while N37 is checked. Switching it on with N37 off therefore
// offers to enable N37, whose handler repaints; with N37 on the repaint is done here; switching it
// off with N37 off needs none.
void TTechForm::N39Click(TObject *) {
  ReverseSub = ReverseSub ? 0 : 1;
  N39->SetChecked(ReverseSub != 0);
  WriteChartSetting("ReverseSub", ReverseSub ? "1" : "0");
  if (!N37->Checked && N39->Checked) {
    if (MessageBox(HandleAllocated() ? Handle() : nullptr, "坐标反转尚未启用。是否现在启用？  ", "提示",
                   MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) == IDYES) {
      N37Click(N37);
    }
  } else if (N37->Checked) {
    PaintChart();
    RefreshChart();
  }
}

// ---------------------------------------------------------------------------------------
// Indicators from the menu and the context menu.

void TTechForm::RefreshIndex(TObject *Sender) {
  auto *item = dynamic_cast<TMenuItem *>(Sender);
  if (item == nullptr) return;
  // The caption carries the indicator's name, so rewording an item can change which indicator it
  // selects.
  chart.SetPaneIndicator(IndicatorNameOfCaption(item->Caption).c_str(), true);
}

bool TTechForm::FormulaSelected() const {
  const TTechChart &c = chart;
  const CNrIndex *main = c.PaneFormulas[0];
  if (main != nullptr && main->selected) return true;
  // The walk ends at the first overlay without a formula, not just at the end of the list.
  for (const COverlappedStock *o = c.Overlays; o != nullptr && o->formula != nullptr; o = o->next) {
    if (o->formula->selected) return true;
  }
  // The rest of pane 0's chain is searched only when there are no overlays; its head was tested
  // above in either case.
  if (c.Overlays == nullptr && main != nullptr) {
    for (const CNrIndex *f = main->next; f != nullptr; f = f->next) {
      if (f->selected) return true;
    }
  }
  const uint32_t panes = std::min<uint32_t>(attributes.paneCount, kMaxChartPanes);
  for (uint32_t i = 1; i < panes; ++i) {
    for (const CNrIndex *f = c.PaneFormulas[i]; f != nullptr; f = f->next) {
      if (f->selected) return true;
    }
  }
  return false;
}

void TTechForm::ShowContextMenu(int x, int y) {
  if (FormulaSelected()) {
    PopupMenu2->Popup(x, y);
  } else {
    TDrawView::ShowContextMenu(x, y);
  }
}

// ---------------------------------------------------------------------------------------
// Hot-key captions.

void TTechForm::UpdateHotKeyCaptions() {
  struct Row {
    TMenuItem *item;
    const char *format;
    int command;
  };
  // PeriodItems is not ordered by length, and its slots differ from the command numbers: slot 2 is
  // 任意分, slot 3 the 5-minute item, and slot 7 goes with command 10. Keep each item, text and
  // number together when editing.
  const Row rows[] = {
      {N29, "商品叠加      %s", 67}, {N20, "套利分析      %s", 68}, {NLine, "画线工具      %s", 69},
      {N37, "启用          %s", 73}, {N30, "指标管理      %s", 72}, {PeriodItems[7], "日线      %s", 10},
      {PeriodItems[8], "周线      %s", 11}, {PeriodItems[9], "月线      %s", 12}, {PeriodItems[10], "季线      %s", 13},
      {PeriodItems[11], "任意天    %s", 15}, {PeriodItems[0], "1分钟     %s", 2}, {PeriodItems[1], "3分钟     %s", 3},
      {PeriodItems[3], "5分钟     %s", 4}, {PeriodItems[4], "15分钟    %s", 5}, {PeriodItems[5], "30分钟    %s", 6},
      {PeriodItems[6], "60分钟    %s", 7}, {PeriodItems[12], "120分钟   %s", 8}, {PeriodItems[13], "240分钟   %s", 9},
      {PeriodItems[2], "任意分    %s", 14}, {N27, "前复权      %s", 70}, {N28, "后复权      %s", 71},
  };
  char key[48];
  char caption[96];
  for (const Row &r : rows) {
    // The table may name items that do not exist; those are passed over.
    if (r.item == nullptr) continue;
    CommandKeyText(r.command, key, sizeof key);
    // The key text replaces %s: if command 67 had the key text "F7", N29 would read "商品叠加
    // F7". An overlong caption is cut to fit the buffer.
    std::snprintf(caption, sizeof caption, r.format, key);
    r.item->Caption = caption;
  }
  TDrawView::UpdateHotKeyCaptions();
}
