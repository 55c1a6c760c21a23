// The scratch state of the stateful functions: the per-pass protocol, computing without
// state when the pools are empty, and incremental calculations that equal full ones.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "formula/tests/EvalTestUtil.h"
#include "formula/tests/FormulaTestUtil.h"

using namespace eval_test;

namespace {

class ScratchState : public EvalTest {
 protected:
  // A pass over `count` bars of one variable's expression, evaluated at the given bars.
  std::vector<double> Pass(CNrIndex &f, const std::vector<BarRecord> &bars, uint32_t count,
                           const std::vector<uint32_t> &at) {
    CNrIndexContext c{};
    c.dataKind = 7;
    c.periodParam = 1;
    std::memcpy(c.code, "CU1009", 6);
    c.nameRecord = &name;
    c.bars = bars.data();
    c.barCount = count;
    c.priceDivisor = 100;
    c.formula = &f;
    c.serial = nreval::NextSerial();
    std::vector<double> out;
    for (uint32_t bar : at) {
      c.bar = bar;
      out.push_back(f.variables->expression->Evaluate(&c));
    }
    return out;
  }
  STKNAME name = Name();
};

TEST_F(ScratchState, OneBlockPerCallSiteAndPass) {
  std::vector<BarRecord> bars = RandomWalk(10, 3);
  const std::vector<double> full = Series("MA(C,5)", bars);
  auto f = Compile("X:MA(C,5);");
  std::vector<double> v = Pass(*f, bars, 10, {0, 1, 2});
  EXPECT_EQ(nreval::ScratchBlockCount(nreval::kScratchMa), 1);
  // Out of sequence: the block goes and bar 5 is computed in full, as in an unbroken pass.
  v = Pass(*f, bars, 10, {0, 1, 2, 5});
  EXPECT_DOUBLE_EQ(v[3], full[5]);
  EXPECT_EQ(nreval::ScratchBlockCount(nreval::kScratchMa), 1);
  // The last bar releases it.
  v = Pass(*f, bars, 10, {6, 7, 8, 9});
  EXPECT_DOUBLE_EQ(v[3], full[9]);
  EXPECT_EQ(nreval::ScratchBlockCount(nreval::kScratchMa), 0);

  // Two call sites keep two blocks; the next pass releases both at its first call.
  auto two = Compile("X:MA(C,5)+MA(O,5);");
  Pass(*two, bars, 10, {0, 1});
  EXPECT_EQ(nreval::ScratchBlockCount(nreval::kScratchMa), 2);
  Pass(*f, bars, 10, {3});
  EXPECT_EQ(nreval::ScratchBlockCount(nreval::kScratchMa), 1);
}

// With every pool empty the functions compute without state; the values are the same.
// (Not for SAR and SAR_NORV, whose computation without state is a fresh start at its bar.)
TEST_F(ScratchState, EmptyPoolsChangeNoValue) {
  std::vector<BarRecord> bars = RandomWalk(400, 17);
  const char *expressions[] = {"MA(C,20)+SUM(V,0)+HHV(H,9)+WMA(C,4)", "EMA(C,12)+SMA(C,6,1)+DMA(C,0.2)",
                               "VAR(C,20)+AVEDEV(C,0)", "CROSS(MA(C,5),MA(C,10))+LONGCROSS(C,O,2)",
                               "VALUEWHEN(C>O,H)+BARSLAST(C>O)+BARSSINCE(C>O)"};
  std::vector<std::vector<double>> normal;
  for (const char *e : expressions) normal.push_back(Series(e, bars));

  std::vector<std::pair<EBufferPool *, void *>> taken;
  EBufferPool::FailChunkAllocationsForTests(1 << 30);
  for (EBufferPool *pool : {&FormulaRingPool(), &FormulaLargeRingPool(), &FormulaStatePool()}) {
    while (void *b = pool->Alloc()) taken.push_back({pool, b});
  }
  for (size_t i = 0; i < std::size(expressions); ++i) {
    std::vector<double> bare = Series(expressions[i], bars);
    ASSERT_EQ(bare.size(), normal[i].size());
    for (size_t t = 0; t < bare.size(); ++t) ASSERT_TRUE(Close(normal[i][t], bare[t])) << expressions[i] << " " << t;
  }
  EBufferPool::FailChunkAllocationsForTests(0);
  for (auto &p : taken) p.first->Free(p.second);
}

// Full calculation equals incremental calculation, bar by bar: one formula is calculated
// in full over the whole series; another is calculated over a few bars and then
// incrementally, one new bar at a time, each new bar first arriving with a different
// close (a live update of the last bar) and then with its own.
void ExpectIncrementalEqualsFull(const std::string &expression, const std::vector<BarRecord> &series, size_t start) {
  std::vector<BarRecord> bars = series;
  STKNAME name = Name();
  auto full = Compile("X:" + expression + ";");
  auto live = Compile("X:" + expression + ";");
  ASSERT_FALSE(live->flags & kNrNeedsFullRecalc) << expression;
  ASSERT_TRUE(Calc(*full, bars, bars.size(), false, &name));
  ASSERT_TRUE(Calc(*live, bars, start, false, &name));
  for (size_t n = start + 1; n <= bars.size(); ++n) {
    BarRecord &last = bars[n - 1];
    const BarRecord real = last;
    last.close = real.close + 77;
    last.high = std::max(last.high, last.close);
    ASSERT_TRUE(Calc(*live, bars, n, true, &name));
    last = real;
    ASSERT_TRUE(Calc(*live, bars, n, true, &name));
  }
  const std::vector<double> a = Values(*full);
  const std::vector<double> b = Values(*live);
  ASSERT_EQ(a.size(), b.size());
  for (size_t t = 0; t < a.size(); ++t) ASSERT_TRUE(Close(a[t], b[t])) << expression << " at bar " << t;
}

TEST_F(ScratchState, IncrementalEqualsFullForEveryStatefulFunction) {
  // Past 1,024 bars: the rings of the window functions wrap.
  const std::vector<BarRecord> bars = RandomWalk(1300, 99);
  const char *expressions[] = {
      "LLV(L,20)",           "HHV(H,1024)",        "LLV(C,0)",           "HHV(C,0)",
      "SUM(V,0)",            "SUM(V,7)",           "COUNT(C>O,7)",       "COUNT(C>O,0)",
      "MA(C,20)",            "MA(C,0)",            "MA(C,1100)",         "WMA(C,10)",
      "EMA2(C,0)",           "AVEDEV(C,30)",       "DEVSQ(C,20)",        "VAR(C,100)",
      "VARP(C,2)",           "STD(C,20)",          "STDP(C,0)",          "SMA(C,5,2)",
      "DMA(C,0.3)",          "DMA(C,IF(C>O,0.2,1.5))", "EMA(C,12)",      "EMA(C,IF(C>O,3,9))",
      "VALUEWHEN(C>O,H)",    "BARSLAST(C>REF(C,1)*1.004)", "BARSSINCE(C>1.02*O)", "BARSSINCE(C>0)",
      "CROSS(MA(C,5),MA(C,10))", "LONGCROSS(C,MA(C,10),3)", "CROSS(C,1000)", "EMA(MA(C,5),5)",
      "MA(EMA(C,5),20)",     "SUM(COUNT(C>O,5),0)", "MA(SMA(C,6,1),3)",  "IF(C>O,EMA(C,5),MA(C,3))",
  };
  for (const char *e : expressions) ExpectIncrementalEqualsFull(e, bars, 5);
}

TEST_F(ScratchState, IncrementalEqualsFullPastTheLargeRing) {
  // Past 8,192 bars: the cumulative large-ring functions give up their ring.
  const std::vector<BarRecord> bars = RandomWalk(8300, 7);
  const char *expressions[] = {"AVEDEV(C,0)", "VAR(C,0)", "DEVSQ(C,100)", "STD(C,8192)", "MA(C,0)", "EMA(C,30)"};
  for (const char *e : expressions) ExpectIncrementalEqualsFull(e, bars, 8150);
}

// An incremental update costs the same at the end of a long series as at its start: the
// recursive functions continue from what they kept instead of from bar 0. Seen in the
// number of times the argument is evaluated.
TEST_F(ScratchState, IncrementalUpdateDoesNotGoBackToTheFirstBar) {
  const std::vector<BarRecord> bars = RandomWalk(5000, 8);
  STKNAME name = Name();
  FakeSeries series;  // counts reads of a reference, used as a counted argument
  formula_test::FakeLookup lookup(4);
  lookup.Add(2, "CU1010", 7);
  series.AddInstrument(STKPTR(2, 0, 7), Name("CU1010", 2), bars);
  for (const char *e : {"EMA(\"CU1010$C\",12)", "SMA(\"CU1010$C\",9,1)", "MA(\"CU1010$C\",0)",
                        "BARSSINCE(\"CU1010$C\">99999)", "BARSLAST(\"CU1010$C\">99999)",
                        "VALUEWHEN(\"CU1010$C\">99999,1)"}) {
    auto f = Compile(std::string("X:") + e + ";");
    ASSERT_TRUE(Calc(*f, bars, 4999, false, &name));
    series.reads = 0;
    ASSERT_TRUE(Calc(*f, bars, 5000, true, &name));
    EXPECT_LE(series.reads, 8) << e;
  }
}

// The first calculation of a freshly compiled formula and every later one give the same
// values, bit for bit: over 100,000 bars, for each recursive function (whose history the
// first calculation makes and a later one reuses), also after the formula was calculated
// over fewer bars (the history then grows) and after an incremental update.
TEST_F(ScratchState, FirstAndLaterCalculationsAreIdentical) {
  constexpr size_t kCount = 100000;
  const std::vector<BarRecord> bars = RandomWalk(kCount, 23);
  STKNAME name = Name();
  const std::string text =
      "DIF:EMA(C,12)-EMA(C,26);DEA:EMA(DIF,9);S:SMA(C,6,1)+DMA(C,0.2);A:MA(C,0)+SUM(V,0)+LLV(L,0);"
      "W:VALUEWHEN(C>O,H)+BARSLAST(C>REF(C,1)*1.004)+BARSSINCE(C>1.02*O);";
  auto all = [](const CNrIndex &f) {
    std::vector<std::vector<double>> out;
    for (int i = 0; f.VariableAt(i); ++i) out.push_back(Values(f, i));
    return out;
  };
  auto first = Compile(text);
  ASSERT_TRUE(Calc(*first, bars, kCount, false, &name));
  const std::vector<std::vector<double>> expected = all(*first);
  ASSERT_EQ(expected.size(), 5u);
  ASSERT_EQ(expected[0].size(), kCount);

  auto expectSame = [&](const CNrIndex &f, const char *what) {
    const std::vector<std::vector<double>> got = all(f);
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (size_t v = 0; v < got.size(); ++v) {
      ASSERT_EQ(got[v].size(), kCount) << what;
      // Bit for bit: the same operations in the same order.
      ASSERT_EQ(std::memcmp(got[v].data(), expected[v].data(), kCount * sizeof(double)), 0) << what << " variable " << v;
    }
  };
  ASSERT_TRUE(Calc(*first, bars, kCount, false, &name));
  expectSame(*first, "a later full calculation");

  auto grown = Compile(text);
  ASSERT_TRUE(Calc(*grown, bars, 3000, false, &name));
  ASSERT_TRUE(Calc(*grown, bars, kCount, false, &name));
  expectSame(*grown, "after a calculation over fewer bars");

  auto live = Compile(text);
  ASSERT_TRUE(Calc(*live, bars, kCount - 1, false, &name));
  ASSERT_TRUE(Calc(*live, bars, kCount, true, &name));
  expectSame(*live, "after an incremental update");
}

}  // namespace
