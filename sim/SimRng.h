// The deterministic random numbers of the generated test data: xorshift32, so that every
// run (and the quote peer and the file fixtures alike) makes the same data from a seed.
#pragma once

#include <cstdint>

namespace sim {

class SimRng {
 public:
  explicit SimRng(uint32_t seed) : s_(seed ? seed : 0x9E3779B9u) {}
  uint32_t Next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return s_;
  }
  // 0 .. n - 1 (0 for n <= 0).
  int Below(int n) { return n <= 0 ? 0 : static_cast<int>(Next() % static_cast<uint32_t>(n)); }
  // -range .. range (0 for range <= 0).
  int Step(int range) { return range <= 0 ? 0 : Below(2 * range + 1) - range; }

 private:
  uint32_t s_;
};

}  // namespace sim
