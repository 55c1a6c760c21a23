/*
 * Builds n repeatable bytes of consecutive 24-byte records with a slowly moving price and a volume
 * that never falls, cutting the last at n.
 */
#include "sim/SampleBytes.h"

namespace sim {

std::vector<uint8_t> QuoteLikeBytes(size_t n) {
  std::vector<uint8_t> v;
  uint32_t price = 352000, volume = 0;
  for (uint32_t i = 0; v.size() < n; ++i) {
    price += (i * 7919) % 5 - 2;
    volume += i % 13;
    const uint32_t rec[6] = {0x4A000000u + i / 4, price, price + 2, price - 3, volume, 0};
    const uint8_t *p = reinterpret_cast<const uint8_t *>(rec);
    v.insert(v.end(), p, p + sizeof rec);
  }
  v.resize(n);
  return v;
}

}  // namespace sim
