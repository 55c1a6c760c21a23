/*
 * Draws a row of small command buttons into a memory bitmap and turns presses on them into
 * messages for the owner's page. Every change of look goes through DrawBitmap, and WM_PAINT only
 * copies the finished bitmap to the window. Mouse moves and leaving set the hot button and redraw;
 * a press works out its button from the point alone, then activates the owner and posts the
 * message. The bitmap and its DC must outlive the window that paints from them.
 */
#include "pages/TMVCmdBox.h"

#include <algorithm>

#include "frame/FrameMessages.h"
#include "pages/TMultiViewChild.h"
#include "pages/TMultiViewMain.h"
#include "platform/Gdi.h"
#include "platform/Message.h"
#include "platform/Window.h"

namespace {

void Line(HDC dc, int x1, int y1, int x2, int y2) {
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
}

// An outline through the corners (left, top) and (right, bottom), both inclusive.
void Outline(HDC dc, int left, int top, int right, int bottom) {
  // LineTo leaves out its end point, but the next line starts there, and the last one ends on the
  // first corner, already drawn. So all four corners are set.
  MoveToEx(dc, left, top, nullptr);
  LineTo(dc, right, top);
  LineTo(dc, right, bottom);
  LineTo(dc, left, bottom);
  LineTo(dc, left, top);
}

}  // namespace

TMVCmdBox::TMVCmdBox(TMultiViewChild *owner, const int *ids, int count) : owner_(owner) {
  count_ = std::clamp(count, 1, kMaxCommands);
  // Without ids each button gets -1: it shows as an empty frame and posts nothing.
  for (int i = 0; i < count_; ++i) ids_[i] = ids ? ids[i] : -1;
  // A memory DC with a 32-bit bitmap of its own: no screen DC is needed for the strip.
  memDC_ = CreateCompatibleDC(nullptr);
  // Width() depends on count_, so the count must be settled first; two buttons give 2 x 17 - 1 =
  // 33 pixels.
  bitmap_ = CreateBitmap(Width(), kHeight, 1, 32, nullptr);
  oldBitmap_ = SelectObject(memDC_, bitmap_);
  DrawBitmap();
  HWND parent = owner_ ? owner_->Handle() : nullptr;
  RECT client{0, 0, 0, 0};
  if (parent) GetClientRect(parent, &client);
  Create(0, WS_CHILD | WS_VISIBLE, client.right - 1 - 16 * count_, client.top + 1, Width(), kHeight, parent);
}

TMVCmdBox::~TMVCmdBox() {
  // The window goes first, so no paint can reach the DC after it is deleted. The old bitmap is
  // then put back, because GDI does not delete a bitmap that is still selected into a DC.
  Destroy();
  if (memDC_) {
    SelectObject(memDC_, oldBitmap_);
    DeleteDC(memDC_);
  }
  if (bitmap_) DeleteObject(bitmap_);
}

void TMVCmdBox::MoveTo(int x, int y) {
  // Above the view's other child windows (a panel in the same corner would hide it).
  if (m_hWnd) SetWindowPos(m_hWnd, HWND_TOP, x, y, Width(), kHeight, SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void TMVCmdBox::Refresh() {
  ++refreshes_;
  DrawBitmap();
  if (m_hWnd) EWnd::Refresh();
}

UINT TMVCmdBox::MessageOfCommand(int id) {
  switch (id) {
    case 0:
      return WM_PAGE_CLOSEVIEW;
    case 1:
      return WM_PAGE_ZOOM;
    case 2:
      return WM_PAGE_RESTORE;
    case 3:
      return WM_PAGE_SPLITH;
    case 4:
      return WM_PAGE_SPLITV;
    case 5:
      return WM_PAGE_ARROWKEY;
    case 6:
      return WM_PAGE_ARROWKEY + 1;
    default:
      return 0;
  }
}

bool TMVCmdBox::ReplaceCommand(int from, int to) {
  bool found = false;
  for (int i = 0; i < count_; ++i) {
    // Goes on after a match, so repeated ids are all replaced, with a single redraw at the end.
    if (ids_[i] != from) continue;
    ids_[i] = to;
    found = true;
  }
  if (found) Refresh();
  return found;
}

void TMVCmdBox::DrawBitmap() {
  if (!memDC_) return;
  RECT all{0, 0, Width(), kHeight};
  HBRUSH back = CreateSolidBrush(background_);
  FillRect(memDC_, &all, back);
  DeleteObject(back);
  for (int i = 0; i < count_; ++i) {
    const int x = kButtonStep * i;
    const COLORREF colour = i == hot_ ? hotColour_ : normal_;
    DrawGlyph(memDC_, ids_[i], x, colour);
    HBRUSH frame = CreateSolidBrush(colour);
    RECT r{x, 0, x + kButtonWidth, kHeight};
    FrameRect(memDC_, &r, frame);
    DeleteObject(frame);
  }
}

void TMVCmdBox::DrawGlyph(HDC dc, int id, int x, COLORREF colour) {
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ old = SelectObject(dc, pen);
  switch (id) {
    case 0:  // a cross
      // As the end points are not drawn, both strokes cover rows 3 to 10 and columns x + 4 to x +
      // 11, which makes the cross symmetrical.
      Line(dc, x + 4, 3, x + 12, 11);
      Line(dc, x + 11, 3, x + 3, 11);
      break;
    case 1:  // a window with its title bar
      Outline(dc, x + 3, 3, x + 12, 10);
      Line(dc, x + 3, 4, x + 13, 4);
      break;
    case 2:  // two windows, one behind the other
      Outline(dc, x + 3, 6, x + 9, 10);
      Line(dc, x + 3, 7, x + 10, 7);
      Line(dc, x + 6, 3, x + 13, 3);
      Line(dc, x + 6, 4, x + 13, 4);
      Line(dc, x + 12, 3, x + 12, 9);
      Line(dc, x + 10, 8, x + 13, 8);
      Line(dc, x + 6, 3, x + 6, 6);
      break;
    case 3:  // a pane cut across
      Outline(dc, x + 3, 3, x + 12, 10);
      Line(dc, x + 3, 6, x + 13, 6);
      Line(dc, x + 3, 7, x + 13, 7);
      break;
    case 4:  // a pane cut lengthwise
      Outline(dc, x + 3, 3, x + 12, 10);
      Line(dc, x + 7, 3, x + 7, 11);
      Line(dc, x + 8, 3, x + 8, 11);
      break;
    case 5:  // a left arrow
      // Columns grow from the tip: one pixel at x + 5 (row 7), then 3, 5 and 7 pixels, the last at
      // x + 8 over rows 4 to 10.
      for (int i = 0; i < 4; ++i) Line(dc, x + 5 + i, 7 - i, x + 5 + i, 8 + i);
      Line(dc, x + 9, 7, x + 12, 7);
      break;
    case 6:  // a right arrow
      for (int i = 0; i < 4; ++i) Line(dc, x + 10 - i, 7 - i, x + 10 - i, 8 + i);
      Line(dc, x + 3, 7, x + 7, 7);
      break;
    default:
      break;
  }
  SelectObject(dc, old);
  DeleteObject(pen);
}

void TMVCmdBox::Press(LPARAM point) {
  // The button under the press point: a press can come before any mouse move.
  const int x = static_cast<int16_t>(LOWORD(point));
  const int index = x / kButtonStep;
  // x needs its own test because division rounds towards zero: -5 / 17 is 0 and would count as the
  // first button.
  if (x < 0 || index >= count_ || !owner_) return;
  // The id and the owner are read before MakeActive, so nothing after that call uses the strip's
  // members, even if the owner has replaced its strip meanwhile.
  const int id = ids_[index];
  TMultiViewChild *owner = owner_;
  owner->MakeActive();
  const UINT message = MessageOfCommand(id);
  if (message != 0 && owner->page && owner->page->HandleAllocated())
    PostMessage(owner->page->Handle(), message, 0, reinterpret_cast<LPARAM>(owner));
}

LRESULT TMVCmdBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      // Reports the background as erased, which avoids flicker; the copy in WM_PAINT covers the
      // whole window.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(m_hWnd, &ps);
      BitBlt(dc, 0, 0, Width(), kHeight, memDC_, 0, 0, SRCCOPY);
      EndPaint(m_hWnd, &ps);
      return 0;
    }
    case WM_MOUSEMOVE: {
      // A tracking request ends with the WM_MOUSELEAVE it delivers, so it is made once per visit
      // and the flag is cleared on leaving.
      if (!mouseInside_) {
        TRACKMOUSEEVENT track{};
        track.cbSize = sizeof track;
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = m_hWnd;
        _TrackMouseEvent(&track);
        mouseInside_ = 1;
      }
      // The one-pixel gap belongs to the button on its left: x = 16 gives 0, x = 17 gives 1.
      const int index = static_cast<int16_t>(LOWORD(lParam)) / kButtonStep;
      if (index != hot_) {
        hot_ = index;
        Refresh();
      }
      return 0;
    }
    case WM_MOUSELEAVE:
      mouseInside_ = 0;
      hot_ = -1;
      Refresh();
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      Press(lParam);
      return 0;
    default:
      break;
  }
  return EWnd::WindowProc(message, wParam, lParam);
}
