// The technical chart as a page view: made by the page's view factory, first shown with
// its series and formulas, the agents' notices and the frame's notifications through its
// window, closing, and the chart-view base's own behaviour (information panel, command
// strip, cross-hair, printing geometry, dropped instruments).
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "chartdraw/ChartFlags.h"
#include "datacore/TDataIO.h"
#include "frame/DropHandOff.h"
#include "controls/TXPRadioButton.h"
#include "pages/PageTable.h"
#include "pages/TPageMngr.h"
#include "platform/DrawnTexts.h"
#include "quoteviews/TSelStockDlg.h"
#include "techchart/ChartPaint.h"
#include "pages/tests/PageGuiSupport.h"
#include "platform/Printer.h"
#include "quoteviews/HotKeyText.h"
#include "techchart/TTechForm.h"
#include "techchart/tests/ChartTestSupport.h"
#include "techchart/tests/TechFormTestSupport.h"

using namespace chart_test;

namespace {

class HandOff : public IDropHandOff {
 public:
  bool Take(unsigned number, std::string *market, std::string *code) override {
    auto it = left.find(number);
    if (it == left.end()) return false;
    *market = it->second.first;
    *code = it->second.second;
    left.erase(it);
    return true;
  }
  std::map<unsigned, std::pair<std::string, std::string>> left;
};

#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

// The bytes the program holds on the heap now.
size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

}  // namespace

// The chart printed through its print dialog into PNG pages "<name>-NNNN.png" of the test
// folder; its first page read back.
static bool PrintToPng(forms::FormsDriver &driver, const std::string &folder, TTechForm *chart, const std::string &name,
                       platform::Surface *page) {
  platform::PrintTarget target;
  target.format = platform::PrintFormat::kPng;
  target.outputPath = folder + "/" + name + ".png";
  const std::string first = folder + "/" + name + "-0001.png";
  std::remove(first.c_str());
  driver.AnswerPrintDialog(target);
  chart->Print();
  driver.Pump();
  return platform::LoadSurfacePng(first.c_str(), page);
}

TEST_F(TechFormTest, MadeByTheFactoryAndShownWithItsSeries) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->Kind(), VIEW_TECH);
  EXPECT_TRUE(chart->ShownOnce());
  ASSERT_NE(chart->AsChart(), nullptr);
  // Components and items by their names and captions.
  for (const char *name : {"Panel1", "MsgPage", "StringGrid1", "Panel2", "DrawGrid1", "Label2", "Label20"}) {
    EXPECT_NE(chart->FindComponent(name), nullptr) << name;
  }
  char key[48];
  CommandKeyText(67, key, sizeof key);  // the captions carry the current hot keys
  EXPECT_EQ(chart->N29->Caption, std::string("商品叠加      ") + key);
  EXPECT_EQ(chart->PeriodItems[7]->Name(), "N12");
  EXPECT_TRUE(chart->PeriodItems[7]->Checked);
  EXPECT_EQ(chart->PeriodItems[12]->Tag(), 13);
  EXPECT_TRUE(chart->R1->Checked);
  EXPECT_TRUE(chart->V1->Checked);
  EXPECT_TRUE(chart->N25->Checked);
  EXPECT_FALSE(chart->L1->Visible);
  EXPECT_EQ(chart->N3->Caption, "指标参数(&P)");
  EXPECT_EQ(chart->chart.AxisWidth, 61);
  for (int i = 0; i < 8; ++i) EXPECT_NE(chart->Cursors[i], nullptr) << i;

  // First show: the series, the formulas, the layout and the back buffer.
  EXPECT_EQ(chart->chart.BarCount, 100u);
  ASSERT_NE(chart->chart.PaneFormulas[0], nullptr);
  EXPECT_EQ(chart->chart.PaneFormulas[0]->barCount, 100u);
  const RECT area = chart->ChartArea();
  EXPECT_EQ(chart->chart.ChartRect.right, area.right);
  EXPECT_EQ(chart->chart.ChartRect.bottom, chart->ClientHeight());
  EXPECT_EQ(chart->chart.PaneRects[0].top, 18);
  EXPECT_EQ(chart->BackBuffer.width, area.right);
  EXPECT_EQ(chart->Panel2->Left(), 1);
  EXPECT_EQ(chart->Panel2->Top(), 35);
  ASSERT_NE(chart->ViewCmdBox, nullptr);
  EXPECT_EQ(chart->ViewCmdBox->Command(0), 5);
  EXPECT_EQ(chart->ViewCmdBox->Command(1), 6);
  EXPECT_GE(data.AttachedFor(kMain), 1);

  // Something other than the background was drawn in the main pane.
  const RECT &pane = chart->chart.PaneRects[0];
  int drawn = 0;
  for (int y = pane.top + 20; y < pane.bottom; y += 2) {
    for (int x = pane.left + 62; x < pane.right; x += 2) drawn += driver_.PixelAt(chart, POINT{x, y}) != ColorTable[0];
  }
  EXPECT_GT(drawn, 200);
  SavePng(chart, "techchart_demo_bars.png");
}

TEST_F(TechFormTest, LiveUpdatesAllDayKeepNoGrowingRecord) {
  // A small chart of one pane, so that a trading day's worth of updates runs quickly.
  SetDefUi({{"SubGraph", ""}});
  data.series[Key(kMain)].resize(12);
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  page_->SetBounds(0, 0, 240, 160);
  driver_.Pump();
  auto &bars = data.series[Key(kMain)];
  data.stableBars = static_cast<int>(bars.size()) - 1;
  const RECT &pane = chart->chart.PaneRects[0];
  int step = 0;
  // One live update of the last bar, and a pointer move over the chart every tenth.
  auto update = [&] {
    ++step;
    bars.back().close = 5400 + static_cast<DWORD>(step % 50);
    bars.back().high = std::max(bars.back().high, bars.back().close);
    SendMessage(chart->Handle(), WM_TECH_SERIES_DATA, 0, chart->chart.MainAgent);
    if (step % 10 == 0) {
      const int x = pane.left + 5 + step % std::max<int>(1, pane.right - pane.left - 10);
      SendMessage(chart->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(x, (pane.top + pane.bottom) / 2));
    }
  };
  for (int i = 0; i < 1000; ++i) update();  // every buffer at its working size
  chart->Painted = {};
  const size_t before = HeapInUse();
  for (int i = 0; i < 10000; ++i) update();
  const size_t after = HeapInUse();
  EXPECT_EQ(chart->Painted.paintChart, 10000u) << "every update painted the chart";
  EXPECT_EQ(chart->chart.Bars[chart->chart.BarCount - 1].close, bars.back().close);
  // A record of a few bytes per paint would have grown by far more than this.
  EXPECT_LT(after, before + 64 * 1024) << "heap in use grew from " << before << " to " << after;
}

TEST_F(TechFormTest, SeriesNoticesThroughTheWindow) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  chart->Painted = {};
  SendMessage(chart->Handle(), WM_TECH_SERIES_DATA, 37, chart->chart.MainAgent);
  EXPECT_EQ(chart->Painted.loadProgress, 1u);
  EXPECT_EQ(chart->Painted.Total(), 1u);
  EXPECT_EQ(chart->chart.LoadProgress, 37);
  auto &bars = data.series[Key(kMain)];
  BarRecord b = bars.back();
  PackedDateNextDay(b.time);
  bars.push_back(b);
  data.stableBars = 99;
  SendMessage(chart->Handle(), WM_TECH_SERIES_DATA, 0, chart->chart.MainAgent);
  EXPECT_EQ(chart->chart.BarCount, 101u);
  EXPECT_EQ(chart->chart.LoadProgress, 100);
  EXPECT_EQ(chart->chart.PaneFormulas[0]->barCount, 101u);
  EXPECT_TRUE(chart->chart.IncrementalRecalcPending);
  chart->Notify(8, kOther, 3, 0);
  EXPECT_FALSE(chart->chart.IncrementalRecalcPending);

  // 2126 from itself is ignored; from another view it reloads the parameters and repaints.
  chart->Painted = {};
  SendMessage(chart->Handle(), WM_TECH_PERIOD_PARAMS, reinterpret_cast<WPARAM>(chart), 0);
  EXPECT_EQ(chart->Painted.Total(), 0u);
  SendMessage(chart->Handle(), WM_TECH_PERIOD_PARAMS, 1, 0);
  EXPECT_GT(chart->Painted.Total(), 0u);
  // 2125 for a formula it shows.
  chart->Painted = {};
  char name[16] = "K";
  SendMessage(chart->Handle(), WM_TECH_FORMULA_EDITED, reinterpret_cast<WPARAM>(name), 0);
  EXPECT_GT(chart->Painted.Total(), 0u);
}

TEST_F(TechFormTest, ChangeOfInstrumentAndClosing) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  chart->MakeActive();
  driver_.Pump();
  FrameTrace().clear();
  chart->Notify(1, kOther, 0, 0);
  EXPECT_TRUE(chart->attributes.stk.SameAs(kOther));
  EXPECT_STREQ(chart->chart.MainSeriesCode, "CU2406");
  EXPECT_EQ(chart->chart.Bars[0].close, data.series[Key(kOther)][0].close);
  EXPECT_EQ(data.AttachedFor(kMain, false), 0);
  EXPECT_NE(std::find(FrameTrace().begin(), FrameTrace().end(), "SetOrderContract 3:2"), FrameTrace().end());
  ClosePage();
  EXPECT_EQ(data.AttachedCount(), 0);
}

TEST_F(TechFormTest, OnlyTheActiveChartHandsItsNewInstrumentToTheOrderPanel) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  // The chart's pane split: the page has another view that can be active.
  Post(WM_PAGE_SPLITV, chart);
  ASSERT_EQ(page_->views.GetSize(), 2);
  TMultiViewChild *other = Child(0) == static_cast<TMultiViewChild *>(chart) ? Child(1) : Child(0);
  ASSERT_NE(other, static_cast<TMultiViewChild *>(chart));
  other->MakeActive();
  driver_.Pump();
  auto handed = [] {
    for (const std::string &t : FrameTrace()) {
      if (t.rfind("SetOrderContract", 0) == 0) return true;
    }
    return false;
  };
  // A linked view changed the instrument of this chart while another view is active: the
  // chart follows, the order panel keeps its contract.
  FrameTrace().clear();
  chart->Notify(1, kOther, 0, 0);
  EXPECT_TRUE(chart->attributes.stk.SameAs(kOther));
  EXPECT_FALSE(handed());
  // A click makes the chart the active view; now a new instrument reaches the order panel.
  driver_.Click(chart, POINT{chart->Width() / 2, chart->Height() / 2});
  driver_.Pump();
  FrameTrace().clear();
  chart->Notify(1, kMain, 0, 0);
  EXPECT_TRUE(chart->attributes.stk.SameAs(kMain));
  EXPECT_TRUE(handed());
}

TEST_F(TechFormTest, InformationPanelFollowsTheWidth) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  chart->N5->Checked = true;
  chart->Panel1->SetVisible(true);
  const int limit = chart->Panel1->Width() + 100;
  chart->SetBounds(chart->Left(), chart->Top(), limit, chart->Height());
  driver_.Pump();
  EXPECT_FALSE(chart->Panel1->Visible());
  EXPECT_TRUE(chart->N5->Checked);
  chart->SetBounds(chart->Left(), chart->Top(), limit + 200, chart->Height());
  driver_.Pump();
  EXPECT_TRUE(chart->Panel1->Visible());
  // The chart area leaves the panel out, and the strip stands left of it.
  EXPECT_EQ(chart->chart.ChartRect.right, chart->ClientWidth() - chart->Panel1->Width());
  RECT strip{};
  GetWindowRect(chart->ViewCmdBox->m_hWnd, &strip);
  POINT corner{strip.left, strip.top};
  ScreenToClient(chart->Handle(), &corner);
  EXPECT_EQ(corner.x, chart->Panel1->Left() - 2 * TMVCmdBox::kButtonStep - 1);
  EXPECT_EQ(corner.y, 1);
}

TEST_F(TechFormTest, DroppedInstrumentComesFromTheHandOff) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  HandOff handOff;
  SetDropHandOff(&handOff);
  TMarketData *m = TDataIO::Market(3);
  ASSERT_NE(m, nullptr);
  const STKNAME *second = TDataIO::GetNameEntry(STKPTR(3, 0, 2).Packed());
  ASSERT_NE(second, nullptr);
  handOff.left[7] = {m->Folder(), second->code};
  handOff.left[8] = {"NOSUCH", second->code};
  SendMessage(chart->Handle(), WM_REPORT_DROP, 9, 0);  // never issued
  SendMessage(chart->Handle(), WM_REPORT_DROP, 8, 0);  // unknown market
  EXPECT_TRUE(chart->attributes.stk.SameAs(kMain));
  SendMessage(chart->Handle(), WM_REPORT_DROP, 7, 0);
  EXPECT_TRUE(chart->attributes.stk.SameAs(kOther));
  EXPECT_TRUE(handOff.left.empty());
}

TEST_F(TechFormTest, HoverTipOverWeightEvents) {
  data.marketKinds[3] = 1;
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  WeightRecord w{};
  w.date = chart->chart.TimeAxis[95];
  w.bonus = 20000;
  chart->chart.WeightRecords = static_cast<WeightRecord *>(std::malloc(sizeof w));
  *chart->chart.WeightRecords = w;
  chart->chart.WeightCount = 1;
  const double step = ZoomBarStep(static_cast<int>(chart->chart.ZoomLevel));
  const int x = chart->chart.ChartRect.left + chart->chart.AxisWidth +
                static_cast<int>((95 - chart->chart.FirstVisibleBar()) * step + step / 2);
  const int y = chart->chart.PaneRects[0].bottom - 5;
  EXPECT_EQ(chart->HoverTipText(x, y), "除权日 " + std::string("2024-04-05") + "\r\n每10股送2.000股");
  EXPECT_EQ(chart->HoverTipText(x - 40, y), "");
  EXPECT_EQ(chart->HoverTipText(x, y - 40), "");
}

// A spread chosen by 套利分析, or an instrument overlaid by 商品叠加 (relative or absolute
// coordinates), saved with its page and the page opened again, draws what it drew when
// chosen. The main instrument's reference level, kept for its K formula, stays the K
// formula's: it does not join a spread's pane, whose range and value labels stay the
// spread's own.
TEST_F(TechFormTest, AChartWithASpreadOrOverlayReloadedWithItsPageDrawsWhatItDrewWhenChosen) {
  struct Case {
    const char *what;
    bool spread;
    int radio;  // the picker's choice: 0 absolute, 1 relative; for a spread the difference
  } cases[] = {{"spread", true, 6}, {"relative overlay", false, 1}, {"absolute overlay", false, 0}};
  // What the main pane shows: its range, its value labels, the values of its head formula
  // and the overlay's range.
  struct Drawn {
    double min = 0, max = 0;
    std::vector<std::string> labels;
    std::vector<double> values;
    double overlayMin = 0, overlayMax = 0;
  };
  auto drawn = [&](TTechForm *c) {
    Drawn d;
    c->PaintChart();
    c->RefreshChart();
    driver_.Pump();
    d.min = c->chart.PaneRanges[0].min;
    d.max = c->chart.PaneRanges[0].max;
    const ChartValueArea va = ChartValueAreaOf(c->chart);
    const RECT &pane = c->chart.PaneRects[0];
    for (const platform::DrawnText &t : platform::DrawnTexts(c->BackBuffer.dc)) {
      const bool inAxis = va.axisRight ? t.rect.left >= va.right : t.rect.right <= va.left;
      if (inAxis && t.rect.top >= pane.top + 17 && t.rect.bottom <= pane.bottom) d.labels.push_back(t.text);
    }
    std::sort(d.labels.begin(), d.labels.end());
    CNrIndex *head = c->chart.PaneFormulas[0];
    const CNrIndexVariable *out = head != nullptr ? head->VariableAt(0) : nullptr;
    for (uint32_t i = 0; out != nullptr && i < head->barCount; ++i) d.values.push_back(out->ValueAt(i));
    if (const COverlappedStock *o = c->chart.Overlays) {
      d.overlayMin = o->min;
      d.overlayMax = o->max;
    }
    return d;
  };
  int saved = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TTechForm *chart = OpenChart();
    ASSERT_NE(chart, nullptr);
    // The K formula of the main instrument has a reference level far above its prices.
    CNrIndex *k = chart->chart.PaneFormulas[0];
    ASSERT_NE(k, nullptr);
    ASSERT_STREQ(k->name, "K");
    const double level = 2 * chart->chart.PaneRanges[0].max;
    if (k->RefLineAt(0) == nullptr) {
      ASSERT_TRUE(k->AddRefLine(level, 2));
      chart->SaveRefLines();
    }
    const double kept = k->RefLineAt(0)->value;

    // "套利分析" or "商品叠加" with the other instrument, chosen in the picker.
    driver_.AnswerNextModal([&] {
      ASSERT_NE(ActiveStockPicker, nullptr);
      if (c.spread) ActiveStockPicker->RadioButton[5]->SetChecked(true);  // the closes
      ActiveStockPicker->RadioButton[c.radio]->SetChecked(true);
      ActiveStockPicker->TakeInstrument(kOther);
    });
    (c.spread ? chart->N20 : chart->N29)->Click();
    driver_.Pump();
    ASSERT_EQ(chart->chart.SpreadMode(), c.spread);
    ASSERT_NE(chart->chart.Overlays, nullptr);
    const BYTE mode = chart->chart.Overlays->mode;
    platform::RecordDrawnTexts(true);
    const Drawn chosen = drawn(chart);
    ASSERT_FALSE(chosen.labels.empty());
    ASSERT_FALSE(chosen.values.empty());
    if (c.spread) EXPECT_LT(chosen.max, kept);
    SavePng(chart, std::string("techchart_") + (c.spread ? "spread" : mode ? "overlay_relative" : "overlay_absolute") +
                       "_chosen.png");

    // 另存页面, then 新建页面, then the saved page again.
    ASSERT_TRUE(LoadPageIndex());
    driver_.AnswerNextModal([&] {
      auto *dialog = dynamic_cast<TPageMngr *>(driver_.ActiveForm());
      ASSERT_NE(dialog, nullptr);
      dialog->Edit1->SetText(std::string("页面") + std::to_string(++saved));
      driver_.Click(dialog->Button1);
    });
    ASSERT_TRUE(page_->SavePage(1));
    const std::string path = page_->PagePath();
    page_->SwitchPage("", 1);
    driver_.Pump();
    page_->SwitchPage(path.c_str(), 0);
    driver_.Pump();
    ASSERT_EQ(page_->views.GetSize(), 1);
    auto *again = dynamic_cast<TTechForm *>(Child(0));
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->chart.SpreadMode(), c.spread);
    ASSERT_NE(again->chart.Overlays, nullptr);
    EXPECT_EQ(again->chart.Overlays->mode, mode);
    const Drawn reloaded = drawn(again);
    platform::RecordDrawnTexts(false);
    SavePng(again, std::string("techchart_") + (c.spread ? "spread" : mode ? "overlay_relative" : "overlay_absolute") +
                       "_reloaded.png");
    EXPECT_DOUBLE_EQ(reloaded.min, chosen.min);
    EXPECT_DOUBLE_EQ(reloaded.max, chosen.max);
    EXPECT_EQ(reloaded.labels, chosen.labels);
    EXPECT_EQ(reloaded.values, chosen.values);
    EXPECT_DOUBLE_EQ(reloaded.overlayMin, chosen.overlayMin);
    EXPECT_DOUBLE_EQ(reloaded.overlayMax, chosen.overlayMax);
    if (c.spread) EXPECT_EQ(again->chart.PaneFormulas[0]->RefLineAt(0), nullptr) << "the spread has no reference level";
    // The instrument's K formula keeps its level: a chart of it opened now shows it.
    ClosePage();
    TTechForm *plain = OpenChart();
    ASSERT_NE(plain, nullptr);
    const CNrIndexRefLine *level0 = plain->chart.PaneFormulas[0]->RefLineAt(0);
    ASSERT_NE(level0, nullptr);
    EXPECT_DOUBLE_EQ(level0->value, kept);
    ClosePage();
  }
}

TEST(PrintPlacement, QuarterTurnOnlyWhenOrientationsDiffer) {
  struct Case {
    int pw, ph, w, h;
    bool turned;
  } cases[] = {{2480, 3508, 800, 600, true}, {3508, 2480, 800, 600, false}, {2480, 3508, 600, 600, false},
               {3000, 3000, 800, 600, false}, {2480, 3508, 600, 800, false}};
  for (const Case &c : cases) {
    const PrintPlacement p = PlacePrint(c.pw, c.ph, c.w, c.h);
    EXPECT_EQ(p.turned, c.turned) << c.pw << "x" << c.ph << " " << c.w << "x" << c.h;
    EXPECT_EQ(p.mx, c.pw / 20);
    EXPECT_LE(p.width, c.pw - 2 * p.mx);
    EXPECT_LE(p.height, c.ph - 2 * p.my);
  }
  const PrintPlacement up = PlacePrint(3508, 2480, 800, 600);
  const float scale = std::min(3158.0f / 800, 2232.0f / 600);
  EXPECT_EQ(up.width, static_cast<int>(800 * scale) - 1);
  EXPECT_EQ(up.height, static_cast<int>(600 * scale) - 1);
}

TEST(DrawViewBase, PointInRectIncludesItsBounds) {
  const RECT r{10, 20, 30, 40};
  EXPECT_TRUE(TDrawView::PointInRect(10, 20, r));
  EXPECT_TRUE(TDrawView::PointInRect(30, 40, r));
  EXPECT_FALSE(TDrawView::PointInRect(31, 40, r));
  EXPECT_FALSE(TDrawView::PointInRect(9, 25, r));
}

TEST_F(TechFormTest, PrintsTheViewInBlackAndWhite) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  // Half the page's width: a small picture to print.
  chart->SetBounds(chart->Left(), chart->Top(), 300, 200);
  driver_.Pump();
  platform::ClearPrintedDocuments();
  platform::Surface page;
  ASSERT_TRUE(PrintToPng(driver_, pngFolder_, chart, "techchart_print", &page));
  EXPECT_EQ(chart->PaintFlags, 0u) << "the screen's paint again after printing";
  EXPECT_TRUE(platform::MessageBoxScript::Records().empty());
  // The document is named after the chart's instrument.
  const STKNAME *name = TDataIO::GetNameEntry(chart->attributes.stk.Packed());
  ASSERT_NE(name, nullptr);
  ASSERT_EQ(platform::PrintedDocuments().size(), 1u);
  EXPECT_EQ(platform::PrintedDocuments()[0].title, std::string(name->code, strnlen(name->code, sizeof name->code)));
  // A landscape window on a portrait page is turned; the frame stands at the margins.
  const PrintPlacement p = PlacePrint(page.width, page.height, chart->ClientWidth(), chart->ClientHeight());
  EXPECT_TRUE(p.turned);
  EXPECT_EQ(page.Pixel(p.mx - 1, p.my + 10) & 0xFFFFFF, 0u);
  int black = 0, other = 0;
  for (int y = p.my; y < p.my + p.height; y += 3) {
    for (int x = p.mx; x < p.mx + p.width; x += 3) {
      const uint32_t c = page.Pixel(x, y) & 0xFFFFFF;
      black += c == 0;
      other += c != 0 && c != 0xFFFFFF;
    }
  }
  EXPECT_GT(black, 100);  // the candles and lines, in black on white
  EXPECT_LT(other, black / 4);
}

// The printed page is the chart painted in the printer's style: without the smoothing of
// its lines, whose fringe the black-and-white picture would turn into thick black lines.
// After printing the window is the screen's antialiased picture again.
TEST_F(TechFormTest, PrintsInThePrintersStyleWithoutAntialiasing) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  chart->SetBounds(chart->Left(), chart->Top(), 300, 200);
  driver_.Pump();
  const int w = chart->ClientWidth(), h = chart->ClientHeight();
  // The window's pixels as shown (its information panel over it) and their black-and-white
  // picture as printing makes it.
  auto window = [&] {
    std::vector<COLORREF> out;
    platform::Surface shown;
    EXPECT_TRUE(platform::ComposeWindow(chart->Handle(), &shown));
    for (int j = 0; j < h; ++j) {
      for (int i = 0; i < w; ++i) out.push_back(platform::ColorFromPixel(shown.Pixel(i, j)));
    }
    return out;
  };
  auto blackAndWhite = [&](const std::vector<COLORREF> &pixels) {
    const COLORREF white[] = {ColorTable[0], GetSysColor(COLOR_BTNFACE), ColorTable[16], ColorTable[33], ColorTable[62], ColorTable[63]};
    std::vector<bool> out;
    for (COLORREF c : pixels) out.push_back(c == CLR_INVALID || std::find(std::begin(white), std::end(white), c) != std::end(white));
    return out;
  };
  auto differing = [](const std::vector<bool> &a, const std::vector<bool> &b) {
    int n = 0;
    for (size_t k = 0; k < a.size() && k < b.size(); ++k) n += a[k] != b[k];
    return n;
  };
  // The chart without smoothing, then with it (the screen's).
  AntiAlias = 0;
  chart->PaintChart();
  chart->RefreshChart();
  const std::vector<bool> plain = blackAndWhite(window());
  AntiAlias = 1;
  chart->PaintChart();
  chart->RefreshChart();
  const std::vector<COLORREF> screen = window();
  ASSERT_GT(differing(plain, blackAndWhite(screen)), 20) << "the smoothed lines have a fringe";
  SavePng(chart, "techchart_before_print.png");

  platform::Surface page;
  ASSERT_TRUE(PrintToPng(driver_, pngFolder_, chart, "techchart_print_style", &page));
  const PrintPlacement p = PlacePrint(page.width, page.height, w, h);
  ASSERT_TRUE(p.turned);
  // Each window pixel is a block of the page: its middle is that pixel, black or white.
  const int bw = h, bh = w;  // the turned picture
  std::vector<bool> printed(static_cast<size_t>(w) * h);
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) {
      const int u = h - 1 - j, v = i;  // where the turn puts pixel (i, j)
      const int x = p.mx + static_cast<int>((u + 0.5) * p.width / bw);
      const int y = p.my + static_cast<int>((v + 0.5) * p.height / bh);
      printed[static_cast<size_t>(j) * w + i] = (page.Pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
    }
  }
  EXPECT_EQ(differing(printed, plain), 0) << "the page is the chart without smoothing";
  // The information panel beside the chart is printed with it: its captions in black.
  ASSERT_TRUE(chart->Panel1->Visible());
  int panelInk = 0;
  for (int j = chart->Panel1->Top(); j < chart->Panel1->Top() + chart->Panel1->Height() && j < h; ++j) {
    for (int i = chart->Panel1->Left(); i < chart->Panel1->Left() + chart->Panel1->Width() && i < w; ++i) {
      panelInk += !printed[static_cast<size_t>(j) * w + i];
    }
  }
  EXPECT_GT(panelInk, 50) << "the information panel is missing from the page";
  // The screen's picture and paint again.
  EXPECT_EQ(chart->PaintFlags, 0u);
  EXPECT_TRUE(window() == screen);
}

TEST_F(TechFormTest, CrossHairResizeAndCursor) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  // The XOR cross-hair draws across its rectangle and a second draw removes it.
  const COLORREF before = static_cast<COLORREF>(driver_.PixelAt(chart, POINT{300, 10}));
  chart->XorCrossHair(300, 200, true);
  const COLORREF with = static_cast<COLORREF>(driver_.PixelAt(chart, POINT{300, 10}));
  EXPECT_NE(with, before);
  chart->XorCrossHair(-50, -50, false);  // erases the old lines; the new point is outside
  EXPECT_EQ(static_cast<COLORREF>(driver_.PixelAt(chart, POINT{300, 10})), before);
  EXPECT_EQ(chart->CrossHairX, -50);
  chart->XorCrossHair(300, 200, false);  // nothing to erase at (-50, -50)
  EXPECT_EQ(static_cast<COLORREF>(driver_.PixelAt(chart, POINT{300, 10})), with);
  chart->CrossHairShown = 1;
  chart->MouseX = 300;
  chart->MouseY = 200;
  chart->EraseCrossHair();
  EXPECT_EQ(static_cast<COLORREF>(driver_.PixelAt(chart, POINT{300, 10})), before);
  EXPECT_EQ(chart->CrossHairShown, 0);

  // A resize that keeps the chart's size repaints without a new back buffer.
  const HBITMAP buffer = chart->BackBuffer.bitmap;
  chart->Painted = {};
  chart->TechFormResize(chart);
  EXPECT_EQ(chart->BackBuffer.bitmap, buffer);
  EXPECT_EQ(chart->Painted.paintChart, 1u);
  EXPECT_EQ(chart->Painted.refreshChart, 1u);
  EXPECT_EQ(chart->Painted.Total(), 2u);

  // The cursor of CursorIndex over the view's own window.
  chart->chart.CursorIndex = 6;
  EXPECT_EQ(SendMessage(chart->Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(chart->Handle()), HTCLIENT), 1);
  EXPECT_EQ(GetCursor(), chart->Cursors[6]);
}
