// TXPPriceEdit: a flat-framed TEdit that takes only price characters. A typed character
// passes when it is a digit or backspace, a "." while the whole current text holds none, or
// a "-" while the text is empty; every other character (other control characters too) is
// dropped before the edit sees it. The rule looks at the whole text, not at the selection
// or the caret.
//
// Pasted text (WM_PASTE, Shift+Insert) passes the same rule character by character, as if
// typed at the end of the text, or is refused whole. Text set by the program is not checked.
#pragma once

#include <string>

#include "controls/FlatLook.h"
#include "forms/TEdit.h"

class TXPPriceEdit : public flatlook::TFlatFramed<TEdit> {
 public:
  explicit TXPPriceEdit(TComponent *AOwner) : TFlatFramed<TEdit>(AOwner) {}

  void WndProc(TMessage &message) override;

  // Whether character c may be typed into an edit whose whole text is text.
  static bool AcceptsChar(const std::string &text, unsigned char c);
  // Whether pasted may go into an edit whose whole text is text.
  static bool AcceptsPaste(const std::string &text, const std::string &pasted);
};

namespace Xppriceedit {
void Register();
}  // namespace Xppriceedit
