// Shared pieces of the control pack's tests: a borderless host form with a white panel to
// stand the controls on, placing controls, and reading pixels of a control's client area or
// of its whole window (frame included).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "controls/FlatLook.h"
#include "controls/TXPListView.h"
#include "forms/tests/FormsTestSupport.h"
#include "platform/Gdi.h"
#include "platform/ListControls.h"
#include "platform/Surface.h"

namespace ctltest {

// The pixel as COLORREF, for comparisons with the pack's colours.
inline COLORREF At(const platform::Surface &s, int x, int y) { return platform::ColorFromPixel(s.Pixel(x, y)); }

// Every pixel of the outer ring of a window's picture is the flat frame's colour and the
// ring inside it is not.
inline void ExpectFramed(const platform::Surface &s, const char *what) {
  ASSERT_GT(s.width, 4) << what;
  int wrong = 0;
  for (int x = 0; x < s.width; ++x)
    wrong += (At(s, x, 0) != flatlook::kFrame) + (At(s, x, s.height - 1) != flatlook::kFrame);
  for (int y = 0; y < s.height; ++y)
    wrong += (At(s, 0, y) != flatlook::kFrame) + (At(s, s.width - 1, y) != flatlook::kFrame);
  EXPECT_EQ(wrong, 0) << what;
  EXPECT_NE(At(s, 1, s.height / 2), flatlook::kFrame) << what;
  EXPECT_NE(At(s, s.width / 2, 1), flatlook::kFrame) << what;
}

// A list view's header drawn by the pack's painters, installed as the forms install them:
// the header found with LVM_GETHEADER and its window procedure replaced while this lives.
class FlatHeader {
 public:
  explicit FlatHeader(TXPListView *view) : header_(TXPListView::UseFlatHeader(view)) {
    InvalidateRect(header_, nullptr, TRUE);
  }
  ~FlatHeader() {
    if (IsWindow(header_))
      SetWindowLongPtr(header_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TXPListView::StockHeaderProc()));
  }
  FlatHeader(const FlatHeader &) = delete;
  FlatHeader &operator=(const FlatHeader &) = delete;
  HWND Handle() const { return header_; }

 private:
  HWND header_;
};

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
