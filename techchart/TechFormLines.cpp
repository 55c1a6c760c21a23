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
#include "pages/TMultiViewMain.h"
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
  LinesKey = LineKey();
  ::LoadDrawnLines(path, LinesKey, DrawnLines, PaneNamesOf(chart, attributes.paneCount), nullptr, &HeldLines);
  LinesLoaded = true;
  ++LineLoads;
  // An object being placed or moved went with the list it was in.
  LineCount = DrawnLines.LineCount;
  DrawState = 0;
  RelayoutLines();
}

void TTechForm::SaveDrawnLines() {
  // Before the first load the chart holds nothing of the file; with nothing held and no
  // object a save has nothing to replace.
  if (!LinesLoaded || (HeldLines.empty() && DrawnLines.LineCount == 0)) return;
  char path[MAX_PATH];
  DrawnLineFilePath(path, sizeof path);
  if (::SaveDrawnLines(path, LinesKey, DrawnLines, PaneNamesOf(chart, attributes.paneCount), HeldLines)) {
    ReloadOtherCharts(LinesKey, true, false);
  }
}

void TTechForm::RemoveDrawnLines() {
  char path[MAX_PATH];
  DrawnLineFilePath(path, sizeof path);
  ::RemoveDrawnLines(path, LineKey());
}

void TTechForm::ReloadOtherCharts(const LineFileKey &key, bool withPeriod, bool levels) {
  if (page == nullptr) return;
  IPageHost &host = *page;
  for (int i = 0; i < host.ViewCount(); ++i) {
    auto *other = dynamic_cast<TTechForm *>(host.ViewAt(i));
    if (other == nullptr || other == this || !other->LinesLoaded) continue;
    if (!SameLineFileKey(other->LinesKey, key, withPeriod)) continue;
    if (levels) {
      other->LoadRefLines();
      other->PaintChart();
    } else {
      other->LoadDrawnLines();
    }
    other->RefreshChart();
  }
}

// The file keeps the levels of the instrument's own main-pane formula: a spread analysis
// in the main pane neither takes them nor replaces them.
void TTechForm::LoadRefLines() {
  if (chart.PaneFormulas[0] != nullptr && !chart.SpreadMode()) LoadRefLinesOf(LineKey(), chart.PaneFormulas[0]);
}

void TTechForm::SaveRefLines() {
  if (chart.PaneFormulas[0] != nullptr && !chart.SpreadMode()) SaveRefLinesOf(LineKey(), chart.PaneFormulas[0]);
}

void TTechForm::LoadRefLinesOf(const LineFileKey &key, CNrIndex *formula) {
  char path[MAX_PATH];
  RefLineFilePath(path, sizeof path);
  ::LoadRefLines(path, key, formula);
}

void TTechForm::SaveRefLinesOf(const LineFileKey &key, CNrIndex *formula) {
  char path[MAX_PATH];
  RefLineFilePath(path, sizeof path);
  if (::SaveRefLines(path, key, formula)) ReloadOtherCharts(key, false, true);
}

void TTechForm::RemoveRefLines() {
  char path[MAX_PATH];
  RefLineFilePath(path, sizeof path);
  ::RemoveRefLines(path, LineKey());
}

void TTechForm::RemovePaneLines(uint32_t pane) { DrawnLines.RemovePaneLines(pane); }

void TTechForm::DeleteAllLines() {
  DrawnLines.Clear();
  LineCount = 0;
  DrawState = 0;
  // Every line of the instrument and period goes, also those of panes this chart does not
  // show: the records of the key are dropped and the other charts of the key follow.
  if (LinesLoaded) {
    char path[MAX_PATH];
    DrawnLineFilePath(path, sizeof path);
    if (::RemoveDrawnLines(path, LinesKey)) {
      HeldLines.clear();
      ReloadOtherCharts(LinesKey, true, false);
    }
  }
  RefreshChart();
}

void TTechForm::DeleteLinesOf(const LineFileKey &key) {
  if (!LinesLoaded || SameLineFileKey(LinesKey, key, true)) {
    DeleteAllLines();
    return;
  }
  // The chart shows another instrument or period now: the lines asked about are the file's.
  char path[MAX_PATH];
  DrawnLineFilePath(path, sizeof path);
  if (::RemoveDrawnLines(path, key)) ReloadOtherCharts(key, true, false);
}

DrawnLineRecord TTechForm::LineIdentity(const TLine &line) const {
  const uint32_t pane = line.context.pane;
  const bool shown = pane < std::min<uint32_t>(attributes.paneCount, kMaxChartPanes) && chart.PaneFormulas[pane] != nullptr;
  return DrawnLineRecordOf(line, LinesKey, shown ? chart.PaneFormulas[pane]->name : nullptr);
}

int TTechForm::FindLine(const DrawnLineRecord &identity, int64_t preferred) const {
  auto is = [&](uint32_t i) {
    const DrawnLineRecord r = LineIdentity(*DrawnLines.Lines[i]);
    return std::memcmp(&r, &identity, sizeof r) == 0;
  };
  if (preferred >= 0 && preferred < DrawnLines.LineCount && is(static_cast<uint32_t>(preferred))) {
    return static_cast<int>(preferred);
  }
  for (uint32_t i = 0; i < DrawnLines.LineCount; ++i) {
    if (is(i)) return static_cast<int>(i);
  }
  return -1;
}

int TTechForm::MenuLineIndex() const {
  const intptr_t tag = DelLine->Tag();
  if (MenuLineHeld) return FindLine(MenuLineRecord, tag);
  return tag >= 0 && static_cast<uint64_t>(tag) < DrawnLines.LineCount ? static_cast<int>(tag) : -1;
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
