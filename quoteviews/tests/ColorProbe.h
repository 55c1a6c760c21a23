// A colour table whose 64 colours are all different, so that a drawn pixel or text colour
// tells its colour number back.
#pragma once

#include "datacore/TUtilData.h"

// Colour i of the probe table: far apart from its neighbours.
inline COLORREF DistinctColor(int i) {
  return RGB(static_cast<BYTE>(20 + (i * 37) % 220), static_cast<BYTE>(10 + (i * 71) % 230),
             static_cast<BYTE>(30 + (i * 13) % 200));
}
inline void UseDistinctColors() {
  for (int i = 0; i < kColorCount; ++i) ColorTable[i] = DistinctColor(i);
}
// The colour number of a colour of the table, or -1.
inline int ColorIndexOf(COLORREF c) {
  for (int i = 0; i < kColorCount; ++i) {
    if (ColorTable[i] == c) return i;
  }
  return -1;
}
