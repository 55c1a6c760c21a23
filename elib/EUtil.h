// Small helpers: the wrap-safe tick time-out and the average-price scaling of the charts.
#pragma once

#include <cstdint>

// 1 when `now` has reached start + span (32-bit millisecond ticks), taking the wrap of the
// tick counter into account, else 0.
int TickTimedOut(uint32_t start, uint32_t now, uint32_t span);

// An instrument's average trade price from its cumulative volume and amount, scaled by
// powers of ten until it lies within 0.5 to 5 times the reference (the last price); the
// amount may include a contract multiplier. The reference itself when volume < 0.1,
// amount < 0.1, reference < 0.0001 or amount > 1e15.
double NiceAxisStep(float volume, float amount, float reference);
