// The function picker: categories, the two tables listed together and sorted, item texts
// cut without splitting a character, the help shown, and the row handed back after OK.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "forms/FormsDriver.h"
#include "formulaui/NrPickerFunctions.h"
#include "formulaui/NrTemplateKeys.h"
#include "formulaui/TIndexFunctionDlg.h"
#include "formulaui/tests/FormulaUiTestSupport.h"
#include "platform/Gbk.h"

using namespace formulaui_test;

namespace {

// The tests call Open() before either helper, since both reach the controls through dlg.
class Picker : public DialogTest<TIndexFunctionDlg> {
 protected:
  std::vector<std::string> Items() {
    std::vector<std::string> out;
    for (int i = 0; i < dlg->ListBox2->Count(); ++i) out.push_back(dlg->ListBox2->Items()->Strings(i));
    return out;
  }
  void ChooseCategory(int c) {
    dlg->ListBox1->SetItemIndex(c);
    dlg->ListBox1Click(dlg->ListBox1);
  }
};

TEST_F(Picker, TheOwnTableHasTheDrawingRowsThenTheOperators) {
  // 28 drawing rows at 0 to 27 and 15 operators at 28 to 42 make 43; the ASSERT ends the test
  // before the loop can ask for a row past a shorter table.
  ASSERT_EQ(formulaui::PickerFunctionCount(), 43);
  for (int i = 0; i < 43; ++i) {
    const BuiltinFunction &row = formulaui::PickerFunctionRow(i);
    EXPECT_EQ(row.category, i < 28 ? kCategoryDrawing : kCategoryOperator) << row.name;
    EXPECT_EQ(row.minArgs, row.maxArgs) << row.name;
    EXPECT_EQ(row.entry, nullptr);
    // Drawing rows carry four help lines, operators two.
    const std::string help = row.help;
    // Three line breaks make four lines: the last one has no break after it.
    EXPECT_EQ(std::count(help.begin(), help.end(), '\n'), i < 28 ? 3 : 1) << row.name;
    EXPECT_LT(help.size(), 256u);
  }
  BuiltinFunction row;
  ASSERT_TRUE(formulaui::FindPickerFunction("polyline", &row));
  EXPECT_EQ(row.flags, 2u);
  EXPECT_EQ(row.maxArgs, 2u);
}

TEST_F(Picker, OperatorsAllAndRepeatedCategories) {
  Open();
  EXPECT_EQ(dlg->ListBox1->Count(), 11);
  EXPECT_EQ(dlg->ListBox1->Items()->Strings(9), "运算符");

  // "全部": both tables, sorted, the first item chosen and its help shown.
  const std::vector<std::string> all = Items();
  // A plain sum: a name present in both tables would be listed twice, not merged.
  EXPECT_EQ(static_cast<int>(all.size()), BuiltinFunctionCount() + 43);
  // std::string compares bytes, so this is byte order and not a dictionary order.
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
  EXPECT_EQ(dlg->ListBox2->ItemIndex(), 0);
  EXPECT_NE(dlg->Chosen().name[0], 0);
  EXPECT_FALSE(dlg->Memo1->GetText().empty());

  int builtinOperators = 0;
  BuiltinFunction row;
  // GetBuiltinFunction returns false past the last row, which ends the count.
  for (int i = 0; GetBuiltinFunction(i, &row); ++i) builtinOperators += row.category == kCategoryOperator;
  ChooseCategory(9);
  EXPECT_EQ(static_cast<int>(Items().size()), 15 + builtinOperators);

  // Choosing the same category again keeps the list and its selection.
  dlg->ListBox2->SetItemIndex(3);
  dlg->ListBox2Click(dlg->ListBox2);
  const std::string chosen = dlg->Chosen().name;
  ChooseCategory(9);
  // Index 3 tells a kept list from a refilled one that went back to its first item.
  EXPECT_EQ(dlg->ListBox2->ItemIndex(), 3);
  EXPECT_EQ(std::string(dlg->Chosen().name), chosen);

  ChooseCategory(4);
  for (const std::string &item : Items()) EXPECT_LE(item.size(), 47u);
  driver_.Pump();
  driver_.SavePng(dlg, PngPath("formulaui_picker.png"));
  EXPECT_TRUE(driver_.FindText(dlg, "函数类型:").has_value());
}

TEST_F(Picker, ItemsAreCutWithoutSplittingACharacterAndHelpIsShown) {
  // PRECIS' first help line is long and Chinese: the cut stays on a character boundary.
  BuiltinFunction precis;
  ASSERT_TRUE(formulaui::FindPickerFunction("PRECIS", &precis));
  const std::string item = FunctionListItem(precis);
  EXPECT_LE(item.size(), 47u);
  EXPECT_EQ(item.substr(0, 16), "PRECIS          ");
  // The safe length equals the full length only when no half character is left at the end.
  EXPECT_EQ(platform::GbkSafeLength(item, item.size()), item.size());

  Open();
  ChooseCategory(4);
  const std::vector<std::string> items = Items();
  // rfind from position 0 tests the start of the text only; the space after the name keeps out
  // longer names that begin with DRAWTEXT.
  const auto at = std::find_if(items.begin(), items.end(), [](const std::string &s) { return s.rfind("DRAWTEXT ", 0) == 0; });
  ASSERT_NE(at, items.end());
  dlg->ListBox2->SetItemIndex(static_cast<int>(at - items.begin()));
  dlg->ListBox2Click(dlg->ListBox2);
  EXPECT_STREQ(dlg->Chosen().name, "DRAWTEXT");
  // Five characters of two bytes each in GBK and the two bytes of the line end make 12.
  EXPECT_EQ(dlg->Memo1->GetText().substr(0, 12), "输出文字。\r\n");
}

TEST_F(Picker, OkWithoutAnItemGivesAnEmptyRow) {
  Open();
  // -1 means nothing is selected; the click handler then has to clear the row and the help left
  // from the first item.
  dlg->ListBox2->SetItemIndex(-1);
  dlg->ListBox2Click(dlg->ListBox2);
  EXPECT_EQ(dlg->Chosen().name[0], 0);
  EXPECT_TRUE(dlg->Memo1->GetText().empty());
  dlg->Hide();
  // Queued before ShowModal, which does not return until the dialog is closed, so the click has to
  // come from this callback.
  driver_.AnswerNextModal([&] { driver_.Click(dlg->Button1); });
  EXPECT_EQ(dlg->ShowModal(), mrOk);
  EXPECT_EQ(dlg->Chosen().name[0], 0);
  EXPECT_EQ(formulaui::FunctionTemplate(dlg->Chosen()), "");
}

}  // namespace
