// TRendForm: the intraday chart of a page (view kind 0x1001). For one instrument it shows
// the minute trend of one or several days, the tick chart, the trade-detail list or the
// price-volume distribution. It stands on the chart-view base TDrawView (info panel with
// quote panel and tick list, popup menu, drop of instruments, cross-hair) and holds the
// three models: CMultiTrend (minute days), _Tick (tick series) and CDistributePrice.
//
// Mode: the attribute's mode word (attributes.options): 0 minute trend, 2 trade details,
// 4 distribution, 8 tick chart, 0x10 tick chart asked for at creation (switched on at the
// first show through the page). The options word (attributes.property) holds the user's
// settings (0x8 middle line not the previous close, 0x400 no average in the tick chart).
//
// The minute drawing is in TrendMinutePaint.cpp, the tick chart in TrendTickPaint.cpp and
// the cells of the detail list and the distribution in TrendGridPaint.cpp.
//
// GUI thread only.
#pragma once

#include <cstdint>

#include "chartdraw/DibBitmap.h"
#include "frame/PageHost.h"
#include "frame/ViewCommands.h"
#include "pages/TMultiViewChild.h"
#include "techchart/TDrawView.h"
#include "trendchart/CDistributePrice.h"
#include "trendchart/CMultiTrend.h"
#include "trendchart/_Tick.h"

// Mode bits of the trend view (attributes.options).
enum : int32_t {
  TREND_MODE_MINUTES = 0,
  TREND_MODE_DETAILS = 0x2,
  TREND_MODE_DISTRIBUTION = 0x4,
  TREND_MODE_TICKS = kTrendTickMode,
  TREND_MODE_TICKS_ASKED = kTrendTickAsked,
};
// Options-word bit: the tick chart shows no average line.
constexpr DWORD kTrendOptionNoTickAverage = 0x400;
// Options-word bit: Enter switches the cross-hair instead of going to the K-line chart.
constexpr DWORD kTrendOptionEnterCrossHair = 0x200;

// Heights of the chart's title row and bottom axis.
constexpr int kTrendTitleHeight = 18;
constexpr int kTrendBottomAxis = 16;

// Set while Page Up or Page Down (previous / next instrument) is held: an instrument change
// then posts no resubscription until the key is released.
bool TrendInstrumentKeyHeld();
void SetTrendInstrumentKeyHeld(bool held);
// Forgets the last refresh (tests).
void ResetTrendRefreshForTests();

class IMainFrame;
class TQuoteOptionDlg;

class TRendForm : public TDrawView, public IChartView, public IChartState {
 public:
  TRendForm(TMultiViewMain *page, TreeNode *node, ViewHistory *history, MVCDATA_12 *data,
            const VIEW_ATTR_12 *attributes);
  ~TRendForm() override;

  // ---- View operations ----
  void Notify(int code, const STKPTR &stk, DWORD param, LPARAM extra) override;
  void OnFirstShow() override;
  void ApplyColors() override;
  void CollectSubscriptions(EArray<STKMS> *list) override;
  void Reload() override;
  void RefreshData() override;
  void ViewCommand(int command) override;
  IChartView *AsChart() override { return this; }
  IChartState *ChartState() override { return this; }

  // ---- IChartView ----
  // The tick chart shown, or asked for at the first show.
  bool TickMode() const override { return TrendTickMode(attributes); }
  void ToggleTickMode() override { N16Click(nullptr); }
  void RepaintInfoBox() override { PaintQuotePanel(); }
  // The zoom levels are the technical chart's; the trend chart has none.
  void SetZoomLevel(int) override {}
  void ReloadAll() override { Reload(); }

  bool TickListBrowsing() const override { return TDrawView::TickListBrowsing(); }

  // ---- IViewCommands: the trend view's own menu commands (TrendViewCommands.cpp); the rest
  // are the chart base's ----
  // Refresh and the info window; the other commands belong to other views.
  void RunMenuCommand(ViewMenuCommand command, int arg) override;
  // The info panel shown or hidden, the chart laid out again for its new width.
  void N5Click(TObject *sender) override;
  // The history submenu only in the minute trend; the item of the chart shown hidden.
  void PopupMenu1Popup(TObject *sender);
  // A click on the grids, the read-out or the list caption activates the view; a right
  // click in the grids opens the popup menu at the pointer.
  void PartMouseDown(TObject *sender, TMouseButton button, TShiftState shift, int x, int y);

  // ---- IChartState (page save) ----
  DWORD PaneCount() override { return attributes.paneCount; }
  bool QuotePanelShown() override { return Panel1->Visible(); }

  // ---- Data ----
  // 0: attach the series (kind 3 and 2, kind 1 with modes 2, 4, 8); 1: reload them.
  void Subscribe(int how);
  // A loading percent of a series (100: done).
  void SetProgress(unsigned percent);
  // Rebuilds and shows the current mode; `reload` hands the series to the models again.
  void Rebuild(bool reload);
  // A recalled day read from the trend file (a request under the view's id when asked).
  int LoadHistoryDay(_TickData *day, bool request);
  // The history days read again for the instrument (change, refresh).
  void ReadHistoryAgain();

  // ---- Minute drawing (TrendMinutePaint.cpp) ----
  // The axis widths both charts lay out with: "88888.88" (left), "-100.00%" (right; 2 when
  // both do not fit in the chart less 10 pixels) and "88:88" (time labels).
  void MeasureAxes(int *left, int *right, int *timeLabel);
  void LayoutMinuteChart();
  void DrawMinuteChart();
  // The quote strip from x (into dc, or the window when null).
  void PaintQuoteStrip(int x, HDC dc);
  // The loading bar (into dc, or the window when null).
  void PaintProgress(HDC dc);

  // ---- Tick chart and list cells (TrendTickPaint.cpp, TrendGridPaint.cpp) ----
  // Draws the tick chart into the back buffer (laid out by _Tick).
  void DrawTickChart();
  // A cell of the trade-detail list: header, time, price, change, lots, opened and closed
  // lots and the nature of the trade.
  void DrawGrid1DrawCell(int col, int row, const RECT &rect, TGridDrawState state);
  // A cell of the distribution: decides whether volumes show in hundreds and draws it.
  void DrawGrid2DrawCell(int col, int row, const RECT &rect, TGridDrawState state);
  void DrawDistributionCell(int col, int row, const RECT &rect, bool hundreds);
  // ---- Cross-hair, read-out and mouse (TrendCrossHair.cpp) ----
  // The cross-hair read-out off (the cross-hair erased and WatchPage hidden).
  virtual void EraseTrendCrossHair();
  // Input handlers installed at the first show.
  virtual void FormKeyDown(TObject *sender, WORD &key, TShiftState shift);
  virtual void FormKeyUp(TObject *sender, WORD &key, TShiftState shift);
  // The arrows of the view's strip: Shift+Left or Shift+Right through the key handler (the
  // cross-hair a minute back or on in the minute trend, half a window in the tick chart).
  void ChartKey(WORD key, TShiftState shift) override;
  virtual void FormMouseDown(TObject *sender, TMouseButton button, TShiftState shift, int x, int y);
  virtual void TrendMouseMove(TObject *sender, TShiftState shift, int x, int y);
  virtual void FormMouseUp(TObject *sender, TMouseButton button, TShiftState shift, int x, int y);
  virtual void FormDblClick(TObject *sender);
  // The read-out and the axis labels (or the cross-hair) for the pointer at x, y over the
  // minute chart (point: the minute under it, or null) or the tick chart (trade: the trade
  // under it; cursorPrice: the value is the trade's price, not the height's).
  void TrackMinuteCursor(int x, int y, const TrendPoint *point, bool history);
  void TrackTickCursor(int x, int y, const TickRecord *trade, bool cursorPrice);
  // WatchPage filled for a minute point or a trade (both null: "------" everywhere).
  void ShowReadOut(int x, const TrendPoint *point, const TickRecord *trade, bool history);
  // XOR cross lines in the back buffer and the two axis labels, copied to the window.
  void DrawCrossHair(int x, int y, const char *value, const char *time, int chartRight, int axisTop);
  // The two axis labels only.
  void DrawAxisLabels(int x, int y, const char *value, const char *time, int chartRight, int axisTop);
  // XORs the stored cross away and copies the chart to the window.
  void EraseCrossLines();
  // The axis labels taken off the window (their places from the back buffer) and forgotten,
  // so that no repaint puts them back.
  void EraseAxisLabels();
  // The axis labels shown now, copied onto dc from their bitmaps (a repaint keeps them).
  void ShowAxisLabels(HDC dc);
  // The divider's drag line at y (the previous one taken away first): across the chart, or
  // with the cross-hair on two short pieces, over the left axis and over the right axis.
  void DrawDragLine(int y, bool pieces, int leftAxis, int rightAxis);
  // The axis labels, or the cross-hair with them, for the value and time texts.
  void ShowPointer(int x, int y, const char *value, const char *time, int chartRight, int axisTop);
  // WatchPage shown and filled with the cross-hair on, else hidden.
  void ShowReadOutPanel(int x, const TrendPoint *point, const TickRecord *trade, bool history);
  // Over a divider (or dragging it): the north-south cursor and the drag line. False when
  // neither.
  bool TrackDivider(int y, bool over, bool dragging, int leftAxis, int rightAxis);
  // The read-out's labels (captions and values), by their form names.
  TLabel *ReadOutLabel(const char *name) const;

  // ---- Keys and commands (TrendKeys.cpp) ----
  // Page Up / Page Down: the previous or next instrument of the browsing list, else of the
  // block, else of the market.
  void StepInstrument(bool next);
  // The cross-hair on at the first / last minute of the cursor's day or the first / last
  // shown trade; the pointer moves there.
  void CursorToFirst();
  void CursorToLast();
  void CursorToEnd(bool last);
  void MinuteCursorKey(int step);
  void TickCursorKey(int step);
  void TickPageBack();
  void TickPageForward();
  void TickHalfPageBack();
  void TickHalfPageForward();
  // Up (in) or Down (out) in the tick chart: pixels per trade up to 5, down until the whole
  // day is shown.
  void TickZoom(bool in);
  // Up and Down in the minute trend: a recalled day steps by weekdays; days are removed
  // (oldest first) or added in front, at most 10.
  void FewerDays();
  void MoreDays();
  // The history submenu: tags 0..9 show tag + 1 days, tag 10 asks for a date.
  void HistoryRecall(int tag);
  void ChooseHistoryDate();
  // The minute trend of one date (a weekday, not after the current trading date).
  void ShowHistoryDay(DWORD date) override;
  // The pane combination switches between one and two panes.
  void N7Click(TObject *sender);
  // The settings dialog (TrendSettings.cpp) and its OK steps.
  void NPropertyClick(TObject *sender);
  void ApplySettings(TQuoteOptionDlg *dialog);

  // ---- Menu handlers ----
  // Minute trend / tick chart switch (Tickfm, Minfm; null sender toggles).
  void N16Click(TObject *sender);

  // ---- Handlers ----
  void FormCreate(TObject *sender);
  void FormResize(TObject *sender);
  void FormPaint(TObject *sender);
  void FormClose(TObject *sender, TCloseAction &action);

  // ---- Components ----
  TPanel *Panel2 = nullptr;   // trade details
  TPanel *Panel5 = nullptr;   // its caption
  TDrawGrid *DrawGrid1 = nullptr;
  TPanel *Panel3 = nullptr;   // distribution
  TDrawGrid *DrawGrid2 = nullptr;
  TPanel *Panel4 = nullptr;   // its caption
  TPanel *WatchPage = nullptr;  // cross-hair read-out
  TMenuItem *H1 = nullptr, *C1 = nullptr, *D1 = nullptr;
  TMenuItem *HistoryItems[9] = {};  // N21 .. N101

  // ---- Fields ----
  HCURSOR Cursors[3] = {};
  int32_t CursorIndex = 0;
  RECT ChartRect{0, 0, 0, 0};
  BYTE Spare = 0;
  BYTE CrossHairOn = 0;
  BYTE MouseTracked = 0;
  int32_t LastMouseX = -1, LastMouseY = -1;
  EDibBitmap BackBuffer;
  unsigned LoadPercent = 100;
  CMultiTrend MultiTrend;
  _Tick Tick;
  CDistributePrice *Distribution = nullptr;  // shows in DrawGrid2
  HBITMAP AxisLabelBitmaps[2] = {};
  int32_t CrossHairValues[3] = {};  // the cross drawn (x, y; none when not positive), the drag line's y
  BYTE IgnoreNextMouseMove = 0;
  BYTE DragInProgress = 0;
  RECT CrossPlot{0, 0, 0, 0};        // the plot the cross lines span
  RECT ValueLabelPlace{0, 0, 0, 0};  // where the axis labels were copied last
  RECT TimeLabelPlace{0, 0, 0, 0};
  RECT AxisLabelRects[2] = {};  // the labels themselves (value, time) as copied from AxisLabelBitmaps

  // ---- Helpers ----
  int32_t Mode() const { return attributes.options; }
  // The instrument's category carries the flag byte (no tick, detail or distribution modes).
  bool FlaggedCategory() const;
  // The chart rectangle the window gives now (client less the shown info panel).
  RECT ComputeChartRect();
  // The caption of the detail or distribution panel at 100 %.
  void PanelCaption(const char *format, char *out, size_t size) const;

 protected:
  void WndProc(TMessage &message) override;

 private:
  void BuildComponents();
  void BuildReadOut();
  // The pointer placed by a key (the next mouse move it causes is ignored).
  void PlacePointer(int x, int y);
  void ShowCursorAtPointer();
  int MinuteKeyY() const;
  void ShowMinuteCursor(const TrendPoint *point, int x);
  void ShowTickCursor(const TickRecord *trade);
  // The newest day as the current trading day from the live series (made when missing).
  void LoadCurrentDay(_TickData *day);
  void ReadRecalledDay(_TickData *day, PACKTIME date);
  void ApplyPaneCombination();
  void CopyChartToWindow();
  void InstallInputHandlers();
  void PostToFrame(UINT message, WPARAM wParam, LPARAM lParam);
  void SendToFrame(UINT message, WPARAM wParam, LPARAM lParam);
  IMainFrame *FrameOf();
  bool AttachTicks();

  HWND subscribedWindow_ = nullptr;  // the window the series were attached with
};

// Registers TRendForm with the page's view factory for VIEW_TREND.
void RegisterTrendChartView();
