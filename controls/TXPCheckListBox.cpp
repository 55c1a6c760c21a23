// TXPCheckListBox.
#include "controls/TXPCheckListBox.h"

namespace Xpchecklistbox {
// Puts the flat-framed check list box on the component palette.
void Register() { flatlook::RegisterOnPalette(ClassOf<TXPCheckListBox>()); }
}  // namespace Xpchecklistbox
