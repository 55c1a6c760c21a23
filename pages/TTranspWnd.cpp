/*
 * Gives the page a hidden child window that paints nothing and does not act on a close request, so
 * it stays until it is deleted. The pointer is cleared either by the destructor or, in
 * DeleteSplitterOverlay, before it.
 */
#include "pages/TTranspWnd.h"

#include "platform/Message.h"
#include "platform/Window.h"

TTranspWnd *TranspWnd = nullptr;

TTranspWnd::TTranspWnd(TCustomForm *frame) : TForm(nullptr) {
  SetBorderStyle(bsNone);
  SetVisible(false);
  if (frame) SetParent(frame);
  OnClose = [](TObject *, TCloseAction &action) { action = caNone; };
}

TTranspWnd::~TTranspWnd() {
  if (TranspWnd == this) TranspWnd = nullptr;
}

void TTranspWnd::CreateParams(TCreateParams &params) {
  TForm::CreateParams(params);
  params.Style = WS_CHILD;
  params.ExStyle = 0;
  params.WindowClass.hbrBackground = nullptr;
}

void TTranspWnd::WndProc(TMessage &m) {
  if (m.Msg == WM_ERASEBKGND) {
    m.Result = 1;
    return;
  }
  TForm::WndProc(m);
}

void TTranspWnd::PaintWindow(HDC) {}

void DeleteSplitterOverlay() {
  TTranspWnd *overlay = TranspWnd;
  if (!overlay) return;
  // Cleared first, so nothing that runs during the deletion finds a half-destroyed overlay through
  // the global.
  TranspWnd = nullptr;
  delete overlay;
}
