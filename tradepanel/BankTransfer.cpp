/*
 * Builds a tab page for moving money between a bank account and a futures account and for querying
 * both balances and the transfer records. The constructor creates the controls and ties their
 * events to the handlers. The handlers for bank requests find the record behind the selected combo
 * item by its index, turn it into texts and call a function taken from TradeGate at that moment. A
 * non-zero result is shown with its number, while zero brings up only a progress text. Combo items
 * and the engine's bank records must therefore stay in the same order.
 */
#include "tradepanel/BankTransfer.h"

#include <cstdio>
#include <cstring>

#include "frame/DialogParts.h"
#include "trading/TradeEngine.h"
#include "trading/TradeGateEntries.h"
#include "tradepanel/OrderEntry.h"
#include "tradepanel/PanelParts.h"
#include "tradepanel/TTradePanel.h"

namespace banktransfer {

// strnlen stops at the field's size, so a field filled to its last byte without a terminating zero
// is still read within its bounds. The result owns its texts and does not depend on the record
// afterwards.
BankArguments ArgumentsOf(const CNorvTransferBankField &bank, int systemKind) {
  BankArguments a;
  a.bankId.assign(bank.bankId, strnlen(bank.bankId, sizeof bank.bankId));
  if (systemKind == 1) {
    a.account.assign(bank.bankAccount, strnlen(bank.bankAccount, sizeof bank.bankAccount));
  } else {
    a.account.assign(bank.spare, strnlen(bank.spare, sizeof bank.spare));
  }
  return a;
}

}  // namespace banktransfer

using dialogparts::Place;

namespace {

constexpr const char *kUnknown = "待查";

// Passwords and amounts go to the plug-in as texts of at most 63 bytes.
std::string Field63(const std::string &text) { return panelparts::CutText(text, 63); }

// When TradeGate has no such function the kind is 0, and ArgumentsOf then takes the spare text as
// the account.
int SystemKind() {
  auto f = TradeGate.GetShortNameOfTradeSystem();
  return f ? f(nullptr) : 0;
}

}  // namespace

TBankPage::TBankPage(TTradePanel &panel) : panel_(panel), tabs_(panel.XPTabControl3) { MakeControls(); }

void TBankPage::MakeControls() {
  TComponent *owner = panel_.host_.form;
  tabs_->Tabs()->Add("转帐");
  tabs_->Tabs()->Add("查转帐记录");
  tabs_->OnChange = [this](TObject *s) { XPTabControl3Change(s); };
  tabs_->OnResize = [this](TObject *s) { XPTabControl3Resize(s); };

  // PanelBank2 and PanelBank3 come from this helper too and get a bevel and a caption afterwards,
  // since they serve as read-out boxes for the two balances.
  auto panel = [&](TWinControl *parent, const char *name, int x, int y, int w, int h) {
    auto *p = Place<TPanel>(owner, parent, name, x, y, w, h);
    p->SetCaption("");
    p->SetBevelOuter(bvNone);
    p->SetColor(clWhite);
    return p;
  };
  PanelBank1 = panel(tabs_, "PanelBank1", 3, 27, 400, 150);
  PanelBank1->SetVisible(false);
  Label18 = dialogparts::Label(owner, PanelBank1, "Label18", "", 12, 16);

  PanelBank = panel(tabs_, "PanelBank", 3, 27, 400, 150);
  PanelBank->OnResize = [this](TObject *s) { PanelBankResize(s); };
  auto label = [&](const char *name, const char *caption, int x, int y) {
    // Four pixels lower than the row, so that the text lines up with the 20-pixel field beside it:
    // in the row at 54 LabelBank2 sits at 58 and XPEditBank1 at 54.
    return dialogparts::Label(owner, PanelBank, name, caption, x, y + 4);
  };
  LabelBank1 = label("LabelBank1", "转帐银行:", 8, 6);
  XPComboBoxBank = Place<TXPComboBox>(owner, PanelBank, "XPComboBoxBank", 70, 6, 220, 20);
  XPComboBoxBank->SetStyle(csDropDownList);
  XPComboBoxBank->OnChange = [this](TObject *s) { XPComboBoxBankChange(s); };
  XPButtonBankQuery = panelparts::Button(owner, PanelBank, "XPButtonBankQuery", "查询", 298, 5, 60, 22);
  XPButtonBankQuery->OnClick = [this](TObject *s) { XPButtonBankQueryClick(s); };
  LabelBankNotice = label("LabelBankNotice", "", 8, 30);
  LabelBankNotice->Font()->SetColor(clBlue);
  LabelBank2 = label("LabelBank2", "资金密码:", 8, 54);
  XPEditBank1 = Place<TXPEdit>(owner, PanelBank, "XPEditBank1", 70, 54, 120, 20);
  LabelBank3 = label("LabelBank3", "银行密码:", 204, 54);
  XPEditBank2 = Place<TXPEdit>(owner, PanelBank, "XPEditBank2", 266, 54, 120, 20);
  for (TXPEdit *e : {XPEditBank1, XPEditBank2}) {
    e->SetPasswordChar('*');
    // The same limit that Field63 cuts to when the request is made.
    e->SetMaxLength(63);
  }
  LabelBank4 = label("LabelBank4", "转帐金额:", 8, 78);
  XPPriceEditBank2 = Place<TXPPriceEdit>(owner, PanelBank, "XPPriceEditBank2", 70, 78, 120, 20);
  LabelBank5 = label("LabelBank5", "期货资金:", 8, 102);
  PanelBank2 = panel(PanelBank, "PanelBank2", 70, 102, 120, 20);
  PanelBank2->SetBevelOuter(bvLowered);
  PanelBank2->SetCaption(kUnknown);
  XPButtonBank4 = panelparts::Button(owner, PanelBank, "XPButtonBank4", "查询", 194, 101, 50, 22);
  XPButtonBank4->OnClick = [this](TObject *s) { XPButtonBank4Click(s); };
  LabelBank6 = label("LabelBank6", "银行资金:", 8, 126);
  PanelBank3 = panel(PanelBank, "PanelBank3", 70, 126, 120, 20);
  PanelBank3->SetBevelOuter(bvLowered);
  PanelBank3->SetCaption(kUnknown);
  XPButtonBank3 = panelparts::Button(owner, PanelBank, "XPButtonBank3", "查询", 194, 125, 50, 22);
  XPButtonBank3->OnClick = [this](TObject *s) { XPButtonBank3Click(s); };
  XPButtonBank1 = panelparts::Button(owner, PanelBank, "XPButtonBank1", "银行 -> 期货", 266, 101, 120, 22);
  XPButtonBank1->OnClick = [this](TObject *s) { XPButtonBank1Click(s); };
  XPButtonBank2 = panelparts::Button(owner, PanelBank, "XPButtonBank2", "期货 -> 银行", 266, 125, 120, 22);
  XPButtonBank2->OnClick = [this](TObject *s) { XPButtonBank2Click(s); };
  // The memo covers the area of the transfer controls. XPTabControl3Change shows either them or
  // the memo with its query button, so both of these start hidden.
  XPMemoBank = Place<TXPMemo>(owner, PanelBank, "XPMemoBank", 8, 40, 384, 102);
  XPMemoBank->SetReadOnly(true);
  XPMemoBank->SetScrollBars(ssBoth);
  XPMemoBank->SetWordWrap(false);
  XPMemoBank->SetVisible(false);
  XPButtonBankQuery->SetVisible(false);
}

void TBankPage::ClearBanks() { XPComboBoxBank->Items()->Clear(); }
void TBankPage::AddBank(const std::string &text) { XPComboBoxBank->Items()->Add(text); }
int TBankPage::BankCount() const { return XPComboBoxBank->Items()->Count(); }
void TBankPage::SelectFirstBank() {
  if (BankCount() > 0) XPComboBoxBank->SetItemIndex(0);
}
void TBankPage::SetBank(int index, const std::string &text) {
  if (index < 0 || index >= BankCount()) return;
  // Rewriting an item keeps the selection (a combo box loses it with the item's text).
  const int selected = XPComboBoxBank->ItemIndex();
  XPComboBoxBank->Items()->SetStrings(index, text);
  XPComboBoxBank->SetItemIndex(selected);
}
void TBankPage::RemoveBank(int index) {
  if (index < 0 || index >= BankCount()) return;
  const int selected = XPComboBoxBank->ItemIndex();
  XPComboBoxBank->Items()->Delete(index);
  if (selected == index || selected < 0) {
    SelectFirstBank();
  } else {
    // The same bank stays selected: with item 3 selected, removing item 1 selects item 2, and
    // removing item 4 leaves 3. When the selected item itself goes, the branch above falls back to
    // the first, or to nothing once the box is empty.
    XPComboBoxBank->SetItemIndex(selected > index ? selected - 1 : selected);
  }
}

void TBankPage::Reset() {
  // The passwords last while the page is open: a balance query and the transfer after it
  // take the same ones.
  XPEditBank1->SetText("");
  XPEditBank2->SetText("");
  XPPriceEditBank2->SetText("");
  PanelBank2->SetCaption(kUnknown);
  PanelBank3->SetCaption(kUnknown);
}

// The field is chosen by the wording alone. The texts built in this file hold just a result code,
// so they lead to the funds password.
void TBankPage::RequestRefused(const std::string &text) {
  TXPEdit *field = text.find("银行密码") != std::string::npos ? XPEditBank2 : XPEditBank1;
  // On the records tab both password fields are hidden, and the focus then stays where it is.
  if (!field->Visible() || !field->CanFocus()) return;
  field->SetFocus();
  field->SelectAll();
}

void TBankPage::Notice(const std::string &text, bool red) {
  LabelBankNotice->Font()->SetColor(red ? clRed : clBlue);
  LabelBankNotice->SetCaption(text);
}

// The pointer leads into the engine's array and must not be kept once that array may change.
// Callers copy what they need through ArgumentsOf before they call the plug-in. The size check
// covers a combo box that holds more items than the engine has records.
const CNorvTransferBankField *TBankPage::SelectedBank() const {
  const int i = XPComboBoxBank->ItemIndex();
  TTradingEngine *engine = panel_.Engine();
  if (i < 0 || !engine) return nullptr;
  const EArray<CNorvTransferBankField> &banks = engine->Arrays().banks;
  return i < banks.GetSize() ? &banks.GetItems()[i] : nullptr;
}

void TBankPage::XPTabControl3Change(TObject *) {
  // Without this function the tabs make no difference: PanelBank1 replaces the whole working
  // panel.
  if (!TradeGate.QueryBank()) {
    PanelBank->SetVisible(false);
    PanelBank1->SetVisible(true);
    return;
  }
  const bool transfer = tabs_->TabIndex() == 0;
  if (transfer) {
    const int limit = panel_.TransferLimit();
    char text[64] = "";
    // A limit of 5000 gives "交易期间，出金下限为5000元。". A limit of 0 leaves the text empty, which also
    // wipes an older notice.
    if (limit != 0) std::snprintf(text, sizeof text, "交易期间，出金下限为%i元。", limit);
    Notice(text, false);
  }
  // The bank combo box, its label and the query button are not in this list: both tabs need the
  // selected bank, and the button is switched the opposite way below.
  for (TControl *c : std::initializer_list<TControl *>{
           LabelBankNotice, LabelBank2, XPEditBank1, LabelBank3, XPEditBank2, LabelBank4, XPPriceEditBank2, LabelBank5,
           PanelBank2, XPButtonBank4, LabelBank6, PanelBank3, XPButtonBank3, XPButtonBank1, XPButtonBank2})
    c->SetVisible(transfer);
  XPButtonBankQuery->SetVisible(!transfer);
  XPMemoBank->SetVisible(!transfer);
  PanelBank1->SetVisible(false);
  PanelBank->SetVisible(true);
}

// The bank balance shown belonged to the bank selected before. The futures funds do not depend on
// the bank and stay.
void TBankPage::XPComboBoxBankChange(TObject *) { PanelBank3->SetCaption(kUnknown); }

// Both directions share this path and differ only in the function called and the progress text.
// Without that function or a selected bank, nothing happens and no notice appears.
void TBankPage::Transfer(bool toFutures) {
  auto f = toFutures ? TradeGate.TransferBankToFuture() : TradeGate.TransferFutureToBank();
  const CNorvTransferBankField *bank = SelectedBank();
  if (!f || !bank) return;
  // A text that is no finite number counts as 0.
  const double amount = orderentry::PriceValue(Field63(XPPriceEditBank2->Text()));
  // The negated test turns away zero and negative amounts and would also catch a NaN, which amount
  // <= 0 would let through.
  if (!(amount > 0)) {
    Notice("请正确填写转帐金额。", true);
    if (XPPriceEditBank2->CanFocus()) XPPriceEditBank2->SetFocus();
    XPPriceEditBank2->SelectAll();
    return;
  }
  const banktransfer::BankArguments a = banktransfer::ArgumentsOf(*bank, SystemKind());
  // The cut texts are kept in named strings because the pointers passed to f must stay valid for
  // the whole call.
  const std::string funds = Field63(XPEditBank1->Text()), bankPassword = Field63(XPEditBank2->Text());
  const int r = f(a.bankId.c_str(), a.account.c_str(), funds.c_str(), bankPassword.c_str(), amount);
  if (r != 0) {
    char text[64];
    std::snprintf(text, sizeof text, "转帐失败 (%i) ", r);
    Notice(text, true);
    RequestRefused(text);
    return;
  }
  Notice(toFutures ? "正在执行转帐（银行转期货）..." : "正在执行转帐（期货转银行）...", false);
}

void TBankPage::XPButtonBank1Click(TObject *) { Transfer(true); }
void TBankPage::XPButtonBank2Click(TObject *) { Transfer(false); }

// Same course as Transfer without an amount: the selected bank's texts and both passwords go out,
// and a refusal moves the focus to a password field.
void TBankPage::XPButtonBank3Click(TObject *) {
  auto f = TradeGate.QueryBankBalance();
  const CNorvTransferBankField *bank = SelectedBank();
  if (!f || !bank) return;
  const banktransfer::BankArguments a = banktransfer::ArgumentsOf(*bank, SystemKind());
  const std::string funds = Field63(XPEditBank1->Text()), bankPassword = Field63(XPEditBank2->Text());
  const int r = f(a.bankId.c_str(), a.account.c_str(), funds.c_str(), bankPassword.c_str());
  if (r != 0) {
    char text[64];
    std::snprintf(text, sizeof text, "查银行资金失败 (%i) ", r);
    Notice(text, true);
    RequestRefused(text);
    return;
  }
  Notice("正在查询银行资金...", false);
}

void TBankPage::XPButtonBank4Click(TObject *) {
  char date[32] = {};
  if (TradeGate.GetTradeDate()) TradeGate.GetTradeDate()(date);
  // The buffer starts zeroed, so the date is an empty text when TradeGate has no date function.
  // The last byte is set to zero again so that the text ends inside the buffer whatever was
  // written there.
  date[sizeof date - 1] = 0;
  auto f = TradeGate.QueryTradingAccount();
  // A missing function counts as result -1 and is reported, whereas the bank requests return
  // silently. No password is involved, so RequestRefused is not called.
  const int r = f ? f(date, 0) : -1;
  if (r != 0) {
    char text[64];
    std::snprintf(text, sizeof text, "查期货资金失败 (%i) ", r);
    Notice(text, true);
    return;
  }
  Notice("正在查询期货资金...", false);
}

void TBankPage::XPButtonBankQueryClick(TObject *) {
  auto f = TradeGate.QueryBankTransferDetail();
  const CNorvTransferBankField *bank = SelectedBank();
  if (!f || !bank) return;
  const banktransfer::BankArguments a = banktransfer::ArgumentsOf(*bank, SystemKind());
  const int r = f(a.bankId.c_str(), a.account.c_str());
  if (r != 0) {
    char text[64];
    std::snprintf(text, sizeof text, "查询转帐记录失败 (%i) ", r);
    // Results go to the memo here, because LabelBankNotice is hidden on the records tab.
    XPMemoBank->SetText(text);
    return;
  }
  XPMemoBank->SetText("正在查询转帐记录...");
}

void TBankPage::XPTabControl3Resize(TObject *) {
  // The panels start at 3, 27. Taking off 6 and 30 leaves a margin of 3 at the right and bottom: a
  // tab control of 406 x 180 gives 400 x 150. The floor of 40 keeps the sizes positive.
  const int w = std::max(tabs_->Width() - 6, 40), h = std::max(tabs_->Height() - 30, 40);
  PanelBank->SetBounds(PanelBank->Left(), PanelBank->Top(), w, h);
  PanelBank1->SetBounds(PanelBank->Left(), PanelBank->Top(), w, h);
}

void TBankPage::PanelBankResize(TObject *) {
  // Keeps 8 pixels free at the sides and the bottom: a panel of 400 x 150 gives 384 x 102, the
  // size the memo was created with.
  XPMemoBank->SetBounds(8, 40, std::max(PanelBank->Width() - 16, 8), std::max(PanelBank->Height() - 48, 8));
}
