// Drawn lines and reference levels shared by every chart of one instrument: two charts of
// one contract and period on one page keep each other's lines, a chart without a pane keeps
// the lines drawn on that pane's formula, a key with more lines than a chart shows keeps
// them all, a pane's lines stay with the formula they were drawn on, a line still being
// placed is written by no other command, and the main pane keeps its levels whenever its
// formula is loaded again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "formula/CNrIndex.h"
#include "formula/CNrIndexManager.h"
#include "formulaui/IndicatorMenu.h"
#include "formulaui/TIndexParamDlg.h"
#include "platform/DrawnTexts.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "quoteviews/TSelStockDlg.h"
#include "techchart/LineDialogs.h"
#include "techchart/LineFiles.h"
#include "techchart/tests/MouseTestSupport.h"

using namespace mouse_test;

namespace {

class SharedLinesTest : public ChartMouseTest {
 protected:
  // Chart a (K, VOL, MACD) and beside it chart b (K, VOL) of the main instrument; b's
  // period `periodB`.
  void OpenTwo(int periodB = 8) {
    a = OpenChart({"K", "VOL", "MACD"});
    ASSERT_NE(a, nullptr);
    Post(WM_PAGE_SPLITV, a);
    ASSERT_EQ(page_->views.GetSize(), 2);
    TMultiViewChild *slot = Child(0) == static_cast<TMultiViewChild *>(a) ? Child(1) : Child(0);
    b = chart_test::OpenChartViewIn(page_, slot, driver_, kMain, periodB, {"K", "VOL"});
    ASSERT_NE(b, nullptr);
    for (TTechForm *c : {a, b}) {
      c->PaintChart();
      c->RefreshChart();
    }
  }

  // A segment from visible slot s1 to s2 on the main pane, placed with two clicks.
  void Segment(TTechForm *chart, int s1, int s2) {
    const int y = PaneMiddle(chart, 0);
    PressTool(2);
    for (const POINT p : {POINT{SlotX(chart, s1), y - 40}, POINT{SlotX(chart, s2), y + 40}}) {
      driver_.MouseMove(chart, p);
      Click(chart, p.x, p.y);
    }
    PressTool(-1);
  }
  // A horizontal line through the middle of pane `pane` at visible slot s.
  void Horizontal(TTechForm *chart, int pane, int s) {
    PressTool(24);
    Click(chart, SlotX(chart, s), PaneMiddle(chart, pane));
    PressTool(-1);
  }
  // What a chart shows: each object as "<its pane's formula> <tool> <first anchor's time>".
  static std::multiset<std::string> Shown(TTechForm *chart) {
    std::multiset<std::string> out;
    for (uint32_t i = 0; i < chart->DrawnLines.LineCount; ++i) {
      const TLine &line = *chart->DrawnLines.Lines[i];
      const CNrIndex *f = chart->chart.PaneFormulas[line.context.pane];
      out.insert(std::string(f != nullptr ? f->name : "?") + " " + std::to_string(line.toolId) + " " +
                 std::to_string(line.anchors[0].time));
    }
    return out;
  }
  static size_t CountOn(const std::multiset<std::string> &shown, const std::string &formula) {
    size_t n = 0;
    for (const std::string &s : shown) n += s.rfind(formula + " ", 0) == 0 ? 1 : 0;
    return n;
  }
  // The records of linerec.dat.
  static std::vector<DrawnLineRecord> FileRecords() {
    char path[MAX_PATH];
    DrawnLineFilePath(path, sizeof path);
    std::ifstream in(platform::ResolvePath(path), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<DrawnLineRecord> out;
    for (size_t at = 8; at + sizeof(DrawnLineRecord) <= bytes.size(); at += sizeof(DrawnLineRecord)) {
      DrawnLineRecord r;
      std::memcpy(&r, bytes.data() + at, sizeof r);
      out.push_back(r);
    }
    return out;
  }
  static void WriteFileRecords(const std::vector<DrawnLineRecord> &records) {
    char path[MAX_PATH];
    DrawnLineFilePath(path, sizeof path);
    std::ofstream out(platform::ResolvePath(path), std::ios::binary | std::ios::trunc);
    const uint32_t count = static_cast<uint32_t>(records.size());
    out.write("NSL6", 4);
    out.write(reinterpret_cast<const char *>(&count), 4);
    out.write(reinterpret_cast<const char *>(records.data()),
              static_cast<std::streamsize>(records.size() * sizeof(DrawnLineRecord)));
  }
  static void DeleteLineFile() {
    char path[MAX_PATH];
    DrawnLineFilePath(path, sizeof path);
    DeleteFile(path);
  }

  TTechForm *a = nullptr;
  TTechForm *b = nullptr;
};

// Lines drawn in each of two charts of one contract and period, each saved with its
// drawing: every line is in the other chart at once, a move in the chart without the MACD
// pane keeps the MACD line, and both charts opened again show every line in its pane.
TEST_F(SharedLinesTest, TwoChartsOfOneContractAndPeriodKeepEachOthersLines) {
  OpenTwo();
  Segment(a, 5, 20);
  Horizontal(a, 2, 10);  // on MACD, which b does not show
  Segment(b, 25, 35);
  Horizontal(b, 1, 15);  // on VOL
  EXPECT_EQ(Shown(a).size(), 4u);
  EXPECT_EQ(CountOn(Shown(a), "MACD"), 1u);
  EXPECT_EQ(Shown(b).size(), 3u);
  EXPECT_EQ(CountOn(Shown(b), "MACD"), 0u);

  // b picks its segment up at its middle and drops it three slots on.
  TLine *mine = nullptr;
  for (uint32_t i = 0; i < b->DrawnLines.LineCount; ++i) {
    TLine *line = b->DrawnLines.Lines[i];
    if (line->toolId == 2 && line->anchors[0].time == b->chart.TimeAxis[Area(b).first + 25]) mine = line;
  }
  ASSERT_NE(mine, nullptr);
  const POINT mid{(mine->anchors[0].x + mine->anchors[1].x) / 2, (mine->anchors[0].y + mine->anchors[1].y) / 2};
  Click(b, mid.x, mid.y);
  ASSERT_EQ(b->DrawState, 2);
  driver_.MouseMove(b, POINT{mid.x + 18, mid.y});
  Click(b, mid.x + 18, mid.y);
  ASSERT_EQ(b->DrawState, 0);
  const std::string moved = "K 2 " + std::to_string(b->chart.TimeAxis[Area(b).first + 28]);
  EXPECT_EQ(Shown(b).count(moved), 1u);
  EXPECT_EQ(Shown(a).count(moved), 1u) << "a shows the line where b dropped it";
  size_t macd = 0;
  for (const DrawnLineRecord &r : FileRecords()) macd += std::strcmp(r.paneFormula, "MACD") == 0 ? 1 : 0;
  EXPECT_EQ(macd, 1u) << "b's save keeps the line of the pane it does not show";
  const std::multiset<std::string> shownA = Shown(a), shownB = Shown(b);
  SavePng(a, "techchart_shared_lines_a.png");
  SavePng(b, "techchart_shared_lines_b.png");

  // Both charts opened again.
  ClosePage();
  OpenTwo();
  EXPECT_EQ(Shown(a), shownA);
  EXPECT_EQ(Shown(b), shownB);
  EXPECT_EQ(FileRecords().size(), 4u);
}

// A key with 130 lines: the chart shows 128; one of them moved by the mouse, the file still
// holds all 130, the two the chart does not show as they were.
TEST_F(SharedLinesTest, ALineMovedOnAKeyWithMoreLinesThanAChartShowsKeepsThemAll) {
  a = OpenChart({"K", "VOL", "MACD"});
  ASSERT_NE(a, nullptr);
  const LineFileKey key = a->LineKey();
  std::vector<DrawnLineRecord> records;
  for (int i = 0; i < 130; ++i) {
    DrawnLineRecord r{};
    std::strcpy(r.paneFormula, "K");
    r.period = key.period;
    std::memcpy(r.market, key.market, sizeof r.market);
    std::memcpy(r.code, key.code, sizeof r.code);
    r.tool = 24;
    r.times[0] = a->chart.TimeAxis[Area(a).first + 5 + i % 40];
    r.values[0] = 52.5f + 0.02f * static_cast<float>(i);
    r.color = 0xFFFF;
    records.push_back(r);
  }
  WriteFileRecords(records);
  // The frame reloads the chart (as after a reconnect): it loads the lines anew.
  static_cast<IView *>(a)->Reload();
  driver_.Pump();
  ASSERT_EQ(a->DrawnLines.LineCount, static_cast<uint32_t>(kMaxDrawnLines));
  a->PaintChart();
  a->RefreshChart();

  const TLine &first = *a->DrawnLines.Lines[0];
  const POINT at{SlotX(a, 45), first.anchors[0].y};
  Click(a, at.x, at.y);
  ASSERT_EQ(a->DrawState, 2);
  driver_.MouseMove(a, POINT{at.x, at.y - 30});
  Click(a, at.x, at.y - 30);
  ASSERT_EQ(a->DrawState, 0);

  const std::vector<DrawnLineRecord> after = FileRecords();
  ASSERT_EQ(after.size(), 130u);
  // The 128 the chart showed, written back (one moved), then the two it did not show,
  // untouched.
  std::multiset<std::pair<uint32_t, float>> before, now;
  auto anchor = [](const DrawnLineRecord &r) {
    uint32_t time;
    float value;
    std::memcpy(&time, reinterpret_cast<const char *>(&r) + offsetof(DrawnLineRecord, times), sizeof time);
    std::memcpy(&value, reinterpret_cast<const char *>(&r) + offsetof(DrawnLineRecord, values), sizeof value);
    return std::make_pair(time, value);
  };
  for (size_t i = 0; i < 128; ++i) {
    before.insert(anchor(records[i]));
    now.insert(anchor(after[i]));
  }
  std::vector<std::pair<uint32_t, float>> gone, added;
  std::set_difference(before.begin(), before.end(), now.begin(), now.end(), std::back_inserter(gone));
  std::set_difference(now.begin(), now.end(), before.begin(), before.end(), std::back_inserter(added));
  EXPECT_EQ(gone.size(), 1u) << "the moved line";
  EXPECT_EQ(added.size(), 1u) << "the moved line";
  EXPECT_EQ(std::memcmp(&after[128], &records[128], sizeof records[128]), 0);
  EXPECT_EQ(std::memcmp(&after[129], &records[129], sizeof records[129]), 0);
}

// A line drawn on a pane's formula, the formula replaced by another and back: the line is
// not shown on the other formula, stays filed under its own through a save meanwhile, and
// is on its pane again when its formula is back (also in a chart opened again).
TEST_F(SharedLinesTest, APanesLinesStayWithTheFormulaTheyWereDrawnOn) {
  struct Case {
    int pane;
    const char *drawnOn;
    const char *other;
    int elsewhere;  // the pane of a line drawn meanwhile (a save)
  } cases[] = {{2, "MACD", "KDJ", 0}, {0, "K", "BAR", 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.drawnOn);
    DeleteLineFile();
    a = OpenChart({"K", "VOL", "MACD"});
    ASSERT_NE(a, nullptr);
    Horizontal(a, c.pane, 10);
    ASSERT_EQ(CountOn(Shown(a), c.drawnOn), 1u);
    ITechChartView *commands = a;  // the frame's indicator menu and keyboard wizard
    commands->SetPaneIndicator(c.other);
    ASSERT_STREQ(a->chart.PaneFormulas[c.pane]->name, c.other);
    EXPECT_EQ(CountOn(Shown(a), c.other), 0u);
    Horizontal(a, c.elsewhere, 20);
    size_t under = 0, underOther = 0;
    for (const DrawnLineRecord &r : FileRecords()) {
      under += std::strcmp(r.paneFormula, c.drawnOn) == 0 ? 1 : 0;
      underOther += std::strcmp(r.paneFormula, c.other) == 0 ? 1 : 0;
    }
    EXPECT_EQ(under, 1u);
    EXPECT_EQ(underOther, 0u);
    commands->SetPaneIndicator(c.drawnOn);
    ASSERT_STREQ(a->chart.PaneFormulas[c.pane]->name, c.drawnOn);
    EXPECT_EQ(CountOn(Shown(a), c.drawnOn), c.pane == c.elsewhere ? 2u : 1u);
    const std::multiset<std::string> shown = Shown(a);
    ClosePage();
    a = OpenChart({"K", "VOL", "MACD"});
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Shown(a), shown);
    ClosePage();
  }
}

// A 两点直线 begun with the palette's tool (its first point clicked), then each command that
// writes the chart's lines while it waits for its second point: the file gets nothing of
// it, and neither chart of the contract and period shows a line made of it. Where it is
// still being placed afterwards (a right click on the chart for the command places no
// point), its second click finishes it and it is saved then.
TEST_F(SharedLinesTest, ALineStillBeingPlacedIsNotSavedByAnotherCommand) {
  constexpr int kTwoPointLine = 1;
  constexpr int kHorizontal = 24;
  // The chart menu's path to a formula of the store: 技术分析, its group, its item.
  auto indicator = [](const char *name) {
    for (const CNrIndexGroup *g = FormulaStore.groups; g != nullptr; g = g->next) {
      for (const CNrIndex *f = g->formulas; f != nullptr; f = f->next) {
        if (std::strcmp(f->name, name) == 0)
          return "技术分析/" + std::string(g->name, strnlen(g->name, sizeof g->name)) + "/" + IndicatorItemCaption(*f);
      }
    }
    ADD_FAILURE() << name << " is not in the store";
    return std::string();
  };
  auto inMain = [&] { return POINT{SlotX(a, 45), PaneMiddle(a, 0) + 50}; };
  auto onHorizontal = [&] { return POINT{SlotX(a, 55), PaneMiddle(a, 0)}; };
  auto recordsOf = [](int tool) {
    std::vector<DrawnLineRecord> out;
    for (const DrawnLineRecord &r : FileRecords())
      if (r.tool == tool) out.push_back(r);
    return out;
  };
  auto finishedShown = [](TTechForm *chart, int tool) {
    size_t n = 0;
    for (uint32_t i = 0; i < chart->DrawnLines.LineCount; ++i) {
      const TLine &line = *chart->DrawnLines.Lines[i];
      n += line.toolId == tool && line.state == 1 ? 1 : 0;
    }
    return n;
  };

  struct Case {
    const char *name;
    std::function<void()> before;  // ahead of the line's first click
    std::function<void()> save;    // with the line begun
    size_t horizontals;            // lines of the horizontal's tool in the file afterwards
    bool stillPlaced;              // the line begun is still waiting for its second point
  } cases[] = {
      {"another formula in the sub-pane", [] {},
       [&] {
         ASSERT_EQ(a->chart.CurrentPane, 2u);
         driver_.AnswerPopupMenu(indicator("KDJ"));
         driver_.RightClick(a, inMain());
         ASSERT_STREQ(a->chart.PaneFormulas[2]->name, "KDJ");
       },
       1, false},
      {"another main formula", [] {},
       [&] {
         driver_.AnswerPopupMenu(indicator("BAR"));
         driver_.RightClick(a, inMain());
         ASSERT_STREQ(a->chart.PaneFormulas[0]->name, "BAR");
       },
       1, false},
      {"fewer panes", [] {},
       [&] {
         driver_.AnswerPopupMenu("视图组合/二图组合");
         driver_.RightClick(a, inMain());
         ASSERT_EQ(a->attributes.paneCount, 2u);
       },
       1, true},
      {"删除副图",
       [&] {
         // MACD chosen by its legend.
         const int32_t *legend = a->chart.PaneFormulas[2]->legendRect;
         Click(a, (legend[0] + legend[2]) / 2, (legend[1] + legend[3]) / 2);
         ASSERT_TRUE(a->chart.PaneFormulas[2]->selected);
       },
       [&] {
         ::SetFocus(a->Handle());
         driver_.Pump();
         driver_.AnswerNextMessageBox(IDYES);
         driver_.PressKey("Delete");
         ASSERT_EQ(driver_.MessageBoxes().size(), 1u);
         ASSERT_EQ(a->attributes.paneCount, 2u);
       },
       1, true},
      {"画线属性 of the other line", [] {},
       [&] {
         bool shown = false;
         driver_.AnswerNextModal([&] {
           auto *dialog = dynamic_cast<TLinePropertyDlg *>(Screen->ActiveForm());
           ASSERT_NE(dialog, nullptr);
           shown = true;
           driver_.Click(dialog->XPButton2);
         });
         driver_.AnswerPopupMenu("画线属性(&P)");
         driver_.RightClick(a, onHorizontal());
         ASSERT_TRUE(shown);
       },
       1, true},
      {"删除画线 of the other line", [] {},
       [&] {
         driver_.AnswerPopupMenu("删除画线(&E)");
         driver_.RightClick(a, onHorizontal());
       },
       0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DeleteLineFile();
    platform::MessageBoxScript::Clear();
    OpenTwo();
    Horizontal(a, 0, 10);
    ASSERT_EQ(recordsOf(kHorizontal).size(), 1u);
    c.before();

    toolBox->Show();
    driver_.Pump();
    driver_.Click(toolBox->Button(kTwoPointLine));
    ASSERT_EQ(CurrentLineTool, kTwoPointLine);
    Click(a, SlotX(a, 30), PaneMiddle(a, 0) - 40);
    ASSERT_EQ(a->DrawState, 1);
    ASSERT_EQ(a->DrawnLines.LineCount, 2u);
    ASSERT_EQ(a->DrawnLines.Lines[1]->state, 0);

    c.save();
    EXPECT_TRUE(recordsOf(kTwoPointLine).empty()) << "the line begun was written";
    EXPECT_EQ(recordsOf(kHorizontal).size(), c.horizontals);
    EXPECT_EQ(finishedShown(a, kTwoPointLine), 0u);
    EXPECT_EQ(finishedShown(b, kTwoPointLine), 0u) << "the other chart shows the line begun";
    if (c.name == cases[0].name) SavePng(a, "techchart_line_begun_under_a_new_indicator.png");

    // Loaded anew with the new formula, or deleted with the other line, it is gone; else it
    // still waits for its second point (the right button's release placed none), and the
    // second click finishes it and saves it.
    ASSERT_EQ(a->DrawState == 1, c.stillPlaced);
    if (c.stillPlaced) {
      ASSERT_LT(a->DrawnLines.EditLine, a->DrawnLines.LineCount);
      ASSERT_EQ(a->DrawnLines.Lines[a->DrawnLines.EditLine]->state, 0);
      const POINT second{SlotX(a, 50), PaneMiddle(a, 0) + 30};
      driver_.MouseMove(a, second);
      Click(a, second.x, second.y);
      const std::vector<DrawnLineRecord> saved = recordsOf(kTwoPointLine);
      ASSERT_EQ(saved.size(), 1u);
      uint32_t times[2];
      std::memcpy(times, reinterpret_cast<const char *>(&saved[0]) + offsetof(DrawnLineRecord, times), sizeof times);
      EXPECT_NE(times[0], 0u);
      EXPECT_NE(times[1], 0u);
      EXPECT_EQ(finishedShown(b, kTwoPointLine), 1u);
    }
    PressTool(-1);
    ClosePage();
  }
}

// 参考线 3800 and 3900: the chart of the other period shows them at 确定. Then each way the
// main formula is loaded again (套利分析 then Esc, 套利分析 then 商品叠加, another main
// indicator, the formula edited): the levels are shown on the main pane again, and
// 参考线 → 确定 starts from them and keeps them in the file.
TEST_F(SharedLinesTest, TheMainPaneKeepsItsLevelsWhenItsFormulaIsLoadedAgain) {
  data.series[Key(kMain)] = chart_test::DayBars(PackTime(2023, 1, 2), 300, 385000, 500);
  data.series[Key(kOther)] = WeekdayBars(PackTime(2023, 1, 2), 300);
  platform::RecordDrawnTexts(true);
  auto inside = [&] { return POINT{SlotX(a, 20), PaneMiddle(a, 0) - 60}; };
  // 参考线 from the chart's menu; `fill` types into the dialog (empty: keeps what it shows).
  auto referenceLines = [&](const std::vector<std::string> &fill, std::vector<std::string> *shown) {
    driver_.AnswerNextModal([&] {
      auto *dialog = dynamic_cast<TIndexRefLineDlg *>(Screen->ActiveForm());
      ASSERT_NE(dialog, nullptr);
      if (shown != nullptr) {
        for (int r = 1; r <= 3; ++r) shown->push_back(dialog->StringGrid1->Cells(1, r));
      }
      for (size_t i = 0; i < fill.size(); ++i) dialog->StringGrid1->SetCells(1, static_cast<int>(i) + 1, fill[i]);
      driver_.Click(dialog->Button1);
    });
    driver_.AnswerPopupMenu("技术分析/参考线");
    driver_.RightClick(a, inside());
  };
  // 套利分析 or 商品叠加 with the other instrument, chosen in the picker.
  auto pick = [&](const char *item) {
    driver_.AnswerNextModal([&] {
      ASSERT_NE(ActiveStockPicker, nullptr);
      ActiveStockPicker->TakeInstrument(kOther);
    });
    driver_.AnswerPopupMenu(item);
    driver_.RightClick(a, inside());
  };
  auto levels = [](TTechForm *chart) {
    std::vector<double> out;
    const CNrIndex *f = chart->chart.PaneFormulas[0];
    for (uint32_t i = 0; f != nullptr && i < f->refLineCount; ++i) out.push_back(f->refLines[i].value);
    return out;
  };
  // The value labels of the main pane's axis.
  auto labels = [&](TTechForm *chart) {
    chart->PaintChart();
    const ChartValueArea va = ChartValueAreaOf(chart->chart);
    std::set<std::string> out;
    for (const platform::DrawnText &t : platform::DrawnTexts(chart->BackBuffer.dc)) {
      const bool inAxis = va.axisRight ? t.rect.left >= va.right : t.rect.right <= va.left;
      if (inAxis && t.rect.bottom <= chart->chart.PaneRects[0].bottom) out.insert(t.text);
    }
    return out;
  };
  const std::vector<double> both{3800.0, 3900.0};

  OpenTwo(9);
  referenceLines({"3800", "3900"}, nullptr);
  EXPECT_EQ(levels(a), both);
  EXPECT_EQ(levels(b), both) << "the chart of the other period shows them";

  struct Case {
    const char *what;
    std::function<void()> loadAgain;
  } cases[] = {
      {"套利分析, Esc",
       [&] {
         pick("套利分析");
         ASSERT_TRUE(a->chart.SpreadMode());
         ::SetFocus(a->Handle());
         driver_.Pump();
         driver_.PressKey(VK_ESCAPE);
       }},
      {"套利分析, 商品叠加",
       [&] {
         pick("套利分析");
         ASSERT_TRUE(a->chart.SpreadMode());
         pick("商品叠加");
         ASSERT_NE(a->chart.Overlays, nullptr);
       }},
      {"the main indicator BAR", [&] { static_cast<ITechChartView *>(a)->SetPaneIndicator("BAR"); }},
      {"K edited", [&] { SendMessage(a->Handle(), WM_TECH_FORMULA_EDITED, reinterpret_cast<WPARAM>("K"), 0); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ClosePage();
    OpenTwo(9);
    ASSERT_EQ(levels(a), both);
    c.loadAgain();
    ASSERT_FALSE(a->chart.SpreadMode());
    EXPECT_EQ(levels(a), both);
    const std::set<std::string> shown = labels(a);
    EXPECT_EQ(shown.count("3800"), 1u);
    EXPECT_EQ(shown.count("3900"), 1u);
    if (c.what == cases[0].what) SavePng(a, "techchart_levels_after_spread.png");

    // 参考线 → 确定: the dialog shows both, and the file keeps both.
    std::vector<std::string> inDialog;
    referenceLines({}, &inDialog);
    ASSERT_EQ(inDialog.size(), 3u);
    EXPECT_EQ(inDialog[0], "3800");
    EXPECT_EQ(inDialog[1], "3900");
    EXPECT_EQ(inDialog[2], "");
    char path[MAX_PATH];
    RefLineFilePath(path, sizeof path);
    CNrIndex stored;
    ASSERT_TRUE(LoadRefLines(path, a->LineKey(), &stored));
    ASSERT_EQ(stored.refLineCount, 2u);
    EXPECT_EQ(stored.refLines[0].value, 3800.0);
    EXPECT_EQ(stored.refLines[1].value, 3900.0);
  }
  platform::RecordDrawnTexts(false);
}

}  // namespace
