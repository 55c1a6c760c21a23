// TSpeedButton: a windowless tool button with a glyph and a caption. Flat buttons show
// their frame only while the mouse is over them or they are down. With a GroupIndex the
// button stays down when clicked, and the other buttons of that group under the same
// parent come up (AllowAllUp lets a click bring the down one up again).
#pragma once

#include "forms/TBitmap.h"
#include "forms/TCustomControl.h"

enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };

class TSpeedButton : public TGraphicControl {
 public:
  explicit TSpeedButton(TComponent *AOwner);
  ~TSpeedButton() override;

  bool Flat() const { return flat_; }
  void SetFlat(bool value);
  // A strip of NumGlyphs pictures: up, disabled, clicked, down (the bottom-left pixel's
  // colour is transparent).
  TBitmap *Glyph() { return &glyph_; }
  void SetGlyph(TBitmap *glyph) { glyph_.Assign(glyph); }
  int NumGlyphs() const { return numGlyphs_; }
  void SetNumGlyphs(int value);
  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int value);
  bool AllowAllUp() const { return allowAllUp_; }
  void SetAllowAllUp(bool value);
  bool Down() const { return down_; }
  void SetDown(bool value);
  TButtonLayout Layout() const { return layout_; }
  void SetLayout(TButtonLayout value);
  int Spacing() const { return spacing_; }
  void SetSpacing(int value);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool value);
  TButtonState State() const { return state_; }
  bool MouseInControl() const { return mouseIn_; }

  void Click() override;
  void Dispatch(TMessage &message) override;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

 private:
  void DrawGlyph(TCanvas *canvas, int x, int y);
  void UpdateExclusive();

  TBitmap glyph_;
  int numGlyphs_ = 1;
  bool flat_ = false;
  int groupIndex_ = 0;
  bool allowAllUp_ = false;
  bool down_ = false;
  TButtonLayout layout_ = blGlyphLeft;
  int spacing_ = 4;
  bool transparent_ = true;
  TButtonState state_ = bsUp;
  bool mouseIn_ = false;
  bool dragging_ = false;
};
