// The frame's start-up, first showing, closing, window place, trading-panel height and
// hints, against the recording fakes with the login scripted.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "datacore/TUtilData.h"
#include "datacore/TempFolder.h"
#include "elib/EToolTip.h"
#include "frame/FrameMessages.h"
#include "mainframe/tests/FrameTestSupport.h"
#include "pages/PageStore.h"
#include "platform/Profile.h"
#include "platform/ScreenBackend.h"

namespace {

using StartupTest = FrameTest;

TEST_F(StartupTest, StartUpRunsInOrderAndInstallsEveryHook) {
  Start();
  // The login ran modally after the trading set-up and the keyboard wizard, before the
  // data-dependent menus; the rest followed in the order of the start-up.
  const std::vector<std::string> order = {
      "menus.UpdateMenuHotKeys", "panel.ReplaceWindowProcs", "panel.SetupTradeSession 0", "wizard.create",
      "login.ShowModal 0 modal", "menus.BuildDataMenus",     "menus.BuildSchemeAndZoneMenus", "strip.ReadSettings",
      "menus.BuildWebMenu"};
  EXPECT_TRUE(TraceInOrder(order));
  EXPECT_TRUE(MissingDataCoreHooks().empty());
  EXPECT_NE(TempFolder()[0], 0);
  EXPECT_EQ(ClientRights().FrameWindow(), frame->Handle());
  // Offline browsing: the warning, the market store from the installation, no links.
  EXPECT_EQ(Boxes("脱机浏览时不会显示即时数据。  "), 1u);
  ASSERT_NE(frame->marketStore, nullptr);
  EXPECT_EQ(TDataIO::status, 0);
  EXPECT_NE(frame->blockStore, nullptr);
  EXPECT_NE(AlarmEngine, nullptr);
  EXPECT_TRUE(frame->Timer1->Enabled());
  EXPECT_EQ(frame->ConnectionState(), 0);
  EXPECT_EQ(frame->Status().index1.index, 0);
  EXPECT_EQ(frame->Status().index2.index, 0);
  EXPECT_EQ(std::memcmp(frame->Status().connectionLetters, "L\0C\0Q\0H\0", 8), 0);
  EXPECT_TRUE(Fakes().menus->Checked(FrameMenuFlag::TrendFirst));
  EXPECT_FALSE(frame->closingAtStartup);

  // The first showing makes the page host (mode 0) and asks for the system messages.
  FakePageHost *host = Show();
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(TraceOf("page.create").size(), 1u);
  EXPECT_EQ(TraceOf("page.create")[0], "page.create 0");
  frame->Hide();
  frame->Show();
  driver.Pump();
  EXPECT_EQ(TraceOf("page.create").size(), 1u);
}

TEST_F(StartupTest, AGivenUpLoginLeavesNoPageHostAndAsksNothingAtClosing) {
  LoginScript().result = kLoginCancelled;
  Start();
  EXPECT_TRUE(frame->closingAtStartup);
  EXPECT_EQ(TraceIndex("menus.BuildDataMenus"), static_cast<size_t>(-1));
  EXPECT_EQ(frame->blockStore, nullptr);
  EXPECT_FALSE(frame->Timer1->Enabled());
  EXPECT_EQ(Show(), nullptr);
  EXPECT_TRUE(Close());
  for (const auto &b : platform::MessageBoxScript::Records()) ADD_FAILURE() << b.caption << " " << b.text;
  EXPECT_NE(TraceIndex("engine.TradeFinalize"), static_cast<size_t>(-1));
}

TEST_F(StartupTest, FailedMarketDataOfflineClosesWithoutQuestions) {
  sim::RemoveTree(tree.cfg + "/mkinfo.cfg");
  ::unlink((tree.cfg + "/mkinfo.cfg").c_str());
  Start();
  EXPECT_EQ(Boxes("初始化数据失败。  "), 1u);
  EXPECT_TRUE(frame->closingAtStartup);
  EXPECT_EQ(Show(), nullptr);
}

TEST_F(StartupTest, WindowPlaceFollowsWndPos) {
  struct Case {
    const char *wndPos;
    bool maximised;
  };
  const Case cases[] = {{"0,100,50,800,600", false}, {"1,100,50,800,600", true}, {"2,3,4,500,400", true}, {"", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.wndPos);
    WriteUserString("Parameter", "WndPos", c.wndPos);
    Start();
    Show();
    EXPECT_EQ(IsZoomed(frame->Handle()) != 0, c.maximised);
    RECT r;
    GetWindowRect(frame->Handle(), &r);
    if (!c.maximised) {
      EXPECT_EQ(r.left, 100);
      EXPECT_EQ(r.top, 50);
      EXPECT_EQ(r.right - r.left, 800);
      EXPECT_EQ(r.bottom - r.top, 600);
      EXPECT_TRUE(GetWindowLongPtr(frame->Handle(), GWL_STYLE) & WS_THICKFRAME);
    }
    DeleteFrame();
  }
}

// A frame that starts maximised is restored (here by the system command, as a window
// manager's restore comes) to the normal place it was last closed with, or, with none
// kept, to one centred in the work area that holds the frame's parts with the trading
// panel. Closed maximised, it keeps its normal place for the next start.
TEST_F(StartupTest, AMaximisedFrameRestoresToItsLastNormalPlaceOrToOneThatHoldsItsParts) {
  RECT work{};
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  const std::string workSized =
      "2,0,0," + std::to_string(work.right - work.left) + "," + std::to_string(work.bottom - work.top);
  auto restored = [&] {
    Show();
    EXPECT_TRUE(IsZoomed(frame->Handle()));
    SendMessage(frame->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
    driver.Pump();
    EXPECT_FALSE(IsZoomed(frame->Handle()));
    RECT r{};
    GetWindowRect(frame->Handle(), &r);
    return r;
  };
  struct Case {
    std::string wndPos;
    RECT normal;  // empty: the default place
  };
  const Case cases[] = {{"", {}},
                        {"2,100,50,800,600", {100, 50, 900, 650}},
                        {workSized, {}},  // a maximised place, as earlier runs wrote it
                        {"1,0,0,1280,1024", {}},
                        {"wide", {}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.wndPos);
    WriteUserString("Parameter", "WndPos", c.wndPos.c_str());
    Start();
    const RECT r = restored();
    if (!IsRectEmpty(&c.normal)) {
      EXPECT_TRUE(EqualRect(&r, &c.normal)) << r.left << "," << r.top << " " << r.right - r.left << "x" << r.bottom - r.top;
    } else {
      EXPECT_LE(std::abs((r.left - work.left) - (work.right - r.right)), 1) << "not centred";
      EXPECT_LE(std::abs((r.top - work.top) - (work.bottom - r.bottom)), 1) << "not centred";
      EXPECT_GE(r.right - r.left, 640);
      EXPECT_LT(r.right - r.left, work.right - work.left);
      // The menu bar, the tool bar, the page and the trading panel at their least, the
      // panel's splitter and the status bar.
      const int parts = frame->Panel9->Height() + frame->ToolBar1->Height() + 2 * 214 + frame->Splitter2->Height() +
                        frame->StatusBar->Height();
      EXPECT_GE(frame->ClientHeight(), parts);
      EXPECT_LT(r.bottom - r.top, work.bottom - work.top);
    }
    DeleteFrame();
  }

  // Restored, moved and sized by the user, maximised and closed: the next start is
  // maximised and its restore goes to that place.
  WriteUserString("Parameter", "WndPos", "");
  Start();
  restored();
  SetWindowPos(frame->Handle(), nullptr, 120, 80, 900, 650, SWP_NOZORDER | SWP_NOACTIVATE);
  SendMessage(frame->Handle(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  ASSERT_TRUE(IsZoomed(frame->Handle()));
  Fakes().pageHost->path = "..\\user\\mine.npg";
  platform::MessageBoxScript::QueueAnswer(IDYES);
  ASSERT_TRUE(Close());
  char value[64];
  ReadUserString("Parameter", "WndPos", "", value, sizeof value);
  EXPECT_STREQ(value, "2,120,80,900,650");
  DeleteFrame();
  Start();
  const RECT r = restored();
  EXPECT_EQ(r.left, 120);
  EXPECT_EQ(r.top, 80);
  EXPECT_EQ(r.right - r.left, 900);
  EXPECT_EQ(r.bottom - r.top, 650);
}

TEST_F(StartupTest, TradingPanelHeightIsAtLeastTheSplittersMinimum) {
  const std::string consign = std::string(UserPath) + "Consign.ini";
  for (const auto &[stored, height] : std::vector<std::pair<const char *, int>>{{"100", 214}, {"300", 300}, {"", 214}}) {
    SCOPED_TRACE(stored);
    WritePrivateProfileString("UI", "WndHeight", stored[0] ? stored : nullptr, consign.c_str());
    Start();
    EXPECT_EQ(frame->Panel7->Height(), height);
    EXPECT_EQ(frame->Splitter2->MinSize(), 214);
    DeleteFrame();
  }
}

TEST_F(StartupTest, ClosingTheDefaultPageAsksToSaveIt) {
  struct Case {
    const char *name;
    const char *path;
    std::vector<int> answers;
    bool emptyView;
    bool saved;
    bool closes;
    bool savePage;
  };
  const Case cases[] = {
      {"default no", "", {IDNO}, false, true, true, false},
      {"default cancel", "Default", {IDCANCEL}, false, true, false, false},
      {"default yes, empty view", "..\\cfg\\DEFAULT.NPG", {IDYES}, true, true, false, false},
      {"default yes, saved", "", {IDYES}, false, true, true, true},
      {"default yes, name cancelled", "", {IDYES}, false, false, false, true},
      {"own file yes", "..\\user\\p1.npg", {IDYES}, false, true, true, false},
      {"own file no", "..\\user\\p1.npg", {IDNO}, false, true, false, false},
  };
  Start();
  FakePageHost *host = Show();
  ASSERT_NE(host, nullptr);
  host->Add(VIEW_REPORT);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    platform::MessageBoxScript::Clear();
    FrameTrace().clear();
    host->path = c.path;
    host->saveSucceeds = c.saved;
    if (c.emptyView) host->Add(VIEW_EMPTY);
    for (int a : c.answers) platform::MessageBoxScript::QueueAnswer(a);
    EXPECT_EQ(frame->CloseQuery(), c.closes);
    const auto boxes = platform::MessageBoxScript::Records();
    ASSERT_FALSE(boxes.empty());
    const bool own = std::string(c.path).find("p1") != std::string::npos;
    EXPECT_EQ(boxes[0].text, own ? "退出金融投资分析系统？  " : "对默认页面所作的修改不会被保存，是否另存当前页面？  ");
    EXPECT_EQ(boxes[0].caption, "确认");
    EXPECT_EQ(boxes[0].type & MB_DEFMASK, own ? MB_DEFBUTTON2 : MB_DEFBUTTON3);
    EXPECT_EQ(boxes.size() == 2 && boxes[1].text == "请先指定空白窗口的内容。  ", c.emptyView);
    EXPECT_EQ(TraceOf("page.SavePage 1").size(), c.savePage ? 1u : 0u);
    if (c.emptyView) host->views.pop_back();
  }
}

TEST_F(StartupTest, ClosingWritesTheSettingsAndTheLastPageInOrder) {
  Start();
  FakePageHost *host = Show();
  ASSERT_NE(host, nullptr);
  host->path = "..\\user\\mine.npg";
  Fakes().menus->SetChecked(FrameMenuFlag::TickFirst, true);
  Fakes().menus->SetChecked(FrameMenuFlag::TrendFirst, false);
  RecordingTradingPanel *panel = Fakes().panel;
  panel->visible = true;
  panel->height = 120;
  panel->hidden = true;
  panel->percent = 30;
  panel->orderTag = 4;
  std::memcpy(Fakes().engine->account, "8001", 4);
  ::mkdir((platform::ResolvePath(UserPath) + "/8001").c_str(), 0700);
  // The task bar, which full-screen mode may have hidden: the screen gets the request.
  auto *screen = dynamic_cast<platform::HeadlessScreen *>(&platform::Screen());
  ASSERT_NE(screen, nullptr);
  const size_t requestsBefore = screen->TaskBarRequests().size();
  HWND pageWindow = host->Window();

  platform::MessageBoxScript::QueueAnswer(IDYES);
  ASSERT_TRUE(Close());
  ASSERT_EQ(screen->TaskBarRequests().size(), requestsBefore + 1);
  EXPECT_TRUE(screen->TaskBarRequests().back().visible);
  EXPECT_EQ(CountRecorded(pageWindow, WM_CLOSE), 1u);

  const std::vector<std::string> order = {"engine.ClearLoginCheck", "engine.GetInvestorAccount", "engine.TradeFinalize",
                                          "engine.FreeContractTable", "wizard.delete",       "strip.WriteSettings",
                                          "columns.Save",               "alerts.CloseAll",     "page.delete"};
  EXPECT_TRUE(TraceInOrder(order));
  EXPECT_EQ(Fakes().splitterOverlayDeletes, 1);
  EXPECT_EQ(AlarmEngine, nullptr);
  EXPECT_EQ(frame->marketStore, nullptr);
  EXPECT_EQ(frame->blockStore, nullptr);

  char value[64];
  auto user = [&](const char *key) {
    ReadUserString("Parameter", key, "?", value, sizeof value);
    return std::string(value);
  };
  EXPECT_EQ(user("TickFirst"), "1");
  EXPECT_EQ(user("TrendFirst"), "0");
  EXPECT_EQ(user("Directbysell"), "1");
  EXPECT_EQ(user("LastTheme"), std::to_string(CurrentTheme));
  EXPECT_EQ(user("WndPos").substr(0, 2), "2,");
  char last260[kPagePathBytes];
  ReadLastPage(last260);
  EXPECT_STREQ(last260, "..\\user\\mine.npg");
  EXPECT_EQ(ReadText(UserFileNative("LASTPAGE.DAT")).size(), 260u);
  // The trading panel's state in the investor's folder (and the height in the user's).
  const std::string investor = std::string(UserPath) + "8001\\Consign.ini";
  GetPrivateProfileString("UI", "WndHeight", "", value, sizeof value, investor.c_str());
  EXPECT_STREQ(value, "214");
  GetPrivateProfileString("UI", "HideTradePanel", "", value, sizeof value, investor.c_str());
  EXPECT_STREQ(value, "1");
  GetPrivateProfileString("UI", "PPercent", "", value, sizeof value, investor.c_str());
  EXPECT_STREQ(value, "30");
  GetPrivateProfileString("UI", "OrderTag", "", value, sizeof value, investor.c_str());
  EXPECT_STREQ(value, "4");
  GetPrivateProfileString("UI", "WndHeight", "", value, sizeof value, (std::string(UserPath) + "Consign.ini").c_str());
  EXPECT_STREQ(value, "214");
}

// A trading panel that floats at closing leaves its place ("FloatPos") instead of its
// height; the "交易" button of the next start ("Directbysell") follows the panel shown, or a
// logged-in page of a panel kept in its floating window.
TEST_F(StartupTest, AFloatingTradingPanelLeavesItsPlaceAndTheTradeButtonFollowsWhatIsShown) {
  ::mkdir((platform::ResolvePath(UserPath) + "/8002").c_str(), 0700);
  const std::string investor = std::string(UserPath) + "8002\\Consign.ini";
  const std::string user = std::string(UserPath) + "Consign.ini";
  char value[64];
  auto ui = [&](const std::string &file, const char *key) {
    GetPrivateProfileString("UI", key, "?", value, sizeof value, file.c_str());
    return std::string(value);
  };
  Start();
  Show();
  RecordingTradingPanel *panel = Fakes().panel;
  panel->visible = true;
  panel->docked = false;
  panel->floatBounds = RECT{40, 30, 540, 330};
  panel->height = 300;
  std::memcpy(Fakes().engine->account, "8002", 4);
  platform::MessageBoxScript::QueueAnswer(IDNO);
  ASSERT_TRUE(Close());
  EXPECT_EQ(ui(investor, "FloatPos"), "40,30,500,300");
  EXPECT_EQ(ui(investor, "WndHeight"), "?");
  EXPECT_EQ(ui(user, "WndHeight"), "?");
  EXPECT_EQ(ui(investor, "HideTradePanel"), "0");
  DeleteFrame();

  const struct {
    bool visible;
    int page;
    bool floatingOption;
    const char *direct;
  } cases[] = {
      {true, 0, false, "1"},  {false, 12, true, "1"}, {false, 12, false, "0"},
      {false, 10, true, "0"}, {false, 0, false, "0"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.visible) + " " + std::to_string(c.page) + " " + std::to_string(c.floatingOption));
    Start();
    Show();
    Fakes().panel->visible = c.visible;
    Fakes().panel->pageId = c.page;
    Fakes().panel->floating = c.floatingOption;
    platform::MessageBoxScript::QueueAnswer(IDNO);
    ASSERT_TRUE(Close());
    ReadUserString("Parameter", "Directbysell", "?", value, sizeof value);
    EXPECT_STREQ(value, c.direct);
    DeleteFrame();
  }
}

TEST_F(StartupTest, AnAccountThatIsNoPlainNameBecomesNoPath) {
  Start();
  Show();
  Fakes().panel->visible = true;
  std::memcpy(Fakes().engine->account, "..\\x", 4);
  platform::MessageBoxScript::QueueAnswer(IDNO);
  ASSERT_TRUE(Close());
  struct stat st;
  EXPECT_NE(stat((platform::ResolvePath(UserPath) + "/../x").c_str(), &st), 0);
  EXPECT_NE(stat((root + "/x/Consign.ini").c_str(), &st), 0);
}

TEST_F(StartupTest, HintsAreCutAt63AndCaretHintsAreNotShown) {
  Start();
  Show();
  Application->SetHint("^内部提示");
  EXPECT_EQ(frame->hintTip, nullptr);
  const std::string longHint = std::string(62, 'a') + "中文提示";
  Application->SetHint(longHint);
  ASSERT_NE(frame->hintTip, nullptr);
  EXPECT_EQ(std::string(frame->hintTip->m_szText), std::string(62, 'a'));
  Application->SetHint(std::string(70, 'b'));
  EXPECT_EQ(std::string(frame->hintTip->m_szText), std::string(63, 'b'));
  EXPECT_TRUE(IsWindowVisible(frame->hintTip->m_hWnd));
  Application->SetHint("");
  EXPECT_FALSE(IsWindowVisible(frame->hintTip->m_hWnd));
  // The pointer from a control with a hint to one whose hint is not shown: the tip goes.
  Application->SetHint("浮动");
  EXPECT_TRUE(IsWindowVisible(frame->hintTip->m_hWnd));
  Application->SetHint("^3000.00");
  EXPECT_FALSE(IsWindowVisible(frame->hintTip->m_hWnd));
}

TEST_F(StartupTest, TheUsersWebPageOpensOnlyAsAWebAddress) {
  const std::string ini = tree.cfg + "/usersetting.ini";
  for (const auto &[web, opened] : std::vector<std::pair<std::string, bool>>{
           {"http://quotes.example/portal", true},
           {"HTTPS://quotes.example/a?b=1", true},
           {"file:///etc/passwd", false},
           {"http://a b", false},
           {"javascript:alert(1)", false},
           {"", false}}) {
    SCOPED_TRACE(web);
    sim::WriteIni(ini, {{"UserInfo", {{"UserWeb", web}}}});
    platform::FlushProfileCache();
    Start();
    EXPECT_EQ(Fakes().openedUrls.size(), opened ? 1u : 0u);
    if (opened) {
      EXPECT_EQ(Fakes().openedUrls[0], web);
    }
    DeleteFrame();
    SetFrameServices(RecordingFrameServices());
  }
}

TEST_F(StartupTest, GetMinMaxInfoKeepsTheLargerMinimumUntilTheFirstRestore) {
  Start();
  MINMAXINFO info{};
  SendMessage(frame->Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, 640);
  EXPECT_EQ(info.ptMinTrackSize.y, 480);
  RECT work;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_EQ(info.ptMaxSize.x, work.right - work.left);
  EXPECT_EQ(info.ptMaxSize.y, work.bottom - work.top);
  SendMessage(frame->Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
  std::memset(&info, 0, sizeof info);
  SendMessage(frame->Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, 250);
  EXPECT_EQ(info.ptMinTrackSize.y, 275);
}

}  // namespace

namespace {

TEST_F(StartupTest, TheFrameAsDrawn) {
  Start();
  Show();
  // Maximised in the screen's work area, borderless, with its tool bar and status bar.
  RECT work;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  RECT r;
  GetWindowRect(frame->Handle(), &r);
  EXPECT_EQ(r.right - r.left, work.right - work.left);
  EXPECT_EQ(r.bottom - r.top, work.bottom - work.top);
  EXPECT_EQ(frame->Caption(), "芮勤大师");
  EXPECT_EQ(frame->Font()->Name(), "宋体");
  for (const char *caption : {"交易", "报价排", "页面循环 Ctrl+S", "画线工具 Alt+F12"}) {
    const auto text = driver.FindText(frame, caption);
    ASSERT_TRUE(text.has_value()) << caption;
    EXPECT_LT(text->rect.top, frame->ToolBar1->Top() + frame->ToolBar1->Height());
  }
  // The menu bar's window spans Panel9 at the top; the tool bar lies below it.
  EXPECT_EQ(frame->Panel9->Top(), 0);
  EXPECT_EQ(frame->ToolBar1->Top(), frame->Panel9->Height());
  RECT bar;
  GetClientRect(frame->menuBar->m_hWnd, &bar);
  EXPECT_EQ(bar.right, frame->Panel9->Width());
  EXPECT_EQ(frame->StatusBar->Height(), 15);
  EXPECT_EQ(frame->StatusBar->Top() + 15, frame->ClientHeight());
  EXPECT_EQ(frame->Panel2->Width(), 369);
  EXPECT_EQ(frame->Panel3->Width(), 82);
  EXPECT_EQ(frame->Panel5->Width(), 73);
  EXPECT_EQ(frame->Panel6->Width(), 36);
  // Left to right: index, ticker, page name, connection, clock.
  EXPECT_LT(frame->Panel2->Left(), frame->Panel1->Left());
  EXPECT_LT(frame->Panel1->Left(), frame->Panel3->Left());
  EXPECT_LT(frame->Panel3->Left(), frame->Panel5->Left());
  EXPECT_LT(frame->Panel5->Left(), frame->Panel6->Left());
  // The tool bar in the skin's colours (no skin here: the defaults): its Background, the
  // Border line at its right edge, and the button under the mouse on HotBackground.
  const int barRight = frame->ToolBar1->Width() - 1;
  EXPECT_EQ(driver.PixelAt(frame->ToolBar1, POINT{barRight - 20, 12}), static_cast<TColor>(frame->skinBackground));
  EXPECT_EQ(frame->ToolBarEdge->Left(), barRight);
  EXPECT_EQ(driver.PixelAt(frame->ToolBarEdge, POINT{0, 12}), static_cast<TColor>(frame->skinBorder));
  EXPECT_EQ(driver.PixelAt(frame->ToolButton21, POINT{3, 12}), static_cast<TColor>(frame->skinBackground));
  driver.MouseMove(frame->ToolButton21, POINT{3, 12});
  EXPECT_EQ(driver.PixelAt(frame->ToolButton21, POINT{3, 12}), static_cast<TColor>(frame->skinHotBackground));
  EXPECT_EQ(driver.PixelAt(frame->ToolButton21, POINT{0, 12}), static_cast<TColor>(frame->skinCtrlBorder));
  // Into the tests folder of the build (the working folder here is the installation).
  EXPECT_TRUE(driver.SavePng(frame, std::string(NORVON_STANDIN_FOLDER) + "/../tests/mainframe_frame.png"));
}

}  // namespace
