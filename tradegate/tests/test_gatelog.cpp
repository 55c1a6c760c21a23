// The plug-in's own log (plain lines and their enciphered records, stamped by the
// platform clock) and the login report.
#include <thread>

#include "elib/CDesEnc.h"
#include "platform/Clock.h"
#include "tradegate/TradeGateLog.h"
#include "tradegate/tests/TradeGateTestSupport.h"

namespace {

using namespace tgtest;
using tradegate::BrokerReply;
using tradegate::TradeGateLog;

// Checks that one logged text becomes a stamped line in a plain file and three enciphered records
// in a second file, and that a broker reply is laid out as the login report. The fixture sets the
// platform clock to a fixed moment and points TradeGateLog at two files of the sandbox, so the
// expected bytes can be written out in full. The log tests write through WriteGateLog and read the
// files back, the second one through Records(). Clock and paths outlive a single test, so TearDown
// resets both before the base class finishes.
class GateLogTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    const SYSTEMTIME t = platform::MakeSystemTime(2011, 3, 7, 9, 5, 1, 7);
    platform::UseTestClock(1000, t);
    TradeGateLog::SetPaths(Native("log.txt"), Native("log.dat"));
  }
  void TearDown() override {
    TradeGateLog::ClearPaths();
    platform::UseRealClock();
    SandboxTest::TearDown();
  }

  // The enciphered records of the .dat file: {plain length, padded size} and the text.
  struct Record {
    uint32_t length;
    size_t size;
    std::string text;
  };
  // Walks the file from front to back: DecryptRecord returns the bytes it used, length prefix
  // included, and that count leads to the next record.
  std::vector<Record> Records() const {
    const std::string dat = ReadFileBytes(Native("log.dat"));
    CDesEnc cipher(tradegate::kDefaultLogKey);
    std::vector<Record> out;
    for (size_t at = 0; at < dat.size();) {
      std::vector<char> plain(dat.size() + 1);
      uint32_t length = 0;
      size_t used = cipher.DecryptRecord(dat.data() + at, dat.size() - at, plain.data(), plain.size(), &length);
      // ASSERT_GT cannot stand here, since it returns without a value; the break below keeps a
      // record that cannot be read from looping for ever.
      EXPECT_GT(used, 0u);
      if (used == 0) break;
      out.push_back({length, used, std::string(plain.data(), length)});
      at += used;
    }
    return out;
  }
};

TEST_F(GateLogTest, StampedLineAndItsThreeEncipheredRecords) {
  TradeGateLog::WriteGateLog("");
  platform::AdvanceTestClock(1500);
  TradeGateLog::WriteGateLog("A|12345678|");  // 11 bytes: two blocks
  EXPECT_EQ(ReadFileBytes(Native("log.txt")),
            "<2011-03-07 09:05:01.007> \r\n<2011-03-07 09:05:02.507> A|12345678|\r\n");
  auto records = Records();
  ASSERT_EQ(records.size(), 6u);
  EXPECT_EQ(records[0].text, "<2011-03-07 09:05:01.007> ");
  // A record is a 4-byte length and the text padded to 8-byte blocks: the stamp has 26 characters,
  // so 32 bytes follow the length.
  EXPECT_EQ(records[0].size, 4u + 32u);
  EXPECT_EQ(records[1].length, 0u);  // the empty text: a length and no data
  EXPECT_EQ(records[1].size, 4u);
  EXPECT_EQ(records[2].text, "\r\n");
  EXPECT_EQ(records[2].size, 4u + 8u);
  EXPECT_EQ(records[4].text, "A|12345678|");
  EXPECT_EQ(records[4].size, 4u + 16u);
}

TEST_F(GateLogTest, LongPushedMessagesAreEncipheredWhole) {
  std::string message(16384, 'x');
  for (size_t i = 0; i < message.size(); i += 7) message[i] = '|';
  TradeGateLog::WriteGateLog(message);
  auto records = Records();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1].text, message);
}

TEST_F(GateLogTest, NoPathsNoLog) {
  TradeGateLog::ClearPaths();
  TradeGateLog::WriteGateLog("text");
  EXPECT_FALSE(NativeExists(Native("log.txt")));
  EXPECT_FALSE(NativeExists(Native("log.dat")));
  // A file that cannot be opened is skipped; the other is still written.
  TradeGateLog::SetPaths(Native("missing/log.txt"), Native("log.dat"));
  TradeGateLog::WriteGateLog("text");
  // Three records also show that the write made without paths left nothing behind for later.
  EXPECT_EQ(Records().size(), 3u);
}

TEST_F(GateLogTest, LinesFromSeveralThreadsStayWholeInBothFiles) {
  constexpr int kThreads = 3, kLines = 60;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([t] {
      for (int i = 0; i < kLines; ++i)
        TradeGateLog::WriteGateLog("T" + std::to_string(t) + "-" + std::to_string(i) + "|" + std::string(40 + i, 'a' + t));
    });
  }
  for (auto &w : writers) w.join();

  // Every plain line is one stamp, one whole text and CR LF; each thread's lines in order.
  const std::string plain = ReadFileBytes(Native("log.txt"));
  std::vector<std::string> texts;
  for (size_t at = 0; at < plain.size();) {
    const size_t end = plain.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    const std::string line = plain.substr(at, end - at);
    // The test clock moves only when advanced, so all the lines carry the same 26-character stamp;
    // the text starts right behind it.
    ASSERT_EQ(line.rfind("<2011-03-07 09:05:01.007> T", 0), 0u) << line;
    texts.push_back(line.substr(26));
    at = end + 2;
  }
  ASSERT_EQ(texts.size(), static_cast<size_t>(kThreads * kLines));
  std::vector<int> next(kThreads, 0);
  for (const std::string &text : texts) {
    // The thread number is read as one digit, so kThreads must not exceed 10.
    const int t = text[1] - '0';
    // Counts the lines seen from this thread. A lost, doubled or reordered line makes the expected
    // number differ from the one in the text.
    const int i = next[t]++;
    EXPECT_EQ(text, "T" + std::to_string(t) + "-" + std::to_string(i) + "|" + std::string(40 + i, 'a' + t));
  }
  // The enciphered copy holds the same lines in the same order, three records each.
  const auto records = Records();
  ASSERT_EQ(records.size(), 3 * texts.size());
  for (size_t k = 0; k < texts.size(); ++k) {
    EXPECT_EQ(records[3 * k].text, "<2011-03-07 09:05:01.007> ");
    EXPECT_EQ(records[3 * k + 1].text, texts[k]);
    EXPECT_EQ(records[3 * k + 2].text, "\r\n");
  }
}

std::string LoginReply(const std::string &riskState, const std::string &way) {
  // Index 0 stays unused, so that the indexes match field numbers counted from 1; the text becomes
  // 30 fields, each closed by a bar, starting "A|||Y|".
  std::vector<std::string> f(31);
  f[1] = "A";
  f[4] = "Y";
  f[5] = "张三";
  f[6] = "0.35";
  f[7] = "100.00";
  f[8] = riskState;
  f[9] = "20110307";
  f[10] = "10.0.0.8";
  f[11] = "20110304";
  f[12] = "08:55:10";
  f[13] = way;
  f[25] = "12/500";
  std::string text;
  for (size_t i = 1; i < f.size(); ++i) text += f[i] + "|";
  return text;
}

TEST(LoginReportTest, LayoutOfTheReport) {
  EXPECT_EQ(TradeGateLog::LoginReportText("80012345", BrokerReply(LoginReply("1", "3"))),
            "\r\n 客户名称:     张三          客户号: 80012345\r\n"
            " 风险度:       0.35（追加）\r\n"
            " 追加保证金:   100.00\r\n\r\n"
            " 上次登录地址: 10.0.0.8\r\n"
            " 上次登录时间: 2011-03-04 08:55:10\r\n"
            " 上次登录方式: 网上交易\r\n\r\n "
            "在线人数/最大可登录人数：12/500");
  // Known codes become words. An unknown risk state "9" leaves the figure without brackets, and an
  // unknown way "5" is shown as the code itself.
  struct Case {
    const char *risk;
    const char *way;
    const char *riskWord;
    const char *wayWord;
  };
  for (const Case &c : {Case{"0", "2", "0.35（正常）\r\n", "方式: 电话委托\r\n"},
                        Case{"2", "7", "0.35（强平）\r\n", "方式: 第三方委托\r\n"},
                        Case{"9", "5", "0.35\r\n", "方式: 5\r\n"}}) {
    const std::string report = TradeGateLog::LoginReportText("8001", BrokerReply(LoginReply(c.risk, c.way)));
    EXPECT_NE(report.find(c.riskWord), std::string::npos) << c.risk;
    EXPECT_NE(report.find(c.wayWord), std::string::npos) << c.way;
  }
}

}  // namespace
