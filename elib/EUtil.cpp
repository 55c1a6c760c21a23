#include "elib/EUtil.h"

#include <cmath>

int TickTimedOut(uint32_t start, uint32_t now, uint32_t span) {
  const uint32_t end = start + span;  // modulo 2^32
  const bool nowWrapped = now < start;
  const bool endWrapped = end < start;
  if (nowWrapped == endWrapped) return now >= end ? 1 : 0;
  return nowWrapped ? 1 : 0;  // only now wrapped: reached; only the end wrapped: not yet
}

double NiceAxisStep(float volume, float amount, float reference) {
  if (volume < 0.1f || amount < 0.1f || reference < 0.0001f || amount > 1e15f) return reference;
  double q = static_cast<double>(amount) / static_cast<double>(volume);
  // A volume so large that the quotient vanishes (or not a number) has no scale to find.
  if (!(q > 0.0) || !std::isfinite(q)) return reference;
  const double ref = reference;
  while (q / ref < 0.5) q *= 10.0;
  while (q / ref > 5.0) q *= 0.1;
  return q;
}
