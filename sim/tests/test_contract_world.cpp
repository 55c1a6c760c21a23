// One generated world for the quote peer and the broker peer: the broker account of a seed
// on a trading date, and the quote peer's trading market (3) listing its contracts with
// their trade codes, the price divisor and decimals of each tick, and histories and live
// quotes around each contract's price in whole ticks; the markets' clocks kept on the
// trading date.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "sim/BrokerContractMarket.h"
#include "sim/broker/BrokerAccount.h"
#include "sim/quote/GeneratedQuoteData.h"
#include "sim/quote/QuoteRecords.h"

// The using-directives stay in a namespace of this file's own, so that files compiled
// together with it do not see them.
namespace contract_world_test {
using namespace sim;
using namespace sim::quote;

namespace {

std::string Text(const char *field, size_t size) {
  std::string s(field, strnlen(field, size));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

TEST(ContractWorldTest, DecimalsAndDivisorFollowTheTick) {
  const struct {
    double tick;
    int decimals;
    uint32_t divisor;
  } cases[] = {{10, 0, 1}, {5, 0, 1}, {1, 0, 1}, {0.5, 1, 10}, {0.2, 1, 10}, {0.01, 2, 100}, {0.05, 2, 100}};
  for (const auto &c : cases) {
    EXPECT_EQ(ContractDecimals(c.tick), c.decimals) << c.tick;
    EXPECT_EQ(ContractDivisor(c.tick), c.divisor) << c.tick;
  }
}

TEST(ContractWorldTest, TheTradingDateDatesTheAccountAndItsContractsDeliverAfterIt) {
  const BrokerAccount a = BrokerAccount::Generate(5, "20261215");
  EXPECT_EQ(a.tradingDate, "20261215");
  ASSERT_FALSE(a.contracts.empty());
  for (const BrokerContract &c : a.contracts) {
    // Two year digits and the month (one year digit for Zhengzhou): after December 2026.
    const std::string digits = c.code.substr(c.code.find_first_of("0123456789"));
    const int yymm = c.exchange == "CZCE" ? 2000 + std::stoi(digits) : std::stoi(digits);
    EXPECT_GT(yymm, 2612) << c.code;
    EXPECT_LE(yymm, 2712 + 3) << c.code;
  }
  for (const BrokerTrade &t : a.trades) EXPECT_LE(t.date, a.tradingDate);
  // The same seed and date: the same account; an impossible date falls back to the default.
  EXPECT_EQ(BrokerAccount::Generate(5, "20261215").account, a.account);
  EXPECT_EQ(BrokerAccount::Generate(5, "20260231").tradingDate, "20110307");
  const struct {
    const char *text;
    bool date;
  } dates[] = {{"20261215", true}, {"20240229", true}, {"20230229", false}, {"2026121", false},
               {"2026-12-1", false}, {"20261300", false}, {"20261232", false}};
  for (const auto &d : dates) EXPECT_EQ(BrokerAccount::IsDate(d.text), d.date) << d.text;
}

TEST(ContractWorldTest, TheTradingMarketListsTheAccountsContractsAndQuotesThemInTicks) {
  const BrokerAccount account = BrokerAccount::Generate(3, "20261215");
  GeneratedQuoteData data;
  data.SetServerTime(data.ServerTimeOnMarketDate(PackTime(2026, 12, 15), 2 * 60));  // 10:00 at +8
  ListBrokerContracts(data, account);
  const std::vector<WireStkName> table = data.NameTable(kBrokerContractMarket);
  const std::vector<WireTradeCode> codes = data.TradeCodes(kBrokerContractMarket);
  ASSERT_EQ(table.size(), account.contracts.size());
  ASSERT_EQ(codes.size(), account.contracts.size());
  for (size_t i = 0; i < account.contracts.size(); ++i) {
    const BrokerContract &c = account.contracts[i];
    SCOPED_TRACE(c.code);
    EXPECT_EQ(Text(table[i].code, sizeof table[i].code), c.code);
    // The whole name fits the name field (8 bytes): none is shown with its month cut off.
    EXPECT_EQ(Text(table[i].name, sizeof table[i].name), c.name);
    EXPECT_EQ(Text(codes[i].tradeCode, sizeof codes[i].tradeCode), c.code);
    const uint32_t divisor = table[i].priceDivisor;
    EXPECT_EQ(divisor, ContractDivisor(c.tick));
    EXPECT_EQ(table[i].decimals, ContractDecimals(c.tick));
    EXPECT_EQ(data.FindInstrument(kBrokerContractMarket, c.code), static_cast<int>(i));

    // Today's quote and a few live steps: whole ticks, within a tenth of the contract price.
    const double tick = c.tick * divisor;
    WirePushQuote q{};
    ASSERT_TRUE(data.Quote(kBrokerContractMarket, static_cast<int>(i), &q));
    for (int step = 0; step < 40; ++step) {
      const uint32_t last = q.last;
      ASSERT_GT(last, 0u);
      EXPECT_NEAR(std::fmod(last, tick), 0.0, 1e-6) << last;
      EXPECT_NEAR(last / static_cast<double>(divisor), c.price, c.price * 0.1);
      ASSERT_TRUE(data.StepQuote(kBrokerContractMarket, static_cast<int>(i), &q));
    }
  }
  // A futures market whose categories are the exchanges under the names of the board's
  // default tabs; each contract is in its exchange's category. No other market bears
  // those names, so the tabs lead to the contracts one can trade.
  const WireMkInfo &m = data.markets[kBrokerContractMarket];
  EXPECT_EQ(Text(m.name, sizeof m.name), kTradingMarketName);
  EXPECT_EQ(m.kind, 2);
  const int categories = m.categoryCount;  // a packed field: read by value
  ASSERT_EQ(categories, 4);
  const char *names[] = {"上海期货", "大连商品", "郑州商品", "中金所"};
  const char *exchanges[] = {"SHFE", "DCE", "CZCE", "CFFEX"};
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(std::string(m.categories[k].name, strnlen(m.categories[k].name, 8)), names[k]);
  for (size_t i = 0; i < account.contracts.size(); ++i)
    EXPECT_EQ(exchanges[table[i].category], account.contracts[i].exchange) << account.contracts[i].code;
  EXPECT_EQ(Text(data.markets[0].name, sizeof data.markets[0].name), "美汇");
  EXPECT_EQ(Text(data.markets[1].name, sizeof data.markets[1].name), "上海黄金");
  EXPECT_EQ(Text(data.markets[2].name, sizeof data.markets[2].name), "LME");
  // The market date is the trading date.
  EXPECT_EQ(PackDate(data.MarketNow(kBrokerContractMarket)), PackTime(2026, 12, 15));
  EXPECT_EQ(data.TradingDay(kBrokerContractMarket, 0), PackTime(2026, 12, 15));
}

// The status bar's index codes are instruments of the markets that list them, under names
// of those markets: the peer's own index step adds nothing there, and each market's list
// (its tab, the block editor's market list) holds only its own instruments.
TEST(ContractWorldTest, TheFirstTwoMarketsListIndexesOfTheirOwn) {
  const BrokerAccount account = BrokerAccount::Generate(1, "20261215");
  GeneratedQuoteData data;
  ListBrokerContracts(data, account);
  const size_t before[2] = {data.names[0].size(), data.names[1].size()};
  data.AddIndexInstruments();
  const struct {
    int market;
    const char *code, *name;
    std::vector<std::string> all;
  } cases[] = {
      {0, "000001", "美元指数",
       {"000001", "EURUSD", "GBPUSD", "USDJPY", "AUDUSD", "USDCHF", "USDCAD", "NZDUSD", "EURJPY"}},
      {1, "399001", "黄金指数", {"AUTD", "AGTD", "MAUTD", "AU9999", "399001"}},
  };
  for (const auto &c : cases) {
    const std::vector<WireStkName> &table = data.names[c.market];
    EXPECT_EQ(table.size(), before[c.market]) << "the index step added to market " << c.market;
    std::vector<std::string> codes;
    for (const WireStkName &e : table) codes.push_back(Text(e.code, sizeof e.code));
    EXPECT_EQ(codes, c.all);
    const int index = data.FindInstrument(c.market, c.code);
    ASSERT_GE(index, 0);
    EXPECT_EQ(Text(table[index].name, sizeof table[index].name), c.name);
    // With the divisor of the market's first instrument, by which the status bar divides it.
    const uint32_t divisor = table[index].priceDivisor, first = table[0].priceDivisor;  // packed fields: by value
    EXPECT_EQ(divisor, first);
  }
}

TEST(ContractWorldTest, QuotesThatFollowTheClockAreTheSameForEveryoneAndCarryOpenInterest) {
  const BrokerAccount account = BrokerAccount::Generate(1, "20261215");
  GeneratedQuoteData quotePeer, brokerPeer;
  for (GeneratedQuoteData *d : {&quotePeer, &brokerPeer}) {
    ListBrokerContracts(*d, account);
    d->quotesFollowClock = true;
  }
  const BrokerContract &c = account.contracts[0];
  const uint32_t tick = ScaledContractPrice(c, c.tick);
  float volume = 0;
  std::vector<uint32_t> lasts;
  // 09:30 to 10:00 Beijing time, minute by minute (UTC 01:30 on).
  for (int minute = 90; minute < 120; ++minute) {
    WirePushQuote a{}, b{}, stepped{};
    for (GeneratedQuoteData *d : {&quotePeer, &brokerPeer})
      d->SetServerTime(d->ServerTimeOnMarketDate(PackTime(2026, 12, 15), minute), false);
    ASSERT_TRUE(quotePeer.StepQuote(kBrokerContractMarket, 0, &stepped));
    ASSERT_TRUE(quotePeer.Quote(kBrokerContractMarket, 0, &a));
    ASSERT_TRUE(brokerPeer.Quote(kBrokerContractMarket, 0, &b));
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << minute;
    EXPECT_EQ(std::memcmp(&a, &stepped, sizeof a), 0) << minute;
    EXPECT_EQ(a.last % tick, 0u);
    EXPECT_EQ(a.bids[0].price % tick, 0u);
    EXPECT_LT(a.bids[0].price, a.asks[0].price);
    EXPECT_GT(a.third, 0.0f);  // open interest
    EXPECT_GT(a.settlement, 0u);
    EXPECT_GE(a.volume, volume);
    volume = a.volume;
    lasts.push_back(a.last);
  }
  // The market moves.
  EXPECT_NE(*std::min_element(lasts.begin(), lasts.end()), *std::max_element(lasts.begin(), lasts.end()));
}

// Quotes that follow the clock move deal by deal: at every moment the quote's last deal is
// the server's newest tick (price, own volume, cumulative volume, open interest), no deal
// moves the open interest by more lots than it trades, and the trade details' money and
// totals are those of the ticks. The world's trading-time table shows its markets' times in
// Beijing time.
TEST(ContractWorldTest, QuotesThatFollowTheClockAreTheServersTicksDealByDeal) {
  const BrokerAccount account = BrokerAccount::Generate(1, "20261215");
  GeneratedQuoteData d;
  ListBrokerContracts(d, account);
  d.quotesFollowClock = true;
  for (int market = 0; market <= kBrokerContractMarket; ++market) {
    const int shift = d.markets[market].hourShift;  // a copy: the record is packed
    int8_t offset = 0;
    std::memcpy(&offset, d.sysTime.data() + 8 + market, 1);
    EXPECT_EQ(offset, shift) << market;
    int8_t entry = 0;
    std::memcpy(&entry, d.sysTime.data() + 8 + 48 + market * 15 * 33, 1);
    EXPECT_EQ(entry, 8 - shift) << market;
  }
  size_t deals = 0;
  // 10:00 to 10:03 Beijing time (UTC 02:00 on), every five seconds.
  for (int s = 0; s < 180; s += 5) {
    SCOPED_TRACE(s);
    d.SetServerTime(d.ServerTimeOnMarketDate(PackTime(2026, 12, 15), 120 + s / 60), false);
    d.SetServerSecond(s % 60);
    WirePushQuote q{};
    ASSERT_TRUE(d.Quote(kBrokerContractMarket, 0, &q));
    const std::vector<WireTick> ticks = d.Ticks(kBrokerContractMarket, 0);
    ASSERT_GE(ticks.size(), 2u);
    const WireTick &last = ticks.back(), &before = ticks[ticks.size() - 2];
    EXPECT_EQ(q.last, last.price);
    EXPECT_EQ(q.volume, last.volume);
    EXPECT_EQ(q.lastVolume, last.volume - before.volume);
    EXPECT_EQ(q.third, last.third);
    // The book stands one tick around the last deal, as the terminal tells a deal's side.
    EXPECT_LT(q.bids[0].price, q.last);
    EXPECT_GT(q.asks[0].price, q.last);
    deals = std::max(deals, ticks.size());
    WireTrdHead head{};
    std::vector<WireMinute> minutes;
    ASSERT_TRUE(d.TradeDetails(kBrokerContractMarket, 0, &head, &minutes));
    float money = 0, buy = 0, sell = 0, neither = 0, volume = 0;
    for (size_t i = 0; i < ticks.size(); ++i) {
      const float v = ticks[i].volume - volume;
      volume = ticks[i].volume;
      money += v * static_cast<float>(ticks[i].price);
      (ticks[i].side == 0 ? buy : ticks[i].side == 1 ? sell : neither) += v;
      if (i > 0) EXPECT_LE(std::fabs(ticks[i].third - ticks[i - 1].third), v) << i;
    }
    EXPECT_EQ(minutes.back().money, money);
    EXPECT_EQ(minutes.back().volume, volume);
    EXPECT_EQ(head.buyVolume, buy + neither / 2);
    EXPECT_EQ(head.sellVolume, sell + neither / 2);
  }
  // Two deals a minute, the first at 20 s, the second at 40 s.
  WirePushQuote q{};
  d.SetServerTime(d.ServerTimeOnMarketDate(PackTime(2026, 12, 15), 120), false);
  const size_t at0 = d.Ticks(kBrokerContractMarket, 0).size();
  for (const auto &[second, more] : std::vector<std::pair<int, size_t>>{{19, 0}, {20, 1}, {39, 1}, {40, 2}, {59, 2}}) {
    d.SetServerSecond(second);
    EXPECT_EQ(d.Ticks(kBrokerContractMarket, 0).size(), at0 + more) << second;
  }
}

TEST(ContractWorldTest, TheDaysFillsSoFarAreTheAccountsPositions) {
  const BrokerAccount a = BrokerAccount::Generate(1, "20261215");
  for (const BrokerTrade &t : a.trades) {
    if (t.date != a.tradingDate) continue;
    SCOPED_TRACE(t.contract);
    int today = 0;
    for (const BrokerTrade &u : a.trades)
      if (u.date == a.tradingDate && u.contract == t.contract && u.direction == t.direction) today += u.volume;
    bool found = false;
    for (const BrokerPosition &p : a.positions) {
      if (p.contract != t.contract) continue;
      found = true;
      EXPECT_GE(t.direction == '0' ? p.longToday : p.shortToday, today);
    }
    EXPECT_TRUE(found);
  }
}

TEST(ContractWorldTest, TheMarketDateHoldsAtEveryTimeOfDay) {
  GeneratedQuoteData data;
  for (int utcMinute : {0, 8 * 60, 15 * 60 + 59, 16 * 60, 23 * 60 + 59}) {
    data.SetServerTime(data.ServerTimeOnMarketDate(PackTime(2026, 12, 15), utcMinute));
    EXPECT_EQ(PackDate(data.MarketNow(0)), PackTime(2026, 12, 15)) << utcMinute;
  }
}

}  // namespace

}  // namespace contract_world_test
