// The caption of the default frame (title and caption buttons) and what the frame does
// with the mouse: a press on a caption button is tracked until the release and then sent
// as WM_SYSCOMMAND; a press on the caption or a sizing border (also when the window's own
// WM_NCHITTEST says so) runs the move and size loop, as Windows does for SC_MOVE and
// SC_SIZE.
#include <algorithm>
#include <functional>

#include "platform/Gdi.h"
#include "platform/Message.h"
#include "platform/ScreenBackend.h"
#include "platform/WindowInternal.h"

namespace platform::win {

namespace {

// The caption button being pressed (its glyph is drawn pushed in while the pointer is on it).
struct PressedButton {
  HWND hwnd = nullptr;
  int hit = 0;
};

PressedButton &Pressed() {
  static PressedButton *p = new PressedButton;
  return *p;
}

bool Inside(const RECT &r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
bool IsEmpty(const RECT &r) { return r.right <= r.left || r.bottom <= r.top; }

int FrameThickness(const Window *w) {
  if (w->style & WS_THICKFRAME) return 4;
  if ((w->style & WS_DLGFRAME) || (w->exStyle & WS_EX_DLGMODALFRAME)) return 3;
  return (w->style & WS_BORDER) ? 1 : 0;
}

bool HasCaption(const Window *w) { return (w->style & WS_CAPTION) == WS_CAPTION; }

int CaptionHeight(const Window *w) { return (w->exStyle & WS_EX_TOOLWINDOW) ? 15 : 18; }

// Runs a nested loop while the window holds the capture: every mouse move (and the final
// release) goes to onPoint with its screen point. Ends at the left button's release
// (true), Esc (false) or a loss of the capture (false); WM_QUIT is put back.
bool TrackCaptured(HWND hwnd, const std::function<void(POINT)> &onPoint) {
  AdjustModalDepth(1);
  bool released = false;
  MSG m;
  for (;;) {
    if (GetCapture() != hwnd) break;
    if (!GetMessage(&m, nullptr, 0, 0)) {
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    if (m.message == WM_MOUSEMOVE || m.message == WM_NCMOUSEMOVE) {
      onPoint(m.pt);
      continue;
    }
    if (m.message == WM_LBUTTONUP || m.message == WM_NCLBUTTONUP) {
      onPoint(m.pt);
      released = true;
      break;
    }
    if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
      if (m.wParam == VK_ESCAPE) break;
      if (m.wParam == VK_RETURN) {
        released = true;
        break;
      }
      continue;  // other keys do nothing while the mouse is tracked
    }
    if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP || m.message == WM_CHAR || m.message == WM_SYSCHAR) continue;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  AdjustModalDepth(-1);
  if (GetCapture() == hwnd) ReleaseCapture();
  return released;
}

void DrawEdges(HDC dc, const RECT &r, bool pushed) {
  const COLORREF light = RGB(255, 255, 255), dark = RGB(64, 64, 64), shadow = RGB(128, 128, 128);
  auto line = [dc](int x0, int y0, int x1, int y1, COLORREF c) {
    HPEN pen = CreatePen(PS_SOLID, 1, c);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
    SelectObject(dc, old);
    DeleteObject(pen);
  };
  const COLORREF tl = pushed ? dark : light, br = pushed ? light : dark;
  line(r.left, r.top, r.right - 1, r.top, tl);
  line(r.left, r.top, r.left, r.bottom - 1, tl);
  line(r.left, r.bottom - 1, r.right, r.bottom - 1, br);
  line(r.right - 1, r.top, r.right - 1, r.bottom, br);
  if (!pushed) {
    line(r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 2, shadow);
    line(r.right - 2, r.top + 1, r.right - 2, r.bottom - 1, shadow);
  }
}

void FillBox(HDC dc, int l, int t, int r, int b, COLORREF c) {
  RECT rc{l, t, r, b};
  HBRUSH br = CreateSolidBrush(c);
  FillRect(dc, &rc, br);
  DeleteObject(br);
}

// One caption button: face, edges and its glyph (close, maximise, restore, minimise).
void DrawCaptionButton(HDC dc, const RECT &r, int hit, bool maximized, bool pushed) {
  FillBox(dc, r.left, r.top, r.right, r.bottom, RGB(212, 208, 200));
  DrawEdges(dc, r, pushed);
  const int off = pushed ? 1 : 0;
  const int w = r.right - r.left, h = r.bottom - r.top;
  const int gx = r.left + (w - 8) / 2 + off, gy = r.top + (h - 7) / 2 + off;  // an 8 x 7 glyph box
  const COLORREF ink = RGB(0, 0, 0);
  switch (hit) {
    case HTCLOSE:
      for (int i = 0; i < 7; ++i) {
        FillBox(dc, gx + i, gy + i, gx + i + 2, gy + i + 1, ink);
        FillBox(dc, gx + 6 - i, gy + i, gx + 8 - i, gy + i + 1, ink);
      }
      break;
    case HTMAXBUTTON:
      if (maximized) {  // two overlapping windows
        FillBox(dc, gx + 2, gy - 1, gx + 8, gy + 1, ink);
        FillBox(dc, gx + 7, gy - 1, gx + 8, gy + 4, ink);
        FillBox(dc, gx, gy + 2, gx + 6, gy + 4, ink);
        FillBox(dc, gx, gy + 2, gx + 1, gy + 7, ink);
        FillBox(dc, gx + 5, gy + 2, gx + 6, gy + 7, ink);
        FillBox(dc, gx, gy + 6, gx + 6, gy + 7, ink);
      } else {
        FillBox(dc, gx - 1, gy - 1, gx + 8, gy + 1, ink);
        FillBox(dc, gx - 1, gy - 1, gx, gy + 7, ink);
        FillBox(dc, gx + 7, gy - 1, gx + 8, gy + 7, ink);
        FillBox(dc, gx - 1, gy + 6, gx + 8, gy + 7, ink);
      }
      break;
    case HTMINBUTTON:
      FillBox(dc, gx, gy + 5, gx + 6, gy + 7, ink);
      break;
    default:
      break;
  }
}

}  // namespace

CaptionButtons CaptionButtonsLocked(const Window *w) {
  CaptionButtons b{};
  if (!HasCaption(w) || !(w->style & WS_SYSMENU)) return b;
  const int f = FrameThickness(w), ch = CaptionHeight(w);
  const int W = w->rect.right - w->rect.left;
  const int bw = ch - 2, bh = ch - 4;  // 16 x 14 on a normal caption
  const int top = f + 2, right = W - f - 2;
  b.close = RECT{right - bw, top, right, top + bh};
  if (!(w->exStyle & WS_EX_TOOLWINDOW) && (w->style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX))) {
    b.max = RECT{b.close.left - 2 - bw, top, b.close.left - 2, top + bh};
    b.min = RECT{b.max.left - bw, top, b.max.left, top + bh};
  }
  return b;
}

int CaptionButtonHitLocked(const Window *w, POINT windowPoint) {
  const CaptionButtons b = CaptionButtonsLocked(w);
  if (Inside(b.close, windowPoint)) return HTCLOSE;
  if (Inside(b.max, windowPoint)) return HTMAXBUTTON;
  if (Inside(b.min, windowPoint)) return HTMINBUTTON;
  return HTNOWHERE;
}

void PaintCaption(HWND hwnd) {
  std::shared_ptr<Surface> frame;
  CaptionButtons buttons;
  RECT band;
  std::string title;
  bool active, maximized, tool;
  int pressed = 0;
  {
    Lock lk(WinLock());
    Window *w = Find(hwnd);
    if (!w || !HasCaption(w)) return;
    SyncSurfaces(w);
    if (!w->frame) return;
    frame = w->frame;
    const int f = FrameThickness(w);
    band = RECT{f, f, (w->rect.right - w->rect.left) - f, f + CaptionHeight(w)};
    buttons = CaptionButtonsLocked(w);
    title = w->text;
    active = ActiveLocked() == hwnd;
    maximized = w->maximized;
    tool = (w->exStyle & WS_EX_TOOLWINDOW) != 0;
    if (Pressed().hwnd == hwnd) pressed = Pressed().hit;
  }
  HDC dc = platform::CreateSurfaceDC(frame.get());
  if (!dc) return;
  int textRight = band.right - 2;
  const std::pair<int, const RECT *> all[] = {{HTCLOSE, &buttons.close}, {HTMAXBUTTON, &buttons.max},
                                              {HTMINBUTTON, &buttons.min}};
  for (const auto &b : all) {
    if (IsEmpty(*b.second)) continue;
    DrawCaptionButton(dc, *b.second, b.first, maximized, pressed == b.first);
    textRight = std::min(textRight, static_cast<int>(b.second->left) - 2);
  }
  if (!title.empty() && textRight > band.left + 3) {
    HFONT font = CreateFont(tool ? -11 : -12, 0, 0, 0, FW_BOLD, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, active ? RGB(255, 255, 255) : RGB(212, 208, 200));
    RECT tr{band.left + 3, band.top, textRight, band.bottom};
    DrawText(dc, title.c_str(), -1, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(dc, old);
    DeleteObject(font);
  }
  platform::DeleteSurfaceDC(dc);
}

void SizeMoveLoop(HWND hwnd, UINT command, LPARAM lParam) {
  const bool moving = (command & 0xFFF0u) == SC_MOVE;
  const int edge = static_cast<int>(command & 0xFu);
  if (!moving && (edge < WMSZ_LEFT || edge > WMSZ_BOTTOMRIGHT)) return;  // sizing by keys is not offered
  if (!IsWindow(hwnd) || IsIconic(hwnd) || IsZoomed(hwnd)) return;
  RECT start;
  GetWindowRect(hwnd, &start);
  // Where the drag began: the press that asked for it (the input after it may already be
  // queued), else the pointer now (the command sent without a point).
  POINT from{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  if (!lParam) GetCursorPos(&from);
  HWND parent = nullptr;
  bool resizable;
  {
    Lock lk(WinLock());
    Window *w = Find(hwnd);
    if (!w) return;
    if ((w->style & WS_CHILD) && w->parent) parent = w->parent;
    resizable = !parent && ((w->style & WS_THICKFRAME) || !(w->style & WS_POPUP));
  }
  // The size limits: the top-level defaults adjusted by the window (children: none).
  MINMAXINFO mmi{};
  mmi.ptMinTrackSize = POINT{0, 0};
  mmi.ptMaxTrackSize = POINT{0x7FFF, 0x7FFF};
  if (!parent) {
    mmi = DefaultMinMaxInfo();
    if (!resizable) mmi.ptMinTrackSize = POINT{0, 0};
    SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  }

  auto place = [hwnd, parent](RECT r) {
    POINT tl{r.left, r.top};
    if (parent) ScreenToClient(parent, &tl);
    RECT now;
    GetWindowRect(hwnd, &now);
    if (now.left == r.left && now.top == r.top && now.right == r.right && now.bottom == r.bottom) return;
    SetWindowPos(hwnd, nullptr, tl.x, tl.y, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  };
  auto follow = [&](POINT pt) {
    const int dx = pt.x - from.x, dy = pt.y - from.y;
    RECT r = start;
    if (moving) {
      OffsetRect(&r, dx, dy);
      SendMessage(hwnd, WM_MOVING, 0, reinterpret_cast<LPARAM>(&r));
    } else {
      const bool left = edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT;
      const bool right = edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT;
      const bool top = edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT;
      const bool bottom = edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT;
      if (left) r.left += dx;
      if (right) r.right += dx;
      if (top) r.top += dy;
      if (bottom) r.bottom += dy;
      // Held within the limits; the edge being dragged gives way, the opposite one stays.
      const int cx = std::clamp(static_cast<int>(r.right - r.left), static_cast<int>(mmi.ptMinTrackSize.x),
                                std::max(static_cast<int>(mmi.ptMinTrackSize.x), static_cast<int>(mmi.ptMaxTrackSize.x)));
      const int cy = std::clamp(static_cast<int>(r.bottom - r.top), static_cast<int>(mmi.ptMinTrackSize.y),
                                std::max(static_cast<int>(mmi.ptMinTrackSize.y), static_cast<int>(mmi.ptMaxTrackSize.y)));
      if (left)
        r.left = r.right - cx;
      else
        r.right = r.left + cx;
      if (top)
        r.top = r.bottom - cy;
      else
        r.bottom = r.top + cy;
      SendMessage(hwnd, WM_SIZING, static_cast<WPARAM>(edge), reinterpret_cast<LPARAM>(&r));
    }
    place(r);
  };

  SetCapture(hwnd);
  SendMessage(hwnd, WM_ENTERSIZEMOVE, 0, 0);
  const bool done = TrackCaptured(hwnd, follow);
  if (!done && IsWindow(hwnd)) place(start);  // Esc or a lost capture puts the window back
  if (IsWindow(hwnd)) SendMessage(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

LRESULT NcLButtonDown(HWND hwnd, WPARAM hit, LPARAM lParam) {
  const int code = static_cast<int>(hit);
  if (code == HTCAPTION) {
    SendMessage(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lParam);
    return 0;
  }
  if (code >= HTLEFT && code <= HTBOTTOMRIGHT) {
    SendMessage(hwnd, WM_SYSCOMMAND, SC_SIZE + static_cast<UINT>(code - HTLEFT + WMSZ_LEFT), lParam);
    return 0;
  }
  if (code != HTCLOSE && code != HTMAXBUTTON && code != HTMINBUTTON) return 0;

  // A caption button: pushed in while the pointer is on it, clicked when released there.
  auto onButton = [hwnd, code](POINT screen) {
    Lock lk(WinLock());
    Window *w = Find(hwnd);
    if (!w) return false;
    POINT org = ClientOrigin(w);
    POINT p{screen.x - (org.x - w->insets.left), screen.y - (org.y - w->insets.top)};
    return CaptionButtonHitLocked(w, p) == code;
  };
  auto show = [hwnd, code](bool pushed) {
    PressedButton &p = Pressed();
    const int want = pushed ? code : 0;
    if ((p.hwnd == hwnd ? p.hit : 0) == want) return;
    {
      Lock lk(WinLock());
      p.hwnd = pushed ? hwnd : nullptr;
      p.hit = want;
    }
    SendMessage(hwnd, WM_NCPAINT, 1, 0);
  };
  POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  if (!lParam) GetCursorPos(&pt);
  show(onButton(pt));
  SetCapture(hwnd);
  bool over = onButton(pt);
  const bool released = TrackCaptured(hwnd, [&](POINT p) {
    over = onButton(p);
    show(over);
  });
  show(false);
  if (!released || !over || !IsWindow(hwnd)) return 0;
  UINT command = SC_CLOSE;
  if (code == HTMINBUTTON) command = SC_MINIMIZE;
  if (code == HTMAXBUTTON) command = IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE;
  SendMessage(hwnd, WM_SYSCOMMAND, command, lParam);
  return 0;
}

}  // namespace platform::win
