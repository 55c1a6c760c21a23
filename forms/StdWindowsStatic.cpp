// "STATIC": text (left, centred, right; "&" underlines the next character unless
// SS_NOPREFIX), rectangles and frames, etched lines. Colours come from the parent through
// WM_CTLCOLORSTATIC. It lets the mouse through to its parent unless SS_NOTIFY is set.
#include "forms/StdWindowsInternal.h"

namespace forms::stdwin {

namespace {

// Paints a label, rectangle, frame, line or owner-drawn area according to the type held in the
// window style. StaticProc hands painting to Paint, which finishes the simple kinds itself and
// passes text to DrawCaption with flags from TextFormat. Style, text and enabled state are read
// afresh at each paint, so the font is the only thing stored.
struct StaticState {
  HFONT font = nullptr;
  void Attach(HWND) {}
};

UINT TextFormat(DWORD style) {
  UINT f = 0;
  // The type is a number within the mask, not a set of flags, so it must be compared whole.
  switch (style & SS_TYPEMASK) {
    case SS_CENTER: f = DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: f = DT_RIGHT | DT_WORDBREAK; break;
    case SS_SIMPLE: f = DT_LEFT | DT_SINGLELINE; break;
    case SS_LEFTNOWORDWRAP: f = DT_LEFT | DT_EXPANDTABS; break;
    default: f = DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS; break;
  }
  if (style & SS_NOPREFIX) f |= DT_NOPREFIX;
  // DT_VCENTER works only on a single line, so word breaking has to go: SS_CENTER with
  // SS_CENTERIMAGE ends as DT_CENTER, DT_SINGLELINE and DT_VCENTER.
  if (style & SS_CENTERIMAGE) f = (f & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
  if (style & SS_ENDELLIPSIS) f |= DT_END_ELLIPSIS;
  return f;
}

void Paint(HWND hwnd, StaticState *s, WPARAM wParam) {
  PaintScope paint(hwnd, wParam);
  HDC dc = paint.dc();
  if (!dc) return;
  const RECT &client = paint.client();
  const DWORD style = Style(hwnd);
  const UINT type = style & SS_TYPEMASK;
  SelectObject(dc, FontOr(s->font));
  // The brush serves only the icon, bitmap and text kinds and may be null; frames and etched lines
  // leave the rest of the client area unpainted.
  HBRUSH back = ControlColors(hwnd, dc, WM_CTLCOLORSTATIC);
  switch (type) {
    case SS_BLACKRECT: FillSys(dc, client, COLOR_3DDKSHADOW); return;
    case SS_GRAYRECT: FillSys(dc, client, COLOR_3DSHADOW); return;
    case SS_WHITERECT: FillSys(dc, client, COLOR_3DHILIGHT); return;
    case SS_BLACKFRAME: FrameRect(dc, &client, GetSysColorBrush(COLOR_3DDKSHADOW)); return;
    case SS_GRAYFRAME: FrameRect(dc, &client, GetSysColorBrush(COLOR_3DSHADOW)); return;
    case SS_WHITEFRAME: FrameRect(dc, &client, GetSysColorBrush(COLOR_3DHILIGHT)); return;
    case SS_ETCHEDHORZ: {
      // An etched edge is two pixels thick, so the line takes the top two rows however tall the
      // control is.
      RECT r{client.left, client.top, client.right, client.top + 2};
      DrawEdge(dc, &r, EDGE_ETCHED, BF_TOP);
      return;
    }
    case SS_ETCHEDVERT: {
      RECT r{client.left, client.top, client.left + 2, client.bottom};
      DrawEdge(dc, &r, EDGE_ETCHED, BF_LEFT);
      return;
    }
    case SS_ETCHEDFRAME: {
      RECT r = client;
      DrawEdge(dc, &r, EDGE_ETCHED, BF_RECT);
      return;
    }
    case SS_OWNERDRAW: {
      DRAWITEMSTRUCT dis{};
      dis.CtlType = ODT_STATIC;
      dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
      dis.itemAction = ODA_DRAWENTIRE;
      if (!IsWindowEnabled(hwnd)) dis.itemState |= ODS_DISABLED;
      dis.hwndItem = hwnd;
      dis.hDC = dc;
      dis.rcItem = client;
      // SendMessage returns only after the parent has drawn, so the local struct and the DC stay
      // valid throughout; nothing is filled beforehand.
      if (HWND parent = GetParent(hwnd)) SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
      return;
    }
    case SS_ICON:
    case SS_BITMAP:
      if (back) FillRect(dc, &client, back);
      return;
    default:
      break;
  }
  if (back) FillRect(dc, &client, back);
  RECT text = client;
  // BF_ADJUST shrinks the text area by the one-pixel edge: 0,0,100,20 becomes 1,1,99,19.
  if (style & SS_SUNKEN) DrawEdge(dc, &text, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  DrawCaption(dc, WindowTextOf(hwnd), text, TextFormat(style), IsWindowEnabled(hwnd) != FALSE);
}

}  // namespace

LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  StaticState *s = StateFor<StaticState>(hwnd, msg);
  if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_NCHITTEST:
      // The system then offers the mouse to the window beneath, so the button cases below test
      // SS_NOTIFY again only for messages sent directly.
      if (!(Style(hwnd) & SS_NOTIFY)) return HTTRANSPARENT;
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_PAINT:
    case WM_PRINTCLIENT:
      Paint(hwnd, s, wParam);
      return 0;
    case WM_GETDLGCODE:
      return kDlgcStatic;
    case WM_LBUTTONDOWN:
      if (Style(hwnd) & SS_NOTIFY) NotifyParent(hwnd, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (Style(hwnd) & SS_NOTIFY) NotifyParent(hwnd, STN_DBLCLK);
      return 0;
    default:
      // The font is not written anywhere in this control's own code; the shared handler gets its
      // address instead.
      return DefaultMessage(hwnd, &s->font, msg, wParam, lParam);
  }
}

}  // namespace forms::stdwin
