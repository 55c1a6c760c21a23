// The message windows: the system-message dialog with its "URL:" line and "查看", the
// disclaimer, and the instant-message pop-up with its zones, covering fills and the
// slow-network check box that writes "Networkblocked".
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "datacore/TUtilData.h"
#include "datacore/tests/MarketTestSupport.h"
#include "forms/FormsDriver.h"
#include "platform/Clock.h"
#include "platform/DrawnTexts.h"
#include "platform/Gbk.h"
#include "platform/MessageBox.h"
#include "platform/RichEdit.h"
#include "platform/ScreenBackend.h"
#include "quoteviews/MessageText.h"
#include "quoteviews/MessageWindowsPart.h"
#include "quoteviews/TQQMsgDlg.h"
#include "quoteviews/TSysMsgDlg.h"
#include "quoteviews/TextPane.h"
#include "quoteviews/tests/QuoteFormsSupport.h"
#include "quoteviews/tests/QuoteViewsFrame.h"

namespace {

class MessageWindowsTest : public MarketTest {
 protected:
  void SetUp() override {
    MarketTest::SetUp();
    ui_.SetUp();
    frame_ = std::make_unique<QuoteViewsFrame>();
    SetWindowPos(frame_->FrameWindow(), nullptr, 100, 50, 1000, 700, SWP_NOZORDER);
    SetLinkOpener([this](const std::string &url) {
      opened_.push_back(url);
      return true;
    });
  }
  void TearDown() override {
    windows_.reset();
    driver_.Pump();
    SetLinkOpener(nullptr);
    frame_.reset();
    ui_.TearDown();
    MarketTest::TearDown();
  }
  void WriteMessage(const char *name, const std::string &text) {
    ASSERT_TRUE(sim::WriteTextFile(tree.bin + "/" + name, text));
  }
  void Save(TWinControl *form, const char *name) { ui_.Save(form, name); }
  static std::string FirstLine(TXPRichEdit *e) { return e->Lines()->Count() > 0 ? e->Lines()->Strings(0) : ""; }

  QuoteFormsState ui_;
  forms::FormsDriver &driver_ = ui_.driver;
  std::unique_ptr<QuoteViewsFrame> frame_;
  std::unique_ptr<QuoteMessageWindows> windows_ = std::make_unique<QuoteMessageWindows>();
  std::vector<std::string> opened_;
};

TEST_F(MessageWindowsTest, LinkLineOfAMessageFile) {
  const std::string longLink = "http://example.com/" + std::string(600, 'a');
  struct Case {
    std::string file;
    std::string link;
    std::string firstLine;
  };
  const Case cases[] = {
      {"URL:http://example.com/a\r\n今日公告\r\n", "http://example.com/a", "今日公告"},
      {"URL:\r\n今日公告\r\n", "", "今日公告"},                 // exactly "URL:": no link, line gone
      {"URLx http://example.com\r\n今日公告\r\n", "", "URLx http://example.com"},
      {"URL\r\n今日公告\r\n", "", "URL"},                       // 3 characters stay
      {"URL:" + longLink + "\r\n今日公告\r\n", longLink.substr(0, 511), "今日公告"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file.substr(0, 30));
    WriteMessage("SYSMSG.TXT", c.file);  // written in upper case, read in lower case
    windows_->ShowSystemMessages();
    ASSERT_NE(SysMsgDlg, nullptr);
    EXPECT_EQ(SysMsgDlg->Link(), c.link);
    EXPECT_EQ(SysMsgDlg->XPButton2->Visible(), !c.link.empty());
    EXPECT_EQ(FirstLine(SysMsgDlg->RichEdit1), c.firstLine);
  }
}

TEST_F(MessageWindowsTest, SystemMessagesOpenTheirLinkWithView) {
  WriteMessage("sysmsg.txt", "URL:http://example.com/notice\r\n交易所通知：\r\n明日起调整保证金。\r\n");
  windows_->ShowSystemMessages();
  TSysMsgDlg *dlg = SysMsgDlg;
  driver_.Pump();
  Save(dlg, "system_messages.png");
  EXPECT_EQ(dlg->Caption(), "系统消息");
  EXPECT_EQ(dlg->FormStyle(), fsStayOnTop);
  const auto drawn = driver_.DrawnTexts(dlg);
  for (const char *t : {"交易所通知：", "查看", "关闭"})
    EXPECT_NE(platform::FindDrawnText(drawn, t), nullptr) << platform::GbkToUtf8(t);
  driver_.Click(dlg->XPButton2);
  EXPECT_EQ(opened_, std::vector<std::string>{"http://example.com/notice"});

  // A link the browser may not be given is refused with the browser message: the opener
  // never sees it.
  WriteMessage("sysmsg.txt", "URL:file:///etc/passwd\r\n通知\r\n");
  windows_->ShowSystemMessages();
  driver_.AnswerNextMessageBox(IDOK);
  driver_.Click(SysMsgDlg->XPButton2);
  ASSERT_EQ(driver_.MessageBoxes().size(), 1u);
  EXPECT_EQ(driver_.MessageBoxes()[0].text, "无法启动浏览器。  ");
  EXPECT_EQ(driver_.MessageBoxes()[0].caption, "错误");
  EXPECT_EQ(opened_, std::vector<std::string>{"http://example.com/notice"});

  // "关闭" closes.
  driver_.Click(SysMsgDlg->Button1);
  EXPECT_FALSE(SysMsgDlg->Visible());
}

// A "www." link of a message file opens with 查看 as an http address; a "www." link shown in
// the text, clicked, the same.
TEST_F(MessageWindowsTest, WwwLinksOpenAsHttp) {
  WriteMessage("sysmsg.txt", "URL:www.example.com/notice\r\n详见 www.example.com/text 网页\r\n");
  windows_->ShowSystemMessages();
  ASSERT_NE(SysMsgDlg, nullptr);
  driver_.Pump();
  ASSERT_TRUE(SysMsgDlg->XPButton2->Visible());
  driver_.Click(SysMsgDlg->XPButton2);
  POINT p{};
  SendMessage(SysMsgDlg->RichEdit1->Handle(), EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p), 5);
  driver_.Click(SysMsgDlg->RichEdit1, POINT{p.x + 3, p.y + 4});
  driver_.Pump();
  EXPECT_EQ(opened_, (std::vector<std::string>{"http://www.example.com/notice", "http://www.example.com/text"}));
  EXPECT_TRUE(driver_.MessageBoxes().empty());
}

// The system messages ('a') and the broker's trading notice ('d') each read their own file
// with its link line; both keep the closing button "关闭" in its cancel role.
TEST_F(MessageWindowsTest, SystemMessagesAndTheTradingNoticeReadTheirOwnFiles) {
  WriteMessage("sysmsg.txt", "URL:http://example.com/sys\r\n系统消息正文\r\n");
  WriteMessage("tradead.txt", "URL:http://example.com/ad\r\n交易风险提示正文\r\n");
  struct Case {
    char mode;
    const char *first;
    const char *link;
  };
  for (const Case &c : {Case{'a', "系统消息正文", "http://example.com/sys"},
                        Case{'d', "交易风险提示正文", "http://example.com/ad"}}) {
    SCOPED_TRACE(c.mode);
    std::unique_ptr<TSysMsgDlg> dlg(NewForm<TSysMsgDlg>(Application, c.mode));
    EXPECT_EQ(FirstLine(dlg->RichEdit1), c.first);
    EXPECT_EQ(dlg->Link(), c.link);
    EXPECT_TRUE(dlg->XPButton2->Visible());
    EXPECT_EQ(dlg->Button1->Caption(), "关闭");
    EXPECT_TRUE(dlg->Button1->Cancel());
    EXPECT_NE(dlg->BorderIcons(), 0u);
  }
}

TEST_F(MessageWindowsTest, DisclaimerClosesOnlyWithOk) {
  WriteMessage("notice.txt", "URL:http://example.com\r\n免责条款正文\r\n");
  std::unique_ptr<TSysMsgDlg> dlg(NewForm<TSysMsgDlg>(Application, 'c'));
  EXPECT_EQ(dlg->BorderIcons(), 0u);
  EXPECT_EQ(dlg->Button1->Caption(), "确定");
  EXPECT_FALSE(dlg->Button1->Cancel());
  EXPECT_EQ(dlg->Link(), "");
  EXPECT_FALSE(dlg->XPButton2->Visible());
  EXPECT_EQ(FirstLine(dlg->RichEdit1), "URL:http://example.com");  // no link convention
  // A missing file gives an empty text.
  std::unique_ptr<TSysMsgDlg> notice(NewForm<TSysMsgDlg>(Application, 'd'));
  EXPECT_EQ(notice->RichEdit1->Text(), "");
}

// "免责条款(&N)" opens the system-message window in its disclaimer mode, made anew each time
// in place of any system-message window, with the notice's text.
TEST_F(MessageWindowsTest, DisclaimerCommandOpensTheWindowInItsMode) {
  WriteMessage("notice.txt", "免责条款正文\r\n");
  windows_->ShowSystemMessages();
  ASSERT_NE(SysMsgDlg, nullptr);
  windows_->ShowDisclaimer();
  TSysMsgDlg *dlg = SysMsgDlg;
  ASSERT_NE(dlg, nullptr);
  driver_.Pump();
  EXPECT_EQ(dlg->Mode(), 'c');
  EXPECT_EQ(dlg->Caption(), "免责公告");
  EXPECT_TRUE(dlg->Visible());
  EXPECT_EQ(FirstLine(dlg->RichEdit1), "免责条款正文");
  EXPECT_NE(platform::FindDrawnText(driver_.DrawnTexts(dlg), "确定"), nullptr);
  Save(dlg, "disclaimer.png");
  // Opened again, it shows in the same mode; 确定 closes it.
  windows_->ShowDisclaimer();
  EXPECT_EQ(SysMsgDlg->Mode(), 'c');
  driver_.Click(SysMsgDlg->Button1);
  EXPECT_FALSE(SysMsgDlg->Visible());
}

// The system messages and the trading notice close with Esc (关闭 is the cancel button) and
// with Enter (it is the default), each as it is opened, with the keys in its text; the
// disclaimer's 确定 has no cancel role, so Esc leaves it up and only 确定 or Enter close it.
TEST_F(MessageWindowsTest, EscAndEnterCloseTheMessageWindowsButEscNotTheDisclaimer) {
  WriteMessage("sysmsg.txt", "系统消息正文\r\n");
  WriteMessage("tradead.txt", "交易风险提示正文\r\n");
  WriteMessage("notice.txt", "免责条款正文\r\n");
  struct Case {
    char mode;
    const char *key;
    bool closes;
  };
  const Case cases[] = {{'a', "Escape", true}, {'a', "Enter", true}, {'d', "Escape", true},
                        {'d', "Enter", true},  {'c', "Escape", false}, {'c', "Enter", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(1, c.mode) + " " + c.key);
    TSysMsgDlg *dlg = OpenSystemMessageWindow(c.mode, "消息");
    driver_.Pump();
    ASSERT_TRUE(dlg->Visible());
    dlg->RichEdit1->SetFocus();
    driver_.PressKey(c.key);
    driver_.Pump();
    EXPECT_EQ(!dlg->Visible(), c.closes);
  }
}

TEST_F(MessageWindowsTest, InstantMessagePopUpZones) {
  WriteMessage("rtmsg.txt", "URL:https://example.com/flash\r\n行情快讯：沪铜大涨。\r\n");
  windows_->ShowInstantMessages(0);
  TQQMsgDlg *dlg = QQMsgDlg;
  ASSERT_NE(dlg, nullptr);
  driver_.Pump();
  Save(dlg, "instant_message.png");
  EXPECT_EQ(dlg->Width(), 391);
  EXPECT_EQ(dlg->Height(), 282);
  // At the bottom right of the main window.
  EXPECT_EQ(dlg->Left(), 100 + 1000 - 391 - 1);
  EXPECT_EQ(dlg->Top(), 50 + 700 - 282 - 16);
  EXPECT_EQ(FirstLine(dlg->RichEdit1), "行情快讯：沪铜大涨。");
  // The drag strip is the caption; elsewhere the client.
  const POINT strip = dlg->ClientToScreen(POINT{100, 10});
  const POINT body = dlg->ClientToScreen(POINT{100, 270});
  EXPECT_EQ(SendMessage(dlg->Handle(), WM_NCHITTEST, 0, MAKELPARAM(strip.x, strip.y)), HTCAPTION);
  EXPECT_EQ(SendMessage(dlg->Handle(), WM_NCHITTEST, 0, MAKELPARAM(body.x, body.y)), HTCLIENT);
  // Not mode 3: the check box is covered and its zone does nothing.
  const TColor cover = static_cast<TColor>(RGB(0xE7, 0xF3, 0xF8));
  EXPECT_EQ(driver_.PixelAt(dlg->Image1, POINT{12, 268}), cover);
  driver_.Click(dlg->Image1, POINT{12, 268});
  EXPECT_FALSE(dlg->SkipToday());
  EXPECT_EQ(driver_.PixelAt(dlg->Image1, POINT{12, 268}), cover);
  // The link zone opens the link; the close zone closes.
  EXPECT_NE(driver_.PixelAt(dlg->Image1, POINT{330, 268}), cover);
  driver_.Click(dlg->Image1, POINT{330, 268});
  EXPECT_EQ(opened_, std::vector<std::string>{"https://example.com/flash"});
  driver_.Click(dlg->Image1, POINT{380, 10});
  EXPECT_FALSE(dlg->Visible());

  // Opening again replaces the pop-up: the old window is gone and the new one shows the
  // new message. Without a link the link zone is covered.
  const HWND old = dlg->Handle();
  WriteMessage("rtmsg.txt", "消息\r\n");
  windows_->ShowInstantMessages(0);
  driver_.Pump();
  EXPECT_FALSE(IsWindow(old));
  ASSERT_NE(QQMsgDlg, nullptr);
  EXPECT_TRUE(IsWindowVisible(QQMsgDlg->Handle()));
  EXPECT_EQ(FirstLine(QQMsgDlg->RichEdit1), "消息");
  EXPECT_EQ(driver_.PixelAt(QQMsgDlg->Image1, POINT{330, 268}), cover);
  driver_.Click(QQMsgDlg->Image1, POINT{330, 268});
  EXPECT_EQ(opened_.size(), 1u);
}

TEST_F(MessageWindowsTest, SlowNetworkPopUpWritesTodayWhenTicked) {
  WriteMessage("rtmsg.txt", "网络较慢，请检查您的网络连接。\r\n");
  // Ticked and closed: today's date.
  windows_->ShowInstantMessages(TQQMsgDlg::kSlowNetworkMode);
  TQQMsgDlg *dlg = QQMsgDlg;
  driver_.Pump();
  EXPECT_FALSE(dlg->SkipToday());
  EXPECT_EQ(driver_.PixelAt(dlg->Image1, POINT{12, 268}), clWhite);
  driver_.Click(dlg->Image1, POINT{40, 266});
  EXPECT_TRUE(dlg->SkipToday());
  EXPECT_EQ(driver_.PixelAt(dlg->Image1, POINT{12, 268}), static_cast<TColor>(RGB(0x21, 0xA1, 0x21)));
  Save(dlg, "instant_message_slow_network.png");
  dlg->Close();
  EXPECT_EQ(ReadUserInt("PARAMETER", "Networkblocked", 0), 20240507);

  // Unticked: nothing written.
  WriteUserString("PARAMETER", "Networkblocked", "20240501");
  windows_->ShowInstantMessages(TQQMsgDlg::kSlowNetworkMode);
  driver_.Click(QQMsgDlg->Image1, POINT{12, 268});
  driver_.Click(QQMsgDlg->Image1, POINT{12, 268});
  EXPECT_FALSE(QQMsgDlg->SkipToday());
  EXPECT_EQ(driver_.PixelAt(QQMsgDlg->Image1, POINT{12, 268}), clWhite);
  QQMsgDlg->Close();
  EXPECT_EQ(ReadUserInt("PARAMETER", "Networkblocked", 0), 20240501);

  // A later stored date: the box comes ticked and the date stays.
  WriteUserString("PARAMETER", "Networkblocked", "20240601");
  windows_->ShowInstantMessages(TQQMsgDlg::kSlowNetworkMode);
  EXPECT_TRUE(QQMsgDlg->SkipToday());
  QQMsgDlg->Close();
  EXPECT_EQ(ReadUserInt("PARAMETER", "Networkblocked", 0), 20240601);
}

}  // namespace
