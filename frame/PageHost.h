// What the main frame needs of the page of split views (TMultiViewMain) and of its views
// (TMultiViewChild). The page implements IPageHost, every view IView and the frame's
// commands (IViewCommands, frame/ViewCommands.h); a view of one of the kinds below also
// answers its facet (AsQuoteBoard ...), which holds what only that kind has; the others
// give null. The frame never includes a view's header: it reaches views only through these
// interfaces and through window messages.
//
// The page host is made by the page-host factory of FrameServices (frame, mode, path) when
// the frame is first shown and deleted by the frame at closing, after WM_CLOSE was sent to
// its window (the page saves itself then when page auto-save is on).
//
// GUI thread only.
#pragma once

#include <cstdint>

#include "datacore/StockTypes.h"
#include "elib/EArray.h"
#include "frame/ViewRecords.h"
#include "platform/WinTypes.h"

class IViewCommands;
class IQuoteBoardView;
class IRankingBoardView;
class INewsView;
class IChartView;
class ITechChartView;
class INotesView;
class IF10View;

class IView {
 public:
  virtual ~IView() = default;
  // VIEW_* of frame/ViewRecords.h (VIEW_EMPTY for a view still to be chosen).
  virtual int16_t Kind() const = 0;
  // True once the view has been shown (WM_VIEW_FIRSTSHOW came).
  virtual bool ShownOnce() const = 0;
  // The view's window (CM_ACTIVATE, CM_DEACTIVATE, WM_NCMOUSEMOVE and 2125/2126 go there).
  virtual HWND Window() = 0;
  // The instrument it shows (the empty handle for none) and its block number.
  virtual STKPTR Instrument() const = 0;
  virtual DWORD BlockNumber() const = 0;
  // Linked trend and technical charts follow each other's instrument (2550).
  virtual bool IsLinked() const = 0;
  virtual void SetLinked(bool /*on*/) {}
  // The view operation Notify (codes of FrameMessages.h). extra is pointer-sized: the
  // change mask of a quote push; for code 1 (show this instrument) a VIEW_ATTR_12 * whose
  // instrument list the view may take, or 0.
  virtual void Notify(int code, const STKPTR &stk, DWORD param, LPARAM extra) = 0;
  // Reloads what it shows (charts: their series).
  virtual void Reload() = 0;
  // Its view data (the state a page save keeps), or null.
  virtual MVCDATA_12 *ViewData() { return nullptr; }
  // The view operation OnFirstShow: a chart subscribes and lays itself out from its
  // attributes (run again when the trading times change). The default does nothing.
  virtual void OnFirstShow() {}
  // Appends its instruments to the push list (the caller applies rights, repeats and caps).
  virtual void CollectSubscriptions(EArray<STKMS> *list) = 0;
  // Takes the colours of the colour table again.
  virtual void ApplyColors() = 0;

  // The frame's commands on the view (every view kind of a page answers them).
  virtual IViewCommands *Commands() = 0;

  virtual IQuoteBoardView *AsQuoteBoard() { return nullptr; }      // VIEW_REPORT
  virtual IRankingBoardView *AsRankingBoard() { return nullptr; }  // VIEW_RANKING
  virtual INewsView *AsNewsView() { return nullptr; }              // VIEW_NEWS
  virtual IChartView *AsChart() { return nullptr; }                // VIEW_TREND, VIEW_TECH
  virtual ITechChartView *AsTechChart() { return nullptr; }        // VIEW_TECH
  virtual INotesView *AsNotesView() { return nullptr; }        // VIEW_NOTES
  virtual IF10View *AsF10View() { return nullptr; }            // VIEW_F10
};

// The quote board (TReport).
class IQuoteBoardView {
 public:
  // The field it is sorted by.
  virtual int SortField() const = 0;
  // Request number + 1 and TReport::Resort as if the user asked (after a reconnect).
  virtual void ResortAfterReconnect() = 0;
  // Repaints its grid.
  virtual void RepaintGrid() = 0;
  // Takes the frame's grid-line setting: every cell gets a one-pixel line along its bottom
  // and right edges while on; the grid is repainted.
  virtual void SetGridLines(bool on) = 0;
  // Appends the instruments of its visible rows to the snapshot list (the caller applies
  // rights, repeats and caps).
  virtual void AddVisibleContracts(EArray<STKMS> *list) = 0;
  // TReport::OnBlockDeleted.
  virtual void OnBlockDeleted(int block) = 0;
  // Its rows in order (row 0 the first; the empty handle past the last) and its grid's
  // current row (1 = the first row): the instrument list the frame's commands hand on.
  virtual int RowCount() const = 0;
  virtual STKPTR RowInstrument(int row) const = 0;
  virtual int CurrentRow() const = 0;
  // The window of its grid control (the mouse wheel's keys go there).
  virtual HWND GridWindow() = 0;
  // TReport::N1Click (add a tab) and TReport::N3Click (close the tab).
  virtual void AddBlockTab() = 0;
  virtual void CloseBlockTab() = 0;
  // The tabs (block numbers) shown, selecting one, appending one with its text (shown and
  // selected) and dropping the last.
  virtual int TabCount() const = 0;
  virtual int TabBlock(int tab) const = 0;
  virtual void SelectTab(int tab) = 0;
  virtual void AppendTab(int block, const char *text) = 0;
  virtual void DropLastTab() = 0;

 protected:
  ~IQuoteBoardView() = default;
};

// The ranking board (TInteSort).
class IRankingBoardView {
 public:
  // The instrument of the selected row of its active list; false when that list has no
  // selected entry.
  virtual bool CurrentRowInstrument(STKPTR *out) const = 0;

 protected:
  ~IRankingBoardView() = default;
};

// The news view (TMsgForm).
class INewsView {
 public:
  // The news type it shows (0: every type).
  virtual int NewsType() const = 0;
  virtual void RefreshNewsList() = 0;
  // A line at the top of its headline list carrying the news id as its item data.
  virtual void AddHeadline(const char *line, DWORD newsId) = 0;
  // While its text is visible: the file name it shows ("%08u.txt"); null otherwise.
  virtual const char *ShownNewsFile() const = 0;
  virtual void ShowNewsText() = 0;
  // Back to the headline list from a shown text (TMsgForm::N8Click).
  virtual void NewsBack() = 0;

 protected:
  ~INewsView() = default;
};

// The trend chart (TRendForm) and the technical chart (TTechForm).
class IChartView {
 public:
  // Trend chart: in tick mode; ToggleTickMode switches it (TRendForm::N16Click).
  virtual bool TickMode() const = 0;
  virtual void ToggleTickMode() = 0;
  // Repaints its information box.
  virtual void RepaintInfoBox() = 0;
  // Technical chart: TTechForm::SetZoomLevel and TTechForm::ReloadAll.
  virtual void SetZoomLevel(int level) = 0;
  virtual void ReloadAll() = 0;
  // The chart view's ViewCommand (28, 29 成交明细, 30, 31 价量分布; the technical chart
  // also 77..80 指标上翻/下翻).
  virtual void ViewCommand(int id) = 0;
  // Browsing its tick list (the mouse wheel scrolls the list then).
  virtual bool TickListBrowsing() const = 0;

 protected:
  ~IChartView() = default;
};

// What the frame's commands reach of the technical chart (TTechForm) alone.
class ITechChartView {
 public:
  // ChangePeriod (the frame's period items, tool buttons and keys, a code 1..14 as their
  // Tag; 3 and 12 ask for the number of minutes or days).
  virtual void ChangePeriod(int code) = 0;
  // SetPaneIndicator (name, 1).
  virtual void SetPaneIndicator(const char *formula) = 0;
  // Its ex-rights mode (0 不除权, 1 前复权, 2 后复权) and its ex-rights handler
  // (TTechForm::N25Click) given its own item of that mode.
  virtual int ExRightsMode() const = 0;
  virtual void SetExRights(int mode) = 0;
  // Its first overlaid instrument (false: none), whether that has a formula object of its
  // own and its mode byte (non-zero: relative axis).
  virtual bool FirstOverlay(bool *hasFormula, int *mode) const = 0;
  // The check of its own axis-inversion item ("启用") and the program-wide sub-chart
  // inversion ("反转副图").
  virtual bool AxisInverted() const = 0;
  virtual bool SubChartInverted() const = 0;
  // Its own menu handlers of commands 67 商品叠加, 68 套利分析, 69 画线工具, 72 指标管理,
  // 73 坐标反转, each given the chart's own item.
  virtual void ChartMenuCommand(int id) = 0;

 protected:
  ~ITechChartView() = default;
};

// The notes view (TZQNote).
class INotesView {
 public:
  virtual int ListNumber() const = 0;
  virtual void LoadNoteList() = 0;

 protected:
  ~INotesView() = default;
};

// The F10 text view (TTextForm).
class IF10View {
 public:
  // TTextForm::LoadSection.
  virtual void LoadSection(int flag) = 0;

 protected:
  ~IF10View() = default;
};

class IPageHost {
 public:
  // Deletes the page, its split tree and its views.
  virtual ~IPageHost() = default;
  virtual HWND Window() = 0;
  // The view array, first to last (the frame walks it from the last element).
  virtual int ViewCount() = 0;
  virtual IView *ViewAt(int index) = 0;
  // The active and the zoomed view, or null.
  virtual IView *ActiveView() = 0;
  virtual IView *ZoomedView() = 0;
  // The view whose view id is viewId, or null.
  virtual IView *FindView(DWORD viewId) = 0;
  // The page's file ("Default", or "" before one is known, for the built-in default page).
  virtual const char *PagePath() = 0;
  // Replaces the page's tree by another page (mode 1 a new empty page, 2 the built-in
  // default page, other: the page file at path); the current page is saved silently first
  // when page auto-save is on. Nothing while a modal loop of the program runs.
  virtual void SwitchPage(const char *path, int mode) = 0;
  // Saves the page (kind 1: under a name the user chooses). True when it was saved; false
  // when the user cancelled the name or the file could not be written.
  virtual bool SavePage(int kind) = 0;
  // Shows the attributes in the linked views instead; true when they took it.
  virtual bool ShowInLinkedViews(const VIEW_ATTR_12 &attributes, bool zoom) = 0;
  // Replaces the view (its node) by a new one of the attributes; the new view, or null
  // (also while a modal loop of the program runs: no view is freed under a dialog).
  virtual IView *ReplaceView(IView *view, const VIEW_ATTR_12 &attributes, bool save) = 0;
  // The market's name table was replaced a moment ago (TMarketData::ReplaceNameTable):
  // every view (its instrument, attribute history, view data and what its kind holds) and
  // the instrument lists the views page through follow their instruments into the new
  // table, found by the codes they had.
  virtual void FollowNameTable(int market) = 0;
  // RecreateViewFonts after the font table changed.
  virtual void RecreateViewFonts() = 0;
  // Repaints the page and its views.
  virtual void Repaint() = 0;
};
