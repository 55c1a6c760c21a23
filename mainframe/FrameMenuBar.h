// The main frame's menus: MainMenu1 (系统, 页面, 图表, 分析, 板块, 新闻, the web menu, 交易,
// 工具, 帮助) drawn by the skinned menu bar, the tool-bar popup PopupMenu1 and the page popup
// PopupMenu2; the menus built from data (block menu, order programs, web menu, colour
// schemes, time zones), the opening handlers and the check marks the frame reads and
// writes. TFrameMenus is the IFrameMenus of a TMFrame; MakeFrameMenus is its factory for
// FrameServices (a frame that is not a TMFrame gets the plain stand-in).
//
// Items whose command is another part's work are in the menus (so the bar looks whole)
// and do nothing until that part is in place.
//
// GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frame/FrameMenus.h"
#include "frame/LineToolBox.h"
#include "frame/MainFrame.h"
#include "frame/ViewCommands.h"

class TMFrame;
class TForm;
class TTimer;
class TMenuItem;
class TObject;
class TControl;
class TSpeedButton;

class TFrameMenus : public IFrameMenus {
 public:
  static constexpr int kMaxBlockTabs = 64;
  static constexpr int kOrderPrograms = 4;

  // Builds the fixed menus on the frame's MainMenu1, PopupMenu1 and PopupMenu2.
  explicit TFrameMenus(TMFrame &frame);
  ~TFrameMenus() override;

  // ---- IFrameMenus ----
  void UpdateMenuHotKeys() override {}
  void BuildDataMenus() override;
  void BuildSchemeAndZoneMenus() override;
  void BuildWebMenu() override;
  void RebuildUserBlockMenu() override;
  bool Checked(FrameMenuFlag flag) const override;
  void SetChecked(FrameMenuFlag flag, bool checked) override;
  void ShowToolGroup(bool visible, int group) override;
  // The "信息窗口" tool button, the "画线工具" item of "分析".
  void ShowViewTool(FrameViewTool tool, bool visible) override;
  // n: -1 the page of LASTPAGE.DAT, -2 none checked, 0 the default page, k table entry k - 1.
  void RebuildPageMenu(int checked) override;
  void FollowLineToolBox(bool technicalChart) override;
  void MarkPeriod(int code) override;
  void MarkValueAxis(int mode) override;
  void ToggleLineButton() override;
  void RunAlertSettings() override { S1Click(nullptr); }

  // ---- Click handlers (the item is the sender) ----
  void NClick(TObject *Sender);             // a block of the block menu (Tag = block)
  void MenuItem142Click(TObject *Sender);   // an order program (Tag = program + 1)
  void WebClick(TObject *Sender);           // a web link (Tag = link - 1)
  void N50Click(TObject *Sender);           // 手机行情
  void ColorClick(TObject *Sender);         // a colour scheme (Tag = theme)
  void ToolButton15Click(TObject *Sender);  // 显示风格: the next scheme, after the last the first
  void ReferZoneClick(TObject *Sender);     // a time zone (Tag = zone)
  void N1Click(TObject *Sender);            // opening 系统
  void MenuItem143Click(TObject *Sender);   // opening 工具
  void MenuItem100Click(TObject *Sender);   // 工具栏: both items, [Parameter] ToolBar
  void MenuItem103Click(TObject *Sender);   // 状态栏: both items, [Parameter] StatusBar
  void N51Click(TObject *Sender);           // 报价网格(&G)
  void N17Click(TObject *Sender);           // 自动保存页面(&A)
  void N11Click(TObject *Sender);           // 联动(&S)

  // ---- View commands (FrameViewCommands.cpp) ----
  void ToolButton1Click(TObject *Sender);   // 后退: Esc to the active view's focused control
  void ToolButton2Click(TObject *Sender);   // 走势图
  void ToolButton3Click(TObject *Sender);   // K线图
  void ToolButton5Click(TObject *Sender);   // 新闻, 即时新闻 (command 44)
  void ToolButton14Click(TObject *Sender);  // 背景资料 (command 46)
  void ToolButton9Click(TObject *Sender);   // 数据刷新
  void ToolButton6Click(TObject *Sender);   // 放大
  void ToolButton7Click(TObject *Sender);   // 缩小
  void ToolButton22Click(TObject *Sender);  // 信息窗口
  void CycleClick(TObject *Sender);         // a period button (Tag = period code)
  void MenuItem119Click(TObject *Sender);   // 变换周期's items (Tag = period code)
  void N14Click(TObject *Sender);           // 报价画面(&P)
  void TICK1Click(TObject *Sender);         // 闪电图(&T)
  void N15Click(TObject *Sender);           // 分时图(&M)
  void N16Click(TObject *Sender);           // K 线图(&K)
  void N40Click(TObject *Sender);           // 不除权, 前复权, 后复权
  void N65Click(TObject *Sender);           // 商品叠加
  void A1Click(TObject *Sender);            // 套利分析
  void R1Click(TObject *Sender);            // 相对坐标, 绝对坐标 (Tag 0, 1)
  void V1Click(TObject *Sender);            // 数值坐标, 百分比坐标, 对数坐标 (Tag 0..2)
  void CtrlR1Click(TObject *Sender);        // 坐标反转: 启用
  void S2Click(TObject *Sender);            // 反转副图(&S)
  void MenuItem127Click(TObject *Sender);   // 指标参数(&P)
  // Opening "分析": 除权状态 and 叠加坐标 after the active chart, "选择指标(&I)" rebuilt from
  // the store.
  void MenuItem117Click(TObject *Sender);
  void G1Click(TObject *Sender);            // opening 坐标反转: the chart's checks
  void MenuItem128Click(TObject *Sender);   // opening 画线工具: the tool box's pressed buttons
  void RefreshIndex(const std::string &name);  // an indicator of "选择指标(&I)" chosen
  void R3Click(TObject *Sender);            // 参考线(&R)
  void N81Click(TObject *Sender);           // 指标管理: the formula manager
  void LineBtnClick(TObject *Sender);       // 画线工具 button: the drawing-tool box
  void LineClick(TObject *Sender);          // a drawing tool (Tag = tool number)
  void Line28Click(TObject *Sender);        // 螺历
  void N44Click(TObject *Sender);           // 上证信息: notes list 0
  void N45Click(TObject *Sender);           // 深证信息: notes list 2
  void N161Click(TObject *Sender);          // 信息地雷
  void MenuItem90Click(TObject *Sender);    // 打印(&P)
  void MenuItem145Click(TObject *Sender);   // 报价栏目(&E)
  void MenuItem144Click(TObject *Sender);   // 板块设置(&B): the block editor
  ILineToolBox *LineToolBox() { return lineToolBox_.get(); }

  // ---- Options, alerts and messages (FrameTools.cpp) ----
  void MenuItem95Click(TObject *Sender);    // 全屏显示: full screen on or off
  void N55Click(TObject *Sender);           // 循环报价: the cycling interval, cycling on or off
  void S1Click(TObject *Sender);            // 预警设置(&S)
  void L1Click(TObject *Sender);            // 预警列表(&L), the 预警设置 button
  void N52Click(TObject *Sender);           // 系统消息(&S)
  void N63Click(TObject *Sender);           // 免责条款(&N)
  void N64Click(TObject *Sender);           // 在线支持(&Q): the messenger
  void MenuItem167Click(TObject *Sender);   // 使用说明(&H): the help site's main page
  void N66Click(TObject *Sender);           // 常见问题(&F): the help site's questions page
  void F1Click(TObject *Sender);            // 意见反馈(&S): a mail to the support address
  void N30Click(TObject *Sender);           // 我的目录(&D): the user folder

  // ---- Small dialogs (FrameDialogs.cpp) ----
  void N72Click(TObject *Sender);           // 关于(&A)
  void N47Click(TObject *Sender);           // 快捷键(&K): the hot-key help, shown or closed
  void N35Click(TObject *Sender);           // 热键定义(&H): the hot-key editor
  void Y1Click(TObject *Sender);            // 周期设置(&Y): the period order
  void N71Click(TObject *Sender);           // 屏幕截图(&B): the capture after 500 ms
  void CaptureTimer(TObject *Sender);
  TForm *HotKeyHelp() { return hotKeyHelp_; }

  // ---- Outside programs (FrameTools.cpp) ----
  void N21Click(TObject *Sender);           // 计算器(&C): calcpad.exe
  void N67Click(TObject *Sender);           // 颜色字体(&T): uiconfig.exe with the frame's window and theme
  void O2Click(TObject *Sender);            // 选项(&O): the defaults of new views
  void N24Click(TObject *Sender);           // 自动升级(&U): update.exe -runbynorv
  void MenuItem170Click(TObject *Sender);   // 用户信息(&U): the user information box

  // ---- Page commands (FramePageCommands.cpp) ----
  void OpenPageClick(TObject *Sender);      // a page of the page menus (Tag = entry + 1, 0 default)
  void OpenPage(int tag);                   // the same for a page number (the keyboard wizard's)
  void ToolButton23Click(bool backwards);   // 页面循环 (Shift held: backwards)
  void N12Click(TObject *Sender);           // 保存页面(&S)
  void N19Click(TObject *Sender);           // 另存页面(&E)
  void N10Click(TObject *Sender);           // 新建页面(&N): a new empty page
  void ToolButton4Click(TObject *Sender);   // 起始页: the start page
  void N53Click(TObject *Sender);           // 页面管理(&M): the page manager
  void N54Click(TObject *Sender);           // 窗口放大/还原: the active view's command strip
  void N58Click(TObject *Sender);           // 横切(&H)
  void N59Click(TObject *Sender);           // 竖切(&V)
  void N57Click(TObject *Sender);           // 关闭窗口
  // True when every view of the page has a kind; else the message, false.
  bool ContentCheck();
  // Before leaving a page without a file: "是否保存当前页面？  "; false when the save the
  // user asked for was refused by the content check, and while a modal loop of the program
  // runs (its caller may be a view of the page).
  bool SaveQuestion();

  // ---- Items the frame and the tests reach ----
  TMenuItem *connectItem = nullptr;    // "连接主站(&C)" / "断开连接(&D)"
  TMenuItem *zoomItem = nullptr;       // "窗口放大      %s" / "窗口还原      %s"
  TMenuItem *blockMenu = nullptr;      // "板块"
  TMenuItem *analysisMenu = nullptr;   // "分析"
  TMenuItem *indicatorMenu = nullptr;  // "选择指标(&I)"
  TMenuItem *overlayMenu = nullptr;    // "叠加坐标(&D)": 相对坐标 (R1), 绝对坐标 (A2)
  TMenuItem *percentItem = nullptr;    // "百分比坐标(&P)"
  TMenuItem *invertMenu = nullptr;     // "坐标反转(&E)": 启用 (CtrlR1), 反转副图 (S2)
  TMenuItem *exRightsMenu = nullptr;   // "除权状态(&W)": 不除权 (N40), 前复权 (N41), 后复权 (N42)
  TMenuItem *lineToolMenu = nullptr;   // "画线工具": the 29 tools (Tag = tool number)
  TMenuItem *periodMenu = nullptr;     // "变换周期(&C)" (item Tags: period codes)
  TMenuItem *webMenu = nullptr;        // the web menu (after 新闻)
  TMenuItem *mobileItem = nullptr;     // "手机行情"
  TMenuItem *tradeMenu = nullptr;      // "交易"
  TMenuItem *schemeMenu = nullptr;     // "显示风格(&S)"
  TMenuItem *zoneMenu = nullptr;       // "时区设定(&Z)"
  TMenuItem *columnsItem = nullptr;    // "报价栏目(&E)"
  TMenuItem *linkItem = nullptr;       // "联动(&S)"
  TMenuItem *pageListMenu = nullptr;   // "导入页面(&I)"
  TMenuItem *cycleItem_ = nullptr;     // "循环报价"

 private:
  TMenuItem *Add(TMenuItem *parent, const char *caption, const char *name = nullptr,
                 void (TFrameMenus::*handler)(TObject *) = nullptr);
  TMenuItem *AddFrame(TMenuItem *parent, const char *caption, const char *name,
                      void (TMFrame::*handler)(TObject *));
  void BuildFixedMenus();
  void BuildBlockMenu();
  // Items of the blocks in use of a kind (of one market, or any with -1); how many.
  int AddBlockItems(TMenuItem *parent, int kind, int market);
  // A submenu of the block menu with the blocks of a kind; left out when there is none.
  void AddBlockSubmenu(const char *caption, int kind);
  void BuildOrderProgramMenu();
  void ApplyScheme(int theme);
  void ToggleBars(FrameMenuFlag flag, const char *key);
  void AddPageItem(const char *caption, int tag, bool checked);
  void OrderProgramMessage(const char *format, const char *name);
  bool OpenWebAddress(const char *address);
  // A page of the help site ([WEB] HelpSite of ..\CFG\SETTING.INI, an http or https host).
  void OpenHelpPage(const char *page);

  // View command steps.
  IView *ActiveView();
  int ActiveKind();
  // The active view when it is a technical chart, else null.
  ITechChartView *ActiveTechChart();
  void RunOnTechChart(ViewMenuCommand command, int arg);
  void ChartMenu(int id);
  void Zoom(bool in);
  void ChartButton(int16_t kind);
  IView *BringUpChart(int16_t kind);
  void TrendChartIn(bool ticks);
  void PressLineButton();
  // With the alarm switch off: "预警功能已禁用。要启用吗?  "; the switch afterwards.
  bool AskAlarmSwitch();
  void PostToActiveViewPage(UINT message);
  void BuildToolButtons();
  void LayoutToolButtons();

  TMFrame &frame_;
  std::unique_ptr<ILineToolBox> lineToolBox_;
  // The tool bar's buttons in their order (the frame's own first), the 14 chart-period
  // buttons (Tag = period code) and the hidden 全屏 button.
  std::vector<TControl *> toolButtons_;
  std::vector<TSpeedButton *> periodButtons_;
  TSpeedButton *fullScreenButton_ = nullptr;
  TForm *hotKeyHelp_ = nullptr;  // Thotkeydlg, owned by the frame
  TTimer *captureTimer_ = nullptr;  // owned by the frame
  // The frame as full-screen mode found it.
  struct {
    int state = 0;  // TWindowState
    int bounds[4] = {};
    LONG_PTR style = 0;
  } fullScreen_;
  // Per flag the items that carry its check (the popup's copy second).
  TMenuItem *flagItems_[kFrameMenuFlags][2] = {};
};

std::unique_ptr<IFrameMenus> MakeFrameMenus(IMainFrame &frame);

// The block menu's caption of a market: its name without a trailing "市场".
std::string MarketMenuCaption(const char *marketName);
// [WEB] "Web%d": the text before the first colon is the caption, the text after it the
// address; false when there is no colon.
bool SplitWebEntry(const std::string &value, std::string *caption, std::string *address);
