// The table of stored pages the user can choose from (the frame's page menu, the keyboard
// wizard's page candidates) and its index file "%snrpage.idx" in the user folder.
//
// Index file, little-endian: i32 version, always 1; then one 260-byte path per page,
// NUL-terminated and zero-padded, in table order. The names are read from the page files.
//
// The table is program-wide: 128 page records allocated together on first use, and a
// page count 0..128, in the user's order. GUI thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pages/PageStore.h"
#include "platform/WinTypes.h"

#pragma pack(push, 1)
// One stored page.
struct CPageData {
  char name[64];    // GBK, NUL-terminated
  char path[260];   // NUL-terminated, as given
};
#pragma pack(pop)
static_assert(sizeof(CPageData) == 324);
static_assert(offsetof(CPageData, path) == 64);

constexpr int kMaxPages = 128;
constexpr int32_t kPageIndexVersion = 1;

// The table (null until first used) and its count.
extern CPageData *PageTable;
extern int32_t PageCount;

// Allocates the table when it does not exist. When that fails: "内存不足，无法打开页面。  "
// titled "错误" (error icon, topmost, over `owner`) and false.
bool EnsurePageTable(HWND owner = nullptr);
// Frees the table (program exit); the count becomes 0.
void FreePageTable();

// "%snrpage.idx" of the user folder.
void PageIndexPath(char *out, size_t outSize);

// Rebuilds the table: the pages listed in the index (version 1) whose files pass the page
// test (ReadPageFileName), then, while fewer than 128 are listed, "..\cfg\nrpage%d.npg"
// and "%snrpage%d.npg" (d = 0..63) that pass it and are not listed yet; the index is
// written again when the scan added any. Files that fail the test are skipped and left in
// place. False only when the table cannot be allocated.
bool LoadPageIndex(HWND owner = nullptr);
// Writes the index (version 1 and every page's path). 1, or 0 when it could not be
// written (the old index is then left as it was).
int WritePageIndex();

// The entry whose path equals `path` (SamePagePath), or -1.
int FindPageByPath(const char *path);
// Appends a page; its index, or -1 when the table is full or cannot be allocated.
int AppendPage(const char *name, const char *path);
// Removes entry `index` (the following ones move up); false for an index out of range.
bool RemovePageAt(int index);
// Swaps two entries; false for an index out of range.
bool SwapPages(int a, int b);
