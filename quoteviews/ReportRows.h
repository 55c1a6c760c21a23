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
