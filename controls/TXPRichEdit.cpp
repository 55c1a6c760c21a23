// TXPRichEdit.
#include "controls/TXPRichEdit.h"

// Keeps the flat frame tied to a single BorderStyle in both places: in the window's creation
// parameters, and after the stock frame painting, so that it lands on top.
void TXPRichEdit::CreateParams(TCreateParams &p) {
  TRichEdit::CreateParams(p);
  if (BorderStyle() == ebsSingle) flatlook::FlatFrameParams(p);
}

void TXPRichEdit::WndProc(TMessage &m) {
  TAliveGuard alive(this);
  TRichEdit::WndProc(m);
  if (m.Msg == WM_NCPAINT && alive.Alive() && HandleAllocated() && BorderStyle() == ebsSingle)
    flatlook::PaintFlatFrame(Handle());
}

namespace Xprichedit {
void Register() { flatlook::RegisterOnPalette(ClassOf<TXPRichEdit>()); }
}  // namespace Xprichedit
