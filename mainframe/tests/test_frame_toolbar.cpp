// The frame's tool bar and "分析" menu as a trader meets them: every button runs its
// command, the hint of a button (with its command's hot key) shows when the mouse rests on
// it, the chart-period buttons come and go with the technical chart and line up without
// gaps; "分析", "坐标反转" and "画线工具" open with the checks of the active chart; a colour
// scheme gives the quote strip its grid colour; the block menu only selects or adds a tab;
// the defaults of a fresh user folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "datacore/TDataIO.h"
#include "datacore/TMarketData.h"
#include "datacore/TUtilData.h"
#include "frame/FrameMessages.h"
#include "frame/LoginDialog.h"
#include "mainframe/FrameMenuBar.h"
#include "mainframe/FrameQuoteStrip.h"
#include "mainframe/FrameStatusBar.h"
#include "mainframe/HotkeyCommands.h"
#include "mainframe/TSetHotkeyDlg.h"
#include "mainframe/tests/CommandFrameSupport.h"
#include "mainframe/tests/FrameMenusSupport.h"
#include "mainframe/tests/MenuBarSupport.h"
#include "elib/EToolTip.h"
#include "platform/DrawnTexts.h"
#include "platform/Gbk.h"
#include "platform/Menu.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/ScreenBackend.h"

namespace {

// A drawing-tool box whose pressed buttons a test sets.
class PressedToolBox : public ILineToolBox {
 public:
  explicit PressedToolBox(TCustomForm *owner) {
    form_ = NewForm<TForm>(owner);
    form_->SetBounds(0, 0, 60, 300);
    alive_ = form_->AliveToken();
  }
  TCustomForm *Form() override { return alive_.expired() ? nullptr : form_; }
  void SetButtonDown(int tool, bool down) override {
    if (down) pressed.insert(tool);
    else pressed.erase(tool);
  }
  void ReleaseButton() override { pressed.clear(); }
  bool ButtonDown(int tool) const override { return pressed.count(tool) != 0; }
  std::set<int> pressed;

 private:
  TForm *form_;
  std::weak_ptr<void> alive_;
};

// An item of a shown popup menu, found by its name.
const platform::ShownMenuItem *FindShown(const std::vector<platform::ShownMenuItem> &items, const std::string &text) {
  return FindShownItem(items, text);
}

bool ShownChecked(const platform::ShownMenuItem *item) { return item && (item->state & MFS_CHECKED) != 0; }

class FrameToolBarTest : public CommandFrameTest {
 protected:
  void Customise(FrameServices &s) override {
    std::memcpy(savedHotKeys_, HotKeyTable, sizeof HotKeyTable);
    s.menus = MakeFrameMenus;
    s.statusBar = MakeFrameStatusBar;
    s.quoteStrip = MakeFrameQuoteStrip;
    s.lineToolBox = [this](IMainFrame &f) -> std::unique_ptr<ILineToolBox> {
      auto box = std::make_unique<PressedToolBox>(f.Form());
      toolBox = box.get();
      return box;
    };
  }
  void TearDown() override {
    platform::RecordDrawnTexts(false);
    std::memcpy(HotKeyTable, savedHotKeys_, sizeof HotKeyTable);
    CommandFrameTest::TearDown();
  }
  TFrameMenus *Menus() { return static_cast<TFrameMenus *>(frame->Menus()); }
  CommandView *Active(int16_t kind, STKPTR stk = STKPTR(0, 0, 3)) {
    CommandView *v = host->AddView(kind, stk);
    host->active = v->index;
    return v;
  }
  TSpeedButton *Button(const std::string &name) {
    return dynamic_cast<TSpeedButton *>(frame->FindComponent(name));
  }
  void Choose(const std::string &path) {
    TMenuItem *item = frame->MainMenu1->FindPath(path);
    ASSERT_NE(item, nullptr) << path;
    ASSERT_TRUE(driver.ChooseMenu(frame, item->Command())) << path;
    driver.Pump();
  }
  bool Traced(const std::string &entry) {
    const auto &t = FrameTrace();
    return std::find(t.begin(), t.end(), entry) != t.end();
  }
  // A market of that kind (or of another kind when `other`), -1 when none.
  static int MarketOfKind(int kind, bool other) {
    for (int m = 0; m < kMaxMarkets; ++m) {
      const TMarketData *market = TDataIO::Market(m);
      if (market && market->count > 0 && (market->Kind() == kind) != other) return m;
    }
    return -1;
  }
  // Clicks a title of the skinned menu bar where it is drawn; the popup that opens is
  // answered with nothing and returned as shown.
  platform::ShownPopupMenu OpenBarMenu(const std::string &title) { return ::OpenBarMenu(driver, frame, title); }
  static void Bind(int i, int command, DWORD keys, const char *chars) {
    HotKeyTable[i].listPos = static_cast<int16_t>(i);
    HotKeyTable[i].commandId = static_cast<WORD>(command);
    HotKeyTable[i].keys = keys;
    std::snprintf(HotKeyTable[i].chars, sizeof HotKeyTable[i].chars, "%s", chars);
  }

  PressedToolBox *toolBox = nullptr;
  HOTKEYITEM savedHotKeys_[128] = {};
};

// Each button clicked as the user clicks it runs its command.
TEST_F(FrameToolBarTest, EveryButtonRunsItsCommand) {
  frame->Menus()->SetChecked(FrameMenuFlag::AlarmSwitch, true);
  CommandView *tech = Active(VIEW_TECH);
  frame->Menus()->ShowToolGroup(true, 2);  // as a technical chart made active does
  frame->SetBounds(0, 0, 1600, 500);  // wide enough for every button
  driver.Pump();
  std::vector<UINT> posted;
  auto hook = Application->OnMessage;
  Application->OnMessage = [&](MSG &msg, bool &handled) {
    if (msg.hwnd == frame->Handle() && msg.message == WM_FRAME_SHOWMESSENGER) posted.push_back(msg.message);
    if (hook) hook(msg, handled);
  };
  const struct {
    const char *button;
    std::string trace;
  } cases[] = {
      {"ToolButton23", "frame.ToolButton23Click"},
      {"CycleButton8", tech->Name() + ".ChangePeriod 8"},
      {"CycleButton13", tech->Name() + ".ChangePeriod 13"},
      {"CycleButton3", tech->Name() + ".ChangePeriod 3"},
      {"ToolButton19", "alerts.ShowFiredAlerts"},
      {"ToolButton9", tech->Name() + ".RunMenuCommand " + std::to_string(static_cast<int>(ViewMenuCommand::RefreshData)) + " 0"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.button);
    TSpeedButton *b = Button(c.button);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->Visible());
    FrameTrace().clear();
    driver.Click(b);
    driver.Pump();
    EXPECT_TRUE(Traced(c.trace)) << ::testing::PrintToString(FrameTrace());
  }
  // 在线技术支持 asks the frame to show the messenger.
  driver.Click(Button("ToolButton18"));
  driver.Pump();
  Application->OnMessage = hook;
  EXPECT_EQ(posted, std::vector<UINT>{WM_FRAME_SHOWMESSENGER});
  // The chart's period presses its button alone.
  frame->Menus()->MarkPeriod(9);
  for (int code = 1; code <= 14; ++code) {
    TSpeedButton *b = Button("CycleButton" + std::to_string(code));
    ASSERT_NE(b, nullptr) << code;
    EXPECT_EQ(b->Tag(), code);
    EXPECT_EQ(b->Down(), code == 9) << code;
  }

  // The hidden buttons: 全屏 shows full-screen display as pressed; 帮助 opens the hot-key
  // help; 连接 runs the connect command (offline: the reconnect login).
  for (const char *name : {"ToolButton8", "ToolButton11", "ToolButton13"}) EXPECT_FALSE(Button(name)->Visible()) << name;
  Choose("系统/全屏显示");
  EXPECT_TRUE(Button("ToolButton8")->Down());
  Choose("系统/全屏显示");
  EXPECT_FALSE(Button("ToolButton8")->Down());
  Button("ToolButton11")->Click();
  ASSERT_NE(Menus()->HotKeyHelp(), nullptr);
  EXPECT_TRUE(Menus()->HotKeyHelp()->Visible());
  FrameTrace().clear();
  LoginScript().result = kLoginCancelled;
  Button("ToolButton13")->Click();
  EXPECT_TRUE(Traced("login.ShowModal 1 modal")) << ::testing::PrintToString(FrameTrace());
}

// The tool bar lines up the shown buttons without gaps; the period buttons show only for a
// technical chart; a button that does not fit into the bar is not drawn.
TEST_F(FrameToolBarTest, ShownButtonsLineUpAndAPictureOfTheBar) {
  auto shownInOrder = [&] {
    std::vector<TControl *> out;
    for (int i = 0; i < frame->ToolBar1->ControlCount(); ++i) {
      TControl *c = frame->ToolBar1->Controls(i);
      if (dynamic_cast<TSpeedButton *>(c) && c->Visible()) out.push_back(c);
    }
    std::sort(out.begin(), out.end(), [](TControl *a, TControl *b) { return a->Left() < b->Left(); });
    return out;
  };
  auto noGaps = [&] {
    const auto shown = shownInOrder();
    for (size_t i = 1; i < shown.size(); ++i) EXPECT_EQ(shown[i]->Left(), shown[i - 1]->Left() + shown[i - 1]->Width() + 2) << shown[i]->Name();
  };
  // At start the chart tools are hidden.
  EXPECT_FALSE(Button("CycleButton8")->Visible());
  EXPECT_FALSE(frame->LineBtn->Visible());
  noGaps();
  frame->Menus()->ShowToolGroup(true, 0);
  frame->Menus()->ShowToolGroup(true, 2);
  EXPECT_TRUE(Button("CycleButton8")->Visible());
  noGaps();
  EXPECT_GT(Button("CycleButton8")->Left(), Button("ToolButton18")->Left());

  platform::RecordDrawnTexts(true);
  frame->SetBounds(0, 0, 2000, 400);
  driver.Pump();
  frame->ToolBar1->Repaint();
  driver.Pump();
  ASSERT_TRUE(driver.SavePng(frame->ToolBar1, PngPath("frame_toolbar.png")));
  for (const char *caption : {"交易", "页面循环 Ctrl+S", "后退", "显示风格", "在线技术支持", "日线", "任意分钟"})
    EXPECT_TRUE(driver.FindText(frame->ToolBar1, caption).has_value()) << platform::GbkToUtf8(caption);
  EXPECT_FALSE(driver.FindText(frame->ToolBar1, "全屏").has_value());
  // Narrower: the last buttons no longer fit and are not drawn at all.
  frame->SetBounds(0, 0, 700, 400);
  driver.Pump();
  frame->ToolBar1->Repaint();
  driver.Pump();
  EXPECT_TRUE(driver.FindText(frame->ToolBar1, "后退").has_value());
  EXPECT_FALSE(driver.FindText(frame->ToolBar1, "任意分钟").has_value());
  EXPECT_FALSE(driver.FindText(frame->ToolBar1, "240分钟").has_value());
}

// The mouse resting on a button shows its hint in the frame's tip; the buttons of the
// hot-key rows show their key, as the hot-key editor last set it.
TEST_F(FrameToolBarTest, HoveringAButtonShowsItsHintWithTheHotKey) {
  std::memset(HotKeyTable, 0, sizeof HotKeyTable);
  Bind(0, 44, HK_FKEY(6), "");            // 新闻
  Bind(1, 61, HK_CTRL, "S");              // 页面循环
  Bind(2, 81, HK_ALT | HK_FKEY(2), "");   // 预警设置
  Bind(3, 69, HK_ALT | HK_FKEY(12), "");  // 画线工具
  Bind(4, 48, HK_FKEY(12), "");           // 交易
  Bind(5, 62, HK_FKEY(5), "");            // 数据刷新
  frame->UpdateMenuHotKeys();
  frame->Menus()->ShowToolGroup(true, 0);
  frame->Menus()->ShowToolGroup(true, 2);
  driver.Pump();
  platform::RecordDrawnTexts(true);
  const struct {
    const char *button;
    const char *hint;
  } cases[] = {
      {"ToolButton5", "新闻 F6"},          {"ToolButton23", "页面循环 CTRL+S"}, {"ToolButton19", "预警设置 ALT+F2"},
      {"LineBtn", "画线工具 ALT+F12"},     {"ToolButton17", "交易 F12"},        {"ToolButton9", "数据刷新 F5"},
      {"ToolButton1", "后退"},             {"ToolButton18", "在线技术支持"},    {"CycleButton8", "日线"},
      {"ToolButton15", "显示风格"},        {"ToolButton21", "报价排"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.button);
    TSpeedButton *b = Button(c.button);
    ASSERT_NE(b, nullptr);
    driver.MouseMove(b, POINT{5, 10});
    driver.Pump();
    ASSERT_NE(frame->hintTip, nullptr);
    EXPECT_TRUE(IsWindowVisible(frame->hintTip->m_hWnd));
    const auto drawn = platform::DrawnTexts(frame->hintTip->m_hWnd);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back().text, c.hint);
    EXPECT_STREQ(frame->hintTip->m_szText, c.hint);
  }
  // The editor binds 新闻 to another key: the hint follows.
  Bind(0, 44, HK_FKEY(7), "");
  frame->UpdateMenuHotKeys();
  driver.MouseMove(Button("ToolButton1"), POINT{5, 10});
  driver.MouseMove(Button("ToolButton5"), POINT{5, 10});
  driver.Pump();
  EXPECT_STREQ(frame->hintTip->m_szText, "新闻 F7");
}

// "分析" opens with 除权状态 shown only for an instrument of a market of kind 1 and checked
// from the chart, 叠加坐标 and 百分比坐标 after the chart's first overlay.
TEST_F(FrameToolBarTest, AnalysisMenuOpensWithTheActiveChartsChecks) {
  const int kindOne = MarketOfKind(1, false);
  const int otherKind = MarketOfKind(1, true);
  ASSERT_GE(kindOne, 0);
  ASSERT_GE(otherKind, 0);
  frame->Menus()->ShowToolGroup(true, 0);
  const struct {
    int market;
    int exRights;
    bool overlaid, formula;
    int mode;
    bool exRightsShown;
    const char *exChecked;
    bool overlayShown;
    const char *overlayChecked;
    bool percentShown;
  } cases[] = {
      {kindOne, 1, false, false, 0, true, "前复权", false, nullptr, true},
      {kindOne, 2, true, true, 1, true, "后复权", true, "相对坐标(&R)", true},
      {kindOne, 0, true, true, 0, true, "不除权(&R)", true, "绝对坐标(&A)", true},
      {otherKind, 1, true, false, 0, false, nullptr, false, nullptr, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.market * 100 + c.exRights * 10 + c.overlaid);
    host->views.clear();
    CommandView *tech = Active(VIEW_TECH, STKPTR(static_cast<BYTE>(c.market), 0, 0));
    tech->exRights = c.exRights;
    tech->overlaid = c.overlaid;
    tech->overlayFormula = c.formula;
    tech->overlayMode = c.mode;
    const platform::ShownPopupMenu menu = OpenBarMenu("分析");
    const platform::ShownMenuItem *exRights = FindShown(menu.items, "除权状态(&W)");
    EXPECT_EQ(exRights != nullptr, c.exRightsShown);
    if (exRights) {
      for (const char *item : {"不除权(&R)", "前复权", "后复权"}) {
        ASSERT_NE(FindShown(exRights->children, item), nullptr);
        EXPECT_EQ(ShownChecked(FindShown(exRights->children, item)), std::string(item) == c.exChecked) << platform::GbkToUtf8(item);
      }
    }
    const platform::ShownMenuItem *overlay = FindShown(menu.items, "叠加坐标(&D)");
    EXPECT_EQ(overlay != nullptr, c.overlayShown);
    if (overlay) {
      for (const char *item : {"相对坐标(&R)", "绝对坐标(&A)"})
        EXPECT_EQ(ShownChecked(FindShown(overlay->children, item)), std::string(item) == c.overlayChecked) << platform::GbkToUtf8(item);
    }
    EXPECT_EQ(FindShown(menu.items, "百分比坐标(&P)") != nullptr, c.percentShown);
  }
}

// "坐标反转" takes the chart's checks; "画线工具" checks the tools whose buttons are down in
// the box; neither changes for a view other than a technical chart.
TEST_F(FrameToolBarTest, AxisInversionAndDrawingToolSubmenusFollowTheChart) {
  frame->Menus()->ShowToolGroup(true, 0);
  CommandView *tech = Active(VIEW_TECH);
  // Without a box "画线工具" checks nothing.
  platform::ShownPopupMenu menu = OpenBarMenu("分析");
  const platform::ShownMenuItem *lines = FindShown(menu.items, "画线工具");
  ASSERT_NE(lines, nullptr);
  for (const auto &i : lines->children) EXPECT_FALSE(ShownChecked(&i)) << platform::GbkToUtf8(i.text);

  const struct {
    bool axis, sub;
  } cases[] = {{true, false}, {false, true}, {true, true}, {false, false}};
  for (const auto &c : cases) {
    tech->axisInverted = c.axis;
    tech->subChartInverted = c.sub;
    menu = OpenBarMenu("分析");
    const platform::ShownMenuItem *invert = FindShown(menu.items, "坐标反转(&E)");
    ASSERT_NE(invert, nullptr);
    ASSERT_FALSE(invert->children.empty());
    EXPECT_EQ(ShownChecked(&invert->children[0]), c.axis);
    EXPECT_EQ(ShownChecked(FindShown(invert->children, "反转副图(&S)")), c.sub);
  }

  // A tool chosen from the menu presses its button; the box's pressed buttons are checked.
  Choose("分析/画线工具/平行线");
  ASSERT_NE(toolBox, nullptr);
  toolBox->pressed.insert(28);
  menu = OpenBarMenu("分析");
  lines = FindShown(menu.items, "画线工具");
  ASSERT_NE(lines, nullptr);
  std::vector<std::string> checked;
  for (const auto &i : lines->children)
    if (ShownChecked(&i)) checked.push_back(i.text);
  EXPECT_EQ(checked, (std::vector<std::string>{"平行线", "螺历"}));
}

// A colour scheme chosen by the 显示风格 button gives the quote strip the scheme's grid
// colour, as at creation.
TEST_F(FrameToolBarTest, TheSchemeButtonColoursTheStripsGridAsTheScheme) {
  std::string text;
  for (int n = 0; n < 2; ++n) {
    text += "[Color" + std::to_string(n) + "]\r\nName=风格" + std::to_string(n) + "\r\nCOLOR17=" +
            std::to_string(n == 0 ? 0x102030 : 0x405060) + "\r\n";
  }
  FILE *f = std::fopen(UserFileNative("SETTING.INI").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  platform::FlushProfileCache();
  frame->Menus()->BuildSchemeAndZoneMenus();
  ASSERT_EQ(Menus()->schemeMenu->Count(), 2);
  driver.Click(frame->ToolButton21);
  driver.Pump();
  ASSERT_TRUE(frame->DrawGrid1->Visible());
  const int before = CurrentTheme;
  driver.Click(Button("ToolButton15"));
  driver.Pump();
  EXPECT_NE(CurrentTheme, before);
  const TColor expected = static_cast<TColor>(CurrentTheme == 0 ? 0x102030 : 0x405060);
  EXPECT_EQ(frame->DrawGrid1->Color(), expected);
  EXPECT_NE(frame->DrawGrid1->Color(), static_cast<TColor>(frame->skinBorder));
  driver.Click(Button("ToolButton15"));
  driver.Pump();
  EXPECT_EQ(CurrentTheme, before);
  EXPECT_EQ(frame->DrawGrid1->Color(), static_cast<TColor>(CurrentTheme == 0 ? 0x102030 : 0x405060));
}

// A block item with a board on the page selects the block's tab or adds one; nothing is
// re-sorted. Without a board the active view becomes a board made from view data that
// names the block.
TEST_F(FrameToolBarTest, BlockItemsSelectOrAddTheBoardsTabOnly) {
  frame->Menus()->ShowToolGroup(true, 3);
  TMenuItem *blocks = frame->MainMenu1->Items()->Find("板块");
  ASSERT_NE(blocks, nullptr);
  TMenuItem *all = blocks->Items(1)->Items(0);
  ASSERT_EQ(all->Caption, "所有品种");
  const int block = static_cast<int>(all->Tag());

  CommandView *chart = Active(VIEW_TREND);
  chart->viewData.blockNo = 7;
  FrameTrace().clear();
  ASSERT_TRUE(driver.ChooseMenu(frame, all->Command()));
  EXPECT_TRUE(Traced("page.ReplaceView view0 " + std::to_string(VIEW_REPORT)));
  CommandView *made = host->At(0);
  EXPECT_EQ(made->Kind(), VIEW_REPORT);
  EXPECT_EQ(made->attributes.itemCount, 1u);
  EXPECT_EQ(made->attributes.items[0], block);
  EXPECT_EQ(made->viewData.tabCount, 1u);
  EXPECT_EQ(made->viewData.tabs[0], block);
  EXPECT_EQ(made->viewData.blockNo, 0u);

  host->views.clear();
  Active(VIEW_TREND);
  CommandView *board = host->AddView(VIEW_REPORT);
  board->tabs = {{block + 1, "甲"}, {block, "乙"}};
  FrameTrace().clear();
  ASSERT_TRUE(driver.ChooseMenu(frame, all->Command()));
  EXPECT_EQ(host->active, board->index);
  EXPECT_EQ(board->selectedTab, 1);
  EXPECT_EQ(board->tabs.size(), 2u);
  for (const std::string &line : FrameTrace()) {
    EXPECT_EQ(line.find(".Notify"), std::string::npos) << line;
    EXPECT_EQ(line.find("page.ReplaceView"), std::string::npos) << line;
  }
  // A block not among the tabs is appended and selected; with 64 tabs it is refused.
  board->tabs = {{block + 1, "甲"}};
  ASSERT_TRUE(driver.ChooseMenu(frame, all->Command()));
  ASSERT_EQ(board->tabs.size(), 2u);
  EXPECT_EQ(board->tabs[1].first, block);
  EXPECT_EQ(board->selectedTab, 1);
  board->tabs.assign(64, {block + 1, "甲"});
  platform::MessageBoxScript::Clear();
  ASSERT_TRUE(driver.ChooseMenu(frame, all->Command()));
  EXPECT_EQ(board->tabs.size(), 64u);
  EXPECT_EQ(Boxes("最多只能同时显示 64 个板块。要添加板块，请先移除一些不使用的板块。  "), 1u);
}

// With two boards on the page a block item goes to the active board, or, from another view,
// to the page's first board.
TEST_F(FrameToolBarTest, BlockItemsGoToTheActiveBoardElseToTheFirst) {
  frame->Menus()->ShowToolGroup(true, 3);
  TMenuItem *all = frame->MainMenu1->Items()->Find("板块")->Items(1)->Items(0);
  ASSERT_EQ(all->Caption, "所有品种");
  const int block = static_cast<int>(all->Tag());
  CommandView *first = host->AddView(VIEW_REPORT);
  CommandView *chart = host->AddView(VIEW_TREND);
  CommandView *second = host->AddView(VIEW_REPORT);
  const struct {
    CommandView *active, *gets;
  } cases[] = {{first, first}, {second, second}, {chart, first}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.active->index);
    for (CommandView *b : {first, second}) b->tabs = {{block + 1, "甲"}};
    host->active = c.active->index;
    ASSERT_TRUE(driver.ChooseMenu(frame, all->Command()));
    EXPECT_EQ(host->active, c.gets->index);
    for (CommandView *b : {first, second}) EXPECT_EQ(b->tabs.size(), b == c.gets ? 2u : 1u) << b->index;
  }
}

// "工具" offers "报价栏目" only while a quote board is the active view, and the item opens
// that board's column choice.
TEST_F(FrameToolBarTest, TheColumnsItemOfTheToolsMenuIsThereOnlyForABoard) {
  for (int16_t kind : {VIEW_TECH, VIEW_TREND, VIEW_NEWS, VIEW_F10}) {
    host->views.clear();
    Active(kind);
    EXPECT_EQ(FindShown(OpenBarMenu("工具").items, "报价栏目(&E)"), nullptr) << kind;
  }
  host->views.clear();
  CommandView *board = Active(VIEW_REPORT);
  FrameTrace().clear();
  const platform::ShownPopupMenu menu = ::OpenBarMenu(driver, frame, "工具", "报价栏目(&E)");
  EXPECT_NE(FindShown(menu.items, "报价栏目(&E)"), nullptr);
  EXPECT_TRUE(Traced(board->Name() + ".RunMenuCommand " + std::to_string(static_cast<int>(ViewMenuCommand::Columns)) +
                     " 0"));
}

// "横切", "竖切" and "关闭窗口" of "页面" post their page message for the active view;
// "窗口放大" of "系统" presses the active view's strip button; without an active view none of
// them does anything.
TEST_F(FrameToolBarTest, PageMenuItemsActOnTheActiveView) {
  const struct {
    const char *path;
    UINT message;
  } items[] = {{"页面/横切(&H)", WM_PAGE_SPLITH}, {"页面/竖切(&V)", WM_PAGE_SPLITV}, {"页面/关闭窗口", WM_PAGE_CLOSEVIEW}};
  for (const auto &i : items) Choose(i.path);
  ASSERT_TRUE(driver.ChooseMenu(frame, Menus()->zoomItem->Command()));
  driver.Pump();
  for (const auto &i : items) EXPECT_EQ(CountRecorded(host->Window(), i.message), 0u) << platform::GbkToUtf8(i.path);

  CommandView *board = Active(VIEW_REPORT);
  for (const auto &i : items) {
    WindowRecords()[host->Window()].clear();
    Choose(i.path);
    const auto &posted = WindowRecords()[host->Window()];
    ASSERT_EQ(posted.size(), 1u) << platform::GbkToUtf8(i.path);
    EXPECT_EQ(posted[0].message, i.message);
    EXPECT_EQ(posted[0].lParam, reinterpret_cast<LPARAM>(static_cast<IView *>(board)));
  }
  ASSERT_TRUE(driver.ChooseMenu(frame, Menus()->zoomItem->Command()));
  driver.Pump();
  EXPECT_EQ(CountRecorded(board->Window(), WM_LBUTTONDOWN), 1u);
}

// 系统's zoom item shows the key that 热键定义 bound to its command, zoomed or not.
TEST_F(FrameToolBarTest, TheZoomItemShowsTheKeyBoundInTheHotKeyEditor) {
  Active(VIEW_REPORT);
  int row = -1;
  for (int i = 0; i < kHotKeyCount && HotKeyTable[i].commandId != 0 && row < 0; ++i)
    if (HotKeyTable[i].commandId == 40) row = HotKeyTable[i].listPos;
  ASSERT_GE(row, 0);
  bool edited = false;
  driver.AnswerNextModal([&] {
    auto *editor = dynamic_cast<TSetHotkeyDlg *>(driver.ActiveForm());
    ASSERT_NE(editor, nullptr);
    editor->StringGrid1->SetCells(1, row, "CTRL+F8");
    driver.Click(editor->XPButton1);
    edited = true;
  });
  Choose("工具/热键定义(&H)");
  ASSERT_TRUE(edited);
  for (const bool zoomed : {false, true}) {
    host->zoomed = zoomed ? 0 : -1;
    const platform::ShownPopupMenu menu = OpenBarMenu("系统");
    const char *name = zoomed ? "窗口还原" : "窗口放大";
    const platform::ShownMenuItem *item = FindShown(menu.items, name);
    ASSERT_NE(item, nullptr) << name;
    EXPECT_EQ(item->text, std::string(name) + "      CTRL+F8");
  }
}

// 板块设置 opens the block dialog in edit mode, captioned as that mode.
TEST_F(FrameToolBarTest, BlockSettingsOpenTheEditDialogCaptionedAsEditing) {
  std::vector<std::pair<std::string, int>> opened;
  BlockChooserFn saved = BlockChooser();
  BlockChooser() = [&](IMainFrame &f, const char *caption, int mode) {
    opened.emplace_back(caption, mode);
    EXPECT_TRUE(f.ModalDialogOpen());
    return -1;
  };
  Choose("工具/板块设置(&B)");
  BlockChooser() = saved;
  EXPECT_EQ(opened, (std::vector<std::pair<std::string, int>>{{"编辑板块", kBlockDialogEdit}}));
  EXPECT_FALSE(frame->ModalDialogOpen());
}

// On a screen that shows pictures "分析" opens as a drawn popup: a picture of it.
class PicturesScreen : public platform::HeadlessScreen {
 public:
  bool WantsFrames() const override { return true; }
};

TEST_F(FrameToolBarTest, PictureOfTheOpenedAnalysisMenu) {
  const int kindOne = MarketOfKind(1, false);
  ASSERT_GE(kindOne, 0);
  frame->Menus()->ShowToolGroup(true, 0);
  CommandView *tech = Active(VIEW_TECH, STKPTR(static_cast<BYTE>(kindOne), 0, 0));
  tech->exRights = 1;
  tech->overlaid = true;
  tech->overlayFormula = true;
  tech->overlayMode = 1;
  platform::RecordDrawnTexts(true);
  InvalidateRect(frame->menuBar->m_hWnd, nullptr, TRUE);
  driver.Pump();
  const platform::DrawnText *title = nullptr;
  const auto texts = platform::DrawnTexts(frame->menuBar->m_hWnd);
  for (const auto &t : texts)
    if (t.text == "分析") title = &t;
  ASSERT_NE(title, nullptr);
  POINT p{(title->rect.left + title->rect.right) / 2, (title->rect.top + title->rect.bottom) / 2};
  ClientToScreen(frame->menuBar->m_hWnd, &p);
  platform::SetScreenBackend(std::make_unique<PicturesScreen>());
  std::vector<std::string> shown;
  driver.AnswerNextModal([&] {
    HWND popup = WindowFromPoint(POINT{p.x + 10, p.y + 30});
    TWinControl *window = popup ? FindControl(popup) : nullptr;
    ASSERT_NE(window, nullptr);
    platform::SaveSurfacePng(driver.Picture(window), PngPath("frame_analysis_menu.png").c_str());
    for (const auto &t : driver.DrawnTexts(window)) shown.push_back(t.text);
    // Esc closes the menu and leaves the bar in its menu mode, a second Esc leaves that.
    for (int i = 0; i < 2; ++i) {
      platform::DeliverKeyInput(WM_KEYDOWN, VK_ESCAPE);
      platform::DeliverKeyInput(WM_KEYUP, VK_ESCAPE);
    }
  });
  driver.MouseAt(WM_LBUTTONDOWN, p);
  driver.MouseAt(WM_LBUTTONUP, p);
  driver.Pump();
  platform::SetScreenBackend(nullptr);
  EXPECT_NE(std::find(shown.begin(), shown.end(), "除权状态(W)"), shown.end());
  EXPECT_NE(std::find(shown.begin(), shown.end(), "叠加坐标(D)"), shown.end());
  EXPECT_NE(std::find(shown.begin(), shown.end(), "选择指标(I)"), shown.end());
}

// A fresh user folder (no view keys in its SETTING.INI): every value the frame reads at
// start-up takes its default.
class FreshUserFolderTest : public FrameMenusTest {};

TEST_F(FreshUserFolderTest, EveryStartUpValueTakesItsDefault) {
  Start();
  Show();
  IFrameMenus *m = frame->Menus();
  const struct {
    const char *what;
    long long value, expected;
  } values[] = {
      {"TickFirst", m->Checked(FrameMenuFlag::TickFirst), 1},
      {"TrendFirst", m->Checked(FrameMenuFlag::TrendFirst), 1},
      {"ReportGridding", m->Checked(FrameMenuFlag::ReportGridding), 0},
      {"ToolBar", m->Checked(FrameMenuFlag::ToolBar), 1},
      {"tool bar shown", frame->ToolBar1->Visible(), 1},
      {"StatusBar", m->Checked(FrameMenuFlag::StatusBar), 1},
      {"status bar shown", frame->StatusBar->Visible(), 1},
      {"AutoSavePage", m->Checked(FrameMenuFlag::AutoSavePage), 1},
      {"Directbysell", frame->ToolButton17->Down(), 1},
      {"SortTime", TMFrame::timerState.sortTime, 30},
      {"PageTime", TMFrame::timerState.pageTime, 15},
      {"RefreshTime", TMFrame::timerState.refreshTime, 30},
      {"WndHeight", frame->Panel7->Height(), TMFrame::kTradePanelMinimum},
      {"WndPos", frame->WindowState() == wsMaximized, 1},
      {"Background", frame->skinBackground, 0xFFFFFF},
      {"HotBackground", frame->skinHotBackground, 13041111},
      {"Border", frame->skinBorder, 0xBFBFBF},
      {"CtrlBorder", frame->skinCtrlBorder, 0},
  };
  for (const auto &v : values) EXPECT_EQ(v.value, v.expected) << v.what;
}

}  // namespace
