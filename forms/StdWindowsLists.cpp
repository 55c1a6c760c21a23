// Pieces the list classes share: registration, row scrolling, type-ahead, row text.
#include "forms/StdWindowsLists.h"

#include <algorithm>

#include "platform/Clock.h"
#include "platform/Gbk.h"

namespace forms::stdwin {

// Registers the six list window classes and holds the arithmetic they share. The && chain stops at
// the first class that fails to register, and those before it stay registered. The scrolling
// helpers keep no state: each takes the current position, the page and the count and returns the
// new position, while SetRowBar and SetPixelBar put a position on the window's bar. Of the code
// here only TypeAhead remembers anything between calls: the prefix typed, the time of the last key
// and a waiting lead byte.
bool RegisterListClasses() {
  const HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  return RegisterStdClass(WC_LISTBOX, ListBoxProc, CS_DBLCLKS | CS_PARENTDC, arrow) &&
         RegisterStdClass(WC_COMBOLBOX, ListBoxProc, CS_DBLCLKS | CS_SAVEBITS, arrow) &&
         RegisterStdClass(WC_COMBOBOX, ComboBoxProc, CS_DBLCLKS | CS_PARENTDC, arrow) &&
         RegisterStdClass(WC_HEADER, HeaderProc, CS_DBLCLKS, arrow) &&
         RegisterStdClass(WC_LISTVIEW, ListViewProc, CS_DBLCLKS, arrow) &&
         RegisterStdClass(WC_TREEVIEW, TreeViewProc, CS_DBLCLKS, arrow);
}

RECT ClientOf(HWND hwnd) {
  RECT c{0, 0, 0, 0};
  GetClientRect(hwnd, &c);
  return c;
}

int FontLineHeight(HWND hwnd, HFONT font) {
  HDC dc = GetDC(hwnd);
  if (!dc) return 13;
  HGDIOBJ old = SelectObject(dc, FontOr(font));
  TEXTMETRIC tm{};
  // The fixed height of 13 stands in when the metrics can't be read, as it does above when there
  // is no DC.
  const int h = GetTextMetrics(dc, &tm) ? static_cast<int>(tm.tmHeight) : 13;
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return std::max(1, h);
}

namespace {
// With 10 rows and a page of 4 the top stays within 0..6. A page below 1 counts as 1, and a list
// shorter than its page gives 0.
int ClampTop(int top, int page, int count) { return std::clamp(top, 0, std::max(0, count - std::max(1, page))); }
}  // namespace

int ScrolledTop(HWND hwnd, int code, int top, int page, int count) {
  page = std::max(1, page);
  switch (code) {
    case SB_LINEUP: return ClampTop(top - 1, page, count);
    case SB_LINEDOWN: return ClampTop(top + 1, page, count);
    case SB_PAGEUP: return ClampTop(top - page, page, count);
    case SB_PAGEDOWN: return ClampTop(top + page, page, count);
    case SB_TOP: return 0;
    // count lies past the last valid top, so the clamp turns it into count - page.
    case SB_BOTTOM: return ClampTop(count, page, count);
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      SCROLLINFO si{sizeof(si), SIF_TRACKPOS | SIF_POS, 0, 0, 0, 0, 0};
      if (!GetScrollInfo(hwnd, SB_VERT, &si)) return top;
      return ClampTop(si.nTrackPos, page, count);  // the thumb's place, also at its release
    }
    default: return top;
  }
}

int ScrolledX(HWND hwnd, int code, int x, int page, int total) {
  switch (code) {
    case SB_LINELEFT: x -= 8; break;
    case SB_LINERIGHT: x += 8; break;
    case SB_PAGELEFT: x -= page; break;
    case SB_PAGERIGHT: x += page; break;
    case SB_LEFT: x = 0; break;
    // Like SB_BOTTOM, this overshoots on purpose: total 500 and page 200 give 500 here and 300
    // after the clamp below.
    case SB_RIGHT: x = total; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      SCROLLINFO si{sizeof(si), SIF_TRACKPOS | SIF_POS, 0, 0, 0, 0, 0};
      if (GetScrollInfo(hwnd, SB_HORZ, &si)) x = si.nTrackPos;
      break;
    }
    default: return x;
  }
  return std::clamp(x, 0, std::max(0, total - page));
}

int WheelTop(WPARAM wParam, int top, int page, int count) {
  const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
  // A positive delta turns the wheel away from the user and moves towards row 0: a delta of 240 is
  // two notches, so top 10 becomes 4.
  return ClampTop(top - 3 * notches, page, count);
}

void SetRowBar(HWND hwnd, int count, int page, int top, bool disableNoScroll) {
  // A window that already has the bar goes on even when the rows fit, so that SetScrollInfo can
  // take the bar away.
  if (!(Style(hwnd) & WS_VSCROLL) && count <= page && !disableNoScroll) return;
  // The range ends at count - 1 and the page is given too, so the thumb's furthest position is
  // count - page, the same limit ClampTop keeps.
  SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, count - 1),
                static_cast<UINT>(std::max(1, page)), top, 0};
  if (disableNoScroll) si.fMask |= SIF_DISABLENOSCROLL;
  SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
}

void SetPixelBar(HWND hwnd, int bar, int total, int page, int pos) {
  const DWORD need = bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
  if (!(Style(hwnd) & need) && total <= page) return;
  SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, total - 1),
                static_cast<UINT>(std::max(1, page)), pos, 0};
  SetScrollInfo(hwnd, bar, &si, TRUE);
}

int TopToShow(int row, int top, int page) {
  page = std::max(1, page);
  if (row < top) return row;
  // The row becomes the last one shown: row 12 with top 5 and page 5 gives 8, which shows rows 8
  // to 12.
  if (row >= top + page) return row - page + 1;
  return top;
}

int KeyTarget(WPARAM key, int current, int top, int page, int count) {
  if (count <= 0) return -1;
  page = std::max(1, page);
  const int cur = std::max(0, current);
  int to = -1;
  switch (key) {
    // With no current row, Up and Down both go to row 0.
    case VK_UP: to = current < 0 ? 0 : cur - 1; break;
    case VK_DOWN: to = current < 0 ? 0 : cur + 1; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = count - 1; break;
    // Page Up goes to the top row shown, then a page up; Page Down likewise downwards.
    case VK_PRIOR: to = cur != top ? top : cur - page + 1; break;
    case VK_NEXT: {
      const int bottom = top + page - 1;
      // With top 0 and page 5, Page Down from row 2 goes to row 4, and from row 4 to row 8.
      to = cur != bottom ? bottom : cur + page - 1;
      break;
    }
    default: return -1;
  }
  return std::clamp(to, 0, count - 1);
}

int TypeAhead::Find(char c, int current, int count, const std::function<std::string(int)> &textOf) {
  const DWORD now = GetTickCount();
  // The unsigned difference stays right when the tick count wraps to zero.
  if (now - last_ > 1000) prefix_.clear();
  last_ = now;
  const unsigned char u = static_cast<unsigned char>(c);
  if (lead_) {
    prefix_.push_back(static_cast<char>(lead_));
    prefix_.push_back(c);
    lead_ = 0;
  } else if (platform::IsGbkLeadByte(u)) {
    lead_ = u;
    return -2;  // wait for the trail byte
  } else {
    prefix_.push_back(c);
  }
  if (count <= 0) return -1;
  // A new prefix of one character, or one character repeated, starts after the current row
  // (so repeating steps through the rows that start with it); a longer prefix may stay.
  std::string p = prefix_;
  const size_t first = platform::GbkCharLength(p, 0);
  // "aaa" is cut down to "a", while "ab" stays as typed. The steps are as wide as the first
  // character, so a repeated double-byte character counts as well.
  bool repeat = p.size() > first;
  for (size_t i = first; repeat && i < p.size(); i += first)
    repeat = p.compare(i, first, p, 0, first) == 0;
  if (repeat) p.resize(first);
  const int start = (repeat || p.size() == first) ? current + 1 : std::max(0, current);
  for (int k = 0; k < count; ++k) {
    // The second modulo keeps the index within 0..count-1 even for a negative start.
    const int i = ((start + k) % count + count) % count;
    const std::string t = textOf(i);
    if (t.size() >= p.size() && platform::GbkCompareNoCase(std::string_view(t).substr(0, p.size()), p) == 0) return i;
  }
  return -1;
}

void FillSelection(HDC dc, const RECT &rect, bool focused) {
  FillSys(dc, rect, focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
}

// Disabled wins over selected. A row that is enabled and not selected keeps the text colour the DC
// already has.
void SetSelectionColors(HDC dc, bool selected, bool focused, bool enabled) {
  if (!enabled)
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  else if (selected)
    SetTextColor(dc, GetSysColor(focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
}

void DrawRowText(HDC dc, const RECT &rect, const std::string &text, UINT align, int margin) {
  if (text.empty()) return;
  RECT r{rect.left + margin, rect.top, rect.right - margin, rect.bottom};
  if (r.right <= r.left) return;
  const int mode = SetBkMode(dc, TRANSPARENT);
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r,
           align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  SetBkMode(dc, mode);
}

LRESULT SendNotify(HWND hwnd, NMHDR *hdr, UINT code) {
  HWND parent = GetParent(hwnd);
  if (!parent) return 0;
  hdr->hwndFrom = hwnd;
  hdr->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
  hdr->code = code;
  // SendMessage returns only after the parent has answered, so hdr may live on the caller's stack
  // and can carry results back.
  return SendMessage(parent, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr));
}

}  // namespace forms::stdwin
