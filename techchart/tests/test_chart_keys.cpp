// The technical chart from the keyboard: scrolling and zoom steps, the cursor keys at the
// end and at the narrowest zoom, Esc in its stages, Enter, paging through the instruments
// with one reload on release, Delete of a formula or a sub-pane, the bar table and closing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "datacore/ChartSearch.h"
#include "pages/StkList.h"
#include "pages/tests/StandInChildView.h"
#include "platform/Profile.h"
#include "quoteviews/TSelStockDlg.h"
#include "techchart/ChartPaint.h"
#include "techchart/tests/TechFormTestSupport.h"

namespace {

// The board and the trend chart that take the chart's place (the page's fake views are not
// used: another fake of that name lives in the frame's test support linked here too).
template <int16_t K>
class StandInView : public StandInChildView {
 public:
  StandInView(TMultiViewMain *page, TreeNode *node, ViewHistory *history, MVCDATA_12 *data,
              const VIEW_ATTR_12 *attributes)
      : StandInChildView(page, node, history, data, attributes) {
    TakeAttributes(K, attributes);
  }
  ~StandInView() override { ReleaseStkList(attributes.list); }
  void ShowHistoryDay(DWORD date) override { historyDay = date; }
  DWORD historyDay = 0;
};

class ChartKeysTest : public TechFormTest {
 protected:
  void SetUp() override {
    TechFormTest::SetUp();
    RegisterViewClass<StandInView<VIEW_REPORT>>(VIEW_REPORT);
    RegisterViewClass<StandInView<VIEW_TREND>>(VIEW_TREND);
    // The info box's value colours: falling, unchanged, rising, volume.
    ColorTable[COLOR_PRICE_DOWN] = 0x54FF54;
    ColorTable[COLOR_PRICE_EQUAL] = 0xFFFFFF;
    ColorTable[COLOR_PRICE_UP] = 0x5454FF;
    ColorTable[32] = 0x00FFFF;
  }
  // The chart focused, so that the driver's keys reach its handler.
  void Focus(TTechForm *chart) {
    ::SetFocus(chart->Handle());
    driver_.Pump();
  }
  // A chart area whose usable width holds exactly `page` bars at `level`.
  void SizeForPage(TTechForm *chart, int level, int page) {
    chart->N5->SetChecked(false);
    chart->Panel1->SetVisible(false);
    chart->chart.ZoomLevel = static_cast<uint32_t>(level);
    const int width = chart->chart.AxisWidth + static_cast<int>(ZoomBarStep(level) * page) + 1;
    chart->SetBounds(chart->Left(), chart->Top(), width, chart->Height());
    driver_.Pump();
    ASSERT_EQ(chart->chart.PageBars(), page);
  }
  // A board of the main instrument in `node`, then a day chart of it in its place (so that
  // Escape has a view to go back to).
  TTechForm *ChartOverABoard(TreeNode *node) {
    VIEW_ATTR_12 board;
    DefaultViewAttr(VIEW_REPORT, &board);
    board.stk = kMain;
    if (!page_->ReplaceView(node, board, true)) {
      ADD_FAILURE() << "no board in the node";
      return nullptr;
    }
    VIEW_ATTR_12 a;
    DefaultViewAttr(VIEW_TECH, &a);
    a.stk = kMain;
    a.period = 8;
    auto *chart = dynamic_cast<TTechForm *>(page_->ReplaceView(node, a, true));
    if (chart) driver_.Pump();
    return chart;
  }
  int PaintCount(TTechForm *chart) const {
    return static_cast<int>(chart->Painted.paintChart);
  }
};

TEST_F(ChartKeysTest, ScrollStepsFollowThePage) {
  struct Case {
    int level, page;
    const char *keys;
    int32_t firstBar, expected;
  } cases[] = {
      {28, 3, "Ctrl+Left", 50, 49},   {28, 3, "Shift+Left", 50, 49},  {16, 100, "Ctrl+Left", 99, 4},
      {16, 100, "Shift+Left", 99, 49}, {16, 100, "Ctrl+Right", 4, -1}, {16, 100, "Shift+Right", -1, -1},
      {16, 100, "Ctrl+Left", 20, 0},
  };
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  Focus(chart);
  for (const Case &c : cases) {
    SizeForPage(chart, c.level, c.page);
    chart->chart.FirstBar = c.firstBar;
    chart->Painted = {};
    ASSERT_TRUE(driver_.PressKey(c.keys));
    EXPECT_EQ(chart->chart.FirstBar, c.expected) << c.keys << " page " << c.page << " from " << c.firstBar;
    EXPECT_EQ(PaintCount(chart), 1) << c.keys;
  }
  // Scrolling past the start asked for older bars.
  EXPECT_FALSE(data.more.empty());
}

TEST_F(ChartKeysTest, ZoomStopsAtBothEnds) {
  struct Case {
    uint32_t level;
    const char *key;
    uint32_t expected;
  } cases[] = {{28, "Up", 28}, {0, "Down", 0}, {16, "Up", 17}, {16, "Down", 15}};
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  Focus(chart);
  for (const Case &c : cases) {
    chart->chart.ZoomLevel = c.level;
    chart->Painted = {};
    ASSERT_TRUE(driver_.PressKey(c.key));
    EXPECT_EQ(chart->chart.ZoomLevel, c.expected) << c.key << " at " << c.level;
    EXPECT_EQ(PaintCount(chart), c.level == c.expected ? 0 : 1) << c.key << " at " << c.level;
  }
}

TEST_F(ChartKeysTest, RightAtTheLastBarFollowsTheEndAndKeepsTheCursor) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  Focus(chart);
  const int32_t last = static_cast<int32_t>(chart->chart.TimeAxisCount) - 1;
  chart->chart.FirstBar = 10;
  chart->chart.CursorBar = last;
  ASSERT_TRUE(driver_.PressKey("Right"));
  EXPECT_EQ(chart->chart.FirstBar, -1);
  EXPECT_EQ(chart->chart.CursorBar, last);
  EXPECT_TRUE(chart->CrossHairOn);
  EXPECT_TRUE(chart->Panel2->Visible());
  const ChartValueArea va = ChartValueAreaOf(chart->chart);
  EXPECT_EQ(chart->CrossX, va.X(last));
  // The vertical line of the cross-hair stands on the window, not in the back buffer.
  const int y = chart->chart.PaneRects[0].top + 30;
  BYTE r = 0, g = 0, b = 0;
  DibGetPixel(chart->BackBuffer, chart->CrossX, y, &r, &g, &b);
  EXPECT_NE(static_cast<COLORREF>(driver_.PixelAt(chart, POINT{chart->CrossX, y})), RGB(r, g, b));
  // A further Right stays on the last bar.
  ASSERT_TRUE(driver_.PressKey("Right"));
  EXPECT_EQ(chart->chart.CursorBar, last);
  SavePng(chart, "techchart_keys_cursor.png");
}

TEST_F(ChartKeysTest, CursorMovesVisiblyAtTheNarrowestZoom) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  Focus(chart);
  chart->chart.ZoomLevel = 0;  // two bars to a pixel
  chart->PaintChart();
  ASSERT_TRUE(driver_.PressKey("Left"));  // onto the last visible bar
  for (const char *key : {"Left", "Left", "Left", "Right", "Right"}) {
    const int x = chart->CrossX;
    const int32_t bar = chart->chart.CursorBar;
    ASSERT_TRUE(driver_.PressKey(key));
    if (std::strcmp(key, "Left") == 0) {
      EXPECT_LT(chart->CrossX, x);
      EXPECT_LT(chart->chart.CursorBar, bar);
    } else {
      EXPECT_GT(chart->CrossX, x);
      EXPECT_GT(chart->chart.CursorBar, bar);
    }
    EXPECT_EQ(chart->PointerX, chart->CrossX);
  }
}

TEST_F(ChartKeysTest, HomeAndEndNeedTheCrossHair) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  Focus(chart);
  chart->chart.FirstBar = 30;
  ASSERT_TRUE(driver_.PressKey("Home"));
  EXPECT_FALSE(chart->CrossHairOn);
  EXPECT_EQ(chart->chart.CursorBar, -1);
  ASSERT_TRUE(driver_.PressKey("Left"));  // the cursor keys switch the cross-hair on
  ASSERT_TRUE(chart->CrossHairOn);
  ASSERT_TRUE(driver_.PressKey("Home"));
  EXPECT_EQ(chart->chart.CursorBar, 30);
  ASSERT_TRUE(driver_.PressKey("End"));
  EXPECT_EQ(chart->chart.CursorBar, 30 + chart->chart.PageBars() - 1 < 100 ? 30 + chart->chart.PageBars() - 1 : 99);
  ASSERT_TRUE(driver_.PressKey("Ctrl+Home"));
  EXPECT_EQ(chart->chart.FirstBar, 0);
  ASSERT_TRUE(driver_.PressKey("Shift+End"));
  EXPECT_EQ(chart->chart.FirstBar, -1);
}

TEST_F(ChartKeysTest, EscapeInThreeStages) {
  OpenPage(1);
  TreeNode *node = Child(0)->node;
  TTechForm *chart = ChartOverABoard(node);
  ASSERT_NE(chart, nullptr);
  FrameMessageSpy spy(frame_->FrameWindow());
  Focus(chart);
  chart->chart.AddOverlay(kOther, true, true);
  ASSERT_NE(chart->chart.Overlays, nullptr);
  chart->chart.ZoomLevel = 28;  // wide bars: the chart shows only the newest quarter
  chart->chart.FirstBar = 20;
  const uint32_t firstTime = chart->chart.TimeAxis[20];
  chart->ToggleCrossHairAt(MAKELPARAM(300, 150));
  ASSERT_TRUE(chart->Panel2->Visible());

  ASSERT_TRUE(driver_.PressKey("Esc"));
  EXPECT_FALSE(chart->Panel2->Visible());
  EXPECT_FALSE(chart->CrossHairOn);
  EXPECT_NE(chart->chart.Overlays, nullptr);
  spy.seen.clear();

  ASSERT_TRUE(driver_.PressKey("Esc"));
  EXPECT_EQ(chart->chart.Overlays, nullptr);
  EXPECT_EQ(data.AttachedFor(kOther), 0);
  ASSERT_GE(chart->chart.FirstBar, 0);
  EXPECT_EQ(chart->chart.TimeAxis[chart->chart.FirstBar], firstTime);
  EXPECT_EQ(spy.Count(WM_FRAME_RESUBSCRIBE), 1);
  EXPECT_EQ(node->view, chart);

  ASSERT_TRUE(driver_.PressKey("Esc"));
  ASSERT_NE(node->view, nullptr);
  EXPECT_EQ(node->view->attributes.kind, VIEW_REPORT);
}

TEST_F(ChartKeysTest, SpreadAnalysisCursorFollowsTheSpreadAndEscapeEndsIt) {
  OpenPage(1);
  TreeNode *node = Child(0)->node;
  TTechForm *chart = ChartOverABoard(node);
  ASSERT_NE(chart, nullptr);
  // The partner's series starts 20 days later: its bar of a time is not the main one's.
  data.series[Key(kOther)] = DayBars(PackTime(2024, 1, 21), 80, 7000, 30);
  TTechChart &m = chart->chart;
  m.SetSpreadPartner(kOther, 3, kSpreadDifference, true);
  ASSERT_TRUE(m.SpreadMode());
  FrameMessageSpy spy(frame_->FrameWindow());
  Focus(chart);

  // Right with the cross-hair off: it comes on over the newest visible entry, at the height
  // of the spread's value there, not of the main instrument's close.
  ASSERT_TRUE(driver_.PressKey("Right"));
  ASSERT_EQ(chart->CrossHairOn, 1);
  const int entry = m.CursorBar;
  ASSERT_GE(entry, 20);
  int n = 0;
  const BarRecord *theirs = data.Bars(m.Overlays->agent, &n);
  const int bar = FindBarByTime(theirs, n, m.TimeAxis[entry]);
  ASSERT_EQ(bar, entry - 20);
  const double value = m.PaneFormulas[0]->VariableAt(0)->ValueAt(static_cast<uint32_t>(bar));
  const RECT &p = m.PaneRects[0];
  const double min = m.PaneRanges[0].min, max = m.PaneRanges[0].max;
  ASSERT_GT(max, min);
  EXPECT_EQ(chart->CrossY, p.bottom - 3 - static_cast<int>(std::trunc((value - min) * (p.bottom - 3 - p.top - 17) / (max - min))));
  SavePng(chart, "techchart_spread_cursor.png");

  // Esc: the info box; Esc: the spread (the partner released, the main formula back);
  // Esc: the previous view.
  ASSERT_TRUE(driver_.PressKey("Esc"));
  EXPECT_FALSE(chart->Panel2->Visible());
  EXPECT_TRUE(m.SpreadMode());
  spy.seen.clear();
  ASSERT_TRUE(driver_.PressKey("Esc"));
  EXPECT_EQ(m.Overlays, nullptr);
  EXPECT_EQ(data.AttachedFor(kOther), 0);
  ASSERT_NE(m.PaneFormulas[0], nullptr);
  EXPECT_STRCASEEQ(m.PaneFormulas[0]->name, chart->attributes.paneNames[0]);
  EXPECT_EQ(spy.Count(WM_FRAME_RESUBSCRIBE), 1);
  EXPECT_EQ(node->view, chart);
  ASSERT_TRUE(driver_.PressKey("Esc"));
  ASSERT_NE(node->view, nullptr);
  EXPECT_EQ(node->view->attributes.kind, VIEW_REPORT);
}

TEST_F(ChartKeysTest, EnterOpensTheDayOrTheBoardOrTogglesTheCrossHair) {
  struct Case {
    BYTE period;
    bool noCycling;
    bool crossHair;
    int16_t kindAfter;
  } cases[] = {{8, false, true, VIEW_TREND}, {1, false, true, VIEW_REPORT}, {1, true, false, VIEW_TECH},
               {8, false, false, VIEW_REPORT}};
  for (const Case &c : cases) {
    ClosePage();
    TTechForm *chart = OpenChart(c.period);
    ASSERT_NE(chart, nullptr);
    if (c.noCycling) chart->attributes.property |= 0x200;
    TreeNode *node = chart->node;
    Focus(chart);
    const ChartValueArea va = ChartValueAreaOf(chart->chart);
    const int bar = va.first + 10;
    POINT p{va.X(bar), chart->chart.PaneRects[0].top + 60};
    const uint32_t day = chart->chart.TimeAxis[bar];
    if (c.crossHair) chart->ToggleCrossHairAt(MAKELPARAM(p.x, p.y));
    ClientToScreen(chart->Handle(), &p);
    SetCursorPos(p.x, p.y);
    ASSERT_TRUE(driver_.PressKey("Enter"));
    ASSERT_NE(node->view, nullptr);
    EXPECT_EQ(node->view->attributes.kind, c.kindAfter) << int(c.period) << " " << c.noCycling << " " << c.crossHair;
    if (c.kindAfter == VIEW_TREND) {
      EXPECT_EQ(dynamic_cast<StandInView<VIEW_TREND> *>(node->view)->historyDay, day);
    } else if (c.kindAfter == VIEW_TECH) {
      EXPECT_EQ(chart->CrossHairOn, !c.crossHair);
      EXPECT_EQ(chart->Panel2->Visible(), !c.crossHair);
    }
  }
}

TEST_F(ChartKeysTest, PagingStepsWhileHeldAndReloadsOnceOnRelease) {
  const STKPTR cu = Stk(0, "cu2405"), m = Stk(1, "m2405");
  data.AddInstrument(cu, "cu2405");
  data.AddInstrument(m, "m2405");
  TTechForm *chart = OpenChart(8, [&](VIEW_ATTR_12 &a) {
    a.stk = cu;
    a.blockNo = static_cast<DWORD>(blockA);
  });
  ASSERT_NE(chart, nullptr);
  chart->MakeActive();
  Focus(chart);
  FrameMessageSpy spy(frame_->FrameWindow());
  const size_t agents = data.agents.size();
  chart->Painted = {};
  FrameTrace().clear();
  const STKPTR expected[] = {m, cu, m};
  for (const STKPTR &s : expected) {
    driver_.KeyDown(VK_NEXT);
    driver_.Pump();
    EXPECT_TRUE(chart->attributes.stk.SameAs(s));
  }
  EXPECT_EQ(data.agents.size(), agents) << "nothing is loaded while the key is held";
  EXPECT_EQ(PaintCount(chart), 0);
  EXPECT_EQ(FrameTrace().back(), "SetOrderContract 1:" + std::to_string(m.index));
  driver_.KeyUp(VK_NEXT);
  driver_.Pump();
  EXPECT_EQ(PaintCount(chart), 1);
  EXPECT_EQ(data.AttachedFor(m), 1);
  EXPECT_EQ(data.AttachedFor(cu, false), 0);
  EXPECT_EQ(spy.Count(WM_FRAME_LINKVIEWS), 1);
  EXPECT_EQ(spy.Count(WM_FRAME_RESUBSCRIBE), 1);
}

TEST_F(ChartKeysTest, PagingThroughTheBrowseListOrTheMarket) {
  struct Case {
    std::vector<STKPTR> list;
    int32_t position;
    WORD key;
    STKPTR expected;
    int32_t positionAfter;
  } cases[] = {
      {{kOther, kMain, kOther}, 1, VK_NEXT, kOther, 2},
      {{kOther, kMain, kOther}, 0, VK_PRIOR, kOther, 2},
      {{kOther, kMain}, 7, VK_NEXT, kOther, 0},  // a position out of range wraps
      {{}, 0, VK_NEXT, kOther, 0},  // an empty list counts as none: the market's next
  };
  for (const Case &c : cases) {
    ClosePage();
    TTechForm *chart = OpenChart(8, [&](VIEW_ATTR_12 &a) { a.blockNo = 0xFFFF; });
    ASSERT_NE(chart, nullptr);
    if (chart->BrowseList != 0) ReleaseStkList(chart->BrowseList);
    chart->BrowseList = NewStkList(c.list.data(), static_cast<int>(c.list.size()));
    HoldStkList(chart->BrowseList);
    chart->BrowsePos = c.position;
    Focus(chart);
    driver_.PressKey(c.key);
    EXPECT_TRUE(chart->attributes.stk.SameAs(c.expected)) << c.list.size() << " from " << c.position;
    if (!c.list.empty()) {
      EXPECT_EQ(chart->BrowsePos, c.positionAfter);
    }
  }
}

// A K chart with its MA and an instrument overlaid (商品叠加), paged to the next contract
// (PageDown) and the overlay left (Esc, or Delete with the overlay selected at its legend):
// the MA is the new contract's, and the main pane's scale is the one a chart of that
// contract has, not stretched to the old contract's MA.
TEST_F(ChartKeysTest, LeavingTheOverlaysShowsTheAverageOfTheContractShown) {
  const STKPTR third = chart_test::Stk(3, 3);
  data.AddInstrument(third, "al2406");
  std::snprintf(data.names[Key(third)].name, 9, "沪铝");
  data.series[Key(third)] = DayBars(PackTime(2024, 1, 1), 100, 9000, 40);
  // What the main pane shows: the values of every output of the formulas chained on the
  // main formula, and the pane's range.
  struct Shown {
    std::vector<std::vector<double>> outputs;
    double min = 0, max = 0;
  };
  auto shown = [](TTechForm *chart) {
    chart->PaintChart();
    chart->RefreshChart();
    Shown s;
    for (CNrIndex *f = chart->chart.PaneFormulas[0]->next; f != nullptr; f = f->next) {
      for (uint32_t k = 0; CNrIndexVariable *v = f->VariableAt(k); ++k) {
        std::vector<double> values;
        for (uint32_t i = 0; i < f->barCount; ++i) values.push_back(v->ValueAt(i));
        s.outputs.push_back(values);
      }
    }
    s.min = chart->chart.PaneRanges[0].min;
    s.max = chart->chart.PaneRanges[0].max;
    return s;
  };
  TTechForm *fresh = OpenChart(8, [&](VIEW_ATTR_12 &a) {
    a.stk = kOther;
    a.blockNo = 0xFFFF;
  });
  ASSERT_NE(fresh, nullptr);
  const Shown own = shown(fresh);
  ASSERT_FALSE(own.outputs.empty());

  for (const bool byDelete : {false, true}) {
    SCOPED_TRACE(byDelete ? "Delete" : "Esc");
    ClosePage();
    TTechForm *chart = OpenChart(8, [&](VIEW_ATTR_12 &a) { a.blockNo = 0xFFFF; });
    ASSERT_NE(chart, nullptr);
    ASSERT_NE(chart->chart.PaneFormulas[0]->next, nullptr);
    ASSERT_STREQ(chart->chart.PaneFormulas[0]->next->name, "MA");
    driver_.AnswerNextModal([&] {
      ASSERT_NE(ActiveStockPicker, nullptr);
      ActiveStockPicker->TakeInstrument(third);
    });
    driver_.AnswerPopupMenu("商品叠加");
    driver_.RightClick(chart, POINT{chart->chart.ChartRect.left + 200, chart->chart.PaneRects[0].top + 60});
    ASSERT_NE(chart->chart.Overlays, nullptr);
    Focus(chart);
    driver_.PressKey(VK_NEXT);
    ASSERT_TRUE(chart->attributes.stk.SameAs(kOther));
    if (byDelete) {
      const RECT &legend = chart->chart.Overlays->legendRect;
      ASSERT_LT(legend.left, legend.right);
      driver_.Click(chart, POINT{(legend.left + legend.right) / 2, (legend.top + legend.bottom) / 2});
      ASSERT_TRUE(chart->chart.Overlays->formula->selected);
      driver_.PressKey(VK_DELETE);
    } else {
      driver_.PressKey(VK_ESCAPE);
    }
    ASSERT_EQ(chart->chart.Overlays, nullptr);
    const Shown left = shown(chart);
    if (!byDelete) SavePng(chart, "techchart_overlay_left_after_paging.png");
    EXPECT_EQ(left.outputs, own.outputs);
    EXPECT_DOUBLE_EQ(left.min, own.min);
    EXPECT_DOUBLE_EQ(left.max, own.max);
  }
}

TEST_F(ChartKeysTest, FrameNoticesTakeTheKeysPath) {
  TTechForm *chart = OpenChart(8, [&](VIEW_ATTR_12 &a) { a.blockNo = 0xFFFF; });
  ASSERT_NE(chart, nullptr);
  Focus(chart);
  const uint32_t level = chart->chart.ZoomLevel;
  // The frame's zoom commands (code 15): wider with 1, narrower otherwise.
  chart->Notify(15, kMain, 1, 0);
  driver_.Pump();
  EXPECT_EQ(chart->chart.ZoomLevel, level + 1);
  chart->Notify(15, kMain, 0, 0);
  chart->Notify(15, kMain, 0, 0);
  driver_.Pump();
  EXPECT_EQ(chart->chart.ZoomLevel, level - 1);
  // Code 8 with 0: the next instrument, loaded once the posted key is released.
  const uint32_t paints = chart->Painted.paintChart;
  chart->Notify(8, kMain, 0, 0);
  driver_.Pump();
  EXPECT_TRUE(chart->attributes.stk.SameAs(kOther));
  EXPECT_GT(chart->Painted.paintChart, paints);
  EXPECT_EQ(chart->chart.Bars[0].close, data.series[Key(kOther)][0].close);
  // Code 8 with 2 does nothing.
  chart->Notify(8, kOther, 2, 0);
  driver_.Pump();
  EXPECT_TRUE(chart->attributes.stk.SameAs(kOther));
}

TEST_F(ChartKeysTest, DeletingSubPaneTwoOfFourKeepsNamesAndLinesWithTheirPanes) {
  TTechForm *chart = OpenFourPaneChart();
  ASSERT_NE(chart, nullptr);
  TTechChart &c = chart->chart;
  ASSERT_STREQ(c.PaneFormulas[3]->name, "KDJ");
  Focus(chart);
  const RECT before[4] = {c.PaneRects[0], c.PaneRects[1], c.PaneRects[2], c.PaneRects[3]};
  const int height = before[2].bottom - before[2].top;
  c.PaneFormulas[2]->selected = 1;

  // No changes nothing.
  driver_.AnswerNextMessageBox(IDNO);
  ASSERT_TRUE(driver_.PressKey("Delete"));
  ASSERT_EQ(driver_.MessageBoxes().size(), 1u);
  EXPECT_EQ(driver_.MessageBoxes()[0].text, "删除副图？  ");
  EXPECT_EQ(driver_.MessageBoxes()[0].caption, "确认");
  EXPECT_EQ(c.attributes.paneCount, 4u);
  EXPECT_EQ(chart->DrawnLines.LineCount, 3u);

  driver_.AnswerNextMessageBox(IDYES);
  ASSERT_TRUE(driver_.PressKey("Delete"));
  EXPECT_EQ(c.attributes.paneCount, 3u);
  EXPECT_EQ(c.PaneRects[0].bottom, before[0].bottom + height);
  EXPECT_EQ(c.PaneRects[1].top, before[1].top + height);
  EXPECT_EQ(c.PaneRects[1].bottom, before[1].bottom + height);
  EXPECT_EQ(c.PaneRects[2].top, before[3].top);
  EXPECT_STREQ(c.PaneFormulas[2]->name, "KDJ");
  EXPECT_STREQ(c.attributes.paneNames[2], "KDJ");
  EXPECT_STREQ(c.attributes.paneNames[3], "");
  EXPECT_EQ(c.PaneFormulas[3], nullptr);
  EXPECT_TRUE(chart->N9->Checked);
  EXPECT_LE(c.CurrentPane, 2u);
  // The line of the deleted pane is gone; KDJ's line moved up with its pane, also in the file.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(chart->DrawnLines.LineCount, 2u) << round;
    EXPECT_EQ(chart->DrawnLines.Lines[0]->context.pane, 1u) << round;
    EXPECT_EQ(chart->DrawnLines.Lines[1]->context.pane, 2u) << round;
    chart->DrawnLines.Clear();
    chart->LoadDrawnLines();
  }
  // What the page keeps to open the chart again: three panes under their names.
  page_->SaveViewState(chart);
  ASSERT_NE(chart->viewData, nullptr);
  EXPECT_EQ(chart->viewData->techPanes, 3u);
  const char *names[] = {"K", "VOL", "KDJ"};
  for (int i = 0; i < 3; ++i) EXPECT_STREQ(chart->viewData->paneNames[i], names[i]) << i;
  SavePng(chart, "techchart_keys_three_panes.png");
}

TEST_F(ChartKeysTest, DeletingSelectedFormulas) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  TTechChart &c = chart->chart;
  Focus(chart);
  ASSERT_NE(c.PaneFormulas[0]->next, nullptr);
  ASSERT_STREQ(c.PaneFormulas[0]->next->name, "MA");
  // The main formula itself stays.
  c.PaneFormulas[0]->selected = 1;
  ASSERT_TRUE(driver_.PressKey("Delete"));
  EXPECT_NE(c.PaneFormulas[0]->next, nullptr);
  c.PaneFormulas[0]->selected = 0;
  // MA chained on K goes, and with it the MaOnK setting.
  c.PaneFormulas[0]->next->selected = 1;
  ASSERT_TRUE(driver_.PressKey("Delete"));
  EXPECT_EQ(c.PaneFormulas[0]->next, nullptr);
  EXPECT_EQ(MaOnK, 0);
  platform::FlushProfileCache();
  char path[600];
  UserFilePath(path, sizeof path, "SETTING.INI");
  EXPECT_EQ(GetPrivateProfileInt("PARAMETER", "MaOnK", 1, path), 0u);
  // Nothing selected and no line: nothing happens.
  const uint32_t panes = c.attributes.paneCount;
  ASSERT_TRUE(driver_.PressKey("Delete"));
  EXPECT_EQ(c.attributes.paneCount, panes);
  EXPECT_TRUE(driver_.MessageBoxes().empty());
}

TEST_F(ChartKeysTest, DeletingASelectedOverlayRecoloursTheRest) {
  const STKPTR third = chart_test::Stk(3, 3);
  data.AddInstrument(third, "al2406");
  std::snprintf(data.names[Key(third)].name, 9, "沪铝");
  data.series[Key(third)] = DayBars(PackTime(2024, 1, 1), 100, 1800, 10);
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  TTechChart &c = chart->chart;
  Focus(chart);
  c.AddOverlay(kOther, true, true);
  c.AddOverlay(third, true, true);
  ASSERT_EQ(c.OverlayCount(), 2);
  c.Overlays->formula->selected = 1;
  driver_.Pump();
  FrameMessageSpy spy(frame_->FrameWindow());
  ASSERT_TRUE(driver_.PressKey("Delete"));
  ASSERT_EQ(c.OverlayCount(), 1);
  EXPECT_TRUE(c.Overlays->stkptr.SameAs(third));
  EXPECT_EQ(data.AttachedFor(kOther), 0);
  for (CNrIndexVariable *v = c.Overlays->formula->variables; v != nullptr; v = v->next) {
    EXPECT_EQ(v->colour, ColorTable[4]);
    EXPECT_NE(v->flags & kNrVarHasColour, 0u);
  }
  EXPECT_EQ(spy.Count(WM_FRAME_RESUBSCRIBE), 1);
}

TEST_F(ChartKeysTest, BarTableTakesTheKeysUntilEscape) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  Focus(chart);
  chart->ToggleCrossHairAt(MAKELPARAM(300, 150));
  chart->ViewCommand(28);
  driver_.Pump();
  EXPECT_TRUE(chart->DrawGrid1->Visible());
  EXPECT_FALSE(chart->Panel2->Visible());
  EXPECT_NE(chart->attributes.options & 0x02, 0);
  EXPECT_EQ(chart->DrawGrid1->RowCount(), static_cast<int>(chart->chart.BarCount) + 1);
  EXPECT_EQ(chart->DrawGrid1->Row(), chart->DrawGrid1->RowCount() - 1);
  const uint32_t level = chart->chart.ZoomLevel;
  ASSERT_TRUE(driver_.PressKey("Up"));
  EXPECT_EQ(chart->chart.ZoomLevel, level);
  ASSERT_TRUE(driver_.PressKey("Esc"));
  EXPECT_FALSE(chart->DrawGrid1->Visible());
  EXPECT_EQ(chart->DrawGrid1->RowCount(), 2);
  EXPECT_EQ(chart->attributes.options & 0x02, 0);
  EXPECT_TRUE(IsWindowVisible(chart->ViewCmdBox->m_hWnd));
}

// A page saved with the bar table shown opens on the table, which has the keys: the arrows
// move its row, Esc brings the chart back.
TEST_F(ChartKeysTest, PageSavedWithTheBarTableOpensOnItWithTheKeys) {
  TTechForm *chart = OpenChart(8, [](VIEW_ATTR_12 &a) { a.options |= 0x02; });
  ASSERT_NE(chart, nullptr);
  ASSERT_TRUE(chart->DrawGrid1->Visible());
  EXPECT_EQ(GetFocus(), chart->DrawGrid1->Handle());
  const int rows = static_cast<int>(chart->chart.BarCount) + 1;
  EXPECT_EQ(chart->DrawGrid1->RowCount(), rows);
  EXPECT_EQ(chart->DrawGrid1->Row(), rows - 1);
  const uint32_t level = chart->chart.ZoomLevel;
  ASSERT_TRUE(driver_.PressKey("Up"));
  EXPECT_EQ(chart->DrawGrid1->Row(), rows - 2);
  EXPECT_EQ(chart->chart.ZoomLevel, level);
  SavePng(chart, "techchart_bar_table_reopened.png");
  ASSERT_TRUE(driver_.PressKey("Esc"));
  EXPECT_FALSE(chart->DrawGrid1->Visible());
  EXPECT_EQ(GetFocus(), chart->Handle());
}

TEST_F(ChartKeysTest, IndicatorPagingWalksTheSubPaneFormulas) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  TTechChart &c = chart->chart;
  c.CurrentPane = 1;
  const std::string start = c.PaneFormulas[1]->name;
  chart->ViewCommand(79);
  const std::string next = c.PaneFormulas[1]->name;
  EXPECT_NE(next, start);
  const CNrIndex *stored = FormulaStore.FindFormula(next.c_str());
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->flags & kNrPaneKindMask, 0u);
  chart->ViewCommand(77);
  EXPECT_EQ(c.PaneFormulas[1]->name, start);
  // A formula the store does not hold: next does nothing, previous takes the store's last.
  std::snprintf(c.PaneFormulas[1]->name, sizeof c.PaneFormulas[1]->name, "NOSUCH");
  chart->ViewCommand(80);
  EXPECT_STREQ(c.PaneFormulas[1]->name, "NOSUCH");
  chart->ViewCommand(78);
  EXPECT_STRNE(c.PaneFormulas[1]->name, "NOSUCH");
}

TEST_F(ChartKeysTest, ClosingReleasesEverything) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  chart->chart.AddOverlay(kOther, true, true);
  TLine *line = CreateDrawingTool(24);
  ASSERT_TRUE(chart->DrawnLines.Add(line));
  TCloseAction action = caFree;
  chart->FormClose(chart, action);
  EXPECT_EQ(action, caNone);  // the page deletes its views
  EXPECT_EQ(data.AttachedCount(), 0);
  EXPECT_EQ(chart->DrawnLines.LineCount, 0u);
  EXPECT_EQ(chart->chart.Overlays, nullptr);
  for (CNrIndex *f : chart->chart.PaneFormulas) EXPECT_EQ(f, nullptr);
  EXPECT_EQ(chart->chart.Bars, nullptr);
  EXPECT_EQ(chart->chart.TimeAxis, nullptr);
  EXPECT_EQ(chart->BackBuffer.bitmap, nullptr);
  // The page's own close runs the handler again.
  ClosePage();
  EXPECT_EQ(data.AttachedCount(), 0);
}

}  // namespace
