// The flat tabs.
#include "controls/FlatTabs.h"

namespace flattabs {

namespace {

using flatlook::Line;
using flatlook::Mix;

constexpr COLORREF kFrameGrey = 0x9C9B91;
constexpr COLORREF kTabEdge = 0xB4A791;
constexpr COLORREF kOrangeTop = 0x2C8BE6;
constexpr COLORREF kOrangeLight = 0x3CC7FF;
constexpr COLORREF kOrangeCorner = 0x38B9F9;
constexpr COLORREF kTabCorner = 0xECE9E3;

// A polyline of one-pixel segments in colour c.
void Path(HDC dc, std::initializer_list<POINT> points, COLORREF c) {
  const POINT *prev = nullptr;
  for (const POINT &p : points) {
    if (prev) Line(dc, prev->x, prev->y, p.x, p.y, c);
    prev = &p;
  }
}

void Pixels(HDC dc, std::initializer_list<POINT> points, COLORREF c) {
  for (const POINT &p : points) SetPixelV(dc, p.x, p.y, c);
}

// An inactive tab; hot: the mouse is over it.
void PaintTab(HDC dc, const RECT &r, bool hot, COLORREF parent) {
  const int L = r.left, T = r.top, R = r.right, B = r.bottom;
  // The fill stops before column R - 2, which takes the right edge. Column R - 1 is not drawn and
  // stays as a gap before the next tab.
  flatlook::FillSolid(dc, RECT{L + 1, T + 2, R - 2, B}, 0xFFFFFF);
  // Line leaves out its end point, so the corner pixel (L, T + 1) comes from the next line, which
  // starts there.
  Line(dc, L, B - 1, L, T + 1, kTabEdge);
  Line(dc, L, T + 1, R - 2, T + 1, hot ? kOrangeTop : kTabEdge);
  Line(dc, R - 2, T + 1, R - 2, B, kTabEdge);
  if (hot) {
    Line(dc, L + 2, T + 3, R - 3, T + 3, kOrangeLight);
    Line(dc, L + 3, T + 2, R - 4, T + 2, kOrangeLight);
  }
  const COLORREF edge = hot ? kOrangeTop : kTabEdge;
  // The corners are rounded after the edges because these pixels overwrite them, in diagonal bands
  // from the outside in. With a parent channel of 240 and an edge channel of 145, the 2/3 band
  // gives 208 and the 1/3 band 176, fading from parent to edge.
  Pixels(dc, {{L, T + 1}, {R - 2, T + 1}}, parent);
  Pixels(dc, {{L + 1, T + 1}, {L, T + 2}, {R - 3, T + 1}, {R - 2, T + 2}}, Mix(parent, edge, 2, 3));
  Pixels(dc, {{L + 2, T + 1}, {L + 1, T + 2}, {L, T + 3}, {R - 4, T + 1}, {R - 3, T + 2}, {R - 2, T + 3}},
         Mix(parent, edge, 1, 3));
  Pixels(dc, {{L + 2, T + 2}, {L + 1, T + 3}, {R - 4, T + 2}, {R - 3, T + 3}}, hot ? kOrangeCorner : kTabCorner);
}

// The active tab, 2 pixels wider to the left and 1 higher than its rectangle.
void PaintActiveTab(HDC dc, const RECT &r, COLORREF parent) {
  const int L = r.left - 2, T = r.top - 1, R = r.right, B = r.bottom;
  // The fill includes row B, where the top line of the page frame runs, so the active tab opens
  // into the white page below it. The frame must already be drawn.
  flatlook::FillSolid(dc, RECT{L + 1, T + 3, R, B + 1}, 0xFFFFFF);
  Line(dc, L, B - 1, L, T + 2, kFrameGrey);
  // The right edge stands in column R itself, two columns further right than on an inactive tab.
  Line(dc, R, T + 3, R, B, kFrameGrey);
  Line(dc, L + 2, T + 2, R - 1, T + 2, kOrangeLight);
  Line(dc, L + 3, T + 1, R - 2, T + 1, kOrangeLight);
  Line(dc, L + 3, T, R - 2, T, kOrangeTop);
  Pixels(dc, {{L, T}, {R, T}}, parent);
  Pixels(dc, {{L + 1, T}, {L, T + 1}, {R - 1, T}, {R, T + 1}}, Mix(parent, kOrangeTop, 2, 3));
  Pixels(dc, {{L + 2, T}, {L + 1, T + 1}, {L, T + 2}, {R - 2, T}, {R - 1, T + 1}, {R, T + 2}},
         Mix(parent, kOrangeTop, 1, 3));
  Pixels(dc, {{L + 2, T + 1}, {L + 1, T + 2}, {R - 2, T + 1}, {R - 1, T + 2}}, kOrangeCorner);
}

void Caption(HDC dc, TStrings *tabs, int i, int x, int y) {
  const std::string text = tabs->Strings(i);
  TextOut(dc, x, y, text.c_str(), static_cast<int>(text.size()));
}

}  // namespace

void PaintTabs(TCustomTabControl *control, TStrings *tabs, HDC dc) {
  const int w = control->Width(), h = control->Height();
  TWinControl *parent = control->Parent();
  const COLORREF p = ColorToRGB(parent ? parent->Color() : clBtnFace);
  const int count = tabs->Count();
  // Without tabs there is no first tab rectangle to take the page's top from, so the whole control
  // gets the parent's colour.
  if (count <= 0) {
    flatlook::FillSolid(dc, RECT{0, 0, w, h}, p);
    return;
  }
  const int b0 = control->TabRect(0).bottom;
  flatlook::FillSolid(dc, RECT{0, 0, w, b0}, p);
  // The frame ends two pixels short of the right and bottom sides, leaving those columns and rows
  // to the shadow lines.
  flatlook::FrameSolid(dc, RECT{0, b0, w - 2, h - 2}, kFrameGrey);
  // For a parent channel of 240 over a frame channel of 145 this gives 225 outside and 208 inside,
  // so the shadow fades outwards.
  const COLORREF outer = Mix(p, kFrameGrey, 17, 20), inner = Mix(p, kFrameGrey, 2, 3);
  Line(dc, w - 1, b0, w - 1, h, outer);
  Line(dc, 0, h - 1, w, h - 1, outer);
  Line(dc, w - 2, b0, w - 2, h - 1, inner);
  Line(dc, 0, h - 2, w - 1, h - 2, inner);
  flatlook::FillSolid(dc, RECT{1, b0 + 1, w - 3, h - 3}, 0xFFFFFF);

  flatlook::CaptionScope caption(control, dc);
  POINT cursor{0, 0};
  GetCursorPos(&cursor);
  // The cursor comes in screen coordinates and must be converted before it is compared with the
  // tab rectangles.
  ScreenToClient(control->Handle(), &cursor);
  const int active = control->TabIndex();
  for (int i = 0; i < count; ++i) {
    // The active tab is left for last because it reaches over its left neighbour and the page
    // frame; drawn in turn, it could be covered by a later tab.
    if (i == active) continue;
    const RECT r = control->TabRect(i);
    PaintTab(dc, r, PtInRect(&r, cursor) != FALSE, p);
    Caption(dc, tabs, i, r.left + 5, r.top + 4);
  }
  // An index outside the list, such as -1 for no selection, leaves all tabs drawn as inactive.
  if (active >= 0 && active < count) {
    const RECT r = control->TabRect(active);
    PaintActiveTab(dc, r, p);
    // Measured from the tab rectangle this is (+3, +2) against (+5, +4) for the others, so the
    // caption moves with the enlarged tab.
    Caption(dc, tabs, active, r.left - 2 + 5, r.top - 1 + 3);
  }
}

}  // namespace flattabs
