/*
 * Runs the function picker of the formula editor: choosing a category refills the function list,
 * and choosing a function looks up its row and shows its help. Data flows one way, from category
 * to list to the current item to chosen_, which the caller reads after the dialog closes. The
 * remembered category_ and item_ let repeated clicks do nothing, so FillList must reset item_
 * whenever it replaces the list.
 */
#include "formulaui/TIndexFunctionDlg.h"

#include <cstring>

#include "formulaui/FormulaUiText.h"
#include "formulaui/NrPickerFunctions.h"

using formulaui::MakeControl;

namespace {

constexpr int kCategoryCount = 11;

// The Windows line breaks a memo shows for the table's "\n".
std::string HelpForMemo(const char *help) {
  std::string out;
  for (const char *p = help; *p; ++p) {
    if (*p == '\n') out += "\r\n";
    else out += *p;
  }
  return out;
}

}  // namespace

std::string FunctionListItem(const BuiltinFunction &row) {
  // strnlen bounds the read, so a name that fills its whole array without a terminating zero is
  // still taken correctly.
  std::string text(row.name, strnlen(row.name, sizeof(row.name)));
  // A two-letter name gets 14 blanks; ShowHelp relies on this blank to find where the name ends.
  if (text.size() < 16) text.append(16 - text.size(), ' ');
  const char *help = row.help;
  text.append(help, strcspn(help, "\n"));
  return formulaui::CutGbk(text, 47);
}

TIndexFunctionDlg::TIndexFunctionDlg(TComponent *AOwner) : TForm(AOwner) {
  SetName("IndexFunctionDlg");
  SetCaption("指标函数");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(437);
  SetClientHeight(357);

  Label1 = MakeControl<TLabel>(this, this, "Label1", 8, 8, 80, 14);
  Label1->SetCaption("函数类型:");
  Label2 = MakeControl<TLabel>(this, this, "Label2", 112, 8, 80, 14);
  Label2->SetCaption("函数列表:");
  ListBox1 = MakeControl<TFormulaListBox>(this, this, "ListBox1", 8, 26, 96, 190);
  ListBox2 = MakeControl<TFormulaListBox>(this, this, "ListBox2", 112, 26, 317, 190);
  ListBox2->SetSorted(true);
  Memo1 = MakeControl<TXPMemo>(this, this, "Memo1", 8, 224, 421, 92);
  Memo1->SetReadOnly(true);
  Memo1->SetScrollBars(ssVertical);
  Button1 = MakeControl<TXPButton>(this, this, "Button1", 274, 324, 75, 25);
  Button1->SetCaption("确定");
  Button2 = MakeControl<TXPButton>(this, this, "Button2", 354, 324, 75, 25);
  Button2->SetCaption("取消");
  formulaui::SetOkCancel(Button1, Button2);

  for (int c = 0; c < kCategoryCount; ++c) ListBox1->Items()->Add(BuiltinCategoryName(c));
  ListBox1->OnClick = Method(this, &TIndexFunctionDlg::ListBox1Click);
  ListBox2->OnClick = Method(this, &TIndexFunctionDlg::ListBox2Click);

  ListBox1->SetItemIndex(0);
  // category_ starts at -1, so this first call is not skipped as a repeat.
  FillList(0);
}

void TIndexFunctionDlg::FillList(int category) {
  if (category == category_) return;
  category_ = category;
  ListBox2->Items()->BeginUpdate();
  ListBox2->Clear();
  // Reset before filling, so a category without rows leaves Chosen() zeroed instead of keeping the
  // previous function.
  chosen_ = BuiltinFunction{};
  item_ = -1;
  Memo1->Clear();
  BuiltinFunction row;
  for (int i = 0; GetBuiltinFunction(i, &row); ++i) {
    if (category == 0 || row.category == category) ListBox2->Items()->Add(FunctionListItem(row));
  }
  for (int i = 0; i < formulaui::PickerFunctionCount(); ++i) {
    const BuiltinFunction &r = formulaui::PickerFunctionRow(i);
    if (category == 0 || r.category == category) ListBox2->Items()->Add(FunctionListItem(r));
  }
  ListBox2->Items()->EndUpdate();
  if (ListBox2->Count() > 0) {
    ListBox2->SetItemIndex(0);
    ShowHelp();
  }
}

void TIndexFunctionDlg::ShowHelp() {
  const int index = ListBox2->ItemIndex();
  if (index == item_) return;
  item_ = index;
  chosen_ = BuiltinFunction{};
  Memo1->Clear();
  if (index < 0) return;
  // The list is sorted, so an item's index says nothing about its table row; the row is found
  // again by the name at the start of the text.
  const std::string text = ListBox2->Items()->Strings(index);
  std::string name = text.substr(0, 15);
  // Without a blank in the 15 characters, find returns npos and substr keeps them all.
  name = name.substr(0, name.find(' '));
  BuiltinFunction row;
  // The built-in table is asked first; the picker's own rows are searched when it has no such
  // name.
  if (FindBuiltinFunction(name.c_str(), &row) || formulaui::FindPickerFunction(name.c_str(), &row)) {
    chosen_ = row;
    Memo1->SetText(HelpForMemo(row.help));
  }
}

void TIndexFunctionDlg::ListBox1Click(TObject *) {
  const int index = ListBox1->ItemIndex();
  if (index >= 0 && index < kCategoryCount) FillList(index);
}

void TIndexFunctionDlg::ListBox2Click(TObject *) { ShowHelp(); }
