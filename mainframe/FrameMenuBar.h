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

#include <memory>
#include <string>

#include "mainframe/FrameMenus.h"
#include "mainframe/MainFrame.h"

class TMFrame;
class TMenuItem;
class TObject;

class TFrameMenus : public IFrameMenus {
 public:
  static constexpr int kMaxBlockTabs = 64;
  static constexpr int kOrderPrograms = 4;

  // Builds the fixed menus on the frame's MainMenu1, PopupMenu1 and PopupMenu2.
  explicit TFrameMenus(TMFrame &frame);
  ~TFrameMenus() override = default;

  // ---- IFrameMenus ----
  void UpdateMenuHotKeys() override {}
  void BuildDataMenus() override;
  void BuildSchemeAndZoneMenus() override;
  void BuildWebMenu() override;
  void RebuildUserBlockMenu() override;
  bool Checked(FrameMenuFlag flag) const override;
  void SetChecked(FrameMenuFlag flag, bool checked) override;
  void ShowToolGroup(bool visible, int group) override;
  // n: -1 the page of LASTPAGE.DAT, -2 none checked, 0 the default page, k table entry k - 1.
  void RebuildPageMenu(int checked) override;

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

  // ---- Outside programs (FrameTools.cpp) ----
  void N21Click(TObject *Sender);           // 计算器(&C): calcpad.exe
  void N67Click(TObject *Sender);           // 颜色字体(&T): uiconfig.exe with the frame's window and theme
  void N24Click(TObject *Sender);           // 自动升级(&U): update.exe -runbynorv
  void MenuItem170Click(TObject *Sender);   // 用户信息(&U): the user information box

  // ---- Page commands (FramePageCommands.cpp) ----
  void OpenPageClick(TObject *Sender);      // a page of the page menus (Tag = entry + 1, 0 default)
  void OpenPage(int tag);                   // the same for a page number (the keyboard wizard's)
  void ToolButton23Click(bool backwards);   // 页面循环 (Shift held: backwards)
  void N12Click(TObject *Sender);           // 保存页面(&S)
  void N19Click(TObject *Sender);           // 另存页面(&E)
  // True when every view of the page has a kind; else the message, false.
  bool ContentCheck();
  // Before leaving a page without a file: "是否保存当前页面？  "; false when the save the
  // user asked for was refused by the content check.
  bool SaveQuestion();

  // ---- Items the frame and the tests reach ----
  TMenuItem *connectItem = nullptr;    // "连接主站(&C)" / "断开连接(&D)"
  TMenuItem *zoomItem = nullptr;       // "窗口放大      %s" / "窗口还原      %s"
  TMenuItem *blockMenu = nullptr;      // "板块"
  TMenuItem *analysisMenu = nullptr;   // "分析"
  TMenuItem *webMenu = nullptr;        // the web menu (after 新闻)
  TMenuItem *mobileItem = nullptr;     // "手机行情"
  TMenuItem *tradeMenu = nullptr;      // "交易"
  TMenuItem *schemeMenu = nullptr;     // "显示风格(&S)"
  TMenuItem *zoneMenu = nullptr;       // "时区设定(&Z)"
  TMenuItem *columnsItem = nullptr;    // "报价栏目(&E)"
  TMenuItem *linkItem = nullptr;       // "联动(&S)"
  TMenuItem *pageListMenu = nullptr;   // "导入页面(&I)"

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

  TMFrame &frame_;
  // Per flag the items that carry its check (the popup's copy second).
  TMenuItem *flagItems_[kFrameMenuFlags][2] = {};
};

std::unique_ptr<IFrameMenus> MakeFrameMenus(IMainFrame &frame);

// The block menu's caption of a market: its name without a trailing "市场".
std::string MarketMenuCaption(const char *marketName);
// [WEB] "Web%d": the text before the first colon is the caption, the text after it the
// address; false when there is no colon.
bool SplitWebEntry(const std::string &value, std::string *caption, std::string *address);
