// The trading event log: golden bytes of the plain and enciphered files, a line read back
// under the key setting, the purge table, snapshot texts and the viewer.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "elib/CDesEnc.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/Profile.h"
#include "platform/tests/ScratchFolder.h"
#include "trading/TradeLog.h"
#include "trading/TradeParams.h"

namespace {

// Runs the trading log against a throwaway folder tree and a stopped clock, so that file names,
// stamps and bytes are the same on every run. Each test writes through the log calls, then reads
// the .txt file as it stands or takes the .dat file apart record by record with the cipher. The
// log's place, the clock, the settings cache and the working folder are process-wide, so SetUp
// sets them before any write, and TearDown clears the place, clock and cache again.
class TradeLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.Make("norvon-tradelog"));
    // Parents come before their children, since mkdir makes one level at a time.
    for (const char *d : {"prog", "CFG", "user", "user/8001", "user/8001/tradelog"})
      mkdir((scratch_.root + "/" + d).c_str(), 0777);
    ASSERT_EQ(chdir((scratch_.root + "/prog").c_str()), 0);
    platform::FlushProfileCache();
    SYSTEMTIME t{};
    t.wYear = 2026;
    t.wMonth = 12;
    t.wDay = 15;
    t.wHour = 9;
    t.wMinute = 5;
    t.wSecond = 7;
    t.wMilliseconds = 42;
    platform::UseTestClock(1000, t);
    SetTradeLogPlace("..\\user\\8001\\", "20261215");
  }
  void TearDown() override {
    SetTradeLogPlace("", "");
    platform::UseRealClock();
    scratch_.Remove();
    platform::FlushProfileCache();
  }
  std::string LogFile(char c, const char *ext) const {
    return scratch_.root + "/user/8001/tradelog/20261215tradere" + std::string(1, c) + ext;
  }
  // Deciphers the records of a .dat file under key.
  static std::vector<std::string> Records(const std::string &data, const char *key) {
    // One cipher serves the whole file; each record starts where the previous one ended, at the
    // count DecryptRecord returned.
    CDesEnc cipher(key);
    std::vector<std::string> out;
    size_t at = 0;
    while (at < data.size()) {
      char plain[8192];
      uint32_t n = 0;
      const size_t used = cipher.DecryptRecord(data.data() + at, data.size() - at, plain, sizeof plain, &n);
      // A zero count ends the walk, or the loop would never advance; a file cut short then shows
      // up as too few records.
      if (used == 0) break;
      out.emplace_back(plain, n);
      at += used;
    }
    return out;
  }
  ScratchFolder scratch_;
};

TEST_F(TradeLogTest, GoldenBytesOfStampedContinuationAndBlockSizes) {
  // With the stamp flag a call writes three records (stamp, text, CRLF), without it two, hence 3 +
  // 2 + 2 = 7 below.
  WriteTradeLog('c', "", 1);
  WriteTradeLog('c', "12345678", 0);
  WriteTradeLog('c', "123456789", 0);
  EXPECT_EQ(ReadAll(LogFile('c', ".txt")), "<2026-12-15 09:05:07.042> \r\n12345678\r\n123456789\r\n");
  const std::string dat = ReadAll(LogFile('c', ".dat"));
  // stamp 4+32, empty 4+0, CRLF 4+8; 8 bytes 4+8, CRLF 4+8; 9 bytes 4+16, CRLF 4+8.
  EXPECT_EQ(dat.size(), 36u + 4u + 12u + 12u + 12u + 20u + 12u);
  // Each record starts with its plain length, not the padded one: the stamp has 26 characters but
  // fills 32 bytes. The 9 at offset 76 follows 36 + 4 + 12 + 12 + 12 bytes.
  int32_t n;
  std::memcpy(&n, dat.data(), 4);
  EXPECT_EQ(n, 26);
  std::memcpy(&n, dat.data() + 36, 4);
  EXPECT_EQ(n, 0);
  std::memcpy(&n, dat.data() + 40, 4);
  EXPECT_EQ(n, 2);
  std::memcpy(&n, dat.data() + 76, 4);
  EXPECT_EQ(n, 9);
  const auto records = Records(dat, "QZX7KW2LDT9BJHE4");
  ASSERT_EQ(records.size(), 7u);
  EXPECT_EQ(records[0], "<2026-12-15 09:05:07.042> ");
  EXPECT_EQ(records[1], "");
  EXPECT_EQ(records[2], "\r\n");
  EXPECT_EQ(records[5], "123456789");
}

TEST_F(TradeLogTest, KeySettingLongTextsAndMissingFolder) {
  std::ofstream(scratch_.root + "/CFG/Consign.ini", std::ios::binary) << "[TradeLog]\r\nLogKey=ABCDEFGH12345678\r\n";
  // Drops cached settings so that the LogKey just written is the one read.
  platform::FlushProfileCache();
  const std::string longText(10000, 'x');
  WriteTradeLog('1', longText.c_str(), 1);
  CDesEnc cipher("ABCDEFGH12345678");
  const std::string dat = ReadAll(LogFile('1', ".dat"));
  std::vector<char> plain(20000);
  uint32_t n = 0;
  // Steps over the stamp record; the next call must return all 10000 characters as a single
  // record.
  size_t at = cipher.DecryptRecord(dat.data(), dat.size(), plain.data(), plain.size(), &n);
  ASSERT_GT(at, 0u);
  const size_t used = cipher.DecryptRecord(dat.data() + at, dat.size() - at, plain.data(), plain.size(), &n);
  ASSERT_GT(used, 0u);
  EXPECT_EQ(std::string(plain.data(), n), longText);
  EXPECT_EQ(ReadAll(LogFile('1', ".txt")).size(), 26u + 10000u + 2u);

  SetTradeLogPlace("..\\user\\nobody\\", "20261215");
  WriteTradeLog('c', "lost", 1);  // skipped silently
}

TEST_F(TradeLogTest, PurgeKeepsThirtyDaysAndDeletesOlderAndBadDates) {
  const std::string folder = scratch_.root + "/user/8001/tradelog/";
  struct Case {
    const char *name;
    bool kept;
  };
  // Thirty days before 20261215 is 20261115, the oldest date kept. A log name with an impossible
  // date (letters, zeros, month 13) goes too, while names without tradere or tradeodr stay
  // whatever their date.
  const Case cases[] = {{"20261115tradere1.txt", true},  {"20261114tradere1.txt", false},
                        {"20261114tradeodr.dat", false}, {"TRADE20200101.txt", true},
                        {"abctraderec.txt", false},      {"00000000tradere2.txt", false},
                        {"20261399traderes.txt", false}, {"20261215traderec.txt", true},
                        {"20261130notes.txt", true}};
  for (const Case &c : cases) std::ofstream(folder + c.name) << "x";
  std::ofstream(scratch_.root + "/user/traderec.txt") << "old layout";
  const int deleted = PurgeOldTradeLogs("..\\user\\", "..\\user\\8001\\", 20261215);
  int expected = 0;
  for (const Case &c : cases) {
    struct stat st;
    EXPECT_EQ(stat((folder + c.name).c_str(), &st) == 0, c.kept) << c.name;
    expected += c.kept ? 0 : 1;
  }
  // Five files of the table go; the old-layout file deleted from the user folder is not in the
  // count.
  EXPECT_EQ(deleted, expected);
  struct stat st;
  EXPECT_NE(stat((scratch_.root + "/user/traderec.txt").c_str(), &st), 0);
}

TEST_F(TradeLogTest, SnapshotsAndViewer) {
  EXPECT_EQ(TradeLogViewerText(2), "");  // no file: empty
  TradeParams p;
  p.Autopending1 = 2;
  LogTradeParameters(p, true);
  EArray<CNorvOrderField> orders(128);
  CNorvOrderField o;
  std::memset(&o, 0, sizeof o);
  std::strcpy(o.contract, "cu2601");
  o.orderStatus = 'p';
  // Direction '1' with openClose '3' reads as 卖平今 in the snapshot, and the price gets two
  // decimals.
  o.direction = '1';
  o.openClose = '3';
  o.price = 70120;
  o.volume = 2;
  orders.Add(o);
  // The same order again with another status, which the snapshot must leave out.
  o.orderStatus = '3';
  orders.Add(o);
  LogPendingOrders(orders);
  const std::string text = ReadAll(LogFile('s', ".txt"));
  EXPECT_NE(text.find("当前参数设置:\r\n        一键下单:是；以止损价止损:否；以止盈价止盈:否；止损触发:最新价；"
                      "止盈触发:买卖价；预埋单1:禁用；预埋单2:自动；\r\n        价位调整1:0；价位调整2:0；"
                      "价位调整3:0；超时1:5；超时2:5；止损触发:2笔；\r\n        止盈触发:1笔；重新下单1:是；"
                      "重新下单2:是；涨跌停价下单1:否；涨跌停价下单2:否。\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("当前预埋单设置:\r\n"), std::string::npos);
  EXPECT_NE(text.find("> 开盘后, cu2601以价格70120.00卖平今2手。\r\n"), std::string::npos);
  EXPECT_EQ(text.find("开盘后", text.find("开盘后") + 1), std::string::npos);  // one pending order

  WriteTradeLog('1', "stop", 0);
  // The viewer shows the '1' log here, not the snapshots in the 's' log, and adds a CRLF after the
  // file's own.
  EXPECT_EQ(TradeLogViewerText(2), "stop\r\n\r\n");
}

}  // namespace
