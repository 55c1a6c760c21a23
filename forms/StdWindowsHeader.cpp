// "SysHeader32": the column header of a list view (or any window): a row of items, each
// with a caption, a width, an alignment (HDF_LEFT, HDF_RIGHT, HDF_CENTER) and a place from
// the left (its order).
//
// It paints in two steps that a replaced window procedure can take over: WM_ERASEBKGND
// fills the background, WM_PAINT draws the items (raised faces, captions 6 pixels in with an
// end ellipsis). A press on a divider (4 pixels either side of an item's right edge) sizes
// the item by dragging (HDN_BEGINTRACK, which the parent may refuse, HDN_TRACK, the
// HDN_ITEMCHANGING / HDN_ITEMCHANGED of each new width, HDN_ENDTRACK); with HDS_DRAGDROP a
// press on an item that moves more than 4 pixels drags it to another place (HDN_BEGINDRAG,
// HDN_ENDDRAG with the new place in iOrder, either refusable by a non-zero answer, then
// HDN_ITEMCHANGED with HDI_ORDER); a click (HDS_BUTTONS) gives HDN_ITEMCLICK, a double click
// on a divider HDN_DIVIDERDBLCLICK. HDM_LAYOUT gives the parent the header's place.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "forms/StdWindowsLists.h"
#include "platform/Gbk.h"

namespace forms::stdwin {

namespace {

// Reach on both sides of a right edge, ends included: an edge at 100 is grabbed from x = 96 to x =
// 104.
constexpr int kDividerSlop = 4;
// The pointer must move more than this before a press turns into a drag, so a move of 4 pixels
// still counts as a click and 5 starts the drag.
constexpr int kDragStart = 4;

struct HdItem {
  std::string text;
  int width = 0;
  int fmt = HDF_LEFT;
  LPARAM lParam = 0;
};

// Items are stored by index, and the order vector alone says where they stand on screen. A mouse
// action uses either track or pressed, with -1 meaning none; dragging has a meaning only while
// pressed holds an item.
struct HeaderState {
  HWND hwnd = nullptr;
  HFONT font = nullptr;
  std::vector<HdItem> items;
  // Must stay a permutation of 0 to Count - 1, because the loops here use its entries as indexes
  // into items without a range check. Inserting, deleting and HDM_SETORDERARRAY keep it so.
  std::vector<int> order;  // order[place] = item index
  int pressed = -1;        // item pressed as a button (or to be dragged)
  int track = -1;          // item whose divider is dragged
  int trackStartX = 0;
  int trackStartWidth = 0;
  int dragStartX = 0;
  int dragX = 0;
  bool dragging = false;

  void Attach(HWND h) { hwnd = h; }
};

int Count(const HeaderState *s) { return static_cast<int>(s->items.size()); }
bool Valid(const HeaderState *s, int i) { return i >= 0 && i < Count(s); }

// Turns an item index into its place by a linear search, the reverse of reading order[place]; -1
// when the index is not there.
int PlaceOf(const HeaderState *s, int index) {
  for (size_t k = 0; k < s->order.size(); ++k)
    if (s->order[k] == index) return static_cast<int>(k);
  return -1;
}

// Left edges are not stored: they are summed from the widths in display order. With widths 50, 80
// and order 1, 0, item 0 spans 80 to 130. An unknown index gives an empty rectangle.
RECT ItemRect(const HeaderState *s, int index) {
  RECT c;
  GetClientRect(s->hwnd, &c);
  int x = 0;
  for (int idx : s->order) {
    const int w = s->items[static_cast<size_t>(idx)].width;
    if (idx == index) return RECT{x, 0, x + w, c.bottom};
    x += w;
  }
  return RECT{0, 0, 0, 0};
}

int HeightOf(const HeaderState *s) { return FontLineHeight(s->hwnd, s->font) + 6; }

// What lies under x: an item (its index) and whether on its divider.
int HitTest(const HeaderState *s, int x, int y, UINT *flags) {
  RECT c;
  GetClientRect(s->hwnd, &c);
  *flags = HHT_NOWHERE;
  // The capture keeps sending mouse messages from outside the window, so a release above or below
  // the header must hit nothing.
  if (y < 0 || y >= c.bottom) return -1;
  int left = 0;
  int divider = -1;
  // Dividers are searched in a pass of their own before the item bodies, since the slop reaches
  // into the neighbouring item. With widths 50, 0, 80, two edges lie at 50: x = 48 keeps the first
  // item, x = 51 moves on to the hidden second one.
  for (int idx : s->order) {
    const int right = left + s->items[static_cast<size_t>(idx)].width;
    // The divider belongs to the item left of it; right of the edge a hidden item that
    // follows at the same edge is opened instead.
    if (x >= right - kDividerSlop && x <= right + kDividerSlop && (divider < 0 || x >= right)) divider = idx;
    left = right;
  }
  if (divider >= 0) {
    *flags = HHT_ONDIVIDER;
    return divider;
  }
  left = 0;
  for (int idx : s->order) {
    const int right = left + s->items[static_cast<size_t>(idx)].width;
    // Left edge in, right edge out, so neighbouring items never both claim a pixel and an item of
    // width 0 is never hit here.
    if (x >= left && x < right) {
      *flags = HHT_ONHEADER;
      return idx;
    }
    left = right;
  }
  return -1;
}

// The place an item dragged to x goes to: after every other item whose middle is left of x.
int DropPlace(const HeaderState *s, int item, int x) {
  int left = 0, place = 0;
  for (int idx : s->order) {
    const int w = s->items[static_cast<size_t>(idx)].width;
    if (idx != item && left + w / 2 < x) ++place;
    left += w;
  }
  return place;
}

// Sends the item's present state to the parent and returns its answer, which callers read as a
// refusal when it is not zero. The structures live on this stack frame and the text points into
// the item's own string, so the parent may use them only during the call.
LRESULT Notify(HeaderState *s, UINT code, int item, UINT mask, int button = 0) {
  HDITEM hd{};
  NMHEADER nm{};
  nm.iItem = item;
  nm.iButton = button;
  // For an index out of range, such as the -1 sent after a whole new order, pitem stays null.
  if (Valid(s, item)) {
    const HdItem &it = s->items[static_cast<size_t>(item)];
    hd.mask = mask;
    hd.cxy = it.width;
    hd.fmt = it.fmt;
    hd.lParam = it.lParam;
    hd.iOrder = PlaceOf(s, item);
    hd.pszText = const_cast<char *>(it.text.c_str());
    hd.cchTextMax = static_cast<int>(it.text.size()) + 1;
    nm.pitem = &hd;
  }
  return SendNotify(s->hwnd, &nm.hdr, code);
}

void Redraw(HeaderState *s) { InvalidateRect(s->hwnd, nullptr, TRUE); }

// Negative widths become 0, and an unchanged width returns before any notification, so mouse moves
// that leave the width alone send no change messages. A non-zero answer to HDN_ITEMCHANGING keeps
// the old width.
void SetWidth(HeaderState *s, int item, int width, bool notify) {
  if (!Valid(s, item)) return;
  width = std::max(0, width);
  if (s->items[static_cast<size_t>(item)].width == width) return;
  if (notify && Notify(s, HDN_ITEMCHANGING, item, HDI_WIDTH)) return;
  s->items[static_cast<size_t>(item)].width = width;
  Redraw(s);
  if (notify) Notify(s, HDN_ITEMCHANGED, item, HDI_WIDTH);
}

// The place refers to the row after the item has been removed. Moving the first of A, B, C to
// place 2 gives B, C, A; the clamp to Count - 1 keeps the insertion within the shortened vector.
void MoveToPlace(HeaderState *s, int item, int place) {
  const int from = PlaceOf(s, item);
  if (from < 0) return;
  place = std::clamp(place, 0, Count(s) - 1);
  s->order.erase(s->order.begin() + from);
  s->order.insert(s->order.begin() + place, item);
  Redraw(s);
}

// ---- Painting ----

void Erase(HeaderState *s, HDC dc) {
  RECT c;
  GetClientRect(s->hwnd, &c);
  FillSys(dc, c, COLOR_BTNFACE);
}

void Paint(HeaderState *s, WPARAM wParam) {
  PaintScope paint(s->hwnd, wParam);
  HDC dc = paint.dc();
  if (!dc) return;
  SelectObject(dc, FontOr(s->font));
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  const bool enabled = IsWindowEnabled(s->hwnd) != FALSE;
  for (int idx : s->order) {
    RECT r = ItemRect(s, idx);
    // Items of width 0 still hold a place in the order but have nothing to draw.
    if (r.right <= r.left) continue;
    const HdItem &it = s->items[static_cast<size_t>(idx)];
    // The pressed look goes away once a drag begins, and a header with only HDS_DRAGDROP never
    // shows it although pressed is set.
    const bool down = idx == s->pressed && !s->dragging && (Style(s->hwnd) & HDS_BUTTONS);
    if (down) {
      FrameRect(dc, &r, GetSysColorBrush(COLOR_3DSHADOW));
    } else {
      DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_SOFT);
    }
    RECT t = r;
    // Shifting the caption by one pixel makes the face look pushed in.
    if (down) OffsetRect(&t, 1, 1);
    const UINT align = (it.fmt & HDF_JUSTIFYMASK) == HDF_CENTER ? DT_CENTER
                       : (it.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT ? DT_RIGHT
                                                                  : DT_LEFT;
    if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawRowText(dc, t, it.text, align, 6);
  }
  if (s->dragging) {
    // Where the dragged item would go: a mark at the left edge of the item it goes before.
    const int place = DropPlace(s, s->pressed, s->dragX);
    int x = 0, seen = 0;
    // Walks to the left edge of the item at that place, counting the others but still adding the
    // dragged item's width, as it is drawn in its old position. Three items of 100 with item 0
    // going to place 1 put the mark at 200; past the last item, x ends at the total width.
    for (int idx : s->order) {
      if (idx == s->pressed) {
        x += s->items[static_cast<size_t>(idx)].width;
        continue;
      }
      if (seen++ == place) break;
      x += s->items[static_cast<size_t>(idx)].width;
    }
    RECT c;
    GetClientRect(s->hwnd, &c);
    RECT mark{std::max(0, x - 1), 0, x + 1, c.bottom};
    FillSys(dc, mark, COLOR_HIGHLIGHT);
  }
}

// ---- Mouse ----

void EndAll(HeaderState *s) {
  s->track = -1;
  s->pressed = -1;
  s->dragging = false;
  if (GetCapture() == s->hwnd) ReleaseCapture();
  Redraw(s);
}

void MouseDown(HeaderState *s, int x, int y) {
  UINT flags = 0;
  const int i = HitTest(s, x, y, &flags);
  if (i < 0) return;
  if (flags == HHT_ONDIVIDER) {
    // The parent is asked before any state is set, so a refusal leaves nothing to undo.
    if (Notify(s, HDN_BEGINTRACK, i, HDI_WIDTH)) return;
    s->track = i;
    s->trackStartX = x;
    s->trackStartWidth = s->items[static_cast<size_t>(i)].width;
    SetCapture(s->hwnd);
    return;
  }
  // With neither style a press on an item has no effect, but the dividers above still work.
  if (!(Style(s->hwnd) & (HDS_BUTTONS | HDS_DRAGDROP))) return;
  s->pressed = i;
  s->dragStartX = s->dragX = x;
  SetCapture(s->hwnd);
  Redraw(s);
}

void MouseMove(HeaderState *s, int x) {
  if (s->track >= 0) {
    // Worked out from the start of the drag rather than step by step, so going past the limit adds
    // up no error. Starting at x = 205 with width 100, x = 180 gives 75 and x = 90 gives 0.
    const int width = std::max(0, s->trackStartWidth + x - s->trackStartX);
    Notify(s, HDN_TRACK, s->track, HDI_WIDTH);
    SetWidth(s, s->track, width, true);
    // Paints right away, so the divider follows the pointer instead of waiting for the queue to
    // empty.
    UpdateWindow(s->hwnd);
    return;
  }
  if (s->pressed < 0) return;
  s->dragX = x;
  if (!s->dragging && (Style(s->hwnd) & HDS_DRAGDROP) && std::abs(x - s->dragStartX) > kDragStart) {
    // A refusal drops the press as well, so releasing the button afterwards gives no click.
    if (Notify(s, HDN_BEGINDRAG, s->pressed, HDI_ORDER)) {
      EndAll(s);
      return;
    }
    s->dragging = true;
  }
  if (s->dragging) Redraw(s);
}

void MouseUp(HeaderState *s, int x, int y) {
  if (s->track >= 0) {
    // The index is kept locally because track must be reset before the capture goes, or
    // WM_CAPTURECHANGED would treat the release as a cancelled action.
    const int item = s->track;
    s->track = -1;
    if (GetCapture() == s->hwnd) ReleaseCapture();
    Notify(s, HDN_ENDTRACK, item, HDI_WIDTH);
    return;
  }
  const int item = s->pressed;
  if (item < 0) return;
  if (s->dragging) {
    const int place = DropPlace(s, item, x);
    s->dragging = false;
    s->pressed = -1;
    if (GetCapture() == s->hwnd) ReleaseCapture();
    // Built by hand because Notify would report the item's present place in iOrder, while the
    // parent must see the proposed one.
    HDITEM hd{};
    hd.mask = HDI_ORDER;
    hd.iOrder = place;
    NMHEADER nm{};
    nm.iItem = item;
    nm.pitem = &hd;
    const bool refused = SendNotify(s->hwnd, &nm.hdr, HDN_ENDDRAG) != 0;
    // The item and its place are looked up again after the notification, since the parent may have
    // changed the items while answering. Dropping an item where it already stands sends no
    // HDN_ITEMCHANGED.
    if (!refused && IsWindow(s->hwnd) && Valid(s, item) && place != PlaceOf(s, item)) {
      MoveToPlace(s, item, place);
      Notify(s, HDN_ITEMCHANGED, item, HDI_ORDER);
    }
    if (IsWindow(s->hwnd)) Redraw(s);
    return;
  }
  EndAll(s);
  UINT flags = 0;
  // A click needs the release over the body of the item that was pressed; letting go on a divider
  // or on another item cancels it.
  if (HitTest(s, x, y, &flags) == item && flags == HHT_ONHEADER && (Style(s->hwnd) & HDS_BUTTONS))
    Notify(s, HDN_ITEMCLICK, item, 0);
}

// ---- Messages ----

LRESULT InsertItem(HeaderState *s, int index, const HDITEM *hd) {
  if (!hd) return -1;
  index = std::clamp(index, 0, Count(s));
  HdItem it;
  if (hd->mask & HDI_WIDTH) it.width = std::max(0, hd->cxy);
  if ((hd->mask & HDI_TEXT) && hd->pszText) it.text = hd->pszText;
  if (hd->mask & HDI_FORMAT) it.fmt = hd->fmt;
  if (hd->mask & HDI_LPARAM) it.lParam = hd->lParam;
  // Existing entries are renumbered before the new index enters the order. Inserting at 1 into
  // order 2, 0, 1 first gives 3, 0, 2, then 3, 1, 0, 2 when no HDI_ORDER is given.
  for (int &o : s->order)
    if (o >= index) ++o;
  s->items.insert(s->items.begin() + index, std::move(it));
  // Count already includes the new item here while the order vector does not, so Count - 1 is the
  // end of the order and a valid place to insert.
  const int place = (hd->mask & HDI_ORDER) ? std::clamp(hd->iOrder, 0, Count(s) - 1) : std::min(index, Count(s) - 1);
  s->order.insert(s->order.begin() + place, index);
  Redraw(s);
  return index;
}

// The index is taken out of the order and higher ones move down by one to match the shortened
// items: deleting 0 from order 2, 0, 1 leaves 1, 0.
LRESULT DeleteItem(HeaderState *s, int index) {
  if (!Valid(s, index)) return FALSE;
  s->items.erase(s->items.begin() + index);
  s->order.erase(std::remove(s->order.begin(), s->order.end(), index), s->order.end());
  for (int &o : s->order)
    if (o > index) --o;
  Redraw(s);
  return TRUE;
}

// Fills only the fields named in the mask. Text goes into the caller's own buffer, limited by
// cchTextMax, and is left out when there is no buffer.
LRESULT GetItem(const HeaderState *s, int index, HDITEM *hd) {
  if (!Valid(s, index) || !hd) return FALSE;
  const HdItem &it = s->items[static_cast<size_t>(index)];
  if (hd->mask & HDI_WIDTH) hd->cxy = it.width;
  if (hd->mask & HDI_FORMAT) hd->fmt = it.fmt;
  if (hd->mask & HDI_LPARAM) hd->lParam = it.lParam;
  if (hd->mask & HDI_ORDER) hd->iOrder = PlaceOf(s, index);
  if ((hd->mask & HDI_TEXT) && hd->pszText && hd->cchTextMax > 0)
    platform::CopyGbkField(hd->pszText, static_cast<size_t>(hd->cchTextMax), it.text);
  return TRUE;
}

// Only fields named in the mask change. A new width goes through SetWidth with its notifications,
// so the parent can refuse it, while text, format, lParam and order change without any.
LRESULT SetItem(HeaderState *s, int index, const HDITEM *hd) {
  if (!Valid(s, index) || !hd) return FALSE;
  HdItem &it = s->items[static_cast<size_t>(index)];
  if ((hd->mask & HDI_TEXT) && hd->pszText) it.text = hd->pszText;
  if (hd->mask & HDI_FORMAT) it.fmt = hd->fmt;
  if (hd->mask & HDI_LPARAM) it.lParam = hd->lParam;
  if (hd->mask & HDI_ORDER) MoveToPlace(s, index, hd->iOrder);
  if (hd->mask & HDI_WIDTH) SetWidth(s, index, hd->cxy, true);
  Redraw(s);
  return TRUE;
}

}  // namespace

LRESULT CALLBACK HeaderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  HeaderState *s = StateFor<HeaderState>(hwnd, msg);
  if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_ERASEBKGND:
      Erase(s, reinterpret_cast<HDC>(wParam));
      // Non-zero tells Windows that the background has been filled.
      return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      Paint(s, wParam);
      return 0;
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam)) Redraw(s);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(FontOr(s->font));
    case WM_SETCURSOR: {
      POINT p;
      GetCursorPos(&p);
      ScreenToClient(hwnd, &p);
      UINT flags = 0;
      // The sizing cursor stays for the whole divider drag, even when the pointer runs ahead of an
      // edge held at width 0.
      if (s->track >= 0 || (HitTest(s, p.x, p.y, &flags) >= 0 && flags == HHT_ONDIVIDER)) {
        SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
        return TRUE;
      }
      return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    case WM_LBUTTONDOWN:
      MouseDown(s, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_LBUTTONDBLCLK: {
      UINT flags = 0;
      const int i = HitTest(s, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), &flags);
      if (i >= 0 && flags == HHT_ONDIVIDER)
        Notify(s, HDN_DIVIDERDBLCLICK, i, 0);
      else
        MouseDown(s, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    }
    case WM_MOUSEMOVE:
      // The coordinate is read as signed, since under capture the pointer can be left of the
      // window and x negative.
      MouseMove(s, GET_X_LPARAM(lParam));
      return 0;
    case WM_LBUTTONUP:
      MouseUp(s, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_CAPTURECHANGED:
      // lParam is the window gaining the capture. If another window takes it, or none has it, an
      // unfinished action is dropped without changing the order.
      if (reinterpret_cast<HWND>(lParam) != hwnd && (s->track >= 0 || s->pressed >= 0)) {
        s->track = -1;
        s->pressed = -1;
        s->dragging = false;
        Redraw(s);
      }
      return 0;
    case HDM_GETITEMCOUNT:
      return Count(s);
    case HDM_INSERTITEM:
      return InsertItem(s, static_cast<int>(wParam), reinterpret_cast<const HDITEM *>(lParam));
    case HDM_DELETEITEM:
      return DeleteItem(s, static_cast<int>(wParam));
    case HDM_GETITEM:
      return GetItem(s, static_cast<int>(wParam), reinterpret_cast<HDITEM *>(lParam));
    case HDM_SETITEM:
      return SetItem(s, static_cast<int>(wParam), reinterpret_cast<const HDITEM *>(lParam));
    case HDM_GETITEMRECT:
      if (!Valid(s, static_cast<int>(wParam)) || !lParam) return FALSE;
      *reinterpret_cast<RECT *>(lParam) = ItemRect(s, static_cast<int>(wParam));
      return TRUE;
    case HDM_LAYOUT: {
      auto *layout = reinterpret_cast<HDLAYOUT *>(lParam);
      if (!layout || !layout->prc || !layout->pwpos) return FALSE;
      // A hidden header asks for height 0, so the rectangle left to the parent keeps its top.
      const int h = (Style(hwnd) & HDS_HIDDEN) ? 0 : HeightOf(s);
      RECT &r = *layout->prc;
      *layout->pwpos = WINDOWPOS{hwnd, nullptr, static_cast<int>(r.left), static_cast<int>(r.top),
                                 static_cast<int>(r.right - r.left), h, 0};
      // The rest of the rectangle is handed back for the rows: with a top of 0 and a header height
      // of 20, it now starts at 20.
      r.top += h;
      return TRUE;
    }
    case HDM_HITTEST: {
      auto *info = reinterpret_cast<HDHITTESTINFO *>(lParam);
      if (!info) return -1;
      info->iItem = HitTest(s, info->pt.x, info->pt.y, &info->flags);
      return info->iItem;
    }
    case HDM_ORDERTOINDEX: {
      const int place = static_cast<int>(wParam);
      // A place out of range is returned unchanged rather than as an error.
      return place >= 0 && place < Count(s) ? s->order[static_cast<size_t>(place)] : place;
    }
    case HDM_GETORDERARRAY: {
      int *out = reinterpret_cast<int *>(lParam);
      // The count must match exactly, as the whole order is copied to the caller's array.
      if (!out || static_cast<int>(wParam) != Count(s)) return FALSE;
      std::copy(s->order.begin(), s->order.end(), out);
      return TRUE;
    }
    case HDM_SETORDERARRAY: {
      const int *in = reinterpret_cast<const int *>(lParam);
      if (!in || static_cast<int>(wParam) != Count(s)) return FALSE;
      std::vector<int> order(in, in + Count(s));
      // A sorted copy must read 0, 1, 2 and so on, which proves that each index occurs once. For
      // example 0, 2, 2 fails at k = 1, and the present order stays untouched.
      std::vector<int> sorted = order;
      std::sort(sorted.begin(), sorted.end());
      for (int k = 0; k < Count(s); ++k)
        if (sorted[static_cast<size_t>(k)] != k) return FALSE;
      s->order = std::move(order);
      Redraw(s);
      Notify(s, HDN_ITEMCHANGED, -1, HDI_ORDER);
      return TRUE;
    }
    default:
      return DefaultMessage(hwnd, nullptr, msg, wParam, lParam);
  }
}

}  // namespace forms::stdwin
