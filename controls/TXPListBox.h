// TXPListBox: a flat-framed TListBox with three more events:
// - OnDrawItem2(Sender, hDC, Index, Rect, State): with an owner-drawn Style and this handler
//   set, every item the list box asks its owner to draw (WM_DRAWITEM, reflected as 0xBC2B)
//   goes to it with the item's DC, number, rectangle and ODS_ states; the stock drawing and
//   OnDrawItem are then never used. Without it the list draws as a TListBox does.
// - OnHScroll, OnVScroll(Sender, uSBCode, uPos): after the list has scrolled, with the
//   scroll code and position of the message.
#pragma once

#include <functional>

#include "controls/FlatLook.h"
#include "forms/TListBox.h"

using TDrawItem2Event =
    std::function<void(TObject *Sender, HDC hDC, int Index, const RECT &Rect, TOwnerDrawState State)>;
using TListScrollEvent = std::function<void(TObject *Sender, UINT uSBCode, UINT uPos)>;

class TXPListBox : public flatlook::TFlatFramed<TListBox> {
 public:
  explicit TXPListBox(TComponent *AOwner) : TFlatFramed<TListBox>(AOwner) {}

  void WndProc(TMessage &message) override;

  TDrawItem2Event OnDrawItem2;
  TListScrollEvent OnHScroll;
  TListScrollEvent OnVScroll;
};

namespace Xplistbox {
void Register();
}  // namespace Xplistbox
