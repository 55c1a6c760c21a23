// Drawn popup menus (placeholder while being written).
#include "forms/ScreenHandlers.h"

namespace forms {
UINT ShowDrawnPopupMenu(HMENU, UINT, int, int, HWND) { return 0; }
bool DrawnPopupTakes(const MSG &) { return false; }
}  // namespace forms
