// TInteSort: the ranking board, view kind 0x2000. Nine small lists of the instruments of
// one category block, three by three: rise and fall of the day, of the last five minutes,
// the bid-ask ratio from the top and from the bottom, the amplitude, the volume ratio and
// the amount. Each list is an InteSortChild panel (an EWnd child window) that paints its
// ISCI entries through one back bitmap shared by the nine.
//
// The values come from the quote server: a chain of six sorted-data requests of the
// board's block (InteSortStages.h), one after the other, each with its stage as request
// number; the reply (WM_REPORT_DATAFILE, lParam the stage) fills the stage's panels and
// asks for the next stage. A chain starts at the first layout, at a layout that shows more
// than 20 rows, at the frame's periodic sort notice (Notify 8 with 1) and when the board
// switches to another category block (Notify 1). Only the six category blocks of
// categories 1, 2 and 5 of markets 0 and 1 are ranked, and only with the user's right.
//
// Register it with the view factory (RegisterInteSortView) before the first page is made.
//
// GUI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "elib/EArray.h"
#include "elib/EWnd.h"
#include "pages/TChildView.h"
#include "quoteviews/InteSortStages.h"

class TInteSort;
class IMainFrame;

// Registers TInteSort as the view class of VIEW_RANKING.
void RegisterInteSortView();

// What the nine panels share: the board's font and sizes and the back bitmap.
struct InteSortDrawing {
  HFONT font = nullptr;
  int fontHeight = 0;
  int rows = 0;         // rows a panel shows
  int rowHeight = 16;
  int nameWidth = 60;      // the name column: baseNameWidth, or wider for a wider name shown
  int baseNameWidth = 60;  // "上证指数" + 4
  HBITMAP back = nullptr;
  int backWidth = 0;
  int backHeight = 0;
};

// One ranking list.
class InteSortChild : public EWnd {
 public:
  InteSortChild(TInteSort *board, InteSortDrawing *drawing, int index, const char *title);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Paints the panel into the shared back bitmap and copies it to the window.
  void Paint(HDC dc);
  void Repaint();

  TInteSort *board;
  InteSortDrawing *drawing;
  EArray<ISCI> list{20};
  int index;
  char title[20];
  int selected = -1;

 private:
  void OnSize(int width, int height);
  void OnLButtonDown(int y);
};

class TInteSort : public TChildView, public IRankingBoardView {
 public:
  static constexpr const char *kTitles[kRankingPanels] = {
      "今日涨幅排名▲", "5分钟涨幅排名▲", "今日委比排名▲",   "今日跌幅排名▼",   "5分钟跌幅排名▼",
      "今日委比排名▼", "今日振幅排名▲",  "今日量比排名▲", "今日总金额排名▲"};

  TInteSort(TMultiViewMain *page, TreeNode *node, ViewHistory *history, MVCDATA_12 *data,
            const VIEW_ATTR_12 *attributes);
  ~TInteSort() override;

  // ---- View operations ----
  // Code 8 with 1: rank again; code 1 with another category block: switch to it and rank.
  void Notify(int code, const STKPTR &stk, DWORD param, LPARAM extra) override;
  void OnFirstShow() override;
  void ApplyColors() override;
  IRankingBoardView *AsRankingBoard() override { return this; }
  // The entries of the lists follow their contracts into the new name table; an entry
  // whose contract left it leaves its list (the selection stays on its entry, or on none
  // when that one left). The lists are ranked again at the next ranking.
  bool FollowNameTable(const TMarketData &market) override;

  // ---- IRankingBoardView ----
  // The instrument of the active list's selected entry (背景资料); false when none is.
  bool CurrentRowInstrument(STKPTR *out) const override;

  // ---- IViewCommands ----
  // The board holds no instrument list, prints nothing (系统 → 打印 leaves it alone), takes
  // no user block and carries out none of the frame's chart or board menu commands.
  DWORD ListHandle() const override { return 0; }
  int32_t ListPosition() const override { return 0; }
  void Print() override {}
  void AddToUserBlock(int /*block*/) override {}
  void RunMenuCommand(ViewMenuCommand /*command*/, int /*arg*/) override {}

  // ---- Operations ----
  // The first stage of a chain, when there is a request link, the block is one of the six
  // and the user holds its market's right.
  void RequestRankings();
  // True for the six category blocks the server ranks (categories 1, 2 and 5 of markets 0
  // and 1, numbered m + 1, m + 2, m + 5, m + c0 + 1, m + c0 + 2, m + c0 + 5).
  static bool IsRankedBlock(int block, int *market, int *category);
  // The reply of one stage (the file at path); nothing when it cannot be read.
  void HandleStage(int stage, const char *path);
  // The block's members into the instrument array (none for a missing block).
  void TakeBlockMembers();
  // The block the board ranks: entry 0 of its attributes' item list (the attributes'
  // block field is the instrument's, as in every view).
  int RankedBlock() const;
  void SetRankedBlock(int block);
  // Moves between the panels and their rows (VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT), or opens
  // the chart of the selected entry (VK_RETURN); true when the key was one of them.
  bool HandleKey(WORD key);
  // The chart of the active panel's selected entry (Enter).
  void OpenChart();

  // ---- Handlers ----
  void FormResize(TObject *Sender);
  void FormClose(TObject *Sender, TCloseAction &Action);
  // "联动(&S)": toggles the linked flag.
  void NISS1Click(TObject *Sender);
  void PopupMenu1Popup(TObject *Sender);
  // A panel was pressed: the board becomes active and the panel's row `row` selected.
  void PanelPressed(InteSortChild *panel, int row);

  InteSortChild *panels[kRankingPanels] = {};
  STKPTR *instruments = nullptr;  // kRankingMaxMembers
  double *values = nullptr;       // kRankingMaxMembers
  int instrumentCount = 0;
  int activePanel = 0;
  VIEW_ATTR_12 chartAttributes;   // the record posted to the frame to open a chart
  InteSortDrawing drawing;
  bool laidOut = false;
  TPopupMenu *BoardMenu = nullptr;
  TMenuItem *NISS1 = nullptr;

 protected:
  void WndProc(TMessage &message) override;
  void PaintWindow(HDC dc) override;
  void KeyDown(WORD &key, TShiftState shift) override;

 private:
  IMainFrame *Frame() const;
  // Deletes the panels, the arrays, the font and the back bitmap (closing, destruction).
  void FreeResources();
  void FillPanel(int panel, int places);
  // The name column as wide as the widest name shown (at least "上证指数" + 4); true when it
  // changed.
  bool FitNameColumn();
  void SelectIn(int panel, int row);
  void MoveTo(int panel, int row);
  bool created_ = false;
  bool closed_ = false;
};
