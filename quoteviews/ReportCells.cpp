/*
 * Produces the text, colours and highlight of one quote-board cell and paints it. PaintReportCell
 * picks the background, hands a data row's instrument and its recent change marks to
 * ReportCellContent, and then draws the returned content, as one text or as a pair.
 * ReportCellContent resolves the instrument once and formats by field; colours come from raw
 * integer prices, texts from QuoteFieldValue. Colours are indexes into ColorTable until the moment
 * of drawing.
 */
#include "quoteviews/ReportCells.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "datacore/TDataIO.h"
#include "datacore/TTradeTime.h"
#include "datacore/TUtilData.h"
#include "pages/ViewRoutines.h"
#include "quoteviews/ColumnSchemes.h"

namespace {

constexpr int kNone = 19;  // default text colour

// The colour index UpDownColor would pick: 19 for 0 or equal, 20 above, 18 below (signed).
int UpDownIndex(int64_t value, int64_t reference) {
  // A raw price of 0 stands for no price and gets the neutral colour rather than the falling one.
  if (value == 0 || value == reference) return COLOR_PRICE_EQUAL;
  return reference < value ? COLOR_PRICE_UP : COLOR_PRICE_DOWN;
}

// The changed-cell form of a price colour (20 -> 37, 18 -> 35, 19 -> 36) and of the
// volume colour (47 -> 38).
int ChangedPriceColor(int color) {
  switch (color) {
    case 20: return 37;
    case 18: return 35;
    case 19: return 36;
    default: return color;
  }
}
int ChangedVolumeColor(int color) { return color == 47 ? 38 : color; }

// Taking the array by reference ties the size to 64 bytes; longer text is cut at 63 bytes and
// still terminated.
void Copy(char (&out)[64], const char *text) { std::snprintf(out, sizeof out, "%s", text); }

// A double that fits the integer compare of the colour rule (saturated).
int64_t Truncated(double v) {
  // NaN is the one value that differs from itself. The limits matter because converting a double
  // outside the int64_t range is undefined.
  if (!(v == v)) return 0;
  if (v > 9e18) return INT64_MAX;
  if (v < -9e18) return INT64_MIN;
  return static_cast<int64_t>(v);
}

// The instrument's records, resolved once per cell. A null `market` means the reference could not
// be resolved, and then `name` and `quote` are null too, so callers must test `market` before
// using the rest.
struct Instrument {
  const TMarketData *market = nullptr;
  const STKNAME *name = nullptr;
  const STKREAL *quote = nullptr;
  int decimals = 0;
  double unit = 1;  // volume unit, 1 for 0
  int64_t reference = 0;

  explicit Instrument(const STKPTR &stk) {
    market = TDataIO::Market(stk.market);
    // The index is checked against the count before either array is touched; a missing table
    // counts as a missing market.
    if (market == nullptr || market->names == nullptr || market->quotes == nullptr || stk.index >= market->count) {
      market = nullptr;
      return;
    }
    name = &market->names[stk.index];
    quote = &market->quotes[stk.index];
    decimals = name->decimals > kMaxPriceDecimals ? kMaxPriceDecimals : name->decimals;
    // A unit of 0 becomes 1 because volumes are divided by it.
    unit = name->volumeUnit != 0 ? static_cast<double>(name->volumeUnit) : 1.0;
    reference = quote->reference;
  }
  // The raw price a price field is coloured by.
  int64_t RawPrice(int field) const {
    // Change and change percent fall to the default, so they are coloured by where the last price
    // stands against the reference.
    switch (field) {
      case FIELD_OPEN: return quote->open;
      case FIELD_HIGH: return quote->high;
      case FIELD_LOW: return quote->low;
      case FIELD_BID: return quote->bid[0].price;
      case FIELD_ASK: return quote->ask[0].price;
      case FIELD_SETTLEMENT: return quote->settlement;
      default: return quote->last;
    }
  }
};

// A price value with the instrument's decimals, or `missing` when there is none.
bool PriceText(const STKPTR &stk, const Instrument &in, int field, char (&out)[64], const char *missing) {
  double v = 0;
  // A return of 0 means the field has no value. The false result tells the caller to leave the
  // cell's colour as it is.
  if (QuoteFieldValue(stk, field, &v) == 0) {
    Copy(out, missing);
    return false;
  }
  FormatFixed(out, sizeof out, v, in.decimals);
  return true;
}

// A volume value divided by the unit, without decimals, or `missing`.
bool VolumeText(const STKPTR &stk, const Instrument &in, int field, char (&out)[64], const char *missing) {
  double v = 0;
  if (QuoteFieldValue(stk, field, &v) == 0) {
    Copy(out, missing);
    return false;
  }
  // A volume of 1260 with a unit of 100 is 12.6 and prints as "13".
  std::snprintf(out, sizeof out, "%.0f", v / in.unit);
  return true;
}

// The raw day-record price of fields 15..19.
int64_t RawDayPrice(const STKPTR &stk, const Instrument &in, int field) {
  // Without day records the result is 0, which UpDownIndex turns into the neutral colour.
  if (in.market->days == nullptr) return 0;
  const STKDAY &d = in.market->days[stk.index];
  switch (field) {
    case FIELD_BALANCE: return d.balance;
    case FIELD_LONGPROFIT: return d.longProfit;
    case FIELD_LONGSTOP: return d.longStop;
    case FIELD_SHORTCOVER: return d.shortCover;
    default: return d.shortStop;
  }
}

}  // namespace

int ChangeAge(int tick, int changeTick) {
  // The tick counter starts again at kReportTickWrap. A change 3 ticks before the wrap seen at
  // tick 5 has age 5 + 3 = 8, where a plain difference would be negative.
  return tick >= changeTick ? tick - changeTick : tick + kReportTickWrap - changeTick;
}

DWORD FieldMarkBit(int field) {
  // Fields that return 0 here have no change mark of their own, so ReportCellContent does not
  // highlight them; the pair fields test the bits of their two halves directly.
  switch (field) {
    case FIELD_LAST: return MARK_LAST;
    case FIELD_LASTVOLUME: return MARK_LASTVOLUME;
    case FIELD_BID: return MARK_BID;
    case FIELD_ASK: return MARK_ASK;
    case FIELD_BIDVOLUME: return MARK_BIDVOLUME;
    case FIELD_ASKVOLUME: return MARK_ASKVOLUME;
    case FIELD_VOLUME: return MARK_VOLUME;
    default: return 0;
  }
}

void FormatFixed(char *out, size_t outSize, double value, int decimals) {
  // Clamping here lets callers pass a decimal count straight from instrument data.
  if (decimals < 0) decimals = 0;
  if (decimals > kMaxPriceDecimals) decimals = kMaxPriceDecimals;
  std::snprintf(out, outSize, "%.*f", decimals, value);
}

void FormatLargeNumber(char *out, size_t outSize, double v) {
  // Tested from the largest unit down: 123456789 prints as "1.23亿" and 25000 as "2.50万". Negative
  // values fail all three tests and print in full, so -25000 gives "-25000.00".
  if (v >= 1e12) {
    std::snprintf(out, outSize, "%.2f万亿", v * 1e-12);
  } else if (v >= 1e8) {
    std::snprintf(out, outSize, "%.2f亿", v * 1e-8);
  } else if (v >= 1e4) {
    std::snprintf(out, outSize, "%.2f万", v * 1e-4);
  } else {
    std::snprintf(out, outSize, "%.2f", v);
  }
}

void ReportCellContent(const STKPTR &stk, int field, int gridRow, const CellMarks &marks, CellContent *c) {
  *c = CellContent{};
  const Instrument in(stk);
  // This test has to precede the switch, whose cases use `in.name` and `in.quote` unchecked. The
  // serial number needs just the grid row, so it is shown even when the instrument cannot be
  // resolved.
  if (in.market == nullptr || !IsKnownField(field)) {
    if (field == FIELD_SERIAL) std::snprintf(c->text, sizeof c->text, "%d", gridRow), c->color = 17;
    else Copy(c->text, "---");
    return;
  }
  const DWORD bit = FieldMarkBit(field);
  // Used by the cases that leave the switch with break; the cases that return are finished without
  // it.
  const bool changed = bit != 0 && (marks.mask & bit) != 0;
  double v = 0;

  switch (field) {
    case FIELD_SERIAL:
      std::snprintf(c->text, sizeof c->text, "%d", gridRow);
      c->color = 17;
      return;
    case FIELD_NAME:
      // The precision limits the read to the field's size, in case the name fills it without a
      // terminating zero.
      std::snprintf(c->text, sizeof c->text, "%.*s", static_cast<int>(sizeof in.name->name), in.name->name);
      c->color = 46;
      c->namesFont = true;
      return;
    case FIELD_CODE:
      std::snprintf(c->text, sizeof c->text, "%.*s", static_cast<int>(sizeof in.name->code), in.name->code);
      c->color = 46;
      return;
    case FIELD_PREVCLOSE:
      // The divisor is tested as well as the reference, because the raw reference is divided by
      // it: 35120 with a divisor of 10 and one decimal prints as "3512.0".
      if (in.reference == 0 || in.name->priceDivisor == 0) {
        Copy(c->text, "---");
      } else {
        FormatFixed(c->text, sizeof c->text, static_cast<double>(in.reference) / in.name->priceDivisor, in.decimals);
      }
      return;
    case FIELD_OPEN:
    case FIELD_HIGH:
    case FIELD_LOW:
    case FIELD_LAST:
    case FIELD_CHANGE:
    case FIELD_CHANGEPCT:
    case FIELD_BID:
    case FIELD_ASK:
    case FIELD_SETTLEMENT: {
      if (QuoteFieldValue(stk, field, &v) == 0) {
        Copy(c->text, "---");
        return;  // nothing to colour or mark
      }
      // A price of 0 is no price; a change (in price or in percent) of 0 is a value.
      if (v == 0 && field != FIELD_CHANGE && field != FIELD_CHANGEPCT) {
        Copy(c->text, "---");
      } else if (field == FIELD_CHANGEPCT) {
        std::snprintf(c->text, sizeof c->text, "%.2f", v);
      } else {
        FormatFixed(c->text, sizeof c->text, v, in.decimals);
      }
      // The colour compares raw integers, so rounding in the printed text cannot affect it: a raw
      // 3520 against a reference of 3500 gives 20. A raw price of 0 leaves the default colour.
      const int64_t p = in.RawPrice(field);
      if (p != 0) c->color = UpDownIndex(p, in.reference);
      break;
    }
    case FIELD_VOLUME:
    case FIELD_LASTVOLUME:
    case FIELD_BIDVOLUME:
    case FIELD_ASKVOLUME:
      // The result is ignored on purpose of the next line: "---" gets the volume colour as well.
      VolumeText(stk, in, field, c->text, "---");
      c->color = field == FIELD_LASTVOLUME ? 49 : 47;
      break;
    case FIELD_AMOUNT:
    case FIELD_OICHANGE: {
      c->color = 48;
      if (QuoteFieldValue(stk, field, &v) == 0) {
        // Market kinds 2 and 7 show a whole number divided by the volume unit; the other kinds
        // show the undivided value shortened with 万 or 亿.
        Copy(c->text, "---");
      } else if (in.market->Kind() == 2 || in.market->Kind() == 7) {
        std::snprintf(c->text, sizeof c->text, "%.0f", v / in.unit);
      } else {
        FormatLargeNumber(c->text, sizeof c->text, v);
      }
      return;  // never highlighted
    }
    case FIELD_RANGEPCT:
    case FIELD_STRENGTH:
    case FIELD_ORDERRATIO:
    case FIELD_QUICKCHANGE:
      if (QuoteFieldValue(stk, field, &v) == 0) {
        Copy(c->text, "---");
      } else {
        std::snprintf(c->text, sizeof c->text, "%+.2f", v);
        // The sign is judged in hundredths around a base of 1000000: 1.25 becomes 1000125 and is
        // up, -0.50 becomes 999950 and is down, 0 equals the base and is neutral.
        c->color = UpDownIndex(Truncated(v * 100 + 1000000.0), 1000000);
      }
      return;
    case FIELD_VOLRATIO:
    case FIELD_TURNOVER:
    case FIELD_PE:
    case FIELD_OICHANGEPCT:
      if (QuoteFieldValue(stk, field, &v) == 0) Copy(c->text, "---");
      else std::snprintf(c->text, sizeof c->text, "%.2f", v);
      c->color = field == FIELD_OICHANGEPCT ? 48 : 19;
      return;
    case FIELD_BALANCE:
    case FIELD_LONGPROFIT:
    case FIELD_LONGSTOP:
    case FIELD_SHORTCOVER:
    case FIELD_SHORTSTOP:
      // Coloured by the day record's raw price against the raw reference: the same
      // units, whatever the divisor.
      if (PriceText(stk, in, field, c->text, "---")) c->color = UpDownIndex(RawDayPrice(stk, in, field), in.reference);
      return;
    case FIELD_TIME: {
      if (QuoteFieldValue(stk, field, &v) == 0) {
        Copy(c->text, "---");
        return;
      }
      DWORD packed = 0;
      // For this field the double carries a packed time in its first four bytes and is not a
      // number to compute with, hence the byte copy. Seconds take bits 0-5, minutes bits 6-11 and
      // the hour bits 12-16: 38789 unpacks to 09:30:05.
      std::memcpy(&packed, &v, sizeof packed);
      int hour = static_cast<int>((packed >> 12) & 0x1F);
      // The market's time-zone shift changes the hour in place; minutes and seconds are printed as
      // unpacked.
      TTradeTime::ShiftHour(stk.market, stk.category, hour);
      std::snprintf(c->text, sizeof c->text, "%02d:%02d:%02d", hour, static_cast<int>((packed >> 6) & 0x3F),
                    static_cast<int>(packed & 0x3F));
      c->color = 17;
      return;
    }
    case FIELD_BIDASK:
      c->pair = true;
      PriceText(stk, in, FIELD_BID, c->text, "-");
      PriceText(stk, in, FIELD_ASK, c->text2, "-");
      // Each half is coloured from its own raw price; a missing side shows "-" and, with a raw
      // price of 0, stays neutral.
      c->color = UpDownIndex(in.quote->bid[0].price, in.reference);
      c->color2 = UpDownIndex(in.quote->ask[0].price, in.reference);
      // Each half answers to its own mark, so a new bid recolours the left text and leaves the
      // right one. Pairs change colour without inversion, whatever invertDisplay says.
      if (marks.mask & MARK_BID) c->color = ChangedPriceColor(c->color);
      if (marks.mask & MARK_ASK) c->color2 = ChangedPriceColor(c->color2);
      return;
    case FIELD_BIDASKVOLUME:
      c->pair = true;
      VolumeText(stk, in, FIELD_BIDVOLUME, c->text, "-");
      VolumeText(stk, in, FIELD_ASKVOLUME, c->text2, "-");
      c->color = c->color2 = 47;
      if (marks.mask & MARK_BIDVOLUME) c->color = ChangedVolumeColor(c->color);
      if (marks.mask & MARK_ASKVOLUME) c->color2 = ChangedVolumeColor(c->color2);
      return;
    // The subtraction below is a valid index just for the deal fields. A newly added known field
    // needs its own case, or it would land here and read outside the deals.
    default:  // 34..38: the recent deals
      if (PriceText(stk, in, field, c->text, "---") && in.market->histories != nullptr) {
        c->color = UpDownIndex(in.market->histories[stk.index].last[field - FIELD_DEAL1], in.reference);
      }
      return;
  }

  // The change highlight of single-field cells.
  if (!changed) return;
  // The last price and last volume are inverted at every change, the other marked fields when
  // invertDisplay is set. Otherwise a rising bid goes from 20 to 37 and a volume from 47 to 38.
  if (field == FIELD_LAST || field == FIELD_LASTVOLUME || marks.invertDisplay) {
    c->inverted = true;
    c->color = 41;
  } else if (field == FIELD_BID || field == FIELD_ASK) {
    c->color = ChangedPriceColor(c->color);
  } else {
    c->color = ChangedVolumeColor(c->color);
  }
}

void DrawTextPairInRect(HDC dc, const RECT &rect, const char *a, COLORREF colorA, const char *b, COLORREF colorB) {
  static const char kSeparator[] = " / ";
  const int la = static_cast<int>(std::strlen(a));
  const int lb = static_cast<int>(std::strlen(b));
  // All three parts are measured before drawing, since the right-aligned start depends on their
  // total width.
  SIZE sa{}, ss{}, sb{};
  GetTextExtentPoint32(dc, a, la, &sa);
  GetTextExtentPoint32(dc, kSeparator, 3, &ss);
  GetTextExtentPoint32(dc, b, lb, &sb);
  const int total = sa.cx + ss.cx + sb.cx;
  int height = sa.cy;
  if (ss.cy > height) height = ss.cy;
  if (sb.cy > height) height = sb.cy;
  const int width = rect.right - rect.left;
  const int cellHeight = rect.bottom - rect.top;
  // The text needs a margin of 3 pixels on each side: a total of 60 fits a width of 66 but not 65.
  // A pair that does not fit is replaced by "***", so a cut number cannot be misread.
  if (width < total + 6 || cellHeight < height + 6) {
    TextOut(dc, rect.left + 2, rect.top + 2, "***", 3);
    return;
  }
  // With right edge 100 and total 60 the text starts at 37 and ends 3 pixels before the edge.
  int x = rect.right - 3 - total;
  const int y = rect.top + (cellHeight - height) / 2;
  SetTextColor(dc, colorA);
  TextOut(dc, x, y, a, la);
  x += sa.cx;
  SetTextColor(dc, ColorTable[46]);
  TextOut(dc, x, y, kSeparator, 3);
  x += ss.cx;
  SetTextColor(dc, colorB);
  TextOut(dc, x, y, b, lb);
}

void PaintReportCell(HDC dc, const ReportPaintState &s, int field, int column, int row, const RECT &rect) {
  // The first matching rule wins: title row, then the current row outside the fixed columns, then
  // even rows. Fixed columns of the current row therefore keep their striping.
  int background = 16;
  if (row == 0) {
    background = 33;
  } else if (row == s.currentRow && column >= s.fixedColumns) {
    background = 63;
  } else if (row % 2 == 0) {
    background = 62;
  }

  CellContent content;
  // Grid row 0 holds the titles, so grid row n shows s.rows[n - 1]; a row past the data counts as
  // empty.
  const bool emptyRow = row > 0 && (s.rows == nullptr || row - 1 >= s.rowCount);
  if (row > 0 && !emptyRow) {
    const ReportRow &r = s.rows[row - 1];
    CellMarks marks;
    marks.invertDisplay = s.invertDisplay;
    // The stored mask stays on the row, and its age decides whether it still shows, so a highlight
    // ends by itself when the cell is repainted later.
    if (r.changeMask != 0 && ChangeIsRecent(s.tick, r.changeTick)) marks.mask = r.changeMask;
    ReportCellContent(r.stk, field, row, marks, &content);
    // The inverted background replaces the one chosen above, even on the current row.
    if (content.inverted) background = 24;
  }

  // FillRect leaves out the right edge, so the extra pixel paints the column at rect.right too.
  const RECT fill{rect.left, rect.top, rect.right + 1, rect.bottom};
  HBRUSH brush = CreateSolidBrush(ColorTable[background]);
  FillRect(dc, &fill, brush);
  DeleteObject(brush);
  SetBkColor(dc, ColorTable[background]);
  // The cell is already filled, so the text is drawn without a background box of its own.
  SetBkMode(dc, TRANSPARENT);

  if (emptyRow) {
    TextOut(dc, rect.left + 1, rect.top + 1, "   ", 3);
  } else if (row == 0) {
    char title[kFieldTitleBytes + 8] = "";
    if (IsKnownField(field)) {
      // The titles of these two fields depend on the block shown; the other titles are the same on
      // every board.
      const char *t = field == FIELD_PREVCLOSE || field == FIELD_AMOUNT ? BlockFieldTitle(s.block, field)
                                                                      : BoardFieldTitle(field);
      const bool sorted = field == s.sortField;
      // The arrow follows the title of the sorted column, which also gets its own colour; the 8
      // spare bytes of the buffer leave room for it.
      std::snprintf(title, sizeof title, "%s%s", t, sorted ? (s.descending ? "↓" : "↑") : "");
      SetTextColor(dc, ColorTable[sorted ? 22 : 21]);
    }
    HGDIOBJ old = s.fonts.titles != nullptr ? SelectObject(dc, s.fonts.titles) : nullptr;
    if (title[0] != '\0') DrawTextInRect(dc, rect, title, 2, 0);
    // The fonts come from the paint state, so the previous one is put back and nothing is deleted
    // here.
    if (old != nullptr) SelectObject(dc, old);
  } else {
    HFONT font = content.namesFont ? s.fonts.names : s.fonts.numbers;
    HGDIOBJ old = font != nullptr ? SelectObject(dc, font) : nullptr;
    if (content.pair) {
      DrawTextPairInRect(dc, rect, content.text, ColorTable[content.color], content.text2, ColorTable[content.color2]);
    } else {
      SetTextColor(dc, ColorTable[content.color]);
      DrawTextInRect(dc, rect, content.text, 2, 0);
    }
    if (old != nullptr) SelectObject(dc, old);
  }

  // A board without rows shows its blank row and nothing else: no grid lines.
  if (s.gridLines && !emptyRow) {
    // Each cell draws just its bottom and right edges, after the text.
    HPEN pen = CreatePen(PS_SOLID, 1, ColorTable[25]);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    MoveToEx(dc, rect.left, rect.bottom - 1, nullptr);
    LineTo(dc, rect.right - 1, rect.bottom - 1);
    // LineTo leaves out its end point, so aiming one pixel above the top still colours the top
    // pixel.
    LineTo(dc, rect.right - 1, rect.top - 1);
    // The old pen goes back first, because a pen must not be deleted while it is selected into a
    // device context.
    SelectObject(dc, oldPen);
    DeleteObject(pen);
  }
}
