// What one cell of the quote board shows and how it is painted: the text of each field
// group with its number format and colour, the change highlight, the title cells, the
// background of the rows and the grid lines. Window-free: the painter draws into any
// device context, so the board's grid and its direct one-row repaints use the same code.
//
// Colours are indexes of the colour table (ColorTable of datacore/TUtilData.h). GUI
// thread only.
#pragma once

#include <cstdint>

#include "datacore/StockTypes.h"
#include "datacore/TBlockGroup.h"
#include "platform/Gdi.h"
#include "platform/WinTypes.h"

// A board row: the layout of a block member (12 bytes); the last six bytes hold the row's
// change tick and change mask.
using ReportRow = BLOCKITEM;
static_assert(sizeof(ReportRow) == 12);

constexpr int kReportTickWrap = 65000;  // the board's tick runs 0..64,999
constexpr int kRecentTicks = 15;        // a change is highlighted for 15 ticks
constexpr int kMaxPriceDecimals = 10;   // decimals taken from a name entry at most

// Change-mask bits the board highlights and their fields.
enum : DWORD {
  MARK_LAST = 0x01,        // field 6
  MARK_LASTVOLUME = 0x02,  // field 24
  MARK_BID = 0x08,         // field 25
  MARK_ASK = 0x10,         // field 26
  MARK_BIDVOLUME = 0x20,   // field 28
  MARK_ASKVOLUME = 0x40,   // field 29
  MARK_VOLUME = 0x80,      // field 7
};

// The age of a change in ticks, across the wrap of the tick (tick + 65,000 - change).
int ChangeAge(int tick, int changeTick);
// True while the change is at most 15 ticks old.
inline bool ChangeIsRecent(int tick, int changeTick) { return ChangeAge(tick, changeTick) <= kRecentTicks; }
// The mask bit that marks a single-field cell (0 for a field that is never marked).
DWORD FieldMarkBit(int field);

// "%.<n>f" of a value into out with n limited to 0..10.
void FormatFixed(char *out, size_t outSize, double value, int decimals);
// The large-number form of amounts: "%.2f万亿", "%.2f亿", "%.2f万" or "%.2f".
void FormatLargeNumber(char *out, size_t outSize, double value);

// What a data cell shows. A pair cell (fields 32 and 33) has two texts.
struct CellContent {
  char text[64] = "";
  int color = 19;           // colour-table index of the text
  bool pair = false;
  char text2[64] = "";
  int color2 = 19;
  bool namesFont = false;   // field 1: the names font; all others the numbers font
  bool inverted = false;    // a changed cell drawn on colour 24 with text in colour 41
};

// The highlight state a cell is drawn with.
struct CellMarks {
  DWORD mask = 0;           // the row's change bits while the change is recent, else 0
  bool invertDisplay = false;  // [Parameter] InvertDisplay
};

// The content of the data cell of field `field` for instrument `stk` in grid row
// `gridRow` (1-based: the row number field 0 shows).
void ReportCellContent(const STKPTR &stk, int field, int gridRow, const CellMarks &marks, CellContent *out);

// The three fonts of a board.
struct ReportFonts {
  HFONT names = nullptr;    // font record 12
  HFONT numbers = nullptr;  // font record 13
  HFONT titles = nullptr;   // font record 14
};

// Everything the painter needs of the board for one cell.
struct ReportPaintState {
  ReportFonts fonts;
  const ReportRow *rows = nullptr;
  int rowCount = 0;
  int currentRow = 0;       // grid row of the current instrument (1-based)
  int fixedColumns = 0;
  int sortField = 0;
  bool descending = true;   // D: "↓" on the sort column's title
  const BLOCKINFO *block = nullptr;  // the shown block (titles of fields 2 and 8)
  bool gridLines = false;
  bool invertDisplay = false;
  int tick = 0;
};

// Paints cell (column, row) of a board showing field `field` in that column into rect.
// Row 0 is the title row; row r > 0 shows rows[r - 1]. A field outside 0..39 shows "---"
// (an empty title). A row past the rows is painted as an empty row: its background and
// three blanks, without grid lines.
void PaintReportCell(HDC dc, const ReportPaintState &state, int field, int column, int row, const RECT &rect);

// Two texts placed as one, right-aligned 3 pixels inside the cell and centred vertically:
// A in colour a, " / " in colour 46, B in colour b; "***" at left + 2, top + 2 when the
// cell is narrower than the three widths + 6 or lower than the text height + 6.
void DrawTextPairInRect(HDC dc, const RECT &rect, const char *a, COLORREF colorA, const char *b, COLORREF colorB);
