// A technical chart's formulas through a page's save and open when the formula store lacks
// some of them at the open (a user store that could not be read, a formula that no longer
// compiles): the panes show their stand-ins, the page keeps the trader's formulas, and they
// come back with their parameters once the store has them again.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "formula/CNrIndexManager.h"
#include "formulaui/TIndexParamDlg.h"
#include "pages/PageStore.h"
#include "platform/DrawnTexts.h"
#include "platform/Menu.h"
#include "techchart/ChartLegend.h"
#include "techchart/tests/TechFormTestSupport.h"

namespace {

// A user formula of one parameter N (1 to 100).
CNrIndex *UserFormula(const char *name, uint32_t kind, const char *source, double n) {
  auto *f = new CNrIndex;
  std::snprintf(f->name, sizeof f->name, "%s", name);
  f->flags = kind;
  f->paramCount = 1;
  std::snprintf(f->params[0].name, sizeof f->params[0].name, "N");
  f->params[0].min = 1;
  f->params[0].max = 100;
  f->params[0].step = 1;
  f->params[0].current = f->params[0].defaultValue = n;
  EXPECT_TRUE(f->Compile(source, true)) << name << ": " << f->errorText;
  return f;
}

std::string Name(const char (&field)[kFormulaNameBytes]) { return std::string(field, strnlen(field, sizeof field)); }

class PageFormulaTest : public TechFormTest {
 protected:
  void SetUp() override {
    TechFormTest::SetUp();
    platform::RecordDrawnTexts(true);
    mine_ = new CNrIndexGroup("我的指标");
    mine_->Add(UserFormula("MYOSC", 0, "OSC:CLOSE-MA(CLOSE,N);REFLINE:0,40;", 5));
    mine_->Add(UserFormula("MYLINE", 1, "LINE:MA(CLOSE,N);", 20));
    mine_->Add(UserFormula("MYK", 2, "KLINE:CLOSE,KSTICK;MID:MA(CLOSE,N);", 9));
    FormulaStore.AddGroup(mine_);
    ASSERT_TRUE(NextFreePagePath(path_));
  }
  void TearDown() override {
    ClosePage();
    LoseUserFormulas();
    delete mine_;
    TechFormTest::TearDown();
    platform::RecordDrawnTexts(false);
  }

  // The user formulas are not in the store at this start, or are there again.
  void LoseUserFormulas() { FormulaStore.RemoveGroup(mine_); }
  void PutBackUserFormulas() {
    if (FormulaStore.GroupOf(mine_->formulas) == nullptr) FormulaStore.AddGroup(mine_);
  }

  // A page of one technical chart of kMain: these panes, the formulas chained after the
  // main one, an overlaid instrument.
  void WritePage(std::vector<const char *> panes, std::vector<const char *> chained = {},
                 const STKPTR *overlay = nullptr) {
    PageFileNode top = chart_test::TechChartPage(kMain, 8);
    MVCDATA_12 &d = top.view->data;
    d.techPanes = static_cast<DWORD>(panes.size());
    std::memset(d.paneNames, 0, sizeof d.paneNames);
    for (size_t i = 0; i < panes.size(); ++i) std::snprintf(d.paneNames[i], kFormulaNameBytes, "%s", panes[i]);
    std::memset(d.overlayNames, 0, sizeof d.overlayNames);
    for (size_t i = 0; i < chained.size(); ++i) std::snprintf(d.overlayNames[i], kFormulaNameBytes, "%s", chained[i]);
    d.overlays[0] = STKPTR();
    if (overlay != nullptr) {
      d.overlays[0] = *overlay;
      d.overlays[1] = STKPTR();
      d.spread = 0;
      d.overlayDisplay = 1;
    }
    char name[kPageNameBytes] = "指标";
    ASSERT_EQ(WritePageFile(path_, name, &top), 1);
  }
  TTechForm *Open() {
    OpenPage(0, path_);
    auto *chart = dynamic_cast<TTechForm *>(Child(0));
    EXPECT_NE(chart, nullptr);
    if (chart == nullptr) return nullptr;
    driver_.Pump();
    chart->PaintChart();
    return chart;
  }
  // 保存页面, the page closed, its chart's record as the file holds it.
  MVCDATA_12 SaveAndClose() {
    EXPECT_TRUE(page_->SavePage(0));
    ClosePage();
    PageFileTree tree;
    EXPECT_EQ(ReadPageFile(path_, &tree), kPageLoaded);
    if (tree.top == nullptr || tree.top->view == nullptr) return MVCDATA_12(kZeroFilled);
    return tree.top->view->data;
  }

  // A command of the chart's context menu, right-clicked in `pane`.
  void Menu(TTechForm *chart, const std::string &path, uint32_t pane) {
    const RECT &r = chart->chart.PaneRects[pane];
    platform::PopupMenuScript::Clear();
    driver_.AnswerPopupMenu(path);
    driver_.RightClick(chart, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    driver_.Pump();
    EXPECT_EQ(platform::PopupMenuScript::PendingAnswers(), 0u) << path;
  }
  // A click on the formula's legend selects it.
  void Select(TTechForm *chart, const CNrIndex *f) {
    chart->PaintChart();
    const int32_t *r = f->legendRect;
    ASSERT_LT(r[0], r[2]) << f->name;
    driver_.Click(chart, POINT{(r[0] + r[2]) / 2, (r[1] + r[3]) / 2});
    driver_.Pump();
    ASSERT_TRUE(f->selected) << f->name;
  }
  // 指标参数 of the formula: N typed into the dialog.
  void SetParameter(TTechForm *chart, const CNrIndex *f, const char *value) {
    Select(chart, f);
    bool shown = false;
    driver_.AnswerNextModal([&] {
      auto *d = dynamic_cast<TIndexParamDlg *>(driver_.ActiveForm());
      ASSERT_NE(d, nullptr);
      shown = true;
      d->Edits[0]->SetText(value);
      driver_.Click(d->Button1);
    });
    // A selected formula has the formula menu.
    Menu(chart, "指标参数", 0);
    EXPECT_TRUE(shown) << f->name;
  }

  static std::vector<std::string> Chain(const TTechChart &c) {
    std::vector<std::string> out;
    for (const CNrIndex *f = c.PaneFormulas[0] ? c.PaneFormulas[0]->next : nullptr; f != nullptr; f = f->next) {
      out.push_back(f->name);
    }
    return out;
  }
  static CNrIndex *Chained(const TTechChart &c, const char *name) {
    for (CNrIndex *f = c.PaneFormulas[0] ? c.PaneFormulas[0]->next : nullptr; f != nullptr; f = f->next) {
      if (std::strcmp(f->name, name) == 0) return f;
    }
    return nullptr;
  }
  static std::vector<std::string> StoredChain(const MVCDATA_12 &d) {
    std::vector<std::string> out;
    for (int i = 0; i < kMaxOverlays && d.overlayNames[i][0] != 0; ++i) out.push_back(Name(d.overlayNames[i]));
    return out;
  }
  static std::vector<std::string> StoredPanes(const MVCDATA_12 &d) {
    std::vector<std::string> out;
    for (DWORD i = 0; i < d.techPanes && i < kMaxTechPanes; ++i) out.push_back(Name(d.paneNames[i]));
    return out;
  }
  // The legend titles the chart paints.
  static bool ShowsLegend(TTechForm *chart, const std::string &title) {
    chart->PaintChart();
    for (const platform::DrawnText &t : platform::DrawnTexts(chart->BackBuffer.bitmap)) {
      if (t.text.compare(0, title.size(), title) == 0) return true;
    }
    return false;
  }

  CNrIndexGroup *mine_ = nullptr;
  char path_[kPagePathBytes] = {};
};

// The trader's page: MYOSC in pane 1, MYLINE chained after the main formula, each with a
// parameter of its own. At the next start the user formulas are missing: the panes show
// their stand-ins and the page, saved then, still names the trader's formulas with their
// parameters and levels; with the formulas back, the page shows them as they were.
TEST_F(PageFormulaTest, AFormulaMissingAtTheOpenStaysInThePage) {
  WritePage({"K", "VOL"});
  TTechForm *chart = Open();
  ASSERT_NE(chart, nullptr);
  Menu(chart, "技术分析/我的指标/MYOSC", 1);
  Menu(chart, "技术分析/我的指标/MYLINE", 0);
  TTechChart &c = chart->chart;
  ASSERT_STREQ(c.PaneFormulas[1]->name, "MYOSC");
  ASSERT_EQ(Chain(c), (std::vector<std::string>{"MA", "MYLINE"}));
  SetParameter(chart, c.PaneFormulas[1], "7");
  SetParameter(chart, Chained(c, "MYLINE"), "30");
  ASSERT_EQ(c.PaneFormulas[1]->ParamAt(0)->current, 7);
  const MVCDATA_12 saved = SaveAndClose();
  ASSERT_EQ(StoredPanes(saved), (std::vector<std::string>{"K", "MYOSC"}));
  ASSERT_EQ(StoredChain(saved), (std::vector<std::string>{"MA", "MYLINE"}));
  ASSERT_EQ(saved.params[1][0], 7);
  ASSERT_EQ(saved.refLines[1][1].value, 40);
  ASSERT_EQ(saved.overlayParams[1][0], 30);

  // The next start: the user formulas are not in the store.
  LoseUserFormulas();
  chart = Open();
  ASSERT_NE(chart, nullptr);
  EXPECT_STREQ(chart->chart.PaneFormulas[1]->name, "VOL");
  EXPECT_STREQ(chart->attributes.paneNames[1], "VOL");
  EXPECT_EQ(Chain(chart->chart), (std::vector<std::string>{"MA"}));
  EXPECT_TRUE(ShowsLegend(chart, "VOL"));
  SavePng(chart, "techchart_page_formula_stand_in.png");
  const MVCDATA_12 again = SaveAndClose();
  EXPECT_EQ(StoredPanes(again), (std::vector<std::string>{"K", "MYOSC"}));
  EXPECT_EQ(std::memcmp(again.params[1], saved.params[1], sizeof saved.params[1]), 0) << "MYOSC's parameters";
  EXPECT_EQ(std::memcmp(again.refLines[1], saved.refLines[1], sizeof saved.refLines[1]), 0) << "MYOSC's levels";
  EXPECT_EQ(StoredChain(again), (std::vector<std::string>{"MA", "MYLINE"}));
  EXPECT_EQ(std::memcmp(again.overlayParams[1], saved.overlayParams[1], sizeof saved.overlayParams[1]), 0)
      << "MYLINE's parameters";

  // The formulas are back.
  PutBackUserFormulas();
  chart = Open();
  ASSERT_NE(chart, nullptr);
  ASSERT_STREQ(chart->chart.PaneFormulas[1]->name, "MYOSC");
  EXPECT_EQ(chart->chart.PaneFormulas[1]->ParamAt(0)->current, 7);
  EXPECT_EQ(Chain(chart->chart), (std::vector<std::string>{"MA", "MYLINE"}));
  ASSERT_NE(Chained(chart->chart, "MYLINE"), nullptr);
  EXPECT_EQ(Chained(chart->chart, "MYLINE")->ParamAt(0)->current, 30);
  EXPECT_TRUE(ShowsLegend(chart, LegendTitle(*chart->chart.PaneFormulas[1])));
  EXPECT_EQ(LegendTitle(*chart->chart.PaneFormulas[1]), "MYOSC(7)");
  SavePng(chart, "techchart_page_formula_back.png");
}

// What the trader does while a pane shows its stand-in decides what the page keeps: the
// stored formula as long as the pane still shows the stand-in, wherever the pane moves;
// the trader's own choice once another formula went into it.
TEST_F(PageFormulaTest, ThePageKeepsTheStoredFormulaUntilThePaneIsChanged) {
  struct Case {
    const char *what;
    std::vector<const char *> panes;
    std::function<void(TTechForm *)> act;
    std::vector<std::string> stored;
  } cases[] = {
      {"another formula chosen", {"K", "MYOSC"},
       [this](TTechForm *chart) { Menu(chart, "技术分析/趋向指标/MACD", 1); },
       {"K", "MACD"}},
      {"the pane above removed", {"K", "VOL", "MYOSC"},
       [this](TTechForm *chart) {
         Select(chart, chart->chart.PaneFormulas[1]);
         driver_.AnswerNextMessageBox(IDYES);
         ASSERT_TRUE(driver_.PressKey("Delete"));
         ASSERT_EQ(chart->attributes.paneCount, 2u);
       },
       {"K", "MYOSC"}},
      {"one pane, then two", {"K", "MYOSC"},
       [this](TTechForm *chart) {
         Menu(chart, "视图组合/一图组合", 0);
         Menu(chart, "视图组合/二图组合", 0);
       },
       {"K", "VOL"}},
      {"the same stand-in chosen again", {"K", "MYOSC"},
       [this](TTechForm *chart) { Menu(chart, "技术分析/量价指标/VOL", 1); },
       {"K", "MYOSC"}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    LoseUserFormulas();
    WritePage(k.panes);
    TTechForm *chart = Open();
    ASSERT_NE(chart, nullptr);
    ASSERT_STREQ(chart->chart.PaneFormulas[k.panes.size() - 1]->name, "VOL");
    k.act(chart);
    EXPECT_EQ(StoredPanes(SaveAndClose()), k.stored);
  }
}

// The main pane: a stored main formula the store lacks shows "K" with the "MA" that goes
// onto K; the page keeps the trader's main formula and no MA it never had. A spread keeps
// the main formula that comes back when it ends, and chained formulas of a page with an
// overlaid instrument (which the chart does not load) stay in the page.
TEST_F(PageFormulaTest, TheMainPaneKeepsItsFormulaAndChain) {
  // A missing main formula.
  WritePage({"MYK", "VOL"}, {"MYLINE"});
  LoseUserFormulas();
  TTechForm *chart = Open();
  ASSERT_NE(chart, nullptr);
  EXPECT_STREQ(chart->chart.PaneFormulas[0]->name, "K");
  EXPECT_EQ(Chain(chart->chart), (std::vector<std::string>{"MA"}));
  MVCDATA_12 stored = SaveAndClose();
  EXPECT_EQ(StoredPanes(stored), (std::vector<std::string>{"MYK", "VOL"}));
  EXPECT_EQ(StoredChain(stored), (std::vector<std::string>{"MYLINE"}));
  PutBackUserFormulas();
  chart = Open();
  ASSERT_NE(chart, nullptr);
  EXPECT_STREQ(chart->chart.PaneFormulas[0]->name, "MYK");
  EXPECT_EQ(Chain(chart->chart), (std::vector<std::string>{"MYLINE"}));
  ClosePage();

  // A spread saved with the page.
  WritePage({"MYK", "VOL"});
  chart = Open();
  ASSERT_NE(chart, nullptr);
  chart->chart.SetSpreadPartner(kOther, 3, kSpreadRatio, true);
  ASSERT_TRUE(chart->chart.SpreadMode());
  stored = SaveAndClose();
  EXPECT_EQ(StoredPanes(stored), (std::vector<std::string>{"MYK", "VOL"}));
  chart = Open();
  ASSERT_NE(chart, nullptr);
  ASSERT_TRUE(chart->chart.SpreadMode());
  ::SetFocus(chart->Handle());
  driver_.Pump();
  ASSERT_TRUE(driver_.PressKey("Esc"));
  EXPECT_FALSE(chart->chart.SpreadMode());
  EXPECT_STREQ(chart->chart.PaneFormulas[0]->name, "MYK");
  ClosePage();

  // Chained formulas beside an overlaid instrument.
  WritePage({"K", "VOL"}, {"MA", "MYLINE"}, &kOther);
  chart = Open();
  ASSERT_NE(chart, nullptr);
  ASSERT_EQ(chart->chart.OverlayCount(), 1);
  stored = SaveAndClose();
  EXPECT_EQ(StoredChain(stored), (std::vector<std::string>{"MA", "MYLINE"}));
  EXPECT_EQ(stored.overlays[0], kOther);
}

}  // namespace
