// Numbers of the charts' value axes and hit tests: a nice axis step with its decimals,
// the decimals a value needs, the point-near-segment test of all hit testing, and the
// conversion of a real coordinate into a pixel that every painter uses.
#pragma once

#include <cstdint>

#include "platform/WinTypes.h"

// A step for an axis over `span`: mantissa thresholds 1.4 / 2.1 / 4.9 give 0.2, 0.3, 0.5
// or 1 times the power of ten, and the decimals that labels of that step need. A span that
// is not a positive finite number gives step 1 and 0 decimals.
void AxisStep(double span, double *step, int32_t *decimals);

// The decimals that value needs, between -8 and 5: negative for a whole number with
// trailing zeros (1500 gives -2). A small 3e-9 is added to the remaining fraction at every
// digit and grows tenfold per digit, so 0.25 gives 5; callers that format with the result
// limit it themselves.
int32_t DecimalsNeeded(double value);

// true when p lies within 3 pixels of the segment a-b (vertical and horizontal segments
// by their band, others by the distance from the line through a and b, with p between the
// two x).
bool PointNearSegment(POINT p, POINT a, POINT b);

// Limit of every coordinate computed from a real: far beyond any window, small enough that
// sums and products of two coordinates stay exact in 64 bits.
constexpr double kPixelLimit = 1000000.0;

// v truncated toward zero as a pixel coordinate: saturated to +-kPixelLimit first, and 0
// for not-a-number, so any real gives a safe int.
inline int ToPixel(double v) {
  if (!(v == v)) return 0;
  if (v > kPixelLimit) return static_cast<int>(kPixelLimit);
  if (v < -kPixelLimit) return -static_cast<int>(kPixelLimit);
  return static_cast<int>(v);
}

// An int coordinate brought into the same range (for sums of coordinates).
inline int ClampPixel(int64_t v) {
  const int64_t limit = static_cast<int64_t>(kPixelLimit);
  return static_cast<int>(v > limit ? limit : (v < -limit ? -limit : v));
}
