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
// The minute drawing is in TrendMinutePaint.cpp. The tick chart's drawing, the grid cells
// of the detail list and the distribution, the cross-hair read-out, the keys and the menu
// commands are the next trend-chart pieces; here they are the virtual seams DrawTickChart,
// DrawDetailCell, DrawDistributionCell, the input handlers and EraseCrossHair.
//
// GUI thread only.
#pragma once

#include <cstdint>

#include "mainframe/PageHost.h"
#include "pages/TMultiViewChild.h"
#include "techchart/DibBitmap.h"
#include "techchart/TDrawView.h"
#include "trendchart/CDistributePrice.h"
#include "trendchart/CMultiTrend.h"
#include "trendchart/_Tick.h"

// Mode bits of the trend view (attributes.options).
enum : int32_t {
  TREND_MODE_MINUTES = 0,
  TREND_MODE_DETAILS = 0x2,
  TREND_MODE_DISTRIBUTION = 0x4,
  TREND_MODE_TICKS = 0x8,
  TREND_MODE_TICKS_ASKED = 0x10,
};
// Options-word bit: the tick chart shows no average line.
constexpr DWORD kTrendOptionNoTickAverage = 0x400;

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
  void UpdateHotKeyCaptions() override { TDrawView::UpdateHotKeyCaptions(); }
  void Reload() override;
  void RefreshData() override;
  void ViewCommand(int command) override;
  IChartView *AsChart() override { return this; }
  IChartState *ChartState() override { return this; }

  // ---- IChartView ----
  bool TickMode() const override { return (attributes.options & TREND_MODE_TICKS) != 0; }
  void ToggleTickMode() override { N16Click(nullptr); }
  void RepaintInfoBox() override { PaintQuotePanel(); }
  void SetZoomLevel(int) override {}
  void ReloadAll() override { Reload(); }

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

  // ---- Seams of the next trend-chart pieces ----
  // Draws the tick chart into the back buffer (laid out by _Tick).
  virtual void DrawTickChart() {}
  // Draw a cell of the detail list (DrawGrid1) and of the distribution (DrawGrid2); until
  // their painters exist a cell shows the grid's background (fixed cells their colour).
  virtual void DrawDetailCell(int col, int row, const RECT &rect, TGridDrawState state) {
    FillGridCell(DrawGrid1, col, row, rect, state);
  }
  virtual void DrawDistributionCell(int col, int row, const RECT &rect, TGridDrawState state) {
    FillGridCell(DrawGrid2, col, row, rect, state);
  }
  static void FillGridCell(TDrawGrid *grid, int col, int row, const RECT &rect, TGridDrawState state);
  // The cross-hair read-out off (the cross-hair erased and WatchPage hidden).
  virtual void EraseTrendCrossHair();
  // Input handlers installed at the first show.
  virtual void FormKeyDown(TObject * /*sender*/, WORD & /*key*/, TShiftState /*shift*/) {}
  virtual void FormKeyUp(TObject * /*sender*/, WORD & /*key*/, TShiftState /*shift*/) {}
  virtual void FormMouseDown(TObject * /*sender*/, TMouseButton /*button*/, TShiftState /*shift*/, int /*x*/,
                             int /*y*/) {}
  virtual void TrendMouseMove(TObject *sender, TShiftState shift, int x, int y);
  virtual void FormMouseUp(TObject * /*sender*/, TMouseButton /*button*/, TShiftState /*shift*/, int /*x*/,
                           int /*y*/) {}
  virtual void FormDblClick(TObject * /*sender*/) {}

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
  int32_t CrossHairValues[3] = {};
  BYTE IgnoreNextMouseMove = 0;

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
