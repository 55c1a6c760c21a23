// The technical chart's formulas: calculation over the main and the overlaid series,
// overlays, the spread partner and its arithmetic, recalculation after a series change and
// the indicator commands that put a stored formula into the chart.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "datacore/TUtilData.h"
#include "formula/CNrIndex.h"
#include "formula/CNrIndexManager.h"
#include "techchart/TechChart.h"

namespace {

// Only the head formula's own name is set to this. attributes.paneNames[0] keeps the name of the
// formula that was there before, and that is how ClearOverlays and AddOverlay can bring it back.
constexpr char kSpreadFormulaName[] = "套利分析";

bool Named(const CNrIndex *f) { return f != nullptr && f->name[0] != 0; }
bool SameName(const char *a, const char *b) { return strcasecmp(a, b) == 0; }

double PriceOf(const BarRecord &bar, int32_t field) {
  switch (field) {
    case 0: return bar.open;
    case 1: return bar.high;
    case 2: return bar.low;
    default: return bar.close;
  }
}

// A missing entry or a divisor of 0 counts as 1, which keeps the division in ComputeSpread defined
// and leaves the price unscaled.
double DivisorOf(const STKNAME *e) { return e == nullptr || e->priceDivisor == 0 ? 1.0 : e->priceDivisor; }

}  // namespace

// With chain set, one call on a head also covers the formulas linked behind it; callers that walk
// the links themselves pass false.
bool TTechChart::CalcMain(CNrIndex *formula, bool chain, bool incremental) {
  if (formula == nullptr) return false;
  int kind = 0, multiple = 0;
  KindAndMultiple(&kind, &multiple);
  return formula->Calculate(host_.ChartWindow(), MainSeriesCode, static_cast<BYTE>(kind), multiple, MainInstrument,
                            Bars, BarCount, chain, incremental);
}

bool TTechChart::CalcOverlay(COverlappedStock *node, bool chain, bool incremental) {
  if (node == nullptr || node->formula == nullptr) return false;
  int kind = 0, multiple = 0;
  KindAndMultiple(&kind, &multiple);
  int n = 0;
  // An overlay is calculated over its own agent's bars and not over the main series. Without an
  // agent, or before bars exist, the formula is run on a count of 0.
  const BarRecord *bars = node->agent >= 0 ? data_.Bars(node->agent, &n) : nullptr;
  return node->formula->Calculate(host_.ChartWindow(), node, static_cast<BYTE>(kind), multiple, node->instrument, bars,
                                  bars == nullptr ? 0 : static_cast<uint32_t>(n), chain, incremental);
}

void TTechChart::ColourChains() {
  for (uint32_t i = 0; i < attributes.paneCount && i < kMaxChartPanes; ++i) ColourChain(PaneFormulas[i], 3);
}

void TTechChart::ColourPaneZeroWithOverlays() {
  // The index returned by one formula is the start for the next: if the head returns 5, the first
  // overlay begins at 5. Formulas chained to the head take no part, as they are not calculated
  // while overlays exist.
  int colour = PaneFormulas[0] != nullptr ? PaneFormulas[0]->AssignColors(3) : 3;
  for (COverlappedStock *o = Overlays; o != nullptr; o = o->next) {
    if (o->formula != nullptr) colour = o->formula->AssignColors(colour);
  }
}

void TTechChart::RecolourFormulas() {
  // Pane 0 is coloured as a plain chain first and then again together with its overlays, so the
  // second call must come last to decide the colours.
  ColourChains();
  if (Overlays != nullptr && !SpreadMode()) ColourPaneZeroWithOverlays();
}

void TTechChart::RestoreMainRefLevels() {
  if (SpreadMode() || PaneFormulas[0] == nullptr) return;
  // The count is reset before the host loads the levels, so old ones do not remain beside the new.
  // Spread mode returns earlier, because the head then holds the spread.
  PaneFormulas[0]->refLineCount = 0;
  host_.LoadRefLines();
}

void TTechChart::CalculateMainChain() {
  if (Overlays == nullptr && Named(PaneFormulas[0])) CalcMain(PaneFormulas[0], true, false);
}

void TTechChart::ClearSelection() {
  // Goes over every slot, including those beyond paneCount, so no selection survives in a pane
  // that is not shown.
  for (CNrIndex *head : PaneFormulas) {
    for (CNrIndex *f = head; f != nullptr; f = f->next) f->selected = 0;
  }
  for (COverlappedStock *o = Overlays; o != nullptr; o = o->next) {
    for (CNrIndex *f = o->formula; f != nullptr; f = f->next) f->selected = 0;
  }
}

void TTechChart::ReleaseOverlayAgents(COverlappedStock *node) {
  const HWND w = host_.ChartWindow();
  for (COverlappedStock *o = node; o != nullptr; o = o->next) {
    if (o->agent >= 0) data_.Detach(o->agent, w);
    // Marking the node as detached keeps a later pass from detaching the same agent twice. The
    // nodes themselves stay allocated and the caller deletes them.
    o->agent = -1;
  }
}

void TTechChart::KeepFirstVisibleTimeThroughLoad() {
  const bool had = TimeAxisCount > 0;
  // Must precede the load, which rebuilds the axis. When there was no axis before, the time is
  // only a 0 and is not used to position the new one.
  const uint32_t time = FirstVisibleTime();
  LoadBarSeries(false, true, 0);
  if (!had || TimeAxisCount == 0) return;
  HoldFirstVisibleTime(time);
}

// Returns the index after the last one handed out, so a caller can continue with overlays; an
// empty chain returns first unchanged.
int ColourChain(CNrIndex *head, int first) {
  int colour = first;
  for (CNrIndex *f = head; f != nullptr; f = f->next) colour = f->AssignColors(colour);
  return colour;
}

// ---------------------------------------------------------------------------------------

void TTechChart::AddOverlay(const STKPTR &stk, bool relative, bool paint) {
  int kind = 0, multiple = 0;
  KindAndMultiple(&kind, &multiple);
  const HWND w = host_.ChartWindow();
  COverlappedStock *node = nullptr;
  const bool leftSpread = SpreadMode();
  if (leftSpread) {
    // Leave spread mode: the head becomes the first overlay, the main formula comes back.
    node = Overlays;
    // The node is reused, so only what hangs behind it is freed, agents first. Its own agent is
    // detached next because it belongs to the old partner.
    ReleaseOverlayAgents(node->next);
    delete node->next;
    node->next = nullptr;
    if (node->agent >= 0) data_.Detach(node->agent, w);
    node->agent = -1;
    node->mode = 1;
    node->min = node->max = 0;
    CNrIndex *head = PaneFormulas[0];
    if (head != nullptr) {
      // The chained formulas are unlinked while the head is reloaded and linked again afterwards,
      // so the reload touches the head alone. The same pattern is used wherever a head changes its
      // formula.
      CNrIndex *rest = head->next;
      head->next = nullptr;
      if (attributes.paneNames[0][0] == 0) SetPaneName(attributes, 0, "K");
      if (LoadPaneFormula(head, attributes.paneNames[0])) {
        head->LoadParamValues(attributes.period);
        if (paint) CalcMain(head, false, false);
      }
      head->next = rest;
      ColourChain(head, 3);
    }
  } else {
    // An instrument already overlaid is not added twice; the call ends without any change. Leaving
    // spread mode skips this test, because the single node is about to take the new instrument.
    for (COverlappedStock *o = Overlays; o != nullptr; o = o->next) {
      if (o->stkptr.SameAs(stk)) return;
    }
    node = new (std::nothrow) COverlappedStock;
    if (node == nullptr) return;
  }

  node->formula = new (std::nothrow) CNrIndex;
  if (node->formula == nullptr) {
    // When the reused spread head is the node being deleted, Overlays must not keep pointing at
    // it. Clearing it also ends spread mode, so RestoreMainRefLevels can act below.
    if (node == Overlays) Overlays = nullptr;
    delete node;
    if (leftSpread) RestoreMainRefLevels();
    return;
  }
  FillSeriesCode(stk, node->code, &node->instrument);
  node->stkptr = stk;
  node->agent = data_.Attach(stk, kind, multiple, w);
  node->mode = relative ? 1 : 0;

  CNrIndex *main = PaneFormulas[0];
  // Overlays are drawn with the stored CLOSE formula; if that cannot be loaded, the main pane's
  // formula is used instead.
  if (FormulaStore.LoadFormula("CLOSE", node->formula) != 1 && main != nullptr) {
    FormulaStore.LoadFormula(attributes.paneNames[0], node->formula);
  }
  node->formula->LoadParamValues(attributes.period);
  // An overlay carries no reference levels of its own, so those that came with the formula are
  // discarded.
  node->formula->refLineCount = 0;
  if (main != nullptr) {
    // Runs after LoadParamValues so that the main formula's parameters win over the stored ones.
    // Copying stops at 16 or at the smaller of the two parameter counts.
    for (uint32_t i = 0; i < main->paramCount && i < 16; ++i) {
      if (i < node->formula->paramCount) node->formula->SetParam(i, *main->ParamAt(i));
    }
  }

  // Append (the reused spread head already is the head); one coordinate mode for all.
  if (Overlays == nullptr) {
    Overlays = node;
  } else if (node != Overlays) {
    COverlappedStock *o = Overlays;
    // The loop gives the new mode to every existing node and stops with o on the last one, where
    // the new node is then linked.
    for (;; o = o->next) {
      o->mode = node->mode;
      if (o->next == nullptr) break;
    }
    o->next = node;
  }
  // Out of spread mode the main formula is the instrument's again, with its levels.
  if (leftSpread) RestoreMainRefLevels();

  // The new series is merged by this load, so the calculations below must wait for it. With paint
  // false the node is in place but nothing has been loaded or calculated, and that is left to the
  // caller.
  if (paint) KeepFirstVisibleTimeThroughLoad();
  ClearSelection();
  if (paint) {
    for (uint32_t i = 0; i < attributes.paneCount && i < kMaxChartPanes; ++i) {
      if (Named(PaneFormulas[i])) CalcMain(PaneFormulas[i], true, false);
    }
    for (COverlappedStock *o = Overlays; o != nullptr; o = o->next) {
      if (Named(o->formula)) CalcOverlay(o, true, false);
    }
  }
  ColourPaneZeroWithOverlays();
  if (paint) {
    host_.PaintChart();
    host_.RefreshChart();
    host_.PostToFrame(WM_FRAME_RESUBSCRIBE_PUSH, 0, 0);
  }
}

void TTechChart::SetSpreadPartner(const STKPTR &stk, int32_t priceField, BYTE kind, bool paint) {
  CNrIndex *head = PaneFormulas[0];
  if (head == nullptr) return;
  const HWND w = host_.ChartWindow();
  if (Overlays == nullptr) {
    Overlays = new (std::nothrow) COverlappedStock;
    if (Overlays == nullptr) return;
  } else {
    // An existing first node becomes the partner: the other overlays and its own formula are
    // freed. A node without a formula is what marks the partner, as FollowOverlays relies on.
    ReleaseOverlayAgents(Overlays->next);
    if (Overlays->agent >= 0) data_.Detach(Overlays->agent, w);
    Overlays->agent = -1;
    delete Overlays->next;
    Overlays->next = nullptr;
    delete Overlays->formula;
    Overlays->formula = nullptr;
  }
  int agentKind = 0, multiple = 0;
  // This kind is the chart's period for attaching the series, whereas the parameter of the same
  // name selects the spread's arithmetic.
  KindAndMultiple(&agentKind, &multiple);
  COverlappedStock *partner = Overlays;
  FillSeriesCode(stk, partner->code, &partner->instrument);
  partner->stkptr = stk;
  partner->agent = data_.Attach(stk, agentKind, multiple, w);
  partner->priceField = priceField;
  // The field has two uses: in spread mode it holds the arithmetic that ComputeSpread reads, while
  // for ordinary overlays AddOverlay stores its relative flag (0 or 1) there.
  partner->mode = kind;

  if (paint) KeepFirstVisibleTimeThroughLoad();
  ClearSelection();
  CNrIndex *rest = head->next;
  head->next = nullptr;
  head->Clear();
  std::strncpy(head->name, kSpreadFormulaName, sizeof head->name - 1);
  head->flags = kNrSystemFormula | 2;
  // The constant zeros only create outputs, one for the ratio or the difference and two when both
  // are shown; ComputeSpread writes the real values into them.
  head->Compile(kind == kSpreadBoth ? "0;0;" : "0;", true);
  head->next = rest;
  ColourChain(head, 3);
  if (paint) ComputeSpread();
  host_.TickValueScale();
  if (paint) {
    // Starts at 1, as pane 0 has just been filled by ComputeSpread and an ordinary calculation
    // would overwrite it with zeros.
    for (uint32_t i = 1; i < attributes.paneCount && i < kMaxChartPanes; ++i) {
      if (Named(PaneFormulas[i])) CalcMain(PaneFormulas[i], true, false);
    }
    host_.PaintChart();
    host_.RefreshChart();
    host_.PostToFrame(WM_FRAME_RESUBSCRIBE_PUSH, 0, 0);
  }
}

// Also works with no overlays left, which is how FollowOverlays uses it: the release is skipped
// and the main formula is still reloaded and calculated.
void TTechChart::ClearOverlays() {
  if (Overlays != nullptr) {
    ReleaseOverlayAgents(Overlays);
    delete Overlays;
    Overlays = nullptr;
  }
  CNrIndex *head = PaneFormulas[0];
  if (head == nullptr) return;
  CNrIndex *rest = head->next;
  head->next = nullptr;
  if (attributes.paneNames[0][0] == 0) SetPaneName(attributes, 0, "K");
  if (LoadPaneFormula(head, attributes.paneNames[0])) {
    head->LoadParamValues(attributes.period);
    // The chain is linked again before CalcMain, which is called with chain set and must reach the
    // formulas behind the head. If the head cannot be loaded, those formulas are deleted instead.
    head->next = rest;
    ColourChain(head, 3);
    CalcMain(head, true, false);
  } else {
    delete rest;
  }
  RestoreMainRefLevels();
}

void TTechChart::ComputeSpread() {
  CNrIndex *f = PaneFormulas[0];
  if (f == nullptr || !SpreadMode()) return;
  const COverlappedStock *partner = Overlays;
  int kind = 0, multiple = 0;
  KindAndMultiple(&kind, &multiple);
  int n = 0;
  const BarRecord *theirs = partner->agent >= 0 ? data_.Bars(partner->agent, &n) : nullptr;
  if (theirs == nullptr) n = 0;
  // Running the zero formula over the partner's bars gives the outputs one slot per partner bar,
  // so index i below means bar i of the partner.
  f->Calculate(host_.ChartWindow(), MainSeriesCode, static_cast<BYTE>(kind), multiple, partner->instrument, theirs,
               static_cast<uint32_t>(n), true, false);
  // Both the outputs and the partner's bars are indexed by i, so the loop is limited to the
  // shorter of them.
  const uint32_t count = std::min(f->barCount, static_cast<uint32_t>(n));
  CNrIndexVariable *first = f->VariableAt(0);
  CNrIndexVariable *second = f->VariableAt(1);
  if (first == nullptr) return;
  const double ourDivisor = DivisorOf(MainInstrument);
  const double theirDivisor = DivisorOf(partner->instrument);
  const BYTE spreadKind = partner->mode;
  SpreadDiffMin = SpreadDiffMax = SpreadRatioMin = SpreadRatioMax = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t t = theirs[i].time;
    const uint32_t d = LowerBoundTime(TimeAxis, TimeAxisCount, t);
    // Partner bars with no main bar at the same time keep 1 and 1, giving a ratio of 1 and a
    // difference of 0.
    double a = 1.0, b = 1.0;
    if (d < TimeAxisCount && TimeAxis[d] == t && d < BarCount) {
      // Each price is divided by its own instrument's divisor before they are compared: 35000 over
      // 100 and 7000 over 100 become 350 and 70, a difference of 280 and a ratio of 5.
      a = PriceOf(Bars[d], partner->priceField) / ourDivisor;
      b = PriceOf(theirs[i], partner->priceField) / theirDivisor;
    }
    const double ratio = b == 0 ? 0.0 : a / b;
    const double difference = a - b;
    if (spreadKind == kSpreadRatio) {
      first->SetValueAt(i, ratio);
    } else if (spreadKind == kSpreadDifference) {
      first->SetValueAt(i, difference);
    } else {
      first->SetValueAt(i, difference);
      if (second != nullptr) second->SetValueAt(i, ratio);
      // Both ranges start from the first bar, so a constant line keeps its own level.
      if (i == 0) {
        SpreadDiffMin = SpreadDiffMax = difference;
        SpreadRatioMin = SpreadRatioMax = ratio;
      }
      SpreadDiffMin = std::min(SpreadDiffMin, difference);
      SpreadDiffMax = std::max(SpreadDiffMax, difference);
      SpreadRatioMin = std::min(SpreadRatioMin, ratio);
      SpreadRatioMax = std::max(SpreadRatioMax, ratio);
    }
  }
  // The rest applies only when both lines share the pane. For a single line the ranges stay at the
  // 0 set above.
  if (spreadKind != kSpreadBoth || second == nullptr) return;
  // Gives each range a width of at least 0.0001. Without it, a constant ratio would make the
  // divisor in the mapping below zero.
  if (SpreadDiffMax < SpreadDiffMin + 0.0001) SpreadDiffMax = SpreadDiffMin + 0.0001;
  if (SpreadRatioMax < SpreadRatioMin + 0.0001) SpreadRatioMax = SpreadRatioMin + 0.0001;
  for (uint32_t i = 0; i < count; ++i) {
    const double v = second->ValueAt(i);
    // Maps the ratio linearly onto the scale of the difference so both lines fit one axis. With
    // ratios from 1.0 to 1.5 and differences from 10 to 30, a ratio of 1.25 is stored as 20. The
    // saved minimum and maximum allow the true ratio to be recovered.
    second->SetValueAt(i, SpreadDiffMin + (v - SpreadRatioMin) / (SpreadRatioMax - SpreadRatioMin) *
                                              (SpreadDiffMax - SpreadDiffMin));
  }
}

void TTechChart::RecalculateFormulas(const STKPTR *changed, bool incremental) {
  const bool all = changed == nullptr;
  const bool isMain = changed != nullptr && changed->SameAs(attributes.stk);
  // The order of the tests matters: changed is dereferenced only after the null case has been
  // ruled out by all.
  auto uses = [&](const CNrIndex *f) { return all || isMain || f->UsesInstrument(*changed, false); };
  if (SpreadMode()) {
    if (all || isMain || changed->SameAs(Overlays->stkptr)) ComputeSpread();
  } else {
    CNrIndex *head = PaneFormulas[0];
    if (Named(head) && uses(head)) CalcMain(head, false, incremental);
    // On an incremental pass the chained formulas are left alone; the pending flag set by
    // MarkPending has PeriodicRefresh calculate them later.
    if (head != nullptr && Overlays == nullptr && !incremental) {
      for (CNrIndex *f = head->next; f != nullptr; f = f->next) {
        if (Named(f) && uses(f)) CalcMain(f, false, incremental);
      }
    }
    // A change of the main series does not alter an overlay's own bars, so overlays are
    // recalculated only for their own instrument or when everything is.
    if (!isMain) {
      for (COverlappedStock *o = Overlays; o != nullptr; o = o->next) {
        if (Named(o->formula) && (all || o->stkptr.SameAs(*changed))) CalcOverlay(o, false, incremental);
      }
    }
  }
  // Live updates stop here and leave the sub-panes to PeriodicRefresh, which keeps the work for
  // each notice small.
  if (incremental) return;
  for (uint32_t i = 1; i < attributes.paneCount && i < kMaxChartPanes; ++i) {
    if (all || isMain) {
      // When the main series changed, the whole pane chain is run in one call. For another
      // instrument each formula is checked separately and only those that use it are calculated.
      if (Named(PaneFormulas[i])) CalcMain(PaneFormulas[i], true, false);
    } else {
      for (CNrIndex *f = PaneFormulas[i]; f != nullptr; f = f->next) {
        if (Named(f) && f->UsesInstrument(*changed, false)) CalcMain(f, false, false);
      }
    }
  }
}

// ---------------------------------------------------------------------------------------

void TTechChart::SetPaneIndicator(const char *name, bool calculateNow) {
  if (name == nullptr || name[0] == 0) return;
  const CNrIndex *stored = FormulaStore.FindFormula(name);
  if (stored == nullptr) return;
  // This value decides the destination: 0 goes to a sub-pane, 1 is chained behind the main
  // formula, and anything else replaces the main formula.
  const uint32_t paneKind = stored->flags & kNrPaneKindMask;
  const int period = attributes.period;

  if (paneKind == 0) {
    if (CurrentPane >= 1 && CurrentPane < kMaxChartPanes) {
      CNrIndex *f = PaneFormulas[CurrentPane];
      if (f != nullptr && !SameName(f->name, name)) {
        // The pane's lines stay filed under the formula they were drawn on: saved under it
        // first, then the lines of the new formula shown.
        host_.SaveDrawnLines();
        SetPaneName(attributes, static_cast<int>(CurrentPane), name);
        // Once the user has chosen a formula, the one held from storage no longer applies;
        // otherwise KeepStoredFormulas would write it over the new choice.
        StoredPanes[CurrentPane].held = false;
        CNrIndex *rest = f->next;
        f->next = nullptr;
        const bool ok = LoadPaneFormula(f, name);
        if (ok) {
          f->LoadParamValues(period);
          if (calculateNow) CalcMain(f, true, false);
        }
        f->next = rest;
        if (ok) ColourChain(f, 3);
        host_.LoadDrawnLines();
        if (calculateNow) {
          host_.PaintChart();
          host_.RefreshChart();
        }
      }
    } else {
      // With the main pane current there is no sub-pane to replace, so the chart is set to two
      // panes with the indicator in pane 1.
      SetPaneName(attributes, 1, name);
      for (uint32_t i = 1; i < kMaxChartPanes; ++i) StoredPanes[i].held = false;
      delete PaneFormulas[1];
      CNrIndex *f = new (std::nothrow) CNrIndex;
      PaneFormulas[1] = f;
      if (f != nullptr && LoadPaneFormula(f, name)) {
        f->LoadParamValues(period);
        if (calculateNow) CalcMain(f, true, false);
        ColourChain(f, 3);
      }
      attributes.paneCount = 2;
      CurrentPane = 1;
      ChartRect = host_.ChartArea();
      DefaultPaneRatios(1, PaneRatios);
      // Overrides the defaults just written, so these lines must come after DefaultPaneRatios and
      // before LayoutChart reads the result.
      PaneRatios[0] = 0.6;
      PaneRatios[1] = 0.4;
      LayoutChart();
      if (calculateNow) {
        host_.PaintChart();
        host_.RefreshChart();
      }
    }
  } else if (paneKind == 1) {
    CNrIndex *head = PaneFormulas[0];
    // Starting as true when there is no head skips the whole branch, which is why head can be used
    // below without another check.
    bool present = head == nullptr;
    for (CNrIndex *f = head != nullptr ? head->next : nullptr; f != nullptr && !present; f = f->next) {
      present = SameName(f->name, name);
    }
    if (!present) {
      // Recorded as a setting so that MA returns whenever K becomes the main formula again;
      // RemoveSelectedChained clears it.
      if (SameName(name, "MA") && SameName(head->name, "K")) {
        MaOnK = 1;
        WriteMaOnKSetting();
      }
      CNrIndex *f = new (std::nothrow) CNrIndex;
      if (f != nullptr) {
        CNrIndex *tail = head;
        while (tail->next != nullptr) tail = tail->next;
        tail->next = f;
        if (LoadPaneFormula(f, name)) {
          f->LoadParamValues(period);
          if (calculateNow) CalcMain(f, false, false);
          ColourChain(head, 3);
          if (calculateNow) {
            host_.PaintChart();
            host_.RefreshChart();
          }
        }
      }
    }
  } else if (!SpreadMode() && PaneFormulas[0] != nullptr) {
    CNrIndex *head = PaneFormulas[0];
    if (!SameName(head->name, name)) {
      host_.SaveDrawnLines();
      SetPaneName(attributes, 0, name);
      StoredPanes[0].held = false;
      StandInMa = false;
      CNrIndex *rest = head->next;
      head->next = nullptr;
      if (LoadPaneFormula(head, name)) {
        head->LoadParamValues(period);
        if (calculateNow) CalcMain(head, false, false);
      }
      head->next = rest;
      ColourChain(head, 3);
      RestoreMainRefLevels();
      // The nested call cannot come back to this line, because its name is MA and not K. If MA is
      // already chained it adds nothing.
      if (MaOnK && SameName(name, "K")) SetPaneIndicator("MA", calculateNow);
      // Overlays keep to CLOSE where that formula is stored and follow the new main formula only
      // where it is not.
      const bool haveClose = FormulaStore.FindFormula("CLOSE") != nullptr;
      for (COverlappedStock *o = Overlays; o != nullptr; o = o->next) {
        if (o->formula == nullptr) continue;
        if (FormulaStore.LoadFormula(haveClose ? "CLOSE" : name, o->formula) == 1) {
          o->formula->LoadParamValues(period);
          if (calculateNow) CalcOverlay(o, false, false);
        }
      }
      if (Overlays != nullptr) {
        int colour = ColourChain(head, 3);
        for (COverlappedStock *o = Overlays; o != nullptr; o = o->next) {
          if (o->formula != nullptr) colour = o->formula->AssignColors(colour);
        }
      }
      // Drawn lines are filed by formula, so they are loaded only after the pane has its new name;
      // the old ones were saved before the name changed.
      host_.LoadDrawnLines();
      if (calculateNow) {
        host_.PaintChart();
        host_.RefreshChart();
      }
    }
  }
  host_.PostToFrame(WM_FRAME_RESUBSCRIBE_PUSH, 0, 0);
}

bool TTechChart::RecompileFormula(const char *name) {
  if (name == nullptr || name[0] == 0) return false;
  bool any = false;
  const int period = attributes.period;
  for (uint32_t pane = 0; pane < attributes.paneCount && pane < kMaxChartPanes; ++pane) {
    CNrIndex *head = PaneFormulas[pane];
    if (head == nullptr) continue;
    // In spread mode the head holds the spread calculation, so the search begins with the formulas
    // chained behind it.
    CNrIndex *start = pane == 0 && SpreadMode() ? head->next : head;
    for (CNrIndex *f = start; f != nullptr; f = f->next) {
      if (!SameName(f->name, name)) continue;
      CNrIndex *rest = f->next;
      f->next = nullptr;
      if (LoadPaneFormula(f, name)) {
        f->LoadParamValues(period);
        f->next = rest;
        CalcMain(f, true, false);
      } else {
        delete rest;
      }
      // Reloading the head replaces its reference levels, which have to be fetched again; chained
      // formulas do not carry the main levels.
      if (pane == 0 && f == head) RestoreMainRefLevels();
      any = true;
      // At most one formula per pane is reloaded, the first whose name matches. The overlays are
      // all checked in a separate loop below.
      break;
    }
    if (pane != 0 || !SpreadMode()) ColourChain(head, 3);
  }
  if (!SpreadMode()) {
    for (COverlappedStock *o = Overlays; o != nullptr; o = o->next) {
      if (o->formula == nullptr || !SameName(o->formula->name, name)) continue;
      if (FormulaStore.LoadFormula(name, o->formula) == 1) {
        o->formula->LoadParamValues(period);
        CalcOverlay(o, false, false);
      }
      any = true;
    }
  }
  if (any) {
    host_.PaintChart();
    host_.RefreshChart();
  }
  return any;
}

// ---------------------------------------------------------------------------------------

void TTechChart::KeepStoredFormulas(MVCDATA_12 &record) const {
  // Bounded by the panes on screen, the panes the record holds and the array size, so neither side
  // is indexed past its end.
  const uint32_t panes = std::min<uint32_t>(std::min<uint32_t>(attributes.paneCount, record.techPanes), kMaxChartPanes);
  for (uint32_t p = 0; p < panes; ++p) {
    const StoredPaneFormula &s = StoredPanes[p];
    // Only held panes are overwritten in the record; the others keep what the save wrote from the
    // live formulas.
    if (!s.held) continue;
    std::memcpy(record.paneNames[p], s.name, sizeof record.paneNames[p]);
    std::memcpy(record.params[p], s.params, sizeof record.params[p]);
    std::memcpy(record.refLines[p], s.refLines, sizeof record.refLines[p]);
  }
  // The spread replaced the main formula only for as long as it is shown.
  if (SpreadMode() && !StoredPanes[0].held && panes > 0) {
    // The head is named after the spread at this point, so the pane's own formula name is written
    // instead. Clearing first and copying one byte less leaves a terminating zero.
    std::memset(record.paneNames[0], 0, sizeof record.paneNames[0]);
    std::memcpy(record.paneNames[0], attributes.paneNames[0], sizeof record.paneNames[0] - 1);
  }

  const bool dropMa = StandInMa && StoredPanes[0].held;
  // With nothing to add and nothing to drop, the overlay part of the record stays exactly as
  // saved.
  if (StoredChainedCount == 0 && !dropMa) return;
  // The chained formulas as the save wrote them.
  struct Entry {
    char name[kFormulaNameBytes];
    double params[kPaneFormulaValues];
  } list[kMaxOverlays];
  int n = 0;
  // The first empty name ends the list, so its length is found by scanning.
  for (; n < kMaxOverlays && record.overlayNames[n][0] != 0; ++n) {
    std::memcpy(list[n].name, record.overlayNames[n], sizeof list[n].name);
    list[n].name[kFormulaNameBytes - 1] = 0;
    std::memcpy(list[n].params, record.overlayParams[n], sizeof list[n].params);
  }
  if (dropMa) {
    for (int i = 0; i < n; ++i) {
      if (!SameName(list[i].name, "MA")) continue;
      // Closes the gap by moving later entries down one place, which keeps the order of the
      // remaining formulas.
      for (int k = i; k + 1 < n; ++k) list[k] = list[k + 1];
      --n;
      break;
    }
  }
  for (int h = 0; h < StoredChainedCount && n < kMaxOverlays; ++h) {
    const StoredChainedFormula &c = StoredChained[h];
    bool shown = false;
    for (int i = 0; i < n && !shown; ++i) shown = SameName(list[i].name, c.name);
    if (shown) continue;
    // A formula returns to its stored place, or to the end if the list has become shorter: in a
    // list of two, place 1 inserts between them and place 5 becomes 2.
    const int at = std::min(c.place, n);
    // Moves from the end backwards so that no entry is overwritten before it has been copied. The
    // loop condition n < kMaxOverlays guarantees the extra slot.
    for (int k = n; k > at; --k) list[k] = list[k - 1];
    std::memcpy(list[at].name, c.name, sizeof list[at].name);
    std::memcpy(list[at].params, c.params, sizeof list[at].params);
    ++n;
  }
  for (int i = 0; i < n; ++i) {
    std::memcpy(record.overlayNames[i], list[i].name, sizeof record.overlayNames[i]);
    std::memcpy(record.overlayParams[i], list[i].params, sizeof record.overlayParams[i]);
  }
  // Writes the empty name that ends the list, so leftover entries behind it are not read as
  // formulas. A full list has no room for one and ends at kMaxOverlays.
  if (n < kMaxOverlays) std::memset(record.overlayNames[n], 0, sizeof record.overlayNames[n]);
}
