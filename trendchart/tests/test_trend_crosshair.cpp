// The trend view's pointer through the forms driver: the divider drag and its limits, the
// tick chart's time-axis drag, the value label over the volume pane, the cross-hair that
// leaves the back buffer as it was, the axis labels that a repaint keeps and a pointer that
// leaves takes along, and the read-out rows of a recalled day.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/DrawnTexts.h"
#include "trendchart/tests/TrendViewSupport.h"

class TrendCrossHairTest : public TrendViewTest {
 protected:
  void SetUp() override {
    TrendViewTest::SetUp();
    ColorTable[15] = 0xE0E0E0;  // the cross-hair
    ColorTable[24] = 0x800000;  // the axis labels' background
    ColorTable[30] = 0xFFFF00;  // read-out values
  }
  // A trend view with 200 minutes, switched to its tick chart with 120 trades when `ticks`.
  TRendForm *OpenWithData(bool ticks) {
    TRendForm *view = Open();
    if (view == nullptr) return nullptr;
    SetMinutes(view, Wave(200));
    if (ticks) {
      view->N16Click(nullptr);
      SetTicks(view, Trades(120));
    }
    return view;
  }
  std::vector<COLORREF> Snapshot(TRendForm *view) {
    std::vector<COLORREF> out;
    const RECT &r = view->ChartRect;
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) out.push_back(DibPixel(view->BackBuffer, x, y));
    }
    return out;
  }
  // The text the window shows at the right-axis label.
  // A point over the price line (the 100th trade of a tick chart, the 120th minute
  // otherwise), a quarter down the plot; `plot` is the plot's rectangle.
  static POINT OnThePrices(TRendForm *view, bool ticks, RECT &plot) {
    plot = RECT{};
    if (ticks) {
      view->Tick.GetPlotRect(&plot);
    } else {
      view->MultiTrend.GetPlotRect(&plot);
    }
    const int x = ticks ? view->Tick.PricePoints()[100].x : view->MultiTrend.Day(0)->PricePoints()[120].x;
    return POINT{x, plot.top + (plot.bottom - plot.top) / 4};
  }
  std::string ValueLabel(TRendForm *view) {
    const RECT &place = view->ValueLabelPlace;
    for (const auto &t : platform::DrawnTexts(view->Handle(), false)) {
      if (t.rect.left == place.left + 1 && t.rect.top == place.top + 1) return t.text;
    }
    return "";
  }
};

TEST_F(TrendCrossHairTest, DividerDraggedToTheEndsStopsAtTheLimits) {
  struct Case {
    const char *name;
    bool top;
    float ratio;
  } cases[] = {{"to the top", true, 0.1f}, {"to the bottom", false, 0.9f}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TRendForm *view = Open();
    ASSERT_NE(view, nullptr);
    SetMinutes(view, Wave(100));
    const int divider = view->MultiTrend.DividerY();
    const int x = (view->ChartRect.left + view->ChartRect.right) / 2;
    driver_.MouseMove(view, POINT{x, divider});
    EXPECT_EQ(view->CursorIndex, 1) << "north-south over the divider";
    driver_.MouseDown(view, POINT{x, divider + 2});
    const int y = c.top ? view->ChartRect.top + 1 : view->ChartRect.bottom - 1;
    driver_.MouseMove(view, POINT{x, y});
    driver_.MouseUp(view, POINT{x, y});
    EXPECT_FLOAT_EQ(view->MultiTrend.GetPriceRatio(), c.ratio);
    EXPECT_FALSE(view->MultiTrend.IsDragging());
    EXPECT_TRUE(BufferHasText(view, "成交量")) << "a volume pane remains";
    ClosePage();
  }
}

TEST_F(TrendCrossHairTest, TimeAxisDragScrollsWholeTicks) {
  TRendForm *view = Open();
  ASSERT_NE(view, nullptr);
  view->N16Click(nullptr);
  SetTicks(view, Trades(2000));
  RECT axis{};
  view->Tick.GetTimeAxisRect(&axis);
  const int x0 = (axis.left + axis.right) / 2, y = (axis.top + axis.bottom) / 2;
  const int start = view->Tick.ShownStart();
  ASSERT_GT(start, 10);
  driver_.MouseDown(view, POINT{x0, y});
  driver_.MouseMove(view, POINT{x0 + 3, y});
  EXPECT_EQ(view->Tick.ShownStart(), start) << "3 pixels at 4 per tick";
  EXPECT_EQ(view->CursorIndex, 2);
  driver_.MouseMove(view, POINT{x0 + 8, y});
  EXPECT_EQ(view->Tick.ShownStart(), start - 2) << "8 pixels: two ticks";
  driver_.MouseUp(view, POINT{x0 + 8, y});
  EXPECT_FALSE(view->Tick.IsTimeDrag());
}

TEST_F(TrendCrossHairTest, RightLabelShowsTheVolumeOverTheVolumePane) {
  TRendForm *view = Open();
  ASSERT_NE(view, nullptr);
  SetMinutes(view, Wave(200));
  const _TickData *day = view->MultiTrend.Day(0);
  const RECT &volume = day->VolumePane();
  const int x = day->PricePoints()[50].x;
  const int y = (volume.top + volume.bottom) / 2;
  driver_.MouseMove(view, POINT{x, y});
  EXPECT_EQ(ValueLabel(view), std::to_string(view->MultiTrend.VolumeAtY(y)));
  const RECT &price = day->PricePane();
  const int py = (price.top + price.bottom) / 2;
  driver_.MouseMove(view, POINT{x, py});
  EXPECT_EQ(ValueLabel(view), std::to_string(view->MultiTrend.PriceAtY(py)));
}

TEST_F(TrendCrossHairTest, ErasingTheCrossHairRestoresTheBackBuffer) {
  struct Case {
    const char *name;
    bool ticks;
  } cases[] = {{"minute chart", false}, {"tick chart", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TRendForm *view = OpenWithData(c.ticks);
    ASSERT_NE(view, nullptr);
    const std::vector<COLORREF> before = Snapshot(view);
    // Over the 120th minute or trade.
    const int x = c.ticks ? view->Tick.PricePoints()[100].x : view->MultiTrend.Day(0)->PricePoints()[120].x;
    const int y = (view->ChartRect.top + view->ChartRect.bottom) / 3;
    driver_.DoubleClick(view, POINT{x, y});
    ASSERT_EQ(view->CrossHairOn, 1);
    driver_.MouseMove(view, POINT{x, y});
    driver_.MouseMove(view, POINT{x + 1, y + 5});
    EXPECT_TRUE(view->WatchPage->Visible());
    EXPECT_NE(Snapshot(view), before) << "the cross is in the back buffer";
    SavePng(view, c.ticks ? "trend_view_tick_crosshair.png" : "trend_view_crosshair.png");
    view->EraseTrendCrossHair();
    EXPECT_EQ(Snapshot(view), before);
    EXPECT_FALSE(view->WatchPage->Visible());
    ClosePage();
  }
}

TEST_F(TrendCrossHairTest, ReadOutRowsOfARecalledDay) {
  TRendForm *view = Open();
  ASSERT_NE(view, nullptr);
  SetMinutes(view, Wave(100));
  const TrendPoint point = view->MultiTrend.Day(0)->PricePoints()[10];
  struct Case {
    bool history;
    int tradedTop;  // "成交"
    int lastTop;    // Label12
  } cases[] = {{false, 132, 203}, {true, 74, 145}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.history);
    view->ShowReadOut(point.x, &point, nullptr, c.history);
    EXPECT_EQ(view->ReadOutLabel("Label8")->Visible(), !c.history);
    EXPECT_EQ(view->ReadOutLabel("Label17")->Visible(), !c.history);
    EXPECT_EQ(view->ReadOutLabel("Label14")->Top(), c.tradedTop);
    EXPECT_EQ(view->ReadOutLabel("Label12")->Top(), c.lastTop);
    EXPECT_EQ(view->WatchPage->Height(), c.lastTop + view->ReadOutLabel("Label12")->Height() + 2);
    EXPECT_EQ(view->ReadOutLabel("Label11")->Caption(), "持仓");
  }
  // Without a point every value reads "------".
  view->ShowReadOut(0, nullptr, nullptr, false);
  EXPECT_EQ(view->ReadOutLabel("Label7")->Caption(), "------");
  EXPECT_EQ(view->ReadOutLabel("Label13")->Caption(), "");
}

TEST_F(TrendCrossHairTest, AxisLabelsGoWhenThePointerLeavesTheChart) {
  struct Case {
    const char *name;
    bool ticks;      // the tick chart, else the minute chart
    bool crossHair;  // switched on by a double click
    bool jump;       // the pointer leaves the view in one move, else it moves off the plot inside it
  } cases[] = {
      {"minute chart, away in one jump", false, false, true},
      {"minute chart, off the plot", false, false, false},
      {"minute chart with cross-hair, off the plot", false, true, false},
      {"tick chart, away in one jump", true, false, true},
      {"tick chart with cross-hair, away in one jump", true, true, true},
      {"tick chart, off the plot", true, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TRendForm *view = OpenWithData(c.ticks);
    ASSERT_NE(view, nullptr);
    RECT plot{};
    const POINT at = OnThePrices(view, c.ticks, plot);
    const int x = at.x, y = at.y;
    if (c.crossHair) driver_.DoubleClick(view, POINT{x, y});
    driver_.MouseMove(view, POINT{x, y});
    driver_.MouseMove(view, POINT{x + 2, y + 3});
    const std::string value = ValueLabel(view);
    ASSERT_FALSE(value.empty());
    const RECT timePlace = view->TimeLabelPlace;
    std::string time;
    for (const auto &t : platform::DrawnTexts(view->Handle(), false)) {
      if (t.rect.left == timePlace.left + 1 && t.rect.top == timePlace.top + 1) time = t.text;
    }
    ASSERT_FALSE(time.empty());
    // While the pointer is over the plot a repaint keeps the labels.
    EXPECT_EQ(DifferFromRepaint(view), 0) << "the labels under the pointer";
    EXPECT_EQ(ValueLabel(view), value);
    if (c.jump) {
      RECT screen{};
      GetWindowRect(view->Handle(), &screen);
      driver_.MouseAt(WM_MOUSEMOVE, POINT{screen.right + 40, screen.bottom + 40});
    } else {
      // Right, over the price axis, then up over the title row: still in the view.
      driver_.MouseMove(view, POINT{plot.right + 3, y + 3});
      driver_.MouseMove(view, POINT{plot.right + 3, view->ChartRect.top + 2});
    }
    driver_.Pump();
    const auto shown = platform::DrawnTexts(view->Handle(), false);
    EXPECT_EQ(platform::FindDrawnText(shown, value), nullptr) << "the value label " << value << " stayed";
    EXPECT_EQ(platform::FindDrawnText(shown, time), nullptr) << "the time label " << time << " stayed";
    SavePng(view, c.ticks ? "trend_view_tick_pointer_away.png" : "trend_view_pointer_away.png");
    EXPECT_EQ(DifferFromRepaint(view), 0);
    // Nor does the next data bring them back.
    SetMinutes(view, Wave(201));
    EXPECT_EQ(platform::FindDrawnText(platform::DrawnTexts(view->Handle(), false), value), nullptr)
        << "the value label after new data";
    ClosePage();
  }
}

// The last read-out row by market kind: open interest ("持仓") for futures; the minute's
// turnover for kinds 1, 3 and 6 ("金额" for 1 and 6), "0" for kind 4, and no figure for a
// single trade of kinds 1, 3, 4 and 6.
TEST_F(TrendCrossHairTest, LastReadOutRowByMarketKind) {
  TMarketData *market = M(kDayMarket);
  const auto kept = market->info.kind;
  struct Case {
    int kind;
    bool ticks;
    const char *caption;
    enum { kOpenInterest, kTurnover, kZero, kNone } value;
  } cases[] = {
      {2, false, "持仓", Case::kOpenInterest}, {2, true, "持仓", Case::kOpenInterest},
      {1, false, "金额", Case::kTurnover},     {1, true, "金额", Case::kNone},
      {6, false, "金额", Case::kTurnover},     {6, true, "金额", Case::kNone},
      {3, false, "持仓", Case::kTurnover},     {3, true, "持仓", Case::kNone},
      {4, false, "持仓", Case::kZero},         {4, true, "持仓", Case::kNone},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << (c.ticks ? ", tick chart" : ", minute trend"));
    market->info.kind = static_cast<decltype(market->info.kind)>(c.kind);
    TRendForm *view = Open(Instrument(kDayMarket));
    ASSERT_NE(view, nullptr);
    SetMinutes(view, Wave(200));
    if (c.ticks) {
      view->N16Click(nullptr);
      SetTicks(view, Trades(120));
      ASSERT_TRUE(view->TickMode());
    }
    RECT plot{};
    const POINT at = OnThePrices(view, c.ticks, plot);
    const int x = at.x, y = at.y;
    driver_.DoubleClick(view, POINT{x, y});
    driver_.MouseMove(view, POINT{x, y});
    driver_.MouseMove(view, POINT{x + 1, y + 1});
    ASSERT_TRUE(view->WatchPage->Visible());
    const std::string caption = view->ReadOutLabel("Label11")->Caption();
    const std::string last = view->ReadOutLabel("Label12")->Caption();
    EXPECT_EQ(caption, c.caption);
    char text[64] = {};
    bool history = false;
    const TrendPoint *point = c.ticks ? nullptr : view->MultiTrend.PointAtX(x + 1, &history);
    switch (c.value) {
      case Case::kOpenInterest:
        if (point != nullptr) {
          std::snprintf(text, sizeof text, "%-.0f", point->third);
          EXPECT_EQ(last, text);
        } else {
          EXPECT_GE(std::atof(last.c_str()), 50000.0) << last;  // the fixture trades' open interest
        }
        break;
      case Case::kTurnover:
        ASSERT_NE(point, nullptr);
        std::snprintf(text, sizeof text, "%-.0f", point->volume * static_cast<double>(point->price) * 100);
        EXPECT_EQ(last, text);
        break;
      case Case::kZero:
        EXPECT_EQ(last, "0");
        break;
      case Case::kNone:
        EXPECT_EQ(last, "------");
        break;
    }
    // The panel shows them as the labels hold them.
    const auto shown = platform::DrawnTexts(view->WatchPage->Handle(), false);
    EXPECT_NE(platform::FindDrawnText(shown, caption), nullptr);
    EXPECT_NE(platform::FindDrawnText(shown, last), nullptr);
    if (c.kind == 1 && !c.ticks) SavePng(view, "trend_view_index_readout.png");
    ClosePage();
  }
  market->info.kind = kept;
}

// The divider's drag line: across the chart without the cross-hair; with the cross-hair on
// two short pieces, over the left axis and over the right axis (the cross-hair's own line
// runs over the plot between them).
TEST_F(TrendCrossHairTest, DividerDragLineWithTheCrossHairIsTwoPiecesOverTheAxes) {
  struct Case {
    const char *name;
    bool ticks, crossHair;
  } cases[] = {{"minute chart", false, false}, {"minute chart, cross-hair", false, true},
               {"tick chart", true, false},    {"tick chart, cross-hair", true, true}};
  const COLORREF line = ColorTable[15];
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TRendForm *view = OpenWithData(c.ticks);
    ASSERT_NE(view, nullptr);
    const int divider = c.ticks ? view->Tick.Divider() : view->MultiTrend.DividerY();
    const TrendMargins &m = c.ticks ? view->Tick.Margins() : view->MultiTrend.Margins();
    RECT plot{};
    POINT over = OnThePrices(view, c.ticks, plot);
    if (c.crossHair) {
      driver_.DoubleClick(view, over);
      ASSERT_EQ(view->CrossHairOn, 1);
    }
    const int x = over.x;
    driver_.MouseMove(view, POINT{x, divider});
    driver_.MouseDown(view, POINT{x, divider});
    const int y = divider - 40;
    driver_.MouseMove(view, POINT{x, y});
    ASSERT_EQ(view->CrossHairValues[2], y) << "the drag line follows the pointer";
    const int left = view->ChartRect.left + m.leftAxis / 2;
    const int right = view->ChartRect.right - m.rightAxis / 2;
    EXPECT_EQ(static_cast<COLORREF>(driver_.PixelAt(view, POINT{left, y})), line) << "over the left axis";
    EXPECT_EQ(static_cast<COLORREF>(driver_.PixelAt(view, POINT{right, y})), line) << "over the right axis";
    // Between the axes: the drag line itself, or with the cross-hair on the cross-hair's
    // line (drawn by exclusive-or) and no drag line.
    const COLORREF middle = static_cast<COLORREF>(driver_.PixelAt(view, POINT{(plot.left + x) / 2, y}));
    if (c.crossHair) {
      EXPECT_EQ(middle, DibPixel(view->BackBuffer, (plot.left + x) / 2, y)) << "the cross-hair's line, from the back buffer";
      SavePng(view, c.ticks ? "trend_tick_divider_drag_crosshair.png" : "trend_divider_drag_crosshair.png");
    } else {
      EXPECT_EQ(middle, line);
    }
    driver_.MouseUp(view, POINT{x, y});
    ClosePage();
  }
}
