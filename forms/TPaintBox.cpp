// TPaintBox.
#include "forms/TPaintBox.h"

TPaintBox::TPaintBox(TComponent *AOwner) : TGraphicControl(AOwner) {
  SetBounds(0, 0, 105, 105);
  SetParentColor(true);
}

void TPaintBox::Paint() {
  // Resets font and brush colour, so an earlier handler's changes to them don't persist.
  Canvas()->Font()->Assign(Font());
  Canvas()->Brush()->SetColor(Color());
  Fire(OnPaint, this);
}
