// The market store behind the compiler's instrument lookup: formulas referencing other
// instruments are checked against a store built from generated market files.
#include <gtest/gtest.h>

#include <string>

#include "datacore/tests/MarketTestSupport.h"
#include "formula/CNrIndex.h"
#include "formula/InstrumentLookup.h"
#include "formula/MarketStoreLookup.h"

namespace {

// The fixture markets: 0 and 1 futures (reached only through "SH"/"SZ" and six digits),
// 2 futures searched for unprefixed codes, 3 an index market with six-digit codes.
class MarketLookupTest : public MarketTest {
 protected:
  void SetUp() override {
    MarketTest::SetUp();
    Install(40);
    ASSERT_TRUE(Build());
    InstallMarketStoreLookup();
  }
  void TearDown() override {
    SetInstrumentLookup(nullptr);
    MarketTest::TearDown();
  }
  static std::string Reference(const std::string &code) { return "X:\"" + code + "$CLOSE\";"; }
  static std::string Lower(std::string s) {
    for (char &c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return s;
  }
};

TEST_F(MarketLookupTest, CompilesReferencesToInstrumentsOfTheStore) {
  ASSERT_NE(GetInstrumentLookup(), nullptr);
  EXPECT_EQ(GetInstrumentLookup()->MarketCount(), static_cast<int>(install.records.size()));
  struct Case {
    int market;
    int index;
  };
  const Case cases[] = {{2, 0}, {2, 17}, {3, 4}, {3, 39}};
  for (const Case &c : cases) {
    const std::string code = Code(c.market, c.index);
    SCOPED_TRACE(code);
    for (const std::string &written : {code, Lower(code)}) {
      CNrIndex f;
      ASSERT_TRUE(f.Compile(Reference(written).c_str(), false)) << f.errorText;
    }
    STKPTR found;
    int market = -1;
    ASSERT_TRUE(ResolveReferencedInstrument(kNrNoMarket, code.c_str(), &found, &market));
    EXPECT_EQ(market, c.market);
    EXPECT_EQ(found.market, c.market);
    EXPECT_EQ(found.index, c.index);
    EXPECT_EQ(std::string(TDataIO::GetNameEntry(found.Packed())->code), code);
  }
}

TEST_F(MarketLookupTest, RefusesReferencesToInstrumentsNotInTheStore) {
  const std::string futuresOfMarket0 = Code(0, 3);
  const std::string indexCode = Code(3, 4);  // six digits, in market 3 only
  const std::string missing[] = {
      "ZZ9999",                 // no market holds it
      futuresOfMarket0,         // markets 0 and 1 are not searched without a prefix
      "SH" + indexCode,         // market 0 holds no six-digit code
      "SZ" + indexCode,
  };
  for (const std::string &code : missing) {
    SCOPED_TRACE(code);
    const std::string text = Reference(code);
    CNrIndex f;
    EXPECT_FALSE(f.Compile(text.c_str(), false));
    EXPECT_STREQ(f.errorText, "错误，指定的品种不存在。");
    EXPECT_EQ(f.errorPos, 3);
    EXPECT_EQ(f.errorLen, code.size());
    CNrIndex unchecked;
    EXPECT_TRUE(unchecked.Compile(text.c_str(), true)) << "without the check the reference stays";
  }
}

TEST_F(MarketLookupTest, FindsNothingWhileNoStoreExists) {
  const std::string code = Code(2, 0);
  store.reset();
  EXPECT_EQ(GetInstrumentLookup()->MarketCount(), 0);
  CNrIndex f;
  EXPECT_FALSE(f.Compile(Reference(code).c_str(), false));
  ASSERT_TRUE(Build()) << "a rebuilt table is read at once";
  EXPECT_TRUE(f.Compile(Reference(code).c_str(), false)) << f.errorText;
}

}  // namespace
