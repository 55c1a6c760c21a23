// The technical chart's drawn objects and reference levels: the view's side of the line
// files, the layout of every object on its pane, painting, the tip and deleting them all.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "chartdraw/ChartNumeric.h"
#include "datacore/TDataIO.h"
#include "datacore/TMarketData.h"
#include "formula/CNrIndex.h"
#include "techchart/ChartGeometry.h"
#include "techchart/SpiralCalendar.h"
#include "techchart/TTechForm.h"

namespace {

PaneFormulaNames PaneNamesOf(const TTechChart &chart, uint32_t paneCount) {
  PaneFormulaNames names;
  names.count = static_cast<int>(std::min<uint32_t>(paneCount, kMaxChartPanes));
  for (int i = 0; i < names.count; ++i) names.names[i] = chart.PaneFormulas[i] != nullptr ? chart.PaneFormulas[i]->name : nullptr;
  return names;
}

int32_t DecimalDateOf(PACKTIME t) {
  return static_cast<int32_t>(PackTimeYear(t) * 10000 + PackTimeMonth(t) * 100 + PackTimeDay(t));
}

}  // namespace

LineFileKey TTechForm::LineKey() const {
  const TMarketData *market = TDataIO::Market(attributes.stk.market);
  const char *code = chart.MainInstrument != nullptr ? chart.MainInstrument->code : chart.MainSeriesCode;
  return MakeLineFileKey(market != nullptr ? market->Folder() : "", code,
                         static_cast<int32_t>(static_cast<int8_t>(attributes.period)));
}

void TTechForm::PlaceLine(TLine *line, uint32_t pane) {
  // The pane's plotting area: below its legend row, beside the value-axis column.
  const bool axisLeft = chart.ValueAxisLeft();
  const bool axisRight = chart.ValueAxisRight();
  const uint32_t p = std::min<uint32_t>(pane, kMaxChartPanes - 1);
  RECT r = chart.PaneRects[p];
  r.top += kPaneLegendHeight;
  if (axisLeft) r.left += chart.AxisWidth;
  if (axisRight) r.right -= chart.AxisWidth;
  const int zoom = static_cast<int>(chart.ZoomLevel);
  SetLineContext(line, pane, attributes.stk, chart.TimeAxis, static_cast<int32_t>(chart.TimeAxisCount), chart.Bars,
                 static_cast<int32_t>(chart.BarCount), chart.FirstVisibleBar(), chart.VisibleBarCount(), r,
                 chart.PaneRanges[p].min, chart.PaneRanges[p].max, ZoomBarWidth(zoom), ZoomBarGap(zoom),
                 chart.MainInstrument);
}

void TTechForm::RelayoutLines() {
  for (uint32_t i = 0; i < DrawnLines.LineCount; ++i) PlaceLine(DrawnLines.Lines[i], DrawnLines.Lines[i]->context.pane);
}

void TTechForm::LoadDrawnLines() {
  char path[MAX_PATH];
  DrawnLineFilePath(path, sizeof path);
  ::LoadDrawnLines(path, LineKey(), DrawnLines, PaneNamesOf(chart, attributes.paneCount), nullptr);
  RelayoutLines();
}

void TTechForm::SaveDrawnLines() {
  char path[MAX_PATH];
  DrawnLineFilePath(path, sizeof path);
  ::SaveDrawnLines(path, LineKey(), DrawnLines, PaneNamesOf(chart, attributes.paneCount));
}

void TTechForm::RemoveDrawnLines() {
  char path[MAX_PATH];
  DrawnLineFilePath(path, sizeof path);
  ::RemoveDrawnLines(path, LineKey());
}

// The file keeps the levels of the instrument's own main-pane formula: a spread analysis
// in the main pane neither takes them nor replaces them.
void TTechForm::LoadRefLines() {
  char path[MAX_PATH];
  RefLineFilePath(path, sizeof path);
  if (chart.PaneFormulas[0] != nullptr && !chart.SpreadMode()) ::LoadRefLines(path, LineKey(), chart.PaneFormulas[0]);
}

void TTechForm::SaveRefLines() {
  char path[MAX_PATH];
  RefLineFilePath(path, sizeof path);
  if (chart.PaneFormulas[0] != nullptr && !chart.SpreadMode()) ::SaveRefLines(path, LineKey(), chart.PaneFormulas[0]);
}

void TTechForm::RemoveRefLines() {
  char path[MAX_PATH];
  RefLineFilePath(path, sizeof path);
  ::RemoveRefLines(path, LineKey());
}

void TTechForm::RemovePaneLines(uint32_t pane) { DrawnLines.RemovePaneLines(pane); }

void TTechForm::DeleteAllLines() {
  DrawnLines.Clear();
  SaveDrawnLines();
  RefreshChart();
}

void TTechForm::PaintDrawnObjects(HDC dc) {
  RelayoutLines();
  DrawnLines.Paint(dc);
  if (SpiralCalendarOn && chart.BarCount != 0) {
    const uint32_t bar = chart.CursorBar >= 0 && static_cast<uint32_t>(chart.CursorBar) < chart.BarCount
                             ? static_cast<uint32_t>(chart.CursorBar)
                             : chart.BarCount - 1;
    const RECT &p = chart.PaneRects[0];
    const bool axisLeft = chart.ValueAxisLeft();
    DrawSpiralCalendar(dc, p.left + (axisLeft ? chart.AxisWidth : 0), p.top + kPaneLegendHeight,
                       DecimalDateOf(chart.Bars[bar].time));
  }
}

std::string TTechForm::DrawnLineTipText(int x, int y) const {
  int32_t part = -1;
  const int i = DrawnLines.HitTest(POINT{x, y}, &part);
  if (i < 0) return {};
  const TLine &line = *DrawnLines.Lines[i];
  const int tool = line.toolId;
  if (tool < 1 || tool > 27) return {};
  // The value in the scale of the pane the object lies on (a line on MACD reads a MACD
  // value, not a price).
  const uint32_t pane = std::min<uint32_t>(line.context.pane, kMaxChartPanes - 1);
  const RECT &p = chart.PaneRects[pane];
  const double min = chart.PaneRanges[pane].min, max = chart.PaneRanges[pane].max;
  const int decimals = std::clamp(DecimalsNeeded(max), 0, 4);
  const double span = (p.bottom - 3.0 - p.top - kPaneLegendHeight) / (max - min);
  const double value = span != 0 && std::isfinite(span) ? (p.bottom - 3.0 - y) / span + min : min;
  char text[160];
  std::snprintf(text, sizeof text, "%s（点击右键修改属性）\r\n%.*f", DrawingToolName(tool), decimals, value);
  return text;
}
