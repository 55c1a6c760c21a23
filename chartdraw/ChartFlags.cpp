#include "chartdraw/ChartFlags.h"

BYTE KLineMode = 1;
BYTE AntiAlias = 1;
