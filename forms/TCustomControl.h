// The two bases of controls that paint themselves:
// - TGraphicControl has no window: its parent paints it (WM_PAINT arrives with the
//   parent's device context, moved and clipped to the control) and routes the mouse to
//   it. Cheap; it cannot take the focus.
// - TCustomControl is a windowed control of the library's own window class with a Canvas
//   and Paint. The Canvas works outside painting too (it takes a device context of the
//   window until the application is idle again).
#pragma once

#include "forms/TCanvas.h"
#include "forms/TWinControl.h"

class TGraphicControl : public TControl {
 public:
  explicit TGraphicControl(TComponent *AOwner);
  ~TGraphicControl() override;

  TCanvas *Canvas();
  void Dispatch(TMessage &message) override;

 protected:
  // Paints the control on Canvas (in its own coordinates).
  virtual void Paint() {}

 private:
  TControlCanvas *canvas_ = nullptr;
};

class TCustomControl : public TWinControl {
 public:
  explicit TCustomControl(TComponent *AOwner);
  ~TCustomControl() override;

  TCanvas *Canvas();

 protected:
  // Paints the control on Canvas.
  virtual void Paint() {}
  void PaintWindow(HDC dc) override;

 private:
  TControlCanvas *canvas_ = nullptr;
};
