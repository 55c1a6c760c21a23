/*
 * Keeps the trade panel's list of open positions: it turns position records into row texts and
 * colours, and a trader's selection into order scripts for the trading engine. The free functions
 * at the top do the arithmetic without touching a window; the class methods read the list view,
 * call those functions and hand the results to the engine or back to the rows. Row i of the list
 * view stands for record i of PositionList(), so methods that write cells compare the two counts
 * first. Dialogs and menus run message loops in which the records may change, so state needed
 * afterwards is copied or held by key beforehand.
 */
#include "tradepanel/TPositionList.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "datacore/TDataIO.h"
#include "datacore/TMarketData.h"
#include "platform/MessageBox.h"
#include "trading/StopEngine.h"
#include "trading/StopLists.h"
#include "trading/TradeEngine.h"
#include "trading/TradeGateEntries.h"
#include "trading/TradeParams.h"
#include "tradepanel/PanelParts.h"
#include "tradepanel/StopDialog.h"
#include "tradepanel/TSetStopOrderDlg.h"
#include "tradepanel/TOrderTradeLists.h"
#include "tradepanel/TTradePanel.h"
#include "tradepanel/TradePanelLayout.h"

namespace tradepanel {

// The order has to follow the kPos... indexes, because PositionCells fills its texts by those. The
// two columns of width 0 still take up an index, so removing them would shift the later cells.
const ListColumn kPositionColumns[kPositionColumnCount] = {
    {"合约", 60, "cc"},     {"方向", 42, "bs"},     {"属性", 42, "pp"}, {"持仓", 60, "hp"},
    {"可用", 60, "vp"},     {"开仓均价", 76, "p1"}, {"持仓均价", 0, "p2"}, {"浮动盈亏", 116, "p3"},
    {"持仓盈亏", 0, "p4"}, {"止损止盈", 72, "as"}, {"投保", 42, "sh"}};

namespace {

std::string Money(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  // An amount that rounds to nothing is no loss: a short at its open price (-1 x 0) or an
  // average a hair above the price shows "0.00" in the colour of a gain, not "-0.00".
  if (std::strcmp(text, "-0.00") == 0) return "0.00";
  return text;
}

// The field may be full with no terminating zero, so the length is bounded by the field size.
std::string ContractOf(const char (&field)[8]) { return std::string(field, strnlen(field, sizeof field)); }

// The part is not compared, so yesterday's and today's records of one position both match. Callers
// that need one of them test the part as well. Letter case in the contract is ignored.
bool SameKey(const InvestorPosition_Lite &a, const char *contract, char direction, char hedge) {
  return a.direction == direction && a.hedge == hedge && strncasecmp(a.contract, contract, sizeof a.contract) == 0;
}

// Fills one order script from zeroed memory, so fields not set here are 0. Texts too long for
// their field are cut and still terminated.
OrderScript Step(const char *contract, const std::string &description, char direction, char offset, char hedge,
                 int volume, bool waits) {
  OrderScript s;
  std::memset(static_cast<void *>(&s), 0, sizeof s);
  std::snprintf(s.contract, sizeof s.contract, "%s", contract);
  std::snprintf(s.description, sizeof s.description, "%s", description.c_str());
  s.direction = direction;
  s.offset = offset;
  s.hedge = hedge;
  s.quantity = volume;
  s.dependent = waits ? 1 : 0;
  return s;
}

// "对 cu1105(买,投) 快捷平仓" and its kin.
std::string Describe(const std::string &contract, bool buySide, char hedge, const char *what) {
  return "对 " + contract + "(" + (buySide ? "买" : "卖") + "," + (hedge == '3' ? "保" : "投") + ") " + what;
}

// The steps of one action for a side: the closing or locking volume on the side's contract.
void ActionSteps(const std::string &contract, bool buySide, char hedge, int action, char closeFlag, int closeVolume,
                 int lockVolume, std::vector<OrderScript> *steps) {
  // Order directions are '0' for buy and '1' for sell, so a long side is closed, locked or
  // reversed by selling. Position records use '2' and '3' instead, and the callers translate them
  // to buySide.
  const char opposite = buySide ? '1' : '0';
  // A lock opens the opposite side with offset '0' and closes nothing, so frozen lots do not
  // reduce it. With 5 lots held and 2 frozen, a close sells 3 while a lock opens 5 on the other
  // side.
  if (action == kQuickLock) {
    if (lockVolume > 0)
      steps->push_back(Step(contract.c_str(), Describe(contract, buySide, hedge, "快捷锁仓"), opposite, '0', hedge,
                            lockVolume, false));
    return;
  }
  // Nothing is added when no lots can be closed. Callers notice the empty step list and tell the
  // trader why nothing happened.
  if (closeVolume <= 0) return;
  if (action == kQuickClose) {
    steps->push_back(Step(contract.c_str(), Describe(contract, buySide, hedge, "快捷平仓"), opposite, closeFlag, hedge,
                          closeVolume, false));
    return;
  }
  // A reversal is two steps of equal volume: 3 closable lots give a close of 3, then an opening of
  // 3 the other way. The second is flagged as dependent, and it must stay directly behind its
  // close.
  steps->push_back(Step(contract.c_str(), Describe(contract, buySide, hedge, "快捷反手（平仓）"), opposite, closeFlag,
                        hedge, closeVolume, false));
  steps->push_back(Step(contract.c_str(), Describe(contract, buySide, hedge, "快捷反手（反向开仓）"), opposite, '0',
                        hedge, closeVolume, true));
}

}  // namespace

const char *PositionDirectionText(char direction) {
  return direction == '2' ? "买" : direction == '3' ? "卖" : "净";
}

const char *PositionPartText(int part) { return part == 1 ? "昨仓" : part == 2 ? "今仓" : "-"; }

// Profit in money: a short of 3 lots at 100 with the quote at 98 and multiplier 5 gives -1 x (98 -
// 100) x 3 x 5 = 30. A direction other than '3' is computed as long. The factors become doubles
// before multiplying, so large volumes do not overflow an int.
double PositionProfit(const InvestorPosition_Lite &p, double average, double quote, int multiplier) {
  const double s = p.direction == '3' ? -1.0 : 1.0;
  return s * (quote - average) * static_cast<double>(p.volume) * static_cast<double>(multiplier);
}

// Returns one text per column, blank where a value cannot be computed. RefillPositions and
// WriteRow both build rows through here, so a full refill and a single-row update give the same
// texts.
std::vector<std::string> PositionCells(const InvestorPosition_Lite &p, int multiplier, double quote, bool holdColumns) {
  std::vector<std::string> c(kPositionColumnCount);
  c[kPosContract] = ContractOf(p.contract);
  c[kPosDirection] = PositionDirectionText(p.direction);
  c[kPosPart] = PositionPartText(p.part);
  c[kPosVolume] = std::to_string(p.volume);
  // Widened to 64 bits before subtracting, so extreme volumes cannot overflow.
  c[kPosAvailable] = std::to_string(static_cast<int64_t>(p.volume) - p.frozenVolume);
  // Callers pass multiplier 0 for a contract they cannot find. Its averages and profits then stay
  // blank, as do those of a net position or an empty one.
  const bool priced = multiplier > 0 && (p.direction == '2' || p.direction == '3') && p.volume >= 1;
  if (priced) {
    c[kPosOpenAverage] = Money(p.openAverage);
    if (holdColumns) c[kPosHoldAverage] = Money(p.holdAverage);
    // A quote of 0 means no price is known. Computing with it would show a long position as a loss
    // of its whole value.
    if (quote != 0) {
      c[kPosFloating] = Money(PositionProfit(p, p.openAverage, quote, multiplier));
      if (holdColumns) c[kPosHolding] = Money(PositionProfit(p, p.holdAverage, quote, multiplier));
    }
  }
  c[kPosStops] = CountStopEntries(p) > 0 ? "√" : "";
  c[kPosHedge] = HedgeText(p.hedge);
  return c;
}

// COLORREF holds blue, green, red from high to low byte, so 0x0000FF is red and 0x007F00 is green.
// Gains and longs are red, losses and shorts green, as is usual on Chinese markets.
COLORREF PositionCellColour(int column, const std::string &text, COLORREF fallback) {
  switch (column) {
    case kPosDirection:
      return text == "买" ? 0x0000FF : 0x007F00;
    case kPosPart:
      // rfind with position 0 tests the prefix, so a longer text beginning with the same character
      // gets the same colour.
      if (text.rfind("昨", 0) == 0) return 0xD200D2;
      if (text.rfind("今", 0) == 0) return 0xFF0000;
      return 0x000000;
    case kPosFloating:
    case kPosHolding:
      // The sign is read from the text itself, which is why Money strips the minus from "-0.00": a
      // zero result counts as a gain.
      return !text.empty() && text[0] == '-' ? 0x007F00 : 0x0000FF;
    default:
      return fallback;
  }
}

// Recomputes the averages of one position from an answered row and today's trades, and returns the
// index of the changed record. On -1 no record has been touched, because writing starts after the
// last check has passed.
int RebuildPosition(EArray<InvestorPosition_Lite> &positions, const EArray<Trade_Lite> &trades,
                    const CNorvPositionField &row) {
  char contract[9] = {};
  std::memcpy(contract, row.contract, sizeof row.contract);
  const int32_t V = row.volume;
  if (V <= 0) return -1;
  // 1. Only when the listed parts add up to the answered volume.
  int64_t listed = 0;
  for (int i = 0; i < positions.GetSize(); ++i) {
    const InvestorPosition_Lite &p = positions.GetItems()[i];
    if (SameKey(p, contract, row.direction, row.hedge)) listed += p.volume;
  }
  // With 2 lots listed as yesterday's and 3 as today's, an answer of 5 passes and an answer of 6
  // is refused. Prices derived for a volume other than the listed one would be wrong.
  if (listed != V) return -1;
  // 2.
  const CContractInfo *info = FindTradableContract(contract);
  if (!info) return -1;
  double p1 = row.firstAveragePrice, p2 = row.secondAveragePrice;
  // Here the two fields carry position values rather than prices, so they are divided by volume
  // times multiplier. A value of 2000 for 4 lots with multiplier 5 gives 2000 / 20 = 100. A
  // multiplier below 1 is refused before it can become a zero divisor.
  if (row.spare[0] == 1) {
    if (info->multiplier < 1) return -1;
    const double units = static_cast<double>(V) * info->multiplier;
    p1 /= units;
    p2 /= units;
  }
  // Finds the record of one part of this position: 1 is yesterday's, 2 today's, 0 a position not
  // split into parts.
  auto record = [&](int part) {
    for (int i = 0; i < positions.GetSize(); ++i) {
      const InvestorPosition_Lite &p = positions.GetItems()[i];
      if (p.part == part && SameKey(p, contract, row.direction, row.hedge)) return i;
    }
    return -1;
  };
  int32_t v = 0;
  double a = 0;
  // Takes the v matched lots at average a out of the whole and averages the rest. For 5 lots at
  // 100 with 2 matched at 110 this is (500 - 220) / 3 = 93.33. It needs v below V, and it captures
  // by reference so that it sees what MatchTradesFifo writes later.
  auto oldPart = [&](double price) {
    return (static_cast<double>(V) * price - static_cast<double>(v) * a) / static_cast<double>(V - v);
  };
  // 3. The part opened before today on a close-today exchange.
  if ((row.direction == '2' || row.direction == '3') && IsCloseTodayExchange(info->exchange)) {
    MatchTradesFifo(trades, contract, row.direction, row.hedge, true, V, &v, &a);
    // If the matched lots cover the whole volume, nothing older is left and oldPart would divide
    // by zero.
    if (V - v <= 0) return -1;
    const int i = record(1);
    if (i < 0) return -1;
    InvestorPosition_Lite &p = positions.GetItems()[i];
    // The answered averages cover both parts together, so the record of yesterday's part gets the
    // remainder computed by oldPart instead of p1 itself.
    p.openAverage = p.oldOpenPrice = oldPart(p1);
    p.holdAverage = p.oldHoldPrice = oldPart(p2);
    p.requery = 0;
    return i;
  }
  // 4. The whole position.
  MatchTradesFifo(trades, contract, row.direction, row.hedge, false, V, &v, &a);
  const int i = record(0);
  if (i < 0) return -1;
  InvestorPosition_Lite &p = positions.GetItems()[i];
  // An undivided record shows the answered averages as they are. Its price for older lots is kept
  // separately in the two old... fields.
  p.openAverage = p1;
  p.holdAverage = p2;
  // When today's trades account for the whole volume there is no older part to average, so the
  // answered price stands in and the division by zero is avoided.
  p.oldOpenPrice = v < V ? oldPart(p1) : p1;
  p.oldHoldPrice = v < V ? oldPart(p2) : p2;
  p.requery = 0;
  return i;
}

// Adds the steps for one position record. Closing uses what is not frozen, locking the full
// volume. Today's part closes with flag '3', other parts with '1', and a net position adds
// nothing.
void PositionSteps(const InvestorPosition_Lite &p, int action, std::vector<OrderScript> *steps) {
  if (p.direction != '2' && p.direction != '3') return;
  const int available = p.volume - p.frozenVolume;
  ActionSteps(ContractOf(p.contract), p.direction == '2', p.hedge, action, p.part == 2 ? '3' : '1', available,
              p.volume, steps);
}

// Adds the steps for one order, provided it opened a position and has traded lots. Status '0'
// counts as filled, and status '5' counts for what was traded: 2 lots out of 5 give steps for 2.
// Frozen lots are not considered here, since an order record is the source and not a position.
void FilledOrderSteps(const CNorvOrderField &o, int action, bool closeToday, std::vector<OrderScript> *steps) {
  if (o.openClose != '0') return;
  const bool filled = o.orderStatus == '0' || (o.orderStatus == '5' && o.tradedVolume > 0);
  if (!filled || o.tradedVolume <= 0) return;
  const std::string contract(o.contract, strnlen(o.contract, sizeof o.contract));
  ActionSteps(contract.substr(0, 7), o.direction == '0', o.hedge, action, closeToday ? '3' : '1', o.tradedVolume,
              o.tradedVolume, steps);
}

}  // namespace tradepanel

using namespace tradepanel;

namespace {

constexpr int kStripWidth = 30;
const char *const kCloseHint = "提示: 双击持仓合约即可平仓";
const char *const kFrozenText = "现有的平仓委托还未成交，持仓被冻结，不可平仓。";

int RowIndex(TListItem *item) { return item ? item->Index() : -1; }

// Returns 0 when no price can be had, which PositionCells turns into blank profit cells.
double MarketLastPrice(const InvestorPosition_Lite &p) {
  TMarketData *m = TDataIO::Market(p.market);
  if (!m || !m->quotes || !m->names || p.index >= m->count) return 0;
  const DWORD divisor = m->names[p.index].priceDivisor;
  if (divisor == 0) return 0;
  const STKREAL &q = m->quotes[p.index];
  // Before a first trade the last price is 0, so the reference price is used. Quotes are scaled
  // integers: 75310 with divisor 10 is 7531.0, and the cast to double keeps the decimals.
  return static_cast<double>(q.last != 0 ? q.last : q.reference) / divisor;
}

}  // namespace

// Sets up the panel's existing list and adds the buttons and links. The handlers capture this, so
// the object has to outlive the events of those controls.
TPositionList::TPositionList(TTradePanel &panel) : panel_(panel) {
  TComponent *owner = panel.XPListView3->Owner();
  TXPListView *list = panel.XPListView3;
  list->Columns()->Clear();
  for (const ListColumn &c : kPositionColumns) {
    TListColumn *col = list->Columns()->Add();
    col->SetCaption(c.caption);
    col->SetWidth(c.width);
  }
  list->SetMultiSelect(true);
  list->SetRowSelect(true);
  list->SetAlign(alNone);
  panel.Label14->SetAlign(alNone);

  TPanel *p16 = panel.Panel16;
  XPButton21 = panelparts::Button(owner, p16, "XPButton21", "刷新", 4, 1, 52, 22);
  XPButton22 = panelparts::Button(owner, p16, "XPButton22", "快捷平仓", 60, 1, 72, 22);
  XPButton23 = panelparts::Button(owner, p16, "XPButton23", "快捷反手", 136, 1, 72, 22);
  XPButton24 = panelparts::Button(owner, p16, "XPButton24", "快捷锁仓", 212, 1, 72, 22);
  XPButton31 = panelparts::Button(owner, p16, "XPButton31", "止损止盈", 288, 1, 72, 22);
  XPButton21->OnClick = [this](TObject *s) { OnPositionRefreshClick(s); };
  XPButton22->OnClick = [this](TObject *s) { OnPositionCloseClick(s); };
  XPButton23->OnClick = [this](TObject *s) { OnPositionReverseClick(s); };
  XPButton24->OnClick = [this](TObject *s) { OnPositionLockClick(s); };
  XPButton31->OnClick = [this](TObject *s) { XPButton31Click(s); };
  Label21 = panelparts::Link(owner, p16, "Label21", "参数设置", 372, 6);
  Label23 = panelparts::Link(owner, p16, "Label23", "帮助", 432, 6);
  Label24 = panelparts::Link(owner, p16, "Label24", "查看帮助", 468, 6);
  Label21->OnClick = [this](TObject *s) { OnPositionOptionClick(s); };
  Label23->OnClick = [this](TObject *s) { OnPositionHelpClick(s); };
  Label24->OnClick = [this](TObject *s) { OnPositionHelpClick(s); };

  // The resize handler passes the buttons and links on to the layout, so it is connected after
  // they have been created.
  p16->OnResize = [this](TObject *s) { Panel16Resize(s); };
  panel.OwnerDrawPanel3->OnDraw = [this](TObject *s, HDC dc, RECT *r) { OwnerDrawPanel3Draw(s, dc, r); };
  list->OnCustomDrawItem = [this](TCustomListView *s, TListItem *i, TCustomDrawState st, bool &d) {
    XPListView3CustomDrawItem(s, i, st, d);
  };
  list->OnLButtonDblClk = [this](int x, int y) { XPListView3LButtonDblClk(x, y); };
  list->OnMouseDown = [this](TObject *s, TMouseButton b, TShiftState sh, int x, int y) {
    XPListView3MouseDown(s, b, sh, x, y);
  };
  list->OnSelectItem = [this](TObject *s, TListItem *i, bool sel) { XPListView3SelectItem(s, i, sel); };
  list->OnContextPopup = [this](TObject *s, POINT p, bool &h) { XPListView3ContextPopup(s, p, h); };
  // The first layout is done by hand, without waiting for a resize event.
  Panel16Resize(nullptr);
}

// A quote source set on the object takes precedence over the market data tables.
double TPositionList::QuoteOf(const InvestorPosition_Lite &p) const {
  return quotes_ ? quotes_(p) : MarketLastPrice(p);
}

// The first pair of parentheses fetches the entry, which may be null, and the second calls it. The
// two hold columns are left blank if it answers 2; without the entry they are filled.
bool TPositionList::HoldColumns() const {
  return !(TradeGate.GetShortNameOfTradeSystem() && TradeGate.GetShortNameOfTradeSystem()(nullptr) == 2);
}

// ---- Rows ----

void TPositionList::RefillPositions() {
  // Rebuilds the list from the records, in their order, which establishes the row-to-record match
  // that the other methods rely on.
  const EArray<InvestorPosition_Lite> &positions = PositionList();
  std::vector<ListRow> rows;
  rows.reserve(static_cast<size_t>(positions.GetSize()));
  const bool hold = HoldColumns();
  for (int i = 0; i < positions.GetSize(); ++i) {
    const InvestorPosition_Lite &p = positions.GetItems()[i];
    const CContractInfo *info = FindTradableContract(ContractOf(p.contract).c_str());
    rows.push_back(ListRow{PositionCells(p, info ? info->multiplier : 0, QuoteOf(p), hold), i});
  }
  FillRows(panel_.XPListView3, rows);
}

void TPositionList::WriteRow(int index) {
  const EArray<InvestorPosition_Lite> &positions = PositionList();
  TListItems *items = panel_.XPListView3->Items();
  if (index < 0 || index >= positions.GetSize()) return;
  // With different counts a row number no longer identifies a record, so one cell update could
  // land on the wrong position. The whole list is refilled instead.
  if (items->Count() != positions.GetSize()) {
    RefillPositions();
    return;
  }
  const InvestorPosition_Lite &p = positions.GetItems()[index];
  const CContractInfo *info = FindTradableContract(ContractOf(p.contract).c_str());
  const std::vector<std::string> cells = PositionCells(p, info ? info->multiplier : 0, QuoteOf(p), HoldColumns());
  TListItem *item = items->Item(index);
  // Texts are set where they differ, so a new price changes the price-dependent cells and leaves
  // the others alone.
  if (item->Caption() != cells[0]) item->SetCaption(cells[0]);
  for (size_t c = 1; c < cells.size(); ++c) {
    // The caption is column 0 and the subitems start at column 1, so cell 7 is subitem 6.
    const int sub = static_cast<int>(c) - 1;
    if (sub < item->SubItems()->Count()) {
      if (item->SubItems()->Strings(sub) != cells[c]) item->SubItems()->SetStrings(sub, cells[c]);
    } else {
      item->SubItems()->Add(cells[c]);
    }
  }
}

void TPositionList::PositionChanged(int index) { WriteRow(index); }

void TPositionList::RebuildPositionRow(const CNorvPositionField &row) {
  TTradingEngine *engine = panel_.Engine();
  if (!engine) return;
  // Today's trades come from the engine. A result of -1 means the answer did not fit the records,
  // and the row stays as it was.
  const int index = RebuildPosition(PositionList(), engine->Arrays().trades, row);
  if (index >= 0) WriteRow(index);
}

// Updates just the available column, after frozen volumes have changed. If rows and records do not
// match in number, it leaves the list alone.
void TPositionList::ShowAvailableVolumes() {
  const EArray<InvestorPosition_Lite> &positions = PositionList();
  TListItems *items = panel_.XPListView3->Items();
  if (items->Count() != positions.GetSize()) return;
  for (int i = 0; i < positions.GetSize(); ++i) {
    const InvestorPosition_Lite &p = positions.GetItems()[i];
    TListItem *item = items->Item(i);
    const std::string text = std::to_string(static_cast<int64_t>(p.volume) - p.frozenVolume);
    if (item->SubItems()->Count() > kPosAvailable - 1 && item->SubItems()->Strings(kPosAvailable - 1) != text) {
      item->SubItems()->SetStrings(kPosAvailable - 1, text);
    }
  }
}

void TPositionList::EnsurePositionVisible(const STKPTR &stk) {
  const EArray<InvestorPosition_Lite> &positions = PositionList();
  TListItems *items = panel_.XPListView3->Items();
  for (int i = 0; i < positions.GetSize() && i < items->Count(); ++i) {
    const InvestorPosition_Lite &p = positions.GetItems()[i];
    // Long and short rows or separate parts can share one instrument. Each is scrolled to in turn,
    // so the last match has the final say.
    if (p.market == stk.market && p.index == stk.index) items->Item(i)->MakeVisible(false);
  }
}

// Rows come in ascending order, which is also the order in which their steps are queued.
std::vector<int> TPositionList::SelectedRows() const {
  std::vector<int> rows;
  TListItems *items = panel_.XPListView3->Items();
  for (int r = 0; r < items->Count(); ++r) {
    if (items->Item(r)->Selected()) rows.push_back(r);
  }
  return rows;
}

// ---- Quick actions ----

void TPositionList::Message(const char *text, UINT icon) {
  MessageBox(panel_.Window(), text, "提示", MB_OK | icon | MB_TOPMOST);
  // The message box takes the keyboard focus, so it is handed back to the panel once the box
  // closes.
  panel_.FocusClick();
}

void TPositionList::ShowCloseHint() { panel_.ShowPageStatus(2, kCloseHint, false); }

// Returns false when there is no engine or no step, which the callers use to decide on a message.
// Steps are queued in the given order, so a dependent opening follows its close.
bool TPositionList::RunSteps(const std::vector<OrderScript> &steps) {
  TTradingEngine *engine = panel_.Engine();
  if (!engine || steps.empty()) return false;
  EArray<OrderScript> &queue = engine->Arrays().scripts;
  for (const OrderScript &s : steps) {
    // Stops at the first step that cannot be added, so that an opening is not queued behind a
    // close that was lost.
    if (queue.Add(s) < 0) break;
  }
  engine->StartOrderScript();
  return true;
}

void TPositionList::QuickOnPositions(int action) {
  // Indexed by the action, so the texts must stand in the order of the constants: close, reverse,
  // lock.
  static const char *const kNoSelection[3] = {"请先选中需要平仓的合约。按住 Ctrl 键可进行多选。  ",
                                              "请先选中需要反手的合约。按住 Ctrl 键可进行多选。  ",
                                              "请先选中需要锁仓的合约。按住 Ctrl 键可进行多选。  "};
  if (action != kQuickLock) ShowCloseHint();
  const std::vector<int> rows = SelectedRows();
  if (rows.empty()) {
    // With an empty list there is nothing to select, so the request to select something is not
    // shown.
    if (panel_.XPListView3->Items()->Count() > 0) Message(kNoSelection[action], MB_ICONINFORMATION);
    return;
  }
  const EArray<InvestorPosition_Lite> &positions = PositionList();
  std::vector<OrderScript> steps;
  int64_t frozen = 0;
  for (int r : rows) {
    if (r >= positions.GetSize()) continue;
    const InvestorPosition_Lite &p = positions.GetItems()[r];
    if (p.direction != '2' && p.direction != '3') continue;
    PositionSteps(p, action, &steps);
    // Summed over the selected rows to explain a result without steps. If one row is fully frozen
    // and another is free, the free one is traded and no message appears.
    frozen += p.frozenVolume;
  }
  if (RunSteps(steps)) return;
  if (action != kQuickLock && frozen > 0) Message(kFrozenText, MB_ICONINFORMATION);
}

void TPositionList::OnPositionCloseClick(TObject *) { QuickOnPositions(kQuickClose); }
void TPositionList::OnPositionReverseClick(TObject *) { QuickOnPositions(kQuickReverse); }
void TPositionList::OnPositionLockClick(TObject *) { QuickOnPositions(kQuickLock); }

void TPositionList::QuickOnOrders(int action) {
  static const char *const kNoOrder[3] = {"请先选中需要平仓的“已成交开仓委托”。按住 Ctrl 键可进行多选。  ",
                                          "请先选中需要反手的“已成交开仓委托”。按住 Ctrl 键可进行多选。  ",
                                          "请先选中需要锁仓的“已成交开仓委托”。按住 Ctrl 键可进行多选。  "};
  std::vector<OrderScript> steps;
  if (TTradingEngine *engine = panel_.Engine()) {
    const EArray<CNorvOrderField> &orders = engine->Arrays().orders;
    TListItems *items = panel_.XPListView1->Items();
    for (int r = 0; r < items->Count(); ++r) {
      TListItem *item = items->Item(r);
      if (!item->Selected()) continue;
      // The item's data pointer carries an index into the engine's orders, not an address. The
      // bounds test below covers a row whose order is no longer in the array.
      const int i = static_cast<int>(reinterpret_cast<intptr_t>(item->Data()));
      if (i < 0 || i >= orders.GetSize()) continue;
      const CNorvOrderField &o = orders.GetItems()[i];
      // One byte longer than the copied field and zeroed, so a contract that fills 8 characters
      // still ends in a zero.
      char contract[9] = {};
      std::memcpy(contract, o.contract, 8);
      const CContractInfo *info = FindTradableContract(contract);
      // A contract that cannot be found is closed with the ordinary flag.
      FilledOrderSteps(o, action, info && IsCloseTodayExchange(info->exchange), &steps);
    }
  }
  if (!RunSteps(steps)) Message(kNoOrder[action], MB_ICONINFORMATION);
}

void TPositionList::XPButton40Click(TObject *) { QuickOnOrders(kQuickClose); }
void TPositionList::XPButton26Click(TObject *) { QuickOnOrders(kQuickReverse); }
void TPositionList::XPButton41Click(TObject *) { QuickOnOrders(kQuickLock); }

// ---- Double click: close ----

void TPositionList::XPListView3LButtonDblClk(int X, int Y) {
  TXPListView *list = panel_.XPListView3;
  TListItem *item = list->GetItemAt(X, Y);
  // A double click beside the rows acts on the selected row instead.
  if (!item) item = list->Selected();
  const int index = RowIndex(item);
  const EArray<InvestorPosition_Lite> &positions = PositionList();
  if (index < 0 || index >= positions.GetSize()) return;
  const InvestorPosition_Lite p = positions.GetItems()[index];
  const int available = p.volume - p.frozenVolume;
  if (available <= 0) {
    Message(kFrozenText, MB_ICONINFORMATION);
    return;
  }
  if (p.direction != '2' && p.direction != '3') return;
  ShowCloseHint();
  // With fast closing on, the order script starts at once; otherwise the entry form is filled in
  // and the trader sends the order himself.
  if (Params().FastClosePosition) {
    std::vector<OrderScript> steps;
    PositionSteps(p, kQuickClose, &steps);
    RunSteps(steps);
    return;
  }
  // The closing order prepared in the shown entry: today's part closes today, any other
  // part closes; a long position is closed by selling, a short one by buying.
  const int volume = std::clamp(available, orderentry::kVolumeMin, orderentry::kVolumeMax);
  panel_.Lists()->PrepareEntry(ContractOf(p.contract), p.hedge == '3', p.part == 2 ? 1 : 2, p.direction == '3', volume);
}

// ---- Stops ----

void TPositionList::MarkStops(const InvestorPosition_Lite &key) {
  const EArray<InvestorPosition_Lite> &positions = PositionList();
  TListItems *items = panel_.XPListView3->Items();
  if (items->Count() != positions.GetSize()) return;
  char contract[9] = {};
  std::memcpy(contract, key.contract, 8);
  for (int i = 0; i < positions.GetSize(); ++i) {
    const InvestorPosition_Lite &p = positions.GetItems()[i];
    // The key leaves out the part, so the rows of both parts are marked, with the entries counted
    // separately for each record.
    if (p.volume <= 0 || !SameKey(p, contract, key.direction, key.hedge)) continue;
    TListItem *item = items->Item(i);
    if (item->SubItems()->Count() > kPosStops - 1)
      item->SubItems()->SetStrings(kPosStops - 1, CountStopEntries(p) > 0 ? "√" : "");
  }
}

void TPositionList::EditPositionStops(int index) {
  const EArray<InvestorPosition_Lite> &positions = PositionList();
  if (index < 0 || index >= positions.GetSize()) return;
  // A copy: the list may be rebuilt while the dialog's loop runs.
  const InvestorPosition_Lite p = positions.GetItems()[index];
  if ((p.direction != '2' && p.direction != '3') || p.volume <= 0) return;
  if (p.market == 255) {
    Message("该合约不存在或不可交易。  ", MB_ICONINFORMATION);
    return;
  }
  // The tick stays 0 if the contract is not in the table, and the dialog is opened with that
  // value.
  double tick = 0;
  const TradableContractTable &table = TradableContracts();
  for (int i = 0; i < table.count; ++i) {
    if (table.items[i].stk.market == p.market && table.items[i].stk.index == p.index) {
      tick = table.items[i].priceTick;
      break;
    }
  }
  IMainFrame *frame = panel_.Frame();
  // The frame is told for as long as the dialog's loop runs. The flag must be reset before later
  // code returns, or the frame would go on believing a dialog is open.
  if (frame) frame->SetModalDialogOpen(true);
  const bool gone = OpenStopDialog(panel_, p, tick);
  if (frame) frame->SetModalDialogOpen(false);
  // The rows are searched again by key, since the index given at the start may now belong to
  // another position.
  MarkStops(p);
  // The dialog closed under the trader's hands: he is told why.
  if (gone) Message(TSetStopOrderDlg::kPositionGoneText, MB_ICONINFORMATION);
  panel_.FocusOrderPanel();
}

void TPositionList::XPButton31Click(TObject *) {
  TListItem *item = panel_.XPListView3->Selected();
  if (!item) {
    Message("请先选中需要修改止损止盈价的合约。  ", MB_ICONINFORMATION);
    return;
  }
  EditPositionStops(item->Index());
}

void TPositionList::XPListView3MouseDown(TObject *, TMouseButton Button, TShiftState, int X, int Y) {
  TXPListView *list = panel_.XPListView3;
  // A left click in the stops column opens the stop dialog for the row under the mouse.
  if (Button != mbLeft || list->Items()->Count() == 0) return;
  // The column's place in the header, moved by the list's horizontal scroll position.
  int left = 0;
  if (TListItem *top = list->TopItem()) left = top->DisplayRect(drBounds).left;
  // With the widths set in the constructor and no scrolling, the columns before it add up to 456,
  // so the stops column takes X from 456 to 527. Scrolled by 50 pixels, left starts at -50 and the
  // range becomes 406 to 477. Summing the current widths keeps this right after the user drags a
  // header.
  for (int c = 0; c < kPosStops && c < list->Columns()->Count(); ++c) left += list->Columns()->Items(c)->Width();
  if (kPosStops >= list->Columns()->Count()) return;
  const int right = left + list->Columns()->Items(kPosStops)->Width();
  if (X < left || X >= right) return;
  if (TListItem *item = list->GetItemAt(X, Y)) EditPositionStops(item->Index());
}

// ---- Selection, refresh, links, menu ----

void TPositionList::XPListView3SelectItem(TObject *, TListItem *Item, bool Selected) {
  // Deselection events are ignored. The caption is the contract code, which goes to the order
  // entry.
  if (Selected && Item) panel_.Lists()->SelectContract(Item->Caption());
}

void TPositionList::OnPositionRefreshClick(TObject *Sender) {
  // A call with a sender goes to fullRefresh if one is set. A call with nullptr skips it and
  // queries just the positions.
  if (Sender && fullRefresh) {
    fullRefresh(Sender);
    return;
  }
  TTradingEngine *engine = panel_.Engine();
  // Checked before anything is cleared, so a query that cannot be sent leaves the present list
  // standing.
  if (!engine || !TradeGate.QueryInvestorPosition()) return;
  panel_.XPListView3->Items()->Clear();
  // The stop lists are reached through the position records, so they are freed before the records
  // are removed. The generation number then tells holders of old indexes that the list was
  // replaced.
  FreeStopLists(PositionList());
  PositionList().RemoveAll();
  ++PositionListGeneration();
  const int page = panel_.PageId();
  const int result = TradeGate.QueryInvestorPosition()(page < 11 ? 1 : 0);
  if (result != 0) {
    char text[64];
    std::snprintf(text, sizeof text, "查询持仓失败 (%i) ", result);
    panel_.SetRefreshMark(0);
    // On this page a failed query ends the session with the text as its reason. Elsewhere the text
    // goes to the status line, and a box is added when the positions page is not the one shown.
    if (page == kPageTrades) {
      engine->LeaveSession(text);
      return;
    }
    panel_.ShowPageStatus(2, text, true);
    if (page != kPagePositions) {
      MessageBox(panel_.Window(), text, "提示", MB_OK | MB_ICONERROR | MB_TOPMOST);
      panel_.FocusOrderPanel();
    }
    return;
  }
  if (page == kPageTrades) {
    panel_.SetLoginStatus("正在查询持仓...");
  } else {
    panel_.ShowPageStatus(2, "正在查询持仓...", false);
  }
}

void TPositionList::OnPositionOptionClick(TObject *) { panel_.OpenOptionDialog(1); }

void TPositionList::OnPositionHelpClick(TObject *Sender) {
  // Both help links share this handler and are told apart by the sender.
  const char *anchor = Sender == Label24 ? "conditionorder" : "position";
  if (!panel_.OpenHelpPage(anchor)) {
    MessageBox(panel_.Window(), "无法启动浏览器。  ", "错误", MB_OK | MB_ICONERROR | MB_TOPMOST);
    panel_.FocusClick();
  }
}

void TPositionList::XPListView3ContextPopup(TObject *, POINT MousePos, bool &Handled) {
  // Marks the event as handled, so no default menu follows this one.
  Handled = true;
  TXPListView *list = panel_.XPListView3;
  HMENU menu = CreatePopupMenu();
  AppendMenu(menu, MF_STRING, 1, "刷新(&R)");
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenu(menu, MF_STRING, 2, "快捷平仓(&C)");
  AppendMenu(menu, MF_STRING, 3, "快捷反手(&O)");
  AppendMenu(menu, MF_STRING, 4, "快捷锁仓(&L)");
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenu(menu, MF_STRING, 5, "止损止盈(&S)");
  POINT screen = MousePos;
  if (list->HandleAllocated()) ClientToScreen(list->Handle(), &screen);
  // The positions the menu was opened on, by key: a fill under the menu's loop may rebuild
  // the list.
  const RowKey key = [](int index) {
    const EArray<InvestorPosition_Lite> &positions = PositionList();
    if (index < 0 || index >= positions.GetSize()) return std::string();
    const InvestorPosition_Lite &p = positions.GetItems()[index];
    return ContractOf(p.contract) + "|" + p.direction + p.hedge + static_cast<char>('0' + p.part);
  };
  const std::vector<std::string> chosen = SelectedRowKeys(list, key);
  // TPM_RETURNCMD makes the call return the chosen id, or 0 when the menu is dismissed, instead of
  // posting a command message.
  const int command = static_cast<int>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN, screen.x, screen.y, 0,
                                                      list->HandleAllocated() ? list->Handle() : nullptr, nullptr));
  DestroyMenu(menu);
  // The actions read the selection after the menu's loop, as it was when the menu opened.
  if (command > 1) SelectAgain(list, chosen, key);
  switch (command) {
    // The button is passed as sender, so the menu behaves like a click on it, including the way
    // through fullRefresh.
    case 1: OnPositionRefreshClick(XPButton21); break;
    case 2: OnPositionCloseClick(XPButton22); break;
    case 3: OnPositionReverseClick(XPButton23); break;
    case 4: OnPositionLockClick(XPButton24); break;
    case 5: XPButton31Click(XPButton31); break;
    default: break;
  }
}

// ---- Layout and painting ----

void TPositionList::Panel16Resize(TObject *) {
  // The last argument tells the layout whether the trading page is shown, the same condition under
  // which OwnerDrawPanel3Draw paints its strip.
  panelparts::LayListPart(panel_.Panel16, panel_.XPListView3, panel_.Label14,
                          {XPButton21, XPButton22, XPButton23, XPButton24, XPButton31, Label21, Label23, Label24},
                          panel_.PageId() == kPageTrading);
}

void TPositionList::OwnerDrawPanel3Draw(TObject *, HDC dc, const RECT *) {
  if (panel_.PageId() != kPageTrading) return;
  const int h = panel_.OwnerDrawPanel3->Height();
  RECT strip{0, 0, kStripWidth, h};
  HBRUSH white = CreateSolidBrush(0xFFFFFF), frame = CreateSolidBrush(0xB99D7F);
  FillRect(dc, &strip, white);
  FrameRect(dc, &strip, frame);
  DeleteObject(white);
  DeleteObject(frame);
  HFONT font = panelparts::SongFont(16, true);
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, 0x404040);
  // Two characters 22 pixels apart, the pair centred in the strip's height.
  const int top = (h - 22 - 16) / 2;
  TextOut(dc, 7, top, "持", static_cast<int>(std::strlen("持")));
  TextOut(dc, 7, top + 22, "仓", static_cast<int>(std::strlen("仓")));
  // The old font goes back first, because a GDI font must not be deleted while it is selected into
  // a device context.
  SelectObject(dc, old);
  DeleteObject(font);
}

void TPositionList::XPListView3CustomDrawItem(TCustomListView *Sender, TListItem *Item, TCustomDrawState State,
                                              bool &DefaultDraw) {
  // Turns off the control's own drawing; PaintListRow draws the row and asks back for the colour
  // of a cell.
  DefaultDraw = false;
  PaintListRow(Sender, Item, State, [](int column, const std::string &text, COLORREF fallback) {
    return PositionCellColour(column, text, fallback);
  });
}
