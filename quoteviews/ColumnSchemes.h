// The quote board's column catalogue and the seven program-wide column schemes.
//
// Every board column shows one quote field by its code 0..39 (FIELD_* of
// pages/ViewRoutines.h). The board names its columns with one table of 40 titles, the
// column-scheme dialog with another. A scheme lists the columns a board shows, their widths
// in digits (the name column: in half characters) and the count of fixed columns; which
// of the seven schemes a board uses depends on the block it shows (SchemeIndexForBlock).
//
// The table is read once from the user's SETTING.INI, sections "TableDef1".."TableDef7"
// (LoadColumnSchemes, by the first board), changed by moving columns on a board and by the
// dialog TAdjTitle, and written back when the frame closes (SaveColumnSchemes). Writes go
// through the profile functions, which replace the file whole.
//
// GUI thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/ViewRecords.h"

struct BLOCKINFO;

constexpr int kColumnSchemeCount = 7;
constexpr int kMaxSchemeColumns = 64;
constexpr int kSchemeNameBytes = 8;
constexpr int kFieldTitleBytes = 16;

// The default column list of every scheme and the default width list.
extern const char *const kDefaultSchemeIds;     // "0,9,1,3,6,10,11,7,24,8,4,5,12,13,21,2"
extern const char *const kDefaultSchemeWidths;  // sixteen 8s
extern const char *const kDefaultSchemeName;    // "未命名"

// The board's column title of a field code ("" for a code outside 0..39).
const char *BoardFieldTitle(int field);
// The dialog's name of a field code ("" for a code outside 0..39).
const char *DialogFieldName(int field);
// True for a code that names a field (0..39).
inline bool IsKnownField(int field) { return field >= 0 && field < 40; }

struct ColumnScheme {
  int32_t count;                       // columns in use, 0..64
  int32_t ids[kMaxSchemeColumns];      // field codes; -1 after the count
  int32_t widths[kMaxSchemeColumns];   // widths in digits; -1 after the count
  int32_t sortField;                   // 0 for every scheme
  int32_t fixed;                       // fixed columns as stored (the board limits it)
};

// The program-wide table, null until LoadColumnSchemes ran.
extern ColumnScheme *ColumnSchemes;

// Fills the table once from the user's SETTING.INI; later calls do nothing. A section whose
// "Count" is 0 or less takes the columns of `viewData` (the creating board's view data; at
// most 64 of them, every width 8, its fixed count), and when that holds no columns either
// (or is null) the default scheme.
void LoadColumnSchemes(const MVCDATA_12 *viewData);
// Writes "Count", "FixedCol", "Id" and "ColWidth" of all seven schemes to the user's
// SETTING.INI (nothing when the table was never loaded).
void SaveColumnSchemes();
// Frees the table (the next LoadColumnSchemes reads the file again). Program exit, tests.
void FreeColumnSchemes();

// Decimal integers separated by "," into out[0..max-1], in order, stopping at the first
// item that is no number; returns how many were taken.
int ParseSchemeList(const char *text, int32_t *out, int max);
// The first `count` values of list as decimal text separated by "," ("" for 0) into out.
void FormatSchemeList(const int32_t *list, int count, char *out, size_t outSize);

// The scheme index (0..6) of a block: 6 for preset and user blocks; else by the kind of the
// block's market: 6 -> 4, 1 -> 1, 2 -> 0, 3 -> 2, 4 -> 3, 7 -> 5, anything else (and no
// block) 6.
int SchemeIndexForBlock(const BLOCKINFO *block);
// The market kind of a block's market (-1 without a block or market).
int BlockMarketKind(const BLOCKINFO *block);

// The titles measured for fields 2 and 8 when column widths are computed for a scheme.
const char *SchemeMeasureTitle(int scheme, int field);
// The titles shown for fields 2 and 8 above the rows of a block (null block: none shown).
const char *BlockFieldTitle(const BLOCKINFO *block, int field);

// Moves the entry at place `from` to place `to` (both within 0..count-1) of an array,
// the others shifting by one; nothing for places outside.
void MoveSchemeEntry(int32_t *list, int count, int from, int to);
