// The frame's menus: the fixed menus and their commands, the menus built from data (block
// menu, order programs, web menu, colour schemes, time zones), the opening handlers, the
// check marks and the tool groups; chosen through the forms driver.
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "frame/FrameMessages.h"
#include "pages/ViewRoutines.h"
#include "datacore/TBlockGroup.h"
#include "datacore/TUtilData.h"
#include "mainframe/FrameMenuBar.h"
#include "mainframe/UserInfoBox.h"
#include "quoteviews/TEdtBlk.h"
#include "quoteviews/TModiBk.h"
#include "controls/TXPButton.h"
#include "mainframe/tests/FrameMenusSupport.h"
#include "platform/Profile.h"
#include "sim/BmpFixture.h"

namespace {

std::string SharedIni(const sim::InstallTree &tree) { return tree.cfg + "/SETTING.INI"; }

TEST_F(FrameMenusTest, MenuBarHoldsTheTopMenusAndTheSystemMenuRunsTheFrameCommands) {
  Start();
  TMenuItem *root = frame->MainMenu1->Items();
  std::vector<std::string> top = Captions(root);
  EXPECT_EQ(top, (std::vector<std::string>{"系统", "页面", "图表", "分析", "板块", "新闻", "网站", "交易", "工具", "帮助"}));
  // Groups 0 and 3 start hidden: the bar shows neither 分析 nor 板块.
  EXPECT_FALSE(root->Find("分析")->Visible);
  EXPECT_FALSE(root->Find("板块")->Visible);
  Menus()->ShowToolGroup(true, 3);
  EXPECT_TRUE(root->Find("板块")->Visible);
  Menus()->ShowToolGroup(true, 5);  // no such group: nothing changes
  EXPECT_FALSE(root->Find("分析")->Visible);

  // Offline, opening 系统 offers the connection; the item runs the frame's connect command
  // (its login is the scripted one and stays offline).
  Menus()->N1Click(nullptr);
  EXPECT_EQ(Menus()->connectItem->Caption, "连接主站(&C)");
  TMenuItem *lines = frame->MainMenu1->FindPath("分析/画线工具");
  ASSERT_NE(lines, nullptr);
  EXPECT_EQ(lines->Count(), 29);
  EXPECT_EQ(lines->Items(18)->Caption, "全部删除");
  EXPECT_EQ(lines->Items(27)->Caption, "螺历");
}

TEST_F(FrameMenusTest, LinkItemSetsEveryViewOfThePageToItsNewCheck) {
  Start();
  FakePageHost *page = Show();
  FakeView *board = page->Add(VIEW_REPORT);
  FakeView *chart = page->Add(VIEW_TECH);
  chart->linked = true;
  TMenuItem *link = frame->MainMenu1->FindPath("页面/联动(&S)");
  ASSERT_NE(link, nullptr);
  link->Click();
  EXPECT_TRUE(Menus()->Checked(FrameMenuFlag::Linked));
  EXPECT_TRUE(board->linked);
  EXPECT_TRUE(chart->linked);
  link->Click();
  EXPECT_FALSE(Menus()->Checked(FrameMenuFlag::Linked));
  EXPECT_FALSE(board->linked);
  EXPECT_FALSE(chart->linked);
}

TEST(MarketMenuCaption, CutsOnlyATrailingMarketWord) {
  const std::pair<const char *, const char *> cases[] = {
      {"上海期货市场", "上海期货"}, {"市场", "市场"}, {"市场数据", "市场数据"}, {"大连", "大连"}, {"", ""}};
  for (const auto &[name, caption] : cases) EXPECT_EQ(MarketMenuCaption(name), caption) << name;
}

TEST_F(FrameMenusTest, BlockMenuListsMarketsWithCategoriesAndOnlyNonEmptyBlockSubmenus) {
  std::vector<MKINFO> records = sim::ManyMarketRecords(8, 4000);
  std::strcpy(records[0].name, "上海期货市场");
  Install(instrumentsPerMarket, records);
  RenameIndexInstruments(tree, install);
  Start();
  TMenuItem *blocks = frame->MainMenu1->Items()->Find("板块");
  ASSERT_NE(blocks, nullptr);
  // 8 markets, separators after the third and the seventh, one before the block groups; no
  // system or user blocks in this installation.
  std::vector<std::string> captions = Captions(blocks);
  ASSERT_GE(captions.size(), 11u);
  EXPECT_EQ(captions[0], "上海期货");
  EXPECT_EQ(captions[3], "-");
  EXPECT_EQ(captions[8], "-");
  EXPECT_EQ(captions[10], "-");
  EXPECT_EQ(std::count(captions.begin(), captions.end(), "系统板块"), 0);
  // A market's submenu: all instruments (its block number), a line, then its categories
  // numbered over all markets.
  const int marketCount = TDataIO::marketCount;
  TMenuItem *second = blocks->Items(1);
  ASSERT_GE(second->Count(), 3);
  EXPECT_EQ(second->Items(0)->Caption, "所有品种");
  EXPECT_EQ(second->Items(0)->Tag(), 1);
  EXPECT_EQ(second->Items(1)->Caption, "-");
  const int firstCategories = records[0].categoryCount;
  EXPECT_EQ(second->Items(2)->Tag(), marketCount + firstCategories);

  // Without user blocks there is no user submenu; a user block appears in its own
  // submenu, and rebuilding twice keeps one.
  for (int b = 0; b < TBlockGroup::blockCount; ++b) {
    if (TBlockGroup::blocks[b].inUse && TBlockGroup::blocks[b].kind == BLOCK_USER) TBlockGroup::FreeBlock(TBlockGroup::blocks[b].number);
  }
  Menus()->RebuildUserBlockMenu();
  EXPECT_EQ(Captions(blocks).size(), 11u);
  BLOCKINFO *mine = TBlockGroup::NewBlock();
  ASSERT_NE(mine, nullptr);
  std::strcpy(mine->name, "我的");
  Menus()->RebuildUserBlockMenu();
  Menus()->RebuildUserBlockMenu();
  captions = Captions(blocks);
  EXPECT_EQ(std::count(captions.begin(), captions.end(), "自选板块"), 1);
  EXPECT_EQ(captions.back(), "自选板块");
  TMenuItem *user = blocks->Items(blocks->Count() - 1);
  ASSERT_EQ(user->Count(), 1);
  EXPECT_EQ(user->Items(0)->Tag(), mine->number);
  TBlockGroup::FreeBlock(mine->number);
  Menus()->RebuildUserBlockMenu();
  EXPECT_NE(Captions(blocks).back(), "自选板块");
}

// A user block made and then renamed in 工具 → 板块设置: the block menu's 自选板块 lists it,
// under its new name once 修改 has renamed it.
TEST_F(FrameMenusTest, ABlockRenamedInTheBlockDialogIsListedUnderItsNewNameInTheBlockMenu) {
  Start();
  Show();
  auto userBlocks = [&] {
    TMenuItem *blocks = frame->MainMenu1->Items()->Find("板块");
    TMenuItem *user = blocks && blocks->Count() ? blocks->Items(blocks->Count() - 1) : nullptr;
    return user && user->Caption == "自选板块" ? Captions(user) : std::vector<std::string>{};
  };
  const std::vector<std::string> before = userBlocks();
  auto with = [&](const char *name) {
    std::vector<std::string> list = before;
    list.push_back(name);
    return list;
  };
  // In the editor: a member taken by a double click on a candidate, the name, "确定".
  auto edit = [&](const char *name) {
    driver.AnswerNextModal([&, name] {
      auto *editor = driver.Find<TModiBk>("ModiBk");
      ASSERT_NE(editor, nullptr);
      if (editor->ChosenList->Items()->Count() == 0) {
        const RECT row = editor->CandidateList->Items()->Item(1)->DisplayRect(drBounds);
        driver.DoubleClick(editor->CandidateList, POINT{row.left + 12, (row.top + row.bottom) / 2});
      }
      editor->NameEdit->SetText(name);
      driver.Click(editor->OkBtn);
    });
  };
  std::vector<std::string> afterNew;
  driver.AnswerNextModal([&] {
    auto *dialog = dynamic_cast<TEdtBlk *>(driver.ActiveForm());
    ASSERT_NE(dialog, nullptr);
    edit("我的");
    driver.Click(dialog->NewBtn);
    afterNew = userBlocks();
    ASSERT_EQ(dialog->BlockList->ItemIndex(), dialog->BlockList->Items()->Count() - 1);
    edit("我的新名");
    driver.Click(dialog->ModifyBtn);
    driver.Click(dialog->CancelBtn);
  });
  Choose("工具/板块设置(&B)");
  EXPECT_EQ(afterNew, with("我的"));
  EXPECT_EQ(userBlocks(), with("我的新名"));
}

TEST_F(FrameMenusTest, BlockItemWithoutBoardReplacesTheActiveViewByABoardOfTheBlock) {
  Start();
  FakePageHost *page = Show();
  page->Add(VIEW_TREND);
  page->active = 0;
  FrameTrace().clear();
  Menus()->ShowToolGroup(true, 3);
  TMenuItem *all = frame->MainMenu1->Items()->Find("板块")->Items(1)->Items(0);
  ASSERT_EQ(all->Caption, "所有品种");
  ASSERT_TRUE(driver.ChooseMenu(frame, all->Command()));
  ASSERT_FALSE(FrameTrace().empty());
  EXPECT_NE(FrameTrace().back().find("page.ReplaceView view0"), std::string::npos) << FrameTrace().back();
}

// Order programs: TRADING.INI [CONSIGN] Name%d/Exe%d.
TEST_F(FrameMenusTest, OrderProgramsStartOnlyExecutablesInTheirFolder) {
  const std::string programs = tree.root + "/trade";
  mkdir(programs.c_str(), 0755);
  // A stand-in order program that records the folder it was started in.
  const std::string script = programs + "/order.sh";
  WriteFile(script, "#!/bin/sh\npwd > \"" + programs + "/started.txt\"\n");
  chmod(script.c_str(), 0755);
  WriteFile(programs + "/readme.txt", "a document");
  const std::string deep(1100, 'd');
  WriteFile(tree.cfg + "/TRADING.INI",
            "[CONSIGN]\r\nName0=空路径\r\nExe0=\r\nName1=文档\r\nExe1=..\\trade\\readme.txt\r\nName2=下单\r\n"
            "Exe2=..\\trade\\order.sh\r\nName3=太深\r\nExe3=..\\" + deep + "\\a.exe\r\n");
  Start();
  TMenuItem *trade = frame->MainMenu1->Items()->Find("交易");
  ASSERT_EQ(trade->Count(), 6);
  EXPECT_EQ(trade->Items(2)->Caption, "空路径");
  EXPECT_EQ(trade->Items(5)->Tag(), 4);

  driver.ChooseMenu(frame, trade->Items(2)->Command());
  EXPECT_EQ(Boxes("无法运行下单程序 空路径 ，程序路径为空。  "), 1u);
  driver.ChooseMenu(frame, trade->Items(3)->Command());
  EXPECT_EQ(Boxes("无法运行下单程序 文档 。  "), 1u);
  driver.ChooseMenu(frame, trade->Items(5)->Command());
  EXPECT_EQ(Boxes("无法运行下单程序 太深 ，安装路径太深。  "), 1u);
  const size_t boxes = platform::MessageBoxScript::Records().size();
  driver.ChooseMenu(frame, trade->Items(4)->Command());
  EXPECT_EQ(platform::MessageBoxScript::Records().size(), boxes);
  char real[PATH_MAX];
  ASSERT_NE(realpath(programs.c_str(), real), nullptr);
  EXPECT_TRUE(WaitForFileText(programs + "/started.txt", std::string(real) + "\n"));
}

TEST_F(FrameMenusTest, WebMenuSplitsAtTheFirstColonAndSkipsValuesWithoutOne) {
  WriteFile(SharedIni(tree),
            "[WEB]\r\nMenuName=资讯\r\nWeb1=行情:http://quotes.example.com:8080/a\r\nWeb2=没有冒号\r\n"
            "Web3=文件:file:///etc/passwd\r\nWeb4=\r\nWeb5=太远:https://far.example.com\r\nWap=\r\n");
  Start();
  TMenuItem *web = frame->MainMenu1->Items()->Find("资讯");
  ASSERT_NE(web, nullptr);
  EXPECT_EQ(Captions(web), (std::vector<std::string>{"行情", "文件", "手机行情"}));
  EXPECT_FALSE(web->Items(2)->Visible);  // no Wap address

  driver.ChooseMenu(frame, web->Items(0)->Command());
  ASSERT_EQ(Fakes().openedUrls.size(), 1u);
  EXPECT_EQ(Fakes().openedUrls[0], "http://quotes.example.com:8080/a");
  // Only web addresses go to the browser.
  driver.ChooseMenu(frame, web->Items(1)->Command());
  EXPECT_EQ(Fakes().openedUrls.size(), 1u);
  EXPECT_EQ(Boxes("无法启动浏览器。  "), 1u);
}

TEST_F(FrameMenusTest, SchemeButtonWrapsToTheFirstAndZoneItemsLayChartsOutAnew) {
  std::string text;
  for (int n = 0; n < 4; ++n) text += "[Color" + std::to_string(n) + "]\r\nName=风格" + std::to_string(n) + "\r\n";
  WriteFile(UserFileNative("SETTING.INI"), text);
  Start();
  FakePageHost *page = Show();
  ASSERT_EQ(Menus()->schemeMenu->Count(), 4);
  Choose("工具/显示风格(&S)/风格3");
  EXPECT_EQ(CurrentTheme, 3);
  driver.Click(dynamic_cast<TControl *>(frame->FindComponent("ToolButton15")));
  driver.Pump();
  EXPECT_EQ(CurrentTheme, 0);
  EXPECT_TRUE(Menus()->schemeMenu->Items(0)->Checked);
  EXPECT_FALSE(Menus()->schemeMenu->Items(3)->Checked);

  // A new time zone: the charts lay themselves out as at their first showing.
  FakeView *trend = page->Add(VIEW_TREND);
  FakeView *board = page->Add(VIEW_REPORT);
  ASSERT_GT(Menus()->zoneMenu->Count(), 0);
  ASSERT_TRUE(driver.ChooseMenu(frame, Menus()->zoneMenu->Items(0)->Command()));
  EXPECT_EQ(trend->firstShows, 1);
  EXPECT_EQ(board->firstShows, 0);
  EXPECT_EQ(board->gridRepaints, 1);
}

// A scheme chosen in the menu takes its colours and fonts, gives every view its colours and
// repaints the page; choosing the scheme in use again only keeps its check.
TEST_F(FrameMenusTest, ChoosingASchemeRecoloursEveryViewAndTheSchemeInUseNothing) {
  std::string text;
  for (int n = 0; n < 3; ++n) {
    text += "[Color" + std::to_string(n) + "]\r\nName=风格" + std::to_string(n) + "\r\nCOLOR01=" +
            std::to_string(0x101010 * (n + 1)) + "\r\n";
  }
  WriteFile(UserFileNative("SETTING.INI"), text);
  CurrentTheme = 0;
  Start();
  FakePageHost *page = Show();
  FakeView *board = page->Add(VIEW_REPORT);
  FakeView *chart = page->Add(VIEW_TECH);
  ASSERT_EQ(Menus()->schemeMenu->Count(), 3);
  EXPECT_TRUE(Menus()->schemeMenu->Items(0)->Checked);
  const int repaints = page->repaints, fonts = page->fontRecreations;

  Choose("工具/显示风格(&S)/风格2");
  EXPECT_EQ(CurrentTheme, 2);
  EXPECT_EQ(ColorTable[0], 0x303030u);
  EXPECT_TRUE(Menus()->schemeMenu->Items(2)->Checked);
  EXPECT_FALSE(Menus()->schemeMenu->Items(0)->Checked);
  EXPECT_EQ(board->colourChanges, 1);
  EXPECT_EQ(chart->colourChanges, 1);
  EXPECT_EQ(page->fontRecreations, fonts + 1);
  EXPECT_GT(page->repaints, repaints);

  Choose("工具/显示风格(&S)/风格2");
  EXPECT_EQ(CurrentTheme, 2);
  EXPECT_TRUE(Menus()->schemeMenu->Items(2)->Checked);
  EXPECT_EQ(board->colourChanges, 1);
  EXPECT_EQ(chart->colourChanges, 1);
  EXPECT_EQ(page->fontRecreations, fonts + 1);
}

TEST_F(FrameMenusTest, BarTogglesKeepBothItemsInStepAndWriteTheSetting) {
  Start();
  ASSERT_TRUE(Menus()->Checked(FrameMenuFlag::ToolBar));
  TMenuItem *popupItem = frame->PopupMenu1->FindPath("工具栏(&T)");
  ASSERT_NE(popupItem, nullptr);
  ASSERT_TRUE(driver.ChooseMenu(frame, popupItem->Command()));
  EXPECT_FALSE(frame->MainMenu1->FindPath("系统/工具栏(&O)")->Checked);
  EXPECT_FALSE(popupItem->Checked);
  EXPECT_FALSE(frame->ToolBar1->Visible());
  EXPECT_EQ(ReadUserInt("Parameter", "ToolBar", 1), 0);
  Choose("系统/工具栏(&O)");
  EXPECT_TRUE(popupItem->Checked);
  EXPECT_TRUE(frame->ToolBar1->Visible());
  EXPECT_EQ(ReadUserInt("Parameter", "ToolBar", 0), 1);

  // The flags the frame sets show as checks and are read back.
  Menus()->SetChecked(FrameMenuFlag::FullScreen, true);
  EXPECT_TRUE(frame->PopupMenu1->FindPath("全屏显示")->Checked);
  EXPECT_TRUE(frame->MainMenu1->FindPath("系统/全屏显示")->Checked);
  const bool tick = Menus()->Checked(FrameMenuFlag::TickFirst);
  Choose("工具/闪电图优先(&T)");
  EXPECT_NE(Menus()->Checked(FrameMenuFlag::TickFirst), tick);
}

// A right click on the tool bar (on a button too) or on the status bar opens the bars' menu.
TEST_F(FrameMenusTest, ARightClickOnTheToolBarOrTheStatusBarOpensTheBarsMenu) {
  Start();
  Show();
  const struct {
    const char *where;
    TControl *control;
  } places[] = {{"the tool bar", frame->ToolBar1},
                {"a tool button", frame->ToolButton23},
                {"the status bar", frame->StatusBar},
                {"the ticker", frame->Panel1}};
  for (const auto &p : places) {
    SCOPED_TRACE(p.where);
    platform::PopupMenuScript::Clear();
    driver.AnswerPopupMenuNothing();
    const POINT at = p.control == frame->ToolBar1 ? POINT{p.control->Width() - 20, p.control->Height() / 2}
                                                   : POINT{p.control->Width() / 2, p.control->Height() / 2};
    driver.RightClick(p.control, at);
    const auto shown = platform::PopupMenuScript::Shown();
    ASSERT_EQ(shown.size(), 1u);
    std::vector<std::string> captions;
    for (const auto &item : shown[0].items) captions.push_back(platform::PlainMenuText(item.text));
    ASSERT_EQ(captions.size(), 3u);
    EXPECT_EQ(captions[0], "工具栏(T)");
    EXPECT_EQ(captions[1], "状态栏");
    EXPECT_EQ(captions[2].rfind("全屏显示", 0), 0u) << captions[2];  // with its hot key
  }
}

// "状态栏" hides the status bar and brings it back at the bottom, both items in step;
// "自动保存页面" flips its check; each writes its setting.
TEST_F(FrameMenusTest, StatusBarAndAutoSaveItemsToggleAndWriteTheirSettings) {
  Start();
  Show();
  ASSERT_TRUE(Menus()->Checked(FrameMenuFlag::StatusBar));
  TMenuItem *popupItem = frame->PopupMenu1->FindPath("状态栏");
  ASSERT_NE(popupItem, nullptr);
  Choose("系统/状态栏(&S)");
  EXPECT_FALSE(popupItem->Checked);
  EXPECT_FALSE(frame->StatusBar->Visible());
  EXPECT_EQ(ReadUserInt("Parameter", "StatusBar", 1), 0);
  ASSERT_TRUE(driver.ChooseMenu(frame, popupItem->Command()));
  driver.Pump();
  EXPECT_TRUE(frame->MainMenu1->FindPath("系统/状态栏(&S)")->Checked);
  EXPECT_TRUE(frame->StatusBar->Visible());
  EXPECT_EQ(frame->StatusBar->Top() + frame->StatusBar->Height(), frame->ClientHeight());
  EXPECT_EQ(ReadUserInt("Parameter", "StatusBar", 0), 1);

  const bool autoSave = Menus()->Checked(FrameMenuFlag::AutoSavePage);
  for (int i = 0; i < 2; ++i) {
    Choose("页面/自动保存页面(&A)");
    const bool on = (i == 0) != autoSave;
    EXPECT_EQ(Menus()->Checked(FrameMenuFlag::AutoSavePage), on);
    EXPECT_EQ(ReadUserInt("Parameter", "AutoSavePage", on ? 0 : 1), on ? 1 : 0);
  }
}

TEST_F(FrameMenusTest, FrameWithItsMenuBarPicture) {
  // A skin for the bar: dark blue ends, white menu texts.
  const std::string skin = tree.bin + "/skin/default";
  std::filesystem::create_directories(skin);
  platform::Surface left, right, button;
  left.Resize(30, 24, 0x603010);
  right.Resize(250, 24, 0x804020);
  button.Resize(16, 14, 0xC0C0C0);
  ASSERT_TRUE(sim::WriteBmpFile(skin + "/lefttop.bmp", left));
  ASSERT_TRUE(sim::WriteBmpFile(skin + "/righttop.bmp", right));
  for (const char *name : {"minnormal.bmp", "maxnormal.bmp", "restorenormal.bmp", "closenormal.bmp"}) {
    ASSERT_TRUE(sim::WriteBmpFile(skin + "/" + name, button));
  }
  WriteFile(skin + "/skin.ini", "[Color]\r\nMenuText=16777215\r\n");
  // The shared settings name the bar's caption.
  WritePrivateProfileString("PARAMETER", "Caption", "澜川行情", kSharedSettingFile);
  platform::FlushProfileCache();
  platform::RecordDrawnTexts(true);
  Start();
  Menus()->ShowToolGroup(true, 0);
  Menus()->ShowToolGroup(true, 3);
  frame->SetBounds(0, 0, 900, 300);
  frame->Show();
  driver.Pump();
  ASSERT_TRUE(driver.SavePng(frame, std::string(NORVON_STANDIN_FOLDER) + "/../tests/frame_menus.png"));
  // The bar draws the visible top menus from left to right.
  std::vector<std::string> drawn;
  int lastLeft = -1;
  for (const platform::DrawnText &t : platform::DrawnTexts(frame->menuBar->m_hWnd)) {
    drawn.push_back(t.text);
    if (t.text == "系统" || t.text == "帮助") {
      EXPECT_GT(t.rect.left, lastLeft);
      lastLeft = t.rect.left;
    }
  }
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), "系统"), drawn.end());
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), "板块"), drawn.end());
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), "帮助"), drawn.end());
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), "澜川行情"), drawn.end());
  platform::RecordDrawnTexts(false);
}

}  // namespace

namespace {

// The outside programs of 工具: stand-ins in the program folder record their arguments.
class FrameToolsTest : public FrameMenusTest {
 protected:
  std::string Program(const char *name) {
    char cwd[PATH_MAX];
    EXPECT_NE(getcwd(cwd, sizeof cwd), nullptr);
    return std::string(cwd) + "/" + name;
  }
  // A stand-in that writes its arguments to <name>.args.
  std::string StandIn(const char *name) {
    const std::string path = Program(name);
    WriteFile(path, "#!/bin/sh\necho \"$@\" > \"" + path + ".args\"\n");
    chmod(path.c_str(), 0755);
    return path + ".args";
  }
};

TEST_F(FrameToolsTest, ProgramsAreStartedWithTheirExactArgumentsOrReportedMissing) {
  Start();
  CurrentTheme = 2;
  // None of the programs is installed yet.
  for (const char *item : {"工具/计算器(&C)", "工具/颜色字体(&T)", "工具/自动升级(&U)"}) Choose(item);
  EXPECT_EQ(Boxes("无法启动计算器。   "), 1u);
  EXPECT_EQ(Boxes("启动配置程序失败。  "), 1u);
  EXPECT_EQ(Boxes("无法启动更新程序，升级失败。  "), 1u);
  const auto records = platform::MessageBoxScript::Records();
  EXPECT_EQ(records.back().caption, "提示");

  const std::string uiconfig = StandIn("uiconfig");
  const std::string update = StandIn("update");
  const std::string calcpad = StandIn("calcpad");
  const size_t boxes = platform::MessageBoxScript::Records().size();
  for (const char *item : {"工具/计算器(&C)", "工具/颜色字体(&T)", "工具/自动升级(&U)"}) Choose(item);
  EXPECT_EQ(platform::MessageBoxScript::Records().size(), boxes);
  EXPECT_TRUE(WaitForFileText(calcpad, "\n"));
  EXPECT_TRUE(WaitForFileText(update, "-runbynorv\n"));
  const std::string expected = "HWND:" + std::to_string(platform::WindowHandleNumber(frame->Handle())) +
                               " MSG:2128 THEME:2\n";
  EXPECT_TRUE(WaitForFileText(uiconfig, expected)) << ReadText(uiconfig);
  platform::CloseOutsideChannel();
}

}  // namespace

namespace {

TEST(ExpiryDate, ShowsTheCalendarYear) {
  EXPECT_EQ(FormatExpiryDate(ExpiryDateNumber(2025, 12, 31)), "2025年12月31日");
  EXPECT_EQ(FormatExpiryDate(ExpiryDateNumber(2009, 1, 5)), "2009年01月05日");
}

TEST_F(FrameMenusTest, UserInformationBoxShowsTheLoginOrGreysItsLines) {
  Start();
  std::unique_ptr<TAboutBox> box(NewForm<TAboutBox>(frame));
  box->FillUserInfo(false, "someone", ExpiryDateNumber(2025, 12, 31));
  EXPECT_EQ(box->ServerLabel->Caption(), "未登录");
  EXPECT_EQ(box->UserLabel->Caption(), "－");
  EXPECT_FALSE(box->DateLabel->Enabled());
  WritePrivateProfileString("Server", "dsAddr", "10.0.0.8", ".\\SERVER.INI");
  box->FillUserInfo(true, "someone", ExpiryDateNumber(2025, 12, 31));
  EXPECT_EQ(box->ServerLabel->Caption(), "10.0.0.8");
  EXPECT_EQ(box->DateLabel->Caption(), "2025年12月31日");
  EXPECT_TRUE(box->DateLabel->Enabled());
  box->Show();
  driver.Pump();
  ASSERT_TRUE(driver.SavePng(box.get(), std::string(NORVON_STANDIN_FOLDER) + "/../tests/user_info_box.png"));
  // The white band above the line in 10070188.
  EXPECT_EQ(driver.PixelAt(box.get(), POINT{200, 20}), static_cast<TColor>(RGB(255, 255, 255)));
  EXPECT_EQ(driver.PixelAt(box.get(), POINT{200, TAboutBox::kBandLine}), static_cast<TColor>(TAboutBox::kBandLineColour));

  // From the menu: modal, closed with 确定.
  driver.AnswerNextModal([this] {
    TForm *shown = dynamic_cast<TForm *>(Screen->ActiveForm());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Caption(), "用户信息");
    EXPECT_TRUE(frame->ModalDialogOpen());
    driver.Click(dynamic_cast<TAboutBox *>(shown)->Button1);
  });
  Choose("帮助/用户信息(&U)");
  EXPECT_FALSE(frame->ModalDialogOpen());
}

}  // namespace
