// The technical chart's edits from the keyboard: leaving overlays with the visible range
// kept, deleting a selected overlay, a chained formula or a whole sub-pane; and the
// overlays that follow their series after a new name table.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "formula/CNrIndex.h"
#include "techchart/TechChart.h"

namespace {

// Overlay k (chain order) takes colour-table entry 4 + k mod 7 (COLOR05 .. COLOR11) as the
// explicit colour of every output of its formula.
void ColourOverlayOutputs(COverlappedStock *head) {
  // The counter advances for nodes without a formula too, so a colour belongs to a place in the
  // chain: k = 6 gives entry 10 and k = 7 starts again at entry 4. Removing a node shifts the
  // places behind it, which is why the removal paths call this again.
  int k = 0;
  for (COverlappedStock *o = head; o != nullptr; o = o->next, ++k) {
    if (o->formula == nullptr) continue;
    const COLORREF colour = FormulaColourTableEntry(4 + k % 7);
    for (CNrIndexVariable *v = o->formula->variables; v != nullptr; v = v->next) {
      v->colour = colour;
      v->flags = (v->flags | kNrVarHasColour) & ~static_cast<uint32_t>(kNrVarColourTable);
    }
  }
}

}  // namespace

// Passing -1 in place of FirstBar asks for the position without a held bar; HoldFirstVisibleTime
// compares against it.
int32_t TTechChart::AutomaticFirstBar() const {
  return ::FirstVisibleBar(-1, TimeAxisCount, UsableWidth(), static_cast<int>(ZoomLevel));
}

// The quotient is cut to whole bars: a width of 805 with a step of 8 gives 100. Without a usable
// width or step the result is 0.
int32_t TTechChart::PageBars() const {
  const double step = ZoomBarStep(static_cast<int>(ZoomLevel));
  const int32_t width = UsableWidth();
  return width > 0 && step > 0 ? static_cast<int32_t>(width / step) : 0;
}

uint32_t TTechChart::FirstVisibleTime() const {
  return TimeAxisCount > 0 ? TimeAxis[FirstVisibleBar()] : 0;
}

void TTechChart::HoldFirstVisibleTime(uint32_t time) {
  // -1 stands for the automatic position and remains in force unless the exact time is still on
  // the axis and lies left of that position. With an automatic first bar of 200, a time found at
  // 150 is held as 150, while one found at 200 or later leaves -1.
  FirstBar = -1;
  if (TimeAxisCount == 0) return;
  const uint32_t pos = LowerBoundTime(TimeAxis, TimeAxisCount, time);
  if (pos < TimeAxisCount && TimeAxis[pos] == time && static_cast<int32_t>(pos) < AutomaticFirstBar()) {
    FirstBar = static_cast<int32_t>(pos);
  }
}

void TTechChart::DropOverlaysKeepingPosition() {
  const bool had = TimeAxisCount > 0;
  // Read before the overlays go, because the rebuilt axis may number the same time differently;
  // only the time itself can be carried across.
  const uint32_t time = FirstVisibleTime();
  if (Overlays != nullptr) {
    ReleaseOverlayAgents(Overlays);
    delete Overlays;
    Overlays = nullptr;
  }
  BuildMergedTimeAxis();
  FirstBar = CursorBar = -1;
  if (had) HoldFirstVisibleTime(time);
  CalculateMainChain();
}

void TTechChart::FollowOverlays() {
  bool dropped = false;
  // Walking by the address of the link lets a node be cut out without a separate pointer to its
  // predecessor, the head included. After a cut the link already refers to the following node, so
  // it advances only when a node is kept.
  for (COverlappedStock **link = &Overlays; *link != nullptr;) {
    COverlappedStock *o = *link;
    const STKPTR now = o->agent >= 0 ? data_.AgentInstrument(o->agent) : o->stkptr;
    char code[8];
    const STKNAME *entry = nullptr;
    FillSeriesCode(now, code, &entry);
    if (std::memcmp(code, o->code, sizeof code) == 0) {
      o->stkptr = now;
      o->instrument = entry;
      link = &o->next;
      continue;
    }
    // Without its partner the spread has nothing to calculate, so ClearOverlays takes the whole
    // chain down and puts the main formula back.
    if (o->formula == nullptr) {  // the spread partner
      ClearOverlays();
      return;
    }
    *link = o->next;
    // Cleared before the delete, since deleting a node takes along whatever is still linked behind
    // it.
    o->next = nullptr;
    if (o->agent >= 0) data_.Detach(o->agent, host_.ChartWindow());
    o->agent = -1;
    delete o;
    dropped = true;
  }
  if (!dropped) return;
  // With the last overlay gone, ClearOverlays still has work to do: it reloads and recalculates
  // the main formula with its chain, which is not calculated as a chain while overlays exist.
  if (Overlays == nullptr) {
    ClearOverlays();
  } else {
    ColourOverlayOutputs(Overlays);
  }
}

bool TTechChart::RemoveSelectedOverlay() {
  if (SpreadMode()) return false;
  COverlappedStock **link = &Overlays;
  while (*link != nullptr && !((*link)->formula != nullptr && (*link)->formula->selected)) link = &(*link)->next;
  COverlappedStock *gone = *link;
  if (gone == nullptr) return false;
  const bool had = TimeAxisCount > 0;
  // The time must be taken while the old axis stands; BuildMergedTimeAxis below replaces it.
  const uint32_t time = FirstVisibleTime();
  *link = gone->next;
  gone->next = nullptr;
  if (gone->agent >= 0) data_.Detach(gone->agent, host_.ChartWindow());
  gone->agent = -1;
  delete gone;
  ColourOverlayOutputs(Overlays);
  BuildMergedTimeAxis();
  FirstBar = -1;
  if (had) HoldFirstVisibleTime(time);
  // Has an effect only if the removed overlay was the last one, as CalculateMainChain returns
  // without calculating while others remain.
  CalculateMainChain();
  host_.PostToFrame(WM_FRAME_RESUBSCRIBE_PUSH, 0, 0);
  return true;
}

bool TTechChart::RemoveSelectedChained(uint32_t pane) {
  if (pane >= kMaxChartPanes || PaneFormulas[pane] == nullptr) return false;
  CNrIndex *head = PaneFormulas[pane];
  // The search begins behind the head, so a selected head is not removed here and the pane keeps
  // its first formula.
  CNrIndex *before = head;
  while (before->next != nullptr && !before->next->selected) before = before->next;
  CNrIndex *gone = before->next;
  if (gone == nullptr) return false;
  before->next = gone->next;
  gone->next = nullptr;
  // MA chained to K is also a stored setting. It is switched off with the removal, otherwise
  // SetPaneIndicator would chain MA again the next time K becomes the main formula.
  if (pane == 0 && strcasecmp(gone->name, "MA") == 0 && strcasecmp(head->name, "K") == 0) {
    MaOnK = 0;
    WriteChartSetting("MaOnK", "0");
    StandInMa = false;
  }
  delete gone;
  ColourChain(head, 3);
  return true;
}

void TTechChart::RemovePane(uint32_t pane) {
  const uint32_t count = std::min<uint32_t>(attributes.paneCount, kMaxChartPanes);
  if (pane < 1 || pane >= count) return;
  delete PaneFormulas[pane];
  PaneFormulas[pane] = nullptr;
  // The height goes to the panes above: the main pane grows, the ones between move down.
  const LONG height = PaneRects[pane].bottom - PaneRects[pane].top;
  // With panes at 0-300, 300-400, 400-500 and 500-600, removing pane 2 gives the main pane 0-400
  // and pane 1 400-500; the former pane 3 keeps 500-600 and becomes pane 2.
  PaneRects[0].bottom += height;
  for (uint32_t i = 1; i < pane; ++i) {
    PaneRects[i].top += height;
    PaneRects[i].bottom += height;
  }
  // The later panes move up one place, with their names.
  for (uint32_t i = pane; i + 1 < count; ++i) {
    PaneRects[i] = PaneRects[i + 1];
    PaneRanges[i] = PaneRanges[i + 1];
    PaneFormulas[i] = PaneFormulas[i + 1];
    StoredPanes[i] = StoredPanes[i + 1];
    std::memcpy(attributes.paneNames[i], attributes.paneNames[i + 1], sizeof attributes.paneNames[i]);
  }
  // Cleared, not deleted: after the shift the pointer is owned by the slot before it, or the
  // removed formula was itself the last and is already freed.
  PaneFormulas[count - 1] = nullptr;
  StoredPanes[count - 1] = StoredPaneFormula{};
  std::memset(attributes.paneNames[count - 1], 0, sizeof attributes.paneNames[count - 1]);
  PaneRects[count - 1] = RECT{0, 0, 0, 0};
  PaneRanges[count - 1] = Range{0, 0};
  attributes.paneCount = count - 1;
  if (CurrentPane > attributes.paneCount - 1) CurrentPane = attributes.paneCount - 1;
  StorePaneRatios();
}

void TTechChart::SetPaneCount(uint32_t n) {
  static constexpr const char *kDefaultNames[kMaxChartPanes] = {"K", "VOL", "MACD", "AMOUNT", "RSI", "DMA"};
  if (n < 1 || n > kMaxChartPanes) return;
  const uint32_t count = std::min<uint32_t>(attributes.paneCount, kMaxChartPanes);
  for (uint32_t i = n; i < count; ++i) {
    delete PaneFormulas[i];
    PaneFormulas[i] = nullptr;
    SetPaneName(attributes, static_cast<int>(i), nullptr);
    StoredPanes[i] = StoredPaneFormula{};
  }
  for (uint32_t i = count; i < n; ++i) {
    SetPaneName(attributes, static_cast<int>(i), kDefaultNames[i]);
    StoredPanes[i] = StoredPaneFormula{};
    // A slot past the old count may still own a formula, which is freed before the pointer is
    // replaced.
    delete PaneFormulas[i];
    CNrIndex *f = new (std::nothrow) CNrIndex;
    PaneFormulas[i] = f;
    if (f != nullptr && LoadPaneFormula(f, kDefaultNames[i])) {
      f->LoadParamValues(attributes.period);
      CalcMain(f, true, false);
      ColourChain(f, 3);
    }
  }
  attributes.paneCount = n;
  // Enlarging from the main pane selects the last pane: with n = 3, pane 0 becomes 2, while a
  // current pane 1 stays. A current pane that no longer exists also moves to the last.
  if ((CurrentPane == 0 && n > 1) || CurrentPane >= n) CurrentPane = n - 1;
  DefaultPaneRatios(static_cast<int>(n), PaneRatios);
  ChartRect = host_.ChartArea();
  LayoutChart();
}
