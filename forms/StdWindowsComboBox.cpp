// "COMBOBOX": a face (CBS_DROPDOWNLIST, optionally owner-drawn with CBS_OWNERDRAWFIXED) or
// an edit (CBS_DROPDOWN) with a button that drops the list down.
//
// The items live in the drop-down list, a "ComboLBox" popup made with the combo box and
// shown below it (above when the screen has no room), at most CB_SETMINVISIBLE rows high.
// While it is down the list holds the mouse: the row under the pointer is highlighted, a
// click on a row chooses it, a press anywhere else closes it. Keys: Up, Down, Page Up/Down,
// Home and End choose (in the list while it is down), F4 and Alt+Up/Down drop it and close
// it, Enter closes it with the highlighted row, Esc without; a drop-down list also chooses
// by type-ahead. The parent hears CBN_DROPDOWN, CBN_CLOSEUP, CBN_SELENDOK or
// CBN_SELENDCANCEL, and CBN_SELCHANGE when the user chose another row; the edit's changes
// come as CBN_EDITUPDATE and CBN_EDITCHANGE. Owner-drawn rows and the owner-drawn face are
// drawn by the parent through WM_DRAWITEM (ODT_COMBOBOX; the face with ODS_COMBOBOXEDIT).
// CB_GETCOMBOBOXINFO gives the face, the button and the windows.
#include <algorithm>
#include <cstring>
#include <string>

#include "forms/StdWindowsLists.h"
#include "platform/Gbk.h"

namespace forms::stdwin {

namespace {

// Works through one ComboState per window, shared by the window procedure, the subclassed edit and
// the painting code. Row requests are forwarded by ToList, while sel holds the committed row and
// the list's own current row serves as the highlight. Keys, clicks and the list's private messages
// end in Drop, CloseUp, Select or ChooseByKey, which bring sel, the list, the edit and the stored
// window text into step and notify the parent. WM_CREATE builds the list and the edit, so row
// messages sent earlier get CB_ERR.
constexpr int kEditId = 1001;

// State of one combo box. The sel field and the list's LB_GETCURSEL may differ while the list is
// down: the pointer moves the highlight, and sel follows when CloseUp accepts it.
struct ComboState {
  HWND hwnd = nullptr;
  HFONT font = nullptr;
  HWND edit = nullptr;
  // The edit's own window procedure, to which ComboEditProc passes what it does not handle.
  WNDPROC editProc = nullptr;
  HWND list = nullptr;
  int sel = -1;
  bool dropped = false;
  bool focus = false;
  bool extendedUI = false;
  // True while SetEditText writes, so that WM_COMMAND ignores the edit's notices about a change
  // the user did not make.
  bool settingEdit = false;
  int minVisible = 30;
  // A lower bound in pixels: Drop uses the larger of this and the box's width, so 0 means as wide
  // as the box.
  int droppedWidth = 0;
  TypeAhead typeAhead;

  void Attach(HWND h) { hwnd = h; }
};

bool HasEdit(const ComboState *s) { return s->edit != nullptr; }
bool OwnerDraw(const ComboState *s) { return (Style(s->hwnd) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0; }

// Without a list (before Create, or after WM_DESTROY) the answer is CB_ERR, which is -1. Count is
// then -1 too, and Select turns whatever row it is given into "none".
LRESULT ToList(const ComboState *s, UINT msg, WPARAM w = 0, LPARAM l = 0) {
  return s->list ? SendMessage(s->list, msg, w, l) : CB_ERR;
}
int Count(const ComboState *s) { return static_cast<int>(ToList(s, LB_GETCOUNT)); }

// Asks for the length first, then the text. A bad index gives a negative length and so an empty
// string. The buffer has room beyond the text for the terminating null and a pointer-sized value,
// and is then cut to the length really copied.
std::string ItemText(const ComboState *s, int i) {
  const LRESULT n = ToList(s, LB_GETTEXTLEN, static_cast<WPARAM>(i));
  if (n < 0) return std::string();
  std::string t(static_cast<size_t>(n) + sizeof(ULONG_PTR) + 1, '\0');
  const LRESULT got = ToList(s, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(t.data()));
  t.resize(static_cast<size_t>(std::max<LRESULT>(0, got)));
  return t;
}

RECT Client(const ComboState *s) { return ClientOf(s->hwnd); }

// Lies inside the 2-pixel sunken edge that Paint draws. With a client area of 120 x 24 and a
// scroll bar width of 17 it is (101, 2, 118, 22). The max calls keep the rectangle from turning
// inside out in a very small window.
RECT ButtonRect(const ComboState *s) {
  const RECT c = Client(s);
  const int bw = GetSystemMetrics(SM_CXVSCROLL);
  return RECT{std::max<LONG>(2, c.right - 2 - bw), 2, std::max<LONG>(2, c.right - 2), std::max<LONG>(2, c.bottom - 2)};
}

// The face or the edit: one pixel inside the edge and one pixel short of the button. For the same
// 120 x 24 box it is (3, 3, 100, 21). DrawFace, Layout, Create, GetInfo and CB_GETITEMHEIGHT share
// it, so they agree on the place.
RECT ItemRect(const ComboState *s) {
  const RECT c = Client(s);
  const RECT b = ButtonRect(s);
  return RECT{3, 3, std::max<LONG>(3, b.left - 1), std::max<LONG>(3, c.bottom - 3)};
}

void Notify(ComboState *s, int code) { NotifyParent(s->hwnd, code); }

void Redraw(ComboState *s) { InvalidateRect(s->hwnd, nullptr, FALSE); }

// The edit decides when there is one, since its text need not match a row; otherwise the text is
// that of the selected row, empty when sel is -1.
std::string Text(const ComboState *s) {
  if (HasEdit(s)) return WindowTextOf(s->edit);
  return s->sel >= 0 ? ItemText(s, s->sel) : std::string();
}

// Stores the text in the window layer through DefWindowProc. SetWindowText would come back as
// WM_SETTEXT, whose handler calls this function again, without end.
void SyncWindowText(ComboState *s) {
  const std::string t = Text(s);
  DefWindowProc(s->hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(t.c_str()));
}

// Writes the edit without telling the parent. If the change were handled as typing, WM_COMMAND
// would search for the text from the top: with equal rows 2 and 5, choosing 5 would jump to 2.
void SetEditText(ComboState *s, const std::string &t) {
  if (!HasEdit(s)) return;
  s->settingEdit = true;
  SetWindowText(s->edit, t.c_str());
  s->settingEdit = false;
  if (GetFocus() == s->edit) SendMessage(s->edit, EM_SETSEL, 0, -1);
}

// Makes row i (-1: none) the selection; its text goes into the edit.
void Select(ComboState *s, int i) {
  // An index outside the list counts as no selection. Notifying the parent is left to the callers,
  // so CB_SETCURSEL stays silent while ChooseByKey and CloseUp report.
  if (i < -1 || i >= Count(s)) i = -1;
  s->sel = i;
  ToList(s, LB_SETCURSEL, static_cast<WPARAM>(i));
  if (i >= 0 || !HasEdit(s)) SetEditText(s, i >= 0 ? ItemText(s, i) : std::string());
  SyncWindowText(s);
  Redraw(s);
}

// Shows the list and starts its mouse tracking; does nothing when it is already down. The parent
// is told first because it may fill the list in its CBN_DROPDOWN handler, so the rows are counted
// only afterwards. That handler may also destroy the box, hence the window check.
void Drop(ComboState *s) {
  if (s->dropped || !s->list) return;
  Notify(s, CBN_DROPDOWN);
  if (!IsWindow(s->hwnd)) return;
  const int count = Count(s);
  // An empty list still drops one row high, and the inner max keeps the upper bound of clamp from
  // falling below the lower one.
  const int rows = std::clamp(count, 1, std::max(1, s->minVisible));
  const int ih = static_cast<int>(ToList(s, LB_GETITEMHEIGHT));
  RECT w;
  GetWindowRect(s->hwnd, &w);
  const int width = std::max(static_cast<int>(w.right - w.left), s->droppedWidth);
  // The 2 is for the one-pixel border above and below: 5 rows of 16 pixels give 82.
  const int height = rows * ih + 2;
  int y = w.bottom;
  // Goes above only if the list overruns the bottom of the screen and fits over the box. On a
  // screen 1080 high, a box from 1000 to 1024 with an 82-pixel list gives 1106 below, so y becomes
  // 918. If neither side has room it stays below.
  if (y + height > GetSystemMetrics(SM_CYSCREEN) && w.top - height >= 0) y = w.top - height;
  ToList(s, LB_SETCURSEL, static_cast<WPARAM>(s->sel));
  SetWindowPos(s->list, HWND_TOPMOST, w.left, y, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // Brings the selected row to the top, but not so far that blank room follows the last row: with
  // 20 rows, 8 shown and sel 15, the top row is 12.
  if (s->sel >= 0) ToList(s, LB_SETTOPINDEX, static_cast<WPARAM>(std::max(0, std::min(s->sel, count - rows))));
  s->dropped = true;
  // Tells the list whether the left button is still down, so that the press which opened it can go
  // on as a drag over the rows.
  ToList(s, kListTrackStart, GetKeyState(VK_LBUTTON) < 0 ? 1 : 0);
  SetCapture(s->list);
  Redraw(s);
}

// Hides the list; ok takes over the highlighted row, otherwise the highlight goes back to sel. The
// dropped flag is cleared first, so a nested call caused by hiding the list, releasing the mouse
// or a notification returns at once.
void CloseUp(ComboState *s, bool ok) {
  if (!s->dropped) return;
  s->dropped = false;
  ShowWindow(s->list, SW_HIDE);
  if (GetCapture() == s->list) ReleaseCapture();
  const int hot = static_cast<int>(ToList(s, LB_GETCURSEL));
  // Worked out before Select overwrites sel. With sel 2 and the highlight on 4, CBN_SELCHANGE
  // follows CBN_CLOSEUP; with both on 4, as after a choice by arrow key, it is not sent again.
  const bool changed = ok && hot >= 0 && hot != s->sel;
  if (ok) {
    if (hot >= 0) Select(s, hot);
    Notify(s, CBN_SELENDOK);
  } else {
    ToList(s, LB_SETCURSEL, static_cast<WPARAM>(s->sel));
    Notify(s, CBN_SELENDCANCEL);
  }
  if (!IsWindow(s->hwnd)) return;
  Notify(s, CBN_CLOSEUP);
  if (changed && IsWindow(s->hwnd)) Notify(s, CBN_SELCHANGE);
  if (IsWindow(s->hwnd)) Redraw(s);
}

// A choice by key while the list is up or down.
void ChooseByKey(ComboState *s, int i) {
  // Choosing the present row again, or no row, sends nothing. The wheel, type-ahead and the list's
  // own key moves come through here too, so sel changes at once even while the list is down.
  if (i < 0 || i == s->sel) return;
  Select(s, i);
  Notify(s, CBN_SELCHANGE);
}

// Handles a key for the box or its edit. True means the key is used up; on false the caller passes
// it on to the edit's own procedure or DefWindowProc.
bool KeyDown(ComboState *s, WPARAM key) {
  if (key == VK_F4) {
    if (s->dropped)
      CloseUp(s, true);
    else
      Drop(s);
    return true;
  }
  if (s->dropped) {
    switch (key) {
      case VK_RETURN: CloseUp(s, true); return true;
      case VK_ESCAPE: CloseUp(s, false); return true;
      case VK_UP:
      case VK_DOWN:
      case VK_PRIOR:
      case VK_NEXT:
      case VK_HOME:
      case VK_END:
        ToList(s, WM_KEYDOWN, key, 0);  // the list moves and reports the row (kListSetHot)
        return true;
      default: return false;
    }
  }
  if (HasEdit(s) && (key == VK_HOME || key == VK_END)) return false;  // the edit's own keys
  if (s->extendedUI && key == VK_DOWN) {
    Drop(s);
    return true;
  }
  // A page is the number of rows the list would show: 12 rows with the default of 30 give 12, and
  // an empty list gives 1.
  const int page = std::max(1, std::min(s->minVisible, Count(s)));
  const int to = KeyTarget(key, s->sel, std::max(0, s->sel), page, Count(s));
  if (to < 0) return false;
  ChooseByKey(s, to);
  return true;
}

// Handles the arrows with Alt held. Other keys return false so that the system still gets its own,
// such as Alt+F4, which arrives here and not as the plain F4 of KeyDown.
bool SysKeyDown(ComboState *s, WPARAM key) {
  if (key != VK_UP && key != VK_DOWN) return false;
  if (s->dropped)
    CloseUp(s, true);
  else
    Drop(s);
  return true;
}

// Records that the combo box as a whole gained or lost the focus. The first test drops repeats, so
// the parent hears one notice per real change; losing the focus closes the list without choosing.
void Focus(ComboState *s, bool on) {
  if (s->focus == on) return;
  s->focus = on;
  if (!on) CloseUp(s, false);
  if (!IsWindow(s->hwnd)) return;
  Redraw(s);
  Notify(s, on ? CBN_SETFOCUS : CBN_KILLFOCUS);
}

// ---- The edit of a drop-down combo box ----

LRESULT CALLBACK ComboEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND combo = GetParent(hwnd);
  ComboState *s = combo ? StateOf<ComboState>(combo) : nullptr;
  if (!s || !s->editProc) return DefWindowProc(hwnd, msg, wParam, lParam);
  const WNDPROC old = s->editProc;
  switch (msg) {
    case WM_KEYDOWN:
      if (KeyDown(s, wParam)) return 0;
      break;
    case WM_SYSKEYDOWN:
      if (SysKeyDown(s, wParam)) return 0;
      break;
    case WM_CHAR:
      if (s->dropped && (wParam == '\r' || wParam == 27)) return 0;
      break;
    case WM_GETDLGCODE: {
      LRESULT code = CallWindowProc(old, hwnd, msg, wParam, lParam) | DLGC_WANTARROWS;
      // While the list is down, Enter and Esc must come here; in a dialog they would otherwise
      // press the default button or cancel it.
      if (s->dropped) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_MOUSEWHEEL:
      // The edit does not scroll by itself: the wheel steps through the rows or scrolls the open
      // list, as over the box.
      return SendMessage(combo, msg, wParam, lParam);
    case WM_SETFOCUS: {
      const LRESULT r = CallWindowProc(old, hwnd, msg, wParam, lParam);
      SendMessage(hwnd, EM_SETSEL, 0, -1);
      Focus(s, true);
      return r;
    }
    case WM_KILLFOCUS: {
      const LRESULT r = CallWindowProc(old, hwnd, msg, wParam, lParam);
      // Focus going from the edit to its own box stays within the control, since the box hands it
      // straight back; treating it as a loss would close the list and notify the parent.
      if (reinterpret_cast<HWND>(wParam) != combo) Focus(s, false);
      return r;
    }
    default:
      break;
  }
  return CallWindowProc(old, hwnd, msg, wParam, lParam);
}

// ---- Painting ----

void DrawFace(ComboState *s, HDC dc) {
  const RECT r = ItemRect(s);
  const bool enabled = IsWindowEnabled(s->hwnd) != FALSE;
  if (OwnerDraw(s)) {
    HBRUSH back = ControlColors(s->hwnd, dc, WM_CTLCOLORLISTBOX);
    FillRect(dc, &r, back);
    HWND parent = GetParent(s->hwnd);
    if (!parent) return;
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_COMBOBOX;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(s->hwnd));
    // With no selection this is -1 as an unsigned number, and itemData is 0; the parent has to
    // expect that when it draws the face.
    dis.itemID = static_cast<UINT>(s->sel);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = ODS_COMBOBOXEDIT;
    if (s->focus && !s->dropped) dis.itemState |= ODS_SELECTED | ODS_FOCUS;
    if (!enabled) dis.itemState |= ODS_DISABLED;
    dis.hwndItem = s->hwnd;
    dis.hDC = dc;
    dis.rcItem = r;
    dis.itemData = s->sel >= 0 ? static_cast<ULONG_PTR>(ToList(s, LB_GETITEMDATA, static_cast<WPARAM>(s->sel))) : 0;
    // The parent may change the font, colours or clipping while it draws; restoring the saved
    // context keeps that, and the clip to the face, away from the button drawn next.
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
    SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    RestoreDC(dc, saved);
    return;
  }
  HBRUSH back = ControlColors(s->hwnd, dc, enabled ? WM_CTLCOLORLISTBOX : WM_CTLCOLORSTATIC);
  // The face is highlighted only while the list is up; once it is down, the highlight belongs to
  // the list's row.
  const bool hilite = s->focus && !s->dropped;
  if (hilite)
    FillSelection(dc, r, true);
  else
    FillRect(dc, &r, back);
  SelectObject(dc, FontOr(s->font));
  SetSelectionColors(dc, hilite, true, enabled);
  DrawRowText(dc, r, Text(s), DT_LEFT, 2);
  if (hilite) DrawFocusRect(dc, &r);
}

void Paint(ComboState *s, WPARAM wParam) {
  PaintScope paint(s->hwnd, wParam);
  HDC dc = paint.dc();
  if (!dc) return;
  RECT c = paint.client();
  HBRUSH back = ControlColors(s->hwnd, dc, HasEdit(s) ? WM_CTLCOLOREDIT : WM_CTLCOLORLISTBOX);
  FillRect(dc, &c, back);
  DrawEdge(dc, &c, EDGE_SUNKEN, BF_RECT);
  if (!HasEdit(s)) DrawFace(s, dc);
  const RECT b = ButtonRect(s);
  platform::DrawScrollArrow(dc, b, true, true, IsWindowEnabled(s->hwnd) != FALSE, s->dropped);
}

void Layout(ComboState *s) {
  if (!HasEdit(s)) return;
  const RECT r = ItemRect(s);
  MoveWindow(s->edit, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

void Create(ComboState *s) {
  const DWORD style = Style(s->hwnd);
  DWORD listStyle = WS_POPUP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_HASSTRINGS;
  if (style & CBS_OWNERDRAWFIXED) listStyle |= LBS_OWNERDRAWFIXED;
  if (style & CBS_SORT) listStyle |= LBS_SORT;
  s->list = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, WC_COMBOLBOX, "", listStyle, 0, 0,
                           100, 100, s->hwnd, nullptr, nullptr, s->hwnd);
  // The whole type field is compared, because CBS_DROPDOWNLIST (3) contains the bits of both
  // CBS_SIMPLE (1) and CBS_DROPDOWN (2). A simple combo box gets the same edit and drop-down list
  // as CBS_DROPDOWN.
  if ((style & CBS_TYPEMASK) == CBS_DROPDOWN || (style & CBS_TYPEMASK) == CBS_SIMPLE) {
    DWORD editStyle = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL;
    if (style & CBS_UPPERCASE) editStyle |= ES_UPPERCASE;
    if (style & CBS_LOWERCASE) editStyle |= ES_LOWERCASE;
    const RECT r = ItemRect(s);
    s->edit = CreateWindowEx(0, WC_EDIT, "", editStyle, r.left, r.top, r.right - r.left, r.bottom - r.top, s->hwnd,
                             reinterpret_cast<HMENU>(static_cast<intptr_t>(kEditId)), nullptr, nullptr);
    if (s->edit) {
      // The old procedure is saved before the new one is installed, since ComboEditProc needs it
      // from its first message on.
      s->editProc = reinterpret_cast<WNDPROC>(GetWindowLongPtr(s->edit, GWLP_WNDPROC));
      SetWindowLongPtr(s->edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ComboEditProc));
    }
  }
}

// A change of the list's rows moves the selection with them.
LRESULT Inserted(ComboState *s, LRESULT at) {
  if (at >= 0 && s->sel >= at) ++s->sel;
  return at;
}

void GetInfo(const ComboState *s, COMBOBOXINFO *info) {
  if (!info) return;
  // The caller's cbSize is kept across the clearing.
  const DWORD size = info->cbSize;
  std::memset(info, 0, sizeof(*info));
  info->cbSize = size;
  info->rcItem = ItemRect(s);
  info->rcButton = ButtonRect(s);
  info->stateButton = s->dropped ? STATE_SYSTEM_PRESSED : 0;
  info->hwndCombo = s->hwnd;
  info->hwndItem = HasEdit(s) ? s->edit : s->hwnd;
  info->hwndList = s->list;
}

}  // namespace

LRESULT CALLBACK ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ComboState *s = StateFor<ComboState>(hwnd, msg);
  if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_NCCREATE: {
      // The scroll bar styles are the list's: the box itself has no bars.
      const DWORD style = Style(hwnd);
      if (style & (WS_VSCROLL | WS_HSCROLL))
        SetWindowLongPtr(hwnd, GWL_STYLE, static_cast<LONG_PTR>(style & ~(WS_VSCROLL | WS_HSCROLL)));
      return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    case WM_CREATE:
      Create(s);
      return 0;
    case WM_DESTROY:
      // The list is a popup and not a child, so it is destroyed here by hand; clearing the handle
      // makes later row requests return CB_ERR.
      if (s->list && IsWindow(s->list)) DestroyWindow(s->list);
      s->list = nullptr;
      return 0;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      Paint(s, wParam);
      return 0;
    case WM_ERASEBKGND:
      // Paint fills the whole client area, so erasing it first would only add flicker.
      return 1;
    case WM_SIZE:
      Layout(s);
      Redraw(s);
      return 0;
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wParam);
      if (s->edit) SendMessage(s->edit, WM_SETFONT, wParam, lParam);
      if (s->list) SendMessage(s->list, WM_SETFONT, wParam, lParam);
      if (LOWORD(lParam)) Redraw(s);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(FontOr(s->font));
    case WM_SETTEXT: {
      const char *t = reinterpret_cast<const char *>(lParam);
      const LRESULT match = ToList(s, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), lParam);
      if (HasEdit(s)) {
        // Free text is allowed in the edit: sel becomes the row with exactly this text, or -1.
        s->sel = static_cast<int>(std::max<LRESULT>(-1, match));
        ToList(s, LB_SETCURSEL, static_cast<WPARAM>(s->sel));
        SetEditText(s, t ? t : "");
        SyncWindowText(s);
        return TRUE;
      }
      // Without an edit the text must be that of a row. Other text is refused and the selection
      // stays; empty text that matches no row clears it.
      if (match < 0 && t && *t) return CB_ERR;
      Select(s, static_cast<int>(match));
      return TRUE;
    }
    case WM_GETTEXT: {
      char *buf = reinterpret_cast<char *>(lParam);
      if (!buf || wParam == 0) return 0;
      return static_cast<LRESULT>(platform::CopyGbkField(buf, static_cast<size_t>(wParam), Text(s)));
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(Text(s).size());
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS | (s->dropped ? DLGC_WANTALLKEYS : 0);
    case WM_SETFOCUS:
      if (HasEdit(s)) {
        SetFocus(s->edit);
        return 0;
      }
      Focus(s, true);
      return 0;
    case WM_KILLFOCUS:
      // When the box passes the focus to its edit, this is not a loss.
      if (!HasEdit(s) || reinterpret_cast<HWND>(wParam) != s->edit) Focus(s, false);
      return 0;
    case WM_ENABLE:
      if (s->edit) EnableWindow(s->edit, wParam != 0);
      Redraw(s);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      HWND target = HasEdit(s) ? s->edit : hwnd;
      if (GetFocus() != target) SetFocus(target);
      if (s->dropped) {
        CloseUp(s, false);
        return 0;
      }
      const RECT b = ButtonRect(s);
      const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // With an edit only the button drops the list; without one, a press anywhere on the box
      // does.
      if (!HasEdit(s) || PtInRect(&b, p)) Drop(s);
      return 0;
    }
    case WM_KEYDOWN:
      if (KeyDown(s, wParam)) return 0;
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_SYSKEYDOWN:
      if (SysKeyDown(s, wParam)) return 0;
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_CHAR: {
      if (HasEdit(s)) return 0;
      const char c = static_cast<char>(wParam & 0xFF);
      // Control characters such as Tab and Backspace do not search. The unsigned cast matters for
      // GBK bytes: 0xB0 as a signed char is negative and would be dropped here as well.
      if (static_cast<unsigned char>(c) < 0x20) return 0;
      const int i = s->typeAhead.Find(c, s->sel, Count(s), [s](int k) { return ItemText(s, k); });
      if (i >= 0) {
        // ChooseByKey does nothing when the row found is already sel, yet the pointer may have
        // moved the highlight elsewhere, so the list is set here first.
        if (s->dropped) ToList(s, LB_SETCURSEL, static_cast<WPARAM>(i));
        ChooseByKey(s, i);
      }
      return 0;
    }
    case WM_MOUSEWHEEL: {
      if (s->dropped) return ToList(s, msg, wParam, lParam);
      const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
      // An empty list must leave here, as clamp below would get an upper bound of -1. Otherwise
      // the wheel moves one row per message: from sel 0, up stays at 0 and sends nothing.
      if (delta == 0 || Count(s) == 0) return 0;
      ChooseByKey(s, std::clamp(s->sel + (delta > 0 ? -1 : 1), 0, Count(s) - 1));
      return 0;
    }
    case WM_COMMAND:
      if (s->edit && reinterpret_cast<HWND>(lParam) == s->edit && !s->settingEdit) {
        if (HIWORD(wParam) == EN_UPDATE) Notify(s, CBN_EDITUPDATE);
        if (HIWORD(wParam) == EN_CHANGE) {
          const std::string t = WindowTextOf(s->edit);
          s->sel = static_cast<int>(std::max<LRESULT>(-1, ToList(s, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                                   reinterpret_cast<LPARAM>(t.c_str()))));
          // While the list is down its highlight is left alone; sel alone follows the typed text.
          if (!s->dropped) ToList(s, LB_SETCURSEL, static_cast<WPARAM>(s->sel));
          SyncWindowText(s);
          Notify(s, CBN_EDITCHANGE);
        }
      }
      return 0;
    case kListSetHot:
      // Only a nonzero lParam makes the row a choice; otherwise the message changes nothing here.
      if (lParam) ChooseByKey(s, static_cast<int>(wParam));
      return 0;
    case kComboListChosen:
      // CloseUp takes the row from the list's current one, so it is set first.
      ToList(s, LB_SETCURSEL, wParam);
      CloseUp(s, true);
      return 0;
    case kComboListCancel:
      CloseUp(s, false);
      return 0;

    case CB_ADDSTRING:
      return Inserted(s, ToList(s, LB_ADDSTRING, 0, lParam));
    case CB_INSERTSTRING:
      return Inserted(s, ToList(s, LB_INSERTSTRING, wParam, lParam));
    case CB_DELETESTRING: {
      const int i = static_cast<int>(wParam);
      const LRESULT r = ToList(s, LB_DELETESTRING, wParam);
      if (r < 0) return CB_ERR;
      // Must be asked before ShiftForDeletion changes sel. With an edit the typed text outlives
      // the deleted row, so the stored text needs no update.
      const bool wasSelected = i == s->sel;
      ShiftForDeletion(s->sel, i);
      if (wasSelected && !HasEdit(s)) SyncWindowText(s);
      Redraw(s);
      return r;
    }
    case CB_RESETCONTENT:
      ToList(s, LB_RESETCONTENT);
      s->sel = -1;
      SetEditText(s, std::string());
      SyncWindowText(s);
      Redraw(s);
      return CB_OKAY;
    case CB_GETCOUNT:
      return Count(s);
    case CB_GETLBTEXT:
      return ToList(s, LB_GETTEXT, wParam, lParam);
    case CB_GETLBTEXTLEN:
      return ToList(s, LB_GETTEXTLEN, wParam);
    case CB_GETITEMDATA:
      return ToList(s, LB_GETITEMDATA, wParam);
    case CB_SETITEMDATA:
      return ToList(s, LB_SETITEMDATA, wParam, lParam);
    case CB_FINDSTRING:
      return ToList(s, LB_FINDSTRING, wParam, lParam);
    case CB_FINDSTRINGEXACT:
      return ToList(s, LB_FINDSTRINGEXACT, wParam, lParam);
    case CB_SELECTSTRING: {
      const LRESULT i = ToList(s, LB_FINDSTRING, wParam, lParam);
      if (i >= 0) Select(s, static_cast<int>(i));
      return i;
    }
    case CB_SETCURSEL: {
      const int i = static_cast<int>(static_cast<intptr_t>(wParam));
      Select(s, i);
      // CB_ERR also answers a request for -1, though the selection has then been cleared as asked.
      return s->sel == i && i >= 0 ? i : CB_ERR;
    }
    case CB_GETCURSEL:
      return s->sel;
    case CB_SHOWDROPDOWN:
      if (wParam)
        Drop(s);
      else
        CloseUp(s, false);
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return s->dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT:
      if (lParam && s->list) {
        RECT w;
        GetWindowRect(s->hwnd, &w);
        RECT l;
        GetWindowRect(s->list, &l);
        *reinterpret_cast<RECT *>(lParam) =
            s->dropped ? l : RECT{w.left, w.top, w.right, w.bottom + static_cast<LONG>(l.bottom - l.top)};
      }
      return TRUE;
    case CB_SETITEMHEIGHT:
      if (static_cast<int>(wParam) == -1) return CB_OKAY;  // the face keeps the window's height
      return ToList(s, LB_SETITEMHEIGHT, 0, lParam);
    case CB_GETITEMHEIGHT:
      if (static_cast<int>(wParam) == -1) {
        const RECT r = ItemRect(s);
        return r.bottom - r.top;
      }
      return ToList(s, LB_GETITEMHEIGHT);
    case CB_SETEXTENDEDUI:
      s->extendedUI = wParam != 0;
      return CB_OKAY;
    case CB_GETEXTENDEDUI:
      return s->extendedUI ? TRUE : FALSE;
    case CB_GETTOPINDEX:
      return ToList(s, LB_GETTOPINDEX);
    case CB_SETTOPINDEX:
      return ToList(s, LB_SETTOPINDEX, wParam);
    case CB_SETDROPPEDWIDTH:
      s->droppedWidth = static_cast<int>(wParam);
      return s->droppedWidth;
    case CB_GETDROPPEDWIDTH: {
      RECT w;
      GetWindowRect(hwnd, &w);
      return std::max(static_cast<int>(w.right - w.left), s->droppedWidth);
    }
    case CB_SETMINVISIBLE:
      if (static_cast<int>(wParam) <= 0) return FALSE;
      s->minVisible = static_cast<int>(wParam);
      return TRUE;
    case CB_GETMINVISIBLE:
      return s->minVisible;
    case CB_LIMITTEXT:
      if (s->edit) SendMessage(s->edit, EM_LIMITTEXT, wParam, 0);
      return TRUE;
    case CB_GETEDITSEL:
      return s->edit ? SendMessage(s->edit, EM_GETSEL, wParam, lParam) : CB_ERR;
    case CB_SETEDITSEL:
      if (!s->edit) return CB_ERR;
      // Both ends are signed 16-bit values: 0xFFFF must reach the edit as -1, which as the start
      // means no selection and as the end means up to the end of the text.
      SendMessage(s->edit, EM_SETSEL, static_cast<WPARAM>(static_cast<short>(LOWORD(lParam))),
                  static_cast<short>(HIWORD(lParam)));
      return TRUE;
    case CB_GETCOMBOBOXINFO:
      GetInfo(s, reinterpret_cast<COMBOBOXINFO *>(lParam));
      return lParam ? TRUE : FALSE;
    case CB_INITSTORAGE:
      return ToList(s, LB_INITSTORAGE, wParam, lParam);
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
      // Rows of the list come here only when a caller sends them; the list draws through
      // the combo box's parent itself.
      return 0;
    default:
      return DefaultMessage(hwnd, nullptr, msg, wParam, lParam);
  }
}

}  // namespace forms::stdwin
