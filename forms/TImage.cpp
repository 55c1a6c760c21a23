// TImage.
#include "forms/TImage.h"

#include <algorithm>

// Holds a picture and paints it into the control's area. Changes to the picture and to the
// settings that affect its fit meet in PictureChanged, which may resize the control and then asks
// for a repaint, where DestRect works out the target rectangle.
TImage::TImage(TComponent *AOwner) : TGraphicControl(AOwner) {
  SetBounds(0, 0, 105, 105);
  picture_.OnChange = [this](TObject *) { PictureChanged(); };
}

TImage::~TImage() {
  BeginDestroy();
  // The handler captures this, so it is detached before picture_ is destroyed.
  picture_.OnChange = nullptr;
}

TCanvas *TImage::Canvas() {
  TBitmap *b = dynamic_cast<TBitmap *>(picture_.Graphic());
  if (!b) {
    b = picture_.Bitmap();
    b->SetSize(Width(), Height());
  }
  return b->Canvas();
}

#define IMAGE_SETTER(field, value) \
  if ((field) == (value)) return;  \
  (field) = (value);               \
  PictureChanged();

void TImage::SetStretch(bool value) { IMAGE_SETTER(stretch_, value) }
void TImage::SetCenter(bool value) { IMAGE_SETTER(center_, value) }
void TImage::SetProportional(bool value) { IMAGE_SETTER(proportional_, value) }
void TImage::SetAutoSize(bool value) { IMAGE_SETTER(autoSize_, value) }

void TImage::SetTransparent(bool value) {
  if (transparent_ == value) return;
  transparent_ = value;
  if (TGraphic *g = picture_.Graphic()) g->SetTransparent(value);
  SetControlStyle(value ? (ControlStyle() & ~csOpaque) : ControlStyle());
  Invalidate();
}

void TImage::PictureChanged() {
  if (TGraphic *g = picture_.Graphic(); g && transparent_ && !g->Transparent()) g->SetTransparent(true);
  if (autoSize_ && picture_.Width() > 0 && picture_.Height() > 0) SetBounds(Left(), Top(), picture_.Width(), picture_.Height());
  Invalidate();
}

RECT TImage::DestRect() const {
  const int pw = picture_.Width(), ph = picture_.Height();
  const int cw = Width(), ch = Height();
  int w = pw, h = ph;
  // Proportional alone only shrinks a picture that is too large; together with stretch it also
  // enlarges.
  if (stretch_ || (proportional_ && (pw > cw || ph > ch))) {
    if (proportional_ && pw > 0 && ph > 0) {
      // Compares the aspect ratios by cross-multiplying, in 64 bits against overflow. A 200 x 50
      // picture in a 100 x 100 control: 5000 < 20000, so w = 100 and h = 50 * 100 / 200 = 25.
      if (static_cast<int64_t>(cw) * ph < static_cast<int64_t>(ch) * pw) {
        w = cw;
        h = static_cast<int>(static_cast<int64_t>(ph) * cw / pw);
      } else {
        h = ch;
        w = static_cast<int>(static_cast<int64_t>(pw) * ch / ph);
      }
    } else {
      w = cw;
      h = ch;
    }
  }
  RECT r{0, 0, w, h};
  if (center_) OffsetRect(&r, (cw - w) / 2, (ch - h) / 2);
  return r;
}

void TImage::Paint() {
  // The qualified call is needed: plain Canvas() would return the canvas of the picture's own
  // bitmap.
  TCanvas *c = TGraphicControl::Canvas();
  if (TGraphic *g = picture_.Graphic(); g && !g->Empty()) c->StretchDraw(DestRect(), g);
}
