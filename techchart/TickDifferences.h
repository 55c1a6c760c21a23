// Per-minute values from a cumulative minute-detail series, shared by the charts that draw
// the intraday trend (the chart-view base hands its callers to this function).
#pragma once

#include "datacore/StockTypes.h"

// Copies the first four words (price, volume, third value, turnover) of `count` minute
// records into zeroed records at `target` (open, high and low stay 0), then, from the last
// record down to the second, turns the cumulative volume into the difference from the
// previous record's, and in markets of kinds 1 and 6 (where the third value is a cumulative
// amount) the third value too. The first record keeps its values. Returns count, or 0 when
// count is below 1. `target` holds at least count records and does not overlap `source`.
int BuildTickDifferences(const STKPTR &stk, const MinuteRecord *source, int count, MinuteRecord *target);
