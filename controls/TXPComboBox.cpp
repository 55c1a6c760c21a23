// TXPComboBox.
#include "controls/TXPComboBox.h"

#include "controls/FlatLook.h"
#include "platform/ListControls.h"
#include "platform/OsVersion.h"

namespace {

// Lets the stock combo box handle its messages and paint itself, then draws the flat button and
// frame over the result. Mouse messages first update the state in tracker_, which OnPaint turns
// into the button's fill colour. The Windows version, cached here for all combo boxes, decides
// whether any of this happens; below 5.1 each message goes straight to TComboBox.
DWORD g_version = 0;  // 0: not read yet

}  // namespace

TXPComboBox::TXPComboBox(TComponent *AOwner) : TComboBox(AOwner) {}

DWORD TXPComboBox::WindowsVersion() {
  if (g_version == 0) {
    OSVERSIONINFO info{};
    info.dwOSVersionInfoSize = sizeof(info);
    // The sum keeps versions in order: 5.1 gives 50001 and 6.0 gives 60000. If the call fails the
    // value stays 0, so Flat() is false and the next call tries again.
    if (GetVersionEx(&info)) g_version = info.dwMajorVersion * 10000 + info.dwMinorVersion;
  }
  return g_version;
}

void TXPComboBox::ForgetWindowsVersion() { g_version = 0; }

bool TXPComboBox::Flat() { return WindowsVersion() >= 50001; }

void TXPComboBox::CreateParams(TCreateParams &p) {
  TComboBox::CreateParams(p);
  if (Flat()) flatlook::FlatFrameParams(p);
}

void TXPComboBox::WndProc(TMessage &m) {
  if (!Flat()) {
    TComboBox::WndProc(m);
    return;
  }
  // Windows sends a double click in place of the second press; turned back into a press, it shows
  // the button pressed again.
  if (m.Msg == WM_LBUTTONDBLCLK) m.Msg = WM_LBUTTONDOWN;
  switch (m.Msg) {
    case WM_LBUTTONDOWN:
      OnLButtonDown();
      break;
    case WM_LBUTTONUP:
      OnLButtonUp(m.X(), m.Y());
      break;
    case WM_MOUSEMOVE:
      OnMouseMoveMsg(m.WParam);
      break;
    case WM_MOUSELEAVE:
      OnMouseLeaveMsg();
      m.Result = 0;
      return;
    case WM_CREATE:
      OnCreate();
      break;
    default:
      break;
  }
  // Handlers run by the base call can destroy the combo box or its window, so both are checked
  // before drawing.
  TAliveGuard alive(this);
  TComboBox::WndProc(m);
  if (!alive.Alive() || !HandleAllocated()) return;
  if (m.Msg == WM_PAINT) {
    // The stock paint has already validated the window, so BeginPaint would clip the drawing away;
    // a plain client DC does not.
    HDC dc = GetDC(Handle());
    if (dc) {
      OnPaint(dc);
      ReleaseDC(Handle(), dc);
    }
  } else if (m.Msg == WM_NCPAINT) {
    flatlook::PaintFlatFrame(Handle());
  }
}

void TXPComboBox::OnLButtonUp(int x, int y) {
  const RECT r = ClientRect();
  // The right and bottom edges count as outside: with a client width of 100, a release at x = 99
  // leaves the button hot, at x = 100 normal.
  tracker_.state = (x >= r.left && x < r.right && y >= r.top && y < r.bottom) ? 2 : 0;
}

void TXPComboBox::OnMouseMoveMsg(WPARAM keys) { tracker_.Move(Handle(), (keys & MK_LBUTTON) ? 1 : 2); }

void TXPComboBox::OnMouseLeaveMsg() { tracker_.Leave(Handle()); }

void TXPComboBox::OnPaint(HDC dc) {
  using flatlook::Line;
  COMBOBOXINFO info{};
  info.cbSize = sizeof(info);
  SendMessage(Handle(), CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(&info));
  RECT b = info.rcButton;
  b.top -= 2;
  const int state = tracker_.state;
  const COLORREF fill = state == 1 ? flatlook::kSpinPressed : state == 2 ? flatlook::kSpinHot : flatlook::kSpinNormal;
  flatlook::FillSolid(dc, b, fill);
  Line(dc, b.left, b.top, b.left, b.bottom, flatlook::kFrame);
  // The combo box's own colour over the sunken edge along the top and left of the edit part.
  const COLORREF own = ColorToRGB(Color());
  const int h = Height();
  Line(dc, b.left - 1, 0, 0, 0, own);
  Line(dc, 0, 0, 0, h, own);
  Line(dc, b.left - 1, 1, 1, 1, own);
  Line(dc, 1, 1, 1, h, own);
  // The chevron: 9 wide, 6 high, hollow in the middle.
  const int x = b.left + ((b.right - b.left - 1) >> 1), y = b.top + ((b.bottom - b.top) >> 1);
  const COLORREF a = flatlook::kArrow;
  SetPixelV(dc, x - 3, y - 2, a);
  SetPixelV(dc, x + 3, y - 2, a);
  // The end pixel is left out: with x = 50 this line covers 46 to 48 and the next 52 to 54, nine
  // across with a gap of three.
  Line(dc, x - 4, y - 1, x - 1, y - 1, a);
  Line(dc, x + 2, y - 1, x + 5, y - 1, a);
  Line(dc, x - 3, y, x, y, a);
  Line(dc, x + 1, y, x + 4, y, a);
  Line(dc, x - 2, y + 1, x + 3, y + 1, a);
  Line(dc, x - 1, y + 2, x + 2, y + 2, a);
  SetPixelV(dc, x, y + 3, a);
}

namespace Xpcombobox {
void Register() { flatlook::RegisterOnPalette(ClassOf<TXPComboBox>()); }
}  // namespace Xpcombobox
