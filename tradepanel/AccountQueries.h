// The queries page of the trading panel (XPTabControl2): funds, the settlement statement
// (day or month), position detail, past trades, trade statistics and money movements share
// the input panel Panel17 with its date fields, "查询", "打印" and "监控中心结算单", the
// status line Label22 and the result memo XPMemo3; "修改密码" shows Panel15. Queries go to
// the plug-in; its answers are loaded into XPMemo3 by the trading engine. Two queries from
// this page are at least the panel's query interval apart.
//
// GUI thread only.
#pragma once

#include <functional>
#include <string>

#include "controls/TXPButton.h"
#include "controls/TXPComboBox.h"
#include "controls/TXPEdit.h"
#include "controls/TXPMemo.h"
#include "controls/TXPRadioButton.h"
#include "controls/TXPTabControl.h"
#include "forms/Dialogs.h"
#include "forms/Forms.h"

class TTradePanel;

namespace accountqueries {

// A yyyymmdd date n calendar days before the given one ("%u%02u%02u"); the text itself
// when it is no date.
std::string DaysBefore(const std::string &yyyymmdd, int days);
// A date text as the number it is compared as (0 for a text without digits).
unsigned long DateNumber(const std::string &text);
// The text cut into pieces that each measure at most width (by measure), never cutting a
// GBK character; an empty text is one empty piece.
std::vector<std::string> WrapText(const std::string &text, int width, const std::function<int(const std::string &)> &measure);

}  // namespace accountqueries

class TAccountQueries {
 public:
  explicit TAccountQueries(TTradePanel &panel);

  // The trading market is missing or inside a trading session (past trades and trade
  // statistics are refused then); market 3 of the market store by default.
  std::function<bool()> HistoryRefused;

  // ---- Handlers (the frame's names) ----
  void XPTabControl2Change(TObject *Sender);
  void XPTabControl2Resize(TObject *Sender);
  void Panel17Resize(TObject *Sender);
  void XPRadioButton6Click(TObject *Sender);
  void XPButton27Click(TObject *Sender);
  void XPButtonCFMMCClick(TObject *Sender);
  void XPButton36Click(TObject *Sender);
  void XPButton25Click(TObject *Sender);

  // ---- Controls (names of the form) ----
  TPanel *Panel17 = nullptr, *Panel15 = nullptr;
  TLabel *Label6 = nullptr, *Label16 = nullptr;
  TXPEdit *XPEdit3 = nullptr, *XPEdit11 = nullptr;
  TXPRadioButton *XPRadioButton6 = nullptr, *XPRadioButton7 = nullptr;
  TXPButton *XPButton27 = nullptr, *XPButton36 = nullptr, *XPButtonCFMMC = nullptr;
  TXPMemo *XPMemo3 = nullptr;
  TXPComboBox *XPComboBox2 = nullptr;
  TXPEdit *XPEdit8 = nullptr, *XPEdit9 = nullptr, *XPEdit10 = nullptr;
  TXPButton *XPButton25 = nullptr;
  TPrintDialog *PrintDialog1 = nullptr;

 private:
  void MakeControls();
  void Status(const std::string &text, bool red);
  std::string TradeDay() const;
  // A refusal of the password change: the box, the focus click, then the keys in `field` with
  // its text selected.
  void PasswordError(const char *text, TXPEdit *field);

  TTradePanel &panel_;
  TXPTabControl *tabs_;
  TLabel *status_;
  DWORD lastQueryTick_ = 0;  // 0: none yet
};
