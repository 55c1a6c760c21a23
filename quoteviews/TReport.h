// TReport: the quote board, view kind 0x2001. It shows the instruments of one block as the
// rows of an owner-drawn grid (DrawGrid1), one column per field of the column scheme the
// block uses (ColumnSchemes.h), with the blocks the user keeps open as tabs of the strip
// below (at most 64). Quote pushes update a row in place and mark its changed cells for 15
// ticks of the 100 ms timer; the page's notifications show blocks, page, re-sort, ask for
// fast-change values, rename tabs and step the font size.
//
// Register it with the view factory (RegisterReportView) before the first page is made.
// Sorting: ReportSort.h and Resort / LoadSortReply below.
//
// GUI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "controls/TMsgDrawGrid.h"
#include "datacore/HeldInstrument.h"
#include "forms/Dialogs.h"
#include "forms/Menus.h"
#include "forms/TPanel.h"
#include "forms/TScrollBar.h"
#include "forms/TTabSet.h"
#include "forms/TTimer.h"
#include "frame/PageHost.h"
#include "frame/ViewCommands.h"
#include "platform/Ole.h"
#include "platform/Surface.h"
#include "pages/TChildView.h"
#include "quoteviews/BlockDialogActions.h"
#include "quoteviews/ReportCells.h"
#include "quoteviews/ReportRows.h"

class IMainFrame;
struct FrameServices;

// Registers TReport as the view class of VIEW_REPORT.
void RegisterReportView();
// What the board gives the frame: the view class registered and the column schemes saved
// when the frame closes. The program entry calls it with the services it installs:
//   FrameServices services = GetFrameServices();
//   AddPageServices(services);
//   AddReportServices(services);
//   SetFrameServices(services);
void AddReportServices(FrameServices &services);

// The scrolling flag shared by all boards: set while a vertical scroll of a board is in
// progress (its end posts WM_FRAME_RESUBSCRIBE once).
extern BYTE ReportScrolling;

// Where the board's picture (w x h) goes on a page: inside margins of a twentieth of the
// page on each side, scaled (single precision) to fit and centred, turned a quarter when
// the page and the picture differ in orientation (a square one never turns).
struct ReportPrintPlacement {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool turned = false;
};
ReportPrintPlacement PlaceReportPrint(int pageWidth, int pageHeight, int w, int h);
// Whether a pixel of the board's picture prints white: it has the most common colour of
// the pixels around it (a fill), not a text or line drawn on one.
bool IsBoardPrintFill(const platform::Surface &picture, int x, int y);

// The wheel choice of the options dialog ("滚动一行" 0, "滚动一页" 1, "滚动至下一品种" 2)
// from the board's property bits 0x80 and 0x100, and the bits after a choice.
int ReportWheelChoice(int32_t options);
int32_t WithReportWheelChoice(int32_t options, int choice);

class TReport : public TChildView, public IQuoteBoardView {
 public:
  static constexpr int kMaxTabs = 64;
  static constexpr int kMaxVisibleContracts = 256;
  static constexpr const char *kTooManyTabsText =
      "最多只能同时显示 64 个板块。要添加板块，请先移除一些不使用的板块。  ";

  TReport(TMultiViewMain *page, TreeNode *node, ViewHistory *history, MVCDATA_12 *data,
          const VIEW_ATTR_12 *attributes);
  ~TReport() override;

  // ---- View operations ----
  void Notify(int code, const STKPTR &stk, DWORD param, LPARAM extra) override;
  void OnFirstShow() override;
  void ApplyColors() override;
  void CollectSubscriptions(EArray<STKMS> *list) override;
  // The menu captions with the current keys of commands 44, 63, 64, 65 and 81.
  void UpdateHotKeyCaptions() override;
  // Prints the board's picture, black on white, on one page (after the print dialog).
  void Print() override;
  void SaveFirstRow() override;
  void RedrawFastChangeColumn() override;
  // The rows follow their contracts into the new name table in their order; a row whose
  // contract left it goes, and the current row stays on its contract. The board takes its
  // rows from the block store again once the frame has made the store again.
  bool FollowNameTable(const TMarketData &market) override;
  IQuoteBoardView *AsQuoteBoard() override { return this; }

  // ---- IQuoteBoardView ----
  int SortField() const override { return static_cast<int>(attributes.sortField); }
  void ResortAfterReconnect() override;
  void RepaintGrid() override;
  void SetGridLines(bool on) override;
  void AddVisibleContracts(EArray<STKMS> *list) override;
  void OnBlockDeleted(int block) override;

  // The rows, the grid and the tabs the frame's commands reach.
  int RowCount() const override { return rowCount; }
  STKPTR RowInstrument(int row) const override;  // row 0 = the first row
  int CurrentRow() const override { return DrawGrid1->Row(); }
  HWND GridWindow() override { return DrawGrid1->Handle(); }
  void AddBlockTab() override { N1Click(nullptr); }
  void CloseBlockTab() override { N3Click(nullptr); }
  int TabCount() const override { return tabCount; }
  int TabBlock(int tab) const override { return tab >= 0 && tab < tabCount ? tabBlocks[tab] : -1; }
  // The tab shown and its block loaded.
  void SelectTab(int tab) override;
  // A tab with this text appended (when there is room), shown and loaded.
  void AppendTab(int block, const char *text) override;
  void DropLastTab() override;

  // ---- IViewCommands (the frame's commands on the board) ----
  // No list of its own: the frame makes one of its rows.
  DWORD ListHandle() const override { return 0; }
  int32_t ListPosition() const override { return 0; }
  void AddToUserBlock(int block) override { AddCurrentToBlock(block); }
  // 工具 → 报价栏目: the column dialog (N10Click); the other commands are the charts'.
  void RunMenuCommand(ViewMenuCommand command, int) override {
    if (command == ViewMenuCommand::Columns) N10Click(nullptr);
  }

  // ---- Operations ----
  // The tab strip's change event; LoadTab(index, false) is the same without a sender.
  void TabsChange(TObject *Sender, int NewTab, bool &AllowChange);
  // With storeRemade (the block store was made again for a new name table, which the
  // trader did not ask for) a load as from the strip leaves the order entry, the focus and
  // the board's active control as they are.
  void LoadTab(int index, bool fromStrip, bool storeRemade = false);
  // The instrument market | index << 16 becomes the current row, from another tab or from
  // its market's block when the shown block does not hold it.
  void SelectContract(DWORD instrument);
  // Sorts the rows by the sort field: positions (0) and codes (1, 9) here, fields 22, 23
  // and 30..33 not at all, every other field by the quote server (the reply comes with
  // WM_REPORT_DATAFILE). Callers that start a new sort raise requestNo first.
  void Resort(bool userInitiated);
  // The sorted-data reply of the current request (the file of WM_REPORT_DATAFILE).
  virtual void LoadSortReply(const char *path);
  void ApplyColumnScheme();
  // Closes the current tab ("关闭板块"): the tab before it (or the first) is shown.
  void CloseCurrentTab();

  // Appends the current instrument to block N (a user block below 7,168 members, not yet a
  // member) and saves the user blocks; the views are told (Notify 10) whenever the block
  // exists and there is a current row.
  void AddCurrentToBlock(int block);
  // A dropped instrument (hand-off number, drop point in screen coordinates): moved within
  // or inserted into the shown user block at the drop row. 0 when taken, -1 otherwise.
  int AddDroppedContract(unsigned number, int x, int y);

  // ---- Context menu ----
  void PopupMenu1Popup(TObject *Sender);
  void N1Click(TObject *Sender);   // 添加板块
  void N3Click(TObject *Sender);   // 关闭板块
  void N12Click(TObject *Sender);  // 板块设置: the frame's command
  // A user block of 加入自选's sub-menu: the menu's instrument appended to it.
  void AddToUserBlock(TObject *Sender);
  // 加入自选: while no user block fills its sub-menu, the block chooser for the current row
  // (as Alt+Z, which calls it with no sender).
  //
  // The menu's commands act on the row the menu was opened on (with no sender, from the
  // keys: the current row): its instrument and the sub-menu's blocks are taken when the
  // menu opens and found again by market and code and by block name when a command runs,
  // as a new name table during the menu's loop may move rows and renumber blocks.
  void A1Click(TObject *Sender);
  void N8Click(TObject *Sender);   // 加入预警
  void N9Click(TObject *Sender);   // 删除 (user blocks)
  void H1Click(TObject *Sender);   // 隐藏 (system blocks)
  void W1Click(TObject *Sender);   // 取消隐藏 (system blocks)
  void N10Click(TObject *Sender);  // 编辑栏目
  void NSyncClick(TObject *Sender);
  void N11Click(TObject *Sender);  // 打印
  void O1Click(TObject *Sender);   // 属性: the wheel choice
  void T1Click(TObject *Sender);
  void M1Click(TObject *Sender);
  void KK1Click(TObject *Sender);
  void N6Click(TObject *Sender);

  // ---- Handlers ----
  // With the left button held after a press on a data row: drags the current instrument.
  void DrawGrid1MouseMove(TObject *Sender, TShiftState Shift, int X, int Y);
  void DrawGrid1DrawCell(TObject *Sender, int ACol, int ARow, const RECT &Rect, TGridDrawState State);
  void DrawGrid1ColumnMoved(TObject *Sender, int FromIndex, int ToIndex);
  // On the title row: sort by the column's field (twice: the other direction); on a data
  // row: Ctrl and Enter posted to the grid (the chart, as Enter).
  void DrawGrid1DblClick(TObject *Sender);
  // Enter (the chart of the current row, or the tab browsed to), Esc (back), Left/Right
  // (browse the tabs), End (load the tab browsed to), Delete.
  void DrawGrid1KeyDown(TObject *Sender, WORD &Key, TShiftState Shift);
  // Page Up/Down and Up/Down move the current row (wrapping); the scrolling flag is set
  // until the key-up, which asks the frame to subscribe again.
  void DrawGrid1KeyDown2(TObject *Sender, WPARAM key, bool *handled);
  void DrawGrid1KeyUp2(TObject *Sender, WPARAM key, bool *handled);
  // Presses: the grid's tag is 1 after a press on a data row, 0 on the title row, -1
  // elsewhere. A press on a data row makes it current.
  void DrawGrid1LButtonDown(TObject *Sender, int x, int y, bool *handled);
  void DrawGrid1LButtonUp(TObject *Sender, int x, int y, bool *handled);
  void DrawGrid1RButtonDown(TObject *Sender, int x, int y, bool *handled);
  // Grid row gridRow becomes current without repainting the whole grid (only the two rows
  // when the top row stays); the order entry follows when the board is active.
  void MoveCurrentRow(int gridRow, int top);
  void Timer1Timer(TObject *Sender);
  // The grid scrolled: both bars set, the subscription rebuilt unless a key scrolls.
  void DrawGrid1TopLeftChanged(TObject *Sender);
  // Refits the rows (top row moved up to fill the height), then the columns.
  void FormResize(TObject *Sender);
  // The pixel scroll bars: ScrollBar2 the rows, ScrollBar1 the columns.
  void ScrollBar1Scroll(TObject *Sender, TScrollCode ScrollCode, int &ScrollPos);
  void ScrollBar2Scroll(TObject *Sender, TScrollCode ScrollCode, int &ScrollPos);
  // The bars set from the grid (shown only when the rows or the columns do not all fit).
  void SetVerticalBar();
  void SetHorizontalBar();
  // The refits after a resize: the top row or the left column moved back while the rows or
  // the hidden columns fit, then the bar set.
  void FitVerticalBar();
  void FitHorizontalBar();
  // Both refits: after a resize, a font step and a colour scheme.
  void RefitScrollBars();
  void FormClose(TObject *Sender, TCloseAction &Action);

  // Paints one grid row directly (fixed and shown columns); with onlyVisible nothing for a
  // row outside the visible range.
  void RedrawRow(int gridRow, bool onlyVisible);
  // The field of a grid column (-1 past the columns).
  int ColumnField(int column) const;
  // The painter's view of the board.
  ReportPaintState PaintState() const;
  // The rows a page shows: the visible ones and the partly visible one below.
  int VisibleRows();

  // ---- Controls ----
  TMsgDrawGrid *DrawGrid1 = nullptr;
  TPanel *ToolPanel = nullptr;
  TTabSet *Tabs = nullptr;
  TPanel *Panel1 = nullptr;
  TScrollBar *ScrollBar1 = nullptr;
  TPanel *Panel2 = nullptr;
  TScrollBar *ScrollBar2 = nullptr;
  TTimer *Timer1 = nullptr;
  TPopupMenu *PopupMenu1 = nullptr;
  TMenuItem *P1 = nullptr, *T1 = nullptr, *M1 = nullptr, *KK1 = nullptr, *N6 = nullptr;
  TMenuItem *N1 = nullptr, *N3 = nullptr, *N12 = nullptr, *A1 = nullptr, *N8 = nullptr, *N9 = nullptr;
  TMenuItem *H1 = nullptr, *W1 = nullptr, *N10 = nullptr, *NSync = nullptr, *N11 = nullptr, *O1 = nullptr;
  TPrintDialog *PrintDialog1 = nullptr;

  // ---- State ----
  ReportRow *rows = nullptr;   // kMaxReportRows, from EMemAlloc
  double *keys = nullptr;      // kMaxReportRows, parallel to the rows
  int rowCount = 0;
  ReportRowIndex rowIndex;     // the first row of each instrument, rebuilt with the rows
  BLOCKINFO *shownBlock = nullptr;
  WORD tabBlocks[kMaxTabs] = {};
  // Each tab's block by name and kind as well: a block store made again (a new name table)
  // numbers the blocks afresh, and the tabs find theirs by these.
  HeldBlock tabHeld[kMaxTabs];
  int tabCount = 0;
  int currentTab = -1;
  WORD tick = 0;
  BYTE descending = 1;
  BYTE selectFirst = 0;
  int32_t requestNo = 0;
  bool gridLines = false;
  bool invertDisplay = false;
  ReportFonts fonts;

 protected:
  void WndProc(TMessage &message) override;

 private:
  IMainFrame *Frame() const;
  void PostResubscribe();
  bool OtherViewZoomed();
  bool IsActiveBoard() const { return isActiveView != 0; }
  void SetOrderContract(const STKPTR &stk);
  // The tab caption of a block: its name without a trailing "市场".
  static void TabCaption(const BLOCKINFO *block, char *out, size_t outSize);
  // After the block store was made again: every tab's block found again by its name (tabs
  // whose block is gone are dropped), the shown block's descriptor with it. True when it
  // was made again since the tabs were last numbered.
  bool FollowBlockStore();
  // With no tab left: the first block of [PARAMETER] SysBlocks, else block 0, as the only
  // tab; with neither an empty board.
  void ShowFallbackBlock();
  // The grid focused, unless a modal loop runs: its window keeps the keys (a sort reply or
  // a block deleted in the block dialog arrives while one is open).
  void FocusGrid();
  // The board's tab list into the attributes (count and the 64 entries).
  void SyncAttributeTabs();
  int FindTab(int block) const;
  // Appends a tab (no check of the count); its index.
  int AppendTab(int block);
  void RemoveTab(int index);
  // Selects a tab on the strip without its change event.
  void SelectTabQuietly(int index);
  // The instrument's row made current (grid row index + 1); old and new rows redrawn.
  void MakeRowCurrent(int index);
  bool BlockHolds(int block, const STKPTR &stk) const;
  void ApplyHiddenCodes();
  // The shown block's members become the rows (change marks cleared).
  void TakeBlockRows();
  void MakeFonts();
  void DeleteFonts();
  void SetTopRowCentred(int gridRow, int savedTop);
  // After a sort: row 1 with the select-first flag (cleared when clearSelectFirst), else
  // the current instrument's row centred (the saved top row kept when useSavedTop and it
  // fits), else row 1.
  void PlaceAfterSort(bool useSavedTop, bool clearSelectFirst);
  // The current row's instrument becomes current; the order entry is told "none" when
  // this board is active and tellOrderEntry is set.
  void TakeCurrentAfterSort(bool tellOrderEntry);
  void RequestFastChange();
  void CollectVisible(EArray<STKMS> *list, bool withoutSnapshot);
  void FreeBuffers();
  void ReplaceScrollBarProc();
  void RestoreScrollBarProc();

  // The chart of the current row (Enter): the program-wide attribute record posted to the
  // frame with the rows as instrument list.
  void OpenChart();
  // The strip back on the current tab (after browsing with Left/Right).
  void EndTabBrowsing();
  // Page keys move by varieties: option 0x100, a futures market's block, sorted by
  // position, name or code, with a current row.
  bool VarietyPaging() const;
  bool Browsing() const { return Tabs->TabIndex() != currentTab; }

  void BuildPopupMenu();
  // Widths of the fixed columns, and of the scrolling columns from `from` to the last.
  int FixedColumnsWidth() const;
  int ColumnsWidth(int from) const;
  // The leftmost left column that still shows the last column whole.
  int LastLeftColumn(int area) const;
  // The frame's menu item of that name (null without one).
  TMenuItem *FrameMenuItem(const char *name) const;
  // The current data row's index (0-based), -1 without one.
  int CurrentIndex() const;
  // The instrument a row command acts on: from the context menu (a sender) the menu's
  // instrument found again (false after kContractGoneFormat when its contract left the
  // name table, or without one); from the keys (no sender) the current row's.
  bool CommandInstrument(TObject *Sender, STKPTR *stk);
  // The row a row command acts on: the row of CommandInstrument, -1 when the rows no
  // longer hold it.
  int CommandRow(TObject *Sender);
  // Appends the instrument to block N (not yet a member, fewer than 7,168 members) and
  // saves the user blocks; the views are told (Notify 10).
  void AddInstrumentToBlock(int block, const STKPTR &stk);
  // After a change of the shown user block's members: positions renumbered, change marks
  // cleared, the user blocks saved, select-first cleared and every view told (Notify 10).
  void UserBlockChanged();
  void PostToPage(UINT message);

  IDropTarget *dropTarget_ = nullptr;
  int savedSortField_ = 0;
  bool closed_ = false;
  // Taken when the context menu opens: the current row's instrument and the user blocks
  // of 加入自选's sub-menu (an item's tag is its block's number then).
  HeldInstrument menuInstrument_;
  std::vector<HeldBlock> menuBlocks_;
  // TBlockGroup::loadCount the tab numbers belong to.
  unsigned tabsLoadCount_ = 0;
  // The block store was made again since the shown block was last loaded.
  bool shownRemade_ = false;
  // While the board tells the views of a change it has made to its shown block (and has
  // shown already): its own notice does not load the block again.
  bool tellingOwnBlockChange_ = false;
};
