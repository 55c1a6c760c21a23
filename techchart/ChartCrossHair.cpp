// What the technical chart shows under the cursor: the XOR cross-hair with its value and
// time labels, the split line of a pane-split drag, the rubber band of a zoom selection,
// and the info box (Panel2) with the cursor bar's prices.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "datacore/ChartSearch.h"
#include "datacore/TTradeTime.h"
#include "datacore/TUtilData.h"
#include "elib/PackTime.h"
#include "formula/NrPanePaint.h"
#include "techchart/ChartPaint.h"
#include "techchart/TTechForm.h"

namespace {

// An all-zero rectangle stands for a label that is not on the screen, and this test is how it is
// recognised.
bool HasArea(const RECT &r) { return r.right > r.left && r.bottom > r.top; }

// A solid 1-px pen in XOR mode for the life of the object.
class XorPen {
 public:
  // Drawing the same line twice in XOR mode restores the pixels, so the functions below remove
  // their lines by drawing them again at the same place. The destructor's body puts the old mode
  // back before pen_ is released.
  XorPen(HDC dc, COLORREF colour) : dc_(dc), pen_(dc, 1, colour), oldRop_(SetROP2(dc, R2_XORPEN)) {}
  ~XorPen() { SetROP2(dc_, oldRop_); }
  // A copy would restore the drawing mode a second time.
  XorPen(const XorPen &) = delete;
  XorPen &operator=(const XorPen &) = delete;

 private:
  HDC dc_;
  NrPenScope pen_;
  int oldRop_;
};

// Uses the same coordinates on both sides, so the two contexts must share one origin. An empty
// rectangle copies nothing.
void CopyArea(HDC to, HDC from, const RECT &r) {
  if (HasArea(r)) BitBlt(to, r.left, r.top, r.right - r.left, r.bottom - r.top, from, r.left, r.top, SRCCOPY);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Cross-hair, labels, split line, rubber band.

void TTechForm::DrawCrossHair(bool, HDC given) {
  // Drawing and erasing are one operation: a second call with CrossX and CrossY unchanged takes
  // the lines off. The position must therefore not change while the lines are showing.
  if (!CrossHairOn) return;
  const ChartValueArea va = ChartValueAreaOf(chart);
  const RECT &c = chart.ChartRect;
  const int top = c.top + kChartTitleHeight, bottom = c.bottom - kChartTimeAxisHeight;
  // Left and top are inside the area, right and bottom are outside. The title strip and the time
  // axis are excluded.
  if (CrossX < va.left || CrossX >= va.right || CrossY < top || CrossY >= bottom) return;
  ChartDc dc(*this, given);
  if (dc.get() == nullptr) return;
  XorPen pen(dc.get(), SchemeColour(16));
  NrLine(dc.get(), va.left, CrossY, va.right, CrossY);
  NrLine(dc.get(), CrossX, top, CrossX, bottom);
}

// Drawing records where the two labels were put; erasing restores the pixels there and empties the
// rectangles. An erase has to come before the next draw, or the place of the old labels is lost.
void TTechForm::DrawCrossHairLabels(bool erase, HDC given) {
  if (chart.TimeAxis == nullptr || chart.TimeAxisCount == 0) return;
  const RECT &c = chart.ChartRect;
  if (erase) {
    if (!HasArea(PriceLabelRect) && !HasArea(TimeLabelRect)) return;
    if (BackBuffer.bitmap == nullptr || BackBuffer.dc == nullptr) return;
    ChartDc dc(*this, given);
    if (dc.get() == nullptr) return;
    // Sizes must match, because the label rectangles are used as coordinates in both buffers.
    if (ComposedBuffer.bitmap != nullptr && ComposedBuffer.width == BackBuffer.width &&
        ComposedBuffer.height == BackBuffer.height) {
      // The last composition has the lines already: no need to draw them again.
      CopyArea(dc.get(), ComposedBuffer.dc, PriceLabelRect);
      CopyArea(dc.get(), ComposedBuffer.dc, TimeLabelRect);
      PriceLabelRect = RECT{0, 0, 0, 0};
      TimeLabelRect = RECT{0, 0, 0, 0};
      return;
    }
    // The price label lies over the panes, where drawn lines may run. Its background is rebuilt
    // off screen: the back buffer first, the lines over it through LineHooks.paint, then one copy
    // to the window. The time label lies in the axis strip below the panes and is copied directly.
    EDibBitmap scratch;
    scratch.dc = CreateCompatibleDC(nullptr);
    // At least one pixel each way, so an empty chart rectangle does not ask for an empty bitmap.
    ResizeBackBuffer(scratch, scratch.dc, std::max<int>(c.right, 1), std::max<int>(c.bottom, 1));
    if (scratch.bitmap != nullptr) {
      CopyArea(scratch.dc, BackBuffer.dc, PriceLabelRect);
      CopyArea(dc.get(), BackBuffer.dc, TimeLabelRect);
      if (LineHooks.paint) LineHooks.paint(scratch.dc, 0);
      CopyArea(dc.get(), scratch.dc, PriceLabelRect);
    }
    PriceLabelRect = RECT{0, 0, 0, 0};
    TimeLabelRect = RECT{0, 0, 0, 0};
    return;
  }

  const ChartValueArea va = ChartValueAreaOf(chart);
  if (CrossX < va.left || CrossX >= va.right || CrossY < c.top + kChartTitleHeight ||
      CrossY >= c.bottom - kChartTimeAxisHeight) {
    return;
  }
  ChartDc dc(*this, given);
  if (dc.get() == nullptr) return;
  HDC d = dc.get();
  const COLORREF back = SchemeColour(1);
  // Brightness with weights that add up to 1000, so it runs from 0 to 255000 and 127000 is about
  // the middle. RGB(0, 0, 128) gives 14592 and counts as dark; white gives 255000.
  const bool dark = GetRValue(back) * 299 + GetGValue(back) * 587 + GetBValue(back) * 114 <= 127000;
  const COLORREF blue = RGB(0, 97, 255), white = RGB(255, 255, 255);
  const COLORREF fill = dark ? blue : white, ink = dark ? white : blue;
  HFONT font = CreateTableFont(10);
  HGDIOBJ oldFont = SelectObject(d, font);
  const int oldMode = SetBkMode(d, TRANSPARENT);
  const COLORREF oldText = SetTextColor(d, ink);
  auto label = [&](const RECT &r, const char *text) {
    HBRUSH b = CreateSolidBrush(fill);
    FillRect(d, &r, b);
    DeleteObject(b);
    HBRUSH f = CreateSolidBrush(ink);
    FrameRect(d, &r, f);
    DeleteObject(f);
    // The text stands 2 pixels in from the frame, which is why the label rectangles are 4 pixels
    // larger than the text in both directions.
    TextOut(d, r.left + 2, r.top + 2, text, static_cast<int>(std::strlen(text)));
  };
  auto extent = [&](const char *text) {
    SIZE s{0, 0};
    GetTextExtentPoint32(d, text, static_cast<int>(std::strlen(text)), &s);
    return s;
  };

  // The value label in the pane whose rows hold the point.
  const int panes = std::clamp<int>(static_cast<int>(attributes.paneCount), 1, kMaxChartPanes);
  const STKNAME *entry = chart.MainInstrument;
  for (int i = 0; i < panes; ++i) {
    const RECT &p = chart.PaneRects[i];
    // The legend strip of a pane has no values, so a point there gets no value label.
    if (CrossY < p.top + kPaneLegendHeight || CrossY >= p.bottom) continue;
    // N37 alone turns pane 0 over; the other panes need ReverseSub as well.
    const bool reversed = N37->Checked && (i == 0 || ReverseSub != 0);
    // At least 1 here, since the test above has placed CrossY between the legend and the bottom;
    // the division below relies on it.
    const double rows = p.bottom - p.top - kPaneLegendHeight;
    // The distance is taken from the end where the minimum lies. With 100 rows and a range of 10
    // to 20, a point 25 above the bottom reads 10 + 25/100 * 10 = 12.5; reversed, it is 75 below
    // the legend and reads 17.5.
    const double offset = reversed ? CrossY - p.top - kPaneLegendHeight : p.bottom - CrossY;
    const double value =
        chart.PaneRanges[i].min + offset / rows * (chart.PaneRanges[i].max - chart.PaneRanges[i].min);
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", std::min<int>(entry != nullptr ? entry->decimals : 2, 9), value);
    const SIZE s = extent(text);
    // Right end of the pane, inside a right-hand axis. With the edge at 800, an axis of 60 and
    // text 40 wide, left is 696; a CrossX of 700 would run under the label, so it moves to the
    // left end.
    int left = p.right - (va.axisRight ? va.axis : 0) - s.cx - 4;
    if (CrossX >= left) left = p.left + (va.axisLeft ? va.axis : 0);
    // The rectangle ends at CrossY, which is exclusive, so the horizontal line itself stays
    // uncovered.
    PriceLabelRect = RECT{left, CrossY - s.cy - 4, left + s.cx + 4, CrossY};
    label(PriceLabelRect, text);
    break;
  }

  // The time label.
  int bar = chart.CursorBar;
  // Without a cursor bar the entry under the pointer is used, provided the pointer is within the
  // chart's value area.
  if (bar < 0 && PointerX >= va.left && PointerX < va.right && PointerY >= c.top + kChartTitleHeight &&
      PointerY < c.bottom - kChartTimeAxisHeight) {
    bar = va.EntryAt(PointerX, chart.TimeAxisCount);
  }
  if (bar >= 0 && static_cast<uint32_t>(bar) < chart.TimeAxisCount) {
    // A copy, so the shift to display time below leaves the shared axis unchanged.
    PACKTIME t = chart.TimeAxis[bar];
    char text[48];
    if (IntradayPeriod(attributes.period)) {
      TTradeTime::ShiftTime(attributes.stk.market, entry != nullptr ? entry->category : 0, t);
      std::snprintf(text, sizeof text, "%02u-%02u %02u:%02u", PackTimeMonth(t), PackTimeDay(t), PackTimeHour(t),
                    PackTimeMinute(t));
    } else {
      // Sunday is 0, in keeping with the weekend test in FillInfoBox; the clamp keeps the index
      // within the table.
      static const char *const kWeekdays[7] = {"日", "一", "二", "三", "四", "五", "六"};
      std::snprintf(text, sizeof text, "%u-%02u-%02u(%s)", PackTimeYear(t), PackTimeMonth(t), PackTimeDay(t),
                    kWeekdays[std::clamp(DayOfWeek(t), 0, 6)]);
    }
    const SIZE s = extent(text);
    int left = CrossX;
    // Starts at the vertical line, but is pushed left when it would pass the right edge.
    if (left + s.cx + 4 > va.right) left = va.right - s.cx - 4;
    const int top = c.bottom - kChartTimeAxisHeight;
    TimeLabelRect = RECT{left, top, left + s.cx + 4, top + s.cy + 4};
    label(TimeLabelRect, text);
  }
  SetTextColor(d, oldText);
  SetBkMode(d, oldMode);
  // A font must be deselected before it is deleted. The other settings are restored because a
  // context given by the caller lives on after this call.
  SelectObject(d, oldFont);
  DeleteObject(font);
}

void TTechForm::EraseCrossHairAndLabels() {
  ChartDc window(*this, nullptr);
  DrawCrossHairLabels(true, window.get());
  if (CrossHairOn) DrawCrossHair(false, window.get());
  // Reset last: the XOR pass above needs the old position to hit the lines it removes.
  CrossX = CrossY = -1;
}

// Draws the line or, called again with CrossY unchanged, removes it. A SplitDragPane of 0 means no
// drag, and -1 means no position.
void TTechForm::XorSplitLine(HDC given) {
  if (SplitDragPane == 0 || CrossX == -1 || CrossY == -1) return;
  ChartDc dc(*this, given, true);
  if (dc.get() == nullptr) return;
  const ChartValueArea va = ChartValueAreaOf(chart);
  XorPen pen(dc.get(), SchemeColour(16));
  NrLine(dc.get(), va.left, CrossY, va.right, CrossY);
}

void TTechForm::XorRubberBand(HDC given) {
  const RECT &b = RubberBand;
  if (!RubberBanding || b.left == b.right || b.top == b.bottom) return;
  ChartDc dc(*this, given);
  if (dc.get() == nullptr) return;
  XorPen pen(dc.get(), RGB(255, 255, 255));
  // LineTo leaves out its end pixel, so the four strokes touch each corner once. A corner drawn
  // twice would cancel itself in XOR mode. The corners may come in any order, as a drag can go up
  // or left.
  MoveToEx(dc.get(), b.left, b.top, nullptr);
  LineTo(dc.get(), b.right, b.top);
  LineTo(dc.get(), b.right, b.bottom);
  LineTo(dc.get(), b.left, b.bottom);
  LineTo(dc.get(), b.left, b.top);
}

// ---------------------------------------------------------------------------------------
// The info box.

namespace {

// Caption and value labels of the info box, by their numbers: a caption row each for open,
// high, low, close, volume, amount (or open interest), change and percent, the 股本 row last.
struct InfoRow {
  // Label numbers start at 2, so number n is found at Labels[n - 2].
  int caption;
  int value;
};
constexpr InfoRow kInfoRows[9] = {{2, 15}, {3, 16}, {4, 17}, {5, 14}, {6, 18}, {9, 19}, {7, 12}, {8, 13}, {10, 20}};
// Runs parallel to kInfoRows; ArrangeInfoBox walks both with one index, so the order must stay the
// same.
constexpr const char *kInfoRowCaptions[9] = {"开    盘", "最    高", "最    低", "收    盘", "成 交 量",
                                             "成交金额", "涨    跌", "幅    度", "股    本"};

}  // namespace

void TTechForm::ArrangeInfoBox() {
  auto label = [this](int n) { return Labels[n - 2]; };
  // The values one point smaller than the captions: eight digits of a time or an open
  // interest fit the 60-pixel box.
  label(11)->SetBounds(1, 2, 59, 14);
  label(11)->Font()->SetSize(8);
  // Rows are 32 pixels apart, with the value 16 below its caption. The last row, r = 8, has its
  // caption at 274 and its value at 290.
  for (int r = 0; r < 9; ++r) {
    label(kInfoRows[r].caption)->SetCaption(kInfoRowCaptions[r]);
    label(kInfoRows[r].caption)->SetBounds(4, 18 + r * 32, 54, 14);
    label(kInfoRows[r].value)->SetBounds(1, 34 + r * 32, 59, 14);
    label(kInfoRows[r].value)->Font()->SetSize(8);
  }
}

void TTechForm::FillInfoBox() {
  // Counted before the visibility test, so calls for a hidden box are included.
  ++Painted.infoBox;
  if (!Panel2->Visible()) return;
  auto label = [this](int n) { return Labels[n - 2]; };
  IChartData &data = ViewChartData();
  const int kind = data.MarketKind(attributes.stk.market);
  // Markets of these kinds show open interest in the amount's row, as a plain whole number.
  const bool interest = kind == 2 || kind == 7;
  Panel2->Font()->SetColor(static_cast<TColor>(SchemeColour(31)));
  label(9)->SetCaption(interest ? "持    仓" : "成交金额");
  // Label 10 heads the last row, so the panel ends one pixel below that caption's top: 274 + 1 =
  // 275 with the layout above, which cuts the 股本 row off.
  Panel2->SetHeight(label(10)->Top() + 1);

  // The cursor bar's prices; without a cursor bar (the pointer left the chart, or no entry
  // under it) every value reads "------".
  const int cursor = chart.CursorBar >= 0 && static_cast<uint32_t>(chart.CursorBar) < chart.TimeAxisCount &&
                            chart.TimeAxis != nullptr
                        ? chart.CursorBar
                        : -1;
  // The bar is found by the entry's time, because a position on the time axis need not be the same
  // position in Bars.
  const int bar = cursor < 0 ? -1 : FindBarByTime(chart.Bars, static_cast<int>(chart.BarCount), chart.TimeAxis[cursor]);
  const STKNAME *entry = data.NameEntry(attributes.stk);
  if (bar < 0 || entry == nullptr) {
    // 11 is the time label and 12 to 20 are the nine value labels of kInfoRows.
    for (int n = 11; n <= 20; ++n) label(n)->SetCaption("------");
    return;
  }
  const BarRecord &b = chart.Bars[bar];
  // Bar prices are scaled whole numbers: 12345 with a divisor of 100 is 123.45. A divisor of 0 is
  // taken as 1.
  const double divisor = entry->priceDivisor != 0 ? entry->priceDivisor : 1;
  // Daily bars are those of one trading day each: 日线, and 任意天 of one day. A week,
  // month, quarter or several days' bar dated today also spans earlier days, so neither the
  // settlement nor today's quote is its reference: the previous bar's close is.
  const bool days = attributes.period == 8 || (attributes.period == 12 && chart.PeriodMultiple == 1);

  // Reference, change and percent.
  DWORD reference = 0;
  double change = 0, percent = 0;
  // The first bar has no predecessor, so reference, change and percent stay 0 unless today's quote
  // replaces them below.
  if (bar > 0) {
    const BarRecord &previous = chart.Bars[bar - 1];
    reference = days && kind == 2 && previous.carried != 0 ? previous.carried : previous.close;
    // Computed in double, because an unsigned difference would wrap on a fall. A close of 980
    // against 1000 with divisor 100 gives -0.20 and -2 percent.
    change = (static_cast<double>(b.close) - reference) / divisor;
    percent = reference != 0 ? (static_cast<double>(b.close) - reference) * 100.0 / reference : 0;
  }
  if (days) {
    PACKTIME today = PackTimeDate(data.MarketDate(attributes.stk.market));
    // Two steps are enough to go from Sunday through Saturday to Friday. A date of 0 is unknown
    // and skips both this and the quote.
    for (int k = 0; k < 2 && today != 0 && (DayOfWeek(today) == 6 || DayOfWeek(today) == 0); ++k) {
      PackedDatePrevDay(today);
    }
    const STKREAL *q = data.Quote(attributes.stk);
    if (today != 0 && q != nullptr && PackTimeDate(b.time) == today) {
      // Replaces the bar's reference, so the price colours further down are judged against the
      // quote's as well.
      reference = q->reference;
      // Before the day's snapshot the previous close (or the last price) can be 0.
      const bool known = q->reference != 0 && q->last != 0;
      change = known ? (static_cast<double>(q->last) - q->reference) / divisor : 0;
      percent = known ? (static_cast<double>(q->last) - q->reference) * 100.0 / q->reference : 0;
    }
  }

  char text[64];
  PACKTIME t = b.time;
  if (IntradayPeriod(attributes.period)) {
    TTradeTime::ShiftTime(attributes.stk.market, entry->category, t);
    // Month, day, hour, minute without separators: 5 March, 09:35 reads 03050935. The other
    // periods show year, month and day, also eight digits.
    std::snprintf(text, sizeof text, "%02d%02d%02d%02d", static_cast<int>(PackTimeMonth(t)),
                  static_cast<int>(PackTimeDay(t)), static_cast<int>(PackTimeHour(t)),
                  static_cast<int>(PackTimeMinute(t)));
  } else {
    std::snprintf(text, sizeof text, "%04d%02d%02d", static_cast<int>(PackTimeYear(t)),
                  static_cast<int>(PackTimeMonth(t)), static_cast<int>(PackTimeDay(t)));
  }
  label(11)->SetCaption(text);
  label(11)->Font()->SetColor(static_cast<TColor>(SchemeColour(31)));

  const int decimals = std::min<int>(entry->decimals, 9);
  // Formats one price and colours it by its relation to reference, so it must not be called before
  // reference is final.
  auto price = [&](int n, DWORD value) {
    std::snprintf(text, sizeof text, "%.*f", decimals, value / divisor);
    label(n)->SetCaption(text);
    label(n)->Font()->SetColor(static_cast<TColor>(ColorTable[TUtilData::PriceColor(value, reference)]));
  };
  price(15, b.open);
  price(16, b.high);
  price(17, b.low);
  price(14, b.close);
  std::snprintf(text, sizeof text, "%.0f", static_cast<double>(b.volume));
  label(18)->SetCaption(text);
  label(18)->Font()->SetColor(static_cast<TColor>(SchemeColour(33)));
  const double amount = b.amount;
  // The largest unit is tested first, so an amount takes the biggest one it reaches: 123456789
  // reads 1.23亿 and 56789 reads 5.68万.
  if (interest) {
    std::snprintf(text, sizeof text, "%.0f", amount);
  } else if (amount >= 1e12) {
    std::snprintf(text, sizeof text, "%.2f万亿", amount * 1e-12);
  } else if (amount >= 1e8) {
    std::snprintf(text, sizeof text, "%.2f亿", amount * 1e-8);
  } else if (amount >= 10000) {
    std::snprintf(text, sizeof text, "%.2f万", amount * 1e-4);
  } else {
    std::snprintf(text, sizeof text, "%8.2f", amount);
  }
  label(19)->SetCaption(text);
  label(19)->Font()->SetColor(static_cast<TColor>(SchemeColour(33)));
  // Change and percent take the close's colour.
  const TColor closeColour = static_cast<TColor>(ColorTable[TUtilData::PriceColor(b.close, reference)]);
  std::snprintf(text, sizeof text, "%+.*f", decimals, change);
  label(12)->SetCaption(text);
  label(12)->Font()->SetColor(closeColour);
  std::snprintf(text, sizeof text, "%+.2f%%", percent);
  label(13)->SetCaption(text);
  label(13)->Font()->SetColor(closeColour);
}
