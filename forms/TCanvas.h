// TCanvas: drawing on a platform device context with a font, a pen and a brush. A canvas
// does not own its device context; it selects its tools into it on the first drawing
// call after a change and selects the previous objects back when the context is taken
// away (SetHandle(nullptr)). Coordinates are those of the device context.
//
// TControlCanvas is the canvas of a control outside painting: it takes a device context
// of the control's window (for a control without window, of its parent, moved and
// clipped to the control) when it is first used and gives it back at idle time, when a
// paint begins, or when the control goes.
#pragma once

#include <string>
#include <vector>

#include "forms/Graphics.h"

class TGraphic;
class TControl;

using TCopyMode = DWORD;
constexpr TCopyMode cmSrcCopy = SRCCOPY;
constexpr TCopyMode cmSrcPaint = SRCPAINT;
constexpr TCopyMode cmSrcAnd = SRCAND;
constexpr TCopyMode cmSrcInvert = SRCINVERT;
constexpr TCopyMode cmPatCopy = PATCOPY;
constexpr TCopyMode cmPatInvert = PATINVERT;
constexpr TCopyMode cmDstInvert = DSTINVERT;
constexpr TCopyMode cmBlackness = BLACKNESS;
constexpr TCopyMode cmWhiteness = WHITENESS;

class TCanvas : public TPersistent {
 public:
  TCanvas();
  ~TCanvas() override;

  // The device context (made on demand by canvases that make their own).
  HDC Handle();
  void SetHandle(HDC dc);
  bool HandleAllocated() const { return dc_ != nullptr; }

  TFont *Font() { return &font_; }
  TPen *Pen() { return &pen_; }
  TBrush *Brush() { return &brush_; }
  void SetFont(TFont *font) { font_.Assign(font); }
  void SetPen(TPen *pen) { pen_.Assign(pen); }
  void SetBrush(TBrush *brush) { brush_.Assign(brush); }
  TCopyMode CopyMode() const { return copyMode_; }
  void SetCopyMode(TCopyMode mode) { copyMode_ = mode; }
  POINT PenPos();
  void SetPenPos(POINT p) { MoveTo(p.x, p.y); }
  // The part of the surface drawing reaches (logical coordinates).
  RECT ClipRect();

  void MoveTo(int x, int y);
  // A line with the pen to (x, y), leaving out its last pixel.
  void LineTo(int x, int y);
  void Polyline(const std::vector<POINT> &points);
  void Polygon(const std::vector<POINT> &points);
  // Outline with the pen, inside with the brush.
  void Rectangle(int x1, int y1, int x2, int y2);
  void Rectangle(const RECT &r) { Rectangle(r.left, r.top, r.right, r.bottom); }
  void Ellipse(int x1, int y1, int x2, int y2);
  void Ellipse(const RECT &r) { Ellipse(r.left, r.top, r.right, r.bottom); }
  void RoundRect(int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight);
  // Filled with the brush only.
  void FillRect(const RECT &r);
  // A one-pixel frame in the brush colour.
  void FrameRect(const RECT &r);
  // The dotted XOR focus frame (a second call takes it away).
  void DrawFocusRect(const RECT &r);

  // Text in the font and its colour; the background is the brush colour unless the brush
  // is bsClear.
  void TextOut(int x, int y, const std::string &text);
  // Text at (x, y) clipped to r; an opaque brush fills r first.
  void TextRect(const RECT &r, int x, int y, const std::string &text);
  // DrawText with DT_ flags in r (r changes with DT_CALCRECT); returns the text height.
  int DrawText(const std::string &text, RECT &r, UINT format);
  SIZE TextExtent(const std::string &text);
  int TextWidth(const std::string &text) { return TextExtent(text).cx; }
  int TextHeight(const std::string &text) { return TextExtent(text).cy; }

  // Pictures: at a point in their own size, stretched into a rectangle, or a part of
  // another canvas copied with CopyMode.
  void Draw(int x, int y, TGraphic *graphic);
  void StretchDraw(const RECT &r, TGraphic *graphic);
  void CopyRect(const RECT &dest, TCanvas *source, const RECT &sourceRect);

  TColor Pixels(int x, int y);
  void SetPixels(int x, int y, TColor color);

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  // Makes the device context when a drawing call needs one (canvases that make their own).
  virtual void CreateHandle() {}
  // Selects the tools that changed since the last call; false without a device context.
  bool Prepare(bool font, bool pen, bool brush);
  void Changing();
  void Changed();
  // Selects the previous objects back and forgets the device context.
  void DeselectTools();

 private:
  HDC dc_ = nullptr;
  TFont font_;
  TPen pen_;
  TBrush brush_;
  TCopyMode copyMode_ = cmSrcCopy;
  bool fontValid_ = false;
  bool penValid_ = false;
  bool brushValid_ = false;
  HGDIOBJ oldFont_ = nullptr;
  HGDIOBJ oldPen_ = nullptr;
  HGDIOBJ oldBrush_ = nullptr;
};

class TControlCanvas : public TCanvas {
 public:
  TControlCanvas() = default;
  ~TControlCanvas() override;

  TControl *Control() const { return control_; }
  void SetControl(TControl *control);
  // Gives the window's device context back (the next drawing call takes a new one).
  void FreeHandle();
  // Gives back the device contexts of every control canvas (the application does this at
  // idle time).
  static void FreeDeviceContexts();

 protected:
  void CreateHandle() override;

 private:
  TControl *control_ = nullptr;
  HWND window_ = nullptr;
  HDC windowDC_ = nullptr;
};
