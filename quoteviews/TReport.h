// TReport: the quote board, view kind 0x2001. It shows the instruments of one block as the
// rows of an owner-drawn grid (DrawGrid1), one column per field of the column scheme the
// block uses (ColumnSchemes.h), with the blocks the user keeps open as tabs of the strip
// below (at most 64). Quote pushes update a row in place and mark its changed cells for 15
// ticks of the 100 ms timer; the page's notifications show blocks, page, re-sort, ask for
// fast-change values, rename tabs and step the font size.
//
// Register it with the view factory (RegisterReportView) before the first page is made.
// Keyboard, mouse, menus, scroll bars, dragging, printing and sorting of the rows come with
// the second part of the board; until then Resort keeps the block's order.
//
// GUI thread only.
#pragma once

#include <cstdint>

#include "controls/TMsgDrawGrid.h"
#include "forms/TPanel.h"
#include "forms/TScrollBar.h"
#include "forms/TTabSet.h"
#include "forms/TTimer.h"
#include "mainframe/PageHost.h"
#include "pages/TChildView.h"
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
  void UpdateHotKeyCaptions() override {}
  void SaveFirstRow() override;
  void RedrawFastChangeColumn() override;
  IQuoteBoardView *AsQuoteBoard() override { return this; }

  // ---- IQuoteBoardView ----
  int SortField() const override { return static_cast<int>(attributes.sortField); }
  void ResortAfterReconnect() override;
  void RepaintGrid() override;
  void AddVisibleContracts(EArray<STKMS> *list) override;
  void OnBlockDeleted(int block) override;

  // ---- Operations ----
  // The tab strip's change event; LoadTab(index, false) is the same without a sender.
  void TabsChange(TObject *Sender, int NewTab, bool &AllowChange);
  void LoadTab(int index, bool fromStrip);
  // The instrument market | index << 16 becomes the current row, from another tab or from
  // its market's block when the shown block does not hold it.
  void SelectContract(DWORD instrument);
  // Keeps the block's order in this part of the board; a selected-first request selects
  // row 1.
  void Resort(bool userInitiated);
  // The sorted-data reply of the current request (the file of WM_REPORT_DATAFILE).
  virtual void LoadSortReply(const char *path);
  void ApplyColumnScheme();
  // Closes the current tab ("关闭板块"): the tab before it (or the first) is shown.
  void CloseCurrentTab();

  // ---- Handlers ----
  void DrawGrid1DrawCell(TObject *Sender, int ACol, int ARow, const RECT &Rect, TGridDrawState State);
  void DrawGrid1ColumnMoved(TObject *Sender, int FromIndex, int ToIndex);
  void Timer1Timer(TObject *Sender);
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

  // ---- State ----
  ReportRow *rows = nullptr;   // kMaxReportRows, from EMemAlloc
  double *keys = nullptr;      // kMaxReportRows, parallel to the rows
  int rowCount = 0;
  ReportRowIndex rowIndex;     // the first row of each instrument, rebuilt with the rows
  BLOCKINFO *shownBlock = nullptr;
  WORD tabBlocks[kMaxTabs] = {};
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
  void MakeFonts();
  void DeleteFonts();
  void SetTopRowCentred(int gridRow, int savedTop);
  void RequestFastChange();
  void CollectVisible(EArray<STKMS> *list, bool withoutSnapshot);
  void FreeBuffers();
  void ReplaceScrollBarProc();
  void RestoreScrollBarProc();

  int savedSortField_ = 0;
  bool closed_ = false;
};
