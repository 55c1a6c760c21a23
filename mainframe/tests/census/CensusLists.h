// The census's two lists. A control found with nothing behind it is named here by its form
// and control (as the census prints them) or the test fails.
#pragma once

#include <vector>

#include "mainframe/tests/census/Census.h"

namespace census {

// Boxes whose state is read later (a box of a dialog read when the dialog is confirmed, a
// box of a form read when its command runs): nothing happens when they are clicked, by
// design. Each with what reads it.
inline const Explained kDoNothing[] = {
    // The trading panel on the frame.
    {"MFrame", "XPCheckBox1", "保存客户号: read by 登录, which keeps or clears the customer number"},
    {"MFrame", "XPCheckBox3", "并重新委托 of the condition form: read into the order when it is placed"},
    // The trade parameter dialog: every flag is taken over by 确定.
    {"OptionDlg", "XPCheckBox2", "taken over by 确定"},
    {"OptionDlg", "XPCheckBox3", "taken over by 确定"},
    {"OptionDlg", "XPCheckBox5", "taken over by 确定"},
    {"OptionDlg", "XPCheckBox6", "taken over by 确定"},
    {"OptionDlg", "XPCheckBox7", "taken over by 确定"},
    {"OptionDlg", "XPCheckBox8", "taken over by 确定"},
    {"OptionDlg", "XPCheckBox9", "taken over by 确定"},
    {"OptionDlg", "XPCheckBox11", "taken over by 确定"},
    {"OptionDlg", "XPCheckBox12", "taken over by 确定"},
    {"OptionDlg", "XPCheckBox13", "taken over by 确定"},
    {"OptionDlg", "XPCheckBox14", "taken over by 确定"},
    {"OptionDlg", "XPCheckBox18", "taken over by 确定"},
    {"OptionDlg", "XPCheckBox19", "taken over by 确定"},
    {"OptionDlg", "XPCheckBox20", "taken over by 确定"},
    {"OptionDlg", "XPCheckBox23", "taken over by 确定"},
    {"OptionDlg", "XPCheckBox24", "taken over by 确定"},
    {"OptionDlg", "XPCheckBoxAutopending3", "taken over by 确定"},
    // The display-options dialog: its callers read the boxes after OK.
    {"QuoteOptionDlg", "XPCheckBox1", "read by the caller after OK"},
    {"QuoteOptionDlg", "XPCheckBox2", "read by the caller after OK"},
    {"QuoteOptionDlg", "XPCheckBox3", "read by the caller after OK"},
    {"QuoteOptionDlg", "XPCheckBox4", "read by the caller after OK"},
    {"QuoteOptionDlg", "XPCheckBox5", "read by the caller after OK"},
    {"QuoteOptionDlg", "XPCheckBox6", "read by the caller after OK"},
    {"QuoteOptionDlg", "XPCheckBox7", "read by the caller after OK"},
    {"QuoteOptionDlg", "XPCheckBox8", "read by the caller after OK"},
    {"QuoteOptionDlg", "XPCheckBox9", "read by the caller after OK"},
    {"QuoteOptionDlg", "XPCheckBox10", "read by the caller after OK"},
    {"QuoteOptionDlg", "XPCheckBox11", "read by the caller after OK"},
    {"QuoteOptionDlg", "XPCheckBox12", "将以上设置保存为默认参数: read by the dialog's OK"},
    // The instrument picker: the chart reads the axis, price and spread kind after OK.
    {"SelStockDlg", "RadioButton1", "read by the chart after OK"},
    {"SelStockDlg", "RadioButton2", "read by the chart after OK"},
    {"SelStockDlg", "RadioButton3", "read by the chart after OK"},
    {"SelStockDlg", "RadioButton4", "read by the chart after OK"},
    {"SelStockDlg", "RadioButton5", "read by the chart after OK"},
    {"SelStockDlg", "RadioButton6", "read by the chart after OK"},
    {"SelStockDlg", "RadioButton7", "read by the chart after OK"},
    {"SelStockDlg", "RadioButton8", "read by the chart after OK"},
    {"SelStockDlg", "RadioButton9", "read by the chart after OK"},
    // The indicator parameter dialog.
    {"IndexParamDlg", "CheckBox1", "应用到所有周期: read by the chart after OK (the values saved for every period)"},
};

// Pending, being built: controls with nothing behind them yet whose handlers are being
// built where they live. Taken off as they land.
inline const std::vector<Explained> kPending{};

}  // namespace census
