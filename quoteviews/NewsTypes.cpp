/*
 * Reads the news types, their branches and the type filter from the shared configuration into
 * fixed-size records. LoadNewsTypes reads the filter first and then the sections of the types it
 * holds; SaveNewsFilter writes the filter and goes through the same load, so the table follows the
 * file. Lookups return pointers into the table, which the next load invalidates.
 */
#include "quoteviews/NewsTypes.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/Gbk.h"
#include "platform/Profile.h"

NewsFilter NewsTypeFilter;
std::vector<cls_msg_search> NewsTypeTable;

namespace {

// The first `maxBytes` bytes of an item into a zero-terminated field, whole characters only.
void CopyCut(char *out, std::string_view item, size_t maxBytes) {
  // `out` must have room for maxBytes + 1 bytes, since the zero goes after the copied text.
  const size_t n = platform::GbkSafeLength(item, maxBytes);
  std::memcpy(out, item.data(), n);
  out[n] = '\0';
}

}  // namespace

bool NewsFilter::Has(int type) const {
  if (type < 1 || type > kNewsTypeCount) return false;
  // Type 32 is bit 31 of word 0 and type 33 is bit 0 of word 1. The unsigned cast keeps the sign
  // bit from spreading in the shift.
  return (static_cast<uint32_t>(words[(type - 1) / 32]) >> ((type - 1) % 32) & 1u) != 0;
}

void NewsFilter::Set(int type) {
  if (type < 1 || type > kNewsTypeCount) return;
  words[(type - 1) / 32] = static_cast<int32_t>(static_cast<uint32_t>(words[(type - 1) / 32]) | (1u << ((type - 1) % 32)));
}

bool ReadNewsBranch(int type, int branch, NewsBranch *record) {
  char key[32];
  std::snprintf(key, sizeof key, "ID%d_BRANCH%d", type, branch + 1);
  char value[256];
  GetPrivateProfileString(kNewsTypeSection, key, "", value, sizeof value, kNewsTypeFile);
  std::memset(record, 0, sizeof *record);
  std::string_view rest(value);

  // The title: up to the first comma, at most 9 bytes, with a blank before and after.
  size_t comma = rest.find(',');
  std::string_view item = rest.substr(0, comma);
  char title[10];
  CopyCut(title, item, 9);
  // Nine bytes, two blanks and the zero fill the 12-byte title field exactly.
  std::snprintf(record->title, sizeof record->title, " %s ", title);
  size_t consumed = item.size() + (comma != std::string_view::npos ? 1 : 0);
  rest.remove_prefix(consumed);

  int taken = 0;
  // `consumed` counts an item with its comma, so a value of 1 means an empty item and ends the
  // list. "A,铜,,铝" yields the keyword 铜 and stops at the empty item; a value with an empty title
  // yields no keywords at all.
  while (taken < kNewsKeywords && consumed > 1 && !rest.empty()) {
    comma = rest.find(',');
    item = rest.substr(0, comma);
    consumed = item.size() + (comma != std::string_view::npos ? 1 : 0);
    rest.remove_prefix(consumed);
    if (!item.empty()) CopyCut(record->keywords[taken++], item, 15);
  }
  return taken > 0;
}

bool ReadNewsType(int type, cls_msg_search *entry) {
  std::memset(entry, 0, sizeof *entry);
  entry->id = static_cast<BYTE>(type);
  char key[16];
  std::snprintf(key, sizeof key, "ID%d", type);
  char value[256];
  GetPrivateProfileString(kNewsTypeSection, key, "", value, sizeof value, kNewsTypeFile);
  CopyCut(entry->name, value, 11);
  if (entry->name[0] == '\0') return false;
  for (int b = 0; b < kNewsBranches; ++b) {
    if (!ReadNewsBranch(type, b, &entry->branches[b])) {
      // A failed read may already have stored a title, so the record is cleared again. Branches
      // after the first one without keywords are not read, which means branch numbers in the file
      // must run without gaps.
      std::memset(&entry->branches[b], 0, sizeof entry->branches[b]);
      break;
    }
  }
  return true;
}

NewsFilter ReadNewsFilter() {
  char value[128];
  GetPrivateProfileString(kNewsTypeSection, "Filter", "0,0,0,0", value, sizeof value, kNewsTypeFile);
  NewsFilter filter;
  int w[4] = {0, 0, 0, 0};
  // Words missing from a short value stay 0, and a value that does not start with a number gives
  // the empty filter.
  if (std::sscanf(value, "%d,%d,%d,%d", &w[0], &w[1], &w[2], &w[3]) >= 1) {
    for (int i = 0; i < 4; ++i) filter.words[i] = w[i];
  }
  return filter;
}

void LoadNewsTypes() {
  NewsTypeFilter = ReadNewsFilter();
  NewsTypeTable.clear();
  for (int n = 1; n <= kNewsTypeCount; ++n) {
    // Going up by number keeps the table in type order; types outside the filter are not looked up
    // in the file.
    if (!NewsTypeFilter.Has(n)) continue;
    cls_msg_search entry;
    if (ReadNewsType(n, &entry)) NewsTypeTable.push_back(entry);
  }
}

bool SaveNewsFilter(const std::vector<int> &types) {
  NewsFilter filter;
  // Types 1 and 33 are written as "1,1,0,0"; numbers outside 1..128 are dropped by Set.
  for (int t : types) filter.Set(t);
  char value[64];
  std::snprintf(value, sizeof value, "%d,%d,%d,%d", filter.words[0], filter.words[1], filter.words[2],
                filter.words[3]);
  const bool written = WritePrivateProfileString(kNewsTypeSection, "Filter", value, kNewsTypeFile) != 0;
  // The reload also runs after a failed write, so the table still shows what the file holds.
  LoadNewsTypes();
  return written;
}

const cls_msg_search *FindNewsType(int type) {
  for (const cls_msg_search &e : NewsTypeTable) {
    if (e.id == type) return &e;
  }
  return nullptr;
}

const NewsBranch *NewsBranchOf(int type, int position) {
  const cls_msg_search *entry = FindNewsType(type);
  if (entry == nullptr || position < 0 || position >= kNewsBranches) return nullptr;
  const NewsBranch *branch = &entry->branches[position];
  // Records past the last branch read are zero, so an empty first keyword marks a position without
  // a branch.
  return branch->keywords[0][0] != '\0' ? branch : nullptr;
}
