// The stop-loss/take-profit dialog ("止损止盈设置"): the stop list of one position (contract,
// direction and hedge) with its entries, adding, taking an entry back into the form and
// deleting entries. Every change is saved to the position's stop file at once.
//
// The dialog never keeps a pointer to a position record: fills and refreshes rebuild the
// position list under its modal loop, so the record is found again by its key at each use,
// and when none is left the dialog closes (the position list then says why). While a
// refresh has freed the stop lists and not read them back, nothing is changed or saved: a
// save then would replace the position's file with what memory holds, none of its entries.
//
// GUI thread only.
#pragma once

#include <functional>
#include <string>

#include "controls/TXPButton.h"
#include "controls/TXPComboBox.h"
#include "controls/TXPEdit.h"
#include "controls/TXPListView.h"
#include "controls/TXPPriceEdit.h"
#include "controls/TXPUpDown.h"
#include "forms/Forms.h"
#include "trading/TradePanel.h"
#include "trading/TradeRecords.h"

class TSetStopOrderDlg : public TForm, public IStopOrderDialog {
 public:
  explicit TSetStopOrderDlg(TComponent *owner);
  ~TSetStopOrderDlg() override;

  // Where the stop files go, the trading day of day entries (asked when an entry is added:
  // the session may have moved to a new day since the dialog opened) and the help page's
  // address.
  struct Place {
    std::string investorFolder;
    std::function<unsigned()> tradingDay;
    std::string helpAddress;
    // After each save (the engine's status line of failed saves).
    std::function<void()> saved;
  };
  void SetPlace(Place place) { place_ = std::move(place); }

  // The last price (0 unknown) and the price decimals of an instrument; the market store's
  // by default.
  using QuoteSource = std::function<void(const STKPTR &stk, double *last, int *decimals)>;
  static void SetQuoteSource(QuoteSource source);

  // The position whose stop list is edited: header, list, empty price fields, the proposed
  // quantity.
  using TForm::SetPosition;
  void SetPosition(const InvestorPosition_Lite &position);
  double TickSize = 0;

  void RefreshList();
  // Refreshes when the record has the dialog's key (null: the list was rebuilt; the dialog
  // closes when its position is gone).
  void RefreshIfShowing(const InvestorPosition_Lite *position) override;

  // The record of the position in the program-wide list (-1 none), and its size.
  int Record() const;
  int PositionSize() const;
  // The dialog closed itself because its position is no longer held.
  bool PositionGone() const { return positionGone_; }

  static constexpr const char *kRefreshingText = "持仓正在刷新，止损止盈单尚未读入，请稍后再试。  ";
  static constexpr const char *kPositionGoneText = "该持仓已不存在，止损止盈设置已关闭。  ";

  // ---- Handlers (the form's names) ----
  void FormCreate(TObject *Sender);
  void XPButton3Click(TObject *Sender);
  void XPButton4Click(TObject *Sender);
  void XPButton5Click(TObject *Sender);
  void XPUpDown1ChangingEx(TObject *Sender, bool &AllowChange, short NewValue, TUpDownDirection Direction);
  void XPUpDown2ChangingEx(TObject *Sender, bool &AllowChange, short NewValue, TUpDownDirection Direction);
  void XPUpDown3ChangingEx(TObject *Sender, bool &AllowChange, short NewValue, TUpDownDirection Direction);
  void Label9Click(TObject *Sender);

  // ---- Controls (names of the form) ----
  TLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr, *Label7 = nullptr,
         *Label8 = nullptr, *Label11 = nullptr, *Label9 = nullptr, *Label6 = nullptr, *Label5 = nullptr,
         *Label10 = nullptr, *Label12 = nullptr;
  TXPPriceEdit *XPPriceEdit1 = nullptr, *XPPriceEdit2 = nullptr, *XPPriceEdit3 = nullptr;
  TXPUpDown *XPUpDown1 = nullptr, *XPUpDown2 = nullptr, *XPUpDown3 = nullptr, *XPUpDown4 = nullptr;
  TXPEdit *XPEdit1 = nullptr;
  TXPComboBox *XPComboBox1 = nullptr;
  TXPButton *XPButton3 = nullptr, *XPButton4 = nullptr, *XPButton5 = nullptr, *XPButton2 = nullptr;
  TXPListView *XPListView1 = nullptr;

 private:
  void MakeControls();
  void Step(TXPPriceEdit *edit, TUpDownDirection direction);
  void ProposeQuantity();
  void Quote(double *last, int *decimals) const;
  std::string Price(double value) const;
  // Saves the record's stop file; a failure is said in a box.
  void Save(int record);
  // The record is gone: the dialog closes. True when it is there.
  bool Present(int record);
  // The record to change, once the stop lists are read: false when there is none (while the
  // lists are being read again that is said in a box and the dialog stays; a position gone
  // closes it).
  bool Ready(int *record);

  bool hasPosition_ = false;
  bool positionGone_ = false;
  std::string contract_;
  char direction_ = 0, hedge_ = 0;
  uint8_t part_ = 0;
  STKPTR stk_{};
  Place place_;
};

namespace stopdialog {
// The price stepped by one tick up (+1) or down (-1) from v, on the tick grid; there is no
// floor (down from 0 gives minus one tick). tick 0 leaves v as it is.
double StepStopPrice(double v, double tick, int direction);
// The header text of a position.
std::string HeaderText(const char *contract, char direction, char hedge);
}  // namespace stopdialog
