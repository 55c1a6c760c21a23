// What the main frame needs of its menus (MainMenu1, the popup menus, the tool bar's
// groups): the captions with the current hot keys, the menus built from data at start-up,
// and the check marks of the entries whose state the frame reads and writes. The menu work
// implements it on the frame's MainMenu1 and PopupMenu1..3; FrameServices makes it.
//
// GUI thread only.
#pragma once

// Menu entries whose check mark the frame reads or sets.
enum class FrameMenuFlag : int {
  TrendFirst,      // "走势图优先(&M)"   [Parameter] TrendFirst
  TickFirst,       // "闪电图优先(&T)"   [Parameter] TickFirst (a new trend chart starts in tick mode)
  AlarmSwitch,     // "预警开关(&O)"     quote pushes go to the alert engine
  ReportGridding,  // [Parameter] ReportGridding
  ToolBar,         // the tool bar is shown ([Parameter] ToolBar)
  StatusBar,       // the status bar is shown ([Parameter] StatusBar)
  AutoSavePage,    // [Parameter] AutoSavePage
  FullScreen,      // full-screen mode (the task bar hidden)
  Linked,          // "联动(&S)": the views of the page follow each other's instrument
  Trade,           // "交易" of the trading menu: follows the "交易" tool button
};
constexpr int kFrameMenuFlags = 10;

// Tools of the frame that follow the active view's kind besides the tool groups.
enum class FrameViewTool : int {
  InfoWindowButton,  // the "信息窗口" tool button (trend and technical charts)
  LineToolMenuItem,  // "画线工具      Alt+F12" (technical chart)
};

class IFrameMenus {
 public:
  virtual ~IFrameMenus() = default;
  // TMFrame::UpdateMenuHotKeys: menu captions with the current hot keys.
  virtual void UpdateMenuHotKeys() = 0;
  // FormCreate step 9: the order programs of "交易", the block menu, tool groups 0, 2 and 3
  // hidden, the page menu (RebuildPageMenu with -1).
  virtual void BuildDataMenus() = 0;
  // FormCreate step 12: the colour-scheme and time-zone menus.
  virtual void BuildSchemeAndZoneMenus() = 0;
  // FormCreate step 16: the web menu, "手机行情" hidden.
  virtual void BuildWebMenu() = 0;
  // TMFrame::RebuildUserBlockMenu: the user blocks' submenu of the block menu made again
  // (the block dialog calls it after a user block was added or deleted).
  virtual void RebuildUserBlockMenu() = 0;
  virtual bool Checked(FrameMenuFlag flag) const = 0;
  virtual void SetChecked(FrameMenuFlag flag, bool checked) = 0;
  // TMFrame::ShowToolGroup: group 0 the drawing-tool button (画线工具) and the "分析" menu,
  // 2 the 14 chart-period buttons, 3 the block menu "板块"; any other group changes nothing.
  // The defaults change nothing (a frame without tool bar and menus of its own).
  virtual void ShowToolGroup(bool /*visible*/, int /*group*/) {}
  virtual void ShowViewTool(FrameViewTool /*tool*/, bool /*visible*/) {}
  // The drawing-tool box follows the active view: hidden unless it is a technical chart,
  // shown for one when the "画线工具" button is down.
  virtual void FollowLineToolBox(bool /*technicalChart*/) {}
  // TMFrame::RebuildPageMenu: the page menu from the page table, entry `checked` (1-based
  // menu position, -1 none) checked. The page calls it after saving a page.
  virtual void RebuildPageMenu(int /*checked*/) {}
  // The period marks follow the active technical chart: the period menu item with that Tag
  // checked and the period tool button with that Tag pressed (code 1..14).
  virtual void MarkPeriod(int /*code*/) {}
  // The scale marks follow the active technical chart: "数值坐标(&V)", "百分比坐标(&P)" or
  // "对数坐标(&L)" checked by mode 0, 1 or 2.
  virtual void MarkValueAxis(int /*mode*/) {}
  // The chart's "画线工具" item: the drawing-tool button inverted and its click run.
  virtual void ToggleLineButton() {}
  // The command "预警设置(&S)": with the alert switch off the user is asked to turn it on,
  // then the alert list window shows (the fired-alert window's "设置" runs it too).
  virtual void RunAlertSettings() {}
};
