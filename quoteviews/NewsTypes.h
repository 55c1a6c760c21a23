// News types, their branches and the type filter of the news views, from the shared
// configuration "..\CFG\NewsType.INI", section [NEWSTYPE]:
//   Filter=%d,%d,%d,%d        four signed 32-bit words of a 128-bit set (type n: bit
//                             (n - 1) mod 32 of word (n - 1) / 32)
//   ID<n>=<name>              the name of type n (1..128); empty or missing: no type n
//   ID<n>_BRANCH<b>=<title>,<keyword>,...   branch b (from 1) of type n
// The file is also spelled "NEWSTYPE.INI"; the profile functions match file names without
// regard to ASCII case, so both spellings reach one file.
//
// The program-wide news-type table holds the types in the filter that have a name, in
// type-number order. It is rebuilt by LoadNewsTypes; a news view keeps a type number and a
// branch position and looks the entry up again (FindNewsType, NewsBranchOf) rather than
// holding a pointer into the table. Texts are cut at their byte limits without halving a
// GBK character. GUI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/WinTypes.h"

constexpr const char *kNewsTypeFile = "..\\CFG\\NewsType.INI";
constexpr const char *kNewsTypeSection = "NEWSTYPE";
constexpr int kNewsTypeCount = 128;
constexpr int kNewsBranches = 16;
constexpr int kNewsKeywords = 16;

struct NewsBranch {
  char title[12];                   // " %s " of at most 9 bytes
  char keywords[kNewsKeywords][16];  // at most 15 bytes each; the first empty one ends the list
};

struct cls_msg_search {
  BYTE id;                             // 1..128
  char name[12];                       // at most 11 bytes
  NewsBranch branches[kNewsBranches];  // the records after the last branch read are zero
};

// The filter: four words of a 128-bit set.
struct NewsFilter {
  int32_t words[4] = {0, 0, 0, 0};
  bool Has(int type) const;
  void Set(int type);
};

// The program-wide filter and table.
extern NewsFilter NewsTypeFilter;
extern std::vector<cls_msg_search> NewsTypeTable;

// The filter as the file holds it ("0,0,0,0" when missing).
NewsFilter ReadNewsFilter();
// Reads the filter and rebuilds the table.
void LoadNewsTypes();
// Type n with its branches; false when it has no name.
bool ReadNewsType(int type, cls_msg_search *entry);
// Branch b (from 0) of type n; true when it has at least one keyword.
bool ReadNewsBranch(int type, int branch, NewsBranch *record);
// Writes the filter holding exactly these types ("Filter"), then LoadNewsTypes. False when
// the file could not be written.
bool SaveNewsFilter(const std::vector<int> &types);

// The table's entry of a type, or null; branch `position` of it, or null past its branches.
const cls_msg_search *FindNewsType(int type);
const NewsBranch *NewsBranchOf(int type, int position);
