// The technical chart from the keyboard: Enter, Esc in its stages, paging through the
// browse list or the block, Home and End, scrolling, zooming, the cursor keys that move
// the pointer bar by bar, Delete of a line, overlay, formula or pane; the bar table and
// the indicator paging of the view command; and closing the chart.
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "datacore/ChartSearch.h"
#include "datacore/TDataIO.h"
#include "datacore/TMarketData.h"
#include "elib/EToolTip.h"
#include "formula/CNrIndex.h"
#include "formula/CNrIndexManager.h"
#include "pages/StkList.h"
#include "pages/TMultiViewMain.h"
#include "pages/ViewRoutines.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "techchart/ChartPaint.h"
#include "techchart/TTechForm.h"

namespace {

// Bit of attributes.options that ViewCommand sets when it opens the bar table and Esc clears.
constexpr int32_t kBarTableShown = 0x02;
// Bit of attributes.property: with it set, Enter toggles the cross hair instead of going to the
// quote board.
constexpr DWORD kEnterDoesNotCycle = 0x200;
constexpr int kMaxZoomLevel = kZoomLevels - 1;

bool Selected(const CNrIndex *f) { return f != nullptr && f->selected != 0; }

}  // namespace

// ---------------------------------------------------------------------------------------
// Key table.

void TTechForm::FormKeyDown(TObject *, WORD &Key, TShiftState Shift) {
  // The early return for other keys leaves Key as it is, while handled keys are set to 0 on the
  // way out.
  if (DrawGrid1->Visible()) {
    // The bar table keeps every key but Esc, which brings the chart back.
    if (Key != VK_ESCAPE) return;
    attributes.options &= ~kBarTableShown;
    DrawGrid1->SetVisible(false);
    // ViewCommand only ever raises the row count, so the table is shrunk here and sized again from
    // the bars at its next opening.
    DrawGrid1->SetRowCount(2);
    if (HandleAllocated()) ::SetFocus(Handle());
    PaintChart();
    RefreshChart();
    if (ViewCmdBox != nullptr && ViewCmdBox->m_hWnd != nullptr) ShowWindow(ViewCmdBox->m_hWnd, SW_SHOW);
    Key = 0;
    return;
  }
  // Scrolling and cursor keys wait while the mouse drags the chart or a pane border, and need a
  // non-empty axis.
  const bool free = !DragScrolling && SplitDragPane == 0 && chart.TimeAxisCount > 0;
  const bool modified = (Shift & (ssCtrl | ssShift)) != 0;
  switch (Key) {
    case VK_RETURN:
      EnterKey();
      break;
    case VK_ESCAPE:
      EscapeKey();
      break;
    case VK_PRIOR:
    case VK_NEXT:
      PageKey(Key == VK_NEXT);
      break;
    case VK_HOME:
    case VK_END:
      if (!CrossHairOn || !free) break;
      if (modified) {
        // 0 pins the chart to the oldest loaded bar; -1 is the automatic position that follows the
        // newest one.
        chart.FirstBar = Key == VK_HOME ? 0 : -1;
        PaintChart();
        RefreshChart();
      } else {
        CursorKey(Key, Shift);
      }
      break;
    case VK_LEFT:
    case VK_RIGHT:
      if (!free) break;
      if (modified) {
        ScrollKey(Key == VK_LEFT, Shift);
      } else {
        CursorKey(Key, Shift);
      }
      break;
    case VK_UP:
    case VK_DOWN: {
      const bool up = Key == VK_UP;
      // While the tick list takes the arrows they never zoom, not even when its selection is
      // already at the first or last row.
      if (TickListScrolling && Panel1->Visible()) {
        // The tick list's selected row one up or down.
        const int row = StringGrid1->Row() + (up ? -1 : 1);
        if (row >= 0 && row < StringGrid1->RowCount()) StringGrid1->SetRow(row);
      } else if (chart.TimeAxisCount > 0) {
        // Zooming in shows fewer bars, so nothing has to be loaded. Zooming out may need older
        // bars and goes through ZoomOutKey, which relies on the level being above 0 because it
        // decrements without a test.
        if (up && chart.ZoomLevel < static_cast<uint32_t>(kMaxZoomLevel)) {
          ++chart.ZoomLevel;
          PaintChart();
          RefreshChart();
        } else if (!up && chart.ZoomLevel > 0) {
          ZoomOutKey();
        }
      }
      break;
    }
    case VK_DELETE:
      DeleteKey();
      break;
    default:
      break;
  }
  // Each key that reaches the switch is consumed, including those without a case.
  Key = 0;
}

void TTechForm::FormKeyUp(TObject *, WORD &Key, TShiftState) {
  // Only a release that follows PageKey reloads; holding the key down merely steps through the
  // instruments.
  if (!DrawGrid1->Visible() && (Key == VK_PRIOR || Key == VK_NEXT) && pagingHeld) {
    pagingHeld = false;
    ReloadAfterPaging();
  }
  Key = 0;
}

void TTechForm::ChartKey(WORD key, TShiftState shift) {
  // FormKeyDown zeroes the key through its reference, so it is given a copy.
  WORD k = key;
  FormKeyDown(this, k, shift);
}

// ---------------------------------------------------------------------------------------
// Enter and Esc.

void TTechForm::EnterKey() {
  const bool free = !DragScrolling && SplitDragPane == 0 && chart.TimeAxisCount > 0;
  // The last known pointer position stands in when there is no window or the cursor cannot be
  // read; otherwise the screen position is converted to client coordinates.
  POINT p{PointerX, PointerY};
  if (HandleAllocated() && GetCursorPos(&p)) ::ScreenToClient(Handle(), &p);
  if (CrossHairOn && free && chart.DayOrLonger()) {
    // The day under the pointer opens as a minute chart in this view's place.
    const ChartValueArea va = ChartValueAreaOf(chart);
    // A point left of the value area counts as the first visible bar. With first 401, a pitch of 6
    // and a point 100 pixels from the left edge, the index is 401 + 16 = 417.
    const int64_t index =
        va.first + (p.x < va.left ? 0 : static_cast<int64_t>(std::trunc((p.x - va.left) / va.pitch)));
    if (index >= 0 && index < static_cast<int64_t>(chart.TimeAxisCount)) {
      if (page != nullptr && page->HandleAllocated()) {
        // The message carries the bar's time and this view. The cast to TMultiViewChild comes
        // first because that base may lie at another address than the form itself.
        PostMessage(page->Handle(), WM_PAGE_SETVIEWTYPE + 2, chart.TimeAxis[index],
                    reinterpret_cast<LPARAM>(static_cast<TMultiViewChild *>(this)));
      }
      return;
    }
  }
  // A pointer beyond the last bar also ends up here, as does a chart of less than a day per bar or
  // one without a cross hair.
  if ((attributes.property & kEnterDoesNotCycle) != 0) {
    if (free) ToggleCrossHairAt(MAKELPARAM(p.x, p.y));
    return;
  }
  RepfmClick(this);  // "报价画面": the quote board in this view's place
}

void TTechForm::HideInfoBox() {
  SwitchCrossHairOff();
  EraseCrossHairAndLabels();
  Panel2->SetVisible(false);
}

void TTechForm::EscapeKey() {
  // Each press undoes one stage and returns: the info box, then the spread, then the overlays, and
  // only then the page goes back.
  if (Panel2->Visible()) {
    HideInfoBox();
    if (HandleAllocated()) ::SetFocus(Handle());
    return;
  }
  // The spread is tested before plain overlays because it uses the overlay list too, and would
  // otherwise be taken for an ordinary overlay.
  if (chart.SpreadMode()) {
    chart.ClearOverlays();
    PaintChart();
    RefreshChart();
    PostToFrame(WM_FRAME_RESUBSCRIBE_PUSH, 0, 0);
    return;
  }
  if (chart.Overlays != nullptr) {
    chart.DropOverlaysKeepingPosition();
    PaintChart();
    RefreshChart();
    PostToFrame(WM_FRAME_RESUBSCRIBE_PUSH, 0, 0);
    return;
  }
  if (page != nullptr && page->HandleAllocated()) {
    // Posting lets this key handler finish before the page acts on the view.
    PostMessage(page->Handle(), WM_PAGE_BACK, 0, reinterpret_cast<LPARAM>(static_cast<TMultiViewChild *>(this)));
  }
}

// ---------------------------------------------------------------------------------------
// Paging through the instruments: the series is reloaded once, when the key is released.

void TTechForm::PageKey(bool next) {
  const STKPTR current = attributes.stk;
  STKPTR target = current;
  const STKLIST *list = StkListOf(BrowseList);
  // A place of -1 means there is no browse list or no step in it; the block and then the market
  // are tried instead.
  const int place = list != nullptr ? StepStkList(*list, BrowsePos, next) : -1;
  if (place >= 0) {
    BrowsePos = place;
    target = list->entries[BrowsePos];
  } else {
    target = next ? NextContractInBlock(static_cast<int>(attributes.blockNo), current)
                  : PrevContractInBlock(static_cast<int>(attributes.blockNo), current);
    // Getting the same instrument back counts as having no neighbour in the block. If the market
    // is unknown as well, the target stays the current instrument.
    if (target.SameAs(current)) {
      const TMarketData *market = TDataIO::Market(current.market);
      if (market != nullptr) target = next ? market->NextStock(current) : market->PrevStock(current);
    }
  }
  // Only the instrument, the order contract and the quote panel follow each key press. The bars
  // still belong to the previous instrument until ReloadAfterPaging runs.
  attributes.stk = target;
  pagingHeld = true;
  if (IsActiveView()) SetOrderContract(target);
  PaintQuotePanel();
  if (HandleAllocated()) ::SetFocus(Handle());
}

void TTechForm::ReloadAfterPaging() {
  // The instrument was already switched by PageKey, so everything here loads for the new one. The
  // formulas are recalculated after the bars they work on are loaded, and before the chart is
  // painted.
  chart.LoadWeights();
  chart.SubscribeSeries(0, true);
  chart.LoadBarSeries(true, true, 0);
  chart.LoadInfoMineIndex(true);
  chart.RecalculateFormulas(nullptr, false);
  PaintChart();
  RefreshChart();
  ResetTickList();
  MsgPagePaint(this);
  SendToFrame(WM_FRAME_LINKVIEWS, 0, FrameViewParam());
  PostToFrame(WM_FRAME_RESUBSCRIBE_PUSH, 0, 0);
}

// ---------------------------------------------------------------------------------------
// Scrolling and zooming.

void TTechForm::ScrollKey(bool left, TShiftState shift) {
  TTechChart &c = chart;
  // The automatic marker -1 must become a real index before a step is added to or taken from it.
  if (c.FirstBar == -1) c.FirstBar = c.AutomaticFirstBar();
  const int32_t page = c.PageBars();
  int32_t step;
  // Ctrl moves a page less five bars, which stay visible as overlap; Shift alone moves half a
  // page. For a page of 99 bars that is 94 or 49, and the step is at least 1.
  if ((shift & ssCtrl) != 0) {
    step = page <= 6 ? 1 : page - 5;
  } else {
    step = page <= 2 ? 1 : page / 2;
  }
  if (left) {
    if (step > c.FirstBar) {
      // Scrolling past the start asks for older bars first.
      c.LoadBarSeries(false, false, 1);
      c.RecalculateFormulas(nullptr, false);
    }
    // The axis is checked again after the load, since a first bar beyond its end cannot be stepped
    // back from and falls back to automatic.
    if (c.FirstBar >= static_cast<int32_t>(c.TimeAxisCount)) {
      c.FirstBar = -1;
    } else {
      c.FirstBar = std::max(c.FirstBar - step, 0);
    }
  } else {
    c.FirstBar += step;
    // Reaching the automatic position restores -1, so the view follows new bars again instead of
    // staying pinned.
    if (c.FirstBar >= c.AutomaticFirstBar()) c.FirstBar = -1;
  }
  PaintChart();
  RefreshChart();
}

void TTechForm::ZoomOutKey() {
  TTechChart &c = chart;
  --c.ZoomLevel;
  const double step = ZoomBarStep(static_cast<int>(c.ZoomLevel));
  // Bars that fit under the same 93 % rule as FirstVisibleBar. Going from level 16 to 15 makes the
  // step 4, so 640 pixels hold 148 bars; a shorter axis asks for older ones.
  const int64_t n = static_cast<int64_t>(std::trunc(std::max(c.UsableWidth(), 0) * 0.93 / step));
  if (n > static_cast<int64_t>(c.TimeAxisCount)) {
    c.LoadBarSeries(false, false, 1);
    c.RecalculateFormulas(nullptr, false);
  }
  // Uses the axis count after any load. With 500 bars and n = 148, a pinned first bar of 352 or
  // more already shows the end, so it becomes automatic.
  if (c.FirstBar != -1 && c.FirstBar >= std::max<int64_t>(static_cast<int64_t>(c.TimeAxisCount) - n, 0)) {
    c.FirstBar = -1;
  }
  PaintChart();
  RefreshChart();
}

// ---------------------------------------------------------------------------------------
// Cursor keys: the pointer moves to the cursor bar and the mouse handling does the rest.

void TTechForm::CursorKey(WORD key, TShiftState shift) {
  TTechChart &c = chart;
  const int32_t count = static_cast<int32_t>(c.TimeAxisCount);
  if (count == 0) return;
  const int32_t last = count - 1;
  const int32_t page = std::max(c.PageBars(), 1);
  const bool horizontal = key == VK_LEFT || key == VK_RIGHT;
  // Home and End are settled by the first branches below, so the value for keys other than Left
  // does not matter to them.
  const int direction = key == VK_LEFT ? -1 : 1;
  int32_t first = c.FirstVisibleBar();
  bool scrolled = false;
  int32_t bar = c.CursorBar;

  if (key == VK_HOME) {
    bar = first;
  } else if (key == VK_END) {
    // The last visible bar, or the last bar of the axis when the page reaches past it.
    bar = std::min(count, first + page) - 1;
  } else if (key == VK_LEFT && bar == 0) {
    return;
  } else if (key == VK_RIGHT && bar == last) {
    // With the automatic position there is nothing further to the right; a pinned chart returns to
    // it.
    if (c.FirstBar == -1) return;
    // Back to following the end; the cursor stays on the last bar.
    c.FirstBar = -1;
    scrolled = true;
  } else if (bar < 0 || bar < first || bar > first + page - 1) {
    // A cursor that is unset or scrolled out of view is first put on the last visible bar, without
    // a step.
    bar = std::min(first + page - 1, last);
  } else {
    bar += direction;
    if (bar < first) {
      c.FirstBar = bar;
      scrolled = true;
    } else if (bar > first + page - 1) {
      // Makes the cursor bar the last one of the page: bar 20 with a page of 10 gives a first bar
      // of 11.
      c.FirstBar = bar - page + 1;
      scrolled = true;
    }
  }
  // The scroll is painted before the point is worked out, because that uses the chart's value area
  // and pane range.
  if (scrolled) {
    PaintChart();
    RefreshChart();
  }
  bar = std::clamp(bar, 0, last);
  c.CursorBar = bar;

  // The point of the cursor bar: its column and, when it has a bar, its close.
  auto pointOf = [&](int32_t entry, int *x, int *y) {
    // The pointer's present height stays when the entry has no bar or the pane's range is empty.
    const ChartValueArea va = ChartValueAreaOf(c);
    *x = va.X(entry);
    *y = PointerY;
    double value = 0;
    bool has = false;
    const uint32_t time = c.TimeAxis[entry];
    // An axis entry is not a bar index, so the bar is looked up by time. In a spread the overlay's
    // bars give the index, and the height comes from the main formula's first output.
    if (c.SpreadMode()) {
      int n = 0;
      const BarRecord *theirs = c.Overlays->agent >= 0 ? ViewChartData().Bars(c.Overlays->agent, &n) : nullptr;
      const int i = theirs != nullptr ? FindBarByTime(theirs, n, time) : -1;
      CNrIndexVariable *output = c.PaneFormulas[0] != nullptr ? c.PaneFormulas[0]->VariableAt(0) : nullptr;
      if (i >= 0 && output != nullptr) {
        value = output->ValueAt(static_cast<uint32_t>(i));
        has = true;
      }
    } else {
      const int i = FindBarByTime(c.Bars, static_cast<int>(c.BarCount), time);
      if (i >= 0) {
        const STKNAME *e = c.MainInstrument;
        // Brings the stored close to the scale of the pane; a missing name entry or a zero divisor
        // counts as 1.
        value = c.Bars[i].close / (e != nullptr && e->priceDivisor != 0 ? static_cast<double>(e->priceDivisor) : 1.0);
        has = true;
      }
    }
    // The minimum lies 3 pixels above the pane's bottom and the maximum 17 below its top. For a
    // pane from 18 to 258 with range 100 to 200, a value of 150 gives y = 255 - 110 = 145.
    const RECT &p = c.PaneRects[0];
    const double min = c.PaneRanges[0].min, max = c.PaneRanges[0].max;
    if (has && max > min) {
      *y = p.bottom - 3 - static_cast<int>(std::trunc((value - min) * (p.bottom - 3 - p.top - 17) / (max - min)));
    }
  };
  int x = 0, y = 0;
  pointOf(bar, &x, &y);

  // Several bars share a pixel column at the narrowest zoom levels: step the pointer.
  if (horizontal && !scrolled && x == PointerX) {
    // The bar is taken from the neighbouring pixel: with a pitch of 0.5, one pixel covers two
    // bars. Should that pixel still give the same bar, the index moves by one so that the key has
    // an effect.
    const ChartValueArea va = ChartValueAreaOf(c);
    const int nx = x + direction;
    int64_t entry = va.first + (nx < va.left ? 0 : static_cast<int64_t>(std::trunc((nx - va.left) / va.pitch)));
    entry = std::min<int64_t>(entry, last);
    if (entry == bar) entry = std::clamp<int64_t>(entry + direction, 0, last);
    bar = static_cast<int32_t>(entry);
    c.CursorBar = bar;
    pointOf(bar, &x, &y);
  }

  // Left and Right switch the cross hair on at the new point if it was off.
  if (horizontal && !CrossHairOn) ToggleCrossHairAt(MAKELPARAM(x, y));
  // The new position is handed over as a point, not an index: CursorBar is -1 when the mouse
  // handling starts.
  c.CursorBar = -1;
  RunPointerMove(x, y, shift);
  if (!horizontal && !CrossHairOn) ToggleCrossHairAt(MAKELPARAM(x, y));
}

void TTechForm::RunPointerMove(int x, int y, TShiftState shift) {
  // The real cursor moves along, which needs screen coordinates. The handler is then called
  // directly with client coordinates, so it does not wait for a mouse message.
  if (HandleAllocated()) {
    POINT screen{x, y};
    ::ClientToScreen(Handle(), &screen);
    SetCursorPos(screen.x, screen.y);
  }
  FormMouseMove(this, shift, x, y);
}

// ---------------------------------------------------------------------------------------
// Delete.

void TTechForm::DeleteKey() {
  // The targets are tried in a fixed order and the first match ends the command, so one press
  // removes at most one thing.
  TTechChart &c = chart;
  // 1. The drawn line under the hand or drag cursor.
  if (c.CursorIndex == 3 || c.CursorIndex == 6) {
    int32_t part = -1;
    // A negative index means no line was hit, and the search goes on with the overlays.
    const int i = DrawnLines.HitTest(POINT{PointerX, PointerY}, &part);
    if (i >= 0) {
      DrawnLines.RemoveAt(static_cast<uint32_t>(i));
      LineCount = DrawnLines.LineCount;
      // Line indices end at LineCount - 1, so this value refers to no line.
      DrawnLines.EditLine = DrawnLines.LineCount;
      SaveDrawnLines();
      DrawState = 0;
      c.CursorIndex = 0;
      ::SetCursor(Cursors[0]);
      RefreshChart();
      return;
    }
  }
  auto repaint = [this] {
    PaintChart();
    RefreshChart();
  };
  // 2. A selected overlay.
  if (c.Overlays != nullptr && !c.SpreadMode() && c.RemoveSelectedOverlay()) {
    repaint();
    return;
  }
  CNrIndex *main = c.PaneFormulas[0];
  // 3. The spread itself.
  if (c.SpreadMode() && Selected(main)) {
    c.ClearOverlays();
    PostToFrame(WM_FRAME_RESUBSCRIBE_PUSH, 0, 0);
    repaint();
    return;
  }
  // 4. The main formula stays.
  if (!c.SpreadMode() && Selected(main)) return;
  // 5. A formula chained on the main one.
  if (c.RemoveSelectedChained(0)) {
    repaint();
    return;
  }
  // 6. A sub-pane's chained formula, or the sub-pane itself.
  const uint32_t panes = std::min<uint32_t>(attributes.paneCount, kMaxChartPanes);
  // Pane 0 has been dealt with above. In each sub-pane a selected chained formula goes first; only
  // a selection of the pane's first formula removes the whole pane, after a question.
  for (uint32_t i = 1; i < panes; ++i) {
    if (c.RemoveSelectedChained(i)) {
      repaint();
      return;
    }
    if (!Selected(c.PaneFormulas[i])) continue;
    if (MessageBox(HandleAllocated() ? Handle() : nullptr, "删除副图？  ", "确认",
                   MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) != IDYES) {
      return;
    }
    // The lines are removed while the index still names this pane; after RemovePane it would
    // belong to the pane below.
    RemovePaneLines(i);
    c.RemovePane(i);
    // The lines of the later panes move up with their panes, so that they are saved under
    // the formula they were drawn on.
    for (uint32_t k = 0; k < DrawnLines.LineCount; ++k) {
      // Removing pane 1 of four turns the lines of panes 2 and 3 into lines of panes 1 and 2.
      if (DrawnLines.Lines[k]->context.pane > i) --DrawnLines.Lines[k]->context.pane;
    }
    LineCount = DrawnLines.LineCount;
    SaveDrawnLines();
    // The items stand in order of pane count, so the one at count - 1 is checked to match the
    // panes now left.
    TMenuItem *paneItems[6] = {N7, N8, N9, N10, N18, N19};
    paneItems[std::clamp<int>(static_cast<int>(attributes.paneCount), 1, 6) - 1]->SetChecked(true);
    repaint();
    return;
  }
}

// ---------------------------------------------------------------------------------------
// The view command and the indicator paging.

void TTechForm::ViewCommand(int code) {
  switch (code) {
    case 28:
    case 29: {
      if (Panel2->Visible()) HideInfoBox();
      attributes.options |= kBarTableShown;
      // One row more than there are bars: 500 bars need 501 rows, and the selection below goes to
      // row 500.
      if (DrawGrid1->RowCount() < static_cast<int>(chart.BarCount) + 1) {
        DrawGrid1->SetRowCount(static_cast<int>(chart.BarCount) + 1);
      }
      DrawGrid1->SetVisible(true);
      DrawGrid1->SetRow(DrawGrid1->RowCount() - 1);
      DrawGrid1->Invalidate();
      // The grid takes the focus so that keys reach it; Esc in FormKeyDown hands it back and shows
      // the command box again.
      if (DrawGrid1->HandleAllocated()) DrawGrid1->SetFocus();
      if (ViewCmdBox != nullptr && ViewCmdBox->m_hWnd != nullptr) ShowWindow(ViewCmdBox->m_hWnd, SW_HIDE);
      return;
    }
    case 77:
    case 78:
      PreviousPaneIndicator();
      return;
    case 79:
    case 80:
      NextPaneIndicator();
      return;
    default:
      return;
  }
}

namespace {

// The sub-pane formulas of the store in group and formula order (main-pane formulas and
// overlays left out).
std::vector<const CNrIndex *> SubPaneCandidates() {
  // The pointers belong to the store, so the list is built anew for each command and not kept.
  std::vector<const CNrIndex *> out;
  const int n = FormulaStore.FormulaCount();
  for (int i = 0; i < n; ++i) {
    const CNrIndex *f = FormulaStore.FormulaAt(i);
    if (f == nullptr) continue;
    const uint32_t kind = f->flags & kNrPaneKindMask;
    if (kind != 1 && kind != 2) out.push_back(f);
  }
  return out;
}

}  // namespace

void TTechForm::PreviousPaneIndicator() {
  // A sub-pane is needed, and the current pane must be a valid index into PaneFormulas.
  if (attributes.paneCount < 2 || chart.CurrentPane >= kMaxChartPanes) return;
  const CNrIndex *current = chart.PaneFormulas[chart.CurrentPane];
  if (current == nullptr) return;
  const std::vector<const CNrIndex *> candidates = SubPaneCandidates();
  if (candidates.empty()) return;
  // The size of the list stands for "not found".
  size_t at = candidates.size();
  for (size_t i = 0; i < candidates.size() && at == candidates.size(); ++i) {
    if (strcasecmp(candidates[i]->name, current->name) == 0) at = i;
  }
  // Goes back one place and wraps from the first to the last; a formula that is not in the list
  // also gets the last. Of five candidates, index 3 leads to 2 and index 0 to 4.
  const CNrIndex *chosen = at == 0 || at == candidates.size() ? candidates.back() : candidates[at - 1];
  const std::string name = chosen->name;
  chart.SetPaneIndicator(name.c_str(), true);
}

void TTechForm::NextPaneIndicator() {
  if (attributes.paneCount < 2 || chart.CurrentPane >= kMaxChartPanes) return;
  const CNrIndex *current = chart.PaneFormulas[chart.CurrentPane];
  if (current == nullptr) return;
  const std::vector<const CNrIndex *> candidates = SubPaneCandidates();
  size_t at = candidates.size();
  for (size_t i = 0; i < candidates.size() && at == candidates.size(); ++i) {
    if (strcasecmp(candidates[i]->name, current->name) == 0) at = i;
  }
  // Unlike the previous command, this one does nothing when the current formula is not among the
  // candidates.
  if (at == candidates.size()) return;
  const CNrIndex *chosen = nullptr;
  // Entries with the current name, ignoring case, are passed over. The second loop wraps to the
  // start, and if no other name exists the pane stays as it is.
  for (size_t i = at + 1; i < candidates.size() && chosen == nullptr; ++i) {
    if (strcasecmp(candidates[i]->name, current->name) != 0) chosen = candidates[i];
  }
  for (size_t i = 0; i < candidates.size() && chosen == nullptr; ++i) {
    if (strcasecmp(candidates[i]->name, current->name) != 0) chosen = candidates[i];
  }
  if (chosen == nullptr) return;
  // The name is copied so that the call does not depend on the store's entry while it changes the
  // pane.
  const std::string name = chosen->name;
  chart.SetPaneIndicator(name.c_str(), true);
}

// ---------------------------------------------------------------------------------------
// Closing.

void TTechForm::FormClose(TObject *Sender, TCloseAction &Action) {
  if (SharedToolTip != nullptr) SharedToolTip->Hide();
  TipX = TipY = -1;
  // A split drag or rubber band confines the mouse; without this the pointer would stay confined
  // after the view has closed.
  if (SplitDragPane != 0 || RubberBanding) ClipCursorToRect(nullptr);
  TDrawView::FormClose(Sender, Action);
  // Overlays, the main agent, the pane formulas, the series, the axis and the records.
  chart.Close();
  // The lines are dropped from memory only; nothing is saved here, so the emptied list does not
  // replace the stored one.
  DrawnLines.Clear();
  LineCount = 0;
  LinesLoaded = false;  // no other chart's save reloads lines into a closed chart
  ReleaseBackBuffer(BackBuffer);
  // The page deletes the view after WM_CLOSE (a view never frees itself): the action the
  // base left stands.
}
