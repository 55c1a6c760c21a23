// What the main frame needs of the quote strip (DrawGrid1 with Splitter1 at the frame's
// right edge): whether it shows, which block, its settings, its layout and painting, and the
// instruments it asks quotes for. The quote-strip work implements it on the frame's
// controls; FrameServices makes it.
//
// GUI thread only.
#pragma once

#include "datacore/StockTypes.h"
#include "datacore/TBlockGroup.h"

class IQuoteStrip {
 public:
  virtual ~IQuoteStrip() = default;
  virtual bool Visible() const = 0;
  // The block it shows (-1 and null for none).
  virtual int BlockNumber() const = 0;
  virtual BLOCKINFO *Block() const = 0;
  virtual void SetBlock(int number, BLOCKINFO *block) = 0;
  // FormCreate step 14: [Parameter] QuoteBoard, QuoteCol, QuoteBlock of the user SETTING.INI.
  virtual void ReadSettings() = 0;
  // FormClose step 6: the same keys written.
  virtual void WriteSettings() = 0;
  // Lays the strip out again (after its block, size or colours changed) and repaints it.
  virtual void Layout() = 0;
  virtual void Repaint() = 0;
  // The tile of one instrument is redrawn (a quote push).
  virtual void RedrawInstrument(const STKPTR &stk) = 0;
  // The grid colour (COLOR17 of the scheme) and the measurement after a colour change.
  virtual void SetGridColor(COLORREF color) = 0;
  // FormResize: fewer columns when they do not fit into `available` pixels (at least 1);
  // true when the column count changed.
  virtual bool FitColumns(int available) = 0;
  // The number of tiles: column count x row count.
  virtual int TileCount() const = 0;
};
