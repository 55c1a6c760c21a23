// The technical chart driven by the mouse: scrolling along the time axis, the pane
// boundary, the rubber-band zoom, the current pane, selecting formulas, the pointer's
// shape and the cross-hair switched by a double-click.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "chartdraw/ChartNumeric.h"
#include "elib/EToolTip.h"
#include "formula/CNrIndex.h"
#include "techchart/ExRights.h"
#include "techchart/tests/MouseTestSupport.h"

using namespace mouse_test;

namespace {

class InfoMineSpy : public IInfoMineWindow {
 public:
  void ShowContract(int kind, int record, const STKPTR &) override { shown.push_back({kind, record}); }
  std::vector<std::pair<int, int>> shown;
};

// One information-mine record dated `date` (yyyymmdd) as the chart holds them.
void HoldInfoMine(TTechChart &chart, uint32_t date) {
  std::free(chart.InfoMineRecords);
  chart.InfoMineRecords = static_cast<uint8_t *>(std::calloc(1, kInfoMineRecordSize));
  std::memcpy(chart.InfoMineRecords + kInfoMineDateOffset, &date, 4);
  std::snprintf(reinterpret_cast<char *>(chart.InfoMineRecords + kInfoMineTitleOffset), 40, "公告");
  chart.InfoMineCount = 1;
}

class ChartNavigationTest : public ChartMouseTest {
 protected:
  // A point on the time-axis strip.
  static POINT Strip(TTechForm *chart, int x) { return POINT{x, chart->chart.ChartRect.bottom - 8}; }
};

TEST_F(ChartNavigationTest, TimeAxisDragScrollsByWholeSlotsAndKeepsTheRest) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  TTechChart &m = chart->chart;
  const double s = Area(chart).pitch;
  ASSERT_EQ(s, 6.0);
  m.FirstBar = 100;
  chart->PaintChart();
  const int x0 = 300;

  // Less than a slot: nothing moves, nothing is painted.
  driver_.MouseDown(chart, Strip(chart, x0));
  EXPECT_EQ(chart->DragScrolling, 1);
  chart->Painted = {};
  driver_.MouseMove(chart, Strip(chart, x0 - 5));
  EXPECT_EQ(m.FirstBar, 100);
  EXPECT_EQ(static_cast<int>(chart->Painted.paintChart), 0);
  EXPECT_EQ(chart->CrossX, x0);

  // 2.5 slots towards the newer bars: two slots scrolled, the half slot kept.
  driver_.MouseMove(chart, Strip(chart, x0 - 15));
  EXPECT_EQ(m.FirstBar, 102);
  EXPECT_EQ(chart->CrossX, x0 - 12);
  EXPECT_EQ(static_cast<int>(chart->Painted.paintChart), 1);
  // Another half slot makes the kept half a whole one.
  driver_.MouseMove(chart, Strip(chart, x0 - 18));
  EXPECT_EQ(m.FirstBar, 103);
  // Towards the older bars.
  driver_.MouseMove(chart, Strip(chart, x0 + 12));
  EXPECT_EQ(m.FirstBar, 98);

  driver_.MouseUp(chart, Strip(chart, x0 + 12));
  EXPECT_EQ(chart->DragScrolling, 0);
  EXPECT_EQ(chart->CrossX, -1);
  EXPECT_EQ(m.FirstBar, 98);
}

TEST_F(ChartNavigationTest, RightAlignedDragFixesTheStartAndAsksForHistoryOnlyAtTheLimit) {
  struct Case {
    int bars;        // bars of the series
    int slots;       // slots dragged towards older bars
    bool history;    // older history asked for
  };
  // The chart shows about 0.93 of its width in slots when right-aligned.
  for (const Case c : {Case{300, 3, false}, Case{300, 30, false}, Case{0, 3, true}}) {
    SCOPED_TRACE(c.bars);
    TTechForm *chart = OpenChart();
    ASSERT_NE(chart, nullptr);
    TTechChart &m = chart->chart;
    const ChartValueArea va = Area(chart);
    const int v = static_cast<int>((m.ChartRect.right - m.ChartRect.left - va.axis) * 0.93 / va.pitch);
    // Case 0 bars: just two more bars than the right-aligned chart shows.
    const int bars = c.bars != 0 ? c.bars : v + 2;
    data.series[Key(kMain)] = WeekdayBars(PackTime(2023, 1, 2), bars);
    m.LoadBarSeries(false, true, 2);
    chart->PaintChart();
    ASSERT_EQ(m.FirstBar, -1);
    const int limit = static_cast<int>(m.TimeAxisCount) - v;
    data.more.clear();

    const int x0 = 200;
    Drag(chart, Strip(chart, x0), {Strip(chart, x0 + c.slots * 6)});
    EXPECT_EQ(m.FirstBar, limit);
    EXPECT_EQ(!data.more.empty(), c.history);
    ClosePage();
  }
}

TEST_F(ChartNavigationTest, DraggingBackToTheLimitReturnsToRightAlignment) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  TTechChart &m = chart->chart;
  const ChartValueArea va = Area(chart);
  const int v = static_cast<int>((m.ChartRect.right - m.ChartRect.left - va.axis) * 0.93 / va.pitch);
  const int limit = static_cast<int>(m.TimeAxisCount) - v;
  m.FirstBar = limit - 3;
  chart->PaintChart();
  const int x0 = 400;
  driver_.MouseDown(chart, Strip(chart, x0));
  driver_.MouseMove(chart, Strip(chart, x0 - 12));
  EXPECT_EQ(m.FirstBar, limit - 1);
  driver_.MouseMove(chart, Strip(chart, x0 - 18));
  EXPECT_EQ(m.FirstBar, -1);
  EXPECT_EQ(m.FirstVisibleBar(), limit);
  driver_.MouseUp(chart, Strip(chart, x0 - 18));
}

TEST_F(ChartNavigationTest, RubberBandZoomsOnlyWhenWiderThanFourSlots) {
  struct Case {
    double slots;
    bool zooms;
  };
  for (const Case c : {Case{3, false}, Case{4, false}, Case{4.5, true}, Case{20, true}, Case{60, true}}) {
    SCOPED_TRACE(c.slots);
    TTechForm *chart = OpenChart();
    ASSERT_NE(chart, nullptr);
    TTechChart &m = chart->chart;
    chart->RefreshChart();
    const ChartValueArea va = Area(chart);
    const uint32_t zoom = m.ZoomLevel;
    const int y = PaneMiddle(chart, 0);
    const int x0 = va.left + 60;
    const int x1 = x0 + static_cast<int>(c.slots * va.pitch);
    const int64_t start = va.first + (x0 - va.left) / static_cast<int64_t>(va.pitch);
    const COLORREF before = Window(chart, x1, y + 10);

    driver_.MouseDown(chart, POINT{x0, y});
    EXPECT_EQ(chart->RubberBanding, 1);
    driver_.MouseMove(chart, POINT{x1, y + 20});
    // The band is drawn on the window while it is pulled.
    EXPECT_NE(Window(chart, x1, y + 10), before);
    driver_.MouseUp(chart, POINT{x1, y + 20});
    driver_.Pump();
    EXPECT_EQ(chart->RubberBanding, 0);
    if (!c.zooms) {
      EXPECT_EQ(m.ZoomLevel, zoom);
      EXPECT_EQ(m.FirstBar, -1);
      EXPECT_EQ(Window(chart, x1, y + 10), before) << "the band is erased";
    } else {
      // The widest slot that still fits the band's bars across the chart.
      const double target = (m.ChartRect.right - m.ChartRect.left - va.axis) / c.slots;
      EXPECT_LE(ZoomBarStep(static_cast<int>(m.ZoomLevel)), target);
      if (m.ZoomLevel < 28) {
        EXPECT_GT(ZoomBarStep(static_cast<int>(m.ZoomLevel) + 1), target);
      }
      EXPECT_GT(m.ZoomLevel, zoom);
      // The band's first bar is on the chart.
      EXPECT_LE(m.FirstVisibleBar(), start);
      EXPECT_GT(m.FirstVisibleBar() + m.VisibleBarCount(), start);
    }
    ClosePage();
  }
}

TEST_F(ChartNavigationTest, BoundaryDragStaysThirtyTwoPixelsInsideBothPanes) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  TTechChart &m = chart->chart;
  ASSERT_EQ(chart->attributes.paneCount, 3u);
  const ChartValueArea va = Area(chart);
  const int x = va.left + 100;
  struct Case {
    int toY;          // where the pointer is pulled
    bool toTop;       // the nearest allowed row is the upper pane's top + 32
  };
  for (const Case c : {Case{-200, true}, Case{5000, false}, Case{0, true}}) {
    const RECT upper = m.PaneRects[1], lower = m.PaneRects[2];
    const int boundary = upper.bottom;
    ASSERT_EQ(lower.top, boundary);
    // The top rows of the lower pane take its boundary.
    driver_.MouseDown(chart, POINT{x, boundary});
    EXPECT_EQ(chart->SplitDragPane, 2u);
    driver_.MouseMove(chart, POINT{x, c.toY});
    driver_.MouseUp(chart, POINT{x, c.toY});
    EXPECT_EQ(chart->SplitDragPane, 0u);
    const int moved = m.PaneRects[1].bottom;
    EXPECT_EQ(m.PaneRects[2].top, moved);
    EXPECT_GE(moved, upper.top + 32);
    EXPECT_LE(moved, lower.bottom - 32);
    EXPECT_LE(std::abs(moved - (c.toTop ? upper.top + 32 : lower.bottom - 32)), 1);
    // The ratios follow: a new layout keeps the boundary.
    m.LayoutChart();
    EXPECT_LE(std::abs(m.PaneRects[1].bottom - moved), 1);
  }
  // The pointer is free again.
  RECT clip{};
  GetClipCursor(&clip);
  EXPECT_GT(clip.bottom - clip.top, 600);
}

TEST_F(ChartNavigationTest, BoundaryDragSwitchesTheCrossHairOffAndBackWithTheInfoBox) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  const ChartValueArea va = Area(chart);
  const int x = va.left + 100;
  // Cross-hair and info box on by a double-click in the main pane.
  driver_.DoubleClick(chart, POINT{x, PaneMiddle(chart, 0)});
  ASSERT_EQ(chart->CrossHairOn, 1);
  ASSERT_TRUE(chart->Panel2->Visible());
  const int boundary = chart->chart.PaneRects[0].bottom;
  driver_.MouseDown(chart, POINT{x, boundary - 1});
  EXPECT_EQ(chart->SplitDragPane, 1u);
  EXPECT_EQ(chart->CrossHairOn, 0);
  EXPECT_EQ(chart->chart.CursorBar, -1);
  driver_.MouseMove(chart, POINT{x, boundary - 20});
  driver_.MouseUp(chart, POINT{x, boundary - 20});
  EXPECT_EQ(chart->CrossHairOn, 1);
  EXPECT_EQ(chart->chart.PaneRects[0].bottom, boundary - 20);
}

TEST_F(ChartNavigationTest, AxisColumnClickMakesASubPaneCurrentAndEnds) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  TTechChart &m = chart->chart;
  ASSERT_EQ(m.CurrentPane, 2u);
  const int axisX = m.ChartRect.left + 10;
  const RECT column1 = PaneAxisColumn(m, 1), column2 = PaneAxisColumn(m, 2);

  // Pane 1's axis column: current, marked, and no rubber band.
  driver_.MouseDown(chart, POINT{axisX, PaneMiddle(chart, 1)});
  EXPECT_EQ(m.CurrentPane, 1u);
  EXPECT_EQ(chart->RubberBanding, 0);
  EXPECT_EQ(Window(chart, column1.left, PaneMiddle(chart, 1)), kMark);
  EXPECT_EQ(Window(chart, column2.left, PaneMiddle(chart, 2)), kBack);
  driver_.MouseUp(chart, POINT{axisX, PaneMiddle(chart, 1)});

  // The main pane never becomes current, by its axis column or its plot.
  for (const int x : {axisX, Area(chart).left + 50}) {
    driver_.MouseDown(chart, POINT{x, PaneMiddle(chart, 0)});
    driver_.MouseUp(chart, POINT{x, PaneMiddle(chart, 0)});
    EXPECT_EQ(m.CurrentPane, 1u);
  }
  // A sub-pane's plot makes it current and goes on to a rubber band.
  driver_.MouseDown(chart, POINT{Area(chart).left + 50, PaneMiddle(chart, 2)});
  EXPECT_EQ(m.CurrentPane, 2u);
  EXPECT_EQ(chart->RubberBanding, 1);
  driver_.MouseUp(chart, POINT{Area(chart).left + 50, PaneMiddle(chart, 2)});
  SavePng(chart, "techchart_mouse_current_pane.png");
}

TEST_F(ChartNavigationTest, LegendSelectsAFormulaAndEmptySpaceRepaintsOnlyWhenSomethingWasSelected) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  TTechChart &m = chart->chart;
  chart->DrawLegends(nullptr, false);
  CNrIndex *vol = m.PaneFormulas[1];
  ASSERT_NE(vol, nullptr);
  ASSERT_LT(vol->legendRect[0], vol->legendRect[2]);
  const int lx = (vol->legendRect[0] + vol->legendRect[2]) / 2, ly = (vol->legendRect[1] + vol->legendRect[3]) / 2;

  chart->Painted = {};
  Click(chart, lx, ly);
  EXPECT_EQ(vol->selected, 1);
  EXPECT_EQ(static_cast<int>(chart->Painted.paintChart), 1);

  // Empty space right of the newest bar in the main pane: the selection goes, one repaint.
  const int emptyX = Area(chart).right - 4, emptyY = PaneMiddle(chart, 0);
  chart->Painted = {};
  Click(chart, emptyX, emptyY);
  EXPECT_EQ(vol->selected, 0);
  EXPECT_EQ(static_cast<int>(chart->Painted.paintChart), 1);
  // Nothing selected: no repaint.
  chart->Painted = {};
  Click(chart, emptyX, emptyY);
  EXPECT_EQ(static_cast<int>(chart->Painted.paintChart), 0);
}

TEST_F(ChartNavigationTest, OverlayAndSpreadLegendsSelectTheirFormulas) {
  data.series[Key(kOther)] = WeekdayBars(PackTime(2023, 1, 2), 300);
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  TTechChart &m = chart->chart;
  auto middleOf = [](const RECT &r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; };

  // An overlaid instrument: its name in the main legend selects its own formula.
  m.AddOverlay(kOther, true, true);
  chart->PaintChart();
  chart->DrawLegends(nullptr, false);
  COverlappedStock *overlay = m.Overlays;
  ASSERT_NE(overlay, nullptr);
  ASSERT_NE(overlay->formula, nullptr);
  ASSERT_LT(overlay->legendRect.left, overlay->legendRect.right);
  const POINT name = middleOf(overlay->legendRect);
  Click(chart, name.x, name.y);
  EXPECT_EQ(overlay->formula->selected, 1);
  EXPECT_EQ(m.PaneFormulas[0]->selected, 0);

  // A spread partner: its legend selects the main pane's formula.
  m.ClearOverlays();
  m.SetSpreadPartner(kOther, 3, kSpreadRatio, true);
  chart->PaintChart();
  chart->DrawLegends(nullptr, false);
  ASSERT_TRUE(m.SpreadMode());
  ASSERT_LT(m.Overlays->legendRect.left, m.Overlays->legendRect.right);
  const POINT spread = middleOf(m.Overlays->legendRect);
  Click(chart, spread.x, spread.y);
  EXPECT_EQ(m.PaneFormulas[0]->selected, 1);
}

TEST_F(ChartNavigationTest, ClickOnADrawnIndicatorLineSelectsIt) {
  TTechForm *chart = OpenChart({"K", "MACD"});
  ASSERT_NE(chart, nullptr);
  TTechChart &m = chart->chart;
  CNrIndex *macd = m.PaneFormulas[1];
  ASSERT_NE(macd, nullptr);
  const ChartValueArea va = Area(chart);
  const RECT &p = m.PaneRects[1];
  const RECT hit{va.left, p.top, va.right, p.bottom - 3};
  // Scan a column of the pane for a row the formula's hit test takes.
  const int x = SlotX(chart, 20);
  int y = -1;
  for (int row = p.top + kPaneLegendHeight; row < p.bottom - 3 && y < 0; ++row) {
    if (macd->HitTest(POINT{x, row}, hit, static_cast<uint32_t>(va.first),
                      static_cast<uint32_t>((m.ChartRect.right - m.ChartRect.left - va.axis) / va.pitch), m.TimeAxis,
                      m.TimeAxisCount, m.Bars, m.BarCount, va.width, va.gap, m.PaneRanges[1].min,
                      m.PaneRanges[1].max, 0)) {
      y = row;
    }
  }
  ASSERT_GE(y, 0) << "no drawn output in the column";
  Click(chart, x, y);
  EXPECT_EQ(macd->selected, 1);
  EXPECT_EQ(m.PaneFormulas[0]->selected, 0);
}

TEST_F(ChartNavigationTest, PointerShapeAndTipFollowThePointer) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  TTechChart &m = chart->chart;
  const int x = Area(chart).left + 80;
  struct Case {
    int y;
    uint32_t cursor;
  };
  for (const Case c : {Case{m.ChartRect.bottom - 5, 7u}, Case{m.PaneRects[1].top, 4u},
                       Case{m.PaneRects[0].bottom - 1, 4u}, Case{PaneMiddle(chart, 0), 0u}}) {
    driver_.MouseMove(chart, POINT{x, c.y});
    EXPECT_EQ(m.CursorIndex, c.cursor) << c.y;
    EXPECT_EQ(chart->PointerX, x);
    EXPECT_EQ(chart->PointerY, c.y);
  }
  // A tip at (x, y) stays within 3 px and goes beyond.
  const int y = PaneMiddle(chart, 0);
  chart->TipX = x;
  chart->TipY = y;
  driver_.MouseMove(chart, POINT{x + 3, y - 3});
  EXPECT_EQ(chart->TipX, x);
  driver_.MouseMove(chart, POINT{x + 4, y});
  EXPECT_EQ(chart->TipX, -1);
}

// A drawn object's tip reads the value under the pointer in the scale of the pane the object
// lies on: a horizontal line placed with the palette on the MACD pane gives a MACD value,
// one on the main pane a price.
TEST_F(ChartNavigationTest, DrawnObjectTipGivesTheValueOfItsOwnPane) {
  TTechForm *chart = OpenChart({"K", "VOL", "MACD"});
  ASSERT_NE(chart, nullptr);
  TTechChart &m = chart->chart;
  ASSERT_STREQ(m.PaneFormulas[2]->name, "MACD");
  for (const uint32_t pane : {2u, 0u}) {
    SCOPED_TRACE(pane);
    PressTool(24);  // the horizontal line
    const int placeY = PaneMiddle(chart, static_cast<int>(pane)) - 7;
    Click(chart, SlotX(chart, 20), placeY);
    ASSERT_GE(m.PaneRanges[pane].max, m.PaneRanges[pane].min);
    const TLine *line = chart->DrawnLines.Lines[chart->DrawnLines.LineCount - 1];
    ASSERT_EQ(line->context.pane, pane);
    ASSERT_EQ(CurrentLineTool, -1);

    // The pointer rests on the line, away from where it was placed.
    const POINT on{SlotX(chart, 60), line->anchors[0].y};
    driver_.MouseMove(chart, POINT{on.x + 5, on.y + 5});
    driver_.MouseMove(chart, on);
    driver_.Advance(600);
    ASSERT_NE(chart->TipX, -1);
    const std::string tip = TTechForm::SharedToolTip->m_szText;
    const std::string head = "横线（点击右键修改属性）\r\n";
    ASSERT_EQ(tip.rfind(head, 0), 0u) << tip;
    const std::string number = tip.substr(head.size());
    const double value = std::stod(number);
    // The value of the line's own pane at the pointer: within a few rows of the line's value.
    const double min = m.PaneRanges[pane].min, max = m.PaneRanges[pane].max;
    const RECT &p = m.PaneRects[pane];
    const double perRow = (max - min) / (p.bottom - p.top - kPaneLegendHeight);
    EXPECT_NEAR(value, line->anchors[0].value, 5 * perRow) << tip;
    EXPECT_GE(value, min);
    EXPECT_LE(value, max);
    // Written with the decimals the pane's top value needs (at most 4).
    const size_t dot = number.find('.');
    const int decimals = dot == std::string::npos ? 0 : static_cast<int>(number.size() - dot - 1);
    EXPECT_EQ(decimals, std::clamp(DecimalsNeeded(max), 0, 4)) << number;
    if (pane == 2) {
      // A MACD value, nowhere near the prices of the main pane.
      EXPECT_LT(value, m.PaneRanges[0].min) << tip;
      SavePng(chart, "techchart_tip_on_macd_line.png");
    }
    driver_.MouseMove(chart, POINT{SlotX(chart, 5), PaneMiddle(chart, 1)});
  }
}

TEST_F(ChartNavigationTest, DoubleClickTogglesTheCrossHairWhereNoInformationMineIs) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  TTechChart &m = chart->chart;
  InfoMineSpy spy;
  SetInfoMineWindow(&spy);
  const int x = SlotX(chart, 30);
  const int strip = m.PaneRects[0].top + 18;
  const int64_t bar = Area(chart).first + 30;

  // The marker strip without a mine: the cross-hair comes on at the pointer.
  driver_.DoubleClick(chart, POINT{x, strip});
  EXPECT_EQ(chart->CrossHairOn, 1);
  EXPECT_TRUE(chart->Panel2->Visible());
  EXPECT_EQ(m.CursorBar, bar);
  EXPECT_EQ(chart->CrossX, x);
  // Drawn: the vertical line of the cross-hair in the main pane.
  EXPECT_EQ(Window(chart, x, PaneMiddle(chart, 2)), kCross);
  SavePng(chart, "techchart_mouse_crosshair.png");

  // Pointer moves carry it and the cursor bar.
  driver_.MouseMove(chart, POINT{x + 12, PaneMiddle(chart, 0)});
  EXPECT_EQ(m.CursorBar, bar + 2);
  EXPECT_EQ(chart->CrossX, x + 12);

  // A mine on the bar's date opens the window instead.
  HoldInfoMine(m, ChartDecimalDate(m.TimeAxis[bar]));
  driver_.DoubleClick(chart, POINT{x, strip});
  ASSERT_EQ(spy.shown.size(), 1u);
  EXPECT_EQ(spy.shown[0], std::make_pair(2, 0));
  EXPECT_EQ(chart->CrossHairOn, 1);
  // Away from the strip the cross-hair goes off.
  driver_.DoubleClick(chart, POINT{x, PaneMiddle(chart, 0)});
  EXPECT_EQ(chart->CrossHairOn, 0);
  EXPECT_FALSE(chart->Panel2->Visible());
  EXPECT_EQ(m.CursorBar, -1);
  SetInfoMineWindow(nullptr);
}

TEST_F(ChartNavigationTest, InformationMineRangeReachesAxisEntriesBeyondTheMainSeries) {
  // The overlaid instrument runs ten weekdays further than the main series: the axis is
  // longer than the main bars, and a mine on one of those days is still found.
  data.series[Key(kMain)] = WeekdayBars(PackTime(2023, 1, 2), 200);
  data.series[Key(kOther)] = WeekdayBars(PackTime(2023, 1, 2), 210);
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  TTechChart &m = chart->chart;
  m.AddOverlay(kOther, true, true);
  chart->PaintChart();
  ASSERT_EQ(m.TimeAxisCount, 210u);
  ASSERT_EQ(m.BarCount, 200u);
  InfoMineSpy spy;
  SetInfoMineWindow(&spy);
  const int64_t bar = 205;
  const ChartValueArea va = Area(chart);
  ASSERT_LT(va.first, bar);
  HoldInfoMine(m, ChartDecimalDate(m.TimeAxis[bar]));
  driver_.DoubleClick(chart, POINT{va.X(bar), m.PaneRects[0].top + 18});
  EXPECT_EQ(spy.shown.size(), 1u);
  EXPECT_EQ(chart->CrossHairOn, 0);
  SetInfoMineWindow(nullptr);
}

// The cross-hair's labels and the info box after what changes the chart under them: Esc
// takes the labels away with the cross-hair; a zoom and a switch to the next contract
// (PageDown, which the wheel sends too) show the bar now under the pointer in the time
// label and in the info box; after the pointer left, a repaint brings no label back.
class CrossHairLeftoversTest : public ChartNavigationTest {
 protected:
  void SetUp() override {
    ChartNavigationTest::SetUp();
    // The info box's value colours: falling, unchanged, rising, volume.
    ColorTable[COLOR_PRICE_DOWN] = 0x54FF54;
    ColorTable[COLOR_PRICE_EQUAL] = 0xFFFFFF;
    ColorTable[COLOR_PRICE_UP] = 0x5454FF;
    ColorTable[32] = 0x00FFFF;
  }
  // The window shows the back buffer (no label) over the whole of `r`.
  bool Erased(TTechForm *chart, const RECT &r) {
    int differing = 0;
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) {
        if (Window(chart, x, y) != (GetPixel(chart->BackBuffer.dc, x, y) & 0xFFFFFF)) ++differing;
      }
    }
    return differing == 0;
  }
  // The time label's text for axis entry `bar` of a day chart.
  static std::string DayLabel(TTechForm *chart, int bar) {
    const PACKTIME t = chart->chart.TimeAxis[bar];
    static const char *const kWeekdays[7] = {"日", "一", "二", "三", "四", "五", "六"};
    char text[48];
    std::snprintf(text, sizeof text, "%u-%02u-%02u(%s)", PackTimeYear(t), PackTimeMonth(t), PackTimeDay(t),
                  kWeekdays[DayOfWeek(t)]);
    return text;
  }
  static std::string InfoBoxDay(TTechForm *chart, int bar) {
    const PACKTIME t = chart->chart.TimeAxis[bar];
    char text[16];
    std::snprintf(text, sizeof text, "%04u%02u%02u", PackTimeYear(t), PackTimeMonth(t), PackTimeDay(t));
    return text;
  }
  static std::string InfoBoxShown(TTechForm *chart) { return chart->Labels[11 - 2]->Caption(); }
  // The texts drawn in the panes' legend rows, top to bottom and left to right.
  std::string LegendTexts(TTechForm *chart) {
    std::vector<std::pair<POINT, std::string>> found;
    for (const platform::DrawnText &t : driver_.DrawnTexts(chart)) {
      for (const RECT &p : chart->chart.PaneRects) {
        if (p.bottom <= p.top || t.rect.top < p.top || t.rect.top >= p.top + kPaneLegendHeight) continue;
        if (t.rect.left < p.left || t.rect.left >= p.right) continue;
        found.push_back({POINT{t.rect.left, t.rect.top}, t.text});
        break;
      }
    }
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) {
      return a.first.y != b.first.y ? a.first.y < b.first.y : a.first.x < b.first.x;
    });
    std::string text;
    for (const auto &f : found) text += f.second + "|";
    return text;
  }
  // Time label and info box both show the entry under pointer x.
  void ExpectBarUnder(TTechForm *chart, int x, const char *when) {
    const int bar = Area(chart).EntryAt(x, chart->chart.TimeAxisCount);
    ASSERT_GE(bar, 0) << when;
    EXPECT_EQ(chart->chart.CursorBar, bar) << when;
    EXPECT_TRUE(driver_.FindText(chart, DayLabel(chart, bar)).has_value()) << when << ": " << DayLabel(chart, bar);
    EXPECT_EQ(InfoBoxShown(chart), InfoBoxDay(chart, bar)) << when;
  }
};

TEST_F(CrossHairLeftoversTest, EscZoomAndContractSwitchLeaveNoStaleLabelsOrInfoBox) {
  data.series[Key(kOther)] = WeekdayBars(PackTime(2021, 6, 1), 260);
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  chart->attributes.blockNo = 0xFFFF;  // no block: PageDown takes the market's next contract
  ::SetFocus(chart->Handle());
  driver_.Pump();
  const POINT p{SlotX(chart, 60), PaneMiddle(chart, 0)};
  driver_.MouseMove(chart, p);
  driver_.DoubleClick(chart, p);
  ASSERT_EQ(chart->CrossHairOn, 1);
  ASSERT_TRUE(chart->Panel2->Visible());
  ExpectBarUnder(chart, p.x, "cross-hair on");
  const RECT price = chart->PriceLabelRect, time = chart->TimeLabelRect;
  ASSERT_GT(price.right, price.left);
  ASSERT_GT(time.right, time.left);
  EXPECT_FALSE(Erased(chart, price));
  EXPECT_FALSE(Erased(chart, time));

  // A zoom: the chart moves under the pointer, labels and info box follow.
  const std::string before = InfoBoxShown(chart);
  ASSERT_TRUE(driver_.PressKey("Up"));
  ASSERT_TRUE(driver_.PressKey("Up"));
  EXPECT_NE(InfoBoxShown(chart), before);
  ExpectBarUnder(chart, p.x, "after a zoom");
  SavePng(chart, "techchart_crosshair_after_zoom.png");

  // The next contract: its bars under the pointer.
  driver_.KeyDown(VK_NEXT);
  driver_.KeyUp(VK_NEXT);
  driver_.Pump();
  ASSERT_TRUE(chart->attributes.stk.SameAs(kOther));
  ExpectBarUnder(chart, p.x, "after PageDown");

  // Esc: the cross-hair, its labels and the info box go.
  const RECT price2 = chart->PriceLabelRect, time2 = chart->TimeLabelRect;
  ASSERT_TRUE(driver_.PressKey("Esc"));
  EXPECT_EQ(chart->CrossHairOn, 0);
  EXPECT_FALSE(chart->Panel2->Visible());
  EXPECT_TRUE(Erased(chart, price2));
  EXPECT_TRUE(Erased(chart, time2));
  EXPECT_EQ(Window(chart, p.x, PaneMiddle(chart, 2)), GetPixel(chart->BackBuffer.dc, p.x, PaneMiddle(chart, 2)) & 0xFFFFFF);
  SavePng(chart, "techchart_crosshair_after_esc.png");

  // Labels follow a pointer over the chart; once it left, a zoom or a contract switch
  // brings none back.
  driver_.MouseMove(chart, POINT{p.x + 30, p.y});
  const RECT price3 = chart->PriceLabelRect;
  EXPECT_FALSE(Erased(chart, price3));
  RECT screen{};
  GetWindowRect(chart->Handle(), &screen);
  driver_.MouseAt(WM_MOUSEMOVE, POINT{screen.right + 40, screen.bottom + 40});
  driver_.Pump();
  EXPECT_EQ(chart->PointerX, -1);
  EXPECT_TRUE(Erased(chart, price3));
  ASSERT_TRUE(driver_.PressKey("Down"));
  EXPECT_TRUE(Erased(chart, price3));
  driver_.KeyDown(VK_PRIOR);
  driver_.KeyUp(VK_PRIOR);
  driver_.Pump();
  EXPECT_TRUE(Erased(chart, price3));
}

TEST_F(CrossHairLeftoversTest, KeyboardCursorThenPointerAwayKeepsTheChartEqualToItsRepaint) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  TTechChart &m = chart->chart;
  ::SetFocus(chart->Handle());
  driver_.MouseMove(chart, POINT{SlotX(chart, 40), PaneMiddle(chart, 0)});
  // The keyboard's cross-hair two bars left of the newest visible one.
  ASSERT_TRUE(driver_.PressKey("Left"));
  ASSERT_TRUE(driver_.PressKey("Left"));
  ASSERT_EQ(chart->CrossHairOn, 1);
  const int bar = m.CursorBar;
  ASSERT_GE(bar, 0);
  ASSERT_LT(bar, static_cast<int>(m.TimeAxisCount) - 1);
  EXPECT_EQ(InfoBoxShown(chart), InfoBoxDay(chart, bar));
  SavePng(chart, "techchart_keyboard_cursor.png");

  // The legends of the cursor bar, in a repaint too.
  EXPECT_EQ(DifferFromRepaint(chart), 0) << "with the keyboard's cursor";

  // The pointer goes away: the cross-hair's lines and labels go, the cursor bar stays; the
  // info box and the legends keep showing it, in a paint of the chart too.
  const std::string legends = LegendTexts(chart);
  ASSERT_FALSE(legends.empty());
  RECT screen{};
  GetWindowRect(chart->Handle(), &screen);
  driver_.MouseAt(WM_MOUSEMOVE, POINT{screen.right + 40, screen.bottom + 40});
  driver_.Pump();
  EXPECT_EQ(chart->PointerX, -1);
  EXPECT_EQ(chart->CrossX, -1);
  EXPECT_EQ(chart->CrossY, -1);
  EXPECT_EQ(m.CursorBar, bar);
  EXPECT_TRUE(chart->Panel2->Visible()) << "the cross-hair stays on until Esc or a double click";
  EXPECT_EQ(InfoBoxShown(chart), InfoBoxDay(chart, bar));
  EXPECT_NE(chart->Labels[12 - 2]->Caption(), "------");
  EXPECT_EQ(LegendTexts(chart), legends);
  EXPECT_FALSE(driver_.FindText(chart, DayLabel(chart, bar)).has_value()) << "the time label stayed";
  SavePng(chart, "techchart_pointer_away.png");
  EXPECT_EQ(DifferFromRepaint(chart), 0) << "after the pointer left";
  const std::vector<platform::DrawnText> away = driver_.DrawnTexts(chart);
  chart->PaintChart();
  chart->RefreshChart();
  driver_.Pump();
  const std::vector<platform::DrawnText> painted = driver_.DrawnTexts(chart);
  std::vector<std::string> a, b;
  for (const auto &t : away) a.push_back(t.text);
  for (const auto &t : painted) b.push_back(t.text);
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  EXPECT_EQ(a, b) << "the texts a paint of the chart shows";
}

}  // namespace
