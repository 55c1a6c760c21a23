// The bank page of the trading panel (XPTabControl3): transfers between the linked bank
// account and the futures account, the futures funds and the bank balance, and the list of
// past transfers. Each action is one plug-in request; the trading engine shows the
// answers. Without the plug-in's bank service only the notice PanelBank1/Label18 shows.
//
// GUI thread only.
#pragma once

#include <string>

#include "controls/TXPButton.h"
#include "controls/TXPComboBox.h"
#include "controls/TXPEdit.h"
#include "controls/TXPMemo.h"
#include "controls/TXPPriceEdit.h"
#include "controls/TXPTabControl.h"
#include "forms/Forms.h"
#include "tradegate/TradeGateRecords.h"

class TTradePanel;

namespace banktransfer {

// The texts a bank request takes from a bank record: its bank id, and the account text —
// the record's bank account when the trading system's kind is 1, else the text 4 bytes into
// the record. Both end within their fields.
struct BankArguments {
  std::string bankId, account;
};
BankArguments ArgumentsOf(const CNorvTransferBankField &bank, int systemKind);

}  // namespace banktransfer

class TBankPage {
 public:
  explicit TBankPage(TTradePanel &panel);

  // The combo box's banks (item i is the engine's bank record i).
  void ClearBanks();
  void AddBank(const std::string &text);
  int BankCount() const;
  void SelectFirstBank();
  // Item index rewritten or removed; a selection lost with its item moves to the first.
  void SetBank(int index, const std::string &text);
  void RemoveBank(int index);
  // Navigation to the page: passwords and amount emptied, both balances "待查".
  void Reset();
  // A bank request refused: while the transfer tab is in front the keys go to the password
  // at fault, the bank's when the text names it, else the funds password, with its text
  // selected so that the trader types it again there.
  void RequestRefused(const std::string &text);

  // ---- Handlers (the frame's names) ----
  void XPTabControl3Change(TObject *Sender);
  void XPComboBoxBankChange(TObject *Sender);
  void XPButtonBank1Click(TObject *Sender);
  void XPButtonBank2Click(TObject *Sender);
  void XPButtonBank3Click(TObject *Sender);
  void XPButtonBank4Click(TObject *Sender);
  void XPButtonBankQueryClick(TObject *Sender);
  void XPTabControl3Resize(TObject *Sender);
  void PanelBankResize(TObject *Sender);

  // ---- Controls (names of the form) ----
  TPanel *PanelBank1 = nullptr, *PanelBank = nullptr, *PanelBank2 = nullptr, *PanelBank3 = nullptr;
  TLabel *Label18 = nullptr, *LabelBankNotice = nullptr;
  TLabel *LabelBank1 = nullptr, *LabelBank2 = nullptr, *LabelBank3 = nullptr, *LabelBank4 = nullptr,
         *LabelBank5 = nullptr, *LabelBank6 = nullptr;
  TXPComboBox *XPComboBoxBank = nullptr;
  TXPEdit *XPEditBank1 = nullptr, *XPEditBank2 = nullptr;
  TXPPriceEdit *XPPriceEditBank2 = nullptr;
  TXPButton *XPButtonBank1 = nullptr, *XPButtonBank2 = nullptr, *XPButtonBank3 = nullptr, *XPButtonBank4 = nullptr,
            *XPButtonBankQuery = nullptr;
  TXPMemo *XPMemoBank = nullptr;

 private:
  void MakeControls();
  void Notice(const std::string &text, bool red);
  // The selected bank's record, or null (no bank selected, or none kept by the engine).
  const CNorvTransferBankField *SelectedBank() const;
  void Transfer(bool toFutures);

  TTradePanel &panel_;
  TXPTabControl *tabs_;
};
