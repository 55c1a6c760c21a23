// The account that the simulated back office serves: the investor's login data, the
// exchanges with their seats, the contracts, funds, positions, orders, trades, banks,
// transfers, money movements and the settlement statement. A test sets it field by field
// or starts from BrokerAccount::Generate(seed), which builds the same account for the
// same seed on every machine.
//
// One-character codes are the broker's own, as they travel in requests and replies:
// direction '0' buy, '1' sell; open/close '0' open, '1' close, '2' close today; hedge
// '0' speculation, '1' hedge. An order's state is the broker's letter ('n' submitted,
// 'a' queueing, 'p' part traded, 'c' all traded, 'f' cancel submitted, 'd' cancelled).
// Dates are yyyymmdd texts; texts are GBK.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct BrokerExchange {
  std::string code;        // "SHFE", at most 7 characters
  std::string firstSeat;   // 6040 row field 8; the seat named in seat notices (7 characters)
  std::string secondSeat;  // 6040 row field 6 (15 characters)
};

struct BrokerContract {
  std::string exchange;
  std::string code;  // at most 7 characters
  std::string name;  // at most 15 bytes of GBK
  int multiplier = 10;
  double tick = 1.0;
  double price = 0.0;  // last price: fills of market orders and the quote reply
};

struct BrokerFunds {
  double previousBalance = 0, depositWithdraw = 0;
  double frozenBuy = 0, frozenSell = 0, marginBuy = 0, marginSell = 0;
  double available = 0, equity = 0, risk = 0, fee = 0;
  double positionProfit = 0, closeProfit = 0, totalMargin = 0;
};

// Lots of one opening fill.
struct BrokerLot {
  int volume = 0;
  double price = 0;
};

// A contract's position of one hedge flag, as one row of the position query: both sides
// share the row's two average prices. The back office's own trades keep one side per
// record (a record holding both sides is split when a trade touches it), so that each
// side's averages are its own.
struct BrokerPosition {
  std::string exchange;
  std::string contract;
  char hedge = '0';
  int longVolume = 0, longToday = 0;
  int shortVolume = 0, shortToday = 0;
  double openAverage = 0;      // row field 24: the average of the opening prices
  double positionAverage = 0;  // row field 23: the average by which the position is held
  // The day's opening fills still held, oldest first (long and short side); what the
  // averages hold besides them was held before today.
  std::vector<BrokerLot> longLots, shortLots;
};

struct BrokerOrder {
  std::string ref;  // order reference, at most 12 characters
  std::string exchange, contract;
  char direction = '0', openClose = '0', hedge = '0';
  int volume = 0, traded = 0, remaining = 0;
  double price = 0;  // 0: at any price
  char letter = 'n';
  std::string statusText;
  std::string sysNo;       // system order number
  std::string brokerText;  // at most 7 characters; sent back last in a cancel request
  int brokerNumber = 0;    // sent back in the newer cancel form
  std::string insertTime, updateTime;  // hh:mm:ss
  // An opening order the back office took: while it works, its lots hold their margin and
  // fee out of the funds a new opening order may take (FreeFunds). Orders an account is
  // set up with hold nothing there: the account's frozen funds stand for them.
  bool holdsFunds = false;
};

struct BrokerTrade {
  std::string tradeNo, ref, sysNo;
  std::string exchange, contract;
  char direction = '0', openClose = '0', hedge = '0';
  int volume = 0;
  double price = 0, fee = 0;
  std::string date, time;
};

struct BrokerBank {
  std::string id;       // 3 characters; an id beginning "合" is the summary row
  std::string name;     // at most 47 bytes
  std::string account;  // at most 31 characters
  std::string password;
  double balance = 0;
};

// One bank request (balance query or transfer) with its record in the transfer history.
struct BrokerTransfer {
  std::string serial;
  std::string bankId, bankName, bankAccount;
  std::string operation;  // "01" bank to futures, "02" futures to bank, "05" balance query
  double amount = 0;
  std::string date, time;
  std::string status;  // "处理中" while polls remain, then "处理成功" or "处理失败"
  std::string result;  // field 14
  double balance = 0;  // bank balance reported by a balance query
  int pollsLeft = 0;   // polls answered "处理中" before the final status
  bool succeeds = true;
};

struct BrokerMoneyMove {
  std::string date, serial, currency, bank, memo;
  double out = 0, in = 0;
};

// What the login reply carries besides the trading date and the cancel form. The last
// login's address, date, time and way are those of the login before: each login is
// recorded there once it has been answered.
struct BrokerLoginInfo {
  std::string customerName;   // field 5
  std::string risk = "0.35";  // field 6
  std::string marginCall = "0.00";  // field 7
  char riskState = '0';       // field 8
  std::string lastAddress = "127.0.0.1";  // field 10
  std::string lastDate;       // field 11, yyyymmdd
  std::string lastTime = "08:55:10";  // field 12
  std::string loginWay = "3";  // field 13: '3' 网上交易
  char status14 = '1', status15 = '0', status30 = '1';
  std::string online = "12/500";  // field 25
};

struct BrokerAccount {
  std::string brokerId = "0001";
  std::string account;
  std::string password;      // trading password
  std::string fundPassword;  // checked by transfers and the fund-password change
  std::string tradingDate = "20110307";
  int cancelFormVersion = 0;  // login reply field 19; 8 and above: the newer cancel form
  BrokerLoginInfo login;
  std::vector<BrokerExchange> exchanges;
  std::vector<BrokerContract> contracts;
  BrokerFunds funds;
  std::vector<BrokerPosition> positions;
  std::vector<BrokerOrder> orders;
  std::vector<BrokerTrade> trades;  // today's and earlier ones (by date)
  std::vector<BrokerBank> banks;
  std::vector<BrokerTransfer> transfers;
  std::vector<BrokerMoneyMove> moneyMoves;
  // The settlement statement as a test sets it; when empty, Statement() makes it from the
  // account as it is when asked.
  std::vector<std::string> settlementLines;
  double statFee = 0, statProfit = 0, statTurnover = 0;  // 6015

  // A full account: four exchanges (SHFE, DCE, CZCE, CFFEX) with their contracts, funds,
  // positions on both sides, today's orders in every state with their trades, earlier
  // trades, two banks and a summary row, transfers, money movements and a statement.
  // Every text is free of '|' bytes. The trading date (yyyymmdd) dates the day's orders,
  // trades and statement; the contracts deliver in the months after it.
  static BrokerAccount Generate(uint32_t seed, const std::string &tradingDate = "20110307");
  // True for a yyyymmdd text of a real calendar date.
  static bool IsDate(const std::string &yyyymmdd);

  // The lines of the settlement statement: settlementLines, or else the statement of the
  // account's own number, customer, previous trading day and funds.
  std::vector<std::string> Statement() const;

  const BrokerExchange *FindExchange(const std::string &code) const;
  const BrokerContract *FindContract(const std::string &exchange, const std::string &code) const;
  BrokerOrder *FindOrder(const std::string &ref);
  // The lots a closing trade took from a position, with their holding value (holding
  // price times lots).
  struct Closed {
    int volume = 0;
    double holdingValue = 0;
  };
  // What a trade does to the positions: an opening adds to its side, to today's part and
  // to the side's averages (weighted by volume); a closing takes from the other side
  // (selling closes the long side): a close ('1') first from what was held before today,
  // then from the day's fills, oldest first; a close today ('2') from the day's fills,
  // oldest first. The averages of what stays are those of the units that stay. Returns
  // what a closing took (nothing for an opening).
  Closed HoldTrade(const BrokerTrade &trade);
  // What a trade of today does at the back office: the positions (HoldTrade) and the
  // funds. The fee is taken; an opening holds the margin of its lots (kMarginRate of their
  // value); a closing frees the margin of the lots it took and books its profit against
  // their holding price.
  void BookTrade(const BrokerTrade &trade);
  // What an opening order of `volume` lots at `price` (0: at the contract's price) takes
  // of the funds when it fills: the margin of its lots and its fee.
  static double OpeningCost(const BrokerContract &contract, int volume, double price);
  // The funds a new opening order may take: the available funds less what the working
  // opening orders it took (holdsFunds) take when they fill. An opening order that costs
  // more is refused, as a back office refuses an order beyond the funds.
  double FreeFunds() const;
  BrokerBank *FindBank(const std::string &id, const std::string &account);
};

// The share of a position's value that the back office holds as margin.
constexpr double kMarginRate = 0.1;
// The share of a trade's value that the back office takes as its fee.
constexpr double kFeeRate = 0.0002;

// Status text the back office shows for an order state letter.
std::string OrderStateText(char letter);
// An order in that state still works at the exchange (it can fill or be cancelled).
bool OrderWorking(char letter);

// A sample order of cu1105 on SHFE at 61,000 (reference ref, system number "S" + ref, broker
// text "B1") in the state of `letter`, for the tests and the fuzz seeds of push texts.
BrokerOrder SampleOrder(const std::string &ref, int volume, int traded, int remaining, char letter);

// A trade of `volume` lots of an order at `price`, numbered tradeNo, on date at the order's
// last update time; the fee is kFeeRate of the traded value (price * multiplier * volume).
BrokerTrade TradeOfOrder(const BrokerOrder &order, const std::string &tradeNo, int volume, double price,
                         double multiplier, const std::string &date);

}  // namespace sim
