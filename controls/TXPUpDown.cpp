// TXPUpDown.
#include "controls/TXPUpDown.h"

#include "controls/FlatLook.h"

// Paints an up-down flat and keeps in tracker_.state what the mouse is doing: 0 nothing, 1 and 2
// the first and second half pressed, 3 and 4 the same halves hot. Mouse messages update the state
// before the stock up-down handles them, and OnPaint reads it to pick the half to fill.
TXPUpDown::TXPUpDown(TComponent *AOwner) : TUpDown(AOwner) {}

int TXPUpDown::HalfAt(int x, int y) {
  const bool vertical = Orientation() == udVertical;
  const int c = vertical ? Height() : Width();
  const int at = vertical ? y : x;
  if (at < (c >> 1)) return 1;
  // An odd size leaves its middle pixel to neither half: with 21, 0 to 9 is the first, 11 to 20
  // the second, and 10 answers 0.
  if (at >= c - (c >> 1)) return 2;
  return 0;
}

void TXPUpDown::WndProc(TMessage &m) {
  if (m.Msg == WM_LBUTTONDBLCLK) m.Msg = WM_LBUTTONDOWN;  // a fast second click steps again
  if (flatlook::AnswerSelfPaint(this, m, [this](HDC dc) { OnPaint(dc); })) return;
  switch (m.Msg) {
    case WM_MOUSEMOVE:
      OnMouseMoveMsg(m.WParam, m.X(), m.Y());
      break;
    case WM_LBUTTONDOWN:
      OnLButtonDown(m.X(), m.Y());
      break;
    case WM_LBUTTONUP:
      OnLButtonUp(m.X(), m.Y());
      break;
    case WM_MOUSELEAVE:
      OnMouseLeaveMsg();
      m.Result = 0;
      return;
    case WM_CREATE:
      OnCreate();
      break;
    default:
      break;
  }
  TUpDown::WndProc(m);
}

void TXPUpDown::OnLButtonDown(int x, int y) { tracker_.state = HalfAt(x, y); }

void TXPUpDown::OnLButtonUp(int x, int y) {
  // A release can arrive from outside the control while the mouse is captured; neither half is hot
  // then.
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) {
    tracker_.state = 0;
    return;
  }
  const int half = HalfAt(x, y);
  tracker_.state = half ? half + 2 : 0;
}

void TXPUpDown::OnMouseMoveMsg(WPARAM keys, int x, int y) {
  const int half = HalfAt(x, y);
  // Over the second half this is 2 with the left button held and 4 without it.
  tracker_.Move(Handle(), half == 0 ? 0 : ((keys & MK_LBUTTON) ? half : half + 2));
}

void TXPUpDown::OnMouseLeaveMsg() { tracker_.Leave(Handle()); }

void TXPUpDown::OnPaint(HDC dc) {
  if (Orientation() != udVertical) return;
  using flatlook::Line;
  const int w = Width(), h = Height(), half = (h + 1) >> 1;
  flatlook::FillSolid(dc, RECT{0, 0, w, h}, flatlook::kSpinNormal);
  // Top, right and bottom edges; the left side stays open. Line leaves out its end point, so the
  // bottom one runs to -1 to include column 0.
  const POINT edge[4] = {{0, 0}, {w - 1, 0}, {w - 1, h - 1}, {-1, h - 1}};
  for (int i = 0; i < 3; ++i) Line(dc, edge[i].x, edge[i].y, edge[i + 1].x, edge[i + 1].y, flatlook::kFrame);
  const int state = tracker_.state;
  if (state >= 1 && state <= 4) {
    const bool pressed = state <= 2;
    const bool upper = state == 1 || state == 3;
    HPEN pen = CreatePen(PS_SOLID, 1, pressed ? 0xD99285 : 0xE4B198);
    HBRUSH brush = CreateSolidBrush(pressed ? flatlook::kSpinPressed : flatlook::kSpinHot);
    HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, brush);
    // Rectangle leaves out its right and bottom edges, so w - 1 and h - 1 spare the frame. With a
    // height of 21, half is 11 and both fills include row 10.
    if (upper)
      Rectangle(dc, 0, 1, w - 1, half);
    else
      Rectangle(dc, 0, h - half, w - 1, h - 1);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
  }
  // With a height of 20, y is 5 and z is 15: the up arrow takes rows 4 to 7 and the down arrow
  // rows 15 back to 12.
  const int x = (w - 1) >> 1, y = h >> 2, z = h - y;
  const COLORREF a = flatlook::kArrow;
  // Up: a point, then rows of 3, 5 and the 7-wide hollow row; down the same mirrored.
  for (int dir = 0; dir < 2; ++dir) {
    const int tip = dir == 0 ? y - 1 : z, step = dir == 0 ? 1 : -1;
    SetPixelV(dc, x, tip, a);
    Line(dc, x - 1, tip + step, x + 2, tip + step, a);
    Line(dc, x - 2, tip + 2 * step, x + 3, tip + 2 * step, a);
    Line(dc, x - 3, tip + 3 * step, x, tip + 3 * step, a);
    Line(dc, x + 1, tip + 3 * step, x + 4, tip + 3 * step, a);
  }
}

// For a field at 10, 50 wide, and an up-down 16 wide, the up-down is placed at 60 and the field
// widened to 66, so both end at 76 before they are tied.
void TieUpDownToField(TUpDown *upDown, TWinControl *field) {
  upDown->SetThousands(false);
  upDown->SetBounds(field->Left() + field->Width(), field->Top(), upDown->Width(), field->Height());
  // The up-down moves into the field's right end when it is tied: the field takes its room
  // first, so that both keep the places they were given.
  field->SetWidth(field->Width() + upDown->Width());
  upDown->SetAssociate(field);
}

namespace Xpupdown {
void Register() { flatlook::RegisterOnPalette(ClassOf<TXPUpDown>()); }
}  // namespace Xpupdown
