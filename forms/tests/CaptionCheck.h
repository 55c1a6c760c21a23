// The caption strip of a top-level window as drawn in its frame: how often its title stands
// there, and whether any caption ink lies outside that title's box (a second copy at
// another offset or size, or an older title not erased).
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/DrawnTexts.h"
#include "platform/Surface.h"
#include "platform/Window.h"

namespace caption_check {

struct CaptionInk {
  int titles = 0;       // entries of the frame's drawn texts equal to the window's title
  RECT box{};           // the box of the last of them, in window coordinates
  int inkInside = 0;    // pixels of the strip that differ from its fill in the columns of
                        // the box (and two more right of it, where a bold face reaches)
  int inkOutside = 0;   // the same left of those columns and up to 24 pixels right of them
  POINT firstOutside{-1, -1};
};

// The strip lies between the frame's edge and the client area (a window without a menu bar).
inline CaptionInk ReadCaption(HWND hwnd) {
  CaptionInk out;
  RECT win{};
  GetWindowRect(hwnd, &win);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  const int frame = origin.x - win.left, height = origin.y - win.top - frame;
  char title[256] = {};
  GetWindowText(hwnd, title, sizeof title);
  HDC dc = GetWindowDC(hwnd);
  const std::vector<platform::DrawnText> texts = platform::DrawnTexts(dc);
  ReleaseDC(hwnd, dc);
  for (const platform::DrawnText &t : texts) {
    if (t.text != title) continue;
    ++out.titles;
    out.box = t.rect;
  }
  platform::Surface s;
  if (out.titles == 0 || !platform::ComposeWindow(hwnd, &s)) return out;
  const uint32_t fill = s.Pixel(frame + 1, frame + 1);
  // Up to 24 pixels past the title, short of the room of three caption buttons.
  const int right = std::min<int>(out.box.right + 24, s.width - frame - 3 * height);
  for (int y = frame; y < frame + height; ++y) {
    for (int x = frame; x < right; ++x) {
      if (s.Pixel(x, y) == fill) continue;
      // A bold face may reach two pixels past its box on the right, and above or below it.
      const bool inside = x >= out.box.left && x < out.box.right + 2;
      ++(inside ? out.inkInside : out.inkOutside);
      if (!inside && out.firstOutside.x < 0) out.firstOutside = POINT{x, y};
    }
  }
  return out;
}

}  // namespace caption_check
