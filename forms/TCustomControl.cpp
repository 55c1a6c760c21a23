// TGraphicControl, TCustomControl and TControlCanvas.
#include "forms/TCustomControl.h"

#include <algorithm>
#include <vector>

#include "forms/FormsInternal.h"

// ---- TControlCanvas ----

namespace {

// Control canvases that hold a device context of a window.
std::vector<TControlCanvas *> &HoldingCanvases() {
  // Allocated on first use and never deleted, so a canvas destroyed during static teardown still
  // finds a valid list to take itself out of.
  static auto *list = new std::vector<TControlCanvas *>;
  return *list;
}

}  // namespace

TControlCanvas::~TControlCanvas() { FreeHandle(); }

void TControlCanvas::SetControl(TControl *control) {
  if (control_ == control) return;
  // The context belongs to the old control's window, so it must go back before control_ changes.
  FreeHandle();
  control_ = control;
}

void TControlCanvas::FreeHandle() {
  if (!windowDC_) return;
  HDC dc = windowDC_;
  HWND wnd = window_;
  // Both fields are cleared before the calls below, so a nested FreeHandle returns at its first
  // check and the context is released once.
  windowDC_ = nullptr;
  window_ = nullptr;
  if (Handle() == dc) SetHandle(nullptr);
  if (IsWindow(wnd)) ReleaseDC(wnd, dc);
  auto &list = HoldingCanvases();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void TControlCanvas::FreeDeviceContexts() {
  // Works on a copy, because each FreeHandle erases its canvas from the shared list and would
  // upset a loop over it.
  const std::vector<TControlCanvas *> list = HoldingCanvases();
  for (TControlCanvas *c : list) c->FreeHandle();
}

void TControlCanvas::CreateHandle() {
  if (!control_) return;
  FreeHandle();
  TWinControl *win = dynamic_cast<TWinControl *>(control_);
  POINT offset{0, 0};
  if (!win) {
    win = control_->Parent();
    offset = POINT{control_->Left(), control_->Top()};
  }
  if (!win || !win->Handle()) return;
  HDC dc = GetDC(win->Handle());
  if (!dc) return;
  if (win != control_) {
    // Origin first, then clip: IntersectClipRect takes logical coordinates. For a control at (30,
    // 20) in its parent, point (0, 0) now means the parent's (30, 20), and the clip starts there.
    SetViewportOrgEx(dc, offset.x, offset.y, nullptr);
    IntersectClipRect(dc, 0, 0, control_->Width(), control_->Height());
  }
  window_ = win->Handle();
  windowDC_ = dc;
  HoldingCanvases().push_back(this);
  SetHandle(dc);
}

namespace {

TControlCanvas *NewControlCanvas(TControl *control) {
  auto *canvas = new TControlCanvas;
  canvas->SetControl(control);
  canvas->Font()->Assign(control->Font());
  canvas->Brush()->SetColor(control->Color());
  return canvas;
}

// Paints with the canvas on a given device context: the canvas's own context (if it
// holds one) is given back first.
template <class F>
void PaintOn(TControlCanvas *canvas, HDC dc, F paint) {
  // Without this, the SetHandle below would replace a context of the window that still has to be
  // released.
  canvas->FreeHandle();
  canvas->SetHandle(dc);
  paint();
  canvas->SetHandle(nullptr);
}

}  // namespace

// ---- TGraphicControl ----

TGraphicControl::TGraphicControl(TComponent *AOwner) : TControl(AOwner) {}

TGraphicControl::~TGraphicControl() {
  BeginDestroy();
  delete canvas_;
}

TCanvas *TGraphicControl::Canvas() {
  if (!canvas_) canvas_ = NewControlCanvas(this);
  return canvas_;
}

void TGraphicControl::Dispatch(TMessage &m) {
  if (m.Msg == WM_PAINT && m.WParam) {
    // Called for its effect: it creates canvas_, which the next lines use directly.
    Canvas();
    TAliveGuard alive(this);
    PaintOn(canvas_, reinterpret_cast<HDC>(m.WParam), [this] { Paint(); });
    m.Result = 0;
    return;
  }
  TControl::Dispatch(m);
}

// ---- TCustomControl ----

TCustomControl::TCustomControl(TComponent *AOwner) : TWinControl(AOwner) {}

TCustomControl::~TCustomControl() {
  BeginDestroy();
  delete canvas_;
  canvas_ = nullptr;
}

TCanvas *TCustomControl::Canvas() {
  if (!canvas_) canvas_ = NewControlCanvas(this);
  return canvas_;
}

void TCustomControl::PaintWindow(HDC dc) {
  // Makes sure canvas_ exists before PaintOn dereferences it.
  Canvas();
  PaintOn(canvas_, dc, [this] { Paint(); });
}
