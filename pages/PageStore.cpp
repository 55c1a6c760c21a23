/*
 * Moves pages between disk and PageFileTree. A read loads the whole file into memory and hands it
 * to ParsePageImage, which gets its block and instrument answers through an IPageLookups object. A
 * save builds the complete image in memory first and only then replaces the target through
 * ReplaceFileBytes, which the LASTPAGE.DAT record uses too, so the test hook there sees both kinds
 * of write.
 */
#include "pages/PageStore.h"

#include "elib/FileReplace.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "datacore/TBlockGroup.h"
#include "datacore/TDataIO.h"
#include "datacore/TUtilData.h"
#include "platform/Files.h"
#include "platform/Gbk.h"
#include "platform/MessageBox.h"

const char *const kDefaultPageFile = "..\\CFG\\Default.npg";
const char *const kDefaultPagePath = "Default";

namespace {

// The hook is a function-local static, constructed on first use, so it does not depend on the
// initialisation order of other source files.
std::function<bool(const char *, const char *)> &ReplaceHook() {
  static std::function<bool(const char *, const char *)> hook;
  return hook;
}

// strnlen bounds the copy, so a field filled to its last byte without a NUL is not read past its
// end.
std::string FieldText(const char *field, size_t size) { return std::string(field, strnlen(field, size)); }

class StoreLookups final : public IPageLookups {
 public:
  int BlockNumberByName(const char *name) override {
    const BLOCKINFO *b = TBlockGroup::FindBlockByName(name);
    return b != nullptr ? b->number : -1;
  }
  bool BlockNameOf(int number, char out[16]) override {
    const BLOCKINFO *b = TBlockGroup::GetBlock(number);
    if (b == nullptr) return false;
    std::memcpy(out, b->name, 16);
    // The 16 copied bytes may hold no terminator, so the last one is forced to NUL and a name
    // keeps at most 15 bytes.
    out[15] = '\0';
    return true;
  }
  bool InstrumentByText(const char *text, STKPTR *out) override {
    // Splits at the first blank: "AB 600000" looks up market "AB" and code "600000". A text
    // without a blank is refused.
    const char *blank = std::strchr(text, ' ');
    if (blank == nullptr) return false;
    const std::string shortName(text, static_cast<size_t>(blank - text));
    const TMarketData *m = TDataIO::FindMarket(shortName.c_str());
    if (m == nullptr) return false;
    // The entry found lies in the market's names array, so its distance from the start of that
    // array is the instrument's index. *out is left alone on every failure.
    const STKNAME *e = m->FindByCode(blank + 1);
    if (e == nullptr) return false;
    *out = STKPTR(m->marketNo, 0, static_cast<WORD>(e - m->names));
    return true;
  }
  bool InstrumentText(const STKPTR &stk, char out[kInstrumentTextBytes]) override {
    std::memset(out, 0, kInstrumentTextBytes);
    const STKNAME *e = TDataIO::GetNameEntry(stk.Packed());
    const TMarketData *m = TDataIO::Market(stk.market);
    if (e == nullptr || m == nullptr) return false;
    std::snprintf(out, kInstrumentTextBytes, "%s %s", FieldText(m->info.folder, sizeof m->info.folder).c_str(),
                  FieldText(e->code, sizeof e->code).c_str());
    return true;
  }
  ViewUserDefaults UserDefaults() override { return ReadViewUserDefaults(); }
};

// Reads at most `cap` bytes of a file into *out. kPageOk, kPageUnreadable, or (through
// *missing) a file that does not exist.
PageParseResult ReadWholeFile(const char *path, size_t cap, std::vector<uint8_t> *out, bool *missing) {
  *missing = false;
  HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // The error code is read at once, before another call can change it. Only the two not-found
    // codes mean missing; a sharing or access error leaves the file merely unreadable.
    const DWORD error = GetLastError();
    *missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    return kPageUnreadable;
  }
  DWORD high = 0;
  const DWORD low = GetFileSize(file, &high);
  // Both halves are joined before the cap test, so a file of 4 GB or more is not judged by its low
  // 32 bits. A failed GetFileSize gives 0xFFFFFFFF as the low half, which is above the 64 MB cap
  // and ends as unreadable too.
  const uint64_t size = (static_cast<uint64_t>(high) << 32) | low;
  PageParseResult result = kPageUnreadable;
  if (size <= cap) {
    out->assign(static_cast<size_t>(size), 0);
    DWORD read = 0;
    // An empty file needs no ReadFile and is left for ParsePageImage to judge. A short read fails
    // here, so a partly filled buffer does not reach the parser.
    if (size == 0 || (ReadFile(file, out->data(), static_cast<DWORD>(size), &read, nullptr) && read == size)) {
      result = kPageOk;
    }
  }
  CloseHandle(file);
  return result;
}

void ShowPageMessage(HWND owner, const char *format, const char *path) {
  char text[MAX_PATH + 64];
  std::snprintf(text, sizeof text, format, path != nullptr ? path : "");
  MessageBox(owner, text, "错误", MB_ICONERROR | MB_TOPMOST);
}

}  // namespace

IPageLookups &StorePageLookups() {
  static StoreLookups lookups;
  return lookups;
}

bool SamePagePath(const char *a, const char *b) {
  if (a == nullptr || b == nullptr) return false;
  return platform::GbkEqualNoCase(a, b);
}

bool IsDefaultPagePath(const char *path) {
  // The word "Default" must match in exact case, while the file path ignores case: "default" is an
  // ordinary path, "..\cfg\default.npg" is the default page.
  return path != nullptr && (std::strcmp(path, kDefaultPagePath) == 0 || SamePagePath(path, kDefaultPageFile));
}

PageLoadResult ReadPageFile(const char *path, PageFileTree *tree, PageParseResult *why, IPageLookups &lookups) {
  PageParseResult reason = kPageUnreadable;
  PageLoadResult result = kPageRefused;
  std::vector<uint8_t> bytes;
  // A null or empty path counts as missing without touching the disk. The reason then stays
  // kPageUnreadable, so callers tell a missing page by the result, not by *why.
  bool missing = path == nullptr || path[0] == '\0';
  if (!missing) reason = ReadWholeFile(path, kPageMaxFileBytes, &bytes, &missing);
  if (missing) {
    result = kPageMissing;
  } else if (reason == kPageOk) {
    reason = ParsePageImage(bytes.data(), bytes.size(), lookups, tree);
    if (reason == kPageOk) result = kPageLoaded;
  }
  if (why != nullptr) *why = reason;
  return result;
}

bool ReadPageFileName(const char *path, char name[kPageNameBytes]) {
  HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD high = 0;
  const DWORD low = GetFileSize(file, &high);
  uint8_t head[kPageHeadBytes] = {};
  DWORD read = 0;
  const bool ok = ReadFile(file, head, sizeof head, &read, nullptr) != 0;
  CloseHandle(file);
  const uint64_t size = (static_cast<uint64_t>(high) << 32) | low;
  // CheckPageHead gets the count really read and the full file size, so a file shorter than the
  // head is refused. The caller's name is written only after this test.
  if (!ok || CheckPageHead(head, read, size, nullptr) != kPageOk) return false;
  std::memcpy(name, head + kPageMagicBytes, kPageNameBytes);
  name[kPageNameBytes - 1] = '\0';
  return true;
}

int WritePageFile(const char *path, const char *name, PageFileNode *top, const PageViewStateFn &viewState,
                  IPageLookups &lookups) {
  // Refused before anything is built, so the viewState callback does not run for the default page.
  if (path == nullptr || path[0] == '\0' || IsDefaultPagePath(path)) return 0;
  char kept[kPageNameBytes] = {};
  if (name == nullptr) {
    // The name bytes must be fetched before the old file is replaced. Only the first 72 bytes (76
    // - 4: magic and name) are read; a missing or shorter file leaves the name all zero.
    HANDLE old = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (old != INVALID_HANDLE_VALUE) {
      uint8_t head[kPageHeadBytes - 4] = {};
      DWORD read = 0;
      if (ReadFile(old, head, sizeof head, &read, nullptr) && read == sizeof head) {
        std::memcpy(kept, head + kPageMagicBytes, sizeof kept);
      }
      // Closed before the replacement below: the handle was opened without delete sharing, so
      // renaming over the file could fail while it is open.
      CloseHandle(old);
    }
    name = kept;
  }
  const std::vector<uint8_t> image = BuildPageImage(name, top, lookups, viewState);
  return ReplaceFileBytes(path, image.data(), image.size()) ? 1 : 0;
}

bool NextFreePagePath(char out[kPagePathBytes]) {
  for (int d = 0; d < kMaxPageFiles; ++d) {
    char name[32];
    std::snprintf(name, sizeof name, "nrpage%d.npg", d);
    char path[kPagePathBytes];
    UserFilePath(path, sizeof path, name);
    // A name whose attributes cannot be read counts as free. Nothing is created or reserved here,
    // so a second call before the page is saved gives the same path again.
    if (GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES) {
      std::memcpy(out, path, kPagePathBytes);
      return true;
    }
  }
  return false;
}

void LastPageFilePath(char *out, size_t outSize) { UserFilePath(out, outSize, "LASTPAGE.DAT"); }

void ReadLastPage(char out[kPagePathBytes]) {
  std::memset(out, 0, kPagePathBytes);
  char path[MAX_PATH];
  LastPageFilePath(path, sizeof path);
  HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD read = 0;
  // A short read may have left part of a path in out; setting read to 0 makes the code below clear
  // it.
  if (!ReadFile(file, out, kPagePathBytes, &read, nullptr) || read != kPagePathBytes) read = 0;
  CloseHandle(file);
  if (read == 0) std::memset(out, 0, kPagePathBytes);
  out[kPagePathBytes - 1] = '\0';
}

bool WriteLastPage(const char *path) {
  char record[kPagePathBytes] = {};
  platform::CopyGbkField(record, sizeof record, path != nullptr ? path : "");
  char file[MAX_PATH];
  LastPageFilePath(file, sizeof file);
  return ReplaceFileBytes(file, record, sizeof record);
}

void ShowPageRefused(HWND owner, const char *path) { ShowPageMessage(owner, "无法打开页面文件 %s。  ", path); }

void ShowPageSaveFailed(HWND owner, const char *path) { ShowPageMessage(owner, "无法保存页面文件 %s。  ", path); }

bool ReplaceFileBytes(const char *path, const void *data, size_t size) {
  if (path == nullptr || path[0] == '\0' || size > 0xFFFFFFFFu) return false;
  // An empty std::function tests false, so without a hook this step is skipped.
  if (ReplaceHook() && !ReplaceHook()((std::string(path) + ".tmp").c_str(), path)) return false;
  return ReplaceFileWith(path, data, size);
}

namespace pages_internal {
void SetReplaceHookForTests(std::function<bool(const char *, const char *)> hook) { ReplaceHook() = std::move(hook); }
}  // namespace pages_internal
