// What the frame's commands, its key routing and its status bar need of a view and of the
// frame itself beyond IView and IMainFrame: the view's own attribute record and history,
// its instrument list, activation, its command strip and grid windows, the chart commands,
// and the frame's menu and tool-button handlers that commands run by their frame names.
//
// Both are optional facets: a view that implements IViewCommands is reached through
// CommandsOf(view); the frame (or a test frame) that implements IFrameHandlers is reached
// through HandlersOf(frame). A view or frame without the facet simply does not take part:
// the commands that need it do nothing.
//
// GUI thread only.
#pragma once

#include <cstdint>

#include "frame/MainFrame.h"
#include "frame/PageHost.h"
#include "frame/ViewRecords.h"

class TObject;

// The frame's menu commands that a view carries out with its own handler (the chart's or
// the board's); `arg` is the frame item's Tag where the command names one.
enum class ViewMenuCommand : int {
  RefreshData,       // 数据刷新: a chart reloads its data
  InfoWindow,        // 信息窗口: the chart's info-window handler
  OverlayAxis,       // 相对坐标 / 绝对坐标 (arg 0, 1)
  ValueAxis,         // 数值坐标 / 百分比坐标 / 对数坐标 (arg 0, 1, 2)
  InvertSubChart,    // 反转副图
  IndicatorParams,   // 指标参数
  ReferenceLines,    // 参考线
  DeleteAllLines,    // every drawn line of the chart deleted
  SpiralCalendar,    // the chart's spiral-calendar flag (arg 0, 1); the chart repaints
  LineToolCheck,     // the chart's own 画线工具 item takes the check (arg 0, 1)
  Print,             // 打印
  Columns,           // 报价栏目: the board's column dialog
};

class IViewCommands {
 public:
  // TMultiViewChild::MakeActive: the view becomes the page's active view.
  virtual void MakeActive() = 0;
  // The view's own attribute record (kind, instrument, items, block, flags, period, list).
  virtual VIEW_ATTR_12 &Attributes() = 0;
  // The latest entry of that kind in the view's attribute history, or null.
  virtual VIEW_ATTR_12 *LatestHistoryEntry(int16_t kind) = 0;
  // Charts and F10 views: their instrument list handle (0 none) and position.
  virtual DWORD ListHandle() const = 0;
  virtual int32_t ListPosition() const = 0;
  // Quote board: its rows in order and its grid's current row (1 = the first row).
  virtual int RowCount() const = 0;
  virtual STKPTR RowInstrument(int row) const = 0;
  virtual int CurrentRow() const = 0;
  // Ranking board: the instrument of the current row of its current sub-board; false when
  // that sub-board has no current row.
  virtual bool RankingCurrentInstrument(STKPTR *out) const = 0;
  // The window of its command strip (null when it has none) and, for a quote board, of its
  // grid control.
  virtual HWND CommandStripWindow() = 0;
  virtual HWND GridWindow() = 0;
  // Trend and technical charts: the chart view's ViewCommand (command id).
  virtual void ViewCommand(int id) = 0;
  // Trend and technical charts: in browsing mode of its tick list.
  virtual bool TickListBrowsing() const = 0;
  // Technical chart: ChangePeriod (view, period code) and SetPaneIndicator (name, 1).
  virtual void ChangePeriod(int period) = 0;
  virtual void SetPaneIndicator(const char *formula) = 0;
  // Technical chart: its ex-rights mode (0 不除权, 1 前复权, 2 后复权) and its ex-rights handler
  // (TTechForm::N25Click) given the item of that mode.
  virtual int ExRightsMode() const = 0;
  virtual void SetExRights(int mode) = 0;
  // Technical chart: its first overlaid instrument (false: none), whether that has a
  // formula object of its own and its mode byte (non-zero: relative axis).
  virtual bool FirstOverlay(bool * /*hasFormula*/, int * /*mode*/) const { return false; }
  // Technical chart: the check of its own axis-inversion item ("启用") and the program-wide
  // sub-chart inversion ("反转副图").
  virtual bool AxisInverted() const { return false; }
  virtual bool SubChartInverted() const { return false; }
  // Technical chart: its own menu handlers of commands 67 商品叠加, 68 套利分析, 69 画线工具,
  // 72 指标管理, 73 坐标反转, each given the chart's own item.
  virtual void ChartMenuCommand(int id) = 0;
  // Quote board: TReport::N1Click (add a tab), TReport::N3Click (close the tab),
  // TReport::AddCurrentToBlock; charts: TDrawView::AddToUserBlock.
  virtual void AddBlockTab() = 0;
  virtual void CloseBlockTab() = 0;
  virtual void AddToUserBlock(int block) = 0;
  // Quote board tabs: the tab list (block numbers) shown, selecting one, appending one with
  // its text and dropping the last.
  virtual int TabCount() const = 0;
  virtual int TabBlock(int tab) const = 0;
  virtual void SelectTab(int tab) = 0;
  virtual void AppendTab(int block, const char *text) = 0;
  virtual void DropLastTab() = 0;
  // The news view's "back" handler (TMsgForm::N8Click).
  virtual void NewsBack() = 0;
  // Re-captions its menus with the current hot keys.
  virtual void UpdateHotKeyCaptions() = 0;
  // A menu command of the frame that the view carries out itself; views without the
  // command ignore it.
  virtual void RunMenuCommand(ViewMenuCommand /*command*/, int /*arg*/) {}

 protected:
  ~IViewCommands() = default;
};

inline IViewCommands *CommandsOf(IView *view) { return dynamic_cast<IViewCommands *>(view); }

// The frame's handlers that commands and the key routing run by their frame names.
class IFrameHandlers {
 public:
  virtual void N55Click(TObject *Sender) = 0;            // 循环报价: the quote-cycling dialog
  virtual void MenuItem95Click(TObject *Sender) = 0;     // 全屏显示: the full-screen toggle
  virtual void ToolButton23Click(TObject *Sender) = 0;   // 页面循环 (the Shift key: backwards)
  virtual void ToolButton9Click(TObject *Sender) = 0;    // 数据刷新
  virtual void ToolButton22Click(TObject *Sender) = 0;   // 信息窗口
  virtual void MenuItem109Click(TObject *Sender) = 0;    // 退出系统
  virtual void S1Click(TObject *Sender) = 0;             // 预警设置(&S)
  virtual void Y1Click(TObject *Sender) = 0;             // 周期设置(&Y): the period-order dialog
  // A page of the page menu; with no sender the page number the keyboard wizard chose.
  virtual void OpenPageClick(TObject *Sender, int pageNumber) = 0;
  virtual void N37Click(TObject *Sender) = 0;             // 交易: the trading command
  virtual void OnTradeMinimizeClick(TObject *Sender) = 0; // the trading panel's hide button

 protected:
  ~IFrameHandlers() = default;
};

inline IFrameHandlers *HandlersOf(IMainFrame &frame) { return dynamic_cast<IFrameHandlers *>(&frame); }
