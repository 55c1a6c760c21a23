// The frame's options and page-host commands: full screen, quote cycling with its dialog,
// the alarm question, new page and start page with the save question, the page manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "datacore/TUtilData.h"
#include "formulaui/TInputTextDlg.h"
#include "mainframe/FrameMenuBar.h"
#include "mainframe/tests/FrameMenusSupport.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/Profile.h"
#include "platform/ScreenBackend.h"

namespace {

// Runs the frame's option and page commands against a started frame with a fake page already
// shown. Setup empties the trace and the message box records, so each test counts only what its
// own commands cause. Dialog answers and message box answers are set up before the command,
// because Choose returns only once the box or dialog has closed.
class FrameOptionsTest : public FrameMenusTest {
 protected:
  void SetUp() override {
    FrameMenusTest::SetUp();
    Start();
    host = Show();
    ASSERT_NE(host, nullptr);
    FrameTrace().clear();
    platform::MessageBoxScript::Clear();
  }
  // Matches a whole trace entry and says nothing of order or count; TraceInOrder is used where the
  // sequence matters.
  bool Traced(const std::string &entry) {
    const auto &t = FrameTrace();
    return std::find(t.begin(), t.end(), entry) != t.end();
  }
  // Quote cycling: the dialog answered with `button` (1 开始循环, 2 停止循环) after typing text
  // (null: the text left as shown).
  void Cycle(int button, const char *text, std::string *shownText = nullptr) {
    // The callback runs inside the Choose call below, while the dialog is open, so its references
    // to Cycle's parameters are still valid. A failed ASSERT in it leaves only the callback, not
    // Cycle.
    driver.AnswerNextModal([&] {
      auto *d = dynamic_cast<TInputTextDlg *>(driver.ActiveForm());
      ASSERT_NE(d, nullptr);
      EXPECT_EQ(d->Caption(), "循环报价时间设定");
      EXPECT_EQ(d->Label1->Caption(), "请输入秒数:");
      EXPECT_EQ(d->Button1->Caption(), "开始循环");
      EXPECT_EQ(d->Button2->Caption(), "停止循环");
      // A button with Cancel set is pressed by Escape, so leaving the dialog that way would stop a
      // running cycle.
      EXPECT_FALSE(d->Button2->Cancel());
      EXPECT_EQ(d->Button1->Left() + d->Button1->Width() + 4, d->Button2->Left());
      EXPECT_TRUE(frame->ModalDialogOpen());
      if (shownText) *shownText = d->Edit1->Text();
      if (text) d->Edit1->SetText(text);
      driver.Click(button == 1 ? static_cast<TControl *>(d->Button1) : d->Button2);
    });
    Choose("工具/循环报价");
    EXPECT_FALSE(frame->ModalDialogOpen());
  }
  // The default of -1 tells a missing entry from a stored 0. The call returns an unsigned value,
  // and the cast brings the -1 back.
  static int StoredPageTime() { return static_cast<int>(GetPrivateProfileInt("Parameter", "PageTime", -1, kSharedSettingFile)); }

  // Not owned by the fixture. 新建页面 frees the page it replaces, so the pointer must then be fetched
  // again from Fakes().
  FakePageHost *host = nullptr;
};

TEST_F(FrameOptionsTest, FullScreenOnAndOffRestoresAMaximisedFrameAndTheTaskBar) {
  // The headless screen keeps a list of the task bar requests, which the checks below count.
  auto *screen = dynamic_cast<platform::HeadlessScreen *>(&platform::Screen());
  ASSERT_NE(screen, nullptr);
  frame->SetWindowState(wsMaximized);
  driver.Pump();
  // The last two members hold width and height, not the right and bottom edges; the final checks
  // compare them with Width() and Height().
  const RECT before{frame->Left(), frame->Top(), frame->Width(), frame->Height()};
  // A sizing border, which full-screen mode takes away and gives back.
  SetWindowLongPtr(frame->Handle(), GWL_STYLE, GetWindowLongPtr(frame->Handle(), GWL_STYLE) | WS_THICKFRAME);
  // Counted after maximising, so that entering full screen must add exactly one request (hide) and
  // leaving it one more (show).
  const size_t requests = screen->TaskBarRequests().size();

  Choose("系统/全屏显示");
  EXPECT_TRUE(frame->Menus()->Checked(FrameMenuFlag::FullScreen));
  TMenuItem *popupItem = frame->PopupMenu1->FindPath("全屏显示");
  ASSERT_NE(popupItem, nullptr);
  EXPECT_TRUE(popupItem->Checked);
  // Full screen is a normal window stretched over the whole screen, not a maximised one, so the
  // earlier wsMaximized has to be remembered for the way back.
  EXPECT_EQ(frame->WindowState(), wsNormal);
  EXPECT_EQ(frame->Left(), 0);
  EXPECT_EQ(frame->Top(), 0);
  EXPECT_EQ(frame->Width(), GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(frame->Height(), GetSystemMetrics(SM_CYSCREEN));
  EXPECT_FALSE(GetWindowLongPtr(frame->Handle(), GWL_STYLE) & WS_THICKFRAME);
  ASSERT_EQ(screen->TaskBarRequests().size(), requests + 1);
  EXPECT_FALSE(screen->TaskBarRequests().back().visible);

  // Off again through the popup menu's item.
  popupItem->OnClick(popupItem);
  driver.Pump();
  EXPECT_FALSE(frame->Menus()->Checked(FrameMenuFlag::FullScreen));
  EXPECT_EQ(frame->WindowState(), wsMaximized);
  EXPECT_TRUE(GetWindowLongPtr(frame->Handle(), GWL_STYLE) & WS_THICKFRAME);
  ASSERT_EQ(screen->TaskBarRequests().size(), requests + 2);
  EXPECT_TRUE(screen->TaskBarRequests().back().visible);
  EXPECT_EQ(frame->Width(), before.right);
  EXPECT_EQ(frame->Height(), before.bottom);
}

TEST_F(FrameOptionsTest, QuoteCyclingStartsStopsAndStoresTheInterval) {
  TMenuItem *item = frame->MainMenu1->FindPath("工具/循环报价");
  ASSERT_NE(item, nullptr);
  std::string shown;
  Cycle(1, "20", &shown);
  EXPECT_EQ(shown, std::to_string(15));
  EXPECT_EQ(StoredPageTime(), 20);
  EXPECT_TRUE(item->Checked);
  EXPECT_EQ(frame->quoteCycling, 1);
  // 停止循环: unchecked, the stored interval kept.
  Cycle(2, "45");
  EXPECT_FALSE(item->Checked);
  EXPECT_EQ(frame->quoteCycling, 0);
  // The 45 typed before 停止循环 is dropped, so the 20 from the first start remains.
  EXPECT_EQ(StoredPageTime(), 20);
  // 开始循环 with 0 stores 0 and stops; text that is no number counts as 0.
  for (const char *text : {"0", "abc"}) {
    // Each round starts a real cycle first. Without it, the "abc" round would find the item
    // unchecked and 0 stored already, left over from the "0" round, and would prove nothing.
    Cycle(1, "20");
    ASSERT_TRUE(item->Checked);
    Cycle(1, text);
    EXPECT_FALSE(item->Checked) << text;
    EXPECT_EQ(StoredPageTime(), 0) << text;
    EXPECT_EQ(TMFrame::timerState.pageTime, 0u);
  }
  // timerState is static and outlives this frame, so the interval is put back for the tests that
  // follow.
  TMFrame::timerState.pageTime = 15;
}

TEST_F(FrameOptionsTest, AlarmWindowsOpenEvenWhenTheSwitchStaysOff) {
  struct Case {
    const char *path;
    const char *opened;
    // Queued as the reply to the question; IDYES also means the switch is expected to be on
    // afterwards.
    int answer;
  };
  // The list window is tried with both answers, since it must open either way. The IDYES case has
  // to stay last: it leaves the switch on for the check after the loop.
  const Case cases[] = {
      {"工具/预警设置(&S)", "alerts.ShowAlertSettings", IDNO},
      {"工具/预警列表(&L)", "alerts.ShowFiredAlerts", IDNO},
      {"工具/预警列表(&L)", "alerts.ShowFiredAlerts", IDYES},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    frame->Menus()->SetChecked(FrameMenuFlag::AlarmSwitch, false);
    FrameTrace().clear();
    platform::MessageBoxScript::Clear();
    platform::MessageBoxScript::QueueAnswer(c.answer);
    Choose(c.path);
    ASSERT_EQ(platform::MessageBoxScript::Records().size(), 1u);
    EXPECT_EQ(platform::MessageBoxScript::Records()[0].text, "预警功能已禁用。要启用吗?  ");
    EXPECT_EQ(frame->Menus()->Checked(FrameMenuFlag::AlarmSwitch), c.answer == IDYES);
    EXPECT_TRUE(Traced(c.opened));
  }
  // With the switch on nothing is asked.
  platform::MessageBoxScript::Clear();
  Choose("工具/预警设置(&S)");
  EXPECT_TRUE(platform::MessageBoxScript::Records().empty());
}

TEST_F(FrameOptionsTest, NewPageAsksAboutAnUnsavedPageAndKeepsItWhenAViewIsEmpty) {
  host->Add(0);  // an empty view
  // A page without a path counts as unsaved, which brings up the save question; the later step
  // with "x.npg" is not asked.
  host->path.clear();
  // Yes, but a view is empty: the content message, and the old page stays.
  platform::MessageBoxScript::QueueAnswer(IDYES);
  Choose("页面/新建页面(&N)");
  auto boxes = platform::MessageBoxScript::Records();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "是否保存当前页面？  ");
  EXPECT_EQ(boxes[1].text, "请先指定空白窗口的内容。  ");
  EXPECT_FALSE(Traced("page.create 1"));
  EXPECT_EQ(frame->PageHost(), host);

  // No: a new empty page replaces it; the old one is closed and freed; nothing is checked.
  platform::MessageBoxScript::QueueAnswer(IDNO);
  // Taken before the command, because the old host is freed by it and could no longer be asked for
  // its window.
  HWND oldWindow = host->Window();
  Choose("页面/新建页面(&N)");
  // The new page is created before the old one is deleted.
  EXPECT_TRUE(TraceInOrder({"page.create 1", "page.delete"}));
  EXPECT_EQ(CountRecorded(oldWindow, WM_CLOSE), 1u);
  host = Fakes().pageHost;
  EXPECT_EQ(frame->PageHost(), host);
  // The page list menu and the popup menu both mark the current page; a new page has no file, so
  // no entry may stay checked.
  for (TMenuItem *menu : {Menus()->pageListMenu, frame->PopupMenu2->Items()}) {
    for (int i = 0; i < menu->Count(); ++i) EXPECT_FALSE(menu->Items(i)->Checked) << i;
  }

  // 起始页 on a page with a file asks nothing and makes the start page (mode 0).
  host->path = "x.npg";
  platform::MessageBoxScript::Clear();
  FrameTrace().clear();
  driver.Click(dynamic_cast<TControl *>(frame->FindComponent("ToolButton4")));
  driver.Pump();
  EXPECT_TRUE(platform::MessageBoxScript::Records().empty());
  EXPECT_TRUE(Traced("page.create 0"));
}

}  // namespace

namespace {

TEST_F(FrameOptionsTest, HelpPagesOpenOnlyOnAWebHelpSite) {
  struct Case {
    const char *site;
    const char *opened;  // null: refused with the browser message
  };
  // The first site is extended by helponline/mainindex.htm. An empty site and a file address must
  // end in the message, with nothing handed to the browser.
  const Case cases[] = {
      {"https://help.example.com/", "https://help.example.com/helponline/mainindex.htm"},
      {"", nullptr},
      {"file:///etc", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.site);
    WritePrivateProfileString("WEB", "HelpSite", c.site, kSharedSettingFile);
    Fakes().openedUrls.clear();
    platform::MessageBoxScript::Clear();
    Menus()->MenuItem167Click(nullptr);
    if (c.opened) {
      ASSERT_EQ(Fakes().openedUrls.size(), 1u);
      EXPECT_EQ(Fakes().openedUrls[0], c.opened);
    } else {
      EXPECT_TRUE(Fakes().openedUrls.empty());
      ASSERT_EQ(platform::MessageBoxScript::Records().size(), 1u);
      EXPECT_EQ(platform::MessageBoxScript::Records()[0].text, "无法启动浏览器。  ");
    }
  }
}

}  // namespace

namespace {

TEST_F(FrameOptionsTest, MailAndUserFolderGoToTheDesktopOpenerAsOneArgument) {
  std::vector<std::string> opened;
  // Works on a copy of the current services, so only the desktop opener is replaced and the others
  // stay as the fixture set them.
  FrameServices s = GetFrameServices();
  s.openWithDesktop = [&opened](const std::string &target) {
    opened.push_back(target);
    return true;
  };
  SetFrameServices(s);
  struct Case {
    const char *mail;
    bool opened;
  };
  const Case cases[] = {{"support@example.com", true}, {"", false}, {"a@b.c --x", false}, {"x:/etc/passwd", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mail);
    WritePrivateProfileString("WEB", "SupportMail", c.mail, kSharedSettingFile);
    opened.clear();
    platform::MessageBoxScript::Clear();
    Menus()->F1Click(nullptr);
    if (c.opened) {
      // Comparing the whole list checks two things at once: the opener ran once, and it got the
      // address as a single string.
      EXPECT_EQ(opened, std::vector<std::string>{std::string("mailto:") + c.mail});
    } else {
      EXPECT_TRUE(opened.empty());
      ASSERT_EQ(platform::MessageBoxScript::Records().size(), 1u);
      EXPECT_EQ(platform::MessageBoxScript::Records()[0].text, "无法启动邮件编辑程序。  ");
    }
  }
  opened.clear();
  Choose("工具/我的目录(&D)");
  // The opener receives the folder as resolved by the platform layer, not UserPath as it is
  // written.
  EXPECT_EQ(opened, std::vector<std::string>{platform::ResolvePath(UserPath)});
  // A desktop without an opener.
  s.openWithDesktop = [](const std::string &) { return false; };
  SetFrameServices(s);
  platform::MessageBoxScript::Clear();
  Choose("工具/我的目录(&D)");
  ASSERT_EQ(platform::MessageBoxScript::Records().size(), 1u);
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].text, "无法打开用户配置文件所在的目录。  ");
}

}  // namespace
