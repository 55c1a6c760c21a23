// The technical chart's indicator commands: the pane count with its lines and default
// formulas, the parameter dialog's saving rules, and editing a stored formula from the
// chart (refused names, the system-formula question, the reload of every chart).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "formula/CNrIndexManager.h"
#include "formulaui/TIndexEditorDlg.h"
#include "formulaui/TIndexParamDlg.h"
#include "platform/Files.h"
#include "techchart/tests/TechFormTestSupport.h"

namespace {

class ChartIndicatorsTest : public TechFormTest {
 protected:
  // Through the platform's file layer, which resolves the program's path spelling.
  static bool FileExists(const std::string &path) { return GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
  static std::string UserFile(const char *name) {
    char path[600];
    UserFilePath(path, sizeof path, name);
    return path;
  }
};

TEST_F(ChartIndicatorsTest, PaneCountDropsLinesAndLoadsDefaultFormulas) {
  TTechForm *chart = OpenFourPaneChart();
  ASSERT_NE(chart, nullptr);
  TTechChart &c = chart->chart;
  chart->SaveDrawnLines();

  chart->N8->OnClick(chart->N8);  // two panes
  EXPECT_EQ(c.attributes.paneCount, 2u);
  EXPECT_TRUE(chart->N8->Checked);
  EXPECT_EQ(c.PaneFormulas[2], nullptr);
  EXPECT_STREQ(c.attributes.paneNames[2], "");
  EXPECT_EQ(c.CurrentPane, 1u);
  for (int round = 0; round < 2; ++round) {  // in the view, then as the file has it
    ASSERT_EQ(chart->DrawnLines.LineCount, 1u) << round;
    EXPECT_EQ(chart->DrawnLines.Lines[0]->context.pane, 1u);
    chart->DrawnLines.Clear();
    chart->LoadDrawnLines();
  }
  EXPECT_EQ(c.PaneRects[1].bottom, c.ChartRect.bottom - kChartTimeAxisHeight);
  EXPECT_EQ(c.PaneRects[0].bottom - c.PaneRects[0].top,
            static_cast<int>((c.ChartRect.bottom - c.ChartRect.top - kChartTitleHeight - kChartTimeAxisHeight) * 0.7));

  chart->N10->OnClick(chart->N10);  // four panes
  ASSERT_EQ(c.attributes.paneCount, 4u);
  const char *expected[] = {"MACD", "AMOUNT"};
  for (int i = 0; i < 2; ++i) {
    ASSERT_NE(c.PaneFormulas[2 + i], nullptr);
    EXPECT_STREQ(c.PaneFormulas[2 + i]->name, expected[i]);
    EXPECT_STREQ(c.attributes.paneNames[2 + i], expected[i]);
    EXPECT_EQ(c.PaneFormulas[2 + i]->barCount, c.BarCount);
  }
  EXPECT_EQ(c.PaneRects[3].bottom, c.ChartRect.bottom - kChartTimeAxisHeight);
  SavePng(chart, "techchart_four_panes.png");
}

TEST_F(ChartIndicatorsTest, ParametersSavedOnlyWhenChangedOrForAllPeriods) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  TTechChart &c = chart->chart;
  CNrIndex *vol = c.PaneFormulas[1];
  ASSERT_STREQ(vol->name, "VOL");
  driver_.Pump();
  FrameMessageSpy spy(frame_->FrameWindow());

  // Nothing selected, and the spread's main formula: a note and no dialog.
  chart->N3Click(chart->N3);
  ASSERT_EQ(driver_.MessageBoxes().size(), 1u);
  EXPECT_EQ(driver_.MessageBoxes()[0].text, "请先选中要修改参数的指标。  ");

  struct Case {
    const char *value;  // typed into P1, null: left as shown
    bool allPeriods;
    bool saved;
    LPARAM posted;  // lParam of 2126; -1 nothing posted
  } cases[] = {{nullptr, false, false, -1}, {"999", false, false, -1},  // out of range: not taken
               {nullptr, true, true, 0}, {"7", false, true, 8}};
  vol->selected = 1;
  for (const Case &k : cases) {
    DeleteFile(UserFile("iparam.dat").c_str());
    spy.seen.clear();
    spy.lParams.clear();
    driver_.AnswerNextModal([&] {
      auto *d = dynamic_cast<TIndexParamDlg *>(driver_.ActiveForm());
      ASSERT_NE(d, nullptr);
      if (k.value != nullptr) d->Edits[0]->SetText(k.value);
      d->CheckBox1->SetChecked(k.allPeriods);
      if (k.value != nullptr && std::strcmp(k.value, "999") == 0) {
        d->SetModalResult(mrOk);  // past the dialog's own range question
      } else {
        driver_.Click(d->Button1);
      }
    });
    chart->N3Click(chart->N3);
    driver_.Pump();
    EXPECT_EQ(FileExists(UserFile("iparam.dat")), k.saved) << (k.value ? k.value : "-") << " " << k.allPeriods;
    if (k.posted < 0) {
      EXPECT_EQ(spy.Count(WM_TECH_PERIOD_PARAMS), 0);
    } else {
      ASSERT_EQ(spy.Count(WM_TECH_PERIOD_PARAMS), 1);
      EXPECT_EQ(spy.lParams[0], k.posted);
    }
  }
  EXPECT_EQ(vol->ParamAt(0)->current, 7);
}

TEST_F(ChartIndicatorsTest, SpreadNeedsNoParameters) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  chart->chart.SetSpreadPartner(kOther, 3, kSpreadRatio, true);
  ASSERT_TRUE(chart->chart.SpreadMode());
  chart->chart.PaneFormulas[0]->selected = 1;
  chart->N3Click(chart->N3);
  chart->F1Click(chart->F1);
  ASSERT_EQ(driver_.MessageBoxes().size(), 2u);
  EXPECT_EQ(driver_.MessageBoxes()[0].text, "套利分析无需设置参数。  ");
  EXPECT_EQ(driver_.MessageBoxes()[1].text, "套利分析的公式不可修改。  ");
}

// A reference line belongs to the formula it was set on, and widens the range of that
// formula's pane only. A price level of the instrument's K-line chart stays with the price
// formula: the spread that replaces it in the main pane keeps its own range, and the level
// comes back with the price formula. A level set on the spread itself is the spread's.
TEST_F(ChartIndicatorsTest, AReferenceLineWidensOnlyThePaneOfItsFormula) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  const double priceTop = chart->chart.PaneRanges[0].max;
  const double level = std::round(priceTop * 4);
  auto setLevel = [&](double value) {
    driver_.AnswerNextModal([&] {
      auto *dialog = dynamic_cast<TIndexRefLineDlg *>(Screen->ActiveForm());
      ASSERT_NE(dialog, nullptr);
      dialog->StringGrid1->SetCells(1, 1, std::to_string(value));
      driver_.Click(dialog->Button1);
    });
    chart->R3Click(chart->R3);
  };
  setLevel(level);
  ASSERT_GE(chart->chart.PaneRanges[0].max, level) << "the price pane takes its level";

  chart->chart.SetSpreadPartner(kOther, 3, kSpreadDifference, true);
  ASSERT_TRUE(chart->chart.SpreadMode());
  EXPECT_EQ(chart->chart.PaneFormulas[0]->refLineCount, 0u);
  EXPECT_LT(chart->chart.PaneRanges[0].max, level / 2) << "the spread is not flattened by the price level";
  // The instrument's level is not replaced by the spread's (none).
  chart->Reload();
  ASSERT_TRUE(chart->chart.SpreadMode());
  EXPECT_EQ(chart->chart.PaneFormulas[0]->refLineCount, 0u);

  // A level set on the spread is drawn on the spread's scale.
  const double spreadTop = chart->chart.PaneRanges[0].max;
  setLevel(spreadTop + 10);
  EXPECT_GE(chart->chart.PaneRanges[0].max, spreadTop + 10);
  EXPECT_LT(chart->chart.PaneRanges[0].max, level / 2);

  // Back to the price chart: its own level again.
  chart->chart.ClearOverlays();
  ASSERT_FALSE(chart->chart.SpreadMode());
  chart->Reload();
  ASSERT_EQ(chart->chart.PaneFormulas[0]->refLineCount, 1u);
  EXPECT_NEAR(chart->chart.PaneFormulas[0]->refLines[0].value, level, 1e-6);
}

TEST_F(ChartIndicatorsTest, EditingFromTheChart) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  TTechChart &c = chart->chart;
  FormulaStore.SetStorePaths((UserFile("") + "nrindexs.dat").c_str(), (UserFile("") + "nrindexu.dat").c_str());
  FormulaStore.SetFrameWindow(frame_->FrameWindow());
  driver_.Pump();
  FrameMessageSpy spy(frame_->FrameWindow());
  // The frame hands 2125 on to every technical chart of the page.
  spy.onMessage = [&](UINT m, WPARAM wp, LPARAM) {
    if (m == WM_TECH_FORMULA_EDITED) SendMessage(chart->Handle(), m, wp, 0);
  };

  // Refused by name in any case, before anything is asked.
  std::strcpy(c.PaneFormulas[0]->name, "tWr");
  c.PaneFormulas[0]->selected = 1;
  chart->F1Click(chart->F1);
  ASSERT_EQ(driver_.MessageBoxes().size(), 1u);
  EXPECT_NE(driver_.MessageBoxes()[0].text.find("不可修改"), std::string::npos);
  std::strcpy(c.PaneFormulas[0]->name, "K");
  c.PaneFormulas[0]->selected = 0;

  // A system formula asks first; No edits nothing.
  CNrIndex *vol = c.PaneFormulas[1];
  vol->selected = 1;
  bool editorShown = false;
  driver_.AnswerNextMessageBox(IDNO);
  chart->F1Click(chart->F1);
  EXPECT_EQ(driver_.MessageBoxes().back().text,
            "确定要修改系统指标吗？指标修改后不可恢复，并且修改的内容有可能在软件更新时被覆盖。  ");

  // Yes, and a changed text: the store is saved and every chart reloads the formula.
  driver_.AnswerNextMessageBox(IDYES);
  driver_.AnswerNextModal([&] {
    auto *editor = dynamic_cast<TIndexEditorDlg *>(driver_.ActiveForm());
    ASSERT_NE(editor, nullptr);
    editorShown = true;
    editor->RichEdit1->SetText(editor->RichEdit1->Text() + "\r\nEXTRA:MA(VOLUME,3);");
    driver_.Click(editor->Button1);
  });
  chart->F1Click(chart->F1);
  driver_.Pump();
  FormulaStore.WaitForSaves();
  EXPECT_TRUE(editorShown);
  EXPECT_EQ(spy.Count(WM_TECH_FORMULA_EDITED), 1);
  EXPECT_GE(vol->FindVariable("EXTRA"), 0);
  EXPECT_TRUE(FileExists(UserFile("nrindexs.dat")) || FileExists(UserFile("nrindexu.dat")));
  FormulaStore.SetFrameWindow(nullptr);
}

// The store's lock as another thread sees it.
struct StoreLockPeek : ECriticalSection {
  static CRITICAL_SECTION *Of(ECriticalSection &lock) { return &static_cast<StoreLockPeek &>(lock).m_cs; }
};

// A formula edited from the chart and saved into a folder that cannot be written: the
// saver gives the store's lock back before its messages come, and they are shown by the
// GUI thread, one for each file. While the first one stands the lock is free (a saver
// holding it under its box hung every chart menu), and the chart's menu, which reads the
// store under it, opens by a right click.
TEST_F(ChartIndicatorsTest, AFailedSaveShowsItsBoxesOnTheGuiThreadWithTheStoreFree) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  FormulaStore.SetStorePaths("..\\gone\\NrIndexS.dat", "..\\gone\\nrindexu.dat");
  CNrIndex *vol = chart->chart.PaneFormulas[1];
  ASSERT_NE(vol, nullptr);
  vol->selected = 1;
  bool lockFree = false;
  driver_.AnswerNextMessageBox(IDYES);  // "确定要修改系统指标吗？..."
  driver_.AnswerNextMessageBox(IDOK, [&] {
    std::thread other([&] {
      lockFree = TryEnterCriticalSection(StoreLockPeek::Of(FormulaStore.lock)) != 0;
      if (lockFree) LeaveCriticalSection(StoreLockPeek::Of(FormulaStore.lock));
    });
    other.join();
  });
  driver_.AnswerNextModal([&] {
    auto *editor = dynamic_cast<TIndexEditorDlg *>(driver_.ActiveForm());
    ASSERT_NE(editor, nullptr);
    editor->RichEdit1->SetText(editor->RichEdit1->Text() + "\r\nEXTRA:MA(VOLUME,3);");
    driver_.Click(editor->Button1);
  });
  chart->F1Click(chart->F1);
  const char *failed = "保存指标时出现错误：打开文件失败。  ";
  const auto saveBoxes = [&] {
    std::vector<platform::MessageBoxRecord> out;
    for (const auto &b : driver_.MessageBoxes())
      if (b.text == failed) out.push_back(b);
    return out;
  };
  ASSERT_TRUE(platform::PumpUntil([&] { return saveBoxes().size() == 2; }, 20000));
  FormulaStore.WaitForSaves();
  const auto boxes = saveBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  for (const auto &b : boxes) {
    EXPECT_EQ(b.threadId, GetCurrentThreadId());
    EXPECT_EQ(b.caption, "错误");
    EXPECT_EQ(b.owner, nullptr);
  }
  EXPECT_TRUE(lockFree) << "the saver held the store's lock while its box stood";
  platform::PopupMenuScript::ChooseNothing();
  const size_t menusBefore = platform::PopupMenuScript::Shown().size();
  driver_.RightClick(chart, POINT{200, 150});
  ASSERT_EQ(platform::PopupMenuScript::Shown().size(), menusBefore + 1);
  FormulaStore.SetStorePaths(nullptr, nullptr);
}

TEST_F(ChartIndicatorsTest, EraseIndicatorGoesThroughTheDeleteKey) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  CNrIndex *main = chart->chart.PaneFormulas[0];
  ASSERT_NE(main->next, nullptr);
  main->next->selected = 1;
  chart->EraseIdx->OnClick(chart->EraseIdx);
  driver_.Pump();
  EXPECT_EQ(main->next, nullptr);
}

}  // namespace
