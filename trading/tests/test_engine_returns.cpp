// Order and trade returns (codes 21 and 22) and the list queries fed to the handler
// directly, with the small plug-in bound and a counting TraderDllFree: the R/S rules, stale
// and late returns, market orders, the acceptance tick, insert times, fills queried and
// pushed once, code 6's advice, masked bank accounts, the queue dropped at TradeFinalize,
// and random events.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "frame/FrameServices.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/tests/ScratchFolder.h"
#include "trading/tests/EngineTestSupport.h"

namespace {

using namespace enginetest;

class HandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.Make("norvon-handler"));
    for (const char *d : {"prog", "user", "user/8001", "user/8001/tradelog"}) mkdir((scratch_.root + "/" + d).c_str(), 0777);
    ASSERT_EQ(chdir((scratch_.root + "/prog").c_str()), 0);
    platform::FlushProfileCache();
    platform::MessageBoxScript::Clear();
    ASSERT_EQ(BindTradePlugin(nullptr, "GateFull.dll"), 1);
    TradeGate.slot[7] = reinterpret_cast<FARPROC>(&BlockCounter::Free);
    BlockCounter::real = nullptr;
    BlockCounter::freed.clear();
    engine_ = std::make_unique<TTradingEngine>(nullptr);
    engine_->SetPanel(&panel_);
    panel_.engine = engine_.get();
    panel_.page = 12;
  }
  void TearDown() override {
    engine_.reset();
    TradeGate.Clear();
    PositionList().RemoveAll();
    TradableContracts().Free();
    scratch_.Remove();
    platform::FlushProfileCache();
  }
  static CNorvOrderField Order(const char *ref, char status, int volume, int traded, int left = 0) {
    CNorvOrderField o;
    std::memset(&o, 0, sizeof o);
    std::strcpy(o.exchange, "DCE");
    std::strcpy(o.contract, "m2605");
    std::strcpy(o.orderRef, ref);
    o.direction = '0';
    o.openClose = '0';
    o.hedge = '1';
    o.orderStatus = status;
    o.submitStatus = '3';
    o.priceType = '2';
    o.price = 3000;
    o.volume = volume;
    o.tradedVolume = traded;
    o.remainingVolume = left;
    std::strcpy(o.insertTime, "09:00:01");
    return o;
  }
  // A trade return: total volume 0, this fill's volume, what the order has left.
  static CNorvOrderField Fill(const char *ref, int volume, int left, const char *number, double price = 3000) {
    CNorvOrderField o = Order(ref, left == 0 ? '0' : '1', 0, volume, left);
    std::strcpy(o.tradeNo, number);
    o.price = price;
    return o;
  }
  // Hands a record to the handler as a block, which must come back exactly once.
  void Feed(int code, void *block, int status = 0) {
    const size_t before = BlockCounter::freed.size();
    engine_->OnTradeEvent(MAKEWPARAM(code, status), reinterpret_cast<LPARAM>(block));
    if (block) {
      int times = 0;
      for (size_t i = before; i < BlockCounter::freed.size(); ++i) times += BlockCounter::freed[i] == block ? 1 : 0;
      EXPECT_EQ(times, 1) << "code " << code;
    }
  }
  void Return(CNorvOrderField o) { Feed(21, &o); }
  const CNorvOrderField &Stored(int i) { return engine_->Arrays().orders.GetItems()[i]; }

  ScratchFolder scratch_;
  TestPanel panel_;
  std::unique_ptr<TTradingEngine> engine_;
};

TEST_F(HandlerTest, TradeReturnsByTheRSRules) {
  Return(Order("11", '3', 5, 0));
  ASSERT_EQ(engine_->Arrays().orders.GetSize(), 1);
  // In order: R = 5, S = 2 + 3.
  Return(Fill("11", 2, 3, "T1"));
  EXPECT_EQ(Stored(0).tradedVolume, 2);
  EXPECT_EQ(Stored(0).orderStatus, '1');
  // Out of order: the later fill (1 left) before the earlier (2 left).
  Return(Fill("11", 1, 1, "T3"));  // R = 3 > S = 2: traded = 5 - 1
  EXPECT_EQ(Stored(0).tradedVolume, 4);
  Return(Fill("11", 1, 2, "T2"));  // R = 1 < S = 3: stale, the order keeps its figures
  EXPECT_EQ(Stored(0).tradedVolume, 4);
  EXPECT_EQ(Stored(0).orderStatus, '1');
  EXPECT_EQ(engine_->Arrays().trades.GetSize(), 3);  // every fill is a trade
  // The same fill pushed twice is recorded once.
  Return(Fill("11", 1, 0, "T4"));
  Return(Fill("11", 1, 0, "T4"));
  EXPECT_EQ(engine_->Arrays().trades.GetSize(), 4);
  EXPECT_EQ(Stored(0).tradedVolume, 5);
  EXPECT_EQ(Stored(0).orderStatus, '0');
}

TEST_F(HandlerTest, StaleAndLateOrderReturnsNeverUndoTheStoredState) {
  Return(Order("21", '3', 4, 0));
  CNorvOrderField partly = Order("21", '1', 4, 2);
  Return(partly);
  Return(Order("21", '3', 4, 1));  // smaller traded volume: stale
  EXPECT_EQ(Stored(0).tradedVolume, 2);
  EXPECT_EQ(Stored(0).orderStatus, '1');
  Return(Order("21", '5', 4, 0));  // cancelled: the return reports the rest, nothing traded
  EXPECT_EQ(Stored(0).orderStatus, '5');
  EXPECT_EQ(Stored(0).tradedVolume, 2);
  Return(Order("21", '3', 4, 2));  // a late working return
  EXPECT_EQ(Stored(0).orderStatus, '5');
}

TEST_F(HandlerTest, NewOrdersMarketPriceAcceptanceTickAndInsertTimes) {
  SYSTEMTIME t{};
  t.wYear = 2026;
  t.wMonth = 12;
  t.wDay = 15;
  t.wHour = 10;
  platform::UseTestClock(0, t);
  CNorvOrderField market = Order("31", '3', 1, 0);
  market.submitStatus = '0';
  market.price = 0;
  market.priceType = '2';
  std::memset(market.insertTime, 0, sizeof market.insertTime);
  Return(market);
  ASSERT_EQ(engine_->Arrays().orders.GetSize(), 1);
  EXPECT_EQ(Stored(0).priceType, '1');
  EXPECT_EQ(Stored(0).hostValue, 1);  // a send at tick 0 is stored as 1
  EXPECT_STREQ(Stored(0).insertTime, "10:00:00");
  Return(Order("31", '3', 1, 0));
  EXPECT_EQ(Stored(0).hostValue, 0);  // every later return clears it
  platform::UseRealClock();
}

TEST_F(HandlerTest, PendingNumbersNeverTakeReturns) {
  CNorvOrderField pending = Order("10000001", 'p', 2, 0);
  engine_->Arrays().orders.Add(pending);
  Return(Order("10000001", '3', 1, 0));
  ASSERT_EQ(engine_->Arrays().orders.GetSize(), 2);
  EXPECT_EQ(Stored(0).orderStatus, 'p');
  EXPECT_EQ(Stored(0).volume, 2);
}

TEST_F(HandlerTest, QueriedTradeAlreadyPushedIsNotCountedTwice) {
  panel_.page = 14;
  Return(Fill("41", 2, 0, "900000000001"));
  ASSERT_EQ(engine_->Arrays().trades.GetSize(), 1);
  CNorvTradeField row;
  std::memset(&row, 0, sizeof row);
  std::strcpy(row.contract, "m2605");
  std::strcpy(row.orderRef, "41");
  std::strcpy(row.tradeNo, "900000000001");
  row.direction = '0';
  row.openClose = '0';
  row.hedge = '1';
  row.volume = 2;
  row.price = 3000;
  Feed(12, &row);
  std::strcpy(row.tradeNo, "900000000002");
  Feed(12, &row);
  Feed(12, nullptr);
  EXPECT_EQ(engine_->Arrays().trades.GetSize(), 2);
}

TEST_F(HandlerTest, InsertErrorAdviceOnlyForTheFivePhrases) {
  struct Case {
    const char *text;
    bool advice;
  };
  const Case cases[] = {{"平仓手数超过可平今数量Server message: 3001", true},
                        {"过平仓", true},
                        {"资金不足Server message: x", false},
                        {"大于可平仓数量", true}};
  for (const Case &c : cases) {
    platform::MessageBoxScript::Clear();
    char block[576] = {};
    std::strcpy(block, c.text);
    Feed(6, block, 4);
    auto boxes = platform::MessageBoxScript::Records();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.find("Server message:"), std::string::npos);
    EXPECT_EQ(boxes[0].text.find("解决方法") != std::string::npos, c.advice) << c.text;
  }
}

TEST_F(HandlerTest, BankAccountsAreMasked) {
  panel_.page = 5;
  const char *accounts[] = {"1234", "62221234", ""};
  for (const char *account : accounts) {
    CNorvTransferBankField bank;
    std::memset(&bank, 0, sizeof bank);
    std::strcpy(bank.bankId, "1");
    std::strcpy(bank.bankName, "工行");
    std::strcpy(bank.bankAccount, account);
    Feed(23, &bank);
  }
  ASSERT_EQ(panel_.banks.size(), 3u);
  EXPECT_EQ(panel_.banks[0], "工行 1234");
  EXPECT_EQ(panel_.banks[1], "工行 ****1234");
  EXPECT_EQ(panel_.banks[2], "工行 ");
}

TEST_F(HandlerTest, AccountAndBankServiceEvents) {
  // Code 10: the funds after the file name, into the simple panel's status label.
  char report[576] = {};
  std::strcpy(report, "..\\elsewhere\\r.txt");
  const double funds[2] = {1234.5, 88};
  std::memcpy(report + std::strlen(report) + 1, funds, sizeof funds);
  panel_.texts["Label1005"] = "可开: 5  资金: 1.00";
  Feed(10, report);
  EXPECT_EQ(panel_.texts["Label1005"], "可开: 5  资金: 1234.50");
  EXPECT_EQ(panel_.texts["PanelBank2"], "88.00");
  EXPECT_EQ(panel_.texts["XPMemo3"], "");  // a file outside the investor folder is not read
  EXPECT_EQ(panel_.colours["Label22"], 1);

  // Code 15 on the simple panel: close-today of the contract in front.
  panel_.texts["ComboBox1001"] = "M2605";
  panel_.items["ComboBox1002"] = 1;
  MaxVolumeBlock max{};
  std::strcpy(max.contract, "m2605");
  max.openClose = '3';
  max.hedge = '1';
  max.maxVolume = 7;
  Feed(15, &max);
  EXPECT_EQ(panel_.texts["Label1005"], "可平今: 7");
  max.openClose = '0';
  max.maxVolume = 9;
  Feed(15, &max);  // another open/close than the panel's: nothing changes
  EXPECT_EQ(panel_.texts["Label1005"], "可平今: 7");

  // Code 14, plain number on success.
  platform::MessageBoxScript::Clear();
  engine_->OnTradeEvent(MAKEWPARAM(14, 0), 1);
  char refused[576] = "原密码错误";
  Feed(14, refused, 4);
  auto boxes = platform::MessageBoxScript::Records();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, "修改密码成功");
  EXPECT_EQ(boxes[0].text, "修改资金密码成功，下次请使用新密码。");
  EXPECT_EQ(boxes[1].caption, "修改密码失败");
  EXPECT_EQ(boxes[1].text, "原密码错误");

  // Codes 26/27 and 24.
  Feed(27, nullptr, 0);
  EXPECT_EQ(panel_.texts["LabelBankNotice"], "转帐（期货转银行）成功。");
  EXPECT_EQ(panel_.texts["PanelBank3"], "待查");
  BankBalanceBlock balance{};
  balance.balance = 500.25;
  panel_.transferLimit = 2000;
  Feed(24, &balance);
  EXPECT_EQ(panel_.texts["PanelBank3"], "500.25");
  EXPECT_EQ(panel_.texts["LabelBankNotice"], "交易期间，出金下限为2000元。");
}

TEST_F(HandlerTest, MarginCentreAddressIsEncodedAndOnlyOpened) {
  std::vector<std::string> opened;
  FrameServices services;
  services.openUrl = [&](const std::string &url) {
    opened.push_back(url);
    return true;
  };
  SetFrameServices(services);
  char block[576] = {};
  std::strcpy(block, "0001");
  std::strcpy(block + 11, "u 1&x");
  const int32_t key = 42;
  std::memcpy(block + 24, &key, 4);
  std::strcpy(block + 28, "p@ss/=");
  Feed(35, block);
  SetFrameServices(FrameServices{});
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0],
            "https://investorservice.cfmmc.com/loginByKey.do?companyID=0001&userid=u%201%26x&keyid=42&passwd=p%40ss%2F%3D");
}

TEST_F(HandlerTest, NoPluginNoHandlingAndRandomEventsGiveEveryBlockBack) {
  std::mt19937 rng(11);
  for (int round = 0; round < 400; ++round) {
    char block[576];
    for (char &c : block) c = static_cast<char>(rng());  // no NUL anywhere, NaN prices, huge counts
    if (round % 3 == 0) std::memset(block, 0xFF, sizeof block);
    const uint16_t code = static_cast<uint16_t>(rng() % 45);
    const uint16_t status = rng() % 2 ? 4 : 0;
    if (code == 2 || code == 3 || code == 30 || (code == 14 && status == 0)) continue;  // plain numbers
    panel_.page = static_cast<int>(rng() % 22);
    platform::MessageBoxScript::QueueAnswer(IDOK);
    Feed(code, rng() % 5 == 0 ? nullptr : block, status);
  }
  // Without the plug-in nothing is handled or given back.
  TradeGate.Clear();
  BlockCounter::freed.clear();
  char block[576] = {};
  engine_->OnTradeEvent(MAKEWPARAM(21, 0), reinterpret_cast<LPARAM>(block));
  EXPECT_TRUE(BlockCounter::freed.empty());
}


// A list query that fails on the trading pages: the list's status line says so in red; a
// message box (and the order panel's focus) only when the trader is not on that list's page.
TEST_F(HandlerTest, ListQueryFailuresBoxOnlyAwayFromTheirPage) {
  struct Case {
    int code;
    int page;
    const char *text;  // the broker's text, null for none
    int status;        // the page status line written
    bool box;
    const char *shown;
  } cases[] = {
      {13, 12, nullptr, 0, true, "查询当日委托失败，系统内存不足。"},
      {13, 13, "查询过于频繁", 0, false, "查询过于频繁"},
      {12, 15, nullptr, 1, true, "查询当日成交失败，系统内存不足。"},
      {12, 14, nullptr, 1, false, "查询当日成交失败，系统内存不足。"},
      {11, 12, "柜台忙", 2, true, "柜台忙"},
      {11, 15, nullptr, 2, false, "查询持仓失败，系统内存不足。  "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code << " page " << c.page);
    platform::MessageBoxScript::Clear();
    panel_.pageStatus.clear();
    panel_.page = c.page;
    panel_.refreshMark = 1;
    panel_.orderPanelFocus = 0;
    char block[576] = {};
    if (c.text != nullptr) std::strcpy(block, c.text);
    Feed(c.code, c.text != nullptr ? block : nullptr, 4);
    EXPECT_EQ(panel_.pageStatus[c.status], c.shown);
    EXPECT_TRUE(panel_.pageStatusRed[c.status]);
    EXPECT_EQ(panel_.refreshMark, 0);
    EXPECT_EQ(panel_.page, c.page) << "the session stays";
    const auto boxes = platform::MessageBoxScript::Records();
    ASSERT_EQ(boxes.size(), c.box ? 1u : 0u);
    EXPECT_EQ(panel_.orderPanelFocus, c.box ? 1 : 0);
    if (c.box) {
      EXPECT_EQ(boxes[0].caption, "提示");
      EXPECT_EQ(boxes[0].text, c.shown);
    }
  }
}


// A pushed fill's open/close as the trades keep it: close-today stays only on an exchange
// that takes close-today orders; forced closes and close-yesterday count as closes.
TEST_F(HandlerTest, PushedFillsCloseTodayOnlyWhereTheExchangeTakesIt) {
  auto *block = new CContractInfo[2]{};
  std::strcpy(block[0].contract, "cu2601");
  std::strcpy(block[0].exchange, "SHFE");  // takes close-today orders
  block[0].multiplier = 5;
  block[0].priceTick = 10;
  std::strcpy(block[1].contract, "m2605");
  std::strcpy(block[1].exchange, "DCE");
  block[1].multiplier = 10;
  block[1].priceTick = 1;
  TradableContracts().Take(block, 2);
  struct Case {
    const char *contract;
    char given, kept;
  } cases[] = {
      {"cu2601", '3', '3'}, {"m2605", '3', '1'}, {"cu2601", '2', '1'},
      {"m2605", '4', '1'},  {"m2605", '1', '1'}, {"cu2601", '0', '0'},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.contract << " " << c.given);
    char ref[8], number[8];
    std::snprintf(ref, sizeof ref, "%d", 500 + n);
    std::snprintf(number, sizeof number, "N%d", n);
    CNorvOrderField fill = Fill(ref, 1, 0, number);
    std::strcpy(fill.contract, c.contract);
    fill.direction = '1';
    fill.openClose = c.given;
    Return(fill);
    ++n;
    ASSERT_EQ(engine_->Arrays().trades.GetSize(), n);
    bool found = false;
    for (int i = 0; i < n; ++i) {
      const Trade_Lite &t = engine_->Arrays().trades.GetItems()[i];
      if (std::strcmp(t.tradeNo, number) != 0) continue;
      found = true;
      EXPECT_EQ(t.openClose, c.kept);
    }
    EXPECT_TRUE(found);
  }
}

}  // namespace
