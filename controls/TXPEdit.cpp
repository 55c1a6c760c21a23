// TXPEdit.
#include "controls/TXPEdit.h"

namespace Xpedit {
void Register() { flatlook::RegisterOnPalette(ClassOf<TXPEdit>()); }
}  // namespace Xpedit
