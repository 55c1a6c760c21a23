// TImage: a windowless picture (bitmap or icon), drawn at its place, centred, stretched
// (keeping proportions when asked), transparent where the picture is. Its Canvas draws on
// the picture's bitmap (made in the image's size when the picture is empty).
#pragma once

#include "forms/TBitmap.h"
#include "forms/TCustomControl.h"

class TImage : public TGraphicControl {
 public:
  explicit TImage(TComponent *AOwner);
  ~TImage() override;

  TPicture *Picture() { return &picture_; }
  void SetPicture(TPicture *picture) { picture_.Assign(picture); }
  // The bitmap's canvas (not the control's).
  TCanvas *Canvas();
  bool Stretch() const { return stretch_; }
  void SetStretch(bool value);
  bool Center() const { return center_; }
  void SetCenter(bool value);
  bool Proportional() const { return proportional_; }
  void SetProportional(bool value);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool value);
  // Where the picture goes in the control.
  RECT DestRect() const;

 protected:
  void Paint() override;

 private:
  void PictureChanged();

  TPicture picture_;
  bool stretch_ = false;
  bool center_ = false;
  bool proportional_ = false;
  bool transparent_ = false;
  bool autoSize_ = false;
};
