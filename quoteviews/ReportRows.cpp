/*
 * Filters, searches and ages the rows of a quote board in the caller's own array. Removing hidden
 * codes shifts rows down while the index stores positions, so an index built before a removal no
 * longer fits the array. Highlight expiry changes only change masks, which leaves positions valid.
 */
#include "quoteviews/ReportRows.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "datacore/TDataIO.h"
#include "datacore/TUtilData.h"
#include "platform/Profile.h"

void HideCodePath(char *out, size_t outSize) { UserFilePath(out, outSize, "HideCode.ini"); }

void ReadHiddenCodes(const char *blockName, char *out, size_t outSize) {
  if (outSize == 0) return;
  // Emptied first, so a missing block name yields an empty list, with which RemoveHiddenRows keeps
  // every row.
  out[0] = '\0';
  if (blockName == nullptr || blockName[0] == '\0') return;
  char path[300];
  HideCodePath(path, sizeof path);
  const size_t size = outSize < static_cast<size_t>(kHiddenCodesBytes) ? outSize : static_cast<size_t>(kHiddenCodesBytes);
  GetPrivateProfileString("Hide", blockName, "", out, static_cast<DWORD>(size), path);
}

bool CodeInList(const char *list, const char *code) {
  if (list == nullptr || code == nullptr || code[0] == '\0') return false;
  const size_t n = std::strlen(code);
  for (const char *p = list; (p = std::strstr(p, code)) != nullptr; ++p) {
    // For code "0001" in "000100,0001" the first hit starts an item but is followed by "0", so the
    // search resumes one character on and accepts the second.
    const bool startsItem = p == list || p[-1] == ',';
    const bool endsItem = p[n] == '\0' || p[n] == ',';
    if (startsItem && endsItem) return true;
  }
  return false;
}

int RemoveHiddenRows(ReportRow *rows, int count, const char *list) {
  if (list == nullptr || list[0] == '\0') return count;
  // Going backwards, the rows shifted down to i have been tested already, so none is skipped.
  for (int i = count - 1; i >= 0; --i) {
    const STKNAME *e = TDataIO::GetNameEntry(rows[i].stk.Packed());
    if (e == nullptr) continue;
    char code[sizeof e->code + 1];
    std::memcpy(code, e->code, sizeof e->code);
    code[sizeof e->code] = '\0';
    if (!CodeInList(list, code)) continue;
    std::copy(rows + i + 1, rows + count, rows + i);
    --count;
  }
  return count;
}

int FindReportRow(const ReportRow *rows, int count, const STKPTR &stk) {
  for (int i = 0; i < count; ++i) {
    if (rows[i].stk.SameAs(stk)) return i;
  }
  return -1;
}

void ReportRowIndex::Rebuild(const ReportRow *rows, int count) {
  first_.clear();
  first_.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) first_.emplace(Key(rows[i].stk), i);  // the first one stays
}

int ReportRowIndex::Find(const STKPTR &stk) const {
  const auto it = first_.find(Key(stk));
  return it != first_.end() ? it->second : -1;
}

int ExpireHighlights(ReportRow *rows, int count, int top, int visible, int tick,
                     const std::function<void(int gridRow)> &redraw) {
  int cleared = 0;
  // With top 5, visible 10 and count 8, n runs 0..3 and covers grid rows 5..8.
  for (int n = 0; n <= visible && n < count && top + n <= count; ++n) {
    if (top + n < 1) continue;
    ReportRow &r = rows[top + n - 1];
    if (r.changeMask == 0 || ChangeIsRecent(tick, r.changeTick)) continue;
    r.changeMask = 0;
    ++cleared;
    if (redraw) redraw(top + n);
  }
  return cleared;
}

int CentredTopRow(int r, int rows, int visible) {
  if (rows <= visible) return 1;
  // With 100 rows and 30 visible, r 50 gives 40, r 95 gives 85 cut to 71, and r 5 gives -5 raised
  // to 1.
  int top = r - visible / 3;
  if (top > rows - visible + 1) top = rows - visible + 1;
  if (top < 1) top = 1;
  return top;
}
