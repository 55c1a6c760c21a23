/*
 * Keeps seven column lists in one global table that exists from the first load until it is freed.
 * Loading turns comma-separated setting text into fixed arrays and saving turns the arrays back
 * into text, so saving has to come before freeing: without a table it writes nothing. The other
 * functions choose a scheme or a title from the kind of a block and of its market, or shift
 * entries inside a list.
 */
#include "quoteviews/ColumnSchemes.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "datacore/TBlockGroup.h"
#include "datacore/TDataIO.h"
#include "datacore/TUtilData.h"

// Paired by place with the widths below; the literal 16 in LoadColumnSchemes has to follow a
// change in the length of either list.
const char *const kDefaultSchemeIds = "0,9,1,3,6,10,11,7,24,8,4,5,12,13,21,2";
const char *const kDefaultSchemeWidths = "8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8";
const char *const kDefaultSchemeName = "未命名";

ColumnScheme *ColumnSchemes = nullptr;

namespace {

// The two 40-entry tables, 16 bytes each as the board keeps them.
const char kBoardTitles[40][kFieldTitleBytes] = {
    "序",       "名称",     "昨收",     "开盘",     "最高",     "最低",     "最新",     "成交量",
    "成交金额", "代码",     "涨跌",     "幅度%",    "振幅%",    "量比",     "强弱度",   "多空平衡",
    "多头获利", "多头停损", "空头回补", "空头停损", "委比",     "快速涨跌%", "换手率%", "市盈率",
    "现手",     "买价",     "卖价",     "结算价",   "买量",     "卖量",     "仓差",     "时间",
    "买价/卖价", "买量/卖量", "前成一", "前成二",   "前成三",   "前成四",   "前成五",   "仓差比%",
};
const char kDialogNames[40][kFieldTitleBytes] = {
    "次序",     "名称",     "昨收/昨结算", "开盘",   "最高",     "最低",     "最新",     "成交量",
    "金额/持仓", "代码",    "涨跌",     "幅度%",    "振幅%",    "量比",     "强弱度",   "多空平衡",
    "多头获利", "多头停损", "空头回补", "空头停损", "委比",     "快速涨跌%", "换手率%", "市盈率",
    "现手",     "买入价",   "卖出价",   "结算价",   "买入量",   "卖出量",   "持仓差",   "时间",
    "买价/卖价", "买量/卖量", "前成一", "前成二",   "前成三",   "前成四",   "前成五",   "仓差比%",
};

constexpr int kListTextBytes = 256;  // "Id" is read up to 255 characters

// The -1 fill matters beyond tidiness: the parser writes just the values it finds, so a stored
// list shorter than its count leaves -1 in the remaining places, a code without a title.
void ClearScheme(ColumnScheme *s) {
  s->count = 0;
  for (int i = 0; i < kMaxSchemeColumns; ++i) s->ids[i] = s->widths[i] = -1;
  s->sortField = 0;
  s->fixed = 0;
}

// Count, ids and widths as the given text lists say (the default scheme when both are the
// defaults).
void SchemeFromLists(ColumnScheme *s, int count, const char *ids, const char *widths) {
  // The count also limits the writes into both arrays, so callers cap it at kMaxSchemeColumns
  // first.
  s->count = count;
  ParseSchemeList(ids, s->ids, count);
  ParseSchemeList(widths, s->widths, count);
}

}  // namespace

const char *BoardFieldTitle(int field) { return IsKnownField(field) ? kBoardTitles[field] : ""; }
const char *DialogFieldName(int field) { return IsKnownField(field) ? kDialogNames[field] : ""; }

// Null reads as an empty list. "0,9,x" gives 0 and 9 and returns 2; "5;6" gives 5 alone, since
// only a comma, with spaces allowed before it, leads to another item.
int ParseSchemeList(const char *text, int32_t *out, int max) {
  int n = 0;
  const char *p = text != nullptr ? text : "";
  while (n < max && *p != '\0') {
    char *end = nullptr;
    // strtol sets errno on overflow but does not reset it on success, so an old ERANGE would end
    // the list early.
    errno = 0;
    const long v = std::strtol(p, &end, 10);
    if (end == p) break;  // no number here
    // A value beyond 32 bits is no usable code or width: it ends the list as well.
    if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) break;
    out[n++] = static_cast<int32_t>(v);
    p = end;
    while (*p == ' ') ++p;
    if (*p != ',') break;
    ++p;
  }
  return n;
}

// With outSize 5 the values 0, 9, 11 give "0,9": ",11" needs four bytes with its zero and only two
// are left.
void FormatSchemeList(const int32_t *list, int count, char *out, size_t outSize) {
  if (outSize == 0) return;
  out[0] = '\0';
  size_t used = 0;
  for (int i = 0; i < count; ++i) {
    const int n = std::snprintf(out + used, outSize - used, i == 0 ? "%d" : ",%d", list[i]);
    // snprintf returns the length it needed, so a result equal to the space left is already cut by
    // the terminator.
    if (n < 0 || static_cast<size_t>(n) >= outSize - used) {
      out[used] = '\0';  // never a cut number
      return;
    }
    used += static_cast<size_t>(n);
  }
}

void LoadColumnSchemes(const MVCDATA_12 *viewData) {
  // Keeps changes made in memory since the first load; a second read would drop them.
  if (ColumnSchemes != nullptr) return;
  ColumnSchemes = new ColumnScheme[kColumnSchemeCount];
  for (int k = 0; k < kColumnSchemeCount; ++k) {
    ColumnScheme *s = &ColumnSchemes[k];
    // new[] leaves the integers of this plain struct unset, and the branches below fill only part
    // of them.
    ClearScheme(s);
    char section[24];
    // Sections count from 1, indexes from 0: index 6 is "TableDef7".
    std::snprintf(section, sizeof section, "TableDef%d", k + 1);
    const int count = ReadUserInt(section, "Count", 16);
    if (count <= 0) {
      // Rebuilt from the creating board's columns; at most 64 of them.
      const int columns = viewData != nullptr ? static_cast<int>(viewData->columnCount < 64 ? viewData->columnCount : 64) : 0;
      if (columns == 0) {
        SchemeFromLists(s, 16, kDefaultSchemeIds, kDefaultSchemeWidths);
        continue;
      }
      s->count = columns;
      for (int i = 0; i < columns; ++i) {
        s->ids[i] = viewData->columns[i];
        s->widths[i] = 8;
      }
      s->fixed = static_cast<int32_t>(viewData->fixedColumns);
      continue;
    }
    char ids[kListTextBytes];
    char widths[kListTextBytes * 2];
    ReadUserString(section, "Id", kDefaultSchemeIds, ids, sizeof ids);
    ReadUserString(section, "ColWidth", kDefaultSchemeWidths, widths, sizeof widths);
    s->fixed = ReadUserInt(section, "FixedCol", 0);
    // Capping the count keeps the parser inside the 64-entry arrays when the stored number is
    // larger.
    SchemeFromLists(s, count < kMaxSchemeColumns ? count : kMaxSchemeColumns, ids, widths);
  }
}

void SaveColumnSchemes() {
  if (ColumnSchemes == nullptr) return;
  for (int k = 0; k < kColumnSchemeCount; ++k) {
    const ColumnScheme &s = ColumnSchemes[k];
    const int count = s.count < 0 ? 0 : (s.count > kMaxSchemeColumns ? kMaxSchemeColumns : s.count);
    char section[24];
    char number[16];
    // Twelve bytes hold the longest value, "-2147483648" with 11 characters, and its comma; one
    // more holds the zero. No list is cut here.
    char list[kMaxSchemeColumns * 12 + 1];
    std::snprintf(section, sizeof section, "TableDef%d", k + 1);
    std::snprintf(number, sizeof number, "%d", s.count);
    WriteUserString(section, "Count", number);
    std::snprintf(number, sizeof number, "%d", s.fixed);
    WriteUserString(section, "FixedCol", number);
    FormatSchemeList(s.ids, count, list, sizeof list);
    WriteUserString(section, "Id", list);
    FormatSchemeList(s.widths, count, list, sizeof list);
    WriteUserString(section, "ColWidth", list);
  }
}

void FreeColumnSchemes() {
  delete[] ColumnSchemes;
  // The null pointer is what lets LoadColumnSchemes read again. Pointers into the old table are
  // invalid from here on.
  ColumnSchemes = nullptr;
}

// The -1 matches no case of the callers, so a missing market takes their default path.
int BlockMarketKind(const BLOCKINFO *block) {
  if (block == nullptr) return -1;
  const TMarketData *m = TDataIO::Market(block->market);
  return m != nullptr ? m->Kind() : -1;
}

int SchemeIndexForBlock(const BLOCKINFO *block) {
  if (block == nullptr) return 6;
  // Tested before the market: a user block gets 6 even when its market is of kind 1.
  if (block->kind == BLOCK_PRESET || block->kind == BLOCK_USER) return 6;
  switch (BlockMarketKind(block)) {
    case 6: return 4;
    case 1: return 1;
    case 2: return 0;
    case 3: return 2;
    case 4: return 3;
    case 7: return 5;
    default: return 6;
  }
}

// Any field other than 2 is answered as if it were 8, so callers pass only these two.
const char *SchemeMeasureTitle(int scheme, int field) {
  const bool prev = field == 2;
  if (scheme == 6) return prev ? "昨收/昨结" : "额/仓";
  if (scheme == 0) return prev ? "昨结算" : "持仓量";
  if (scheme == 5) return prev ? "昨收" : "持仓量";
  return prev ? "昨收" : "成交金额";
}

// The market kind is tested before the block kind, the reverse of SchemeIndexForBlock: a preset
// block whose market has kind 2 gets that market's titles, not the combined ones.
const char *BlockFieldTitle(const BLOCKINFO *block, int field) {
  const bool prev = field == 2;
  const int kind = BlockMarketKind(block);
  if (kind == 2) return prev ? "昨结算" : "持仓量";
  if (kind == 7) return prev ? "昨收" : "持仓量";
  if (block != nullptr && (block->kind == BLOCK_PRESET || block->kind == BLOCK_USER)) return prev ? "昨收/昨结" : "额/仓";
  return prev ? "昨收" : "成交金额";
}

// {5,6,7,8} becomes {6,7,5,8} when moving 0 to 2 and {7,5,6,8} when moving 2 to 0. Ids and widths
// are separate arrays, so moving a column takes the same move on both.
void MoveSchemeEntry(int32_t *list, int count, int from, int to) {
  if (from < 0 || to < 0 || from >= count || to >= count || from == to) return;
  const int32_t v = list[from];
  if (from < to) {
    // Source and target overlap, which memmove allows and memcpy does not.
    std::memmove(list + from, list + from + 1, sizeof(int32_t) * static_cast<size_t>(to - from));
  } else {
    std::memmove(list + to + 1, list + to, sizeof(int32_t) * static_cast<size_t>(from - to));
  }
  list[to] = v;
}
