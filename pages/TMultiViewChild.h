// TMultiViewChild: the base form of every view a page (TMultiViewMain) holds; with nothing
// added (TEmptyView, below) it is the empty view, a placeholder whose context menu chooses
// the content. A borderless form made a child window of the page; it keeps its place in the
// page's split tree, its attributes, attribute history and view data (frame/ViewRecords.h),
// its command strip (TMVCmdBox), turns clicks into page messages, makes itself the active
// view, and declares the eight view operations the frame and the page call on every view.
// It is the frame's IView of the view and its IViewCommands (frame/PageHost.h,
// frame/ViewCommands.h).
//
// What a view kind implements (derive from TChildView, TChildView.h, and register the
// class with the view factory, ViewFactory.h):
//   - the constructor (page, node, history or null, view data or null, attributes or null),
//     which takes the attributes (TChildView::TakeAttributes) and rebuilds its state from
//     the view data;
//   - of the eight operations, in this order, what the kind needs: Notify, Print,
//     OnFirstShow, ApplyColors, CollectSubscriptions, OnActivated, OnDeactivated,
//     UpdateHotKeyCaptions (the defaults are below; Print has none), and Reload for the
//     charts;
//   - its answers to the frame's commands (IViewCommands, frame/ViewCommands.h) that
//     depend on the kind: ListHandle, ListPosition, Print, AddToUserBlock and
//     RunMenuCommand, each saying so where the kind takes no part; the others are the
//     base's (its attributes, history, activation and command strip);
//   - its facet of IView (AsQuoteBoard, AsChart ...);
//   - what the page asks of its kind: the charts ChartKey (the Shift+Left/Right arrows of
//     their strips), ShowHistoryDay (the trend chart), SyncPeriodMarks and ChartState
//     (the technical chart), IChartView::ToggleTickMode (the trend chart); the quote board
//     SaveFirstRow and RedrawFastChangeColumn; the notes view ShowArrivedNote;
//   - its close handler tears down its own controls only: the page sends WM_CLOSE and then
//     deletes the view (a view never frees itself); a view that holds an instrument list
//     (attributes offset 216) releases it there (ReleaseStkList).
// A view posts its page messages (WM_PAGE_* of frame/FrameMessages.h) to page->Handle() with
// lParam = the view (TMultiViewChild *), and WM_FRAME_LINKVIEWS to the frame with lParam =
// its IView (FrameViewParam()).
//
// Ownership: the page owns every view, its history and its view data. A view replaced in
// its node hands its history and view data on to the view that replaces it; otherwise the
// page frees them when it closes the view.
//
// GUI thread only.
#pragma once

#include <cstdint>

#include "forms/Menus.h"
#include "forms/TForm.h"
#include "frame/PageHost.h"
#include "frame/ViewCommands.h"
#include "pages/ViewDefaults.h"
#include "pages/ViewFactory.h"

class TMarketData;
class TMultiViewMain;
class TMVCmdBox;
class CNrIndex;
struct TreeNode;

// What a page save reads of a live chart view (SaveViewState). The trend chart answers the
// first two; the technical chart all of them.
struct ChartOverlay {
  STKPTR stk;           // the overlaid instrument
  bool hasFormula;      // false: a spread chart (no formula object of its own)
  BYTE display;         // the display byte (non-zero: relative axis)
  DWORD setting;        // the 32-bit setting handed back to the chart
};
class IChartState {
 public:
  // Trend chart 1..4, technical chart 1..6.
  virtual DWORD PaneCount() = 0;
  virtual bool QuotePanelShown() = 0;
  // Technical chart: the formula of a pane (its name, parameters and reference lines; the
  // main pane's formula chains its overlay formulas through next), or null.
  virtual CNrIndex *PaneFormula(int /*pane*/) { return nullptr; }
  // The pane size fractions (at most 5).
  virtual int PaneFractionCount() { return 0; }
  virtual double PaneFraction(int /*index*/) { return 0; }
  // The overlay chain in order.
  virtual int OverlayCount() { return 0; }
  virtual bool OverlayAt(int /*index*/, ChartOverlay * /*out*/) { return false; }
  // Technical chart: after the formulas shown were written into the view data, what the
  // chart read from it and could not load goes back in (a pane's stored formula while the
  // pane shows its stand-in, chained formulas it did not load).
  virtual void KeepStoredFormulas(MVCDATA_12 & /*data*/) {}

 protected:
  ~IChartState() = default;
};

class TMultiViewChild : public IView, public IViewCommands, public TForm {
 public:
  // Commands of the empty view's context menu and of the strip (TMVCmdBox ids).
  static constexpr int kZoomCommand = 1;
  static constexpr int kRestoreCommand = 2;
  static constexpr const char *kEmptyHint = "点击鼠标右键，在弹出的菜单中指定窗口内容。";

  // Made owned by the page with zero size at 0, 0, visible, a child window of the page; its
  // attributes of kind 0 (defui.ini's Property and DetailItem); a new history when none is
  // given; the next request tag base; the default view data when none is given; the linked
  // flag from the view data; added to the page's view array; a strip with the zoom command.
  TMultiViewChild(TMultiViewMain *page, TreeNode *node, ViewHistory *history, MVCDATA_12 *data);
  // Removes the view from its page's view array.
  ~TMultiViewChild() override;

  // ---- The eight view operations (slot order) ----
  // 1. Code 1: show this instrument (param its block, extra a VIEW_ATTR_12 * or 0).
  void Notify(int /*code*/, const STKPTR & /*stk*/, DWORD /*param*/, LPARAM /*extra*/) override {}
  // 2. Print: each kind's own (IViewCommands).
  void OnFirstShow() override {}
  // Strip background = colour 0 of the colour table, strip redrawn, view repainted.
  void ApplyColors() override;
  void CollectSubscriptions(EArray<STKMS> * /*list*/) override {}
  virtual void OnActivated() {}
  virtual void OnDeactivated() {}
  void UpdateHotKeyCaptions() override {}

  // ---- What the page asks of every view ----
  // The market's name table was replaced (TMarketData::ReplaceNameTable), a moment ago: the
  // view's instrument, the instruments of its attribute history and the overlaid
  // instruments of its view data take their indexes in the new table, found by the codes
  // they had. An instrument the new table no longer lists becomes the empty handle (an
  // overlaid one leaves the list): the view shows no instrument. A kind that holds
  // instruments of its own follows them in its override, after the base. False when the
  // view's own instrument left the table.
  virtual bool FollowNameTable(const TMarketData &market);

  // ---- What the page asks of some kinds (nothing here) ----
  void Reload() override {}
  // Shift+Left / Shift+Right of WM_PAGE_ARROWKEY for the charts' key handlers.
  virtual void ChartKey(WORD /*key*/, TShiftState /*shift*/) {}
  // Trend chart: the minute trend of a packed date (WM_PAGE_SETVIEWTYPE + 2 with a date).
  virtual void ShowHistoryDay(DWORD /*date*/) {}
  // Technical chart: its period marks on the frame when it becomes active.
  virtual void SyncPeriodMarks() {}
  // Charts: what a page save reads of them.
  virtual IChartState *ChartState() { return nullptr; }
  // Quote board: its first visible row into attributes.firstRow before a save.
  virtual void SaveFirstRow() {}
  // Quote board: a sort reply for its view id arrived (TReport::RedrawFastChangeColumn).
  virtual void RedrawFastChangeColumn() {}
  // Notes view: a note arrived (TZQNote::ShowNote when it waits for that file).
  virtual void ShowArrivedNote(const char * /*fileName*/) {}

  // ---- IView ----
  int16_t Kind() const override { return attributes.kind; }
  bool ShownOnce() const override { return shownOnce != 0; }
  HWND Window() override { return Handle(); }
  STKPTR Instrument() const override { return attributes.stk; }
  DWORD BlockNumber() const override { return attributes.blockNo; }
  bool IsLinked() const override { return linked != 0; }
  void SetLinked(bool on) override { linked = on ? 1 : 0; }
  MVCDATA_12 *ViewData() override { return viewData; }
  IViewCommands *Commands() final { return this; }

  // ---- IViewCommands: what every kind answers alike ----
  // Makes the view the page's active view (or gives the active one the focus), the frame's
  // tools follow its kind, the order entry takes its instrument; ModalDialogOpen cleared.
  void MakeActive() final;
  VIEW_ATTR_12 &Attributes() final { return attributes; }
  // The latest entry of that kind in the attribute history, or null.
  VIEW_ATTR_12 *LatestHistoryEntry(int16_t kind) final;
  // The strip's window (its first button zooms the view or restores it).
  HWND CommandStripWindow() final;
  // A view's own "联动(&S)": inverts its linked flag; turning it off also clears the check
  // mark of the frame's "联动(&S)" (the page is then no longer linked as a whole).
  void ToggleLinked();

  // The lParam of WM_FRAME_LINKVIEWS (the frame finds the view by its IView).
  LPARAM FrameViewParam() { return reinterpret_cast<LPARAM>(static_cast<IView *>(this)); }
  // Places the strip at (client right - 1 - 16 x commands, client top + 1).
  void PlaceCmdBox();
  // Replaces the strip by one with other commands (1..4 ids).
  void SetCommands(const int *ids, int count);
  // The empty view's context menu: the hidden zoom item's caption follows the zoom.
  void PopupMenu1Popup(TObject *Sender);
  // Deletes the strip; nothing else (the page deletes the view).
  void FormClose(TObject *Sender, TCloseAction &Action);

  // ---- Fields ----
  BYTE mouseInside = 0;          // mouse-leave tracking started
  DWORD requestId = 0;           // request tag base (the view id)
  BYTE isActiveView = 0;
  BYTE isZoomed = 0;
  TreeNode *node = nullptr;
  TMultiViewMain *page = nullptr;
  TMVCmdBox *cmdBox = nullptr;   // owned
  VIEW_ATTR_12 attributes;
  BYTE linked = 0;
  ViewHistory *history = nullptr;   // owned by the page
  MVCDATA_12 *viewData = nullptr;   // owned by the page
  BYTE shownOnce = 0;
  TPopupMenu *PopupMenu1 = nullptr;  // the empty view's context menu
  TMenuItem *ZoomItem = nullptr;     // its hidden "放大          F7"

  // The program-wide counter of request tag bases (the next view's base).
  static DWORD nextRequestId;

 protected:
  void WndProc(TMessage &message) override;
  void PaintWindow(HDC dc) override;
  // Drops the base's context menu (the real views bring their own).
  void DropContextMenu();

 private:
  void MakeContextMenu();
  void OnFirstShowMessage();
  // Posts a page message with this view in lParam.
  void PostToPage(UINT message);
};

// The empty view: a pane whose content is still to be chosen (view kind 0), with the
// base's context menu. It holds no instrument list, prints nothing, takes no user block
// and carries out none of the frame's menu commands.
class TEmptyView final : public TMultiViewChild {
 public:
  using TMultiViewChild::TMultiViewChild;

  DWORD ListHandle() const override { return 0; }
  int32_t ListPosition() const override { return 0; }
  void Print() override {}
  void AddToUserBlock(int /*block*/) override {}
  void RunMenuCommand(ViewMenuCommand /*command*/, int /*arg*/) override {}
};
