// Message boxes as forms (placeholder while being written).
#include "forms/ScreenHandlers.h"

namespace forms {
int ShowMessageBoxForm(HWND, const char *, const char *, UINT) { return 0; }
}  // namespace forms
