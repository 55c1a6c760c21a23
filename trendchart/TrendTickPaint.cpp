// The tick chart ("闪电走势") of the trend view painted into its back buffer from the tables
// _Tick laid out: price grid with prices and percents, plot edges, title separator and the
// reference line, the average and price lines with time labels under them, the volume grid
// with bars and open interest, captions, the quote strip and the loading bar.
#include <cstdio>
#include <vector>

#include "datacore/TTradeTime.h"
#include "platform/Gdi.h"
#include "techchart/ChartPaint.h"
#include "trendchart/TRendForm.h"
#include "trendchart/TrendInstrument.h"
#include "trendchart/TrendPaint.h"

using namespace trendpaint;

namespace {

// The quote strip of the tick chart starts here.
constexpr int kTickStripX = 103;

// Time labels under the price line: only at whole ten minutes, far enough from the last
// label and never twice for the same minute.
struct TimeLabelRule {
  int lastX = -10;
  int lastMinute = -1;
  int spacing = 0;
  bool Take(int x, int minute) {
    if (minute % 10 != 0 || x - lastX <= spacing || minute == lastMinute) return false;
    lastX = x;
    lastMinute = minute;
    return true;
  }
};

}  // namespace

void TRendForm::DrawTickChart() {
  HDC dc = BackBuffer.dc;
  if (dc == nullptr || BackBuffer.bitmap == nullptr) return;
  PaintTools tools(dc);
  StartChartPaint(dc, ChartRect);

  const STKPTR stk = attributes.stk;
  const TrendInstrument inst = TrendInstrument::Of(stk);
  const unsigned unit = GetPriceUnit(stk);
  const bool volumePane = Tick.PriceRatio() <= 0.9f;
  const HPEN thin = tools.Pen(PS_SOLID, 1, SchemeColour(12));
  const HPEN thick = tools.Pen(PS_SOLID, 2, SchemeColour(12));
  const HFONT labelFont = tools.Font(6);
  char priceFormat[16];
  std::snprintf(priceFormat, sizeof priceFormat, "%%6.%uf", inst.decimals);
  char text[128];
  const RECT &chart = Tick.Chart();
  const RECT &volume = Tick.VolumePane();
  const TrendMargins &m = Tick.Margins();
  const double divisor = Tick.Divisor() > 0 ? Tick.Divisor() : 1;
  const int64_t referenceUnits = Tick.Ranges().reference / unit;
  const int volumeBottom = volume.bottom - m.bottomAxis;

  // 1. The price grid: the bottom line in the 2-pixel pen across the chart.
  SelectObject(dc, labelFont);
  const GridLine *lines = Tick.PriceLines();
  const int lineCount = Tick.PriceLineCount();
  for (int i = 0; i < lineCount; ++i) {
    const GridLine &l = lines[i];
    const bool bottom = i == lineCount - 1;
    const int64_t v = static_cast<int64_t>(l.value);
    const BYTE side = v > referenceUnits ? GRID_ABOVE : v == referenceUnits ? GRID_REFERENCE : GRID_BELOW;
    SelectObject(dc, bottom ? thick : thin);
    if (bottom) {
      Line(dc, chart.left, l.y1, chart.right, l.y1);
      continue;
    }
    Line(dc, l.x1, l.y1, l.x2 + 1, l.y1);
    if (side == GRID_REFERENCE) Line(dc, l.x1, l.y1 - 1, l.x2 + 1, l.y1 - 1);
    if (!l.labelled) continue;
    const COLORREF colour = SideColour(side);
    std::snprintf(text, sizeof text, priceFormat, static_cast<double>(unit) * l.value / divisor);
    PutTextRight(dc, l.x1 - 1, l.y1 - 5, text, colour);
    if (m.rightAxis > 2) {
      std::snprintf(text, sizeof text, "%+-.2f%%", static_cast<double>(l.percent));
      PutText(dc, l.x2 + 2, l.y1 - 5, text, colour);
    }
  }

  // 2. The plot's edges, the separator beside a shown info panel, the title separator and
  // the reference line.
  SelectObject(dc, thin);
  const int plotTop = chart.top + m.title;
  const int plotBottom = chart.bottom - m.bottomAxis;
  const int x1 = chart.left + m.leftAxis;
  const int x2 = chart.right - m.rightAxis;
  Line(dc, x1, plotTop, x1, plotBottom);
  Line(dc, x2, plotTop, x2, plotBottom);
  if (Panel1->Visible()) {
    const int x = Panel1->Align() == alLeft ? ChartRect.left : ChartRect.right - 1;
    Line(dc, x, ChartRect.top, x, ChartRect.bottom);
  }
  const RECT &separator = Tick.TitleSeparator();
  Line(dc, separator.left, separator.top, separator.right, separator.bottom);
  const RECT &reference = Tick.ReferenceLine();
  if (reference.left != 0 || reference.right != 0) {
    SelectObject(dc, thick);
    Line(dc, reference.left, reference.top, reference.right, reference.bottom);
  }

  // 3. The average line, with its option only.
  const int shown = Tick.ShownCount();
  if (Tick.AverageOption() && Tick.AveragePoints() != nullptr) {
    PointLine(dc, Tick.AveragePoints(), shown, SchemeColour(45), tools);
  }

  // 4. The price line with the time labels under it.
  const TrendPoint *points = Tick.PricePoints();
  PointLine(dc, points, shown, SchemeColour(44), tools);
  if (points != nullptr && shown > 1) {
    SelectObject(dc, tools.Font(7));
    TimeLabelRule rule;
    rule.spacing = TextWidth(dc, "00:00");
    const int market = inst.market != nullptr ? inst.market->marketNo : 0;
    const TickRecord *ticks = Tick.Ticks();
    for (int k = 1; k < shown; ++k) {
      PACKTIME time = ticks[Tick.ShownStart() + k].time;
      TTradeTime::ShiftTime(market, inst.category, time);
      const int minute = static_cast<int>(PackTimeMinute(time));
      if (!rule.Take(points[k].x, minute)) continue;
      std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(PackTimeHour(time)), minute);
      PutText(dc, points[k].x, volumeBottom + 1, text, SchemeColour(30));
    }
  }

  if (volumePane) {
    // 5. The volume grid.
    SelectObject(dc, labelFont);
    VolumeGridLabels labels;
    labels.right = m.rightAxis > 2;
    DrawVolumeGrid(dc, Tick.VolumeLines(), Tick.VolumeLineCount(), inst, thin, thick, labels);
    // 6. The volume bars and the open interest.
    const TrendPoint *bars = Tick.VolumePoints();
    if (bars != nullptr) {
      SelectObject(dc, tools.Pen(PS_SOLID, 1, SchemeColour(33)));
      for (int k = 0; k < shown; ++k) {
        if (bars[k].y < volumeBottom - 2) Line(dc, bars[k].x, volumeBottom - 2, bars[k].x, bars[k].y - 1);
      }
    }
    if (inst.IsFutures()) PointLine(dc, Tick.OpenInterestPoints(), shown, SchemeColour(51), tools);
  }

  // 7. Captions, the quote strip and the loading bar.
  const POINT anchor = Tick.ChartCaption();
  // A chart without an instrument (its contract left the name table) names none.
  if (anchor.x != kNoCaption && inst.entry != nullptr) {
    char name[10] = {}, code[8] = {};
    InstrumentNameAndCode(inst, name, code);
    std::snprintf(text, sizeof text, "%s(%s)", name, code);
    SelectObject(dc, tools.Font(16));
    PutText(dc, anchor.x, anchor.y, text, SchemeColour(30));
  }
  SelectObject(dc, tools.NormalFont(16));
  const int step = TextWidth(dc, "分");
  const POINT priceCaption = Tick.PriceCaption();
  if (priceCaption.x != kNoCaption) {
    PutText(dc, priceCaption.x, priceCaption.y, "闪电走势", SchemeColour(44));
    if (Tick.AverageOption()) PutText(dc, priceCaption.x + 5 * step, priceCaption.y, "均线", SchemeColour(45));
  }
  const POINT volumeCaption = Tick.VolumeCaption();
  if (volumePane && volumeCaption.x != kNoCaption) {
    PutText(dc, volumeCaption.x, volumeCaption.y, "成交量", SchemeColour(33));
    PutText(dc, volumeCaption.x + 4 * step, volumeCaption.y, "持仓量", SchemeColour(51));
  }
  PaintQuoteStrip(kTickStripX, dc);
  PaintProgress(dc);
  CrossHairValues[0] = CrossHairValues[1] = -1;
}
