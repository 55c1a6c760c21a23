// Registration of the standard window classes and the pieces they share.
#include "forms/StdWindows.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "forms/StdWindowsInternal.h"
#include "forms/StdWindowsLists.h"
#include "platform/RichEdit.h"
#include "platform/ScrollBar.h"

namespace forms {

namespace {
// Holds a borrowed pointer: nothing here deletes the clipboard, so whoever installs one must keep
// it alive until another pointer, or null, has replaced it. The atomic covers reading and swapping
// the pointer, not calls made on the object.
std::atomic<StdClipboard *> g_clipboard{nullptr};
}  // namespace

void SetStdClipboard(StdClipboard *clipboard) { g_clipboard.store(clipboard); }
StdClipboard *GetStdClipboard() { return g_clipboard.load(); }

bool RegisterStandardWindowClasses() {
  static std::once_flag once;
  static bool ok = false;
  // The first caller does the registering while callers on other threads wait. All of them then
  // read the same ok, so a failure is remembered and not tried again.
  std::call_once(once, [] {
    using namespace stdwin;
    const bool richEdit = RegisterStdClass(RICHEDIT_CLASS, RichEditProc, CS_DBLCLKS, LoadCursor(nullptr, IDC_IBEAM));
    // The && chain stops at the first class that fails. Classes registered before it stay
    // registered, although the function answers false.
    ok = richEdit && RegisterStdClass(WC_BUTTON, ButtonProc, CS_DBLCLKS | CS_PARENTDC, LoadCursor(nullptr, IDC_ARROW)) &&
         RegisterStdClass(WC_EDIT, EditProc, CS_DBLCLKS | CS_PARENTDC, LoadCursor(nullptr, IDC_IBEAM)) &&
         RegisterStdClass(WC_STATIC, StaticProc, CS_DBLCLKS | CS_PARENTDC, LoadCursor(nullptr, IDC_ARROW)) &&
         RegisterStdClass(WC_SCROLLBAR, ScrollBarProc, CS_DBLCLKS | CS_PARENTDC, LoadCursor(nullptr, IDC_ARROW)) &&
         RegisterStdClass(UPDOWN_CLASS, UpDownProc, CS_DBLCLKS, LoadCursor(nullptr, IDC_ARROW)) &&
         RegisterListClasses();
    // Tabs.
    ok = ok && RegisterStdClass(WC_TABCONTROL, TabControlProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW,
                                LoadCursor(nullptr, IDC_ARROW));
  });
  return ok;
}

namespace stdwin {

bool RegisterStdClass(const char *name, WNDPROC proc, UINT style, HCURSOR cursor) {
  WNDCLASS existing{};
  // A class that already exists counts as success when it runs the same procedure. With another
  // procedure the answer is false, because windows of that name would not behave as the controls
  // here.
  if (GetClassInfo(nullptr, name, &existing)) return existing.lpfnWndProc == proc;
  WNDCLASS wc{};
  wc.style = style | CS_GLOBALCLASS;
  wc.lpfnWndProc = proc;
  // Room for one pointer at offset 0 of the extra bytes, which is where StatePtr and SetStatePtr
  // read and write the control's state.
  wc.cbWndExtra = static_cast<int>(sizeof(void *));
  wc.hCursor = cursor;
  wc.lpszClassName = name;
  return RegisterClass(&wc) != 0;
}

void *StatePtr(HWND hwnd) { return reinterpret_cast<void *>(GetWindowLongPtr(hwnd, 0)); }

void SetStatePtr(HWND hwnd, void *state) { SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(state)); }

// The fallback is a stock object, so the caller need not delete what it gets.
HFONT FontOr(HFONT font) { return font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

DWORD Style(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE)); }

std::string WindowTextOf(HWND hwnd) {
  const int n = GetWindowTextLength(hwnd);
  if (n <= 0) return std::string();
  // The extra byte takes the terminator that GetWindowText writes. The reported length may be
  // larger than the text copied, so the string is then cut to the count returned.
  std::string s(static_cast<size_t>(n) + 1, '\0');
  const int got = GetWindowText(hwnd, s.data(), n + 1);
  s.resize(static_cast<size_t>(std::max(0, got)));
  return s;
}

HBRUSH ControlColors(HWND hwnd, HDC dc, UINT msg) {
  HWND parent = GetParent(hwnd);
  LRESULT r = 0;
  // The parent chooses the colours first, and may set text and background colours in dc as it
  // answers. A zero answer, or no parent, leaves the choice to the default procedure.
  if (parent) r = SendMessage(parent, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd));
  if (!r) r = DefWindowProc(hwnd, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd));
  HBRUSH brush = reinterpret_cast<HBRUSH>(r);
  const uintptr_t v = reinterpret_cast<uintptr_t>(brush);
  // The answer may be a system colour index plus one instead of a real brush: COLOR_WINDOW + 1 is
  // 6 and becomes the brush of index 5.
  if (v >= 1 && v <= 31) brush = GetSysColorBrush(static_cast<int>(v - 1));
  return brush;
}

void NotifyParent(HWND hwnd, int code) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  const int id = GetDlgCtrlID(hwnd);
  // Sent, not posted: the parent has finished handling the notification when this returns, so the
  // control's state must be up to date before the call.
  SendMessage(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), static_cast<WORD>(code)),
              reinterpret_cast<LPARAM>(hwnd));
}

LRESULT DefaultMessage(HWND hwnd, HFONT *font, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND:
      // Claims the background is erased, so nothing is cleared before WM_PAINT and the painting
      // code must cover the background itself.
      return 1;
    case WM_ENABLE:
      RedrawNow(hwnd);
      return 0;
    case WM_SETFONT:
      // A control that passes no font pointer leaves its font and text messages to the default
      // procedure.
      if (!font) break;
      *font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_GETFONT:
      if (!font) break;
      return reinterpret_cast<LRESULT>(FontOr(*font));
    case WM_SETTEXT:
      if (font) {
        const LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
        RedrawNow(hwnd);
        return r;
      }
      break;
    default:
      break;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

PaintScope::PaintScope(HWND hwnd, WPARAM wParam) : hwnd_(hwnd) {
  GetClientRect(hwnd, &client_);
  // A DC in wParam belongs to the sender, so its state is saved and put back by the destructor.
  // Without one, BeginPaint supplies the DC and the destructor must end the painting.
  if (wParam) {
    dc_ = reinterpret_cast<HDC>(wParam);
    saved_ = SaveDC(dc_);
  } else {
    dc_ = BeginPaint(hwnd, &ps_);
    own_ = true;
  }
}

PaintScope::~PaintScope() {
  if (own_)
    EndPaint(hwnd_, &ps_);
  else if (dc_ && saved_)
    RestoreDC(dc_, saved_);
}

void FillSys(HDC dc, const RECT &r, int sysColor) { FillRect(dc, &r, GetSysColorBrush(sysColor)); }

int DrawCaption(HDC dc, const std::string &text, RECT rect, UINT format, bool enabled) {
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  COLORREF old = 0;
  // Enabled text keeps the colour already in the DC, which may be the parent's choice from
  // ControlColors.
  if (!enabled) old = SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  const int h = DrawText(dc, text.c_str(), static_cast<int>(text.size()), &rect, format);
  if (!enabled) SetTextColor(dc, old);
  SetBkMode(dc, oldMode);
  return h;
}

void DrawPushFace(HDC dc, RECT r, bool pushed, bool isDefault) {
  // Pushed wins over default. Two one-pixel frames go round the face, so a 75 x 23 button keeps a
  // 71 x 19 area to fill.
  if (pushed) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&r, -1, -1);
    FrameRect(dc, &r, GetSysColorBrush(COLOR_3DSHADOW));
    InflateRect(&r, -1, -1);
    FillSys(dc, r, COLOR_3DFACE);
    return;
  }
  if (isDefault) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&r, -1, -1);
  }
  DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_SOFT | BF_MIDDLE);
}

// Paints before it returns, so callers change their state first.
void RedrawNow(HWND hwnd) { RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_NOCHILDREN); }

}  // namespace stdwin
}  // namespace forms
