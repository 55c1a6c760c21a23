// TXPButton: the program's push button. A TButton (click, Default, Cancel, ModalResult,
// keyboard) that draws itself, double-buffered, in one of five flat faces chosen in the
// order disabled, pressed, hot (the mouse is over it), default, normal, with a focus mark
// while it is pressed or has the focus.
//
// - OnDrawCaption(Sender, hDC, pRect), when set, draws the caption in place of the text on
//   the painted face, in {4, 4, W - 4, H - 4}; DrawCaption can be replaced by a derived class.
// - A double click is two presses (and two clicks).
// - The focus mark raises OnEnter when it first shows and OnExit when it first goes, besides
//   the library's own focus events.
#pragma once

#include "controls/FlatLook.h"
#include "controls/OwnerDrawnButton.h"
#include "forms/TButton.h"

using TDrawCaptionEvent = flatlook::TDrawEvent;

class TXPButton : public TOwnerDrawnButton<TButton> {
 public:
  explicit TXPButton(TComponent *AOwner);

  TDrawCaptionEvent OnDrawCaption;

 protected:
  bool DoubleClickPresses() const override { return true; }
  void OnPaint(HDC dc) override;
  void DrawFace(HDC dc, flatlook::Face face) override;
  void DrawDefault(HDC dc) { DrawFace(dc, flatlook::Face::Default); }
  virtual void DrawCaption(HDC dc);
};

namespace Xpbutton {
// Registers TXPButton on the page "NR Controls".
void Register();
}  // namespace Xpbutton
