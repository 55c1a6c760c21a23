// The quote peer and the broker peer made to agree on one world: the quote peer's market 3
// (the market whose trade codes name the broker's contracts) is a futures market listing a
// broker account's contracts in account order, each with its contract code as the
// instrument code and as the trade code, so that the terminal finds every tradable
// contract's instrument; and quotes of those contracts pushed with chosen prices, each push
// one deal (the cumulative volume grows) unless asked otherwise, which the broker peer, when
// given, also takes as the contract's market.
//
// Used by the end-to-end tests of the trading engine and by the road tests that run the
// whole terminal against both peers. Header only: it needs the quote peer (quotepeer) and
// the broker account (brokerpeer), which the sim library itself does not link.
//
//   peer.EditData([&](sim::quote::GeneratedQuoteData &d) { sim::ListBrokerContracts(d, account); });
//   peer.SetPushOnSubscribe(false);  // only the quotes a test pushes move the market
//   sim::ContractQuotes quotes(peer, account);
//   quotes.Deal("cu1105", 69990);    // one deal at 69,990 with the book one tick around it
#pragma once

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "sim/DataFixtures.h"
#include "sim/broker/BrokerAccount.h"
#include "sim/broker/BrokerPeer.h"
#include "sim/quote/GeneratedQuoteData.h"
#include "sim/quote/QuotePeer.h"
#include "sim/quote/QuoteRecords.h"

namespace sim {

// The market of the trade codes.
constexpr int kBrokerContractMarket = 3;

// The decimals a contract's prices are shown with: as many as its tick has (0.01: 2,
// 0.2 and 0.5: 1, whole ticks: 0); its price divisor is 10 to that power.
inline int ContractDecimals(double tick) {
  int decimals = 0;
  for (double scaled = tick; decimals < 4 && std::fabs(scaled - std::round(scaled)) > 1e-6; scaled *= 10) ++decimals;
  return decimals;
}
inline uint32_t ContractDivisor(double tick) {
  uint32_t divisor = 1;
  for (int k = ContractDecimals(tick); k > 0; --k) divisor *= 10;
  return divisor;
}
// A price of the contract in the integer units of its instrument (0 for none).
inline uint32_t ScaledContractPrice(const BrokerContract &c, double price) {
  return price > 0 ? static_cast<uint32_t>(std::llround(price * ContractDivisor(c.tick))) : 0;
}

// The trading market's name in the market table. Its categories are the exchanges, each
// named as the board's default tabs name the exchange's market, so that those tabs list
// the contracts one can trade.
inline constexpr const char *kTradingMarketName = "国内期货";

struct WorldSession {
  uint16_t start, end;
};
// One exchange of the trading market: its category name and sessions in the market's
// clock (UTC+11, so that 21:00 Beijing time is minute 0 and a night session stays within
// the market day).
struct WorldExchange {
  const char *exchange;
  const char *category;
  std::vector<WorldSession> sessions;
};
inline const std::vector<WorldExchange> &WorldExchanges() {
  static const std::vector<WorldExchange> exchanges = {
      {"SHFE", "上海期货", {{0, 240}, {720, 795}, {810, 870}, {990, 1080}}},
      {"DCE", "大连商品", {{0, 120}, {720, 795}, {810, 870}, {990, 1080}}},
      {"CZCE", "郑州商品", {{720, 795}, {810, 870}, {990, 1080}}},
      {"CFFEX", "中金所", {{750, 870}, {960, 1080}}},
  };
  return exchanges;
}
constexpr int kWorldHourShift = 11;

inline void CopyWorldText(char *field, size_t size, const char *text, bool terminated = true) {
  std::memset(field, 0, size);
  std::memcpy(field, text, std::min(std::strlen(text), terminated ? size - 1 : size));
}

// A market record of the world: name, folder and extension, kind, the world's hour shift
// and one category per (name, sessions).
inline void SetWorldMarket(quote::WireMkInfo &m, const char *name, const char *folder, uint8_t kind,
                           const std::vector<std::pair<const char *, std::vector<WorldSession>>> &categories) {
  CopyWorldText(m.name, sizeof m.name, name);
  CopyWorldText(m.folder, sizeof m.folder, folder);
  std::string extension;
  for (const char *p = folder; *p && extension.size() < 3; ++p)
    extension.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(*p))));
  CopyWorldText(m.extension, sizeof m.extension, extension.c_str());
  m.kind = kind;
  m.hourShift = kWorldHourShift;
  std::memset(m.categories, 0, sizeof m.categories);
  const size_t n = std::min(categories.size(), std::size(m.categories));
  m.categoryCount = static_cast<uint16_t>(n);
  for (size_t c = 0; c < n; ++c) {
    quote::WireMkCategory &mc = m.categories[c];
    // The category field need not be terminated: a name may fill its 8 bytes.
    CopyWorldText(mc.name, sizeof mc.name, categories[c].first, false);
    const std::vector<WorldSession> &sessions = categories[c].second;
    const size_t k = std::min(sessions.size(), std::size(mc.starts));
    mc.sessionCount = static_cast<uint8_t>(k);
    for (size_t s = 0; s < k; ++s) {
      mc.starts[s] = sessions[s].start;
      mc.ends[s] = sessions[s].end;
    }
    mc.openMinute = sessions.front().start;
    mc.closeMinute = sessions[k - 1].end;
  }
}

// An instrument of the world's other markets.
struct WorldInstrument {
  const char *code;
  const char *name;
  double price;
  double tick;
  int category = 0;
};

// Replaces a market's instruments with the given ones, each in its category with the price
// divisor and decimals of its tick, its price as base and its tick as step.
inline void ListWorldInstruments(quote::GeneratedQuoteData &data, int market,
                                 const std::vector<WorldInstrument> &instruments) {
  std::vector<quote::WireStkName> table;
  std::vector<quote::WireTradeCode> codes;
  for (auto it = data.priceScales.begin(); it != data.priceScales.end();)
    it = it->first.first == market ? data.priceScales.erase(it) : std::next(it);
  for (const WorldInstrument &w : instruments) {
    const int index = static_cast<int>(table.size());
    table.push_back(
        data.MakeName(market, w.category, w.code, w.name, ContractDivisor(w.tick), ContractDecimals(w.tick)));
    data.priceScales[{market, index}] = {static_cast<uint32_t>(std::llround(w.price * ContractDivisor(w.tick))),
                                         static_cast<uint32_t>(std::llround(w.tick * ContractDivisor(w.tick)))};
  }
  data.names[market] = table;
  if (data.tradeCodes.count(market)) data.tradeCodes[market] = codes;
}

// Makes the quote peer's data the world of the broker account: market 3, the market of the
// trade codes, becomes a futures market (open interest, settlement, sessions per exchange)
// whose categories are the account's exchanges and which lists the account's contracts in
// account order (index i is contract i), each with its contract code as instrument and
// trade code and the price divisor and decimals of its tick; their histories and live
// quotes centre on the contract's price and move in ticks. Markets 0 to 2 become the other
// markets the board shows by default (美汇, 上海黄金, LME), so that the exchange names
// lead to the trading market's categories. Each of the first two markets lists an index of
// its own under the code the terminal's status bar looks for there: 美汇 first its dollar
// index "000001" (category 0, two decimals: the status bar divides the index by the price
// divisor of market 0's first instrument), then the currency pairs (category 1): block
// M + 1, the first category block the ranking board ranks (key "81"), is the pairs;
// 上海黄金 its gold index "399001" after its contracts, with their divisor. A market's lists
// (its tab, the block editor's market list) so hold only that market's own instruments.
inline void ListBrokerContracts(quote::GeneratedQuoteData &data, const BrokerAccount &account) {
  if (data.markets.size() <= static_cast<size_t>(kBrokerContractMarket)) data.markets.resize(kBrokerContractMarket + 1);
  std::vector<std::pair<const char *, std::vector<WorldSession>>> categories;
  for (const WorldExchange &e : WorldExchanges()) categories.emplace_back(e.category, e.sessions);
  SetWorldMarket(data.markets[kBrokerContractMarket], kTradingMarketName, "FUTURES", 2, categories);

  std::vector<quote::WireStkName> table;
  std::vector<quote::WireTradeCode> codes;
  for (auto it = data.priceScales.begin(); it != data.priceScales.end();)
    it = it->first.first == kBrokerContractMarket ? data.priceScales.erase(it) : std::next(it);
  for (const BrokerContract &c : account.contracts) {
    const int index = static_cast<int>(table.size());
    int category = 0;
    for (size_t k = 0; k < WorldExchanges().size(); ++k)
      if (c.exchange == WorldExchanges()[k].exchange) category = static_cast<int>(k);
    table.push_back(data.MakeName(kBrokerContractMarket, category, c.code, c.name, ContractDivisor(c.tick),
                                  ContractDecimals(c.tick)));
    quote::WireTradeCode tc{};
    std::strncpy(tc.tradeCode, c.code.c_str(), sizeof tc.tradeCode);
    std::strncpy(tc.code, c.code.c_str(), sizeof tc.code);
    codes.push_back(tc);
    data.priceScales[{kBrokerContractMarket, index}] = {ScaledContractPrice(c, c.price),
                                                        ScaledContractPrice(c, c.tick)};
  }
  data.names[kBrokerContractMarket] = table;
  data.tradeCodes[kBrokerContractMarket] = codes;

  SetWorldMarket(data.markets[0], "美汇", "FOREX", 1, {{"指数", {{0, 1380}}}, {"外汇", {{0, 1380}}}});
  ListWorldInstruments(data, 0,
                       {{"000001", "美元指数", 104.5, 0.01, 0},
                        {"EURUSD", "欧元美元", 1.085, 0.0001, 1}, {"GBPUSD", "英镑美元", 1.27, 0.0001, 1},
                        {"USDJPY", "美元日元", 150.25, 0.01, 1}, {"AUDUSD", "澳元美元", 0.66, 0.0001, 1},
                        {"USDCHF", "美元瑞郎", 0.88, 0.0001, 1}, {"USDCAD", "美元加元", 1.36, 0.0001, 1},
                        {"NZDUSD", "纽元美元", 0.61, 0.0001, 1}, {"EURJPY", "欧元日元", 163.0, 0.01, 1}});
  SetWorldMarket(data.markets[1], "上海黄金", "SGE", 2,
                 {{"黄金白银", {{0, 330}, {720, 795}, {810, 870}, {990, 1080}}}});
  ListWorldInstruments(data, 1, {{"AUTD", "黄金延期", 560.0, 0.01}, {"AGTD", "白银延期", 7400, 1},
                                 {"MAUTD", "迷你黄金", 560.0, 0.01}, {"AU9999", "黄金9999", 559.5, 0.01},
                                 {"399001", "黄金指数", 1250.0, 0.01}});
  SetWorldMarket(data.markets[2], "LME", "LME", 2, {{"金属", {{0, 360}, {1080, 1440}}}});
  ListWorldInstruments(data, 2, {{"CA3M", "伦铜三月", 9300, 0.5}, {"AH3M", "伦铝三月", 2500, 0.5},
                                 {"ZS3M", "伦锌三月", 2800, 0.5}, {"NI3M", "伦镍三月", 16500, 5}});
  // The trading-time table agrees with the market table: every market of the world keeps
  // its clock at UTC+11 and shows its times in Beijing time.
  SysTimeFixture times = ExchangeSysTime();
  for (int m = 0; m <= kBrokerContractMarket; ++m) SetMarketClock(times, m, kWorldHourShift);
  data.sysTime = SysTimeBytes(times);
  data.SetServerTime(data.ServerTime());  // the live quotes start again from the new world
}

// Pushes quotes of the account's contracts through the quote peer's push link; with a
// broker peer, each pushed quote is also the contract's market at the broker (its best
// prices with kBookVolume lots each), so that orders meet the prices the terminal shows.
class ContractQuotes {
 public:
  static constexpr int kBookVolume = 5;
  ContractQuotes(quote::QuotePeer &peer, const BrokerAccount &account, BrokerPeer *broker = nullptr)
      : peer_(peer), account_(account), broker_(broker) {}

  // The contract's instrument index in market 3, or -1.
  int Index(const std::string &contract) const {
    for (size_t i = 0; i < account_.contracts.size(); ++i)
      if (account_.contracts[i].code == contract) return static_cast<int>(i);
    return -1;
  }
  double Tick(const std::string &contract) const {
    const int i = Index(contract);
    return i < 0 ? 1.0 : account_.contracts[static_cast<size_t>(i)].tick;
  }
  // A price of the contract in its instrument's integer units (0 for an unknown contract).
  uint32_t Scaled(const std::string &contract, double price) const {
    const int i = Index(contract);
    return i < 0 ? 0 : ScaledContractPrice(account_.contracts[static_cast<size_t>(i)], price);
  }

  // One deal at last with the best bid and ask given (0: one tick below and above last);
  // the connections written (0 when none is open or the contract is unknown).
  int Deal(const std::string &contract, double last, double bid = 0, double ask = 0) {
    return Push(contract, last, bid, ask, 1);
  }
  // The same prices without a deal (the volume stays).
  int Quote(const std::string &contract, double last, double bid = 0, double ask = 0) {
    return Push(contract, last, bid, ask, 0);
  }

  // The 128-byte push record of a quote.
  quote::WirePushQuote Record(const std::string &contract, double last, double bid, double ask, float volume) const {
    quote::WirePushQuote q{};
    const int i = Index(contract);
    if (i < 0) return q;
    const double tick = Tick(contract);
    if (bid == 0) bid = last - tick;
    if (ask == 0) ask = last + tick;
    q.market = kBrokerContractMarket;
    q.index = static_cast<uint16_t>(i);
    const uint32_t price = Scaled(contract, last);
    q.reference = q.open = q.high = q.low = price;
    q.last = price;
    q.volume = volume;
    q.lastVolume = 1;
    q.bids[0].price = Scaled(contract, bid);
    q.bids[0].volume = kBookVolume;
    q.asks[0].price = Scaled(contract, ask);
    q.asks[0].volume = kBookVolume;
    std::strncpy(q.code, contract.c_str(), sizeof q.code);
    return q;
  }

 private:
  int Push(const std::string &contract, double last, double bid, double ask, int deals) {
    if (Index(contract) < 0) return 0;
    auto found = days_.find(contract);
    if (found == days_.end()) {
      // The day's volume and open interest so far (the quote the peer serves), so that a
      // deal adds to the volume and leaves the interest as it stands.
      Day day;
      peer_.EditData([&](quote::GeneratedQuoteData &d) {
        quote::WirePushQuote q{};
        if (d.Quote(kBrokerContractMarket, Index(contract), &q)) day = Day{q.volume, q.third};
      });
      found = days_.emplace(contract, day).first;
    }
    float &volume = found->second.volume;
    volume += static_cast<float>(deals);
    quote::WirePushQuote q = Record(contract, last, bid, ask, volume);
    q.third = found->second.interest;
    std::vector<uint8_t> bytes(sizeof q);
    std::memcpy(bytes.data(), &q, sizeof q);
    const int written = peer_.PushRecords(bytes);
    if (broker_ != nullptr) {
      const double tick = Tick(contract);
      broker_->SetBook(contract, BrokerBook{last, bid == 0 ? last - tick : bid, ask == 0 ? last + tick : ask,
                                            kBookVolume, kBookVolume});
    }
    return written;
  }

  quote::QuotePeer &peer_;
  BrokerAccount account_;
  BrokerPeer *broker_;
  struct Day {
    float volume = 0;
    float interest = 0;
  };
  std::map<std::string, Day> days_;
};

}  // namespace sim
