// TTechForm: the technical chart of a page (view kind 0x1002). The window half of the
// chart: its form, components and menus, its cursors, back buffer and hover tips, the
// messages it handles itself, and the host of its window-free model (TTechChart, which
// holds the panes, formulas, series, axis, overlays and layout).
//
// PaintChart composes the chart into the back buffer (title, panes with their bars,
// formulas, legends and value axes, the time axis, ex-rights and information-mine
// markers, drawn lines, the spiral calendar), RefreshChart puts it on the window with the
// cross-hair and its labels, and DrawQuoteLine, SetLoadProgress and FillInfoBox update
// their parts in place (ChartPaint.cpp, ChartCrossHair.cpp). Drawn lines and reference
// lines are read and written through LoadDrawnLines and LoadRefLines (TechFormLines.cpp);
// the keyboard, the mouse and the menu commands live in ChartKeys.cpp, ChartMouse.cpp,
// LineMouse.cpp, ChartCommands.cpp, ChartMenus.cpp and ChartPeriods.cpp.
//
// GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "chartdraw/DibBitmap.h"
#include "formulaui/IndicatorMenu.h"
#include "frame/PageHost.h"
#include "frame/ViewCommands.h"
#include "pages/TMultiViewChild.h"
#include "techchart/DrawnObjects.h"
#include "techchart/LineFiles.h"
#include "techchart/TDrawView.h"
#include "techchart/TechChart.h"

class EToolTip;

// The information-mine window (TInfoLinkDlg of the information views), reached through
// this interface, which the program installs; null: Notify code 20 shows nothing.
class IInfoMineWindow {
 public:
  virtual ~IInfoMineWindow() = default;
  // Creates the program's one window on first use and shows the instrument's records
  // (kind 2, record -1), giving it the focus.
  virtual void ShowContract(int kind, int record, const STKPTR &stk) = 0;
};
void SetInfoMineWindow(IInfoMineWindow *window);
IInfoMineWindow *InfoMineWindow();

// The display-options dialog of one chart (the frame's TQuoteOptionDlg re-laid out); the
// program installs it. Null: the properties command does nothing.
struct ChartViewOptions;
using ChartOptionsDialogFn = bool (*)(TCustomForm *owner, ChartViewOptions *options);
void SetChartOptionsDialog(ChartOptionsDialogFn dialog);

class TTechForm : public TDrawView, public IChartView, public ITechChartView, public IChartHost, public IChartState {
 public:
  TTechForm(TMultiViewMain *page, TreeNode *node, ViewHistory *history, MVCDATA_12 *data,
            const VIEW_ATTR_12 *attributes);
  ~TTechForm() override;

  // ---- View operations ----
  void Notify(int code, const STKPTR &stk, DWORD param, LPARAM extra) override;
  void OnFirstShow() override;
  void ApplyColors() override;
  void CollectSubscriptions(EArray<STKMS> *list) override;
  // The 21 period, overlay, tool and ex-rights captions with their keys, then the base's.
  void UpdateHotKeyCaptions() override;
  void Reload() override;
  void RefreshData() override;
  IChartView *AsChart() override { return this; }
  ITechChartView *AsTechChart() override { return this; }
  IChartState *ChartState() override { return this; }

  // ---- IChartView ----
  bool TickMode() const override { return false; }
  void ToggleTickMode() override {}
  void RepaintInfoBox() override { FillInfoBox(); }
  void SetZoomLevel(int level) override { chart.SetZoomLevel(level); }
  void ReloadAll() override;
  bool TickListBrowsing() const override { return TDrawView::TickListBrowsing(); }

  // ---- IChartState (page save) ----
  DWORD PaneCount() override { return attributes.paneCount; }
  bool QuotePanelShown() override { return Panel1->Visible(); }
  CNrIndex *PaneFormula(int pane) override;
  int PaneFractionCount() override;
  double PaneFraction(int index) override;
  int OverlayCount() override { return chart.OverlayCount(); }
  bool OverlayAt(int index, ChartOverlay *out) override;
  void KeepStoredFormulas(MVCDATA_12 &data) override { chart.KeepStoredFormulas(data); }

  // ---- IChartHost ----
  HWND ChartWindow() override { return HandleAllocated() ? Handle() : nullptr; }
  RECT ChartArea() override;
  void PaintChart() override;
  void RefreshChart() override;
  void PaintLiveBars(uint32_t from) override;
  void SetLoadProgress(int percent) override;
  void FillInfoBox() override;
  void DrawQuoteLine() override { DrawQuoteLine(nullptr); }
  void LoadDrawnLines() override;
  void SaveDrawnLines() override;
  void LoadRefLines() override;
  void QuotePanelPaint() override { PaintQuotePanel(); }
  void TickListRefill(bool full) override { FillTickList(full); }
  void ResetTickList() override { TDrawView::ResetTickList(); }
  void RequestBrokerQueue() override { TDrawView::RequestBrokerQueue(); }
  void PostToFrame(UINT message, WPARAM wParam, LPARAM lParam) override;
  void SendToFrame(UINT message, WPARAM wParam, LPARAM lParam) override;
  LPARAM FrameViewParam() override { return TMultiViewChild::FrameViewParam(); }
  bool IsActiveView() override { return isActiveView != 0; }
  void SetOrderContract(const STKPTR &stk) override;
  void TickValueScale() override;
  DWORD RequestTag() override { return requestId; }

  // ---- ITechChartView: the frame's commands on the chart alone (ChartCommands.cpp;
  // ChangePeriod in ChartPeriods.cpp) ----
  void ChangePeriod(int code) override;
  void SetPaneIndicator(const char *formula) override { chart.SetPaneIndicator(formula, true); }
  int ExRightsMode() const override { return chart.ExRightsMode; }
  void SetExRights(int mode) override;
  bool FirstOverlay(bool *hasFormula, int *mode) const override;
  bool AxisInverted() const override { return N37 != nullptr && N37->Checked; }
  bool SubChartInverted() const override;
  // 67 商品叠加, 68 套利分析, 69 画线工具, 72 指标管理, 73 坐标反转: the chart's own item.
  void ChartMenuCommand(int id) override;
  // ---- IViewCommands: the chart's own menu commands (the rest are the chart base's) ----
  void RunMenuCommand(ViewMenuCommand command, int arg) override;

  // ---- Keyboard, closing and the view command (ChartKeys.cpp) ----
  void FormKeyDown(TObject *Sender, WORD &Key, TShiftState Shift);
  void FormKeyUp(TObject *Sender, WORD &Key, TShiftState Shift);
  // Releases agents, formulas, series, lines and the back buffer; the form is freed.
  void FormClose(TObject *Sender, TCloseAction &Action);
  // 28, 29 the bar table; 77, 78 the previous and 79, 80 the next sub-pane indicator.
  void ViewCommand(int code) override;
  void PreviousPaneIndicator();
  void NextPaneIndicator();
  // The page's arrow buttons (Shift+Left / Shift+Right).
  void ChartKey(WORD key, TShiftState shift) override;
  // Esc's first stage and the bar table: the cross-hair off, the legends redrawn, the
  // info box hidden.
  void HideInfoBox();
  // The key's pointer move: the pointer goes to (x, y) and the mouse handler runs there.
  void RunPointerMove(int x, int y, TShiftState shift);

  // ---- Properties and the remaining commands (ChartCommands.cpp) ----
  void NPropertyClick(TObject *Sender);
  void N30Click(TObject *Sender);
  void N37Click(TObject *Sender);
  void N36Click(TObject *Sender);
  void N39Click(TObject *Sender);
  // Shows the indicator of the item's caption (at most 15 characters, trimmed).
  void RefreshIndex(TObject *Sender);
  void ShowContextMenu(int x, int y) override;
  // A formula of the chart carries the selected flag.
  bool FormulaSelected() const;
  // The handlers of the chart's own items and of the base's items it takes over.
  void BindCommandItems();

  // ---- Indicator commands (ChartIndicators.cpp) ----
  // The pane count from the item's Tag (1..6).
  void N7Click(TObject *Sender);
  // The parameters of the selected formula.
  void N3Click(TObject *Sender);
  // The reference lines of the main formula.
  void R3Click(TObject *Sender);
  // The stored definition of the selected formula in the formula editor.
  void F1Click(TObject *Sender);
  // Deletes the selected formula (through the Delete key).
  void EraseIdxClick(TObject *Sender);
  // The formula the parameter and editor commands act on (see N3Click); null after the
  // message box that says why there is none.
  CNrIndex *FormulaToEdit(const char *spreadText, const char *noneText);

  // ---- Handlers ----
  void FormCreate(TObject *Sender);
  void TechFormResize(TObject *Sender);
  void TechFormPaint(TObject *Sender);
  // The bar time range of a hover at x: false when no bar lies there.
  bool HoverRange(int x, uint32_t *from, uint32_t *to) const;
  // The hover tip text at (x, y), empty when none (markers only).
  std::string HoverTipText(int x, int y);

  // ---- Drawn objects and reference levels (TechFormLines.cpp) ----
  // The files' key of this chart: market folder, code and period.
  LineFileKey LineKey() const;
  // SaveDrawnLines (an IChartHost operation above) writes the objects over the records the
  // chart holds, under the key they were loaded for; then every other chart of that key on
  // the page loads its objects again, so that all of them show one set and no later save
  // of theirs drops a line drawn here. Nothing before the first load. LoadDrawnLines takes
  // the chart's records (and key) anew; an object being placed or moved goes with the old
  // list.
  void RemoveDrawnLines();
  // The other charts of the page whose objects are those of `key` (with its period, or any
  // period with withPeriod false) load their objects (or, with levels, their reference
  // levels) from the files again and repaint.
  void ReloadOtherCharts(const LineFileKey &key, bool withPeriod, bool levels);
  // The main formula's levels into the instrument's record, then the other charts of the
  // instrument show them (nothing in spread mode).
  void SaveRefLines();
  void RemoveRefLines();
  // The levels of `key`'s record into `formula` (the reference-line dialog starts from
  // them); the formula's levels into that record, after which the other charts of the
  // instrument show them.
  void LoadRefLinesOf(const LineFileKey &key, CNrIndex *formula);
  void SaveRefLinesOf(const LineFileKey &key, CNrIndex *formula);
  // The key of the objects the chart shows (the one they were loaded for).
  const LineFileKey &ShownLinesKey() const { return LinesKey; }
  // Every drawn line of `key` deleted (the user confirmed it): the chart's own objects when
  // it still shows that key, else only the file's records; the charts of the key follow.
  void DeleteLinesOf(const LineFileKey &key);
  // An object as the line file keeps it (the key of the chart's objects, its pane's
  // formula): what finds it again after a wait during which the list may have been loaded
  // anew (its objects replaced).
  DrawnLineRecord LineIdentity(const TLine &line) const;
  // The index of the object with that identity (`preferred` when it is one, else the
  // first), or -1.
  int FindLine(const DrawnLineRecord &identity, int64_t preferred = -1) const;
  // The object the line menu acts on: the one it was opened on, found again after the
  // menu's loop; outside a menu the one DelLine's Tag names. -1 when it is gone.
  int MenuLineIndex() const;
  // Destroys the objects of one pane (the pane is being removed).
  void RemovePaneLines(uint32_t pane);
  // Gives every object its pane's current geometry.
  void RelayoutLines();
  // Destroys every object, saves, refreshes.
  void DeleteAllLines();
  // The painting entry point: RelayoutLines, then every drawn object into dc (the back
  // buffer), then the spiral calendar over the main pane while SpiralCalendarOn is set.
  void PaintDrawnObjects(HDC dc);
  // The first object hit at p (its part in *part), or -1.
  int HitTestLines(POINT p, int32_t *part) const { return DrawnLines.HitTest(p, part); }
  // The drawn-object tip at (x, y) ("<tool name>（点击右键修改属性）\r\n<value>", the value at
  // y in the scale of the object's own pane), empty when no object of tools 1 to 27 is there.
  std::string DrawnLineTipText(int x, int y) const;
  // A drawing tool is being placed: one is chosen in the drawing-tool box (the next press
  // places it) or an object's anchors are being placed.
  bool PlacingDrawingTool() const;

  DrawnLineList DrawnLines;
  // The file records the objects stand for, the key they were loaded for and whether a
  // load happened; LineLoads counts the loads (a wait can tell that the list was replaced).
  HeldLineRecords HeldLines;
  LineFileKey LinesKey;
  bool LinesLoaded = false;
  uint32_t LineLoads = 0;
  // The object the line menu was opened on, while its loop runs.
  bool MenuLineHeld = false;
  DrawnLineRecord MenuLineRecord{};
  bool SpiralCalendarOn = false;

  // ---- Painting, legends, cross-hair, info box (ChartPaint.cpp, ChartLegend.cpp,
  // ChartCrossHair.cpp). A null context draws on the window. ----
  void DrawQuoteLine(HDC dc);
  void DrawLoadProgress(HDC dc);
  void DrawCursorSpiralCalendar(HDC dc);
  // Legend rows of every pane; eraseOverlays takes the cross-hair and its labels off first
  // and puts them back at the end. Without a context the rows are drawn into the back
  // buffer and composed onto the window (ShowLegendRows).
  void DrawLegends(HDC dc, bool eraseOverlays);
  void ShowLegendRows();
  void DrawCrossHair(bool ignored, HDC dc);
  void DrawCrossHairLabels(bool erase, HDC dc);
  // Takes the labels and the cross-hair (when on) off the window and forgets where they
  // were, so that no repaint puts them back before the pointer shows a place again.
  void EraseCrossHairAndLabels();
  // Without a context the split line goes into the back buffer.
  void XorSplitLine(HDC dc);
  void XorRubberBand(HDC dc);
  // The back buffer with the transient layers onto `target` (handles: the placed drawn
  // lines show their handles).
  // With `part`, only that rectangle of the chart.
  void ComposeChart(HDC target, BYTE handles, const RECT *part = nullptr);
  // The handles flag of the last whole composition, which a composition of a part repeats.
  BYTE LastComposedHandles = 1;
  // PaintChart's layers into the back buffer (without counting a paint); clipped:
  // only inside r, the back buffer elsewhere as it was.
  void PaintChartLayers();
  void PaintChartClipped(const RECT &r);
  // The title row with the quote line, whole, and the legend rows only inside r, into the back buffer.
  void PaintLiveTexts(const RECT &r);
  // direct false only asks for a repaint; RefreshChart() is direct.
  void RefreshChart(bool direct);
  // Lays out the info box's captions and values (the 股本 row stays below its height).
  void ArrangeInfoBox();

  // ---- Periods (ChartPeriods.cpp; ChangePeriod above) ----
  // The page made the chart its active view: the period marks follow it.
  void OnActivated() override { SyncPeriodMarks(); }
  void SyncPeriodMarks();
  void N12Click(TObject *Sender);

  // ---- The context menu and its item commands (ChartMenus.cpp) ----
  // The items' handlers, the indicator separator and the bar table's set-up and events.
  void BindChartMenuItems();
  // The chart's preparation of PopupMenu1 (bar-table mode, period mark, "删除指标", the
  // overlay and scale items, the indicator submenus), then the base's.
  void PopupMenu1Popup(TObject *Sender);
  // One submenu per formula group after the last "-" of "技术分析" (the old ones removed).
  void RebuildIndicatorMenus();
  void N25Click(TObject *Sender);   // 不除权 / 前复权 / 后复权 (Tag 0..2)
  void N29Click(TObject *Sender);   // 商品叠加
  void N20Click(TObject *Sender);   // 套利分析
  void R1Click(TObject *Sender);    // 相对坐标 / 绝对坐标 (Tag 0, 1)
  void V1Click(TObject *Sender);    // 数值坐标 / 百分比坐标 / 对数坐标 (Tag 0..2)
  void NLineClick(TObject *Sender); // 画线工具: the frame's drawing-tool button
  // The base's info-panel switch, then the chart laid out for the width it now has.
  void N5Click(TObject *Sender) override;
  // The back buffer resized to ChartRect and the bar information box Panel2 placed at its
  // left (right with the value axis on the right).
  void FitBackBufferAndInfoBox();
  // The ex-rights mode the items' marks say (0 none, 1 forward, 2 backward).
  int MarkedExRightsMode() const;

  // ---- The bar table (BarTable.cpp) ----
  void DrawGrid1DrawCell(TObject *Sender, int ACol, int ARow, const RECT &Rect, TGridDrawState State);
  void DrawGrid1MouseDown(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  // The text and colour-table index of a data cell (row >= 1); false for a row past the
  // series.
  bool BarCellText(int col, int row, char *text, size_t size, int *colour) const;
  // Header of column 6: "持仓量" for markets of kind 2, else "成交额".
  const char *BarTableHeader(int col) const;

  // ---- The mouse (ChartMouse.cpp: navigation and selection; LineMouse.cpp: drawn lines) ----
  // Binds the mouse handlers and the context menu (OnFirstShow).
  void InstallMouseHandlers();
  void FormMouseDown(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  // The pointer-move handling: tips, drags, rubber band, cursor shape, cross-hair and
  // labels. The keyboard's cursor keys call it with the point they moved to.
  void FormMouseMove(TObject *Sender, TShiftState Shift, int X, int Y);
  void FormMouseUp(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  // Double-click and Enter: the information-mine window for the marker strip, else the
  // cross-hair and the info box switched. point: x in the low 16 bits, y in the high
  // (both signed). Returns 0.
  LRESULT ToggleCrossHairAt(LPARAM point);
  // Cross-hair off (erased first), no cursor bar, legends redrawn.
  void SwitchCrossHairOff();
  // Drawn lines under the mouse: the press (true when it was handled), a move while an
  // object is placed or moved, the hover cursor.
  bool LineMouseDown(int x, int y, int pane);
  // The press that places a text object and asks for its text (LineMouseDown's step for
  // tool 15).
  bool PlaceTextLine(int x, int y, int pane);
  void LineMouseMove(int x, int y);
  bool LineMouseUp(int x, int y);
  void LineHoverCursor(int x, int y);
  // Shows or removes a drawn object's hover mark.
  void MarkLineHover(TLine *line, bool hovered);
  // The pointer is no longer over any object (it left the chart, or a modal window took
  // it): every hover mark is removed.
  void ClearLineHover();
  // An object's context from pane `pane` as the chart stands.
  void PlaceLine(TLine *line, uint32_t pane);
  void FormContextPopup(TObject *Sender, POINT MousePos, bool &Handled);
  void DelLineClick(TObject *Sender);
  void A1Click(TObject *Sender);
  void N35Click(TObject *Sender);

  // ---- Painting state ----
  BYTE DragScrolling = 0;
  uint32_t SplitDragPane = 0;  // the pane boundary being dragged, 0 none
  BYTE RubberBanding = 0;
  RECT RubberBand{0, 0, 0, 0};  // x1, y1, x2, y2
  RECT PriceLabelRect{0, 0, 0, 0};
  RECT TimeLabelRect{0, 0, 0, 0};

  // What the drawn objects add to the painting. Each is empty until the drawn-object code
  // fills it; empty hooks draw nothing.
  struct DrawnLineHooks {
    // Every drawn line onto dc: placed lines recalculated with `handles`, others drawn.
    std::function<void(HDC dc, BYTE handles)> paint;
    // The drawn lines take the new scales after a PaintChart.
    std::function<void()> relayout;
    // The spiral-calendar table of the date (year x 10000 + month x 100 + day) at (x, y).
    std::function<void(HDC dc, int x, int y, uint32_t date)> spiralCalendar;
  } LineHooks;

  // ---- The model ----
  TTechChart chart;

  // ---- Components (names as the form has them) ----
  TDrawGrid *DrawGrid1 = nullptr;
  TPanel *Panel2 = nullptr;
  TLabel *Labels[19] = {};  // Label2 .. Label20
  TMenuItem *N29 = nullptr, *D1 = nullptr, *R1 = nullptr, *R2 = nullptr, *N20 = nullptr, *NLine = nullptr;
  TMenuItem *C1 = nullptr, *V1 = nullptr, *P1 = nullptr, *L1 = nullptr, *N36 = nullptr, *N37 = nullptr,
            *N39 = nullptr, *EraseIdx = nullptr, *R3 = nullptr, *N30 = nullptr;
  TMenuItem *N1 = nullptr;
  TMenuItem *PeriodItems[14] = {};  // N12, N13, N14, N17, N21, N16, N31, N51, N151, N301, N601, N1201, N2401, N22
  TMenuItem *NWeight = nullptr, *N25 = nullptr, *N27 = nullptr, *N28 = nullptr, *N18 = nullptr, *N19 = nullptr;
  TPopupMenu *PopupMenu2 = nullptr;
  TMenuItem *D2 = nullptr, *P2 = nullptr, *F1 = nullptr;
  TPopupMenu *DelPopMenu = nullptr;
  TMenuItem *DelLine = nullptr, *A1 = nullptr, *N35 = nullptr;

  // ---- Window state of the chart ----
  HCURSOR Cursors[8] = {};
  BYTE CrossHairOn = 0;
  BYTE MouseTracking = 0;
  BYTE HoverArmed = 0;
  int32_t CrossX = -1, CrossY = -1;
  int32_t PointerX = -1, PointerY = -1;
  int32_t TipX = -1, TipY = -1;
  uint32_t LineCount = 0;
  int32_t DrawTool = -1;
  int32_t DrawState = 0;
  // Where the press that placed the last anchor of the object being placed was: a release
  // away from it ends a drag, which places the next anchor there.
  POINT LinePress{-1, -1};
  EDibBitmap BackBuffer;
  // The last composition up to the drawn lines (back buffer, pane mark, lines), without the
  // cross-hair, labels and band: what the labels are erased from.
  EDibBitmap ComposedBuffer;
  // How often each painting step ran: fixed counters (they wrap), so that keeping them
  // costs nothing over a trading day; benchmarks and tests compare them before and after.
  struct PaintCounters {
    uint32_t paintChart = 0;
    uint32_t refreshChart = 0;
    uint32_t loadProgress = 0;
    uint32_t infoBox = 0;
    uint32_t Total() const { return paintChart + refreshChart + loadProgress + infoBox; }
  };
  PaintCounters Painted;
  // The composition's scratch bitmap, kept between compositions.
  EDibBitmap ComposeScratch;
  // A live bar's bands of the back buffer, and their pixels before it was painted (kept
  // between live bars).
  RECT LiveBands[3 + 4 * kMaxChartPanes];
  int LiveBandCount = 0;
  std::vector<BYTE> LiveSaved;
  // Where the price labels of the highest and lowest bars were at the last paint, and are now.
  std::vector<int64_t> LastLabelBars, LiveLabelBars;
  // What the last complete paint of the back buffer showed.
  struct PaintedView {
    bool valid = false;
    RECT rect{0, 0, 0, 0};
    int64_t first = 0;
    int count = 0;
    uint32_t axisCount = 0;
    uint32_t zoom = 0;
  } LastPaint;

  // The frame's shared tool tip (made on first use; deleted with DeleteChartToolTip).
  static EToolTip *SharedToolTip;

 protected:
  void WndProc(TMessage &message) override;

 private:
  void BuildComponents();
  void ShowTip(int x, int y, const std::string &text);
  void HideTip();
  // Keyboard steps (ChartKeys.cpp).
  void EscapeKey();
  void PageKey(bool next);
  void ReloadAfterPaging();
  void ScrollKey(bool left, TShiftState shift);
  void ZoomOutKey();
  void CursorKey(WORD key, TShiftState shift);
  void DeleteKey();
  void EnterKey();
  bool pagingHeld = false;
};

// Registers TTechForm with the page's view factory for VIEW_TECH.
void RegisterTechChartView();
// Deletes the shared tool tip (program exit, tests).
void DeleteChartToolTip();

