// Drawing helpers shared by the trend view's painters (minute trend, tick chart, grid
// cells): the GDI objects of one painting, texts placed by their left or right end, lines,
// filled rectangles and point lines.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "datacore/TUtilData.h"
#include "platform/Gdi.h"
#include "techchart/ChartPaint.h"
#include "trendchart/TrendInstrument.h"
#include "trendchart/TrendTypes.h"
#include <cstdio>

namespace trendpaint {

// GDI objects of one painting, deleted at the end.
class PaintTools {
 public:
  explicit PaintTools(HDC dc) : dc_(dc) {}
  ~PaintTools() {
    if (dc_ != nullptr) {
      SelectObject(dc_, GetStockObject(BLACK_PEN));
      SelectObject(dc_, GetStockObject(SYSTEM_FONT));
    }
    for (HGDIOBJ o : objects_) DeleteObject(o);
  }
  PaintTools(const PaintTools &) = delete;
  PaintTools &operator=(const PaintTools &) = delete;

  HPEN Pen(int style, int width, COLORREF colour) { return Keep(CreatePen(style, width, colour)); }
  HFONT Font(int n) { return Keep(CreateTableFont(n)); }
  // A font in the face and size of entry n at normal weight.
  HFONT NormalFont(int n) {
    const FONTITEM &record = FontTable[std::clamp(n, 1, kFontCount) - 1];
    char face[sizeof record.face + 1] = {};
    for (size_t k = 0; k < sizeof record.face && record.face[k]; ++k) face[k] = record.face[k];
    return Keep(CreateFont(record.size, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, FF_SWISS, face));
  }

 private:
  template <class T>
  T Keep(T object) {
    if (object != nullptr) objects_.push_back(object);
    return object;
  }
  HDC dc_;
  std::vector<HGDIOBJ> objects_;
};

inline int TextWidth(HDC dc, const char *text) {
  SIZE size{0, 0};
  GetTextExtentPoint32(dc, text, static_cast<int>(std::strlen(text)), &size);
  return size.cx;
}

inline void PutText(HDC dc, int x, int y, const char *text, COLORREF colour) {
  SetTextColor(dc, colour);
  TextOut(dc, x, y, text, static_cast<int>(std::strlen(text)));
}

// Right-aligned so that the text ends at x.
inline void PutTextRight(HDC dc, int x, int y, const char *text, COLORREF colour) {
  PutText(dc, x - TextWidth(dc, text), y, text, colour);
}

inline void Line(HDC dc, int x1, int y1, int x2, int y2) {
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
}

inline void Fill(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
  if (right <= left || bottom <= top) return;
  RECT r{left, top, right, bottom};
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// A line through the points; one point is one pixel; a horizontal last segment ends one
// pixel further right (LineTo leaves out its end point).
inline void PointLine(HDC dc, const TrendPoint *points, int count, COLORREF colour, PaintTools &tools) {
  if (points == nullptr || count < 1) return;
  if (count == 1) {
    SetPixel(dc, points[0].x, points[0].y, colour);
    return;
  }
  std::vector<POINT> line(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) line[static_cast<size_t>(i)] = POINT{points[i].x, points[i].y};
  if (line[static_cast<size_t>(count - 1)].y == line[static_cast<size_t>(count - 2)].y) {
    ++line[static_cast<size_t>(count - 1)].x;
  }
  SelectObject(dc, tools.Pen(PS_SOLID, 1, colour));
  Polyline(dc, line.data(), count);
}

inline COLORREF SideColour(BYTE side) {
  return SchemeColour(side == GRID_ABOVE ? 21 : side == GRID_REFERENCE ? 20 : 19);
}

// The start of a chart's painting: the chart on the background colour, texts transparent.
inline void StartChartPaint(HDC dc, const RECT &chart) {
  Fill(dc, chart.left, chart.top, chart.right, chart.bottom, SchemeColour(1));
  SetBkMode(dc, TRANSPARENT);
  SetTextAlign(dc, 0);
}

// A volume grid with its labels: the last line in the thick pen (from x1 - lastLineLead),
// the others thin; on labelled lines the volume (in hundreds where the instrument shows
// them) right-aligned `leftGap` pixels left of x1, and right of x2 the percent (other
// markets, `percentGap` pixels) or the open interest (futures, upper half, 2 pixels).
struct VolumeGridLabels {
  bool left = true;
  bool right = true;
  int leftGap = 1;
  int percentGap = 2;
  int lastLineLead = 0;
};
inline void DrawVolumeGrid(HDC dc, const GridLine *lines, int count, const TrendInstrument &inst, HPEN thin, HPEN thick,
                           const VolumeGridLabels &labels) {
  char text[64];
  const int upperHalf = (count - 1) / 2;
  for (int i = 0; i < count; ++i) {
    const GridLine &l = lines[i];
    const bool lastLine = i == count - 1;
    SelectObject(dc, lastLine ? thick : thin);
    Line(dc, lastLine ? l.x1 - labels.lastLineLead : l.x1, l.y1, l.x2 + 1, l.y1);
    if (lastLine || !l.labelled) continue;
    if (labels.left) {
      std::snprintf(text, sizeof text, "%-.0f", inst.VolumeInHundreds() ? l.value / 100.0 : l.value);
      PutTextRight(dc, l.x1 - labels.leftGap, l.y1 - 5, text, SchemeColour(33));
    }
    if (!labels.right) continue;
    if (!inst.IsFutures()) {
      std::snprintf(text, sizeof text, "%+-d%%", static_cast<int>(l.percent));
      PutText(dc, l.x2 + labels.percentGap, l.y1 - 5, text, SchemeColour(33));
    } else if (i <= upperHalf) {
      std::snprintf(text, sizeof text, "%-.0f", static_cast<double>(l.openInterest));
      PutText(dc, l.x2 + 2, l.y1 - 5, text, SchemeColour(51));
    }
  }
}

// The instrument's name (up to 9 bytes) and code (up to 7), empty without an entry.
inline void InstrumentNameAndCode(const TrendInstrument &inst, char (&name)[10], char (&code)[8]) {
  name[0] = code[0] = 0;
  if (inst.entry == nullptr) return;
  std::snprintf(name, sizeof name, "%.9s", inst.entry->name);
  std::snprintf(code, sizeof code, "%.7s", inst.entry->code);
}

}  // namespace trendpaint
