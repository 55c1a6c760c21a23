// The technical chart's context menu (its preparation and the indicator submenus), the
// item commands behind it (ex-rights, overlay axis, scale, drawing tools), the quote
// subscription it asks for and the bar table, on a page with a real chart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <tuple>
#include <cstring>
#include <string>
#include <vector>

#include "formula/NrFormulaTexts.h"
#include "formula/NrScratch.h"
#include "platform/DrawnTexts.h"
#include "platform/Menu.h"
#include "controls/TXPRadioButton.h"
#include "quoteviews/TSelStockDlg.h"
#include "techchart/TTechForm.h"
#include "techchart/tests/ChartTestSupport.h"
#include "techchart/tests/ChartViewTestSupport.h"

using namespace chart_test;

namespace {

// A store of three groups, the standard formulas dealt out among them in turn.
void LoadThreeGroupStore() {
  // A fatal assertion returns from this helper only, and SetUp carries on after it. The counter n
  // runs on across the text groups, so formulas 0, 1 and 2 go to the first, second and third group
  // and formula 3 goes to the first again.
  FormulaStore.Clear();
  std::vector<NrFormulaTextGroup> texts;
  std::string error;
  ASSERT_TRUE(ReadFormulaTextFolder(NORVON_STD_FORMULA_DIR, &texts, &error)) << error;
  CNrIndexGroup *groups[3] = {new CNrIndexGroup("均线类"), new CNrIndexGroup("趋势类"), new CNrIndexGroup("量价类")};
  int n = 0;
  for (const NrFormulaTextGroup &g : texts) {
    for (const NrFormulaText &t : g.formulas) {
      auto *f = new CNrIndex;
      ASSERT_TRUE(LoadFormulaTextDefinition(t, kNrSystemFormula, f));
      ASSERT_TRUE(f->Compile(f->source, true)) << t.name;
      groups[n++ % 3]->Add(f);
    }
  }
  // The groups enter the store in array order. The popup test relies on that when it expects "量价类"
  // as the last submenu.
  for (CNrIndexGroup *g : groups) FormulaStore.AddGroup(g);
}

std::string Trimmed(const std::string &s) {
  // Only blanks are cut. A string without any other character has no first position, so it returns
  // empty before the length is computed. For "  RSI " b is 2, the last position is 4 and the
  // length is 3.
  const size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b, s.find_last_not_of(' ') - b + 1);
}

}  // namespace

class ChartMenusTest : public chart_view_test::ChartViewTest {
 protected:
  void SetUp() override {
    // The base comes first, because the store is cleared and refilled afterwards: the tests see
    // exactly these three groups, whatever was loaded before.
    ChartViewTest::SetUp();
    LoadThreeGroupStore();
    // Both extra instruments get 40 daily bars from the same first day, so they can be overlaid or
    // used as a spread partner without further preparation.
    for (const auto &[stk, code, price] : {std::tuple{kOther, "cu2406", 7000}, std::tuple{kThird, "au2406", 4500}}) {
      data.AddInstrument(stk, code);
      data.series[Key(stk)] = DayBars(PackTime(2024, 1, 1), 40, static_cast<DWORD>(price), 30);
    }
    // The table is read at the time of the call, so entries a test overwrites later take effect.
    // An index outside the table gives 0 instead of reading past the array.
    SetFormulaColourTable([](int index) -> COLORREF {
      return index >= 0 && index < kColorCount ? ColorTable[index] : 0;
    });
  }
  void TearDown() override {
    // The base is torn down while the colour function and the formulas are still in place. They
    // are removed afterwards so that neither reaches the next test.
    ChartViewTest::TearDown();
    SetFormulaColourTable(nullptr);
    FormulaStore.Clear();
  }

  static void ClearSelection(TTechForm *chart) {
    // Each pane's formulas form a chain through next, and an unused pane has a null head, which
    // the inner loop passes over. Overlays keep their formula outside these chains, so they need
    // the second loop.
    for (CNrIndex *head : chart->chart.PaneFormulas) {
      for (CNrIndex *f = head; f != nullptr; f = f->next) f->selected = 0;
    }
    for (COverlappedStock *o = chart->chart.Overlays; o != nullptr; o = o->next) {
      if (o->formula != nullptr) o->formula->selected = 0;
    }
  }

  // Calls the handler directly: the items are prepared but no menu is shown, so no scripted choice
  // is needed.
  static void Popup(TTechForm *chart) { chart->PopupMenu1->OnPopup(chart->PopupMenu1); }

  // The items after the last "-" of "技术分析".
  static std::vector<TMenuItem *> IndicatorMenus(TTechForm *chart) {
    // With captions A, -, B, -, C, D the last separator is at 3 and the result is C, D. Without a
    // separator last stays -1 and the whole menu is returned.
    int last = -1;
    for (int i = 0; i < chart->Nanaly->Count(); ++i) {
      if (chart->Nanaly->Items(i)->Caption == "-") last = i;
    }
    std::vector<TMenuItem *> out;
    for (int i = last + 1; i < chart->Nanaly->Count(); ++i) out.push_back(chart->Nanaly->Items(i));
    return out;
  }

  // A picture of a shown popup menu with one of its submenus beside it (headless menus
  // draw nothing of their own), saved as a PNG.
  void SaveMenuPicture(const platform::ShownPopupMenu &menu, const platform::ShownMenuItem &submenu) {
    constexpr int kRow = 20, kWidth = 230;
    // The taller column sets the height: 12 items beside 3 children give 12 * 20 + 8 = 248 pixels.
    const int rows = static_cast<int>(std::max(menu.items.size(), submenu.children.size()));
    auto *form = new TForm(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(0, 0, 2 * kWidth + 10, rows * kRow + 8);
    // The handler holds the two menus by reference, so the form must not outlive this call; it is
    // deleted before the function returns. The form pointer itself is captured by value.
    form->OnPaint = [&, form](TObject *) {
      TCanvas *cv = form->Canvas();
      cv->Brush()->SetColor(static_cast<TColor>(0xF0F0F0));
      cv->FillRect(RECT{0, 0, form->ClientWidth(), form->ClientHeight()});
      auto column = [&](const std::vector<platform::ShownMenuItem> &items, int x) {
        cv->Pen()->SetColor(static_cast<TColor>(0x808080));
        cv->Brush()->SetColor(static_cast<TColor>(0xFFFFFF));
        cv->Rectangle(x, 2, x + kWidth, 6 + static_cast<int>(items.size()) * kRow);
        for (size_t i = 0; i < items.size(); ++i) {
          const int y = 4 + static_cast<int>(i) * kRow;
          // An item with empty text is a separator. It takes a full row, with its line at half the
          // row height.
          if (items[i].text.empty()) {
            cv->MoveTo(x + 4, y + kRow / 2);
            cv->LineTo(x + kWidth - 4, y + kRow / 2);
            continue;
          }
          cv->Font()->SetColor(static_cast<TColor>((items[i].state & MFS_DISABLED) != 0 ? 0x808080 : 0x000000));
          if ((items[i].state & MFS_CHECKED) != 0) cv->TextOut(x + 4, y + 3, "√");
          cv->TextOut(x + 22, y + 3, platform::StripAccelMarkers(items[i].text));
          if (items[i].popup) cv->TextOut(x + kWidth - 14, y + 3, ">");
        }
      };
      column(menu.items, 2);
      column(submenu.children, kWidth + 8);
    };
    form->Show();
    driver_.Pump();
    SavePng(form, "chart_context_menu.png");
    delete form;
    driver_.Pump();
  }

  const STKPTR kOther = chart_test::Stk(3, 2);
  // This instrument is alone in market 4 among those the chart uses here, so the subscription test
  // can refuse it by its market.
  const STKPTR kThird = chart_test::Stk(4, 3);
};

TEST_F(ChartMenusTest, PreparationFollowsSelectionOverlaysAndTheBarTable) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  TTechChart &c = chart->chart;
  // The case table below dereferences these formulas, so a chart without them must stop the test
  // here.
  ASSERT_NE(c.PaneFormulas[0], nullptr);
  ASSERT_NE(c.PaneFormulas[0]->next, nullptr) << "MA chained on K";
  ASSERT_NE(c.PaneFormulas[1], nullptr);
  struct Case {
    const char *what;
    std::function<void()> setUp;
    bool erase, overlayAxis, percent, analysis;
  };
  // The erase item needs a selected formula other than the head of the main pane. The axis item
  // needs an ordinary overlay, since a spread partner does not count, and a spread also takes the
  // percent scale away. The lambdas run later, inside the loop.
  const Case cases[] = {
      {"nothing selected", [] {}, false, false, true, true},
      {"main formula", [&] { c.PaneFormulas[0]->selected = 1; }, false, false, true, true},
      {"chained formula", [&] { c.PaneFormulas[0]->next->selected = 1; }, true, false, true, true},
      {"sub-pane formula", [&] { c.PaneFormulas[1]->selected = 1; }, true, false, true, true},
      {"relative overlay", [&] { c.AddOverlay(kOther, true, false); }, false, true, true, true},
      {"spread", [&] { c.SetSpreadPartner(kOther, 3, kSpreadDifference, false); }, false, false, false, true},
      {"bar table", [&] { chart->DrawGrid1->SetVisible(true); }, false, false, true, false},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    // Each case starts from the same state. Without these three resets a selection, overlay or
    // visible table from the case before would change the items now expected.
    ClearSelection(chart);
    c.ClearOverlays();
    chart->DrawGrid1->SetVisible(false);
    k.setUp();
    // Visibility is worked out when the menu pops up, so this has to follow the case's own change.
    Popup(chart);
    EXPECT_EQ(chart->EraseIdx->Visible, k.erase);
    EXPECT_EQ(chart->D1->Visible, k.overlayAxis);
    EXPECT_EQ(chart->P1->Visible, k.percent);
    EXPECT_EQ(chart->Nanaly->Visible, k.analysis);
    EXPECT_EQ(chart->N6->Visible, k.analysis);
  }
  // The last case left the table visible, and its items would still be the ones prepared for the
  // table.
  chart->DrawGrid1->SetVisible(false);
  // The overlay's axis mode is marked.
  c.AddOverlay(kOther, false, false);
  // The overlay was added with false for relative, which is mode 0 and belongs to R2; R1 stands
  // for mode 1.
  Popup(chart);
  EXPECT_TRUE(chart->R2->Checked);
  EXPECT_FALSE(chart->R1->Checked);
  // The period item of the chart's period.
  EXPECT_TRUE(chart->PeriodItems[7]->Checked);
}

TEST_F(ChartMenusTest, OneIndicatorSubmenuPerGroupRebuiltOnEveryPopup) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  // The second round shows that the old submenus are removed: if they were merely added to, six
  // would follow the last separator instead of three.
  for (int round = 0; round < 2; ++round) {
    Popup(chart);
    const std::vector<TMenuItem *> menus = IndicatorMenus(chart);
    ASSERT_EQ(menus.size(), 3u) << "round " << round;
    // Menus and store groups are walked side by side, so the order is checked as well as the
    // contents.
    const CNrIndexGroup *g = FormulaStore.groups;
    for (TMenuItem *menu : menus) {
      ASSERT_NE(g, nullptr);
      EXPECT_EQ(menu->Caption, g->name);
      EXPECT_EQ(menu->Count(), g->count);
      const CNrIndex *f = g->formulas;
      // A wrong item count is reported above without ending the test, so the loop also stops where
      // the formula chain does.
      for (int i = 0; i < menu->Count() && f != nullptr; ++i, f = f->next) {
        EXPECT_EQ(menu->Items(i)->Caption, IndicatorItemCaption(*f));
      }
      g = g->next;
    }
  }
  // Choosing an item shows its formula in the selected sub-pane.
  TMenuItem *rsi = nullptr;
  for (TMenuItem *menu : IndicatorMenus(chart)) {
    for (int i = 0; i < menu->Count(); ++i) {
      // The first 16 bytes of a caption hold the name padded with blanks; the description after
      // them must not take part in the comparison.
      if (Trimmed(menu->Items(i)->Caption.substr(0, 16)) == "RSI") rsi = menu->Items(i);
    }
  }
  ASSERT_NE(rsi, nullptr);
  // Pane 0 is the main pane, so pane 1 is made current for the formula to be placed there.
  chart->chart.CurrentPane = 1;
  rsi->Click();
  ASSERT_NE(chart->chart.PaneFormulas[1], nullptr);
  EXPECT_STREQ(chart->chart.PaneFormulas[1]->name, "RSI");
  // The menu as shown: the items and the analysis submenu with the three groups.
  platform::PopupMenuScript::ChooseNothing();
  chart->ShowContextMenu(10, 10);
  const std::vector<platform::ShownPopupMenu> shown = platform::PopupMenuScript::Shown();
  ASSERT_FALSE(shown.empty());
  const platform::ShownMenuItem *analysis = nullptr;
  for (const platform::ShownMenuItem &item : shown.back().items) {
    // Searching backwards from position 0 can match at the start alone, which makes this a prefix
    // test. Text after the title does no harm.
    if (platform::PlainMenuText(item.text).rfind("技术分析", 0) == 0) analysis = &item;
  }
  ASSERT_NE(analysis, nullptr);
  // The submenu has fixed items ahead of the groups, hence a minimum here and a look at the last
  // child below.
  ASSERT_GE(analysis->children.size(), 3u);
  EXPECT_EQ(analysis->children.back().text, "量价类");
  SaveMenuPicture(shown.back(), *analysis);
}

TEST(IndicatorCaptions, NamePaddedDescriptionCutWhole) {
  std::string longDescription;
  for (int i = 0; i < 60; ++i) longDescription += "指";  // 120 bytes
  // The name fills a column of 16 bytes, and the description is cut between two-byte characters.
  // The plain long text stops at 110 bytes, 55 characters. With a leading "a" the same 55
  // characters end at 111, so the limit is 111 and an odd byte is dropped, never half a character.
  struct Case {
    const char *name;
    std::string description;
    std::string caption;
  } cases[] = {
      {"MACD", "平滑异同平均线", "MACD            平滑异同平均线"},
      {"ABCDEFGHIJKLMNO", "x", "ABCDEFGHIJKLMNO x"},
      {"K", "", "K               "},
      {"RSI", longDescription, "RSI             " + longDescription.substr(0, 110)},
      {"VOL", "a" + longDescription, "VOL             " + ("a" + longDescription).substr(0, 111)},
  };
  for (const Case &k : cases) {
    CNrIndex f;
    std::snprintf(f.name, sizeof f.name, "%s", k.name);
    std::snprintf(f.description, sizeof f.description, "%s", k.description.c_str());
    EXPECT_EQ(IndicatorItemCaption(f), k.caption) << k.name;
    // The way back from caption to name must drop the padding, also for a 15-byte name with a
    // single blank and for an empty description.
    EXPECT_EQ(IndicatorNameOfCaption(k.caption), k.name);
  }
}

TEST_F(ChartMenusTest, ExRightsReloadsOnlyWhenTheModeChanges) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  struct Step {
    TMenuItem *TTechForm::*item;
    int mode;
    bool reloads;
  };
  const Step steps[] = {{&TTechForm::N27, kExRightsForward, true},  {&TTechForm::N27, kExRightsForward, false},
                        {&TTechForm::N28, kExRightsBackward, true}, {&TTechForm::N25, kExRightsNone, true},
                        {&TTechForm::N25, kExRightsNone, false}};
  // The source grows at each step whether or not the chart reloads: it has 41, 42, 43, 44 and 45
  // bars, while the chart should show 41, 41, 43, 44 and 44.
  int bars = 40;
  for (const Step &s : steps) {
    // A longer series each time: only a reload takes it.
    const uint32_t before = chart->chart.BarCount;
    data.series[Key(kMain)] = DayBars(PackTime(2024, 1, 1), ++bars, 5400, 30);
    (chart->*s.item)->Click();
    EXPECT_EQ(chart->chart.ExRightsMode, s.mode);
    EXPECT_EQ(chart->MarkedExRightsMode(), s.mode);
    EXPECT_EQ(chart->chart.BarCount, s.reloads ? static_cast<uint32_t>(bars) : before) << s.mode;
  }
}

TEST_F(ChartMenusTest, OverlayAxisSwitchesFromTheOtherModeOnlyAndNeverTouchesASpread) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  TTechChart &c = chart->chart;
  c.AddOverlay(kOther, true, false);
  c.AddOverlay(kThird, true, false);
  ASSERT_EQ(c.OverlayCount(), 2);
  struct Step {
    TMenuItem *TTechForm::*item;
    BYTE mode;
  };
  // Both overlays start relative, mode 1. The first step therefore asks for the mode already set,
  // the second changes it, the third repeats it and the last goes back.
  const Step steps[] = {{&TTechForm::R1, 1}, {&TTechForm::R2, 0}, {&TTechForm::R2, 0}, {&TTechForm::R1, 1}};
  for (const Step &s : steps) {
    (chart->*s.item)->Click();
    // The mode is common to all overlays, so one click has to reach the whole list.
    for (COverlappedStock *o = c.Overlays; o != nullptr; o = o->next) EXPECT_EQ(o->mode, s.mode);
  }
  c.ClearOverlays();
  c.SetSpreadPartner(kOther, 3, kSpreadRatio, false);
  ASSERT_TRUE(c.SpreadMode());
  chart->R1->Click();
  chart->R2->Click();
  // In spread mode the same field holds the kind of spread. An axis item writing its 0 or 1 there
  // would turn the ratio into something else.
  EXPECT_EQ(c.Overlays->mode, kSpreadRatio);
}

TEST_F(ChartMenusTest, ScaleAndDrawingToolItemsReachTheFrame) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  struct Case {
    TMenuItem *TTechForm::*item;
    int mode;
  };
  for (const Case &k : {Case{&TTechForm::P1, 1}, Case{&TTechForm::L1, 2}, Case{&TTechForm::V1, 0}}) {
    // The trace is emptied before each click, so the exact comparison below also catches a second
    // or unrelated call to the frame.
    FrameTrace().clear();
    (chart->*k.item)->Click();
    EXPECT_TRUE((chart->*k.item)->Checked);
    EXPECT_EQ(chart->V1->Checked, k.mode == 0);
    EXPECT_EQ(chart->P1->Checked, k.mode == 1);
    EXPECT_EQ(FrameTrace(), std::vector<std::string>{"MarkValueAxis " + std::to_string(k.mode)});
  }
  FrameTrace().clear();
  chart->NLine->Click();
  EXPECT_EQ(FrameTrace(), std::vector<std::string>{"ToggleLineButton"});
}

TEST_F(ChartMenusTest, ASpreadAnalysisPutsTheChartAndTheFrameOnTheValueScale) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  // The chart is put on the percent scale first; otherwise the value scale found at the end would
  // prove nothing.
  chart->P1->Click();
  ASSERT_TRUE(chart->P1->Checked);
  FrameTrace().clear();
  // "套利分析" with the picker: the difference of the closes.
  driver_.AnswerNextModal([&] {
    ASSERT_NE(ActiveStockPicker, nullptr);
    // Button 5 picks the close and button 6 the difference.
    for (int r : {5, 6}) ActiveStockPicker->RadioButton[r]->SetChecked(true);
    ActiveStockPicker->TakeInstrument(kOther);
  });
  // The click opens the modal picker, so the answer had to be queued beforehand.
  chart->N20->Click();
  driver_.Pump();
  ASSERT_TRUE(chart->chart.SpreadMode());
  EXPECT_TRUE(chart->V1->Checked);
  EXPECT_FALSE(chart->P1->Checked);
  const std::vector<std::string> &trace = FrameTrace();
  // The trace is searched, not compared whole, because starting a spread may call the frame for
  // other things too.
  EXPECT_NE(std::find(trace.begin(), trace.end(), "MarkValueAxis 0"), trace.end()) << "the frame's scale item too";
}

TEST_F(ChartMenusTest, SubscriptionsStayWithin256EachOnceWithRights) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  chart->chart.AddOverlay(kOther, true, false);
  chart->chart.AddOverlay(kThird, true, false);
  auto ms = [](const STKPTR &s) { return STKMS{s.market, s.index}; };
  struct Case {
    const char *what;
    int filler;                     // distinct elements of another market first
    std::vector<STKMS> given;       // then these
    int refused;                    // a market without rights
    std::vector<STKMS> added;       // what the chart appends
  };
  // The chart's own instrument comes first and the overlays follow in their order. With 255 places
  // taken only the main instrument still fits. Entries already in the list are skipped wherever
  // they stand.
  const Case cases[] = {
      {"empty list", 0, {}, -1, {ms(kMain), ms(kOther), ms(kThird)}},
      {"already listed", 0, {ms(kOther), ms(kMain)}, -1, {ms(kThird)}},
      {"no right for market 4", 0, {}, 4, {ms(kMain), ms(kOther)}},
      {"one place left", 255, {}, -1, {ms(kMain)}},
      {"full", 256, {}, -1, {}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    data.refusedMarket = k.refused;
    EArray<STKMS> list;
    // Market 9 is used by none of the chart's instruments, so the fillers take up places without
    // ever counting as already listed.
    for (int i = 0; i < k.filler; ++i) list.Add(STKMS{9, static_cast<WORD>(i)});
    for (const STKMS &e : k.given) list.Add(e);
    const int32_t before = list.GetSize();
    chart->CollectSubscriptions(&list);
    // The sizes must agree before the loop below reads that many elements from the list.
    ASSERT_EQ(list.GetSize() - before, static_cast<int32_t>(k.added.size()));
    for (size_t i = 0; i < k.added.size(); ++i) {
      EXPECT_EQ(std::memcmp(&list.GetItems()[before + i], &k.added[i], sizeof(STKMS)), 0) << i;
    }
    EXPECT_LE(list.GetSize(), 256);
  }
}

TEST_F(ChartMenusTest, BarTableListsTheBarsInTheirColours) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  // Every entry gets a colour of its own, so a cell painted from the wrong entry cannot pass by
  // chance. COLORREF keeps red in the low byte: entry 20, for a rise, is red and entry 18, for a
  // fall, is green.
  const struct {
    int entry;
    COLORREF colour;
  } scheme[] = {{63, 0x604020}, {33, 0x303030}, {62, 0x202020}, {16, 0x101010}, {21, 0x00FFFF},
                {30, 0xC0C0C0}, {18, 0x00FF00}, {19, 0xFFFFFF}, {20, 0x0000FF}};
  for (const auto &e : scheme) ColorTable[e.entry] = e.colour;
  chart->N5->Click();  // the table stands in place of chart and information panel
  ASSERT_FALSE(chart->Panel1->Visible());
  // Recording has to be on before the table is painted, as the checks below read the recorded
  // texts. It is switched off again at the end.
  platform::RecordDrawnTexts(true);
  TDrawGrid *grid = chart->DrawGrid1;
  const TTechChart &c = chart->chart;
  ASSERT_GT(c.BarCount, 3u);
  // Four rows more than the series has, the first data row current.
  grid->SetRowCount(static_cast<int>(c.BarCount) + 5);
  grid->SetVisible(true);
  grid->SetRow(1);
  chart->TechFormResize(chart);  // the command strip gives way to the table
  grid->Invalidate();
  driver_.Pump();
  SavePng(chart, "chart_bar_table.png");

  const std::vector<platform::DrawnText> texts = driver_.DrawnTexts(grid);
  // Returns the first recorded text lying wholly inside the cell, with one pixel of tolerance at
  // the right edge, or null when the cell has none.
  auto textIn = [&](int col, int row) -> const platform::DrawnText * {
    const RECT cell = grid->CellRect(col, row);
    for (const platform::DrawnText &t : texts) {
      if (t.rect.left >= cell.left && t.rect.right <= cell.right + 1 && t.rect.top >= cell.top &&
          t.rect.bottom <= cell.bottom) {
        return &t;
      }
    }
    return nullptr;
  };
  // Headers (a market of kind 2 lists open interest).
  const char *headers[7] = {"时间", "开", "高", "低", "收", "成交量", "持仓量"};
  for (int col = 0; col < 7; ++col) {
    const platform::DrawnText *t = textIn(col, 0);
    ASSERT_NE(t, nullptr) << col;
    EXPECT_EQ(t->text, headers[col]);
    EXPECT_EQ(t->color, ColorTable[21]);
  }
  // Rows: time, prices against the previous close, volume.
  struct Cell {
    int col, row;
    std::string text;
    COLORREF colour;
  };
  // Row r shows b[r - 1] and is coloured against the close of b[r - 2]. Row 1 has no bar before it
  // and takes the colour for unchanged, entry 19.
  const BarRecord *b = c.Bars;
  // Prices are whole hundredths: 5400 gives "54.00" followed by three blanks, left-aligned in
  // eight places. Volumes are right-aligned instead.
  auto price = [](DWORD v) {
    char s[32];
    std::snprintf(s, sizeof s, "%-8.2f", v / 100.0);
    return std::string(s);
  };
  auto against = [](DWORD v, DWORD ref) { return ColorTable[v > ref ? 20 : v < ref ? 18 : 19]; };
  const Cell cells[] = {
      {0, 1, "2024-01-01", ColorTable[30]},
      {1, 1, price(b[0].open), ColorTable[19]},
      {4, 1, price(b[0].close), ColorTable[19]},
      {2, 2, price(b[1].high), against(b[1].high, b[0].close)},
      {3, 2, price(b[1].low), against(b[1].low, b[0].close)},
      {4, 3, price(b[2].close), against(b[2].close, b[1].close)},
      {5, 2, "     101", ColorTable[30]},
      {6, 2, "    1000", ColorTable[30]},
  };
  for (const Cell &k : cells) {
    const platform::DrawnText *t = textIn(k.col, k.row);
    ASSERT_NE(t, nullptr) << k.col << "," << k.row;
    EXPECT_EQ(t->text, k.text) << k.col << "," << k.row;
    EXPECT_EQ(t->color, k.colour) << k.col << "," << k.row;
  }
  // Row backgrounds: header, current, even, odd.
  const struct {
    int row;
    COLORREF colour;
  } backs[] = {{0, ColorTable[33]}, {1, ColorTable[63]}, {2, ColorTable[62]}, {3, ColorTable[16]}};
  for (const auto &k : backs) {
    const RECT cell = grid->CellRect(3, k.row);
    // The pixel is taken just inside the cell's top left corner to read the background.
    EXPECT_EQ(static_cast<COLORREF>(driver_.PixelAt(grid, POINT{cell.left + 2, cell.top + 1})), k.colour) << k.row;
  }
  // Rows past the series stay empty.
  char text[64];
  int colour = 0;
  // Row 0 is the header, so row BarCount is the last bar and the row after it is the first to be
  // refused.
  EXPECT_TRUE(chart->BarCellText(4, static_cast<int>(c.BarCount), text, sizeof text, &colour));
  EXPECT_FALSE(chart->BarCellText(4, static_cast<int>(c.BarCount) + 1, text, sizeof text, &colour));
  // Scrolls the last three rows into view. The very last is row BarCount + 4, well past the
  // series, and nothing may be drawn at its height.
  grid->SetTopRow(grid->RowCount() - 3);
  driver_.Pump();
  const std::vector<platform::DrawnText> bottom = driver_.DrawnTexts(grid);
  const RECT past = grid->CellRect(4, grid->RowCount() - 1);
  for (const platform::DrawnText &t : bottom) {
    EXPECT_FALSE(t.rect.top >= past.top && t.rect.bottom <= past.bottom) << t.text;
  }
  // A market of kind 1: amounts in ten thousands under "成交额".
  data.marketKinds[kMain.market] = 1;
  EXPECT_STREQ(chart->BarTableHeader(6), "成交额");
  // The cell text is asked for directly, so the change of market kind needs no repaint. The result
  // 0.10 stands for an amount of about 1000.
  ASSERT_TRUE(chart->BarCellText(6, 1, text, sizeof text, &colour));
  EXPECT_STREQ(text, "    0.10");
  platform::RecordDrawnTexts(false);
}

TEST_F(ChartMenusTest, RightClickOnTheBarTableOpensTheContextMenu) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  chart->DrawGrid1->SetRowCount(static_cast<int>(chart->chart.BarCount) + 1);
  chart->DrawGrid1->SetVisible(true);
  driver_.Pump();
  platform::PopupMenuScript::ChooseNothing();
  // Shown menus accumulate, so the count is compared with the one taken before the click.
  const size_t before = platform::PopupMenuScript::Shown().size();
  driver_.RightClick(chart->DrawGrid1, POINT{30, 30});
  const std::vector<platform::ShownPopupMenu> shown = platform::PopupMenuScript::Shown();
  ASSERT_EQ(shown.size(), before + 1);
  // In bar-table mode the analysis and layout items are left out.
  for (const platform::ShownMenuItem &item : shown.back().items) {
    // Any result but 0 passes, including not found: the title must not begin the item's text.
    EXPECT_NE(platform::PlainMenuText(item.text).rfind("技术分析", 0), 0u) << item.text;
    EXPECT_NE(platform::PlainMenuText(item.text).rfind("视图组合", 0), 0u) << item.text;
  }
}

TEST_F(ChartMenusTest, OverlayAndSpreadThroughThePickerOnlyWhileNoneIsOpen) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  TTechChart &c = chart->chart;
  // The picker's radio buttons: axis 0 absolute, 1 relative; data item 2..5 open, high,
  // low, close; type 6..8 difference, ratio, both.
  struct Case {
    const char *what;
    TMenuItem *TTechForm::*item;
    std::vector<int> radios;
    bool spread;
    BYTE mode;
    int32_t priceField;
  };
  // The price field is the data button less 2: button 2 gives 0 for the open, 3 gives 1 for the
  // high and 5 gives 3 for the close. The field is compared for spreads alone, so the 0 in the
  // overlay rows is not checked.
  const Case cases[] = {
      {"relative overlay", &TTechForm::N29, {1}, false, 1, 0},
      {"absolute overlay", &TTechForm::N29, {0}, false, 0, 0},
      {"ratio of opens", &TTechForm::N20, {2, 7}, true, kSpreadRatio, 0},
      {"difference of closes", &TTechForm::N20, {5, 6}, true, kSpreadDifference, 3},
      {"both of highs", &TTechForm::N20, {3, 8}, true, kSpreadBoth, 1},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    // Each case begins without overlays, so the head of the list afterwards is the one this case
    // added.
    c.ClearOverlays();
    driver_.AnswerNextModal([&] {
      ASSERT_NE(ActiveStockPicker, nullptr);
      for (int r : k.radios) ActiveStockPicker->RadioButton[r]->SetChecked(true);
      ActiveStockPicker->TakeInstrument(kOther);
    });
    (chart->*k.item)->Click();
    driver_.Pump();
    // The picker must have withdrawn its global pointer on closing, or the next case would find
    // one open and do nothing.
    EXPECT_EQ(ActiveStockPicker, nullptr);
    ASSERT_NE(c.Overlays, nullptr);
    EXPECT_TRUE(c.Overlays->stkptr.SameAs(kOther));
    EXPECT_EQ(c.SpreadMode(), k.spread);
    EXPECT_EQ(c.Overlays->mode, k.mode);
    if (k.spread) EXPECT_EQ(c.Overlays->priceField, k.priceField);
  }
  // Another picker open anywhere: nothing opens.
  c.ClearOverlays();
  // A picker made by hand and entered in the global pointer stands for one opened elsewhere. No
  // modal answer is queued, as neither click may open a dialog.
  TSelStockDlg *open = new TSelStockDlg(Application, kStockPickerPlain, 0);
  ActiveStockPicker = open;
  chart->N29->Click();
  chart->N20->Click();
  // The test set the pointer itself, so it takes it back before deleting the dialog it refers to.
  ActiveStockPicker = nullptr;
  delete open;
  EXPECT_EQ(c.Overlays, nullptr);
}

TEST_F(ChartMenusTest, InfoPanelSwitchLaysTheChartOutForItsWidth) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  const TTechChart &c = chart->chart;
  // Each click toggles the information panel, so two rounds cover it both shown and hidden,
  // whichever state comes first.
  for (int round = 0; round < 2; ++round) {
    chart->N5->Click();
    driver_.Pump();
    const bool shown = chart->Panel1->Visible();
    EXPECT_EQ(chart->N5->Checked, shown);
    // A visible panel takes its width from the client area; a hidden one keeps its width but must
    // not be subtracted.
    const int width = chart->ClientWidth() - (shown ? chart->Panel1->Width() : 0);
    EXPECT_EQ(c.ChartRect.right - c.ChartRect.left, width) << shown;
    for (uint32_t p = 0; p < chart->attributes.paneCount; ++p) {
      EXPECT_EQ(c.PaneRects[p].left, c.ChartRect.left);
      EXPECT_EQ(c.PaneRects[p].right, c.ChartRect.right);
    }
    // The buffer reaches from 0 to the chart's right edge, so it is compared with that coordinate
    // and not with the chart's width.
    EXPECT_EQ(chart->BackBuffer.width, c.ChartRect.right);
    EXPECT_EQ(chart->Panel2->Left(), c.ChartRect.left + 1);
  }
}
