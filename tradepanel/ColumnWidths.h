// The column widths of the trading panel's three lists (orders, trades, positions) as
// Tradecol.ini keeps them: the 30 keys in column order with the width used when a key is
// missing from the investor's file and from the program-wide "..\cfg\Tradecol.ini", and a
// table of 48 widths (16 per list, entry k of a block the width of column k).
#pragma once

#include <string>

class TCustomListView;

namespace tradepanel {

struct ColumnKey {
  int list;  // 0 orders [order], 1 trades [trade], 2 positions [position]
  const char *section;
  const char *key;
  const char *caption;
  int investorDefault;  // missing in the investor's file
  int sharedDefault;    // missing in "..\cfg\Tradecol.ini"
};
inline constexpr int kColumnKeyCount = 30;
inline constexpr int kColumnBlock = 16;
inline constexpr int kColumnTableSize = 48;
extern const ColumnKey kColumnKeys[kColumnKeyCount];

// The table entry of a key.
int ColumnSlot(const ColumnKey &key);
// The 30 widths of a file into the table (other entries kept); sharedDefaults picks the
// missing-key column. An empty path gives the defaults.
void ReadColumnWidths(const std::string &file, bool sharedDefaults, int table[kColumnTableSize]);
// The 30 keys with "%i".
void WriteColumnWidths(const std::string &file, const int table[kColumnTableSize]);
// Column k of each list from entry k of its block.
void ApplyColumnWidths(TCustomListView *const lists[3], const int table[kColumnTableSize]);
// The table from the lists' current widths.
void TakeColumnWidths(TCustomListView *const lists[3], int table[kColumnTableSize]);

}  // namespace tradepanel
