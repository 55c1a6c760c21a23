#include "techchart/ChartUtil.h"

#include <cstring>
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

}  // namespace

bool HasAntialiasing() {
  return g_drawLineAntialiasing != nullptr || g_textOutAntialiasing != nullptr || g_convertBitmap != nullptr;
}

void BindAntialiasing() {
  if (HasAntialiasing()) return;
  // The platform is always of the NT family, and its drawing layer stands in for GDI+,
  // so only the library file itself decides.
  if (platform::LibraryPathFor(kLibraryFile).empty()) return;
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
