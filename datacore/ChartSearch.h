// Searches of the charts over time-stamped series: the bar whose packed time equals a
// given time, and the same over a plain array of packed times.
#pragma once

#include <cstdint>

#include "datacore/StockTypes.h"
#include "elib/PackTime.h"

// The index of the bar whose time equals `time`, or -1 (all bits set, so that an unsigned
// test against count fails). The bars are in ascending time order; -1 at once when count is
// not positive, when time lies outside [first time, last time] or when it falls between
// two neighbouring bars. Comparisons are unsigned.
int FindBarByTime(const BarRecord *bars, int count, PACKTIME time);
// The same over `count` packed times.
int FindTimeIndex(const uint32_t *times, int count, uint32_t time);
