// The one trace the frame's recording fakes and the page tests' recording menus write to,
// in order.
#pragma once

#include <string>
#include <vector>

inline std::vector<std::string> &FrameTrace() {
  static std::vector<std::string> trace;
  return trace;
}
