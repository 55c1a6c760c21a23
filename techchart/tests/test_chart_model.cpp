// The technical chart's model: construction from a page record, indicator commands,
// overlays and spread, recalculation after series changes, the agents' notices, the
// frame's notifications and closing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "techchart/tests/ChartTestSupport.h"

using namespace chart_test;

namespace {

std::vector<std::string> ChainNames(const CNrIndex *head) {
  std::vector<std::string> out;
  for (const CNrIndex *f = head; f != nullptr; f = f->next) out.emplace_back(f->name);
  return out;
}

}  // namespace

class ChartModelTest : public ChartTest {
 protected:
  void SetUp() override {
    ChartTest::SetUp();
    data.series[Key(kMain)] = DayBars(PackTime(2024, 1, 1), 100, 1200, 3);
    data.series[Key(kOther)] = DayBars(PackTime(2024, 1, 11), 100, 400, 2);
  }
  // Constructed and first shown.
  std::unique_ptr<ChartUnderTest> Shown(std::vector<const char *> panes, int period = 8) {
    auto t = std::make_unique<ChartUnderTest>(this, data, host, agents, Record(panes), kMain, period);
    t->chart.ChartRect = RECT{0, 0, 661, 400};
    t->chart.FirstShow();
    return t;
  }
};

TEST_F(ChartModelTest, ConstructionOfPanes) {
  {
    ChartUnderTest t(this, data, host, agents, Record({}), kMain);
    EXPECT_EQ(t.attributes.paneCount, 1u);
    EXPECT_EQ(t.chart.CurrentPane, 0u);
    EXPECT_DOUBLE_EQ(t.chart.PaneRatios[0], 1.0);
    // The empty name fell back to "K", which gets "MA" chained (MaOnK defaults to 1).
    EXPECT_STREQ(t.attributes.paneNames[0], "K");
    EXPECT_EQ(ChainNames(t.chart.PaneFormulas[0]), (std::vector<std::string>{"K", "MA"}));
  }
  {
    MVCDATA_12 r = Record({"K", "NOSUCH", "MACD"});
    r.paneFractions[0] = 0;
    r.paneFractions[1] = 0.3f;
    ChartUnderTest t(this, data, host, agents, r, kMain);
    EXPECT_EQ(t.attributes.paneCount, 3u);
    EXPECT_EQ(t.chart.CurrentPane, 2u);
    EXPECT_DOUBLE_EQ(t.chart.PaneRatios[0], 0.6);
    EXPECT_DOUBLE_EQ(t.chart.PaneRatios[1], 0.16);
    EXPECT_NEAR(t.chart.PaneRatios[2], 0.24, 1e-12);
    // An unknown name shows VOL and the attributes keep the replacement.
    EXPECT_STREQ(t.chart.PaneFormulas[1]->name, "VOL");
    EXPECT_STREQ(t.attributes.paneNames[1], "VOL");
    EXPECT_STREQ(t.chart.PaneFormulas[2]->name, "MACD");
  }
  {
    MVCDATA_12 r = Record({"NOSUCH"});
    r.techPanes = 9;  // more panes than slots: one pane, and that count is kept
    ChartUnderTest t(this, data, host, agents, r, kMain);
    EXPECT_EQ(t.attributes.paneCount, 1u);
    EXPECT_STREQ(t.attributes.paneNames[0], "K");
    EXPECT_DOUBLE_EQ(t.chart.PaneRatios[0], 1.0);
    EXPECT_EQ(t.chart.PaneFormulas[1], nullptr);
  }
}

TEST_F(ChartModelTest, ExtraMainPaneFormulasOnlyWithoutOverlays) {
  MVCDATA_12 r = Record({"K", "VOL"});
  std::snprintf(r.overlayNames[0], 16, "BOLL");
  std::snprintf(r.overlayNames[1], 16, "NOSUCH");
  std::snprintf(r.overlayNames[2], 16, "EMA");
  {
    ChartUnderTest t(this, data, host, agents, r, kMain);
    EXPECT_EQ(ChainNames(t.chart.PaneFormulas[0]), (std::vector<std::string>{"K", "BOLL", "EMA", "MA"}));
  }
  r.overlays[0] = kOther;
  r.overlays[1] = STKPTR();
  r.overlayDisplay = 0;
  ChartUnderTest t(this, data, host, agents, r, kMain);
  EXPECT_EQ(ChainNames(t.chart.PaneFormulas[0]), (std::vector<std::string>{"K", "MA"}));
  ASSERT_EQ(t.chart.OverlayCount(), 1);
  EXPECT_EQ(t.chart.Overlays->mode, 0);
  EXPECT_STREQ(t.chart.Overlays->code, "CU2406");
}

TEST_F(ChartModelTest, MaOnKOffLeavesKAlone) {
  WritePrivateProfileString("PARAMETER", "MaOnK", "0", UserFile("SETTING.INI").c_str());
  platform::FlushProfileCache();
  ChartUnderTest t(this, data, host, agents, Record({"K"}), kMain);
  EXPECT_EQ(ChainNames(t.chart.PaneFormulas[0]), (std::vector<std::string>{"K"}));
  // Choosing MA on K turns the setting on again and writes it.
  t.chart.SetPaneIndicator("MA", false);
  EXPECT_EQ(ChainNames(t.chart.PaneFormulas[0]), (std::vector<std::string>{"K", "MA"}));
  EXPECT_EQ(MaOnK, 1);
  platform::FlushProfileCache();
  EXPECT_EQ(GetPrivateProfileInt("PARAMETER", "MaOnK", 7, UserFile("SETTING.INI").c_str()), 1u);
  // A second MA changes nothing but the subscription notice.
  host.calls.clear();
  t.chart.SetPaneIndicator("ma", true);
  EXPECT_EQ(ChainNames(t.chart.PaneFormulas[0]).size(), 2u);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"post 2626"}));
}

TEST_F(ChartModelTest, SetPaneIndicatorByKind) {
  auto t = Shown({"K"});
  // A sub-pane formula on a one-pane chart opens a second pane.
  host.calls.clear();
  t->chart.SetPaneIndicator("MACD", true);
  EXPECT_EQ(t->attributes.paneCount, 2u);
  EXPECT_EQ(t->chart.CurrentPane, 1u);
  EXPECT_STREQ(t->attributes.paneNames[1], "MACD");
  EXPECT_DOUBLE_EQ(t->chart.PaneRatios[0], 0.6);
  EXPECT_EQ(t->chart.PaneRects[0].bottom, 18 + static_cast<int>(366 * 0.6));
  EXPECT_EQ(t->chart.PaneFormulas[1]->barCount, 100u);
  EXPECT_TRUE(host.Has("PaintChart"));
  EXPECT_EQ(host.calls.back(), "post 2626");
  // Then replaces the current sub-pane's formula.
  t->chart.SetPaneIndicator("VOL", true);
  EXPECT_STREQ(t->chart.PaneFormulas[1]->name, "VOL");
  // A main-pane formula replaces K; K again chains MA.
  t->chart.SetPaneIndicator("BAR", true);
  EXPECT_STREQ(t->attributes.paneNames[0], "BAR");
  EXPECT_EQ(ChainNames(t->chart.PaneFormulas[0]), (std::vector<std::string>{"BAR", "MA"}));
  t->chart.SetPaneIndicator("K", true);
  EXPECT_EQ(ChainNames(t->chart.PaneFormulas[0]), (std::vector<std::string>{"K", "MA"}));
  // An unknown name does nothing at all.
  host.calls.clear();
  t->chart.SetPaneIndicator("NOSUCH", true);
  EXPECT_TRUE(host.calls.empty());
}

TEST_F(ChartModelTest, FirstShowLoadsSeriesAndFormulas) {
  auto t = Shown({"K", "VOL"});
  EXPECT_GE(t->chart.MainAgent, 0);
  EXPECT_EQ(t->chart.BarCount, 100u);
  EXPECT_EQ(t->chart.TimeAxisCount, 100u);
  EXPECT_STREQ(t->chart.MainSeriesCode, "AG2406");
  EXPECT_EQ(t->chart.PaneFormulas[0]->barCount, 100u);
  EXPECT_EQ(t->chart.PaneFormulas[0]->next->barCount, 100u);
  EXPECT_EQ(t->chart.PaneFormulas[1]->barCount, 100u);
  EXPECT_TRUE(host.Has("LoadDrawnLines"));
  EXPECT_TRUE(host.Has("LoadRefLines"));
  EXPECT_EQ(data.AttachedFor(kMain), 1);
  EXPECT_GE(agents.TradeAgent, 0);
  EXPECT_GE(agents.NntAgent, 0);
  EXPECT_EQ(agents.TickAgent, -1);
  // W = 661 - 61 = 600 at level 16.
  EXPECT_EQ(t->chart.FirstVisibleBar(), 7);
  EXPECT_EQ(t->chart.VisibleBarCount(), 93);
}

TEST_F(ChartModelTest, ZoomLevelChanges) {
  auto t = Shown({"K"});
  host.calls.clear();
  t->chart.SetZoomLevel(29);
  t->chart.SetZoomLevel(16);
  EXPECT_TRUE(host.calls.empty());
  t->chart.FirstBar = 12;
  t->chart.SetZoomLevel(20);
  EXPECT_EQ(t->chart.ZoomLevel, 20u);
  EXPECT_EQ(t->chart.FirstBar, 12);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"PaintChart", "RefreshChart"}));
}

TEST_F(ChartModelTest, OverlaysMergeTheAxisAndShareOneMode) {
  auto t = Shown({"K", "VOL"});
  t->chart.AddOverlay(kOther, false, true);
  t->chart.AddOverlay(kOther, true, true);  // the same instrument again: nothing
  EXPECT_EQ(t->chart.OverlayCount(), 1);
  EXPECT_EQ(data.AttachedFor(kOther), 1);
  // Their series runs 10 days past ours: the axis holds the union.
  EXPECT_EQ(t->chart.TimeAxisCount, 110u);
  for (uint32_t i = 1; i < t->chart.TimeAxisCount; ++i) ASSERT_LT(t->chart.TimeAxis[i - 1], t->chart.TimeAxis[i]);
  // No CLOSE formula in the store: the overlay copies pane 0's formula.
  EXPECT_STREQ(t->chart.Overlays->formula->name, "K");
  EXPECT_EQ(t->chart.Overlays->formula->barCount, 100u);
  EXPECT_EQ(host.calls.back(), "post 2626");

  data.series[Key(kThird)] = DayBars(PackTime(2024, 1, 1), 30, 900);
  t->chart.AddOverlay(kThird, true, true);
  ASSERT_EQ(t->chart.OverlayCount(), 2);
  EXPECT_EQ(t->chart.Overlays->mode, 1);
  EXPECT_EQ(t->chart.Overlays->next->mode, 1);
  EXPECT_EQ(t->chart.TimeAxisCount, 110u);

  t->chart.ClearOverlays();
  EXPECT_EQ(t->chart.Overlays, nullptr);
  EXPECT_EQ(data.AttachedFor(kOther), 0);
  EXPECT_EQ(data.AttachedFor(kThird), 0);
  EXPECT_STREQ(t->chart.PaneFormulas[0]->name, "K");
}

TEST_F(ChartModelTest, SpreadKinds) {
  // Main close 12.00 and partner close 4.00 on the same days; the partner has 10 days the
  // main series has not.
  data.series[Key(kMain)] = DayBars(PackTime(2024, 1, 11), 20, 1200);
  data.series[Key(kOther)] = DayBars(PackTime(2024, 1, 1), 30, 400);
  struct Case {
    BYTE kind;
    double matched;
    double missing;
  } cases[] = {{kSpreadRatio, 3.0, 1.0}, {kSpreadDifference, 8.0, 0.0}};
  for (const Case &c : cases) {
    auto t = Shown({"K", "VOL"});
    t->chart.SetSpreadPartner(kOther, 3, c.kind, true);
    ASSERT_TRUE(t->chart.SpreadMode());
    CNrIndex *f = t->chart.PaneFormulas[0];
    EXPECT_STREQ(f->name, "套利分析");
    EXPECT_EQ(f->flags, static_cast<uint32_t>(kNrSystemFormula | 2));
    // The spread is on the main series' own axis.
    EXPECT_EQ(t->chart.TimeAxisCount, 20u);
    EXPECT_NEAR(f->VariableAt(0)->ValueAt(0), c.missing, 1e-9);
    EXPECT_NEAR(f->VariableAt(0)->ValueAt(15), c.matched, 1e-9);
    EXPECT_TRUE(host.Has("TickValueScale"));
    t->chart.Close();
  }
}

TEST_F(ChartModelTest, SpreadBothLinesWithConstantPrices) {
  data.series[Key(kMain)] = DayBars(PackTime(2024, 1, 1), 20, 1200);
  data.series[Key(kOther)] = DayBars(PackTime(2024, 1, 1), 20, 400);
  auto t = Shown({"K"});
  t->chart.SetSpreadPartner(kOther, 3, kSpreadBoth, true);
  EXPECT_DOUBLE_EQ(t->chart.SpreadDiffMin, 8.0);
  EXPECT_DOUBLE_EQ(t->chart.SpreadDiffMax, 8.0001);
  EXPECT_DOUBLE_EQ(t->chart.SpreadRatioMin, 3.0);
  EXPECT_DOUBLE_EQ(t->chart.SpreadRatioMax, 3.0001);
  CNrIndex *f = t->chart.PaneFormulas[0];
  EXPECT_NEAR(f->VariableAt(0)->ValueAt(5), 8.0, 1e-9);
  // The ratio line stands at the difference's minimum.
  EXPECT_NEAR(f->VariableAt(1)->ValueAt(5), 8.0, 1e-9);

  // Adding an overlay leaves spread mode and restores K.
  t->chart.AddOverlay(kThird, true, true);
  EXPECT_FALSE(t->chart.SpreadMode());
  EXPECT_EQ(t->chart.OverlayCount(), 1);
  EXPECT_STREQ(t->chart.PaneFormulas[0]->name, "K");
  EXPECT_EQ(data.AttachedFor(kOther), 0);
}

// After a new name table the price series serve their instruments at the new indexes (and
// an instrument the table left out goes to another handle): each overlay takes its
// series' instrument when that still has its code, one whose series now serves another
// code goes, and without the spread partner the chart leaves spread mode.
TEST_F(ChartModelTest, OverlaysFollowTheirSeriesAfterANewNameTable) {
  const STKPTR movedOther = Stk(3, 7), elsewhere = Stk(3, 8);
  data.AddInstrument(movedOther, "cu2406");
  data.AddInstrument(elsewhere, "zn2406");
  data.series[Key(movedOther)] = data.series[Key(kOther)];
  data.series[Key(kThird)] = DayBars(PackTime(2024, 1, 1), 30, 900);
  auto t = Shown({"K", "VOL"});
  // Nothing moved: nothing changes.
  t->chart.AddOverlay(kOther, true, true);
  t->chart.AddOverlay(kThird, true, true);
  t->chart.FollowOverlays();
  ASSERT_EQ(t->chart.OverlayCount(), 2);
  EXPECT_EQ(t->chart.Overlays->stkptr, kOther);

  // cu2406 moved on; al2406's series now serves zn2406.
  data.agents[static_cast<size_t>(t->chart.Overlays->agent)].stk = movedOther;
  const int thirdAgent = t->chart.Overlays->next->agent;
  data.agents[static_cast<size_t>(thirdAgent)].stk = elsewhere;
  t->chart.FollowOverlays();
  ASSERT_EQ(t->chart.OverlayCount(), 1);
  EXPECT_EQ(t->chart.Overlays->stkptr, movedOther);
  EXPECT_STREQ(t->chart.Overlays->instrument->code, "cu2406");
  EXPECT_FALSE(data.agents[static_cast<size_t>(thirdAgent)].attached);
  EXPECT_STREQ(t->chart.PaneFormulas[0]->name, "K");

  // The spread partner's series serving another code: spread mode ends, K comes back.
  t->chart.SetSpreadPartner(kOther, 3, kSpreadRatio, true);
  ASSERT_TRUE(t->chart.SpreadMode());
  data.agents[static_cast<size_t>(t->chart.Overlays->agent)].stk = elsewhere;
  t->chart.FollowOverlays();
  EXPECT_EQ(t->chart.Overlays, nullptr);
  EXPECT_FALSE(t->chart.SpreadMode());
  EXPECT_STREQ(t->chart.PaneFormulas[0]->name, "K");
  EXPECT_EQ(data.AttachedFor(elsewhere), 0);
}

TEST_F(ChartModelTest, LiveNoticeRecalculatesPaneZeroAtOnceAndTheRestLater) {
  auto t = Shown({"K", "MACD"});
  auto &bars = data.series[Key(kMain)];
  BarRecord next = bars.back();
  PackedDateNextDay(next.time);
  next.close += 40;
  bars.push_back(next);
  data.stableBars = 99;
  host.calls.clear();
  t->chart.OnSeriesData(0, t->chart.MainAgent);
  EXPECT_EQ(t->chart.BarCount, 101u);
  EXPECT_EQ(t->chart.TimeAxisCount, 101u);
  EXPECT_EQ(t->chart.Bars[100].close, next.close);
  EXPECT_EQ(t->chart.PaneFormulas[0]->barCount, 101u);
  EXPECT_EQ(t->chart.PaneFormulas[0]->next->barCount, 100u);  // MA waits
  EXPECT_EQ(t->chart.PaneFormulas[1]->barCount, 100u);        // MACD waits
  EXPECT_TRUE(t->chart.IncrementalRecalcPending);
  EXPECT_TRUE(t->chart.FullRecalcPending);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"PaintChart", "RefreshChart", "FillInfoBox"}));
  // The periodic refresh brings them up to date.
  host.calls.clear();
  EXPECT_TRUE(t->chart.Notify(8, kOther, 3));
  EXPECT_EQ(t->chart.PaneFormulas[0]->next->barCount, 101u);
  EXPECT_EQ(t->chart.PaneFormulas[1]->barCount, 101u);
  EXPECT_FALSE(t->chart.IncrementalRecalcPending);
  EXPECT_FALSE(t->chart.FullRecalcPending);
  EXPECT_TRUE(host.Has("PaintChart"));
  // Nothing pending: nothing painted.
  host.calls.clear();
  t->chart.Notify(8, kOther, 3);
  EXPECT_TRUE(host.calls.empty());
}

TEST_F(ChartModelTest, SeriesNoticeKinds) {
  auto t = Shown({"K"});
  host.calls.clear();
  t->chart.OnSeriesData(37, t->chart.MainAgent);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"SetLoadProgress 37"}));
  EXPECT_FALSE(t->chart.IncrementalRecalcPending);

  // A reload keeps the incremental flag as it was and leaves the full one.
  host.calls.clear();
  t->chart.OnSeriesData(100, t->chart.MainAgent);
  EXPECT_FALSE(t->chart.IncrementalRecalcPending);
  EXPECT_FALSE(t->chart.FullRecalcPending);
  EXPECT_TRUE(host.Has("FillInfoBox"));

  host.calls.clear();
  t->chart.OnSeriesData(100, agents.TradeAgent);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"QuotePanelPaint"}));
  host.calls.clear();
  t->chart.OnSeriesData(100, agents.NntAgent);  // no tick agent: the .nnt agent fills the list
  EXPECT_EQ(host.calls, (std::vector<std::string>{"TickListRefill full", "DrawQuoteLine"}));

  // An overlay's notice recalculates that overlay.
  t->chart.AddOverlay(kOther, true, true);
  auto &theirs = data.series[Key(kOther)];
  BarRecord b = theirs.back();
  PackedDateNextDay(b.time);
  theirs.push_back(b);
  t->chart.OnSeriesData(0, t->chart.Overlays->agent);
  EXPECT_EQ(t->chart.Overlays->formula->barCount, 101u);
  EXPECT_EQ(t->chart.TimeAxisCount, 111u);
  EXPECT_TRUE(t->chart.IncrementalRecalcPending);
}

TEST_F(ChartModelTest, LivePathEqualsFullLoad) {
  for (int mode : {kExRightsNone, kExRightsForward, kExRightsBackward}) {
    data.marketKinds[3] = 1;
    auto t = Shown({"K"});
    WeightRecord w{};
    w.date = PackTime(2024, 3, 1);
    w.bonus = 30000;
    w.dividend = 20;
    t->chart.WeightRecords = static_cast<WeightRecord *>(std::malloc(sizeof w));
    *t->chart.WeightRecords = w;
    t->chart.WeightCount = 1;
    t->chart.ExRightsMode = mode;
    t->chart.LoadBarSeries(false, false, 2);
    auto &bars = data.series[Key(kMain)];
    // The last bar changes and two are appended.
    data.stableBars = 99;
    bars.back().close += 9;
    for (int i = 0; i < 2; ++i) {
      BarRecord b = bars.back();
      PackedDateNextDay(b.time);
      bars.push_back(b);
    }
    ASSERT_TRUE(t->chart.LoadBarSeriesLive());
    const std::vector<BarRecord> live(t->chart.Bars, t->chart.Bars + t->chart.BarCount);
    const std::vector<uint32_t> axis(t->chart.TimeAxis, t->chart.TimeAxis + t->chart.TimeAxisCount);
    ASSERT_TRUE(t->chart.LoadBarSeries(false, false, 2));
    ASSERT_EQ(live.size(), t->chart.BarCount);
    EXPECT_EQ(std::memcmp(live.data(), t->chart.Bars, live.size() * sizeof(BarRecord)), 0) << mode;
    ASSERT_EQ(axis.size(), t->chart.TimeAxisCount);
    EXPECT_EQ(std::memcmp(axis.data(), t->chart.TimeAxis, axis.size() * 4), 0) << mode;
    t->chart.Close();
    data.series[Key(kMain)] = DayBars(PackTime(2024, 1, 1), 100, 1200, 3);
  }
  // The live path copies only the bars after the stable part.
  auto t = Shown({"K"});
  auto &bars = data.series[Key(kMain)];
  t->chart.Bars[5].volume = -1;
  bars.back().close += 1;
  data.stableBars = 99;
  ASSERT_TRUE(t->chart.LoadBarSeriesLive());
  EXPECT_EQ(t->chart.Bars[5].volume, -1.0f);
  EXPECT_EQ(t->chart.Bars[99].close, bars.back().close);
  // A series that dropped its oldest bar is copied whole.
  bars.erase(bars.begin());
  ASSERT_TRUE(t->chart.LoadBarSeriesLive());
  EXPECT_EQ(t->chart.BarCount, 99u);
  EXPECT_EQ(t->chart.Bars[0].time, bars[0].time);
}

TEST_F(ChartModelTest, PeriodParametersMessage) {
  auto t = Shown({"K", "MACD"}, 5);
  const uint32_t before = host.Count("PaintChart");
  t->chart.OnPeriodParams(1, 2, 8);  // another period: ignored
  t->chart.OnPeriodParams(2, 2, 0);  // from itself: ignored
  EXPECT_EQ(host.Count("PaintChart"), static_cast<int>(before));
  t->chart.OnPeriodParams(1, 2, 0);
  t->chart.OnPeriodParams(1, 2, 5);
  EXPECT_EQ(host.Count("PaintChart"), static_cast<int>(before) + 2);
}

TEST_F(ChartModelTest, RecompileFirstMatchPerPane) {
  auto t = Shown({"K", "MACD", "MACD"});
  // The stored MACD changes: every chart reloads it.
  CNrIndex *stored = FormulaStore.FindFormula("MACD");
  ASSERT_NE(stored, nullptr);
  ASSERT_TRUE(stored->Compile("ONE:CLOSE;", true));
  EXPECT_TRUE(t->chart.RecompileFormula("macd"));
  EXPECT_STREQ(t->chart.PaneFormulas[1]->VariableAt(0)->name, "ONE");
  EXPECT_STREQ(t->chart.PaneFormulas[2]->VariableAt(0)->name, "ONE");
  EXPECT_EQ(t->chart.PaneFormulas[2]->barCount, 100u);
  EXPECT_FALSE(t->chart.RecompileFormula("NOSUCH"));
}

TEST_F(ChartModelTest, ChangeOfInstrumentAndClosing) {
  auto t = Shown({"K", "VOL"});
  t->chart.AddOverlay(kThird, true, true);
  host.active = true;
  host.calls.clear();
  EXPECT_FALSE(t->chart.Notify(1, kMain, 0));
  EXPECT_TRUE(host.calls.empty());
  EXPECT_TRUE(t->chart.Notify(1, kOther, 4));
  EXPECT_TRUE(t->attributes.stk.SameAs(kOther));
  EXPECT_EQ(t->attributes.blockNo, 4u);
  EXPECT_STREQ(t->chart.MainSeriesCode, "CU2406");
  EXPECT_EQ(t->chart.BarCount, 100u);
  EXPECT_EQ(t->chart.Bars[0].time, data.series[Key(kOther)][0].time);
  EXPECT_EQ(data.AttachedFor(kMain), 0);
  EXPECT_EQ(data.AttachedFor(kOther), 1);
  EXPECT_EQ(host.calls.front(), "SetOrderContract " + std::to_string(Key(kOther)));
  ASSERT_GE(host.calls.size(), 2u);
  EXPECT_EQ(host.calls[host.calls.size() - 2], "send 2550");
  EXPECT_EQ(host.calls.back(), "post 2626");

  // Notifications for another instrument are not this chart's.
  EXPECT_FALSE(t->chart.Notify(16, kMain, 0));
  EXPECT_TRUE(t->chart.Notify(16, kOther, 0));

  t->chart.Close();
  EXPECT_EQ(data.AttachedFor(kOther), 0);
  EXPECT_EQ(data.AttachedFor(kThird), 0);
  // The base's trade-detail and .nnt agents are the base's to detach.
  EXPECT_EQ(data.AttachedCount(), 2);
}

TEST_F(ChartModelTest, NoMemoryForTheAxisWhenTheSeriesIsEmpty) {
  data.series.erase(Key(kMain));
  auto t = Shown({"K"});
  EXPECT_EQ(t->chart.BarCount, 0u);
  EXPECT_EQ(t->chart.TimeAxisCount, 0u);
  EXPECT_EQ(t->chart.FirstVisibleBar(), 0);
  EXPECT_EQ(t->chart.VisibleBarCount(), 0);
  t->chart.FirstBar = 5;
  t->chart.LoadBarSeries(false, false, 2);
  EXPECT_EQ(t->chart.FirstBar, -1);
}

TEST_F(ChartModelTest, AddingAnOverlayKeepsTheFirstVisibleTime) {
  auto t = Shown({"K"});
  t->chart.FirstBar = 2;
  const uint32_t time = t->chart.TimeAxis[2];
  // Their series starts 10 days before ours: the kept time moves 10 places on (still
  // before the new automatic first bar, 110 - 93).
  data.series[Key(kOther)] = DayBars(PackTime(2023, 12, 22), 110, 400);
  t->chart.AddOverlay(kOther, true, true);
  ASSERT_EQ(t->chart.TimeAxisCount, 110u);
  EXPECT_EQ(t->chart.FirstBar, 12);
  EXPECT_EQ(t->chart.TimeAxis[12], time);
  // A held position not before the automatic first bar becomes automatic.
  t->chart.ClearOverlays();
  t->chart.FirstBar = 95;
  t->chart.AddOverlay(kThird, true, true);
  EXPECT_EQ(t->chart.FirstBar, -1);
}

TEST_F(ChartModelTest, SpreadModeIgnoresPeriodParametersAndKeepsItsFormula) {
  auto t = Shown({"K", "VOL"});
  t->chart.SetSpreadPartner(kOther, 3, kSpreadRatio, true);
  host.calls.clear();
  t->chart.OnPeriodParams(1, 2, 0);
  EXPECT_TRUE(host.calls.empty());
  // A main-pane formula is not taken in spread mode; a sub-pane formula is.
  t->chart.SetPaneIndicator("BAR", true);
  EXPECT_STREQ(t->chart.PaneFormulas[0]->name, "套利分析");
  t->chart.SetPaneIndicator("MACD", true);
  EXPECT_STREQ(t->chart.PaneFormulas[1]->name, "MACD");
  // Recompiling K leaves the spread head alone (its chain is searched after it).
  EXPECT_FALSE(t->chart.RecompileFormula("K"));
  EXPECT_STREQ(t->chart.PaneFormulas[0]->name, "套利分析");
}
