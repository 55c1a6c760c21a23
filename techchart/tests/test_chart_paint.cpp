// The technical chart's painting on a page: frame, title and period names, time labels,
// event markers, value ranges and their margins, overlays, the quote line and the load
// progress, legends, cross-hair labels, the info box and the period commands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "chartdraw/ChartFlags.h"
#include "datacore/ChartSearch.h"
#include "pages/PageStore.h"
#include "pages/tests/PageGuiSupport.h"
#include "platform/DrawnTexts.h"
#include "platform/Files.h"
#include "techchart/ChartLegend.h"
#include "techchart/ChartPaint.h"
#include "techchart/ChartPeriods.h"
#include "techchart/TTechForm.h"
#include "techchart/tests/ChartTestSupport.h"
#include "techchart/tests/ChartViewSupport.h"

using namespace chart_test;

namespace {

// The chart's data with a live quote, the market's date, cache paths in a scratch folder
// and a switch for the information client.
class PaintData : public FakeChartData {
 public:
  const STKREAL *Quote(const STKPTR &stk) override {
    auto it = quotes.find(Key(stk));
    return it == quotes.end() ? nullptr : &it->second;
  }
  PACKTIME MarketDate(int) override { return marketDate; }
  bool CacheFilePath(const STKPTR &stk, MarketFile file, char *out, size_t size) override {
    static const std::map<MarketFile, const char *> kExt = {{MarketFile::Min1, "m1"}, {MarketFile::Min5, "min"},
                                                            {MarketFile::Hour, "hr"},  {MarketFile::Day, "day"},
                                                            {MarketFile::Trd, "trd"},  {MarketFile::Nnt, "nnt"}};
    const STKNAME *e = NameEntry(stk);
    if (e == nullptr || cacheFolder.empty() || kExt.count(file) == 0) return false;
    std::snprintf(out, size, "%s/%s.%s", cacheFolder.c_str(), e->code, kExt.at(file));
    return true;
  }
  bool InfoClientConnected() override { return infoClient; }

  std::map<DWORD, STKREAL> quotes;
  PACKTIME marketDate = 0;
  std::string cacheFolder;
  bool infoClient = true;
};

// Bars on every calendar day from `first`, or on weekdays only.
std::vector<BarRecord> Bars(PACKTIME first, int n, bool weekdaysOnly = false) {
  std::vector<BarRecord> out;
  PACKTIME t = first;
  double previous = 5400;
  for (int i = 0; static_cast<int>(out.size()) < n; ++i, PackedDateNextDay(t)) {
    if (weekdaysOnly && (DayOfWeek(t) == 0 || DayOfWeek(t) == 6)) continue;
    const double close = 5400 + 160 * std::sin(i / 9.0) + 55 * std::sin(i / 2.3) + 2.0 * i;
    BarRecord b{};
    b.time = t;
    b.open = static_cast<DWORD>(previous);
    b.close = static_cast<DWORD>(close);
    b.high = static_cast<DWORD>(std::max(previous, close) + 12 + (i * 7) % 19);
    b.low = static_cast<DWORD>(std::min(previous, close) - 10 - (i * 5) % 17);
    b.volume = static_cast<float>(800 + 500 * std::fabs(std::sin(i / 4.0)));
    b.amount = 123456789.0f;
    out.push_back(b);
    previous = close;
  }
  return out;
}

constexpr COLORREF kPaintBack = RGB(0, 0, 0);
constexpr COLORREF kFrameLine = RGB(160, 0, 0);
constexpr COLORREF kMarker = RGB(255, 255, 0);
constexpr COLORREF kCaption = RGB(192, 192, 192);
constexpr COLORREF kProgress = RGB(0, 128, 255);

class ChartPaintTest : public PageGuiTest {
 protected:
  void SetUp() override {
    PageGuiTest::SetUp();
    platform::RecordDrawnTexts(true);
    LoadStandardFormulaStore();
    ResetChartSettingsForTests();
    ForgetChartRefreshForTests();
    AddChartInstruments(data, kMain, kOther);
    data.series[Key(kMain)] = Bars(PackTime(2024, 1, 1), 100);
    data.series[Key(kOther)] = DayBars(PackTime(2024, 1, 1), 100, 7000, 30);
    SetViewChartData(&data);
    UseDarkChartScheme();
    ColorTable[18] = RGB(0, 255, 0);  // COLOR19 below
    ColorTable[19] = kMarker;         // COLOR20 equal, markers
    ColorTable[20] = RGB(255, 0, 0);  // COLOR21 above
    ColorTable[32] = kProgress;       // COLOR33
    RegisterTechChartView();
  }
  void TearDown() override {
    PageGuiTest::TearDown();
    platform::RecordDrawnTexts(false);
    DeleteChartToolTip();
    SetViewChartData(nullptr);
    SetFormulaColourTable(nullptr);
    ReleaseFormulaScratch();
    ReverseSub = 1;
  }

  // The main instrument's quote at 10:00:05 (previous close 5400.00, open 5410.00, low
  // 5300.00, prices in hundredths); a high or last of 0 is not traded yet.
  void QuoteAtTen(int high, int last) {
    STKREAL q{};
    q.reference = 540000;
    q.open = 541000;
    q.high = high;
    q.low = 530000;
    q.last = last;
    q.SetTime(10, 0, 5);
    data.quotes[Key(kMain)] = q;
    data.names[Key(kMain)].priceDivisor = 100;
  }
  TTechForm *OpenChart(int period = 8) {
    OpenPage(1);
    TTechForm *chart = OpenChartView(page_, driver_, kMain, period);
    EXPECT_NE(chart, nullptr);
    return chart;
  }
  static void Repaint(TTechForm *chart) {
    chart->PaintChart();
    chart->RefreshChart();
  }
  // Texts drawn into the back buffer, in its order.
  static std::vector<platform::DrawnText> BufferTexts(TTechForm *chart) {
    return platform::DrawnTexts(chart->BackBuffer.bitmap);
  }
  static const platform::DrawnText *Find(const std::vector<platform::DrawnText> &texts, const std::string &text) {
    return platform::FindDrawnText(texts, text);
  }
  static bool HasPrefix(const std::vector<platform::DrawnText> &texts, const std::string &prefix) {
    for (const auto &t : texts) {
      if (t.text.compare(0, prefix.size(), prefix) == 0) return true;
    }
    return false;
  }
  // The texts on the time-axis row, left to right.
  static std::vector<std::string> AxisRowTexts(TTechForm *chart) {
    std::vector<std::pair<int, std::string>> row;
    for (const auto &t : BufferTexts(chart)) {
      if (t.rect.top == chart->chart.ChartRect.bottom - 16 + 2) row.push_back({t.rect.left, t.text});
    }
    std::sort(row.begin(), row.end());
    std::vector<std::string> out;
    for (auto &r : row) out.push_back(r.second);
    return out;
  }
  COLORREF Window(TTechForm *chart, int x, int y) {
    return static_cast<COLORREF>(driver_.PixelAt(chart, POINT{x, y})) & 0xFFFFFF;
  }

  const STKPTR kMain = chart_test::Stk(3, 1);
  const STKPTR kOther = chart_test::Stk(3, 2);
  PaintData data;
};

}  // namespace

TEST_F(ChartPaintTest, FrameTitleAndPeriodNames) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  const RECT c = chart->chart.ChartRect;
  EXPECT_EQ(DibPixel(chart->BackBuffer, c.right - 3, c.top + 18), kFrameLine);
  EXPECT_EQ(DibPixel(chart->BackBuffer, c.right - 3, c.bottom - 16), kFrameLine);
  EXPECT_NE(DibPixel(chart->BackBuffer, c.right - 3, c.top + 19), kFrameLine);
  // The value axis line on the left, and the line under every pane but the last.
  EXPECT_EQ(DibPixel(chart->BackBuffer, c.left + 61, c.top + 40), kFrameLine);
  EXPECT_EQ(DibPixel(chart->BackBuffer, c.right - 3, chart->chart.PaneRects[0].bottom), kFrameLine);

  auto texts = BufferTexts(chart);
  const auto *title = Find(texts, "白银(ag2406)<日线>");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->rect.left, c.left + 2);
  EXPECT_EQ(title->rect.top, 3);
  EXPECT_EQ(title->color, kCaption);
  const auto *period = Find(texts, "日线");
  ASSERT_NE(period, nullptr);
  EXPECT_EQ(period->rect.top, c.bottom - 16 + 2);
  EXPECT_EQ(period->rect.right, c.left + 61 - 4);

  struct Case {
    int code;
    int multiple;
    bool forward;
    const char *title;
  } cases[] = {{8, 1, true, "白银(ag2406)<日线 前复权>"},
               {3, 30, false, "白银(ag2406)<30分>"},
               {12, 3, false, "白银(ag2406)<3天>"},
               {14, 1, false, "白银(ag2406)<240分>"},
               {99, 1, false, "白银(ag2406)<>"}};  // a code from a damaged page
  for (const Case &k : cases) {
    chart->attributes.period = static_cast<BYTE>(k.code);
    chart->chart.PeriodMultiple = k.multiple;
    chart->N27->SetChecked(k.forward);
    if (!k.forward) chart->N25->SetChecked(true);
    chart->PaintChart();
    EXPECT_NE(Find(BufferTexts(chart), k.title), nullptr) << k.title;
  }
}

TEST_F(ChartPaintTest, WithoutBarsOnlyFrameTitleAndPeriodName) {
  data.series[Key(kMain)].clear();
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  const RECT c = chart->chart.ChartRect;
  EXPECT_EQ(AxisRowTexts(chart), (std::vector<std::string>{"日线"}));
  EXPECT_NE(Find(BufferTexts(chart), "白银(ag2406)<日线>"), nullptr);
  EXPECT_EQ(DibPixel(chart->BackBuffer, c.right - 3, c.top + 18), kFrameLine);
  // The panes hold nothing below their legend rows.
  int drawn = 0;
  for (int y = c.top + 40; y < chart->chart.PaneRects[0].bottom - 1; y += 3) {
    for (int x = c.left + 70; x < c.right - 2; x += 3) drawn += DibPixel(chart->BackBuffer, x, y) != kPaintBack;
  }
  EXPECT_EQ(drawn, 0);
  // No instrument entry: background only.
  data.names.erase(Key(kMain));
  chart->PaintChart();
  EXPECT_EQ(DibPixel(chart->BackBuffer, c.right - 3, c.top + 18), kPaintBack);
}

TEST_F(ChartPaintTest, DailyTimeLabels) {
  data.series[Key(kMain)] = Bars(PackTime(2023, 11, 15), 140);
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  chart->chart.ZoomLevel = 16;  // 6 px a bar
  // From 2023-11-15: the second visible bar is labelled long, then the first bar of each
  // month, long again at the change of year.
  chart->chart.FirstBar = 0;
  chart->PaintChart();
  std::vector<std::string> row = AxisRowTexts(chart);
  ASSERT_GE(row.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(row.begin() + 1, row.begin() + 5),
            (std::vector<std::string>{"202311", "12", "202401", "02"}));
  // From 2024-01-27: 2024-02-01 lies within 70 px of the first label and gets none.
  chart->chart.FirstBar = 73;
  chart->PaintChart();
  row = AxisRowTexts(chart);
  ASSERT_GE(row.size(), 3u);
  EXPECT_EQ(row[1], "202401");
  EXPECT_EQ(row[2], "03");
}

TEST_F(ChartPaintTest, ExRightsAndInformationMineMarkers) {
  data.series[Key(kMain)] = Bars(PackTime(2024, 1, 1), 60, true);
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  TTechChart &m = chart->chart;
  // An ex-rights record dated on Sunday 2024-01-07 belongs to Monday's bar.
  WeightRecord w{};
  w.date = PackTime(2024, 1, 7);
  m.WeightRecords = static_cast<WeightRecord *>(std::malloc(sizeof w));
  *m.WeightRecords = w;
  m.WeightCount = 1;
  // An information-mine record of 2024-01-17.
  m.InfoMineRecords = static_cast<uint8_t *>(std::calloc(1, kInfoMineRecordSize));
  const uint32_t date = 20240117;
  std::memcpy(m.InfoMineRecords + kInfoMineDateOffset, &date, 4);
  m.InfoMineCount = 1;
  m.FirstBar = 0;
  chart->PaintChart();
  const ChartValueArea va = ChartValueAreaOf(m);
  const int monday = FindTimeIndex(m.TimeAxis, static_cast<int>(m.TimeAxisCount), PackTime(2024, 1, 8));
  const int friday = monday - 1;
  ASSERT_GT(monday, 0);
  const int b = m.PaneRects[0].bottom - 3;
  const int x = va.X(monday);
  EXPECT_EQ(DibPixel(chart->BackBuffer, x, b), kMarker);
  EXPECT_EQ(DibPixel(chart->BackBuffer, x, b - 5), kMarker);
  EXPECT_NE(DibPixel(chart->BackBuffer, x, b - 6), kMarker);
  EXPECT_EQ(DibPixel(chart->BackBuffer, x + 3, b), kMarker);
  EXPECT_NE(DibPixel(chart->BackBuffer, x + 3, b - 1), kMarker);
  EXPECT_EQ(DibPixel(chart->BackBuffer, x - 2, b - 2), kMarker);
  EXPECT_NE(DibPixel(chart->BackBuffer, x - 2, b - 3), kMarker);
  EXPECT_NE(DibPixel(chart->BackBuffer, va.X(friday), b), kMarker);

  const int mine = FindTimeIndex(m.TimeAxis, static_cast<int>(m.TimeAxisCount), PackTime(2024, 1, 17));
  const int xm = va.X(mine), top = m.PaneRects[0].top;
  for (POINT p : {POINT{xm - 2, top + 18}, POINT{xm + 2, top + 22}, POINT{xm - 3, top + 17}, POINT{xm, top + 17},
                  POINT{xm + 3, top + 17}, POINT{xm - 3, top + 23}, POINT{xm + 3, top + 23}, POINT{xm - 3, top + 20},
                  POINT{xm + 3, top + 20}}) {
    EXPECT_EQ(DibPixel(chart->BackBuffer, p.x, p.y), kMarker) << p.x - xm << "," << p.y - top;
  }
  for (POINT p : {POINT{xm - 2, top + 17}, POINT{xm - 3, top + 19}, POINT{xm + 4, top + 20}}) {
    EXPECT_NE(DibPixel(chart->BackBuffer, p.x, p.y), kMarker) << p.x - xm << "," << p.y - top;
  }
  chart->RefreshChart();
  SavePng(chart, "techchart_markers.png");
}

TEST(ChartValueMargins, PixelsAndPercentages) {
  struct Case {
    int height;
    bool reverse;
    double beyondMax, beyondMin;  // pixels kept free beyond the maximum and the minimum
  } cases[] = {{100, false, 7, 14}, {1000, false, 20, 30}, {100, true, 14, 7}, {1000, true, 30, 20}, {20, false, 0, 0}};
  for (const Case &k : cases) {
    double min = 100, max = 200;
    ApplyValueMargins(&min, &max, k.height, k.reverse);
    const double perPixel = (max - min) / k.height;
    // Unreversed the maximum is at the top (7 px), reversed at the bottom (14 px).
    EXPECT_NEAR((max - 200) / perPixel, k.beyondMax, 1e-6) << k.height << k.reverse;
    EXPECT_NEAR((100 - min) / perPixel, k.beyondMin, 1e-6) << k.height << k.reverse;
  }
}

TEST_F(ChartPaintTest, ReversedMainPaneAndUprightSubPanes) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  TTechChart &m = chart->chart;
  ReverseSub = 0;
  chart->N37->SetChecked(true);
  chart->PaintChart();
  const ChartValueArea va = ChartValueAreaOf(m);
  auto raw = [&](int pane, bool reverse) {
    const RECT &p = m.PaneRects[pane];
    const RECT r{va.left, p.top, va.right, p.bottom - 3};
    double min = 0, max = 0;
    EXPECT_TRUE(m.PaneFormulas[pane]->GetValueRange(r, va.first, va.count, m.TimeAxis, m.TimeAxisCount, m.Bars,
                                                    m.BarCount, &min, &max, reverse, pane == 0 ? 1 : 1));
    return std::make_pair(min, max);
  };
  auto main = raw(0, true);
  ApplyValueMargins(&main.first, &main.second, m.PaneRects[0].bottom - 3 - m.PaneRects[0].top, true);
  EXPECT_DOUBLE_EQ(m.PaneRanges[0].min, main.first);
  EXPECT_DOUBLE_EQ(m.PaneRanges[0].max, main.second);
  const auto sub = raw(1, false);
  EXPECT_DOUBLE_EQ(m.PaneRanges[1].min, sub.first);
  EXPECT_DOUBLE_EQ(m.PaneRanges[1].max, sub.second);
  // The volume bars stand on the pane's bottom.
  const RECT &p1 = m.PaneRects[1];
  int low = 0, high = 0;
  for (int x = va.left + 2; x < va.right - 2; x += 2) {
    low += DibPixel(chart->BackBuffer, x, p1.bottom - 5) != kPaintBack;
    high += DibPixel(chart->BackBuffer, x, p1.top + 20) != kPaintBack;
  }
  EXPECT_GT(low, high);
  chart->RefreshChart();
  SavePng(chart, "techchart_reversed.png");
}

TEST_F(ChartPaintTest, OverlaysAbsoluteShareTheRangeRelativeFillThePane) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  TTechChart &m = chart->chart;
  m.AddOverlay(kOther, false, false);
  m.RecalculateFormulas(nullptr, false);
  chart->PaintChart();
  ASSERT_NE(m.Overlays, nullptr);
  EXPECT_DOUBLE_EQ(m.Overlays->min, m.PaneRanges[0].min);
  EXPECT_DOUBLE_EQ(m.Overlays->max, m.PaneRanges[0].max);
  EXPECT_LT(m.PaneRanges[0].min, 56.0);  // the main instrument near 54
  EXPECT_GT(m.PaneRanges[0].max, 70.0);  // the overlay near 70
  EXPECT_TRUE(HasPrefix(BufferTexts(chart), "K  叠加 "));
  EXPECT_NE(Find(BufferTexts(chart), "沪铜"), nullptr);
  EXPECT_GT(m.Overlays->legendRect.right, m.Overlays->legendRect.left);

  m.ClearOverlays();
  m.AddOverlay(kOther, true, false);
  m.RecalculateFormulas(nullptr, false);
  chart->PaintChart();
  EXPECT_GT(m.Overlays->min, 60.0);  // its own scale
  EXPECT_LT(m.PaneRanges[0].max, 62.0);
  chart->RefreshChart();
  SavePng(chart, "techchart_overlay.png");
}

TEST_F(ChartPaintTest, QuoteLineAndLoadProgress) {
  QuoteAtTen(0, 0);
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  chart->PaintChart();
  auto texts = BufferTexts(chart);
  const auto *caption = Find(texts, "[10:00:05] 最新:");
  EXPECT_FALSE(chart->Panel1->Visible());
  EXPECT_EQ(chart->chart.LoadProgress, 100);
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->rect.left, chart->chart.ChartRect.left + 180);
  EXPECT_EQ(caption->color, kCaption);
  EXPECT_NE(Find(texts, "---"), nullptr);
  EXPECT_NE(Find(texts, "5410.00"), nullptr);
  EXPECT_EQ(Find(texts, "5410.00")->color, RGB(255, 0, 0));  // above the previous close
  EXPECT_EQ(Find(texts, "5300.00")->color, RGB(0, 255, 0));
  EXPECT_NE(Find(texts, "昨收:"), nullptr);

  data.quotes[Key(kMain)].last = 550800;
  chart->PaintChart();
  EXPECT_NE(Find(BufferTexts(chart), "5508.00 +2.00%"), nullptr);

  // A running download: the progress bar and its percent instead of the quote line.
  chart->SetLoadProgress(40);
  Repaint(chart);
  const RECT c = chart->chart.ChartRect;
  const int end = c.left + (c.right - c.left) * 40 / 100;
  EXPECT_EQ(Window(chart, end - 2, 1), kProgress);
  EXPECT_NE(Window(chart, end + 2, 1), kProgress);
  EXPECT_EQ(Find(BufferTexts(chart), "[10:00:05] 最新:"), nullptr);
  EXPECT_NE(platform::FindDrawnText(platform::DrawnTexts(chart->Handle(), false), "40%"), nullptr);
  SavePng(chart, "techchart_progress.png");

  // With the information panel shown (no quote line in the title row), a download that
  // ends is the latest deals' (the tick list's): the bar goes with it, as a full repaint
  // shows the chart.
  chart->N5->Click();
  driver_.Pump();
  ASSERT_TRUE(chart->Panel1->Visible());
  ASSERT_GE(chart->NntAgent, 0);
  const RECT narrow = chart->chart.ChartRect;
  const int x = narrow.left + (narrow.right - narrow.left) * 66 / 100 - 2;
  SendMessage(chart->Handle(), WM_TECH_SERIES_DATA, 66, chart->NntAgent);
  EXPECT_EQ(Window(chart, x, 1), kProgress);
  SendMessage(chart->Handle(), WM_TECH_SERIES_DATA, 100, chart->NntAgent);
  driver_.Pump();
  EXPECT_EQ(chart->chart.LoadProgress, 100);
  EXPECT_NE(Window(chart, x, 1), kProgress) << "the progress bar stayed over the chart";
  EXPECT_EQ(platform::FindDrawnText(platform::DrawnTexts(chart->Handle(), false), "66%"), nullptr);
}

TEST_F(ChartPaintTest, QuoteLineOnlyWhileTheInformationPanelIsHidden) {
  QuoteAtTen(552000, 550800);
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  ASSERT_FALSE(chart->Panel1->Visible());
  auto shown = [&] { return Find(platform::DrawnTexts(chart->Handle(), false), "[10:00:05] 最新:") != nullptr; };
  EXPECT_TRUE(shown());
  // "信息窗口" of the chart's menu: the panel shows the quote, the title row does not.
  chart->N5->Click();
  driver_.Pump();
  ASSERT_TRUE(chart->Panel1->Visible());
  EXPECT_FALSE(shown());
  EXPECT_EQ(Find(BufferTexts(chart), "[10:00:05] 最新:"), nullptr);
  EXPECT_EQ(Find(BufferTexts(chart), "5508.00 +2.00%"), nullptr);
  // A live deal while the panel is shown leaves the title row alone.
  data.quotes[Key(kMain)].last = 551900;
  ASSERT_LT(chart->TickAgent, 0);
  ASSERT_GE(chart->NntAgent, 0);
  SendMessage(chart->Handle(), WM_TECH_SERIES_DATA, 0, chart->NntAgent);
  driver_.Pump();
  EXPECT_FALSE(shown());
  // Hidden again: the quote line comes back with the newest price.
  chart->N5->Click();
  driver_.Pump();
  ASSERT_FALSE(chart->Panel1->Visible());
  EXPECT_TRUE(shown());
  EXPECT_NE(Find(BufferTexts(chart), "5519.00 +2.20%"), nullptr);
}

TEST_F(ChartPaintTest, LegendsNameOutputsByTheirParameters) {
  auto *group = new CNrIndexGroup("test");
  auto *f = new CNrIndex;
  std::snprintf(f->name, sizeof f->name, "TWOMA");
  f->paramCount = 2;
  std::snprintf(f->params[0].name, 32, "N");
  f->params[0].current = f->params[0].defaultValue = 5;
  f->params[0].max = 100;
  std::snprintf(f->params[1].name, 32, "M");
  f->params[1].current = f->params[1].defaultValue = 10;
  f->params[1].max = 100;
  ASSERT_TRUE(f->Compile("MA_N_:MA(CLOSE,N);MA_M_:MA(CLOSE,M);HIDDEN:CLOSE,COLORSYSCOLOR0;", true)) << f->errorText;
  group->Add(f);
  FormulaStore.AddGroup(group);

  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  TTechChart &m = chart->chart;
  m.CurrentPane = 1;
  m.SetPaneIndicator("TWOMA", true);
  chart->PaintChart();
  auto texts = BufferTexts(chart);
  EXPECT_TRUE(HasPrefix(texts, "MA5:"));
  EXPECT_TRUE(HasPrefix(texts, "MA10:"));
  EXPECT_FALSE(HasPrefix(texts, "TWOMA"));
  EXPECT_FALSE(HasPrefix(texts, "HIDDEN"));
  CNrIndex *pane = m.PaneFormulas[1];
  EXPECT_GT(pane->legendRect[2], pane->legendRect[0]);
  // The values of the last bar (the cursor is off).
  char expected[32];
  std::snprintf(expected, sizeof expected, "MA5:%.4f ", pane->variables->ValueAt(m.BarCount - 1));
  EXPECT_NE(Find(texts, expected), nullptr) << expected;
  EXPECT_EQ(LegendOutputName(*pane, "MA_X_"), "MA_X_");
  EXPECT_EQ(LegendTitle(*m.PaneFormulas[2]), "MACD(12,26,9)");

  // Too narrow a main pane: the chained MA does not start and cannot be selected.
  m.PaneRects[0].right = m.PaneRects[0].left + 61 + 12;
  chart->DrawLegends(chart->BackBuffer.dc, false);
  ASSERT_NE(m.PaneFormulas[0]->next, nullptr);
  const int32_t *r = m.PaneFormulas[0]->next->legendRect;
  EXPECT_EQ(r[0] | r[1] | r[2] | r[3], 0);
  m.LayoutChart();
  chart->Panel2->SetVisible(true);
  m.CursorBar = static_cast<int>(m.TimeAxisCount) - 2;
  chart->FillInfoBox();
  Repaint(chart);
  driver_.Pump();
  SavePng(chart, "techchart_legends.png");
}

TEST_F(ChartPaintTest, CrossHairLabels) {
  data.series[Key(kMain)] = Bars(PackTime(2024, 1, 1), 200);
  for (COLORREF back : {RGB(255, 255, 255), RGB(0, 0, 0)}) {
    ColorTable[0] = back;
    TTechForm *chart = OpenChart();
    ASSERT_NE(chart, nullptr);
    TTechChart &m = chart->chart;
    const ChartValueArea va = ChartValueAreaOf(m);
    chart->CrossHairOn = 1;
    chart->CrossX = chart->PointerX = va.right - 3;
    chart->CrossY = chart->PointerY = m.PaneRects[0].top + 100;
    m.FirstBar = 0;  // bars up to the right edge
    // A drawn line crossing where the value label goes.
    chart->LineHooks.paint = [&](HDC dc, BYTE) {
      HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 255));
      HGDIOBJ old = SelectObject(dc, pen);
      MoveToEx(dc, va.left, chart->CrossY - 6, nullptr);
      LineTo(dc, va.right, chart->CrossY - 6);
      SelectObject(dc, old);
      DeleteObject(pen);
    };
    Repaint(chart);
    const RECT price = chart->PriceLabelRect, time = chart->TimeLabelRect;
    ASSERT_GT(price.right, price.left);
    ASSERT_GT(time.right, time.left);
    // Near the right edge: the value label moves to the left, the time label ends at the
    // value area.
    EXPECT_EQ(price.left, m.PaneRects[0].left + 61);
    EXPECT_EQ(price.bottom, chart->CrossY);
    EXPECT_EQ(time.right, va.right);
    EXPECT_EQ(time.top, m.ChartRect.bottom - 16);
    const COLORREF blue = RGB(0, 97, 255), white = RGB(255, 255, 255);
    const bool dark = back == RGB(0, 0, 0);
    EXPECT_EQ(Window(chart, price.left, price.top), dark ? white : blue);  // the frame
    EXPECT_EQ(Window(chart, price.right - 2, price.top + 1), dark ? blue : white);
    const auto window = platform::DrawnTexts(chart->Handle(), false);
    ASSERT_GE(m.CursorBar, 0);
    const PACKTIME t = m.TimeAxis[m.CursorBar];
    static const char *const kDays[7] = {"日", "一", "二", "三", "四", "五", "六"};
    char date[32];
    std::snprintf(date, sizeof date, "%u-%02u-%02u(%s)", PackTimeYear(t), PackTimeMonth(t), PackTimeDay(t),
                  kDays[DayOfWeek(t)]);
    const auto *label = platform::FindDrawnText(window, date);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->color, dark ? white : blue);
    if (dark) SavePng(chart, "techchart_crosshair.png");

    // Erasing brings back the back buffer and the drawn line under both labels.
    chart->DrawCrossHairLabels(true, nullptr);
    EXPECT_EQ(chart->PriceLabelRect.right, 0);
    int wrong = 0;
    for (int k = 0; k < 2; ++k) {
      const RECT &r = k == 0 ? price : time;
      for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
          const COLORREF expected = k == 0 && y == chart->CrossY - 6 ? RGB(255, 0, 255)
                                                                           : DibPixel(chart->BackBuffer, x, y);
          wrong += Window(chart, x, y) != expected;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
    ClosePage();
  }
}

// The bar of the market's current date takes its change from the live quote only on a daily
// chart; a week's or a month's bar dated today spans earlier days too and compares with the
// bar before it.
TEST_F(ChartPaintTest, OnlyTodaysDailyBarTakesTheLiveQuote) {
  data.marketKinds[3] = 1;
  struct Case {
    int period;
    bool quote;
  } cases[] = {{8, true}, {9, false}, {10, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE("period " + std::to_string(c.period));
    TTechForm *chart = OpenChart(c.period);
    ASSERT_NE(chart, nullptr);
    TTechChart &m = chart->chart;
    ASSERT_GT(m.TimeAxisCount, 2u);
    chart->Panel2->SetVisible(true);
    const int entry = static_cast<int>(m.TimeAxisCount) - 2;
    const int bar = FindBarByTime(m.Bars, static_cast<int>(m.BarCount), m.TimeAxis[entry]);
    ASSERT_GT(bar, 0);
    const BarRecord &b = m.Bars[bar], &previous = m.Bars[bar - 1];
    // Today is the bar's date, and the quote says +2.00 % against the previous close.
    data.marketDate = PackTimeDate(b.time);
    STKREAL q{};
    q.reference = 500000;
    q.last = 510000;
    data.quotes[Key(kMain)] = q;
    m.CursorBar = entry;
    chart->FillInfoBox();
    char percent[32];
    std::snprintf(percent, sizeof percent, "%+.2f%%",
                  c.quote ? 2.0 : (static_cast<double>(b.close) - previous.close) * 100.0 / previous.close);
    EXPECT_EQ(chart->Labels[13 - 2]->Caption(), percent);
    ClosePage();
  }
}

TEST_F(ChartPaintTest, InfoBoxFromBarsAndTheLiveQuote) {
  data.marketKinds[3] = 1;
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  TTechChart &m = chart->chart;
  chart->Panel2->SetVisible(true);
  auto value = [&](int n) { return chart->Labels[n - 2]->Caption(); };

  // Without a cursor bar, or without bars, every value is "------" (the legends show the
  // last bar then; the box shows none).
  const uint32_t entries = m.TimeAxisCount;
  for (uint32_t axis : {entries, 0u}) {
    m.TimeAxisCount = axis;
    m.CursorBar = axis == 0 ? 3 : -1;
    chart->FillInfoBox();
    for (int n = 11; n <= 20; ++n) EXPECT_EQ(value(n), "------") << n << " axis " << axis;
    EXPECT_EQ(value(9), "成交金额");
    EXPECT_EQ(chart->Panel2->Height(), chart->Labels[10 - 2]->Top() + 1);
  }
  m.TimeAxisCount = entries;
  m.CursorBar = static_cast<int>(entries) - 1;
  chart->FillInfoBox();
  const PACKTIME lastTime = m.TimeAxis[entries - 1];
  char lastDate[16];
  std::snprintf(lastDate, sizeof lastDate, "%04u%02u%02u", PackTimeYear(lastTime), PackTimeMonth(lastTime),
                PackTimeDay(lastTime));
  EXPECT_EQ(value(11), lastDate);

  // The first bar: change and percent 0, prices above the reference.
  m.CursorBar = 0;
  chart->FillInfoBox();
  EXPECT_EQ(value(11), "20240101");
  EXPECT_EQ(value(12), "+0.00");
  EXPECT_EQ(value(13), "+0.00%");
  EXPECT_EQ(value(19), "1.23亿");
  EXPECT_EQ(static_cast<COLORREF>(chart->Labels[15 - 2]->Font()->Color()), RGB(255, 0, 0));

  // The market's date a Saturday: Friday's bar takes the live quote.
  const int friday = FindTimeIndex(m.TimeAxis, static_cast<int>(m.TimeAxisCount), PackTime(2024, 2, 9));
  data.marketDate = PackTime(2024, 2, 10);
  STKREAL q{};
  q.reference = 540000;
  q.last = 550800;
  data.quotes[Key(kMain)] = q;
  data.names[Key(kMain)].priceDivisor = 100;
  m.CursorBar = friday;
  chart->FillInfoBox();
  EXPECT_EQ(value(12), "+108.00");
  EXPECT_EQ(value(13), "+2.00%");
  // Thursday's bar from the bar before it.
  m.CursorBar = friday - 1;
  chart->FillInfoBox();
  char expected[32];
  const BarRecord &thu = m.Bars[friday - 1], &wed = m.Bars[friday - 2];
  std::snprintf(expected, sizeof expected, "%+.2f%%",
                (static_cast<double>(thu.close) - wed.close) * 100.0 / wed.close);
  EXPECT_EQ(value(13), expected);
  // Before the day's snapshot the previous close is 0: no infinite percentages.
  data.quotes[Key(kMain)].reference = 0;
  m.CursorBar = friday;
  chart->FillInfoBox();
  EXPECT_EQ(value(12), "+0.00");
  EXPECT_EQ(value(13), "+0.00%");
  // Markets of kind 2 show the open interest.
  data.marketKinds[3] = 2;
  chart->FillInfoBox();
  EXPECT_EQ(value(9), "持    仓");
  EXPECT_EQ(value(19), "123456792");
}

TEST_F(ChartPaintTest, ChangePeriodAsksForAnyMinutes) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  auto answer = [&](const char *text, bool ok) {
    driver_.AnswerNextModal([this, text, ok] {
      TCustomForm *form = driver_.ActiveForm();
      ASSERT_NE(form, nullptr);
      EXPECT_EQ(form->Caption(), "任意分钟技术分析");
      auto *edit = dynamic_cast<TWinControl *>(form->FindComponent("Edit1"));
      ASSERT_NE(edit, nullptr);
      edit->SetText(text);
      driver_.Click(dynamic_cast<TControl *>(form->FindComponent(ok ? "Button1" : "Button2")));
    });
  };
  // 日线 on 日线 does nothing.
  chart->Painted = {};
  chart->ChangePeriod(8);
  EXPECT_EQ(chart->Painted.Total(), 0u);

  answer("30", true);
  chart->ChangePeriod(3);
  EXPECT_EQ(chart->attributes.period, 3);
  EXPECT_EQ(chart->chart.PeriodMultiple, 30);
  EXPECT_TRUE(chart->PeriodItems[2]->Checked);
  EXPECT_EQ(GetPrivateProfileInt("PARAMETER", "LastAnyMin", 0, (std::string(UserPath) + "SETTING.INI").c_str()), 30u);
  EXPECT_NE(Find(BufferTexts(chart), "白银(ag2406)<30分>"), nullptr);
  // 任意分 again asks again; the leading digits count.
  answer("7min", true);
  chart->ChangePeriod(3);
  EXPECT_EQ(chart->chart.PeriodMultiple, 7);
  // 0, a number too large for the multiple, or cancel: nothing changes and the marks stay.
  for (auto [text, ok] : {std::pair<const char *, bool>{"0", true}, {"9999999999", true}, {"15", false}}) {
    chart->PeriodItems[7]->SetChecked(true);  // the frame's item was chosen
    answer(text, ok);
    chart->ChangePeriod(3);
    EXPECT_EQ(chart->chart.PeriodMultiple, 7) << text;
    EXPECT_TRUE(chart->PeriodItems[2]->Checked) << text;
  }
  // A period item of the chart's menu.
  chart->PeriodItems[8]->Click();
  EXPECT_EQ(chart->attributes.period, 9);
  EXPECT_NE(Find(BufferTexts(chart), "白银(ag2406)<周线>"), nullptr);
  EXPECT_EQ(LeadingNumber("2147483647"), 2147483647);
  EXPECT_EQ(LeadingNumber("2147483648"), 0);
}

TEST_F(ChartPaintTest, AnyPeriodMultipleSurvivesSavingAndReopeningThePage) {
  // A page of one technical chart. The market store of the page file knows no instrument,
  // so the page keeps the chart on the handle {0, 0, 0}; the chart data serves it.
  const STKPTR stk = chart_test::Stk(0, 0);
  data.AddInstrument(stk, "ag2406");
  std::snprintf(data.names[Key(stk)].name, 9, "白银");
  data.series[Key(stk)] = Bars(PackTime(2024, 1, 1), 100);
  char path[kPagePathBytes] = {};
  ASSERT_TRUE(NextFreePagePath(path));
  auto write = [&](int period, DWORD multiple) {
    PageFileNode top = TechChartPage(stk, period);
    top.view->attr.periodMultiple = multiple;
    char name[kPageNameBytes] = "任意周期";
    ASSERT_EQ(WritePageFile(path, name, &top), 1);
  };
  auto open = [&]() -> TTechForm * {
    OpenPage(0, path);
    auto *chart = dynamic_cast<TTechForm *>(Child(0));
    EXPECT_NE(chart, nullptr);
    if (chart != nullptr) Repaint(chart);
    return chart;
  };
  // The attached series of the chart's period: its multiple is the number of minutes.
  auto seriesMultiple = [&](TTechForm *chart) {
    const int agent = chart->chart.MainAgent;
    return agent >= 0 && agent < static_cast<int>(data.agents.size()) ? data.agents[agent].period : -1;
  };

  write(8, 0);
  TTechForm *chart = open();
  ASSERT_NE(chart, nullptr);
  driver_.AnswerNextModal([this] {
    TCustomForm *form = driver_.ActiveForm();
    ASSERT_NE(form, nullptr);
    dynamic_cast<TWinControl *>(form->FindComponent("Edit1"))->SetText("10");
    driver_.Click(dynamic_cast<TControl *>(form->FindComponent("Button1")));
  });
  chart->PeriodItems[2]->Click();  // 任意分
  EXPECT_EQ(chart->chart.PeriodMultiple, 10);
  ASSERT_TRUE(page_->SavePage(0));
  ClosePage();
  PageFileTree tree;
  ASSERT_EQ(ReadPageFile(path, &tree), kPageLoaded);
  ASSERT_NE(tree.top->view, nullptr);
  EXPECT_EQ(tree.top->view->attr.period, 3);
  EXPECT_EQ(tree.top->view->attr.periodMultiple, 10u);

  // Reopened, the chart shows ten-minute bars again.
  chart = open();
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->attributes.period, 3);
  EXPECT_EQ(chart->chart.PeriodMultiple, 10);
  EXPECT_EQ(seriesMultiple(chart), 10);
  EXPECT_NE(Find(BufferTexts(chart), "白银(ag2406)<10分>"), nullptr);
  ClosePage();

  // A page of another version keeps 0 in the slot: one day, one minute.
  for (int period : {12, 3}) {
    write(period, 0);
    chart = open();
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->chart.PeriodMultiple, 1) << period;
    EXPECT_EQ(seriesMultiple(chart), 1) << period;
    ClosePage();
  }
}

TEST_F(ChartPaintTest, APageSavedWithTheBarTableReopensOnIt) {
  const STKPTR stk = chart_test::Stk(0, 0);
  data.AddInstrument(stk, "ag2406");
  std::snprintf(data.names[Key(stk)].name, 9, "白银");
  data.series[Key(stk)] = Bars(PackTime(2024, 1, 1), 100);
  char path[kPagePathBytes] = {};
  ASSERT_TRUE(NextFreePagePath(path));
  {
    PageFileNode top = TechChartPage(stk, 8);
    char name[kPageNameBytes] = "成交报表";
    ASSERT_EQ(WritePageFile(path, name, &top), 1);
  }
  OpenPage(0, path);
  auto *chart = dynamic_cast<TTechForm *>(Child(0));
  ASSERT_NE(chart, nullptr);
  ASSERT_FALSE(chart->DrawGrid1->Visible());
  // "成交报表" of the view menu, then the page is saved and closed.
  chart->Detailfm->Click();
  driver_.Pump();
  ASSERT_TRUE(chart->DrawGrid1->Visible());
  ASSERT_TRUE(page_->SavePage(0));
  ClosePage();

  // Reopened: the table of the bars again, its newest bar current; Esc shows the chart.
  OpenPage(0, path);
  chart = dynamic_cast<TTechForm *>(Child(0));
  ASSERT_NE(chart, nullptr);
  driver_.Pump();
  TDrawGrid *grid = chart->DrawGrid1;
  ASSERT_TRUE(grid->Visible());
  EXPECT_EQ(grid->RowCount(), static_cast<int>(chart->chart.BarCount) + 1);
  EXPECT_EQ(grid->Row(), grid->RowCount() - 1);
  const BarRecord &last = chart->chart.Bars[chart->chart.BarCount - 1];
  char close[32];
  std::snprintf(close, sizeof close, "%-8.2f", last.close / 100.0);
  EXPECT_NE(platform::FindDrawnText(driver_.DrawnTexts(grid), close), nullptr) << close;
  SavePng(chart, "techchart_bar_table_reopened.png");
  ::SetFocus(grid->Handle());
  driver_.Pump();
  ASSERT_TRUE(driver_.PressKey("Esc"));
  EXPECT_FALSE(grid->Visible());
  EXPECT_EQ(chart->attributes.options & 0x02, 0);
  ClosePage();
}

TEST_F(ChartPaintTest, RefreshDeletesTheCacheFilesOfThePeriod) {
  ScratchFolder folder;
  ASSERT_TRUE(folder.Make("refresh"));
  data.cacheFolder = folder.root;
  TTechForm *chart = OpenChart(3);
  ASSERT_NE(chart, nullptr);
  auto touch = [&](const char *name) {
    for (const char *code : {"ag2406", "cu2406"}) {
      for (const char *ext : {"m1", "min", "hr", "day", "trd", "nnt"}) {
        FILE *f = std::fopen((folder.root + "/" + code + "." + ext).c_str(), "wb");
        if (f != nullptr) std::fclose(f);
      }
    }
    (void)name;
  };
  auto exists = [&](const std::string &name) { return access((folder.root + "/" + name).c_str(), F_OK) == 0; };
  struct Case {
    int multiple;
    const char *deleted;
  } cases[] = {{30, "ag2406.min"}, {120, "ag2406.hr"}, {7, "ag2406.m1"}};
  for (const Case &k : cases) {
    ForgetChartRefreshForTests();
    touch("");
    chart->chart.PeriodMultiple = k.multiple;
    chart->RefreshData();
    int left = 0;
    for (const char *ext : {"m1", "min", "hr"}) left += exists(std::string("ag2406.") + ext);
    EXPECT_FALSE(exists(k.deleted)) << k.multiple;
    EXPECT_EQ(left, 2) << k.multiple;
    EXPECT_FALSE(exists("ag2406.trd"));
    EXPECT_FALSE(exists("ag2406.nnt"));
  }

  // Weekly with an overlay: the overlay's day file only.
  chart->attributes.period = 9;
  chart->chart.AddOverlay(kOther, true, false);
  ForgetChartRefreshForTests();
  touch("");
  chart->RefreshData();
  EXPECT_FALSE(exists("ag2406.day"));
  EXPECT_FALSE(exists("ag2406.trd"));
  EXPECT_FALSE(exists("ag2406.nnt"));
  EXPECT_FALSE(exists("cu2406.day"));
  EXPECT_TRUE(exists("cu2406.trd"));
  EXPECT_TRUE(exists("cu2406.nnt"));
  EXPECT_TRUE(exists("ag2406.min"));

  // 1.5 s later the same instrument is held back; another instrument in between lets the
  // next one through.
  touch("");
  driver_.Advance(1500);
  chart->RefreshData();
  EXPECT_TRUE(exists("ag2406.day"));
  chart->attributes.stk = kOther;
  chart->RefreshData();
  chart->attributes.stk = kMain;
  touch("");
  chart->RefreshData();
  EXPECT_FALSE(exists("ag2406.day"));
  // Without the information client only the memory moves on.
  data.infoClient = false;
  touch("");
  driver_.Advance(2500);
  chart->RefreshData();
  EXPECT_TRUE(exists("ag2406.day"));
  folder.Remove();
}

TEST_F(ChartPaintTest, SpreadRowAndPlainLabelsForANegativeBase) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  TTechChart &m = chart->chart;
  m.SetSpreadPartner(kOther, 3, kSpreadDifference, false);
  m.LoadBarSeries(false, false, 2);
  m.RecalculateFormulas(nullptr, false);
  chart->P1->SetChecked(true);  // percent coordinates on a spread near -16
  chart->PaintChart();
  ASSERT_TRUE(m.SpreadMode());
  std::string caption = std::string(m.PaneFormulas[0]->name) + "(收盘价) 白银-沪铜";
  const auto texts = BufferTexts(chart);
  const auto *row = Find(texts, caption);
  ASSERT_NE(row, nullptr) << caption;
  EXPECT_EQ(m.Overlays->legendRect.left, row->rect.left);
  EXPECT_GT(m.Overlays->legendRect.right, row->rect.right);  // the value follows
  EXPECT_LT(m.PaneRanges[0].max, 0.0);
  // No percentages on the value axis: the base is below 0.
  for (const auto &t : texts) {
    if (t.rect.right <= m.ChartRect.left + 61) EXPECT_EQ(t.text.find('%'), std::string::npos) << t.text;
  }
}

TEST_F(ChartPaintTest, HollowCandlesFollowTheSettingWhenTheColoursAreApplied) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  char setting[600];
  UserFilePath(setting, sizeof setting, "SETTING.INI");
  const RECT &c = chart->chart.ChartRect;
  // Pixels of the pane's plot rows that are not background.
  auto inked = [&](int i) {
    const RECT &pane = chart->chart.PaneRects[i];
    int n = 0;
    for (int y = pane.top + 18; y < pane.bottom - 3; ++y) {
      for (int x = c.left + chart->chart.AxisWidth + 1; x < c.right - 1; ++x) {
        n += DibPixel(chart->BackBuffer, x, y) != kPaintBack;
      }
    }
    return n;
  };
  // The options dialog writes the setting and the main frame has every chart apply its
  // colours again: rising candles and volume sticks framed when hollow, filled otherwise.
  int candles[2] = {}, sticks[2] = {};
  for (int mode : {1, 0}) {
    WritePrivateProfileString("PARAMETER", "KLineMode", mode ? "1" : "0", setting);
    chart->ApplyColors();
    driver_.Pump();
    EXPECT_EQ(KLineMode != 0, mode != 0);
    candles[mode] = inked(0);
    sticks[mode] = inked(1);
    SavePng(chart, mode ? "techchart_hollow_candles.png" : "techchart_filled_candles.png");
  }
  EXPECT_GT(candles[0], candles[1] + candles[1] / 10) << "filled rising bodies cover more than their frames";
  EXPECT_GT(sticks[0], sticks[1] + sticks[1] / 10);
  // The window shows the buffer.
  const RECT &pane = chart->chart.PaneRects[0];
  EXPECT_EQ(static_cast<COLORREF>(driver_.PixelAt(chart, POINT{c.right / 2, (pane.top + pane.bottom) / 2})) & 0xFFFFFF,
            DibPixel(chart->BackBuffer, c.right / 2, (pane.top + pane.bottom) / 2));
  // Without the key the bodies are filled, as "空心 K 线" of the options shows it unchecked.
  WritePrivateProfileString("PARAMETER", "KLineMode", nullptr, setting);
  chart->ApplyColors();
  driver_.Pump();
  EXPECT_EQ(KLineMode, 0);
  EXPECT_EQ(inked(0), candles[0]);
}

TEST_F(ChartPaintTest, XorFiguresAndTheCompositionFlags) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  TTechChart &m = chart->chart;
  const ChartValueArea va = ChartValueAreaOf(m);
  const int y = m.PaneRects[0].top + 60, x = va.left + 40;
  // The split line of a pane-split drag is part of the back buffer; a second XOR removes it.
  const COLORREF before = DibPixel(chart->BackBuffer, x, y);
  chart->SplitDragPane = 1;
  chart->CrossX = x;
  chart->CrossY = y;
  chart->XorSplitLine(nullptr);
  EXPECT_EQ(DibPixel(chart->BackBuffer, x, y), before ^ RGB(255, 255, 255));
  chart->XorSplitLine(nullptr);
  EXPECT_EQ(DibPixel(chart->BackBuffer, x, y), before);
  chart->PaintChart();  // with the drag running PaintChart draws it too
  EXPECT_EQ(DibPixel(chart->BackBuffer, x, y), before ^ RGB(255, 255, 255));
  chart->SplitDragPane = 0;
  chart->PaintChart();

  // The rubber band outline on the window.
  chart->RubberBanding = 1;
  chart->RubberBand = RECT{x, y, x + 50, y + 30};
  Repaint(chart);
  EXPECT_EQ(Window(chart, x + 20, y), DibPixel(chart->BackBuffer, x + 20, y) ^ RGB(255, 255, 255));
  EXPECT_EQ(Window(chart, x + 20, y + 10), DibPixel(chart->BackBuffer, x + 20, y + 10));
  chart->RubberBanding = 0;

  // The current sub-pane's axis column framed in COLOR15.
  m.CurrentPane = 1;
  Repaint(chart);
  EXPECT_EQ(Window(chart, m.PaneRects[1].left, m.PaneRects[1].top + 10), RGB(255, 128, 0));
  m.CurrentPane = 0;
  Repaint(chart);
  EXPECT_NE(Window(chart, m.PaneRects[1].left, m.PaneRects[1].top + 10), RGB(255, 128, 0));

  // Bit 1 of PaintFlags: the next composition paints the chart first.
  chart->Painted = {};
  chart->PaintFlags |= 2;
  chart->RefreshChart();
  EXPECT_EQ(chart->Painted.refreshChart, 1u);
  EXPECT_EQ(chart->Painted.paintChart, 1u);
  EXPECT_EQ(chart->PaintFlags & 2, 0u);
  // The bar table: only the grid grows and is repainted.
  chart->DrawGrid1->SetVisible(true);
  chart->PaintChart();
  EXPECT_EQ(chart->DrawGrid1->RowCount(), static_cast<int>(m.BarCount) + 1);
  EXPECT_EQ(chart->DrawGrid1->Row(), static_cast<int>(m.BarCount));
  chart->DrawGrid1->SetVisible(false);
}

TEST_F(ChartPaintTest, PeriodMarksFollowTheChart) {
  TTechForm *chart = OpenChart(9);
  ASSERT_NE(chart, nullptr);
  FrameTrace().clear();
  chart->PeriodItems[0]->SetChecked(true);
  chart->SyncPeriodMarks();
  EXPECT_TRUE(chart->PeriodItems[8]->Checked);
  EXPECT_FALSE(chart->PeriodItems[0]->Checked);
  EXPECT_EQ(FrameTrace(), (std::vector<std::string>{"MarkPeriod 9"}));
  // Through the frame's facet, and when the page activates the chart.
  FrameTrace().clear();
  chart->AsTechChart()->ChangePeriod(4);
  EXPECT_EQ(chart->attributes.period, 4);
  EXPECT_TRUE(chart->PeriodItems[3]->Checked);
  EXPECT_EQ(FrameTrace(), (std::vector<std::string>{"MarkPeriod 4"}));
  FrameTrace().clear();
  chart->isActiveView = 0;
  chart->OnActivated();
  EXPECT_EQ(FrameTrace(), (std::vector<std::string>{"MarkPeriod 4"}));
  chart->attributes.period = 0;  // outside 1..14: nothing changes
  FrameTrace().clear();
  chart->SyncPeriodMarks();
  EXPECT_TRUE(FrameTrace().empty());
}
