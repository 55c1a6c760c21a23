// The order list's actions beyond cancelling: 改单, the double click (close a filled
// opening order, or cancel), the selection into the entry, the refreshes of the orders and
// trades pages and the two context menus.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "elib/EUtil.h"
#include "frame/TradingPanelKeys.h"
#include "platform/Clock.h"
#include "platform/Menu.h"
#include "platform/MessageBox.h"
#include "trading/PendingOrders.h"
#include "trading/StopEngine.h"
#include "trading/StopLists.h"
#include "trading/TradeEngine.h"
#include "trading/TradeGateEntries.h"
#include "trading/TradeParams.h"
#include "trading/TradeRecords.h"
#include "tradepanel/TOrderTradeLists.h"
#include "tradepanel/TTradePanel.h"
#include "tradepanel/TradePanelLayout.h"

namespace tradepanel {

namespace {
template <size_t N>
std::string Field(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}
}  // namespace

OrderKey KeyOfOrder(const CNorvOrderField &order) {
  return OrderKey{Field(order.orderRef), Field(order.systemOrderNo), order.orderStatus == 'p'};
}

int FindOrderAgain(const CNorvOrderField *orders, int count, const OrderKey &key) {
  for (int i = 0; i < count; ++i) {
    const CNorvOrderField &o = orders[i];
    if ((o.orderStatus == 'p') == key.pending && key.ref == Field(o.orderRef) && key.number == Field(o.systemOrderNo)) {
      return i;
    }
  }
  return -1;
}

}  // namespace tradepanel

using namespace tradepanel;

namespace {

// The index in the order array that a row's Data holds.
int RowIndex(TListItem *item) { return item ? static_cast<int>(reinterpret_cast<intptr_t>(item->Data())) : -1; }

// The mouse pointer to the centre of a button (when it is shown).
void PointAt(TWinControl *button) {
  if (!button || !button->Visible() || !button->HandleAllocated()) return;
  POINT p{button->Width() / 2, button->Height() / 2};
  ClientToScreen(button->Handle(), &p);
  SetCursorPos(p.x, p.y);
}

template <class T>
T *Named(TWinControl *root, const char *name) {
  return root ? dynamic_cast<T *>(FindNamedControl(root, name)) : nullptr;
}

// A contract into a contract box: its item (or -1) and its text.
void PutContract(TComboBox *box, const std::string &contract) {
  if (!box) return;
  int index = -1;
  for (int i = 0; i < box->Items()->Count(); ++i) {
    if (strcasecmp(box->Items()->Strings(i).c_str(), contract.c_str()) == 0) {
      index = i;
      break;
    }
  }
  box->SetItemIndex(index);
  box->SetText(contract);
  if (box->OnExit) box->OnExit(nullptr);
}

constexpr UINT kMenuRefresh = 1, kMenuCancel = 2, kMenuCancelAll = 3, kMenuModify = 4, kMenuQuickClose = 5,
               kMenuQuickReverse = 6, kMenuQuickLock = 7;
constexpr UINT kMenuAll = 1, kMenuCancellable = 2;

}  // namespace

bool TOrderTradeLists::Folded() const { return panel_.XPButton48->Tag() != 0; }

void TOrderTradeLists::CancelFailed(int result) {
  char text[64];
  std::snprintf(text, sizeof text, "撤单出错 (%i) ", result);
  panel_.ShowPageStatus(0, text, true);
  if (panel_.PageId() == kPageTrading) MessageBox(panel_.Window(), text, "提示", MB_OK | MB_ICONERROR | MB_TOPMOST);
}

// ---- The entry ----

void TOrderTradeLists::SelectContract(const std::string &contract) {
  TOrderEntry *entry = panel_.OrderEntry();
  if (!entry) return;
  PutContract(Params().SimpleUI && entry->ComboBox1001 ? entry->ComboBox1001 : entry->ComboBox1, contract);
}

void TOrderTradeLists::XPListView1SelectItem(TObject *, TListItem *Item, bool Selected) {
  if (Selected && Item && Item->SubItems()->Count() > kOrderContract - 1) {
    SelectContract(Item->SubItems()->Strings(kOrderContract - 1));
  }
}

void TOrderTradeLists::XPListView2SelectItem(TObject *, TListItem *Item, bool Selected) {
  if (Selected && Item && Item->SubItems()->Count() > kTradeContract - 1) {
    SelectContract(Item->SubItems()->Strings(kTradeContract - 1));
  }
}

void TOrderTradeLists::PrepareEntry(const CNorvOrderField &order, int kind, bool buy, int volume) {
  PrepareEntry(Field(order.contract), order.hedge != '1', kind, buy, volume);
}

void TOrderTradeLists::PrepareEntry(const std::string &contract, bool hedge, int kind, bool buy, int volume) {
  volume = std::clamp(volume, orderentry::kVolumeMin, orderentry::kVolumeMax);
  TWinControl *priceEdit = nullptr;
  TWinControl *button = nullptr;
  TOrderEntry *e = panel_.OrderEntry();
  if (e && Params().SimpleUI && e->Panel1012) {
    if (e->CheckBox1004) e->CheckBox1004->SetChecked(hedge);
    if (TComboBox *box = e->ComboBox1002) {
      box->SetItemIndex(kind);
      if (box->OnChange) box->OnChange(box);
    }
    PutContract(e->ComboBox1001, contract);
    if (e->XPEdit1001) e->XPEdit1001->SetText(std::to_string(volume));
    if (e->UpDown1001) e->UpDown1001->SetPosition(static_cast<short>(volume));
    if (TComboBox *box = e->ComboBox1005) {
      box->SetItemIndex(0);
      if (box->OnChange) box->OnChange(nullptr);
    }
    if (e->XPEdit1002) {
      e->XPEdit1002->SetText("");
      priceEdit = e->XPEdit1002;
    }
    button = buy ? e->XPButton1032 : e->XPButton1033;
  } else if (e) {
    e->CheckBox4->SetChecked(hedge);
    PutContract(e->ComboBox1, contract);
    e->XPEdit1->SetText(std::to_string(volume));
    e->UpDown1->SetPosition(static_cast<short>(volume));
    e->ComboBox5->SetItemIndex(0);
    e->ComboBox5Change(nullptr);
    e->XPEdit2->SetText("");
    priceEdit = e->XPEdit2;
    static constexpr TXPButton *TOrderEntry::*kButtons[2][3] = {
        {&TOrderEntry::XPButton33, &TOrderEntry::XPButton2, &TOrderEntry::XPButton35},
        {&TOrderEntry::XPButton32, &TOrderEntry::XPButton34, &TOrderEntry::XPButton37}};
    button = e->*kButtons[buy ? 1 : 0][std::clamp(kind, 0, 2)];
  }
  if (!Folded()) {
    if (priceEdit && priceEdit->CanFocus()) priceEdit->SetFocus();
    PointAt(button);
  }
  if (CopyPanelToQuickDeal) CopyPanelToQuickDeal();
  TWinControl *bar = panel_.PanelQuickDeal;
  if (Folded() && bar && bar->Visible()) {
    if (auto *edit = Named<TWinControl>(bar, "XPPriceEdit2"); edit && edit->CanFocus()) edit->SetFocus();
    // The bar's buttons by Tag: 0 买开仓, 1 卖开仓, 2 买平今, 3 卖平今, 4 买平仓, 5 卖平仓.
    static const char *const kBarButtons[6] = {"XPButton42", "XPButton43", "XPButton44",
                                               "XPButton45", "XPButton46", "XPButton47"};
    PointAt(Named<TWinControl>(bar, kBarButtons[std::clamp(kind, 0, 2) * 2 + (buy ? 0 : 1)]));
  }
}

// ---- 改单 ----

void TOrderTradeLists::XPButton30Click(TObject *) {
  TListItem *selected = panel_.XPListView1->Selected();
  TTradingEngine *engine = panel_.Engine();
  if (!selected) {
    MessageBox(panel_.Window(), "请先选择需要修改的委托。  ", "提示", MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
    panel_.FocusClick();
    return;
  }
  if (!engine) return;
  EArray<CNorvOrderField> &orders = engine->Arrays().orders;
  int index = RowIndex(selected);
  if (index < 0 || index >= orders.GetSize()) return;
  const OrderKey key = KeyOfOrder(orders.GetItems()[index]);
  const CNorvOrderField order = orders.GetItems()[index];
  // What the entry is prepared from.
  CNorvOrderField left = order;
  auto ask = [this](const char *text, UINT icon) {
    return MessageBox(panel_.Window(), text, " 确认", MB_YESNO | icon | MB_TOPMOST) == IDYES;
  };
  if (order.orderStatus == 'p') {
    orders.GetItems()[index].submitStatus = '1';
  } else if (order.orderStatus != '0' && order.orderStatus != '5') {
    if (!OrderHasNumber(order) && !ask("需要修改的委托编号为空，无法撤单。是否继续修改？  ", MB_ICONWARNING)) return;
    if (!IsOrderCancellable(order) && !ask("需要修改的委托处于不可撤状态。是否继续修改？  ", MB_ICONWARNING)) return;
    // The boxes' loops let returns re-sort the array: the order is found again, and when it
    // is gone nothing is cancelled or prepared.
    index = FindOrderAgain(orders.GetItems(), orders.GetSize(), key);
    if (index < 0) return;
    const CNorvOrderField now = orders.GetItems()[index];
    const int result = TradeGate.OrderAction() ? TradeGate.OrderAction()(&now, 0) : -1;
    if (result != 0 && !ask("需要修改的委托撤单失败。是否继续修改？  ", MB_ICONERROR)) return;
    // The entry takes what the order has left after the last box: lots traded meanwhile
    // are not offered again, and an order that traded whole leaves nothing to modify.
    index = FindOrderAgain(orders.GetItems(), orders.GetSize(), key);
    if (index < 0) return;
    left = orders.GetItems()[index];
    if (left.volume - left.tradedVolume <= 0) {
      MessageBox(panel_.Window(), "需要修改的委托已全部成交。  ", "提示", MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
      panel_.FocusClick();
      return;
    }
  }
  int volume = left.volume - left.tradedVolume;
  if (volume <= 0) {
    const CContractInfo *c = FindTradableContract(Field(left.contract).c_str());
    volume = c ? c->defaultVolume : 1;
  }
  const int kind = left.openClose == '3' ? 1 : left.openClose == '0' ? 0 : 2;
  PrepareEntry(left, kind, left.direction == '0', volume);
  DeletePendingOrder(orders, engine->Pending(), [this] { OnOrderRadioClick(nullptr); });
}

// ---- The double click ----

void TOrderTradeLists::XPListView1LButtonDblClk(int X, int Y) {
  TTradingEngine *engine = panel_.Engine();
  TListItem *item = panel_.XPListView1->GetItemAt(X, Y);
  if (!item) item = panel_.XPListView1->Selected();
  if (!engine || !item) return;
  EArray<CNorvOrderField> &orders = engine->Arrays().orders;
  const int index = RowIndex(item);
  if (index < 0 || index >= orders.GetSize()) return;
  const CNorvOrderField order = orders.GetItems()[index];
  const OrderKey key = KeyOfOrder(order);
  if (!OrderHasNumber(order)) {
    MessageBox(panel_.Window(), "由于委托号为空，撤单失败。  ", "失败", MB_OK | MB_ICONERROR | MB_TOPMOST);
  } else if (Params().ClickOrderToClose && order.openClose == '0' &&
             (order.orderStatus == '0' || (order.orderStatus == '5' && order.tradedVolume > 0))) {
    // A filled opening order: its closing order prepared on the other side.
    const bool closeToday = IsCloseTodayExchange(Field(order.exchange).c_str()) != 0;
    PrepareEntry(order, closeToday ? 1 : 2, order.direction != '0', order.tradedVolume);
    ShowHint();
    return;
  } else if (IsOrderCancellable(order)) {
    if (!Params().DirectCancelOrder &&
        MessageBox(panel_.Window(), "撤销选中的委托吗？  ", "确认", MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) != IDYES) {
      panel_.FocusClick();
      ShowHint();
      return;
    }
    // Found again after the box; gone or no longer cancellable: nothing is done, and the
    // trader is told. A pending order gone meanwhile was sent when its seat opened: it is
    // a live order now, which he cancels himself if he still wants to.
    const int now = FindOrderAgain(orders.GetItems(), orders.GetSize(), key);
    if (now < 0 && key.pending) {
      MessageBox(panel_.Window(), "该预埋单已在开盘时自动申报，未撤单。如需撤单，请在委托列表中另行撤单。  ", "提示",
                 MB_OK | MB_ICONWARNING | MB_TOPMOST);
    } else if (now >= 0 && !IsOrderCancellable(orders.GetItems()[now])) {
      MessageBox(panel_.Window(), "撤单失败，委托处于不可撤状态。  ", "失败", MB_OK | MB_ICONERROR | MB_TOPMOST);
    } else if (now >= 0) {
      if (key.pending) {
        orders.GetItems()[now].submitStatus = '1';
        DeletePendingOrder(orders, engine->Pending(), [this] { OnOrderRadioClick(nullptr); });
      } else {
        const CNorvOrderField copy = orders.GetItems()[now];
        const int result = TradeGate.OrderAction() ? TradeGate.OrderAction()(&copy, 0) : -1;
        if (result != 0) {
          CancelFailed(result);
          panel_.FocusClick();
          return;
        }
      }
    }
  } else {
    MessageBox(panel_.Window(), "撤单失败，委托处于不可撤状态。  ", "失败", MB_OK | MB_ICONERROR | MB_TOPMOST);
  }
  panel_.FocusClick();
  ShowHint();
}

// ---- Refreshes ----

void TOrderTradeLists::XPButton4Click(TObject *Sender) {
  TTradingEngine *engine = panel_.Engine();
  if (!engine) return;
  if (Sender) {
    const DWORD now = GetTickCount();
    const unsigned interval = static_cast<unsigned>(std::max(0, panel_.QueryIntervalMs));
    if (lastRefreshTick_ != 0 && !TickTimedOut(lastRefreshTick_, now, interval)) {
      char text[1024];
      std::snprintf(text, sizeof text,
                    "为减轻对交易服务器的压力，两次查询之间应间隔 %u 秒。\r\n\r\n"
                    "刷新当日委托、当日成交和持仓，查询资金、结算单、持仓明细、历史成交、交易统计和出入金等均受此时间间隔限制。\r\n"
                    "当日委托、当日成交和持仓均为自动刷新，通常您无需手工刷新，更不必频繁刷新。  ",
                    interval / 1000);
      MessageBox(panel_.Window(), text, "提示", MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
      panel_.FocusOrderPanel();
      return;
    }
    lastRefreshTick_ = now ? now : 1;
    if (panel_.RefreshMark()) {
      MessageBox(panel_.Window(),
                 "前次查询尚未完成，请稍后重试。\r\n\r\n建议：当日委托、当日成交和持仓均为自动刷新，通常您无需手工刷新，更不必频繁刷新。  ",
                 "提示", MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
      panel_.FocusOrderPanel();
      return;
    }
    // The whole chain: orders, then trades and positions through the engine.
    panel_.SetRefreshMark(1);
    engine->Arrays().trades.RemoveAll();
    FillRows(panel_.XPListView2, {});
    FreeStopLists(PositionList());
    PositionList().RemoveAll();
    ++PositionListGeneration();
    panel_.RefillPositions();
  }
  const int page = panel_.PageId();
  // The day's orders come again with the query; the pending orders stay (they are only
  // here and in their store, which every pending save writes from this array). The end of
  // the query reads them again from the store.
  EArray<CNorvOrderField> &orders = engine->Arrays().orders;
  for (int i = orders.GetSize() - 1; i >= 0; --i)
    if (orders.GetItems()[i].orderStatus != 'p') orders.RemoveAt(i);
  OnOrderRadioClick(nullptr);
  const int result = TradeGate.QueryOrder() ? TradeGate.QueryOrder()(page < 11 ? 1 : 0) : -1;
  ShowQueryResult(ListQuery{kPageContracts, 0, kPageTodayOrders, "查询当日委托失败 (%i) ", "提示", "正在查询当日委托..."},
                  result);
}

void TOrderTradeLists::RefreshAfterReconnection() {
  lastRefreshTick_ = 0;
  XPButton4Click(XPButton4);
}

void TOrderTradeLists::XPButton20Click(TObject *Sender) {
  if (Sender) return XPButton4Click(Sender);
  TTradingEngine *engine = panel_.Engine();
  if (!engine) return;
  const int page = panel_.PageId();
  engine->Arrays().trades.RemoveAll();
  FillRows(panel_.XPListView2, {});
  const int result = TradeGate.QueryTrade() ? TradeGate.QueryTrade()(nullptr, nullptr, page < 11 ? 1 : 0) : -1;
  ShowQueryResult(ListQuery{kPageOrders, 1, kPageTodayTrades, "查询当日成交失败 (%i) ", "错误", "正在查询当日成交..."},
                  result);
}

void TOrderTradeLists::ShowQueryResult(const ListQuery &q, int result) {
  const int page = panel_.PageId();
  if (result == 0) {
    if (page == q.loginPage) {
      panel_.SetLoginStatus(q.sending);
    } else {
      panel_.ShowPageStatus(q.status, q.sending, false);
    }
    return;
  }
  char text[96];
  std::snprintf(text, sizeof text, q.failFormat, result);
  if (page == q.loginPage) {
    // A failure in the login chain ends the session: back to the login page with the text.
    panel_.OnTradeCloseClick(nullptr);
    panel_.SetupTradeSession(0);
    panel_.SetLoginStatus(text);
  } else {
    panel_.ShowPageStatus(q.status, text, true);
    if (page != q.frontPage) {
      MessageBox(panel_.Window(), text, q.title, MB_OK | MB_ICONERROR | MB_TOPMOST);
      panel_.FocusOrderPanel();
    }
  }
  panel_.SetRefreshMark(0);
}

// ---- Context menus ----

void TOrderTradeLists::XPListView1ContextPopup(TObject *, POINT MousePos, bool &Handled) {
  Handled = true;
  TXPListView *list = panel_.XPListView1;
  HMENU menu = CreatePopupMenu();
  AppendMenu(menu, MF_STRING, kMenuRefresh, "刷新(&R)");
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenu(menu, MF_STRING, kMenuCancel, "撤单(&Q)");
  AppendMenu(menu, MF_STRING, kMenuCancelAll, "全部撤单(&A)");
  AppendMenu(menu, MF_STRING, kMenuModify, "改单(&M)");
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  // The quick actions are offered whatever row is on top of the selection: each takes every
  // selected filled opening order, and says so when there is none.
  const auto quick = [&](UINT id, const char *caption, const std::function<void(TObject *)> &action) {
    AppendMenu(menu, MF_STRING | (action ? 0u : MF_GRAYED), id, caption);
  };
  quick(kMenuQuickClose, "快捷平仓(&C)", XPButton40Click);
  quick(kMenuQuickReverse, "快捷反手(&O)", XPButton26Click);
  quick(kMenuQuickLock, "快捷锁仓(&L)", XPButton41Click);
  POINT screen = MousePos;
  ClientToScreen(list->Handle(), &screen);
  // The orders the menu was opened on, by key: returns under the menu's loop refill the list.
  const RowKey key = [this](int index) {
    TTradingEngine *engine = panel_.Engine();
    if (!engine || index < 0 || index >= engine->Arrays().orders.GetSize()) return std::string();
    const OrderKey k = KeyOfOrder(engine->Arrays().orders.GetItems()[index]);
    return k.ref + "|" + k.number + (k.pending ? "|p" : "");
  };
  const std::vector<std::string> chosen = SelectedRowKeys(list, key);
  const UINT command =
      static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN, screen.x, screen.y, 0, list->Handle(), nullptr));
  DestroyMenu(menu);
  if (command != 0 && command != kMenuRefresh) SelectAgain(list, chosen, key);
  // Each command reads the selection (and finds its orders again) as it runs.
  switch (command) {
    case kMenuRefresh: XPButton4Click(XPButton4); break;
    case kMenuCancel: OnOrderCancelClick(XPButton1); break;
    case kMenuCancelAll: OnOrderCancelAllClick(XPButton3); break;
    case kMenuModify: XPButton30Click(XPButton30); break;
    case kMenuQuickClose: if (XPButton40Click) XPButton40Click(nullptr); break;
    case kMenuQuickReverse: if (XPButton26Click) XPButton26Click(nullptr); break;
    case kMenuQuickLock: if (XPButton41Click) XPButton41Click(nullptr); break;
    default: break;
  }
}

void TOrderTradeLists::OwnerDrawPanel2ContextPopup(TObject *, POINT MousePos, bool &Handled) {
  Handled = true;
  if (panel_.PageId() != kPageTrading) return;
  const bool cancellable = FilterOf(kPageTrading) == 1;
  HMENU menu = CreatePopupMenu();
  AppendMenu(menu, MF_STRING, kMenuAll, "当日委托(&O)");
  AppendMenu(menu, MF_STRING, kMenuCancellable, "可撤单(&C)");
  CheckMenuRadioItem(menu, kMenuAll, kMenuCancellable, cancellable ? kMenuCancellable : kMenuAll, MF_BYCOMMAND);
  POINT screen = MousePos;
  TOwnerDrawPanel *strip = panel_.OwnerDrawPanel2;
  ClientToScreen(strip->Handle(), &screen);
  const UINT command =
      static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN, screen.x, screen.y, 0, strip->Handle(), nullptr));
  DestroyMenu(menu);
  if (command != kMenuAll && command != kMenuCancellable) return;
  TXPRadioButton *target = command == kMenuAll ? XPRadioButton1 : XPRadioButton2;
  target->SetChecked(true);
  OnOrderRadioClick(target);
  strip->Invalidate();
}
