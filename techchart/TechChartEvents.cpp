// What the technical chart's model does on the messages and notifications that reach its
// view: series data from the agents (2559), a period's parameters changed (2126), the
// frame's notifications (change of instrument, periodic refresh, data arrived).
#include <algorithm>

#include "formula/CNrIndex.h"
#include "techchart/TechChart.h"

// Both flags are consumed by PeriodicRefresh, which does the work RecalculateFormulas leaves out
// on an incremental pass. Any wParam other than 0 leaves them untouched, so a reload cannot cancel
// work still waiting.
void TTechChart::MarkPending(WPARAM wParam) {
  // A live notice leaves formulas for the periodic refresh; a reload keeps what is pending.
  if (wParam == 0) {
    IncrementalRecalcPending = 1;
    FullRecalcPending = 1;
  }
}

void TTechChart::OnSeriesData(WPARAM wParam, LPARAM lParam) {
  // Only 0 (live notice) and 100 (load complete) carry data to act on; other values are progress
  // figures and end here.
  if (wParam != 0 && wParam != 100) {
    host_.SetLoadProgress(static_cast<int>(wParam));
    return;
  }
  // A download's progress bar was drawn over the chart's title row: the loads that do not
  // paint the chart again take it away with the chart's picture.
  const bool progressShown = LoadProgress != 100;
  LoadProgress = 100;
  const int32_t agent = static_cast<int32_t>(lParam);
  const bool live = wParam == 0;
  // Tested first, so that a negative number cannot match an agent field that is itself negative
  // because no agent is attached.
  if (agent < 0) {
    if (progressShown) host_.RefreshChart();
  } else if (agent == base_.TradeAgent) {
    host_.QuotePanelPaint();
    if (progressShown) host_.RefreshChart();
  } else if (agent == MainAgent) {
    MarkPending(wParam);
    // The first bar whose bars or values may differ: a live notice copies from the last
    // stable bar and recalculates from two bars before the previous end.
    const uint32_t before = PaneFormulas[0] != nullptr ? std::min(BarCount, PaneFormulas[0]->barCount) : 0;
    // The earlier end was read before the load, which may change BarCount.
    uint32_t changed = 0;
    if (live) {
      LoadBarSeriesLive(&changed);
    } else {
      LoadBarSeries(false, false, 2);
    }
    RecalculateFormulas(&attributes.stk, live);
    if (live) {
      // Painting starts at the earlier of the two limits. With 500 bars before and changed = 499,
      // it starts at 498; with fewer than two bars before, it starts at 0.
      host_.PaintLiveBars(std::min(changed, before >= 2 ? before - 2 : 0));
    } else {
      host_.PaintChart();
      host_.RefreshChart();
    }
    host_.FillInfoBox();
  } else if (agent == base_.TickAgent || (base_.TickAgent < 0 && agent == base_.NntAgent)) {
    // The second agent serves the tick list only while there is no tick agent, so a notice from it
    // is not handled here when both exist.
    host_.TickListRefill(wParam == 100);
    if (progressShown) host_.RefreshChart();
    host_.DrawQuoteLine();
  } else {
    // Remaining agents, such as those of overlays, get a full reload even on a live notice. The
    // recalculation is then limited to formulas that depend on the changed instrument, and a live
    // one still leaves the sub-panes to the periodic refresh.
    MarkPending(wParam);
    LoadBarSeries(false, false, 2);
    const STKPTR changed = data_.AgentInstrument(agent);
    RecalculateFormulas(&changed, live);
    host_.PaintChart();
    host_.RefreshChart();
  }
}

void TTechChart::OnPeriodParams(LPARAM sender, LPARAM selfIdentity, LPARAM periodCode) {
  // A notice this view sent itself is ignored, as is any notice in spread mode. A period code of 0
  // addresses every period.
  if (SpreadMode() || sender == selfIdentity) return;
  if (periodCode != 0 && periodCode != attributes.period) return;
  for (uint32_t i = 0; i < attributes.paneCount && i < kMaxChartPanes; ++i) {
    if (PaneFormulas[i] == nullptr) continue;
    // Parameters are loaded before the calculation that reads them, and the calculation is a full
    // one because old values were made with the old parameters.
    PaneFormulas[i]->LoadParamValues(attributes.period);
    CalcMain(PaneFormulas[i], true, false);
  }
  for (COverlappedStock *o = Overlays; o != nullptr; o = o->next) {
    if (o->formula == nullptr) continue;
    o->formula->LoadParamValues(attributes.period);
    CalcOverlay(o, true, false);
  }
  host_.PaintChart();
  host_.RefreshChart();
}

// The result tells whether the code was acted on: a notice for another instrument, or code 1 for
// the instrument already shown, returns false and changes nothing.
bool TTechChart::Notify(int code, const STKPTR &stk, DWORD param) {
  const bool same = stk.SameAs(attributes.stk);
  switch (code) {
    case 1:
      if (same) return false;
      ChangeInstrument(stk, param);
      return true;
    case 8:
      if (param != 3) return false;
      PeriodicRefresh();
      return true;
    case 14:
      if (!same) return false;
      LoadInfoMineIndex(false);
      host_.PaintChart();
      host_.RefreshChart();
      return true;
    case 16:
      if (!same) return false;
      host_.PaintChart();
      host_.RefreshChart();
      return true;
    case 18:
      if (!same) return false;
      // Weights come before the bars and the bars before the formulas, the same order as in
      // ChangeInstrument. The null argument to RecalculateFormulas means everything, overlays
      // included.
      LoadWeights();
      LoadBarSeries(false, false, 2);
      RecalculateFormulas(nullptr, false);
      host_.PaintChart();
      host_.RefreshChart();
      host_.FillInfoBox();
      return true;
    default:
      return false;
  }
}

void TTechChart::ChangeInstrument(const STKPTR &stk, DWORD param) {
  // Stored first because the steps below work on attributes.stk and not on the argument.
  attributes.stk = stk;
  attributes.blockNo = param;
  if (host_.IsActiveView()) host_.SetOrderContract(stk);
  LoadWeights();
  SubscribeSeries(0, true);
  LoadBarSeries(true, true, 0);
  LoadInfoMineIndex(true);
  // Equal to attributes.stk, so RecalculateFormulas treats it as a change of the main series: the
  // main formulas and all sub-panes run, or the spread in spread mode, while ordinary overlays are
  // skipped.
  const STKPTR changed = attributes.stk;
  RecalculateFormulas(&changed, false);
  host_.PaintChart();
  host_.RefreshChart();
  host_.ResetTickList();
  host_.QuotePanelPaint();
  host_.FillInfoBox();
  host_.SendToFrame(WM_FRAME_FOLLOW_VIEW, 0, host_.FrameViewParam());
  host_.PostToFrame(WM_FRAME_RESUBSCRIBE_PUSH, 0, 0);
}

void TTechChart::PeriodicRefresh() {
  bool calculated = false;
  auto named = [](const CNrIndex *f) { return f != nullptr && f->name[0] != 0; };
  auto full = [](const CNrIndex *f) { return f != nullptr && (f->flags & kNrNeedsFullRecalc) != 0; };
  const uint32_t panes = attributes.paneCount < kMaxChartPanes ? attributes.paneCount : kMaxChartPanes;
  if (IncrementalRecalcPending) {
    IncrementalRecalcPending = 0;
    // The head is left out because RecalculateFormulas has already calculated it on the live
    // notice. Its chained formulas are calculated only when there are no overlays.
    if (Overlays == nullptr && PaneFormulas[0] != nullptr) {
      for (CNrIndex *f = PaneFormulas[0]->next; f != nullptr; f = f->next) {
        // The "|| true" makes calculated true whatever CalcMain returns, yet the call is still
        // evaluated first, so one attempt is enough to cause a repaint.
        if (named(f)) calculated |= CalcMain(f, false, true) || true;
      }
    }
    for (uint32_t i = 1; i < panes; ++i) {
      if (named(PaneFormulas[i])) calculated |= CalcMain(PaneFormulas[i], true, true) || true;
    }
  }
  // This pass takes only formulas flagged as needing a full recalculation and runs them without
  // the incremental option. In spread mode pane 0 is skipped, since its head holds the spread and
  // not a formula of the main series.
  if (FullRecalcPending) {
    FullRecalcPending = 0;
    if (!SpreadMode()) {
      CNrIndex *head = PaneFormulas[0];
      if (full(head)) calculated |= CalcMain(head, false, false) || true;
      if (Overlays != nullptr) {
        for (COverlappedStock *o = Overlays; o != nullptr; o = o->next) {
          if (full(o->formula)) calculated |= CalcOverlay(o, false, false) || true;
        }
      } else if (head != nullptr) {
        for (CNrIndex *f = head->next; f != nullptr; f = f->next) {
          if (full(f)) calculated |= CalcMain(f, false, false) || true;
        }
      }
    }
    for (uint32_t i = 1; i < panes; ++i) {
      // Each formula is tested by itself and calculated without its chain, so a flagged one does
      // not drag its unflagged neighbours along.
      for (CNrIndex *f = PaneFormulas[i]; f != nullptr; f = f->next) {
        if (full(f)) calculated |= CalcMain(f, false, false) || true;
      }
    }
  }
  if (calculated) {
    host_.PaintChart();
    host_.RefreshChart();
  }
}
