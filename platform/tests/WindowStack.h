// The window layer's top-level windows as the platform tests read their stacking.
#pragma once

#include <vector>

#include "platform/Window.h"

// All top-level windows, topmost first.
inline std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> all;
  EnumWindows(
      [](HWND h, LPARAM lp) -> BOOL {
        reinterpret_cast<std::vector<HWND> *>(lp)->push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&all));
  return all;
}
