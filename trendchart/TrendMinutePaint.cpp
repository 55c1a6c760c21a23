// The minute trend of the trend view painted into its back buffer from the tables the
// days laid out (CMultiTrend, _TickData): recalled-day shading, price and volume grids
// with their labels, time lines, the average and price lines, volume bars, open interest,
// time labels, captions, the quote strip and the loading bar.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "datacore/TTradeTime.h"
#include "datacore/TUtilData.h"
#include "platform/Gdi.h"
#include "platform/Window.h"
#include "techchart/ChartPaint.h"
#include "trendchart/TRendForm.h"
#include "trendchart/TrendPaint.h"
#include "trendchart/TrendInstrument.h"

using namespace trendpaint;

// ---------------------------------------------------------------------------------------

void TRendForm::MeasureAxes(int *left, int *right, int *timeLabel) {
  // Without a back buffer the widths come from the screen DC, which is released below in that case
  // only.
  HDC dc = BackBuffer.dc != nullptr ? BackBuffer.dc : GetDC(nullptr);
  // A null DC keeps the destructor from selecting anything, so it just deletes the fonts. The
  // previous font must therefore be put back by hand before the DC is released.
  PaintTools tools(nullptr);
  HGDIOBJ old = SelectObject(dc, tools.Font(6));
  const int price = TextWidth(dc, "88888.88");
  // This width becomes the right axis unless both axes leave 10 pixels or less for the plot; then
  // it is 2, which the painters read as "no labels on the right". With widths 50 and 48, a chart
  // 108 wide gets 2 and one 109 wide gets 48.
  const int percent = TextWidth(dc, "-100.00%");
  SelectObject(dc, tools.Font(7));
  *timeLabel = TextWidth(dc, "88:88");
  SelectObject(dc, old);
  if (BackBuffer.dc == nullptr) ReleaseDC(nullptr, dc);
  *left = price;
  *right = price + percent >= ChartRect.right - ChartRect.left - 10 ? 2 : percent;
}

// Fills the tables that DrawMinuteChart reads, so it has to run again when the chart rectangle,
// instrument or options change, before the next painting.
void TRendForm::LayoutMinuteChart() {
  int left = 0, right = 0, timeLabel = 0;
  MeasureAxes(&left, &right, &timeLabel);
  MultiTrend.SetRect(ChartRect);
  MultiTrend.Layout(attributes.stk, attributes.property, left, right, kTrendTitleHeight, timeLabel, kTrendBottomAxis);
}

// Paints from back to front, day by day: each step may cover the earlier ones, so the shading
// comes first and the lines follow the grid. Every step selects its own pen or font, because the
// helpers leave theirs selected in the DC.
void TRendForm::DrawMinuteChart() {
  HDC dc = BackBuffer.dc;
  if (dc == nullptr || BackBuffer.bitmap == nullptr) return;
  PaintTools tools(dc);
  StartChartPaint(dc, ChartRect);

  const STKPTR stk = attributes.stk;
  const TrendInstrument inst = TrendInstrument::Of(stk);
  const unsigned unit = GetPriceUnit(stk);
  const int n = MultiTrend.DayCount();
  // A price share above 0.9 means no volume pane: the grid, bars, open interest and volume caption
  // are skipped and the outer time lines end at the price pane.
  const bool volumePane = MultiTrend.GetPriceRatio() <= 0.9f;
  const HPEN thin = tools.Pen(PS_SOLID, 1, SchemeColour(12));
  const HPEN thick = tools.Pen(PS_SOLID, 2, SchemeColour(12));
  const HPEN dotted = tools.Pen(PS_DOT, 1, SchemeColour(12));
  const HFONT labelFont = tools.Font(6);
  const HFONT timeFont = tools.Font(7);
  const HFONT captionFont = tools.Font(16);
  const HFONT plainCaptionFont = tools.NormalFont(16);
  char priceFormat[16];
  // Builds a format out of a format: 2 decimals give "%6.2f".
  std::snprintf(priceFormat, sizeof priceFormat, "%%6.%uf", inst.decimals);
  char text[128];

  for (int a = 0; a < n; ++a) {
    const _TickData *day = MultiTrend.Day(a);
    const bool first = a == 0, last = a == n - 1;
    const RECT &column = day->Column();
    const RECT &price = day->PricePane();
    const RECT &volume = day->VolumePane();
    const TrendMargins &m = day->Margins();
    // Two title rows lie above the price plot, but only one above the volume plot.
    const int plotTop = price.top + 2 * m.title;
    const int volumeTop = volume.top + m.title;
    const int volumeBottom = volume.bottom - m.bottomAxis;

    // 1. A recalled day on its own background.
    if (day->IsHistory()) {
      // Only the first day's column contains the left axis and only the last day's the right one;
      // between days the shading runs to the column edge.
      const int x1 = column.left + (first ? m.leftAxis : 0);
      const int x2 = column.right - (last ? m.rightAxis : 0);
      Fill(dc, x1, plotTop, x2, price.bottom, SchemeColour(61));
      if (volumePane) Fill(dc, x1, volumeTop, x2, volumeBottom, SchemeColour(61));
    }

    // 2. The price grid with its labels.
    SelectObject(dc, labelFont);
    const GridLine *lines = day->PriceLines();
    const int lineCount = day->PriceLineCount();
    for (int i = 0; i < lineCount; ++i) {
      const GridLine &l = lines[i];
      SelectObject(dc, thin);
      // LineTo leaves out its end pixel, hence x2 + 1.
      Line(dc, l.x1, l.y1, l.x2 + 1, l.y1);
      // A second line one pixel higher makes the reference line two pixels thick.
      if (l.side == GRID_REFERENCE) Line(dc, l.x1, l.y1 - 1, l.x2 + 1, l.y1 - 1);
      if (i == lineCount - 1 || !l.labelled) continue;
      const COLORREF colour = SideColour(l.side);
      if (first) {
        // Grid values count price units: value 352 with unit 10 and divisor 1000 prints 3.52.
        std::snprintf(text, sizeof text, priceFormat, static_cast<double>(unit) * l.value / day->Divisor());
        PutTextRight(dc, l.x1 - 2, l.y1 - 5, text, colour);
      }
      // A right axis of 2 is the mark MeasureAxes sets when percents have no room.
      if (last && m.rightAxis > 2) {
        std::snprintf(text, sizeof text, "%+-.2f%%", static_cast<double>(l.percent));
        PutText(dc, l.x2 + 3, l.y1 - 5, text, colour);
      }
    }

    // 3. The price pane's borders.
    const RECT &top = day->TopBorder();
    const RECT &bottom = day->BottomBorder();
    SelectObject(dc, thin);
    Line(dc, top.left, top.top, top.right, top.bottom);
    SelectObject(dc, thick);
    Line(dc, bottom.left, bottom.top, bottom.right, bottom.bottom);

    // 4. Time lines: drawn ones alternate solid and dotted; a day's first and last solid.
    const TimeLine *times = day->TimeLines();
    const int timeCount = day->TimeLineCount();
    // Five drawn lines normally run solid, dotted, solid, dotted, solid. Market 3, category 3
    // starts the switch the other way, giving solid, solid, dotted, solid, solid, as the edges
    // stay solid regardless.
    bool solid = !(inst.market != nullptr && inst.market->marketNo == 3 && inst.category == 3);
    for (int i = 0; i < timeCount; ++i) {
      const TimeLine &t = times[i];
      // Skipped before the switch is flipped, so the alternation counts drawn lines only.
      if (!t.draw) continue;
      const bool edge = i == 0 || i == timeCount - 1;
      SelectObject(dc, edge || solid ? thin : dotted);
      solid = !solid;
      // The chart's two outer edges run in one piece through both panes; the other lines leave out
      // the volume title row.
      const bool wholeHeight = (i == 0 && first) || (i == timeCount - 1 && last);
      if (wholeHeight) {
        Line(dc, t.x1, t.y1, t.x2, volumePane ? volumeBottom : price.bottom);
        continue;
      }
      Line(dc, t.x1, t.y1, t.x2, t.y2);
      if (volumePane) Line(dc, t.x1, volumeTop, t.x2, volumeBottom);
    }

    // 5. and 6. The average and the price line.
    const int points = day->PointCount();
    // A single point gets no average, though PointLine would set a pixel for it. The average goes
    // first, so the price line stays on top where they meet.
    if (points >= 2 && day->AveragePoints() != nullptr) {
      PointLine(dc, day->AveragePoints(), points, SchemeColour(45), tools);
    }
    PointLine(dc, day->PricePoints(), points, SchemeColour(44), tools);

    if (volumePane) {
      // 7. The volume grid.
      SelectObject(dc, labelFont);
      VolumeGridLabels labels;
      labels.left = first;
      labels.right = last && m.rightAxis > 2;
      labels.leftGap = 2;
      labels.percentGap = 3;
      labels.lastLineLead = 1;
      DrawVolumeGrid(dc, day->VolumeLines(), day->VolumeLineCount(), inst, thin, thick, labels);
      // 8. The volume bars.
      const TrendPoint *bars = day->VolumePoints();
      if (bars != nullptr) {
        SelectObject(dc, tools.Pen(PS_SOLID, 1, SchemeColour(33)));
        // The bars share the index and count of the price points.
        for (int k = 0; k < points; ++k) {
          // Drawn upwards; y - 1 makes the bar include its top pixel. With volumeBottom 400 and y
          // 390 it covers 398 to 390, while y 398 or lower draws nothing.
          if (bars[k].y < volumeBottom - 2) Line(dc, bars[k].x, volumeBottom - 2, bars[k].x, bars[k].y - 1);
        }
      }
    }

    // 9. Time labels; with several days only the date of each.
    SelectObject(dc, timeFont);
    const TimeLabel *labels = day->TimeLabels();
    const int labelCount = day->TimeLabelCount();
    if (n == 1) {
      for (int i = 0; i < labelCount; ++i) {
        if (labels[i].shown) PutText(dc, labels[i].x, labels[i].y, labels[i].text, SchemeColour(30));
      }
    } else if (labelCount > 0 && day->DateLabel()[0] != 0) {
      // The first time label only serves as the anchor here, moved right by half a label width.
      PutText(dc, labels[0].x + m.timeLabelWidth / 2, labels[0].y, day->DateLabel(), SchemeColour(30));
    }

    // 10. Open interest.
    if (volumePane && inst.IsFutures()) PointLine(dc, day->OpenInterestPoints(), points, SchemeColour(51), tools);

    // 11. Captions and the quote strip, once.
    if (!first) continue;
    const POINT anchor = day->DayCaption();
    char name[10] = {}, code[8] = {};
    InstrumentNameAndCode(inst, name, code);
    // The strip clears everything from this x rightwards and is painted after the caption, so x
    // has to grow with the caption's length: 106, 160 or 195.
    int stripX = 106;
    if (n == 1 && day->IsHistory()) {
      const PACKTIME d = day->Date();
      std::snprintf(text, sizeof text, "%s(%s) %u年%u月%u日", name, code, PackTimeYear(d), PackTimeMonth(d), PackTimeDay(d));
      stripX = 195;
    } else if (n > 1) {
      std::snprintf(text, sizeof text, "%s(%s) 最近%u日", name, code, static_cast<unsigned>(n));
      stripX = 160;
    } else {
      std::snprintf(text, sizeof text, "%s(%s)", name, code);
    }
    // A chart without an instrument (its contract left the name table) names none.
    if (anchor.x != kNoCaption && inst.entry != nullptr) {
      SelectObject(dc, captionFont);
      PutText(dc, anchor.x, anchor.y + 1, text, SchemeColour(30));
    }
    SelectObject(dc, plainCaptionFont);
    // The width of one Chinese character: the second captions start at 5 and 4 steps, one
    // character after first captions of four and three.
    const int step = TextWidth(dc, "分");
    const POINT priceCaption = day->PriceCaption();
    if (priceCaption.x != kNoCaption) {
      PutText(dc, priceCaption.x, priceCaption.y, "分时走势", SchemeColour(44));
      PutText(dc, priceCaption.x + 5 * step, priceCaption.y, "均线", SchemeColour(45));
    }
    const POINT volumeCaption = day->VolumeCaption();
    if (volumePane && volumeCaption.x != kNoCaption) {
      PutText(dc, volumeCaption.x, volumeCaption.y, "成交量", SchemeColour(33));
      PutText(dc, volumeCaption.x + 4 * step, volumeCaption.y, "持仓量", SchemeColour(51));
    }
    PaintQuoteStrip(stripX, dc);
  }

  // The separator beside a shown info panel.
  if (Panel1->Visible()) {
    // Selected again because the days' last steps leave other pens and fonts in the DC.
    SelectObject(dc, thin);
    const int x = Panel1->Align() == alLeft ? ChartRect.left : ChartRect.right - 1;
    Line(dc, x, ChartRect.top, x, ChartRect.bottom);
  }
  // 12.
  PaintProgress(dc);
  CrossHairValues[0] = CrossHairValues[1] = -1;
}

// ---------------------------------------------------------------------------------------

void TRendForm::PaintQuoteStrip(int x, HDC given) {
  // The strip needs exactly 100 percent and PaintProgress anything else, so the two never compete
  // for the title row.
  if (LoadPercent != 100 || Panel1->Visible()) return;
  // Without a given DC it paints straight to the window, and then has to release the DC itself.
  const bool own = given == nullptr;
  if (own && !HandleAllocated()) return;
  HDC dc = own ? GetDC(Handle()) : given;
  {
    // The inner block ends the tools, which select stock objects into the DC, before that DC is
    // released.
    PaintTools tools(dc);
    const int right = ClientWidth() - 1;
    // Clears the previous values first; without a quote the strip stays empty.
    Fill(dc, x, ChartRect.top, right, ChartRect.top + kTrendTitleHeight, SchemeColour(1));
    SetBkMode(dc, TRANSPARENT);
    SelectObject(dc, tools.Font(16));
    const STKPTR stk = attributes.stk;
    const TrendInstrument inst = TrendInstrument::Of(stk);
    if (inst.quote != nullptr) {
      const STKREAL &q = *inst.quote;
      const double divisor = inst.divisor;
      char format[16], text[96];
      std::snprintf(format, sizeof format, "%%.%uf", inst.decimals);
      // The running x position: label and value each move it past their text, and value adds a gap
      // of 8 pixels.
      int at = x;
      const int y = ChartRect.top + 2;
      auto label = [&](const char *caption) {
        PutText(dc, at, y, caption, SchemeColour(30));
        at += TextWidth(dc, caption);
      };
      auto value = [&](const char *v, DWORD price) {
        // Without a reference price every value takes the flat colour.
        const int colour = q.reference == 0 ? COLOR_PRICE_EQUAL : TUtilData::PriceColor(price, q.reference);
        PutText(dc, at, y, v, ColorTable[colour]);
        at += TextWidth(dc, v) + 8;
      };
      auto price = [&](DWORD p) {
        if (p == 0) {
          std::snprintf(text, sizeof text, "---");
        } else {
          std::snprintf(text, sizeof text, format, p / divisor);
        }
        value(text, p);
      };
      int hour = q.Hour();
      // Shifts a local copy, so the quote keeps its own hour.
      if (inst.market != nullptr) TTradeTime::ShiftHour(inst.market->marketNo, inst.category, hour);
      std::snprintf(text, sizeof text, "[%02d:%02d:%02d] 最新:", hour, q.Minute(), q.Second());
      label(text);
      // Also guards the division by the reference below.
      if (q.last == 0 || q.reference == 0) {
        value("---", q.last);
      } else {
        char lastFormat[24];
        // With 2 decimals this yields "%.2f %+.2f%%"; last 990, reference 1000 and divisor 100
        // then print "9.90 -1.00%".
        std::snprintf(lastFormat, sizeof lastFormat, "%%.%uf %%+.2f%%%%", inst.decimals);
        std::snprintf(text, sizeof text, lastFormat, q.last / divisor,
                      (static_cast<double>(q.last) - q.reference) * 100.0 / q.reference);
        value(text, q.last);
      }
      label("今开:");
      price(q.open);
      label("最高:");
      price(q.high);
      label("最低:");
      price(q.low);
      label("昨收:");
      price(q.reference);
    }
  }
  if (own) ReleaseDC(Handle(), dc);
}

void TRendForm::PaintProgress(HDC given) {
  const int width = ChartRect.right - ChartRect.left;
  // The minimum width also rules out a negative one, which would turn huge in the unsigned product
  // below.
  if (LoadPercent == 100 || width < 4) return;
  const bool own = given == nullptr;
  if (own && !HandleAllocated()) return;
  HDC dc = own ? GetDC(Handle()) : given;
  {
    PaintTools tools(dc);
    // Limited so that the bar never passes the chart's right edge.
    const unsigned percent = std::min(LoadPercent, 100u);
    // A chart 800 wide at 45 percent gets a bar of 360 pixels; the row to the right of it is left
    // as it was.
    Fill(dc, ChartRect.left, ChartRect.top, ChartRect.left + static_cast<int>(width * percent / 100),
         ChartRect.top + kTrendTitleHeight, SchemeColour(33));
    SetBkMode(dc, TRANSPARENT);
    SelectObject(dc, tools.Font(16));
    char text[16];
    std::snprintf(text, sizeof text, "%u%%", percent);
    PutText(dc, ChartRect.left + 2, ChartRect.top + 3, text, SchemeColour(1));
  }
  if (own) ReleaseDC(Handle(), dc);
}
