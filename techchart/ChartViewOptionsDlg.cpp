// The options dialog for one technical chart: the chart page of TQuoteOptionDlg without
// the defaults of new views, filled from the chart's options and read back after "确定".
#include <string>

#include "techchart/ChartViewOptions.h"
#include "techchart/TQuoteOptionDlg.h"

bool ShowChartViewOptions(TCustomForm *owner, ChartViewOptions *options) {
  if (options == nullptr) return false;
  auto *dialog = new TQuoteOptionDlg(owner);
  dialog->SetInstrument(options->stk);
  dialog->ShowOnlyPage(dialog->Panel1);
  // What a single chart does not set: the trend group, the default period, the default
  // indicators, the bar width, hollow bars and smoothing.
  for (TControl *c : std::initializer_list<TControl *>{
           dialog->GroupBox1, dialog->Label5, dialog->XPComboBox1, dialog->Label3, dialog->Label4, dialog->XPEdit1,
           dialog->XPEdit2, dialog->Label6, dialog->XPComboBox2, dialog->XPCheckBox10, dialog->XPCheckBox11}) {
    c->SetVisible(false);
  }
  // The K-line group keeps its one row of boxes and takes the trend group's place; the
  // page, the buttons and the dialog close up by what was taken away.
  const int freed = dialog->GroupBox2->Top() + dialog->GroupBox2->Height() - (dialog->GroupBox1->Top() + 42);
  dialog->GroupBox2->SetBounds(dialog->GroupBox2->Left(), dialog->GroupBox1->Top(), dialog->GroupBox2->Width(), 42);
  dialog->Panel1->SetHeight(dialog->Panel1->Height() - freed);
  for (TControl *c : std::initializer_list<TControl *>{dialog->XPButton1, dialog->XPButton2, dialog->XPCheckBox12,
                                                      dialog->XPButton5, dialog->XPButton6}) {
    c->SetTop(c->Top() - freed);
  }
  dialog->SetClientHeight(dialog->ClientHeight() - freed);
  dialog->XPCheckBox1->SetChecked(options->infoVisible);
  dialog->XPCheckBox2->SetChecked(options->infoLeft);
  dialog->XPCheckBox7->SetChecked(options->todayMinOnly);
  dialog->XPCheckBox8->SetChecked(options->noAxis);
  dialog->XPCheckBox9->SetChecked(options->axisRight);
  dialog->XPCheckBox3->SetChecked(options->tickBottomUp);
  dialog->XPCheckBox4->SetChecked(options->enterCycles);
  // The chart's items ticked in their order, then the other known codes.
  std::string items;
  for (uint8_t code : options->items) {
    if (code == 0) break;
    if (!items.empty()) items += ",";
    items += std::to_string(code);
  }
  dialog->FillDetailItems(items.c_str());
  if (options->itemsDisabled) {
    for (TControl *c : std::initializer_list<TControl *>{dialog->Label2, dialog->XPCheckListBox1, dialog->XPButton3,
                                                         dialog->XPButton4}) {
      c->SetEnabled(false);
    }
  }
  const bool ok = dialog->ShowModal() == mrOk;
  if (ok) {
    options->infoVisible = dialog->XPCheckBox1->Checked();
    options->infoLeft = dialog->XPCheckBox2->Checked();
    options->todayMinOnly = dialog->XPCheckBox7->Checked();
    options->noAxis = dialog->XPCheckBox8->Checked();
    options->axisRight = dialog->XPCheckBox9->Checked();
    options->tickBottomUp = dialog->XPCheckBox3->Checked();
    options->enterCycles = dialog->XPCheckBox4->Checked();
    int n = 0;
    for (int i = 0; i < dialog->XPCheckListBox1->Items()->Count() && n < 26; ++i) {
      if (dialog->XPCheckListBox1->Checked(i)) options->items[n++] = static_cast<uint8_t>(dialog->DetailCode(i));
    }
    for (; n < 26; ++n) options->items[n] = 0;
  }
  delete dialog;
  return ok;
}
