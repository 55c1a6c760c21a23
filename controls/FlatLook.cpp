// The pack's shared look.
#include "controls/FlatLook.h"

#include "forms/TComponent.h"

namespace flatlook {

void FlatFrameParams(TCreateParams &p) {
  p.Style &= ~WS_BORDER;
  p.ExStyle &= ~(WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE);
  p.ExStyle |= WS_EX_STATICEDGE;
}

void PaintFlatFrame(HWND hwnd) {
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  RECT r;
  GetWindowRect(hwnd, &r);
  // GetWindowRect gives screen coordinates while a window DC starts at the window's own corner, so
  // the rectangle is moved to (0, 0) before framing.
  OffsetRect(&r, -r.left, -r.top);
  HBRUSH brush = CreateSolidBrush(kFrame);
  FrameRect(dc, &r, brush);
  DeleteObject(brush);
  ReleaseDC(hwnd, dc);
}

void TrackMouseLeave(HWND hwnd) {
  TRACKMOUSEEVENT t{};
  t.cbSize = sizeof(t);
  t.dwFlags = TME_LEAVE;
  t.hwndTrack = hwnd;
  t.dwHoverTime = HOVER_DEFAULT;
  _TrackMouseEvent(&t);
}

void RepaintNow(HWND hwnd) {
  InvalidateRect(hwnd, nullptr, FALSE);
  // UpdateWindow has WM_PAINT handled before it returns, so callers store their new flags first; a
  // flag set afterwards would miss this paint.
  UpdateWindow(hwnd);
}

void AnswerPaint(HWND hwnd, TMessage &m, const std::function<void(HDC)> &paint) {
  PAINTSTRUCT ps{};
  // A DC handed in wParam belongs to the sender, so neither BeginPaint nor EndPaint runs for it.
  HDC dc = m.WParam ? reinterpret_cast<HDC>(m.WParam) : BeginPaint(hwnd, &ps);
  if (dc) paint(dc);
  if (!m.WParam) EndPaint(hwnd, &ps);
  m.Result = 0;
}

bool AnswerSelfPaint(TWinControl *control, TMessage &m, const std::function<void(HDC)> &paint) {
  if (m.Msg == WM_PAINT) {
    // Without a window handle nothing is painted, yet the message still counts as answered and the
    // caller skips its inherited handling.
    if (control->HandleAllocated()) AnswerPaint(control->Handle(), m, paint);
    return true;
  }
  if (m.Msg == WM_ERASEBKGND) {
    m.Result = 1;
    return true;
  }
  return false;
}

bool FireDraw(const TDrawEvent &handler, TObject *sender, HDC dc, int width, int height) {
  if (!handler) return false;
  RECT r{0, 0, width, height};
  Fire(handler, sender, dc, &r);
  return true;
}

// ---- HotPress ----

void HotPress::MouseMove(HWND hwnd, WPARAM keys, int x, int y, int width, int height) {
  // The right and bottom bounds are exclusive, as in a client rectangle. Points outside can arrive
  // while the mouse is captured, during a drag off the control.
  const bool inside = x >= 0 && x < width && y >= 0 && y < height;
  const bool left = (keys & MK_LBUTTON) != 0;
  if (!hot) {
    hot = true;
    // Entering with the left button already down shows the pressed face straight away; this first
    // move does not look at inside.
    pressed = left;
    TrackMouseLeave(hwnd);
    RepaintNow(hwnd);
  } else if (pressed) {
    if (inside) return;
    // Dragging out releases the face but leaves hot set, so coming back with the button still down
    // reaches the last branch and presses again.
    pressed = false;
    RepaintNow(hwnd);
  } else if (left && inside) {
    pressed = true;
    RepaintNow(hwnd);
  }
}

void HotPress::MouseLeave(HWND hwnd) {
  if (!hot) return;
  // A leave request is used up once WM_MOUSELEAVE arrives. Clearing hot makes the next move ask
  // for a new one.
  hot = false;
  pressed = false;
  RepaintNow(hwnd);
}

void HotPress::LButtonDown(HWND hwnd) {
  pressed = true;
  RepaintNow(hwnd);
}

void HotPress::LButtonUp(HWND hwnd) {
  pressed = false;
  RepaintNow(hwnd);
}

void HotState::Move(HWND hwnd, int newState) {
  if (!hot) {
    hot = true;
    TrackMouseLeave(hwnd);
  }
  // Moves within one state stop here, which avoids a repaint on every mouse message. A first move
  // with state 0 therefore sets hot without repainting.
  if (newState == state) return;
  state = newState;
  RepaintNow(hwnd);
}

void HotState::Leave(HWND hwnd) {
  if (!hot) return;
  hot = false;
  state = 0;
  RepaintNow(hwnd);
}

// ---- Background and captions ----

HBRUSH ParentButtonBrush(HWND hwnd, HDC dc) {
  HWND parent = GetParent(hwnd);
  // The brush stays the property of the parent or the system, so callers fill with it but must not
  // delete it.
  HBRUSH b = parent ? reinterpret_cast<HBRUSH>(SendMessage(parent, WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc),
                                                          reinterpret_cast<LPARAM>(hwnd)))
                    : nullptr;
  return b ? b : GetSysColorBrush(COLOR_BTNFACE);
}

void FillParentBackground(HWND hwnd, HDC dc, int width, int height) {
  const RECT r{0, 0, width, height};
  FillRect(dc, &r, ParentButtonBrush(hwnd, dc));
}

HFONT MakeFont(TFont *f) {
  return CreateFont(f->Height(), 0, 0, 0, (f->Style() & fsBold) ? FW_BOLD : FW_NORMAL, (f->Style() & fsItalic) != 0,
                    (f->Style() & fsUnderline) != 0, (f->Style() & fsStrikeOut) != 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, f->Name().c_str());
}

COLORREF CaptionColor(TControl *control) {
  return control->Enabled() ? ColorToRGB(control->Font()->Color()) : kDisabledText;
}

CaptionScope::CaptionScope(TWinControl *control, HDC dc) : dc_(dc) {
  HFONT font = reinterpret_cast<HFONT>(SendMessage(control->Handle(), WM_GETFONT, 0, 0));
  // A null oldFont_ records that no font was selected, and the destructor then leaves the DC's
  // font alone.
  oldFont_ = font ? SelectObject(dc, font) : nullptr;
  oldMode_ = SetBkMode(dc, TRANSPARENT);
  oldColor_ = SetTextColor(dc, CaptionColor(control));
}

// The scope must end while dc is still valid, because the old values are written back here.
CaptionScope::~CaptionScope() {
  SetTextColor(dc_, oldColor_);
  SetBkMode(dc_, oldMode_);
  if (oldFont_) SelectObject(dc_, oldFont_);
}

// ---- Drawing ----

void Line(HDC dc, int x1, int y1, int x2, int y2, COLORREF color) {
  // The stock DC_PEN takes its colour from the DC, so no pen has to be created or deleted for a
  // line; the earlier colour and pen are put back.
  HGDIOBJ old = SelectObject(dc, GetStockObject(DC_PEN));
  const COLORREF oldColor = SetDCPenColor(dc, color);
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
  SetDCPenColor(dc, oldColor);
  SelectObject(dc, old);
}

void FillSolid(HDC dc, const RECT &r, COLORREF color) {
  const COLORREF old = SetDCBrushColor(dc, color);
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
  SetDCBrushColor(dc, old);
}

void FrameSolid(HDC dc, const RECT &r, COLORREF color) {
  const COLORREF old = SetDCBrushColor(dc, color);
  FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
  SetDCBrushColor(dc, old);
}

namespace {

// Both branches start at the smaller value, so swapping c and t gives the same result: 100 and 200
// at 1/3 give 133 either way. den must not be 0, and num must lie in 0..den to stay between the
// two.
int MixChannel(int c, int t, int num, int den) { return c <= t ? c + num * (t - c) / den : t + num * (c - t) / den; }

}  // namespace

COLORREF Mix(COLORREF c, COLORREF t, int num, int den) {
  return RGB(MixChannel(GetRValue(c), GetRValue(t), num, den), MixChannel(GetGValue(c), GetGValue(t), num, den),
             MixChannel(GetBValue(c), GetBValue(t), num, den));
}

void RegisterOnPalette(TComponentClass cls) { RegisterComponents(kPalettePage, {cls}); }

}  // namespace flatlook
