/*
 * Keeps the list of stored pages in one fixed block of records with a count. LoadPageIndex fills
 * it by passing the paths from the index file, then those from two folder scans, through TakePage,
 * which reads the name from the page file itself before AppendPage stores the entry. Entries stay
 * packed from 0 to PageCount - 1, and removing or swapping them changes only memory until
 * WritePageIndex is called.
 */
#include "pages/PageTable.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "datacore/TUtilData.h"
#include "elib/EMem.h"
#include "platform/Files.h"
#include "platform/Gbk.h"
#include "platform/MessageBox.h"

CPageData *PageTable = nullptr;
int32_t PageCount = 0;

namespace {

// Takes the page at `path` into the table when it passes the page test.
bool TakePage(const char *path) {
  char name[kPageNameBytes];
  if (PageCount >= kMaxPages || !ReadPageFileName(path, name)) return false;
  return AppendPage(name, path) >= 0;
}

// Adds the page files "<folder>nrpage%d.npg" that are not listed yet; true when any was.
bool ScanFolder(const char *folder) {
  bool added = false;
  for (int d = 0; d < kMaxPageFiles && PageCount < kMaxPages; ++d) {
    char path[kPagePathBytes];
    std::snprintf(path, sizeof path, "%snrpage%d.npg", folder, d);
    // Comparing by path keeps a page already taken from the index from being listed twice.
    if (GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES || FindPageByPath(path) >= 0) continue;
    // TakePage stands first in the || so that it runs for each new file; the other order would
    // stop taking pages after the first success.
    added = TakePage(path) || added;
  }
  return added;
}

}  // namespace

bool EnsurePageTable(HWND owner) {
  if (PageTable != nullptr) return true;
  PageTable = static_cast<CPageData *>(EMemAlloc(sizeof(CPageData) * kMaxPages));
  if (PageTable == nullptr) {
    PageCount = 0;
    MessageBox(owner, "内存不足，无法打开页面。  ", "错误", MB_ICONERROR | MB_TOPMOST);
    return false;
  }
  return true;
}

void FreePageTable() {
  EMemFree(PageTable);
  PageTable = nullptr;
  PageCount = 0;
}

void PageIndexPath(char *out, size_t outSize) { UserFilePath(out, outSize, "nrpage.idx"); }

bool LoadPageIndex(HWND owner) {
  if (!EnsurePageTable(owner)) return false;
  // Resetting the count is enough to empty the table, because AppendPage clears each record before
  // filling it.
  PageCount = 0;

  char indexPath[MAX_PATH];
  PageIndexPath(indexPath, sizeof indexPath);
  HANDLE index = CreateFile(indexPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (index != INVALID_HANDLE_VALUE) {
    int32_t version = 0;
    DWORD read = 0;
    if (ReadFile(index, &version, sizeof version, &read, nullptr) && read == sizeof version &&
        version == kPageIndexVersion) {
      char path[kPagePathBytes];
      // Stops at the first incomplete record, so a cut index still gives the paths before the cut.
      // With another version the loop is skipped and the scans alone fill the table.
      while (PageCount < kMaxPages && ReadFile(index, path, sizeof path, &read, nullptr) && read == sizeof path) {
        path[kPagePathBytes - 1] = '\0';
        TakePage(path);
      }
    }
    CloseHandle(index);
  }

  bool added = ScanFolder("..\\cfg\\");
  // ScanFolder comes first here too, so the user folder is scanned even when the shared one added
  // pages.
  added = ScanFolder(UserPath) || added;
  if (added) WritePageIndex();
  return true;
}

int WritePageIndex() {
  if (PageTable == nullptr) return 0;
  // 4 bytes of version plus 260 per page: 3 pages take 784 bytes, and the path of page 2 starts at
  // 4 + 2 * 260 = 524.
  std::vector<uint8_t> bytes(sizeof(int32_t) + static_cast<size_t>(PageCount) * kPagePathBytes, 0);
  std::memcpy(bytes.data(), &kPageIndexVersion, sizeof kPageIndexVersion);
  for (int i = 0; i < PageCount; ++i) {
    std::memcpy(bytes.data() + sizeof(int32_t) + static_cast<size_t>(i) * kPagePathBytes, PageTable[i].path,
                kPagePathBytes);
  }
  char indexPath[MAX_PATH];
  PageIndexPath(indexPath, sizeof indexPath);
  return ReplaceFileBytes(indexPath, bytes.data(), bytes.size()) ? 1 : 0;
}

int FindPageByPath(const char *path) {
  for (int i = 0; PageTable != nullptr && i < PageCount; ++i) {
    if (SamePagePath(PageTable[i].path, path)) return i;
  }
  return -1;
}

int AppendPage(const char *name, const char *path) {
  if (!EnsurePageTable() || PageCount >= kMaxPages) return -1;
  CPageData &page = PageTable[PageCount];
  std::memset(&page, 0, sizeof page);
  platform::CopyGbkField(page.name, sizeof page.name, name != nullptr ? name : "");
  platform::CopyGbkField(page.path, sizeof page.path, path != nullptr ? path : "");
  return PageCount++;
}

bool RemovePageAt(int index) {
  if (PageTable == nullptr || index < 0 || index >= PageCount) return false;
  // With 5 pages and index 1, 5 - 1 - 1 = 3 records move up; for the last entry nothing moves. The
  // slot left over at the end is then cleared.
  std::memmove(&PageTable[index], &PageTable[index + 1], sizeof(CPageData) * static_cast<size_t>(PageCount - index - 1));
  --PageCount;
  std::memset(&PageTable[PageCount], 0, sizeof(CPageData));
  return true;
}

bool SwapPages(int a, int b) {
  if (PageTable == nullptr || a < 0 || b < 0 || a >= PageCount || b >= PageCount) return false;
  const CPageData t = PageTable[a];
  PageTable[a] = PageTable[b];
  PageTable[b] = t;
  return true;
}
