/*
 * Maps text offsets to pane rows and puts reversed rectangles in order before GDI's FillRect and
 * FrameRect see them.
 */
#include "formula/NrPaneHelpers.h"

namespace {

RECT Normalized(const RECT &r) {
  RECT n = r;
  if (n.right < n.left) {
    n.left = r.right;
    n.right = r.left;
  }
  if (r.bottom < r.top) {
    // Top 10 and bottom 4 become 5 and 11, which covers rows 5 to 10.
    n.top = r.bottom + 1;
    n.bottom = r.top + 1;
  }
  return n;
}

}  // namespace

int PaneTextY(bool fromTop, const RECT &pane, int offset) {
  return fromTop ? pane.top + kNrPaneTitleHeight + offset : pane.bottom - offset;
}

int FillRectNormalized(HDC dc, const RECT &rect, HBRUSH brush) {
  RECT n = Normalized(rect);
  return FillRect(dc, &n, brush);
}

int FrameRectNormalized(HDC dc, const RECT &rect, HBRUSH brush) {
  RECT n = Normalized(rect);
  return FrameRect(dc, &n, brush);
}
