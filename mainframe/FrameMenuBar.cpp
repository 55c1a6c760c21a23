/*
 * Builds the main window's menu tree and runs many of its commands. The constructor lays out the
 * fixed items once; later calls fill the submenus that come from the block table, INI settings,
 * colour sections and time zones, and can be repeated. An item's Tag carries the number its
 * handler needs, so a handler turns its sender back into a block, program, link, theme or zone,
 * and for programs and links it reads the setting again at the click. Switches keep their state in
 * the check marks of flagItems_, which handlers flip, store as user settings where they persist,
 * and pass on to bars and views.
 */
#include "mainframe/FrameMenuBar.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "datacore/TBlockGroup.h"
#include "datacore/TNormalClnt.h"
#include "datacore/TRealDataClnt.h"
#include "datacore/TTradeTime.h"
#include "datacore/TUtilData.h"
#include "frame/FrameMessages.h"
#include "frame/PlainParts.h"
#include "mainframe/HotkeyCommands.h"
#include "mainframe/TMFrame.h"
#include "pages/ViewDefaults.h"
#include "quoteviews/HotKeyText.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/Profile.h"

namespace {

constexpr const char *kTradingSettings = "..\\CFG\\TRADING.INI";
constexpr const char *kMarketSuffix = "市场";
constexpr const char *kSystemBlocks = "系统板块";
// This text also identifies the submenu: RebuildUserBlockMenu and NClick recognise it by comparing
// captions with this constant, so the submenu's caption must stay exactly as made.
constexpr const char *kUserBlocks = "自选板块";
// The hot-key command that zooms the active view or restores the page (F7 by default).
constexpr int kZoomCommand = 40;

// The items of "画线工具" by tool number 1 to 29 (the drawing-tool box's names).
constexpr const char *kLineTools[] = {
    "两点直线", "两点线段", "平行线", "正弦线", "黄金分割线", "百分比线", "圆弧", "矩形",
    "甘氏线", "费波拉契周期", "周期线", "速阻线", "线形回归带", "回归通道", "文字", "上箭头",
    "下箭头", "删除画线", "全部删除", "右下箭头", "左下箭头", "右上箭头", "左上箭头", "水平线",
    "垂直线", "上45度", "下45度", "螺历", "复杂百分比"};
// The loop in BuildFixedMenus runs to a literal 29 and tags entry i with i + 1, so the order here
// fixes the tool numbers: 文字 at index 14 is tool 15. Inserting a name in the middle would renumber
// the tools after it.
static_assert(sizeof kLineTools / sizeof kLineTools[0] == 29);

// The 14 chart periods of "变换周期(&C)" with their period codes (the charts' codes, which
// the items carry as Tags; the hot keys shown in the captions are found by caption).
struct PeriodItem {
  const char *caption;
  int code;
};
// The order is the menu's, not that of the codes: 日线 comes first with code 8 and 任意分 last with
// code 3. Each code from 1 to 14 appears once, which lets MarkPeriod find a single item by Tag.
constexpr PeriodItem kPeriods[] = {
    {"日线", 8},    {"周线", 9},     {"月线", 10},    {"季线", 11},    {"任意天", 12},
    {"1分钟", 1},   {"3分钟", 2},    {"5分钟", 4},    {"15分钟", 5},   {"30分钟", 6},
    {"60分钟", 7},  {"120分钟", 13}, {"240分钟", 14}, {"任意分", 3},
};

// The regular-file test is needed because a directory normally has execute permission too and
// would pass access() alone.
bool IsExecutable(const std::string &native) {
  struct stat st {};
  return !native.empty() && stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(native.c_str(), X_OK) == 0;
}

}  // namespace

// The comparison is on bytes at the end of the name. The size test is strict, so a market named
// just "市场" keeps its name instead of ending up with an empty caption. A null name gives an empty
// string.
std::string MarketMenuCaption(const char *marketName) {
  std::string name = marketName ? marketName : "";
  const size_t n = std::strlen(kMarketSuffix);
  if (name.size() > n && name.compare(name.size() - n, n, kMarketSuffix) == 0) name.resize(name.size() - n);
  return name;
}

// Only the first colon splits, so "A:b:c" gives the caption "A" and the address "b:c", and the
// colon of a URL scheme stays in the address. Either output may be null when the caller needs just
// the other. Without a colon neither is touched.
bool SplitWebEntry(const std::string &value, std::string *caption, std::string *address) {
  const size_t colon = value.find(':');
  if (colon == std::string::npos) return false;
  if (caption) *caption = value.substr(0, colon);
  if (address) *address = value.substr(colon + 1);
  return true;
}

// TFrameMenus reaches into members of the concrete TMFrame, hence the cast. It keeps a reference
// to the frame, so the frame must outlive the returned object.
std::unique_ptr<IFrameMenus> MakeFrameMenus(IMainFrame &frame) {
  if (auto *f = dynamic_cast<TMFrame *>(&frame)) return std::make_unique<TFrameMenus>(*f);
  return std::make_unique<PlainFrameMenus>();
}

// ---- Building ----

TFrameMenus::TFrameMenus(TMFrame &frame) : frame_(frame) {
  BuildFixedMenus();
  BuildToolButtons();
}

TFrameMenus::~TFrameMenus() = default;

// Appends at the end of the parent, so the order of calls is the order on screen. The frame is the
// item's owner while the handler is bound to this object. Without a name the item cannot be looked
// up by one; without a handler OnClick is left for the caller to set.
TMenuItem *TFrameMenus::Add(TMenuItem *parent, const char *caption, const char *name,
                            void (TFrameMenus::*handler)(TObject *)) {
  auto *item = new TMenuItem(&frame_);
  item->Caption = caption;
  if (name) item->SetName(name);
  if (handler) item->OnClick = Method(this, handler);
  parent->Add(item);
  return item;
}

// Add can bind only TFrameMenus methods, so the item is made without a handler and then bound to
// the frame's own method.
TMenuItem *TFrameMenus::AddFrame(TMenuItem *parent, const char *caption, const char *name,
                                 void (TMFrame::*handler)(TObject *)) {
  TMenuItem *item = Add(parent, caption, name);
  item->OnClick = Method(&frame_, handler);
  return item;
}

// Expects the frame's MainMenu1 and PopupMenu1 to exist already. It appends without clearing, so
// it must run only once for a frame.
void TFrameMenus::BuildFixedMenus() {
  TMenuItem *root = frame_.MainMenu1->Items();
  // The first item registered for a flag goes to slot 0 and the next to slot 1. Checked reads slot
  // 0 alone, so the main menu's item must be registered before its popup copy, as the order below
  // does. A third registration would replace the second.
  auto flag = [this](FrameMenuFlag f, TMenuItem *item) {
    TMenuItem **slot = flagItems_[static_cast<int>(f)];
    slot[slot[0] ? 1 : 0] = item;
  };

  TMenuItem *system = Add(root, "系统", "N1", &TFrameMenus::N1Click);
  // This caption and the zoom item's below are only starting values; N1Click rewrites both each
  // time the menu opens.
  connectItem = AddFrame(system, "连接主站(&C)", "C1", &TMFrame::C1Click);
  AddFrame(system, "修改密码(&P)", "N73", &TMFrame::N73Click);
  Add(system, "-");
  zoomItem = Add(system, "窗口放大      F7", "N54", &TFrameMenus::N54Click);
  flag(FrameMenuFlag::FullScreen, Add(system, "全屏显示", "MenuItem95", &TFrameMenus::MenuItem95Click));
  flag(FrameMenuFlag::ToolBar, Add(system, "工具栏(&O)", "MenuItem100", &TFrameMenus::MenuItem100Click));
  flag(FrameMenuFlag::StatusBar, Add(system, "状态栏(&S)", "MenuItem103", &TFrameMenus::MenuItem103Click));
  // The quote strip's switch; the strip hooks its click and sets its check.
  Add(system, "报价排(&Q)", "Q1");
  Add(system, "-");
  Add(system, "数据刷新(&R)", "N22", &TFrameMenus::ToolButton9Click);
  Add(system, "打印(&P)", "MenuItem90", &TFrameMenus::MenuItem90Click);
  Add(system, "-");
  TMenuItem *exit = Add(system, "退出系统", "MenuItem109");
  exit->OnClick = [this](TObject *) { frame_.Close(); };

  TMenuItem *page = Add(root, "页面", "N9");
  Add(page, "新建页面(&N)", "N10", &TFrameMenus::N10Click);
  Add(page, "保存页面(&S)", "N12", &TFrameMenus::N12Click);
  Add(page, "另存页面(&E)", "N19", &TFrameMenus::N19Click);
  pageListMenu = Add(page, "导入页面(&I)", "N18");
  Add(page, "页面管理(&M)", "N53", &TFrameMenus::N53Click);
  flag(FrameMenuFlag::AutoSavePage, Add(page, "自动保存页面(&A)", "N17", &TFrameMenus::N17Click));
  Add(page, "-");
  linkItem = Add(page, "联动(&S)", "N11", &TFrameMenus::N11Click);
  // Registering the item makes Checked(Linked) read the same mark that N11Click flips directly on
  // linkItem.
  flag(FrameMenuFlag::Linked, linkItem);
  Add(page, "横切(&H)", "N58", &TFrameMenus::N58Click);
  Add(page, "竖切(&V)", "N59", &TFrameMenus::N59Click);
  Add(page, "关闭窗口", "N57", &TFrameMenus::N57Click);

  TMenuItem *chart = Add(root, "图表", "N13");
  Add(chart, "报价画面(&P)", "N14", &TFrameMenus::N14Click);
  Add(chart, "分时图(&M)", "N15", &TFrameMenus::N15Click);
  Add(chart, "闪电图(&T)", "TICK1", &TFrameMenus::TICK1Click);
  Add(chart, "K 线图(&K)", "N16", &TFrameMenus::N16Click);
  Add(chart, "-");
  periodMenu = Add(chart, "变换周期(&C)", "MenuItem118");
  for (const PeriodItem &p : kPeriods) Add(periodMenu, p.caption, nullptr, &TFrameMenus::MenuItem119Click)->SetTag(p.code);

  analysisMenu = Add(root, "分析", "MenuItem117", &TFrameMenus::MenuItem117Click);
  indicatorMenu = Add(analysisMenu, "选择指标(&I)", "MenuItem120");
  Add(analysisMenu, "指标参数(&P)", "MenuItem127", &TFrameMenus::MenuItem127Click);
  Add(analysisMenu, "参考线(&R)", "R3", &TFrameMenus::R3Click);
  Add(analysisMenu, "指标管理", "N81", &TFrameMenus::N81Click);
  Add(analysisMenu, "-");
  Add(analysisMenu, "商品叠加", "N65", &TFrameMenus::N65Click);
  Add(analysisMenu, "套利分析", "A1", &TFrameMenus::A1Click);
  overlayMenu = Add(analysisMenu, "叠加坐标(&D)", "D1");
  Add(overlayMenu, "相对坐标(&R)", "R1", &TFrameMenus::R1Click)->SetTag(0);
  Add(overlayMenu, "绝对坐标(&A)", "A2", &TFrameMenus::R1Click)->SetTag(1);
  Add(analysisMenu, "数值坐标(&V)", "V1", &TFrameMenus::V1Click)->SetTag(0);
  percentItem = Add(analysisMenu, "百分比坐标(&P)", "P1", &TFrameMenus::V1Click);
  percentItem->SetTag(1);
  Add(analysisMenu, "对数坐标(&L)", "L2", &TFrameMenus::V1Click)->SetTag(2);
  invertMenu = Add(analysisMenu, "坐标反转(&E)", "G1", &TFrameMenus::G1Click);
  Add(invertMenu, "启用", "CtrlR1", &TFrameMenus::CtrlR1Click);
  Add(invertMenu, "反转副图(&S)", "S2", &TFrameMenus::S2Click);
  exRightsMenu = Add(analysisMenu, "除权状态(&W)", "W1");
  Add(exRightsMenu, "不除权(&R)", "N40", &TFrameMenus::N40Click);
  Add(exRightsMenu, "前复权", "N41", &TFrameMenus::N40Click);
  Add(exRightsMenu, "后复权", "N42", &TFrameMenus::N40Click);
  Add(analysisMenu, "-");
  TMenuItem *lines = lineToolMenu = Add(analysisMenu, "画线工具", "MenuItem128", &TFrameMenus::MenuItem128Click);
  for (int i = 0; i < 29; ++i) {
    // Tool 28 (螺历, index 27) has its own handler and is the only tool item with a name; its Tag
    // still follows the common numbering.
    const bool spiral = i + 1 == 28;
    Add(lines, kLineTools[i], spiral ? "Line28" : nullptr, spiral ? &TFrameMenus::Line28Click : &TFrameMenus::LineClick)
        ->SetTag(i + 1);
  }

  blockMenu = Add(root, "板块", "N2");

  TMenuItem *news = Add(root, "新闻", "N25");
  Add(news, "即时新闻", "N26", &TFrameMenus::ToolButton5Click);
  Add(news, "背景资料", "F101", &TFrameMenus::ToolButton14Click);
  Add(news, "信息地雷", "N161", &TFrameMenus::N161Click);
  Add(news, "上证信息", "N44", &TFrameMenus::N44Click);
  Add(news, "深证信息", "N45", &TFrameMenus::N45Click);
  Add(news, "-");
  Add(news, "系统消息(&S)", "N52", &TFrameMenus::N52Click);
  Add(news, "免责条款(&N)", "N63", &TFrameMenus::N63Click);

  webMenu = Add(root, "网站", "W2");
  // Must stay the last item of this menu: BuildWebMenu deletes from the front until one item is
  // left and takes that one to be this.
  mobileItem = Add(webMenu, "手机行情", "N50", &TFrameMenus::N50Click);

  tradeMenu = Add(root, "交易", "N36");
  flag(FrameMenuFlag::Trade, AddFrame(tradeMenu, "交易", "N37", &TMFrame::N37Click));
  // The trade item and this separator are the two entries BuildOrderProgramMenu keeps. It deletes
  // from index 2 on, so another fixed item added here would vanish at the next rebuild unless that
  // count changes too.
  Add(tradeMenu, "-");

  TMenuItem *tools = Add(root, "工具", "MenuItem143", &TFrameMenus::MenuItem143Click);
  columnsItem = Add(tools, "报价栏目(&E)", "MenuItem145", &TFrameMenus::MenuItem145Click);
  Add(tools, "板块设置(&B)", "MenuItem144", &TFrameMenus::MenuItem144Click);
  Add(tools, "-");
  flag(FrameMenuFlag::TrendFirst, Add(tools, "走势图优先(&M)", "MenuItem94"));
  flag(FrameMenuFlag::TickFirst, Add(tools, "闪电图优先(&T)", "T1"));
  flag(FrameMenuFlag::ReportGridding, Add(tools, "报价网格(&G)", "N51", &TFrameMenus::N51Click));
  // These two items have no click handler, so AutoCheck is what flips their mark on a click. The
  // switches with handlers of their own must not have it, since a handler works out the new state
  // from the old mark and a second flip would undo it.
  for (int f : {static_cast<int>(FrameMenuFlag::TrendFirst), static_cast<int>(FrameMenuFlag::TickFirst)}) {
    flagItems_[f][0]->AutoCheck = true;
  }
  Add(tools, "-");
  Add(tools, "预警设置(&S)", "S1", &TFrameMenus::S1Click);
  Add(tools, "预警列表(&L)", "L1", &TFrameMenus::L1Click);
  flag(FrameMenuFlag::AlarmSwitch, Add(tools, "预警开关(&O)", "O1"));
  flagItems_[static_cast<int>(FrameMenuFlag::AlarmSwitch)][0]->AutoCheck = true;
  // Alerts are armed from the start: saved alerts fire without a visit to the settings.
  flagItems_[static_cast<int>(FrameMenuFlag::AlarmSwitch)][0]->SetChecked(true);
  Add(tools, "-");
  cycleItem_ = Add(tools, "循环报价", "N55", &TFrameMenus::N55Click);
  Add(tools, "周期设置(&Y)", "Y1", &TFrameMenus::Y1Click);
  Add(tools, "热键定义(&H)", "N35", &TFrameMenus::N35Click);
  schemeMenu = Add(tools, "显示风格(&S)", "N69");
  Add(tools, "选项(&O)", "O2", &TFrameMenus::O2Click);
  Add(tools, "颜色字体(&T)", "N67", &TFrameMenus::N67Click);
  zoneMenu = Add(tools, "时区设定(&Z)", "ReferZone");
  Add(tools, "-");
  Add(tools, "计算器(&C)", "N21", &TFrameMenus::N21Click);
  Add(tools, "屏幕截图(&B)", "N71", &TFrameMenus::N71Click);
  Add(tools, "我的目录(&D)", "N30", &TFrameMenus::N30Click);
  Add(tools, "自动升级(&U)", "N24", &TFrameMenus::N24Click);

  TMenuItem *help = Add(root, "帮助", "N27");
  Add(help, "使用说明(&H)", "MenuItem167", &TFrameMenus::MenuItem167Click)->Visible = false;
  Add(help, "常见问题(&F)", "N66", &TFrameMenus::N66Click)->Visible = false;
  Add(help, "快捷键(&K)", "N47", &TFrameMenus::N47Click);
  Add(help, "在线支持(&Q)", "N64", &TFrameMenus::N64Click)->Visible = false;
  Add(help, "意见反馈(&S)", "F1", &TFrameMenus::F1Click)->Visible = false;
  Add(help, "-");
  Add(help, "用户信息(&U)", "MenuItem170", &TFrameMenus::MenuItem170Click);
  Add(help, "关于(&A)", "N72", &TFrameMenus::N72Click);

  // The tool bar's popup menu (also the status bar's).
  TMenuItem *popup = frame_.PopupMenu1->Items();
  flag(FrameMenuFlag::ToolBar, Add(popup, "工具栏(&T)", "MenuItem101", &TFrameMenus::MenuItem100Click));
  flag(FrameMenuFlag::StatusBar, Add(popup, "状态栏", "MenuItem104", &TFrameMenus::MenuItem103Click));
  flag(FrameMenuFlag::FullScreen, Add(popup, "全屏显示", "MenuItem96", &TFrameMenus::MenuItem95Click));
}

// BuildBlockMenu clears the whole block menu, the user submenu included, so RebuildUserBlockMenu
// has to come after it. The tool groups then start hidden, which also hides the analysis and block
// menus until ShowToolGroup shows them.
void TFrameMenus::BuildDataMenus() {
  BuildOrderProgramMenu();
  BuildBlockMenu();
  RebuildUserBlockMenu();
  ShowToolGroup(false, 0);
  ShowToolGroup(false, 2);
  ShowToolGroup(false, 3);
  RebuildPageMenu(-1);
}

void TFrameMenus::BuildOrderProgramMenu() {
  while (tradeMenu->Count() > 2) tradeMenu->Delete(tradeMenu->Count() - 1);
  // Empty names are skipped without renumbering the rest. With Name0 and Name2 set and Name1
  // empty, the items carry Tags 1 and 3, and MenuItem142Click subtracts one to read Exe0 and Exe2.
  // The offset keeps program 0 apart from an untagged item.
  for (int i = 0; i < kOrderPrograms; ++i) {
    char key[16];
    char name[260] = {};
    std::snprintf(key, sizeof key, "Name%d", i);
    GetPrivateProfileString("CONSIGN", key, "", name, sizeof name, kTradingSettings);
    if (name[0]) Add(tradeMenu, name, nullptr, &TFrameMenus::MenuItem142Click)->SetTag(i + 1);
  }
}

int TFrameMenus::AddBlockItems(TMenuItem *parent, int kind, int market) {
  int added = 0;
  for (int b = 0; b < TBlockGroup::blockCount; ++b) {
    const BLOCKINFO &block = TBlockGroup::blocks[b];
    if (!block.inUse || block.kind != kind || (market >= 0 && block.market != market)) continue;
    // The buffer is one byte longer than the field and zeroed, so a name that fills the whole
    // field without a terminator still ends properly.
    char text[sizeof block.name + 1] = {};
    std::memcpy(text, block.name, sizeof block.name);
    Add(parent, text, nullptr, &TFrameMenus::NClick)->SetTag(block.number);
    ++added;
  }
  return added;
}

// The submenu has to exist before it can be filled, so it is added first and taken out again when
// no block of the kind was found.
void TFrameMenus::AddBlockSubmenu(const char *caption, int kind) {
  TMenuItem *sub = Add(blockMenu, caption);
  if (AddBlockItems(sub, kind, -1) == 0) blockMenu->Delete(blockMenu->IndexOf(sub));
}

void TFrameMenus::BuildBlockMenu() {
  blockMenu->Clear();
  // The market and category blocks come first in the table, markets before categories.
  int marketIndex = 0;
  for (int b = 0; b < TBlockGroup::blockCount; ++b) {
    const BLOCKINFO &market = TBlockGroup::blocks[b];
    if (!market.inUse || market.kind != BLOCK_MARKET) continue;
    char name[sizeof market.name + 1] = {};
    std::memcpy(name, market.name, sizeof market.name);
    TMenuItem *sub = Add(blockMenu, MarketMenuCaption(name).c_str());
    Add(sub, "所有品种", nullptr, &TFrameMenus::NClick)->SetTag(market.number);
    Add(sub, "-");
    // Categories are matched by the market's code, not by their position in the table.
    AddBlockItems(sub, BLOCK_CATEGORY, market.market);
    // Separators follow the third and the seventh market shown. The index counts only markets in
    // use, so unused table entries do not move the separators.
    if (marketIndex == 2 || marketIndex == 6) Add(blockMenu, "-");
    ++marketIndex;
  }
  Add(blockMenu, "-");
  AddBlockSubmenu(kSystemBlocks, BLOCK_PRESET);
  // The bar or its window may not exist yet when the menus are built; then there is nothing to lay
  // out.
  if (frame_.menuBar && frame_.menuBar->m_hWnd) frame_.menuBar->Layout();
}

// Only the last item is examined, so the user submenu has to stay at the end of the block menu.
// The caption check matters when there were no user blocks before: the last item is then another
// entry and must not be deleted. Repeated calls therefore leave at most one user submenu.
void TFrameMenus::RebuildUserBlockMenu() {
  if (blockMenu->Count() > 0) {
    TMenuItem *last = blockMenu->Items(blockMenu->Count() - 1);
    if (last && last->Caption == kUserBlocks) blockMenu->Delete(blockMenu->Count() - 1);
  }
  AddBlockSubmenu(kUserBlocks, BLOCK_USER);
}

void TFrameMenus::BuildSchemeAndZoneMenus() {
  schemeMenu->Clear();
  // Scheme sections must be numbered from Color0 without gaps, because the first one lacking a
  // Name ends the list. It follows that an item's index equals its Tag, which ToolButton15Click
  // relies on when it uses a theme number as an index.
  for (int n = 0;; ++n) {
    char section[32];
    char name[512] = {};
    std::snprintf(section, sizeof section, "Color%d", n);
    ReadUserString(section, "Name", "", name, sizeof name);
    if (!name[0]) break;
    TMenuItem *item = Add(schemeMenu, name, nullptr, &TFrameMenus::ColorClick);
    item->RadioItem = true;
    item->GroupIndex = 1;
    item->SetTag(n);
    if (n == CurrentTheme) item->SetChecked(true);
  }
  zoneMenu->Clear();
  for (int z = 0; z < TTradeTime::zoneCount; ++z) {
    char name[sizeof TTradeTime::zones[z].text + 1] = {};
    std::memcpy(name, TTradeTime::zones[z].text, sizeof TTradeTime::zones[z].text);
    TMenuItem *item = Add(zoneMenu, name, nullptr, &TFrameMenus::ReferZoneClick);
    item->RadioItem = true;
    // A group different from the schemes' 1. The Tag is the index into the zone table, which
    // ReferZoneClick hands to SetTimeZone.
    item->GroupIndex = 2;
    item->SetTag(z);
    if (z == TTradeTime::currentZone) item->SetChecked(true);
  }
}

void TFrameMenus::BuildWebMenu() {
  char caption[260] = {};
  GetPrivateProfileString("WEB", "MenuName", "网站", caption, sizeof caption, kSharedSettingFile);
  // The default passed to the read covers a missing key; this test covers a key that is present
  // but blank, which would leave a top-level menu without text.
  webMenu->Caption = caption[0] ? caption : "网站";
  // Keep 手机行情; the links go before it.
  while (webMenu->Count() > 1) webMenu->Delete(0);
  int position = 0;
  for (int n = 1;; ++n) {
    char key[16];
    char value[512] = {};
    std::snprintf(key, sizeof key, "Web%d", n);
    GetPrivateProfileString("WEB", key, "", value, sizeof value, kSharedSettingFile);
    if (!value[0]) break;
    std::string text;
    // An entry without a colon is passed over, while an empty one ends the list. If Web2 has no
    // colon, Web3 is inserted at position 1 but tagged 2, so WebClick, which adds one to the Tag,
    // still reads Web3.
    if (!SplitWebEntry(value, &text, nullptr)) continue;
    auto *item = new TMenuItem(&frame_);
    item->Caption = text;
    item->SetTag(n - 1);
    item->OnClick = Method(this, &TFrameMenus::WebClick);
    // Add would append after the mobile item, so the link is made by hand and inserted ahead of
    // it.
    webMenu->Insert(position++, item);
  }
  char wap[260] = {};
  GetPrivateProfileString("Web", "Wap", "", wap, sizeof wap, kSharedSettingFile);
  mobileItem->Visible = wap[0] != 0;
}

// ---- Checks and tool groups ----

bool TFrameMenus::Checked(FrameMenuFlag flag) const {
  // The first item speaks for the flag. That is enough as long as changes go through SetChecked,
  // which marks both copies alike. A flag with no item reads as unchecked.
  const TMenuItem *item = flagItems_[static_cast<int>(flag)][0];
  return item && item->Checked;
}

// Changes the marks only. Storing the setting and acting on it is left to the caller, such as
// ToggleBars or N51Click.
void TFrameMenus::SetChecked(FrameMenuFlag flag, bool checked) {
  for (TMenuItem *item : flagItems_[static_cast<int>(flag)]) {
    if (item) item->SetChecked(checked);
  }
  // The hidden 全屏 button shows full-screen display as pressed.
  if (flag == FrameMenuFlag::FullScreen && fullScreenButton_) fullScreenButton_->SetDown(checked);
}

void TFrameMenus::MarkPeriod(int code) {
  // A code outside 1 to 14 leaves the present marks as they are instead of clearing them.
  if (code < 1 || code > 14 || !periodMenu) return;
  // One period at a time: the item of the code takes the mark from the others.
  for (int i = 0; i < periodMenu->Count(); ++i) {
    TMenuItem *item = periodMenu->Items(i);
    item->SetChecked(item->Tag() == code);
  }
  for (TSpeedButton *b : periodButtons_) b->SetDown(b->Tag() == code);
}

// Group 0 is the drawing-tool button together with the analysis menu, 2 the period buttons and 3
// the block menu; any other number is ignored. Groups that hide or show a top-level menu go on to
// the menu bar code at the end, because the bar's layout changes with it.
void TFrameMenus::ShowToolGroup(bool visible, int group) {
  switch (group) {
    case 0:
      if (frame_.LineBtn) frame_.LineBtn->SetVisible(visible);
      LayoutToolButtons();
      analysisMenu->Visible = visible;
      break;
    case 2:
      // The chart-period buttons belong to the tool bar; the menus do not change.
      for (TSpeedButton *b : periodButtons_) b->SetVisible(visible);
      LayoutToolButtons();
      return;
    case 3:
      blockMenu->Visible = visible;
      break;
    default:
      return;
  }
  if (frame_.menuBar && frame_.menuBar->m_hWnd) {
    frame_.menuBar->Layout();
    InvalidateRect(frame_.menuBar->m_hWnd, nullptr, TRUE);
  }
}

void TFrameMenus::ShowViewTool(FrameViewTool tool, bool visible) {
  switch (tool) {
    case FrameViewTool::InfoWindowButton:
      // The button is found by its component name, so renaming it would turn this case into a
      // silent no-op.
      if (auto *button = dynamic_cast<TControl *>(frame_.FindComponent("ToolButton22"))) {
        button->SetVisible(visible);
        LayoutToolButtons();
      }
      return;
    case FrameViewTool::LineToolMenuItem:
      if (lineToolMenu) lineToolMenu->Visible = visible;
      return;
  }
}

// ---- Handlers ----

void TFrameMenus::NClick(TObject *Sender) {
  auto *item = dynamic_cast<TMenuItem *>(Sender);
  IPageHost *page = frame_.PageHost();
  if (!item || !page) return;
  int block = static_cast<int>(item->Tag());
  // A user block's item names its block: a new name table since the menu was made numbers
  // the user blocks afresh.
  if (item->Parent() && item->Parent()->Caption == kUserBlocks) {
    // The number from the Tag may be out of date, so the caption is passed along with it. When no
    // user block is found the click does nothing.
    const BLOCKINFO *b = TBlockGroup::FindListedBlock(block, item->Caption.c_str(), BLOCK_USER);
    if (!b) return;
    block = b->number;
  }
  IView *board = FindViewOfKind(page, VIEW_REPORT, false);
  if (!board) {
    // The active view becomes a board of the block: its view data (which the new board is
    // made from, unsaved) and the attributes both name the block.
    IView *active = page->ActiveView();
    VIEW_ATTR_12 attributes;
    DefaultViewAttr(VIEW_REPORT, &attributes);
    attributes.itemCount = 1;
    attributes.items[0] = static_cast<WORD>(block);
    if (MVCDATA_12 *data = active ? active->ViewData() : nullptr) {
      data->tabCount = 1;
      data->tabs[0] = static_cast<WORD>(block);
      data->blockNo = 0;
    }
    page->ReplaceView(active, attributes, false);
    return;
  }
  // The board shows the block's tab, appended when it has none; nothing else changes.
  MakeViewActive(board);
  IQuoteBoardView *c = board->AsQuoteBoard();
  if (!c || SelectBoardTab(*c, block)) return;
  // Tested only after SelectBoardTab has failed, so a full board can still switch to a block it
  // already shows. The limit is also written out in the message text, and the two must be changed
  // together.
  if (c->TabCount() >= kMaxBlockTabs) {
    MessageBox(frame_.Handle(), "最多只能同时显示 64 个板块。要添加板块，请先移除一些不使用的板块。  ", "提示",
               MB_OK | MB_ICONINFORMATION);
    return;
  }
  AppendBoardTab(*c, block);
}

// The format must hold exactly one %s, which receives the program's name. Text beyond the buffer
// is cut.
void TFrameMenus::OrderProgramMessage(const char *format, const char *name) {
  char text[512];
  std::snprintf(text, sizeof text, format, name);
  MessageBox(frame_.Handle(), text, "错误", MB_OK | MB_ICONERROR | MB_TOPMOST);
}

void TFrameMenus::MenuItem142Click(TObject *Sender) {
  auto *item = dynamic_cast<TMenuItem *>(Sender);
  // A Tag of 0 gives program -1 and is ignored; valid items start at 1.
  if (!item || item->Tag() - 1 < 0) return;
  const int program = static_cast<int>(item->Tag() - 1);
  char key[16];
  char exe[1024] = {};
  char name[64] = {};
  std::snprintf(key, sizeof key, "Exe%d", program);
  // Path and name are read at each click, so an edited path takes effect without rebuilding the
  // menu. The name serves only the error messages.
  GetPrivateProfileString("CONSIGN", key, "", exe, sizeof exe, kTradingSettings);
  std::snprintf(key, sizeof key, "Name%d", program);
  GetPrivateProfileString("CONSIGN", key, "", name, sizeof name, kTradingSettings);
  if (!exe[0]) {
    OrderProgramMessage("无法运行下单程序 %s ，程序路径为空。  ", name);
    return;
  }
  const std::string native = platform::ResolvePath(exe);
  // A value that fills the buffer may have been cut off, so it is refused rather than run as a
  // shortened path that could name a different file.
  if (native.size() >= 1024 || std::strlen(exe) >= sizeof exe - 1) {
    OrderProgramMessage("无法运行下单程序 %s ，安装路径太深。  ", name);
    return;
  }
  // Only an executable file, started as it is (no shell, no opening by file type), in its
  // own folder.
  const size_t slash = native.rfind('/');
  // The folder is what precedes the last slash: "/opt/a/run" gives "/opt/a". For "/run" the slash
  // is at 0, so one character is kept and the folder is "/". A bare name uses the current folder.
  const std::string folder = slash == std::string::npos ? std::string(".") : native.substr(0, slash ? slash : 1);
  if (!IsExecutable(native) || !platform::StartProcess({native}, folder)) {
    OrderProgramMessage("无法运行下单程序 %s 。  ", name);
  }
}

// A missing address, one IsWebAddress rejects, an absent openUrl service and a failed start all
// end in the same message. The null test must stay first, as the later calls use the pointer.
bool TFrameMenus::OpenWebAddress(const char *address) {
  const FrameServices &services = GetFrameServices();
  if (address && IsWebAddress(address) && services.openUrl && services.openUrl(address)) return true;
  MessageBox(frame_.Handle(), "无法启动浏览器。  ", "错误", MB_OK | MB_ICONERROR | MB_TOPMOST);
  return false;
}

void TFrameMenus::WebClick(TObject *Sender) {
  auto *item = dynamic_cast<TMenuItem *>(Sender);
  if (!item) return;
  char key[16];
  char value[512] = {};
  std::snprintf(key, sizeof key, "Web%d", static_cast<int>(item->Tag() + 1));
  GetPrivateProfileString("WEB", key, "", value, sizeof value, kSharedSettingFile);
  std::string address;
  // An entry that was emptied or lost its colon after the menu was built is dropped without a
  // message.
  if (!value[0] || !SplitWebEntry(value, nullptr, &address)) return;
  OpenWebAddress(address.c_str());
}

void TFrameMenus::OpenHelpPage(const char *page) {
  char site[260] = {};
  GetPrivateProfileString("WEB", "HelpSite", "", site, sizeof site, kSharedSettingFile);
  // The page argument brings its own leading slash, so those at the end of the site are removed
  // first to leave exactly one between the two.
  std::string address = site;
  while (!address.empty() && address.back() == '/') address.pop_back();
  // Without a site there is no address; OpenWebAddress reports it.
  OpenWebAddress(address.empty() ? nullptr : (address + page).c_str());
}

void TFrameMenus::MenuItem167Click(TObject *) { OpenHelpPage("/helponline/mainindex.htm"); }

void TFrameMenus::N66Click(TObject *) { OpenHelpPage("/faqlist.asp?col=常见问题&col2=因特网平台"); }

void TFrameMenus::F1Click(TObject *) {
  // Only a "mailto:" link of the support address setting, as one argument.
  char mail[260] = {};
  GetPrivateProfileString("WEB", "SupportMail", "", mail, sizeof mail, kSharedSettingFile);
  bool plain = mail[0] != 0;
  for (const char *p = mail; *p; ++p) {
    // Converted to unsigned so that bytes above 0x7F do not turn negative where char is signed and
    // get caught by the test for control characters and spaces.
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c <= 0x20 || c == 0x7F || c == '"' || c == ':' || c == '/' || c == '\\') plain = false;
  }
  const FrameServices &services = GetFrameServices();
  if (plain && services.openWithDesktop && services.openWithDesktop(std::string("mailto:") + mail)) return;
  MessageBox(frame_.Handle(), "无法启动邮件编辑程序。  ", "错误", MB_OK | MB_ICONERROR | MB_TOPMOST);
}

void TFrameMenus::N30Click(TObject *) {
  // Only the user folder itself.
  const std::string folder = platform::ResolvePath(UserPath);
  const FrameServices &services = GetFrameServices();
  if (!folder.empty() && services.openWithDesktop && services.openWithDesktop(folder)) return;
  MessageBox(frame_.Handle(), "无法打开用户配置文件所在的目录。  ", "错误", MB_OK | MB_ICONERROR | MB_TOPMOST);
}

void TFrameMenus::N50Click(TObject *) {
  char wap[260] = {};
  GetPrivateProfileString("Web", "Wap", "", wap, sizeof wap, kSharedSettingFile);
  if (wap[0]) OpenWebAddress(wap);
}

void TFrameMenus::ApplyScheme(int theme) {
  CurrentTheme = theme;
  frame_.ApplyColourScheme();
}

void TFrameMenus::ColorClick(TObject *Sender) {
  auto *item = dynamic_cast<TMenuItem *>(Sender);
  if (!item) return;
  // The mark is set before the early return, so clicking the current scheme keeps it checked
  // without restyling the frame.
  item->SetChecked(true);
  if (item->Tag() == CurrentTheme) return;
  ApplyScheme(static_cast<int>(item->Tag()));
}

void TFrameMenus::ToolButton15Click(TObject *) {
  const int count = schemeMenu->Count();
  if (count < 2) return;
  const int highest = static_cast<int>(schemeMenu->Items(count - 1)->Tag());
  // Wraps to scheme 0 after the highest Tag. With three schemes tagged 0 to 2, theme 1 moves to 2
  // and theme 2 to 0.
  const int next = CurrentTheme >= highest ? 0 : CurrentTheme + 1;
  if (next < count) schemeMenu->Items(next)->SetChecked(true);
  ApplyScheme(next);
}

void TFrameMenus::ReferZoneClick(TObject *Sender) {
  auto *item = dynamic_cast<TMenuItem *>(Sender);
  if (!item) return;
  // The zone has to change before the loop below, which makes the page's charts and boards redraw
  // with it.
  TTradeTime::SetTimeZone(static_cast<int>(item->Tag()));
  item->SetChecked(true);
  IPageHost *page = frame_.PageHost();
  if (!page) return;
  for (int i = page->ViewCount() - 1; i >= 0; --i) {
    IView *view = page->ViewAt(i);
    if (!view) continue;
    // A chart lays itself out for the new trading times as at its first showing.
    if (view->Kind() == VIEW_TREND || view->Kind() == VIEW_TECH) view->OnFirstShow();
    else if (IQuoteBoardView *board = view->AsQuoteBoard()) board->RepaintGrid();
  }
}

void TFrameMenus::N1Click(TObject *) {
  // Both links must be up for the item to offer disconnecting; if either is down it offers to
  // connect.
  connectItem->Caption = RequestLink() && RealTimeLink() ? "断开连接(&D)" : "连接主站(&C)";
  // The zoom command's key as the hot-key table binds it now.
  IPageHost *page = frame_.PageHost();
  const bool zoomed = page && page->ZoomedView();
  char key[48];
  CommandKeyText(kZoomCommand, key, sizeof key);
  char caption[96];
  std::snprintf(caption, sizeof caption, zoomed ? "窗口还原      %s" : "窗口放大      %s", key);
  zoomItem->Caption = caption;
}

void TFrameMenus::MenuItem143Click(TObject *) {
  IPageHost *page = frame_.PageHost();
  IView *active = page ? page->ActiveView() : nullptr;
  // The column command applies to quote boards, so the item is hidden for other views and when no
  // view is active.
  columnsItem->Visible = active && active->Kind() == VIEW_REPORT;
}

void TFrameMenus::ToggleBars(FrameMenuFlag flag, const char *key) {
  const bool shown = !Checked(flag);
  SetChecked(flag, shown);
  // Shown again, the bar is back at its edge: the frame's layout keeps the tool bar under
  // the menu bar and the status bar at the bottom.
  TPanel *bar = flag == FrameMenuFlag::ToolBar ? frame_.ToolBar1 : frame_.StatusBar;
  if (bar) bar->SetVisible(shown);
  WriteUserString("Parameter", key, shown ? "1" : "0");
}

void TFrameMenus::MenuItem100Click(TObject *) { ToggleBars(FrameMenuFlag::ToolBar, "ToolBar"); }

void TFrameMenus::MenuItem103Click(TObject *) { ToggleBars(FrameMenuFlag::StatusBar, "StatusBar"); }

void TFrameMenus::N51Click(TObject *) {
  const bool on = !Checked(FrameMenuFlag::ReportGridding);
  SetChecked(FrameMenuFlag::ReportGridding, on);
  WriteUserString("Parameter", "ReportGridding", on ? "1" : "0");
  // The new state is pushed to the boards of the current page; views that are not quote boards are
  // skipped.
  if (IPageHost *page = frame_.PageHost()) {
    for (int i = page->ViewCount() - 1; i >= 0; --i) {
      IView *view = page->ViewAt(i);
      if (IQuoteBoardView *board = view ? view->AsQuoteBoard() : nullptr) board->SetGridLines(on);
    }
  }
}

void TFrameMenus::N17Click(TObject *) {
  const bool on = !Checked(FrameMenuFlag::AutoSavePage);
  SetChecked(FrameMenuFlag::AutoSavePage, on);
  WriteUserString("Parameter", "AutoSavePage", on ? "1" : "0");
}

void TFrameMenus::N11Click(TObject *) {
  // Unlike the switches above, this one writes no user setting here; the state lives in the mark
  // and in the page's views.
  const bool on = !linkItem->Checked;
  linkItem->SetChecked(on);
  // Every view of the page takes the new state.
  if (IPageHost *page = frame_.PageHost()) {
    for (int i = 0; i < page->ViewCount(); ++i) {
      if (IView *view = page->ViewAt(i)) view->SetLinked(on);
    }
  }
}
