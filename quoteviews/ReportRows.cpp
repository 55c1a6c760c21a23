#include "quoteviews/ReportRows.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "datacore/TDataIO.h"
#include "datacore/TMarketData.h"
#include "datacore/TUtilData.h"
#include "platform/Profile.h"

void HideCodePath(char *out, size_t outSize) { UserFilePath(out, outSize, "HideCode.ini"); }

void ReadHiddenCodes(const char *blockName, char *out, size_t outSize) {
  if (outSize == 0) return;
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
    const bool startsItem = p == list || p[-1] == ',';
    const bool endsItem = p[n] == '\0' || p[n] == ',';
    if (startsItem && endsItem) return true;
  }
  return false;
}

int RemoveHiddenRows(ReportRow *rows, int count, const char *list) {
  if (list == nullptr || list[0] == '\0') return count;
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
  int top = r - visible / 3;
  if (top > rows - visible + 1) top = rows - visible + 1;
  if (top < 1) top = 1;
  return top;
}

BoardPage PageRows(bool down, int top, int row, int gridRows, int visible) {
  const int distance = row - top > 0 ? row - top : 0;
  const int lastPage = gridRows - visible > 1 ? gridRows - visible : 1;
  if (down) {
    top = top + visible < gridRows ? std::min(top + visible, lastPage) : 1;
  } else {
    top = top > 1 ? std::max(1, top - visible) : lastPage;
  }
  int r = top + distance;
  if (r > gridRows - 1) r = gridRows - 1;
  if (r < 1) r = 1;
  return BoardPage{top, r};
}

int StepRow(int row, int step, int gridRows) {
  const int last = gridRows - 1 > 1 ? gridRows - 1 : 1;
  const int r = row + step;
  if (r > last) return 1;
  if (r < 1) return last;
  return r;
}

namespace {

// The first four bytes of a row's code ("" without a name entry), and its weight.
std::string VarietyOf(const ReportRow &r) {
  const STKNAME *e = TDataIO::GetNameEntry(r.stk.Packed());
  if (e == nullptr) return std::string();
  return std::string(e->code, strnlen(e->code, 4));
}

double RowWeight(const ReportRow &r) {
  const STKNAME *e = TDataIO::GetNameEntry(r.stk.Packed());
  if (e == nullptr || e->code[4] == '2') return 0.0;
  const TMarketData *m = TDataIO::Market(r.stk.market);
  if (m == nullptr || m->quotes == nullptr || r.stk.index >= m->count) return 0.0;
  const STKREAL &q = m->quotes[r.stk.index];
  return static_cast<double>(q.volume) + static_cast<double>(q.amount);
}

}  // namespace

int VarietyPageRow(const ReportRow *rows, int count, int current, bool down, int *first, int *last) {
  if (rows == nullptr || count <= 0) return -1;
  if (current < 0 || current >= count) current = 0;
  const std::string here = VarietyOf(rows[current]);
  // Past the rows of the current variety, wrapping; at most one full cycle.
  int p = down ? current : (current - 1 + count) % count;
  int steps = 0;
  while (steps < count && VarietyOf(rows[p]) == here) {
    p = down ? (p + 1) % count : (p - 1 + count) % count;
    ++steps;
  }
  const std::string found = VarietyOf(rows[p]);
  // The run of the variety found.
  int lo = p;
  int hi = p;
  while (lo > 0 && VarietyOf(rows[lo - 1]) == found) --lo;
  while (hi + 1 < count && VarietyOf(rows[hi + 1]) == found) ++hi;
  if (steps >= count) p = down ? lo : hi;  // one variety only: its first (down) or last (up) row
  int candidate = p;
  double best = RowWeight(rows[p]);
  if (down) {
    for (int i = p + 1; i <= hi; ++i) {
      const double w = RowWeight(rows[i]);
      if (w > best) {
        best = w;
        candidate = i;
      }
    }
  } else {
    for (int i = p - 1; i >= lo; --i) {
      const double w = RowWeight(rows[i]);
      if (w > best) {
        best = w;
        candidate = i;
      }
    }
  }
  if (first != nullptr) *first = down ? p : lo;
  if (last != nullptr) *last = down ? hi : p;
  return candidate;
}
