// The trend view's pointer: the value under it in two labels on the right and bottom axes,
// the XOR cross-hair in the back buffer with the read-out panel WatchPage, the drag of the
// line between the price and volume panes and the drag of the tick chart along its time
// axis, and the double click that switches the cross-hair.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "datacore/TTradeTime.h"
#include "datacore/TUtilData.h"
#include "platform/Gdi.h"
#include "platform/Window.h"
#include "techchart/ChartPaint.h"
#include "trendchart/TRendForm.h"
#include "trendchart/TrendInstrument.h"
#include "trendchart/TrendPaint.h"

using namespace trendpaint;

namespace {

// Size of the two axis-label bitmaps. A label is cut off at these limits however long its text is.
constexpr int kLabelWidth = 80;
constexpr int kLabelHeight = 30;
// Width of the strip recorded for the time label. It is wider than the bitmap, so restoring the
// strip covers the whole label wherever it was drawn.
constexpr int kTimeLabelBand = 300;
// A divider is caught within this many pixels.
constexpr int kDividerReach = 5;

// Rows of the read-out: a caption and its value labels with their tops, and whether a
// recalled day hides the row.
struct ReadOutRow {
  // ReadOutLabel looks labels up by this name, so it has to be unique on the form.
  const char *caption;      // caption label's name
  const char *captionText;  // its text (null: set by the read-out)
  int top;
  const char *values[2];
  bool changeRow;
};
// ShowReadOut takes index 3 as the last change row and moves up the rows whose top lies below it.
// A row inserted above that place, or a new order, needs that index changed too.
const ReadOutRow kReadOutRows[] = {
    {"Label1", "时间", 3, {"Label6", "Label13"}, false}, {"Label2", "价位", 45, {"Label7", nullptr}, false},
    {"Label3", "涨跌", 74, {"Label8", nullptr}, true},    {"Label4", "幅度", 103, {"Label17", nullptr}, true},
    {"Label14", "成交", 132, {"Label9", nullptr}, false}, {"Label5", "均价", 161, {"Label10", nullptr}, false},
    {"Label11", nullptr, 190, {"Label12", nullptr}, false},
};
// Height of one caption or value line. A row with one value takes 13 + 13 and a gap of 3, hence
// the step of 29 between tops (74, 103, 132). Two hidden change rows free 2 x 29 = 58.
constexpr int kReadOutLine = 13;
// Rows below the change rows move up by this much on a recalled day.
constexpr int kRecalledShift = 58;

// The cross lines at x, y over the plot, XORed in the cross-hair colour: drawn twice they
// leave the surface as it was.
void XorCross(HDC dc, const RECT &plot, int x, int y) {
  // Erasing works only if the second call gets the same plot, x, y and colour as the first; any
  // difference leaves pixels behind.
  HPEN pen = CreatePen(PS_SOLID, 1, SchemeColour(16));
  HGDIOBJ old = SelectObject(dc, pen);
  const int rop = SetROP2(dc, R2_XORPEN);
  Line(dc, plot.left, y, plot.right, y);
  Line(dc, x, plot.top, x, plot.bottom);
  // The drawing mode goes back because the DC is the shared back buffer's, and later drawing there
  // must not be XORed. The pen is deselected before it is deleted, since GDI does not delete a
  // selected pen.
  SetROP2(dc, rop);
  SelectObject(dc, old);
  DeleteObject(pen);
}

// Copies the part of r that lies inside limit, at the same coordinates on both surfaces. An empty
// r, such as the zeroed label places, copies nothing.
void CopyBand(HDC to, HDC from, const RECT &r, const RECT &limit) {
  RECT c{std::max(r.left, limit.left), std::max(r.top, limit.top), std::min(r.right, limit.right),
         std::min(r.bottom, limit.bottom)};
  if (c.right <= c.left || c.bottom <= c.top) return;
  BitBlt(to, c.left, c.top, c.right - c.left, c.bottom - c.top, from, c.left, c.top, SRCCOPY);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The read-out panel

void TRendForm::BuildReadOut() {
  for (const ReadOutRow &row : kReadOutRows) {
    auto make = [&](const char *name, int top, const char *text) {
      // The form is the owner, which lets FindComponent find the label by name; WatchPage is only
      // the parent it is shown in.
      auto *label = new TLabel(this);
      label->SetName(name);
      label->SetParent(WatchPage);
      label->SetAutoSize(false);
      label->SetTransparent(true);
      label->SetBounds(1, top, 54, kReadOutLine);
      // A small font: an eight-digit date fits the panel's width.
      label->Font()->SetHeight(-11);
      label->SetCaption(text != nullptr ? text : "");
      return label;
    };
    make(row.caption, row.top, row.captionText)->Font()->SetColor(SchemeColour(30));
    // Values stack below their caption: with the caption at 3, Label6 stands at 16 and Label13 at
    // 29.
    int top = row.top + kReadOutLine;
    for (const char *value : row.values) {
      if (value == nullptr) continue;
      make(value, top, "")->SetAlignment(taRightJustify);
      top += kReadOutLine;
    }
  }
}

// Gives null for a name that is unknown or not a label. ShowReadOut uses the result unchecked, so
// BuildReadOut has to run before it.
TLabel *TRendForm::ReadOutLabel(const char *name) const { return dynamic_cast<TLabel *>(FindComponent(name)); }

// Fills the panel from a minute point or from a tick trade. The point wins if both are given, and
// with neither the values become dashes. The layout is set first in every case, so the panel has
// the right height even without data.
void TRendForm::ShowReadOut(int x, const TrendPoint *point, const TickRecord *trade, bool history) {
  const TrendInstrument inst = TrendInstrument::Of(attributes.stk);
  const double divisor = inst.divisor;
  const double unit = inst.volumeUnit;
  // A reference of 0 stands for "none" below: prices then get the neutral colour and the
  // percentage is 0.
  const DWORD r = inst.quote != nullptr ? inst.quote->reference : 0;
  char format[16], text[64];
  // Builds the format for the instrument's decimals: 2 gives "%-8.2f", left-aligned and padded to
  // eight characters.
  std::snprintf(format, sizeof format, "%%-8.%uf", inst.decimals);

  // The rows: a recalled day hides the change rows and moves the rest up.
  for (const ReadOutRow &row : kReadOutRows) {
    const bool hidden = history && row.changeRow;
    // Only the rows below the change rows move: the one at 132 goes to 74, the place of the first
    // hidden row.
    const int shift = history && row.top > kReadOutRows[3].top ? kRecalledShift : 0;
    TLabel *caption = ReadOutLabel(row.caption);
    caption->SetVisible(!hidden);
    caption->SetTop(row.top - shift);
    int top = row.top - shift + kReadOutLine;
    for (const char *value : row.values) {
      if (value == nullptr) continue;
      TLabel *label = ReadOutLabel(value);
      label->SetVisible(!hidden);
      label->SetTop(top);
      top += kReadOutLine;
    }
  }
  ReadOutLabel("Label5")->SetCaption("均价");
  // This caption has no text in the table because it depends on the instrument.
  ReadOutLabel("Label11")->SetCaption(inst.SumsAmount() ? "金额" : "持仓");
  TLabel *last = ReadOutLabel("Label12");
  // Has to follow the loop, which places the last label: at 203 and 13 high it gives a height of
  // 218, and on a recalled day 160.
  WatchPage->SetHeight(last->Top() + last->Height() + 2);

  auto set = [&](const char *name, const char *value, COLORREF colour) {
    TLabel *label = ReadOutLabel(name);
    label->SetCaption(value);
    label->Font()->SetColor(static_cast<TColor>(colour));
  };
  const COLORREF plain = SchemeColour(31);
  if (point == nullptr && trade == nullptr) {
    for (const char *name : {"Label7", "Label8", "Label17", "Label9", "Label10", "Label12", "Label6"}) set(name, "------", plain);
    set("Label6", "", plain);
    set("Label13", "", plain);
    return;
  }
  auto priceColour = [&](DWORD price) {
    // A recalled day's prices are not compared with the quote's reference price.
    if (history || r == 0) return ColorTable[COLOR_PRICE_EQUAL];
    return ColorTable[TUtilData::PriceColor(price, r)];
  };
  // The time, shifted into the user's time zone.
  PACKTIME when = 0;
  DWORD price = 0;
  double volume = 0, third = 0, average = 0;
  if (point != nullptr) {
    // A point holds only hour and minute, so the date comes from the day under the cursor. The
    // cursor must therefore be set before this call, as TrendMouseMove does.
    const _TickData *day = MultiTrend.Day(MultiTrend.CursorDay());
    const PACKTIME date = day != nullptr ? day->Date() : 0;
    when = PackTime(PackTimeYear(date), PackTimeMonth(date), PackTimeDay(date), static_cast<uint32_t>(point->hour),
                    static_cast<uint32_t>(point->minute));
    price = point->price;
    volume = point->volume;
    third = point->third;
    average = MultiTrend.AveragePriceAtX(x);
  } else {
    when = trade->time;
    price = trade->price;
    volume = trade->volume;
    third = trade->amount;
    average = static_cast<double>(Tick.AveragePriceAtX(x));
  }
  // The shift can move the time past midnight, so date and clock are both printed from the shifted
  // value.
  if (inst.market != nullptr) TTradeTime::ShiftTime(inst.market->marketNo, inst.category, when);
  std::snprintf(text, sizeof text, "%u%02u%02u", PackTimeYear(when), PackTimeMonth(when), PackTimeDay(when));
  set("Label6", text, plain);
  std::snprintf(text, sizeof text, "%02u:%02u", PackTimeHour(when), PackTimeMinute(when));
  set("Label13", text, plain);
  // Prices are whole numbers scaled by the divisor: 12345 with divisor 100 and 2 decimals shows
  // 123.45.
  std::snprintf(text, sizeof text, format, price / divisor);
  set("Label7", text, priceColour(price));
  // Both prices are unsigned, so they are converted before the subtraction: 990 against 1000 must
  // give -10, not wrap to a huge number.
  const double change = static_cast<double>(price) - static_cast<double>(r);
  std::snprintf(text, sizeof text, format, change / divisor);
  const int sign = history || change == 0 ? COLOR_PRICE_EQUAL : change > 0 ? COLOR_PRICE_UP : COLOR_PRICE_DOWN;
  set("Label8", text, ColorTable[sign]);
  // A price of 1015 against a reference of 1000 shows +1.50%. The test for 0 avoids a division by
  // zero.
  std::snprintf(text, sizeof text, "%+.2f%%", r != 0 ? change * 100.0 / r : 0.0);
  set("Label17", text, ColorTable[sign]);
  std::snprintf(text, sizeof text, "%-.0f", volume / unit);
  set("Label9", text, plain);
  std::snprintf(text, sizeof text, format, average / divisor);
  set("Label10", text, priceColour(static_cast<DWORD>(std::max(0.0, average))));
  // The last row for a minute point: kind 4 shows 0, kinds 1, 3 and 6 compute a value from volume
  // and price, and the rest show the stored figure. A single trade has dashes for these four
  // kinds.
  const int kind = inst.marketKind;
  if (point != nullptr) {
    if (kind == 4) {
      std::snprintf(text, sizeof text, "0");
    } else if (kind == 1 || kind == 3 || kind == 6) {
      // The whole volume is valued at the point's own price: 5000 with unit 100 and a price of
      // 1234 with divisor 100 give 50 x 12.34 x 100 = 61700.
      std::snprintf(text, sizeof text, "%-.0f", volume / unit * (price / divisor) * 100);
    } else {
      std::snprintf(text, sizeof text, "%-.0f", third);
    }
  } else if (kind == 1 || kind == 3 || kind == 4 || kind == 6) {
    std::snprintf(text, sizeof text, "------");
  } else {
    std::snprintf(text, sizeof text, "%-.0f", third);
  }
  set("Label12", text, plain);
}

// ---------------------------------------------------------------------------------------
// Drawing

void TRendForm::DrawCrossHair(int x, int y, const char *value, const char *time, int chartRight, int axisTop) {
  if (BackBuffer.dc == nullptr || !HandleAllocated()) return;
  HDC buffer = BackBuffer.dc;
  const RECT plot = CrossPlot;
  {
    // The last cross drawn in the buffer; 0, 0 means there is none. It is XORed away before the
    // new one goes in, so the buffer holds one cross at a time.
    const int oldX = CrossHairValues[0], oldY = CrossHairValues[1];
    if (oldX > 0 || oldY > 0) XorCross(buffer, plot, oldX, oldY);
    XorCross(buffer, plot, x, y);
    HDC dc = GetDC(Handle());
    // Only strips three pixels wide around the old and new lines go to the window, not the whole
    // chart: a line at 100 copies 99 to 101. The old strips remove the former cross and the new
    // ones show the present one.
    for (int band : {oldY, y}) CopyBand(dc, buffer, RECT{plot.left, band - 1, plot.right, band + 2}, ChartRect);
    for (int band : {oldX, x}) CopyBand(dc, buffer, RECT{band - 1, plot.top, band + 2, plot.bottom}, ChartRect);
    ReleaseDC(Handle(), dc);
  }
  CrossHairValues[0] = x;
  CrossHairValues[1] = y;
  // The labels come last because the strips copied above could cover them.
  DrawAxisLabels(x, y, value, time, chartRight, axisTop);
}

// Draws both labels into their bitmaps and from there onto the window. The back buffer is left
// without them, which is why it can serve to restore what they covered.
void TRendForm::DrawAxisLabels(int x, int y, const char *value, const char *time, int chartRight, int axisTop) {
  if (BackBuffer.dc == nullptr || !HandleAllocated()) return;
  HDC dc = GetDC(Handle());
  // The old places back from the back buffer.
  CopyBand(dc, BackBuffer.dc, ValueLabelPlace, ChartRect);
  // Both restores must come before place(), which overwrites the recorded places.
  CopyBand(dc, BackBuffer.dc, TimeLabelPlace, ChartRect);
  HDC label = CreateCompatibleDC(dc);
  PaintTools tools(nullptr);
  const HFONT font = tools.Font(10);
  const TrendMargins &m = TickMode() ? Tick.Margins() : MultiTrend.Margins();
  auto place = [&](int slot, const char *text, int lx, int ly, bool alignRight, RECT *placeOut) {
    // Made once per slot and then reused. It has to be compatible with the window's DC: a fresh
    // memory DC holds a monochrome bitmap, and one made from it would be monochrome too.
    if (AxisLabelBitmaps[slot] == nullptr) AxisLabelBitmaps[slot] = CreateCompatibleBitmap(dc, kLabelWidth, kLabelHeight);
    HGDIOBJ oldBitmap = SelectObject(label, AxisLabelBitmaps[slot]);
    HGDIOBJ oldFont = SelectObject(label, font);
    // The fill colour remains visible as a one-pixel frame, because the text box starts at 1, 1
    // and the label is two pixels larger than the text.
    Fill(label, 0, 0, kLabelWidth, kLabelHeight, SchemeColour(16));
    SetBkMode(label, OPAQUE);
    SetBkColor(label, SchemeColour(25));
    SetTextColor(label, SchemeColour(16));
    const int n = static_cast<int>(std::strlen(text));
    TextOut(label, 1, 1, text, n);
    SIZE size{0, 0};
    GetTextExtentPoint32(label, text, n, &size);
    const int w = std::min(kLabelWidth, static_cast<int>(size.cx) + 2);
    const int h = std::min(kLabelHeight, static_cast<int>(size.cy) + 2);
    // Keeps the time label four pixels clear of the chart's right edge: with the edge at 600 and a
    // width of 70, a label wanted at 580 moves to 526.
    if (alignRight && lx + w > chartRight - 4) lx = chartRight - 4 - w;
    if (ly < ChartRect.top) ly = ChartRect.top;
    *placeOut = alignRight ? RECT{lx, ly, lx + kTimeLabelBand, ly + kLabelHeight} : RECT{lx, ly, lx + kLabelWidth, ly + kLabelHeight};
    // An empty text gets an empty rectangle, which ShowAxisLabels skips.
    AxisLabelRects[slot] = n > 0 ? RECT{lx, ly, lx + w, ly + h} : RECT{0, 0, 0, 0};
    SelectObject(label, oldFont);
    // A bitmap can be selected into only one DC at a time, so it is released here for
    // ShowAxisLabels to select.
    SelectObject(label, oldBitmap);
    return h;
  };
  // The value at the right axis just above y; the time on the bottom axis at x.
  const int valueX = chartRight - m.rightAxis + 3;
  SelectObject(label, font);
  SIZE size{0, 0};
  // Measures the height of a digit. Lifting the label by that height plus 2, its own full height,
  // puts its lower edge at y.
  GetTextExtentPoint32(label, "8", 1, &size);
  place(0, value, valueX, y - size.cy - 2, false, &ValueLabelPlace);
  place(1, time, x, axisTop + 1, true, &TimeLabelPlace);
  DeleteDC(label);
  ShowAxisLabels(dc);
  ReleaseDC(Handle(), dc);
}

// Paints the labels from their kept bitmaps, without needing the texts again. Slots with no bitmap
// or an empty rectangle are passed over, and the memory DC is made only when one is needed.
void TRendForm::ShowAxisLabels(HDC dc) {
  HDC label = nullptr;
  for (int slot = 0; slot < 2; ++slot) {
    const RECT &r = AxisLabelRects[slot];
    if (AxisLabelBitmaps[slot] == nullptr || r.right <= r.left || r.bottom <= r.top) continue;
    if (label == nullptr) label = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(label, AxisLabelBitmaps[slot]);
    BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, label, 0, 0, SRCCOPY);
    SelectObject(label, old);
  }
  if (label != nullptr) DeleteDC(label);
}

// Restores the chart under the labels and forgets their places, so a second call copies nothing.
// The cross lines stay.
void TRendForm::EraseAxisLabels() {
  const bool shown = ValueLabelPlace.right > ValueLabelPlace.left || TimeLabelPlace.right > TimeLabelPlace.left;
  if (shown && BackBuffer.dc != nullptr && HandleAllocated()) {
    HDC dc = GetDC(Handle());
    CopyBand(dc, BackBuffer.dc, ValueLabelPlace, ChartRect);
    CopyBand(dc, BackBuffer.dc, TimeLabelPlace, ChartRect);
    ReleaseDC(Handle(), dc);
  }
  ValueLabelPlace = TimeLabelPlace = RECT{0, 0, 0, 0};
  AxisLabelRects[0] = AxisLabelRects[1] = RECT{0, 0, 0, 0};
}

void TRendForm::EraseCrossLines() {
  if (BackBuffer.dc != nullptr && (CrossHairValues[0] > 0 || CrossHairValues[1] > 0)) {
    // The second XOR at the stored position takes the lines out of the buffer. It has to come
    // before the position is reset and before the buffer is copied to the window.
    XorCross(BackBuffer.dc, CrossPlot, CrossHairValues[0], CrossHairValues[1]);
  }
  CrossHairValues[0] = CrossHairValues[1] = 0;
  ValueLabelPlace = TimeLabelPlace = RECT{0, 0, 0, 0};
  AxisLabelRects[0] = AxisLabelRects[1] = RECT{0, 0, 0, 0};
  CopyChartToWindow();
}

// Switches the cross-hair off completely: lines, labels, flag and panel. FormDblClick uses it for
// the second double click.
void TRendForm::EraseTrendCrossHair() {
  EraseCrossHair();
  EraseCrossLines();
  CrossHairOn = 0;
  WatchPage->SetVisible(false);
}

void TRendForm::DrawDragLine(int y, bool pieces, int leftAxis, int rightAxis) {
  if (!HandleAllocated() || BackBuffer.dc == nullptr) return;
  HDC dc = GetDC(Handle());
  const int old = CrossHairValues[2];
  // The drag line exists only in the window, so the old one is wiped by copying its strip from the
  // buffer. A stored y of 0 means no line has been drawn in this drag.
  if (old > 0) CopyBand(dc, BackBuffer.dc, RECT{ChartRect.left, old - 1, ChartRect.right, old + 2}, ChartRect);
  HPEN pen = CreatePen(PS_SOLID, 1, SchemeColour(16));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  if (pieces) {
    // The cross-hair's horizontal line runs over the plot: the drag line keeps to the axes.
    Line(dc, ChartRect.left, y, ChartRect.left + leftAxis, y);
    Line(dc, ChartRect.right - rightAxis, y, ChartRect.right, y);
  } else {
    Line(dc, ChartRect.left, y, ChartRect.right, y);
  }
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  ReleaseDC(Handle(), dc);
  CrossHairValues[2] = y;
}

// ---------------------------------------------------------------------------------------
// Tracking

// The value at the pointer's height as the axis label shows it: a price in display units
// (unit x value / divisor, the decimals given) or a volume (in hundreds where the instrument
// shows them; empty when negative).
static void PointerValueText(char *out, size_t size, bool volume, int64_t value, unsigned decimals, double divisor, double unit,
                      bool hundreds) {
  // Emptied first, so a negative volume leaves an empty text and thus no label.
  out[0] = 0;
  if (volume) {
    // Hundreds are cut, not rounded: 1250 shows 12.
    if (value >= 0) std::snprintf(out, size, "%d", static_cast<int>(hundreds ? value / 100 : value));
    return;
  }
  char format[16];
  std::snprintf(format, sizeof format, "%%6.%uf", decimals);
  // A negative price counts as 0 and a divisor that is not positive as 1. Unit 10, value 1234 and
  // divisor 1000 with 2 decimals give " 12.34", padded to six characters.
  std::snprintf(out, size, format, unit * static_cast<double>(std::max<int64_t>(value, 0)) / (divisor > 0 ? divisor : 1));
}

// "%02d/%02d %02d:%02d" of a market time shifted into the user's time zone.
static void PointerTimeText(char *out, size_t size, PACKTIME when, const TrendInstrument &inst) {
  // The time was passed by value, so shifting it leaves the caller's copy alone.
  if (inst.market != nullptr) TTradeTime::ShiftTime(inst.market->marketNo, inst.category, when);
  std::snprintf(out, size, "%02u/%02u %02u:%02u", PackTimeMonth(when), PackTimeDay(when), PackTimeHour(when), PackTimeMinute(when));
}

void TRendForm::ShowPointer(int x, int y, const char *value, const char *time, int chartRight, int axisTop) {
  // PointerValueText pads short prices on the left; the label's width is measured from the text,
  // so the padding is skipped.
  const char *v = value;
  while (*v == ' ') ++v;
  if (CrossHairOn) {
    DrawCrossHair(x, y, v, time, chartRight, axisTop);
  } else {
    DrawAxisLabels(x, y, v, time, chartRight, axisTop);
  }
}

void TRendForm::ShowReadOutPanel(int x, const TrendPoint *point, const TickRecord *trade, bool history) {
  WatchPage->SetVisible(CrossHairOn != 0);
  if (CrossHairOn) ShowReadOut(x, point, trade, history);
}

// Returns true while the divider has the pointer, which tells the caller to leave the cursor shape
// alone. A drag goes on even when the pointer is beyond the catching distance.
bool TRendForm::TrackDivider(int y, bool over, bool dragging, int leftAxis, int rightAxis) {
  if (!over && !dragging) return false;
  CursorIndex = 1;
  if (dragging) {
    DrawDragLine(y, CrossHairOn != 0, leftAxis, rightAxis);
    // Set on a move, not on the press, so FormMouseUp can tell a real drag from a mere click on
    // the divider.
    DragInProgress = 1;
  }
  return true;
}

void TRendForm::TrackMinuteCursor(int x, int y, const TrendPoint *point, bool history) {
  RECT plot{};
  MultiTrend.GetPlotRect(&plot);
  // DrawCrossHair and EraseCrossLines draw within this stored plot, so it is set before the
  // pointer is shown.
  CrossPlot = plot;
  // 1.
  ShowReadOutPanel(x, point, nullptr, history);
  // 2.
  const _TickData *first = MultiTrend.Day(0);
  if (first != nullptr && plot.left < x && x <= plot.right && plot.top <= y && y <= plot.bottom) {
    const TrendInstrument inst = TrendInstrument::Of(attributes.stk);
    char value[48] = "", time[32] = "";
    // From the top of the volume pane downwards the height is read as a volume, above it as a
    // price. The first day's pane decides for all days shown.
    const bool volume = y >= first->VolumePane().top;
    PointerValueText(value, sizeof value, volume, volume ? MultiTrend.VolumeAtY(y) : MultiTrend.PriceAtY(y),
                     first->Decimals(), first->Divisor(), GetPriceUnit(attributes.stk), inst.VolumeInHundreds());
    // Without a point the time stays empty and only the value label appears.
    if (point != nullptr) {
      const _TickData *day = MultiTrend.Day(MultiTrend.CursorDay());
      const PACKTIME date = day != nullptr ? day->Date() : 0;
      PointerTimeText(time, sizeof time,
                      PackTime(PackTimeYear(date), PackTimeMonth(date), PackTimeDay(date), static_cast<uint32_t>(point->hour),
                               static_cast<uint32_t>(point->minute)),
                      inst);
    }
    ShowPointer(x, y, value, time, MultiTrend.Rect().right, MultiTrend.Rect().bottom - MultiTrend.Margins().bottomAxis);
  } else {
    // Off the plot the labels would name a place the pointer is not at.
    EraseAxisLabels();
  }
  // 3. The divider.
  const bool over = std::abs(y - MultiTrend.DividerY()) <= kDividerReach;
  // Comes after the labels because restoring their old places would wipe parts of a drag line
  // already drawn. The ordinary cursor returns only when the divider neither is near nor is being
  // dragged.
  if (!TrackDivider(y, over, MultiTrend.IsDragging(), MultiTrend.Margins().leftAxis, MultiTrend.Margins().rightAxis)) {
    CursorIndex = 0;
  }
}

void TRendForm::TrackTickCursor(int x, int y, const TickRecord *trade, bool cursorPrice) {
  RECT plot{};
  Tick.GetPlotRect(&plot);
  CrossPlot = plot;
  // There is no recalled day in tick mode, so the change rows stay visible.
  ShowReadOutPanel(x, nullptr, trade, false);
  const TrendInstrument inst = TrendInstrument::Of(attributes.stk);
  if (Tick.PriceLineCount() > 0 && plot.left < x && x <= plot.right && plot.top <= y && y <= plot.bottom) {
    char value[48] = "", time[32] = "";
    const bool volume = y >= Tick.VolumePane().top;
    // The cursor trade's price is in price units already.
    const double unit = cursorPrice ? 1.0 : static_cast<double>(GetPriceUnit(attributes.stk));
    PointerValueText(value, sizeof value, volume, volume ? Tick.VolumeAtY(y) : Tick.PriceAtY(y, cursorPrice),
                     static_cast<unsigned>(Tick.Decimals()), Tick.Divisor(), unit, inst.VolumeInHundreds());
    if (trade != nullptr) PointerTimeText(time, sizeof time, trade->time, inst);
    ShowPointer(x, y, value, time, Tick.Chart().right, Tick.Chart().bottom - Tick.Margins().bottomAxis);
  } else {
    EraseAxisLabels();
  }
  // The divider and the time axis.
  RECT axis{};
  Tick.GetTimeAxisRect(&axis);
  // With a price share above 0.9 the divider cannot be caught. FormMouseDown makes the same test;
  // the two have to agree, or the cursor would promise a drag that the press does not start.
  const bool overDivider = Tick.PriceRatio() <= 0.9f && std::abs(y - Tick.Divider()) <= kDividerReach;
  if (TrackDivider(y, overDivider, Tick.IsDividerDrag(), Tick.Margins().leftAxis, Tick.Margins().rightAxis)) return;
  // A running time drag continues when the pointer leaves the axis strip.
  if (!PointInRect(x, y, axis) && !Tick.IsTimeDrag()) {
    CursorIndex = 0;
    return;
  }
  CursorIndex = 2;
  if (!Tick.IsTimeDrag() || Tick.PixelsPerTick() <= 0) return;
  // Dragging left moves to later ticks: from 300 to 280 at 4 pixels per tick is 5 ticks on. Less
  // than one tick gives 0 and returns with the start unchanged, so small movements add up.
  const int ticks = static_cast<int>((Tick.DragStartX() - x) / Tick.PixelsPerTick());
  if (ticks == 0) return;
  // A negative first tick means none has been set; the scroll then begins at the start actually
  // shown.
  const int from = Tick.FirstShown() < 0 ? Tick.ShownStart() : Tick.FirstShown();
  Tick.ScrollTo(std::clamp(from + ticks, 0, std::max(0, Tick.TickCount() - 1)));
  // The drag starts afresh from here; otherwise the next move would count the same distance again.
  Tick.SetTimeDrag(true, x);
  Rebuild(false);
}

// ---------------------------------------------------------------------------------------
// Mouse

void TRendForm::TrendMouseMove(TObject *sender, TShiftState shift, int x, int y) {
  TDrawView::FormMouseMove(sender, shift, x, y);
  // Windows ends the tracking once it has reported, so it must be requested anew; the flag
  // prevents a request on every move.
  if (!MouseTracked && HandleAllocated()) {
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof track;
    track.dwFlags = TME_LEAVE | TME_HOVER;
    track.hwndTrack = Handle();
    _TrackMouseEvent(&track);
    MouseTracked = 1;
  }
  if (IgnoreNextMouseMove) {
    IgnoreNextMouseMove = 0;
    return;
  }
  if ((Mode() & (TREND_MODE_DETAILS | TREND_MODE_DISTRIBUTION)) != 0) return;
  if (TickMode()) {
    const TickRecord *trade = Tick.SetCursorAtX(x);
    TrackTickCursor(x, y, trade, false);
  } else {
    bool history = false;
    const TrendPoint *point = MultiTrend.PointAtX(x, &history);
    // Must precede TrackMinuteCursor, which reads the cursor's day for the date.
    MultiTrend.SetCursorAtX(x);
    TrackMinuteCursor(x, y, point, history);
  }
  LastMouseX = x;
  LastMouseY = y;
}

void TRendForm::FormMouseDown(TObject *, TMouseButton button, TShiftState, int x, int y) {
  MakeActive();
  if (button != mbLeft) return;
  if ((Mode() & (TREND_MODE_DETAILS | TREND_MODE_DISTRIBUTION)) != 0) return;
  if (!TickMode()) {
    // The press only marks the drag; the line appears with the next move and the ratio changes on
    // release.
    if (std::abs(y - MultiTrend.DividerY()) <= kDividerReach) MultiTrend.SetDragging(true);
    return;
  }
  RECT axis{};
  Tick.GetTimeAxisRect(&axis);
  // The divider is tested before the time axis, in the same order as in TrackTickCursor.
  if (Tick.PriceRatio() <= 0.9f && std::abs(y - Tick.Divider()) <= kDividerReach) {
    Tick.SetDividerDrag(true);
  } else if (PointInRect(x, y, axis)) {
    Tick.SetTimeDrag(true, x);
  }
}

void TRendForm::FormMouseUp(TObject *, TMouseButton, TShiftState, int, int y) {
  // The ratio of the divider's place within the plot, kept when the plot has no height.
  auto ratioAt = [y](const RECT &plot, float current) {
    const int height = plot.bottom - plot.top;
    if (height <= 0) return current;
    // In a plot from 100 to 500 a release at 350 gives 0.625, and one at 480 gives 0.9 instead of
    // 0.95. The upper limit also keeps the divider within what can be caught again.
    return std::clamp(static_cast<float>(y - plot.top) / static_cast<float>(height), 0.1f, 0.9f);
  };
  // This flag and the drag states below are read before they are cleared, since the rebuild at the
  // end depends on them.
  const bool wasDragging = DragInProgress != 0;
  if (MultiTrend.IsDragging() && !TickMode()) {
    RECT plot{};
    MultiTrend.GetPlotRect(&plot);
    MultiTrend.SetPriceRatio(ratioAt(plot, MultiTrend.GetPriceRatio()));
  }
  if (Tick.IsDividerDrag() && TickMode()) {
    RECT plot{};
    Tick.GetPlotRect(&plot);
    Tick.SetPriceRatio(ratioAt(plot, Tick.PriceRatio()));
  }
  const bool anyDrag = MultiTrend.IsDragging() || Tick.IsDividerDrag() || Tick.IsTimeDrag();
  MultiTrend.SetDragging(false);
  Tick.SetDividerDrag(false);
  Tick.SetTimeDrag(false, 0);
  DragInProgress = 0;
  // Tells DrawDragLine that the next drag has no old line to wipe.
  CrossHairValues[2] = 0;
  // A click that started no drag causes no rebuild.
  if (anyDrag) Rebuild(wasDragging);
}

void TRendForm::FormDblClick(TObject *) {
  if ((Mode() & (TREND_MODE_DETAILS | TREND_MODE_DISTRIBUTION)) != 0) return;
  if (CrossHairOn) {
    EraseTrendCrossHair();
    return;
  }
  CrossHairOn = 1;
  // Nothing is drawn until the next move. The zeros keep DrawCrossHair from XORing an old cross
  // that is not in the buffer, which would draw it instead of erasing it.
  CrossHairValues[0] = CrossHairValues[1] = 0;
}
