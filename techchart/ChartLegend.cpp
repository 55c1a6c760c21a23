// The legend rows of the technical chart: at the top of every pane the formulas' names,
// parameters and the values of their outputs at the bar shown (the cursor bar, else the
// last), the spread row and the overlay row of the main pane. Each legend item leaves its
// rectangle in the formula (or overlay), by which the mouse selects it.
#include "techchart/ChartLegend.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "chartdraw/ChartNumeric.h"
#include "datacore/ChartSearch.h"
#include "formula/CNrIndex.h"
#include "techchart/ChartPaint.h"
#include "techchart/TTechForm.h"

namespace {

// Styles 0 to 3 and 8 to 11 pass; 4 to 7 and anything from 12 up do not. Both the title rule and
// the entry rule below rest on this test.
bool HasValue(const CNrIndexVariable &v) { return !(v.style >= 4 && v.style <= 7) && v.style < 12; }

// The parameter named by the part of `name` between its first and its second underscore;
// -1 when there is no such part or parameter.
int NamedParameter(const CNrIndex &f, const char *name, size_t *prefixLength) {
  // For "MA_N_" the part is "N" and the prefix length 2. "MA_N" has no second underscore and
  // "MA__" an empty part, so both give -1. prefixLength is written on success alone; callers must
  // test the result first.
  const char *u1 = std::strchr(name, '_');
  if (u1 == nullptr) return -1;
  const char *u2 = std::strchr(u1 + 1, '_');
  if (u2 == nullptr || u2 == u1 + 1) return -1;
  const std::string part(u1 + 1, u2);
  const uint32_t n = std::min<uint32_t>(f.paramCount, 16);
  for (uint32_t i = 0; i < n; ++i) {
    // Case is ignored, and of two parameters with the same name the lower index wins.
    if (strcasecmp(part.c_str(), f.params[i].name) == 0) {
      *prefixLength = static_cast<size_t>(u1 - name);
      return static_cast<int>(i);
    }
  }
  return -1;
}

// A name may fill its 16 bytes with no terminator, so the length is bounded here before anything
// treats it as a C string.
std::string OutputName(const char *raw) { return std::string(raw, strnlen(raw, 16)); }

// With the table flag, colour is an index counted from 0 while SchemeColour counts from 1: index 0
// becomes SchemeColour(1). Without it, colour is the COLORREF itself.
COLORREF OutputColour(const CNrIndexVariable &v) {
  return (v.flags & kNrVarColourTable) != 0 ? SchemeColour(static_cast<int>(v.colour) + 1) : v.colour;
}

}  // namespace

std::string LegendTitle(const CNrIndex &f) {
  std::string title = f.name[0] != 0 ? std::string(f.name, strnlen(f.name, sizeof f.name)) : std::string();
  const uint32_t n = std::min<uint32_t>(f.paramCount, 16);
  if (n > 0) {
    title += "(";
    for (uint32_t i = 0; i < n; ++i) {
      char value[48];
      std::snprintf(value, sizeof value, "%.0f,", f.params[i].current);
      title += value;
    }
    // Each value was added with a comma behind it, so "(12,26,9," becomes "(12,26,9)". This relies
    // on n > 0; an empty list gets no brackets.
    title.back() = ')';
  }
  return title;
}

// One matching output is enough. The drawn flag is not tested, so an output without a legend entry
// can also suppress the title.
bool LegendTitleLeftOut(const CNrIndex &f) {
  for (const CNrIndexVariable *v = f.variables; v != nullptr; v = v->next) {
    if (!HasValue(*v)) continue;
    size_t prefix = 0;
    if (NamedParameter(f, OutputName(v->name).c_str(), &prefix) >= 0) return true;
  }
  return false;
}

std::string LegendOutputName(const CNrIndex &f, const char *raw) {
  const std::string name = OutputName(raw);
  size_t prefix = 0;
  const int p = NamedParameter(f, name.c_str(), &prefix);
  if (p < 0) return name;
  char value[48];
  // The 0.1 tips halves upwards: 2.5 becomes 2.6 and prints as 3, while LegendTitle, which adds
  // nothing, prints the same parameter as 2.
  std::snprintf(value, sizeof value, "%.0f", f.params[p].current + 0.1);
  return name.substr(0, prefix) + value;
}

bool LegendShowsOutput(const CNrIndexVariable &v) {
  if ((v.flags & kNrVarDrawn) == 0 || !HasValue(v)) return false;
  // Table index 0 is SchemeColour(1), with which DrawLegends fills the row, so the text would be
  // invisible. A direct colour equal to the background is not caught.
  return !((v.flags & kNrVarColourTable) != 0 && v.colour == 0);
}

COLORREF LegendOutputColour(const CNrIndexVariable &v) {
  return v.style == 0 || v.style == 3 || v.style == 11 ? OutputColour(v) : SchemeColour(13);
}

// ---------------------------------------------------------------------------------------

namespace {

// One legend row being written: x runs from the row's left; nothing starts at the limit.
class LegendRow {
 public:
  LegendRow(HDC dc, const RECT &row) : dc_(dc), row_(row), x(row.left) {}

  // Draws text at x in colour; returns its width and height.
  SIZE Draw(const std::string &text, COLORREF colour) {
    SIZE s{0, 0};
    // The size depends on the font selected in the DC, so DrawLegends must select its font before
    // any row is written.
    GetTextExtentPoint32(dc_, text.c_str(), static_cast<int>(text.size()), &s);
    SetTextColor(dc_, colour);
    // Output is cut at the row's edge, but the returned width is the full one. Adding it can carry
    // x past the limit, which is how Room() turns false. Draw itself leaves x alone; callers add
    // the width and their own gap.
    ExtTextOut(dc_, x, row_.top, ETO_CLIPPED, &row_, text.c_str(), static_cast<UINT>(text.size()), nullptr);
    return s;
  }
  bool Room() const { return x < row_.right; }
  int Top() const { return row_.top; }

 private:
  HDC dc_;
  RECT row_;

 public:
  int x;
};

void SetRect4(int32_t r[4], int left, int top, int right, int bottom) {
  r[0] = left;
  r[1] = top;
  r[2] = right;
  r[3] = bottom;
}

// The formula's legend: title (unless left out) and the values at `bar`.
void DrawFormulaLegend(LegendRow &row, CNrIndex &f, int bar) {
  if (!row.Room()) {
    // Emptying the rectangle keeps a position from an earlier drawing from being hit by the mouse.
    SetRect4(f.legendRect, 0, 0, 0, 0);
    return;
  }
  if (LegendTitleLeftOut(f)) {
    // A rectangle of no size marks the start; the outputs below stretch it. If none is shown it
    // stays empty and cannot be hit.
    SetRect4(f.legendRect, row.x, row.Top(), row.x, row.Top());
  } else {
    const SIZE s = row.Draw(LegendTitle(f), SchemeColour(13));
    SetRect4(f.legendRect, row.x, row.Top(), row.x + s.cx, row.Top() + s.cy);
    row.x += s.cx + 5;
  }
  for (const CNrIndexVariable *v = f.variables; v != nullptr && row.Room(); v = v->next) {
    if (!LegendShowsOutput(*v)) continue;
    // No bar, or one past the formula's values, prints 0 instead of reading out of range. The sign
    // is tested before the cast, which would turn -1 into a huge index.
    const double value = bar >= 0 && static_cast<uint32_t>(bar) < f.barCount ? v->ValueAt(static_cast<uint32_t>(bar)) : 0;
    const int decimals = std::clamp<int>(v->precision, 0, 10);
    char text[96];
    if (v->name[0] != 0) {
      std::snprintf(text, sizeof text, "%s:%.*f ", LegendOutputName(f, v->name).c_str(), decimals, value);
    } else {
      std::snprintf(text, sizeof text, "%.*f ", decimals, value);
    }
    const SIZE s = row.Draw(text, LegendOutputColour(*v));
    row.x += s.cx;
    // The rectangle grows with each output, so a click on a value selects the formula just as one
    // on its title does.
    f.legendRect[2] = std::max(f.legendRect[2], row.x);
    f.legendRect[3] = std::max(f.legendRect[3], row.Top() + static_cast<int>(s.cy));
  }
  row.x += 4;
}

// Counts drawn outputs from 0; n drops only at a drawn one. With the flags undrawn, drawn, drawn,
// n = 1 returns the third variable.
const CNrIndexVariable *NthOutput(const CNrIndex &f, int n) {
  for (const CNrIndexVariable *v = f.variables; v != nullptr; v = v->next) {
    if ((v->flags & kNrVarDrawn) != 0 && n-- == 0) return v;
  }
  return nullptr;
}

}  // namespace

void TTechForm::DrawLegends(HDC given, bool eraseOverlays) {
  // ShowLegendRows calls back with the buffer's DC, so this goes one level deep. eraseOverlays has
  // no effect on this path.
  if (given == nullptr) {
    // On the window: the legend rows belong to the back buffer, so they are drawn there and
    // the rows composed onto the window, which puts the cross-hair and its labels back over
    // them. A later expose, or a label erased from the last composition, then shows the
    // legends the window shows.
    ShowLegendRows();
    return;
  }
  ChartDc context(*this, given);
  HDC dc = context.get();
  if (dc == nullptr) return;
  // The cross-hair is an exclusive-or layer: it has to come off before the pixels beneath change
  // and go back afterwards, or remnants stay. The end of the method mirrors this block.
  if (eraseOverlays) {
    DrawCrossHairLabels(true, dc);
    if (CrossHairOn) DrawCrossHair(false, dc);
  }
  const ChartValueArea va = ChartValueAreaOf(chart);
  const int panes = std::clamp<int>(static_cast<int>(attributes.paneCount), 1, kMaxChartPanes);
  HFONT font = CreateTableFont(10);
  HGDIOBJ oldFont = SelectObject(dc, font);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldText = GetTextColor(dc);

  // The bar shown.
  const int shown = chart.ShownEntry();
  // shown is a position on the time axis, bar an index into the formulas' values; the two are not
  // interchangeable.
  const int bar = chart.ShownBar();
  IChartData &data = ViewChartData();

  for (int i = 0; i < panes; ++i) {
    const RECT &p = chart.PaneRects[i];
    // The value-axis column is left out on its side. With a pane from 0 to 500 and a 60 px axis on
    // the left, the row runs from 62 to 499.
    const RECT rowRect{p.left + (va.axisLeft ? va.axis : 0) + 2, p.top + 3, p.right - (va.axisRight ? va.axis : 0) - 1,
                       p.top + kPaneLegendHeight};
    HBRUSH back = CreateSolidBrush(SchemeColour(1));
    // Text is drawn transparently, so the old values must be painted over first. Panes without a
    // formula get a cleared row too.
    FillRect(dc, &rowRect, back);
    DeleteObject(back);
    LegendRow row(dc, rowRect);
    CNrIndex *head = chart.PaneFormulas[i];
    // With overlays the main pane shows just its first formula; FormMouseDown likewise stops after
    // the head there.
    if (i == 0 && chart.Overlays != nullptr) {
      if (head == nullptr) continue;
      if (chart.SpreadMode()) {
        COverlappedStock *partner = chart.Overlays;
        partner->legendRect = RECT{0, 0, 0, 0};
        static const char *const kFields[4] = {"开盘价", "最高价", "最低价", "收盘价"};
        // Fields 0 to 2 are open, high and low; any other number, negative ones included, reads as
        // the close.
        const char *field = kFields[partner->priceField >= 0 && partner->priceField <= 2 ? partner->priceField : 3];
        const STKNAME *mine = chart.MainInstrument;
        const STKNAME *other = partner->instrument;
        char text[128];
        std::snprintf(text, sizeof text, "%.16s(%s) %.9s%s%.9s", head->name, field, mine != nullptr ? mine->name : "",
                      partner->mode == kSpreadRatio ? "/" : "-", other != nullptr ? other->name : "");
        if (!row.Room()) continue;
        SIZE s = row.Draw(text, SchemeColour(13));
        // Later entries move only the right edge, so the whole spread legend, gaps included, is
        // one target that selects the head formula.
        partner->legendRect = RECT{row.x, row.Top(), row.x + s.cx, row.Top() + s.cy};
        row.x += s.cx + 10;
        int n = 0;
        const BarRecord *bars = partner->agent >= 0 ? data.Bars(partner->agent, &n) : nullptr;
        // The spread's values are indexed by the partner's bars, which need not line up with the
        // main series, so the bar is looked up by time. Without a match the values print as 0.
        const int pbar = shown >= 0 ? FindBarByTime(bars, n, chart.TimeAxis[shown]) : -1;
        auto valueAt = [&](const CNrIndexVariable *v) {
          return v != nullptr && pbar >= 0 && static_cast<uint32_t>(pbar) < head->barCount
                     ? v->ValueAt(static_cast<uint32_t>(pbar))
                     : 0.0;
        };
        const CNrIndexVariable *out0 = NthOutput(*head, 0);
        if (row.Room()) {
          const double value = valueAt(out0);
          int d = std::clamp<int>(DecimalsNeeded(value), 0, 4);
          if (partner->mode != kSpreadRatio) {
            const int most = std::max(mine != nullptr ? mine->decimals : 0, other != nullptr ? other->decimals : 0);
            // A difference needs no more decimals than the finer of the two instruments: with 2
            // and 3 it prints at most 3. A pure ratio may use up to 4.
            d = std::min(d, most);
          }
          std::snprintf(text, sizeof text, "%.*f", d, value);
          s = row.Draw(text, out0 != nullptr ? LegendOutputColour(*out0) : SchemeColour(13));
          partner->legendRect.right = row.x + s.cx;
          row.x += s.cx + 10;
        }
        if (partner->mode == kSpreadBoth && row.Room()) {
          std::snprintf(text, sizeof text, "%.9s/%.9s", mine != nullptr ? mine->name : "",
                        other != nullptr ? other->name : "");
          s = row.Draw(text, SchemeColour(13));
          partner->legendRect.right = row.x + s.cx;
          row.x += s.cx + 10;
          const CNrIndexVariable *out1 = NthOutput(*head, 1);
          if (row.Room()) {
            double value = valueAt(out1);
            const double span = chart.SpreadDiffMax - chart.SpreadDiffMin;
            // The second output is held on the difference's scale and is mapped back to the
            // ratio's. With differences 0 to 10 and ratios 1 to 2, a stored 5 prints as 1.5. A
            // zero span would divide by zero, so the lowest ratio is used.
            value = span != 0 ? chart.SpreadRatioMin + (value - chart.SpreadDiffMin) / span *
                                                           (chart.SpreadRatioMax - chart.SpreadRatioMin)
                              : chart.SpreadRatioMin;
            const int d = std::clamp<int>(DecimalsNeeded(value), 0, 4);
            std::snprintf(text, sizeof text, "%.*f", d, value);
            s = row.Draw(text, out1 != nullptr ? LegendOutputColour(*out1) : SchemeColour(13));
            partner->legendRect.right = row.x + s.cx;
            row.x += s.cx + 10;
          }
        }
      } else {
        // Every rectangle is emptied first because the loop below stops when the row is full, and
        // the overlays it skips would keep old positions.
        for (COverlappedStock *o = chart.Overlays; o != nullptr; o = o->next) o->legendRect = RECT{0, 0, 0, 0};
        if (!row.Room()) continue;
        SIZE s = row.Draw(LegendTitle(*head) + "  叠加 ", SchemeColour(13));
        row.x += s.cx;
        for (COverlappedStock *o = chart.Overlays; o != nullptr && row.Room(); o = o->next) {
          const CNrIndexVariable *out0 = o->formula != nullptr ? NthOutput(*o->formula, 0) : nullptr;
          const COLORREF colour = out0 != nullptr ? OutputColour(*out0) : SchemeColour(13);
          char name[16];
          std::snprintf(name, sizeof name, "%.9s", o->instrument != nullptr ? o->instrument->name : "");
          s = row.Draw(name, colour);
          o->legendRect = RECT{row.x, row.Top(), row.x + s.cx, row.Top() + s.cy};
          row.x += s.cx + 7;
        }
      }
      continue;
    }
    // The pane's formulas share one row; x carries on from one to the next.
    for (CNrIndex *f = head; f != nullptr; f = f->next) DrawFormulaLegend(row, *f, bar);
  }

  SetTextColor(dc, oldText);
  SetBkMode(dc, oldMode);
  // The font has to be out of the DC before it is deleted.
  SelectObject(dc, oldFont);
  DeleteObject(font);
  if (eraseOverlays) {
    if (CrossHairOn) DrawCrossHair(false, dc);
    DrawCrossHairLabels(false, dc);
  }
}

void TTechForm::ShowLegendRows() {
  if (BackBuffer.bitmap == nullptr) return;
  {
    ChartDc buffer(*this, nullptr, true);
    if (buffer.get() == nullptr) return;
    DrawLegends(buffer.get(), false);
  }
  // While the bar table covers the chart, the buffer is brought up to date but the window is left
  // alone.
  if (!HandleAllocated() || DrawGrid1->Visible()) return;
  const int panes = std::clamp<int>(static_cast<int>(attributes.paneCount), 1, kMaxChartPanes);
  HDC window = GetDC(Handle());
  for (int i = 0; i < panes; ++i) {
    const RECT &p = chart.PaneRects[i];
    // The strip spans the pane's full width, axis column included, and ends at the pane's bottom
    // when the pane is lower than a legend row.
    const RECT row{p.left, p.top, p.right, std::min<LONG>(p.top + kPaneLegendHeight, p.bottom)};
    ComposeChart(window, LastComposedHandles, &row);
  }
  ReleaseDC(Handle(), window);
}
