// TXPStringGrid: a flat-framed TStringGrid (cells, cursor, keys, scrolling, editing) that
// paints itself in a light flat look instead of the stock cell painting:
//  1. the client area in Color;
//  2. the extent: the fixed rows, then the rows from TopRow while inside the height (a
//     scrolling row counting its height plus one line), the columns likewise;
//  3. the fixed rows and columns in FixedColor;
//  4. 0xC0C0C0 lines under each row and after each column of the extent (the grid's own
//     line width and line options are not consulted);
//  5. each cell's text at x + 3, on one line, centred vertically, in the grid's font;
//  6. the current cell (the current row with goRowSelect) filled in clHighlight with its
//     text in white.
#pragma once

#include "controls/FlatLook.h"
#include "forms/TStringGrid.h"

class TXPStringGrid : public flatlook::TFlatFramed<TStringGrid> {
 public:
  explicit TXPStringGrid(TComponent *AOwner) : TFlatFramed<TStringGrid>(AOwner) {}

  void WndProc(TMessage &message) override;

 protected:
  void OnPaint(HDC dc);
};

namespace Xpstringgrid {
void Register();
}  // namespace Xpstringgrid
