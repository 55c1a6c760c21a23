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
  // Sorts the rows by the sort field: positions (0) and codes (1, 9) here, fields 22, 23
  // and 30..33 not at all, every other field by the quote server (the reply comes with
  // WM_REPORT_DATAFILE). Callers that start a new sort raise requestNo first.
  void Resort(bool userInitiated);
  // The sorted-data reply of the current request (the file of WM_REPORT_DATAFILE).
  virtual void LoadSortReply(const char *path);
  void ApplyColumnScheme();
  // Closes the current tab ("关闭板块"): the tab before it (or the first) is shown.
  void CloseCurrentTab();

  // ---- Handlers ----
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

  int savedSortField_ = 0;
  bool closed_ = false;
};
