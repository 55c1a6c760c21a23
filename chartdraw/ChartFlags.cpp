/*
 * Defines the storage and startup defaults of both chart settings.
 */
#include "chartdraw/ChartFlags.h"

BYTE KLineMode = kDefaultKLineMode;
BYTE AntiAlias = 1;
