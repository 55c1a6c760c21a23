// One per-bar record of a "TOWERSTICK" output, as the evaluator writes it and the painter
// reads it: prices are the bars' integer prices.
#pragma once

#include <cstdint>

struct TowerRecord {
  int32_t state;  // 0 flat start, 1..2 rising, 3 turned down, 4..5 falling, 6 turned up
  int32_t upTop;
  int32_t upBottom;
  int32_t downA;
  int32_t downB;
};
static_assert(sizeof(TowerRecord) == 20);
