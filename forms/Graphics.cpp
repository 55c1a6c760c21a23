// Colours, TFont, TPen and TBrush.
#include "forms/Graphics.h"

#include <cstdio>
#include <cstring>

#include "platform/Gbk.h"

// Turns colours into COLORREF values and text, and lets fonts, pens and brushes make their
// platform objects on demand. A change to something the object is made from drops the cached
// handle and calls Changed, and the next Handle() builds a new object from the current fields. A
// handle that cannot be deleted yet waits in a list of the base class, which is tried again at
// later changes, before a new object is made and at destruction. OnChange runs last, so a listener
// that asks for Handle() gets the new object.
COLORREF ColorToRGB(TColor color) {
  if (color == clNone) return RGB(255, 255, 255);
  // clDefault lacks the system colour bit, so without this test the mask at the end would turn it
  // into 0, which is black.
  if (color == clDefault) return GetSysColor(COLOR_WINDOW);
  if (color & clSystemColor) return GetSysColor(static_cast<int>(color & 0xFFu));
  return color & 0xFFFFFFu;
}

std::string ColorToString(TColor color) {
  static const struct {
    TColor color;
    const char *name;
  } kNames[] = {{clBlack, "clBlack"},   {clMaroon, "clMaroon"},   {clGreen, "clGreen"},     {clOlive, "clOlive"},
                {clNavy, "clNavy"},     {clPurple, "clPurple"},   {clTeal, "clTeal"},       {clGray, "clGray"},
                {clSilver, "clSilver"}, {clRed, "clRed"},         {clLime, "clLime"},       {clYellow, "clYellow"},
                {clBlue, "clBlue"},     {clFuchsia, "clFuchsia"}, {clAqua, "clAqua"},       {clWhite, "clWhite"},
                {clBtnFace, "clBtnFace"}, {clWindow, "clWindow"}, {clWindowText, "clWindowText"},
                {clNone, "clNone"},     {clDefault, "clDefault"}};
  // The first entry with the value wins, so an alias comes out under the listed name: clLtGray
  // gives "clSilver". Other values become eight hex digits, clCream for instance "0x00F0FBFF".
  for (const auto &n : kNames)
    if (n.color == color) return n.name;
  char buf[16];
  std::snprintf(buf, sizeof(buf), "0x%08X", static_cast<unsigned>(color));
  return buf;
}

// Sets a field of a tool; a change throws the platform object away and tells the users.
#define TOOL_SETTER(field, value)  \
  if ((field) == (value)) return; \
  (field) = (value);              \
  {                               \
    DropHandle(handle_);               \
    handle_ = nullptr;            \
  }                               \
  Changed();

// ---- TGraphicsObject ----

TGraphicsObject::~TGraphicsObject() {
  // The derived destructor has run by now and may have added its own handle, so this is the last
  // try for it.
  for (HGDIOBJ h : dropped_) DeleteObject(h);
}

// Leaves the current handle alone: whoever changes a field the object depends on must drop the
// handle before calling this.
void TGraphicsObject::Changed() {
  DeleteDropped();
  Fire(OnChange, this);
}

// Null is accepted, so callers need not know whether an object was ever made. The handle comes by
// value: a caller that lives on must set its own handle_ to null.
void TGraphicsObject::DropHandle(HGDIOBJ handle) {
  if (handle && !DeleteObject(handle)) dropped_.push_back(handle);  // still selected somewhere
}

void TGraphicsObject::DeleteDropped() {
  for (size_t i = 0; i < dropped_.size();) {
    // A type of 0 means the handle is no longer valid, and the entry would otherwise be retried
    // for ever. After an erase the next entry moves to i, so i stays.
    if (DeleteObject(dropped_[i]) || GetObjectType(dropped_[i]) == 0)
      dropped_.erase(dropped_.begin() + static_cast<ptrdiff_t>(i));
    else
      ++i;
  }
}

// ---- TFont ----

TFont::TFont() = default;

TFont::~TFont() {
  DropHandle(handle_);
}

LOGFONT TFont::LogFont() const {
  LOGFONT lf{};
  lf.lfHeight = height_;
  lf.lfWeight = (style_ & fsBold) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = (style_ & fsItalic) ? 1 : 0;
  lf.lfUnderline = (style_ & fsUnderline) ? 1 : 0;
  lf.lfStrikeOut = (style_ & fsStrikeOut) ? 1 : 0;
  lf.lfCharSet = charset_;
  lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
  lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  lf.lfQuality = DEFAULT_QUALITY;
  lf.lfPitchAndFamily = pitch_ == fpFixed ? FIXED_PITCH : (pitch_ == fpVariable ? VARIABLE_PITCH : DEFAULT_PITCH);
  platform::CopyGbkField(lf.lfFaceName, LF_FACESIZE, name_);
  return lf;
}

// Colour and resolution stay as they are. Unlike the setters it does not compare, so OnChange runs
// even when the values are the same.
void TFont::SetFromLogFont(const LOGFONT &lf) {
  // A face name that fills the whole field may have no closing zero, so the length is bounded.
  name_ = std::string(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
  height_ = lf.lfHeight;
  style_ = 0;
  // Weights from 600 up count as bold, and LogFont writes bold as 700, so a weight of 600 does not
  // survive the round trip.
  if (lf.lfWeight >= FW_SEMIBOLD) style_ |= fsBold;
  if (lf.lfItalic) style_ |= fsItalic;
  if (lf.lfUnderline) style_ |= fsUnderline;
  if (lf.lfStrikeOut) style_ |= fsStrikeOut;
  charset_ = lf.lfCharSet;
  // The low two bits hold the pitch; the font family in the higher bits is dropped.
  pitch_ = (lf.lfPitchAndFamily & 3) == FIXED_PITCH ? fpFixed
           : (lf.lfPitchAndFamily & 3) == VARIABLE_PITCH ? fpVariable
                                                          : fpDefault;
  DropHandle(handle_);
  handle_ = nullptr;
  Changed();
}

// The font keeps ownership of the handle: callers may select it but must not delete it, and it
// goes stale with the next change.
HFONT TFont::Handle() {
  if (!handle_) {
    DeleteDropped();
    const LOGFONT lf = LogFont();
    handle_ = CreateFontIndirect(&lf);
  }
  return handle_;
}

void TFont::SetName(const std::string &name) { TOOL_SETTER(name_, name) }
void TFont::SetHeight(int height) { TOOL_SETTER(height_, height) }
void TFont::SetStyle(TFontStyles style) { TOOL_SETTER(style_, style) }
void TFont::SetCharset(BYTE charset) { TOOL_SETTER(charset_, charset) }
void TFont::SetPitch(TFontPitch pitch) { TOOL_SETTER(pitch_, pitch) }

void TFont::SetColor(TColor color) {
  if (color_ == color) return;
  color_ = color;  // the colour is not part of the platform font
  Changed();
}

// Rounds to the nearest point and ignores the sign: Height -12 at 96 per inch gives (864 + 48) /
// 96 = 9.
int TFont::Size() const {
  const int h = height_ < 0 ? -height_ : height_;
  return (h * 72 + pixelsPerInch_ / 2) / pixelsPerInch_;
}

// The negative result asks for character height: 9 points at 96 per inch give (864 + 36) / 72 =
// 12, so -12.
void TFont::SetSize(int points) { SetHeight(-((points * pixelsPerInch_ + 36) / 72)); }

bool TFont::Equals(const TFont &o) const {
  return name_ == o.name_ && height_ == o.height_ && style_ == o.style_ && color_ == o.color_ &&
         charset_ == o.charset_ && pitch_ == o.pitch_;
}

void TFont::Assign(TPersistent *source) {
  auto *f = dynamic_cast<TFont *>(source);
  if (!f) {
    TGraphicsObject::Assign(source);
    return;
  }
  // Between resolutions the points are kept, not the pixels: 9 points taken over by a font at 600
  // per inch give (5400 + 36) / 72 = 75, so -75.
  const int height = f->pixelsPerInch_ == pixelsPerInch_ ? f->height_ : -((f->Size() * pixelsPerInch_ + 36) / 72);
  // Equals does not compare resolutions, so two fonts can be equal and still need a new height
  // here.
  if (f == this || (Equals(*f) && height == height_)) return;
  name_ = f->name_;
  height_ = height;
  style_ = f->style_;
  color_ = f->color_;
  charset_ = f->charset_;
  pitch_ = f->pitch_;
  DropHandle(handle_);
  handle_ = nullptr;
  Changed();
}

// ---- TPen ----

TPen::~TPen() {
  DropHandle(handle_);
}

HPEN TPen::Handle() {
  if (!handle_) {
    DeleteDropped();
    // Indexed by TPenStyle, so the order must follow that enum; psClear becomes PS_NULL, which
    // draws nothing.
    static const int kStyles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME};
    handle_ = CreatePen(kStyles[style_], width_, ColorToRGB(color_));
  }
  return handle_;
}

void TPen::SetColor(TColor color) { TOOL_SETTER(color_, color) }
// The limited value is also the one compared, so -3 on a pen of width 0 changes nothing.
void TPen::SetWidth(int width) { TOOL_SETTER(width_, width < 0 ? 0 : width) }
void TPen::SetStyle(TPenStyle style) { TOOL_SETTER(style_, style) }

void TPen::SetMode(TPenMode mode) {
  if (mode_ == mode) return;
  mode_ = mode;  // the mode is the device context's, set when the pen is used
  Changed();
}

void TPen::Assign(TPersistent *source) {
  auto *p = dynamic_cast<TPen *>(source);
  if (!p) {
    TGraphicsObject::Assign(source);
    return;
  }
  if (p == this) return;
  color_ = p->color_;
  width_ = p->width_;
  style_ = p->style_;
  mode_ = p->mode_;
  DropHandle(handle_);
  handle_ = nullptr;
  Changed();
}

// ---- TBrush ----

TBrush::~TBrush() {
  DropHandle(handle_);
}

HBRUSH TBrush::Handle() {
  if (!handle_) {
    DeleteDropped();
    switch (style_) {
      case bsSolid:
        handle_ = CreateSolidBrush(ColorToRGB(color_));
        break;
      case bsClear: {
        LOGBRUSH lb{BS_NULL, 0, 0};
        handle_ = CreateBrushIndirect(&lb);
        break;
      }
      default: {
        // Follows TBrushStyle from bsHorizontal on: bsCross is 6 and bsHorizontal 2, which gives
        // index 4, HS_CROSS. A new style needs its entry at the matching place.
        static const int kHatches[] = {HS_HORIZONTAL, HS_VERTICAL, HS_FDIAGONAL, HS_BDIAGONAL, HS_CROSS, HS_DIAGCROSS};
        handle_ = CreateHatchBrush(kHatches[style_ - bsHorizontal], ColorToRGB(color_));
        break;
      }
    }
  }
  return handle_;
}

void TBrush::SetColor(TColor color) {
  // Setting the colour the brush already has ends here, so a clear brush then stays clear.
  if (color_ == color) return;
  color_ = color;
  if (style_ == bsClear) style_ = bsSolid;  // a colour makes a cleared brush solid again
  DropHandle(handle_);
  handle_ = nullptr;
  Changed();
}

void TBrush::SetStyle(TBrushStyle style) { TOOL_SETTER(style_, style) }

void TBrush::Assign(TPersistent *source) {
  auto *b = dynamic_cast<TBrush *>(source);
  if (!b) {
    TGraphicsObject::Assign(source);
    return;
  }
  if (b == this) return;
  color_ = b->color_;
  style_ = b->style_;
  DropHandle(handle_);
  handle_ = nullptr;
  Changed();
}
