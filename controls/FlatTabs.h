// The flat tabs the pack's tab control and page control paint over the whole control: the
// parent's colour above the tabs, a grey page frame with a soft two-line shadow, white
// tabs with rounded top corners, an orange top on the tab under the mouse (found when the
// control paints) and on the active tab, which stands 2 pixels wider to the left and 1 higher.
#pragma once

#include "controls/FlatLook.h"
#include "forms/TTabControl.h"

namespace flattabs {

// Paints control, whose tab captions are tabs, on dc.
void PaintTabs(TCustomTabControl *control, TStrings *tabs, HDC dc);

}  // namespace flattabs
