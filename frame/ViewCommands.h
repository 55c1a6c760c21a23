// What the frame's commands, its key routing and its status bar need of every view and of
// the frame itself beyond IView and IMainFrame: the view's own attribute record and
// history, activation, its command strip, its instrument list, printing, its hot-key
// captions, a chosen user block and the frame's menu commands that a view carries out
// itself; and the frame's menu and tool-button handlers that commands run by their frame
// names. What only one kind has (a board's rows and tabs, a chart's view commands, the
// news view's way back) is that kind's facet of IView (frame/PageHost.h).
//
// Every view kind of a page answers IViewCommands (IView::Commands): a kind that the
// commands leave alone says so in its own answer. The frame (or a test frame) that
// implements IFrameHandlers is reached through HandlersOf(frame).
//
// The common view steps of the frame's commands (FindViewOfKind, ZoomFollow,
// AlignTickMode) are here too, for the frame and for the views' own windows that bring up
// a view (the fired-alert window).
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
  Columns,           // 报价栏目: the board's column dialog
};

class IViewCommands {
 public:
  // TMultiViewChild::MakeActive: the view becomes the page's active view (or, when it is,
  // takes the focus), the frame's tools follow its kind.
  virtual void MakeActive() = 0;
  // The view's own attribute record (kind, instrument, items, block, flags, period, list).
  virtual VIEW_ATTR_12 &Attributes() = 0;
  // The latest entry of that kind in the view's attribute history, or null.
  virtual VIEW_ATTR_12 *LatestHistoryEntry(int16_t kind) = 0;
  // The window of its command strip (the zoom button the page gave every view), or null.
  virtual HWND CommandStripWindow() = 0;
  // The instrument list the view holds as its own (charts and the F10 text view; 0 none)
  // and its position in it.
  virtual DWORD ListHandle() const = 0;
  virtual int32_t ListPosition() const = 0;
  // The view operation Print (系统 → 打印).
  virtual void Print() = 0;
  // 加入自选 with the chosen user block: a quote board's current row
  // (TReport::AddCurrentToBlock), a chart's instrument (TDrawView::AddToUserBlock).
  virtual void AddToUserBlock(int block) = 0;
  // Re-captions its menus with the current hot keys.
  virtual void UpdateHotKeyCaptions() = 0;
  // A menu command of the frame that the view carries out itself.
  virtual void RunMenuCommand(ViewMenuCommand command, int arg) = 0;

 protected:
  ~IViewCommands() = default;
};

// The view's commands; null for no view.
inline IViewCommands *CommandsOf(IView *view) { return view ? view->Commands() : nullptr; }

// ---- The common view steps ----
// A view of that kind on the page (linked views only when linkedOnly): the active view when
// it is one, else the first in the page's view order; null when there is none.
IView *FindViewOfKind(IPageHost *page, int16_t kind, bool linkedOnly);
// After `view` was brought up: when another view of the page is zoomed, the page zooms
// this one.
void ZoomFollow(IPageHost *page, IView *view);
// The trend chart's tick mode made to follow "闪电图优先(&T)": an existing chart switches
// either way, a new one only out of tick mode when the option is off.
void AlignTickMode(IMainFrame &frame, IView *chart, bool isNew);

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
