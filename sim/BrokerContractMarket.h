// The quote peer and the broker peer made to agree on the contracts: the quote peer's
// market 3 (the market whose trade codes name the broker's contracts) lists a broker
// account's contracts in account order, each with its contract code as the instrument
// code and as the trade code, so that the terminal finds every tradable contract's
// instrument; and quotes of those contracts pushed with chosen prices, each push one deal
// (the cumulative volume grows) unless asked otherwise.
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
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "sim/broker/BrokerAccount.h"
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

// The trading market's name in the market table and as its category's name (8 GBK bytes).
inline constexpr const char *kTradingMarketName = "期货交易";

// Replaces market 3's name table and trade codes with the account's contracts (index i is
// the account's contract i), each with the price divisor and decimals of its tick; their
// generated histories and live quotes centre on the contract's price and move in ticks.
inline void ListBrokerContracts(quote::GeneratedQuoteData &data, const BrokerAccount &account) {
  std::vector<quote::WireStkName> table;
  std::vector<quote::WireTradeCode> codes;
  for (auto it = data.priceScales.begin(); it != data.priceScales.end();)
    it = it->first.first == kBrokerContractMarket ? data.priceScales.erase(it) : std::next(it);
  for (const BrokerContract &c : account.contracts) {
    const int index = static_cast<int>(table.size());
    table.push_back(data.MakeName(kBrokerContractMarket, 0, c.code, c.name, ContractDivisor(c.tick),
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
  // The market and its one category get a name of their own: the block menu and the
  // board's tab show the trading market as such, not as the index market it replaces.
  if (kBrokerContractMarket < static_cast<int>(data.markets.size())) {
    quote::WireMkInfo &m = data.markets[kBrokerContractMarket];
    std::memset(m.name, 0, sizeof m.name);
    std::memcpy(m.name, kTradingMarketName, std::min(std::strlen(kTradingMarketName), sizeof m.name - 1));
    for (int c = 0; c < m.categoryCount && c < static_cast<int>(std::size(m.categories)); ++c) {
      // The category field need not be terminated: the whole name fits its 8 bytes.
      std::memset(m.categories[c].name, 0, sizeof m.categories[c].name);
      std::memcpy(m.categories[c].name, kTradingMarketName,
                  std::min(std::strlen(kTradingMarketName), sizeof m.categories[c].name));
    }
  }
}

// Pushes quotes of the account's contracts through the quote peer's push link.
class ContractQuotes {
 public:
  ContractQuotes(quote::QuotePeer &peer, const BrokerAccount &account) : peer_(peer), account_(account) {}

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
    q.bids[0].volume = 5;
    q.asks[0].price = Scaled(contract, ask);
    q.asks[0].volume = 5;
    std::strncpy(q.code, contract.c_str(), sizeof q.code);
    return q;
  }

 private:
  int Push(const std::string &contract, double last, double bid, double ask, int deals) {
    if (Index(contract) < 0) return 0;
    auto found = volumes_.find(contract);
    if (found == volumes_.end()) {
      // The day's volume so far (the quote the peer serves), so that a deal adds to it.
      float start = 0;
      peer_.EditData([&](quote::GeneratedQuoteData &d) {
        quote::WirePushQuote q{};
        if (d.Quote(kBrokerContractMarket, Index(contract), &q)) start = q.volume;
      });
      found = volumes_.emplace(contract, start).first;
    }
    float &volume = found->second;
    volume += static_cast<float>(deals);
    const quote::WirePushQuote q = Record(contract, last, bid, ask, volume);
    std::vector<uint8_t> bytes(sizeof q);
    std::memcpy(bytes.data(), &q, sizeof q);
    return peer_.PushRecords(bytes);
  }

  quote::QuotePeer &peer_;
  BrokerAccount account_;
  std::map<std::string, float> volumes_;
};

}  // namespace sim
