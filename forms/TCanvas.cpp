// TCanvas: the drawing calls over a device context.
#include "forms/TCanvas.h"

#include "forms/TBitmap.h"

// Draws through GDI on a device context the canvas does not own, with a font, pen and brush that
// are selected lazily. Changing a tool only clears its valid flag and reports Changed; the next
// call that needs the tool selects it in Prepare, which also asks CreateHandle for a context when
// there is none. Calls that paint run Changing, the GDI call and Changed in that order, while
// queries such as TextExtent raise no event. DeselectTools puts the context's earlier objects
// back, which has to happen before the context is exchanged.
TCanvas::TCanvas() {
  font_.OnChange = [this](TObject *) {
    fontValid_ = false;
    Changed();
  };
  pen_.OnChange = [this](TObject *) {
    penValid_ = false;
    Changed();
  };
  brush_.OnChange = [this](TObject *) {
    brushValid_ = false;
    Changed();
  };
}

// The body runs before the members are destroyed, so font_, pen_ and brush_ are out of the context
// before they go.
TCanvas::~TCanvas() { DeselectTools(); }

HDC TCanvas::Handle() {
  if (!dc_) CreateHandle();
  return dc_;
}

void TCanvas::SetHandle(HDC dc) {
  if (dc_ == dc) return;
  // Has to run while dc_ still holds the old context. It also sets dc_ to null, so the new handle
  // is stored afterwards.
  DeselectTools();
  dc_ = dc;
}

void TCanvas::DeselectTools() {
  if (dc_) {
    // A null old object means that tool was never selected into this context, so there is nothing
    // to put back.
    if (oldFont_) SelectObject(dc_, oldFont_);
    if (oldPen_) SelectObject(dc_, oldPen_);
    if (oldBrush_) SelectObject(dc_, oldBrush_);
  }
  oldFont_ = oldPen_ = oldBrush_ = nullptr;
  // With the flags down, the next Prepare selects the tools again in whatever context follows.
  fontValid_ = penValid_ = brushValid_ = false;
  dc_ = nullptr;
}

bool TCanvas::Prepare(bool font, bool pen, bool brush) {
  if (!dc_) CreateHandle();
  // The base CreateHandle does nothing, so a plain canvas without SetHandle ends here and the
  // drawing call is dropped.
  if (!dc_) return false;
  if (font && !fontValid_) {
    HGDIOBJ old = SelectObject(dc_, font_.Handle());
    // Only the first selection returns the context's own object. Later ones return the canvas's
    // previous font, which must not overwrite it.
    if (!oldFont_) oldFont_ = old;
    // The text colour belongs to the context, not to the font object, so it is set under the same
    // flag.
    SetTextColor(dc_, ColorToRGB(font_.Color()));
    fontValid_ = true;
  }
  if (pen && !penValid_) {
    HGDIOBJ old = SelectObject(dc_, pen_.Handle());
    if (!oldPen_) oldPen_ = old;
    SetROP2(dc_, pen_.Mode());
    penValid_ = true;
  }
  if (brush && !brushValid_) {
    HGDIOBJ old = SelectObject(dc_, brush_.Handle());
    if (!oldBrush_) oldBrush_ = old;
    SetBkColor(dc_, ColorToRGB(brush_.Color()));
    // Background mode and colour also affect text and the gaps of styled pens, which is why LineTo
    // and TextOut ask for the brush.
    SetBkMode(dc_, brush_.Style() == bsClear ? TRANSPARENT : OPAQUE);
    brushValid_ = true;
  }
  return true;
}

void TCanvas::Changing() { Fire(OnChanging, this); }
void TCanvas::Changed() { Fire(OnChange, this); }

POINT TCanvas::PenPos() {
  POINT p{0, 0};
  // With three false arguments Prepare only makes sure there is a context; without one the result
  // stays (0, 0).
  if (Prepare(false, false, false)) GetCurrentPositionEx(dc_, &p);
  return p;
}

RECT TCanvas::ClipRect() {
  RECT r{0, 0, 0, 0};
  if (Prepare(false, false, false)) GetClipBox(dc_, &r);
  return r;
}

void TCanvas::MoveTo(int x, int y) {
  if (Prepare(false, false, false)) MoveToEx(dc_, x, y, nullptr);
}

void TCanvas::LineTo(int x, int y) {
  if (!Prepare(false, true, true)) return;
  Changing();
  ::LineTo(dc_, x, y);
  Changed();
}

void TCanvas::Polyline(const std::vector<POINT> &points) {
  // An empty list returns before a context is made or an event runs.
  if (points.empty() || !Prepare(false, true, true)) return;
  Changing();
  ::Polyline(dc_, points.data(), static_cast<int>(points.size()));
  Changed();
}

void TCanvas::Polygon(const std::vector<POINT> &points) {
  if (points.empty() || !Prepare(false, true, true)) return;
  Changing();
  ::Polygon(dc_, points.data(), static_cast<int>(points.size()));
  Changed();
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  if (!Prepare(false, true, true)) return;
  Changing();
  ::Rectangle(dc_, x1, y1, x2, y2);
  Changed();
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  if (!Prepare(false, true, true)) return;
  Changing();
  ::Ellipse(dc_, x1, y1, x2, y2);
  Changed();
}

void TCanvas::RoundRect(int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight) {
  if (!Prepare(false, true, true)) return;
  Changing();
  ::RoundRect(dc_, x1, y1, x2, y2, cornerWidth, cornerHeight);
  Changed();
}

void TCanvas::FillRect(const RECT &r) {
  if (!Prepare(false, false, true)) return;
  Changing();
  ::FillRect(dc_, &r, brush_.Handle());
  Changed();
}

void TCanvas::FrameRect(const RECT &r) {
  if (!Prepare(false, false, true)) return;
  Changing();
  ::FrameRect(dc_, &r, brush_.Handle());
  Changed();
}

void TCanvas::DrawFocusRect(const RECT &r) {
  if (!Prepare(false, false, true)) return;
  Changing();
  ::DrawFocusRect(dc_, &r);
  Changed();
}

void TCanvas::TextOut(int x, int y, const std::string &text) {
  if (!Prepare(true, false, true)) return;
  Changing();
  ::TextOut(dc_, x, y, text.data(), static_cast<int>(text.size()));
  Changed();
}

void TCanvas::TextRect(const RECT &r, int x, int y, const std::string &text) {
  if (!Prepare(true, false, true)) return;
  Changing();
  UINT options = ETO_CLIPPED;
  // With a clear brush the text is still clipped to r, but what lies under it stays visible.
  if (brush_.Style() != bsClear) options |= ETO_OPAQUE;
  ::ExtTextOut(dc_, x, y, options, &r, text.data(), static_cast<UINT>(text.size()), nullptr);
  Changed();
}

int TCanvas::DrawText(const std::string &text, RECT &r, UINT format) {
  if (!Prepare(true, false, true)) return 0;
  Changing();
  const int h = ::DrawText(dc_, text.data(), static_cast<int>(text.size()), &r, format);
  Changed();
  return h;
}

SIZE TCanvas::TextExtent(const std::string &text) {
  SIZE s{0, 0};
  if (Prepare(true, false, false)) GetTextExtentPoint32(dc_, text.data(), static_cast<int>(text.size()), &s);
  return s;
}

void TCanvas::Draw(int x, int y, TGraphic *graphic) {
  if (!graphic || graphic->Empty() || !Prepare(false, false, false)) return;
  Changing();
  // A 32 by 16 graphic drawn at (10, 20) gets the rectangle (10, 20, 42, 36).
  graphic->Draw(this, RECT{x, y, x + graphic->Width(), y + graphic->Height()});
  Changed();
}

void TCanvas::StretchDraw(const RECT &r, TGraphic *graphic) {
  if (!graphic || graphic->Empty() || !Prepare(false, false, false)) return;
  Changing();
  graphic->Draw(this, r);
  Changed();
}

void TCanvas::CopyRect(const RECT &dest, TCanvas *source, const RECT &sourceRect) {
  // The brush is selected because copy modes such as cmPatCopy combine it with the pixels.
  if (!source || !Prepare(false, false, true)) return;
  HDC src = source->Handle();
  if (!src) return;
  Changing();
  // StretchBlt takes sizes, not corners: a dest of (10, 10, 110, 60) becomes 100 by 50, and the
  // source is scaled to that.
  StretchBlt(dc_, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, src, sourceRect.left,
             sourceRect.top, sourceRect.right - sourceRect.left, sourceRect.bottom - sourceRect.top, copyMode_);
  Changed();
}

TColor TCanvas::Pixels(int x, int y) {
  if (!Prepare(false, false, false)) return clNone;
  const COLORREF c = GetPixel(dc_, x, y);
  // GetPixel gives CLR_INVALID for a point outside the clipping region.
  return c == CLR_INVALID ? clNone : c;
}

void TCanvas::SetPixels(int x, int y, TColor color) {
  if (!Prepare(false, false, false)) return;
  Changing();
  SetPixelV(dc_, x, y, ColorToRGB(color));
  Changed();
}
