// The trading panel's side of order entry: the simple panel and the quick-deal bar made in
// their containers, what the entry asks of the panel (visibility, folding, the page reset,
// the focus click, the condition page's contract box, the chart or board that follows a new
// order contract), the contract lists, and the facet the frame's key routing works through.
#include <strings.h>

#include "frame/PageHost.h"
#include "frame/ViewRecords.h"
#include "trading/TradeParams.h"
#include "tradepanel/TOrderTradeLists.h"
#include "tradepanel/TPositionList.h"
#include "tradepanel/TTradePanel.h"
#include "tradepanel/TradePanelLayout.h"

using namespace tradepanel;

// The lambdas set here capture this and are kept by orderEntry_ and lists_, so neither may call
// them once the panel is gone.
void TTradePanel::WireOrderEntry() {
  TComponent *owner = host_.form;
  orderEntry_->MakeSimplePanel(owner, Panel1012);
  orderEntry_->MakeQuickDeal(owner, PanelQuickDeal);
  orderEntry_->SetUserFolder(host_.userFolder);
  orderEntry_->XPButton38->OnClick = [this](TObject *s) { lists_->OnOrderCancelAllClick(s); };
  // An order prepared from the lists (改单, double click) shows in the quick-deal bar too.
  lists_->CopyPanelToQuickDeal = [this] { orderEntry_->CopyPanelToQuickDeal(true, true, true); };
  EntryHooks hooks;
  hooks.panelVisible = [this] { return PanelVisible(); };
  hooks.folded = [this] { return HideTradePanel(); };
  hooks.showPanel = [this] { N37Click(nullptr); };
  // The trading page and the day's orders page are both left as they are; from any other page the
  // panel goes to the trading page.
  hooks.resetPage = [this] {
    const int page = PageId();
    if (page != kPageTrading && page != kPageTodayOrders) SetPageId(kPageTrading);
  };
  hooks.focusClick = [this] { FocusClick(); };
  // IsChild is false for the window itself, hence the separate equality test. HandleAllocated
  // comes first, so Handle() is asked only of a list that already has a window.
  hooks.focusInLists = [this] {
    const HWND focus = GetFocus();
    for (TXPListView *l : {XPListView1, XPListView2, XPListView3})
      if (focus && l->HandleAllocated() && (focus == l->Handle() || IsChild(l->Handle(), focus))) return true;
    return false;
  };
  hooks.ensurePositionVisible = [this](const STKPTR &stk) { positions_->EnsurePositionVisible(stk); };
  // OnChange is taken off while the box is set, so its handler does not run for a contract that
  // came from the entry, and is put back afterwards. A code that is not in the list still shows as
  // text, because SetText follows SetItemIndex.
  hooks.conditionContract = [this](const std::string &code) {
    if (!conditionPage_) return;
    TXPComboBox *box = conditionPage_->XPComboBox6;
    const TNotifyEvent change = std::move(box->OnChange);
    box->OnChange = nullptr;
    box->SetItemIndex(box->Items()->IndexOf(code));
    box->SetText(code);
    box->OnChange = change;
  };
  hooks.syncContract = [this](const STKPTR &stk) { ShowInActiveView(stk); };
  // The hooks are moved away here, so every field has to be set above this line.
  orderEntry_->SetHooks(std::move(hooks));
}

// The condition page's box counts only while that page exists. Clearing and adding both go through
// this list, which keeps the boxes in step with contracts_.
std::vector<TXPComboBox *> TTradePanel::ContractCombos() const {
  std::vector<TXPComboBox *> boxes{orderEntry_->ComboBox1, orderEntry_->ComboBox1001, orderEntry_->XPComboBox8};
  if (conditionPage_) boxes.push_back(conditionPage_->XPComboBox6);
  return boxes;
}

void TTradePanel::ClearContractCombos() {
  contracts_.clear();
  for (TXPComboBox *box : ContractCombos()) box->Items()->Clear();
}

// A null contract becomes an empty entry rather than being skipped. Duplicates are not filtered,
// so refilling needs ClearContractCombos first.
void TTradePanel::AddContractToCombos(const char *contract) {
  contracts_.push_back(contract ? contract : "");
  for (TXPComboBox *box : ContractCombos()) box->Items()->Add(contracts_.back());
}

std::string TTradePanel::PriceFieldText() const { return orderEntry_->Shown().price->Text(); }

bool TTradePanel::SetOrderContract(const STKPTR &stk) { return orderEntry_->SetOrderContract(stk); }

bool TTradePanel::SetOrderPriceFromChart(const STKPTR &stk, double price, bool buy) {
  return orderEntry_->SetOrderPriceFromChart(stk, price, buy);
}

// ---- Keys ----

bool TTradePanel::KeyboardOp() const { return Params().KeyboardOp != 0; }
bool TTradePanel::FloatUIAutoHide() const { return Params().FloatUIAutoHide != 0; }

// Turns the event's by-reference answer into a return value; allow starts true, so a handler that
// leaves it alone permits the change.
bool TTradePanel::XPTreeView1Changing(TTreeNode *node) {
  bool allow = true;
  XPTreeView1Changing(nullptr, node, allow);
  return allow;
}

// The one number gives both the step and its side: 1 goes on as 1 with updUp, -1 as -1 with
// updDown, and 0 counts as down. It must fit a short, and the handler's answer in allow is
// dropped.
void TTradePanel::XPUpDown3ChangingEx(int direction) {
  bool allow = false;
  orderEntry_->XPUpDown3ChangingEx(nullptr, allow, static_cast<short>(direction), direction > 0 ? updUp : updDown);
}

void TTradePanel::XPUpDown1003ChangingEx(int direction) {
  bool allow = false;
  orderEntry_->XPUpDown1003ChangingEx(nullptr, allow, static_cast<short>(direction), direction > 0 ? updUp : updDown);
}

void TTradePanel::ComboBox5Change(TObject *Sender) { orderEntry_->ComboBox5Change(Sender); }
void TTradePanel::ComboBox1005Change(TObject *Sender) { orderEntry_->ComboBox1005Change(Sender); }
void TTradePanel::ComboBox1002Change(TObject *Sender) { orderEntry_->ComboBox1002Change(Sender); }
void TTradePanel::XPButton32Click(TObject *Sender) { orderEntry_->XPButton32Click(Sender); }
void TTradePanel::XPButton39Click(TObject *Sender) { orderEntry_->XPButton39Click(Sender); }
// Goes to the lists, not the entry: XPButton38 and the order list's context menu end in the same
// handler.
void TTradePanel::OnOrderCancelAllClick(TObject *Sender) { lists_->OnOrderCancelAllClick(Sender); }
