/*
 * Makes a complete futures account from a seed and keeps its positions and money in step as trades
 * are booked. Generate draws the contracts first, because positions, orders and trades pick theirs
 * by index, and works out the funds after the trades, whose fees they include. BookTrade passes a
 * trade to HoldTrade, which changes the position and returns the volume and holding value it
 * closed; margin, profit and available money follow from these. Each position keeps the day's
 * openings as lots beside its averages, so that a close can tell today's volume from older volume.
 * FreeFunds then takes the cost of working orders off the available money without storing the
 * result.
 */
#include "sim/broker/BrokerAccount.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace sim {

namespace {

// splitmix64: the same numbers for the same seed everywhere (the standard library's
// distributions are not guaranteed to be).
class Numbers {
 public:
  explicit Numbers(uint32_t seed) : state_(0x9E3779B97F4A7C15ull ^ seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Both ends are included: Range(2, 6) adds a remainder of 0 to 4 to 2. hi must not be below lo.
  // Each call advances the state, so a draw added or removed shifts every later value of the same
  // seed.
  int Range(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<uint64_t>(hi - lo + 1)); }

 private:
  uint64_t state_;
};

struct Product {
  const char *exchange;
  const char *prefix;
  const char *name;
  // Price times volume times multiplier is the money value of a trade.
  int multiplier;
  // Smallest price step; generated prices are rounded to it.
  double tick;
  double basePrice;
};

// The order matters: Generate makes two contracts per row, so row r owns contract indexes 2r and
// 2r + 1, and the fixed index steps used there depend on it.
const Product kProducts[] = {
    {"SHFE", "cu", "铜", 5, 10, 70000},     {"SHFE", "al", "铝", 5, 5, 17000},
    {"SHFE", "zn", "锌", 5, 5, 19000},      {"SHFE", "au", "黄金", 1000, 0.01, 320},
    {"SHFE", "ru", "橡胶", 10, 5, 33000},   {"SHFE", "fu", "燃油", 10, 1, 4800},
    {"DCE", "m", "豆粕", 10, 1, 3100},      {"DCE", "c", "玉米", 10, 1, 2200},
    {"DCE", "a", "大豆", 10, 1, 4400},      {"DCE", "y", "豆油", 10, 2, 9800},
    {"DCE", "l", "塑料", 5, 5, 12000},      {"CZCE", "SR", "白糖", 10, 1, 6900},
    {"CZCE", "CF", "棉花", 5, 5, 30000},    {"CZCE", "TA", "PTA", 5, 2, 9500},
    {"CZCE", "WS", "强麦", 10, 1, 2700},    {"CFFEX", "IF", "沪深", 300, 0.2, 3200},
};

const char *const kSurnames[] = {"张", "王", "李", "赵", "陈", "杨", "吴", "周"};
const char *const kGivenNames[] = {"伟", "芳", "强", "敏", "静", "磊", "洋", "军"};

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
long DaysFromDate(int y, int m, int d) {
  // Years are counted from March, which puts the leap day last; January and February belong to the
  // year before. 2011-03-07 is year 11 of era 5, day 6, and comes out as 15040.
  y -= m <= 2;
  long era = (y >= 0 ? y : y - 399) / 400;
  long yoe = y - era * 400;
  // The 153 / 5 step gives the days before a month counted from March: for April, (153 * 1 + 2) /
  // 5 = 31.
  long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The exact inverse of DaysFromDate; IsDate relies on the round trip. The month is counted from
// March here too, so the year goes up by one again for January and February.
void DateFromDays(long z, int *y, int *m, int *d) {
  z += 719468;
  long era = (z >= 0 ? z : z - 146096) / 146097;
  long doe = z - era * 146097;
  long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = static_cast<int>(yoe + era * 400 + (*m <= 2));
}

// Goes through day numbers, so month and year ends need no special case: 20110301 and -1 give
// 20110228. Counts calendar days, weekends included.
std::string AddDays(const std::string &yyyymmdd, int days) {
  long n = std::atol(yyyymmdd.c_str());
  int y = static_cast<int>(n / 10000), m = static_cast<int>(n / 100 % 100), d = static_cast<int>(n % 100);
  DateFromDays(DaysFromDate(y, m, d) + days, &y, &m, &d);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
  return buf;
}

// fmt must hold exactly one conversion, for a long. The text is cut at 63 characters.
std::string Format(const char *fmt, long a) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, a);
  return buf;
}

// Hours wrap at 24; 32460 seconds give 09:01:00.
std::string TimeText(int secondsOfDay) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", secondsOfDay / 3600 % 24, secondsOfDay / 60 % 60,
                secondsOfDay % 60);
  return buf;
}

// Rounds halves up and expects a price that is not negative, as the cast cuts toward zero: 70013
// with tick 10 is 7001.8 after adding 0.5, so 70010.
double RoundToTick(double price, double tick) {
  long steps = static_cast<long>(price / tick + 0.5);
  return static_cast<double>(steps) * tick;
}

}  // namespace

// Volume and price are passed apart from the order because a fill may cover only part of it. The
// trade's time is the order's updateTime, so that must be set before the call.
BrokerTrade TradeOfOrder(const BrokerOrder &order, const std::string &tradeNo, int volume, double price,
                         double multiplier, const std::string &date) {
  BrokerTrade t;
  t.tradeNo = tradeNo;
  t.ref = order.ref;
  t.sysNo = order.sysNo;
  t.exchange = order.exchange;
  t.contract = order.contract;
  t.direction = order.direction;
  t.openClose = order.openClose;
  t.hedge = order.hedge;
  t.volume = volume;
  t.price = price;
  t.fee = kFeeRate * price * multiplier * volume;
  t.date = date;
  t.time = order.updateTime;
  return t;
}

// The three quantities are stored as given, so the caller must make volume, traded and remaining
// agree.
BrokerOrder SampleOrder(const std::string &ref, int volume, int traded, int remaining, char letter) {
  BrokerOrder o;
  o.ref = ref;
  o.exchange = "SHFE";
  o.contract = "cu1105";
  o.volume = volume;
  o.traded = traded;
  o.remaining = remaining;
  o.price = 61000;
  o.letter = letter;
  o.statusText = OrderStateText(letter);
  o.sysNo = "S" + ref;
  o.brokerText = "B1";
  return o;
}

// An order whose cancel is only reported ('f') still counts as working, so FreeFunds goes on
// holding money for it.
bool OrderWorking(char letter) {
  return letter == 'n' || letter == 's' || letter == 'a' || letter == 'p' || letter == 'f';
}

std::string OrderStateText(char letter) {
  switch (letter) {
    case 'n':
    case 's':
      return "已报入";
    case 'a':
      return "未成交";
    case 'p':
      return "部分成交";
    case 'c':
      return "全部成交";
    case 'f':
      return "撤单已报";
    case 'b':
    case 'd':
    case 'm':
    case 'q':
      return "已撤单";
    default:
      return "未知";
  }
}

// Length and digits are checked first because atol would stop quietly at other characters. The
// month must be in range before the day arithmetic, which does not check it.
bool BrokerAccount::IsDate(const std::string &yyyymmdd) {
  if (yyyymmdd.size() != 8 || yyyymmdd.find_first_not_of("0123456789") != std::string::npos) return false;
  const long n = std::atol(yyyymmdd.c_str());
  int y = static_cast<int>(n / 10000), m = static_cast<int>(n / 100 % 100), d = static_cast<int>(n % 100);
  if (y < 1990 || m < 1 || m > 12 || d < 1) return false;
  // A day past the month's end comes back as another date.
  int y2, m2, d2;
  // 20110230 returns as 20110302 and is refused.
  DateFromDays(DaysFromDate(y, m, d), &y2, &m2, &d2);
  return y2 == y && m2 == m && d2 == d;
}

// The same seed and date give the same account, as long as the order of the draws below stays as
// it is. A tradingDate that is not a real date is replaced by a fixed one.
BrokerAccount BrokerAccount::Generate(uint32_t seed, const std::string &tradingDate) {
  Numbers rnd(seed);
  const std::string date = IsDate(tradingDate) ? tradingDate : "20110307";
  const long dateNumber = std::atol(date.c_str());
  // The year is kept to two digits for the contract codes: 2011 gives 11.
  const int dateYear = static_cast<int>(dateNumber / 10000 % 100), dateMonth = static_cast<int>(dateNumber / 100 % 100);
  BrokerAccount a;
  a.account = Format("8%07ld", rnd.Range(1, 9999999));
  a.password = Format("%06ld", rnd.Range(0, 999999));
  a.fundPassword = Format("%06ld", rnd.Range(0, 999999));
  a.brokerId = Format("%04ld", rnd.Range(1, 9999));
  a.tradingDate = date;
  // Even seeds give 8 and odd seeds 0, without using up a draw.
  a.cancelFormVersion = (seed % 2 == 0) ? 8 : 0;
  a.login.customerName = std::string(kSurnames[rnd.Range(0, 7)]) + kGivenNames[rnd.Range(0, 7)];
  a.login.lastDate = AddDays(a.tradingDate, -3);

  const char *exchangeCodes[] = {"SHFE", "DCE", "CZCE", "CFFEX"};
  for (const char *code : exchangeCodes) {
    BrokerExchange e;
    e.code = code;
    e.firstSeat = Format("S%05ld", rnd.Range(1, 99999));
    e.secondSeat = std::string(code) + Format("-%06ld", rnd.Range(1, 999999));
    a.exchanges.push_back(e);
  }

  // Two delivery months per product, chosen from the next twelve after the trading date.
  for (const Product &p : kProducts) {
    // May pass 12; the month is folded back into a year below.
    int first = dateMonth + rnd.Range(1, 5);
    for (int k = 0; k < 2; ++k) {
      // The second month is 1 to 3 after the first, so a product's two codes differ. The draw is
      // also made for k = 0, where it is multiplied away.
      int month = first + k * rnd.Range(1, 3);
      // Month 14 of year 11 becomes month 2 of year 12, so cu1202.
      int year = dateYear + (month - 1) / 12;
      month = (month - 1) % 12 + 1;
      BrokerContract c;
      c.exchange = p.exchange;
      // CZCE codes carry one year digit, the others two: May 2011 is 105 there and 1105 elsewhere.
      std::string digits = std::string(p.exchange) == "CZCE" ? Format("%ld", year % 10 * 100 + month)
                                                            : Format("%04ld", year * 100 + month);
      if (std::string(p.exchange) == "CZCE" && digits.size() < 3) digits = "0" + digits;
      c.code = std::string(p.prefix) + digits;
      c.name = std::string(p.name) + digits;
      c.multiplier = p.multiplier;
      c.tick = p.tick;
      // Between 95% and 105% of the base price: 66500 to 73500 for cu.
      c.price = RoundToTick(p.basePrice * (0.95 + 0.1 * static_cast<double>(rnd.Range(0, 1000)) / 1000.0), p.tick);
      a.contracts.push_back(c);
    }
  }

  // Positions on three contracts: long only, short only, both.
  for (int k = 0; k < 3; ++k) {
    // Takes contract indexes 1, 6 and 11. The orders below use 0, 7, 14 and 21, so their fills
    // open position records of their own.
    const BrokerContract &c = a.contracts[static_cast<size_t>(k * 5 + 1) % a.contracts.size()];
    BrokerPosition pos;
    pos.exchange = c.exchange;
    pos.contract = c.code;
    pos.hedge = k == 2 ? '1' : '0';
    if (k != 1) {
      pos.longVolume = rnd.Range(2, 9);
      pos.longToday = rnd.Range(0, pos.longVolume);
    }
    if (k != 0) {
      pos.shortVolume = rnd.Range(2, 9);
      pos.shortToday = rnd.Range(0, pos.shortVolume);
    }
    // One percent below and above the price, so that the two averages differ and a mix-up between
    // them shows.
    pos.openAverage = RoundToTick(c.price * 0.99, c.tick);
    pos.positionAverage = RoundToTick(c.price * 1.01, c.tick);
    a.positions.push_back(pos);
  }

  // Today's orders: all traded, queueing, cancelled, part traded.
  const char letters[] = {'c', 'a', 'd', 'p'};
  // Counts on through the earlier trades too, so no trade number occurs twice.
  int tradeNo = 500000 + rnd.Range(0, 9999);
  for (int k = 0; k < 4; ++k) {
    const BrokerContract &c = a.contracts[static_cast<size_t>(k * 7) % a.contracts.size()];
    BrokerOrder o;
    o.ref = Format("%ld", 1001 + k);
    o.exchange = c.exchange;
    o.contract = c.code;
    o.direction = k % 2 ? '1' : '0';
    o.openClose = '0';
    o.hedge = '0';
    o.volume = rnd.Range(2, 6);
    o.price = c.price;
    o.letter = letters[k];
    // The volume is at least 2, so a part-traded order with 1 traded has something left. The
    // cancelled order keeps its full volume as remaining; FreeFunds skips it because 'd' is not a
    // working letter.
    o.traded = o.letter == 'c' ? o.volume : o.letter == 'p' ? 1 : 0;
    o.remaining = o.letter == 'c' ? 0 : o.volume - o.traded;
    o.statusText = OrderStateText(o.letter);
    o.sysNo = Format("%08ld", 300000 + rnd.Range(0, 99999));
    o.brokerText = Format("B%02ld", k + 1);
    o.brokerNumber = 9000 + k;
    o.insertTime = TimeText(9 * 3600 + 100 * k + rnd.Range(0, 59));
    // Starts 60 seconds after the base of insertTime, whose random part ends at 59, so the update
    // is later than the insertion.
    o.updateTime = TimeText(9 * 3600 + 100 * k + 60 + rnd.Range(0, 59));
    a.orders.push_back(o);
    if (o.traded > 0) {
      a.trades.push_back(TradeOfOrder(o, Format("%ld", tradeNo++), o.traded, o.price, c.multiplier, a.tradingDate));
    }
  }
  // The day's fills so far hold as positions.
  for (const BrokerTrade &t : a.trades) a.HoldTrade(t);
  // Earlier trades, one, two and five days back.
  const int back[] = {1, 2, 5};
  // Added after the loop that calls HoldTrade, so these older trades are listed but do not change
  // the positions.
  for (int k = 0; k < 3; ++k) {
    const BrokerContract &c = a.contracts[static_cast<size_t>(k * 3 + 2) % a.contracts.size()];
    BrokerTrade t;
    t.tradeNo = Format("%ld", tradeNo++);
    t.ref = Format("%ld", 900 + k);
    t.sysNo = Format("%08ld", 200000 + k);
    t.exchange = c.exchange;
    t.contract = c.code;
    t.direction = k % 2 ? '1' : '0';
    t.openClose = k == 2 ? '1' : '0';
    t.hedge = '0';
    t.volume = rnd.Range(1, 5);
    t.price = c.price;
    t.fee = kFeeRate * c.price * c.multiplier * t.volume;
    t.date = AddDays(a.tradingDate, -back[k]);
    t.time = TimeText(10 * 3600 + rnd.Range(0, 7200));
    a.trades.push_back(t);
  }

  // Margins and profits are drawn, not worked out from the positions; this is why the fills above
  // went through HoldTrade and not BookTrade, which would also move money.
  BrokerFunds &f = a.funds;
  f.previousBalance = rnd.Range(200000, 1000000);
  f.depositWithdraw = rnd.Range(0, 10) * 10000.0;
  f.closeProfit = rnd.Range(-5000, 5000);
  f.positionProfit = rnd.Range(-8000, 8000);
  f.fee = 0;
  // Fees of earlier days stay out; only trades with today's date count.
  for (const BrokerTrade &t : a.trades) {
    if (t.date == a.tradingDate) f.fee += t.fee;
  }
  f.marginBuy = rnd.Range(10000, 60000);
  f.marginSell = rnd.Range(10000, 60000);
  f.totalMargin = f.marginBuy + f.marginSell;
  f.frozenBuy = rnd.Range(0, 5000);
  f.frozenSell = rnd.Range(0, 5000);
  // With 500000 before, 20000 paid in, profits of 1000 and -2000 and a fee of 100, equity is
  // 518900. Margins of 60000 and 3000 frozen then leave 455900 available.
  f.equity = f.previousBalance + f.depositWithdraw + f.closeProfit + f.positionProfit - f.fee;
  f.available = f.equity - f.totalMargin - f.frozenBuy - f.frozenSell;
  f.risk = f.totalMargin / f.equity;
  a.statFee = f.fee;
  a.statProfit = f.closeProfit;
  a.statTurnover = 0;
  for (const BrokerTrade &t : a.trades) {
    const BrokerContract *c = a.FindContract(t.exchange, t.contract);
    a.statTurnover += t.price * t.volume * (c ? c->multiplier : 1);
  }

  // Braced values are evaluated left to right, so account number, password and balance are drawn
  // in a fixed order.
  BrokerBank b1{"001", "银行一", Format("90010000%08ld", rnd.Range(0, 99999999)), Format("%06ld", rnd.Range(0, 999999)),
                static_cast<double>(rnd.Range(10000, 500000))};
  BrokerBank b2{"002", "银行二", Format("90020000%08ld", rnd.Range(0, 99999999)), Format("%06ld", rnd.Range(0, 999999)),
                static_cast<double>(rnd.Range(10000, 500000))};
  // The sum row comes last, so that indexes 0 and 1 below reach the real banks.
  BrokerBank total{"合", "合计", "", "", b1.balance + b2.balance};
  a.banks = {b1, b2, total};

  // One transfer in, 3 days back, and one out, 10 days back. Each has a money move with the same
  // date, bank and amount, which goes to in or out to match.
  for (int k = 0; k < 2; ++k) {
    const BrokerBank &b = a.banks[static_cast<size_t>(k)];
    BrokerTransfer t;
    t.serial = Format("T%09ld", 100000000 + rnd.Range(0, 99999999));
    t.bankId = b.id;
    t.bankName = b.name;
    t.bankAccount = b.account;
    t.operation = k == 0 ? "01" : "02";
    t.amount = rnd.Range(1, 50) * 1000.0;
    t.date = AddDays(a.tradingDate, -(3 + 7 * k));
    t.time = TimeText(9 * 3600 + rnd.Range(0, 20000));
    t.status = "处理成功";
    t.result = "转账成功";
    a.transfers.push_back(t);
    BrokerMoneyMove m;
    m.date = t.date;
    m.serial = Format("%ld", 7000 + k);
    m.currency = "人民币";
    m.bank = b.name;
    m.memo = k == 0 ? "银行转期货" : "期货转银行";
    (k == 0 ? m.in : m.out) = t.amount;
    a.moneyMoves.push_back(m);
  }

  return a;
}

// Stored settlement lines win; otherwise a short statement is made from the funds as they stand at
// the call, dated one calendar day before the trading date.
std::vector<std::string> BrokerAccount::Statement() const {
  if (!settlementLines.empty()) return settlementLines;
  return {
      "                    交易结算单",
      "客户号: " + account + "    客户名称: " + login.customerName,
      "日期: " + AddDays(tradingDate, -1),
      Format("上日结存: %ld", static_cast<long>(funds.previousBalance)),
      Format("可用资金: %ld", static_cast<long>(funds.available)),
  };
}

// Ignores case. The pointer holds only until exchanges changes size; the other finders have the
// same limit on their lists.
const BrokerExchange *BrokerAccount::FindExchange(const std::string &code) const {
  for (const BrokerExchange &e : exchanges) {
    if (strcasecmp(e.code.c_str(), code.c_str()) == 0) return &e;
  }
  return nullptr;
}

// An empty exchange matches any, and the first contract with the code is taken. The code itself is
// compared with case.
const BrokerContract *BrokerAccount::FindContract(const std::string &exchange, const std::string &code) const {
  for (const BrokerContract &c : contracts) {
    if (c.code == code && (exchange.empty() || strcasecmp(c.exchange.c_str(), exchange.c_str()) == 0)) return &c;
  }
  return nullptr;
}

BrokerOrder *BrokerAccount::FindOrder(const std::string &ref) {
  for (BrokerOrder &o : orders) {
    if (o.ref == ref) return &o;
  }
  return nullptr;
}

// Applies a trade to the positions alone. An opening returns an empty Closed; a close returns the
// volume really closed, which may be less than the trade's, and its value at holding prices, which
// BookTrade needs for margin and profit.
BrokerAccount::Closed BrokerAccount::HoldTrade(const BrokerTrade &t) {
  const bool buy = t.direction == '0';
  const bool opens = t.openClose == '0';
  // Buy to open and sell to close make the two flags equal and give the long side; sell to open
  // and buy to close give the short side.
  const bool longSide = opens == buy;  // the side the trade changes: selling closes the long side
  auto sameKey = [&](const BrokerPosition &p) { return p.contract == t.contract && p.hedge == t.hedge; };
  auto sideVolume = [&](const BrokerPosition &p) { return longSide ? p.longVolume : p.shortVolume; };
  auto otherVolume = [&](const BrokerPosition &p) { return longSide ? p.shortVolume : p.longVolume; };
  // The record holding the side; for an opening else one that holds nothing of the other
  // side, else a new one.
  size_t at = positions.size();
  for (size_t i = 0; i < positions.size() && at == positions.size(); ++i)
    if (sameKey(positions[i]) && sideVolume(positions[i]) > 0) at = i;
  for (size_t i = 0; opens && i < positions.size() && at == positions.size(); ++i)
    if (sameKey(positions[i]) && otherVolume(positions[i]) == 0) at = i;
  if (at == positions.size()) {
    // A close of a side that is not held changes nothing.
    if (!opens) return {};
    BrokerPosition p;
    p.exchange = t.exchange;
    p.contract = t.contract;
    p.hedge = t.hedge;
    positions.push_back(p);
  } else if (otherVolume(positions[at]) > 0) {
    // Both sides in one record share its averages: the other side moves to a record of its
    // own with them, so that this side's averages can be its own.
    BrokerPosition other = positions[at];
    BrokerPosition &p = positions[at];
    // other was copied while the record still held both sides; now each of the two drops the side
    // that the other keeps.
    if (longSide) {
      other.longVolume = other.longToday = 0;
      other.longLots.clear();
      p.shortVolume = p.shortToday = 0;
      p.shortLots.clear();
    } else {
      other.shortVolume = other.shortToday = 0;
      other.shortLots.clear();
      p.longVolume = p.longToday = 0;
      p.longLots.clear();
    }
    positions.push_back(other);
  }
  // Bound only after the push_back calls above, since growing the vector would leave earlier
  // references dangling.
  BrokerPosition &pos = positions[at];
  int &volume = longSide ? pos.longVolume : pos.shortVolume;
  int &today = longSide ? pos.longToday : pos.shortToday;
  std::vector<BrokerLot> &lots = longSide ? pos.longLots : pos.shortLots;
  // The volume before the trade; the averages below need it after volume has changed.
  const double before = volume;
  if (opens) {
    const double q = t.volume;
    // Weighted by volume: 3 held at 100 and 1 bought at 108 give 408 / 4 = 102. The trade's volume
    // must be above zero, or an empty side would divide by zero.
    pos.openAverage = (before * pos.openAverage + q * t.price) / (before + q);
    pos.positionAverage = (before * pos.positionAverage + q * t.price) / (before + q);
    volume += t.volume;
    today += t.volume;
    // The fill keeps its own price, which the averages lose, for a later close of today's volume.
    lots.push_back(BrokerLot{t.volume, t.price});
    return {};
  }

  Closed closed;
  closed.volume = std::min(t.volume, volume);
  if (closed.volume <= 0) return {};
  // What was held before today: the side less the day's fills still held.
  int lotsVolume = 0;
  double lotsValue = 0;
  for (const BrokerLot &l : lots) {
    lotsVolume += l.volume;
    lotsValue += l.volume * l.price;
  }
  // With 5 at an average of 100 and a lot of 2 at 110, 3 are older and their value is 500 - 220 =
  // 280.
  int held = std::max(0, volume - lotsVolume);
  double heldOpen = before * pos.openAverage - lotsValue, heldHolding = before * pos.positionAverage - lotsValue;
  double takenOpen = 0;
  // Takes up to n of the older volume at its average value and returns how many it took. Volume
  // and values shrink together, so the average of the rest stays the same.
  auto fromHeld = [&](int n) {
    n = std::min(n, held);
    if (n <= 0) return 0;
    const double open = heldOpen * n / held, holding = heldHolding * n / held;
    takenOpen += open;
    closed.holdingValue += holding;
    heldOpen -= open;
    heldHolding -= holding;
    held -= n;
    return n;
  };
  // Takes up to n from the day's lots, oldest first, each at its own price, and drops emptied
  // lots. For these the opening and the holding value are the same.
  auto fromLots = [&](int n) {
    int taken = 0;
    while (n > 0 && !lots.empty()) {
      BrokerLot &l = lots.front();
      const int k = std::min(n, l.volume);
      takenOpen += k * l.price;
      closed.holdingValue += k * l.price;
      l.volume -= k;
      if (l.volume == 0) lots.erase(lots.begin());
      n -= k;
      taken += k;
    }
    return taken;
  };
  int left = closed.volume;
  // Close-today ('2') uses the lots first, other closes the older volume, and each falls back on
  // the other. Closing 4 of the 5 above takes 280 + 110 = 390 the ordinary way and leaves 1 at
  // 110; with '2' it leaves 1 older one at 93.33.
  if (t.openClose == '2') {
    left -= fromLots(left);
    fromHeld(left);
  } else {
    left -= fromHeld(left);
    fromLots(left);
  }
  volume -= closed.volume;
  // An ordinary close lowers today's count only when less volume than that is left: 5 with 2 of
  // today, less 4, leaves 1 and 1.
  today = t.openClose == '2' ? std::max(0, today - closed.volume) : std::min(today, volume);
  if (volume > 0) {
    // The value left over the volume left, so that the averages still match what is held.
    pos.openAverage = (before * pos.openAverage - takenOpen) / volume;
    pos.positionAverage = (before * pos.positionAverage - closed.holdingValue) / volume;
  } else {
    pos.openAverage = pos.positionAverage = 0;
    lots.clear();
  }
  return closed;
}

// The position must change first, because the closed volume and value come from it. The money then
// moves by the result: an opening ties up margin, a close frees it and realizes profit. An unknown
// contract counts with multiplier 1.
void BrokerAccount::BookTrade(const BrokerTrade &t) {
  const BrokerContract *c = FindContract(t.exchange, t.contract);
  const double multiplier = c ? c->multiplier : 1;
  const bool buy = t.direction == '0';
  BrokerFunds &f = funds;
  double taken = 0, freed = 0, profit = 0;
  const Closed closed = HoldTrade(t);
  if (t.openClose == '0') {
    taken = t.price * t.volume * multiplier * kMarginRate;
    (buy ? f.marginBuy : f.marginSell) += taken;
  } else {
    // Buying closes the short side, whose margin is the sell margin.
    double &margin = buy ? f.marginSell : f.marginBuy;
    // Freed at the holding value, not the closing price, and never more than the side has, so the
    // margin cannot fall below zero.
    freed = std::min(margin, closed.holdingValue * multiplier * kMarginRate);
    margin -= freed;
    // Selling 2 at 105 that are held at 100, multiplier 5, gives (210 - 200) * 5 = 50. Buying back
    // a short side turns the sign.
    profit = (buy ? -1.0 : 1.0) * (t.price * closed.volume - closed.holdingValue) * multiplier;
    f.closeProfit += profit;
  }
  f.totalMargin = std::max(0.0, f.totalMargin + taken - freed);
  f.fee += t.fee;
  f.equity += profit - t.fee;
  // Margin moves between available and tied-up money and leaves equity alone; only profit and fee
  // change both.
  f.available += profit + freed - taken - t.fee;
  f.risk = f.equity > 0 ? f.totalMargin / f.equity : 0;
}

// Margin plus fee for an opening. An order without a positive price is valued at the contract's
// price.
double BrokerAccount::OpeningCost(const BrokerContract &c, int volume, double price) {
  const double value = (price > 0 ? price : c.price) * c.multiplier * volume;
  return value * (kMarginRate + kFeeRate);
}

// Only the untraded rest of each working order that holds funds is taken off, and orders on
// unknown contracts are passed over. The result may be negative.
double BrokerAccount::FreeFunds() const {
  double free = funds.available;
  for (const BrokerOrder &o : orders) {
    if (!OrderWorking(o.letter) || !o.holdsFunds || o.remaining <= 0) continue;
    if (const BrokerContract *c = FindContract(o.exchange, o.contract)) free -= OpeningCost(*c, o.remaining, o.price);
  }
  return free;
}

// Both must match. The sum row has an empty account, so a real account number never finds it.
BrokerBank *BrokerAccount::FindBank(const std::string &id, const std::string &acct) {
  for (BrokerBank &b : banks) {
    if (b.id == id && b.account == acct) return &b;
  }
  return nullptr;
}

}  // namespace sim
