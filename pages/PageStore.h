// Page files on disk: reading a page file into a PageFileTree, writing one as version 12,
// the built-in default page, the first free page file name, "%sLASTPAGE.DAT" (the page
// shown last) and the messages about page files.
//
// Paths are kept as given (Windows spelling); the platform resolves them without regard
// to case. Every file here is written whole into a temporary file in the same folder that
// is then renamed over the old one, so an interrupted write leaves the old file as it was.
// GUI thread only.
#pragma once

#include <cstddef>
#include <functional>

#include "pages/PageFile.h"
#include "platform/WinTypes.h"

// The built-in default page in the shared configuration folder; never written.
extern const char *const kDefaultPageFile;  // "..\CFG\Default.npg"
// The page path of a page showing the built-in default.
extern const char *const kDefaultPagePath;  // "Default"
constexpr size_t kPagePathBytes = 260;
// User page files "%snrpage%d.npg", d = 0..63.
constexpr int kMaxPageFiles = 64;

// True for "Default" and for kDefaultPageFile (ignoring ASCII case).
bool IsDefaultPagePath(const char *path);
// Page paths compared without regard to the case of ASCII letters (GBK characters by
// their bytes).
bool SamePagePath(const char *a, const char *b);

enum PageLoadResult {
  kPageLoaded = 0,
  kPageMissing,   // no such file (or an empty path): fall back without a word
  kPageRefused,   // the file exists but was refused; it is left as it is
};
// Reads and converts a page file. *tree is replaced only when the page is loaded; *why
// tells why a file was refused.
PageLoadResult ReadPageFile(const char *path, PageFileTree *tree, PageParseResult *why = nullptr,
                            IPageLookups &lookups = StorePageLookups());
// The test of the page index: the file opens, passes CheckPageHead and gives its name
// (64 bytes, NUL-terminated).
bool ReadPageFileName(const char *path, char name[kPageNameBytes]);

// Writes the page as version 12. `name` (64 bytes) is written as given; null keeps the 64
// name bytes of the file being replaced (zero for a new file). 1, or 0 when the path is
// empty or the default page, or when the file could not be written (the old one is then
// left as it was).
int WritePageFile(const char *path, const char *name, PageFileNode *top, const PageViewStateFn &viewState = nullptr,
                  IPageLookups &lookups = StorePageLookups());

// The first "%snrpage%d.npg" (d = 0..63) of the user folder that does not exist; false when
// all 64 exist.
bool NextFreePagePath(char out[kPagePathBytes]);

// "%sLASTPAGE.DAT": 260 bytes, the path NUL-terminated and zero-padded.
void LastPageFilePath(char *out, size_t outSize);
// The stored path; empty when the file is missing or shorter than 260 bytes.
void ReadLastPage(char out[kPagePathBytes]);
bool WriteLastPage(const char *path);

// "无法打开页面文件 %s。  " titled "错误" (error icon, topmost): a page file that exists was
// refused.
void ShowPageRefused(HWND owner, const char *path);
// "无法保存页面文件 %s。  " titled "错误" (error icon, topmost): a save the user asked for failed.
void ShowPageSaveFailed(HWND owner, const char *path);

// Replaces the file at path by `size` bytes of `data` (ReplaceFileWith: old or new, never
// torn). False when anything fails; the old file is then as it was.
bool ReplaceFileBytes(const char *path, const void *data, size_t size);

namespace pages_internal {
// Test hook: runs before a file is replaced, with the temporary and the target path; false
// makes the write fail there, leaving the old file. An empty function removes it.
void SetReplaceHookForTests(std::function<bool(const char *temporaryPath, const char *targetPath)> hook);
}  // namespace pages_internal
