// Lookups of the market store: entries by handle and by code, the search over markets,
// trade codes (with the exchange's three-digit month form), markets by short name, paging
// through a market's instruments, and instruments held by market and code found again.
#include <cstring>

#include "MarketTestSupport.h"
#include "datacore/HeldInstrument.h"

namespace {

class LookupTest : public MarketTest {
 protected:
  void SetUp() override {
    MarketTest::SetUp();
    // Market 3, the market with trade codes, is a futures exchange here with three
    // categories; category 2 contracts also go by the three-digit month form.
    std::vector<MKINFO> records = sim::FixtureMarketRecords(64);
    MKINFO &m3 = records[3];
    m3.kind = 2;
    m3.categoryCount = 0;
    sim::SetCategory(m3, 0, "棉花", {{540, 615}, {630, 690}, {810, 900}});
    sim::SetCategory(m3, 1, "油脂", {{540, 615}, {630, 690}, {810, 900}});
    sim::SetCategory(m3, 2, "白糖", {{540, 615}, {630, 690}, {810, 900}});
    Install(20, records);
    struct Entry {
      const char *code;
      int category;
      const char *tradeCode;
    };
    const Entry entries[] = {
        {"cf1005", 0, "CF1005"},  // six characters but category 0: no short form
        {"sr1005", 2, "SR1005"},
        {"wh105", 2, "WH105"},   // five characters: no short form
        {"sr1009", 2, "SR1009"},
        {"oi1005", 1, ""},
        {"ta1005", 2, "TA1005"},
    };
    std::vector<STKNAME> names;
    std::vector<sim::TradeCode> codes;
    for (const Entry &e : entries) {
      STKNAME n{};
      n.market = 3;
      n.category = static_cast<BYTE>(e.category);
      std::strncpy(n.code, e.code, sizeof n.code - 1);
      n.priceDivisor = 1;
      names.push_back(n);
      sim::TradeCode tc{};
      std::memcpy(tc.data(), e.tradeCode, std::strlen(e.tradeCode));
      codes.push_back(tc);
    }
    install.names[3] = names;
    ASSERT_TRUE(sim::WriteRecords(FilePath(3, MarketFile::NameTable), names));
    ASSERT_TRUE(sim::WriteRecords(FilePath(3, MarketFile::TradeCodes), codes));
    ASSERT_TRUE(sim::WriteRecords(FilePath(3, MarketFile::Snapshot), sim::MakeSnapshot(names)));
    ASSERT_TRUE(Build());
  }
};

TEST_F(LookupTest, EntriesByHandle) {
  struct Case {
    DWORD stk;
    bool entry;
    bool tradeCode;
  };
  const Case cases[] = {
      {Packed(0, 0), true, false},    {Packed(0, 19), true, false}, {Packed(0, 20), false, false},
      {Packed(3, 1), true, true},     {Packed(3, 6), false, false}, {Packed(4, 0), false, false},
      {Packed(255, 0xFFFF), false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.stk);
    EXPECT_EQ(TDataIO::GetNameEntry(c.stk) != nullptr, c.entry);
    EXPECT_EQ(TDataIO::GetTradeCode(c.stk) != nullptr, c.tradeCode);
  }
  // The packed form's category byte plays no part.
  EXPECT_EQ(TDataIO::GetNameEntry(Packed(0, 4) | 0xAB00u), &M(0)->names[4]);
  EXPECT_EQ(std::string(TDataIO::GetTradeCode(Packed(3, 1)), 6), "SR1005");
}

TEST_F(LookupTest, CodesInOneOrAllMarkets) {
  EXPECT_EQ(TDataIO::FindCodeInMarket("CU2405", 0), &M(0)->names[0]);  // case does not matter
  EXPECT_EQ(TDataIO::FindCodeInMarket("cu2405", 1), nullptr);
  EXPECT_EQ(TDataIO::FindCodeInMarket("cu2405", 9), nullptr);
  EXPECT_EQ(TDataIO::FindCodeInMarket("", 0), nullptr);
  EXPECT_EQ(TDataIO::FindCodeInMarket(nullptr, 0), nullptr);

  // From a market number to the last.
  int market = 0;
  EXPECT_EQ(TDataIO::FindCode("sr2405", &market), &M(2)->names[0]);
  EXPECT_EQ(market, 2);
  market = 3;
  EXPECT_EQ(TDataIO::FindCode("sr2405", &market), nullptr);
  EXPECT_EQ(market, 3);

  // The given market first, then (with the flag) every other one.
  market = 0;
  STKPTR stk;
  EXPECT_FALSE(TDataIO::FindStockPtr("SR2405", &market, &stk, 0));
  EXPECT_EQ(market, 0);
  EXPECT_TRUE(TDataIO::FindStockPtr("SR2405", &market, &stk, 1));
  EXPECT_EQ(market, 2);
  EXPECT_EQ(stk.market, 2);
  EXPECT_EQ(stk.index, 0);
  EXPECT_EQ(stk.category, 0);
  market = 0;
  EXPECT_EQ(TDataIO::FindStock("fu2405", &market, 0), &M(0)->names[2]);
  market = 2;
  EXPECT_EQ(TDataIO::FindStock("fu2405", &market, 1), &M(0)->names[2]);
  EXPECT_EQ(market, 0);
  market = 47;  // a market past the table: only the search over the others can find it
  EXPECT_FALSE(TDataIO::FindStockPtr("cu2405", &market, &stk, 0));
  EXPECT_TRUE(TDataIO::FindStockPtr("cu2405", &market, &stk, 1));
  EXPECT_EQ(market, 0);
  market = 0;
  EXPECT_FALSE(TDataIO::FindStockPtr("nothing", &market, &stk, 1));
}

TEST_F(LookupTest, TradeCodes) {
  struct Case {
    const char *contract;
    int index;  // -1 none
  };
  const Case cases[] = {
      {"SR1005", 1}, {"sr1005", 1}, {"SR005", 1},  {"sr009", 3},
      {"CF1005", 0}, {"CF005", -1},               // category 0: no short form
      {"WH105", 2},  {"WH15", -1},  {"TA005", 5}, {"", -1},
      {"OI1005", -1},                             // no trade code
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.contract);
    const STKNAME *e = TDataIO::FindByTradeCode(c.contract, 3);
    EXPECT_EQ(e, c.index < 0 ? nullptr : &M(3)->names[c.index]);
  }
  EXPECT_EQ(TDataIO::FindByTradeCode("CU2405", 0), nullptr);  // no trade codes there
}

TEST_F(LookupTest, MarketsByShortName) {
  EXPECT_EQ(TDataIO::FindMarket("shfe"), M(0));
  EXPECT_EQ(TDataIO::FindMarket("CZCE"), M(2));
  EXPECT_EQ(TDataIO::FindMarket("NONE"), nullptr);
  EXPECT_EQ(TDataIO::FindMarket(""), nullptr);
}

TEST_F(LookupTest, PagingWraps) {
  TMarketData *m = M(3);  // six instruments
  struct Case {
    STKPTR in;
    int next;
    int prev;
  };
  const Case cases[] = {
      {STKPTR(3, 0, 0), 1, 5},
      {STKPTR(3, 0, 5), 0, 4},
      {STKPTR(3, 0, 40), 0, 5},  // past the table
  };
  for (const Case &c : cases) {
    EXPECT_EQ(m->NextStock(c.in).index, c.next);
    EXPECT_EQ(m->PrevStock(c.in).index, c.prev);
    EXPECT_EQ(m->NextStock(c.in).market, 3);
  }
  // Another market's handle comes back unchanged.
  const STKPTR other(1, 0, 7);
  EXPECT_EQ(m->NextStock(other), other);
  EXPECT_EQ(m->PrevStock(other).index, 7);
  EXPECT_EQ(m->NextStock(STKPTR(3, 0, 2)).category, 2);  // sr1009
}

// An instrument held across a wait by its market and code: found again at its index in the
// table of now after the market's name table was replaced in place (two contracts listed
// ahead of it, one dropped), and not found once the table no longer lists it.
TEST_F(LookupTest, HeldInstrumentsAreFoundAgainByMarketAndCode) {
  const HeldInstrument moved = HeldInstrument::Of(STKPTR(0, 0, 5));
  const HeldInstrument stays = HeldInstrument::Of(STKPTR(1, 0, 5));
  const HeldInstrument gone = HeldInstrument::Of(STKPTR(0, 0, 7));
  const HeldInstrument none = HeldInstrument::Of(STKPTR(0, 0, 20));  // past the table
  EXPECT_STREQ(moved.market, "SHFE");
  EXPECT_STREQ(moved.code, M(0)->names[5].code);
  EXPECT_FALSE(none.IsNamed());
  const std::string goneCode = gone.Code();
  ReplaceNameTable(0, 2, goneCode.c_str());

  struct Case {
    const char *name;
    const HeldInstrument &held;
    int found;  // the index now, -1 for none
  };
  const Case cases[] = {
      {"moved by two new contracts", moved, 7},
      {"another market's table unchanged", stays, 5},
      {"dropped", gone, -1},
      {"never named", none, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    STKPTR now;
    EXPECT_EQ(c.held.Find(&now), c.found >= 0);
    if (c.found < 0) continue;
    EXPECT_EQ(now.index, c.found);
    EXPECT_STREQ(TDataIO::GetNameEntry(now.Packed())->code, c.held.code);
  }
  // The names come from a copy of an entry as well (a list kept by a dialog).
  const STKNAME copy = M(1)->names[3];
  STKPTR now;
  ASSERT_TRUE(HeldInstrument::Of(copy).Find(&now));
  EXPECT_TRUE(now.SameAs(STKPTR(1, 0, 3)));
  // A short name is matched without regard to case, as the stored files write it.
  ASSERT_TRUE(HeldInstrument::Named(STKPTR(), "shfe", moved.code).Find(&now));
  EXPECT_TRUE(now.SameAs(STKPTR(0, 0, 7)));
}

}  // namespace
