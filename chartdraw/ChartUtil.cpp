#include "chartdraw/ChartUtil.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "platform/Library.h"

namespace {

using DrawLineAntialiasingFn = BOOL (*)(HDC, int, int, int, int, COLORREF);
using TextOutAntialiasingFn = BOOL (*)(HDC, int, int, LPCSTR, int);
using ConvertBitmapFn = BOOL (*)(LPCSTR, LPCSTR);

// The binding, program-wide; once one entry point is bound it is never repeated.
DrawLineAntialiasingFn g_drawLineAntialiasing = nullptr;
TextOutAntialiasingFn g_textOutAntialiasing = nullptr;
ConvertBitmapFn g_convertBitmap = nullptr;

const char kLibraryFile[] = ".\\aaline.dll";

// The working folder as it was when the library file was last looked for and not found.
// Text is drawn through the binding many times a paint; while the folder keeps its
// identity and times it holds the same names, so the file is still missing and the look-up
// through the folder's listing is skipped. A folder changed within the second before the
// look-up is not remembered: a later change in that second might leave its times as they
// were.
struct MissingFile {
  bool known = false;
  dev_t dev = 0;
  ino_t ino = 0;
  struct timespec modified {}, changed {};
};
MissingFile g_missing;
std::mutex g_missingLock;

bool SameTime(const struct timespec &a, const struct timespec &b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

bool HasAntialiasing() {
  return g_drawLineAntialiasing != nullptr || g_textOutAntialiasing != nullptr || g_convertBitmap != nullptr;
}

void BindAntialiasing() {
  if (HasAntialiasing()) return;
  // The platform is always of the NT family, and its drawing layer stands in for GDI+,
  // so only the library file itself decides.
  struct stat folder;
  const bool folderKnown = stat(".", &folder) == 0;
  {
    std::lock_guard<std::mutex> lock(g_missingLock);
    if (folderKnown && g_missing.known && g_missing.dev == folder.st_dev && g_missing.ino == folder.st_ino &&
        SameTime(g_missing.modified, folder.st_mtim) && SameTime(g_missing.changed, folder.st_ctim))
      return;
    g_missing.known = false;
  }
  if (platform::LibraryPathFor(kLibraryFile).empty()) {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    if (folderKnown && std::max(folder.st_mtim.tv_sec, folder.st_ctim.tv_sec) + 1 < now.tv_sec) {
      std::lock_guard<std::mutex> lock(g_missingLock);
      g_missing = MissingFile{true, folder.st_dev, folder.st_ino, folder.st_mtim, folder.st_ctim};
    }
    return;
  }
  HMODULE module = GetModuleHandle(kLibraryFile);
  if (!module) module = LoadLibrary(kLibraryFile);
  if (!module) return;
  g_drawLineAntialiasing = reinterpret_cast<DrawLineAntialiasingFn>(GetProcAddress(module, "DrawLineAntialiasing"));
  g_textOutAntialiasing = reinterpret_cast<TextOutAntialiasingFn>(GetProcAddress(module, "TextOutAntialiasing"));
  g_convertBitmap = reinterpret_cast<ConvertBitmapFn>(GetProcAddress(module, "ConvertBitmap"));
}

BOOL TextOutAA(HDC dc, int x, int y, LPCSTR text, int length) {
  BindAntialiasing();
  if (g_textOutAntialiasing) return g_textOutAntialiasing(dc, x, y, text, length);
  return TextOut(dc, x, y, text, length);
}

SIZE TextExtentIn(HDC dc, HFONT font, const char *text) {
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  SIZE size{0, 0};
  GetTextExtentPoint32(dc, text, static_cast<int>(std::strlen(text)), &size);
  if (old) SelectObject(dc, old);
  return size;
}
