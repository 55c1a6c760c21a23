// Session set-up and the trading login against the broker peer through the real plug-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "quoteviews/MessageWindowsPart.h"
#include "quoteviews/TSysMsgDlg.h"
#include "tradepanel/tests/PanelTestSupport.h"

using namespace paneltest;

namespace {

std::vector<std::string> Servers(TTradePanel &panel) {
  std::vector<std::string> names;
  for (int i = 0; i < panel.XPListBox1->Items()->Count(); ++i) names.push_back(panel.XPListBox1->Items()->Strings(i));
  return names;
}

std::string KeypadDigits(TTradePanel &panel) {
  std::string digits;
  for (int i = 0; i < 10; ++i) digits += panel.Keypad[i]->Caption();
  return digits;
}

class ThreeServers : public PanelTest {
 protected:
  ThreeServers() { servers_ = {"电信一", "网通一", "电信二"}; }
};

class GapServers : public PanelTest {
 protected:
  GapServers() { servers_ = {"电信一", "", "电信二"}; }
};

}  // namespace

TEST_F(ThreeServers, StageZeroListsServersAndClampsTheSavedOne) {
  EXPECT_EQ(Servers(*panel_), (std::vector<std::string>{"电信一", "网通一", "电信二"}));
  EXPECT_EQ(panel_->PageId(), 0);
  EXPECT_TRUE(panel_->Panel11->Visible() || !panel_->Panel7->Visible());
  EXPECT_EQ(panel_->Label10->Caption(), "电信、网通用户请分别登录电信、网通站点。");
  struct Case {
    const char *saved;
    int selected;
  };
  for (const Case &c : {Case{"5", 0}, Case{"-1", 0}, Case{"2", 2}, Case{"3", 0}}) {
    WritePrivateProfileString("jsd", "server", c.saved, "..\\user\\Consign.ini");
    panel_->SetupTradeSession(0);
    EXPECT_EQ(panel_->XPListBox1->ItemIndex(), c.selected) << c.saved;
  }
  // Any other stage does nothing.
  panel_->Label10->SetCaption("x");
  panel_->SetupTradeSession(2);
  EXPECT_EQ(panel_->Label10->Caption(), "x");
}

TEST_F(GapServers, AnEmptyNameEndsTheList) { EXPECT_EQ(Servers(*panel_), (std::vector<std::string>{"电信一"})); }

TEST_F(PanelTest, EveryStageZeroShufflesTheKeypad) {
  std::set<std::string> orders;
  for (int round = 0; round < 6; ++round) {
    const std::string digits = KeypadDigits(*panel_);
    std::string sorted = digits;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, "0123456789");
    EXPECT_EQ(panel_->Keypad[10]->Caption(), "←退格");
    orders.insert(digits);
    panel_->SetupTradeSession(0);
  }
  EXPECT_GT(orders.size(), 1u);
}

// Each input error is told in the status line, writes nothing and leaves the keys where the
// trader fills in next: the empty field, or the server list.
TEST_F(PanelTest, InputErrorsWriteNothing) {
  form_->ToolButton17->SetDown(true);
  panel_->FollowTradeButton();
  struct Case {
    std::string account, password;
    int server;
    const char *text;
    TWinControl *focus;
  };
  const Case cases[] = {
      {"1001", "", 0, "登录失败。请填写用户号及交易密码。", panel_->XPEdit5},
      {"", "123", 0, "登录失败。请填写用户号及交易密码。", panel_->XPEdit4},
      {"1001", "123", -1, "请先选择交易服务器。", panel_->XPListBox1},
  };
  for (const Case &c : cases) {
    panel_->XPListBox1->SetItemIndex(c.server);
    panel_->XPEdit4->SetText(c.account);
    panel_->XPEdit5->SetText(c.password);
    engine_->ReloginInProgress = true;
    driver_.Click(panel_->XPButton5);
    EXPECT_EQ(panel_->Label10->Caption(), c.text);
    EXPECT_FALSE(engine_->ReloginInProgress);
    EXPECT_EQ(UserIni("jsd", "SaveAccount"), "<none>");
    EXPECT_EQ(UserIni("jsd", "server"), "<none>");
    EXPECT_TRUE(panel_->XPButton5->Enabled());
    EXPECT_EQ(GetFocus(), c.focus->Handle()) << c.text;
  }
}

TEST_F(PanelTest, WrongPasswordGivesItsTextAndAnEnabledPage) {
  form_->ToolButton17->SetDown(true);
  panel_->FollowTradeButton();
  panel_->XPCheckBox1->SetChecked(false);
  panel_->XPEdit4->SetText(account_.account);
  panel_->XPEdit5->SetText("wrong");
  driver_.Click(panel_->XPButton5);
  EXPECT_NE(panel_->Label10->Caption(), "正在连接服务器...");
  EXPECT_TRUE(panel_->XPButton5->Enabled());
  EXPECT_TRUE(panel_->XPEdit5->Enabled());
  // The refused password stays in its edit.
  EXPECT_EQ(panel_->XPEdit5->Text(), "wrong");
  // Written after the checks: not saved, so an empty account.
  EXPECT_EQ(UserIni("jsd", "SaveAccount"), "0");
  EXPECT_EQ(UserIni("jsd", "Account"), "");
  EXPECT_EQ(UserIni("jsd", "server"), "0");
  panel_->SetupTradeSession(0);
  EXPECT_FALSE(panel_->XPCheckBox1->Checked());
  EXPECT_EQ(panel_->XPEdit4->Text(), "");
}

// A refused login hands the keys back to the password edit, with its keypad: the password
// stays there with the caret after its last character, so that it can be mended or typed
// again at once.
TEST_F(PanelTest, ARefusedLoginGivesThePasswordEditTheKeys) {
  driver_.Click(form_->ToolButton17);
  ASSERT_TRUE(panel_->PanelVisible());
  driver_.Click(panel_->XPEdit4);
  panel_->XPEdit4->SetText("");
  driver_.TypeText(account_.account);
  driver_.Click(panel_->XPEdit5);
  const std::string typo = account_.password.substr(0, account_.password.size() - 1);
  driver_.TypeText(typo);
  driver_.Click(panel_->XPButton5);
  driver_.Pump();
  EXPECT_EQ(panel_->Label10->Caption(), "登录失败。");
  EXPECT_EQ(GetFocus(), panel_->XPEdit5->Handle());
  EXPECT_TRUE(panel_->Keypad[0]->Visible());
  EXPECT_TRUE(driver_.FindText(panel_->Panel11, "登录失败。").has_value());
  EXPECT_EQ(panel_->XPEdit5->Text(), typo);
  EXPECT_EQ(panel_->XPEdit5->SelStart(), static_cast<int>(typo.size()));
  EXPECT_EQ(panel_->XPEdit5->SelLength(), 0);
  driver_.SavePng(panel_->Panel7, Png("tradepanel_login_refused.png"));
  // The missing last character typed at the caret completes the password, which logs in.
  driver_.TypeText(account_.password.substr(typo.size()));
  EXPECT_EQ(panel_->XPEdit5->Text(), account_.password);
  driver_.Click(panel_->XPButton5);
  EXPECT_TRUE(ConfirmUntilTrading(*panel_));
}

TEST_F(PanelTest, TheTradeButtonGivesTheKeysToTheCustomerNumberOrToThePasswordOfASavedOne) {
  struct Case {
    std::string saved;
    bool toPassword;
  };
  for (const Case &c : {Case{"", false}, Case{account_.account, true}}) {
    SCOPED_TRACE(c.saved.empty() ? "no number saved" : "a saved number");
    WritePrivateProfileString("jsd", "SaveAccount", "1", "..\\user\\Consign.ini");
    WritePrivateProfileString("jsd", "Account", c.saved.c_str(), "..\\user\\Consign.ini");
    panel_->SetupTradeSession(0);
    ASSERT_FALSE(panel_->PanelVisible());
    driver_.Click(form_->ToolButton17);
    ASSERT_TRUE(panel_->PanelVisible());
    TXPEdit *expected = c.toPassword ? panel_->XPEdit5 : panel_->XPEdit4;
    EXPECT_EQ(GetFocus(), expected->Handle());
    // The password's keypad comes with the focus.
    EXPECT_EQ(panel_->Keypad[0]->Visible(), c.toPassword);
    driver_.Click(form_->ToolButton17);
    EXPECT_FALSE(panel_->PanelVisible());
  }
}

TEST_F(PanelTest, KeypadHonoursTheEditAndHidesThroughTheFocusCheck) {
  form_->ToolButton17->SetDown(true);
  panel_->FollowTradeButton();
  driver_.Pump();
  ASSERT_TRUE(panel_->Panel11->Visible());
  EXPECT_FALSE(panel_->Keypad[0]->Visible());
  driver_.Click(panel_->XPEdit5);
  EXPECT_TRUE(panel_->Keypad[0]->Visible());
  EXPECT_TRUE(panel_->Keypad[10]->Visible());
  driver_.SavePng(panel_->Panel7, Png("tradepanel_login_keypad.png"));
  // The block from the server list to the keypad's third column is centred.
  const TControl *third = panel_->Keypad[2];
  const int listLeft = panel_->XPListBox1->Left();
  EXPECT_EQ(listLeft, (panel_->Panel11->Width() + listLeft - third->Left() - third->Width()) / 2);
  // A digit key appends its caption.
  TXPButton *key = panel_->Keypad[3];
  const std::string digit = key->Caption();
  driver_.Click(key);
  EXPECT_EQ(panel_->XPEdit5->Text(), digit);
  EXPECT_TRUE(panel_->Keypad[0]->Visible());  // focus on a key keeps the keypad
  // Typing stops at the edit's 31 characters; the keys go on to 63, where a digit key does
  // nothing.
  panel_->XPEdit5->SetText("");
  driver_.Click(panel_->XPEdit5);
  driver_.TypeText(std::string(40, '7'));
  EXPECT_EQ(panel_->XPEdit5->Text(), std::string(31, '7'));
  for (int i = 31; i < 70; ++i) driver_.Click(key);
  EXPECT_EQ(panel_->XPEdit5->Text(), std::string(31, '7') + std::string(32, digit[0]));
  // Backspace removes one; on an empty edit it does nothing.
  driver_.Click(panel_->Keypad[10]);
  EXPECT_EQ(panel_->XPEdit5->Text(), std::string(31, '7') + std::string(31, digit[0]));
  panel_->XPEdit5->SetText("");
  driver_.Click(panel_->Keypad[10]);
  EXPECT_EQ(panel_->XPEdit5->Text(), "");
  // The focus going to the login button hides the keys (through 2567).
  panel_->XPButton5->SetFocus();
  driver_.Pump();
  EXPECT_FALSE(panel_->Keypad[0]->Visible());
  driver_.SavePng(panel_->Panel7, Png("tradepanel_login_docked.png"));
}

TEST_F(PanelTest, FullLoginReachesTheTradingPageAndASecondLoginDoublesNothing) {
  form_->ToolButton17->SetDown(true);
  panel_->FollowTradeButton();
  ASSERT_TRUE(LogInToTrading());
  EXPECT_EQ(panel_->PageId(), 12);
  EXPECT_EQ(engine_->AutoOrdersEnabled, 1);
  EXPECT_EQ(UserIni("jsd", "Account"), account_.account);
  EXPECT_EQ(UserIni("jsd", "SaveAccount"), "1");
  const int orders = engine_->Arrays().orders.GetSize();
  const int trades = engine_->Arrays().trades.GetSize();
  EXPECT_GT(orders, 0);
  // "关闭交易" through the tree, answered Yes.
  platform::MessageBoxScript::QueueAnswer(IDYES);
  EXPECT_TRUE(panel_->TradeNavigateAway(10));
  EXPECT_EQ(panel_->PageId(), 0);
  EXPECT_EQ(Application->Title(), "澜川50-启衡版");
  EXPECT_FALSE(panel_->Panel7->Visible());
  form_->ToolButton17->SetDown(true);
  panel_->FollowTradeButton();
  ASSERT_TRUE(LogInToTrading());
  EXPECT_EQ(engine_->Arrays().orders.GetSize(), orders);
  EXPECT_EQ(engine_->Arrays().trades.GetSize(), trades);
  driver_.SavePng(panel_->Panel7, Png("tradepanel_trading_docked.png"));
}

TEST_F(PanelTest, StageOneTakesTheInvestorsSettingsWithTheirFallBacks) {
  // The investor's file has PPercent, OrderTag and COExpiredDefault; SimpleUI only the
  // shared file has.
  MakeDir("user/" + account_.account);
  WriteNative("user/" + account_.account + "/Consign.ini",
              "[UI]\r\nPPercent=100000\r\nOrderTag=11\r\n[Script]\r\nCOExpiredDefault=1\r\n");
  std::string shared = "[jsd]\r\nBroker=" + account_.brokerId + "\r\ns1=电信一\r\ns1a=127.0.0.1\r\ns1p=" +
                       std::to_string(peer_.Port()) + "\r\n[Script]\r\nSimpleUI=0\r\n";
  WriteNative("CFG/Consign.ini", shared);
  platform::FlushProfileCache();
  form_->ToolButton17->SetDown(true);
  panel_->FollowTradeButton();
  ASSERT_TRUE(LogInToTrading());
  EXPECT_EQ(panel_->PositionShare, 293023);
  EXPECT_EQ(panel_->OrderTag(), 11);
  EXPECT_EQ(Params().SimpleUI, 0);
  EXPECT_FALSE(panel_->SimpleOrderEntry());
  EXPECT_EQ(Params().COExpiredDefault, 1);
  // The classic entry panel is the one laid out.
  EXPECT_TRUE(panel_->Panel12->Visible());
  EXPECT_FALSE(panel_->Panel1012->Visible());
}

TEST_F(PanelTest, StageOneDefaultsWithoutAnySetting) {
  form_->ToolButton17->SetDown(true);
  panel_->FollowTradeButton();
  ASSERT_TRUE(LogInToTrading());
  EXPECT_EQ(panel_->PositionShare, 500000);
  EXPECT_EQ(panel_->OrderTag(), 10);
  EXPECT_EQ(Params().SimpleUI, 1);
  EXPECT_EQ(Params().COExpiredDefault, 0);
  EXPECT_EQ(panel_->HideTradePanel(), false);
}

TEST_F(PanelTest, ACloseWhileTradeInitializeRunsWaitsForIt) {
  form_->ToolButton17->SetDown(true);
  panel_->FollowTradeButton();
  int closesAsked = 0;
  // The plug-in lets messages through before each server it tries (event 3): "退出" then.
  form_->onTradeEvent = [&](WPARAM w) {
    if (LOWORD(w) == 3 && closesAsked++ == 0) panel_->OnTradeCloseClick(panel_->XPButton6);
  };
  Login();
  form_->onTradeEvent = nullptr;
  EXPECT_EQ(closesAsked, 1);
  // The close ran after TradeInitialize returned: session finalized, login page, panel hidden.
  driver_.Pump();
  EXPECT_EQ(panel_->PageId(), 0);
  EXPECT_FALSE(panel_->PanelVisible());
  EXPECT_TRUE(panel_->XPButton5->Enabled());
  EXPECT_EQ(panel_->XPEdit5->Text(), "");
}

TEST_F(PanelTest, ANewTradingDayLogsInAgainWithoutPages) {
  WriteNative("CFG/brokernote.txt", "note");
  form_->ToolButton17->SetDown(true);
  panel_->FollowTradeButton();
  ASSERT_TRUE(LogInToTrading());
  platform::MessageBoxScript::Clear();
  peer_.PushNewTradingDay("20110308");
  std::vector<int> pages;
  ASSERT_TRUE(PumpUntil([&] {
    const int p = panel_->PageId();
    if (pages.empty() || pages.back() != p) pages.push_back(p);
    return p == 12 && pages.size() > 1;
  }));
  EXPECT_EQ(std::count(pages.begin(), pages.end(), 7), 0);
  EXPECT_EQ(platform::MessageBoxScript::Count(), 0u);  // no close question
  EXPECT_FALSE(engine_->ReloginInProgress);
  EXPECT_EQ(engine_->AutoOrdersEnabled, 1);
  EXPECT_EQ(panel_->XPEdit5->Text(), "");
}

TEST_F(PanelTest, DisclaimerLinkTakesTheTradeNotice) {
  EXPECT_EQ(panel_->Label27->Caption(), "免责条款");
  WriteNative("CFG/usersetting.ini", "[UserInfo]\r\nTradeAD=交易风险提示\r\n");
  WriteNative("prog/tradead.txt", "风险提示");
  platform::FlushProfileCache();
  panel_->SetupTradeSession(0);
  EXPECT_EQ(panel_->Label27->Caption(), "交易风险提示");
  // The link opens the program's one system-message window with the trading notice.
  panel_->Label27->Click();
  TSysMsgDlg *dialog = SysMsgDlg;
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->Mode(), 'd');
  EXPECT_EQ(dialog->Caption(), "交易风险提示");
  EXPECT_TRUE(dialog->Visible());
  // The system messages take its place, and the link takes theirs.
  OpenSystemMessageWindow('a', "系统消息");
  ASSERT_NE(SysMsgDlg, nullptr);
  EXPECT_EQ(SysMsgDlg->Mode(), 'a');
  auto shownWindows = [] {
    int shown = 0;
    for (int i = 0; i < Screen->FormCount(); ++i)
      if (dynamic_cast<TSysMsgDlg *>(Screen->Forms(i)) && Screen->Forms(i)->Visible()) ++shown;
    return shown;
  };
  EXPECT_EQ(shownWindows(), 1);
  panel_->Label27->Click();
  ASSERT_NE(SysMsgDlg, nullptr);
  EXPECT_EQ(SysMsgDlg->Mode(), 'd');
  EXPECT_EQ(shownWindows(), 1);
  delete SysMsgDlg;
  EXPECT_EQ(SysMsgDlg, nullptr);
}
