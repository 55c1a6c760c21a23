/*
 * Holds the program-wide position, short-code and contract tables and the rules for merging,
 * finding, sorting and describing orders, trades and positions. Broker rows enter through
 * MergeOrder, TradeToLite and AddPositionRow; the last matches the day's trades first-in first-out
 * to separate today's volume and price from the older part. Trades must therefore be in time
 * order, and the contract table filled, before positions are added. Frozen volumes are then summed
 * from the working close orders. Text fields have fixed widths and may lack a NUL, so comparisons
 * are bounded by the field size.
 */
#include "trading/TradeRecords.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "datacore/TDataIO.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "trading/TradeGateEntries.h"

namespace {

// A text field of a record: at most width bytes, not always NUL-terminated.
size_t FieldLength(const char *field, size_t width) { return strnlen(field, width); }

bool FieldEmpty(const char *field) { return field[0] == 0; }

// A number read from a text field as a 64-bit decimal (0 when it is not one).
int64_t FieldNumber(const char *field, size_t width) {
  // The field may fill its whole width, so it is copied and terminated before strtoll sees it.
  char buf[32];
  const size_t n = std::min(FieldLength(field, width), sizeof(buf) - 1);
  std::memcpy(buf, field, n);
  buf[n] = 0;
  errno = 0;
  const long long v = std::strtoll(buf, nullptr, 10);
  return errno == ERANGE ? 0 : static_cast<int64_t>(v);
}

// Compares instead of subtracting, since the difference of two 64-bit numbers could overflow.
int Sign64(int64_t a, int64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

// The first text is a fixed-width field, the second must end in NUL. Lengths have to agree, so
// "rb24" does not match "rb2405", while "RB2405" does.
bool SameField(const char *a, size_t aWidth, const char *b) {
  const size_t n = FieldLength(a, aWidth);
  return strlen(b) == n && strncasecmp(a, b, n) == 0;
}

// Copies at most width - 1 bytes of a field into a zero-filled field of width bytes.
void CopyField(char *dst, size_t dstWidth, const char *src, size_t srcWidth) {
  // The zero fill together with the width - 1 limit guarantees a terminated result.
  std::memset(dst, 0, dstWidth);
  std::memcpy(dst, src, std::min(FieldLength(src, srcWidth), dstWidth - 1));
}

}  // namespace

// ---- Program-wide arrays ----

EArray<InvestorPosition_Lite> &PositionList() {
  static EArray<InvestorPosition_Lite> positions(kPositionStep);
  return positions;
}

EArray<ShortContractName> &ShortCuts() {
  static EArray<ShortContractName> shortCuts(kShortCutStep);
  return shortCuts;
}

TradableContractTable &TradableContracts() {
  static TradableContractTable table;
  return table;
}

void TradableContractTable::Free() {
  delete[] items;
  items = nullptr;
  count = 0;
}

// Takes ownership of a block made with new[]. The old block is deleted first, so the block already
// held must not be passed in, and pointers got earlier from FindTradableContract are dead
// afterwards. A null block leaves an empty table.
void TradableContractTable::Take(CContractInfo *block, int n) {
  Free();
  items = block;
  count = block ? n : 0;
  if (items) {
    std::sort(items, items + count,
              [](const CContractInfo &a, const CContractInfo &b) { return CompareTradableByStock(a, b) < 0; });
  }
}

// The table is sorted by market, category and index, not by name, hence the linear scan. The
// result points into the table and lasts until the next Take or Free.
CContractInfo *FindTradableContract(const char *contract) {
  TradableContractTable &t = TradableContracts();
  if (!contract || !t.items) return nullptr;
  for (int i = 0; i < t.count; ++i) {
    if (SameField(t.items[i].contract, sizeof t.items[i].contract, contract)) return &t.items[i];
  }
  return nullptr;
}

// ---- Orders ----

void MergeOrder(CNorvOrderField *dst, const CNorvOrderField &src) {
  std::memcpy(dst->orderRef, src.orderRef, sizeof dst->orderRef);
  // An empty system number (the insert answer has none) never wipes a known one.
  if (!FieldEmpty(src.systemOrderNo)) std::memcpy(dst->systemOrderNo, src.systemOrderNo, sizeof dst->systemOrderNo);
  // From here to the broker text the fields are overwritten without a test, so src must carry
  // current values for them.
  std::memcpy(dst->contract, src.contract, sizeof dst->contract);
  dst->direction = src.direction;
  dst->openClose = src.openClose;
  dst->hedge = src.hedge;
  dst->volume = src.volume;
  dst->submitStatus = src.submitStatus;
  dst->orderStatus = src.orderStatus;
  dst->hostValue = src.hostValue;
  dst->tradedVolume = src.tradedVolume;
  dst->brokerOrderNumber = src.brokerOrderNumber;
  std::memcpy(dst->brokerText, src.brokerText, sizeof dst->brokerText);
  // A price of 0 is believed only with price type '1'; otherwise it means the answer carried no
  // price. An order known at 3500 thus keeps both price and type when an update brings 0 with type
  // '2'.
  if (src.price > 0 || (src.price == 0 && src.priceType == '1')) {
    dst->price = src.price;
    dst->priceType = src.priceType;
  }
  // These texts follow the same rule as the system number: an empty one leaves the known text in
  // place.
  if (!FieldEmpty(src.exchange)) std::memcpy(dst->exchange, src.exchange, sizeof dst->exchange);
  if (!FieldEmpty(src.tradeNo)) std::memcpy(dst->tradeNo, src.tradeNo, sizeof dst->tradeNo);
  if (!FieldEmpty(src.insertTime)) std::memcpy(dst->insertTime, src.insertTime, sizeof dst->insertTime);
  if (!FieldEmpty(src.updateTime)) std::memcpy(dst->updateTime, src.updateTime, sizeof dst->updateTime);
  if (!FieldEmpty(src.statusText)) std::memcpy(dst->statusText, src.statusText, sizeof dst->statusText);
  dst->remainingVolume = 0;
}

int32_t AddOrder(EArray<CNorvOrderField> &orders, const CNorvOrderField &src) {
  CNorvOrderField merged;
  // MergeOrder leaves fields alone where src is empty, so the target must start zeroed or it would
  // keep stack garbage.
  std::memset(&merged, 0, sizeof merged);
  MergeOrder(&merged, src);
  return orders.Add(merged);
}

int32_t FindOrderIndex(const EArray<CNorvOrderField> &orders, const char *ref) {
  if (!ref || !*ref) return -1;
  const CNorvOrderField *items = orders.GetItems();
  for (int32_t i = 0; i < orders.GetSize(); ++i) {
    // Orders in state 'p' (等待申报) are passed over even when their reference matches, so a caller
    // gets -1 for them.
    if (items[i].orderStatus == 'p') continue;
    if (SameField(items[i].orderRef, sizeof items[i].orderRef, ref)) return i;
  }
  return -1;
}

// Despite the name it yields the system order number belonging to a reference. The 21 bytes are
// zeroed first, so an unknown reference gives an empty string.
void FindOrderRef(const EArray<CNorvOrderField> &orders, const char *ref, char out[21]) {
  std::memset(out, 0, 21);
  const int32_t i = FindOrderIndex(orders, ref);
  if (i >= 0) CopyField(out, 21, orders.GetItems()[i].systemOrderNo, 21);
}

// The order status picks the group and the submit status refines it, for example '3' with '1' is
// unfilled with a cancel requested. The results are literals and must not be freed.
const char *OrderStatusText(const CNorvOrderField &order) {
  const char submit = order.submitStatus;
  switch (order.orderStatus) {
    case '0':
      return "已成交";
    case '1':
      switch (submit) {
        case '1': return "部分成交，申请撤单";
        case '2': return "部分成交，申请修改";
        case '5': return "部分成交，拒绝撤单";
        case '6': return "部分成交，拒绝修改";
        default: return "部分成交";
      }
    case '2':
      return "部分成交 (NQ)";
    case '3':
      switch (submit) {
        case '0': return "正在申报";
        case '1': return "未成交，申请撤单";
        case '2': return "未成交，申请修改";
        case '3': return "已申报，未成交";
        case '5': return "未成交，拒绝撤单";
        case '6': return "未成交，拒绝修改";
        default: return "未成交 (Q)";
      }
    case '4':
      return submit == '4' ? "拒绝申报" : "未成交 (NQ)";
    case '5':
      // Status '5' alone does not tell whether part was filled before the cancel; the traded
      // volume does.
      return order.tradedVolume > 0 ? "部分成交，已撤单" : "未成交，已撤单";
    case 'a':
      return "正在申报";
    case 'p':
      return "等待申报";
    default:
      return "未知";
  }
}

// Filled and cancelled orders are out. A working order ('1' or '3') is refused while its cancel
// request is pending, and '4' when the submission was rejected. States not listed, 'a' and 'p'
// among them, count as cancellable.
bool IsOrderCancellable(const CNorvOrderField &order) {
  switch (order.orderStatus) {
    case '0':
    case '5':
      return false;
    case '1':
    case '3':
      return order.submitStatus != '1';
    case '4':
      return order.submitStatus != '4';
    default:
      return true;
  }
}

const char *StripSpaces(const char *text) {
  // One buffer serves each call, so the next call overwrites the text; copy it before stripping
  // another. At most 42 bytes are kept, and a null text gives an empty string.
  static char buffer[43];
  size_t n = 0;
  for (const char *p = text ? text : ""; *p && n < sizeof(buffer) - 1; ++p) {
    if (*p != ' ') buffer[n++] = *p;
  }
  buffer[n] = 0;
  return buffer;
}

// ---- Trades ----

void TradeToLite(const CNorvTradeField &t, Trade_Lite *out) {
  // The zero fill covers members not set below. Each copy length is the target's width, so a
  // source field must be at least that wide.
  std::memset(out, 0, sizeof *out);
  std::memcpy(out->contract, t.contract, sizeof out->contract);
  std::memcpy(out->orderRef, t.orderRef, sizeof out->orderRef);
  out->direction = t.direction;
  std::memcpy(out->systemOrderNo, t.systemOrderNo, sizeof out->systemOrderNo);
  std::memcpy(out->tradeNo, t.tradeNo, sizeof out->tradeNo);
  out->openClose = t.openClose;
  out->hedge = t.hedge;
  out->price = t.price;
  out->volume = t.volume;
  std::memcpy(out->tradeTime, t.tradeTime, sizeof out->tradeTime);
}

// ---- Sort orders ----

int CompareOrderRef(const CNorvOrderField &a, const CNorvOrderField &b) {
  // Compared as numbers because as text "10" would come before "9".
  return Sign64(FieldNumber(a.orderRef, sizeof a.orderRef), FieldNumber(b.orderRef, sizeof b.orderRef));
}

namespace {

// The evening session of a trading day (from 18:00) opens the day. The hour is the number
// (one or two digits) at the start of "hh:mm:ss"; a time without one is not the evening's.
bool EveningTime(const char (&time)[9]) {
  int hour = 0, digits = 0;
  // Stops after two digits or at the first other character: "21:00:00" gives 21, "9:05:00" gives
  // 9.
  for (size_t i = 0; i < sizeof time && time[i] >= '0' && time[i] <= '9' && digits < 2; ++i, ++digits)
    hour = hour * 10 + (time[i] - '0');
  return digits > 0 && hour >= 18;
}

}  // namespace

int CompareTradeTime(const Trade_Lite &a, const Trade_Lite &b) {
  const bool aEvening = EveningTime(a.tradeTime), bEvening = EveningTime(b.tradeTime);
  // Gives the order 21:00, 23:59, 00:30, 09:00: hours after midnight are not evening, so plain
  // text order places them between the night's start and the morning.
  if (aEvening != bEvening) return aEvening ? -1 : 1;
  const int byTime = std::strncmp(a.tradeTime, b.tradeTime, sizeof a.tradeTime);
  if (byTime != 0) return byTime < 0 ? -1 : 1;
  // Trades within the same second are ordered by trade number, again as numbers.
  return Sign64(FieldNumber(a.tradeNo, sizeof a.tradeNo), FieldNumber(b.tradeNo, sizeof b.tradeNo));
}

int ComparePositions(const InvestorPosition_Lite &a, const InvestorPosition_Lite &b) {
  const int byContract = strncasecmp(a.contract, b.contract, sizeof a.contract);
  if (byContract != 0) return byContract;
  if (a.direction != b.direction) return static_cast<signed char>(a.direction) - static_cast<signed char>(b.direction);
  // With contract and direction equal, the older part (1) comes before today's part (2).
  return static_cast<int>(a.part) - static_cast<int>(b.part);
}

int CompareTradableByStock(const CContractInfo &a, const CContractInfo &b) {
  if (a.stk.market != b.stk.market) return a.stk.market < b.stk.market ? -1 : 1;
  if (a.stk.category != b.stk.category) return a.stk.category < b.stk.category ? -1 : 1;
  if (a.stk.index != b.stk.index) return a.stk.index < b.stk.index ? -1 : 1;
  return 0;
}

// Puts entries with a stop-loss ahead of those with only a take-profit, then the price a market
// move reaches first. For a long position stops run downwards (95 before 90) and take-profits
// upwards (110 before 120); for a short one both are reversed.
int CompareStopEntries(const InvestorPosition_Lite &position, const StopEntry &a, const StopEntry &b) {
  const bool longSide = position.direction == '2';
  const bool aStop = PriceSet(a.stopLoss), bStop = PriceSet(b.stopLoss);
  if (aStop != bStop) return aStop ? -1 : 1;
  double pa, pb;
  bool ascending;
  if (aStop) {
    pa = a.stopLoss;
    pb = b.stopLoss;
    ascending = !longSide;
  } else {
    pa = a.takeProfit;
    pb = b.takeProfit;
    ascending = longSide;
  }
  if (pa == pb) return 0;
  return (pa < pb) == ascending ? -1 : 1;
}

void SortOrders(EArray<CNorvOrderField> &orders) {
  // Stable, so orders whose references compare equal, such as non-numeric ones that read as 0,
  // keep their present order.
  std::stable_sort(orders.GetItems(), orders.GetItems() + orders.GetSize(),
                   [](const CNorvOrderField &a, const CNorvOrderField &b) { return CompareOrderRef(a, b) < 0; });
}

void SortTrades(EArray<Trade_Lite> &trades) {
  std::stable_sort(trades.GetItems(), trades.GetItems() + trades.GetSize(),
                   [](const Trade_Lite &a, const Trade_Lite &b) { return CompareTradeTime(a, b) < 0; });
}

// Puts a newly appended trade in its place without a full sort. The trades before the last must
// already be in CompareTradeTime order. With 09:00, 09:05, 09:10 and a new 09:03, the new one
// moves to index 1 and the later two shift up.
void SortLastTrade(EArray<Trade_Lite> &trades) {
  const int32_t n = trades.GetSize();
  if (n < 2) return;
  Trade_Lite *items = trades.GetItems();
  auto less = [](const Trade_Lite &a, const Trade_Lite &b) { return CompareTradeTime(a, b) < 0; };
  if (!less(items[n - 1], items[n - 2])) return;
  // upper_bound places the trade after those that compare equal, as a stable sort would.
  Trade_Lite *place = std::upper_bound(items, items + n - 1, items[n - 1], less);
  std::rotate(place, items + n - 1, items + n);
}

// SortPositions and AddPositionRow raise this count before they touch the list, that is, before
// rows can move.
unsigned &PositionListGeneration();

void SortPositions(EArray<InvestorPosition_Lite> &positions) {
  ++PositionListGeneration();
  std::stable_sort(positions.GetItems(), positions.GetItems() + positions.GetSize(),
                   [](const InvestorPosition_Lite &a, const InvestorPosition_Lite &b) {
                     return ComparePositions(a, b) < 0;
                   });
}

// ---- Positions ----

InvestorPosition_Lite PositionFromRow(const CNorvPositionField &row) {
  InvestorPosition_Lite p;
  // Part 0, meaning not split, and a frozen volume of 0 come from this fill.
  std::memset(&p, 0, sizeof p);
  std::memcpy(p.contract, row.contract, sizeof p.contract);
  p.contract[7] = 0;
  p.direction = row.direction;
  p.hedge = row.hedge;
  p.volume = row.volume;
  // The old-part prices start equal to the averages; AddPositionRow recomputes them when some of
  // the volume was opened today.
  p.openAverage = p.oldOpenPrice = row.firstAveragePrice;
  p.holdAverage = p.oldHoldPrice = row.secondAveragePrice;
  STKPTR stk;
  // A contract not found leaves stk as default-constructed, and the position is still returned.
  if (STKNAME *name = TDataIO::FindByTradeCode(p.contract, 3)) stk = STKPTR(3, 0, name->selfIndex);
  p.market = stk.market;
  p.category = stk.category;
  p.index = stk.index;
  return p;
}

// Finds how much of a position was opened by the given trades and at what average. The first pass
// totals openings and closings, the second walks the openings in list order and takes off the
// closed volume, oldest first. Openings of 3 at 100 and 5 at 110 with a position of 6 outside
// today mode: 8 - 6 = 2 closed, leaving 1 at 100 and 5 at 110, so *v is 6 and *a about 108.33.
void MatchTradesFifo(const EArray<Trade_Lite> &trades, const char *contract, char direction, char hedge,
                     bool todayMode, int32_t positionVolume, int32_t *v, double *a) {
  *v = 0;
  *a = 0;
  // A long position ('2') is opened by direction '0', others by '1'.
  const char openSide = direction == '2' ? '0' : '1';
  const Trade_Lite *items = trades.GetItems();
  const int32_t n = trades.GetSize();
  auto sameKey = [&](const Trade_Lite &t) {
    return t.hedge == hedge && strncasecmp(t.contract, contract, sizeof t.contract) == 0;
  };
  int64_t opened = 0, closed = 0;
  bool anyOpening = false;
  for (int32_t i = 0; i < n; ++i) {
    const Trade_Lite &t = items[i];
    if (!sameKey(t) || t.volume <= 0) continue;
    if (t.openClose == '0' && t.direction == openSide) {
      anyOpening = true;
      opened += t.volume;
    } else if (todayMode && t.openClose == '3' && t.direction != openSide) {
      closed += t.volume;
    }
  }
  if (!anyOpening) return;
  // In today mode only closings flagged '3' use up today's openings. Otherwise what was opened
  // beyond the present position must have been closed again; with 8 opened and 10 held nothing is
  // taken off.
  int64_t c = todayMode ? closed : std::max<int64_t>(0, opened - positionVolume);
  int64_t remaining = 0;
  double amount = 0;
  for (int32_t i = 0; i < n; ++i) {
    const Trade_Lite &t = items[i];
    if (!sameKey(t) || t.volume <= 0 || t.openClose != '0' || t.direction != openSide) continue;
    int64_t left = t.volume;
    if (c > 0) {
      const int64_t taken = std::min(c, left);
      c -= taken;
      left -= taken;
    }
    if (left > 0) {
      remaining += left;
      amount += static_cast<double>(left) * t.price;
    }
  }
  // Everything opened was closed again: both outputs stay 0 and the division below is never
  // reached with 0.
  if (remaining <= 0) return;
  *v = static_cast<int32_t>(std::min<int64_t>(remaining, INT32_MAX));
  *a = amount / static_cast<double>(remaining);
}

// Turns one broker row into one list row, or into an older and a today row where the exchange
// keeps them apart. False means the list could not take a row; the older part may already have
// been added by then.
bool AddPositionRow(EArray<InvestorPosition_Lite> &positions, const EArray<Trade_Lite> &trades,
                    const CNorvPositionField &row) {
  // An empty row is nothing to add, which is not a failure.
  if (row.volume <= 0) return true;
  ++PositionListGeneration();
  InvestorPosition_Lite p = PositionFromRow(row);
  const CContractInfo *info = FindTradableContract(p.contract);
  if (row.spare[0] == 1) {
    // Amounts instead of prices: per unit of volume and of the multiplier.
    if (info && info->multiplier >= 1) {
      // With volume 2 and multiplier 10 there are 20 units, so an amount of 70000 becomes a price
      // of 3500.
      const double units = static_cast<double>(row.volume) * info->multiplier;
      p.openAverage = p.oldOpenPrice = row.firstAveragePrice / units;
      p.holdAverage = p.oldHoldPrice = row.secondAveragePrice / units;
    } else {
      // Without a multiplier the amount cannot be turned into a price, so 0 is stored instead of a
      // total posing as one.
      p.openAverage = p.oldOpenPrice = p.holdAverage = p.oldHoldPrice = 0;
    }
  }
  const int32_t V = p.volume;
  // A contract missing from the table has no known exchange and so is never split.
  const bool split = (p.direction == '2' || p.direction == '3') && info && IsCloseTodayExchange(info->exchange);
  int32_t v = 0;
  double a = 0;
  MatchTradesFifo(trades, p.contract, p.direction, p.hedge, split, V, &v, &a);
  // Solves V * price = v * a + (V - v) * old for the old part's price. With 10 at 105 of which 4
  // were opened at 110: (1050 - 440) / 6, about 101.67. Call it only while v is below V.
  auto oldPart = [&](double price) {
    return (static_cast<double>(V) * price - static_cast<double>(v) * a) / static_cast<double>(V - v);
  };
  if (!split) {
    if (v < V) {
      p.oldOpenPrice = oldPart(p.openAverage);
      p.oldHoldPrice = oldPart(p.holdAverage);
    }
    return positions.Add(p) >= 0;
  }
  // The trades can show more than the row holds; without this cap the older part would get a
  // negative volume.
  if (v > V) v = V;
  InvestorPosition_Lite today = p;
  today.part = 2;
  today.volume = v;
  // Volume opened today has no earlier settlement, so its open and hold prices are both the trade
  // average.
  today.openAverage = today.holdAverage = today.oldOpenPrice = today.oldHoldPrice = a;
  p.part = 1;
  p.volume = V - v;
  // Nothing old is left when v equals V, and oldPart would divide by zero.
  if (V - v > 0) {
    p.openAverage = oldPart(p.openAverage);
    p.holdAverage = oldPart(p.holdAverage);
  } else {
    p.openAverage = p.holdAverage = 0;
  }
  p.oldOpenPrice = p.openAverage;
  p.oldHoldPrice = p.holdAverage;
  if (p.volume > 0 && positions.Add(p) < 0) return false;
  if (today.volume > 0 && positions.Add(today) < 0) return false;
  return true;
}

// Tells which part of a position an order holds back: 0 for none, '1' for the ordinary volume, '3'
// for today's part. Only orders in status '1' or '3' still hold volume.
char EffectiveCloseFlag(const CNorvOrderField &order) {
  if (order.orderStatus != '1' && order.orderStatus != '3') return 0;
  switch (order.openClose) {
    case '1':
    case '2':
    case '4':
      return '1';
    case '3': {
      // The extra zeroed byte terminates a contract that fills all 8 bytes.
      char contract[9] = {};
      std::memcpy(contract, order.contract, 8);
      const CContractInfo *info = FindTradableContract(contract);
      // Where positions are not split there is no today row, so a close-today order must count
      // against the ordinary row.
      return info && !IsCloseTodayExchange(info->exchange) ? '1' : '3';
    }
    default:
      return 0;
  }
}

namespace {

// The position direction a close order takes from: a sell closes a long, a buy a short.
char ClosedSide(const CNorvOrderField &order) { return order.direction == '1' ? '2' : '3'; }

bool TakesFrom(const InvestorPosition_Lite &p, const CNorvOrderField &order, char flag) {
  if (p.hedge != order.hedge || p.direction != ClosedSide(order)) return false;
  if (strncasecmp(p.contract, order.contract, 8) != 0) return false;
  // Flag '1' matches the older part as well as an unsplit row (part 0); only today's part is kept
  // from it.
  return flag == '3' ? p.part == 2 : p.part != 2;
}

void AddFrozen(EArray<InvestorPosition_Lite> &positions, const CNorvOrderField &order, char flag) {
  // Only the unfilled rest freezes volume: an order of 10 with 4 traded holds 6.
  const int64_t open = static_cast<int64_t>(order.volume) - order.tradedVolume;
  if (open <= 0) return;
  for (int32_t i = 0; i < positions.GetSize(); ++i) {
    InvestorPosition_Lite &p = positions.GetItems()[i];
    // Added in 64 bits and capped, so several large orders cannot wrap the 32-bit field.
    if (TakesFrom(p, order, flag)) p.frozenVolume = static_cast<int32_t>(std::min<int64_t>(INT32_MAX, p.frozenVolume + open));
  }
}

}  // namespace

void RecalcFrozenVolumes(EArray<InvestorPosition_Lite> &positions, const EArray<CNorvOrderField> &orders) {
  // AddFrozen only adds, so without this reset a second run would count the same orders twice.
  for (int32_t i = 0; i < positions.GetSize(); ++i) positions.GetItems()[i].frozenVolume = 0;
  for (int32_t i = 0; i < orders.GetSize(); ++i) {
    const CNorvOrderField &o = orders.GetItems()[i];
    if (const char flag = EffectiveCloseFlag(o)) AddFrozen(positions, o, flag);
  }
}

// The narrow form of RecalcFrozenVolumes, for the contract, hedge flag and side of one order.
// Their rows are zeroed and all matching orders summed again, so the order itself must already be
// up to date in the list. An opening order freezes nothing and returns false with the rows
// untouched.
bool RecalcFrozenVolume(EArray<InvestorPosition_Lite> &positions, const EArray<CNorvOrderField> &orders,
                        const CNorvOrderField &order) {
  if (order.openClose < '1' || order.openClose > '4') return false;
  const char side = ClosedSide(order);
  for (int32_t i = 0; i < positions.GetSize(); ++i) {
    InvestorPosition_Lite &p = positions.GetItems()[i];
    if (p.hedge == order.hedge && p.direction == side && strncasecmp(p.contract, order.contract, 8) == 0) {
      p.frozenVolume = 0;
    }
  }
  for (int32_t i = 0; i < orders.GetSize(); ++i) {
    const CNorvOrderField &o = orders.GetItems()[i];
    if (o.hedge != order.hedge || o.direction != order.direction || strncasecmp(o.contract, order.contract, 8) != 0)
      continue;
    if (const char flag = EffectiveCloseFlag(o)) AddFrozen(positions, o, flag);
  }
  return true;
}

// ---- Short codes ----

int LoadShortCuts(const char *iniPath) {
  EArray<ShortContractName> &list = ShortCuts();
  list.RemoveAll();
  for (int i = 1;; ++i) {
    char key[16], value[32];
    std::snprintf(key, sizeof key, "sc%i", i);
    GetPrivateProfileString("ShortCut", key, "", value, sizeof value, iniPath);
    // Reading ends at the first missing or empty number: with sc1, sc2 and sc4 present, sc4 is not
    // read. A malformed entry is only skipped.
    if (!value[0]) break;
    const char *comma = std::strchr(value, ',');
    if (!comma || !comma[1]) continue;
    const size_t shortLength = static_cast<size_t>(comma - value);
    const size_t contractLength = strlen(comma + 1);
    // A half that does not fit its 8-byte field is skipped.
    if (shortLength == 0 || shortLength > 7 || contractLength > 7) continue;
    ShortContractName entry;
    std::memset(&entry, 0, sizeof entry);
    std::memcpy(entry.shortCode, value, shortLength);
    std::memcpy(entry.contract, comma + 1, contractLength);
    if (list.Add(entry) < 0) {
      MessageBox(nullptr, "内存不足，部分快捷键设置未能读入。  ", "错误", MB_ICONWARNING | MB_TOPMOST);
      // The entries read so far stay in the list; 0 tells the caller it is incomplete.
      return 0;
    }
  }
  return 1;
}

void SaveShortCuts(const char *iniPath) {
  // A null key removes the whole section. Otherwise a list that shrank from five entries to three
  // would leave sc4 and sc5 behind, and the next load would bring them back.
  WritePrivateProfileString("ShortCut", nullptr, nullptr, iniPath);
  const EArray<ShortContractName> &list = ShortCuts();
  for (int32_t i = 0; i < list.GetSize(); ++i) {
    const ShortContractName &e = list.GetItems()[i];
    char key[16], value[24];
    // Numbered without gaps from 1, since LoadShortCuts stops at the first gap.
    std::snprintf(key, sizeof key, "sc%i", i + 1);
    // The precision bounds each half at 7 bytes, so the longest value is 15 bytes and its NUL.
    std::snprintf(value, sizeof value, "%.7s,%.7s", e.shortCode, e.contract);
    WritePrivateProfileString("ShortCut", key, value, iniPath);
  }
}
