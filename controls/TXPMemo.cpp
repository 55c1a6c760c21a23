// TXPMemo.
#include "controls/TXPMemo.h"

namespace Xpmemo {
void Register() { flatlook::RegisterOnPalette(ClassOf<TXPMemo>()); }
}  // namespace Xpmemo
