// The figures of one row of the trend view's trade-detail list that follow from a trade's
// lots and its change in open interest.
#pragma once

// Lots opened and closed by a trade of `lots` that changed the open interest by `change`:
// lots + change and lots - change for instruments of category 3 (whose open interest counts
// one side), half of each elsewhere.
struct OpenedClosed {
  double opened;
  double closed;
};
OpenedClosed DetailOpenedClosed(double lots, double change, int category);

// The nature of a trade as the detail list words it: "多头换"/"空头换" (open interest
// unchanged), "双开仓", "双平仓" (changed by the whole volume), "空头平"/"多头平" (fell),
// "多头开"/"空头开" (rose), by the side (0 buyer-initiated).
const char *DetailNature(double change, double lots, int side);
