// The window procedure the pack's owner-drawn buttons share (TXPButton,
// TXPPushRadioButton, TXPCheckBox, TXPRadioButton), around the inherited handling of their
// stock class:
//  1. (push button only) WM_LBUTTONDBLCLK becomes WM_LBUTTONDOWN;
//  2. WM_CREATE makes the creation style's button type BS_OWNERDRAW before the inherited
//     handling, and BM_SETSTYLE keeps it (becoming or ceasing to be the default button
//     never ends owner drawing);
//  3. WM_PAINT is BeginPaint, OnPaint, EndPaint (result 0) and WM_ERASEBKGND is 1, neither
//     inherited;
//  4. the class's repaint notices (RepaintsOn) invalidate without erasing first;
//  5. after the inherited handling the mouse drives the hot and pressed flags: a move
//     (OnMouseMoveMsg), a press and a release (repainted at once), the leave.
#pragma once

#include "controls/FlatLook.h"
#include "platform/Controls.h"

template <class Base>
class TOwnerDrawnButton : public Base {
 public:
  using Base::Base;

  void WndProc(TMessage &m) override {
    if (m.Msg == WM_LBUTTONDBLCLK && DoubleClickPresses()) m.Msg = WM_LBUTTONDOWN;
    if (flatlook::AnswerSelfPaint(this, m, [this](HDC dc) { OnPaint(dc); })) return;
    switch (m.Msg) {
      case WM_CREATE:
        OnCreate(reinterpret_cast<const CREATESTRUCT *>(m.LParam));
        break;
      case BM_SETSTYLE:
        m.WParam = (m.WParam & ~static_cast<WPARAM>(0x1F)) | BS_OWNERDRAW;
        break;
      default:
        if (RepaintsOn(m.Msg) && this->HandleAllocated()) InvalidateRect(this->Handle(), nullptr, FALSE);
        break;
    }
    TAliveGuard alive(this);
    Base::WndProc(m);
    if (!alive.Alive() || !this->HandleAllocated()) return;
    switch (m.Msg) {
      case WM_MOUSEMOVE:
        OnMouseMoveMsg(m.WParam, m.X(), m.Y());
        break;
      case WM_LBUTTONDOWN:
        OnLButtonDown();
        break;
      case WM_LBUTTONUP:
        OnLButtonUp();
        break;
      case WM_MOUSELEAVE:
        OnMouseLeaveMsg();
        break;
      default:
        break;
    }
  }

 protected:
  // Push buttons press again on a double click.
  virtual bool DoubleClickPresses() const { return false; }
  // The notices on which the control repaints: enabled changed (0xB00C) and the reflected
  // owner-draw notice (0xBC2B); some add more.
  virtual bool RepaintsOn(UINT message) const { return message == CM_ENABLEDCHANGED || message == CN_DRAWITEM; }
  virtual void OnPaint(HDC dc) = 0;
  // Paints one face (background, mark or face, caption).
  virtual void DrawFace(HDC dc, flatlook::Face face) = 0;
  void DrawNormal(HDC dc) { DrawFace(dc, flatlook::Face::Normal); }
  void DrawHot(HDC dc) { DrawFace(dc, flatlook::Face::Hot); }
  void DrawPressed(HDC dc) { DrawFace(dc, flatlook::Face::Pressed); }
  void DrawDisabled(HDC dc) { DrawFace(dc, flatlook::Face::Disabled); }
  // The face in the order disabled, pressed, hot, normal (pressedToo: a state that shows
  // pressed as well, such as a checked push radio button).
  flatlook::Face CurrentFace(bool pressedToo = false) const {
    if (!this->Enabled()) return flatlook::Face::Disabled;
    if (tracker_.pressed || pressedToo) return flatlook::Face::Pressed;
    if (tracker_.hot) return flatlook::Face::Hot;
    return flatlook::Face::Normal;
  }
  // Draws the face CurrentFace gives.
  void DrawCurrentFace(HDC dc, bool pressedToo = false) {
    switch (CurrentFace(pressedToo)) {
      case flatlook::Face::Disabled: DrawDisabled(dc); break;
      case flatlook::Face::Pressed: DrawPressed(dc); break;
      case flatlook::Face::Hot: DrawHot(dc); break;
      default: DrawNormal(dc); break;
    }
  }

  void OnCreate(const CREATESTRUCT *cs) {
    if (!cs) return;
    const DWORD style = (static_cast<DWORD>(cs->style) & ~0x1Fu) | BS_OWNERDRAW;
    SetWindowLong(this->Handle(), GWL_STYLE, static_cast<LONG>(style));
  }
  void OnLButtonDown() { tracker_.LButtonDown(this->Handle()); }
  void OnLButtonUp() { tracker_.LButtonUp(this->Handle()); }
  // WM_MOUSEMOVE and WM_MOUSELEAVE (named apart from the OnMouseMove and OnMouseLeave
  // events every control has).
  void OnMouseMoveMsg(WPARAM keys, int x, int y) {
    tracker_.MouseMove(this->Handle(), keys, x, y, this->Width(), this->Height());
  }
  void OnMouseLeaveMsg() { tracker_.MouseLeave(this->Handle()); }

  // Whether the control has the system focus (BM_GETSTATE reports BST_FOCUS).
  bool HasFocusState() { return (SendMessage(this->Handle(), BM_GETSTATE, 0, 0) & BST_FOCUS) != 0; }

  // The focus mark's flag: OnEnter when the mark first shows, OnExit when it first goes.
  // False when a handler freed the control.
  bool NoteFocusMark(bool shown) {
    if (shown == focusMark_) return true;
    focusMark_ = shown;
    TAliveGuard alive(this);
    Fire(shown ? this->OnEnter : this->OnExit, this);
    return alive.Alive();
  }

  flatlook::HotPress tracker_;

 private:
  bool focusMark_ = false;
};
