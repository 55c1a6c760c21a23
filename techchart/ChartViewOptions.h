// The display options of one chart view as the options dialog edits them: the chart fills
// them from its attributes, the dialog (TQuoteOptionDlg re-laid out for one chart, see
// ShowChartViewOptions) shows and changes them, and the chart applies what changed.
#pragma once

#include <cstdint>

#include "datacore/StockTypes.h"

struct ChartViewOptions {
  STKPTR stk;                 // the chart's instrument (captions of items 11 and 12)
  bool itemsDisabled = false; // an index category of a kind-1 or kind-6 market
  bool infoVisible = false;   // "显示信息窗口"
  bool infoLeft = false;      // "将信息窗口置于左侧"
  bool todayMinOnly = false;  // "分钟线只显示当日数据"
  bool noAxis = false;        // "不显示坐标"
  bool axisRight = false;     // "坐标置于右侧"
  bool tickBottomUp = false;  // "成交明细由下至上显示"
  bool enterCycles = true;    // "按下回车键时在报价、走势、K线间循环"
  uint8_t items[26] = {};     // quote-panel field codes in order, 0 ends
};
