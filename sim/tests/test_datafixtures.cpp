// The data generators write files of the exact layouts the program reads.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "sim/DataFixtures.h"

namespace {

// The tests build fixture data with the generators and read it back as raw bytes at computed
// offsets, or as whole files, so a change in field order, width or padding shows up. The first
// works in memory on the table of time offsets, the second checks the rules the market sessions
// keep, and the third writes into a temporary folder and removes it at the end.
TEST(DataFixtures, SysTimeLayout) {
  const sim::SysTimeFixture table = sim::ExchangeSysTime();
  const std::vector<unsigned char> bytes = sim::SysTimeBytes(table);
  ASSERT_EQ(bytes.size(), 24872u);
  int32_t zoneCount;
  std::memcpy(&zoneCount, bytes.data(), 4);
  EXPECT_EQ(zoneCount, 5);
  // Market offsets from byte 8, entries from 56 (33 bytes each), zones from 23,816.
  EXPECT_EQ(static_cast<int8_t>(bytes[8 + sim::kFixtureShfe]), 11);
  EXPECT_EQ(static_cast<int8_t>(bytes[8 + sim::kFixtureIndex]), 8);
  // Each market owns 15 entries of 33 bytes: an offset byte, then text. Entry 2 here holds -3,
  // which takes the market offset of 11 back to 8, the index market's value.
  const size_t shfeEntry = 56 + 33 * (sim::kFixtureShfe * 15 + 2);
  EXPECT_EQ(static_cast<int8_t>(bytes[shfeEntry]), -3);
  EXPECT_STREQ(reinterpret_cast<const char *>(&bytes[shfeEntry + 1]), "北京时间");
  // 48 markets of 15 entries make 720, so the zones start at 56 + 33 * 720 = 23,816, and 32 zone
  // slots fill the rest.
  const size_t tokyo = 56 + 33 * 720 + 33 * sim::kFixtureZoneTokyo;
  EXPECT_EQ(static_cast<int8_t>(bytes[tokyo]), 9);
  EXPECT_STREQ(reinterpret_cast<const char *>(&bytes[tokyo + 1]), "东京时间");
}

TEST(DataFixtures, MarketSessionsAreOrderedMinutesOfTheDay) {
  std::set<int> numbers;
  for (const sim::FixtureMarket &m : sim::FixtureMarkets()) {
    EXPECT_TRUE(numbers.insert(m.number).second) << m.folder;
    EXPECT_EQ(m.zoneOffset, m.clockShift) << m.folder;
    ASSERT_GE(m.categoryCount, 1);
    ASSERT_LE(m.categoryCount, 4);
    for (int c = 0; c < m.categoryCount; ++c) {
      const sim::FixtureCategory &cat = m.categories[c];
      EXPECT_LE(std::strlen(cat.name), 8u);
      ASSERT_GE(cat.sessionCount, 1);
      ASSERT_LE(cat.sessionCount, 4);
      for (int s = 0; s < cat.sessionCount; ++s) {
        EXPECT_LT(cat.sessions[s].start, cat.sessions[s].end) << m.folder << c << s;
        EXPECT_LE(cat.sessions[s].end, 1440) << m.folder << c << s;
        if (s > 0) {
          EXPECT_LE(cat.sessions[s - 1].end, cat.sessions[s].start) << m.folder << c << s;
        }
      }
    }
  }
  // The night session of the futures market opens at 21:00 exchange time.
  const sim::FixtureMarket &shfe = sim::FixtureMarkets()[sim::kFixtureShfe];
  // A start in minute 0 with an offset of -3 gives 0 - 3 + 24 = 21; the 24 lifts a negative hour
  // into the evening before.
  EXPECT_EQ(shfe.categories[0].sessions[0].start / 60 + shfe.entryOffset + 24, 21);
}

TEST(DataFixtures, NewsIndexFileAndIniText) {
  const std::string root = sim::MakeTempFolder("fixtures");
  ASSERT_FALSE(root.empty());
  const sim::InstallTree tree = sim::MakeInstallTree(root);
  ASSERT_TRUE(sim::WriteNewsIndexFile(root + "/news.ntl", sim::MakeNewsItems(3, 7)));
  const std::string bytes = sim::ReadFileText(root + "/news.ntl");
  ASSERT_EQ(bytes.size(), 6 + 3 * 92u);
  EXPECT_EQ(bytes.substr(0, 6), "nrni01");
  NEWSITEM second;
  std::memcpy(&second, bytes.data() + 6 + 92, 92);
  EXPECT_EQ(second.id, 8u);
  EXPECT_EQ(second.Kind(), 2u);
  EXPECT_STREQ(second.title, "新闻8");

  const NEWSITEM item = sim::MakeNewsItem(4, 1, "t", 240506, 1435, true);
  // Kind 1 with the last argument true is stored as 1 + 8 = 9.
  EXPECT_EQ(item.kindRead, 9u);
  // The low 20 bits hold the date, up to 1,048,575, and the bits above hold 1435.
  EXPECT_EQ(item.time >> 20, 1435u);
  EXPECT_EQ(item.time & 0xFFFFF, 240506u);

  sim::SettingOptions options;
  options.themeVer = 1;
  options.cycleOrder = "1D";
  ASSERT_TRUE(sim::WriteUserSettingIni(tree.user, options));
  EXPECT_EQ(sim::ReadFileText(tree.user + "/SETTING.INI"), "[Parameter]\r\nThemeVer=1\r\nCycleOrder=1D\r\n\r\n");
  sim::RemoveTree(root);
}

}  // namespace
