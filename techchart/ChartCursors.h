// The technical chart's own pointer pictures, registered once under the names the chart
// loads them by: "IDC_CROSS", "IDC_HAND", "IDC_HAND2", "IDC_RUBBER", "IDC_DRAG".
#pragma once

#include "platform/WinTypes.h"

// Registers the five pictures (once per run).
void RegisterChartCursors();
