// The trading-time table: systime.dat, the zone from the settings, and the hour shifts.
#include <cstring>
#include <vector>

#include "DataTestSupport.h"
#include "datacore/TTradeTime.h"
#include "platform/Clock.h"

namespace {

class TradeTimeTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    Init();
    path = tree.cfg + "/systime.dat";
    ASSERT_TRUE(sim::WriteSysTime(path, sim::ExchangeSysTime()));
  }
  void TearDown() override {
    TTradeTime::Clear();
    DataTest::TearDown();
  }
  void SetStoredZone(const char *zone) {
    if (zone) {
      ASSERT_TRUE(WriteUserString("Parameter", "TimeZone", zone));
    } else {
      ASSERT_TRUE(WritePrivateProfileString("Parameter", "TimeZone", nullptr, UserSettingFile()));
    }
  }
  std::string StoredZone() {
    char text[16];
    ReadUserString("Parameter", "TimeZone", "(none)", text, sizeof text);
    return text;
  }
  std::string path;
};

TEST_F(TradeTimeTest, LoadsTheFileAndTheZoneFromTheSettings) {
  SetStoredZone(nullptr);
  ASSERT_EQ(TTradeTime::Load(), 1);  // "..\cfg\systime.dat" from the program folder
  EXPECT_EQ(TTradeTime::zoneCount, 5);
  EXPECT_EQ(TTradeTime::currentZone, 0);
  EXPECT_EQ(StoredZone(), "0");
  // Zone 0: the file's own entries (the futures clock runs 3 hours ahead of Beijing).
  EXPECT_EQ(TTradeTime::HourOffset(sim::kFixtureShfe, 1), -3);
  EXPECT_STREQ(TTradeTime::shiftedEntries[sim::kFixtureShfe * 15 + 1].text, "北京时间");
  EXPECT_EQ(TTradeTime::HourOffset(sim::kFixtureIndex, 0), 0);
  // The night session opens at minute 0 of the market day: 21:00 of the evening before.
  PACKTIME t = PackTime(2024, 5, 7, 0, 0);
  TTradeTime::ShiftTime(sim::kFixtureShfe, 0, t);
  EXPECT_EQ(t, PackTime(2024, 5, 6, 21, 0));
  EXPECT_STREQ(TTradeTime::zones[2].text, "东京时间");
}

TEST_F(TradeTimeTest, ZoneShiftsAcrossMidnight) {
  SetStoredZone("2");  // Tokyo, +9
  ASSERT_EQ(TTradeTime::Load(path.c_str()), 1);
  EXPECT_EQ(TTradeTime::currentZone, 2);
  // Index market clock at +8: one hour later, into the next day.
  PACKTIME t = PackTime(2024, 5, 5, 23, 30);
  TTradeTime::ShiftTime(sim::kFixtureIndex, 0, t);
  EXPECT_EQ(t, PackTime(2024, 5, 6, 0, 30));
  EXPECT_STREQ(TTradeTime::shiftedEntries[sim::kFixtureIndex * 15].text, "东京时间");
  // Futures clock at +11: two hours earlier, into the day before.
  t = PackTime(2024, 3, 1, 0, 30);
  TTradeTime::ShiftTime(sim::kFixtureShfe, 2, t);
  EXPECT_EQ(t, PackTime(2024, 2, 29, 22, 30));

  struct Case {
    PACKTIME in;
    int market;
    PACKTIME out;
  };
  const Case cases[] = {
      {PackTime(2023, 12, 31, 23, 59), sim::kFixtureIndex, PackTime(2024, 1, 1, 0, 59)},
      {PackTime(2024, 1, 1, 1, 5), sim::kFixtureShfe, PackTime(2023, 12, 31, 23, 5)},
      {PackTime(2024, 1, 1, 12, 0), 255, PackTime(2024, 1, 1, 12, 0)},  // no such market: no shift
  };
  for (const Case &c : cases) {
    PACKTIME v = c.in;
    TTradeTime::ShiftTime(c.market, 0, v);
    EXPECT_EQ(v, c.out) << std::hex << c.in;
  }

  const SYSTEMTIME st = platform::MakeSystemTime(2024, 5, 5, 23, 45, 30);
  EXPECT_EQ(TTradeTime::PackSystemTime(sim::kFixtureIndex, 0, st), PackTime(2024, 5, 6, 0, 45));
}

// A local time of the program (UTC+8) shows as the same moment in every zone, whatever
// clock the market keeps: the futures' clock at +11 shifts it no further than the index's.
TEST_F(TradeTimeTest, ALocalTimeShowsAsTheSameMomentForEveryMarket) {
  ASSERT_EQ(TTradeTime::Load(path.c_str()), 1);
  const SYSTEMTIME local = platform::MakeSystemTime(2024, 5, 6, 20, 54, 10);
  struct Case {
    int zone;
    PACKTIME shown;
  };
  const Case cases[] = {
      {sim::kFixtureZoneExchange, PackTime(2024, 5, 6, 20, 54)},
      {sim::kFixtureZoneBeijing, PackTime(2024, 5, 6, 20, 54)},
      {sim::kFixtureZoneTokyo, PackTime(2024, 5, 6, 21, 54)},
      {sim::kFixtureZoneNewYork, PackTime(2024, 5, 6, 7, 54)},
  };
  for (const Case &c : cases) {
    TTradeTime::SetTimeZone(c.zone);
    for (int market : {sim::kFixtureShfe, sim::kFixtureDce, sim::kFixtureCzce, sim::kFixtureIndex}) {
      EXPECT_EQ(TTradeTime::PackSystemTime(market, 0, local), c.shown) << "zone " << c.zone << " market " << market;
    }
  }
}

TEST_F(TradeTimeTest, SetTimeZoneChecksItsArgumentAndStoresTheZone) {
  ASSERT_EQ(TTradeTime::Load(path.c_str()), 1);
  TTradeTime::SetTimeZone(sim::kFixtureZoneNewYork);
  EXPECT_EQ(TTradeTime::HourOffset(sim::kFixtureIndex, 0), -13);
  EXPECT_EQ(TTradeTime::HourOffset(sim::kFixtureShfe, 0), -16);
  EXPECT_EQ(StoredZone(), "4");
  TTradeTime::SetTimeZone(5);   // not below the zone count
  TTradeTime::SetTimeZone(-1);  // negative
  EXPECT_EQ(TTradeTime::currentZone, 4);
  EXPECT_EQ(TTradeTime::HourOffset(sim::kFixtureIndex, 0), -13);
  EXPECT_EQ(StoredZone(), "4");
}

TEST_F(TradeTimeTest, StoredZoneOutOfRange) {
  // At or above the zone count: zone 0, written back.
  SetStoredZone("7");
  ASSERT_EQ(TTradeTime::Load(path.c_str()), 1);
  EXPECT_EQ(TTradeTime::currentZone, 0);
  EXPECT_EQ(StoredZone(), "0");
  EXPECT_EQ(TTradeTime::HourOffset(sim::kFixtureShfe, 0), -3);
  // Negative: nothing selected, the shifted entries stay clear.
  SetStoredZone("-2");
  ASSERT_EQ(TTradeTime::Load(path.c_str()), 1);
  EXPECT_EQ(TTradeTime::HourOffset(sim::kFixtureShfe, 0), 0);
  EXPECT_EQ(StoredZone(), "-2");
}

TEST(TradeTimeHours, ShiftHourTable) {
  TTradeTime::Clear();
  struct Case {
    int offset;
    int hour;
    int shifted;
    int carry;
  };
  const Case cases[] = {
      {-1, 0, 23, 1}, {1, 23, 0, 3}, {0, 12, 12, 2}, {-13, 5, 16, 1}, {13, 15, 4, 3}, {-128, 0, 16, -4},
  };
  for (const Case &c : cases) {
    TTradeTime::shiftedEntries[2 * 15 + 4].offset = static_cast<int8_t>(c.offset);
    int hour = c.hour;
    EXPECT_EQ(TTradeTime::ShiftHour(2, 4, hour), c.carry) << c.offset << " " << c.hour;
    EXPECT_EQ(hour, c.shifted) << c.offset << " " << c.hour;
  }
  int hour = 7;
  EXPECT_EQ(TTradeTime::ShiftHour(48, 0, hour), 2);  // outside the table: no offset
  EXPECT_EQ(hour, 7);
  TTradeTime::Clear();
}

TEST_F(TradeTimeTest, BadFilesLeaveNoShift) {
  const std::vector<unsigned char> good = sim::SysTimeBytes(sim::ExchangeSysTime());
  // Missing, empty and short files.
  EXPECT_EQ(TTradeTime::Load((tree.cfg + "/missing.dat").c_str()), 0);
  EXPECT_EQ(TTradeTime::zoneCount, 0);
  for (size_t size : {size_t{0}, size_t{100}, good.size() - 1}) {
    ASSERT_TRUE(sim::WriteFileBytes(path, good.data(), size));
    EXPECT_EQ(TTradeTime::Load(path.c_str()), 0) << size;
    EXPECT_EQ(TTradeTime::zoneCount, 0);
    EXPECT_EQ(TTradeTime::HourOffset(sim::kFixtureShfe, 0), 0);
  }

  // A damaged zone count is cut to 0..32; unterminated texts are cut on a whole character.
  sim::SysTimeFixture table = sim::ExchangeSysTime();
  table.zoneCount = 1000;
  for (int i = 0; i < 16; ++i) std::memcpy(table.entries[sim::kFixtureShfe * 15 + 0].text + 2 * i, "北", 2);
  ASSERT_TRUE(sim::WriteSysTime(path, table));
  SetStoredZone("0");
  ASSERT_EQ(TTradeTime::Load(path.c_str()), 1);
  EXPECT_EQ(TTradeTime::zoneCount, 32);
  EXPECT_EQ(std::strlen(TTradeTime::shiftedEntries[sim::kFixtureShfe * 15].text), 30u);
  table.zoneCount = -4;
  ASSERT_TRUE(sim::WriteSysTime(path, table));
  ASSERT_EQ(TTradeTime::Load(path.c_str()), 1);
  EXPECT_EQ(TTradeTime::zoneCount, 0);
  EXPECT_EQ(TTradeTime::HourOffset(sim::kFixtureShfe, 0), 0);

  // A longer file is read for its first 24,872 bytes.
  std::vector<unsigned char> longer = good;
  longer.resize(good.size() + 50, 0xEE);
  ASSERT_TRUE(sim::WriteFileBytes(path, longer.data(), longer.size()));
  EXPECT_EQ(TTradeTime::Load(path.c_str()), 1);
  EXPECT_EQ(TTradeTime::zoneCount, 5);
}

}  // namespace
