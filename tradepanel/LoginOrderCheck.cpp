// The login-time order check (page 9, Panel21): the automatic orders kept from earlier
// sessions listed for the user to delete, and the confirm that arms them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "datacore/TDataIO.h"
#include "elib/EMem.h"
#include "forms/Dialogs.h"
#include "frame/MainFrame.h"
#include "frame/PageHost.h"
#include "frame/ViewRecords.h"
#include "pages/TMultiViewChild.h"
#include "platform/Gdi.h"
#include "quoteviews/TReport.h"
#include "platform/Menu.h"
#include "platform/Window.h"
#include "trading/ConditionOrders.h"
#include "trading/PendingOrders.h"
#include "trading/StopLists.h"
#include "trading/TradeEngine.h"
#include "trading/TradeLog.h"
#include "trading/TradeParams.h"
#include "trading/TradeRecords.h"
#include "tradepanel/PanelParts.h"
#include "tradepanel/TTradePanel.h"

using namespace panelparts;
using namespace tradepanel;

namespace tradepanel {

// The width counts bytes, not characters. A longer text is returned whole, never cut.
std::string PadRight(const std::string &text, size_t width) {
  std::string s = text;
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

// Each part is padded to a fixed width so that the parts line up from row to row. With only a stop
// loss of 3500 set, the parts read "止损: 3500.00", "浮动止损: ---" and "止盈: ---".
std::string StopConditionText(double stopLoss, double trailing, double takeProfit) {
  char a[64], b[64], c[64];
  if (PriceSet(stopLoss)) {
    std::snprintf(a, sizeof a, "止损: %.2f", stopLoss);
  } else {
    std::snprintf(a, sizeof a, "止损: ---");
  }
  if (PriceSet(trailing)) {
    std::snprintf(b, sizeof b, "浮动止损: %.2f", trailing);
  } else {
    std::snprintf(b, sizeof b, "浮动止损: ---");
  }
  if (PriceSet(takeProfit)) {
    std::snprintf(c, sizeof c, "止盈: %.2f", takeProfit);
  } else {
    std::snprintf(c, sizeof c, "止盈: ---");
  }
  return PadRight(a, 16) + PadRight(b, 20) + PadRight(c, 16);
}

}  // namespace tradepanel

namespace {

// The entry a check row showed: its set time, quantity, prices and expiry (an entry is found
// by what it is, wherever the lists hold it now).
bool SameStopEntry(const StopEntry &a, const StopEntry &b) {
  // The prices can be compared exactly because the row's entry is a plain copy of the listed one.
  // The next pointer is left out, since neighbours may have changed. Entries equal in all six
  // values count as the same one, and the first found is taken.
  return a.setTime == b.setTime && a.quantity == b.quantity && a.stopLoss == b.stopLoss && a.trailing == b.trailing &&
         a.takeProfit == b.takeProfit && a.expiry == b.expiry;
}

// Any code other than '0' and '1' reads as 平今.
const char *OffsetText(char offset) { return offset == '0' ? "开仓" : offset == '1' ? "平仓" : "平今"; }

// Index into the columns set up in MakeCheckPage. Mouse handling and painting both rely on it, so
// it must move with that column.
constexpr int kColumnLink = 4;  // "操作"

}  // namespace

void TTradePanel::MakeCheckPage() {
  TComponent *owner = host_.form;
  Panel21 = PagePanel(owner, Panel7, "Panel21");
  Panel21->OnResize = [this](TObject *s) { Panel21Resize(s); };
  made_.push_back(Panel21);
  Label47 = Label(owner, Panel21, "Label47", "", 30, 4);
  Label47->SetAutoSize(false);
  Label47->SetWordWrap(true);
  Label47->SetCaption(
      "为防止误触发，请检查以下各项“预埋单”、“止损止盈”或“条件单”。要删除其中某项，点击其右侧的“删除”即可。"
      "检查完毕请点击“确认”按钮。");
  Label47->SetBounds(30, 4, 560, 24);
  // The notice is an information: a blue round sign with a white "i" at its left.
  ImageNotice = new TImage(owner);
  ImageNotice->SetName("ImageNotice");
  ImageNotice->SetParent(Panel21);
  ImageNotice->SetBounds(8, 4, 16, 16);
  TCanvas *sign = ImageNotice->Canvas();
  // The square is first filled with the panel's colour, so that whatever the round sign leaves
  // uncovered blends in.
  sign->Brush()->SetColor(Panel21->Color());
  sign->FillRect(RECT{0, 0, 16, 16});
  forms::PaintMessageIcon(sign, MB_ICONINFORMATION, 16);
  XPListView5 = dialogparts::Place<TXPListView>(owner, Panel21, "XPListView5", 8, 38, 584, 140);
  XPListView5->SetViewStyle(vsReport);
  XPListView5->SetRowSelect(true);
  XPListView5->SetHideSelection(false);
  struct Column {
    const char *caption;
    int width;
    TAlignment alignment;
  };
  // These widths are starting values. Panel21Resize recomputes the condition column, and its
  // constant 216 depends on the other four.
  const Column columns[5] = {{"类型", 60, taLeftJustify},
                             {"合约", 64, taLeftJustify},
                             {"数量", 37, taLeftJustify},
                             {"触发条件", 284, taLeftJustify},
                             {"操作", 48, taCenter}};
  for (const Column &c : columns) {
    TListColumn *col = XPListView5->Columns()->Add();
    col->SetCaption(c.caption);
    col->SetWidth(c.width);
    col->SetAlignment(c.alignment);
  }
  XPListView5->OnMouseDown = [this](TObject *s, TMouseButton b, TShiftState sh, int x, int y) {
    XPListView5MouseDown(s, b, sh, x, y);
  };
  XPListView5->OnContextPopup = [this](TObject *s, POINT p, bool &h) { XPListView5ContextPopup(s, p, h); };
  XPListView5->OnSelectItem = [this](TObject *s, TListItem *i, bool sel) { XPListView5SelectItem(s, i, sel); };
  XPListView5->OnCustomDrawItem = [this](TCustomListView *s, TListItem *i, TCustomDrawState st, bool &d) {
    XPListView5CustomDrawItem(s, i, st, d);
  };
  auto button = [&](const char *name, const char *caption, int left) {
    return Button(owner, Panel21, name, caption, left, 184, 75, 25);
  };
  XPButton51 = button("XPButton51", "全部删除", 8);
  XPButton51->OnClick = [this](TObject *s) { XPButton51Click(s); };
  XPButton50 = button("XPButton50", "确认", 220);
  // As the default button it also answers the Enter key, so Enter on this page arms the orders.
  XPButton50->SetDefault(true);
  XPButton50->OnClick = [this](TObject *s) { XPButton50Click(s); };
  XPButton52 = button("XPButton52", "退出", 300);
  XPButton52->OnClick = [this](TObject *s) { OnTradeCloseClick(s); };
}

void TTradePanel::Panel21Resize(TObject *) {
  const int W = Panel21->Width(), H = Panel21->Height();
  // Below 842 pixels the notice gets two lines of height instead of one, and the list starts 12
  // pixels lower. The list's bottom edge is the same either way: 38 + H - 72 and 26 + H - 60 both
  // give H - 34, four pixels above the buttons.
  const bool narrow = W < 842;
  Label47->SetBounds(Label47->Left(), Label47->Top(), std::max(0, W - 38), narrow ? 24 : 12);
  XPListView5->SetBounds(XPListView5->Left(), narrow ? 38 : 26, std::max(0, W - 16),
                         std::max(0, narrow ? H - 72 : H - 60));
  if (XPListView5->Columns()->Count() > 3) {
    // The other four columns take 60 + 64 + 37 + 48 = 209 pixels, and 7 more are kept free. A list
    // 500 wide gives the condition column 284; from 576 on it stays at 360.
    XPListView5->Columns()->Items(3)->SetWidth(std::min(360, XPListView5->Width() - 216));
  }
  const int top = H - 30;
  XPButton51->SetTop(top);
  // The two buttons meet around the middle: with W = 600 and a width of 75, the confirm button
  // covers 223 to 298 and the exit button starts at 301.
  XPButton50->SetBounds(W / 2 - XPButton50->Width() - 2, top, XPButton50->Width(), XPButton50->Height());
  XPButton52->SetBounds(W / 2 + 1, top, XPButton52->Width(), XPButton52->Height());
}

// ---- Sources ----

bool TTradePanel::HasLocalOrders() {
  // Without an engine the stop lists are still looked at, since they hang on the positions and not
  // on the engine's arrays.
  if (host_.engine) {
    TradingArrays &a = host_.engine->Arrays();
    if (a.conditionOrders.GetSize() > 0) return true;
    if (HasPendingOrders(a.orders)) return true;
  }
  const EArray<InvestorPosition_Lite> &positions = PositionList();
  for (int i = 0; i < positions.GetSize(); ++i) {
    const StopList *list = positions.GetItems()[i].stopList;
    // A list that exists may be empty: deleting everything removes the entries but keeps the
    // lists.
    if (list && list->first) return true;
  }
  return false;
}

// Rebuilds rows and keys from the current data. List item i and checkRows_[i] always describe the
// same thing, and the other handlers depend on that, so both are filled only through add and
// cleared together.
void TTradePanel::FillLoginOrderCheck() {
  XPListView5->Items()->BeginUpdate();
  XPListView5->Items()->Clear();
  checkRows_.clear();
  auto add = [&](const CheckRowKey &key, const std::string &caption, const std::string &contract,
                 const std::string &volume, const std::string &condition) {
    TListItem *item = XPListView5->Items()->Add();
    item->SetCaption(caption);
    item->SubItems()->Add(contract);
    item->SubItems()->Add(volume);
    item->SubItems()->Add(condition);
    // The "-" marks a row that can be deleted. The painting code turns it into the link text;
    // separators, whose kind is 0, get none.
    item->SubItems()->Add(key.kind ? "-" : "");
    checkRows_.push_back(key);
  };
  auto separator = [&] { add(CheckRowKey{}, "", "", "", ""); };
  char text[256];
  // 1. Pending orders.
  bool pendingRows = false;
  if (host_.engine) {
    const EArray<CNorvOrderField> &orders = host_.engine->Arrays().orders;
    for (int i = 0; i < orders.GetSize(); ++i) {
      const CNorvOrderField &o = orders.GetItems()[i];
      // Status 'p' marks an order still held back as pending. Other orders in the same array are
      // not offered for deletion.
      if (o.orderStatus != 'p') continue;
      CheckRowKey key;
      key.kind = 1;
      // The order's own number is the key, because its array index shifts as soon as an earlier
      // order is removed.
      key.pendingNumber.assign(o.orderRef, strnlen(o.orderRef, sizeof o.orderRef));
      std::snprintf(text, sizeof text, "开盘后, 以价格 %.2f %s%s", o.price, o.direction == '0' ? "买" : "卖",
                    OffsetText(o.openClose));
      char volume[16];
      std::snprintf(volume, sizeof volume, "%i", o.volume);
      add(key, "预埋", std::string(o.contract, strnlen(o.contract, sizeof o.contract)), volume, text);
      pendingRows = true;
    }
  }
  // 2. Stop entries, position by position.
  bool stopRows = false;
  const EArray<InvestorPosition_Lite> &positions = PositionList();
  for (int i = 0; i < positions.GetSize(); ++i) {
    const InvestorPosition_Lite &p = positions.GetItems()[i];
    if (!p.stopList) continue;
    for (const StopEntry *e = p.stopList->first; e; e = e->next) {
      // One blank row goes in front of the first stop entry, and only if pending orders stand
      // above it.
      if (!stopRows && pendingRows) separator();
      stopRows = true;
      CheckRowKey key;
      key.kind = 2;
      key.contract.assign(p.contract, strnlen(p.contract, sizeof p.contract));
      key.direction = p.direction;
      key.hedge = p.hedge;
      // A copy by value, so the row does not depend on the entry staying allocated. Its next
      // pointer may go stale and must not be followed.
      key.stopEntry = *e;
      char volume[16];
      std::snprintf(volume, sizeof volume, "%i", e->quantity);
      add(key, "止损止盈", key.contract, volume, StopConditionText(e->stopLoss, e->trailing, e->takeProfit));
    }
  }
  // 3. Condition orders, last to first.
  if (host_.engine) {
    const EArray<ConditionOrder> &conditions = host_.engine->Arrays().conditionOrders;
    bool first = true;
    for (int i = conditions.GetSize() - 1; i >= 0; --i) {
      const ConditionOrder &o = conditions.GetItems()[i];
      if (first && stopRows) separator();
      first = false;
      const ConditionOrder_Save_14 v = SavedOrder(o);
      const int decimals = InstrumentDecimals(o.stk);
      std::string condition = std::string("当 ") + WatchedPriceName(v.priceKind) + (v.comparison == 0 ? ">=" : "<=");
      std::snprintf(text, sizeof text, "%.*f", decimals, v.triggerPrice);
      condition += text;
      condition += " 时以 ";
      // Rule 2 uses the order's fixed price. Otherwise a buy takes the first ask and a sell the
      // first bid, with a tick offset named if there is one. A buy-open with trigger 3500, no
      // decimals and offset 2 ends in ">=3500 时以 卖一价 调整2价位 买开仓".
      if (v.priceRule == 2) {
        std::snprintf(text, sizeof text, "%.*f", decimals, v.fixedPrice);
        condition += text;
      } else {
        condition += v.direction == '0' ? "卖一价" : "买一价";
        if (v.tickOffset != 0) {
          std::snprintf(text, sizeof text, " 调整%i价位", v.tickOffset);
          condition += text;
        }
      }
      condition += " ";
      condition += v.direction == '0' ? "买" : "卖";
      condition += OffsetText(v.offset);
      CheckRowKey key;
      key.kind = 3;
      // The record's complete bytes serve as its identity. If any byte of the live order changes
      // after this, RemoveCheckItem no longer finds it and deletes nothing.
      key.condition.assign(reinterpret_cast<const char *>(&o), sizeof o);
      char volume[16];
      std::snprintf(volume, sizeof volume, "%i", v.quantity);
      add(key, "价格触发", ConditionContract(v), volume, condition);
    }
  }
  XPListView5->Items()->EndUpdate();
}

// ---- Deleting ----

void TTradePanel::RemoveCheckItem(const CheckRowKey &row) {
  // Searches the live data again by key instead of trusting an old index. The first match is
  // removed, the kept copy is saved anew and the method returns. If nothing matches, nothing is
  // removed, logged or saved.
  TTradingEngine *engine = host_.engine;
  const std::string folder = engine ? engine->InvestorFolder() : std::string();
  if (row.kind == 1 && engine) {
    EArray<CNorvOrderField> &orders = engine->Arrays().orders;
    for (int i = 0; i < orders.GetSize(); ++i) {
      const CNorvOrderField &o = orders.GetItems()[i];
      if (o.orderStatus == 'p' && row.pendingNumber == std::string(o.orderRef, strnlen(o.orderRef, sizeof o.orderRef))) {
        char line[96];
        std::snprintf(line, sizeof line, "预埋单 %s 已被删除。", row.pendingNumber.c_str());
        WriteTradeLog('c', line, 1);
        // From here on o no longer refers to the deleted order, so nothing below may read it.
        orders.RemoveAt(i);
        // The rows of the orders list hold indexes into the array: refilled at once.
        OnOrderRadioClick();
        SavePendingOrders(orders, engine->Pending());
        return;
      }
    }
    return;
  }
  if (row.kind == 2) {
    EArray<InvestorPosition_Lite> &positions = PositionList();
    for (int i = 0; i < positions.GetSize(); ++i) {
      InvestorPosition_Lite &p = positions.GetItems()[i];
      // Contract, direction and hedge flag together pick the position. Records without a list are
      // skipped before anything is read through the pointer.
      if (!p.stopList || row.contract != std::string(p.contract, strnlen(p.contract, sizeof p.contract)) ||
          p.direction != row.direction || p.hedge != row.hedge) {
        continue;
      }
      // The list is shared by the key's records: unlinking the entry removes it from all.
      // Matched by value: the entry the row showed, wherever it is in the list now.
      for (StopEntry **link = &p.stopList->first; *link; link = &(*link)->next) {
        if (!SameStopEntry(**link, row.stopEntry)) continue;
        // link is the address of the pointer leading to this entry, either the list's first or the
        // previous entry's next. The head is therefore unlinked like any other entry, and this
        // happens before the memory is released.
        StopEntry *gone = *link;
        *link = gone->next;
        EMemFree(gone);
        // Passes the index of the changed position, while deleting everything passes -1. Without
        // an engine the folder is empty and saving is skipped.
        if (!folder.empty()) SaveStopOrders(positions, i, true, folder);
        if (engine) engine->ShowStopSaveState();
        return;
      }
    }
    return;
  }
  if (row.kind == 3 && engine) {
    EArray<ConditionOrder> &conditions = engine->Arrays().conditionOrders;
    for (int i = 0; i < conditions.GetSize(); ++i) {
      // The size is checked first, so the comparison cannot read past the key's bytes.
      if (row.condition.size() == sizeof(ConditionOrder) &&
          std::memcmp(&conditions.GetItems()[i], row.condition.data(), sizeof(ConditionOrder)) == 0) {
        conditions.RemoveAt(i);
        engine->Conditions().Changed();
        WriteTradeLog('s', "登录时删除条件单。", 1);
        engine->Conditions().Save();
        return;
      }
    }
  }
}

// Returns true only if the number of rows changed. Separators and indexes out of range are turned
// away at the start.
bool TTradePanel::DeleteCheckRow(int index) {
  if (index < 0 || index >= static_cast<int>(checkRows_.size())) return false;
  // Taken as a copy because checkRows_ is cleared and refilled before the method ends.
  const CheckRowKey row = checkRows_[static_cast<size_t>(index)];
  if (row.kind < 1 || row.kind > 3) return false;
  const int before = XPListView5->Items()->Count();
  TListItem *top = XPListView5->TopItem();
  // Remembers the last visible row so the list does not jump to the top after the refill. With top
  // row 5 and 8 visible rows this is 12; if 11 rows remain, row 10 is scrolled into view.
  const int remembered = std::max(0, (top ? top->Index() : 0) + XPListView5->VisibleRowCount() - 1);
  RemoveCheckItem(row);
  FillLoginOrderCheck();
  const int rows = XPListView5->Items()->Count();
  if (rows > 0) XPListView5->Items()->Item(std::min(remembered, rows - 1))->MakeVisible(false);
  // The count can drop by more than one, because a separator disappears together with the last row
  // of its group.
  return rows != before;
}

void TTradePanel::XPListView5MouseDown(TObject *, TMouseButton Button, TShiftState, int X, int Y) {
  if (Button != mbLeft || XPListView5->Items()->Count() == 0) return;
  // The click's x must be inside the column "操作".
  int left = 0;
  // The top row's left edge moves with horizontal scrolling, so the column's position is measured
  // from there and not from 0.
  if (TListItem *top = XPListView5->TopItem()) left = top->DisplayRect(drBounds).left;
  for (int c = 0; c < kColumnLink; ++c) left += XPListView5->Columns()->Items(c)->Width();
  const int right = left + XPListView5->Columns()->Items(kColumnLink)->Width();
  if (X < left || X >= right) return;
  TListItem *item = XPListView5->GetItemAt(X, Y);
  if (!item) return;
  // A click in this column of a separator row also gets here, and DeleteCheckRow refuses it.
  DeleteCheckRow(item->Index());
}

void TTradePanel::XPListView5ContextPopup(TObject *, POINT MousePos, bool &Handled) {
  // Set before any return, so no other context menu appears even where this one is not shown.
  Handled = true;
  TListItem *selected = XPListView5->Selected();
  TListItem *under = XPListView5->GetItemAt(MousePos.x, MousePos.y);
  // The menu opens only over the selected row, so the command cannot apply to a row other than the
  // highlighted one.
  if (!selected || selected != under) return;
  const int index = selected->Index();
  if (index < 0 || index >= static_cast<int>(checkRows_.size()) || checkRows_[static_cast<size_t>(index)].kind == 0) {
    return;
  }
  // The row's key is taken before the menu's loop; it is found again afterwards.
  const CheckRowKey row = checkRows_[static_cast<size_t>(index)];
  HMENU menu = CreatePopupMenu();
  AppendMenu(menu, MF_STRING, 1, "删除    (&D)");
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenu(menu, MF_STRING, 2, "全部删除(&A)");
  POINT screen = MousePos;
  ClientToScreen(XPListView5->Handle(), &screen);
  // TPM_RETURNCMD makes the call return the chosen id instead of sending a command message.
  // Closing the menu without a choice gives 0, and neither branch below runs.
  const int command = static_cast<int>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN, screen.x, screen.y, 0, XPListView5->Handle(), nullptr));
  DestroyMenu(menu);
  if (command == 1) {
    for (size_t i = 0; i < checkRows_.size(); ++i) {
      const CheckRowKey &k = checkRows_[i];
      // The whole key is compared, since each kind fills only some of its fields. If the row
      // vanished while the menu was open, nothing is deleted.
      if (k.kind == row.kind && k.pendingNumber == row.pendingNumber && k.contract == row.contract &&
          k.direction == row.direction && k.hedge == row.hedge && SameStopEntry(k.stopEntry, row.stopEntry) &&
          k.condition == row.condition) {
        DeleteCheckRow(static_cast<int>(i));
        break;
      }
    }
  } else if (command == 2) {
    XPButton51Click(nullptr);
  }
}

// Deletes all three kinds at once, without asking, and saves each kind's emptied state. The stop
// entries go even without an engine; the other two kinds live in its arrays.
void TTradePanel::XPButton51Click(TObject *) {
  TTradingEngine *engine = host_.engine;
  if (engine) {
    EArray<CNorvOrderField> &orders = engine->Arrays().orders;
    // Runs backwards so that removing an order does not shift those still to be visited.
    for (int i = orders.GetSize() - 1; i >= 0; --i) {
      if (orders.GetItems()[i].orderStatus == 'p') orders.RemoveAt(i);
    }
    // The rows of the orders list hold array indexes, which the removals have just shifted.
    OnOrderRadioClick();
  }
  WriteTradeLog('s', "所有预埋单、止损止盈、条件单已被删除。", 1);
  if (engine) SavePendingOrders(engine->Arrays().orders, engine->Pending());
  // Every entry of every list; the lists stay, empty.
  EArray<InvestorPosition_Lite> &positions = PositionList();
  for (int i = 0; i < positions.GetSize(); ++i) {
    StopList *list = positions.GetItems()[i].stopList;
    if (!list) continue;
    // The head moves on before its entry is freed, so the list never points at released memory.
    // Where several positions share a list, the later ones find it empty and free nothing twice.
    while (StopEntry *e = list->first) {
      list->first = e->next;
      EMemFree(e);
    }
  }
  const std::string folder = engine ? engine->InvestorFolder() : std::string();
  // The -1 stands in place of a position index, as every list has been emptied.
  if (!folder.empty()) SaveStopOrders(positions, -1, true, folder);
  if (engine) {
    engine->ShowStopSaveState();
    engine->Arrays().conditionOrders.RemoveAll();
    engine->Conditions().Changed();
    engine->Conditions().Save();
  }
  XPListView5->Items()->Clear();
  checkRows_.clear();
}

// ---- Selecting ----

void TTradePanel::XPListView5SelectItem(TObject *, TListItem *Item, bool Selected) {
  // Deselection also raises this event and is ignored, and the whole feature depends on the
  // SyncContract setting.
  if (!Selected || !Item || !Params().SyncContract) return;
  const int index = Item->Index();
  if (index < 0 || index >= static_cast<int>(checkRows_.size())) return;
  const CheckRowKey &row = checkRows_[static_cast<size_t>(index)];
  STKPTR stk{};
  bool found = false;
  if (row.kind == 1) {
    // Sub-item 0 is the contract column. If no tradable contract has that name, the view is left
    // alone.
    if (CContractInfo *c = FindTradableContract(Item->SubItems()->Strings(0).c_str())) {
      stk = c->stk;
      found = true;
    }
  } else if (row.kind == 2) {
    const EArray<InvestorPosition_Lite> &positions = PositionList();
    for (int i = 0; i < positions.GetSize(); ++i) {
      const InvestorPosition_Lite &p = positions.GetItems()[i];
      // Records with market 255 are passed over, so a later record of the same contract can still
      // supply the instrument.
      if (row.contract == std::string(p.contract, strnlen(p.contract, sizeof p.contract)) && p.market != 255) {
        stk.market = p.market;
        stk.category = p.category;
        stk.index = p.index;
        found = true;
        break;
      }
    }
  } else if (row.kind == 3 && row.condition.size() == sizeof(ConditionOrder)) {
    ConditionOrder o;
    // Copied into a real object, since the string's bytes need not be aligned for a
    // ConditionOrder. The size was checked in the condition above.
    std::memcpy(static_cast<void *>(&o), row.condition.data(), sizeof o);
    stk = o.stk;
    found = true;
  }
  if (found) ShowInActiveView(stk);
}

// Does nothing when there is no frame, page host or active view, or when the view is of another
// kind than the two handled here.
void TTradePanel::ShowInActiveView(const STKPTR &stk) {
  IPageHost *pages = host_.frame ? host_.frame->PageHost() : nullptr;
  IView *view = pages ? pages->ActiveView() : nullptr;
  if (!view) return;
  const int kind = view->Kind();
  if (kind == VIEW_TREND || kind == VIEW_TECH) {
    // A chart shows the instrument; its attributes take the market first.
    if (auto *child = dynamic_cast<TMultiViewChild *>(view)) child->attributes.stk.market = stk.market;
    view->Notify(1, stk, stk.market, 0);
  } else if (kind == VIEW_REPORT) {
    // The quote board selects the instrument's row, or a tab that holds it.
    if (auto *board = dynamic_cast<TReport *>(view)) board->SelectContract(stk.Packed());
  }
}

// ---- Painting ----

void TTradePanel::XPListView5CustomDrawItem(TCustomListView *Sender, TListItem *Item, TCustomDrawState State,
                                            bool &DefaultDraw) {
  // Turns off the control's own drawing, so background, texts and focus frame must all be drawn
  // below.
  DefaultDraw = false;
  TCanvas *canvas = Sender->Canvas();
  HDC dc = canvas->Handle();
  const RECT row = Item->DisplayRect(drBounds);
  const bool focused = Sender->Focused();
  const bool selected = (State & cdsSelected) != 0;
  const int index = Item->Index();
  // Even and odd rows alternate between white and light grey. A selection replaces this: system
  // highlight colours with focus, button grey with black text without.
  COLORREF background = index % 2 == 0 ? 0xFFFFFF : 0xF5F5F5;
  COLORREF text = 0x000000;
  if (selected) {
    background = focused ? GetSysColor(COLOR_HIGHLIGHT) : GetSysColor(COLOR_BTNFACE);
    text = focused ? GetSysColor(COLOR_HIGHLIGHTTEXT) : 0x000000;
  }
  HBRUSH brush = CreateSolidBrush(background);
  FillRect(dc, &row, brush);
  // A brush is created for each row drawn, so it must be released here or GDI handles would run
  // out.
  DeleteObject(brush);
  const bool separatorRow = index < static_cast<int>(checkRows_.size()) && checkRows_[static_cast<size_t>(index)].kind == 0;
  // Separators end here with just their background: no text, no link and no focus frame, even when
  // selected.
  if (separatorRow) return;
  SetBkMode(dc, TRANSPARENT);
  int left = row.left;
  auto *list = static_cast<TCustomListView *>(Sender);
  for (int c = 0; c < list->Columns()->Count(); ++c) {
    TListColumn *column = list->Columns()->Items(c);
    RECT cell{left, row.top, left + column->Width(), row.bottom};
    // Moved on before the drawing, because the link branch leaves this round early with continue.
    left = cell.right;
    // The first column's text is the item's caption, so column c reads sub-item c - 1.
    const std::string value = c == 0 ? Item->Caption() : Item->SubItems()->Strings(c - 1);
    if (c == kColumnLink) {
      // COLORREF holds blue in the high byte, so 0xFF0000 is blue. On a focused selection the link
      // takes the highlight text colour to stay readable.
      SetTextColor(dc, selected && focused ? text : 0xFF0000);
      if (!value.empty() && value[0] == '-') {
        RECT r1{cell.left + 6, cell.top + 4, cell.right, cell.bottom};
        RECT r2{cell.left + 18, cell.top + 4, cell.right, cell.bottom};
        // The "&" makes DrawText underline the character after it, which gives the look of a link.
        // It underlines only one character per call, so the two are drawn separately, 12 pixels
        // apart.
        DrawText(dc, "&删", -1, &r1, DT_SINGLELINE | DT_LEFT);
        DrawText(dc, "&除", -1, &r2, DT_SINGLELINE | DT_LEFT);
        continue;
      }
    } else {
      SetTextColor(dc, text);
    }
    RECT inner{cell.left + 6, cell.top, cell.right - 6, cell.bottom};
    UINT align = column->Alignment() == taCenter ? DT_CENTER : column->Alignment() == taRightJustify ? DT_RIGHT : DT_LEFT;
    // DT_NOPREFIX keeps an "&" in ordinary text as it is, and texts too long for the cell end in
    // an ellipsis.
    DrawText(dc, value.c_str(), -1, &inner, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX | align);
  }
  if (selected && focused) DrawFocusRect(dc, &row);
}

// ---- Confirm ----

void TTradePanel::XPButton50Click(TObject *) {
  TTradingEngine *engine = host_.engine;
  TradeParams &p = Params();
  // 1.
  if (engine) engine->ReloginInProgress = false;
  Panel11->SetTag(kPageTrading);
  // 2.
  if (p.FloatUI) {
    // Cleared before the call, so OnTradeFloatClick and whatever it calls already see 0.
    p.FloatUI = 0;
    OnTradeFloatClick(SpeedButton3);
    if (p.QuickDeal) ShowQuickDealBar(true);
  }
  // 3.
  if (engine) engine->ClearStaleStopFiles();
  // Parameters, stop settings and both order lists are logged before anything is armed, so the log
  // shows the state in which the automatic orders were switched on.
  LogTradeParameters(p, p.ExpressOrder != 0);
  LogStopSettings(PositionList());
  if (engine) {
    LogConditionOrders(engine->Arrays().conditionOrders);
    LogPendingOrders(engine->Arrays().orders);
  }
  WriteTradeLog('c', "止损止盈和条件单已启用。", 1);
  // 4. Every row's "√" as its list is now (entries may have been deleted on the page).
  for (int i = 0; i < PositionList().GetSize(); ++i) PositionChanged(i);
  // 5.
  if (engine) {
    // The point from which automatic orders count as enabled. It follows the logging and the
    // refresh of the position rows, and comes before the pending orders are processed.
    engine->AutoOrdersEnabled = 1;
    // The callback refills the orders list, whose rows hold indexes into the array passed here.
    FirePendingOrders(engine->Arrays().orders, nullptr, true, engine->Pending(), [this] { OnOrderRadioClick(); });
  }
  // 6.
  Panel7Resize(nullptr);
  FocusClick();
}
