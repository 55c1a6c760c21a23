// Quote, bar and time functions.
#include <gtest/gtest.h>

#include "formula/tests/EvalTestUtil.h"
#include "platform/Clock.h"

using namespace eval_test;

namespace {

// Checks the functions that answer from the current bar, its place in the range, the clock, the
// instrument's code and its name record. Most tests compare Last or Series with fixed values or a
// table of cases. Where the code, data kind, period or name record must vary, they go through
// SeriesWith or call Calculate directly. The clock test replaces the platform clock while it runs.
class QuoteFunctions : public EvalTest {};

// The value of an expression at every bar, for a series calculated with a given code, data
// kind, period and name record.
std::vector<double> SeriesWith(const std::string &expression, const std::vector<BarRecord> &bars, const char *code,
                               BYTE kind, int32_t period, const STKNAME &name) {
  auto f = Compile("X:" + expression + ";");
  SeriesRecord record(code);
  // ASSERT_TRUE cannot be used in a function that returns a value; a failed calculation is
  // recorded and the values are still returned.
  EXPECT_TRUE(f->Calculate(nullptr, &record, kind, period, &name, bars.data(), static_cast<uint32_t>(bars.size()),
                           false, false));
  return Values(*f);
}

TEST_F(QuoteFunctions, FieldsOfTheBar) {
  // Raw prices are hundredths, so close 1250 reads as 12.5; volume and amount are not scaled.
  BarRecord b = Bar(0, 1000, 1300, 900, 1250, 77.5f, 8800.0f);
  b.carried = 1210;
  std::vector<BarRecord> bars = {b};
  struct Case {
    const char *expression;
    double expected;
  } cases[] = {{"C", 12.5},  {"CLOSE", 12.5},  {"O", 10},     {"OPEN", 10},     {"H", 13},       {"HIGH", 13},
               {"L", 9},     {"LOW", 9},       {"SETTLE", 12.1}, {"V", 77.5},   {"VOL", 77.5},   {"AMOUNT", 8800},
               {"ISUP", 1},  {"ISDOWN", 0},    {"ISEQUAL", 0}};
  for (const Case &c : cases) EXPECT_DOUBLE_EQ(Last(c.expression, bars), c.expected) << c.expression;
  std::vector<BarRecord> flat = {Bar(0, 1000, 1000, 1000, 1000)};
  EXPECT_EQ(Last("ISEQUAL", flat), 1);
  EXPECT_EQ(Last("ISUP+ISDOWN", flat), 0);
}

TEST_F(QuoteFunctions, PricesAreUnsigned) {
  std::vector<BarRecord> bars = {Bar(0, 0x80000000u, 0xFFFFFFFFu, 1, 0x80000000u)};
  EXPECT_DOUBLE_EQ(Last("C", bars), 2147483648.0 / 100);
  EXPECT_DOUBLE_EQ(Last("H", bars), 4294967295.0 / 100);
  EXPECT_EQ(Last("ISUP", bars), 0);  // compared as unsigned integers, not signed
  // Close 0x80000001 would be negative as a signed integer and lie below open 5; unsigned it is
  // above, so ISUP is 1.
  std::vector<BarRecord> signedLooking = {Bar(0, 5, 0xFFFFFFFFu, 1, 0x80000001u)};
  EXPECT_EQ(Last("ISUP", signedLooking), 1);
}

TEST_F(QuoteFunctions, PositionInTheRange) {
  // A lone bar is both first and last: BARSTATUS reports it as first (1), not last (2), while
  // ISLASTBAR still gives 1.
  std::vector<BarRecord> one = RandomWalk(1, 1);
  EXPECT_EQ(Series("BARSTATUS", one), (std::vector<double>{1}));
  EXPECT_EQ(Series("ISLASTBAR", one), (std::vector<double>{1}));
  std::vector<BarRecord> four = RandomWalk(4, 1);
  EXPECT_EQ(Series("BARSTATUS", four), (std::vector<double>{1, 0, 0, 2}));
  EXPECT_EQ(Series("ISLASTBAR", four), (std::vector<double>{0, 0, 0, 1}));
  EXPECT_EQ(Series("ISLASTPERIOD", four), (std::vector<double>{0, 0, 0, 1}));
  EXPECT_EQ(Series("BARPOS", four), (std::vector<double>{1, 2, 3, 4}));
  EXPECT_EQ(Series("BARSCOUNT(C)", four), (std::vector<double>{4, 4, 4, 4}));
  EXPECT_EQ(Series("DATACOUNT", four), (std::vector<double>{4, 4, 4, 4}));
}

TEST_F(QuoteFunctions, DatesAndTimesOfTheBar) {
  BarRecord minute = Bar(0, 1, 1, 1, 1);
  // DATE is (year - 1900) * 10000 + month * 100 + day, here 106 * 10000 + 102. TIME writes hour,
  // minute and second as decimal digits; TIME0 is seconds since midnight, 13 * 3600 + 60 = 46860.
  minute.time = PackTime(2006, 1, 2, 13, 1);
  std::vector<BarRecord> bars = {minute};
  struct Case {
    const char *expression;
    double expected;
  } cases[] = {{"DATE", 1060102}, {"YEAR", 2006}, {"MONTH", 1},      {"DAY", 2},        {"HOUR", 13},
               {"MINUTE", 1},     {"TIME", 130100}, {"TIME0", 46860}, {"WEEKDAY", 1}};
  for (const Case &c : cases) EXPECT_EQ(Last(c.expression, bars), c.expected) << c.expression;

  // The year part passes from 99 to 100 at the century, so DATE grows from six digits to seven;
  // weekdays count from Sunday as 0.
  struct DateCase {
    uint32_t y, m, d;
    double date;
    double weekday;
  } dates[] = {{1999, 12, 31, 991231, 5}, {2010, 3, 5, 1100305, 5}, {2006, 1, 1, 1060101, 0}, {2000, 2, 29, 1000229, 2}};
  for (const DateCase &d : dates) {
    BarRecord b = Bar(0, 1, 1, 1, 1);
    b.time = PackTime(d.y, d.m, d.d);
    EXPECT_EQ(Last("DATE", {b}), d.date);
    EXPECT_EQ(Last("WEEKDAY", {b}), d.weekday) << d.date;
  }
}

TEST_F(QuoteFunctions, ClockDateAndTime) {
  const SYSTEMTIME now = platform::MakeSystemTime(2011, 7, 8, 9, 5, 7);
  platform::UseTestClock(1000, now);
  std::vector<BarRecord> bars = RandomWalk(2, 1);
  EXPECT_EQ(Last("CURRENTDATE", bars), 1110708);
  EXPECT_EQ(Last("CURRENTTIME", bars), 90507);
  // The checks above are EXPECTs, which do not leave the test, so the real clock is restored even
  // when one fails.
  platform::UseRealClock();
}

TEST_F(QuoteFunctions, SecondsAndTimesConvert) {
  std::vector<BarRecord> bars = RandomWalk(1, 1);
  // 46865 seconds are 13:01:05, hence 130105. TIMETOT0 splits by decimal digits without limiting
  // the parts: 4294967295 is taken as hour 429496, minute 72, second 95.
  struct Case {
    const char *expression;
    double expected;
  } cases[] = {
      {"T0TOTIME(46865)", 130105},
      {"TIMETOT0(130105)", 46865},
      {"T0TOTIME(46865.9)", 130105},
      {"T0TOTIME(0)", 0},
      // -1 is taken as 4294967295 seconds: 1193046 hours, 28 minutes, 15 seconds.
      {"T0TOTIME(0-1)", 11930462815.0},
      {"T0TOTIME(0-0.5)", 0},  // truncated toward zero first
      {"TIMETOT0(0-1)", 429496.0 * 3600 + 72 * 60 + 95},
      {"T0TOTIME(4294967296+61)", 101},  // the low 32 bits of the truncated value
      {"T0TOTIME(POW(10,30))", 11930462815.0},  // beyond the 64-bit range: clamped, then wrapped
  };
  for (const Case &c : cases) EXPECT_EQ(Last(c.expression, bars), c.expected) << c.expression;
}

TEST_F(QuoteFunctions, IsContractMatchesTheStartOfTheCode) {
  std::vector<BarRecord> bars = RandomWalk(1, 1);
  STKNAME name = Name();
  // Letter case is ignored, and after the matched text the code may end or go on with a digit:
  // CU1009 matches 'cu', CUX1 does not. A code shorter than the text, or an argument that is not
  // text, gives 0.
  struct Case {
    const char *code;
    const char *expression;
    double expected;
  } cases[] = {
      {"CU", "ISCONTRACT('cu')", 1},       {"CU1009", "ISCONTRACT('cu')", 1},  {"CUX1", "ISCONTRACT('cu')", 0},
      {"CU1009", "ISCONTRACT('cu1009')", 1}, {"CU1010", "ISSTOCK('cu1009')", 0}, {"600100", "ISSTOCK('600100')", 1},
      {"C", "ISCONTRACT('cu')", 0},        {"600100", "ISCONTRACT('')", 1},    {"CU", "ISCONTRACT('')", 0},
      {"CU1009", "ISCONTRACT(5)", 0},      {"CU1009", "ISCONTRACT(C)", 0},    
      {"ABCDEFGH", "ISCONTRACT('abcdefg')", 0}, {"ABCDEFG", "ISCONTRACT('abcdefg')", 1},
  };
  for (const Case &c : cases) {
    auto f = Compile(std::string("X:") + c.expression + ";");
    SeriesRecord record(c.code);
    ASSERT_TRUE(f->Calculate(nullptr, &record, 7, 1, &name, bars.data(), 1, false, false));
    EXPECT_EQ(f->variables->ValueAt(0), c.expected) << c.code << " " << c.expression;
  }
}

TEST_F(QuoteFunctions, StkTypeByMarketAndCategory) {
  std::vector<BarRecord> bars = RandomWalk(1, 1);
  // In these cases markets 0 and 1 give 0 for category 0 and 1 for another category; markets 2 and
  // 9 share 5.
  struct Case {
    BYTE market, category;
    double expected;
  } cases[] = {{0, 0, 0}, {1, 0, 0}, {0, 3, 1}, {1, 1, 1}, {3, 0, 7}, {4, 2, 6}, {2, 1, 5}, {9, 0, 5}};
  for (const Case &c : cases) {
    STKNAME name = Name("X", c.market, c.category);
    EXPECT_EQ(SeriesWith("STKTYPE", bars, "X", 7, 1, name).back(), c.expected) << int(c.market);
  }
}

TEST_F(QuoteFunctions, DataPeriodByKindAndPeriod) {
  std::vector<BarRecord> bars = RandomWalk(1, 1);
  STKNAME name = Name();
  // Kinds 5, 6 and 7 are mapped by period as well: kind 5 gives 14 for period 5 but 17 for period
  // 2. Results are not unique, since 7/3 and 10/1 both give 10.
  struct Case {
    BYTE kind;
    int32_t period;
    double expected;
  } cases[] = {{1, 9, 0},   {3, 1, 12},  {5, 1, 13},  {5, 5, 14}, {5, 15, 15}, {5, 30, 16}, {5, 2, 17},
               {6, 1, 1},   {6, 5, 2},   {6, 15, 3},  {6, 30, 4}, {6, 60, 5},  {6, 120, 11}, {7, 1, 6},
               {7, 3, 10},  {8, 7, 7},   {9, 1, 8},   {10, 1, 10}, {11, 1, 9}, {2, 1, 50},  {12, 1, 50}};
  for (const Case &c : cases) {
    EXPECT_EQ(SeriesWith("DATAPERIOD", bars, "CU1009", c.kind, c.period, name).back(), c.expected)
        << int(c.kind) << "/" << c.period;
  }
}

}  // namespace
