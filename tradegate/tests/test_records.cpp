// Records that cross the plug-in boundary: byte layouts against hand-made byte fixtures,
// the reply field rule, and the translation of the broker's codes.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tradegate/BrokerReply.h"
#include "tradegate/RecordParsers.h"
#include "tradegate/tests/TradeGateTestSupport.h"

namespace {

using namespace tradegate;
using tgtest::ReplyText;

// An expected record built byte by byte.
struct Bytes {
  // Starts from zeros, so a byte that a test does not set is still compared and must be 0 in the
  // filled record: text tails, padding, fields without a value.
  explicit Bytes(size_t n) : data(n, 0) {}
  Bytes &Text(size_t at, const std::string &s) {
    std::memcpy(&data[at], s.data(), s.size());
    return *this;
  }
  Bytes &Char(size_t at, char c) {
    data[at] = static_cast<unsigned char>(c);
    return *this;
  }
  // Low byte first, as a little-endian machine stores it. The cast to unsigned makes the shift
  // well defined for negatives: -5 becomes FB FF FF FF.
  Bytes &Int(size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) data[at + i] = static_cast<unsigned char>(static_cast<uint32_t>(v) >> (8 * i));
    return *this;
  }
  Bytes &Double(size_t at, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i) data[at + i] = static_cast<unsigned char>(bits >> (8 * i));
    return *this;
  }
  std::vector<unsigned char> data;
};

// Takes sizeof(T) bytes, padding included, so a comparison with Bytes checks the record's size as
// well as its offsets and fails if a fill leaves padding uncleared.
template <typename T>
std::vector<unsigned char> BytesOf(const T &record) {
  const auto *p = reinterpret_cast<const unsigned char *>(&record);
  return std::vector<unsigned char>(p, p + sizeof(T));
}

// The codes are translated on the way: hedge field 16 holds '0' and byte 103 becomes '1', and the
// letter 'a' of field 10 gives '3' in bytes 125 and 126. The price type '2' in byte 127 has no
// field of its own; it follows from the price in field 19 not being zero.
TEST(RecordLayoutTest, OrderFromAnInsertAnswer) {
  const std::string text =
      ReplyText({{4, "Y"},         {5, "2001"},     {6, "SHFE"},     {8, "cu1105"},   {10, "a"},
             {11, "已报入"},   {12, "1"},       {14, "0"},       {16, "0"},       {18, "3"},
             {19, "61250.5"},  {20, "0"},       {22, "3"},       {26, "09:30:01"}, {30, "09:30:02"},
             {32, "BT01"},     {34, "77"}});
  CNorvOrderField order;
  ASSERT_TRUE(FillOrder(BrokerReply(text), OrderSource::InsertAnswer, &order));
  Bytes expected(200);
  expected.Text(0, "SHFE").Text(8, "cu1105").Text(16, "BT01").Text(24, "已报入").Text(88, "2001");
  expected.Char(101, '1').Char(102, '0').Char(103, '1').Char(125, '3').Char(126, '3').Char(127, '2');
  expected.Double(128, 61250.5).Int(136, 3).Int(140, 0).Int(144, 3).Int(152, 77);
  expected.Text(156, "09:30:01").Text(165, "09:30:02");
  EXPECT_EQ(BytesOf(order), expected.data);
}

// The push numbers its fields differently from the insert answer, with the contract in 14 instead
// of 8, so the source argument selects the field map while the record layout stays the same.
TEST(RecordLayoutTest, OrderFromATradePushHasNoPriceTypeAndNoOrderVolume) {
  const std::string text = ReplyText({{4, "16005"},
                                  {9, "DCE"},
                                  {11, "2002"},
                                  {12, "f"},
                                  {13, "部分成交"},
                                  {14, "m1109"},
                                  {16, "0"},
                                  {18, "3"},
                                  {19, "平今"},
                                  {20, "1"},
                                  {22, "2"},
                                  {23, "1"},
                                  {24, "3050"},
                                  {28, "SYS123"},
                                  {29, "T9001"},
                                  {31, "10:01:02"},
                                  {32, "BT"},
                                  {37, "-5"}});
  CNorvOrderField order;
  ASSERT_TRUE(FillOrder(BrokerReply(text), OrderSource::TradePush, &order));
  Bytes expected(200);
  expected.Text(0, "DCE").Text(8, "m1109").Text(16, "BT").Text(24, "部分成交").Text(88, "2002");
  // Broker open/close '3' is none of the known ones; the following "平今" makes it close today.
  expected.Char(101, '0').Char(102, '3').Char(103, '3').Text(104, "SYS123");
  // 'f' is cancel submitted; with 2 traded the order status becomes part traded.
  expected.Char(125, '1').Char(126, '1').Char(127, 0);
  // The order volume at 136 stays 0 while 2 are traded at 140, so code that takes a push record
  // must not subtract one from the other.
  expected.Double(128, 3050).Int(136, 0).Int(140, 2).Int(144, 1).Int(152, -5);
  expected.Text(156, "10:01:02").Text(174, "T9001");
  EXPECT_EQ(BytesOf(order), expected.data);
}

TEST(RecordLayoutTest, OrderQueryRowsUseTheLaterStatusTextAndNeedContractAndVolume) {
  std::map<int, std::string> f{{6, "2003"}, {7, "SR109"}, {9, "f"},   {10, "old"}, {11, "1"}, {13, "1"},
                               {15, "1"},   {17, "4"},    {18, "0"},  {19, "0"},  {21, "4"}, {22, "S1"},
                               {25, "09:00:00"}, {29, "09:00:05"}, {31, "B"}, {33, "撤单中"}, {36, "12"}, {4, "CZCE"}};
  CNorvOrderField order;
  ASSERT_TRUE(FillOrder(BrokerReply(ReplyText(f)), OrderSource::QueryRow, &order));
  EXPECT_STREQ(order.statusText, "撤单中");
  EXPECT_EQ(order.submitStatus, '1');
  EXPECT_EQ(order.orderStatus, '3');  // cancel submitted, nothing traded
  EXPECT_EQ(order.priceType, '1');    // price 0: at any price
  EXPECT_EQ(order.hedge, '3');
  EXPECT_EQ(order.brokerOrderNumber, 12);

  auto noContract = f;
  noContract[7] = "";
  EXPECT_FALSE(FillOrder(BrokerReply(ReplyText(noContract)), OrderSource::QueryRow, &order));
  auto noVolume = f;
  noVolume[17] = "0";
  EXPECT_FALSE(FillOrder(BrokerReply(ReplyText(noVolume)), OrderSource::QueryRow, &order));
  // An empty field 33 leaves the text of field 10.
  f[33] = "  ";
  // Two blanks are trimmed to nothing and count as empty. The record is reused from the calls
  // above, and the text that field 33 gave the first fill must not survive in it.
  ASSERT_TRUE(FillOrder(BrokerReply(ReplyText(f)), OrderSource::QueryRow, &order));
  EXPECT_STREQ(order.statusText, "old");
}

// The codes 1, 1 and 0 of fields 9, 11 and 13 come out as '1' in bytes 42, 64 and 65, because the
// broker's hedge '0' is translated to '1'. Fields 19 and 20 are stored in the opposite order, at
// 43 and 21.
TEST(RecordLayoutTest, TradeRow) {
  std::map<int, std::string> f{{6, "2001"},  {7, "cu1105"}, {9, "1"},        {11, "1"},
                               {13, "0"},    {15, "2"},     {16, "61300"},   {19, "SYS9"},
                               {20, "T77"},  {22, "09:31:00"}};
  CNorvTradeField trade;
  ASSERT_TRUE(FillTrade(BrokerReply(ReplyText(f)), &trade));
  Bytes expected(96);
  expected.Text(0, "cu1105").Text(8, "2001").Text(21, "T77").Char(42, '1').Text(43, "SYS9");
  expected.Char(64, '1').Char(65, '1').Double(72, 61300).Int(80, 2).Text(84, "09:31:00");
  EXPECT_EQ(BytesOf(trade), expected.data);
  f[15] = "0";
  EXPECT_FALSE(FillTrade(BrokerReply(ReplyText(f)), &trade));
  f[15] = "2";
  f[7] = "";
  EXPECT_FALSE(FillTrade(BrokerReply(ReplyText(f)), &trade));
}

// One row holds both sides of a contract, the long volume in field 8 and the short volume in field
// 10, and the caller asks for one side at a time. Long is 0 here, so '2' is refused, and '3' is
// filled with 3. The prices change places: field 24 goes to byte 16, field 23 to byte 24.
TEST(RecordLayoutTest, PositionRowGivesOneRecordPerSideWithAVolume) {
  std::map<int, std::string> f{{6, "ru1109"}, {7, "1"}, {8, "0"}, {10, "3"}, {23, "30000.5"}, {24, "29950"}};
  CNorvPositionField side;
  EXPECT_FALSE(FillPositionSide(BrokerReply(ReplyText(f)), '2', &side));
  ASSERT_TRUE(FillPositionSide(BrokerReply(ReplyText(f)), '3', &side));
  Bytes expected(32);
  expected.Text(0, "ru1109").Char(8, '3').Char(9, '3').Int(12, 3).Double(16, 29950).Double(24, 30000.5);
  EXPECT_EQ(BytesOf(side), expected.data);
}

// The 1 at byte 48 comes from no field of the row: the fill sets it itself.
TEST(RecordLayoutTest, ContractRow) {
  std::map<int, std::string> f{{4, "SHFE"}, {6, "au1106"}, {7, "黄金1106"}, {8, "1000"}, {16, "0.01"}};
  CNorvContractField contract;
  ASSERT_TRUE(FillContract(BrokerReply(ReplyText(f)), &contract));
  Bytes expected(56);
  expected.Text(0, "au1106").Text(8, "SHFE").Text(16, "黄金1106").Int(32, 1000).Double(40, 0.01).Int(48, 1);
  EXPECT_EQ(BytesOf(contract), expected.data);
}

TEST(RecordLayoutTest, BankRowAndTheSummaryRow) {
  std::map<int, std::string> f{{5, "YH1"}, {6, "银行一"}, {7, "9001020200112233445"}};
  CNorvTransferBankField bank;
  ASSERT_TRUE(FillBank(BrokerReply(ReplyText(f)), &bank));
  Bytes expected(89);
  expected.Text(0, "YH1").Text(9, "银行一").Text(57, "9001020200112233445");
  EXPECT_EQ(BytesOf(bank), expected.data);
  // A long account is cut to 30 characters, so its text ends by byte 87 and a flag that
  // the main program sets in byte 88 never runs into it.
  f[7] = std::string(40, '9');
  ASSERT_TRUE(FillBank(BrokerReply(ReplyText(f)), &bank));
  EXPECT_EQ(std::string(bank.bankAccount), std::string(30, '9'));
  // The text starts at byte 57, so 30 characters put its terminator into byte 87. With one
  // character more, the flag would take the terminator's place and strlen would run past the
  // record.
  bank.hostFlag = 1;
  EXPECT_EQ(std::strlen(bank.bankAccount), 30u);
  // The summary row is known by the text in its bank code field and is refused, so that it does
  // not appear as a bank.
  f[5] = "合计";
  EXPECT_FALSE(FillBank(BrokerReply(ReplyText(f)), &bank));
}

// A call returns the start of the next field even when the text was cut; otherwise the "hij" left
// over from the second field would be read as the third.
TEST(ReplyFieldTest, NextFieldCutsToTheWidthThenTrims) {
  char dest[8];
  const char *text = "  ab  |abcdefghij|  x|示例期货商|";
  const char *p = NextField(text, dest, sizeof(dest));
  EXPECT_STREQ(dest, "ab");
  p = NextField(p, dest, sizeof(dest));
  EXPECT_STREQ(dest, "abcdefg");
  p = NextField(p, dest, 4);  // "  x" is kept whole (3 bytes), then trimmed
  EXPECT_STREQ(dest, "x");
  p = NextField(p, dest, sizeof(dest));  // 7 bytes would cut the fourth character in half
  EXPECT_STREQ(dest, "示例期");
  p = NextField(p, dest, sizeof(dest));
  EXPECT_STREQ(dest, "");
  EXPECT_EQ(*p, '\0');
  char narrow[4];
  NextField("      abc", narrow, sizeof(narrow));  // three blanks kept, then trimmed away
  EXPECT_STREQ(narrow, "");
}

// Fields count from 1, and the closing bar opens no eighth field. Success is read from field 4.
// Blanks around a number are dropped, text that is no number gives 0, and a missing field gives an
// empty string.
TEST(ReplyFieldTest, FieldsByNumber) {
  BrokerReply r("A|ST||Y| 12 |x|-3.5|");
  EXPECT_EQ(r.FieldCount(), 7u);
  EXPECT_TRUE(r.Succeeded());
  EXPECT_EQ(r.Int(5), 12);
  EXPECT_EQ(r.Double(7), -3.5);
  EXPECT_EQ(r.Int(6), 0);
  EXPECT_EQ(r.Text(3), "");
  EXPECT_EQ(r.Text(99), "");
  EXPECT_EQ(r.FirstChar(6), 'x');
  EXPECT_FALSE(BrokerReply("A|ST|6011|N|1002|x|").Succeeded());
  EXPECT_EQ(BrokerReply("|||nan|").Double(4), 0.0);
}

TEST(TranslationTest, OneCharacterCodes) {
  EXPECT_EQ(TranslateDirection('0'), '0');
  EXPECT_EQ(TranslateDirection('1'), '1');
  EXPECT_EQ(TranslateDirection('x'), '1');
  EXPECT_EQ(TranslateHedge('0'), '1');
  EXPECT_EQ(TranslateHedge('1'), '3');
  EXPECT_EQ(PriceTypeOf(0.0), '1');
  EXPECT_EQ(PriceTypeOf(0.01), '2');
  struct OpenClose {
    char broker;
    const char *next;
    char result;
  };
  // The broker's '0', '1' and '2' decide alone, whatever the text says. For the other codes the
  // text decides and must match as a whole: with '5', "平今" gives '3' but "平今仓" falls to the
  // default '2'.
  for (const OpenClose &c : {OpenClose{'0', "平今", '0'}, OpenClose{'1', "", '1'}, OpenClose{'2', "开仓", '3'},
                             OpenClose{'5', "开仓", '0'}, OpenClose{'5', "平仓", '1'}, OpenClose{'5', "平今", '3'},
                             OpenClose{'5', "平今仓", '2'}, OpenClose{'\0', "", '2'}, OpenClose{'9', "x", '2'}})
    EXPECT_EQ(TranslateOpenClose(c.broker, c.next), c.result) << c.broker << " " << c.next;
}

TEST(TranslationTest, OrderStateLetters) {
  struct Letter {
    char letter;
    char submit;
    char status;
  };
  const Letter table[] = {{'a', '3', '3'}, {'b', '3', '5'}, {'d', '3', '5'}, {'m', '3', '5'}, {'q', '3', '5'},
                          {'c', '3', '0'}, {'f', '1', '3'}, {'n', '0', '3'}, {'s', '0', '3'}, {'p', '3', '1'},
                          {'z', 'k', 'a'}, {'\0', 'k', 'a'}};
  // Both values start as 'k', which no translation yields, so an untouched one shows. An unknown
  // letter leaves the submit status alone but sets the order status to 'a'.
  for (const Letter &l : table) {
    char submit = 'k', status = 'k';
    ApplyOrderStateLetter(l.letter, &submit, &status);
    EXPECT_EQ(submit, l.submit) << l.letter;
    EXPECT_EQ(status, l.status) << l.letter;
  }
  // The adjustment applies to submit status '1': 0 traded gives '3' and 1 traded gives '1'. With
  // submit status '3' the order status keeps its '0', although nothing is traded.
  char status = '5';
  AdjustCancelSubmitted('1', 0, &status);
  EXPECT_EQ(status, '3');
  AdjustCancelSubmitted('1', 1, &status);
  EXPECT_EQ(status, '1');
  status = '0';
  AdjustCancelSubmitted('3', 0, &status);
  EXPECT_EQ(status, '0');
}

}  // namespace
