// The row list of a quote board without its window: the hidden codes of a block, the
// lookup of an instrument's row, the end of change highlights on the visible rows, and
// the centred top row. GUI thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <unordered_map>

#include "quoteviews/ReportCells.h"

constexpr int kMaxReportRows = 7168;      // the largest block; the row buffers hold as many
constexpr int kHiddenCodesBytes = 4096;   // a block's hidden list is read up to this size

// The path "%sHideCode.ini" of the user folder.
void HideCodePath(char *out, size_t outSize);
// The hidden list of a block: [Hide] <block name> of HideCode.ini ("" when none).
void ReadHiddenCodes(const char *blockName, char *out, size_t outSize);
// True when `code` equals one whole item of a ","-separated list.
bool CodeInList(const char *list, const char *code);
// Removes, from the last row to the first, every row whose instrument code is a whole item
// of `list`; returns the rows left.
int RemoveHiddenRows(ReportRow *rows, int count, const char *list);

// The first row whose instrument has the market and index of stk, or -1.
int FindReportRow(const ReportRow *rows, int count, const STKPTR &stk);

// The first row of each instrument, for the quote pushes of a large block: rebuilt whenever
// the rows change (a load, a sort, hidden codes), so that Find gives what FindReportRow
// gives.
class ReportRowIndex {
 public:
  void Rebuild(const ReportRow *rows, int count);
  void Clear() { first_.clear(); }
  int Find(const STKPTR &stk) const;

 private:
  static uint32_t Key(const STKPTR &s) { return static_cast<uint32_t>(s.market) | static_cast<uint32_t>(s.index) << 8; }
  std::unordered_map<uint32_t, int> first_;
};

// One pass of the highlight timer: for n = 0, 1, ... while n <= visible and n < count and
// top + n <= count (grid row top + n shows rows[top + n - 1]), a row whose change mask is
// set and whose change is no longer recent gets its mask cleared and is handed to redraw
// with its grid row. Returns the rows cleared.
int ExpireHighlights(ReportRow *rows, int count, int top, int visible, int tick,
                     const std::function<void(int gridRow)> &redraw);

// The top row that puts grid row r (1-based) about a third down: r - visible / 3, limited
// to 1 .. rows - visible + 1 (1 when all rows fit).
int CentredTopRow(int r, int rows, int visible);

// Paging of the board by Page Up / Page Down, without varieties. gridRows counts the title
// row; top and row are grid rows. The current row keeps its distance to the top row. Page
// Up on the first page goes to the last page, Page Down on the last page to the first; a
// block that fits on one page keeps the top row at 1.
struct BoardPage {
  int top;
  int row;
};
BoardPage PageRows(bool down, int top, int row, int gridRows, int visible);
// The current row after Up (step -1) or Down (+1): wraps from the last data row to the
// first and back.
int StepRow(int row, int step, int gridRows);

// Variety paging of a futures block: a variety is a run of adjacent rows whose codes agree
// in their first four bytes; a row weighs its volume plus amount (or open interest), 0
// when the fifth character of its code is '2'. Page Down goes past the current variety
// (wrapping to the first row) and picks the heaviest row of the next variety, the first
// one of equals; Page Up goes back the same way, the candidate being the variety's last
// row. The walk ends after one full cycle, so a block of one variety stays in it. first
// and last (may be null) get the rows of the variety picked. -1 without rows.
int VarietyPageRow(const ReportRow *rows, int count, int current, bool down, int *first, int *last);
