// "SysListView32" in report view: rows of a caption and sub-item texts under a column header
// ("SysHeader32", a child window of its own at the top), each row with a data value and the
// LVIS_SELECTED / LVIS_FOCUSED states.
//
// Painting touches only the rows that meet the area being painted, and asks the parent
// first through NM_CUSTOMDRAW (CDDS_PREPAINT, then CDDS_ITEMPREPAINT per row and, when asked,
// CDDS_ITEMPREPAINT | CDDS_SUBITEM per cell); CDRF_SKIPDEFAULT leaves a row or cell to the
// parent. Selection shows as a highlight over the first column or, with
// LVS_EX_FULLROWSELECT, the whole row; a list without the focus shows it only with
// LVS_SHOWSELALWAYS. The header sizes columns by their dividers and, with
// LVS_EX_HEADERDRAGDROP, moves them by dragging; the rows follow the header's order.
// Mouse: a click selects (Ctrl toggles, Shift extends from the selection mark; a click on no
// row clears the selection), NM_CLICK / NM_DBLCLK / NM_RCLICK tell the parent; the wheel
// scrolls three rows. Keys: arrows, Page Up/Down, Home, End (Shift extends, Ctrl moves the
// focus only, Space selects), type-ahead on the captions; LVN_KEYDOWN first. State changes
// are asked with LVN_ITEMCHANGING and told with LVN_ITEMCHANGED.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "forms/StdWindowsLists.h"
#include "platform/Gbk.h"

namespace forms::stdwin {

namespace {

// Padding kept on both sides of a cell's text. SetColumnWidth adds it twice when fitting a column
// to its contents, so a text 40 pixels wide gives a 52 pixel column. Painting and measuring must
// use the same value, or fitted columns would cut their texts.
constexpr int kCellMargin = 6;

struct LvItem {
  std::string text;
  // Grows when SetItemText writes a higher sub-item, so rows can differ in length. CellText reads
  // an absent entry as an empty string.
  std::vector<std::string> sub;  // sub[k - 1] is sub-item k
  LPARAM lParam = 0;
  // Change it through SetState rather than directly: that keeps focusItem in step with
  // LVIS_FOCUSED and sends the parent its notices.
  UINT state = 0;
  int image = -1;
};

// cols[k] belongs to header item k, so an insertion or deletion must be made in both at the same
// index. Width, caption and display order live in the header alone and are fetched from it when
// needed.
struct LvColumn {
  int fmt = LVCFMT_LEFT;
  int subItem = 0;
};

// A column as painted: its index, sub-item and place in list coordinates.
struct ColumnSpan {
  // The index into cols and of the header item, not the position on screen. Column 0 keeps index 0
  // wherever it is dragged.
  int index;
  int subItem;
  int fmt;
  // left is inside the column and right is just past it, so neighbours share an edge without
  // sharing a pixel.
  int left;
  int right;
};

// The state of one list window. Row positions are held as plain indexes (top, focusItem, mark), so
// code that adds or removes rows has to adjust them in the same step. Any notice to the parent can
// re-enter the window procedure and change this state, which is why indexes are checked again
// after one is sent.
struct ListViewState {
  HWND hwnd = nullptr;
  HWND header = nullptr;
  HFONT font = nullptr;
  // Rows are held by pointer, so an insertion in the middle shifts pointers instead of moving
  // strings, and an LvItem keeps its address until its row is deleted.
  std::vector<std::unique_ptr<LvItem>> items;
  std::vector<LvColumn> cols;
  // Index of the first row shown. SetTop and UpdateBars clamp it so that the last page stays full
  // when there are enough rows.
  int top = 0;
  // Pixels scrolled to the right. It is subtracted from column positions on the way out of Columns
  // and also shifts the header window.
  int xOffset = 0;
  // The y at which rows start. It is 0 when LVS_NOCOLUMNHEADER hides the header.
  int headerHeight = 0;
  // 0 means not measured yet. RowHeight fills it on demand and WM_SETFONT resets it.
  int rowHeight = 0;
  DWORD exStyle = 0;
  // CLR_DEFAULT stands for the system colour and is resolved when read, so a change of system
  // colours is followed without storing anything.
  COLORREF bk = CLR_DEFAULT;
  COLORREF text = CLR_DEFAULT;
  COLORREF textBk = CLR_DEFAULT;
  int focusItem = -1;
  // The fixed end of a Shift selection. LVM_SETSELECTIONMARK stores its argument unchecked, so
  // MoveTo tests the mark before using it.
  int mark = -1;
  bool barsDirty = false;  // rows came or went since the bars were set
  bool focus = false;
  // While false, the Invalidate helpers do nothing. Turning it on again updates the bars and
  // repaints the whole window, which makes up for the skipped calls.
  bool redraw = true;
  // Set by a button press and required by the button release before it reports a click. Losing the
  // focus clears it.
  bool pressed = false;
  TypeAhead typeAhead;
  // The columns in the header's order, from x 0 (read from the header when they change).
  mutable std::vector<ColumnSpan> spans;
  // Mutable, like the cache it guards, because Columns refills on demand from a const state.
  // Scrolling does not clear it, since the cached positions leave out xOffset.
  mutable bool spansValid = false;

  void Attach(HWND h) { hwnd = h; }
};

// Signed on purpose: row numbers are compared with it and -1 means no row.
int Count(const ListViewState *s) { return static_cast<int>(s->items.size()); }
bool Valid(const ListViewState *s, int i) { return i >= 0 && i < Count(s); }
// Does no range check, so test with Valid first. Do not keep the reference across a notice: the
// parent's handler may delete the row.
LvItem &Item(ListViewState *s, int i) { return *s->items[static_cast<size_t>(i)]; }
bool SingleSel(const ListViewState *s) { return (Style(s->hwnd) & LVS_SINGLESEL) != 0; }
bool FullRow(const ListViewState *s) { return (s->exStyle & LVS_EX_FULLROWSELECT) != 0; }

COLORREF BkColor(const ListViewState *s) { return s->bk == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : s->bk; }
COLORREF TextColor(const ListViewState *s) { return s->text == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : s->text; }

RECT Client(const ListViewState *s) { return ClientOf(s->hwnd); }

// Measures once per font and keeps the result. The 4 extra pixels are space around the line, so a
// 16 pixel font line gives 20 pixel rows.
int RowHeight(ListViewState *s) {
  if (s->rowHeight <= 0) s->rowHeight = FontLineHeight(s->hwnd, s->font) + 4;
  return s->rowHeight;
}

// Counts rows that fit completely. With a 200 pixel client, a 20 pixel header and 18 pixel rows it
// gives 10; at 195 pixels it gives 9. It can be 0 in a very low window, so callers that scroll by
// it raise it to 1.
int PageRows(ListViewState *s) {
  return std::max(0, static_cast<int>(Client(s).bottom - s->headerHeight) / RowHeight(s));
}

// Refills the cache if needed, then returns a copy shifted by xOffset. With widths 100 and 50 for
// columns 0 and 1 and the order {1, 0}, column 1 spans 0 to 50 and column 0 spans 50 to 150; an
// xOffset of 20 makes that -20 to 30 and 30 to 130. As it is a copy, a caller can keep using it
// while the cache changes.
std::vector<ColumnSpan> Columns(const ListViewState *s) {
  const int n = static_cast<int>(s->cols.size());
  if (!s->spansValid) {
    s->spans.clear();
    if (n > 0 && s->header) {
      std::vector<int> order(static_cast<size_t>(n));
      // If the header does not give its order, the columns are laid out in index order.
      if (!SendMessage(s->header, HDM_GETORDERARRAY, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(order.data())))
        for (int k = 0; k < n; ++k) order[static_cast<size_t>(k)] = k;
      int x = 0;
      for (int idx : order) {
        HDITEM hd{};
        hd.mask = HDI_WIDTH;
        SendMessage(s->header, HDM_GETITEM, static_cast<WPARAM>(idx), reinterpret_cast<LPARAM>(&hd));
        const LvColumn &c = s->cols[static_cast<size_t>(idx)];
        s->spans.push_back(ColumnSpan{idx, c.subItem, c.fmt, x, x + hd.cxy});
        x += hd.cxy;
      }
    }
    // Set even when there is no header or column yet, so the empty result is cached too. Later
    // changes show up only after ColumnsChanged.
    s->spansValid = true;
  }
  std::vector<ColumnSpan> out = s->spans;
  for (ColumnSpan &c : out) {
    c.left -= s->xOffset;
    c.right -= s->xOffset;
  }
  return out;
}

// Call it after the columns, their widths or their order change, and before UpdateBars, which
// measures the total width from the cache.
void ColumnsChanged(ListViewState *s) { s->spansValid = false; }

int TotalWidth(const ListViewState *s) {
  // Called for its side effect of refilling the cache. The loop then reads the unshifted spans, so
  // the width does not depend on scrolling.
  Columns(s);
  int w = 0;
  for (const ColumnSpan &c : s->spans) w = std::max(w, c.right);
  return w;
}

// Returns a reference, so a missing cell needs a static empty string that outlives the call. With
// two stored sub-items, subItem 2 reads sub[1] and subItem 3 gives the empty string.
const std::string &CellText(ListViewState *s, int i, int subItem) {
  static const std::string empty;
  LvItem &it = Item(s, i);
  if (subItem == 0) return it.text;
  if (subItem < 0 || static_cast<size_t>(subItem) > it.sub.size()) return empty;
  return it.sub[static_cast<size_t>(subItem - 1)];
}

// Also works for rows out of view. With a 20 pixel header, 18 pixel rows and top 5, row 7 starts
// at 20 + 2 * 18 = 56, while row 3 starts at -16, above the client area.
RECT RowBounds(ListViewState *s, int i) {
  const int y = s->headerHeight + (i - s->top) * RowHeight(s);
  return RECT{-s->xOffset, y, TotalWidth(s) - s->xOffset, y + RowHeight(s)};
}

// The cell of column index col (in list coordinates), or an empty rectangle.
RECT CellRect(ListViewState *s, int i, int col) {
  const RECT row = RowBounds(s, i);
  for (const ColumnSpan &c : Columns(s))
    if (c.index == col) return RECT{c.left, row.top, c.right, row.bottom};
  // The column does not exist: zero width at the row's left edge, but with the row's height.
  return RECT{row.left, row.top, row.left, row.bottom};
}

RECT SelectBounds(ListViewState *s, int i) { return FullRow(s) ? RowBounds(s, i) : CellRect(s, i, 0); }

// ---- Scroll bars, header and invalidation ----

void LayoutHeader(ListViewState *s) {
  if (!s->header) return;
  const RECT c = Client(s);
  if (Style(s->hwnd) & LVS_NOCOLUMNHEADER) {
    ShowWindow(s->header, SW_HIDE);
    // Without a header the rows start at the top of the client area, so the height has to be
    // cleared along with hiding the window.
    s->headerHeight = 0;
    return;
  }
  // The layout area starts at -xOffset so that the header scrolls with the rows, yet still ends at
  // the client's right edge. With an offset of 30 and a 200 pixel client the area is 230 wide.
  // HDM_LAYOUT answers in wp with the position and height to use.
  RECT area{-s->xOffset, 0, c.right, c.bottom};
  WINDOWPOS wp{};
  HDLAYOUT layout{&area, &wp};
  SendMessage(s->header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout));
  s->headerHeight = wp.cy;
  SetWindowPos(s->header, nullptr, wp.x, wp.y, wp.cx, wp.cy, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

// Brings both scroll bars and both scroll positions in line with the current rows, columns and
// window size. Call it after any of these change.
void UpdateBars(ListViewState *s) {
  // Cleared before the work starts, because setting the bars may send messages back to this
  // window, and ListViewProc would start another update if the flag were still set.
  s->barsDirty = false;
  const int page = std::max(1, PageRows(s));
  // With 100 rows and a page of 10, top can be at most 90; with 5 rows it is forced to 0. This
  // pulls the view back after deletions or when the window grows.
  s->top = std::clamp(s->top, 0, std::max(0, Count(s) - page));
  SetRowBar(s->hwnd, Count(s), page, s->top);
  // Read after the row bar is set, since a vertical bar that appears or goes changes the client
  // width.
  const int width = Client(s).right;
  const int total = TotalWidth(s);
  const int xo = std::clamp(s->xOffset, 0, std::max(0, total - width));
  SetPixelBar(s->hwnd, SB_HORZ, total, width, xo);
  // Narrower columns or a wider window can leave the offset too large: total 300, width 200 and
  // offset 150 give 100. The header is then laid out again to stay aligned with the cells.
  if (xo != s->xOffset) {
    s->xOffset = xo;
    LayoutHeader(s);
  }
}

void InvalidateRows(ListViewState *s) {
  if (!s->redraw) return;
  RECT r = Client(s);
  // The strip above belongs to the header window, which paints itself.
  r.top = s->headerHeight;
  InvalidateRect(s->hwnd, &r, TRUE);
}

void InvalidateRow(ListViewState *s, int i) {
  // The comparison with top + PageRows lets one row past the full page through, because the last
  // row may be partly visible. With top 5 and 10 full rows, row 15 passes and row 16 does not.
  if (!s->redraw || !Valid(s, i) || i < s->top || i > s->top + PageRows(s)) return;
  RECT r = RowBounds(s, i);
  // Widened to the client's full width, because grid lines reach past the last column.
  r.left = 0;
  r.right = Client(s).right;
  InvalidateRect(s->hwnd, &r, TRUE);
}

// Rows from i downwards moved (an insertion or a deletion at i).
void InvalidateFrom(ListViewState *s, int i) {
  if (!s->redraw || i > s->top + PageRows(s)) return;
  RECT r = Client(s);
  // When i lies above the view, the computed y would be above the header, so it is held at the
  // first visible row. The whole view is then repainted, since each place may now show another
  // row.
  r.top = std::max(static_cast<int>(s->headerHeight), s->headerHeight + (i - s->top) * RowHeight(s));
  InvalidateRect(s->hwnd, &r, TRUE);
}

// Takes any value and clamps it, so callers can pass a computed position directly. An unchanged
// position returns early and costs no repaint.
void SetTop(ListViewState *s, int top) {
  top = std::clamp(top, 0, std::max(0, Count(s) - std::max(1, PageRows(s))));
  if (top == s->top) return;
  s->top = top;
  UpdateBars(s);
  InvalidateRows(s);
}

void SetXOffset(ListViewState *s, int x) {
  x = std::clamp(x, 0, std::max(0, TotalWidth(s) - static_cast<int>(Client(s).right)));
  if (x == s->xOffset) return;
  s->xOffset = x;
  // The header is moved as soon as the offset changes, so that it lines up with the cells painted
  // later.
  LayoutHeader(s);
  UpdateBars(s);
  InvalidateRows(s);
}

void EnsureVisible(ListViewState *s, int i) {
  // A page of at least 1 keeps the calculation usable in a window lower than one row.
  if (Valid(s, i)) SetTop(s, TopToShow(i, s->top, std::max(1, PageRows(s))));
}

// ---- Notices ----

LRESULT NotifyItem(ListViewState *s, UINT code, int i, UINT oldState, UINT newState, UINT changed, POINT at = {0, 0}) {
  // The parent's answer is returned, and its meaning depends on the code: nonzero refuses an
  // LVN_ITEMCHANGING and silences the row notices after LVN_DELETEALLITEMS. With an index such as
  // -1 the notice carries an lParam of 0.
  NMLISTVIEW nm{};
  nm.iItem = i;
  nm.uOldState = oldState;
  nm.uNewState = newState;
  nm.uChanged = changed;
  nm.ptAction = at;
  nm.lParam = Valid(s, i) ? Item(s, i).lParam : 0;
  return SendNotify(s->hwnd, &nm.hdr, code);
}

void NotifyActivate(ListViewState *s, UINT code, int i, int subItem, POINT at, UINT keys) {
  // i may be -1 for a click that hit no row. The parent is told of that as well, with an lParam of
  // 0.
  NMITEMACTIVATE nm{};
  nm.iItem = i;
  nm.iSubItem = subItem;
  nm.ptAction = at;
  nm.lParam = Valid(s, i) ? Item(s, i).lParam : 0;
  nm.uKeyFlags = keys;
  SendNotify(s->hwnd, &nm.hdr, code);
}

// Sets the state bits of mask on row i to state, asking and telling the parent. False when
// the parent refused or the row is gone.
bool SetState(ListViewState *s, int i, UINT state, UINT mask) {
  if (!Valid(s, i)) return false;
  const UINT old = Item(s, i).state;
  // Bits outside mask keep their value. With old = LVIS_SELECTED | LVIS_FOCUSED, state 0 and mask
  // LVIS_FOCUSED, now is LVIS_SELECTED alone.
  const UINT now = (old & ~mask) | (state & mask);
  // Nothing to change counts as success and sends no notices.
  if (now == old) return true;
  if (NotifyItem(s, LVN_ITEMCHANGING, i, old, now, LVIF_STATE)) return false;
  // The handler of LVN_ITEMCHANGING may have destroyed the window or deleted rows.
  if (!IsWindow(s->hwnd) || !Valid(s, i)) return false;
  if ((now & LVIS_FOCUSED) && !(old & LVIS_FOCUSED)) {
    // One row has the focus.
    if (Valid(s, s->focusItem) && s->focusItem != i) {
      const int was = s->focusItem;
      // Cleared before the nested call, which then only takes the focus bit off the old row and
      // sends that row's notices. The nesting stops there, because clearing the bit does not enter
      // this branch.
      s->focusItem = -1;
      SetState(s, was, 0, LVIS_FOCUSED);
    }
    s->focusItem = i;
  } else if (!(now & LVIS_FOCUSED) && s->focusItem == i) {
    s->focusItem = -1;
  }
  // Checked again because the nested call above also notifies the parent.
  if (!Valid(s, i)) return false;
  Item(s, i).state = now;
  InvalidateRow(s, i);
  // Sent after the state is stored, so a handler that queries the row sees the new value.
  NotifyItem(s, LVN_ITEMCHANGED, i, old, now, LVIF_STATE);
  return true;
}

// except is the row to leave alone, or -1 to clear the whole selection. Count is read on each pass
// because SetState notifies the parent, which may delete rows.
void ClearSelection(ListViewState *s, int except) {
  for (int i = 0; i < Count(s); ++i)
    if (i != except && (Item(s, i).state & LVIS_SELECTED)) SetState(s, i, 0, LVIS_SELECTED);
}

// A user's move to row i: Shift extends from the mark, Ctrl toggles (toggle) or only moves
// the focus, otherwise i alone is selected.
void MoveTo(ListViewState *s, int i, bool shift, bool ctrl, bool toggle) {
  if (!Valid(s, i)) return;
  // LVS_SINGLESEL ignores Shift and Ctrl and takes the plain path.
  if (SingleSel(s) || (!shift && !ctrl)) {
    // The other rows are cleared first, so the parent hears of the deselections before the new
    // selection.
    ClearSelection(s, i);
    SetState(s, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    s->mark = i;
  } else if (shift) {
    // With no usable mark the range starts, and ends, at i.
    if (!Valid(s, s->mark)) s->mark = i;
    const int a = std::min(s->mark, i), b = std::max(s->mark, i);
    for (int k = 0; k < Count(s); ++k) {
      // With the mark at 3, Shift to row 6 selects 3 to 6; Shift to row 1 then selects 1 to 3 and
      // clears 4 to 6, because the mark stays at 3. With Ctrl held too, rows outside the range
      // keep their state.
      const bool in = k >= a && k <= b;
      if (in || !ctrl) SetState(s, k, in ? LVIS_SELECTED : 0, LVIS_SELECTED);
    }
    SetState(s, i, LVIS_FOCUSED, LVIS_FOCUSED);
  } else {
    // The XOR flips the selected bit, and the mask keeps SetState from touching the others.
    if (toggle) SetState(s, i, Item(s, i).state ^ LVIS_SELECTED, LVIS_SELECTED);
    SetState(s, i, LVIS_FOCUSED, LVIS_FOCUSED);
    s->mark = i;
  }
  EnsureVisible(s, i);
}

// ---- Hit testing ----

int RowAt(ListViewState *s, int y) {
  if (y < s->headerHeight) return -1;
  // Example: with a 20 pixel header, 18 pixel rows and top 5, y = 60 gives 5 + 40 / 18 = row 7. A
  // y below the last row gives an index that Valid turns into -1.
  const int i = s->top + (y - s->headerHeight) / RowHeight(s);
  return Valid(s, i) ? i : -1;
}

// The row and column index under a point; the row only counts on its first column unless
// whole rows select.
int HitTest(ListViewState *s, POINT p, UINT *flags, int *subItem, bool anyColumn = false) {
  *flags = LVHT_NOWHERE;
  if (subItem) *subItem = -1;
  const RECT c = Client(s);
  if (p.y < s->headerHeight) {
    *flags = LVHT_ABOVE;
    return -1;
  }
  if (p.y >= c.bottom) {
    *flags = LVHT_BELOW;
    return -1;
  }
  const int i = RowAt(s, p.y);
  if (i < 0) return -1;
  int col = -1;
  for (const ColumnSpan &cs : Columns(s))
    if (p.x >= cs.left && p.x < cs.right) {
      col = cs.index;
      // Filled in even when the row itself does not count. A point on another column without full
      // row select gives a result of -1 but still reports the sub-item.
      if (subItem) *subItem = cs.subItem;
    }
  // The test is on the column index, so the selectable column is column 0 even after it has been
  // dragged elsewhere.
  if (col == 0 || (col >= 0 && (FullRow(s) || anyColumn))) {
    *flags = LVHT_ONITEMLABEL;
    return i;
  }
  return -1;
}

// ---- Painting ----

LRESULT CustomDraw(ListViewState *s, NMLVCUSTOMDRAW *cd, DWORD stage) {
  // The structure is passed by pointer and the parent may write to it. PaintRow reads clrText and
  // clrTextBk back after the call.
  cd->nmcd.dwDrawStage = stage;
  return SendNotify(s->hwnd, &cd->nmcd.hdr, NM_CUSTOMDRAW);
}

// cols and pre are taken once in Paint and shared by the rows of that pass. The row asks the
// parent first, then draws background, cells, grid lines and focus rectangle in that order, so
// that the later parts lie on top.
void PaintRow(ListViewState *s, HDC dc, int i, const std::vector<ColumnSpan> &cols, LRESULT pre, bool enabled) {
  LvItem &it = Item(s, i);
  const int y = s->headerHeight + (i - s->top) * RowHeight(s);
  // Starts with zero width and grows to the rightmost column in the loop below.
  RECT bounds{-s->xOffset, y, -s->xOffset, y + RowHeight(s)};
  RECT first = bounds;
  for (const ColumnSpan &c : cols) {
    bounds.right = std::max(bounds.right, static_cast<LONG>(c.right));
    if (c.index == 0) first = RECT{c.left, bounds.top, c.right, bounds.bottom};
  }
  const RECT selectBounds = FullRow(s) ? bounds : first;
  const bool selected = (it.state & LVIS_SELECTED) != 0;
  const bool showSel = selected && (s->focus || (Style(s->hwnd) & LVS_SHOWSELALWAYS));
  NMLVCUSTOMDRAW cd{};
  cd.nmcd.hdc = dc;
  cd.nmcd.rc = bounds;
  cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(i);
  cd.nmcd.uItemState = (selected ? CDIS_SELECTED : 0) | (s->focus && i == s->focusItem ? CDIS_FOCUS : 0) |
                       (enabled ? 0 : CDIS_DISABLED);
  cd.nmcd.lItemlParam = it.lParam;
  cd.clrText = TextColor(s);
  cd.clrTextBk = s->textBk == CLR_DEFAULT ? BkColor(s) : s->textBk;
  LRESULT itemFlags = 0;
  if (pre & CDRF_NOTIFYITEMDRAW) {
    itemFlags = CustomDraw(s, &cd, CDDS_ITEMPREPAINT);
    // The row may be gone after the notice. From here on texts are looked up by index through
    // CellText, not through the reference taken at the start.
    if (!IsWindow(s->hwnd) || !Valid(s, i)) return;
    if (itemFlags & CDRF_SKIPDEFAULT) {
      // A parent that draws the row itself can still ask for the notice that the row is finished.
      if (itemFlags & CDRF_NOTIFYPOSTPAINT) CustomDraw(s, &cd, CDDS_ITEMPOSTPAINT);
      return;
    }
  }
  // The row's colours as the parent left them. Each cell notice starts from these, so a colour set
  // for one cell does not carry over to the next.
  const COLORREF text = cd.clrText, textBk = cd.clrTextBk;
  if (showSel) {
    FillSelection(dc, selectBounds, s->focus);
  } else if (textBk != CLR_NONE && textBk != BkColor(s)) {
    HBRUSH b = CreateSolidBrush(textBk);
    FillRect(dc, &bounds, b);
    DeleteObject(b);
  }
  for (const ColumnSpan &col : cols) {
    RECT cell{col.left, bounds.top, col.right, bounds.bottom};
    // A column of zero width is hidden: it gets neither text nor a cell notice.
    if (cell.right <= cell.left) continue;
    const bool cellSelected = showSel && (FullRow(s) || col.index == 0);
    if (itemFlags & CDRF_NOTIFYSUBITEMDRAW) {
      cd.nmcd.rc = cell;
      cd.iSubItem = col.subItem;
      cd.clrText = text;
      cd.clrTextBk = textBk;
      const LRESULT r = CustomDraw(s, &cd, CDDS_ITEMPREPAINT | CDDS_SUBITEM);
      if (!IsWindow(s->hwnd) || !Valid(s, i)) return;
      // Skips this cell only; the rest of the row goes on.
      if (r & CDRF_SKIPDEFAULT) continue;
    }
    SetTextColor(dc, cd.clrText);
    // Called after the parent's text colour is set, so that the colours it sets for a selected or
    // disabled cell take effect last.
    SetSelectionColors(dc, cellSelected, s->focus, enabled);
    const UINT align = (col.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT    ? DT_RIGHT
                       : (col.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER ? DT_CENTER
                                                                         : DT_LEFT;
    DrawRowText(dc, cell, CellText(s, i, col.subItem), align, kCellMargin);
  }
  // The lines use the last pixel row of the row and the last pixel column of each cell. The
  // horizontal line runs across the whole client width, past the last column.
  if (s->exStyle & LVS_EX_GRIDLINES) {
    HBRUSH grid = GetSysColorBrush(COLOR_BTNFACE);
    RECT line{0, bounds.bottom - 1, Client(s).right, bounds.bottom};
    FillRect(dc, &line, grid);
    for (const ColumnSpan &col : cols) {
      RECT v{col.right - 1, bounds.top, col.right, bounds.bottom};
      FillRect(dc, &v, grid);
    }
  }
  // DrawFocusRect inverts pixels, and a second call on the same rectangle would remove it again.
  // It is therefore drawn once per row, over a finished background.
  if (s->focus && i == s->focusItem) DrawFocusRect(dc, &selectBounds);
  if (itemFlags & CDRF_NOTIFYPOSTPAINT) {
    // The cell notices changed the rectangle and the sub-item, so both are set back to describe
    // the whole row.
    cd.nmcd.rc = bounds;
    cd.iSubItem = 0;
    CustomDraw(s, &cd, CDDS_ITEMPOSTPAINT);
  }
}

void Paint(ListViewState *s, WPARAM wParam) {
  PaintScope paint(s->hwnd, wParam);
  HDC dc = paint.dc();
  if (!dc) return;
  const RECT &client = paint.client();
  RECT clip{};
  // GetClipBox returns 0 on failure; the whole client area is then painted.
  if (GetClipBox(dc, &clip) == 0) clip = client;
  // Selected before the first notice, so that the parent finds the list's font in the device
  // context.
  SelectObject(dc, FontOr(s->font));
  const bool enabled = IsWindowEnabled(s->hwnd) != FALSE;
  NMLVCUSTOMDRAW cd{};
  cd.nmcd.hdc = dc;
  cd.nmcd.rc = client;
  const LRESULT pre = CustomDraw(s, &cd, CDDS_PREPAINT);
  if (!IsWindow(s->hwnd)) return;
  if (pre & CDRF_SKIPDEFAULT) return;
  // Read after the CDDS_PREPAINT notice, whose handler may have changed the columns.
  const std::vector<ColumnSpan> cols = Columns(s);
  const int h = RowHeight(s);
  // Example: header 20, row height 18, top 5 and a clip from 60 to 100. firstY is 40, so first is
  // 5 + 2 = 7; lastY is 99 - 20 = 79, so last is 5 + 4 = 9.
  const int firstY = std::max(0, static_cast<int>(clip.top) - s->headerHeight);
  const int first = s->top + firstY / h;
  // The clip's bottom edge is exclusive, hence the - 1.
  const int lastY = static_cast<int>(clip.bottom) - 1 - s->headerHeight;
  // A negative lastY means the area lies wholly within the header strip. last is then put before
  // first, so the loop does not run.
  const int last = lastY < 0 ? first - 1 : std::min(Count(s) - 1, s->top + lastY / h);
  SetBkMode(dc, TRANSPARENT);
  // The window is tested on each pass because the notices sent for a row may destroy it.
  for (int i = first; i <= last && IsWindow(s->hwnd); ++i) PaintRow(s, dc, i, cols, pre, enabled);
  if (!IsWindow(s->hwnd)) return;
  if (pre & CDRF_NOTIFYPOSTPAINT) {
    cd.nmcd.rc = client;
    CustomDraw(s, &cd, CDDS_POSTPAINT);
  }
}

// Painting relies on this fill: rows with the default background are not filled again by PaintRow.
void Erase(ListViewState *s, HDC dc) {
  RECT c = Client(s);
  HBRUSH b = CreateSolidBrush(BkColor(s));
  FillRect(dc, &c, b);
  DeleteObject(b);
}

// ---- Input ----

bool Shift() { return GetKeyState(VK_SHIFT) < 0; }
// GetKeyState sets the high bit of its signed result while the key is held, so held means
// negative.
bool Ctrl() { return GetKeyState(VK_CONTROL) < 0; }

void KeyDown(ListViewState *s, WPARAM key) {
  NMLVKEYDOWN nk{};
  nk.wVKey = static_cast<WORD>(key);
  SendNotify(s->hwnd, &nk.hdr, LVN_KEYDOWN);
  // The parent may have closed the window in its handler.
  if (!IsWindow(s->hwnd)) return;
  if (key == VK_SPACE) {
    // Passing toggle has an effect only together with Ctrl. Plain Space selects this row alone.
    if (Valid(s, s->focusItem)) MoveTo(s, s->focusItem, false, Ctrl(), true);
    return;
  }
  if (key == VK_LEFT || key == VK_RIGHT) {
    // Moves 8 pixels per key press; SetXOffset keeps the result in range.
    SetXOffset(s, s->xOffset + (key == VK_LEFT ? -8 : 8));
    return;
  }
  const int page = std::max(1, PageRows(s));
  const int to = KeyTarget(key, s->focusItem, s->top, page, Count(s));
  // A negative target means the key does not move the focus.
  if (to < 0) return;
  // Moves the focus without touching the mark, so a later Shift move still extends from the old
  // mark.
  if (Ctrl() && !Shift() && !SingleSel(s)) {
    SetState(s, to, LVIS_FOCUSED, LVIS_FOCUSED);
    EnsureVisible(s, to);
    return;
  }
  MoveTo(s, to, Shift(), Ctrl(), false);
}

void Char(ListViewState *s, WPARAM wParam) {
  const char c = static_cast<char>(wParam & 0xFF);
  // Leaves out control characters and the space, which KeyDown handles. The unsigned cast matters:
  // as a signed char, bytes from 0x80 up would be negative and be dropped here.
  if (static_cast<unsigned char>(c) <= 0x20) return;
  const int i = s->typeAhead.Find(c, s->focusItem, Count(s), [s](int k) { return Item(s, k).text; });
  if (i >= 0) MoveTo(s, i, false, false, false);
}

void MouseDown(ListViewState *s, UINT msg, WPARAM keys, POINT p) {
  // SetFocus delivers the focus messages before it returns, and their handlers notify the parent,
  // so the window is checked afterwards.
  if (GetFocus() != s->hwnd) SetFocus(s->hwnd);
  if (!IsWindow(s->hwnd)) return;
  UINT flags = 0;
  int sub = -1;
  const int i = HitTest(s, p, &flags, &sub);
  if (msg == WM_LBUTTONDBLCLK) {
    NotifyActivate(s, NM_DBLCLK, i, sub, p, static_cast<UINT>(keys));
    // Returns without setting pressed, so the button release that follows a double click sends no
    // NM_CLICK.
    return;
  }
  const bool right = msg == WM_RBUTTONDOWN;
  if (i < 0) {
    // With Shift or Ctrl held, or with the right button, a click beside the rows keeps the
    // selection.
    if (!(keys & (MK_SHIFT | MK_CONTROL)) && !right) ClearSelection(s, -1);
  } else if (right) {
    // A right click on a selected row leaves the selection as it is, so a menu can act on several
    // rows. On an unselected row it selects that row first.
    if (!(Item(s, i).state & LVIS_SELECTED)) MoveTo(s, i, false, false, false);
  } else {
    MoveTo(s, i, (keys & MK_SHIFT) != 0, (keys & MK_CONTROL) != 0, true);
  }
  s->pressed = true;
}

LRESULT SetItemText(ListViewState *s, int i, int subItem, const char *text) {
  if (!Valid(s, i) || subItem < 0) return FALSE;
  LvItem &it = Item(s, i);
  // A null text is stored as an empty string.
  const std::string t = text ? text : "";
  if (subItem == 0) {
    it.text = t;
  } else {
    // Writing sub-item 3 on a row with none grows the list to three entries; the first two stay
    // empty and the text goes to sub[2].
    if (it.sub.size() < static_cast<size_t>(subItem)) it.sub.resize(static_cast<size_t>(subItem));
    it.sub[static_cast<size_t>(subItem - 1)] = t;
  }
  InvalidateRow(s, i);
  return TRUE;
}

LRESULT InsertItem(ListViewState *s, const LVITEM *lv) {
  if (!lv || lv->iSubItem != 0) return -1;
  // An index past the end appends: 10 in a list of 3 rows becomes 3. A negative index inserts at
  // the front.
  const int i = std::clamp(lv->iItem, 0, Count(s));
  auto it = std::make_unique<LvItem>();
  if ((lv->mask & LVIF_TEXT) && lv->pszText) it->text = lv->pszText;
  if (lv->mask & LVIF_PARAM) it->lParam = lv->lParam;
  if (lv->mask & LVIF_IMAGE) it->image = lv->iImage;
  // Held back and applied through SetState once the row exists, so that a new focused row takes
  // the focus from the old one and the usual notices go out.
  const UINT state = (lv->mask & LVIF_STATE) ? (lv->state & lv->stateMask) : 0;
  s->items.insert(s->items.begin() + i, std::move(it));
  // Keeps focus and mark on the same rows. An insertion at 2 moves a focus of 4 to 5; a value of
  // -1 is below any i and stays.
  if (s->focusItem >= i) ++s->focusItem;
  if (s->mark >= i) ++s->mark;
  s->barsDirty = true;
  InvalidateFrom(s, i);
  NotifyItem(s, LVN_INSERTITEM, i, 0, 0, 0);
  if (state && IsWindow(s->hwnd) && Valid(s, i)) SetState(s, i, state, state);
  return i;
}


LRESULT DeleteItem(ListViewState *s, int i) {
  if (!Valid(s, i)) return FALSE;
  // Sent while the row still exists, so the parent can read it and release what its lParam refers
  // to.
  NotifyItem(s, LVN_DELETEITEM, i, 0, 0, 0);
  if (!IsWindow(s->hwnd) || !Valid(s, i)) return FALSE;
  s->items.erase(s->items.begin() + i);
  // Both are row indexes, so they have to be adjusted together with the erase.
  ShiftForDeletion(s->focusItem, i);
  ShiftForDeletion(s->mark, i);
  s->barsDirty = true;
  InvalidateFrom(s, i);
  return TRUE;
}

LRESULT DeleteAll(ListViewState *s) {
  // A nonzero answer means the parent does not want a separate LVN_DELETEITEM for each row.
  const bool quiet = NotifyItem(s, LVN_DELETEALLITEMS, -1, 0, 0, 0) != 0;
  if (!IsWindow(s->hwnd)) return FALSE;
  // The rows stay in place until the notices have gone out, so a handler can still query them.
  if (!quiet)
    for (int i = 0; i < Count(s); ++i) NotifyItem(s, LVN_DELETEITEM, i, 0, 0, 0);
  if (!IsWindow(s->hwnd)) return FALSE;
  s->items.clear();
  s->focusItem = s->mark = -1;
  s->top = 0;
  UpdateBars(s);
  InvalidateRows(s);
  return TRUE;
}

LRESULT GetItem(ListViewState *s, LVITEM *lv) {
  if (!lv || !Valid(s, lv->iItem)) return FALSE;
  LvItem &it = Item(s, lv->iItem);
  // Text is copied into the caller's buffer, limited by cchTextMax. Without a buffer the text is
  // skipped and the other fields are still filled.
  if ((lv->mask & LVIF_TEXT) && lv->pszText && lv->cchTextMax > 0)
    platform::CopyGbkField(lv->pszText, static_cast<size_t>(lv->cchTextMax), CellText(s, lv->iItem, lv->iSubItem));
  if (lv->mask & LVIF_PARAM) lv->lParam = it.lParam;
  if (lv->mask & LVIF_STATE) lv->state = it.state & lv->stateMask;
  if (lv->mask & LVIF_IMAGE) lv->iImage = it.image;
  return TRUE;
}

LRESULT SetItem(ListViewState *s, const LVITEM *lv) {
  if (!lv || !Valid(s, lv->iItem)) return FALSE;
  if (lv->mask & LVIF_TEXT) SetItemText(s, lv->iItem, lv->iSubItem, lv->pszText);
  if (lv->mask & LVIF_PARAM) Item(s, lv->iItem).lParam = lv->lParam;
  if (lv->mask & LVIF_IMAGE) Item(s, lv->iItem).image = lv->iImage;
  // Done after the other fields, because SetState notifies the parent: the notices then carry the
  // new lParam, and a handler that deletes the row cannot disturb the earlier writes.
  if (lv->mask & LVIF_STATE) SetState(s, lv->iItem, lv->state, lv->stateMask);
  InvalidateRow(s, lv->iItem);
  return TRUE;
}

LRESULT GetNextItem(ListViewState *s, int start, UINT flags) {
  // A row must have every requested state. With neither flag, want is 0 and the next row matches
  // whatever its state.
  const UINT want = flags & (LVNI_SELECTED | LVNI_FOCUSED);
  const bool up = (flags & LVNI_ABOVE) != 0;
  int i = start;
  for (;;) {
    // The search leaves out start itself, so -1 begins at row 0 and a caller can walk the
    // selection by passing back the last result. With rows 2 and 5 selected, start 2 gives 5 and
    // start 5 gives -1.
    i = up ? i - 1 : i + 1;
    if (up && start < 0) return -1;
    if (!Valid(s, i)) return -1;
    if ((Item(s, i).state & want) == want) return i;
  }
}

// ---- Columns ----

LRESULT InsertColumn(ListViewState *s, int index, const LVCOLUMN *col) {
  if (!col || !s->header) return -1;
  index = std::clamp(index, 0, static_cast<int>(s->cols.size()));
  LvColumn c;
  if (col->mask & LVCF_FMT) c.fmt = col->fmt & LVCFMT_JUSTIFYMASK;
  // Without LVCF_SUBITEM the column shows the sub-item with its own index.
  c.subItem = (col->mask & LVCF_SUBITEM) ? col->iSubItem : index;
  HDITEM hd{};
  hd.mask = HDI_FORMAT | HDI_WIDTH;
  hd.fmt = c.fmt;
  hd.cxy = (col->mask & LVCF_WIDTH) ? col->cx : 50;
  if ((col->mask & LVCF_TEXT) && col->pszText) {
    hd.mask |= HDI_TEXT;
    hd.pszText = col->pszText;
  }
  if (col->mask & LVCF_ORDER) {
    hd.mask |= HDI_ORDER;
    hd.iOrder = col->iOrder;
  }
  // Inserted at the same index here and in the header, which keeps the two lists parallel.
  s->cols.insert(s->cols.begin() + index, c);
  SendMessage(s->header, HDM_INSERTITEM, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&hd));
  // The cached positions must be dropped before UpdateBars measures the new total width.
  ColumnsChanged(s);
  UpdateBars(s);
  InvalidateRows(s);
  return index;
}

LRESULT GetColumn(ListViewState *s, int index, LVCOLUMN *col) {
  if (!col || index < 0 || index >= static_cast<int>(s->cols.size())) return FALSE;
  HDITEM hd{};
  // Alignment and sub-item come from cols, the rest from the header, which writes the caption
  // straight into the caller's buffer.
  hd.mask = HDI_WIDTH | HDI_ORDER | ((col->mask & LVCF_TEXT) ? HDI_TEXT : 0);
  hd.pszText = col->pszText;
  hd.cchTextMax = col->cchTextMax;
  SendMessage(s->header, HDM_GETITEM, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&hd));
  if (col->mask & LVCF_FMT) col->fmt = s->cols[static_cast<size_t>(index)].fmt;
  if (col->mask & LVCF_WIDTH) col->cx = hd.cxy;
  if (col->mask & LVCF_SUBITEM) col->iSubItem = s->cols[static_cast<size_t>(index)].subItem;
  if (col->mask & LVCF_ORDER) col->iOrder = hd.iOrder;
  return TRUE;
}

// Changes only the fields named in the mask. The sub-item is stored here alone, since the header
// has no use for it, while the alignment goes to both.
LRESULT SetColumn(ListViewState *s, int index, const LVCOLUMN *col) {
  if (!col || index < 0 || index >= static_cast<int>(s->cols.size())) return FALSE;
  LvColumn &c = s->cols[static_cast<size_t>(index)];
  HDITEM hd{};
  if (col->mask & LVCF_FMT) {
    c.fmt = col->fmt & LVCFMT_JUSTIFYMASK;
    hd.mask |= HDI_FORMAT;
    hd.fmt = c.fmt;
  }
  if (col->mask & LVCF_SUBITEM) c.subItem = col->iSubItem;
  if (col->mask & LVCF_WIDTH) {
    hd.mask |= HDI_WIDTH;
    hd.cxy = col->cx;
  }
  if ((col->mask & LVCF_TEXT) && col->pszText) {
    hd.mask |= HDI_TEXT;
    hd.pszText = col->pszText;
  }
  if (col->mask & LVCF_ORDER) {
    hd.mask |= HDI_ORDER;
    hd.iOrder = col->iOrder;
  }
  SendMessage(s->header, HDM_SETITEM, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&hd));
  ColumnsChanged(s);
  UpdateBars(s);
  InvalidateRows(s);
  return TRUE;
}

int TextWidth(ListViewState *s, const std::string &t) {
  HDC dc = GetDC(s->hwnd);
  if (!dc) return 0;
  // A fresh device context has the system's default font, so the list's font must be selected for
  // the width to match the painting. The old one is put back before the context is released.
  HGDIOBJ old = SelectObject(dc, FontOr(s->font));
  SIZE sz{0, 0};
  GetTextExtentPoint32(dc, t.data(), static_cast<int>(t.size()), &sz);
  SelectObject(dc, old);
  ReleaseDC(s->hwnd, dc);
  return sz.cx;
}

LRESULT SetColumnWidth(ListViewState *s, int index, int width) {
  if (index < 0 || index >= static_cast<int>(s->cols.size())) return FALSE;
  if (width < 0) {
    // -1: as wide as the widest text, -2: and the caption.
    const int sub = s->cols[static_cast<size_t>(index)].subItem;
    int w = 0;
    // Measures each row's text in this column, so the cost grows with the number of rows.
    for (int i = 0; i < Count(s); ++i) w = std::max(w, TextWidth(s, CellText(s, i, sub)));
    if (width == -2) {
      char buf[260] = {};
      HDITEM hd{};
      hd.mask = HDI_TEXT;
      hd.pszText = buf;
      // Only as much of the caption as fits the buffer is measured.
      hd.cchTextMax = sizeof(buf);
      SendMessage(s->header, HDM_GETITEM, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&hd));
      w = std::max(w, TextWidth(s, buf));
    }
    // With the widest text at 80 pixels and a caption of 100, -1 gives 92 and -2 gives 112.
    width = w + 2 * kCellMargin;
  }
  LVCOLUMN col{};
  col.mask = LVCF_WIDTH;
  col.cx = width;
  return SetColumn(s, index, &col);
}

void SetExStyle(ListViewState *s, DWORD mask, DWORD style) {
  // A mask of 0 replaces the whole style. Otherwise only the masked bits change: adding one style
  // with its own bit as mask leaves the others set.
  if (mask == 0) mask = 0xFFFFFFFFu;
  s->exStyle = (s->exStyle & ~mask) | (style & mask);
  if (s->header) {
    const DWORD hs = Style(s->header);
    // The header decides for itself whether to start a drag, so the list's style bit is mirrored
    // in the header's window style, and written only when it differs.
    const DWORD want = (s->exStyle & LVS_EX_HEADERDRAGDROP) ? (hs | HDS_DRAGDROP) : (hs & ~HDS_DRAGDROP);
    if (want != hs) SetWindowLongPtr(s->header, GWL_STYLE, static_cast<LONG_PTR>(want));
  }
  InvalidateRows(s);
}

LRESULT HeaderNotice(ListViewState *s, const NMHDR *hdr) {
  const auto *nm = reinterpret_cast<const NMHEADER *>(hdr);
  switch (hdr->code) {
    case HDN_ITEMCHANGED:
    // Sent while a divider is being dragged, so the rows follow the movement. UpdateWindow paints
    // them at once instead of waiting for the queue.
    case HDN_TRACK:
      ColumnsChanged(s);
      UpdateBars(s);
      InvalidateRows(s);
      UpdateWindow(s->hwnd);
      return 0;
    case HDN_BEGINDRAG:
    case HDN_ENDDRAG:
      // TRUE tells the header to refuse the drag.
      return (s->exStyle & LVS_EX_HEADERDRAGDROP) ? FALSE : TRUE;
    case HDN_ITEMCLICK: {
      NMLISTVIEW lv{};
      lv.iItem = -1;
      // The column index goes in iSubItem, and iItem is -1 because no row is involved.
      lv.iSubItem = nm->iItem;
      SendNotify(s->hwnd, &lv.hdr, LVN_COLUMNCLICK);
      return 0;
    }
    default:
      return 0;
  }
}

void Create(ListViewState *s) {
  const DWORD style = WS_CHILD | WS_VISIBLE | HDS_HORZ | HDS_FULLDRAG |
                      ((Style(s->hwnd) & LVS_NOSORTHEADER) ? 0 : HDS_BUTTONS);
  const RECT c = Client(s);
  // The height of 20 is provisional; LayoutHeader sets the real one right away. As a child window
  // the header sends its notices to ListViewProc, which passes them to HeaderNotice.
  s->header = CreateWindowEx(0, WC_HEADER, "", style, 0, 0, c.right, 20, s->hwnd, nullptr, nullptr, nullptr);
  LayoutHeader(s);
  UpdateBars(s);
}

// Messages that only change or read rows: the scroll bars wait for the next message that
// shows, measures or scrolls the list, so filling a list costs no drawing of its bars.
bool RowMessage(UINT msg) {
  // A message belongs here only if its answer does not depend on top or the bars, as both may be
  // out of date while barsDirty is set.
  switch (msg) {
    case LVM_INSERTITEM:
    case LVM_DELETEITEM:
    case LVM_SETITEM:
    case LVM_SETITEMTEXT:
    case LVM_GETITEM:
    case LVM_GETITEMTEXT:
    case LVM_GETITEMCOUNT:
    case LVM_SETITEMSTATE:
    case LVM_GETITEMSTATE:
    case LVM_GETNEXTITEM:
      return true;
    default:
      return false;
  }
}

}  // namespace

LRESULT CALLBACK ListViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ListViewState *s = StateFor<ListViewState>(hwnd, msg);
  if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
  // Settles postponed bar updates before anything that may use the scroll position, so that a
  // paint or a hit test does not work with a top beyond the last page.
  if (s->barsDirty && !RowMessage(msg)) UpdateBars(s);
  switch (msg) {
    case WM_CREATE:
      Create(s);
      return 0;
    case WM_ERASEBKGND:
      Erase(s, reinterpret_cast<HDC>(wParam));
      // Tells Windows that the background is done.
      return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      Paint(s, wParam);
      return 0;
    case WM_SIZE:
      LayoutHeader(s);
      UpdateBars(s);
      InvalidateRows(s);
      return 0;
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wParam);
      // The new font needs a new row height, measured at the next call of RowHeight. The header
      // gets the font before LayoutHeader asks it for its height.
      s->rowHeight = 0;
      if (s->header) SendMessage(s->header, WM_SETFONT, wParam, lParam);
      LayoutHeader(s);
      UpdateBars(s);
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(FontOr(s->font));
    case WM_SETREDRAW:
      s->redraw = wParam != 0;
      if (s->redraw) {
        UpdateBars(s);
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    // The style may have shown or hidden the header, which moves the rows.
    case WM_STYLECHANGED:
      LayoutHeader(s);
      UpdateBars(s);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETDLGCODE:
      // Keeps a dialog from using the arrow keys and characters for its own navigation.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      s->focus = msg == WM_SETFOCUS;
      if (!s->focus) s->pressed = false;
      // The highlight and the focus rectangle depend on the focus, so the rows are repainted.
      InvalidateRows(s);
      NMHDR hdr{};
      SendNotify(hwnd, &hdr, s->focus ? NM_SETFOCUS : NM_KILLFOCUS);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
      MouseDown(s, msg, wParam, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
      // A release without a press here is not a click. The right button still goes to
      // DefWindowProc, which turns it into WM_CONTEXTMENU.
      if (!s->pressed) return msg == WM_RBUTTONUP ? DefWindowProc(hwnd, msg, wParam, lParam) : 0;
      s->pressed = false;
      const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      UINT flags = 0;
      int sub = -1;
      // The row reported is the one under the release point, which may differ from the one
      // pressed.
      const int i = HitTest(s, p, &flags, &sub);
      NotifyActivate(s, msg == WM_LBUTTONUP ? NM_CLICK : NM_RCLICK, i, sub, p, static_cast<UINT>(wParam));
      if (msg == WM_RBUTTONUP && IsWindow(hwnd)) return DefWindowProc(hwnd, msg, wParam, lParam);
      return 0;
    }
    case WM_MOUSEWHEEL:
      SetTop(s, WheelTop(wParam, s->top, std::max(1, PageRows(s)), Count(s)));
      return 0;
    case WM_VSCROLL:
      SetTop(s, ScrolledTop(hwnd, LOWORD(wParam), s->top, std::max(1, PageRows(s)), Count(s)));
      return 0;
    case WM_HSCROLL:
      SetXOffset(s, ScrolledX(hwnd, LOWORD(wParam), s->xOffset, Client(s).right, TotalWidth(s)));
      return 0;
    case WM_KEYDOWN:
      KeyDown(s, wParam);
      return 0;
    case WM_CHAR:
      Char(s, wParam);
      return 0;
    case WM_NOTIFY: {
      const auto *hdr = reinterpret_cast<const NMHDR *>(lParam);
      if (hdr && hdr->hwndFrom == s->header) return HeaderNotice(s, hdr);
      return 0;
    }

    case LVM_GETITEMCOUNT:
      return Count(s);
    case LVM_INSERTITEM:
      return InsertItem(s, reinterpret_cast<const LVITEM *>(lParam));
    case LVM_DELETEITEM:
      return DeleteItem(s, static_cast<int>(wParam));
    case LVM_DELETEALLITEMS:
      return DeleteAll(s);
    case LVM_GETITEM:
      return GetItem(s, reinterpret_cast<LVITEM *>(lParam));
    case LVM_SETITEM:
      return SetItem(s, reinterpret_cast<const LVITEM *>(lParam));
    case LVM_GETITEMTEXT: {
      auto *lv = reinterpret_cast<LVITEM *>(lParam);
      const int i = static_cast<int>(wParam);
      if (!lv || !Valid(s, i) || !lv->pszText || lv->cchTextMax <= 0) return 0;
      return static_cast<LRESULT>(
          platform::CopyGbkField(lv->pszText, static_cast<size_t>(lv->cchTextMax), CellText(s, i, lv->iSubItem)));
    }
    case LVM_SETITEMTEXT: {
      const auto *lv = reinterpret_cast<const LVITEM *>(lParam);
      return lv ? SetItemText(s, static_cast<int>(wParam), lv->iSubItem, lv->pszText) : FALSE;
    }
    case LVM_SETITEMSTATE: {
      const auto *lv = reinterpret_cast<const LVITEM *>(lParam);
      if (!lv) return FALSE;
      const int i = static_cast<int>(static_cast<intptr_t>(wParam));
      // -1 applies the change to the whole list and answers TRUE even if the parent refused it for
      // some rows.
      if (i == -1) {
        for (int k = 0; k < Count(s); ++k) SetState(s, k, lv->state, lv->stateMask);
        return TRUE;
      }
      return SetState(s, i, lv->state, lv->stateMask) ? TRUE : FALSE;
    }
    case LVM_GETITEMSTATE: {
      const int i = static_cast<int>(wParam);
      return Valid(s, i) ? static_cast<LRESULT>(Item(s, i).state & static_cast<UINT>(lParam)) : 0;
    }
    case LVM_GETNEXTITEM:
      return GetNextItem(s, static_cast<int>(static_cast<intptr_t>(wParam)), static_cast<UINT>(lParam));
    case LVM_GETSELECTEDCOUNT:
      // Counted on request, so there is no running total to keep in step with state changes.
      return std::count_if(s->items.begin(), s->items.end(), [](const auto &it) { return (it->state & LVIS_SELECTED) != 0; });
    case LVM_GETSELECTIONMARK:
      return s->mark;
    case LVM_SETSELECTIONMARK: {
      const int old = s->mark;
      s->mark = static_cast<int>(lParam);
      return old;
    }
    case LVM_ENSUREVISIBLE:
      EnsureVisible(s, static_cast<int>(wParam));
      return Valid(s, static_cast<int>(wParam)) ? TRUE : FALSE;
    case LVM_GETTOPINDEX:
      return s->top;
    case LVM_GETCOUNTPERPAGE:
      return PageRows(s);
    case LVM_SCROLL:
      if (wParam) SetXOffset(s, s->xOffset + static_cast<int>(static_cast<intptr_t>(wParam)));
      if (lParam) {
        const int dy = static_cast<int>(lParam);
        // Rounds pixels to rows away from zero, so even a small distance scrolls. With 18 pixel
        // rows, 1 gives 18 / 18 = 1 row, 19 gives 36 / 18 = 2 rows and -1 gives -1 row.
        const int rows = (dy + (dy > 0 ? RowHeight(s) - 1 : -(RowHeight(s) - 1))) / RowHeight(s);
        SetTop(s, s->top + rows);
      }
      return TRUE;
    case LVM_REDRAWITEMS:
      for (int i = static_cast<int>(wParam); i <= static_cast<int>(lParam); ++i) InvalidateRow(s, i);
      return TRUE;
    case LVM_UPDATE:
      InvalidateRow(s, static_cast<int>(wParam));
      UpdateWindow(hwnd);
      return TRUE;
    case LVM_GETITEMRECT:
    case LVM_GETSUBITEMRECT: {
      auto *r = reinterpret_cast<RECT *>(lParam);
      const int i = static_cast<int>(wParam);
      if (!r || !Valid(s, i)) return FALSE;
      // The rectangle is input as well as output: left holds the requested part and top the
      // sub-item. Both are read before the result overwrites them.
      const int code = r->left;
      const int sub = msg == LVM_GETSUBITEMRECT ? static_cast<int>(r->top) : 0;
      if (msg == LVM_GETSUBITEMRECT && sub > 0) {
        int col = -1;
        // Translates the sub-item into a column index, since the two can differ. If several
        // columns show the same sub-item, the last one is used.
        for (size_t k = 0; k < s->cols.size(); ++k)
          if (s->cols[k].subItem == sub) col = static_cast<int>(k);
        if (col < 0) return FALSE;
        *r = CellRect(s, i, col);
        return TRUE;
      }
      switch (code) {
        case LVIR_BOUNDS: *r = RowBounds(s, i); break;
        case LVIR_ICON: {
          // No icon is drawn, so its rectangle has zero width at the left edge of column 0.
          const RECT c = CellRect(s, i, 0);
          *r = RECT{c.left, c.top, c.left, c.bottom};
          break;
        }
        case LVIR_LABEL: *r = CellRect(s, i, 0); break;
        case LVIR_SELECTBOUNDS: *r = SelectBounds(s, i); break;
        default: return FALSE;
      }
      return TRUE;
    }
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
      auto *info = reinterpret_cast<LVHITTESTINFO *>(lParam);
      if (!info) return -1;
      if (msg == LVM_SUBITEMHITTEST)
        info->iItem = HitTest(s, info->pt, &info->flags, &info->iSubItem, true);
      else
        info->iItem = HitTest(s, info->pt, &info->flags, nullptr);
      return info->iItem;
    }
    case LVM_INSERTCOLUMN:
      return InsertColumn(s, static_cast<int>(wParam), reinterpret_cast<const LVCOLUMN *>(lParam));
    case LVM_DELETECOLUMN: {
      const int index = static_cast<int>(wParam);
      if (index < 0 || index >= static_cast<int>(s->cols.size())) return FALSE;
      // Removed here and in the header at the same index, so the remaining entries still match.
      s->cols.erase(s->cols.begin() + index);
      SendMessage(s->header, HDM_DELETEITEM, wParam, 0);
      ColumnsChanged(s);
      UpdateBars(s);
      InvalidateRows(s);
      return TRUE;
    }
    case LVM_GETCOLUMN:
      return GetColumn(s, static_cast<int>(wParam), reinterpret_cast<LVCOLUMN *>(lParam));
    case LVM_SETCOLUMN:
      return SetColumn(s, static_cast<int>(wParam), reinterpret_cast<const LVCOLUMN *>(lParam));
    case LVM_GETCOLUMNWIDTH: {
      LVCOLUMN col{};
      col.mask = LVCF_WIDTH;
      return GetColumn(s, static_cast<int>(wParam), &col) ? col.cx : 0;
    }
    case LVM_SETCOLUMNWIDTH:
      // The width arrives in the low word. The cast to short restores the sign, so 0xFFFF becomes
      // -1 and asks for a fitted width.
      return SetColumnWidth(s, static_cast<int>(wParam), static_cast<short>(LOWORD(lParam)));
    case LVM_GETHEADER:
      return reinterpret_cast<LRESULT>(s->header);
    case LVM_GETCOLUMNORDERARRAY:
      return SendMessage(s->header, HDM_GETORDERARRAY, wParam, lParam);
    case LVM_SETCOLUMNORDERARRAY: {
      const LRESULT r = SendMessage(s->header, HDM_SETORDERARRAY, wParam, lParam);
      // A new order moves the columns but leaves their total width alone, so the cache is dropped
      // without updating the bars.
      ColumnsChanged(s);
      InvalidateRows(s);
      return r;
    }
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      const DWORD old = s->exStyle;
      SetExStyle(s, static_cast<DWORD>(wParam), static_cast<DWORD>(lParam));
      return static_cast<LRESULT>(old);
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
      return static_cast<LRESULT>(s->exStyle);
    case LVM_SETBKCOLOR:
      s->bk = static_cast<COLORREF>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case LVM_GETBKCOLOR:
      return static_cast<LRESULT>(BkColor(s));
    case LVM_SETTEXTCOLOR:
      s->text = static_cast<COLORREF>(lParam);
      InvalidateRows(s);
      return TRUE;
    case LVM_GETTEXTCOLOR:
      return static_cast<LRESULT>(TextColor(s));
    case LVM_SETTEXTBKCOLOR:
      s->textBk = static_cast<COLORREF>(lParam);
      InvalidateRows(s);
      return TRUE;
    case LVM_GETTEXTBKCOLOR:
      return static_cast<LRESULT>(s->textBk == CLR_DEFAULT ? BkColor(s) : s->textBk);
    default:
      return DefaultMessage(hwnd, nullptr, msg, wParam, lParam);
  }
}

}  // namespace forms::stdwin
