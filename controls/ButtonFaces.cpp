// The push-button faces.
#include "controls/ButtonFaces.h"

#include <algorithm>

namespace buttonfaces {

namespace {

using flatlook::Face;
using flatlook::Line;

// num / den, or 0 when den is 0 (the gradient term of a face loop that runs once).
int Term(int num, int den) { return den == 0 ? 0 : num / den; }

void Row(HDC dc, int y, int x1, int x2, COLORREF c) { Line(dc, x1, y, x2, y, c); }

// The four lines of the border.
void Border(HDC dc, int w, int h, COLORREF c) {
  Line(dc, 3, 1, w - 3, 1, c);
  Line(dc, 3, h - 2, w - 3, h - 2, c);
  Line(dc, 1, 3, 1, h - 3, c);
  Line(dc, w - 2, 3, w - 2, h - 3, c);
}

// A place counted from the left or top (far false) or from W or H (far true).
struct Spot {
  bool farX;
  int x;
  bool farY;
  int y;
};

// One corner pixel with its colour in the normal, default, hot and pressed faces (0: the
// face leaves it).
struct Corner {
  Spot at;
  COLORREF colour[4];
};

constexpr Corner kCorners[] = {
    {{false, 1, false, 2}, {0xA79579, 0xA79579, 0xA79579, 0xA79579}},
    {{false, 2, false, 1}, {0xA79579, 0xA79579, 0xA79579, 0xA79579}},
    {{false, 2, false, 2}, {0xA27D55, 0x854D27, 0xA19E8D, 0x8E6D46}},
    {{false, 3, false, 2}, {0xDDCFC0, 0, 0, 0xACA89D}},
    {{false, 2, false, 3}, {0xDCCEBF, 0, 0, 0xB1ABA0}},
    {{true, -2, false, 2}, {0xA8957A, 0xA8957A, 0xA8957A, 0xA8957A}},
    {{true, -3, false, 1}, {0x9F8766, 0x9F8766, 0x9F8766, 0x9F8766}},
    {{true, -3, false, 2}, {0xA27D55, 0x854D27, 0xA19E8D, 0x927049}},
    {{true, -4, false, 2}, {0xE8DFD5, 0, 0, 0xB7B7B1}},
    {{true, -3, false, 3}, {0xDBCEBF, 0, 0, 0xBDB5A9}},
    {{true, -2, true, -3}, {0xA28B6A, 0xA28B6A, 0xA28B6A, 0xA28B6A}},
    {{true, -3, true, -3}, {0x906E48, 0x854D27, 0x6F8483, 0x9B774F}},
    {{true, -3, true, -2}, {0xA38C6C, 0xA38C6C, 0xA38C6C, 0xA38C6C}},
    {{true, -3, true, -4}, {0xBDBDB6, 0, 0, 0xD2CEC4}},
    {{true, -4, true, -3}, {0xB6B7B1, 0, 0, 0xDAD3CA}},
    {{false, 1, true, -3}, {0x9F8665, 0x9F8665, 0x9F8665, 0x9F8665}},
    {{false, 2, true, -3}, {0x93714A, 0x854D27, 0x718684, 0x98754D}},
    {{false, 2, true, -2}, {0xAA987D, 0xAA987D, 0xAA987D, 0xAA987D}},
    {{false, 2, true, -4}, {0xCAC7BF, 0, 0, 0xC7C5BC}},
    {{false, 3, true, -3}, {0xB4AEA3, 0, 0, 0xCBC1B2}},
};

// The disabled face's corner pixels.
struct DisabledCorners {
  COLORREF colour;
  Spot at[8];
  int count;
};

constexpr DisabledCorners kDisabledCorners[] = {
    {0xC7D5D8,
     {{false, 1, false, 2},
      {false, 2, false, 1},
      {true, -2, false, 2},
      {true, -3, false, 1},
      {true, -2, true, -3},
      {true, -3, true, -2},
      {false, 1, true, -3},
      {false, 2, true, -2}},
     8},
    {0xCAD6D8, {{false, 2, false, 2}, {true, -3, false, 2}, {true, -3, true, -3}, {false, 2, true, -3}}, 4},
    {0xDEE9EA,
     {{false, 3, false, 2},
      {false, 2, false, 3},
      {true, -4, false, 2},
      {true, -3, false, 3},
      {true, -4, true, -3},
      {true, -3, true, -4},
      {false, 3, true, -3},
      {false, 2, true, -4}},
     8},
};

void SetSpot(HDC dc, const Spot &s, int w, int h, COLORREF c) {
  SetPixelV(dc, (s.farX ? w : 0) + s.x, (s.farY ? h : 0) + s.y, c);
}

// Steps 1 to 4 of the frame the four enabled faces share; gives the rings' colours.
void CommonFrame(HWND hwnd, HDC dc, int w, int h, COLORREF *dark, COLORREF *light) {
  flatlook::FillParentBackground(hwnd, dc, w, h);
  const COLORREF bg = GetPixel(dc, 0, 0);
  const int r = GetRValue(bg), g = GetGValue(bg), b = GetBValue(bg);
  *dark = RGB(static_cast<BYTE>(r > 12 ? r - 12 : 0), static_cast<BYTE>(g > 14 ? g - 14 : 0),
              static_cast<BYTE>(b > 15 ? b - 15 : 0));
  *light = RGB(static_cast<BYTE>(std::min(r + 14, 254)), static_cast<BYTE>(std::min(g + 16, 254)),
               static_cast<BYTE>(std::min(b + 29, 254)));
  Line(dc, 1, 0, w - 2, 0, *dark);
  Line(dc, 0, 1, 0, h - 2, *dark);
  Line(dc, 2, h - 1, w - 1, h - 1, *light);
  Line(dc, w - 1, 2, w - 1, h - 1, *light);
  Border(dc, w, h, flatlook::kButtonBorder);
}

COLORREF Rgb(int r, int g, int b) {
  return RGB(static_cast<BYTE>(r), static_cast<BYTE>(g), static_cast<BYTE>(b));
}

void NormalRows(HDC dc, int w, int h) {
  Row(dc, h - 3, 4, w - 4, 0xC5D0D6);
  Row(dc, h - 4, 3, w - 3, 0xD6DFE2);
  Row(dc, h - 5, 2, w - 4, 0xE6EBEC);
  const int n8 = h - 8, n9 = h - 9;
  for (int j = 0; j <= n8; ++j) {
    const int x0 = j == 0 ? 4 : (j == 1 ? 3 : 2);
    Row(dc, j + 2, x0, w - 4, Rgb(255 - Term(15 * j, n8), 255 - Term(15 * j, n8), 255 - Term(21 * j, n8)));
  }
  for (int i = 0; i <= n8; ++i)
    SetPixelV(dc, w - 4, i + 3, Rgb(254 - Term(21 * i, n8), 254 - Term(23 * i, n8), 253 - Term(29 * i, n8)));
  for (int k = 0; k <= n9; ++k)
    SetPixelV(dc, w - 3, k + 4, Rgb(246 - Term(19 * k, n9), 244 - Term(18 * k, n9), 242 - Term(26 * k, n9)));
}

// The default (blue inner frame) and hot (orange inner frame) faces share their shape.
void FramedRows(HDC dc, int w, int h, bool hot) {
  Row(dc, 2, 3, w - 3, hot ? 0xCFF0FF : 0xFFE7CE);
  Row(dc, h - 3, 3, w - 3, hot ? 0x0097E5 : 0xEE8269);
  Row(dc, h - 5, 3, w - 3, 0xE6EBEC);
  const int n = h - 7;
  for (int r = 0; r <= n; ++r) {
    const COLORREF c = hot ? Rgb(253 - Term(5 * r, n), 216 - Term(38 * r, n), 137 - Term(89 * r, n))
                           : Rgb(188 - Term(51 * r, n), 212 - Term(39 * r, n), 246 - Term(18 * r, n));
    if (r == 0 || r == n) {
      Row(dc, r + 3, 2, w - 2, c);
    } else {
      Row(dc, r + 3, 2, 4, c);
      Row(dc, r + 3, w - 4, w - 2, c);
    }
  }
  const int n10 = h - 10;
  for (int i = 0; i <= n10; ++i)
    Row(dc, i + 4, 4, w - 4, Rgb(252 - Term(12 * i, n10), 252 - Term(12 * i, n10), 251 - Term(17 * i, n10)));
}

void PressedRows(HDC dc, int w, int h) {
  Row(dc, h - 3, 3, w - 3, 0xEEF1F2);
  Row(dc, h - 4, 3, w - 3, 0xE3E9EA);
  Row(dc, 2, 4, w - 4, 0xC1CCD1);
  const int n9 = h - 9;
  for (int j = 0; j <= h - 8; ++j) {
    const COLORREF c = j == 0 ? 0xCFD8DC
                              : Rgb(229 - Term(5 * (j - 1), n9), 228 - Term(4 * (j - 1), n9), 221 - Term(6 * (j - 1), n9));
    Row(dc, j + 3, 3, w - 3, c);
  }
  for (int i = 0; i <= n9; ++i) {
    SetPixelV(dc, 2, i + 4, Rgb(218 - Term(4 * i, n9), 216 - Term(4 * i, n9), 207 - Term(6 * i, n9)));
    SetPixelV(dc, w - 3, i + 4, Rgb(230 - Term(4 * i, n9), 230 - Term(4 * i, n9), 225 - Term(7 * i, n9)));
  }
}

void PaintDisabled(HWND hwnd, HDC dc, int w, int h, const CaptionPainter &drawCaption) {
  flatlook::FillParentBackground(hwnd, dc, w, h);
  flatlook::FillSolid(dc, RECT{2, 2, w - 1, h - 1}, 0xEAF4F5);
  Border(dc, w, h, 0xBAC7C9);
  if (drawCaption) drawCaption(dc);
  for (const DisabledCorners &set : kDisabledCorners)
    for (int i = 0; i < set.count; ++i) SetSpot(dc, set.at[i], w, h, set.colour);
}

}  // namespace

void PaintFace(HWND hwnd, HDC dc, Face face, int w, int h, const CaptionPainter &drawCaption) {
  if (face == Face::Disabled) {
    PaintDisabled(hwnd, dc, w, h, drawCaption);
    return;
  }
  COLORREF dark, light;
  CommonFrame(hwnd, dc, w, h, &dark, &light);
  int column = 0;
  switch (face) {
    case Face::Normal:
      NormalRows(dc, w, h);
      column = 0;
      break;
    case Face::Default:
      FramedRows(dc, w, h, false);
      column = 1;
      break;
    case Face::Hot:
      FramedRows(dc, w, h, true);
      column = 2;
      break;
    default:
      PressedRows(dc, w, h);
      column = 3;
      break;
  }
  if (drawCaption) drawCaption(dc);
  for (const Corner &c : kCorners)
    if (c.colour[column]) SetSpot(dc, c.at, w, h, c.colour[column]);
  SetPixelV(dc, 1, 1, dark);
  SetPixelV(dc, w - 2, h - 2, light);
}

void DrawPushCaption(TWinControl *control, HDC dc, const flatlook::TDrawEvent &onDrawCaption) {
  RECT r{4, 4, control->Width() - 4, control->Height() - 4};
  if (r.right <= r.left || r.bottom <= r.top) return;
  if (onDrawCaption) {
    Fire(onDrawCaption, control, dc, &r);
    return;
  }
  flatlook::CaptionScope scope(control, dc);
  const std::string text = control->Caption();
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
}

void PaintBuffered(HDC dc, int w, int h, const std::function<void(HDC)> &draw) {
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bitmap = mem && w > 0 && h > 0 ? CreateCompatibleBitmap(dc, w, h) : nullptr;
  if (!bitmap) {
    if (mem) DeleteDC(mem);
    draw(dc);
    return;
  }
  HGDIOBJ old = SelectObject(mem, bitmap);
  draw(mem);
  BitBlt(dc, 0, 0, w, h, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteObject(bitmap);
  DeleteDC(mem);
}

}  // namespace buttonfaces
