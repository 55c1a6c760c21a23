// TTechChart: the window-free model of the technical chart (the page view TTechForm): one
// instrument and period, a main pane and up to five indicator panes, each driven by a
// chain of formulas (CNrIndex); the view's own working copy of its bar series with
// ex-rights adjustment, the merged time axis of the main series and its overlays, zoom and
// visible range, overlaid instruments or one spread partner, the pane layout, and what the
// chart does on the messages and notifications that reach it.
//
// The window half (TTechForm, TDrawView) owns one TTechChart and is its IChartHost: the
// model asks it to paint, to refresh, to post to the frame, to load the drawn lines. The
// market store and the price series come through IChartData (MarketChartData() in the
// program). Field and routine names are the chart's own.
//
// Ownership: the chart owns its pane formulas (and their chains), the overlay chain, the
// bar copy, the time axis and the event records; Close releases them and detaches every
// agent it attached.
//
// GUI thread only.
#pragma once

#include <cstdint>

#include "datacore/StockTypes.h"
#include "frame/ViewRecords.h"
#include "platform/WinTypes.h"
#include "techchart/ChartData.h"
#include "techchart/ChartGeometry.h"
#include "techchart/ExRights.h"

class CNrIndex;


// Process-wide chart settings of [PARAMETER] in the user's SETTING.INI (KLineMode and
// AntiAlias live in chartdraw/ChartFlags.h).
extern BYTE ReverseSub;  // "ReverseSub", default 1
extern BYTE MaOnK;       // "MaOnK", default 1: a main pane "K" gets "MA" chained onto it
// Reads the four flags once per process (the first chart constructed); later calls do
// nothing. ResetChartSettingsForTests makes the next call read again.
void ReadChartSettingsOnce();
void ResetChartSettingsForTests();
// Writes one key of [PARAMETER] in the user's SETTING.INI ("MaOnK", "ReverseSub").
void WriteChartSetting(const char *key, const char *value);
// Re-reads "KLineMode", "MaOnK" and "AntiAlias" (every ApplyColors).
void RereadChartColourSettings();
// Writes "MaOnK" = 1 (choosing "MA" on "K").
void WriteMaOnKSetting();
// "ZoomLevel" (default 16; a value above 28 counts as 16).
int ReadZoomLevelSetting();

// Messages of the chart.
constexpr UINT WM_TECH_FORMULA_EDITED = 2125;   // wParam the formula name
constexpr UINT WM_TECH_PERIOD_PARAMS = 2126;    // wParam the sending view, lParam a period code or 0
constexpr UINT WM_TECH_SERIES_DATA = 2559;      // wParam 0 live, 100 reloaded, else progress; lParam agent
constexpr UINT WM_FRAME_FOLLOW_VIEW = 2550;     // linked views follow; lParam the view
constexpr UINT WM_FRAME_RESUBSCRIBE_PUSH = 2626;

// Ex-rights modes (menu items N25, N27, N28).
enum : int { kExRightsNone = 0, kExRightsForward = 1, kExRightsBackward = 2 };

// Spread kinds.
enum : BYTE { kSpreadRatio = 0, kSpreadDifference = 1, kSpreadBoth = 2 };

// The series record a formula calculation receives: the code first.
struct ChartSeriesRecord {
  char code[8];
  const STKNAME *instrument;
};

// One overlaid instrument, or (a head without formula) the spread partner.
struct COverlappedStock {
  char code[8];                  // upper-cased short code; first, so the node is a series record
  const STKNAME *instrument = nullptr;
  STKPTR stkptr;
  CNrIndex *formula = nullptr;   // owned; null for the spread partner
  BYTE mode = 1;                 // overlay: 1 relative, 0 absolute; partner: spread kind
  double min = 0, max = 0;
  int32_t priceField = 0;        // partner: 0 open, 1 high, 2 low, else close
  RECT legendRect{0, 0, 0, 0};
  int32_t agent = -1;
  COverlappedStock *next = nullptr;  // owned

  COverlappedStock() : code{} {}
  // Destroys the formula and the rest of the chain.
  ~COverlappedStock();
  COverlappedStock(const COverlappedStock &) = delete;
  COverlappedStock &operator=(const COverlappedStock &) = delete;
};

// The data agents of the chart-view base (TDrawView): tick series, latest deals (.nnt) and
// trade detail; -1 none.
struct ChartBaseAgents {
  int32_t TickAgent = -1;
  int32_t NntAgent = -1;
  int32_t TradeAgent = -1;
};

// What the model asks of its window.
class IChartHost {
 public:
  virtual ~IChartHost() = default;
  // The view window (agents and formula references subscribe it; may be null in tests).
  virtual HWND ChartWindow() = 0;
  // The chart area as the window lays it out now (client and information panel).
  virtual RECT ChartArea() = 0;
  // Painting and the info box.
  virtual void PaintChart() = 0;
  virtual void RefreshChart() = 0;
  // After a live notice that changed bars `from` onward (and nothing before): by default
  // PaintChart and RefreshChart; a host may paint only what those bars reach.
  virtual void PaintLiveBars(uint32_t from) {
    (void)from;
    PaintChart();
    RefreshChart();
  }
  virtual void SetLoadProgress(int percent) = 0;
  virtual void FillInfoBox() = 0;
  virtual void DrawQuoteLine() = 0;
  // Drawn lines and reference lines: the chart's objects loaded from the line file, saved
  // into it, and the main formula's levels loaded from the reference-line file.
  virtual void LoadDrawnLines() = 0;
  virtual void SaveDrawnLines() = 0;
  virtual void LoadRefLines() = 0;
  // The base's information panel: quote panel repaint, tick list refill.
  virtual void QuotePanelPaint() = 0;
  virtual void TickListRefill(bool full) = 0;
  virtual void ResetTickList() = 0;
  virtual void RequestBrokerQueue() = 0;
  // The frame.
  virtual void PostToFrame(UINT message, WPARAM wParam, LPARAM lParam) = 0;
  virtual void SendToFrame(UINT message, WPARAM wParam, LPARAM lParam) = 0;
  // lParam of 2550: the view.
  virtual LPARAM FrameViewParam() = 0;
  virtual bool IsActiveView() = 0;
  // The order panel follows the chart's instrument.
  virtual void SetOrderContract(const STKPTR &stk) = 0;
  // 数值坐标 ticked in the view's menu and in the frame's.
  virtual void TickValueScale() = 0;
  // Request tag of the view (its view id).
  virtual DWORD RequestTag() = 0;
};

class TTechChart {
 public:
  TTechChart(IChartHost &host, IChartData &data, ChartBaseAgents &baseAgents, VIEW_ATTR_12 &attributes);
  // Close, if not done.
  ~TTechChart();
  TTechChart(const TTechChart &) = delete;
  TTechChart &operator=(const TTechChart &) = delete;

  // ---- Construction (steps 3 to 9 of the view's construction) ----
  // The pane formulas, "MA" on "K", the overlays or the spread partner from the page
  // record (null: the defaults), the pane ratios. A pane count above 6 counts as 1 and
  // the count used is stored in the attributes.
  void Construct(const MVCDATA_12 *record);
  // OnFirstShow's data work: weights, subscriptions, the series, the information mines,
  // every formula.
  void FirstShow();
  // Frees formulas, overlays, series copy, axis and records, and detaches every agent the
  // chart attached (the main agent and the overlays'). Idempotent.
  void Close();

  // ---- Series, axis, zoom (bar series and time axis) ----
  void SubscribeSeries(int mode, bool withOverlays);
  bool LoadBarSeries(bool withLines, bool resetPosition, int historyMode);
  // The live path of a main-series notice: copies and adjusts only the bars after the
  // series' stable part and extends the axis in place; falls back to LoadBarSeries when
  // it cannot tell what changed. Same result as LoadBarSeries(false, false, 2).
  // changedFrom (may be null) gets the first bar that was copied anew (0 after a reload).
  bool LoadBarSeriesLive(uint32_t *changedFrom = nullptr);
  bool BuildMergedTimeAxis();
  int32_t UsableWidth() const;
  // The value axis, by the view's property bits (the user's choice, and from the settings
  // the default of new charts): hidden (0x20), on the right (0x40), else on the left.
  static constexpr DWORD kNoValueAxis = 0x20;
  static constexpr DWORD kValueAxisRight = 0x40;
  bool ValueAxisShown() const { return (attributes.property & kNoValueAxis) == 0; }
  bool ValueAxisRight() const { return ValueAxisShown() && (attributes.property & kValueAxisRight) != 0; }
  bool ValueAxisLeft() const { return ValueAxisShown() && (attributes.property & kValueAxisRight) == 0; }
  int32_t FirstVisibleBar() const;
  int32_t VisibleBarCount() const;
  // Ignored above 28 or at the current level; otherwise PaintChart, RefreshChart.
  void SetZoomLevel(int level);

  // ---- Ex-rights and markers ----
  bool LoadWeights();
  bool LoadInfoMineIndex(bool request);
  void AdjustBarsForward();
  void AdjustBarsBackward();
  int FindInfoMine(uint32_t from, uint32_t to) const;
  bool HasWeightEvent(uint32_t from, uint32_t to) const;
  bool InfoMineTip(char *text, size_t size, uint32_t from, uint32_t to);
  bool WeightTip(char *text, size_t size, uint32_t from, uint32_t to) const;

  // ---- Overlays and spread ----
  void AddOverlay(const STKPTR &stk, bool relative, bool paint);
  void SetSpreadPartner(const STKPTR &stk, int32_t priceField, BYTE kind, bool paint);
  void ClearOverlays();
  void ComputeSpread();
  // changed: the instrument whose series changed, or null for every series.
  void RecalculateFormulas(const STKPTR *changed, bool incremental);
  bool SpreadMode() const { return Overlays != nullptr && Overlays->formula == nullptr; }
  int OverlayCount() const;

  // Colours every pane's chain from colour 3; with overlays outside spread mode pane 0's
  // head from 3 and each overlay formula continuing.
  void RecolourFormulas();

  // ---- Indicator commands ----
  void SetPaneIndicator(const char *name, bool calculateNow);

  // ---- The page record's formulas the chart could not show ----
  // Puts back into a page record what Construct read from one and could not load, over
  // what the page save took from the formulas shown: for a pane that still shows its
  // stand-in ("K", "VOL") the stored formula's name, parameter values and reference
  // levels; the stored formulas chained after the main pane's that were not loaded, each
  // at its stored place; in spread mode pane 0's name is the formula the chart shows again
  // when the spread ends. "MA" put onto the stand-in "K" by MaOnK is the stand-in's and
  // is not written. Once the trader puts another formula into a pane, the pane is saved as
  // it shows.
  void KeepStoredFormulas(MVCDATA_12 &record) const;

  // ---- Keyboard and delete commands (TechChartEdits.cpp) ----
  // The first bar FirstVisibleBar gives while FirstBar is -1 (the newest bar at 93 %).
  int32_t AutomaticFirstBar() const;
  // Whole bars in the usable width at the current zoom.
  int32_t PageBars() const;
  // FirstBar = the position of `time` on the axis, -1 when it is not there exactly or
  // lies at or after the automatic first bar.
  void HoldFirstVisibleTime(uint32_t time);
  // The time of the first visible entry (0 with an empty axis).
  uint32_t FirstVisibleTime() const;
  // Every overlay (or the spread partner) detached and destroyed; the axis rebuilt with
  // the first visible time kept; CursorBar -1.
  void DropOverlaysKeepingPosition();
  // After a new name table: the price series serve their instruments by the new table's
  // indexes, and each overlay (or the spread partner) takes its series' instrument again.
  // One whose series now serves another code left the table and goes (as a page drops an
  // overlay that no longer resolves), the rest keeping their line colours in turn; without
  // the spread partner, or with no overlay left, the overlays are cleared (ClearOverlays).
  // Nothing changes when every overlay still serves its own code.
  void FollowOverlays();
  // Removes the first overlay whose formula is selected (not in spread mode), gives the
  // rest the line colours COLOR05..COLOR11 in turn and rebuilds the axis keeping the first
  // visible time. False when none was selected.
  bool RemoveSelectedOverlay();
  // Removes the first selected formula chained after the head of `pane`; "MA" on "K"
  // switches MaOnK off in the user's settings. False when none was selected.
  bool RemoveSelectedChained(uint32_t pane);
  // Removes sub-pane `pane` (1 .. pane count - 1): its formula, its height given to the
  // panes above (the main pane grows, panes 1 .. pane - 1 move down), the later panes
  // moved up one place with their rectangles, ranges, formulas and attribute names, the
  // pane count lowered, CurrentPane kept inside and the ratios stored.
  void RemovePane(uint32_t pane);
  // The pane count n (1..6): the formulas of panes n and up destroyed and their names
  // cleared; each new pane i gets the default formula of its index (VOL, MACD, AMOUNT,
  // RSI, DMA), loaded with its parameters, calculated and coloured (an empty formula when
  // the store cannot load it); CurrentPane kept on a sub-pane; the default ratios and the
  // layout of the window's chart area.
  void SetPaneCount(uint32_t n);
  // One formula (not its chain) calculated again over the main series, or an overlay's
  // over its own series.
  void RecalculateFormula(CNrIndex *formula) { CalcMain(formula, false, false); }
  void RecalculateOverlay(COverlappedStock *node) { CalcOverlay(node, false, false); }

  // ---- Layout ----
  // The layout of the current ChartRect (pane rectangles from PaneRatios).
  void LayoutChart();
  void StorePaneRatios();

  // ---- Messages and notifications ----
  // 2559: wParam 0 live, 100 reloaded, other values progress.
  void OnSeriesData(WPARAM wParam, LPARAM agent);
  // 2125: reloads the first formula of that name in every pane; true when any matched.
  bool RecompileFormula(const char *name);
  // 2126 from `sender` (the sending view's lParam identity) with a period code or 0.
  void OnPeriodParams(LPARAM sender, LPARAM selfIdentity, LPARAM periodCode);
  // The chart's share of Notify: codes 1 (change of instrument), 8 (3: periodic refresh),
  // 14, 16, 18. True when the code was one of them and the condition held.
  bool Notify(int code, const STKPTR &stk, DWORD param);
  void ChangeInstrument(const STKPTR &stk, DWORD param);
  void PeriodicRefresh();

  // ---- Period ----
  void KindAndMultiple(int *kind, int *multiple) const;
  int PeriodCode() const { return attributes.period; }
  bool DayOrLonger() const { return attributes.period >= 8 && attributes.period <= 12; }
  // The time-axis entry the legends and the info box show: the cursor bar's, else the last
  // one; -1 on an empty axis. The main series' bar at its time (-1 when it has none).
  int ShownEntry() const;
  int ShownBar() const;

  // ---- Fields (the chart's own, in this order) ----
  char MainSeriesCode[8] = {};
  const STKNAME *MainInstrument = nullptr;
  uint32_t CursorIndex = 0;
  uint32_t CurrentPane = 0;
  CNrIndex *PaneFormulas[kMaxChartPanes] = {};
  int32_t MainAgent = -1;
  BarRecord *Bars = nullptr;
  uint32_t BarCount = 0;
  uint32_t BarCapacity = 0;
  int32_t CursorBar = -1;
  uint8_t *InfoMineRecords = nullptr;
  uint32_t InfoMineCount = 0;
  WeightRecord *WeightRecords = nullptr;
  uint32_t WeightCount = 0;
  uint32_t WeightCapacity = 0;
  COverlappedStock *Overlays = nullptr;
  uint32_t *TimeAxis = nullptr;
  uint32_t TimeAxisCount = 0;
  uint32_t TimeAxisCapacity = 0;
  RECT ChartRect{0, 0, 0, 0};
  RECT PaneRects[kMaxChartPanes] = {};
  struct Range {
    double min, max;
  } PaneRanges[kMaxChartPanes] = {};
  double PaneRatios[kMaxChartPanes] = {1.0};
  int32_t AxisWidth = 61;
  uint32_t ZoomLevel = kDefaultZoomLevel;
  int32_t FirstBar = -1;
  BYTE IncrementalRecalcPending = 0;
  BYTE FullRecalcPending = 0;
  int32_t LoadProgress = 100;
  double SpreadDiffMin = 0, SpreadDiffMax = 0, SpreadRatioMin = 0, SpreadRatioMax = 0;

  // The ex-rights mode ticked in the menu (N25, N27, N28).
  int ExRightsMode = kExRightsNone;
  // The period multiple of the periods of any minutes or days; kept in the attributes'
  // periodMultiple, so that a page saves it.
  int32_t PeriodMultiple = 1;

  // What Construct read from the page record and could not load (KeepStoredFormulas).
  struct StoredPaneFormula {
    bool held = false;  // the pane shows its stand-in for this formula
    char name[kFormulaNameBytes] = {};
    double params[kPaneFormulaValues] = {};
    VIEW_REFLINE refLines[kPaneFormulaValues] = {};
  };
  StoredPaneFormula StoredPanes[kMaxChartPanes];
  struct StoredChainedFormula {
    int place = 0;  // its index in the record's list of chained formulas
    char name[kFormulaNameBytes] = {};
    double params[kPaneFormulaValues] = {};
  };
  StoredChainedFormula StoredChained[kMaxOverlays];
  int StoredChainedCount = 0;
  // MaOnK chained "MA" onto the main pane's stand-in "K" at construction.
  bool StandInMa = false;

  VIEW_ATTR_12 &attributes;
  // The main series record a calculation receives: MainSeriesCode, whose first 8 bytes
  // are the code, followed by MainInstrument.
  const void *SeriesRecord() const { return MainSeriesCode; }

 private:
  bool AllocateBars();
  void CopyMainSeries();
  void AdjustRange(uint32_t from, uint32_t to);
  void AskOverlaysForMore(int historyMode);
  void ValidatePositions(bool resetPosition);
  bool GrowAxis(uint32_t needed);
  void AxisOutOfMemory();
  void FillSeriesCode(const STKPTR &stk, char code[8], const STKNAME **entry);

  // Calculations.
  bool CalcMain(CNrIndex *formula, bool chain, bool incremental);
  bool CalcOverlay(COverlappedStock *node, bool chain, bool incremental);
  bool LoadPaneFormula(CNrIndex *formula, const char *name);
  void ColourChains();
  void ColourPaneZeroWithOverlays();
  // Pane 0's head was loaded again from the store: outside spread mode its own levels give
  // way to the instrument's of the reference-line file.
  void RestoreMainRefLevels();
  // The last overlay went: pane 0's chain, left alone while overlays were shown, is
  // calculated over the main series as it is now.
  void CalculateMainChain();
  void ClearSelection();
  void RestoreMainFormula(bool calculate);
  void KeepFirstVisibleTimeThroughLoad();
  void ReleaseOverlayAgents(COverlappedStock *node);
  void MarkPending(WPARAM wParam);

  IChartHost &host_;
  IChartData &data_;
  ChartBaseAgents &base_;
  PACKTIME rawFirstTime_ = 0;
  bool closed_ = false;
};

// Colours a formula chain from colour-table entry `first`, each formula continuing where
// the previous one ended; the entry after the last.
int ColourChain(CNrIndex *head, int first);

// The pane name of a VIEW_ATTR_12 slot as a NUL-terminated string (at most 15 bytes).
void SetPaneName(VIEW_ATTR_12 &attributes, int pane, const char *name);
