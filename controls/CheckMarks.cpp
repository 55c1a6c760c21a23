// Check and radio marks.
#include "controls/CheckMarks.h"

#include <algorithm>
#include <cmath>

namespace checkmarks {

namespace {

using flatlook::Face;

// The diagonal gradient of the inner 11 x 11 pixels, by d = (x - 1) + (y - 1).
constexpr COLORREF kNormal[21] = {0xD7DCDC, 0xD7DCDC, 0xD7DCDC, 0xD9DEDE, 0xDBE0E0, 0xDEE2E2, 0xE2E5E5,
                                  0xE5E8E8, 0xE9ECEC, 0xECEFEF, 0xEFF1F1, 0xF1F3F3, 0xF4F5F5, 0xF6F7F7,
                                  0xF8F9F9, 0xFAFBFB, 0xFCFDFD, 0xFEFEFE, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
// COLORREF holds blue in the high byte, so 0xCFF0FF is red FF, green F0, blue CF: the hot gradient
// runs from pale to strong orange.
constexpr COLORREF kHot[21] = {0xCFF0FF, 0xC6EDFF, 0xBAE9FF, 0xACE4FE, 0x9CDFFE, 0x8CD9FD, 0x84D6FD,
                               0x7CD3FC, 0x74D0FC, 0x6BCCFB, 0x63C8FB, 0x5AC5FA, 0x54C2FA, 0x4EC0FA,
                               0x48BDF9, 0x43BBF9, 0x3EB9F9, 0x3AB7F9, 0x36B6F8, 0x33B4F8, 0x30B3F8};
constexpr COLORREF kPressed[21] = {0xA7B0B0, 0xA7B0B0, 0xA7B0B0, 0xAAB3B3, 0xADB7B7, 0xB1BBBC, 0xB6C1C1,
                                   0xBBC6C7, 0xC0CCCD, 0xC5D1D2, 0xC8D5D7, 0xCCDADB, 0xCFDDDF, 0xD3E1E3,
                                   0xD6E5E6, 0xD9E8EA, 0xDBEBED, 0xDDEDEF, 0xDFEFF1, 0xDFEFF1, 0xDFEFF1};

constexpr COLORREF kHotCentre = 0xE3E7E7;
constexpr COLORREF kHotDisc = 0xDFEFF1;

// Faces other than hot and pressed, the default and disabled ones included, share the normal
// gradient.
const COLORREF *Gradient(Face face) {
  switch (face) {
    case Face::Hot: return kHot;
    case Face::Pressed: return kPressed;
    default: return kNormal;
  }
}

// x and y must both lie in 1..11: (1, 1) gives index 0 and (11, 11) gives 20, the last entry.
// Nothing is checked here, so callers sort out the outer ring first.
COLORREF Diagonal(Face face, int x, int y) { return Gradient(face)[(x - 1) + (y - 1)]; }

// The drawn columns of each row of the radio disc.
constexpr int kDiscFrom[13] = {13, 5, 3, 2, 2, 1, 1, 1, 2, 2, 3, 5, 13};
// Both bounds are inclusive. Rows 0 and 12 pair 13 with -1, a range no x can satisfy, so they stay
// empty.
constexpr int kDiscTo[13] = {-1, 7, 9, 10, 10, 11, 11, 11, 10, 10, 9, 7, -1};

// The test of y comes first because it guards the table lookups after it.
bool InDisc(int x, int y) { return y >= 0 && y <= 12 && x >= kDiscFrom[y] && x <= kDiscTo[y]; }

// The disc's 20 edge pixels blend it into the outline.
struct Edge {
  int x, y;
  COLORREF normal, pressed;
};
// The entries come in mirrored pairs, (x, y) then (y, x) with the same colours, so a change to one
// belongs in its partner too.
constexpr Edge kEdges[20] = {
    {5, 1, 0xC1B7A7, 0xA0998A},  {1, 5, 0xC1B7A7, 0xA0998A},  {6, 1, 0xDADCDA, 0xAFB7B6},
    {1, 6, 0xDADCDA, 0xAFB7B6},  {7, 1, 0xC6BAAB, 0xA6A091},  {1, 7, 0xC6BAAB, 0xA6A091},
    {3, 2, 0xBFB5A6, 0x9E9787},  {2, 3, 0xBFB5A6, 0x9E9787},  {9, 2, 0xCDC1B2, 0xB1AC9D},
    {2, 9, 0xCDC1B2, 0xB1AC9D},  {10, 3, 0xD0C4B5, 0xB6B2A4}, {3, 10, 0xD0C4B5, 0xB6B2A4},
    {11, 5, 0xD5C8B9, 0xBDBAAB}, {5, 11, 0xD5C8B9, 0xBDBAAB}, {11, 6, 0xF5F4F2, 0xD6E2E2},
    {6, 11, 0xF5F4F2, 0xD6E2E2}, {11, 7, 0xD8CBBC, 0xC1BEB0}, {7, 11, 0xD8CBBC, 0xC1BEB0},
    {10, 9, 0xD9CCBC, 0xC2C0B2}, {9, 10, 0xD9CCBC, 0xC2C0B2},
};

const Edge *EdgeAt(int x, int y) {
  for (const Edge &e : kEdges)
    if (e.x == x && e.y == y) return &e;
  return nullptr;
}

int Channel(COLORREF c, int i) { return i == 0 ? GetRValue(c) : i == 1 ? GetGValue(c) : GetBValue(c); }

// Clamping comes before the BYTE cast, which would otherwise wrap a channel of 256 round to 0.
COLORREF FromChannels(const int ch[3]) {
  return RGB(static_cast<BYTE>(std::clamp(ch[0], 0, 255)), static_cast<BYTE>(std::clamp(ch[1], 0, 255)),
             static_cast<BYTE>(std::clamp(ch[2], 0, 255)));
}

// c moved towards t by percent.
COLORREF Towards(COLORREF c, COLORREF t, int percent) {
  int ch[3];
  // 0 percent gives c and 100 gives t; the division drops the fraction. Channel 132 moved towards
  // 223 by 52 percent becomes 132 + 4732 / 100 = 179.
  for (int i = 0; i < 3; ++i) ch[i] = Channel(c, i) + (Channel(t, i) - Channel(c, i)) * percent / 100;
  return FromChannels(ch);
}

// The hot disc: the hot gradient outside, a light inner disc, and blends on the rim (the hot
// colour darkened as the normal face darkens its edge) and around the inner disc (weighed by
// how much of the pixel the inner disc covers).
COLORREF HotRadio(int x, int y) {
  struct Fixed {
    int x, y;
    COLORREF c;
  };
  // These four pixels would also match the rules below (a rim edge, two beside the inner disc, one
  // inner corner), so they must be looked up first to keep their own colours.
  static constexpr Fixed kFixed[] = {{6, 1, 0x8CD4F4}, {5, 3, 0xB3E3F7}, {6, 3, 0xD7EDF2}, {4, 4, 0xDAEEF2}};
  for (const Fixed &f : kFixed)
    if (f.x == x && f.y == y) return f.c;
  const bool innerBox = x >= 4 && x <= 8 && y >= 4 && y <= 8;
  const bool innerCorner = (x == 4 || x == 8) && (y == 4 || y == 8);
  if (innerBox && !innerCorner) return kHotDisc;
  const COLORREF outer = Diagonal(Face::Hot, x, y);
  if (innerCorner) return Towards(outer, kHotDisc, 94);
  const bool besideX = (y == 3 || y == 9) && x >= 5 && x <= 7;
  const bool besideY = (x == 3 || x == 9) && y >= 5 && y <= 7;
  // The middle pixel of each three-pixel side takes 92 percent of the disc colour, its two
  // neighbours 52.
  if (besideX || besideY) return Towards(outer, kHotDisc, (x == 6 || y == 6) ? 92 : 52);
  if (const Edge *e = EdgeAt(x, y)) {
    const COLORREF base = Diagonal(Face::Normal, x, y);
    int ch[3];
    // Scales the hot colour by edge / base in each channel. At (1, 5) red is 254 * 167 / 224 =
    // 189. The max keeps a zero base channel from dividing by zero.
    for (int i = 0; i < 3; ++i) ch[i] = Channel(outer, i) * Channel(e->normal, i) / std::max(1, Channel(base, i));
    return FromChannels(ch);
  }
  return outer;
}

// The weights add up to 1000, so results run from 0 to 255000; they serve only for comparing two
// colours.
int Luminance(COLORREF c) { return 299 * GetRValue(c) + 587 * GetGValue(c) + 114 * GetBValue(c); }

// Blends the pixel towards color; num / 255 is the coverage factor of the rule below.
void BlendPixel(HDC dc, int x, int y, COLORREF color, int num) {
  const COLORREF p = GetPixel(dc, x, y);
  // GetPixel fails outside the clipping region, and without a background colour there is nothing
  // to blend with.
  if (p == CLR_INVALID) return;
  int ch[3];
  for (int i = 0; i < 3; ++i) {
    const int c = Channel(color, i), q = Channel(p, i);
    // Either branch goes from the smaller channel value to the larger: num 0 gives the smaller,
    // 255 the larger. What num means for the line colour therefore depends on which of the two is
    // darker, and BlendPair turns it round to suit.
    ch[i] = c < q ? c + num * (q - c) / 255 : q + num * (c - q) / 255;
  }
  SetPixelV(dc, x, y, FromChannels(ch));
}

// The main pixel of a pair and the second one, with the high byte w of the accumulator.
void BlendPair(HDC dc, int x, int y, int x2, int y2, int w, COLORREF color) {
  const COLORREF p = GetPixel(dc, x, y);
  const bool lighter = p != CLR_INVALID && Luminance(color) >= Luminance(p);
  BlendPixel(dc, x, y, color, lighter ? 255 - w : w);
  const COLORREF p2 = GetPixel(dc, x2, y2);
  const bool lighter2 = p2 != CLR_INVALID && Luminance(color) >= Luminance(p2);
  BlendPixel(dc, x2, y2, color, lighter2 ? w : 255 - w);
}

}  // namespace

COLORREF CheckBoxPixel(Face face, int x, int y) {
  if (x <= 0 || y <= 0 || x >= 12 || y >= 12) return flatlook::kMarkBorder;
  // The flat centre is 7 x 7, which leaves a gradient rim two pixels wide inside the border.
  if (face == Face::Hot && x >= 3 && x <= 9 && y >= 3 && y <= 9) return kHotCentre;
  return Diagonal(face, x, y);
}

// 0 means that the pixel is not part of the mark, so black cannot be used as a colour in the
// tables.
COLORREF RadioPixel(Face face, int x, int y) {
  if (!InDisc(x, y)) return 0;
  if (face == Face::Hot) return HotRadio(x, y);
  if (const Edge *e = EdgeAt(x, y)) return face == Face::Pressed ? e->pressed : e->normal;
  return Diagonal(face, x, y);
}

void DrawCheckBoxImage(HDC dc, Face face, int top) {
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 13; ++x) SetPixelV(dc, 1 + x, top + y, CheckBoxPixel(face, x, y));
}

// Pixels outside the disc are left as they are, so the background must already be painted.
void DrawRadioImage(HDC dc, Face face, int top) {
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 13; ++x)
      if (const COLORREF c = RadioPixel(face, x, y)) SetPixelV(dc, 1 + x, top + y, c);
}

void DrawTick(HDC dc, int height, bool enabled) {
  static constexpr const char *kTick[7] = {"......#", ".....##", "#...###", "##.###.", "#####..", ".###...", "..#...."};
  const COLORREF c = enabled ? 0x21A121 : flatlook::kDisabledMark;
  // Top of a 13-pixel mark centred in height. With height 17, a is 2 and the tick fills rows 5 to
  // 11, the middle 7 x 7 of a box image drawn at that top.
  const int a = (height - 13) >> 1;
  for (int row = 0; row < 7; ++row)
    for (int col = 0; col < 7; ++col)
      if (kTick[row][col] == '#') SetPixelV(dc, 4 + col, a + 3 + row, c);
}

void DrawDot(HDC dc, int height, bool enabled) {
  static constexpr COLORREF kEnabled[5][5] = {
      {0, 0xA6DCA9, 0x4ABF4D, 0x9ED2A0, 0},
      {0xA6DCA9, 0x51D555, 0x3FC343, 0x26A829, 0x98CC9A},
      {0x4ABF4D, 0x3FC342, 0x35B938, 0x21A121, 0x239626},
      {0x9ED2A0, 0x27A82A, 0x20A222, 0x109213, 0x97C898},
      {0, 0x98CC9A, 0x249624, 0x97C998, 0},
  };
  static constexpr COLORREF kDisabled[5][5] = {
      {0, 0xC1CED0, 0xB7C1C2, 0xC1CED0, 0},
      {0xC1CED0, 0xB5BFC0, 0xB5BFC0, 0xB5BFC0, 0xC1CED0},
      {0xB7C1C2, 0xB5BFC0, 0xB5BFC0, 0xB5BFC0, 0xB7C1C2},
      {0xC1CED0, 0xB5BFC0, 0xB5BFC0, 0xB5BFC0, 0xC1CED0},
      {0, 0xC1CED0, 0xB7C1C2, 0xC1CED0, 0},
  };
  const auto &dot = enabled ? kEnabled : kDisabled;
  // Equals ((height - 13) >> 1) + 4, so the dot falls on pixels 4 to 8 of a centred radio image,
  // the same square as the inner disc in HotRadio.
  const int top = (height - 5) >> 1;
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x)
      if (dot[y][x]) SetPixelV(dc, 5 + x, top + y, dot[y][x]);
}

// Antialiased line with both end points included. The blended pixels are mixed with what dc
// already shows, so the background has to be painted first.
void DrawSmoothLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF color) {
  // With the upper point first, y only ever grows and s alone carries the direction of x.
  if (y1 > y2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  SetPixelV(dc, x1, y1, color);
  const int dx = std::abs(x2 - x1), s = x2 >= x1 ? 1 : -1, dy = y2 - y1;
  if (dy == 0) {
    for (int i = 1, x = x1 + s; i <= dx; ++i, x += s) SetPixelV(dc, x, y1, color);
    return;
  }
  if (dx == 0) {
    for (int y = y1 + 1; y <= y2; ++y) SetPixelV(dc, x1, y, color);
    return;
  }
  // Equal lengths must be caught here: the step below would be 65536, which becomes 0 in 16 bits.
  if (dx == dy) {
    for (int i = 1; i <= dx; ++i) SetPixelV(dc, x1 + i * s, y1 + i, color);
    return;
  }
  uint16_t e = 0;
  int x = x1, y = y1;
  if (dx < dy) {
    // The x step per row as a 16-bit fraction. For dx = 3, dy = 4 it is 49152; the accumulator
    // goes 49152, 32768, 16384, and each wrap, seen as e < before, moves x one column on.
    const auto adjust = static_cast<uint16_t>((static_cast<uint32_t>(dx) << 16) / static_cast<uint32_t>(dy));
    for (int i = 0; i < dy - 1; ++i) {
      const uint16_t before = e;
      e = static_cast<uint16_t>(e + adjust);
      if (e < before) x += s;
      ++y;
      BlendPair(dc, x, y, x + s, y, e >> 8, color);
    }
  } else {
    const auto adjust = static_cast<uint16_t>((static_cast<uint32_t>(dy) << 16) / static_cast<uint32_t>(dx));
    // Stops one short of the end, since the last pixel is set unblended after the loop.
    for (int i = 0; i < dx - 1; ++i) {
      const uint16_t before = e;
      e = static_cast<uint16_t>(e + adjust);
      if (e < before) ++y;
      x += s;
      BlendPair(dc, x, y, x, y + 1, e >> 8, color);
    }
  }
  SetPixelV(dc, x2, y2, color);
}

void DrawRoundOutline(HDC dc, int cx, int cy, int r, COLORREF color) {
  // The outline is a twelve-sided polygon. For r = 8, e is 6 and g is 3, so the first quarter runs
  // (8, 0), (6, -3), (3, -6), (0, -8) from the centre.
  const int e = static_cast<int>(std::floor(0.75 * r + 0.5));
  const int g = static_cast<int>(std::floor(0.433 * r + 0.5));
  const POINT p[12] = {{cx + r, cy},     {cx + e, cy - g}, {cx + g, cy - e}, {cx, cy - r},
                       {cx - g, cy - e}, {cx - e, cy - g}, {cx - r, cy},     {cx - e, cy + g},
                       {cx - g, cy + e}, {cx, cy + r},     {cx + g, cy + e}, {cx + e, cy + g}};
  for (int i = 0; i < 12; ++i) {
    // The modulo joins the last point to the first and closes the outline.
    const POINT &a = p[i], &b = p[(i + 1) % 12];
    DrawSmoothLine(dc, a.x, a.y, b.x, b.y, color);
  }
}

bool DrawMarkCaption(TWinControl *control, HDC dc, bool focus) {
  const int w = control->Width(), h = control->Height();
  // False means there was no room to the right of the mark's columns and nothing was drawn.
  if (17 >= w || 0 >= h) return false;
  // Must exist before the text is measured, so that measuring and drawing use the same DC
  // settings.
  flatlook::CaptionScope scope(control, dc);
  const std::string text = control->Caption();
  SIZE size{0, 0};
  GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
  RECT r{19, 0, w, h};
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_SINGLELINE | DT_VCENTER);
  if (focus) {
    // The frame starts two pixels left of the text, ends where the text ends, and is held within
    // the control. Text 40 x 13 in a control 17 high and wide enough gives {17, 2, 59, 15}.
    const RECT f{17, std::max<LONG>((h - size.cy) >> 1, 0), std::min<LONG>(17 + size.cx + 2, w),
                 std::min<LONG>((h + size.cy) >> 1, h)};
    // DrawFocusRect works by XOR, so a second call over the same pixels removes the frame; the
    // background has to be repainted between calls.
    DrawFocusRect(dc, &f);
  }
  return true;
}

}  // namespace checkmarks
