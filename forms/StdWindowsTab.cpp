// "SysTabControl32": a row (or rows, TCS_MULTILINE) of tabs over a framed page area.
//
// Items (TCITEM: GBK text, image number, application value, state) are inserted, read,
// changed and deleted with the TCM_ messages (a text read into a short buffer is cut at a
// character boundary); TCM_GETITEMRECT gives a tab's rectangle (the tab as
// drawn when it is not the selected one, which stands 2 pixels wider on each side and 2
// higher), TCM_ADJUSTRECT turns the client area into the page area and back. A press on a
// tab other than the selected one asks the parent first with TCN_SELCHANGING (WM_NOTIFY; a
// non-zero answer keeps the old tab) and tells it afterwards with TCN_SELCHANGE; the arrow
// keys move the same way after TCN_KEYDOWN. TCM_SETCURSEL changes the tab (-1: none) without
// asking or telling. The first tab inserted into an empty control becomes the selected one; when
// the selected tab is deleted its neighbour is selected.
//
// A single row that does not fit scrolls: two small arrow buttons at the right move the
// first tab shown. In several rows the row of the selected tab is the one next to the page
// (as the classic control does), and the rows are stretched to the full width unless
// TCS_RAGGEDRIGHT. The control takes the focus when pressed unless TCS_FOCUSNEVER; the
// background comes from the parent (WM_CTLCOLORSTATIC), the font from WM_SETFONT.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "forms/StdWindowsInternal.h"
#include "platform/Gbk.h"
#include "platform/ScrollBar.h"

namespace forms::stdwin {

namespace {

constexpr int kMargin = 2;       // between the client edge and the first tab, and above the tabs
constexpr int kArrowWidth = 16;  // each scroll button of a single row

struct TabItem {
  std::string text;
  int image = -1;
  LPARAM param = 0;
  DWORD state = 0;
  RECT rect{0, 0, 0, 0};
  int row = 0;
};

struct TabState {
  HWND hwnd = nullptr;
  HFONT font = nullptr;
  std::vector<TabItem> items;
  int cur = -1;
  int focus = -1;
  int first = 0;  // the first tab shown of a single scrolling row
  SIZE fixedSize{0, 0};
  int padX = 6;
  int padY = 3;
  int minWidth = -1;
  int rows = 1;
  int tabHeight = 0;
  bool scrolls = false;  // a single row that does not fit: the arrow buttons are shown
  bool layoutValid = false;
  int pressedArrow = 0;  // -1 left, 1 right, 0 none

  void Attach(HWND h) { hwnd = h; }
};

int Count(const TabState *s) { return static_cast<int>(s->items.size()); }
bool Valid(const TabState *s, int i) { return i >= 0 && i < Count(s); }

int TextWidth(HDC dc, const std::string &text) {
  SIZE sz{0, 0};
  GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &sz);
  return sz.cx;
}

void Layout(TabState *s) {
  if (s->layoutValid) return;
  s->layoutValid = true;
  RECT client;
  GetClientRect(s->hwnd, &client);
  const DWORD style = Style(s->hwnd);
  HDC dc = GetDC(s->hwnd);
  HGDIOBJ old = SelectObject(dc, FontOr(s->font));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  s->tabHeight = s->fixedSize.cy > 0 ? s->fixedSize.cy : static_cast<int>(tm.tmHeight) + 2 * s->padY + 1;
  std::vector<int> widths;
  for (const TabItem &it : s->items) {
    int w = (style & TCS_FIXEDWIDTH) && s->fixedSize.cx > 0 ? s->fixedSize.cx : TextWidth(dc, it.text) + 2 * s->padX;
    if (s->minWidth > 0) w = std::max(w, s->minWidth);
    widths.push_back(std::max(w, 2 * s->padX));
  }
  SelectObject(dc, old);
  ReleaseDC(s->hwnd, dc);

  const int n = Count(s);
  const int right = client.right - kMargin;
  s->rows = 1;
  s->scrolls = false;
  if (!(style & TCS_MULTILINE)) {
    int total = 0;
    for (int w : widths) total += w;
    s->scrolls = n > 0 && kMargin + total > right;
    if (!s->scrolls) s->first = 0;
    s->first = std::clamp(s->first, 0, std::max(0, n - 1));
    int x = kMargin;
    for (int i = 0; i < s->first; ++i) x -= widths[static_cast<size_t>(i)];
    for (int i = 0; i < n; ++i) {
      TabItem &it = s->items[static_cast<size_t>(i)];
      it.row = 0;
      it.rect = RECT{x, kMargin, x + widths[static_cast<size_t>(i)], kMargin + s->tabHeight};
      x += widths[static_cast<size_t>(i)];
    }
    return;
  }
  // Several rows: fill each row from the left, then put the selected tab's row last (next to
  // the page) and stretch the rows to the full width.
  std::vector<std::vector<int>> rows(1);
  int x = kMargin;
  for (int i = 0; i < n; ++i) {
    const int w = widths[static_cast<size_t>(i)];
    if (x + w > right && !rows.back().empty()) {
      rows.emplace_back();
      x = kMargin;
    }
    rows.back().push_back(i);
    x += w;
  }
  s->rows = static_cast<int>(rows.size());
  int selRow = 0;
  for (int r = 0; r < s->rows; ++r)
    for (int i : rows[static_cast<size_t>(r)])
      if (i == s->cur) selRow = r;
  for (int r = 0; r < s->rows; ++r) {
    // Rows keep their order, rotated so that the selected one comes last.
    const int shown = (r - selRow - 1 + 2 * s->rows) % s->rows;
    const auto &row = rows[static_cast<size_t>(r)];
    int used = 0;
    for (int i : row) used += widths[static_cast<size_t>(i)];
    const int extra = s->rows > 1 && !(style & TCS_RAGGEDRIGHT) ? std::max(0, right - kMargin - used) : 0;
    int px = kMargin;
    for (size_t k = 0; k < row.size(); ++k) {
      const int i = row[k];
      int w = widths[static_cast<size_t>(i)];
      if (extra) w += extra / static_cast<int>(row.size()) + (static_cast<int>(k) < extra % static_cast<int>(row.size()) ? 1 : 0);
      TabItem &it = s->items[static_cast<size_t>(i)];
      it.row = shown;
      const int top = kMargin + shown * s->tabHeight;
      it.rect = RECT{px, top, px + w, top + s->tabHeight};
      px += w;
    }
  }
}

void Invalidate(TabState *s) {
  s->layoutValid = false;
  InvalidateRect(s->hwnd, nullptr, TRUE);
}

int TabsBottom(TabState *s) {
  Layout(s);
  return Count(s) > 0 ? kMargin + s->rows * s->tabHeight : kMargin;
}

RECT LeftArrowRect(TabState *s) {
  RECT c;
  GetClientRect(s->hwnd, &c);
  const int h = s->tabHeight - 2;
  return RECT{c.right - 2 * kArrowWidth, kMargin, c.right - kArrowWidth, kMargin + h};
}

RECT RightArrowRect(TabState *s) {
  RECT c;
  GetClientRect(s->hwnd, &c);
  const int h = s->tabHeight - 2;
  return RECT{c.right - kArrowWidth, kMargin, c.right, kMargin + h};
}

// The last tab wholly left of the arrow buttons is not the last tab: the row can move on.
bool CanScrollRight(TabState *s) {
  if (!s->scrolls || s->items.empty()) return false;
  return s->items.back().rect.right > LeftArrowRect(s).left;
}

int HitTest(TabState *s, POINT p) {
  Layout(s);
  if (s->scrolls && p.x >= LeftArrowRect(s).left && p.y < kMargin + s->tabHeight) return -1;
  for (int i = 0; i < Count(s); ++i)
    if (PtInRect(&s->items[static_cast<size_t>(i)].rect, p)) return i;
  return -1;
}

NMHDR Header(HWND hwnd, UINT code) {
  NMHDR nm{};
  nm.hwndFrom = hwnd;
  nm.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
  nm.code = code;
  return nm;
}

LRESULT Notify(HWND hwnd, UINT code) {
  HWND parent = GetParent(hwnd);
  if (!parent) return 0;
  NMHDR nm = Header(hwnd, code);
  return SendMessage(parent, WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm));
}

// Brings a tab of a scrolling row into view.
void ShowTab(TabState *s, int i) {
  Layout(s);
  if (!s->scrolls || !Valid(s, i)) return;
  const int limit = LeftArrowRect(s).left;
  if (i < s->first) {
    s->first = i;
  } else {
    while (s->first < i && s->items[static_cast<size_t>(i)].rect.right > limit) {
      ++s->first;
      s->layoutValid = false;
      Layout(s);
    }
  }
  s->layoutValid = false;
}

// The user chooses tab i: asked, changed, told. False when the parent refused.
bool UserSelect(TabState *s, int i) {
  if (!Valid(s, i) || i == s->cur) return false;
  HWND hwnd = s->hwnd;
  if (Notify(hwnd, TCN_SELCHANGING) != 0) return false;
  s = StateOf<TabState>(hwnd);
  if (!s || !Valid(s, i)) return false;
  s->cur = i;
  s->focus = i;
  ShowTab(s, i);
  Invalidate(s);
  UpdateWindow(hwnd);
  Notify(hwnd, TCN_SELCHANGE);
  return true;
}

// ---- Painting ----

void DrawTab(HDC dc, TabState *s, int i, bool selected, bool focused, bool enabled) {
  const TabItem &it = s->items[static_cast<size_t>(i)];
  RECT r = it.rect;
  if (selected) {
    r.left -= 2;
    r.right += 2;
    r.top -= 2;
    r.bottom += 1;
  }
  RECT face{r.left + 1, r.top + 1, r.right - 1, r.bottom};
  FillSys(dc, face, COLOR_3DFACE);
  // Left and top in the light colours, the right side in the shadows; the top corners
  // cut by one pixel.
  HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DHILIGHT));
  HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DSHADOW));
  HPEN dark = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DDKSHADOW));
  HGDIOBJ old = SelectObject(dc, light);
  MoveToEx(dc, r.left, r.bottom - 1, nullptr);
  LineTo(dc, r.left, r.top + 2);
  LineTo(dc, r.left + 2, r.top);
  LineTo(dc, r.right - 2, r.top);
  SelectObject(dc, dark);
  MoveToEx(dc, r.right - 2, r.top + 1, nullptr);
  LineTo(dc, r.right - 1, r.top + 2);
  LineTo(dc, r.right - 1, r.bottom);
  SelectObject(dc, shadow);
  MoveToEx(dc, r.right - 2, r.top + 2, nullptr);
  LineTo(dc, r.right - 2, r.bottom);
  SelectObject(dc, old);
  DeleteObject(light);
  DeleteObject(shadow);
  DeleteObject(dark);
  RECT text{r.left + 2, r.top + 1, r.right - 2, r.bottom};
  if (selected) OffsetRect(&text, 0, -1);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  DrawCaption(dc, it.text, text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, enabled);
  if (selected && focused) {
    SIZE sz{0, 0};
    GetTextExtentPoint32(dc, it.text.c_str(), static_cast<int>(it.text.size()), &sz);
    RECT f{r.left + 3, r.top + 3, r.right - 3, r.bottom - 2};
    DrawFocusRect(dc, &f);
  }
}

void Paint(HWND hwnd, TabState *s, WPARAM wParam) {
  PaintScope paint(hwnd, wParam);
  HDC dc = paint.dc();
  if (!dc) return;
  Layout(s);
  const RECT &client = paint.client();
  HBRUSH back = ControlColors(hwnd, dc, WM_CTLCOLORSTATIC);
  FillRect(dc, &client, back ? back : GetSysColorBrush(COLOR_3DFACE));
  SelectObject(dc, FontOr(s->font));
  const bool enabled = IsWindowEnabled(hwnd) != FALSE;
  const bool focused = GetFocus() == hwnd;
  RECT frame{client.left, TabsBottom(s), client.right, client.bottom};
  DrawEdge(dc, &frame, EDGE_RAISED, BF_RECT | BF_SOFT | BF_MIDDLE);
  RECT tabsClip{client.left, client.top, s->scrolls ? LeftArrowRect(s).left : client.right, client.bottom};
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, tabsClip.left, tabsClip.top, tabsClip.right, tabsClip.bottom);
  for (int i = 0; i < Count(s); ++i)
    if (i != s->cur && s->items[static_cast<size_t>(i)].rect.right > client.left) DrawTab(dc, s, i, false, false, enabled);
  if (Valid(s, s->cur)) DrawTab(dc, s, s->cur, true, focused, enabled);
  RestoreDC(dc, saved);
  if (s->scrolls) {
    FillSys(dc, RECT{LeftArrowRect(s).left, 0, client.right, kMargin}, COLOR_3DFACE);
    platform::DrawScrollArrow(dc, LeftArrowRect(s), false, false, s->first > 0, s->pressedArrow < 0);
    platform::DrawScrollArrow(dc, RightArrowRect(s), false, true, CanScrollRight(s), s->pressedArrow > 0);
  }
}

// ---- Items ----

bool ReadItem(const TCITEM *in, TabItem *it) {
  if (!in) return false;
  if (in->mask & TCIF_TEXT) it->text = in->pszText ? in->pszText : "";
  if (in->mask & TCIF_IMAGE) it->image = in->iImage;
  if (in->mask & TCIF_PARAM) it->param = in->lParam;
  if (in->mask & TCIF_STATE) it->state = (it->state & ~in->dwStateMask) | (in->dwState & in->dwStateMask);
  return true;
}

bool WriteItem(const TabItem &it, TCITEM *out) {
  if (!out) return false;
  if ((out->mask & TCIF_TEXT) && out->pszText && out->cchTextMax > 0) {
    const size_t n = platform::GbkSafeLength(it.text, static_cast<size_t>(out->cchTextMax - 1));
    std::memcpy(out->pszText, it.text.data(), n);
    out->pszText[n] = '\0';
  }
  if (out->mask & TCIF_IMAGE) out->iImage = it.image;
  if (out->mask & TCIF_PARAM) out->lParam = it.param;
  if (out->mask & TCIF_STATE) out->dwState = it.state & out->dwStateMask;
  return true;
}

LRESULT InsertItem(TabState *s, int index, const TCITEM *item) {
  TabItem it;
  if (!ReadItem(item, &it)) return -1;
  index = std::clamp(index, 0, Count(s));
  s->items.insert(s->items.begin() + index, it);
  if (s->cur >= index) ++s->cur;
  if (s->focus >= index) ++s->focus;
  if (s->cur < 0) s->cur = s->focus = 0;
  Invalidate(s);
  return index;
}

BOOL DeleteItem(TabState *s, int index) {
  if (!Valid(s, index)) return FALSE;
  s->items.erase(s->items.begin() + index);
  if (s->cur > index || (s->cur == index && s->cur >= Count(s))) --s->cur;
  if (s->focus > index || (s->focus == index && s->focus >= Count(s))) --s->focus;
  if (s->first >= Count(s)) s->first = std::max(0, Count(s) - 1);
  Invalidate(s);
  return TRUE;
}

void AdjustRect(TabState *s, BOOL larger, RECT *r) {
  if (!r) return;
  const int top = TabsBottom(s) + 2;
  if (larger) {
    r->left -= 4;
    r->right += 4;
    r->top -= top;
    r->bottom += 4;
  } else {
    r->left += 4;
    r->right -= 4;
    r->top += top;
    r->bottom -= 4;
  }
}

LRESULT KeyDown(TabState *s, WPARAM key, LPARAM data) {
  HWND hwnd = s->hwnd;
  if (HWND parent = GetParent(hwnd)) {
    NMTCKEYDOWN nm{};
    nm.hdr = Header(hwnd, TCN_KEYDOWN);
    nm.wVKey = static_cast<WORD>(key);
    nm.flags = static_cast<UINT>(data);
    SendMessage(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
    s = StateOf<TabState>(hwnd);
    if (!s) return 0;
  }
  int to = s->cur;
  switch (key) {
    case VK_LEFT:
    case VK_UP: to = s->cur - 1; break;
    case VK_RIGHT:
    case VK_DOWN: to = s->cur + 1; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = Count(s) - 1; break;
    default: return 0;
  }
  if (Valid(s, to)) UserSelect(s, to);
  return 0;
}

void Press(TabState *s, POINT p) {
  HWND hwnd = s->hwnd;
  if (!(Style(hwnd) & TCS_FOCUSNEVER) && GetFocus() != hwnd) {
    SetFocus(hwnd);
    s = StateOf<TabState>(hwnd);
    if (!s) return;
  }
  Layout(s);
  if (s->scrolls && p.y < kMargin + s->tabHeight) {
    RECT l = LeftArrowRect(s), r = RightArrowRect(s);
    if (PtInRect(&l, p) && s->first > 0) {
      --s->first;
      s->pressedArrow = -1;
    } else if (PtInRect(&r, p) && CanScrollRight(s)) {
      ++s->first;
      s->pressedArrow = 1;
    }
    if (s->pressedArrow) {
      SetCapture(hwnd);
      Invalidate(s);
      return;
    }
  }
  const int i = HitTest(s, p);
  if (i >= 0) UserSelect(s, i);
}

}  // namespace

LRESULT CALLBACK TabControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TabState *s = StateFor<TabState>(hwnd, msg);
  if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_PAINT:
    case WM_PRINTCLIENT:
      Paint(hwnd, s, wParam);
      return 0;
    case WM_SIZE:
    case WM_STYLECHANGED:
      Invalidate(s);
      break;
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wParam);
      s->layoutValid = false;
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(FontOr(s->font));
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      if (Valid(s, s->cur)) InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      Press(s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_LBUTTONUP:
      if (s->pressedArrow) {
        s->pressedArrow = 0;
        if (GetCapture() == hwnd) ReleaseCapture();
        Invalidate(s);
      }
      return 0;
    case WM_CAPTURECHANGED:
      if (s->pressedArrow) {
        s->pressedArrow = 0;
        Invalidate(s);
      }
      return 0;
    case WM_KEYDOWN:
      return KeyDown(s, wParam, lParam);
    case TCM_GETITEMCOUNT:
      return Count(s);
    case TCM_INSERTITEM:
      return InsertItem(s, static_cast<int>(wParam), reinterpret_cast<const TCITEM *>(lParam));
    case TCM_SETITEM: {
      if (!Valid(s, static_cast<int>(wParam))) return FALSE;
      const BOOL ok = ReadItem(reinterpret_cast<const TCITEM *>(lParam), &s->items[wParam]);
      Invalidate(s);
      return ok;
    }
    case TCM_GETITEM:
      if (!Valid(s, static_cast<int>(wParam))) return FALSE;
      return WriteItem(s->items[wParam], reinterpret_cast<TCITEM *>(lParam));
    case TCM_DELETEITEM:
      return DeleteItem(s, static_cast<int>(wParam));
    case TCM_DELETEALLITEMS:
      s->items.clear();
      s->cur = s->focus = -1;
      s->first = 0;
      Invalidate(s);
      return TRUE;
    case TCM_GETITEMRECT: {
      auto *r = reinterpret_cast<RECT *>(lParam);
      if (!r || !Valid(s, static_cast<int>(wParam))) return FALSE;
      Layout(s);
      *r = s->items[wParam].rect;
      return TRUE;
    }
    case TCM_GETCURSEL:
      return s->cur;
    case TCM_SETCURSEL: {
      const int old = s->cur;
      const int i = static_cast<int>(wParam);
      if (i != -1 && !Valid(s, i)) return -1;
      s->cur = s->focus = i;
      ShowTab(s, i);
      Invalidate(s);
      return old;
    }
    case TCM_GETCURFOCUS:
      return s->focus;
    case TCM_SETCURFOCUS:
      if (Valid(s, static_cast<int>(wParam))) UserSelect(s, static_cast<int>(wParam));
      return 0;
    case TCM_HITTEST: {
      auto *info = reinterpret_cast<TCHITTESTINFO *>(lParam);
      if (!info) return -1;
      const int i = HitTest(s, info->pt);
      info->flags = i >= 0 ? TCHT_ONITEMLABEL : TCHT_NOWHERE;
      return i;
    }
    case TCM_ADJUSTRECT:
      AdjustRect(s, static_cast<BOOL>(wParam), reinterpret_cast<RECT *>(lParam));
      return 0;
    case TCM_SETITEMSIZE: {
      const SIZE old = s->fixedSize;
      s->fixedSize = SIZE{static_cast<LONG>(LOWORD(lParam)), static_cast<LONG>(HIWORD(lParam))};
      Invalidate(s);
      return MAKELONG(static_cast<WORD>(old.cx), static_cast<WORD>(old.cy));
    }
    case TCM_SETPADDING:
      s->padX = LOWORD(lParam);
      s->padY = HIWORD(lParam);
      Invalidate(s);
      return 0;
    case TCM_SETMINTABWIDTH: {
      const int old = s->minWidth;
      s->minWidth = static_cast<int>(lParam);
      Invalidate(s);
      return old;
    }
    case TCM_GETROWCOUNT:
      Layout(s);
      return s->rows;
    default:
      break;
  }
  return DefaultMessage(hwnd, nullptr, msg, wParam, lParam);
}

}  // namespace forms::stdwin
