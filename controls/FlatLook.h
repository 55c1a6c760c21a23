// What the controls of the pack share: their fixed colours, the flat frame of the framed
// controls, hot tracking, the background their parent gives them, caption drawing and a
// few drawing helpers.
//
// The flat frame: CreateParams trades every sunken or raised border for a one-pixel static
// edge, and after each WM_NCPAINT the whole window rectangle is framed in kFrame through the
// window DC, so the edge shows as one flat line of kFrame on all four sides.
#pragma once

#include <functional>
#include <string>

#include "forms/TControl.h"
#include "forms/TWinControl.h"
#include "platform/Gdi.h"
#include "platform/Window.h"

namespace flatlook {

// The page of the class registry every control of the pack is registered on.
inline constexpr const char *kPalettePage = "NR Controls";

// Colours (COLORREF, 0x00BBGGRR).
constexpr COLORREF kFrame = 0xB99D7F;         // flat frame, header rule, drop and spin outline
constexpr COLORREF kButtonBorder = 0x743C00;  // push-button faces
constexpr COLORREF kMarkBorder = 0x80511C;    // check-box and radio marks
constexpr COLORREF kArrow = 0x85614D;         // combo-box and up-down arrows
constexpr COLORREF kSpinNormal = 0xFBCFB7;
constexpr COLORREF kSpinHot = 0xFDEFDD;
constexpr COLORREF kSpinPressed = 0xF4A58A;
constexpr COLORREF kDisabledText = 0x92A1A1;
constexpr COLORREF kDisabledMark = 0xBBC8CA;

// The drawing handler of a caption or a whole control: the device context and the
// rectangle (by address).
using TDrawEvent = std::function<void(TObject *Sender, HDC hDC, RECT *pRect)>;

// ---- The flat frame ----

// Clears WS_BORDER, WS_EX_DLGMODALFRAME, WS_EX_WINDOWEDGE and WS_EX_CLIENTEDGE and sets
// WS_EX_STATICEDGE.
void FlatFrameParams(TCreateParams &params);
// Frames the whole window rectangle of hwnd in kFrame through its window DC.
void PaintFlatFrame(HWND hwnd);

// A framed control: Base with the flat frame's CreateParams and, after the inherited
// handling of WM_NCPAINT, the frame.
template <class Base>
class TFlatFramed : public Base {
 public:
  using Base::Base;
  void WndProc(TMessage &message) override {
    TAliveGuard alive(this);
    Base::WndProc(message);
    if (message.Msg == WM_NCPAINT && alive.Alive() && this->HandleAllocated()) PaintFlatFrame(this->Handle());
  }

 protected:
  void CreateParams(TCreateParams &params) override {
    Base::CreateParams(params);
    FlatFrameParams(params);
  }
};

// ---- Hot tracking ----

// Asks for one WM_MOUSELEAVE (TME_LEAVE, HOVER_DEFAULT).
void TrackMouseLeave(HWND hwnd);
// InvalidateRect without erasing, then UpdateWindow.
void RepaintNow(HWND hwnd);

// Answers WM_PAINT of hwnd: BeginPaint (or the DC a caller handed in wParam), paint,
// EndPaint, result 0.
void AnswerPaint(HWND hwnd, TMessage &message, const std::function<void(HDC)> &paint);
// A control that paints all of its client area: WM_PAINT as AnswerPaint, WM_ERASEBKGND
// answered 1 without erasing. True when the message was one of them.
bool AnswerSelfPaint(TWinControl *control, TMessage &message, const std::function<void(HDC)> &paint);
// Calls a drawing handler with dc and {0, 0, width, height}; false when none is set.
bool FireDraw(const TDrawEvent &handler, TObject *sender, HDC dc, int width, int height);

// The hot and pressed flags of the pack's buttons, check boxes and radio buttons, with the
// mouse rules they share.
struct HotPress {
  bool hot = false;
  bool pressed = false;

  // A move with the key flags at a client point of a width x height control.
  void MouseMove(HWND hwnd, WPARAM keys, int x, int y, int width, int height);
  // WM_MOUSELEAVE: back to the normal face at once.
  void MouseLeave(HWND hwnd);
  void LButtonDown(HWND hwnd);
  void LButtonUp(HWND hwnd);
};

// The hot flag and the button state of the pack's drop and spin buttons (0: normal).
struct HotState {
  bool hot = false;
  int state = 0;

  // A move: the first one sets the hot flag and asks for WM_MOUSELEAVE; a new state is
  // stored and repainted at once.
  void Move(HWND hwnd, int newState);
  // WM_MOUSELEAVE: state 0, repainted at once.
  void Leave(HWND hwnd);
};

// Which face a button-like control shows, in the order disabled, pressed, hot, default,
// normal.
enum class Face { Normal, Default, Hot, Pressed, Disabled };

// ---- Background and captions ----

// The brush the parent gives for WM_CTLCOLORBTN with dc (the button face brush when the
// parent gives none).
HBRUSH ParentButtonBrush(HWND hwnd, HDC dc);
// Fills {0, 0, width, height} with the parent's WM_CTLCOLORBTN brush.
void FillParentBackground(HWND hwnd, HDC dc, int width, int height);

// A platform font made from a control's font: its height, weight 700 when bold else 400,
// italic, underline and strike-out, DEFAULT_CHARSET, FF_SWISS and its face. The caller
// deletes it.
HFONT MakeFont(TFont *font);

// The caption colour: ColorToRGB(Font.Color), or kDisabledText when disabled.
COLORREF CaptionColor(TControl *control);

// While it lives, dc draws in the control's own font (WM_GETFONT), transparent, in the
// caption colour; the previous colour, mode and font come back afterwards.
class CaptionScope {
 public:
  CaptionScope(TWinControl *control, HDC dc);
  ~CaptionScope();
  CaptionScope(const CaptionScope &) = delete;
  CaptionScope &operator=(const CaptionScope &) = delete;

 private:
  HDC dc_;
  COLORREF oldColor_;
  int oldMode_;
  HGDIOBJ oldFont_;
};

// ---- Drawing ----

// A one-pixel solid line from (x1, y1) up to but not including (x2, y2).
void Line(HDC dc, int x1, int y1, int x2, int y2, COLORREF color);
void FillSolid(HDC dc, const RECT &r, COLORREF color);
void FrameSolid(HDC dc, const RECT &r, COLORREF color);

// Mix of two colours, channel by channel, with f = num / den: c + f (t - c) where c <= t and
// t + f (c - t) where c > t (integer division; the result lies between c and t).
COLORREF Mix(COLORREF c, COLORREF t, int num, int den);

// Registers a class of the pack on kPalettePage.
void RegisterOnPalette(TComponentClass cls);

}  // namespace flatlook
