// The technical chart under the mouse, apart from the drawn lines (LineMouse.cpp):
// scrolling by dragging along the time axis, moving the boundary between two panes,
// zooming into a rubber band, the current pane, selecting an indicator by its legend or
// its drawn line, and the cross-hair with its info box and the information-mine window.
//
// A pointer move only redraws the exclusive-or layers (split line, rubber band,
// cross-hair and labels) on the window; the back buffer is painted again only when the
// visible range, the zoom, the pane sizes or a selection changed.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "elib/EToolTip.h"
#include "formula/CNrIndex.h"
#include "platform/Gdi.h"
#include "platform/Window.h"
#include "techchart/ChartPaint.h"
#include "techchart/TTechForm.h"

namespace {

int PaneCountOf(const VIEW_ATTR_12 &attributes) {
  return std::clamp<int>(static_cast<int>(attributes.paneCount), 1, kMaxChartPanes);
}

bool Contains(const RECT &r, int x, int y) { return r.left <= x && x < r.right && r.top <= y && y < r.bottom; }

bool Contains(const int32_t r[4], int x, int y) { return r[0] <= x && x < r[2] && r[1] <= y && y < r[3]; }

// The columns of a pane where bars are drawn (not the value-axis column).
bool InPlotColumns(const ChartValueArea &va, const RECT &pane, int x) {
  if (va.axisLeft) return pane.left + va.axis <= x;
  if (va.axisRight) return x <= pane.right - va.axis;
  return true;
}

// The time-axis strip: the chart area's bottom 16 rows beside the value-axis column.
bool InTimeStrip(const TTechChart &chart, const ChartValueArea &va, int x, int y) {
  const RECT &c = chart.ChartRect;
  return c.bottom - kChartTimeAxisHeight <= y && y < c.bottom && va.left <= x && x < va.right;
}

int PaneAt(const TTechChart &chart, int panes, int x, int y) {
  for (int i = 0; i < panes; ++i) {
    if (Contains(chart.PaneRects[i], x, y)) return i;
  }
  return -1;
}

// The rows at a pane's top (below another pane) and bottom (above another) where its
// boundary can be taken.
bool InSplitZone(const TTechChart &chart, const ChartValueArea &va, int pane, int panes, int x, int y) {
  const RECT &p = chart.PaneRects[pane];
  if (!Contains(p, x, y) || !InPlotColumns(va, p, x)) return false;
  return (pane > 0 && y < p.top + 2) || (pane < panes - 1 && y >= p.bottom - 1);
}

// The time-axis position under x (may lie beyond the axis).
int64_t BarUnderX(const TTechChart &chart, const ChartValueArea &va, int x) {
  const int64_t first = chart.FirstVisibleBar();
  if (x < va.left) return first;
  return first + static_cast<int64_t>(std::trunc((x - va.left) / va.pitch));
}

// Slots across the chart area without the value-axis column.
int64_t SlotsAcross(const TTechChart &chart, const ChartValueArea &va, double share = 1.0) {
  const double width = chart.ChartRect.right - chart.ChartRect.left - va.axis;
  return std::max<int64_t>(static_cast<int64_t>(std::trunc(width * share / va.pitch)), 0);
}

// Clears the selection of every formula; true when any was selected.
bool ClearFormulaSelection(TTechChart &chart) {
  bool any = false;
  auto clear = [&any](CNrIndex *f) {
    any = any || f->selected != 0;
    f->selected = 0;
  };
  if (!chart.SpreadMode()) {
    for (COverlappedStock *o = chart.Overlays; o != nullptr; o = o->next) {
      if (o->formula != nullptr) clear(o->formula);
    }
  }
  for (CNrIndex *head : chart.PaneFormulas) {
    for (CNrIndex *f = head; f != nullptr; f = f->next) clear(f);
  }
  return any;
}

void FrameWith(HDC dc, const RECT &r, COLORREF colour) {
  if (dc == nullptr || r.right <= r.left || r.bottom <= r.top) return;
  HBRUSH brush = CreateSolidBrush(colour);
  FrameRect(dc, &r, brush);
  DeleteObject(brush);
}

}  // namespace

void TTechForm::InstallMouseHandlers() {
  OnMouseDown = [this](TObject *s, TMouseButton b, TShiftState shift, int x, int y) { FormMouseDown(s, b, shift, x, y); };
  OnMouseMove = [this](TObject *s, TShiftState shift, int x, int y) { FormMouseMove(s, shift, x, y); };
  OnMouseUp = [this](TObject *s, TMouseButton b, TShiftState shift, int x, int y) { FormMouseUp(s, b, shift, x, y); };
  OnContextPopup = [this](TObject *s, POINT p, bool &handled) { FormContextPopup(s, p, handled); };
  DelLine->OnClick = [this](TObject *s) { DelLineClick(s); };
  A1->OnClick = [this](TObject *s) { A1Click(s); };
  N35->OnClick = [this](TObject *s) { N35Click(s); };
}

void TTechForm::SwitchCrossHairOff() {
  if (!CrossHairOn) return;
  DrawCrossHair(false, nullptr);
  CrossHairOn = 0;
  chart.CursorBar = -1;
  DrawLegends(nullptr, true);
}

// ---------------------------------------------------------------------------------------
// Button down.

void TTechForm::FormMouseDown(TObject *, TMouseButton Button, TShiftState, int X, int Y) {
  if (DrawGrid1->Visible()) return;
  MakeActive();
  if (Button != mbLeft) return;
  const ChartValueArea va = ChartValueAreaOf(chart);

  // Dragging along the time axis.
  if (chart.TimeAxisCount > 0 && InTimeStrip(chart, va, X, Y)) {
    CrossX = X;
    CrossY = Y;
    DragScrolling = 1;
    return;
  }
  const int panes = PaneCountOf(attributes);
  const int i = PaneAt(chart, panes, X, Y);
  if (i < 0) return;
  const RECT &pane = chart.PaneRects[i];

  // Taking the boundary between two panes: the pointer stays 32 px inside both.
  if (InSplitZone(chart, va, i, panes, X, Y)) {
    SwitchCrossHairOff();
    const bool top = i > 0 && Y < pane.top + 2;
    const RECT &upper = chart.PaneRects[top ? i - 1 : i];
    const RECT &lower = chart.PaneRects[top ? i : i + 1];
    const int axisL = va.axisLeft ? va.axis : 0, axisR = va.axisRight ? va.axis : 0;
    const RECT confine{pane.left + axisL, upper.top + 32, pane.right - axisR,
                       std::max<int>(lower.bottom - 32, upper.top + 32)};
    ClipCursorToRect(&confine);
    CrossX = X;
    CrossY = Y;
    SplitDragPane = static_cast<uint32_t>(Y < pane.top + 4 ? i : i + 1);
    ChartDc window(*this, nullptr);
    if (window.get() != nullptr) XorSplitLine(window.get());
    return;
  }

  if (LineMouseDown(X, Y, i)) return;

  // The current pane (the one indicator commands act on), marked at its axis column.
  if (i != 0 && static_cast<uint32_t>(i) != chart.CurrentPane) {
    ChartDc window(*this, nullptr);
    if (chart.CurrentPane != 0 && chart.CurrentPane < static_cast<uint32_t>(panes)) {
      FrameWith(window.get(), PaneAxisColumn(chart, static_cast<int>(chart.CurrentPane)), SchemeColour(1));
    }
    chart.CurrentPane = static_cast<uint32_t>(i);
    FrameWith(window.get(), PaneAxisColumn(chart, i), SchemeColour(15));
    if (!InPlotColumns(va, pane, X)) return;
  }

  // Selecting a formula by its legend or its drawn line.
  const bool wasSelected = ClearFormulaSelection(chart);
  CNrIndex *selected = nullptr;
  const bool plot = InPlotColumns(va, pane, X);
  CNrIndex *head = chart.PaneFormulas[i];
  const bool overlaid = i == 0 && chart.Overlays != nullptr;
  const bool spread = i == 0 && chart.SpreadMode();
  if (plot && Y < pane.top + kPaneLegendHeight) {
    if (spread) {
      if (head != nullptr && Contains(chart.Overlays->legendRect, X, Y)) selected = head;
    } else if (overlaid) {
      for (COverlappedStock *o = chart.Overlays; o != nullptr && selected == nullptr; o = o->next) {
        if (o->formula != nullptr && Contains(o->legendRect, X, Y)) selected = o->formula;
      }
    }
    for (CNrIndex *f = head; f != nullptr && selected == nullptr; f = overlaid ? nullptr : f->next) {
      if (Contains(f->legendRect, X, Y)) selected = f;
    }
  } else if (plot) {
    if (chart.TimeAxisCount > 0) {
      const int axisL = va.axisLeft ? va.axis : 0, axisR = va.axisRight ? va.axis : 0;
      const RECT hitRect{pane.left + axisL, pane.top, pane.right - axisR, pane.bottom - 3};
      const uint32_t slots = static_cast<uint32_t>(std::min<int64_t>(SlotsAcross(chart, va), UINT32_MAX));
      const uint32_t first = static_cast<uint32_t>(std::max(chart.FirstVisibleBar(), 0));
      const POINT p{X, Y};
      IChartData &data = ViewChartData();
      auto seriesOf = [&data](const COverlappedStock *o, uint32_t *count) -> const BarRecord * {
        int n = 0;
        const BarRecord *bars = o->agent >= 0 ? data.Bars(o->agent, &n) : nullptr;
        *count = bars != nullptr && n > 0 ? static_cast<uint32_t>(n) : 0;
        return *count != 0 ? bars : nullptr;
      };
      const bool reverse = N37->Checked;
      if (overlaid && !spread) {
        for (COverlappedStock *o = chart.Overlays; o != nullptr && selected == nullptr; o = o->next) {
          if (o->formula == nullptr) continue;
          uint32_t n = 0;
          const BarRecord *bars = seriesOf(o, &n);
          if (o->formula->HitTest(p, hitRect, first, slots, chart.TimeAxis, chart.TimeAxisCount, bars, n, va.width,
                                  va.gap, o->min, o->max, static_cast<BYTE>(reverse))) {
            selected = o->formula;
          }
        }
      }
      uint32_t n = chart.BarCount;
      const BarRecord *bars = chart.Bars;
      if (spread) bars = seriesOf(chart.Overlays, &n);
      const bool paneReverse = reverse && (i == 0 || ReverseSub != 0);
      const auto &range = chart.PaneRanges[i];
      for (CNrIndex *f = head; f != nullptr && selected == nullptr; f = overlaid ? nullptr : f->next) {
        if (f->HitTest(p, hitRect, first, slots, chart.TimeAxis, chart.TimeAxisCount, bars, n, va.width, va.gap,
                       range.min, range.max, static_cast<BYTE>(paneReverse))) {
          selected = f;
        }
      }
    }
    // A rubber band starts whether or not a formula was hit.
    const int axisL = va.axisLeft ? va.axis : 0, axisR = va.axisRight ? va.axis : 0;
    const RECT confine{pane.left + axisL, pane.top + kPaneLegendHeight, pane.right - axisR, pane.bottom - 3};
    ClipCursorToRect(&confine);
    RubberBand = RECT{X, Y, X, Y};
    RubberBanding = 1;
  }
  if (selected != nullptr) selected->selected = 1;
  if (wasSelected || selected != nullptr) {
    PaintChart();
    RefreshChart();
  }
}

// ---------------------------------------------------------------------------------------
// Pointer move.

void TTechForm::FormMouseMove(TObject *Sender, TShiftState Shift, int X, int Y) {
  TDrawView::FormMouseMove(Sender, Shift, X, Y);
  // Hover and leave notices.
  if (HandleAllocated() && (!MouseTracking || !HoverArmed)) {
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof track;
    track.dwFlags = MouseTracking ? TME_HOVER : (TME_HOVER | TME_LEAVE);
    track.hwndTrack = Handle();
    track.dwHoverTime = HOVER_DEFAULT;
    _TrackMouseEvent(&track);
  }
  MouseTracking = 1;
  HoverArmed = 1;

  if (DrawGrid1->Visible()) {
    HideTip();
    return;
  }
  if (TipX != -1 && (std::abs(X - TipX) > 3 || std::abs(Y - TipY) > 3)) HideTip();

  // While the pointer is confined, a point that came in outside counts at the border.
  if (SplitDragPane != 0 || RubberBanding) {
    const POINT p = ClampToClip(POINT{X, Y});
    X = p.x;
    Y = p.y;
  }
  PointerX = X;
  PointerY = Y;
  const ChartValueArea va = ChartValueAreaOf(chart);

  if (SplitDragPane != 0) {
    ChartDc window(*this, nullptr);
    if (window.get() == nullptr) return;
    XorSplitLine(window.get());
    CrossX = X;
    CrossY = Y;
    XorSplitLine(window.get());
    return;
  }

  if (chart.TimeAxisCount > 0 && DragScrolling) {
    // Scrolling by whole slots; the part of a slot not used waits for the next move.
    const double s = va.pitch;
    const int64_t d = static_cast<int64_t>(X) - CrossX;
    if (std::fabs(static_cast<double>(d)) < s) return;
    const int64_t n = static_cast<int64_t>(std::trunc(d / s));
    const int64_t axis = chart.TimeAxisCount;
    const int64_t v = SlotsAcross(chart, va, 0.93);
    const int64_t limit = axis > v ? axis - v : 0;
    bool repaint = false;
    if (chart.FirstBar == -1) {
      if (n > 0) {
        if (limit > 0) chart.FirstBar = static_cast<int32_t>(limit);
        if (limit <= n) {
          // The right-aligned chart reached its oldest bar: ask for older history.
          chart.LoadBarSeries(false, false, 1);
          chart.RecalculateFormulas(nullptr, false);
        }
        if (chart.FirstBar >= 0 && static_cast<uint32_t>(chart.FirstBar) >= chart.TimeAxisCount) chart.FirstBar = -1;
        repaint = true;
      }
    } else if (n > 0) {
      if (chart.FirstBar > 0) {
        chart.FirstBar = static_cast<int32_t>(std::max<int64_t>(chart.FirstBar - n, 0));
        repaint = true;
      }
    } else {
      const int64_t first = chart.FirstBar - n;
      chart.FirstBar = first >= limit ? -1 : static_cast<int32_t>(first);
      repaint = true;
    }
    if (repaint) {
      PaintChart();
      RefreshChart();
    }
    const int64_t k = static_cast<int64_t>(std::trunc(static_cast<double>(n) * s));
    CrossX = k != 0 ? static_cast<int32_t>(std::clamp<int64_t>(CrossX + k, INT32_MIN, INT32_MAX)) : X;
    return;
  }

  if (RubberBanding) {
    ChartDc window(*this, nullptr);
    if (window.get() == nullptr) return;
    XorRubberBand(window.get());
    RubberBand.right = X;
    RubberBand.bottom = Y;
    XorRubberBand(window.get());
    return;
  }

  if (DrawState != 0) {
    LineMouseMove(X, Y);
    return;
  }

  // The pointer's shape.
  chart.CursorIndex = 0;
  const int panes = PaneCountOf(attributes);
  const int pane = PaneAt(chart, panes, X, Y);
  if (InTimeStrip(chart, va, X, Y)) {
    chart.CursorIndex = 7;
  } else if (pane >= 0 && InSplitZone(chart, va, pane, panes, X, Y)) {
    chart.CursorIndex = 4;
  } else {
    LineHoverCursor(X, Y);
  }

  DrawCursorSpiralCalendar(nullptr);

  if (chart.TimeAxisCount > 0 && CrossHairOn) {
    const int64_t b = BarUnderX(chart, va, X);
    const int32_t bar = b >= 0 && b < static_cast<int64_t>(chart.TimeAxisCount) ? static_cast<int32_t>(b) : -1;
    if (bar != chart.CursorBar) {
      chart.CursorBar = bar;
      DrawLegends(nullptr, true);
    }
  }

  if (X != CrossX || Y != CrossY) {
    ChartDc window(*this, nullptr);
    DrawCrossHairLabels(true, window.get());
    if (CrossHairOn) DrawCrossHair(false, window.get());
    CrossX = X;
    CrossY = Y;
    DrawCrossHairLabels(false, window.get());
    DrawCrossHair(false, window.get());
    FillInfoBox();
  }
}

// ---------------------------------------------------------------------------------------
// Button up.

void TTechForm::FormMouseUp(TObject *, TMouseButton Button, TShiftState, int X, int Y) {
  if (DrawGrid1->Visible()) return;
  // Only the left button places anchors: the right one's release ends the click that
  // opens a menu.
  if (Button == mbLeft && LineMouseUp(X, Y)) return;
  const ChartValueArea va = ChartValueAreaOf(chart);

  if (SplitDragPane != 0) {
    const POINT p = ClampToClip(POINT{X, Y});
    ClipCursorToRect(nullptr);
    ChartDc window(*this, nullptr);
    if (window.get() != nullptr) XorSplitLine(window.get());
    const uint32_t lower = std::min<uint32_t>(SplitDragPane, kMaxChartPanes - 1);
    chart.PaneRects[lower - 1].bottom = p.y;
    chart.PaneRects[lower].top = p.y;
    chart.StorePaneRatios();
    SplitDragPane = 0;
    CrossX = CrossY = -1;
    if (Panel2->Visible()) CrossHairOn = 1;
    PaintChart();
    RefreshChart();
    return;
  }

  if (DragScrolling) {
    DragScrolling = 0;
    CrossX = CrossY = -1;
    PaintChart();
    RefreshChart();
    return;
  }

  if (RubberBanding) {
    const POINT p = ClampToClip(POINT{X, Y});
    ClipCursorToRect(nullptr);
    const double s = va.pitch;
    const double bars = std::fabs(static_cast<double>(RubberBand.left) - p.x) / s;
    if (bars > 4.0) {
      // Zoom so that the band's bars fill the chart: the widest slot that still fits.
      const int64_t start = BarUnderX(chart, va, std::min<int>(RubberBand.left, p.x));
      const double target = (chart.ChartRect.right - chart.ChartRect.left - va.axis) / bars;
      int level = 0;
      for (int z = kZoomLevels - 1; z >= 0; --z) {
        if (ZoomBarStep(z) <= target) {
          level = z;
          break;
        }
      }
      chart.ZoomLevel = static_cast<uint32_t>(level);
      chart.FirstBar = -1;
      if (start < chart.FirstVisibleBar()) chart.FirstBar = static_cast<int32_t>(std::max<int64_t>(start, 0));
      PaintChart();
      if (HandleAllocated()) InvalidateRect(Handle(), nullptr, FALSE);
    } else {
      ChartDc window(*this, nullptr);
      if (window.get() != nullptr) XorRubberBand(window.get());
    }
    RubberBanding = 0;
  }
}

// ---------------------------------------------------------------------------------------
// Double-click and Enter.

LRESULT TTechForm::ToggleCrossHairAt(LPARAM point) {
  if (DrawGrid1->Visible() || chart.TimeAxisCount == 0) return 0;
  const int x = static_cast<int16_t>(LOWORD(point)), y = static_cast<int16_t>(HIWORD(point));
  const ChartValueArea va = ChartValueAreaOf(chart);
  const int64_t b = BarUnderX(chart, va, x);

  // The marker strip under the main pane's legend row opens the bar's information mine.
  const RECT &main = chart.PaneRects[0];
  uint32_t from = 0, to = 0;
  if (b < static_cast<int64_t>(chart.TimeAxisCount) && main.top + 15 <= y && y < main.top + 23 &&
      HoverRange(x, &from, &to)) {
    const int record = chart.FindInfoMine(ChartDecimalDate(from), ChartDecimalDate(to));
    if (record >= 0) {
      if (IInfoMineWindow *window = InfoMineWindow()) window->ShowContract(2, record, attributes.stk);
      return 0;
    }
  }

  if (CrossHairOn) DrawCrossHair(false, nullptr);
  CrossHairOn = CrossHairOn ? 0 : 1;
  Panel2->SetVisible(CrossHairOn != 0);
  if (!CrossHairOn) {
    chart.CursorBar = -1;
    DrawLegends(nullptr, true);
    return 0;
  }
  chart.CursorBar = b >= 0 && b < static_cast<int64_t>(chart.TimeAxisCount) ? static_cast<int32_t>(b) : -1;
  CrossX = PointerX;
  CrossY = PointerY;
  DrawCrossHair(false, nullptr);
  FillInfoBox();
  return 0;
}
