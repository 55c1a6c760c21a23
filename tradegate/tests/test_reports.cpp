// The text reports byte for byte (GBK): each layout from a generated reply, and the files
// the queries write into the investor's folder, owner-only, with the names they post.
#include <sys/stat.h>

#include <map>

#include "tradegate/TradeGateReports.h"
#include "tradegate/tests/TradeGateTestSupport.h"

namespace {

using namespace tgtest;
using tradegate::BrokerReply;
using tradegate::kResultOk;

// A reply or row with the given fields (1-based), every field closed by '|'.
BrokerReply Reply(const std::map<int, std::string> &fields) { return BrokerReply(ReplyText(fields)); }

// Padding is written as counts so that a column width can be added up: in the funds reports blanks
// and number make 13 characters, as in Sp(4) plus "105321.60".
std::string Sp(size_t n) { return std::string(n, ' '); }

TEST(ReportLayoutTest, FundsOfTheTradingDayAndOfAnotherDay) {
  const BrokerReply today = Reply({{4, "Y"},
                                   {6, "100000"},
                                   {7, "1200.5"},
                                   {8, "0"},
                                   {9, "23000"},
                                   {10, "11000.25"},
                                   {13, "70000.75"},
                                   {14, "105321.6"},
                                   {15, "0.3312"},
                                   {17, "35.4"},
                                   {18, "-210"},
                                   {19, "531.6"},
                                   {22, "5000"},
                                   {25, "34000.25"}});
  // Amounts leave with two decimals whatever the reply sends ("1200.5" becomes 1200.50), but the
  // risk figure of field 15 keeps its four. The text ends without a line break.
  EXPECT_EQ(tradegate::FundsReportToday(today),
            "\r\n 动态权益:   " + Sp(4) + "105321.60        可用资金:   " + Sp(5) + "70000.75\r\n" +
                " 上日结存:   " + Sp(4) + "100000.00        当日出入金: " + Sp(6) + "5000.00\r\n\r\n" +
                " 持仓盈亏:   " + Sp(6) + "-210.00        平仓盈亏:   " + Sp(7) + "531.60\r\n" +
                " 手续费:     " + Sp(8) + "35.40\r\n\r\n" +
                " 买入冻结:   " + Sp(6) + "1200.50        卖出冻结:   " + Sp(9) + "0.00\r\n" +
                " 买入保证金: " + Sp(5) + "23000.00        卖出保证金: " + Sp(5) + "11000.25\r\n" +
                " 总保证金:   " + Sp(5) + "34000.25        动态风险:   " + Sp(7) + "0.3312");

  // The same field number means something else in this reply: field 6 was the previous balance
  // above and is the closed profit here, so the two builders cannot share a field map.
  const BrokerReply other = Reply({{4, "Y"},
                                   {5, "99000"},
                                   {6, "12.5"},
                                   {7, "3"},
                                   {9, "1500"},
                                   {10, "-7"},
                                   {11, "97500"},
                                   {12, "0.0151"},
                                   {13, "99002.5"}});
  // Here the risk is rounded to two decimals like the amounts, 0.0151 to 0.02.
  EXPECT_EQ(tradegate::FundsReportOtherDay(other),
            "\r\n 当日结存:   " + Sp(5) + "99002.50        可用资金:   " + Sp(5) + "97500.00\r\n" +
                " 上日结存:   " + Sp(5) + "99000.00\r\n\r\n" +
                " 持仓盈亏:   " + Sp(8) + "-7.00        平仓盈亏:   " + Sp(8) + "12.50\r\n" +
                " 手续费:     " + Sp(9) + "3.00\r\n" +
                " 保证金:     " + Sp(6) + "1500.00        风险:       " + Sp(9) + "0.02");
}

TEST(ReportLayoutTest, MoneyMovementsStatisticsAndTrades) {
  const std::string heading = tradegate::MoneyReportHeading(true);
  // The byte count also pins the encoding: 86 bytes up to the end of the title line and 76 for the
  // empty row, at two bytes per Chinese character. Sources saved in another encoding could change
  // both sides of the comparison below alike and still pass it.
  EXPECT_EQ(heading.size(), 162u);
  EXPECT_EQ(heading,
            "\r\n   日期   | 流水号 |  币种  |     银行     |     出金     |     入金     |    摘要\r\n"
            "          |        |        |              |              |              |\r\n");
  // Without rows this sentence takes the place of the heading and is the whole report.
  EXPECT_EQ(tradegate::MoneyReportHeading(false), "\r\n 查询时段内无出入金记录。");
  // Values are right-aligned to 8, 6, 6, 12, 12 and 12 bytes, which with a blank on both sides fit
  // the heading's cells of 10, 8, 8 and 14. Widths count bytes, so "银行一" takes 6 and gets 6 of
  // padding.
  EXPECT_EQ(tradegate::MoneyReportRow(Reply({{4, "20110301"},
                                             {5, "1001"},
                                             {6, "0.00"},
                                             {7, "5000.00"},
                                             {8, "银行转入"},
                                             {10, "人民币"},
                                             {13, "银行一"}})),
            " 20110301 |   1001 | 人民币 |       银行一 |         0.00 |      5000.00 | 银行转入\r\n");

  EXPECT_EQ(tradegate::StatReport(Reply({{5, "35.40"}, {8, "-210.00"}, {9, "1220000.00"}})),
            "\r\n 手续费：  " + Sp(11) + "35.40\r\n 盈亏：    " + Sp(9) + "-210.00\r\n 成交额：  " + Sp(6) +
                "1220000.00");

  EXPECT_EQ(tradegate::TradeReportHeading(true),
            "\r\n   日期      时间      合约  买卖  开平   成交价格  数量   手续费    投保  成交号\r\n\r\n");
  EXPECT_EQ(tradegate::TradeReportHeading(false), "\r\n 查询时段内无成交。");
  // The words for side, open/close and hedge are printed as the broker sends them; the
  // one-character translation used for the records is not applied.
  EXPECT_EQ(tradegate::TradeReportRow(Reply({{7, "cu1105"},
                                             {10, "买"},
                                             {12, "开仓"},
                                             {14, "投机"},
                                             {15, "2"},
                                             {16, "61000.00"},
                                             {19, "T123"},
                                             {20, "20110301"},
                                             {21, "12.30"},
                                             {24, "09:31:05"}})),
            " 20110301  09:31:05  cu1105    买  开仓   61000.00     2    12.30    投机    T123\r\n");
}

TEST(ReportLayoutTest, TransferHistoryShowsOnlyTheLastFourCharactersOfTheAccount) {
  // The length is kept: 16 characters become 12 stars and the last 4. An account of four
  // characters or an empty one comes back unchanged.
  EXPECT_EQ(tradegate::MaskBankAccount("6222020055717432"), "************7432");
  EXPECT_EQ(tradegate::MaskBankAccount("7432"), "7432");
  EXPECT_EQ(tradegate::MaskBankAccount("12345"), "*2345");
  EXPECT_EQ(tradegate::MaskBankAccount(""), "");
  // The full number goes in through field 7, so the masking happens inside the row builder and
  // does not depend on its caller.
  EXPECT_EQ(tradegate::TransferHistoryRow(Reply({{4, "SN0001"},
                                                 {6, "工行"},
                                                 {7, "6222020055717432"},
                                                 {9, "20110301"},
                                                 {10, "10:15:00"},
                                                 {11, "银转期"},
                                                 {12, "1000.00"},
                                                 {13, "处理成功"},
                                                 {14, "转账成功"}})),
            " " + Sp(8) + "SN0001 | " + Sp(8) + "工行 | " + Sp(4) +
                "************7432 | 20110301 | 10:15:00 |   银转期 | " + Sp(5) + "1000.00 | " + Sp(4) +
                "处理成功 | 转账成功\r\n");
}

class ReportFileTest : public BrokerTest {
 protected:
  // Mode bits of a report file for others than its owner.
  int OthersBits(const std::string &nativePath) const {
    // A missing file gives -1, which differs from the expected 0, so it fails the check too. The
    // mask 077 covers the group as well as others.
    struct stat st;
    if (stat(nativePath.c_str(), &st) != 0) return -1;
    return static_cast<int>(st.st_mode & 077);
  }
  // Waits for the query to end, then copies the file name out of the last event's block. Without
  // an event or a block it returns an empty string, which matches no report name, so the test
  // fails without following a null pointer.
  std::string PostedName(uint16_t code, bool single = true) {
    EXPECT_TRUE(AwaitEnd(code, single));
    auto events = EventsOf(code);
    if (events.empty() || !events.back().lParam) return std::string();
    EXPECT_EQ(events.back().status, 0);
    return reinterpret_cast<const char *>(events.back().lParam);
  }
};

TEST_F(ReportFileTest, QueriesWriteTheirReportsIntoTheInvestorFolderOwnerOnly) {
  // Clearing the money movements forces the text for an empty result. The third settlement line
  // starts with two blanks, which the written report must have lost.
  peer_.Edit([](sim::BrokerAccount &a) {
    a.moneyMoves.clear();
    a.settlementLines = {"交易结算单", "客户号 8001", "  期末权益 100000.00"};
    a.transfers.clear();
    sim::BrokerTransfer t;
    t.serial = "SN0001";
    t.bankId = "001";
    t.bankName = "工行";
    t.bankAccount = "6222020055717432";
    t.operation = "01";
    t.amount = 1000;
    t.date = "20110301";
    t.time = "10:15:00";
    t.status = "处理成功";
    t.result = "转账成功";
    a.transfers.push_back(t);
  });
  // The peer's data has changed, so the local copy is taken again before names and folders are
  // built from it.
  account_ = peer_.Account();
  // A report left by an older version, readable by others, is closed to them when rewritten.
  LoginAndClear();
  WriteNative("user/" + account_.account + "/" + account_.account + "Money.txt", "old");
  // The mode given at creation applies to new files, so starting from an existing 0644 file shows
  // that the writer closes an old report to others as well.
  chmod(ReportFile("Money.txt").c_str(), 0644);

  // Money movements without rows: only the text.
  ASSERT_EQ(tradegate::QueryMoneyHistory("20110301", "20110307"), kResultOk);
  EXPECT_EQ(PostedName(tradegate::kEventReport), ReportName("Money.txt"));
  EXPECT_EQ(ReadFileBytes(ReportFile("Money.txt")), "\r\n 查询时段内无出入金记录。");
  EXPECT_EQ(OthersBits(ReportFile("Money.txt")), 0);

  // The settlement statement: one line per row.
  FreeBlocks();
  ASSERT_EQ(tradegate::QuerySettlementInfo("20110304", 0, 1), kResultOk);
  EXPECT_EQ(PostedName(tradegate::kEventSettlementInfo), ReportName("settle.tmp"));
  EXPECT_EQ(ReadFileBytes(ReportFile("settle.tmp")), "交易结算单\r\n客户号 8001\r\n期末权益 100000.00\r\n");
  EXPECT_EQ(OthersBits(ReportFile("settle.tmp")), 0);

  // The transfer history: the heading, then the rows, the bank account masked.
  FreeBlocks();
  // The transfer history goes into the same Money.txt as the money movements, so the earlier
  // report has to be checked before this query overwrites it.
  ASSERT_EQ(tradegate::QueryBankTransferDetail(nullptr, nullptr), kResultOk);
  EXPECT_EQ(PostedName(tradegate::kEventTransferDetail), ReportName("Money.txt"));
  const std::string history = ReadFileBytes(ReportFile("Money.txt"));
  const std::string heading = tradegate::TransferHistoryHeading();
  // rfind at position 0 is a prefix test. It is an ASSERT because the substr below relies on the
  // heading being there.
  ASSERT_EQ(history.rfind(heading, 0), 0u);
  const std::string row = history.substr(heading.size());
  EXPECT_EQ(row.rfind(" " + Sp(8) + "SN0001 | " + Sp(8) + "工行 | " + Sp(4) + "************7432 | 20110301 | ", 0),
            0u)
      << row;
  // Searches the whole row, because the comparison above covers just its start.
  EXPECT_EQ(row.find("6222020055717432"), std::string::npos);

  // The login report and the others sit beside them; nothing is written into the
  // program folder.
  EXPECT_EQ(OthersBits(ReportFile(".txt")), 0);
  EXPECT_FALSE(NativeExists(Native("prog/" + account_.account + ".txt")));
  EXPECT_FALSE(NativeExists(Native("prog/" + account_.account + "Money.txt")));
}

TEST_F(ReportFileTest, TradeAndStatisticReportsNameTheirFiles) {
  LoginAndClear();
  ASSERT_EQ(tradegate::QueryTrade("20110301", "20110307", 1), kResultOk);
  EXPECT_EQ(PostedName(tradegate::kEventReport), ReportName("Trade.txt"));
  const std::string trades = ReadFileBytes(ReportFile("Trade.txt"));
  // The test sets no trades in the account, so both outcomes are accepted: the heading with rows,
  // or the text for an empty result.
  EXPECT_TRUE(trades.rfind(tradegate::TradeReportHeading(true), 0) == 0 ||
              trades == tradegate::TradeReportHeading(false));

  FreeBlocks();
  ASSERT_EQ(tradegate::QueryTradeStatistics("20110301", "20110307"), kResultOk);
  EXPECT_EQ(PostedName(tradegate::kEventReport), ReportName("Stat.txt"));
  EXPECT_EQ(ReadFileBytes(ReportFile("Stat.txt")).rfind("\r\n 手续费：  ", 0), 0u);
}

}  // namespace
