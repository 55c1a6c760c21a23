// "LISTBOX" and "ComboLBox": a list of GBK strings, each with a data value.
//
// Single selection, LBS_MULTIPLESEL (a click or Space toggles) or LBS_EXTENDEDSEL (Shift
// extends from the anchor, Ctrl toggles). Owner-drawn lists (LBS_OWNERDRAWFIXED) ask the
// parent for their item height with WM_MEASUREITEM and draw each visible item through
// WM_DRAWITEM (ODT_LISTBOX, ODS_SELECTED / ODS_FOCUS / ODS_DISABLED); without
// LBS_HASSTRINGS an owner-drawn list keeps only the data values. Only the rows in view are
// drawn. The vertical bar comes and goes with the rows (LBS_DISABLENOSCROLL keeps it); a
// horizontal extent (LB_SETHORIZONTALEXTENT) scrolls sideways. Keys: arrows, Page Up/Down,
// Home, End, and type-ahead; the wheel scrolls three rows a notch. The parent hears
// LBN_SELCHANGE and LBN_DBLCLK with LBS_NOTIFY, LBN_SETFOCUS and LBN_KILLFOCUS always.
//
// With LBS_MULTICOLUMN the items flow top to bottom, as many as fit the client height,
// then on into the next column (LB_SETCOLUMNWIDTH pixels wide; the client width until
// set). The list scrolls sideways a whole column at a time: the first item shown is always
// the top of a column, a horizontal bar comes when the columns do not all fit, and there is
// no vertical bar. Left and Right move a column across, Up and Down one item, Page Up/Down
// a view of columns; the wheel scrolls a column a notch.
//
// A "ComboLBox" is the drop-down list of a combo box: a popup that highlights the row under
// the pointer, tells its combo box which row was clicked (or that a press fell outside),
// and draws owner-drawn rows through the combo box's parent (ODT_COMBOBOX).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "forms/StdWindowsLists.h"
#include "forms/TListBox.h"
#include "platform/Gbk.h"

namespace forms::stdwin {

namespace {

struct LbItem {
  std::string text;
  ULONG_PTR data = 0;
  bool sel = false;
};

struct ListBoxState {
  HWND hwnd = nullptr;
  HFONT font = nullptr;
  std::vector<LbItem> items;
  int cur = -1;     // the selected row (single selection)
  int caret = -1;   // the row with the focus rectangle
  int anchor = -1;  // where a Shift extension starts
  int top = 0;
  int itemHeight = 0;  // 0: the font's
  int hExtent = 0;
  int xOffset = 0;
  int columnWidth = 0;  // with LBS_MULTICOLUMN; 0: the client width
  bool focus = false;
  bool tracking = false;
  bool redraw = true;
  bool barsDirty = false;  // items came or went since the bars were set
  HWND combo = nullptr;  // the combo box whose list this is
  bool ignoreUp = false;  // the press that dropped a combo list is let go outside it
  TypeAhead typeAhead;

  void Attach(HWND h) { hwnd = h; }
};

DWORD StyleOf(const ListBoxState *s) { return Style(s->hwnd); }
int Count(const ListBoxState *s) { return static_cast<int>(s->items.size()); }
bool OwnerDraw(const ListBoxState *s) { return (StyleOf(s) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
bool HasStrings(const ListBoxState *s) { return !OwnerDraw(s) || (StyleOf(s) & LBS_HASSTRINGS); }
bool MultiSel(const ListBoxState *s) { return !s->combo && (StyleOf(s) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)); }
bool Extended(const ListBoxState *s) { return !s->combo && (StyleOf(s) & LBS_EXTENDEDSEL); }
bool Valid(const ListBoxState *s, int i) { return i >= 0 && i < Count(s); }
bool Columns(const ListBoxState *s) { return !s->combo && (StyleOf(s) & LBS_MULTICOLUMN); }

int ItemHeight(ListBoxState *s) {
  if (s->itemHeight <= 0) s->itemHeight = FontLineHeight(s->hwnd, s->font) + (OwnerDraw(s) ? 4 : 1);
  return s->itemHeight;
}

RECT Client(const ListBoxState *s) { return ClientOf(s->hwnd); }

int PageRows(ListBoxState *s) { return std::max(1, static_cast<int>(Client(s).bottom) / ItemHeight(s)); }

// ---- Columns (LBS_MULTICOLUMN) ----
// The items of a column are the rows that fit the client height.

int ColumnWidth(const ListBoxState *s) {
  return std::max(1, s->columnWidth > 0 ? s->columnWidth : static_cast<int>(Client(s).right));
}
int ColumnCount(ListBoxState *s) { return (Count(s) + PageRows(s) - 1) / PageRows(s); }
// The columns that fit the client width whole (at least one).
int ColumnsShown(ListBoxState *s) { return std::max(1, static_cast<int>(Client(s).right) / ColumnWidth(s)); }
int ColumnOf(ListBoxState *s, int i) { return i / PageRows(s); }

// The highest first item: the last row page, or the top of the column that shows the last
// columns in view.
int MaxTop(ListBoxState *s) {
  if (Columns(s)) return std::max(0, ColumnCount(s) - ColumnsShown(s)) * PageRows(s);
  return std::max(0, Count(s) - PageRows(s));
}

int ClampTop(ListBoxState *s, int top) {
  top = std::clamp(top, 0, MaxTop(s));
  if (Columns(s)) top -= top % PageRows(s);
  return top;
}

RECT ItemRect(ListBoxState *s, int i) {
  const int h = ItemHeight(s);
  if (Columns(s)) {
    const int rows = PageRows(s), w = ColumnWidth(s);
    const int column = ColumnOf(s, i) - ColumnOf(s, s->top);
    const int y = (i % rows) * h;
    return RECT{column * w, y, column * w + w, y + h};
  }
  const RECT c = Client(s);
  const int y = (i - s->top) * h;
  return RECT{-s->xOffset, y, std::max(c.right, static_cast<LONG>(s->hExtent)) - s->xOffset, y + h};
}

// The item at a client point, -1 for none (below the last row of a column, or past the
// last item).
int ItemAt(ListBoxState *s, int x, int y) {
  if (y < 0) return -1;
  const int row = y / ItemHeight(s);
  if (Columns(s)) {
    if (x < 0 || row >= PageRows(s)) return -1;
    const int i = s->top + (x / ColumnWidth(s)) * PageRows(s) + row;
    return Valid(s, i) ? i : -1;
  }
  const int i = s->top + row;
  return Valid(s, i) ? i : -1;
}

bool IsSelected(const ListBoxState *s, int i) { return MultiSel(s) ? s->items[static_cast<size_t>(i)].sel : i == s->cur; }

// The horizontal bar of a list in columns counts columns; it comes when they do not all
// fit, and the vertical bar goes. Showing or hiding the bar changes the client height and
// so the rows of a column: the bar is set again until it stays.
void UpdateColumnBars(ListBoxState *s) {
  if (Style(s->hwnd) & WS_VSCROLL) ShowScrollBar(s->hwnd, SB_VERT, FALSE);
  for (int round = 0; round < 3; ++round) {
    const DWORD before = Style(s->hwnd) & WS_HSCROLL;
    s->top = ClampTop(s, s->top);
    SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, ColumnCount(s) - 1),
                  static_cast<UINT>(ColumnsShown(s)), ColumnOf(s, s->top), 0};
    SetScrollInfo(s->hwnd, SB_HORZ, &si, TRUE);
    if ((Style(s->hwnd) & WS_HSCROLL) == before) break;
  }
}

void UpdateBars(ListBoxState *s) {
  s->barsDirty = false;
  if (Columns(s)) {
    UpdateColumnBars(s);
    return;
  }
  const int page = PageRows(s);
  s->top = std::clamp(s->top, 0, std::max(0, Count(s) - page));
  SetRowBar(s->hwnd, Count(s), page, s->top, (StyleOf(s) & LBS_DISABLENOSCROLL) != 0);
  if (s->hExtent > 0 || (StyleOf(s) & WS_HSCROLL)) {
    const int width = Client(s).right;
    s->xOffset = std::clamp(s->xOffset, 0, std::max(0, s->hExtent - width));
    SetPixelBar(s->hwnd, SB_HORZ, s->hExtent, width, s->xOffset);
  }
}

void Invalidate(ListBoxState *s) {
  if (s->redraw) InvalidateRect(s->hwnd, nullptr, TRUE);
}

void InvalidateItem(ListBoxState *s, int i) {
  if (!s->redraw || !Valid(s, i)) return;
  const RECT r = ItemRect(s, i);
  InvalidateRect(s->hwnd, &r, TRUE);
}

// Items came or went: the bars follow with the next message that shows or scrolls the list.
void Changed(ListBoxState *s) {
  s->barsDirty = true;
  Invalidate(s);
}

bool ItemMessage(UINT msg) {
  switch (msg) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
    case LB_DELETESTRING:
    case LB_SETITEMDATA:
    case LB_GETITEMDATA:
    case LB_GETTEXT:
    case LB_GETTEXTLEN:
    case LB_GETCOUNT:
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
      return true;
    default:
      return false;
  }
}

// The window that hears the list's notices and draws its owner-drawn rows.
HWND NoticeTarget(const ListBoxState *s) { return s->combo ? s->combo : GetParent(s->hwnd); }

void Notify(ListBoxState *s, int code) {
  if (code == LBN_SELCHANGE || code == LBN_DBLCLK || code == LBN_SELCANCEL) {
    if (!(StyleOf(s) & LBS_NOTIFY) && !s->combo) return;
  }
  HWND target = NoticeTarget(s);
  if (!target) return;
  SendMessage(target, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(s->hwnd)), static_cast<WORD>(code)),
              reinterpret_cast<LPARAM>(s->hwnd));
}

void SetTop(ListBoxState *s, int top) {
  top = ClampTop(s, top);
  if (top == s->top) return;
  s->top = top;
  UpdateBars(s);
  Invalidate(s);
}

void ShowRow(ListBoxState *s, int i) {
  if (!Valid(s, i)) return;
  if (Columns(s)) {
    const int rows = PageRows(s);
    SetTop(s, TopToShow(ColumnOf(s, i), ColumnOf(s, s->top), ColumnsShown(s)) * rows);
    return;
  }
  SetTop(s, TopToShow(i, s->top, PageRows(s)));
}

void SetCaret(ListBoxState *s, int i) {
  if (i == s->caret) return;
  InvalidateItem(s, s->caret);
  s->caret = i;
  InvalidateItem(s, s->caret);
}

// Single selection: selects row i (-1: none).
void SelectOne(ListBoxState *s, int i) {
  if (!Valid(s, i)) i = -1;
  if (i != s->cur) {
    InvalidateItem(s, s->cur);
    s->cur = i;
    InvalidateItem(s, i);
  }
  SetCaret(s, i);
  s->anchor = i;
}

void SetSel(ListBoxState *s, int i, bool on) {
  if (!Valid(s, i)) return;
  LbItem &it = s->items[static_cast<size_t>(i)];
  if (it.sel == on) return;
  it.sel = on;
  InvalidateItem(s, i);
}

void SelectRange(ListBoxState *s, int from, int to, bool clearOthers) {
  const int a = std::min(from, to), b = std::max(from, to);
  for (int i = 0; i < Count(s); ++i) {
    if (i >= a && i <= b)
      SetSel(s, i, true);
    else if (clearOthers)
      SetSel(s, i, false);
  }
}

// A user's move to row i with the modifiers held: the selection follows the style's rules.
// True when the selection changed.
bool MoveTo(ListBoxState *s, int i, bool shift, bool ctrl, bool toggle) {
  if (!Valid(s, i)) return false;
  if (!MultiSel(s)) {
    const bool changed = i != s->cur;
    SelectOne(s, i);
    ShowRow(s, i);
    return changed;
  }
  std::vector<bool> before;
  for (const LbItem &it : s->items) before.push_back(it.sel);
  if (!Extended(s)) {
    if (toggle) SetSel(s, i, !s->items[static_cast<size_t>(i)].sel);
  } else if (shift) {
    if (!Valid(s, s->anchor)) s->anchor = i;
    SelectRange(s, s->anchor, i, !ctrl);
  } else if (ctrl) {
    if (toggle) SetSel(s, i, !s->items[static_cast<size_t>(i)].sel);
    s->anchor = i;
  } else {
    SelectRange(s, i, i, true);
    s->anchor = i;
  }
  SetCaret(s, i);
  ShowRow(s, i);
  for (int k = 0; k < Count(s); ++k)
    if (before[static_cast<size_t>(k)] != s->items[static_cast<size_t>(k)].sel) return true;
  return false;
}

// ---- Items ----

int InsertAt(ListBoxState *s, int index, const char *text, LPARAM lParam) {
  LbItem it;
  if (HasStrings(s)) {
    it.text = text ? text : "";
  } else {
    it.data = static_cast<ULONG_PTR>(lParam);
  }
  if (index < 0 || index > Count(s)) index = Count(s);
  s->items.insert(s->items.begin() + index, std::move(it));
  if (s->cur >= index) ++s->cur;
  if (s->caret >= index) ++s->caret;
  if (s->anchor >= index) ++s->anchor;
  Changed(s);
  return index;
}

int SortedPlace(const ListBoxState *s, const std::string &text) {
  auto it = std::upper_bound(s->items.begin(), s->items.end(), text, [](const std::string &t, const LbItem &item) {
    return platform::GbkCompareNoCase(t, item.text) < 0;
  });
  return static_cast<int>(it - s->items.begin());
}

int DeleteAt(ListBoxState *s, int index) {
  if (!Valid(s, index)) return LB_ERR;
  s->items.erase(s->items.begin() + index);
  ShiftForDeletion(s->cur, index);
  ShiftForDeletion(s->caret, index);
  ShiftForDeletion(s->anchor, index);
  Changed(s);
  return Count(s);
}

void Reset(ListBoxState *s) {
  s->items.clear();
  s->cur = s->caret = s->anchor = -1;
  s->top = 0;
  s->xOffset = 0;
  Changed(s);
}

int Find(const ListBoxState *s, int after, const char *text, bool exact) {
  const std::string t = text ? text : "";
  const int n = Count(s);
  if (n == 0) return LB_ERR;
  const int start = (after >= -1 && after < n) ? after + 1 : 0;
  for (int k = 0; k < n; ++k) {
    const int i = (start + k) % n;
    const std::string &x = s->items[static_cast<size_t>(i)].text;
    if (!HasStrings(s)) {
      if (s->items[static_cast<size_t>(i)].data == reinterpret_cast<ULONG_PTR>(text)) return i;
      continue;
    }
    if (exact ? platform::GbkCompareNoCase(x, t) == 0
              : (x.size() >= t.size() && platform::GbkCompareNoCase(std::string_view(x).substr(0, t.size()), t) == 0))
      return i;
  }
  return LB_ERR;
}

// ---- Painting ----

void DrawOwnerItem(ListBoxState *s, HDC dc, int i, const RECT &r, UINT action) {
  DRAWITEMSTRUCT dis{};
  UINT state = 0;
  if (Valid(s, i) && IsSelected(s, i)) state |= ODS_SELECTED;
  if (s->focus && i == s->caret) state |= ODS_FOCUS;
  if (!IsWindowEnabled(s->hwnd)) state |= ODS_DISABLED;
  HWND target = NoticeTarget(s);
  HWND owner = s->combo ? GetParent(s->combo) : target;
  dis.CtlType = s->combo ? ODT_COMBOBOX : ODT_LISTBOX;
  dis.CtlID = static_cast<UINT>(GetDlgCtrlID(s->combo ? s->combo : s->hwnd));
  dis.itemID = static_cast<UINT>(i);
  dis.itemAction = action;
  dis.itemState = state;
  dis.hwndItem = s->combo ? s->combo : s->hwnd;
  dis.hDC = dc;
  dis.rcItem = r;
  dis.itemData = Valid(s, i) ? s->items[static_cast<size_t>(i)].data : 0;
  if (!owner) return;
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
  SendMessage(owner, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
  RestoreDC(dc, saved);
}

void Paint(ListBoxState *s, WPARAM wParam) {
  PaintScope paint(s->hwnd, wParam);
  HDC dc = paint.dc();
  if (!dc) return;
  const RECT &client = paint.client();
  const bool enabled = IsWindowEnabled(s->hwnd) != FALSE;
  HBRUSH back = ControlColors(s->hwnd, dc, WM_CTLCOLORLISTBOX);
  const COLORREF text = GetTextColor(dc);
  SelectObject(dc, FontOr(s->font));
  RECT clip{};
  if (GetClipBox(dc, &clip) == 0) clip = client;
  const int h = ItemHeight(s);
  const bool columns = Columns(s);
  int first = s->top + std::max(0, static_cast<int>(clip.top)) / h;
  int last = std::min(Count(s) - 1, s->top + (static_cast<int>(clip.bottom) - 1) / h);
  if (columns) {
    // The background first, then every item of the columns in view, the one cut at the
    // right edge too.
    FillRect(dc, &client, back);
    first = s->top;
    last = std::min(Count(s) - 1, s->top + (ColumnsShown(s) + 1) * PageRows(s) - 1);
  }
  const bool owner = OwnerDraw(s);
  for (int i = first; i <= last; ++i) {
    const RECT r = ItemRect(s, i);
    RECT seen{};
    if (columns && !IntersectRect(&seen, &r, &clip)) continue;
    if (owner) {
      FillRect(dc, &r, back);
      DrawOwnerItem(s, dc, i, r, ODA_DRAWENTIRE);
      continue;
    }
    const bool sel = IsSelected(s, i);
    if (sel)
      FillSelection(dc, r, true);
    else
      FillRect(dc, &r, back);
    SetTextColor(dc, text);
    SetSelectionColors(dc, sel, true, enabled);
    DrawRowText(dc, r, s->items[static_cast<size_t>(i)].text, DT_LEFT, 2);
    if (s->focus && i == s->caret && !s->combo) DrawFocusRect(dc, &r);
  }
  // Below the last row.
  const int below = (std::max(last, first - 1) - s->top + 1) * h;
  if (!columns && below < client.bottom) {
    RECT rest{client.left, std::max(0, below), client.right, client.bottom};
    FillRect(dc, &rest, back);
  }
  if (Count(s) == 0 && s->focus && owner == false && !s->combo) {
    RECT r{0, 0, client.right, h};
    DrawFocusRect(dc, &r);
  }
}

// ---- Input ----

bool Shift() { return GetKeyState(VK_SHIFT) < 0; }
bool Ctrl() { return GetKeyState(VK_CONTROL) < 0; }

// A navigation key in a list in columns: Left and Right go a column across (Right from
// the last full row of the second-last column to the last item), Up and Down one item,
// Page Up/Down a view of columns. -1 when the key is not one.
int ColumnKeyTarget(ListBoxState *s, WPARAM key, int current) {
  const int n = Count(s);
  if (n <= 0) return -1;
  if (current < 0) return (key == VK_END) ? n - 1 : 0;
  const int rows = PageRows(s), page = ColumnsShown(s) * rows;
  int to;
  switch (key) {
    case VK_LEFT: to = current - rows; break;
    case VK_RIGHT: to = ColumnOf(s, current) + 1 < ColumnCount(s) ? std::min(n - 1, current + rows) : current; break;
    case VK_UP: to = current - 1; break;
    case VK_DOWN: to = current + 1; break;
    case VK_PRIOR: to = current - page; break;
    case VK_NEXT: to = current + page; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    default: return -1;
  }
  if (to < 0) to = key == VK_LEFT ? current : 0;
  return std::min(to, n - 1);
}

void KeyDown(ListBoxState *s, WPARAM key) {
  const int from = MultiSel(s) ? s->caret : s->cur;
  if (key == VK_SPACE && MultiSel(s)) {
    if (Valid(s, s->caret) && MoveTo(s, s->caret, false, true, true)) Notify(s, LBN_SELCHANGE);
    return;
  }
  const int to = Columns(s) ? ColumnKeyTarget(s, key, from) : KeyTarget(key, from, s->top, PageRows(s), Count(s));
  if (to < 0) return;
  bool changed;
  if (MultiSel(s) && !Extended(s)) {
    SetCaret(s, to);
    ShowRow(s, to);
    changed = false;
  } else if (Extended(s) && Ctrl() && !Shift()) {
    SetCaret(s, to);  // Ctrl moves the focus only
    ShowRow(s, to);
    changed = false;
  } else {
    changed = MoveTo(s, to, Shift(), Ctrl(), false);
  }
  if (s->combo) SendMessage(s->combo, kListSetHot, static_cast<WPARAM>(to), 1);
  if (changed) Notify(s, LBN_SELCHANGE);
}

void Char(ListBoxState *s, WPARAM wParam) {
  const char c = static_cast<char>(wParam & 0xFF);
  if (static_cast<unsigned char>(c) < 0x20) return;
  const int from = MultiSel(s) ? s->caret : s->cur;
  const int i = s->typeAhead.Find(c, from, Count(s), [s](int k) { return s->items[static_cast<size_t>(k)].text; });
  if (i < 0) return;
  if (MoveTo(s, i, false, false, false)) Notify(s, LBN_SELCHANGE);
  if (MultiSel(s) && !Extended(s)) SetCaret(s, i);
}

bool Inside(const ListBoxState *s, int x, int y) {
  const RECT c = Client(s);
  return x >= 0 && y >= 0 && x < c.right && y < c.bottom;
}

// A press on a combo list's scroll bar while the list holds the mouse: the bar's parts.
void ComboBarPress(ListBoxState *s, int y) {
  const int arrow = GetSystemMetrics(SM_CYVSCROLL);
  const int height = Client(s).bottom;
  int code = SB_PAGEDOWN;
  if (y < arrow)
    code = SB_LINEUP;
  else if (y >= height - arrow)
    code = SB_LINEDOWN;
  else if (y < height / 2)
    code = SB_PAGEUP;
  SetTop(s, ScrolledTop(s->hwnd, code, s->top, PageRows(s), Count(s)));
}

void ComboMouse(ListBoxState *s, UINT msg, int x, int y) {
  const bool inside = Inside(s, x, y);
  switch (msg) {
    case WM_MOUSEMOVE:
      if (inside) {
        const int i = ItemAt(s, x, y);
        if (i >= 0 && i != s->cur) {
          SelectOne(s, i);
          SendMessage(s->combo, kListSetHot, static_cast<WPARAM>(i), 0);
        }
      }
      return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      RECT c = Client(s);
      RECT w;
      GetWindowRect(s->hwnd, &w);
      POINT p{x, y};
      ClientToScreen(s->hwnd, &p);
      if (!inside && PtInRect(&w, p) && x >= c.right) {
        ComboBarPress(s, y);
        return;
      }
      if (!inside) {
        SendMessage(s->combo, kComboListCancel, 0, 0);
        return;
      }
      s->ignoreUp = false;
      const int i = ItemAt(s, x, y);
      if (i >= 0) SelectOne(s, i);
      return;
    }
    case WM_LBUTTONUP: {
      if (!inside) {
        s->ignoreUp = false;
        return;
      }
      const int i = ItemAt(s, x, y);
      if (i >= 0) SendMessage(s->combo, kComboListChosen, static_cast<WPARAM>(i), 0);
      return;
    }
    default:
      return;
  }
}

void MouseDown(ListBoxState *s, WPARAM keys, int x, int y, bool dbl) {
  if (GetFocus() != s->hwnd) SetFocus(s->hwnd);
  const int i = ItemAt(s, x, y);
  if (dbl) {
    if (i >= 0) Notify(s, LBN_DBLCLK);
    return;
  }
  if (i < 0) return;
  s->tracking = true;
  SetCapture(s->hwnd);
  const bool shift = (keys & MK_SHIFT) != 0, ctrl = (keys & MK_CONTROL) != 0;
  const bool changed = MoveTo(s, i, shift, ctrl, !Extended(s) || ctrl);
  if (changed) Notify(s, LBN_SELCHANGE);
}

void MouseMove(ListBoxState *s, int x, int y) {
  if (!s->tracking || (MultiSel(s) && !Extended(s))) return;
  const RECT c = Client(s);
  int i;
  if (Columns(s))
    i = ItemAt(s, std::clamp(x, 0, static_cast<int>(c.right) - 1), std::clamp(y, 0, static_cast<int>(c.bottom) - 1));
  else if (y < 0)
    i = std::max(0, s->top - 1);
  else if (y >= c.bottom)
    i = std::min(Count(s) - 1, s->top + PageRows(s));
  else
    i = ItemAt(s, x, y);
  if (i < 0) return;
  if (Extended(s)) {
    if (i == s->caret) return;
    if (MoveTo(s, i, true, false, false)) Notify(s, LBN_SELCHANGE);
    return;
  }
  if (i != s->cur && MoveTo(s, i, false, false, false)) Notify(s, LBN_SELCHANGE);
}

// The first column shown after a WM_HSCROLL code on a list in columns.
int ScrolledColumn(ListBoxState *s, int code) {
  const int column = ColumnOf(s, s->top), shown = ColumnsShown(s);
  switch (code) {
    case SB_LINELEFT: return column - 1;
    case SB_LINERIGHT: return column + 1;
    case SB_PAGELEFT: return column - shown;
    case SB_PAGERIGHT: return column + shown;
    case SB_LEFT: return 0;
    case SB_RIGHT: return ColumnCount(s);
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      SCROLLINFO si{sizeof(si), SIF_TRACKPOS | SIF_POS, 0, 0, 0, 0, 0};
      return GetScrollInfo(s->hwnd, SB_HORZ, &si) ? si.nTrackPos : column;
    }
    default: return column;
  }
}

void EndTracking(ListBoxState *s) {
  if (!s->tracking) return;
  s->tracking = false;
  if (GetCapture() == s->hwnd) ReleaseCapture();
}

LRESULT GetText(const ListBoxState *s, int i, char *buf) {
  if (!Valid(s, i) || !buf) return LB_ERR;
  const LbItem &it = s->items[static_cast<size_t>(i)];
  if (!HasStrings(s)) {
    std::memcpy(buf, &it.data, sizeof(it.data));
    return static_cast<LRESULT>(sizeof(it.data));
  }
  std::memcpy(buf, it.text.c_str(), it.text.size() + 1);
  return static_cast<LRESULT>(it.text.size());
}

void MeasureItems(ListBoxState *s) {
  if (!OwnerDraw(s)) return;
  MEASUREITEMSTRUCT mis{};
  mis.CtlType = s->combo ? ODT_COMBOBOX : ODT_LISTBOX;
  HWND who = s->combo ? s->combo : s->hwnd;
  mis.CtlID = static_cast<UINT>(GetDlgCtrlID(who));
  mis.itemID = 0;
  mis.itemHeight = static_cast<UINT>(ItemHeight(s));
  HWND owner = GetParent(who);
  if (owner) SendMessage(owner, WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
  if (mis.itemHeight > 0) s->itemHeight = static_cast<int>(std::min<UINT>(mis.itemHeight, 255));
}

}  // namespace

LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ListBoxState *s = StateFor<ListBoxState>(hwnd, msg);
  if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
  if (s->barsDirty && !ItemMessage(msg)) UpdateBars(s);
  switch (msg) {
    case WM_NCCREATE: {
      const auto *cs = reinterpret_cast<const CREATESTRUCT *>(lParam);
      if (cs && cs->lpCreateParams && (cs->style & WS_POPUP)) s->combo = static_cast<HWND>(cs->lpCreateParams);
      return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    case WM_CREATE:
      MeasureItems(s);
      UpdateBars(s);
      return 0;
    case kListSetCombo:
      s->combo = reinterpret_cast<HWND>(wParam);
      MeasureItems(s);
      return 0;
    case kListTrackStart:
      s->ignoreUp = wParam != 0;
      return 0;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      Paint(s, wParam);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_SIZE:
      UpdateBars(s);
      Invalidate(s);
      return 0;
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wParam);
      if (!OwnerDraw(s)) s->itemHeight = 0;
      UpdateBars(s);
      if (LOWORD(lParam)) Invalidate(s);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(FontOr(s->font));
    case WM_SETREDRAW:
      s->redraw = wParam != 0;
      if (s->redraw) Changed(s);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
      s->focus = true;
      InvalidateItem(s, s->caret);
      Notify(s, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focus = false;
      EndTracking(s);
      InvalidateItem(s, s->caret);
      Notify(s, LBN_KILLFOCUS);
      return 0;
    case WM_MOUSEACTIVATE:
      if (s->combo) return MA_NOACTIVATE;
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
      if (s->combo) {
        if (msg == WM_LBUTTONUP && s->ignoreUp && !Inside(s, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))) {
          s->ignoreUp = false;
          return 0;
        }
        ComboMouse(s, msg, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
      }
      if (msg == WM_MOUSEMOVE)
        MouseMove(s, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      else if (msg == WM_LBUTTONUP)
        EndTracking(s);
      else
        MouseDown(s, wParam, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), msg == WM_LBUTTONDBLCLK);
      return 0;
    case WM_CAPTURECHANGED:
      s->tracking = false;
      if (s->combo && reinterpret_cast<HWND>(lParam) != hwnd && IsWindowVisible(hwnd))
        PostMessage(s->combo, kComboListCancel, 0, 0);
      return 0;
    case WM_KEYDOWN:
      KeyDown(s, wParam);
      return 0;
    case WM_CHAR:
      Char(s, wParam);
      return 0;
    case WM_VSCROLL:
      if (Columns(s)) return 0;
      SetTop(s, ScrolledTop(hwnd, LOWORD(wParam), s->top, PageRows(s), Count(s)));
      return 0;
    case WM_HSCROLL: {
      if (Columns(s)) {
        SetTop(s, ScrolledColumn(s, LOWORD(wParam)) * PageRows(s));
        return 0;
      }
      const int x = ScrolledX(hwnd, LOWORD(wParam), s->xOffset, Client(s).right, s->hExtent);
      if (x != s->xOffset) {
        s->xOffset = x;
        UpdateBars(s);
        Invalidate(s);
      }
      return 0;
    }
    case WM_MOUSEWHEEL:
      if (Columns(s)) {
        SetTop(s, s->top - GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * PageRows(s));
        return 0;
      }
      SetTop(s, WheelTop(wParam, s->top, PageRows(s), Count(s)));
      return 0;

    case LB_ADDSTRING: {
      const char *t = reinterpret_cast<const char *>(lParam);
      int at = Count(s);
      if ((StyleOf(s) & LBS_SORT) && HasStrings(s)) at = SortedPlace(s, t ? t : "");
      return InsertAt(s, at, t, lParam);
    }
    case LB_INSERTSTRING:
      return InsertAt(s, static_cast<int>(static_cast<intptr_t>(wParam)), reinterpret_cast<const char *>(lParam), lParam);
    case LB_DELETESTRING:
      return DeleteAt(s, static_cast<int>(wParam));
    case LB_RESETCONTENT:
      Reset(s);
      return 0;
    case LB_GETCOUNT:
      return Count(s);
    case LB_GETTEXT:
      return GetText(s, static_cast<int>(wParam), reinterpret_cast<char *>(lParam));
    case LB_GETTEXTLEN: {
      const int i = static_cast<int>(wParam);
      if (!Valid(s, i)) return LB_ERR;
      return HasStrings(s) ? static_cast<LRESULT>(s->items[static_cast<size_t>(i)].text.size())
                           : static_cast<LRESULT>(sizeof(ULONG_PTR));
    }
    case LB_GETITEMDATA: {
      const int i = static_cast<int>(wParam);
      return Valid(s, i) ? static_cast<LRESULT>(s->items[static_cast<size_t>(i)].data) : LB_ERR;
    }
    case LB_SETITEMDATA: {
      const int i = static_cast<int>(wParam);
      if (!Valid(s, i)) return LB_ERR;
      s->items[static_cast<size_t>(i)].data = static_cast<ULONG_PTR>(lParam);
      return TRUE;
    }
    case LB_SETCURSEL: {
      if (MultiSel(s)) return LB_ERR;
      const int i = static_cast<int>(static_cast<intptr_t>(wParam));
      SelectOne(s, i);
      if (Valid(s, i)) ShowRow(s, i);
      return Valid(s, i) ? i : LB_ERR;
    }
    case LB_GETCURSEL:
      if (MultiSel(s)) return Valid(s, s->caret) ? s->caret : LB_ERR;
      return Valid(s, s->cur) ? s->cur : LB_ERR;
    case LB_SETSEL: {
      if (!MultiSel(s)) return LB_ERR;
      const int i = static_cast<int>(static_cast<intptr_t>(lParam));
      if (i == -1) {
        for (int k = 0; k < Count(s); ++k) SetSel(s, k, wParam != 0);
        return 0;
      }
      if (!Valid(s, i)) return LB_ERR;
      SetSel(s, i, wParam != 0);
      if (wParam) {
        SetCaret(s, i);
        s->anchor = i;
      }
      return 0;
    }
    case LB_GETSEL: {
      const int i = static_cast<int>(wParam);
      if (!Valid(s, i)) return LB_ERR;
      return IsSelected(s, i) ? 1 : 0;
    }
    case LB_GETSELCOUNT: {
      if (!MultiSel(s)) return LB_ERR;
      return std::count_if(s->items.begin(), s->items.end(), [](const LbItem &it) { return it.sel; });
    }
    case LB_GETSELITEMS: {
      if (!MultiSel(s)) return LB_ERR;
      int *out = reinterpret_cast<int *>(lParam);
      int n = 0;
      for (int i = 0; i < Count(s) && n < static_cast<int>(wParam); ++i)
        if (s->items[static_cast<size_t>(i)].sel) {
          if (out) out[n] = i;
          ++n;
        }
      return n;
    }
    case LB_SELITEMRANGE:
    case LB_SELITEMRANGEEX: {
      if (!MultiSel(s)) return LB_ERR;
      int a, b;
      bool on;
      if (msg == LB_SELITEMRANGE) {
        a = LOWORD(lParam), b = HIWORD(lParam);
        on = wParam != 0;
      } else {
        a = static_cast<int>(wParam), b = static_cast<int>(lParam);
        on = a <= b;
      }
      for (int i = std::min(a, b); i <= std::max(a, b); ++i) SetSel(s, i, on);
      return 0;
    }
    case LB_SETANCHORINDEX:
      s->anchor = static_cast<int>(wParam);
      return 0;
    case LB_GETANCHORINDEX:
      return s->anchor;
    case LB_SETCARETINDEX:
      if (!Valid(s, static_cast<int>(wParam))) return LB_ERR;
      SetCaret(s, static_cast<int>(wParam));
      ShowRow(s, s->caret);
      return 0;
    case LB_GETCARETINDEX:
      return MultiSel(s) ? s->caret : s->cur;
    case LB_GETTOPINDEX:
      return s->top;
    case LB_SETTOPINDEX:
      if (!Valid(s, static_cast<int>(wParam)) && !(wParam == 0 && Count(s) == 0)) return LB_ERR;
      SetTop(s, static_cast<int>(wParam));
      return 0;
    case LB_GETITEMRECT: {
      const int i = static_cast<int>(wParam);
      if (!Valid(s, i) || !lParam) return LB_ERR;
      *reinterpret_cast<RECT *>(lParam) = ItemRect(s, i);
      return 0;
    }
    case LB_SETITEMHEIGHT:
      if (LOWORD(lParam) == 0 || LOWORD(lParam) > 255) return LB_ERR;
      s->itemHeight = LOWORD(lParam);
      Changed(s);
      return 0;
    case LB_GETITEMHEIGHT:
      return ItemHeight(s);
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
      return Find(s, static_cast<int>(static_cast<intptr_t>(wParam)), reinterpret_cast<const char *>(lParam),
                  msg == LB_FINDSTRINGEXACT);
    case LB_SELECTSTRING: {
      if (MultiSel(s)) return LB_ERR;
      const int i = Find(s, static_cast<int>(static_cast<intptr_t>(wParam)), reinterpret_cast<const char *>(lParam), false);
      if (i >= 0) {
        SelectOne(s, i);
        ShowRow(s, i);
      }
      return i;
    }
    case LB_ITEMFROMPOINT: {
      const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
      const int i = ItemAt(s, x, y);
      const bool outside = !Inside(s, x, y) || i < 0;
      const int shown = i >= 0 ? i : std::max(0, std::min(Count(s) - 1, s->top + y / ItemHeight(s)));
      return MAKELONG(static_cast<WORD>(shown), static_cast<WORD>(outside ? 1 : 0));
    }
    case LB_SETHORIZONTALEXTENT:
      s->hExtent = static_cast<int>(wParam);
      Changed(s);
      return 0;
    case LB_GETHORIZONTALEXTENT:
      return s->hExtent;
    case LB_SETCOLUMNWIDTH:
      if (static_cast<int>(wParam) <= 0) return LB_ERR;
      s->columnWidth = static_cast<int>(wParam);
      Changed(s);
      return 0;
    case LB_INITSTORAGE:
      s->items.reserve(s->items.size() + wParam);
      return static_cast<LRESULT>(s->items.capacity());
    default:
      return DefaultMessage(hwnd, nullptr, msg, wParam, lParam);
  }
}

}  // namespace forms::stdwin
