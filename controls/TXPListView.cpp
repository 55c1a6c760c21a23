// TXPListView.
#include "controls/TXPListView.h"

#include <cstring>

#include "platform/ListControls.h"

// Lets the base list view handle each message first, then adds the extended styles, the flat frame
// and the double-click event. The header half is static: UseFlatHeader puts FlatHeaderProc in
// place of the header's window procedure, and that sends painting and erasing to the two painters
// and the rest to the saved procedure.
void TXPListView::WndProc(TMessage &m) {
  TAliveGuard alive(this);
  TListView::WndProc(m);
  if (!alive.Alive() || !HandleAllocated()) return;
  switch (m.Msg) {
    case WM_NCPAINT:
      if (!extendedStyleSet_) {
        // The present bits are read and ORed in because a mask of 0 makes the set message replace
        // the whole extended style.
        const LRESULT style = SendMessage(Handle(), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0);
        SendMessage(Handle(), LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                    style | LVS_EX_FLATSB | LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP);
        extendedStyleSet_ = true;
      }
      flatlook::PaintFlatFrame(Handle());
      break;
    case WM_LBUTTONDBLCLK:
      if (OnLButtonDblClk) {
        Fire(OnLButtonDblClk, static_cast<int>(m.LParamLo()), static_cast<int>(m.LParamHi()));
        m.Result = 0;
      }
      break;
    default:
      break;
  }
}

void TXPListView::OnHeaderEraseBkgnd(HWND header, HDC dc) {
  RECT r;
  GetClientRect(header, &r);
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  flatlook::Line(dc, 0, r.bottom - 1, r.right, r.bottom - 1, flatlook::kFrame);
}

void TXPListView::OnHeaderPaint(HWND header, HDC dc) {
  const int n = static_cast<int>(SendMessage(header, HDM_GETITEMCOUNT, 0, 0));
  if (n <= 0) return;
  HPEN pen = CreatePen(PS_SOLID, 1, flatlook::kFrame);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HFONT font = reinterpret_cast<HFONT>(SendMessage(header, WM_GETFONT, 0, 0));
  // WM_GETFONT answers null for the system font; the DC then keeps its own font and there is
  // nothing to put back.
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColour = SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  for (int i = 0; i < n; ++i) {
    char text[260] = {};
    HDITEM item{};
    item.mask = HDI_TEXT | HDI_FORMAT | HDI_ORDER;
    item.pszText = text;
    // One less than the buffer, which is zeroed, so the text ends in a null even at full length.
    item.cchTextMax = 259;
    SendMessage(header, HDM_GETITEM, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    RECT r{};
    SendMessage(header, HDM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
    UINT format = DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
    if (item.fmt == HDF_CENTER)
      format |= DT_CENTER;
    else if (item.fmt == HDF_RIGHT)
      format |= DT_RIGHT;
    RECT tr{r.left + 6, r.top, r.right - 6, r.bottom};
    DrawText(dc, text, static_cast<int>(strnlen(text, sizeof(text))), &tr, format);
    MoveToEx(dc, r.right, r.top - 1, nullptr);
    LineTo(dc, r.right, r.bottom);
  }
  SetTextColor(dc, oldColour);
  SetBkMode(dc, oldMode);
  if (oldFont) SelectObject(dc, oldFont);
  // The old pen goes back first, since a pen still selected into a DC must not be deleted.
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

namespace Xplistview {
void Register() { flatlook::RegisterOnPalette(ClassOf<TXPListView>()); }
}  // namespace Xplistview

namespace {
// One slot serves every header, which holds as long as all of them start out with the same window
// procedure.
WNDPROC g_stockHeaderProc = nullptr;
}  // namespace

WNDPROC TXPListView::StockHeaderProc() { return g_stockHeaderProc; }

LRESULT CALLBACK TXPListView::FlatHeaderProc(HWND header, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    // BeginPaint marks the area as painted, without which WM_PAINT would keep coming, and sends
    // WM_ERASEBKGND when an erase is due, so the white ground is laid before the captions.
    HDC dc = BeginPaint(header, &ps);
    OnHeaderPaint(header, dc);
    EndPaint(header, &ps);
    return 0;
  }
  if (message == WM_ERASEBKGND) {
    OnHeaderEraseBkgnd(header, reinterpret_cast<HDC>(wParam));
    return 1;
  }
  return CallWindowProc(g_stockHeaderProc, header, message, wParam, lParam);
}

HWND TXPListView::UseFlatHeader(TXPListView *list) {
  HWND header = reinterpret_cast<HWND>(SendMessage(list->Handle(), LVM_GETHEADER, 0, 0));
  if (header == nullptr) return nullptr;
  auto old = reinterpret_cast<WNDPROC>(GetWindowLongPtr(header, GWLP_WNDPROC));
  // A second call must stop here: saving FlatHeaderProc as the stock procedure would make it call
  // itself without end.
  if (old == FlatHeaderProc) return header;
  // Saved before the swap, because FlatHeaderProc needs it from its first message on.
  g_stockHeaderProc = old;
  SetWindowLongPtr(header, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FlatHeaderProc));
  return header;
}
