// A whole session with a host window against the simulated back office: login, contracts,
// an order, its pushed returns, a cancel and the session end, with every block given back
// to the pool; and the plug-in's log of that session: its enciphered copy deciphers to the
// plain lines, and neither holds a password.
#include "elib/CDesEnc.h"
#include "tradegate/TradeGateSession.h"
#include "tradegate/TradeGateSettings.h"
#include "tradegate/tests/TradeGateTestSupport.h"

namespace {

using namespace tgtest;
using tradegate::kResultOk;

size_t LiveBlocks() { return tradegate::Pool().Capacity() - tradegate::Pool().FreeBlocks(); }

class EndToEndTest : public BrokerTest {
 protected:
  std::vector<CNorvOrderField> OrderReturns(const std::string &ref) const {
    std::vector<CNorvOrderField> out;
    for (const TradeEvent &e : EventsOf(tradegate::kEventOrderReturn)) {
      if (!e.lParam) continue;
      const auto *o = reinterpret_cast<const CNorvOrderField *>(e.lParam);
      if (ref == o->orderRef) out.push_back(*o);
    }
    return out;
  }
  bool AwaitReturn(const std::string &ref, const std::function<bool(const CNorvOrderField &)> &match) {
    return platform::PumpUntil(
        [&] {
          for (const CNorvOrderField &o : OrderReturns(ref))
            if (match(o)) return true;
          return false;
        },
        10000);
  }
};

TEST_F(EndToEndTest, LoginContractsOrderPushesCancelAndFinalizeGiveEveryBlockBack) {
  ASSERT_TRUE(tradegate::Pool().Create());
  const size_t liveBefore = LiveBlocks();

  // As in a library freshly loaded (the close-today exchange outlives sessions).
  std::memset(tradegate::Session().closeTodayExchange, 0, sizeof(tradegate::Session().closeTodayExchange));
  ASSERT_EQ(Login(), kResultOk);
  ASSERT_TRUE(AwaitEnd(tradegate::kEventLogin, true));
  ASSERT_EQ(tradegate::QueryContract(), kResultOk);
  ASSERT_TRUE(AwaitEnd(tradegate::kEventContract));
  EXPECT_EQ(EventsOf(tradegate::kEventContract).size(), account_.contracts.size() + 1);
  char exchange[8];
  tradegate::GetExchangeID(0, exchange);
  EXPECT_STREQ(exchange, "SHFE");
  EXPECT_EQ(tradegate::ProcessCloseToday("shfe"), 1);

  // The order: accepted at once, then its returns arrive through the push thread.
  char ref[13] = {}, text[256] = {};
  const sim::BrokerContract &cu = *account_.FindContract("SHFE", "cu1105");
  const double price = cu.price;
  // One lot offered at the order's price: one fills, two work on.
  peer_.SetBook("cu1105", sim::BrokerBook{price, price - cu.tick, price, 1, 1});
  ASSERT_EQ(tradegate::OrderInsert("cu1105", "SHFE", price, 3, 1, 0, 1, ref, text), kResultOk) << text;
  ASSERT_TRUE(AwaitReturn(ref, [](const CNorvOrderField &o) { return o.tradeNo[0] != '\0'; }));
  const CNorvOrderField traded = OrderReturns(ref).back();
  EXPECT_EQ(traded.tradedVolume, 1);
  EXPECT_EQ(traded.remainingVolume, 2);
  EXPECT_EQ(traded.orderStatus, '1');

  // The cancel of what remains, with the record as the main program keeps it: the order
  // return, with the volumes of the trade return merged in.
  CNorvOrderField working{};
  for (const CNorvOrderField &o : OrderReturns(ref))
    if (o.systemOrderNo[0] && !working.orderRef[0]) working = o;
  ASSERT_STREQ(working.orderRef, ref);
  working.tradedVolume = traded.tradedVolume;
  working.remainingVolume = traded.remainingVolume;
  ASSERT_EQ(tradegate::OrderAction(&working, 0), kResultOk);
  bool cancelled = AwaitReturn(ref, [](const CNorvOrderField &o) { return o.orderStatus == '5'; });
  ASSERT_TRUE(cancelled);
  const std::vector<CNorvOrderField> returns = OrderReturns(ref);
  EXPECT_EQ(returns.back().orderStatus, '5');
  EXPECT_EQ(returns.back().remainingVolume, 2);
  // The main program's view never went backwards.
  for (size_t i = 1; i < returns.size(); ++i) EXPECT_LE(returns[i].remainingVolume, returns[i - 1].remainingVolume);

  // The host gives every block back, and the session ends.
  FreeBlocks();
  tradegate::TradeFinalize();
  platform::PumpUntilIdle();
  FreeBlocks();
  EXPECT_EQ(LiveBlocks(), liveBefore);
  EXPECT_EQ(tradegate::Session().workerTid.load(), 0);
  EXPECT_EQ(tradegate::Session().pushTid.load(), 0);

  // The log of the session: each plain line has its three enciphered records (stamp,
  // text, CR LF), and no line holds the password or a request.
  const std::string base = InvestorFolder() + "tradelog/" + account_.tradingDate + "tradeodr";
  const std::string plain = ReadFileBytes(base + ".txt");
  const std::string dat = ReadFileBytes(base + ".dat");
  std::vector<std::string> lines;
  for (size_t at = 0; at < plain.size();) {
    size_t end = plain.find("\r\n<", at);
    end = end == std::string::npos ? plain.size() : end + 2;
    lines.push_back(plain.substr(at, end - at));
    at = end;
  }
  CDesEnc cipher(tradegate::kDefaultLogKey);
  std::vector<std::string> records;
  for (size_t at = 0; at < dat.size();) {
    std::vector<char> out(dat.size() + 1);
    uint32_t length = 0;
    const size_t used = cipher.DecryptRecord(dat.data() + at, dat.size() - at, out.data(), out.size(), &length);
    ASSERT_GT(used, 0u);
    records.emplace_back(out.data(), length);
    at += used;
  }
  ASSERT_GE(lines.size(), 4u);  // the login reply and the pushes of the order
  ASSERT_EQ(records.size(), 3 * lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string &stamp = records[3 * i];
    ASSERT_EQ(stamp.size(), 26u);
    EXPECT_EQ(stamp.substr(0, 3), "<20");
    const size_t stampEnd = lines[i].find("> ") + 2;
    EXPECT_EQ(records[3 * i + 1], lines[i].substr(stampEnd, lines[i].size() - stampEnd - 2)) << i;
    EXPECT_EQ(records[3 * i + 2], "\r\n");
  }
  EXPECT_NE(plain.find("|16005|"), std::string::npos);  // the trade return was logged as received
  EXPECT_EQ(plain.find("|" + account_.password + "|"), std::string::npos);
  EXPECT_EQ(plain.find("R|" + std::string(kStationCode)), std::string::npos);
  for (const std::string &r : records) EXPECT_EQ(r.find("|" + account_.password + "|"), std::string::npos);
}

}  // namespace
