// One generated world for the quote peer and the broker peer: the broker account of a seed
// on a trading date, and the quote peer's trading market (3) listing its contracts with
// their trade codes, the price divisor and decimals of each tick, and histories and live
// quotes around each contract's price in whole ticks; the markets' clocks kept on the
// trading date.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "sim/BrokerContractMarket.h"
#include "sim/broker/BrokerAccount.h"
#include "sim/quote/GeneratedQuoteData.h"
#include "sim/quote/QuoteRecords.h"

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
  // The market has a name of its own, whole in the market table and in its category.
  const WireMkInfo &m = data.markets[kBrokerContractMarket];
  EXPECT_EQ(Text(m.name, sizeof m.name), kTradingMarketName);
  const int categories = m.categoryCount;  // a packed field: read by value
  ASSERT_GE(categories, 1);
  EXPECT_EQ(Text(m.categories[0].name, sizeof m.categories[0].name), kTradingMarketName);
  // The market date is the trading date.
  EXPECT_EQ(PackDate(data.MarketNow(kBrokerContractMarket)), PackTime(2026, 12, 15));
  EXPECT_EQ(data.TradingDay(kBrokerContractMarket, 0), PackTime(2026, 12, 15));
}

TEST(ContractWorldTest, TheMarketDateHoldsAtEveryTimeOfDay) {
  GeneratedQuoteData data;
  for (int utcMinute : {0, 8 * 60, 15 * 60 + 59, 16 * 60, 23 * 60 + 59}) {
    data.SetServerTime(data.ServerTimeOnMarketDate(PackTime(2026, 12, 15), utcMinute));
    EXPECT_EQ(PackDate(data.MarketNow(0)), PackTime(2026, 12, 15)) << utcMinute;
  }
}

}  // namespace
