// TDrawView: the base form of both chart views (the technical chart TTechForm and the
// intraday trend chart). On the view base TChildView it adds the information panel at the
// side of the chart (Panel1: the quote panel MsgPage over the tick-detail list
// StringGrid1), the chart-view popup menu, printing of the view, the drop of an instrument
// dragged from a quote board (WM_REPORT_DROP through the in-memory hand-off), a second
// command strip with the page's scroll commands 5 and 6, the browse list handed over by
// the opening view, an XOR cross-hair and six virtual operations of its own. It answers
// the frame's commands (IViewCommands) the same way for both charts where they agree: its
// list and tick-list browsing are the base's own, and a chosen user block takes the
// chart's instrument.
//
// The quote panel is in QuotePanelPaint.cpp, the tick list and the broker queue in
// TickListView.cpp, the popup menu's handlers in ChartViewMenus.cpp and the drop target in
// DrawViewDropTarget.cpp; the derived charts add their own items and handlers.
//
// GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "forms/Forms.h"
#include "frame/FrameMessages.h"
#include "frame/ViewCommands.h"
#include "pages/TChildView.h"
#include "pages/TMVCmdBox.h"
#include "platform/Ole.h"
#include "techchart/TechChart.h"

struct BLOCKINFO;


// Print geometry of a window of w x h pixels on a page of pageWidth x pageHeight: margins
// of a twentieth, a quarter turn when page and window differ in orientation and neither
// is square, the scaled size and the frame.
struct PrintPlacement {
  int mx, my;      // margins
  bool turned;
  int width, height;  // printed size W, H
};
PrintPlacement PlacePrint(int pageWidth, int pageHeight, int w, int h);

class TDrawView : public TChildView, public ChartBaseAgents {
 public:
  TDrawView(TMultiViewMain *page, TreeNode *node, ViewHistory *history, MVCDATA_12 *data,
            const VIEW_ATTR_12 *attributes, int16_t kind);
  ~TDrawView() override;

  // ---- View operations ----
  // Code 0 for the view's own instrument in a market of kind 6 asks for its broker queue
  // again (in broker mode).
  void Notify(int code, const STKPTR &stk, DWORD param, LPARAM extra) override;
  void Print() override;
  void OnFirstShow() override;
  void ApplyColors() override;

  // ---- The six operations of the chart base, in slot order ----
  virtual void ShowContextMenu(int x, int y);
  // (2: Reload is the view operation of TMultiViewChild.)
  virtual void XorCrossHair(int x, int y, bool noErase);
  virtual void InfoPanelToggled() {}
  virtual void RefreshData() {}
  virtual void ViewCommand(int /*code*/) {}

  // ---- IViewCommands: what both charts answer alike ----
  // The browse list handed over by the opening view.
  DWORD ListHandle() const override { return BrowseList; }
  int32_t ListPosition() const override { return BrowsePos; }
  // Browsing the tick list (the chart facet's TickListBrowsing of both charts).
  bool TickListBrowsing() const { return TickListScrolling != 0; }

  void EraseCrossHair();
  static bool PointInRect(int x, int y, const RECT &rect);
  // Confines the pointer to the client rectangle of two corners; ClipCursorToRect(nullptr)
  // releases it. A screen that cannot confine the pointer leaves the clamping to the
  // mouse handlers (ClampToClip).
  void ClipCursorToRect(int x0, int y0, int x1, int y1);
  void ClipCursorToRect(const RECT *rect);
  // The point clamped into the confinement set last (unchanged when none is set).
  POINT ClampToClip(POINT client) const;

  // ---- The information panel and the drop target ----
  // Paints the quote panel MsgPage (QuotePanelPaint.cpp).
  virtual void PaintQuotePanel();
  // The tick-detail list StringGrid1 (TickListView.cpp): lays it out and fills it from the
  // tick series; full also puts the newest row in view.
  virtual void FillTickList(bool full);
  // Day record unseen, scrolling off, the newest row in view.
  virtual void ResetTickList();
  // In broker mode of a market of kind 6: asks for the instrument's broker queue.
  virtual void RequestBrokerQueue();
  // WM_VIEW_INFOPANELRESIZED: the newest row in view again (not in broker mode, nor while
  // the user scrolls, nor with the panel hidden).
  virtual void FitTickList();
  // The view's drop target for instruments dragged from a quote board (DrawViewDropTarget.cpp).
  virtual IDropTarget *MakeDropTarget();

  // ---- Handlers ----
  void FormResize(TObject *Sender);
  void FormPaint(TObject *Sender);
  void FormMouseMove(TObject *Sender, TShiftState Shift, int X, int Y);
  void FormContextPopup(TObject *Sender, POINT MousePos, bool &Handled);
  void FormClose(TObject *Sender, TCloseAction &Action);
  void Panel1Click(TObject *Sender);
  void MsgPagePaint(TObject *Sender);
  // A double-click on a price level of the quote panel passes its price to the order
  // entry (only in the page's active view).
  void MsgPageDblClick(TObject *Sender);
  // The price level of the quote panel under a point of MsgPage: its price (in the
  // instrument's units) and side (1 an ask level: buy at it; 0 a bid level: sell at it).
  // False off the levels or without a quote.
  bool OrderPriceAt(int x, int y, double *price, int *side);
  // Hands the price of a level to the frame's trading panel (side 1 a buy at an ask price,
  // 0 a sell at a bid price).
  virtual void SetOrderPriceFromChart(const STKPTR &stk, double price, int side);
  // Places StringGrid1 under MsgPage in whole rows and posts WM_VIEW_INFOPANELRESIZED.
  void Panel1Resize(TObject *Sender);
  // Command strip placement.
  void PlaceViewCmdBox();
  // A menu item with its name, caption and tag; a radio item of the group when not 0.
  static TMenuItem *MakeMenuItem(TComponent *owner, const char *name, const char *caption, intptr_t tag = 0,
                                 int radioGroup = 0);

  // ---- Tick-detail list and broker queue (TickListView.cpp) ----
  void StringGrid1DrawCell(TObject *Sender, int ACol, int ARow, const RECT &Rect, TGridDrawState State);
  void StringGrid1SelectCell(TObject *Sender, int ACol, int ARow, bool &CanSelect);
  void StringGrid1TopLeftChanged(TObject *Sender);
  void StringGrid1MouseDown(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void StringGrid1MouseMove(TObject *Sender, TShiftState Shift, int X, int Y);
  void StringGrid1DblClick(TObject *Sender);
  void MsgPageMouseDown(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void MsgPageMouseMove(TObject *Sender, TShiftState Shift, int X, int Y);
  void showbrokerClick(TObject *Sender);
  void dadantiquClick(TObject *Sender);
  // Up or Down: the list's selection one row up or down.
  void MoveTickListSelection(WORD key);
  // Per-tick values from cumulative minute records (the intraday trend chart's).
  static int BuildTickDifferences(const STKPTR &stk, const MinuteRecord *source, int count, MinuteRecord *target);
  // The broker name shown as the tip of a cell of the broker queue ("" for none).
  std::string BrokerTipText(int col, int row);
  // Newest-row positioning: the newest tick's row selected and in view.
  void ShowNewestTickRow();
  // Ticks the list shows (after the big-order filter).
  int32_t TickRowsShown = 0;

  // ---- Popup menu and view switching (ChartViewMenus.cpp) ----
  void PopupMenu1Popup(TObject *Sender);
  void RepfmClick(TObject *Sender);
  void TickfmClick(TObject *Sender);
  void MinfmClick(TObject *Sender);
  void KeckfmClick(TObject *Sender);
  void NewsfmClick(TObject *Sender);
  void DetailfmClick(TObject *Sender);
  void BarfmClick(TObject *Sender);
  void N2Click(TObject *Sender);
  void A2Click(TObject *Sender);
  virtual void N5Click(TObject *Sender);
  void BackClick(TObject *Sender);
  void NSyncClick(TObject *Sender);
  void AddBkClick(TObject *Sender);
  // Adds the view's instrument to user block `block` (once; at most 7,168 members) and
  // tells the views.
  void AddToUserBlock(int block) override;
  // A 加入自选 item: the instrument the menu was opened on (MenuMarket, MenuCode) into the
  // user block of that name as the stores are now; nothing when either is gone.
  void AddMenuInstrumentToBlock(const std::string &blockName);
  int32_t MenuMarket = -1;
  std::string MenuCode;
  void UpdateHotKeyCaptions() override;
  TMenuItem *Repfm = nullptr, *Tickfm = nullptr, *Minfm = nullptr, *Keckfm = nullptr, *Newsfm = nullptr,
            *Detailfm = nullptr, *Barfm = nullptr;

  // ---- Components ----
  TPanel *Panel1 = nullptr;
  TPaintBox *MsgPage = nullptr;
  TStringGrid *StringGrid1 = nullptr;
  TPrintDialog *PrintDialog1 = nullptr;
  TImageList *ImageList1 = nullptr;
  // PopupMenu1 is the base's field, made again here with the chart items.
  TMenuItem *Back = nullptr, *Changeform = nullptr, *N2 = nullptr, *AddBk = nullptr, *A2 = nullptr;
  TMenuItem *Nanaly = nullptr, *N3 = nullptr, *N6 = nullptr, *N7 = nullptr, *N8 = nullptr, *N9 = nullptr,
            *N10 = nullptr;
  TMenuItem *N5 = nullptr, *dadantiqu = nullptr, *showbroker = nullptr, *NSync = nullptr, *prt = nullptr,
            *NProperty = nullptr;

  // ---- Fields, in order ----
  RECT CrossHairRect{0, 0, 0, 0};
  int32_t *TickRows = nullptr;
  uint32_t TickRowsCapacity = 0;
  uint8_t ShowBrokerQueue = 0;
  uint8_t DayRecordSeen = 0;
  TMVCmdBox *ViewCmdBox = nullptr;
  IDropTarget *DropTarget = nullptr;
  // TickAgent, NntAgent, TradeAgent: ChartBaseAgents.
  uint32_t PaintFlags = 0;
  RECT PriceLevelRects[10] = {};
  DWORD BrowseList = 0;  // StkList handle (pages/StkList.h), held by the view
  int32_t BrowsePos = 0;
  uint8_t FromBrowseList = 0;
  uint8_t TickListScrolling = 0;
  int32_t BigOrderThreshold = 0;
  int32_t CrossHairX = 0, CrossHairY = 0;
  int32_t MouseX = 5, MouseY = 5;
  int32_t QuotePanelHeight = 0;
  uint8_t CrossHairShown = 0;
  uint8_t UseCrossHairRectSource = 0;
  const RECT *CrossHairRectSource = nullptr;

  // The confinement ClipCursorToRect set (client coordinates), for ClampToClip.
  bool clipSet = false;
  RECT clipRect{0, 0, 0, 0};

 protected:
  void WndProc(TMessage &message) override;
  // The handlers OnFirstShow installs (the technical chart installs its own).
  bool handlersInstalled = false;

 private:
  void BuildPopupMenu();
  // The base items' handlers (ChartViewMenus.cpp).
  void BindPopupMenu();
  void TakeDroppedInstrument(unsigned number);
  // `stk` into block b (number `block`) once, the user blocks saved; the views told.
  void AddToBlock(BLOCKINFO *b, int block, const STKPTR &stk);
};
