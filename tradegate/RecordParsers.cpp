/*
 * Turns one broker reply into one plug-in record. FillOrder serves four message layouts through a
 * table of field numbers picked by source, while the other fillers read fixed field numbers of
 * their own row type. Each filler zeroes the record first, so whatever the reply does not carry
 * stays 0 or empty, then copies texts, translates codes and returns whether the record counts. In
 * FillOrder the sequence matters: the price type is derived from the stored price, and the cancel
 * adjustment needs both the state letter's result and the traded volume.
 */
#include "tradegate/RecordParsers.h"

#include <cstddef>
#include <cstring>

namespace tradegate {

char TranslateDirection(char broker) { return broker == '0' ? '0' : '1'; }

char TranslateHedge(char broker) { return broker == '0' ? '1' : '3'; }

// The broker's code wins over the text: '2' gives '3' even when the text says "开仓". The text is
// consulted only for the remaining codes, so '3' followed by "平今" gives '3', and followed by an
// empty text '2'.
char TranslateOpenClose(char broker, const std::string &nextField) {
  if (broker == '0' || broker == '1') return broker;
  if (broker == '2') return '3';
  // The comparison is byte by byte, so these literals must be in the same encoding as the reply's
  // text.
  if (nextField == "开仓") return '0';
  if (nextField == "平仓") return '1';
  if (nextField == "平今") return '3';
  return '2';
}

// An exact comparison: 0.0001 already counts as a priced order.
char PriceTypeOf(double price) { return price == 0.0 ? '1' : '2'; }

void ApplyOrderStateLetter(char letter, char *submitStatus, char *orderStatus) {
  switch (letter) {
    case 'a':
      *submitStatus = '3';
      *orderStatus = '3';
      break;
    case 'b':
    case 'd':
    case 'm':
    case 'q':
      *submitStatus = '3';
      *orderStatus = '5';
      break;
    case 'c':
      *submitStatus = '3';
      *orderStatus = '0';
      break;
    // The one letter that yields submit status '1'. The order status set here is provisional,
    // since AdjustCancelSubmitted works it out again from the traded volume.
    case 'f':
      *submitStatus = '1';
      *orderStatus = '3';
      break;
    case 'n':
    case 's':
      *submitStatus = '0';
      *orderStatus = '3';
      break;
    case 'p':
      *submitStatus = '3';
      *orderStatus = '1';
      break;
    // The submit status is not written, so in FillOrder it keeps the NUL left by the zero fill.
    default:
      *orderStatus = 'a';
      break;
  }
}

void AdjustCancelSubmitted(char submitStatus, int32_t tradedVolume, char *orderStatus) {
  if (submitStatus == '1') *orderStatus = tradedVolume < 1 ? '3' : '1';
}

namespace {

// Reply field numbers of each order source; 0: the source does not carry the field.
struct OrderColumns {
  // The rows below are initialised by position, so a new column has to go in at the same place in
  // all four of them.
  int exchange, contract, brokerText, statusText, statusTextOverride, orderRef, direction, openClose, hedge,
      systemOrderNo, stateLetter, price, priceType, volume, traded, remaining, brokerOrderNumber, insertTime,
      updateTime, tradeNo;
};

// priceType repeats the price's field number, because the type is derived from the price;
// FillOrder uses it only as a yes/no switch.
constexpr OrderColumns kInsertAnswer{6, 8, 32, 11, 0, 5, 12, 14, 16, 0, 10, 19, 19, 18, 20, 22, 34, 26, 30, 0};
constexpr OrderColumns kQueryRow{4, 7, 31, 10, 33, 6, 11, 13, 15, 22, 9, 18, 18, 17, 19, 21, 36, 25, 29, 0};
constexpr OrderColumns kOrderPush{10, 12, 36, 15, 40, 9, 16, 18, 20, 27, 14, 23, 23, 22, 24, 26, 42, 30, 34, 0};
// Price type and volume are 0 here, so both stay zero in a record made from a trade push.
constexpr OrderColumns kTradePush{9, 14, 32, 13, 0, 11, 16, 18, 20, 28, 12, 24, 0, 0, 22, 23, 37, 31, 0, 29};

const OrderColumns &ColumnsOf(OrderSource source) {
  switch (source) {
    case OrderSource::InsertAnswer:
      return kInsertAnswer;
    case OrderSource::QueryRow:
      return kQueryRow;
    case OrderSource::OrderPush:
      return kOrderPush;
    case OrderSource::TradePush:
    default:
      return kTradePush;
  }
}

// N is deduced from the destination array, which bounds the copy to the field's width. Number 0
// leaves the zeroed field as it is.
template <size_t N>
void CopyField(const BrokerReply &reply, int number, char (&dest)[N]) {
  if (number > 0) reply.Copy(static_cast<size_t>(number), dest, N);
}

// The open/close text sits in the field right after its code: for an insert answer, code in 14 and
// text in 15.
char OpenCloseAt(const BrokerReply &reply, int number) {
  return TranslateOpenClose(reply.FirstChar(static_cast<size_t>(number)), reply.Text(static_cast<size_t>(number) + 1));
}

}  // namespace

bool FillOrder(const BrokerReply &reply, OrderSource source, CNorvOrderField *order) {
  const OrderColumns &c = ColumnsOf(source);
  std::memset(order, 0, sizeof(*order));
  CopyField(reply, c.exchange, order->exchange);
  CopyField(reply, c.contract, order->contract);
  CopyField(reply, c.brokerText, order->brokerText);
  CopyField(reply, c.statusText, order->statusText);
  // An empty override must not replace the ordinary status text, hence the test before the copy.
  if (c.statusTextOverride > 0 && !reply.Text(static_cast<size_t>(c.statusTextOverride)).empty())
    CopyField(reply, c.statusTextOverride, order->statusText);
  CopyField(reply, c.orderRef, order->orderRef);
  order->direction = TranslateDirection(reply.FirstChar(static_cast<size_t>(c.direction)));
  order->openClose = OpenCloseAt(reply, c.openClose);
  order->hedge = TranslateHedge(reply.FirstChar(static_cast<size_t>(c.hedge)));
  CopyField(reply, c.systemOrderNo, order->systemOrderNo);
  ApplyOrderStateLetter(reply.FirstChar(static_cast<size_t>(c.stateLetter)), &order->submitStatus,
                        &order->orderStatus);
  order->price = reply.Double(static_cast<size_t>(c.price));
  if (c.priceType > 0) order->priceType = PriceTypeOf(order->price);
  if (c.volume > 0) order->volume = reply.Int(static_cast<size_t>(c.volume));
  order->tradedVolume = reply.Int(static_cast<size_t>(c.traded));
  // Has to come after the traded volume is read: with the zeroed value, a cancel on an order with
  // 2 lots traded would get '3' instead of '1'.
  AdjustCancelSubmitted(order->submitStatus, order->tradedVolume, &order->orderStatus);
  order->remainingVolume = reply.Int(static_cast<size_t>(c.remaining));
  order->brokerOrderNumber = reply.Int(static_cast<size_t>(c.brokerOrderNumber));
  CopyField(reply, c.insertTime, order->insertTime);
  CopyField(reply, c.updateTime, order->updateTime);
  CopyField(reply, c.tradeNo, order->tradeNo);
  if (source == OrderSource::QueryRow) return order->contract[0] != '\0' && order->volume != 0;
  return true;
}

bool FillTrade(const BrokerReply &row, CNorvTradeField *trade) {
  std::memset(trade, 0, sizeof(*trade));
  CopyField(row, 7, trade->contract);
  CopyField(row, 6, trade->orderRef);
  CopyField(row, 20, trade->tradeNo);
  trade->direction = TranslateDirection(row.FirstChar(9));
  CopyField(row, 19, trade->systemOrderNo);
  trade->openClose = OpenCloseAt(row, 11);
  trade->hedge = TranslateHedge(row.FirstChar(13));
  trade->price = row.Double(16);
  trade->volume = row.Int(15);
  CopyField(row, 22, trade->tradeTime);
  return trade->contract[0] != '\0' && trade->volume != 0;
}

bool FillPositionSide(const BrokerReply &row, char side, CNorvPositionField *position) {
  std::memset(position, 0, sizeof(*position));
  CopyField(row, 6, position->contract);
  position->direction = side;
  position->hedge = TranslateHedge(row.FirstChar(7));
  // Field 8 holds the volume for side '2', field 10 for the other, so one row can yield two
  // records. The two average prices come from the same fields for either side.
  position->volume = row.Int(side == '2' ? 8 : 10);
  position->firstAveragePrice = row.Double(24);
  position->secondAveragePrice = row.Double(23);
  return position->contract[0] != '\0' && position->volume > 0;
}

bool FillContract(const BrokerReply &row, CNorvContractField *contract) {
  std::memset(contract, 0, sizeof(*contract));
  CopyField(row, 6, contract->contract);
  CopyField(row, 4, contract->exchange);
  CopyField(row, 7, contract->name);
  contract->multiplier = row.Int(8);
  contract->priceTick = row.Double(16);
  contract->tradable = 1;
  return true;
}

bool FillBank(const BrokerReply &row, CNorvTransferBankField *bank) {
  std::memset(bank, 0, sizeof(*bank));
  CopyField(row, 5, bank->bankId);
  CopyField(row, 6, bank->bankName);
  // Bounded by kBankAccountWidth rather than by an array size that CopyField would deduce.
  row.Copy(7, bank->bankAccount, kBankAccountWidth);
  static const char kSummary[] = "合";
  // Leaving the NUL out of the length makes this a prefix test, so longer ids that begin with the
  // mark are dropped too.
  return std::strncmp(bank->bankId, kSummary, sizeof(kSummary) - 1) != 0;
}

}  // namespace tradegate
