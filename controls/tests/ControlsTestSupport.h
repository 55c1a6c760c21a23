// Shared pieces of the control pack's tests: a borderless host form with a white panel to
// stand the controls on, placing controls, and reading pixels of a control's client area or
// of its whole window (frame included).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "controls/FlatLook.h"
#include "forms/tests/FormsTestSupport.h"
#include "platform/Gdi.h"
#include "platform/Surface.h"

namespace ctltest {

// The pixel as COLORREF, for comparisons with the pack's colours.
inline COLORREF At(const platform::Surface &s, int x, int y) { return platform::ColorFromPixel(s.Pixel(x, y)); }

class ControlsTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    form_ = NewForm<TForm>(Application);
    form_->SetBorderStyle(bsNone);
    form_->SetBounds(40, 40, 400, 300);
    panel_ = new TPanel(form_);
    panel_->SetParent(form_);
    panel_->SetBevelOuter(bvNone);
    panel_->SetColor(clWhite);
    panel_->SetBounds(0, 0, 400, 300);
  }
  void TearDown() override {
    delete form_;
    FormsTest::TearDown();
  }

  template <class T>
  T *Put(int x, int y, int w, int h, TWinControl *parent = nullptr) {
    auto *c = new T(form_);
    c->SetParent(parent ? parent : panel_);
    c->SetBounds(x, y, w, h);
    return c;
  }
  void Show() {
    form_->Show();
    driver_.Pump();
  }

  // The control's client pixel as COLORREF.
  COLORREF Client(TWinControl *c, int x, int y) {
    const platform::Surface *s = platform::WindowSurface(c->Handle());
    return s ? platform::ColorFromPixel(s->Pixel(x, y)) : CLR_INVALID;
  }
  // The control's whole window as shown (frame and children).
  platform::Surface Whole(TWinControl *c) { return driver_.Picture(c); }

  // The mouse at a client point of a control, the button held or not.
  void MoveTo(TControl *c, int x, int y) { driver_.MouseMove(c, POINT{x, y}); }
  // Somewhere on the host panel, away from every control placed by the tests.
  void MoveAway() { driver_.MouseMove(panel_, POINT{395, 295}); }

  TForm *form_ = nullptr;
  TPanel *panel_ = nullptr;
};

}  // namespace ctltest
