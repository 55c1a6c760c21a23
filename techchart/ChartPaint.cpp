// The technical chart's painting: PaintChart renders everything that follows from the data
// into the back buffer; the composition (RefreshChart, the form's paint handler) copies it
// to a scratch bitmap, adds the transient layers and puts the result on the window with one
// copy. The quote line, the load progress and the spiral calendar of the cursor bar.
#include "techchart/ChartPaint.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "chartdraw/ChartNumeric.h"
#include "datacore/CDataAgent.h"
#include "datacore/ChartSearch.h"
#include "datacore/TTradeTime.h"
#include "datacore/TUtilData.h"
#include "elib/PackTime.h"
#include "formula/CNrIndex.h"
#include "formula/NrPanePaint.h"
#include "techchart/TTechForm.h"

namespace {

constexpr char kPeriodNames[15][8] = {"即时", "1分",  "3分",  "任意分", "5分",  "15分", "30分", "60分",
                                      "日线", "周线", "月线", "季线",   "任意天", "120分", "240分"};

void Fill(HDC dc, const RECT &r, COLORREF colour) {
  HBRUSH b = CreateSolidBrush(colour);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

int TextWidth(HDC dc, const char *text) {
  SIZE s{0, 0};
  GetTextExtentPoint32(dc, text, static_cast<int>(std::strlen(text)), &s);
  return s.cx;
}

void DrawString(HDC dc, int x, int y, const char *text) { TextOut(dc, x, y, text, static_cast<int>(std::strlen(text))); }

// The first drawn output's value at bar i, 0 when there is none.
double FirstOutputValue(const CNrIndex *f, uint32_t i) {
  for (const CNrIndexVariable *v = f->variables; v != nullptr; v = v->next) {
    if ((v->flags & kNrVarDrawn) != 0) return v->ValueAt(i);
  }
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Geometry and shared rules.

ChartDc::ChartDc(TTechForm &form, HDC given, bool backBuffer) : form_(form), dc_(given) {
  if (dc_ != nullptr) return;
  if (backBuffer) {
    if (form.BackBuffer.bitmap == nullptr) return;
    if (form.BackBuffer.dc == nullptr) form.BackBuffer.dc = CreateCompatibleDC(nullptr);
    SelectObject(form.BackBuffer.dc, form.BackBuffer.bitmap);
    dc_ = form.BackBuffer.dc;
  } else if (form.HandleAllocated()) {
    dc_ = GetDC(form.Handle());
    own_ = true;
  }
}

ChartDc::~ChartDc() {
  if (own_) ReleaseDC(form_.Handle(), dc_);
}

int ChartValueArea::X(int64_t i) const {
  return left + ToPixel(pitch * static_cast<double>(i - first) + gap + width * 0.5);
}

int ChartValueArea::EntryAt(int x, uint32_t axisCount) const {
  const int64_t n = first + static_cast<int64_t>(std::trunc((x - left) / pitch));
  return n >= 0 && n < static_cast<int64_t>(axisCount) ? static_cast<int>(n) : -1;
}

ChartValueArea ChartValueAreaOf(const TTechChart &chart) {
  ChartValueArea a;
  a.axis = chart.ValueAxisShown() ? chart.AxisWidth : 0;
  a.axisRight = chart.ValueAxisRight();
  a.axisLeft = chart.ValueAxisLeft();
  a.left = chart.ChartRect.left + (a.axisLeft ? a.axis : 0);
  a.right = chart.ChartRect.right - (a.axisRight ? a.axis : 0);
  const int level = static_cast<int>(chart.ZoomLevel);
  a.width = ZoomBarWidth(level);
  a.gap = ZoomBarGap(level);
  a.pitch = ZoomBarStep(level);
  if (!(a.pitch > 0)) a.pitch = 1;
  a.first = chart.FirstVisibleBar();
  a.count = std::max(chart.VisibleBarCount(), 0);
  return a;
}

RECT PaneAxisColumn(const TTechChart &chart, int pane) {
  const RECT &p = chart.PaneRects[std::clamp(pane, 0, kMaxChartPanes - 1)];
  const ChartValueArea va = ChartValueAreaOf(chart);
  if (va.axis == 0) return RECT{p.left, p.top + 1, p.left, p.bottom};
  if (va.axisLeft) return RECT{p.left, p.top + 1, p.left + chart.AxisWidth, p.bottom};
  return RECT{p.right - chart.AxisWidth + 1, p.top + 1, p.right - 1, p.bottom};
}

void ApplyValueMargins(double *min, double *max, int height, bool reverse) {
  const double h = height > 0 ? height : 1;
  double a = reverse ? 0.03 : 0.02, b = reverse ? 0.02 : 0.03;
  const double pa = reverse ? 14 : 7, pb = reverse ? 7 : 14;
  if (h * a < pa) a = pa / h;
  if (h * b < pb) b = pb / h;
  if (a + b >= 1) a = b = 0;
  const double span = (*max - *min) / (1 - a - b);
  *max += a * span;
  *min -= b * span;
}

const char *ChartPeriodName(int code, int multiple, char *out, size_t size) {
  if (size == 0) return out;
  if (code == 3) {
    std::snprintf(out, size, "%d分", multiple);
  } else if (code == 12) {
    std::snprintf(out, size, "%d天", multiple);
  } else if (code >= 0 && code < 15) {
    std::snprintf(out, size, "%s", kPeriodNames[code]);
  } else {
    out[0] = 0;
  }
  return out;
}

uint32_t ChartDecimalDate(PACKTIME t) { return PackTimeYear(t) * 10000 + PackTimeMonth(t) * 100 + PackTimeDay(t); }

PACKTIME ChartNextMinute(PACKTIME t) {
  const uint32_t month = PackTimeMonth(t), day = PackTimeDay(t), hour = PackTimeHour(t), minute = PackTimeMinute(t);
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59) return t;
  if (minute < 59) return t + 1;
  if (hour < 23) return PackTimeDate(t) | ((hour + 1) << 6);
  PACKTIME date = PackTimeDate(t);
  PackedDateNextDay(date);
  return date;
}

bool IntradayPeriod(int code) { return (code >= 1 && code <= 7) || code == 13 || code == 14; }

COLORREF SchemeColour(int n) { return n >= 1 && n <= kColorCount ? ColorTable[n - 1] : 0; }

HFONT CreateTableFont(int n) {
  if (n < 1 || n > kFontCount) n = 1;
  const FONTITEM &record = FontTable[n - 1];
  char face[sizeof record.face + 1] = {};
  for (size_t k = 0; k < sizeof record.face && record.face[k]; ++k) face[k] = record.face[k];
  return CreateFont(record.size, 0, 0, 0, record.bold == 1 ? FW_BOLD : FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0,
                    FF_SWISS, face);
}

namespace {
void PriceLabelBars(const TTechChart &chart, const ChartValueArea &va, std::vector<int64_t> *out);

// The frame lines and the title; `period` gets the period's name.
void DrawFrameAndTitle(TTechForm &form, HDC dc, const STKNAME &entry, const ChartValueArea &va, int panes,
                       char *period, size_t size) {
  const TTechChart &chart = form.chart;
  const RECT c = chart.ChartRect;
  // 3. Frame lines.
  {
    NrPenScope pen(dc, 1, SchemeColour(14));
    if (form.Panel1->Visible()) {
      const int x = form.Panel1->Align() == alLeft ? c.left : c.right - 1;
      NrLine(dc, x, c.top, x, c.bottom);
    }
    NrLine(dc, c.left, c.top + kChartTitleHeight, c.right, c.top + kChartTitleHeight);
    NrLine(dc, c.left, c.bottom - kChartTimeAxisHeight, c.right, c.bottom - kChartTimeAxisHeight);
    if (va.axis != 0) {
      const int x = va.axisLeft ? va.left : va.right;
      NrLine(dc, x, c.top + kChartTitleHeight, x, c.bottom);
    }
    for (int i = 0; i + 1 < panes; ++i) NrLine(dc, c.left, chart.PaneRects[i].bottom, c.right, chart.PaneRects[i].bottom);
  }

  // 4. Title.
  ChartPeriodName(form.attributes.period, chart.PeriodMultiple, period, size);
  {
    HFONT font = CreateTableFont(16);
    HGDIOBJ old = SelectObject(dc, font);
    SetTextColor(dc, SchemeColour(30));
    char title[96];
    const char *mode = form.N27->Checked ? "前复权" : (form.N28->Checked ? "后复权" : nullptr);
    if (mode != nullptr) {
      std::snprintf(title, sizeof title, "%.9s(%.7s)<%s %s>", entry.name, entry.code, period, mode);
    } else {
      std::snprintf(title, sizeof title, "%.9s(%.7s)<%s>", entry.name, entry.code, period);
    }
    DrawString(dc, c.left + 2, 3, title);
    SelectObject(dc, old);
    DeleteObject(font);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// PaintChart.

void TTechForm::PaintChart() {
  ++Painted.paintChart;
  PaintChartLayers();
}

void TTechForm::PaintChartLayers() {
  LastPaint.valid = false;
  if (DrawGrid1->Visible()) {
    // Bar-table mode: only the table grows.
    const int rows = static_cast<int>(std::min<uint32_t>(chart.BarCount, 0x7FFFFFFE)) + 1;
    if (DrawGrid1->RowCount() < rows) {
      DrawGrid1->SetRowCount(rows);
      DrawGrid1->SetRow(rows - 1);
    }
    DrawGrid1->Invalidate();
    if (Panel1->Visible()) Panel1->Invalidate();
    return;
  }
  if (BackBuffer.bitmap == nullptr) return;
  if (BackBuffer.dc == nullptr) BackBuffer.dc = CreateCompatibleDC(nullptr);
  HDC dc = BackBuffer.dc;
  SelectObject(dc, BackBuffer.bitmap);
  const RECT c = chart.ChartRect;

  // 1, 2.
  Fill(dc, c, SchemeColour(1));
  IChartData &data = ViewChartData();
  const STKNAME *entry = data.NameEntry(attributes.stk);
  if (entry == nullptr) return;

  const ChartValueArea va = ChartValueAreaOf(chart);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldText = GetTextColor(dc);
  const int panes = std::clamp<int>(static_cast<int>(attributes.paneCount), 1, kMaxChartPanes);
  const bool reverse = N37->Checked;
  const bool reverseSub = reverse && ReverseSub != 0;

  // 3, 4.
  char period[16];
  DrawFrameAndTitle(*this, dc, *entry, va, panes, period, sizeof period);

  // 5. The period name on the time-axis row; FONT07 stays selected for the panes.
  HFONT font07 = CreateTableFont(7);
  HGDIOBJ oldFont = SelectObject(dc, font07);
  const int axisRowY = c.bottom - kChartTimeAxisHeight + 2;
  {
    const int x = va.axisRight ? c.right - va.axis + 4 : c.left + va.axis - TextWidth(dc, period) - 4;
    DrawString(dc, x, axisRowY, period);
  }

  if (chart.TimeAxisCount > 0) {
    // 6.
    const uint32_t first = static_cast<uint32_t>(std::max(va.first, 0));
    const uint32_t count = static_cast<uint32_t>(va.count);
    const uint32_t end = static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(first) + count, chart.TimeAxisCount));
    int kind = 0, multiple = 0;
    chart.KindAndMultiple(&kind, &multiple);
    const bool spread = chart.SpreadMode();
    const bool overlays = chart.Overlays != nullptr;
    const bool antialias = DragScrolling == 0 && (PaintFlags & 1) == 0;
    auto valueRect = [&](int i) {
      const RECT &p = chart.PaneRects[i];
      return RECT{va.left, p.top, va.right, p.bottom - 3};
    };
    auto axisRect = [&](int i) {
      const RECT &p = chart.PaneRects[i];
      return va.axisRight ? RECT{va.right, p.top, c.right, p.bottom - 3} : RECT{c.left, p.top, va.left, p.bottom - 3};
    };

    // 7. Backgrounds.
    for (int i = 0; i < panes; ++i) {
      CNrIndex *f = chart.PaneFormulas[i];
      if (f == nullptr) continue;
      if (i == 0 && spread) continue;
      if (i > 0 && f->barCount == 0) continue;
      const RECT &p = chart.PaneRects[i];
      const RECT r{va.left, p.top, va.right, p.bottom};
      f->DrawBackground(dc, chart.SeriesRecord(), static_cast<BYTE>(kind), multiple, chart.MainInstrument, r, first,
                        count, chart.TimeAxis, chart.TimeAxisCount, chart.Bars, chart.BarCount,
                        static_cast<BYTE>(i == 0 ? reverse : reverseSub), static_cast<BYTE>(i == 0 ? !overlays : 1));
    }

    // A clipped paint (a live bar) skips the bars and labels that fall outside the clip.
    const RECT &clip = BackBuffer.clip;
    const bool clipped = clip.right > clip.left;

    // 8. Event markers.
    {
      NrPenScope pen(dc, 1, SchemeColour(20));
      const RECT &main = chart.PaneRects[0];
      const bool days = chart.DayOrLonger();
      for (uint32_t j = first; j < end; ++j) {
        const int x = va.X(j);
        // A marker reaches three pixels either side of its bar.
        if (clipped && (x + 4 < clip.left || x - 4 >= clip.right)) continue;
        const PACKTIME t = chart.TimeAxis[j];
        PACKTIME from, to;
        if (days) {
          from = PackTimeDate(j == 0 ? t : chart.TimeAxis[j - 1]);
          if (j > 0) PackedDateNextDay(from);
          to = PackTimeDate(t) | (23u << 6) | 59u;
        } else {
          from = j == 0 ? t : ChartNextMinute(chart.TimeAxis[j - 1]);
          to = t;
        }
        if (chart.HasWeightEvent(from, to)) {
          static constexpr int kHeights[7] = {1, 3, 5, 6, 5, 3, 1};
          for (int k = 0; k < 7; ++k) NrLine(dc, x - 3 + k, main.bottom - 3, x - 3 + k, main.bottom - 3 - kHeights[k]);
        }
        if (chart.FindInfoMine(ChartDecimalDate(from), ChartDecimalDate(to)) >= 0) {
          const RECT square{x - 2, main.top + 18, x + 3, main.top + 23};
          HBRUSH b = CreateSolidBrush(SchemeColour(20));
          FillRect(dc, &square, b);
          DeleteObject(b);
          for (int dx : {-3, 0, 3}) {
            DibSetPixel(BackBuffer, x + dx, main.top + 17, SchemeColour(20));
            DibSetPixel(BackBuffer, x + dx, main.top + 23, SchemeColour(20));
          }
          DibSetPixel(BackBuffer, x - 3, main.top + 20, SchemeColour(20));
          DibSetPixel(BackBuffer, x + 3, main.top + 20, SchemeColour(20));
        }
      }
    }

    // 9. Time-axis labels.
    if (!clipped || clip.bottom > axisRowY) {
      SetTextColor(dc, SchemeColour(30));
      const bool days = chart.DayOrLonger();
      const int category = entry->category;
      uint32_t previousKey = 0, lastMajor = 0;
      int lastLeft = -65535, lastWidth = 0;
      for (uint32_t j = first + 1; j < end; ++j) {
        PACKTIME t = chart.TimeAxis[j];
        TTradeTime::ShiftTime(attributes.stk.market, category, t);
        const uint32_t year = PackTimeYear(t), month = PackTimeMonth(t), day = PackTimeDay(t);
        const uint32_t key = days ? year * 100 + month : month * 100 + day;
        const uint32_t major = days ? year : month, minor = days ? month : day;
        if (key == previousKey) continue;
        previousKey = key;
        const int x = va.X(j);
        if (x - lastLeft <= std::max(70, lastWidth + 10)) continue;
        char label[16];
        if (major == lastMajor) {
          std::snprintf(label, sizeof label, "%02u", minor);
        } else {
          std::snprintf(label, sizeof label, days ? "%u%02u" : "%02u%02u", major, minor);
        }
        const int w = TextWidth(dc, label);
        const int left = std::max(x - w / 2, va.left + 2);
        if (left + w >= va.right) continue;
        DrawString(dc, left, axisRowY, label);
        lastLeft = left;
        lastWidth = w;
        lastMajor = major;
      }
    }

    // 10. The main pane.
    const double barWidth = va.width, gap = va.gap;
    CNrIndex *main = chart.PaneFormulas[0];
    if (main != nullptr) {
      const RECT vr = valueRect(0), ar = axisRect(0);
      const int height = vr.bottom - vr.top;
      double min = 0, max = 0;
      const bool percent = P1->Checked;
      double base = 0;
      if (spread) {
        COverlappedStock *partner = chart.Overlays;
        int n = 0;
        const BarRecord *bars = partner->agent >= 0 ? data.Bars(partner->agent, &n) : nullptr;
        const uint32_t nBars = bars == nullptr ? 0 : static_cast<uint32_t>(n);
        bool ranged = main->barCount != 0 && main->GetValueRange(vr, first, count, chart.TimeAxis, chart.TimeAxisCount,
                                                                 bars, nBars, &min, &max, reverse, 0);
        if (ranged) {
          ApplyValueMargins(&min, &max, height, reverse);
        } else {
          min = 0;
          max = 0.0001;
        }
        if (percent) {
          const int at = FindBarByTime(bars, static_cast<int>(nBars), chart.TimeAxis[first]);
          base = at >= 0 && static_cast<uint32_t>(at) < main->barCount ? FirstOutputValue(main, static_cast<uint32_t>(at))
                                                                       : min;
        }
        // A base of 0 or below has no percentages: plain labels then.
        const bool percentShown = percent && base > 0;
        main->DrawValueAxis(BackBuffer, vr, ar, min, max, percentShown ? base : 0, percentShown ? 1 : 0, va.axisLeft,
                            reverse);
        main->Draw(BackBuffer, vr, first, count, chart.TimeAxis, chart.TimeAxisCount, bars, nBars, barWidth, gap, min,
                   max, reverse, 0, antialias);
      } else {
        bool ranged = main->barCount != 0 && main->GetValueRange(vr, first, count, chart.TimeAxis, chart.TimeAxisCount,
                                                                 chart.Bars, chart.BarCount, &min, &max, reverse,
                                                                 static_cast<BYTE>(!overlays));
        const bool relative = overlays && chart.Overlays->mode != 0;
        for (COverlappedStock *o = chart.Overlays; o != nullptr; o = o->next) {
          if (o->formula == nullptr || o->formula->barCount == 0) continue;
          int n = 0;
          const BarRecord *bars = o->agent >= 0 ? data.Bars(o->agent, &n) : nullptr;
          double omin = 0, omax = 0;
          const bool has = o->formula->GetValueRange(vr, first, count, chart.TimeAxis, chart.TimeAxisCount, bars,
                                                     bars == nullptr ? 0 : static_cast<uint32_t>(n), &omin, &omax,
                                                     reverse, 0);
          if (relative) {
            if (has) {
              ApplyValueMargins(&omin, &omax, height, reverse);
            } else {
              omin = 0;
              omax = 0.0001;
            }
          } else if (has) {
            if (ranged) {
              min = std::min(min, omin);
              max = std::max(max, omax);
            } else {
              min = omin;
              max = omax;
              ranged = true;
            }
          }
          o->min = omin;
          o->max = omax;
        }
        if (ranged) {
          ApplyValueMargins(&min, &max, height, reverse);
        } else {
          min = 0;
          max = 0.0001;
        }
        if (!relative) {
          for (COverlappedStock *o = chart.Overlays; o != nullptr; o = o->next) {
            o->min = min;
            o->max = max;
          }
        }
        if (percent) {
          const int at = FindBarByTime(chart.Bars, static_cast<int>(chart.BarCount), chart.TimeAxis[first]);
          const DWORD divisor = entry->priceDivisor != 0 ? entry->priceDivisor : 1;
          base = at >= 0 ? static_cast<double>(chart.Bars[at].open) / divisor : min;
        }
        main->DrawValueAxis(BackBuffer, vr, ar, min, max, base, percent ? 1 : 0, va.axisLeft, reverse);
        for (COverlappedStock *o = chart.Overlays; o != nullptr; o = o->next) {
          if (o->formula == nullptr || o->formula->barCount == 0 || o->formula->name[0] == 0) continue;
          int n = 0;
          const BarRecord *bars = o->agent >= 0 ? data.Bars(o->agent, &n) : nullptr;
          o->formula->Draw(BackBuffer, vr, first, count, chart.TimeAxis, chart.TimeAxisCount, bars,
                           bars == nullptr ? 0 : static_cast<uint32_t>(n), barWidth, gap, o->min, o->max, reverse, 0,
                           antialias);
        }
        main->Draw(BackBuffer, vr, first, count, chart.TimeAxis, chart.TimeAxisCount, chart.Bars, chart.BarCount,
                   barWidth, gap, min, max, reverse, static_cast<BYTE>(!overlays), antialias);
      }
      chart.PaneRanges[0] = {min, max};
    }

    // 11. The other panes: no margins.
    for (int i = 1; i < panes; ++i) {
      CNrIndex *f = chart.PaneFormulas[i];
      const RECT vr = valueRect(i), ar = axisRect(i);
      double min = 0, max = 0;
      if (f != nullptr && f->barCount != 0 &&
          f->GetValueRange(vr, first, count, chart.TimeAxis, chart.TimeAxisCount, chart.Bars, chart.BarCount, &min,
                           &max, reverseSub, 1)) {
        chart.PaneRanges[i] = {min, max};
        f->DrawValueAxis(BackBuffer, vr, ar, min, max, 0, 0, va.axisLeft, reverseSub);
        f->Draw(BackBuffer, vr, first, count, chart.TimeAxis, chart.TimeAxisCount, chart.Bars, chart.BarCount,
                barWidth, gap, min, max, reverseSub, 1, antialias);
      } else {
        chart.PaneRanges[i] = {0, 0.0001};
      }
    }
  }

  // 13. The cursor bar from the pointer.
  SelectObject(dc, oldFont);
  DeleteObject(font07);
  // While the pointer is away from the chart (it left the window) the cross-hair keeps the
  // bar it had, as the info box and the legends show it.
  const bool pointerAway = PointerX == -1 && PointerY == -1;
  const bool keepBar = CrossHairOn && pointerAway && chart.CursorBar >= 0 &&
                       static_cast<uint32_t>(chart.CursorBar) < chart.TimeAxisCount;
  if (!keepBar) chart.CursorBar = -1;
  if (CrossHairOn && chart.TimeAxisCount > 0 && PointerX >= va.left && PointerX < va.right &&
      PointerY >= c.top + kChartTitleHeight && PointerY < c.bottom - kChartTimeAxisHeight) {
    chart.CursorBar = va.EntryAt(PointerX, chart.TimeAxisCount);
  }
  // The info box shows the bar now under the cursor (a zoom, a scroll or another
  // instrument puts another one there).
  if (Panel2->Visible()) FillInfoBox();

  // 14.
  DrawQuoteLine(dc);
  DrawLegends(dc, false);
  XorSplitLine(dc);
  SetTextColor(dc, oldText);
  SetBkMode(dc, oldMode);
  if (LineHooks.relayout) LineHooks.relayout();
  LastPaint = PaintedView{true, c, va.first, va.count, chart.TimeAxisCount, chart.ZoomLevel};
  PriceLabelBars(chart, va, &LastLabelBars);
}

namespace {

// For each formula of each pane, the positions of the first highest and the first lowest
// bar of its first shown candle or bar output, where the formula puts its price labels.
void PriceLabelBars(const TTechChart &chart, const ChartValueArea &va, std::vector<int64_t> *out) {
  out->clear();
  if (chart.TimeAxisCount == 0 || va.first < 0) return;
  const NrPaneView view{RECT{0, 0, 0, 0}, static_cast<uint32_t>(va.first), static_cast<uint32_t>(va.count),
                        chart.TimeAxis, chart.TimeAxisCount, chart.Bars, chart.BarCount};
  for (const CNrIndex *head : chart.PaneFormulas) {
    for (const CNrIndex *f = head; f != nullptr; f = f->next) {
      for (const CNrIndexVariable *v = f->variables; v != nullptr; v = v->next) {
        if (!NrOutputShown(*v) || (v->style != kNrStyleKStick && v->style != kNrStyleBarStick)) continue;
        const BarRecord *copies = NrOutputValues<BarRecord>(*v, f->barCount);
        int64_t high = -1, low = -1;
        uint32_t highest = 0, lowest = 0;
        for (uint32_t p = view.first; copies != nullptr && p < view.End(); ++p) {
          const int b = NrBarOf(*f, view, p);
          if (b < 0) continue;
          if (high < 0 || copies[b].high > highest) {
            high = p;
            highest = copies[b].high;
          }
          if (low < 0 || copies[b].low < lowest) {
            low = p;
            lowest = copies[b].low;
          }
        }
        out->push_back(high);
        out->push_back(low);
        break;
      }
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// A live bar: what the last paint showed is kept, and only what the changed bars can reach
// is painted again, clipped, by the same painting: the columns from the bar before the first
// changed one to the right edge, down to the time axis's line; left of them only the quote
// line and the panes' legend rows, which show the newest bar. Only those parts are composed
// onto the window. When a pane's value range comes out different, everything is painted
// after all.

namespace {

// Room left of the bar before the first changed bar for what a bar's drawing puts left of
// it: the price label of the highest or lowest bar when one of those bars holds it, else
// wide lines and the event markers.
constexpr int kLiveBarMargin = 128;
constexpr int kLiveBarSlack = 16;

bool SameRect(const RECT &a, const RECT &b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

RECT Intersection(const RECT &a, const RECT &b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

bool Empty(const RECT &r) { return r.right <= r.left || r.bottom <= r.top; }

// The first byte of pixel (x, y) of a 24-bit bottom-up DIB.
BYTE *PixelAt(const EDibBitmap &dib, int x, int y) {
  return dib.bits + static_cast<size_t>(dib.height - 1 - y) * dib.bytesPerRow + static_cast<size_t>(x) * 3;
}

// The rectangle inside the buffer.
RECT InsideDib(const EDibBitmap &dib, const RECT &r) { return Intersection(r, RECT{0, 0, dib.width, dib.height}); }

// Appends the pixels of r to `saved`, row by row.
void SavePixels(const EDibBitmap &dib, const RECT &r, std::vector<BYTE> *saved) {
  const RECT in = InsideDib(dib, r);
  if (Empty(in)) return;
  const size_t row = static_cast<size_t>(in.right - in.left) * 3;
  for (int y = in.top; y < in.bottom; ++y) {
    const BYTE *p = PixelAt(dib, in.left, y);
    saved->insert(saved->end(), p, p + row);
  }
}

// The smallest rectangle holding every pixel of r that differs from its copy at `saved`
// (which moves past the copy); empty when none does.
RECT ChangedPixels(const EDibBitmap &dib, const RECT &r, const BYTE **saved) {
  const RECT in = InsideDib(dib, r);
  RECT box{0, 0, 0, 0};
  if (Empty(in)) return box;
  const size_t row = static_cast<size_t>(in.right - in.left) * 3;
  for (int y = in.top; y < in.bottom; ++y, *saved += row) {
    const BYTE *now = PixelAt(dib, in.left, y);
    if (std::memcmp(now, *saved, row) == 0) continue;
    size_t a = 0, b = row;
    while (now[a] == (*saved)[a]) ++a;
    while (now[b - 1] == (*saved)[b - 1]) --b;
    const int left = in.left + static_cast<int>(a / 3), right = in.left + static_cast<int>((b - 1) / 3) + 1;
    if (Empty(box)) {
      box = RECT{left, y, right, y + 1};
    } else {
      box = RECT{std::min<LONG>(box.left, left), box.top, std::max<LONG>(box.right, right), y + 1};
    }
  }
  return box;
}

}  // namespace

namespace {

// paint() into the back buffer with its drawing and its direct pixel work clipped to r.
template <typename Paint>
void PaintInside(EDibBitmap &buffer, const RECT &r, Paint paint) {
  HDC dc = buffer.dc;
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
  buffer.clip = r;
  paint(dc);
  buffer.clip = RECT{0, 0, 0, 0};
  RestoreDC(dc, saved);
}

}  // namespace

void TTechForm::PaintChartClipped(const RECT &r) {
  PaintInside(BackBuffer, r, [this](HDC) { PaintChartLayers(); });
}

void TTechForm::PaintLiveTexts(const RECT &r) {
  // The title row above the frame line, whole, as PaintChart paints it: the quote line's
  // text reaches beyond its own background.
  const RECT c = chart.ChartRect;
  const RECT title{c.left, c.top, c.right, std::min(c.top + kChartTitleHeight, chart.PaneRects[0].top)};
  const STKNAME *entry = ViewChartData().NameEntry(attributes.stk);
  if (!Empty(title) && entry != nullptr) {
    PaintInside(BackBuffer, title, [&](HDC dc) {
      Fill(dc, c, SchemeColour(1));
      const int oldMode = SetBkMode(dc, TRANSPARENT);
      const COLORREF oldText = GetTextColor(dc);
      char period[16];
      DrawFrameAndTitle(*this, dc, *entry, ChartValueAreaOf(chart),
                        std::clamp<int>(static_cast<int>(attributes.paneCount), 1, kMaxChartPanes), period,
                        sizeof period);
      SetTextColor(dc, oldText);
      SetBkMode(dc, oldMode);
      DrawQuoteLine(dc);
    });
  }
  if (!Empty(r)) PaintInside(BackBuffer, r, [this](HDC dc) { DrawLegends(dc, false); });
}

void TTechForm::PaintLiveBars(uint32_t from) {
  const ChartValueArea va = ChartValueAreaOf(chart);
  const RECT c = chart.ChartRect;
  const bool kept = LastPaint.valid && !DrawGrid1->Visible() && BackBuffer.bitmap != nullptr &&
                    BackBuffer.dc != nullptr && HandleAllocated() && (PaintFlags & 2) == 0 &&
                    chart.Overlays == nullptr && !chart.SpreadMode() && !CrossHairOn && !SpiralCalendarOn &&
                    chart.LoadProgress == 100 && chart.CursorBar < 0 && SameRect(LastPaint.rect, c) &&
                    LastPaint.first == va.first && LastPaint.count == va.count &&
                    LastPaint.axisCount == chart.TimeAxisCount && LastPaint.zoom == chart.ZoomLevel &&
                    static_cast<int64_t>(from) > va.first;
  if (!kept) {
    PaintChart();
    RefreshChart();
    return;
  }
  // A price label that moves to another bar is painted with everything; one at a changed
  // bar (or the one before) widens the columns by its room.
  PriceLabelBars(chart, va, &LiveLabelBars);
  if (LiveLabelBars != LastLabelBars) {
    PaintChart();
    RefreshChart();
    return;
  }
  const bool labelled = std::any_of(LiveLabelBars.begin(), LiveLabelBars.end(),
                                    [from](int64_t p) { return p + 1 >= static_cast<int64_t>(from); });
  ++Painted.paintChart;
  TTechChart::Range ranges[kMaxChartPanes];
  std::copy(std::begin(chart.PaneRanges), std::end(chart.PaneRanges), ranges);
  const int margin = labelled ? kLiveBarMargin : kLiveBarSlack;
  const int left = std::clamp<int>(va.X(static_cast<int64_t>(from) - 1) - static_cast<int>(va.width) - margin,
                                   c.left, c.right);
  const LONG axisLine = std::min<LONG>(c.bottom, c.bottom - kChartTimeAxisHeight + 1);
  // The value axis on the right stays as it is while the ranges do.
  const RECT columns{left, c.top, va.axisRight && va.axis != 0 ? va.right : c.right, axisLine};
  // What the columns and the rows of texts left of them hold now, band by band.
  LONG rows[2 + 2 * kMaxChartPanes];
  int nRows = 0;
  const int panes = std::clamp<int>(static_cast<int>(attributes.paneCount), 1, kMaxChartPanes);
  auto addRow = [&](LONG y) {
    rows[nRows] = std::clamp<LONG>(y, nRows > 0 ? rows[nRows - 1] : c.top, axisLine);
    ++nRows;
  };
  addRow(c.top);
  for (int i = 0; i < panes; ++i) {
    addRow(chart.PaneRects[i].top);
    addRow(chart.PaneRects[i].top + kPaneLegendHeight);
  }
  addRow(axisLine);
  LiveBandCount = 0;
  for (int k = 0; k + 1 < nRows; ++k) {
    // Left of the columns: the title row (the first band) and the legend rows (the odd ones).
    if (k == 0 || k % 2 == 1) LiveBands[LiveBandCount++] = RECT{c.left, rows[k], left, rows[k + 1]};
    LiveBands[LiveBandCount++] = RECT{left, rows[k], c.right, rows[k + 1]};
  }
  LiveSaved.clear();
  for (int i = 0; i < LiveBandCount; ++i) SavePixels(BackBuffer, LiveBands[i], &LiveSaved);
  PaintChartClipped(columns);
  bool moved = false;
  for (int i = 0; i < kMaxChartPanes; ++i) {
    moved = moved || ranges[i].min != chart.PaneRanges[i].min || ranges[i].max != chart.PaneRanges[i].max;
  }
  if (moved) {
    LiveBandCount = 0;
    PaintChartLayers();
    RefreshChart(true);
    return;
  }
  // Outside the columns only the title row with the quote line and the legend rows change.
  PaintLiveTexts(RECT{c.left, c.top, left, axisLine});
  // Composed are only the pixels that changed, found band by band (the title row, and in
  // each pane its legend row and the rest) so that a change at the top of a pane and one
  // at its bottom do not compose all between them.
  // The title row is composed whole: the quote line that the deal notices draw straight onto
  // the window reaches beyond its background, and the composition puts the row back.
  ++Painted.refreshChart;
  const RECT titleRow{c.left, c.top, c.right, rows[1]};
  const BYTE *saved = LiveSaved.data();
  HDC dc = GetDC(Handle());
  if (!Empty(titleRow)) ComposeChart(dc, 1, &titleRow);
  for (int i = 0; i < LiveBandCount; ++i) {
    const RECT changed = ChangedPixels(BackBuffer, LiveBands[i], &saved);
    if (!Empty(changed) && LiveBands[i].top >= titleRow.bottom) ComposeChart(dc, 1, &changed);
  }
  ReleaseDC(Handle(), dc);
}

// ---------------------------------------------------------------------------------------
// Composition.

void TTechForm::RefreshChart() { RefreshChart(true); }

void TTechForm::RefreshChart(bool direct) {
  ++Painted.refreshChart;
  if (!HandleAllocated()) return;
  if (DrawGrid1->Visible()) {
    DrawGrid1->Invalidate();
    return;
  }
  if (!direct) {
    InvalidateRect(Handle(), nullptr, FALSE);
    return;
  }
  if (BackBuffer.bitmap == nullptr) return;
  if ((PaintFlags & 2) != 0) {
    PaintFlags &= ~2u;
    PaintChart();
  }
  HDC dc = GetDC(Handle());
  ComposeChart(dc, 1);
  ReleaseDC(Handle(), dc);
}

void TTechForm::ComposeChart(HDC target, BYTE handles, const RECT *part) {
  if (BackBuffer.bitmap == nullptr || BackBuffer.dc == nullptr || target == nullptr) return;
  // Only `part` of the chart when given: the layers are clipped to it and only it is copied.
  RECT c = chart.ChartRect;
  const int width = std::max<int>(c.right, 1), height = std::max<int>(c.bottom, 1);
  // The scratch bitmap is kept from one composition to the next: a fresh one of the chart's
  // size costs more in new memory than the composition itself.
  EDibBitmap &scratch = ComposeScratch;
  if (scratch.dc == nullptr) scratch.dc = CreateCompatibleDC(nullptr);
  ResizeBackBuffer(scratch, scratch.dc, width, height);
  if (scratch.bitmap == nullptr) return;
  HDC s = scratch.dc;
  const int saved = SaveDC(s);
  if (part == nullptr) LastComposedHandles = handles;
  if (part != nullptr) {
    c = RECT{std::max(c.left, part->left), std::max(c.top, part->top), std::min(c.right, part->right),
             std::min(c.bottom, part->bottom)};
    if (c.right <= c.left || c.bottom <= c.top) {
      RestoreDC(s, saved);
      return;
    }
    IntersectClipRect(s, c.left, c.top, c.right, c.bottom);
  }
  // 1.
  BitBlt(s, c.left, c.top, c.right - c.left, c.bottom - c.top, BackBuffer.dc, c.left, c.top, SRCCOPY);
  // 2. The current sub-pane's axis column (a chart of no instrument draws no panes).
  const int panes = std::clamp<int>(static_cast<int>(attributes.paneCount), 1, kMaxChartPanes);
  if (chart.CurrentPane != 0 && chart.CurrentPane < static_cast<uint32_t>(panes) &&
      ViewChartData().NameEntry(attributes.stk) != nullptr) {
    const RECT r = PaneAxisColumn(chart, static_cast<int>(chart.CurrentPane));
    if (r.right > r.left && r.bottom > r.top) {
      HBRUSH b = CreateSolidBrush(SchemeColour(15));
      FrameRect(s, &r, b);
      DeleteObject(b);
    }
  }
  // 3. The drawn lines.
  if (LineHooks.paint) LineHooks.paint(s, handles);
  if (ComposedBuffer.dc == nullptr) ComposedBuffer.dc = CreateCompatibleDC(nullptr);
  ResizeBackBuffer(ComposedBuffer, ComposedBuffer.dc, width, height);
  if (ComposedBuffer.bitmap != nullptr) {
    BitBlt(ComposedBuffer.dc, c.left, c.top, c.right - c.left, c.bottom - c.top, s, c.left, c.top, SRCCOPY);
  }
  // 4.
  DrawCrossHairLabels(false, s);
  DrawCrossHair(false, s);
  XorRubberBand(s);
  DrawCursorSpiralCalendar(s);
  DrawLoadProgress(s);
  // 5.
  BitBlt(target, c.left, c.top, c.right - c.left, c.bottom - c.top, s, c.left, c.top, SRCCOPY);
  RestoreDC(s, saved);
}

// ---------------------------------------------------------------------------------------
// Quote line, load progress, spiral calendar.

void TTechForm::DrawQuoteLine(HDC given) {
  if (chart.LoadProgress != 100 || Panel1->Visible()) return;
  IChartData &data = ViewChartData();
  const STKNAME *entry = data.NameEntry(attributes.stk);
  const STKREAL *q = data.Quote(attributes.stk);
  ChartDc window(*this, given);
  HDC dc = window.get();
  if (dc == nullptr) return;
  const RECT c = chart.ChartRect;
  Fill(dc, RECT{c.left + 180, 3, ClientWidth() - 1, 18}, SchemeColour(1));
  if (entry == nullptr || q == nullptr) return;
  HFONT font = CreateTableFont(16);
  HGDIOBJ old = SelectObject(dc, font);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const int decimals = std::min<int>(entry->decimals, 9);
  const double divisor = entry->priceDivisor != 0 ? entry->priceDivisor : 1;
  int x = c.left + 180;
  auto pair = [&](const char *caption, const char *value, DWORD price) {
    SetTextColor(dc, SchemeColour(30));
    DrawString(dc, x, 3, caption);
    x += TextWidth(dc, caption);
    SetTextColor(dc, ColorTable[TUtilData::PriceColor(price, q->reference)]);
    DrawString(dc, x, 3, value);
    x += TextWidth(dc, value) + 8;
  };
  int hour = q->Hour();
  TTradeTime::ShiftHour(attributes.stk.market, entry->category, hour);
  char caption[48], value[64];
  std::snprintf(caption, sizeof caption, "[%02d:%02d:%02d] 最新:", hour, q->Minute(), q->Second());
  if (q->last == 0 || q->reference == 0) {
    std::snprintf(value, sizeof value, "---");
  } else {
    const double change = (static_cast<double>(q->last) - q->reference) * 100.0 / q->reference;
    std::snprintf(value, sizeof value, "%.*f %+.2f%%", decimals, q->last / divisor, change);
  }
  pair(caption, value, q->last);
  const struct {
    const char *caption;
    DWORD price;
  } rest[4] = {{"今开:", q->open}, {"最高:", q->high}, {"最低:", q->low}, {"昨收:", q->reference}};
  for (const auto &r : rest) {
    if (r.price == 0) {
      std::snprintf(value, sizeof value, "---");
    } else {
      std::snprintf(value, sizeof value, "%.*f", decimals, r.price / divisor);
    }
    pair(r.caption, value, r.price);
  }
  SetBkMode(dc, oldMode);
  SelectObject(dc, old);
  DeleteObject(font);
}

void TTechForm::SetLoadProgress(int percent) {
  ++Painted.loadProgress;
  const bool changed = chart.LoadProgress != percent;
  chart.LoadProgress = percent;
  if (changed && percent != 100) DrawLoadProgress(nullptr);
}

void TTechForm::DrawLoadProgress(HDC given) {
  const RECT c = chart.ChartRect;
  const int width = c.right - c.left;
  if (chart.LoadProgress == 100 || width < 4) return;
  ChartDc window(*this, given);
  HDC dc = window.get();
  if (dc == nullptr) return;
  const int percent = std::clamp(chart.LoadProgress, 0, 100);
  Fill(dc, RECT{c.left, c.top, c.left + width * percent / 100, c.top + kChartTitleHeight}, SchemeColour(33));
  HFONT font = CreateTableFont(16);
  HGDIOBJ old = SelectObject(dc, font);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, SchemeColour(1));
  char text[16];
  std::snprintf(text, sizeof text, "%u%%", static_cast<unsigned>(percent));
  DrawString(dc, c.left + 2, c.top + 3, text);
  SetBkMode(dc, oldMode);
  SelectObject(dc, old);
  DeleteObject(font);
}

void TTechForm::DrawCursorSpiralCalendar(HDC given) {
  if (!SpiralCalendarOn || chart.BarCount == 0 || !LineHooks.spiralCalendar) return;
  PACKTIME t;
  if (chart.CursorBar >= 0 && static_cast<uint32_t>(chart.CursorBar) < chart.TimeAxisCount) {
    t = chart.TimeAxis[chart.CursorBar];
  } else {
    if (chart.TimeAxisCount == 0) return;
    t = chart.TimeAxis[std::min(chart.BarCount, chart.TimeAxisCount) - 1];
  }
  ChartDc window(*this, given);
  if (window.get() == nullptr) return;
  const ChartValueArea va = ChartValueAreaOf(chart);
  const RECT &main = chart.PaneRects[0];
  LineHooks.spiralCalendar(window.get(), main.left + (va.axisLeft ? va.axis : 0), main.top + kPaneLegendHeight,
                           ChartDecimalDate(t));
}
