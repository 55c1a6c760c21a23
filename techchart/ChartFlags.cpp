/*
 * Gives two global byte flags their start values, 0 and 1.
 */
#include "techchart/ChartFlags.h"

BYTE KLineMode = 0;
BYTE AntiAlias = 1;
