// The drawing-function painter: one drawing call at one chart position (texts, numbers,
// icons and pictures at a price, fills between two lines, sticks, candles, bars, partial
// lines, polylines, lines between two signal bars, sloped and vertical lines), and the
// background calls DRAWBKBMP and DRAWGBK.
//
// Pictures come from files named in formula text, and formulas arrive in other people's
// ".nio" files: only a bare file name is taken, joined to "..\cfg\Bmp\", and the joined
// path must stay in that folder. Icons and pictures are loaded once per record.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "chartdraw/ChartFlags.h"
#include "chartdraw/DibBitmap.h"
#include "formula/CNrIndex.h"
#include "formula/NrEvalSupport.h"
#include "formula/NrPaneHelpers.h"
#include "formula/NrPanePaint.h"
#include "platform/Gbk.h"
#include "platform/Paths.h"

namespace {

constexpr int32_t kNoPoint = INT32_MAX;
constexpr COLORREF kIconTransparent = 0xFF00FF;  // magenta
constexpr int kFillColumns = 128;                // a bar pitch is at most 28 pixels
constexpr int kMaxFillRows = 65536;
constexpr char kPictureFolder[] = "..\\cfg\\Bmp";

// ---- Pictures ----

bool EndsWithBmp(const char *text, size_t length) {
  return length >= 4 && platform::GbkEqualNoCase(std::string_view(text + length - 4, 4), ".bmp");
}

// The file of a DRAWBMP or DRAWBKBMP text: "..\cfg\Bmp\<text>" when the text ends in ".bmp"
// (any case), else "..\cfg\Bmp\<text>.bmp". Empty unless the text is a bare file name (no
// separator, no "..", no drive, no control character) whose path stays in the folder.
std::string PicturePath(const char *text, size_t field) {
  const size_t length = strnlen(text, field);
  if (length == 0) return {};
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Also as the second byte of a double-byte character: the path layer would split there.
    if (c == '\\' || c == '/' || c == ':' || c < 0x20) return {};
  }
  const std::string name(text, length);
  if (name.find("..") != std::string::npos) return {};
  const std::string path = std::string(kPictureFolder) + "\\" + name + (EndsWithBmp(text, length) ? "" : ".bmp");
  const std::string folder = platform::ResolvePath(kPictureFolder);
  const std::string resolved = platform::ResolvePath(path);
  if (folder.empty() || resolved.size() <= folder.size() + 1 || resolved.compare(0, folder.size(), folder) != 0 ||
      resolved[folder.size()] != '/' || resolved.find('/', folder.size() + 1) != std::string::npos)
    return {};
  return path;
}

HBITMAP LoadPicture(const std::string &path) {
  if (path.empty()) return nullptr;
  return static_cast<HBITMAP>(LoadImage(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
}

// The record's icon or picture, loaded on first use (and tried again while it fails).
HBITMAP RecordPicture(CNrIndexDraw &d) {
  if (d.picture) return d.picture;
  if (d.kind == kNrDrawIcon) {
    const int32_t number = std::clamp<int32_t>(d.IconNumber(), 1, 14);
    char path[64];
    std::snprintf(path, sizeof(path), "..\\cfg\\Icon\\Icon%u.bmp", static_cast<unsigned>(number));
    d.picture = LoadPicture(path);
  } else {
    d.picture = LoadPicture(PicturePath(d.text, sizeof(d.text)));
  }
  return d.picture;
}

SIZE BitmapSize(HBITMAP bitmap) {
  BITMAP bm{};
  if (!bitmap || !GetObject(bitmap, sizeof(bm), &bm)) return SIZE{0, 0};
  return SIZE{bm.bmWidth, bm.bmHeight};
}

// A device context holding a bitmap for a scope.
class BitmapDC {
 public:
  BitmapDC(HDC like, HBITMAP bitmap) : dc_(CreateCompatibleDC(like)), old_(dc_ ? SelectObject(dc_, bitmap) : nullptr) {}
  ~BitmapDC() {
    if (!dc_) return;
    SelectObject(dc_, old_);
    DeleteDC(dc_);
  }
  BitmapDC(const BitmapDC &) = delete;
  BitmapDC &operator=(const BitmapDC &) = delete;
  HDC dc() const { return dc_; }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// ---- One call at one position ----

class CallPainter {
 public:
  CallPainter(CNrIndexDraw &d, EDibBitmap &dib, const NrPaneScale &s, uint32_t count, int32_t p, int32_t bar)
      : d_(d), dib_(dib), dc_(dib.dc), s_(s), count_(count), p_(p), bar_(bar) {
    c_ = d.colour == -1 ? (NrTableColour(kNrColourBackground) ^ 0xFFFFFFu) : (static_cast<COLORREF>(d.colour) & 0xFFFFFFu);
  }

  void Object();
  void FillRgn(int32_t previous, int32_t previousBar);
  void StickLine();
  void PriceBar(bool candle);
  void PartLine(int32_t previous, int32_t previousBar);
  void PolyLine();
  void Line();
  void SlopedLine();
  void VertLine();

 private:
  int X() const { return s_.Centre(p_); }
  double Buf(const double *b) const { return b[bar_]; }
  void Pixel(int x, int y, COLORREF c) { DibSetPixel(dib_, x, y, c); }
  void Text(const RECT &clip, int left, int top, const char *text, int length);
  // The far end of a line through (x, y) with slope s moved onto a row limit when the
  // row it reaches lies beyond it.
  void LimitRow(int x, int y, double s, int *endX, int *endY, int topLimit) const;

  CNrIndexDraw &d_;
  EDibBitmap &dib_;
  HDC dc_;
  const NrPaneScale &s_;
  uint32_t count_;
  int32_t p_;
  int32_t bar_;
  COLORREF c_;
};

// DRAWTEXT, DRAWNUMBER, DRAWICON, DRAWBMP: an object placed at a price by ALIGN and VALIGN
// and clipped to the pane.
void CallPainter::Object() {
  const bool text = d_.kind == kNrDrawText || d_.kind == kNrDrawNumber;
  HFONT font = nullptr;
  HGDIOBJ oldFont = nullptr;
  SIZE size{0, 0};
  int length = 0;
  HBITMAP picture = nullptr;
  if (text) {
    if (d_.kind == kNrDrawNumber) {
      const int64_t decimals = std::clamp<int64_t>(nreval::TruncToInt64(Buf(d_.buf3)), 0, 10);
      NrFormatNumber(d_.text, sizeof(d_.text), Buf(d_.buf2), static_cast<int>(decimals), "");
    }
    length = static_cast<int>(strnlen(d_.text, sizeof(d_.text)));
    if (d_.fontSize) {
      LOGFONT lf{};
      GetObject(GetCurrentObject(dc_, OBJ_FONT), sizeof(lf), &lf);
      lf.lfHeight = -(GetDeviceCaps(dc_, LOGPIXELSY) * d_.fontSize / 72);
      font = CreateFontIndirect(&lf);
      if (font) oldFont = SelectObject(dc_, font);
    }
    GetTextExtentPoint32(dc_, d_.text, length, &size);
  } else {
    picture = RecordPicture(d_);
    if (!picture) return;
    size = BitmapSize(picture);
  }
  const int x = X(), y0 = s_.Y(Buf(d_.buf1));
  const int cx = size.cx, cy = size.cy;
  int left;
  switch (d_.align) {
    case 0: left = x + (text ? 3 : 0); break;
    case 2: left = x - cx - (text ? 2 : 0); break;
    default: left = x - (cx >> 1); break;
  }
  int top;
  switch (d_.valign) {
    case 0: top = y0 + (text ? 3 : 0); break;
    case 2: top = y0 - cy - (text ? 2 : 0); break;
    case 3: {
      // Centred between the anchor and the farther end of the plot.
      const int edge = s_.pane.bottom - y0 < y0 - s_.PlotTop() ? s_.PlotTop() : s_.pane.bottom;
      top = ((y0 + edge) >> 1) - (cy >> 1);
      break;
    }
    default: top = y0 - cy / 2; break;
  }
  RECT clip{std::max<LONG>(left, s_.pane.left), std::max<LONG>(top, s_.pane.top),
            std::min<LONG>(ClampPixel(static_cast<int64_t>(left) + cx), s_.pane.right),
            std::min<LONG>(ClampPixel(static_cast<int64_t>(top) + cy), s_.pane.bottom)};
  if (clip.left < clip.right && clip.top < clip.bottom) {
    if (text) {
      Text(clip, left, top, d_.text, length);
    } else {
      BitmapDC source(dc_, picture);
      const int w = clip.right - clip.left, h = clip.bottom - clip.top;
      if (d_.kind == kNrDrawIcon) {
        TransparentBlt(dc_, clip.left, clip.top, w, h, source.dc(), clip.left - left, clip.top - top, w, h,
                       kIconTransparent);
      } else {
        BitBlt(dc_, clip.left, clip.top, w, h, source.dc(), clip.left - left, clip.top - top, SRCCOPY);
      }
    }
  }
  if (font) {
    SelectObject(dc_, oldFont);
    DeleteObject(font);
  }
  if (d_.kind == kNrDrawText) NrFillAnchor(dc_, x, y0, c_);
}

// The text is composed in a memory bitmap of the clipped area: the area is copied there,
// the text written at its place and the area copied back.
void CallPainter::Text(const RECT &clip, int left, int top, const char *text, int length) {
  const int w = clip.right - clip.left, h = clip.bottom - clip.top;
  HBITMAP area = CreateCompatibleBitmap(dc_, w, h);
  if (!area) return;
  {
    BitmapDC mem(dc_, area);
    if (mem.dc()) {
      BitBlt(mem.dc(), 0, 0, w, h, dc_, clip.left, clip.top, SRCCOPY);
      HGDIOBJ oldFont = SelectObject(mem.dc(), GetCurrentObject(dc_, OBJ_FONT));
      SetBkMode(mem.dc(), TRANSPARENT);
      SetTextColor(mem.dc(), c_);
      TextOut(mem.dc(), left - clip.left, top - clip.top, text, length);
      SelectObject(mem.dc(), oldFont);
      BitBlt(dc_, clip.left, clip.top, w, h, mem.dc(), 0, 0, SRCCOPY);
    }
  }
  DeleteObject(area);
}

// FILLRGN: the columns between the two lines from the previous bar to this one, each a
// vertical run from the smallest to the largest row either line touches there.
void CallPainter::FillRgn(int32_t previous, int32_t previousBar) {
  if (previous < 0 || previousBar < 0) return;
  const int xp = s_.Centre(previous), x = X();
  const int ya0 = s_.Y(d_.buf1[previousBar]), ya1 = s_.Y(Buf(d_.buf1));
  const int yb0 = s_.Y(d_.buf2[previousBar]), yb1 = s_.Y(Buf(d_.buf2));
  if (x < xp) return;
  NrPenScope pen(dc_, 1, c_);
  const int rows = std::max({std::abs(ya1 - ya0), std::abs(yb1 - yb0)});
  if (x - xp >= kFillColumns || rows > kMaxFillRows) {
    // Wider than any bar pitch of the chart: GDI fills the quadrilateral instead.
    HBRUSH brush = CreateSolidBrush(c_);
    HGDIOBJ old = SelectObject(dc_, brush);
    const POINT corners[4] = {{xp, ya0}, {x, ya1}, {x, yb1}, {xp, yb0}};
    Polygon(dc_, corners, 4);
    SelectObject(dc_, old);
    DeleteObject(brush);
    return;
  }
  int lo[kFillColumns], hi[kFillColumns];
  std::fill(lo, lo + kFillColumns, INT32_MAX);
  std::fill(hi, hi + kFillColumns, INT32_MIN);
  // Integer midpoint line, every pixel recorded in its column.
  auto rasterise = [&](int x0, int y0, int x1, int y1) {
    const int dx = x1 - x0, dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (int cx = x0, cy = y0;;) {
      int &l = lo[cx - xp], &h = hi[cx - xp];
      l = std::min(l, cy);
      h = std::max(h, cy);
      if (cx == x1 && cy == y1) break;
      const int e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        ++cx;
      }
      if (e2 <= dx) {
        err += dx;
        cy += sy;
      }
    }
  };
  rasterise(xp, ya0, x, ya1);
  rasterise(xp, yb0, x, yb1);
  for (int col = xp; col <= x; ++col) {
    if (lo[col - xp] <= hi[col - xp]) NrLine(dc_, col, lo[col - xp], col, hi[col - xp] + 1);
  }
}

void CallPainter::StickLine() {
  const double width = s_.width, quarters = Buf(d_.buf3);
  const double edge = s_.gap + (s_.gap + s_.width) * (static_cast<double>(p_) - s_.first);
  const int left = ClampPixel(s_.pane.left + static_cast<int64_t>(ToPixel(edge + width * (1 - quarters / 4) / 2)));
  const int right = ClampPixel(static_cast<int64_t>(left) + ToPixel(width * quarters / 4));
  const int ya = s_.Y(Buf(d_.buf1)), yb = s_.Y(Buf(d_.buf2));
  const int t = std::min(ya, yb), b = std::max(ya, yb) + 1;
  NrPenScope pen(dc_, 1, c_);
  if (b == t + 1) {
    if (left == right) {
      Pixel(left, t, c_);
    } else {
      NrLine(dc_, left, t, right, t);
    }
  } else if (left == right) {
    NrLine(dc_, left, t, left, b);
  } else {
    HBRUSH brush = CreateSolidBrush(c_);
    const RECT r{left, t, right, b};
    if (Buf(d_.buf4) == 0) {
      FillRectNormalized(dc_, r, brush);
    } else {
      FrameRectNormalized(dc_, r, brush);
    }
    DeleteObject(brush);
  }
}

// The candle of DRAWKLINE(H, O, L, C) or the bar of DRAWBARLINE(H, O, L, C): the pen of the
// rising, falling or flat colour (the call's colour when it has one), the body rows between
// open and close; a body of one row is a line, or a pixel when it has no width either.
void CallPainter::PriceBar(bool candle) {
  const double high = Buf(d_.buf1), open = Buf(d_.buf2), low = Buf(d_.buf3), close = Buf(d_.buf4);
  const bool own = d_.colour != -1;
  const COLORREF up = own ? c_ : NrTableColour(kNrColourRising);
  const COLORREF down = own ? c_ : NrTableColour(kNrColourFalling);
  const COLORREF flat = own ? c_ : (NrTableColour(kNrColourBackground) ^ 0xFFFFFFu);
  NrPenScope pen(dc_, 1, open > close ? down : (open < close ? up : flat));
  const int left = s_.Left(p_), right = s_.Right(p_);
  const int yO = s_.Y(open), yC = s_.Y(close), yH = s_.Y(high), yL = s_.Y(low);
  const int t = std::min(yO, yC), b = std::max(yO, yC) + 1;
  const int mid = (left + right) >> 1;
  const int tick = ((mid - left) * 3) / 5;
  if (b == t + 1) {
    if (left == right) {
      Pixel(left, t, own ? c_ : NrTableColour(open > close ? kNrColourFalling : kNrColourRising));
    } else {
      NrLine(dc_, candle ? left : mid - tick, t, right, t);
    }
  } else if (left == right) {
    NrLine(dc_, left, t, left, b);
  } else if (candle) {
    HBRUSH brush = CreateSolidBrush(open > close ? down : up);
    const RECT body{left, t, right, b};
    if (open <= close && KLineMode) {
      FrameRectNormalized(dc_, body, brush);
    } else {
      FillRectNormalized(dc_, body, brush);
    }
    DeleteObject(brush);
  } else {
    NrLine(dc_, mid - tick, yO, mid, yO);
    NrLine(dc_, mid, yC, right, yC);
  }
  if (!candle) {
    NrLine(dc_, mid, yH, mid, yL + 1);
    return;
  }
  if (yH != t) NrLine(dc_, mid, yH, mid, t + 1);
  if (b - 1 != yL) NrLine(dc_, mid, b - 1, mid, yL + 1);
}

void CallPainter::PartLine(int32_t previous, int32_t previousBar) {
  const int x = X(), y = s_.Y(Buf(d_.buf1));
  switch (d_.dotStyle) {
    case kNrStyleCircleDot: {
      NrPenScope pen(dc_, 1, c_);
      NrDrawRing(dc_, x, y);
      return;
    }
    case kNrStyleCrossDot: {
      NrPenScope pen(dc_, 1, c_);
      NrDrawCross(dc_, x, y);
      return;
    }
    case kNrStylePointDot: {
      NrPenScope pen(dc_, 1, c_);
      NrDrawSquare(dc_, x, y, d_.lineThick);
      return;
    }
    default: break;
  }
  if (previous < 0 || previousBar < 0) return;
  NrPenScope pen(dc_, d_.lineThick, c_);
  NrLine(dc_, s_.Centre(previous), s_.Y(d_.buf1[previousBar]), x, y);
}

// The end of a line through (x, y) with slope s moved onto the row limit it passes: the
// row becomes the limit and the column follows the slope (unchanged on a flat line).
void CallPainter::LimitRow(int x, int y, double s, int *endX, int *endY, int topLimit) const {
  if (*endY >= topLimit && *endY <= s_.pane.bottom) return;
  *endY = *endY < topLimit ? topLimit : s_.pane.bottom;
  if (s != 0 && std::isfinite(s)) *endX = ToPixel(x - (y - *endY) / s);
}

// POLYLINE: joined to the previous point; a previous point left of the pane is moved onto
// its left edge along the segment.
void CallPainter::PolyLine() {
  const int x = X(), y = s_.Y(Buf(d_.buf1));
  if (d_.lastX != kNoPoint && d_.lastY != kNoPoint && s_.InPane(x, y)) {
    if (d_.lastX < s_.pane.left) {
      const double s = static_cast<double>(y - d_.lastY) / (static_cast<double>(x) - d_.lastX);
      d_.lastX = s_.pane.left;
      d_.lastY = ToPixel(y - (static_cast<double>(x) - s_.pane.left) * s);
      int lx = d_.lastX, ly = d_.lastY;
      LimitRow(x, y, s, &lx, &ly, s_.PlotTop());
      d_.lastX = lx;
      d_.lastY = ly;
    }
    NrPenScope pen(dc_, d_.lineThick, c_);
    NrLine(dc_, d_.lastX, d_.lastY, x, y);
  }
  d_.lastX = x;
  d_.lastY = y;
}

// DRAWLINE: a start point is kept; at its end the line is drawn (extended to the pane's
// right edge with EXP), with 3 x 3 squares at both ends.
void CallPainter::Line() {
  const bool pending = d_.lastX != kNoPoint && d_.lastY != kNoPoint;
  const int x = X(), y = s_.Y(Buf(pending ? d_.buf3 : d_.buf1));
  if (!pending) {
    d_.lastX = x;
    d_.lastY = y;
    return;
  }
  if (s_.InPane(x, y)) {
    int sx = d_.lastX, sy = d_.lastY;
    int ex = x, ey = y;
    // Start and end in one pixel column (below one pixel per bar) have no slope: the
    // segment is drawn as it is, neither extended nor moved.
    const bool sloped = x != sx;
    const double s = sloped ? static_cast<double>(y - sy) / (static_cast<double>(x) - sx) : 0.0;
    const bool extend = sloped && Buf(d_.buf4) != 0;
    if (extend) {
      ex = s_.pane.right;
      ey = ToPixel(y - s * (static_cast<double>(x) - s_.pane.right));
      LimitRow(x, y, s, &ex, &ey, s_.PlotTop());
    }
    bool moved = false;
    if (sloped && sx < s_.pane.left) {
      sx = s_.pane.left;
      sy = ToPixel(y - (static_cast<double>(x) - s_.pane.left) * s);
      LimitRow(x, y, s, &sx, &sy, s_.pane.top);
      moved = true;
    }
    if (!moved) NrFillAnchor(dc_, sx, sy, c_);
    NrFillAnchor(dc_, x, y, c_);
    NrPenScope pen(dc_, d_.lineThick, c_);
    NrLine(dc_, sx, sy, ex, ey);
  }
  d_.lastX = kNoPoint;
  d_.lastY = kNoPoint;
}

// DRAWSL(P, S, LEN, D): a line from the start price with S per bar, to the right (D 0),
// left (1) or both (2), LEN bars long or to the edge of the visible bars, and cut where
// it leaves the range.
void CallPainter::SlopedLine() {
  const double price = Buf(d_.buf1), slope = Buf(d_.buf2), length = Buf(d_.buf3), direction = Buf(d_.buf4);
  const int x = X(), y = s_.Y(price);
  if (!s_.InPane(x, y)) return;
  NrFillAnchor(dc_, x, y, c_);
  NrPenScope pen(dc_, d_.lineThick, c_);
  const double fromFirst = static_cast<double>(p_) - s_.first;
  // Bars n toward a side, shortened to LEN and to where the line leaves [min, max]; a
  // flat line keeps its n (dividing by its slope would give no length).
  auto bars = [&](double n, double sign) {
    if (length >= 1 && length < n) n = std::trunc(length);
    const double e = price + sign * slope * n;
    if (slope != 0) {
      if (e > s_.max) n = sign * (s_.max - price) / slope;
      if (e < s_.min) n = sign * (s_.min - price) / slope;
    }
    return n;
  };
  auto endAt = [&](double offset) {
    return ClampPixel(s_.pane.left +
                      static_cast<int64_t>(ToPixel(s_.gap + (s_.gap + s_.width) * (fromFirst + offset) + s_.width / 2)));
  };
  if (direction != 1) {
    const double n = bars(static_cast<double>(count_) - fromFirst - 1, 1);
    NrLine(dc_, x, y, endAt(n), s_.Y(price + n * slope));
  }
  if (direction == 1 || direction == 2) {
    const double n = bars(fromFirst, -1);
    NrLine(dc_, x, y, endAt(-n), s_.Y(price - n * slope));
  }
}

void CallPainter::VertLine() {
  const int x = X();
  if (x < s_.pane.left || x > s_.pane.right) return;
  NrPenScope pen(dc_, d_.lineThick, c_);
  NrLine(dc_, x, s_.Y(s_.max), x, s_.Y(s_.min));
}

// The buffers each kind reads (and whether it needs its mask).
bool HasBuffersOfKind(const CNrIndexDraw &d, uint32_t bars) {
  switch (d.kind) {
    case kNrDrawText:
    case kNrDrawIcon:
    case kNrDrawBmp:
    case kNrPolyLine:
    case kNrPartLine: return NrDrawingHolds(d, true, kNrBuf1, bars);
    case kNrDrawNumber: return NrDrawingHolds(d, true, kNrBuf1 | kNrBuf2 | kNrBuf3, bars);
    case kNrFillRgn: return NrDrawingHolds(d, true, kNrBuf1 | kNrBuf2, bars);
    case kNrStickLine:
    case kNrDrawSl: return NrDrawingHolds(d, true, kNrBuf1 | kNrBuf2 | kNrBuf3 | kNrBuf4, bars);
    case kNrDrawKLine:
    case kNrDrawBarLine: return NrDrawingHolds(d, false, kNrBuf1 | kNrBuf2 | kNrBuf3 | kNrBuf4, bars);
    case kNrDrawLine: return NrDrawingHolds(d, true, kNrBuf1 | kNrBuf3 | kNrBuf4, bars);
    case kNrVertLine: return NrDrawingHolds(d, true, 0, bars);
    default: return false;
  }
}

}  // namespace

void CNrIndexDraw::DrawAt(EDibBitmap &dib, double gap, double width, int32_t position, int32_t previousPosition,
                          uint32_t first, uint32_t count, int32_t bar, int32_t previousBar, double scale, double min,
                          double max, const RECT &pane, BYTE reverse) {
  if (!dib.bitmap || !dib.dc || bar < 0 || position < 0) return;
  // The buffers hold at least the bars up to the larger of the two bars handed over.
  const uint32_t needed = static_cast<uint32_t>(std::max(bar, previousBar)) + 1;
  if (!HasBuffersOfKind(*this, needed)) return;
  NrPaneScale s;
  if (!NrMakeScale(pane, first, width, gap, min, max, reverse != 0, &s)) return;
  if (std::isfinite(scale)) s.k = scale;
  CallPainter painter(*this, dib, s, count, position, bar);
  switch (kind) {
    case kNrDrawText:
    case kNrDrawNumber:
    case kNrDrawIcon:
    case kNrDrawBmp: painter.Object(); break;
    case kNrFillRgn: painter.FillRgn(previousPosition, previousBar); break;
    case kNrStickLine: painter.StickLine(); break;
    case kNrDrawKLine: painter.PriceBar(true); break;
    case kNrDrawBarLine: painter.PriceBar(false); break;
    case kNrPartLine: painter.PartLine(previousPosition, previousBar); break;
    case kNrPolyLine: painter.PolyLine(); break;
    case kNrDrawLine: painter.Line(); break;
    case kNrDrawSl: painter.SlopedLine(); break;
    case kNrVertLine: painter.VertLine(); break;
    default: break;
  }
}

void CNrIndexDraw::DrawBackground(HDC dc, const RECT &pane, CNrIndex *formula, const void *seriesRecord,
                                  BYTE dataKind, int32_t periodParam, const STKNAME *nameRecord, uint32_t first,
                                  uint32_t count, const uint32_t *times, uint32_t timesCount, const BarRecord *bars,
                                  uint32_t barCount, uint32_t priceDivisor) {
  if (kind != kNrDrawBkBmp && kind != kNrDrawGbk) return;
  if (!dc || !formula || !times || !bars || !barCount || !timesCount || !count || first >= timesCount) return;
  // The bar that decides: that of the last visible position.
  const uint64_t lastVisible = static_cast<uint64_t>(first) + count - 1;
  const uint32_t p = lastVisible < timesCount ? static_cast<uint32_t>(lastVisible) : timesCount - 1;
  const uint32_t t = times[p];
  if (t <= bars[0].time || bars[barCount - 1].time < times[first]) return;
  const int bar = FindBarAtOrBefore(bars, barCount > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(barCount), t);
  if (bar < 0) return;
  CNrIndexContext context;
  nreval::FillPassContext(&context, formula, seriesRecord, dataKind, periodParam, nameRecord, bars, barCount,
                          static_cast<uint32_t>(bar), priceDivisor);
  if (!nreval::IsTrue(nreval::EvalHere(arg1, &context))) return;
  const int left = pane.left + 1, top = pane.top + kNrLegendHeight;
  if (kind == kNrDrawBkBmp) {
    if (!picture) picture = LoadPicture(PicturePath(text, sizeof(text)));
    if (!picture) return;
    const SIZE size = BitmapSize(picture);
    // The copied width is one pixel less than what reaches the pane's right edge.
    const int w = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(left) + size.cx, pane.right)) - 1 - left;
    const int h = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(top) + size.cy, pane.bottom)) - top;
    if (w <= 0 || h <= 0) return;
    BitmapDC source(dc, picture);
    BitBlt(dc, left, top, w, h, source.dc(), 0, 0, SRCCOPY);
    return;
  }
  const uint32_t c1 = static_cast<uint32_t>(nreval::RoundHalfUp(nreval::EvalHere(arg2, &context))) & 0xFFFFFFu;
  const uint32_t c2 = static_cast<uint32_t>(nreval::RoundHalfUp(nreval::EvalHere(arg3, &context))) & 0xFFFFFFu;
  const int64_t direction = nreval::RoundHalfUp(nreval::EvalHere(arg4, &context));
  auto colourAt = [c1, c2](double f) {
    uint32_t c = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      const double a = (c1 >> shift) & 0xFF, b = (c2 >> shift) & 0xFF;
      c |= (static_cast<uint32_t>(a + (b - a) * f) & 0xFF) << shift;
    }
    return static_cast<COLORREF>(c);
  };
  const int right = pane.right, bottom = pane.bottom;
  if (direction == 0 && left < right) {
    for (int x = left; x < right - 1; ++x) {
      NrPenScope pen(dc, 1, colourAt(static_cast<double>(x - left) / (right - left)));
      NrLine(dc, x, top, x, bottom);
    }
  } else if (direction == 1 && top < bottom) {
    for (int y = top; y < bottom; ++y) {
      NrPenScope pen(dc, 1, colourAt(static_cast<double>(y - top) / (bottom - top)));
      NrLine(dc, left, y, right - 1, y);
    }
  }
}
