/*
 * Carries list column widths between an ini file, a flat integer table and the lists on screen.
 * The table stands in the middle: widths read from a file are applied to the lists from it, and
 * widths taken from the lists are written to a file from it. The order of kColumnKeys decides
 * which column a key belongs to, so its rows must follow the column order of each list.
 */
#include "tradepanel/ColumnWidths.h"

#include <algorithm>
#include <cstdio>

#include "forms/Forms.h"
#include "platform/Profile.h"

namespace tradepanel {

// Key names such as "cc" occur in several sections, so only section and key together are unique. A
// default of 0, as for "p2" and "p4", gives the column no width until a file sets one.
const ColumnKey kColumnKeys[kColumnKeyCount] = {
    {0, "order", "ot", "委托时间", 78, 78},   {0, "order", "cc", "合约", 60, 60},
    {0, "order", "bs", "买卖", 42, 42},       {0, "order", "oc", "开平", 42, 42},
    {0, "order", "op", "委托价格", 78, 78},   {0, "order", "ov", "委手", 42, 46},
    {0, "order", "tv", "成手", 42, 46},       {0, "order", "st", "状态", 148, 148},
    {0, "order", "co", "备注", 200, 200},     {0, "order", "sh", "投保", 42, 42},
    {0, "order", "on", "委托号", 108, 108},   {1, "trade", "tt", "成交时间", 78, 78},
    {1, "trade", "cc", "合约", 60, 60},       {1, "trade", "bs", "买卖", 42, 42},
    {1, "trade", "oc", "开平", 42, 42},       {1, "trade", "tp", "成交价格", 78, 78},
    {1, "trade", "tv", "手数", 42, 42},       {1, "trade", "sh", "投保", 42, 42},
    {1, "trade", "on", "委托号", 108, 108},   {2, "position", "cc", "合约", 60, 60},
    {2, "position", "bs", "方向", 42, 42},    {2, "position", "pp", "属性", 42, 42},
    {2, "position", "hp", "持仓", 60, 60},    {2, "position", "vp", "可用", 60, 60},
    {2, "position", "p1", "开仓均价", 76, 76}, {2, "position", "p2", "持仓均价", 0, 0},
    {2, "position", "p3", "浮动盈亏", 116, 116}, {2, "position", "p4", "持仓盈亏", 0, 0},
    {2, "position", "as", "止损止盈", 72, 72}, {2, "position", "sh", "投保", 42, 42},
};

// The key is recognised by its address, so it must be an element of kColumnKeys; a copy would run
// to the end of the loop and get a wrong slot. Trade key "tp" has four trade keys before it and
// gets 1 * 16 + 4 = 20.
int ColumnSlot(const ColumnKey &key) {
  int column = 0;
  for (const ColumnKey &k : kColumnKeys) {
    if (&k == &key) break;
    if (k.list == key.list) ++column;
  }
  return key.list * kColumnBlock + column;
}

void ReadColumnWidths(const std::string &file, bool sharedDefaults, int table[kColumnTableSize]) {
  for (const ColumnKey &k : kColumnKeys) {
    const int fallback = sharedDefaults ? k.sharedDefault : k.investorDefault;
    table[ColumnSlot(k)] =
        file.empty() ? fallback : static_cast<int>(GetPrivateProfileInt(k.section, k.key, fallback, file.c_str()));
  }
}

void WriteColumnWidths(const std::string &file, const int table[kColumnTableSize]) {
  if (file.empty()) return;
  for (const ColumnKey &k : kColumnKeys) {
    char value[16];
    std::snprintf(value, sizeof value, "%i", table[ColumnSlot(k)]);
    WritePrivateProfileString(k.section, k.key, value, file.c_str());
  }
}

void ApplyColumnWidths(TCustomListView *const lists[3], const int table[kColumnTableSize]) {
  for (int l = 0; l < 3; ++l) {
    if (!lists[l]) continue;
    // Capped at 16 so that a list with more columns does not reach into the next list's block.
    const int n = std::min(kColumnBlock, lists[l]->Columns()->Count());
    for (int c = 0; c < n; ++c) lists[l]->Columns()->Items(c)->SetWidth(table[l * kColumnBlock + c]);
  }
}

void TakeColumnWidths(TCustomListView *const lists[3], int table[kColumnTableSize]) {
  // Entries without a column, and the whole block of a null list, end up as 0.
  std::fill(table, table + kColumnTableSize, 0);
  for (int l = 0; l < 3; ++l) {
    if (!lists[l]) continue;
    const int n = std::min(kColumnBlock, lists[l]->Columns()->Count());
    for (int c = 0; c < n; ++c) table[l * kColumnBlock + c] = lists[l]->Columns()->Items(c)->Width();
  }
}

}  // namespace tradepanel
