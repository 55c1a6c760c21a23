// The post-login confirmation pages against the broker peer, and the links of their text.
#include <gtest/gtest.h>

#include "frame/FrameServices.h"
#include "platform/RichEdit.h"
#include "tradepanel/tests/PanelTestSupport.h"

using namespace paneltest;

namespace {

class ConfirmTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    form_->ToolButton17->SetDown(true);
    panel_->FollowTradeButton();
  }
  // Logs in and waits for the first confirmation page.
  bool AtLoginDone() {
    Login();
    return PumpUntil([&] { return panel_->PageId() == 2; });
  }
  // Pages written from now on, in order (sampled while pumping).
  std::vector<int> PagesUntil(int last) {
    std::vector<int> pages;
    PumpUntil([&] {
      const int p = panel_->PageId();
      if (pages.empty() || pages.back() != p) pages.push_back(p);
      return p == last;
    });
    return pages;
  }
};

}  // namespace

TEST_F(ConfirmTest, WithoutBrokerNoteStraightToTheNoticeQuery) {
  ASSERT_TRUE(AtLoginDone());
  driver_.SavePng(panel_->Panel7, Png("tradepanel_confirm_docked.png"));
  driver_.Click(panel_->XPButton19);
  EXPECT_NE(panel_->PageId(), 7);
  EXPECT_EQ(panel_->XPButton19->Caption(), "确认");
  // The notice (page 8, passed by itself when there is none), then the statement (status
  // "1","0": queried and shown on page 1).
  ASSERT_TRUE(PumpUntil([&] { return panel_->PageId() == 8 || panel_->PageId() == 1; }));
  if (panel_->PageId() == 8) driver_.Click(panel_->XPButton19);
  ASSERT_TRUE(PumpUntil([&] { return panel_->PageId() == 1; }));
  EXPECT_FALSE(panel_->XPRichEdit1->Text().empty());
  driver_.SavePng(panel_->Panel7, Png("tradepanel_statement_docked.png"));
  driver_.Click(panel_->XPButton19);
  EXPECT_TRUE(PumpUntil([&] { return panel_->PageId() == 12; }));
}

// The statement is a table wider than the page: each of its lines stays one line and is
// not broken under itself.
TEST_F(ConfirmTest, StatementLinesAreNotWrapped) {
  std::string wide = "合约    买卖  成交价      手数  成交额        手续费   平仓盈亏";
  while (wide.size() < 400) wide += "  cu2703  买   71230.00    3   1068450.00   32.05   0.00";
  peer_.Edit([&](sim::BrokerAccount &a) { a.settlementLines = {"结算单", wide, "末行"}; });
  ASSERT_TRUE(AtLoginDone());
  driver_.Click(panel_->XPButton19);
  ASSERT_TRUE(PumpUntil([&] {
    if (panel_->PageId() == 8) driver_.Click(panel_->XPButton19);
    return panel_->PageId() == 1;
  }));
  driver_.Pump();
  ASSERT_NE(panel_->XPRichEdit1->Text().find("末行"), std::string::npos) << panel_->XPRichEdit1->Text();
  const auto line = driver_.FindText(panel_->XPRichEdit1, "末行");
  ASSERT_TRUE(line.has_value());
  // With wrapping the wide line would take several rows and push the last one down.
  const auto first = driver_.FindText(panel_->XPRichEdit1, "结算单");
  ASSERT_TRUE(first.has_value());
  const int row = first->rect.bottom - first->rect.top;
  EXPECT_LE(line->rect.top - first->rect.top, 2 * row + 2);
  driver_.SavePng(panel_->Panel7, Png("tradepanel_statement_wide.png"));
}

namespace {
int cfmmcCalls = 0;
int RefusedWith17(const char *, unsigned, int) { return 17; }
int RefusedWith23() { return 23; }
int RefusedWith5() { return 5; }
int CountedCfmmc() {
  ++cfmmcCalls;
  return 0;
}
}  // namespace

// The broker's answers to each step of the chain: a refused notice query is skipped, a
// refused statement query or confirmation ends the session on the login page with its
// number, and the margin-centre statement is asked for unless the shared settings say no.
TEST_F(ConfirmTest, RefusedStepsAndTheMarginCentreStatement) {
  struct Case {
    const char *name;
    int slot;
    FARPROC stub;
    const char *cfmmc;  // [UI] CFMMC of the shared file; null: absent
    const char *status;  // the login page's status at the end; null: the trading page
    int cfmmcCalls;
  };
  const Case cases[] = {
      {"notice refused", 27, reinterpret_cast<FARPROC>(&RefusedWith5), nullptr, nullptr, 0},
      {"statement query refused", 11, reinterpret_cast<FARPROC>(&RefusedWith17), nullptr, "查询结算单失败 (17) ", 0},
      {"confirmation refused", 12, reinterpret_cast<FARPROC>(&RefusedWith23), nullptr, "确认结算单失败 (23) ", 0},
      {"margin centre by default", 36, reinterpret_cast<FARPROC>(&CountedCfmmc), nullptr, nullptr, 1},
      {"margin centre switched off", 36, reinterpret_cast<FARPROC>(&CountedCfmmc), "0", nullptr, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WritePrivateProfileString("UI", "CFMMC", c.cfmmc, "..\\cfg\\Consign.ini");
    cfmmcCalls = 0;
    if (!panel_->PanelVisible()) driver_.Click(form_->ToolButton17);
    ASSERT_TRUE(AtLoginDone());
    // A plug-in that answers this step so (the next set-up binds the real one again).
    const FARPROC kept = TradeGate.slot[c.slot];
    TradeGate.slot[c.slot] = c.stub;
    std::vector<int> pages;
    driver_.Click(panel_->XPButton19);
    const bool ended = PumpUntil([&] {
      const int p = panel_->PageId();
      if (pages.empty() || pages.back() != p) pages.push_back(p);
      if (p == 8 || p == 1) driver_.Click(panel_->XPButton19);
      return p == 12 || p == 9 || (p == 0 && panel_->XPButton5->Enabled());
    });
    TradeGate.slot[c.slot] = kept;
    ASSERT_TRUE(ended);
    EXPECT_EQ(cfmmcCalls, c.cfmmcCalls);
    if (c.status) {
      EXPECT_EQ(panel_->PageId(), 0);
      EXPECT_EQ(panel_->Label10->Caption(), c.status);
      driver_.Pump();
      EXPECT_TRUE(panel_->PanelVisible());
      EXPECT_TRUE(driver_.FindText(panel_->Panel7, c.status).has_value());
      if (c.slot == 12) driver_.SavePng(panel_->Panel7, Png("tradepanel_confirm_refused.png"));
      EXPECT_EQ(Application->Title(), "澜川50-启衡版");  // the session is closed
    } else {
      EXPECT_NE(panel_->PageId(), 0);
      platform::MessageBoxScript::QueueAnswer(IDYES);
      if (panel_->PageId() == 9) driver_.Click(panel_->XPButton50);
      ASSERT_TRUE(panel_->TradeNavigateAway(10));
    }
  }
  WritePrivateProfileString("UI", "CFMMC", nullptr, "..\\cfg\\Consign.ini");
}

TEST_F(ConfirmTest, BrokerNoteIsAcceptedFirst) {
  WriteNative("CFG/brokernote.txt", "经纪公司提示：请注意风险。\r\n{\\rtf1 not rich}");
  ASSERT_TRUE(AtLoginDone());
  driver_.Click(panel_->XPButton19);
  EXPECT_EQ(panel_->PageId(), 7);
  EXPECT_EQ(panel_->XPButton19->Caption(), "认可");
  EXPECT_EQ(panel_->XPButton18->Caption(), "不认可");
  // Plain text: the braces stay as they are.
  EXPECT_NE(panel_->XPRichEdit1->Text().find("{\\rtf1 not rich}"), std::string::npos);
  driver_.SavePng(panel_->Panel7, Png("tradepanel_brokernote_docked.png"));
  // "不认可" closes the session.
  driver_.Click(panel_->XPButton18);
  EXPECT_EQ(panel_->PageId(), 0);
  EXPECT_FALSE(panel_->PanelVisible());
}

TEST_F(ConfirmTest, StatementNotDueGoesOnWithEventFive) {
  sim::BrokerAccount a = peer_.Account();
  a.login.status15 = '1';
  peer_.SetAccount(a);
  ASSERT_TRUE(AtLoginDone());
  driver_.Click(panel_->XPButton19);
  std::vector<int> pages;
  PumpUntil([&] {
    const int p = panel_->PageId();
    if (pages.empty() || pages.back() != p) pages.push_back(p);
    if (p == 8) driver_.Click(panel_->XPButton19);
    return p == 12;
  });
  EXPECT_EQ(std::count(pages.begin(), pages.end(), 1), 0);
  EXPECT_EQ(pages.back(), 12);
}

TEST_F(ConfirmTest, ReloginWaitsOnNoPage) {
  WriteNative("CFG/brokernote.txt", "note");
  engine_->ReloginInProgress = true;
  panel_->FillLogin(account_.account.c_str(), account_.password.c_str());
  panel_->XPButton5Click(nullptr);
  const std::vector<int> pages = PagesUntil(12);
  ASSERT_FALSE(pages.empty());
  EXPECT_EQ(pages.back(), 12);
  EXPECT_EQ(std::count(pages.begin(), pages.end(), 7), 0);
  EXPECT_FALSE(engine_->ReloginInProgress);
}

TEST_F(ConfirmTest, LinksOpenOnlyWhenShortAndWeb) {
  std::vector<std::string> opened;
  FrameServices services = GetFrameServices();
  FrameServices saved = services;
  services.openUrl = [&](const std::string &url) {
    opened.push_back(url);
    return true;
  };
  SetFrameServices(services);
  const std::string shortUrl = "http://www.example.com/notice.htm";
  const std::string longUrl = "http://www.example.com/" + std::string(577, 'a');
  panel_->XPRichEdit1->SetText(shortUrl + " " + longUrl);
  auto click = [&](LONG from, LONG to, UINT mouse) {
    ENLINK link{};
    link.nmhdr.hwndFrom = panel_->XPRichEdit1->Handle();
    link.nmhdr.code = EN_LINK;
    link.msg = mouse;
    link.chrg.cpMin = from;
    link.chrg.cpMax = to;
    return SendMessage(panel_->Panel13->Handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&link));
  };
  const LONG shortEnd = static_cast<LONG>(shortUrl.size());
  EXPECT_EQ(click(0, shortEnd, WM_MOUSEMOVE), 0);
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(click(0, shortEnd, WM_LBUTTONDOWN), 1);
  EXPECT_EQ(opened, (std::vector<std::string>{shortUrl}));
  ASSERT_EQ(longUrl.size(), 600u);
  EXPECT_EQ(click(shortEnd + 1, shortEnd + 1 + 600, WM_LBUTTONDOWN), 1);
  EXPECT_EQ(opened.size(), 1u);
  ASSERT_EQ(platform::MessageBoxScript::Count(), 1u);
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].text, "链接地址太长。  ");
  SetFrameServices(saved);
}

TEST_F(ConfirmTest, HelpEntryOpensTheHelpPageOrSaysWhy) {
  FrameServices saved = GetFrameServices();
  FrameServices services = saved;
  std::vector<std::string> opened;
  bool works = true;
  services.openUrl = [&](const std::string &url) {
    opened.push_back(url);
    return works;
  };
  SetFrameServices(services);
  EXPECT_TRUE(panel_->TradeNavigateAway(8));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], panel_->HelpAddress());
  EXPECT_NE(opened[0].find("helponline/rqdstrader.htm"), std::string::npos);
  EXPECT_EQ(platform::MessageBoxScript::Count(), 0u);
  works = false;
  EXPECT_TRUE(panel_->TradeNavigateAway(8));
  ASSERT_EQ(platform::MessageBoxScript::Count(), 1u);
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].text, "无法启动浏览器。  ");
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].caption, "错误");
  SetFrameServices(saved);
}

TEST_F(ConfirmTest, ProgressPageReturnsToItsPage) {
  // No script queued: back to the remembered page without a question.
  panel_->RememberPage(15);
  panel_->SetPageId(20);
  panel_->SetProgressButton("中止");
  EXPECT_TRUE(panel_->Panel13->Visible());
  EXPECT_FALSE(panel_->XPButton18->Visible());
  driver_.Click(panel_->XPButton19);
  EXPECT_EQ(panel_->PageId(), 15);
  EXPECT_EQ(panel_->XPButton19->Caption(), "确认");
  EXPECT_EQ(panel_->Panel7->Tag(), 0);
  EXPECT_EQ(platform::MessageBoxScript::Count(), 0u);
  // A queued script asks; No keeps the page and the queue.
  engine_->Arrays().scripts.Add(OrderScript{});
  panel_->RememberPage(13);
  panel_->SetPageId(20);
  platform::MessageBoxScript::QueueAnswer(IDNO);
  driver_.Click(panel_->XPButton19);
  EXPECT_EQ(panel_->PageId(), 20);
  EXPECT_EQ(engine_->Arrays().scripts.GetSize(), 1);
  ASSERT_EQ(platform::MessageBoxScript::Count(), 1u);
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].text, "中止所有的任务吗？  ");
  // Yes empties it and goes to the trading page (13 is not a page to return to).
  platform::MessageBoxScript::QueueAnswer(IDYES);
  driver_.Click(panel_->XPButton19);
  EXPECT_EQ(engine_->Arrays().scripts.GetSize(), 0);
  EXPECT_EQ(panel_->PageId(), 12);
}
