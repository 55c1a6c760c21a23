// TXPTreeView.
#include "controls/TXPTreeView.h"

namespace Xptreeview {
// Registers the tree view on the palette; TFlatFramed supplies its frame.
void Register() { flatlook::RegisterOnPalette(ClassOf<TXPTreeView>()); }
}  // namespace Xptreeview
