// THintWindow.
#include "forms/THintWindow.h"

// Shows a line or block of hint text in a small popup window that starts out hidden. A caller
// measures the text with CalcHintRect, moves the result to its place on the screen and hands it to
// ActivateHint, which keeps the text as the caption for Paint to draw. ReleaseHandle ends the
// cycle by hiding and destroying the window.
THintWindow::THintWindow(TComponent *AOwner) : TCustomControl(AOwner) {
  SetVisible(false);
  SetColor(clInfoBk);
  Font()->SetColor(clInfoText);
}

void THintWindow::CreateParams(TCreateParams &p) {
  TCustomControl::CreateParams(p);
  p.Style = WS_POPUP | WS_BORDER;
  p.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
  p.WndParent = nullptr;
}

RECT THintWindow::CalcHintRect(int maxWidth, const std::string &text) {
  RECT r{0, 0, maxWidth, 0};
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, Font()->Handle());
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  DeleteDC(dc);
  // Paint insets the text by 2 and 1 and the border takes 1 per side: 2 * (1 + 2) = 6 and 2 * (1 +
  // 1) = 4.
  r.right += 6;  // border and margins
  r.bottom += 4;
  return r;
}

void THintWindow::ActivateHint(const RECT &r, const std::string &text) {
  SetCaption(text);
  SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
  TControl::SetVisible(true);
  if (Handle()) {
    SetWindowPos(Handle(), HWND_TOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    Invalidate();
  }
}

void THintWindow::ReleaseHandle() {
  TControl::SetVisible(false);
  DestroyHandle();
}

void THintWindow::Paint() {
  RECT r = ClientRect();
  Canvas()->Brush()->SetColor(Color());
  Canvas()->FillRect(r);
  Canvas()->Font()->Assign(Font());
  Canvas()->Brush()->SetStyle(bsClear);
  InflateRect(&r, -2, -1);
  const std::string text = Caption();
  Canvas()->DrawText(text, r, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
}
