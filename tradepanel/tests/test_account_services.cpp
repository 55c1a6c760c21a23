// The queries page and the bank page, logged in at the broker peer through the real
// plug-in: the tabs' default dates, what each "查询" sends (read back from the peer's request
// log), the pacing and the refusals, the password change, the printed memo, and the bank
// page's notices, refusals and requests.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "datacore/TDataIO.h"
#include "datacore/TUtilData.h"
#include "forms/TPrinter.h"
#include "platform/Clock.h"
#include "platform/DrawnTexts.h"
#include "platform/Gbk.h"
#include "platform/Printer.h"
#include "platform/tests/ScratchFolder.h"
#include "sim/MarketFixtures.h"
#include "tradepanel/AccountQueries.h"
#include "tradepanel/BankTransfer.h"
#include "tradepanel/tests/PanelTestSupport.h"

using namespace paneltest;

namespace {

TEST(AccountQueryRules, DatesAndWrapping) {
  struct DayCase {
    const char *day;
    int back;
    const char *out;
  };
  for (const DayCase &c : {DayCase{"20110303", 6, "20110225"}, DayCase{"20110303", 30, "20110201"},
                           DayCase{"20120301", 1, "20120229"}, DayCase{"20110101", 6, "20101226"},
                           DayCase{"20110307", 0, "20110307"}, DayCase{"", 6, ""}, DayCase{"2011", 6, "2011"},
                           DayCase{"20111340", 6, "20111340"}})
    EXPECT_EQ(accountqueries::DaysBefore(c.day, c.back), c.out) << c.day << " " << c.back;

  // Every character 10 units wide: pieces of at most 3 characters, GBK pairs kept whole.
  auto measure = [](const std::string &s) {
    int n = 0;
    for (size_t i = 0; i < s.size(); ++i, ++n)
      if (static_cast<unsigned char>(s[i]) >= 0x81) ++i;
    return n * 10;
  };
  using Pieces = std::vector<std::string>;
  EXPECT_EQ(accountqueries::WrapText("abcdefg", 30, measure), (Pieces{"abc", "def", "g"}));
  EXPECT_EQ(accountqueries::WrapText("合约成交", 30, measure), (Pieces{"合约成", "交"}));
  EXPECT_EQ(accountqueries::WrapText("", 30, measure), (Pieces{""}));
  EXPECT_EQ(accountqueries::WrapText("ab", 5, measure), (Pieces{"a", "b"}));
}

TEST(BankRules, ArgumentsByTradingSystemKind) {
  CNorvTransferBankField bank{};
  std::memcpy(bank.bankId, "0021", 4);  // fills its field: the id ends there
  std::memcpy(bank.spare, "WX", 2);
  std::strcpy(bank.bankName, "招商银行");
  std::memcpy(bank.bankAccount, "6225000011112222333344445555666", 31);  // no terminator
  bank.hostFlag = 'Z';
  const banktransfer::BankArguments one = banktransfer::ArgumentsOf(bank, 1);
  EXPECT_EQ(one.bankId, "0021");
  EXPECT_EQ(one.account, "6225000011112222333344445555666");
  const banktransfer::BankArguments other = banktransfer::ArgumentsOf(bank, 0);
  EXPECT_EQ(other.account, "WX");
}

class AccountServicesTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    peer_.Edit([](sim::BrokerAccount &a) { a.tradingDate = "20110303"; });
    account_ = peer_.Account();
    ASSERT_TRUE(ShowAndLogIn());
    SYSTEMTIME t{};
    t.wYear = 2011;
    t.wMonth = 3;
    t.wDay = 3;
    t.wHour = 20;
    platform::UseTestClock(100000, t);
    queries_ = panel_->Queries();
    bank_ = panel_->Bank();
    ASSERT_NE(queries_, nullptr);
    ASSERT_NE(bank_, nullptr);
    queries_->HistoryRefused = [this] { return trading_; };
    platform::MessageBoxScript::Clear();
  }
  void TearDown() override {
    platform::UseRealClock();
    PanelTest::TearDown();
  }

  void ShowQueries(int tab) {
    panel_->TradeNavigate(5);
    panel_->XPTabControl2->SetTabIndex(tab);
    queries_->XPTabControl2Change(nullptr);
    driver_.Pump();
  }

  // The current password and the new one twice typed into the password tab, then 修改.
  void ChangePassword(const std::string &current, const std::string &fresh) {
    for (auto [edit, text] : {std::pair{queries_->XPEdit8, current}, std::pair{queries_->XPEdit9, fresh},
                              std::pair{queries_->XPEdit10, fresh}}) {
      driver_.Click(edit);
      driver_.TypeText(text);
    }
    platform::MessageBoxScript::Clear();
    driver_.Click(queries_->XPButton25);
  }

  // Presses "查询" once the interval has passed; the requests the peer then received (when
  // one is expected, waited for).
  std::vector<std::string> Query(bool expected) {
    platform::AdvanceTestClock(11000);
    peer_.ClearRequestLog();
    driver_.Click(queries_->XPButton27);
    platform::PumpUntilIdle();
    if (expected) PumpUntil([&] { return !peer_.RequestLog().empty(); });
    return peer_.RequestLog();
  }

  std::string Status() const { return panel_->Label22->Caption(); }
  bool StatusRed() const { return panel_->Label22->Font()->Color() == clRed; }

  TAccountQueries *queries_ = nullptr;
  TBankPage *bank_ = nullptr;
  bool trading_ = false;
};

bool Has(const std::vector<std::string> &requests, const std::string &part) {
  return std::any_of(requests.begin(), requests.end(), [&](const std::string &r) { return r.find(part) != std::string::npos; });
}

// A request of the function whose arguments (after the station fields) end as given.
bool Sent(const std::vector<std::string> &requests, const std::string &function, const std::string &tail) {
  return std::any_of(requests.begin(), requests.end(), [&](const std::string &r) {
    return r.find("|" + function + "|") != std::string::npos && r.size() >= tail.size() &&
           r.compare(r.size() - tail.size(), tail.size(), tail) == 0;
  });
}

// Past trades and trade statistics are refused while the trading market is inside a
// session, and while it is not loaded (nobody can tell then); deposits and withdrawals
// never are.
TEST_F(PanelTest, HistoryQueriesFollowTheTradingMarketsSession) {
  ASSERT_TRUE(ShowAndLogIn());
  ASSERT_EQ(TDataIO::Market(3), nullptr);
  const RECT item = panel_->XPTreeView1->Items()->Item(5)->DisplayRect(true);
  driver_.Click(panel_->XPTreeView1, POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2});
  driver_.Pump();
  ASSERT_EQ(panel_->PageId(), 16);
  platform::UseTestClock(100000, SYSTEMTIME{2011, 3, 4, 3, 20, 0, 0, 0});
  // A day market, 9:00-11:30 on its clock (Beijing time).
  MKINFO record = sim::FixtureMarketRecords(16)[sim::kFixtureCzce];
  record.categoryCount = 0;
  sim::SetCategory(record, 0, "期货", {{540, 690}});
  const PACKTIME keptClock = ProgramClock;
  const int32_t keptCount = TDataIO::marketCount;
  TDataIO::marketCount = 4;
  struct Case {
    const char *market;  // null: not loaded
    PACKTIME utc;
    int tab;
    const char *refusal;  // null: sent
  };
  const PACKTIME morning = PackTime(2011, 3, 2, 2, 0), afternoon = PackTime(2011, 3, 2, 8, 0);
  const Case cases[] = {
      {nullptr, morning, 3, "交易时段内不允许查询历史成交。"},
      {nullptr, morning, 4, "交易时段内不允许查询交易统计。"},
      {nullptr, morning, 5, nullptr},
      {"10:00", morning, 3, "交易时段内不允许查询历史成交。"},
      {"10:00", morning, 4, "交易时段内不允许查询交易统计。"},
      {"16:00", afternoon, 3, nullptr},
      {"16:00", afternoon, 4, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.market ? c.market : "not loaded") + " tab " + std::to_string(c.tab));
    ProgramClock = c.utc;
    std::unique_ptr<TMarketData> market(c.market ? new TMarketData(3, record) : nullptr);
    TDataIO::markets[3] = market.get();
    EXPECT_EQ(TDataIO::Market(3), market.get());
    const RECT r = panel_->XPTabControl2->TabRect(c.tab);
    driver_.Click(panel_->XPTabControl2, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    driver_.Pump();
    platform::AdvanceTestClock(11000);
    peer_.ClearRequestLog();
    driver_.Click(panel_->Queries()->XPButton27);
    platform::PumpUntilIdle();
    if (c.refusal) {
      EXPECT_EQ(panel_->Label22->Caption(), c.refusal);
      EXPECT_EQ(panel_->Label22->Font()->Color(), clRed);
      EXPECT_TRUE(peer_.RequestLog().empty());
    } else {
      EXPECT_TRUE(PumpUntil([&] { return !peer_.RequestLog().empty(); }));
      EXPECT_NE(panel_->Label22->Font()->Color(), clRed) << panel_->Label22->Caption();
      PumpUntil([&] { return !panel_->Queries()->XPMemo3->Text().empty(); });
    }
    TDataIO::markets[3] = nullptr;
  }
  TDataIO::marketCount = keptCount;
  ProgramClock = keptClock;
  platform::UseRealClock();
}

TEST_F(AccountServicesTest, TabDefaultsAcrossAMonthBoundary) {
  struct Case {
    int tab;
    bool first, second, radios;
    const char *firstCaption, *firstText, *secondCaption, *secondText, *hint;
  };
  const Case cases[] = {
      {0, true, false, false, "查询日期:", "20110303", "", "", "日期格式为YYYYMMDD，如20070801。"},
      {1, false, true, true, "", "", "查询日期:", "", "日期格式为YYYYMMDD，如20070801。不填日期则查询当日。"},
      {2, false, false, false, "", "", "", "", ""},
      {3, true, true, false, "起始日期:", "20110225", "结束日期:", "20110303", "日期格式为YYYYMMDD，如20070801。"},
      {4, true, true, false, "起始日期:", "20110201", "结束日期:", "20110303", "日期格式为YYYYMMDD，如20070801。"},
      {5, true, true, false, "起始日期:", "20110201", "结束日期:", "20110303", "日期格式为YYYYMMDD，如20070801。"},
  };
  for (const Case &c : cases) {
    ShowQueries(c.tab);
    SCOPED_TRACE(c.tab);
    EXPECT_TRUE(queries_->Panel17->Visible());
    EXPECT_FALSE(queries_->Panel15->Visible());
    EXPECT_EQ(queries_->XPEdit3->Visible(), c.first);
    EXPECT_EQ(queries_->XPEdit11->Visible(), c.second);
    EXPECT_EQ(queries_->XPRadioButton6->Visible(), c.radios);
    if (c.first) {
      EXPECT_EQ(queries_->Label6->Caption(), c.firstCaption);
      EXPECT_EQ(queries_->XPEdit3->Text(), c.firstText);
    }
    if (c.second) {
      EXPECT_EQ(queries_->Label16->Caption(), c.secondCaption);
      EXPECT_EQ(queries_->XPEdit11->Text(), c.secondText);
    }
    EXPECT_EQ(Status(), c.hint);
    EXPECT_FALSE(StatusRed());
    // The margin-centre statement only on the statement tab, and only with its entry.
    EXPECT_EQ(queries_->XPButtonCFMMC->Visible(), c.tab == 1 && TradeGate.QueryCFMMC() != nullptr);
  }
  ShowQueries(6);
  EXPECT_FALSE(queries_->Panel17->Visible());
  EXPECT_TRUE(queries_->Panel15->Visible());

  // The month statement: its caption and hint, the field emptied.
  ShowQueries(1);
  queries_->XPEdit11->SetText("20110301");
  driver_.Click(queries_->XPRadioButton7);
  EXPECT_EQ(queries_->Label16->Caption(), "查询月份:");
  EXPECT_EQ(queries_->XPEdit11->Text(), "");
  EXPECT_EQ(Status(), "月份格式为YYYYMM，如200708。不填月份则查询当月。");

  ShowQueries(3);
  driver_.SavePng(panel_->XPTabControl2, Png("tradepanel_queries.png"));
}

TEST_F(AccountServicesTest, WhatEachQuerySends) {
  struct Case {
    int tab;
    bool month;
    const char *from, *to;
    bool trading;
    const char *function, *tail;  // the request the peer receives; empty: nothing is sent
    const char *status;
    bool red;
    const char *fromAfter, *toAfter;
  };
  const Case cases[] = {
      {0, false, "20110303", "", false, "6012", "|20110303||", "正在查询资金状况...", false, "20110303", ""},
      {1, true, "", "", false, "6072", "|2||", "正在查询结算单...", false, "", ""},
      {1, false, "", "20110301", false, "6072", "|1|20110301|", "正在查询结算单...", false, "", "20110301"},
      {3, false, "20110302", "20110301", false, "", "", "查询失败，起始日期应小于等于结束日期。", true, "20110302", "20110301"},
      {3, false, "20110220", "20991231", false, "6053", "|20110220|20110303|||1|", "正在查询历史成交...", false, "20110220",
       "20110303"},
      {3, false, "20110220", "20110301", true, "", "", "交易时段内不允许查询历史成交。", true, "20110220", "20110301"},
      {4, false, "20110201", "20110303", true, "", "", "交易时段内不允许查询交易统计。", true, "20110201", "20110303"},
      {4, false, "20110201", "20110303", false, "6015", "|20110201|20110303|", "正在查询交易统计...", false, "20110201",
       "20110303"},
      {5, false, "20110201", "20110303", true, "6016", "|20110201|20110303|", "正在查询出入金...", false, "20110201",
       "20110303"},
      {5, false, "20110304", "20110303", false, "", "", "查询失败，起始日期应小于等于结束日期。", true, "20110304",
       "20110303"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.tab) + " " + c.from + " " + c.to);
    ShowQueries(c.tab);
    if (c.month) driver_.Click(queries_->XPRadioButton7);
    queries_->XPEdit3->SetText(c.from);
    queries_->XPEdit11->SetText(c.to);
    trading_ = c.trading;
    const std::vector<std::string> sent = Query(*c.function != 0);
    if (*c.function) {
      EXPECT_TRUE(Sent(sent, c.function, c.tail)) << (sent.empty() ? std::string("nothing") : sent.front());
    } else {
      EXPECT_TRUE(sent.empty()) << sent.front();
    }
    // The answer may already have replaced the progress text: compare what was shown first.
    if (c.red) {
      EXPECT_EQ(Status(), c.status);
      EXPECT_TRUE(StatusRed());
    }
    // (The loaded statement empties the statement's field again.)
    if (c.tab != 1) {
      EXPECT_EQ(queries_->XPEdit3->Text(), c.fromAfter);
      EXPECT_EQ(queries_->XPEdit11->Text(), c.toAfter);
    }
    PumpUntil([&] { return !queries_->XPMemo3->Text().empty() || StatusRed(); });
    platform::PumpUntilIdle();
  }
}

TEST_F(AccountServicesTest, PacingCountsRefusedQueries) {
  ShowQueries(3);
  queries_->XPEdit3->SetText("20110302");
  queries_->XPEdit11->SetText("20110301");
  EXPECT_TRUE(Query(false).empty());  // refused by the date order, still counted
  queries_->XPEdit11->SetText("20110303");
  peer_.ClearRequestLog();
  platform::AdvanceTestClock(9000);
  driver_.Click(queries_->XPButton27);
  platform::PumpUntilIdle();
  EXPECT_EQ(Status(), "为减轻对服务器的压力，两次查询之间应间隔 10 秒。");
  EXPECT_TRUE(StatusRed());
  EXPECT_TRUE(peer_.RequestLog().empty());
  // Once the interval has passed the query goes.
  platform::AdvanceTestClock(1000);
  driver_.Click(queries_->XPButton27);
  EXPECT_TRUE(PumpUntil([&] { return Has(peer_.RequestLog(), "|6053|"); }));
  // Its answer is loaded into the memo.
  EXPECT_TRUE(PumpUntil([&] { return !queries_->XPMemo3->Text().empty(); }));
}

TEST_F(AccountServicesTest, PasswordChange) {
  ShowQueries(6);
  struct Case {
    int kind;
    const char *current, *fresh, *again;
    const char *message;  // null: sent
    const char *currentAfter, *freshAfter, *againAfter;
  };
  const Case cases[] = {
      {-1, "a", "b", "b", "请选择要修改的密码的类型。  ", "a", "b", "b"},
      {0, "", "b", "b", "请输入当前密码。  ", "", "b", "b"},
      {0, "a", "", "", "请输入新密码。  ", "a", "", ""},
      {0, "a", "b1", "b2", "两次输入的新密码不一致，请重新输入。  ", "a", "", ""},
      {0, account_.password.c_str(), "n3w", "n3w", nullptr, "", "", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message ? c.message : "sent");
    platform::MessageBoxScript::Clear();
    peer_.ClearRequestLog();
    queries_->XPComboBox2->SetItemIndex(c.kind);
    queries_->XPEdit8->SetText(c.current);
    queries_->XPEdit9->SetText(c.fresh);
    queries_->XPEdit10->SetText(c.again);
    driver_.Click(queries_->XPButton25);
    platform::PumpUntilIdle();
    const auto boxes = platform::MessageBoxScript::Records();
    if (c.message) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, c.message);
      EXPECT_EQ(boxes[0].caption, "错误");
      EXPECT_TRUE(peer_.RequestsOf("6023").empty());
    } else {
      EXPECT_TRUE(PumpUntil([&] { return !peer_.RequestsOf("6023").empty(); }));
    }
    EXPECT_EQ(queries_->XPEdit8->Text(), c.currentAfter);
    EXPECT_EQ(queries_->XPEdit9->Text(), c.freshAfter);
    EXPECT_EQ(queries_->XPEdit10->Text(), c.againAfter);
  }
  EXPECT_EQ(queries_->XPEdit9->PasswordChar(), '*');
  EXPECT_EQ(queries_->XPEdit9->MaxLength(), 40);
  driver_.SavePng(panel_->XPTabControl2, Png("tradepanel_password.png"));
}

// After a refused password change the keys go where the trader types next: the new password
// when it is missing or its repetition differs (the current one, still filled, is not touched
// by the next digits), the current password when that is missing.
TEST_F(AccountServicesTest, AfterARefusedPasswordChangeTheKeysWaitInTheFieldAtFault) {
  ShowQueries(6);
  struct Case {
    const char *current, *fresh, *again;
    TXPEdit *TAccountQueries::*atFault;
  };
  const Case cases[] = {
      {"a", "b1", "b2", &TAccountQueries::XPEdit9},
      {"a", "", "", &TAccountQueries::XPEdit9},
      {"", "b", "b", &TAccountQueries::XPEdit8},
  };
  for (const Case &c : cases) {
    TXPEdit *field = queries_->*(c.atFault);
    SCOPED_TRACE(field->Name());
    platform::MessageBoxScript::Clear();
    queries_->XPComboBox2->SetItemIndex(0);
    queries_->XPEdit8->SetText(c.current);
    queries_->XPEdit9->SetText(c.fresh);
    queries_->XPEdit10->SetText(c.again);
    driver_.Click(queries_->XPButton25);
    platform::PumpUntilIdle();
    ASSERT_EQ(platform::MessageBoxScript::Count(), 1u);
    EXPECT_EQ(GetFocus(), field->Handle());
    driver_.TypeText("77");
    EXPECT_EQ(field->Text(), "77");
    if (field != queries_->XPEdit8) EXPECT_EQ(queries_->XPEdit8->Text(), c.current);
  }
}

// A statement query that fails without a block (the plug-in could not make one) says so in
// red on the queries page, as the message the plug-in posts arrives.
TEST_F(AccountServicesTest, AStatementFailureWithoutABlockSaysSo) {
  ShowQueries(1);
  ASSERT_EQ(panel_->PageId(), 16);
  PostMessage(form_->Handle(), WM_FRAME_TRADEEVENT, MAKEWPARAM(4, 1), 0);
  platform::PumpUntilIdle();
  driver_.Pump();
  EXPECT_EQ(panel_->Label22->Caption(), "查询结算单失败，系统内存不足。");
  EXPECT_EQ(panel_->Label22->Font()->Color(), clRed);
  std::string drawn;
  for (const auto &t : driver_.DrawnTexts(panel_->Label22->Parent())) drawn += "[" + t.text + "]";
  EXPECT_NE(drawn.find("查询结算单失败"), std::string::npos) << drawn;
}

int MarginCentreRefusedWith31() { return 31; }

// "监控中心结算单" on the statement tab: a refusal of the plug-in is said in red with its
// number; a plug-in without the entry shows no such button.
TEST_F(AccountServicesTest, TheMarginCentreStatementButtonAndItsRefusal) {
  ShowQueries(0);
  auto clickTab = [&](int tab) {
    const RECT r = panel_->XPTabControl2->TabRect(tab);
    driver_.Click(panel_->XPTabControl2, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    driver_.Pump();
  };
  const FARPROC kept = TradeGate.slot[36];
  TradeGate.slot[36] = reinterpret_cast<FARPROC>(&MarginCentreRefusedWith31);
  clickTab(1);
  ASSERT_TRUE(queries_->XPButtonCFMMC->Visible());
  driver_.Click(queries_->XPButtonCFMMC);
  EXPECT_EQ(panel_->Label22->Caption(), "查监控中心结算单失败 (31)");
  EXPECT_EQ(panel_->Label22->Font()->Color(), clRed);
  clickTab(0);
  EXPECT_FALSE(queries_->XPButtonCFMMC->Visible());
  TradeGate.slot[36] = nullptr;
  clickTab(1);
  EXPECT_FALSE(queries_->XPButtonCFMMC->Visible());
  TradeGate.slot[36] = kept;
}

// "资金密码" changes the funds password, not the trading one, and the answer says so.
TEST_F(AccountServicesTest, FundsPasswordKind) {
  ShowQueries(6);
  ASSERT_EQ(queries_->XPComboBox2->Items()->Strings(1), "资金密码");
  queries_->XPComboBox2->SetItemIndex(1);
  const std::string fresh = "f4nds9";
  ChangePassword(account_.fundPassword, fresh);
  EXPECT_TRUE(PumpUntil([&] { return peer_.Account().fundPassword == fresh; }));
  EXPECT_EQ(peer_.Account().password, account_.password);
  EXPECT_EQ(queries_->XPEdit8->Text(), "");
  // The answer names the funds password.
  EXPECT_TRUE(PumpUntil([&] {
    for (const auto &box : platform::MessageBoxScript::Records())
      if (box.text == "修改资金密码成功，下次请使用新密码。") return true;
    return false;
  }));
  platform::PumpUntilIdle();
}

// The box of the password to change starts on "交易密码" with every session: 修改 with the
// box untouched changes the trading password.
TEST_F(AccountServicesTest, PasswordChangeWithTheKindUntouched) {
  // A choice of an earlier session does not stay.
  queries_->XPComboBox2->SetItemIndex(1);
  platform::MessageBoxScript::QueueAnswer(IDYES);
  panel_->OnTradeCloseClick(nullptr);
  platform::MessageBoxScript::Clear();
  panel_->SetupTradeSession(0);
  ASSERT_TRUE(LogInToTrading());
  ShowQueries(6);
  EXPECT_EQ(queries_->XPComboBox2->ItemIndex(), 0);
  EXPECT_TRUE(driver_.FindText(queries_->XPComboBox2, "交易密码").has_value());
  const std::string fresh = "t6ade1";
  ChangePassword(account_.password, fresh);
  EXPECT_TRUE(PumpUntil([&] { return peer_.Account().password == fresh; }));
  EXPECT_EQ(peer_.Account().fundPassword, account_.fundPassword);
  for (const auto &box : platform::MessageBoxScript::Records()) EXPECT_NE(box.text, "请选择要修改的密码的类型。  ");
  platform::PumpUntilIdle();
}

// A query's print is named after the query: the file the print dialog shows and the
// document's title are the tab's caption, not the title of what was printed before.
TEST_F(AccountServicesTest, APrintIsTitledAfterItsQueryNotAfterTheLastPrint) {
  // The prints go to a folder of this test's own, not the user's shared print folder, where
  // another run printing the same title in the same second would take the name first.
  struct OwnPrintFolder {
    ScratchFolder scratch;
    ~OwnPrintFolder() {
      platform::SetDefaultPrintFolder("");
      scratch.Remove();
    }
  } own;
  ASSERT_TRUE(own.scratch.Make("queries-title"));
  platform::SetDefaultPrintFolder(own.scratch.root);
  // Something else printed first, under its own title.
  Printer()->SetTitle("News");
  ASSERT_TRUE(Printer()->BeginDoc());
  Printer()->EndDoc();
  for (const auto &q : {std::pair{0, "资金状况"}, std::pair{1, "结算单"}}) {
    SCOPED_TRACE(q.second);
    ShowQueries(q.first);
    queries_->XPMemo3->SetText("第一行\r\n第二行");
    platform::ClearPrintedDocuments();
    std::string shown;
    driver_.ShowNextDialog([&](TCustomForm *) {
      auto *edit = driver_.Find<TEdit>("PrintDialog.FileEdit");
      ASSERT_NE(edit, nullptr);
      shown = platform::GbkToUtf8(edit->Text());
      driver_.Click(driver_.Find<TControl>("PrintDialog.OkButton"));
    });
    driver_.Click(queries_->XPButton36);
    platform::PumpUntilIdle();
    const auto docs = platform::PrintedDocuments();
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0].title, q.second);
    ASSERT_EQ(docs[0].files.size(), 1u);
    EXPECT_EQ(docs[0].files[0], shown);
    const std::string name = shown.substr(shown.rfind('/') + 1);
    EXPECT_EQ(name.rfind(platform::GbkToUtf8(q.second) + "-", 0), 0u) << name;
    for (const std::string &f : docs[0].files) std::remove(f.c_str());
  }
  EXPECT_EQ(Printer()->Title(), "");
  platform::SetDefaultPrintTarget(platform::PrintTarget{});
  Printer()->ClearTarget();
}

TEST_F(AccountServicesTest, PrintedMemoWrapsAndBreaksPages) {
  ScratchFolder scratch;
  ASSERT_TRUE(scratch.Make("queries-print"));
  ShowQueries(0);
  // 150 short lines and one line far wider than the page.
  std::string text, wide;
  for (int i = 0; i < 60; ++i) wide += "结算单明细";
  for (int i = 0; i < 150; ++i) text += "第" + std::to_string(i) + "行\r\n";
  text += wide + "\r\n末行";
  queries_->XPMemo3->SetText(text);
  std::vector<std::vector<platform::DrawnText>> pages;
  platform::RecordDrawnTexts(true);
  platform::SetPrintPageHook(
      [&](HDC, int, const platform::Surface &page) { pages.push_back(platform::DrawnTexts(&page)); });
  for (platform::PrintFormat format : {platform::PrintFormat::kPng, platform::PrintFormat::kPdf}) {
    pages.clear();
    platform::ClearPrintedDocuments();
    platform::PrintTarget t;
    t.format = format;
    t.outputPath = scratch.root + (format == platform::PrintFormat::kPng ? "/memo" : "/memo.pdf");
    driver_.AnswerPrintDialog(t);
    driver_.Click(queries_->XPButton36);
    platform::PumpUntilIdle();
    const auto docs = platform::PrintedDocuments();
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_GE(docs[0].pages, 2);
    EXPECT_FALSE(docs[0].files.empty());
    ASSERT_EQ(static_cast<int>(pages.size()), docs[0].pages);
    const int width = Printer()->PageWidth(), height = Printer()->PageHeight();
    for (size_t p = 0; p < pages.size(); ++p) {
      ASSERT_FALSE(pages[p].empty());
      // Each page starts at 200, every text at the left margin, inside the page and above
      // its bottom margin.
      EXPECT_EQ(pages[p].front().rect.top, 200) << p;
      for (const platform::DrawnText &d : pages[p]) {
        EXPECT_EQ(d.rect.left, 200);
        EXPECT_LE(d.rect.right, width);
        EXPECT_LE(d.rect.top, height - 200);
        EXPECT_EQ(d.face, "宋体");
      }
    }
    // The wide line is drawn in pieces, one under the other, that together give it whole.
    std::string joined;
    for (const auto &page : pages)
      for (const platform::DrawnText &d : page)
        if (d.text.find("结算单明细") != std::string::npos) joined += d.text;
    EXPECT_EQ(joined, wide);
    EXPECT_EQ(pages.back().back().text, "末行");
  }
  platform::SetPrintPageHook({});
  platform::RecordDrawnTexts(false);
  platform::SetDefaultPrintTarget(platform::PrintTarget{});
  Printer()->ClearTarget();
  scratch.Remove();
}

// ---- Bank ----

class BankTest : public AccountServicesTest {
 protected:
  void ShowBank(int tab) {
    panel_->TradeNavigate(9);
    panel_->XPTabControl3->SetTabIndex(tab);
    bank_->XPTabControl3Change(nullptr);
    driver_.Pump();
  }
  std::vector<std::string> Press(TXPButton *button, bool expected = true) {
    peer_.ClearRequestLog();
    driver_.Click(button);
    platform::PumpUntilIdle();
    if (expected) PumpUntil([&] { return !peer_.RequestLog().empty(); });
    return peer_.RequestLog();
  }
  std::string Notice() const { return bank_->LabelBankNotice->Caption(); }
};

TEST_F(BankTest, WithoutTheBankServiceOnlyTheNotice) {
  const FARPROC queryBank = TradeGate.slot[29];
  TradeGate.slot[29] = nullptr;
  ShowBank(0);
  TradeGate.slot[29] = queryBank;
  EXPECT_FALSE(bank_->PanelBank->Visible());
  EXPECT_TRUE(bank_->PanelBank1->Visible());
  const std::string notice = bank_->Label18->Caption();
  EXPECT_EQ(notice.rfind("请使用", 0), 0u) << notice;
  EXPECT_NE(notice.find("网上交易软件的银期转帐功能。"), std::string::npos);
  EXPECT_EQ(notice.find("%s"), std::string::npos);
  driver_.SavePng(panel_->XPTabControl3, Png("tradepanel_bank_notice.png"));
}

TEST_F(BankTest, NoticeTabsAndBalances) {
  ASSERT_GT(bank_->BankCount(), 0);
  for (int limit : {1000, 0}) {
    panel_->SetTransferLimit(limit);
    ShowBank(0);
    EXPECT_EQ(Notice(), limit ? "交易期间，出金下限为1000元。" : "");
  }
  EXPECT_TRUE(bank_->XPButtonBank1->Visible());
  EXPECT_FALSE(bank_->XPMemoBank->Visible());
  EXPECT_EQ(bank_->PanelBank2->Caption(), "待查");
  EXPECT_EQ(bank_->PanelBank3->Caption(), "待查");
  // Another bank resets only the bank balance.
  bank_->PanelBank2->SetCaption("100.00");
  bank_->PanelBank3->SetCaption("200.00");
  bank_->XPComboBoxBank->SetItemIndex(bank_->BankCount() - 1);
  bank_->XPComboBoxBankChange(bank_->XPComboBoxBank);
  EXPECT_EQ(bank_->PanelBank2->Caption(), "100.00");
  EXPECT_EQ(bank_->PanelBank3->Caption(), "待查");
  panel_->SetTransferLimit(1000);
  ShowBank(0);
  driver_.SavePng(panel_->XPTabControl3, Png("tradepanel_bank.png"));

  ShowBank(1);
  EXPECT_FALSE(bank_->XPButtonBank1->Visible());
  EXPECT_FALSE(bank_->LabelBankNotice->Visible());
  EXPECT_TRUE(bank_->XPMemoBank->Visible());
  EXPECT_TRUE(bank_->XPButtonBankQuery->Visible());
  EXPECT_TRUE(bank_->XPComboBoxBank->Visible());
  driver_.SavePng(panel_->XPTabControl3, Png("tradepanel_bank_records.png"));
}

TEST_F(BankTest, AmountsAndMissingBank) {
  ShowBank(0);
  ASSERT_GE(bank_->XPComboBoxBank->ItemIndex(), 0);
  for (const char *amount : {"0", "", "-5", "1e400", "nan", "inf"}) {
    SCOPED_TRACE(amount);
    bank_->XPPriceEditBank2->SetText(amount);
    EXPECT_TRUE(Press(bank_->XPButtonBank1, false).empty());
    EXPECT_EQ(Notice(), "请正确填写转帐金额。");
    EXPECT_EQ(bank_->LabelBankNotice->Font()->Color(), clRed);
  }
  // No bank selected: none of the four bank buttons sends anything.
  bank_->XPComboBoxBank->SetItemIndex(-1);
  bank_->XPPriceEditBank2->SetText("100");
  bank_->LabelBankNotice->SetCaption("");
  for (TXPButton *b : {bank_->XPButtonBank1, bank_->XPButtonBank2, bank_->XPButtonBank3}) {
    EXPECT_TRUE(Press(b, false).empty()) << b->Name();
    EXPECT_EQ(Notice(), "");
  }
  ShowBank(1);
  EXPECT_TRUE(Press(bank_->XPButtonBankQuery, false).empty());
  EXPECT_EQ(bank_->XPMemoBank->Text(), "");
}

TEST_F(BankTest, TransferGoesAndEndsWithBothBalancesToBeQueried) {
  ShowBank(0);
  const sim::BrokerBank &b = account_.banks.front();
  bank_->XPComboBoxBank->SetItemIndex(0);
  bank_->XPEditBank1->SetText(account_.fundPassword);
  bank_->XPEditBank2->SetText(b.password);
  bank_->XPPriceEditBank2->SetText("1000");
  const std::vector<std::string> sent = Press(bank_->XPButtonBank1);
  ASSERT_TRUE(Has(sent, "|6041|")) << (sent.empty() ? std::string("nothing") : sent.front());
  EXPECT_TRUE(Has(sent, b.id));
  // The passwords stay while the page is open.
  EXPECT_EQ(bank_->XPEditBank1->Text(), account_.fundPassword);
  EXPECT_EQ(bank_->XPEditBank2->Text(), b.password);
  bank_->PanelBank2->SetCaption("1.00");
  bank_->PanelBank3->SetCaption("2.00");
  // The engine reports the result and both balances must be queried again.
  EXPECT_TRUE(PumpUntil([&] { return bank_->PanelBank2->Caption() == "待查"; })) << Notice();
  EXPECT_EQ(bank_->PanelBank3->Caption(), "待查");

  // The futures funds are asked for the trading day.
  const std::vector<std::string> funds = Press(bank_->XPButtonBank4);
  EXPECT_TRUE(Sent(funds, "6012", "|20110303||")) << (funds.empty() ? std::string("nothing") : funds.front());
  platform::PumpUntilIdle();
  PumpUntil([&] { return bank_->PanelBank2->Caption() != "待查"; });
  // The bank balance with both passwords, which stay.
  const std::vector<std::string> balance = Press(bank_->XPButtonBank3);
  EXPECT_TRUE(Has(balance, "|6041|")) << (balance.empty() ? std::string("nothing") : balance.front());
  EXPECT_EQ(bank_->XPEditBank1->Text(), account_.fundPassword);
  EXPECT_EQ(bank_->XPEditBank2->Text(), b.password);
  PumpUntil([&] { return bank_->LabelBankNotice->Font()->Color() == clBlue && Notice() != "正在查询银行资金..."; });

  // The transfer records of the bank: asked for, then loaded into the memo.
  ShowBank(1);
  const std::vector<std::string> records = Press(bank_->XPButtonBankQuery);
  EXPECT_TRUE(Has(records, "|6043|")) << (records.empty() ? std::string("nothing") : records.front());
  EXPECT_TRUE(PumpUntil([&] { return bank_->XPMemoBank->Text().find("正在查询") == std::string::npos; }))
      << bank_->XPMemoBank->Text();
}

// "期货 -> 银行" sends the withdrawal with its amount and says so while the bank works; a
// wrong bank password comes back as the broker's refusal, in red, and moves no money.
TEST_F(BankTest, FuturesToBankAndAWrongBankPassword) {
  ShowBank(0);
  const sim::BrokerBank &b = account_.banks.front();
  ASSERT_GT(account_.funds.available, 500.0);
  const size_t transfers = account_.transfers.size();
  bank_->XPComboBoxBank->SetItemIndex(0);
  auto fill = [&](const std::string &bankPassword, const char *amount) {
    bank_->XPEditBank1->SetText("");
    driver_.Click(bank_->XPEditBank1);
    driver_.TypeText(account_.fundPassword);
    bank_->XPEditBank2->SetText("");
    driver_.Click(bank_->XPEditBank2);
    driver_.TypeText(bankPassword);
    bank_->XPPriceEditBank2->SetText("");
    driver_.Click(bank_->XPPriceEditBank2);
    driver_.TypeText(amount);
  };

  fill(b.password, "500");
  peer_.HoldReplies("6041");
  ASSERT_TRUE(Has(Press(bank_->XPButtonBank2), "|6041|"));
  ASSERT_TRUE(peer_.WaitForHeldReplies(1, 5000));
  EXPECT_EQ(Notice(), "正在执行转帐（期货转银行）...");
  EXPECT_EQ(bank_->LabelBankNotice->Font()->Color(), clBlue);
  EXPECT_TRUE(driver_.FindText(panel_->XPTabControl3, "正在执行转帐（期货转银行）...").has_value());
  peer_.ReleaseReplies();
  const std::vector<sim::BrokerTransfer> done = peer_.Account().transfers;
  ASSERT_EQ(done.size(), transfers + 1);
  EXPECT_EQ(done.back().operation, "02");
  EXPECT_DOUBLE_EQ(done.back().amount, 500.0);
  EXPECT_TRUE(PumpUntil([&] { return peer_.Account().banks.front().balance == b.balance + 500; }))
      << peer_.Account().banks.front().balance;
  // The terminal hears of it last: the success in blue, the amount emptied. Until then the
  // gate still asks after the transfer, and an amount typed now would be emptied by it.
  EXPECT_TRUE(PumpUntil([&] { return Notice() == "期货资金转银行成功。"; })) << Notice();
  EXPECT_EQ(bank_->LabelBankNotice->Font()->Color(), clBlue);
  EXPECT_EQ(bank_->XPPriceEditBank2->Text(), "");
  platform::PumpUntilIdle();
  driver_.Pump();

  // The bank refuses the password: its words in red, no transfer recorded.
  fill(b.password + "9", "100");
  ASSERT_TRUE(Has(Press(bank_->XPButtonBank1), "|6041|"));
  EXPECT_TRUE(PumpUntil([&] { return Notice().find("银行密码不正确") != std::string::npos; })) << Notice();
  EXPECT_EQ(bank_->LabelBankNotice->Font()->Color(), clRed);
  EXPECT_EQ(peer_.Account().transfers.size(), transfers + 1);
  driver_.Pump();
  driver_.SavePng(panel_->XPTabControl3, Png("tradepanel_bank_refused_password.png"));
}

// A transfer the broker refuses for a wrong password leaves the keys in the password at
// fault with its text selected, so that the trader types it again there; an amount refused
// before anything is sent keeps the keys in the amount.
TEST_F(BankTest, AfterARefusedPasswordTheKeysWaitInThatPassword) {
  ShowBank(0);
  const sim::BrokerBank &b = account_.banks.front();
  bank_->XPComboBoxBank->SetItemIndex(0);
  struct Case {
    std::string funds, bank;
    const char *notice;
    TXPEdit *TBankPage::*atFault;
  };
  const Case cases[] = {
      {account_.fundPassword + "9", b.password, "资金密码不正确", &TBankPage::XPEditBank1},
      {account_.fundPassword, b.password + "9", "银行密码不正确", &TBankPage::XPEditBank2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.notice);
    bank_->XPEditBank1->SetText("");
    driver_.Click(bank_->XPEditBank1);
    driver_.TypeText(c.funds);
    bank_->XPEditBank2->SetText("");
    driver_.Click(bank_->XPEditBank2);
    driver_.TypeText(c.bank);
    bank_->XPPriceEditBank2->SetText("100");
    ASSERT_TRUE(Has(Press(bank_->XPButtonBank1), "|6041|"));
    ASSERT_TRUE(PumpUntil([&] { return Notice().find(c.notice) != std::string::npos; })) << Notice();
    EXPECT_EQ(bank_->LabelBankNotice->Font()->Color(), clRed);
    EXPECT_EQ(bank_->XPEditBank1->Text(), c.funds);
    EXPECT_EQ(bank_->XPEditBank2->Text(), c.bank);
    TXPEdit *field = bank_->*(c.atFault);
    EXPECT_EQ(GetFocus(), field->Handle()) << "the keys are not in " << field->Name();
    EXPECT_EQ(field->SelLength(), static_cast<int>(field->Text().size()));
    driver_.TypeText("123");
    EXPECT_EQ(field->Text(), "123");
  }
  // An amount of 0: nothing sent, the keys in the amount with its text selected.
  bank_->XPPriceEditBank2->SetText("0");
  const auto sent = Press(bank_->XPButtonBank1, false);
  EXPECT_FALSE(Has(sent, "|6041|"));
  EXPECT_EQ(Notice(), "请正确填写转帐金额。");
  EXPECT_EQ(GetFocus(), bank_->XPPriceEditBank2->Handle());
  EXPECT_EQ(bank_->XPPriceEditBank2->SelLength(), 1);
}

// Coming back to the bank page through the tree forgets the passwords and the amount and
// asks for both balances again.
TEST_F(BankTest, TheTreeEntryStartsTheBankPageAfresh) {
  auto bankEntry = [&] {
    const RECT r = panel_->XPTreeView1->Items()->Item(9)->DisplayRect(true);
    driver_.Click(panel_->XPTreeView1, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    driver_.Pump();
  };
  bankEntry();
  ASSERT_EQ(panel_->PageId(), 17);
  ASSERT_TRUE(bank_->XPEditBank1->Visible());
  driver_.Click(bank_->XPEditBank1);
  driver_.TypeText("123456");
  driver_.Click(bank_->XPEditBank2);
  driver_.TypeText("654321");
  driver_.Click(bank_->XPPriceEditBank2);
  driver_.TypeText("800");
  bank_->PanelBank2->SetCaption("1.00");
  bank_->PanelBank3->SetCaption("2.00");
  panel_->TradeNavigate(0);
  bankEntry();
  EXPECT_EQ(panel_->PageId(), 17);
  EXPECT_EQ(bank_->XPEditBank1->Text(), "");
  EXPECT_EQ(bank_->XPEditBank2->Text(), "");
  EXPECT_EQ(bank_->XPPriceEditBank2->Text(), "");
  EXPECT_TRUE(driver_.FindText(panel_->XPTabControl3, "待查").has_value());
  EXPECT_EQ(bank_->PanelBank2->Caption(), "待查");
  EXPECT_EQ(bank_->PanelBank3->Caption(), "待查");
}

// Requests the plug-in turns down at once show its number in red and send nothing: both
// transfers and the bank balance.
TEST_F(BankTest, RequestsThePlugInRefusesShowItsNumber) {
  ShowBank(0);
  bank_->XPComboBoxBank->SetItemIndex(0);
  const std::string refused = std::to_string(0x7FFFFFFD);
  struct Case {
    TXPButton *TBankPage::*button;
    const char *text;
  };
  for (const Case &c : {Case{&TBankPage::XPButtonBank1, "转帐失败 (%s) "}, Case{&TBankPage::XPButtonBank2, "转帐失败 (%s) "},
                        Case{&TBankPage::XPButtonBank3, "查银行资金失败 (%s) "}}) {
    SCOPED_TRACE(c.text);
    // A password with the request's field separator in it.
    bank_->XPEditBank1->SetText("");
    driver_.Click(bank_->XPEditBank1);
    driver_.TypeText("12|34");
    bank_->XPPriceEditBank2->SetText("100");
    EXPECT_TRUE(Press(bank_->*c.button, false).empty());
    std::string expected = c.text;
    expected.replace(expected.find("%s"), 2, refused);
    EXPECT_EQ(Notice(), expected);
    EXPECT_EQ(bank_->LabelBankNotice->Font()->Color(), clRed);
    EXPECT_EQ(bank_->XPEditBank1->Text(), "12|34");
  }
}

// The bank balance asked with both passwords leaves them in their edits: 银行 -> 期货
// pressed after it goes with the same passwords and moves the money. The page opened again
// from the tree starts with empty passwords.
TEST_F(BankTest, ABalanceQueryKeepsThePasswordsForTheTransferAfterIt) {
  auto bankEntry = [&] {
    const RECT r = panel_->XPTreeView1->Items()->Item(9)->DisplayRect(true);
    driver_.Click(panel_->XPTreeView1, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    driver_.Pump();
  };
  panel_->TradeNavigate(0);
  driver_.Pump();
  bankEntry();
  ASSERT_EQ(panel_->PageId(), 17);
  ASSERT_EQ(bank_->XPComboBoxBank->ItemIndex(), 0);
  const sim::BrokerBank &b = account_.banks.front();
  const size_t transfers = account_.transfers.size();
  driver_.Click(bank_->XPEditBank1);
  driver_.TypeText(account_.fundPassword);
  driver_.Click(bank_->XPEditBank2);
  driver_.TypeText(b.password);
  ASSERT_TRUE(Has(Press(bank_->XPButtonBank3), "|6041|"));
  char balance[32];
  std::snprintf(balance, sizeof balance, "%.2f", b.balance);
  EXPECT_TRUE(PumpUntil([&] { return bank_->PanelBank3->Caption() == balance; })) << bank_->PanelBank3->Caption();
  EXPECT_EQ(bank_->XPEditBank1->Text(), account_.fundPassword);
  EXPECT_EQ(bank_->XPEditBank2->Text(), b.password);
  platform::PumpUntilIdle();

  driver_.Click(bank_->XPPriceEditBank2);
  driver_.TypeText("200");
  ASSERT_TRUE(Has(Press(bank_->XPButtonBank1), "|6041|"));
  EXPECT_TRUE(PumpUntil([&] { return peer_.Account().banks.front().balance == b.balance - 200; }))
      << Notice() << " " << peer_.Account().banks.front().balance;
  ASSERT_EQ(peer_.Account().transfers.size(), transfers + 2);
  EXPECT_EQ(peer_.Account().transfers.back().operation, "01");
  EXPECT_DOUBLE_EQ(peer_.Account().transfers.back().amount, 200.0);
  EXPECT_TRUE(PumpUntil([&] { return bank_->PanelBank3->Caption() == "待查"; })) << Notice();
  EXPECT_EQ(bank_->LabelBankNotice->Font()->Color(), clBlue);
  EXPECT_EQ(bank_->XPEditBank1->Text(), account_.fundPassword);
  EXPECT_EQ(bank_->XPEditBank2->Text(), b.password);
  driver_.Pump();
  driver_.SavePng(panel_->XPTabControl3, Png("tradepanel_bank_after_transfer.png"));

  panel_->TradeNavigate(0);
  driver_.Pump();
  bankEntry();
  EXPECT_EQ(bank_->XPEditBank1->Text(), "");
  EXPECT_EQ(bank_->XPEditBank2->Text(), "");
}

// The transfer record comes in oldest first: loaded, it shows its end, the newest transfer
// in view.
TEST_F(BankTest, TheTransferRecordOpensAtItsEnd) {
  peer_.Edit([](sim::BrokerAccount &a) {
    const sim::BrokerBank &b = a.banks.front();
    for (int i = 0; i < 40; ++i) {
      sim::BrokerTransfer t;
      char serial[16];
      std::snprintf(serial, sizeof serial, "R%05d", 10001 + i);
      t.serial = serial;
      t.bankId = b.id;
      t.bankName = b.name;
      t.bankAccount = b.account;
      t.operation = i % 2 ? "02" : "01";
      t.amount = 100 + i;
      t.date = a.tradingDate;
      char time[16];
      std::snprintf(time, sizeof time, "09:%02d:00", i);
      t.time = time;
      t.status = "处理成功";
      t.result = "转账成功";
      a.transfers.push_back(t);
    }
  });
  ShowBank(0);
  const RECT tab = panel_->XPTabControl3->TabRect(1);
  driver_.Click(panel_->XPTabControl3, POINT{(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2});
  driver_.Pump();
  ASSERT_TRUE(bank_->XPButtonBankQuery->Visible());
  ASSERT_TRUE(Has(Press(bank_->XPButtonBankQuery), "|6043|"));
  TXPMemo *memo = bank_->XPMemoBank;
  ASSERT_TRUE(PumpUntil([&] { return memo->Text().find("R10040") != std::string::npos; })) << memo->Text();
  driver_.Pump();
  // A line is in view when it is drawn whole inside the memo.
  auto inView = [&](const char *serial) {
    for (const platform::DrawnText &t : driver_.DrawnTexts(memo))
      if (t.text.find(serial) != std::string::npos && t.rect.top >= 0 && t.rect.bottom <= memo->ClientHeight())
        return true;
    return false;
  };
  EXPECT_GT(SendMessage(memo->Handle(), EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  EXPECT_TRUE(inView("R10040"));
  EXPECT_FALSE(inView("R10001"));
  driver_.SavePng(panel_->XPTabControl3, Png("tradepanel_bank_records_end.png"));
}

TEST_F(BankTest, FundsAskedWhileTheBankBalanceRunsSayWhyNothingCame) {
  ShowBank(0);
  const sim::BrokerBank &b = account_.banks.front();
  bank_->XPComboBoxBank->SetItemIndex(0);
  bank_->XPEditBank1->SetText(account_.fundPassword);
  bank_->XPEditBank2->SetText(b.password);
  // The bank's answer keeps the balance query running.
  peer_.HoldReplies("6041");
  ASSERT_TRUE(Has(Press(bank_->XPButtonBank3), "|6041|"));
  ASSERT_TRUE(peer_.WaitForHeldReplies(1, 5000));
  // 期货资金 "查询" meanwhile: the plug-in turns it down at once, and the page says so.
  EXPECT_TRUE(Press(bank_->XPButtonBank4, false).empty());
  EXPECT_TRUE(PumpUntil([&] { return Notice().find("前次查询尚未完成") != std::string::npos; })) << Notice();
  EXPECT_EQ(bank_->LabelBankNotice->Font()->Color(), clRed);
  EXPECT_EQ(bank_->PanelBank2->Caption(), "待查");
  driver_.Pump();
  driver_.SavePng(panel_->XPTabControl3, Png("tradepanel_bank_funds_refused.png"));
  // The balance still comes; a new 查询 of the funds then goes out.
  peer_.ReleaseReplies();
  EXPECT_TRUE(PumpUntil([&] { return bank_->PanelBank3->Caption() != "待查"; }));
  EXPECT_TRUE(Sent(Press(bank_->XPButtonBank4), "6012", "|20110303||"));
  EXPECT_TRUE(PumpUntil([&] { return bank_->PanelBank2->Caption() != "待查"; })) << Notice();
  EXPECT_EQ(bank_->LabelBankNotice->Font()->Color(), clBlue);
}

}  // namespace
