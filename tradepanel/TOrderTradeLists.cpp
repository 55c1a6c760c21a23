/*
 * Carries orders and trades from the engine's arrays to the screen and cancel requests from the
 * screen back to the engine. Records become cell texts, cell texts become rows, and the rows fill
 * a list whose items hold only an array index, so a re-sort or removal in the array calls for a
 * refill before those indexes are used again. Full refills go through the two radio handlers,
 * while single order returns patch one row in place. The checked radio button decides which orders
 * are listed, and the list's Tag remembers that choice per page. Cancelling works from array
 * indexes but turns them into keys before the first request goes out.
 */
#include "tradepanel/TOrderTradeLists.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "platform/MessageBox.h"
#include "trading/PendingOrders.h"
#include "trading/TradeEngine.h"
#include "trading/TradeGateEntries.h"
#include "trading/TradeRecords.h"
#include "tradepanel/PanelParts.h"
#include "tradepanel/TTradePanel.h"
#include "tradepanel/TradePanelLayout.h"

namespace tradepanel {

// The column order must match the order in which OrderCells pushes its texts and the OrderColumn
// indexes. Moving a column means changing all three together.
const ListColumn kOrderColumns[kOrderColumnCount] = {
    {"委托时间", 78, "ot"}, {"合约", 60, "cc"}, {"买卖", 42, "bs"},  {"开平", 42, "oc"},
    {"委托价格", 78, "op"}, {"委手", 46, "ov"}, {"成手", 46, "tv"},  {"状态", 148, "st"},
    {"备注", 200, "co"},    {"投保", 42, "sh"}, {"委托号", 108, "on"}};

// Tied in the same way to TradeCells and the TradeColumn indexes, which TradeRows also uses to
// overwrite volume, price and time in merged rows.
const ListColumn kTradeColumns[kTradeColumnCount] = {
    {"成交时间", 78, "tt"}, {"合约", 60, "cc"}, {"买卖", 42, "bs"}, {"开平", 42, "oc"},
    {"成交价格", 78, "tp"}, {"手数", 42, "tv"}, {"投保", 42, "sh"}, {"委托号", 108, "on"}};

namespace {

// A fixed-width field of a record as text (it may fill the field without a terminator).
template <size_t N>
std::string Field(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// The format must hold exactly one conversion for a double. A result longer than 63 characters is
// cut, still terminated. Format("%.2f", 3512.5) gives "3512.50".
std::string Format(const char *format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string Integer(int value) { return std::to_string(value); }

// The text with ASCII letters lowered for comparisons without case; the two bytes of a
// GBK character are kept as they are (a trail byte may look like a letter).
std::string FoldCase(const std::string &text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // A lead byte takes the next byte with it unchanged, so a trail byte of 0x41 is not turned
    // into 0x61, which would make another character. A lead byte at the very end of the text has
    // no partner and falls to the else branch, which leaves it as it is.
    if (c >= 0x81 && c <= 0xFE && i + 1 < text.size()) {
      out += text[i];
      out += text[++i];
    } else {
      out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
  }
  return out;
}

}  // namespace

// An unknown code gives an empty text. CellTextColour compares against these exact words and
// TradeRows builds its merge key from them, so a changed wording must be changed in CellTextColour
// as well.
const char *DirectionText(char direction) {
  return direction == '0' ? "买入" : direction == '1' ? "卖出" : "";
}

const char *OpenCloseText(char openClose) {
  switch (openClose) {
    case '0': return "开仓";
    case '1': return "平仓";
    case '2': return "强平";
    case '3': return "平今";
    case '4': return "平昨";
    default: return "";
  }
}

const char *HedgeText(char hedge) { return hedge == '1' ? "投机" : hedge == '3' ? "保值" : ""; }

bool OrderHasNumber(const CNorvOrderField &order) {
  return order.orderStatus == 'p' || order.systemOrderNo[0] != 0 || order.orderRef[0] != 0;
}

std::vector<std::string> OrderCells(const CNorvOrderField &o) {
  std::vector<std::string> c;
  c.reserve(kOrderColumnCount);
  c.push_back(Field(o.insertTime));
  c.push_back(Field(o.contract));
  c.push_back(DirectionText(o.direction));
  c.push_back(OpenCloseText(o.openClose));
  // Only the price types '1' and '3' show a word in place of a number; any other type shows the
  // stored price with two decimals.
  c.push_back(o.priceType == '1' ? std::string("市价")
              : o.priceType == '3' ? std::string("最优价")
                                   : Format("%.2f", o.price));
  c.push_back(Integer(o.volume));
  c.push_back(Integer(o.tradedVolume));
  c.push_back(OrderStatusText(o));
  c.push_back(Field(o.statusText));
  c.push_back(HedgeText(o.hedge));
  // A local pending order shows a dash in place of its reference.
  c.push_back(o.orderStatus == 'p' ? std::string("-") : Field(o.orderRef));
  return c;
}

std::vector<std::string> TradeCells(const Trade_Lite &t) {
  std::vector<std::string> c;
  c.reserve(kTradeColumnCount);
  c.push_back(Field(t.tradeTime));
  c.push_back(Field(t.contract));
  c.push_back(DirectionText(t.direction));
  c.push_back(OpenCloseText(t.openClose));
  c.push_back(Format("%.2f", t.price));
  c.push_back(Integer(t.volume));
  c.push_back(HedgeText(t.hedge));
  c.push_back(Field(t.orderRef));
  return c;
}

// Walks the array backwards so that the last order comes first. With three orders and no filter
// the rows carry the indexes 2, 1, 0; with the filter on, the skipped orders leave gaps, so a
// row's position says nothing about its index.
std::vector<ListRow> OrderRows(const CNorvOrderField *orders, int count, bool cancellableOnly) {
  std::vector<ListRow> rows;
  for (int i = count - 1; i >= 0; --i) {
    if (cancellableOnly && !IsOrderCancellable(orders[i])) continue;
    rows.push_back(ListRow{OrderCells(orders[i]), i});
  }
  return rows;
}

// One pass over the trades: the first trade of a key opens a row, and later ones only change the
// numbers kept beside it. The texts of merged rows are written once after the pass. In the detail
// mode no key is made and each trade gets its own row.
std::vector<ListRow> TradeRows(const Trade_Lite *trades, int count, int mode) {
  // Built oldest first (the list's bottom), turned round at the end.
  std::vector<ListRow> rows;
  // The merged rows' volumes and exact prices, beside their texts.
  std::vector<int> volumes;
  // Kept unrounded so that each further merge works with the exact average and not with the two
  // decimals shown in the cell. This vector, volumes and latest grow together with rows and share
  // its positions.
  std::vector<double> prices;
  std::vector<int> latest;  // the last trade merged into each row
  // The merge key of a trade's row (order number and contract, or contract, direction,
  // open/close and hedge as shown); each key has one row, found through the map. The key is
  // made from the record, so that a merged trade costs no cell texts.
  auto keyOf = [mode](const Trade_Lite &t) {
    // The separator keeps neighbouring fields apart: without it "1" with "23" and "12" with "3"
    // would make the same key.
    if (mode == kTradeByOrder) return FoldCase(Field(t.orderRef)) + '\x01' + FoldCase(Field(t.contract));
    return FoldCase(Field(t.contract)) + '\x01' + DirectionText(t.direction) + '\x01' + OpenCloseText(t.openClose) +
           '\x01' + HedgeText(t.hedge);
  };
  const bool merging = mode == kTradeByOrder || mode == kTradeByContract;
  std::unordered_map<std::string, int> rowOfKey;
  for (int i = 0; i < count; ++i) {
    const Trade_Lite &t = trades[i];
    int found = -1;
    std::string key;
    if (merging) {
      key = keyOf(t);
      auto it = rowOfKey.find(key);
      if (it != rowOfKey.end()) found = it->second;
    }
    if (found < 0) {
      // The size is taken before the push, so it is the position of the row about to be added. The
      // key may be moved away because this pass does not read it again.
      if (merging) rowOfKey.emplace(std::move(key), static_cast<int>(rows.size()));
      rows.push_back(ListRow{TradeCells(t), i});
      volumes.push_back(t.volume);
      prices.push_back(t.price);
      latest.push_back(i);
      continue;
    }
    const size_t r = static_cast<size_t>(found);
    const int a = volumes[r], b = t.volume;
    // Volume-weighted average: 2 lots at 100.00 joined by 3 lots at 110.00 give (200 + 330) / 5 =
    // 106.00. When the volumes add up to zero the old price stays, which avoids a division by
    // zero.
    if (a + b != 0) prices[r] = (a * prices[r] + b * t.price) / (a + b);
    volumes[r] = a + b;
    latest[r] = i;
  }
  // The merged rows' texts, once: the sums, the weighted price and the later trade's time.
  for (size_t r = 0; r < rows.size(); ++r) {
    // A row that was never merged still has its own trade as the latest, since merged trades come
    // later in the array and have higher indexes. Its texts are already right.
    if (latest[r] == rows[r].index) continue;
    rows[r].cells[kTradeVolume] = Integer(volumes[r]);
    rows[r].cells[kTradePrice] = Format("%.2f", prices[r]);
    rows[r].cells[kTradeTime] = Field(trades[latest[r]].tradeTime);
  }
  // Must come after the texts are written, because volumes, prices and latest are not turned round
  // and match rows only in the old order.
  std::reverse(rows.begin(), rows.end());
  return rows;
}

// The first cell is the item's caption and the others are sub-items, so column c is sub-item c -
// 1, as PaintListRow reads it. The update bracket holds back repainting while the list is emptied
// and filled.
void FillRows(TCustomListView *list, const std::vector<ListRow> &rows) {
  TListItems *items = list->Items();
  items->BeginUpdate();
  items->Clear();
  for (const ListRow &row : rows) {
    TListItem *item = items->Add();
    item->SetCaption(row.cells.empty() ? std::string() : row.cells[0]);
    for (size_t c = 1; c < row.cells.size(); ++c) item->SubItems()->Add(row.cells[c]);
    // Data holds the array index itself cast to a pointer. It must not be dereferenced or freed,
    // and it is cast back to int wherever it is read.
    item->SetData(reinterpret_cast<void *>(static_cast<intptr_t>(row.index)));
  }
  items->EndUpdate();
}

// The keys come in row order from top to bottom. SelectAgain relies on this when it compares two
// results directly.
std::vector<std::string> SelectedRowKeys(TCustomListView *list, const RowKey &key) {
  std::vector<std::string> keys;
  TListItems *items = list->Items();
  for (int r = 0; r < items->Count(); ++r) {
    TListItem *item = items->Item(r);
    if (item->Selected()) keys.push_back(key(static_cast<int>(reinterpret_cast<intptr_t>(item->Data()))));
  }
  return keys;
}

void SelectAgain(TCustomListView *list, const std::vector<std::string> &keys, const RowKey &key) {
  // The comparison includes the order, so the same rows in another sequence are selected again,
  // which does no harm.
  if (SelectedRowKeys(list, key) == keys) return;  // still theirs: nothing moves
  TListItems *items = list->Items();
  for (int r = 0; r < items->Count(); ++r) {
    TListItem *item = items->Item(r);
    const std::string k = key(static_cast<int>(reinterpret_cast<intptr_t>(item->Data())));
    // Sets each row both ways: rows whose key is not in the list lose their selection, and keys
    // that no longer have a row are passed over.
    item->SetSelected(std::find(keys.begin(), keys.end(), k) != keys.end());
  }
}

// The values are COLORREFs with blue in the high byte, so 0x0000FF is red and 0xFF0000 is blue. A
// direction other than 买入, even an empty one, is green; 强平, 平昨 and an empty open/close text share
// the red at the end.
COLORREF CellTextColour(bool directionColumn, bool openCloseColumn, const std::string &text, COLORREF fallback) {
  if (directionColumn) return text == "买入" ? 0x0000FF : 0x007F00;
  if (openCloseColumn) {
    if (text == "开仓") return 0x000000;
    if (text == "平仓") return 0xD200D2;
    if (text == "平今") return 0xFF0000;
    return 0x0000FF;
  }
  return fallback;
}

void PaintListRow(TCustomListView *Sender, TListItem *Item, TCustomDrawState State, const CellColour &colour) {
  HDC dc = Sender->Canvas()->Handle();
  const RECT row = Item->DisplayRect(drBounds);
  const bool focused = Sender->Focused();
  const bool selected = (State & cdsSelected) != 0;
  COLORREF background = Item->Index() % 2 == 0 ? 0xFFFFFF : 0xF5F5F5;
  COLORREF text = ColorToRGB(Sender->Font()->Color());
  // Gets both colours by pointer and may replace them, so it has to run after the striped
  // background and the font colour are set and before the brush is made.
  panelparts::SelectedRowColours(selected, focused, &background, &text);
  HBRUSH brush = CreateSolidBrush(background);
  FillRect(dc, &row, brush);
  DeleteObject(brush);
  SetBkMode(dc, TRANSPARENT);
  int left = row.left;
  for (int c = 0; c < Sender->Columns()->Count(); ++c) {
    TListColumn *column = Sender->Columns()->Items(c);
    RECT cell{left, row.top, left + column->Width(), row.bottom};
    // Moved on before the width check, so that the next column starts at the right place whatever
    // happens to this one. With widths 78 and 60 the second cell spans 78 to 138 from the row's
    // left edge and its text 84 to 132.
    left = cell.right;
    if (column->Width() <= 0) continue;
    const std::string value = c == 0 ? Item->Caption() : Item->SubItems()->Strings(c - 1);
    // A selected row uses one text colour throughout; the red, green and blue of single cells
    // apply only to unselected rows.
    SetTextColor(dc, selected ? text : colour(c, value, text));
    RECT inner{cell.left + 6, cell.top, cell.right - 6, cell.bottom};
    const UINT align = column->Alignment() == taCenter         ? DT_CENTER
                       : column->Alignment() == taRightJustify ? DT_RIGHT
                                                               : DT_LEFT;
    // DT_NOPREFIX shows an ampersand in the text as it is instead of underlining the letter after
    // it.
    DrawText(dc, value.c_str(), -1, &inner, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX | align);
  }
  // Drawn last, as the background and the texts would otherwise cover it.
  if ((State & cdsFocused) != 0) DrawFocusRect(dc, &row);
}

}  // namespace tradepanel

using namespace tradepanel;
using panelparts::Label;

namespace {

void MakeColumns(TXPListView *list, const ListColumn *columns, int count) {
  list->Columns()->Clear();
  for (int i = 0; i < count; ++i) {
    TListColumn *col = list->Columns()->Add();
    col->SetCaption(columns[i].caption);
    col->SetWidth(columns[i].width);
  }
}

TXPRadioButton *Radio(TComponent *owner, TWinControl *parent, const char *name, const char *caption, int left,
                      int width) {
  auto *r = dialogparts::Place<TXPRadioButton>(owner, parent, name, left, 3, width, 18);
  r->SetCaption(caption);
  return r;
}

constexpr int kStripWidth = 30;

}  // namespace

// The handlers set here capture this object, so it must stay at its address and live as long as
// the controls can raise events. Controls are created first, then their handlers, and the layout
// runs last.
TOrderTradeLists::TOrderTradeLists(TTradePanel &panel) : panel_(panel) {
  TComponent *owner = panel.XPListView1->Owner();
  MakeColumns(panel.XPListView1, kOrderColumns, kOrderColumnCount);
  MakeColumns(panel.XPListView2, kTradeColumns, kTradeColumnCount);
  // The lists are placed by their panels' resize handlers, below the buttons and hints.
  for (TControl *c : {static_cast<TControl *>(panel.XPListView1), static_cast<TControl *>(panel.XPListView2),
                      static_cast<TControl *>(panel.Label13), static_cast<TControl *>(panel.Label15)}) {
    // An aligned control would be moved again by its parent's own alignment, undoing the bounds
    // that the resize handlers set.
    c->SetAlign(alNone);
  }
  panel.Label15->SetVisible(false);

  XPRadioButton1 = Radio(owner, panel.Panel8, "XPRadioButton1", "全部", 4, 56);
  XPRadioButton2 = Radio(owner, panel.Panel8, "XPRadioButton2", "可撤单", 64, 72);
  // Checked before the click handlers are attached, so the starting state does not refill the list
  // during construction.
  XPRadioButton1->SetChecked(true);
  for (TXPRadioButton *r : {XPRadioButton1, XPRadioButton2}) {
    r->OnClick = [this](TObject *s) { OnOrderRadioClick(s); };
  }
  XPRadioButton3 = Radio(owner, panel.Panel14, "XPRadioButton3", "成交明细", 4, 80);
  XPRadioButton4 = Radio(owner, panel.Panel14, "XPRadioButton4", "按委托汇总", 88, 96);
  XPRadioButton5 = Radio(owner, panel.Panel14, "XPRadioButton5", "按合约汇总", 188, 96);
  XPRadioButton3->SetChecked(true);
  for (TXPRadioButton *r : {XPRadioButton3, XPRadioButton4, XPRadioButton5}) {
    r->OnClick = [this](TObject *s) { OnTradeRadioClick(s); };
  }

  XPButton1 = panelparts::Button(owner, panel.Panel8, "XPButton1", "撤单", 150, 1, 64, 22);
  XPButton1->OnClick = [this](TObject *s) { OnOrderCancelClick(s); };
  XPButton3 = panelparts::Button(owner, panel.Panel8, "XPButton3", "全部撤单", 220, 1, 72, 22);
  XPButton3->OnClick = [this](TObject *s) { OnOrderCancelAllClick(s); };
  XPButton30 = panelparts::Button(owner, panel.Panel8, "XPButton30", "改单", 298, 1, 64, 22);
  XPButton30->OnClick = [this](TObject *s) { XPButton30Click(s); };
  XPButton4 = panelparts::Button(owner, panel.Panel8, "XPButton4", "刷新", 368, 1, 64, 22);
  XPButton4->OnClick = [this](TObject *s) { XPButton4Click(s); };
  XPButton20 = panelparts::Button(owner, panel.Panel14, "XPButton20", "刷新", 290, 1, 64, 22);
  XPButton20->OnClick = [this](TObject *s) { XPButton20Click(s); };
  // The entry's 全部撤单 is the list's.
  if (TOrderEntry *entry = panel.OrderEntry()) entry->XPButton38->OnClick = [this](TObject *s) { OnOrderCancelAllClick(s); };
  panel.XPListView1->SetMultiSelect(true);
  panel.XPListView1->SetRowSelect(true);
  panel.XPListView1->SetHideSelection(false);
  panel.XPListView2->SetRowSelect(true);
  panel.XPListView1->OnLButtonDblClk = [this](int x, int y) { XPListView1LButtonDblClk(x, y); };
  panel.XPListView1->OnSelectItem = [this](TObject *s, TListItem *i, bool on) { XPListView1SelectItem(s, i, on); };
  panel.XPListView2->OnSelectItem = [this](TObject *s, TListItem *i, bool on) { XPListView2SelectItem(s, i, on); };
  panel.XPListView1->OnContextPopup = [this](TObject *s, POINT p, bool &h) { XPListView1ContextPopup(s, p, h); };
  panel.OwnerDrawPanel2->OnContextPopup = [this](TObject *s, POINT p, bool &h) { OwnerDrawPanel2ContextPopup(s, p, h); };
  ShowHint();

  panel.Panel8->OnResize = [this](TObject *s) { Panel8Resize(s); };
  panel.Panel14->OnResize = [this](TObject *s) { Panel14Resize(s); };
  panel.OwnerDrawPanel2->OnDraw = [this](TObject *s, HDC dc, RECT *r) { OwnerDrawPanel2Draw(s, dc, r); };
  panel.OwnerDrawPanel2->OnLButtonDown = [this](TObject *s, int, int y) { OwnerDrawPanel2Click(s, y); };
  panel.XPListView1->OnCustomDrawItem = [this](TCustomListView *s, TListItem *i, TCustomDrawState st, bool &d) {
    XPListView1CustomDrawItem(s, i, st, d);
  };
  panel.XPListView2->OnCustomDrawItem = [this](TCustomListView *s, TListItem *i, TCustomDrawState st, bool &d) {
    XPListView2CustomDrawItem(s, i, st, d);
  };
  // Lays out both panels once, as their resize handlers were attached only just now. It has to
  // follow the creation of the radio buttons and buttons, which Panel8Resize passes on. The null
  // sender is harmless because the handlers do not read it.
  Panel8Resize(nullptr);
  Panel14Resize(nullptr);
}

// Two digits share one Tag: with a Tag of 10 the trading page reads 1, only cancellable orders,
// and another page reads 0, all orders.
int TOrderTradeLists::FilterOf(int page) const {
  const int tag = static_cast<int>(panel_.XPListView1->Tag());
  return page == kPageTrading ? tag / 10 % 10 : tag % 10;
}

bool TOrderTradeLists::CancellableOnly() const { return XPRadioButton2->Checked(); }

void TOrderTradeLists::ShowFilterOf(int page) {
  // Checking the other radio refills the list through its click; one already standing
  // right leaves the list as it is, which already follows it.
  (FilterOf(page) == 1 ? XPRadioButton2 : XPRadioButton1)->SetChecked(true);
}

// Stores the choice for the current page, then rebuilds the list. It also serves as the plain
// refill after pending orders are removed, so it must work without a sender.
void TOrderTradeLists::OnOrderRadioClick(TObject *) {
  const int page = panel_.PageId();
  int tag = static_cast<int>(panel_.XPListView1->Tag());
  const int digit = XPRadioButton2->Checked() ? 1 : 0;
  // Replaces the tens digit and keeps the rest: a Tag of 111 with the digit 0 becomes 1 + 0 + 100
  // = 101. The line below does the same for the units digit, and on other pages the Tag stays
  // untouched.
  if (page == kPageTrading) tag = (tag % 10) + digit * 10 + (tag / 100) * 100;
  if (page == kPageTodayOrders) tag = tag - tag % 10 + digit;
  panel_.XPListView1->SetTag(tag);
  // The strip draws its highlighted half from the Tag, so it is repainted only after the Tag has
  // been set.
  if (panel_.OwnerDrawPanel2->Visible()) panel_.OwnerDrawPanel2->Invalidate();

  const bool cancellableOnly = CancellableOnly();
  TTradingEngine *engine = panel_.Engine();
  if (!engine) {
    FillRows(panel_.XPListView1, {});
    return;
  }
  const EArray<CNorvOrderField> &orders = engine->Arrays().orders;
  FillRows(panel_.XPListView1, OrderRows(orders.GetItems(), orders.GetSize(), cancellableOnly));
}

namespace {

// The old sub-items are cleared first, since Add appends and the new texts would otherwise land
// behind the old ones.
void SetRowCells(TListItem *item, const std::vector<std::string> &cells, int index) {
  item->SetCaption(cells.empty() ? std::string() : cells[0]);
  item->SubItems()->Clear();
  for (size_t c = 1; c < cells.size(); ++c) item->SubItems()->Add(cells[c]);
  item->SetData(reinterpret_cast<void *>(static_cast<intptr_t>(index)));
}

}  // namespace

// Changes only the row concerned, so the other rows stay as they are. An index outside the array
// is ignored, and so is an order that has no row in the list.
void TOrderTradeLists::OrderChanged(int index) {
  TTradingEngine *engine = panel_.Engine();
  if (!engine || index < 0 || index >= engine->Arrays().orders.GetSize()) return;
  const CNorvOrderField &order = engine->Arrays().orders.GetItems()[index];
  const bool cancellableOnly = CancellableOnly();
  TListItems *items = panel_.XPListView1->Items();
  for (int r = 0; r < items->Count(); ++r) {
    TListItem *item = items->Item(r);
    if (static_cast<int>(reinterpret_cast<intptr_t>(item->Data())) != index) continue;
    if (cancellableOnly && !IsOrderCancellable(order)) {
      items->Delete(r);
    } else {
      SetRowCells(item, OrderCells(order), index);
    }
    panel_.XPListView1->Invalidate();
    // An order has one row at most, so the search ends here. After a deletion this also keeps the
    // loop from going on with shifted positions.
    return;
  }
}

// The new order must stand at the end of the array: the other rows keep the indexes they hold, and
// an insertion further forward would leave them pointing at the wrong orders.
void TOrderTradeLists::OrderAdded(int index) {
  TTradingEngine *engine = panel_.Engine();
  if (!engine || index < 0 || index >= engine->Arrays().orders.GetSize()) return;
  const CNorvOrderField &order = engine->Arrays().orders.GetItems()[index];
  const bool cancellableOnly = CancellableOnly();
  if (cancellableOnly && !IsOrderCancellable(order)) return;
  TListItem *item = panel_.XPListView1->Items()->Insert(0);
  SetRowCells(item, OrderCells(order), index);
  item->MakeVisible(false);
}

void TOrderTradeLists::OnTradeRadioClick(TObject *) {
  // Falls back to single trades when neither merge button is checked.
  const int mode = XPRadioButton5->Checked() ? kTradeByContract : XPRadioButton4->Checked() ? kTradeByOrder : kTradeDetail;
  TTradingEngine *engine = panel_.Engine();
  if (!engine) {
    FillRows(panel_.XPListView2, {});
    return;
  }
  const EArray<Trade_Lite> &trades = engine->Arrays().trades;
  FillRows(panel_.XPListView2, TradeRows(trades.GetItems(), trades.GetSize(), mode));
}

// ---- Cancelling ----

void TOrderTradeLists::ShowHint() { panel_.ShowPageStatus(0, "提示: 双击未完成的委托即可撤单", false); }

// The engine must exist, which both callers check first. The counters are only added to, so the
// caller sets them to zero. Pending orders and indexes outside the array count in neither of them;
// cancelled counts the requests that returned 0.
bool TOrderTradeLists::CancelOrders(const std::vector<int> &indexes, int *cancelled, int *failed) {
  TTradingEngine *engine = panel_.Engine();
  EArray<CNorvOrderField> &orders = engine->Arrays().orders;
  // The keys first: each request waits, and returns arriving meanwhile re-sort the array.
  std::vector<OrderKey> keys;
  for (int i : indexes) {
    if (i < 0 || i >= orders.GetSize()) continue;
    CNorvOrderField &o = orders.GetItems()[i];
    if (o.orderStatus == 'p') {
      // Only marked here, because taking the order out at once would shift the indexes still to be
      // read in this loop.
      o.submitStatus = '1';  // removed below, never sent
    } else if (OrderHasNumber(o) && IsOrderCancellable(o)) {
      keys.push_back(KeyOfOrder(o));
    } else {
      ++*failed;
    }
  }
  for (const OrderKey &k : keys) {
    const int found = FindOrderAgain(orders.GetItems(), orders.GetSize(), k);
    // Gone, or no longer cancellable (filled meanwhile): nothing is sent for it.
    if (found < 0 || !IsOrderCancellable(orders.GetItems()[found])) {
      ++*failed;
      continue;
    }
    // The request gets a copy, since an element of the array could be moved or overwritten by a
    // return that arrives while the request waits.
    const CNorvOrderField copy = orders.GetItems()[found];
    // Without a cancel function in the gate the result is -1 and takes the same path as a refused
    // request.
    const int result = TradeGate.OrderAction() ? TradeGate.OrderAction()(&copy, 0) : -1;
    if (result != 0) {
      // The first failed request ends the run and the remaining keys are not sent. The marked
      // pending orders are still handed over for removal, with a callback that refills the list so
      // that its rows hold current indexes.
      DeletePendingOrder(orders, engine->Pending(), [this] { OnOrderRadioClick(nullptr); });
      CancelFailed(result);
      panel_.FocusOrderPanel();
      return false;
    }
    ++*cancelled;
  }
  DeletePendingOrder(orders, engine->Pending(), [this] { OnOrderRadioClick(nullptr); });
  ShowHint();
  return true;
}

// The indexes are collected before anything is sent, because the list may be refilled during the
// cancels.
void TOrderTradeLists::OnOrderCancelClick(TObject *) {
  std::vector<int> indexes;
  TListItems *items = panel_.XPListView1->Items();
  for (int r = 0; r < items->Count(); ++r) {
    TListItem *item = items->Item(r);
    if (item->Selected()) indexes.push_back(static_cast<int>(reinterpret_cast<intptr_t>(item->Data())));
  }
  if (indexes.empty()) {
    MessageBox(panel_.Window(), "请先选择需要撤单的委托。  ", "提示", MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
    panel_.FocusClick();
    return;
  }
  if (!panel_.Engine()) return;
  int cancelled = 0, failed = 0;
  // False means that the failed request has already been reported, so no second message follows.
  if (!CancelOrders(indexes, &cancelled, &failed)) return;
  if (failed > 0) {
    MessageBox(panel_.Window(),
               cancelled > 0 ? "部分委托撤单失败，委托号为空或处于不可撤状态。  " : "撤单失败，委托号为空或处于不可撤状态。  ",
               "失败", MB_OK | MB_ICONERROR | MB_TOPMOST);
    panel_.FocusClick();
  }
}

// Goes through the engine's array and not the list, so the orders hidden by the filter or left
// unselected are cancelled too. The condition matches the one in CancelOrders, which checks each
// order again just before its request.
void TOrderTradeLists::OnOrderCancelAllClick(TObject *) {
  TTradingEngine *engine = panel_.Engine();
  if (!engine) return;
  std::vector<int> indexes;
  const EArray<CNorvOrderField> &orders = engine->Arrays().orders;
  for (int i = 0; i < orders.GetSize(); ++i) {
    const CNorvOrderField &o = orders.GetItems()[i];
    if (o.orderStatus == 'p' || (OrderHasNumber(o) && IsOrderCancellable(o))) indexes.push_back(i);
  }
  int cancelled = 0, failed = 0;
  CancelOrders(indexes, &cancelled, &failed);
}

// ---- Layout ----

void TOrderTradeLists::Panel8Resize(TObject *) {
  panelparts::LayListPart(panel_.Panel8, panel_.XPListView1, panel_.Label13,
                          {XPRadioButton1, XPRadioButton2, XPButton1, XPButton3, XPButton30, XPButton4},
                          panel_.PageId() == kPageTrading);
}

void TOrderTradeLists::Panel14Resize(TObject *) {
  TPanel *p = panel_.Panel14;
  // A visible label takes the pixels from 25 to 43, so the list starts at 46; without it the list
  // moves up to 27.
  const int top = panel_.Label15->Visible() ? 46 : 27;
  panel_.Label15->SetBounds(4, 25, std::max(0, p->Width() - 8), 18);
  // A panel lower than the list's top gives a height of zero instead of a negative one: 20 - 27
  // becomes 0.
  panel_.XPListView2->SetBounds(0, top, p->Width(), std::max(0, p->Height() - top));
}

// ---- The filter strip ----

void TOrderTradeLists::OwnerDrawPanel2Draw(TObject *, HDC dc, const RECT *) {
  if (panel_.PageId() != kPageTrading) return;
  const int h = panel_.OwnerDrawPanel2->Height();
  RECT strip{0, 0, kStripWidth, h};
  const int middle = h / 2;
  const bool cancellable = FilterOf(kPageTrading) == 1;
  // Both halves leave a pixel for the frame and one for the divider. At a height of 100 the upper
  // half runs from 1 to 50, the divider fills 50 to 51 and the lower half runs from 51 to 99.
  RECT upper{1, 1, kStripWidth - 1, middle}, lower{1, middle + 1, kStripWidth - 1, h - 1};
  HBRUSH white = CreateSolidBrush(0xFFFFFF), grey = CreateSolidBrush(0xD8E9EC), frame = CreateSolidBrush(0xB99D7F);
  FillRect(dc, &strip, white);
  // The half that is not chosen gets the grey, so the current one stays white and its label is
  // drawn darker.
  FillRect(dc, cancellable ? &upper : &lower, grey);
  FrameRect(dc, &strip, frame);
  RECT divider{0, middle, kStripWidth, middle + 1};
  FillRect(dc, &divider, frame);
  DeleteObject(white);
  DeleteObject(grey);
  DeleteObject(frame);

  // A low strip gets smaller characters so that both fit one above the other in each half. At a
  // height of 83 a label needs 2 * 12 + 1 = 25 pixels, and in the 40 pixels of the upper half it
  // starts at 1 + 7 = 8.
  const bool small = h <= 83;
  const int size = small ? 12 : 16, gap = small ? 1 : 0;
  HFONT font = panelparts::SongFont(size, true);
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  auto label = [&](const RECT &part, const char *first, const char *second, bool current) {
    SetTextColor(dc, current ? 0x404040 : 0xA0A0A0);
    const int height = 2 * size + gap;
    const int top = part.top + (part.bottom - part.top - height) / 2;
    RECT r1{part.left, top, part.right, top + size}, r2{part.left, top + size + gap, part.right, top + height};
    DrawText(dc, first, -1, &r1, DT_SINGLELINE | DT_CENTER | DT_NOPREFIX);
    DrawText(dc, second, -1, &r2, DT_SINGLELINE | DT_CENTER | DT_NOPREFIX);
  };
  label(upper, "委", "托", !cancellable);
  label(lower, "可", "撤", cancellable);
  // The old font goes back first, since a font must not be deleted while it is selected into a
  // device context.
  SelectObject(dc, old);
  DeleteObject(font);
}

void TOrderTradeLists::OwnerDrawPanel2Click(TObject *, int y) {
  if (panel_.PageId() != kPageTrading) return;
  // Splits at the same half height as the drawing, so a click reaches the half that is seen under
  // the pointer. Change both together.
  TXPRadioButton *target = y < panel_.OwnerDrawPanel2->Height() / 2 ? XPRadioButton1 : XPRadioButton2;
  if (!target->Checked()) {
    target->SetChecked(true);
    OnOrderRadioClick(target);
  }
  panel_.OwnerDrawPanel2->Invalidate();
}

// ---- Rows ----

void TOrderTradeLists::PaintRow(TCustomListView *Sender, TListItem *Item, TCustomDrawState State,
                                int directionColumn, int openCloseColumn) {
  PaintListRow(Sender, Item, State, [&](int c, const std::string &value, COLORREF text) {
    return CellTextColour(c == directionColumn, c == openCloseColumn, value, text);
  });
}

void TOrderTradeLists::XPListView1CustomDrawItem(TCustomListView *Sender, TListItem *Item, TCustomDrawState State,
                                                 bool &DefaultDraw) {
  // Tells the control that the row is fully painted here, so its own drawing does not follow.
  DefaultDraw = false;
  PaintRow(Sender, Item, State, kOrderDirection, kOrderOpenClose);
}

void TOrderTradeLists::XPListView2CustomDrawItem(TCustomListView *Sender, TListItem *Item, TCustomDrawState State,
                                                 bool &DefaultDraw) {
  DefaultDraw = false;
  PaintRow(Sender, Item, State, kTradeDirection, kTradeOpenClose);
}
