// Chart helpers shared with other windows: text output through the maker's optional
// antialiasing library "aaline" when it is present, with plain text output otherwise.
#pragma once

#include "platform/Gdi.h"
#include "platform/WinTypes.h"

// Binds "aaline.dll" from the working folder once it is there; does nothing when it is
// bound already or the file is missing. The library is never freed.
void BindAntialiasing();

// true when any entry point of the antialiasing library is bound.
bool HasAntialiasing();

// TextOut through the library's TextOutAntialiasing when bound (binding it on first use),
// else the plain TextOut; same arguments and result.
BOOL TextOutAA(HDC dc, int x, int y, LPCSTR text, int length);

// The size of a text in a font (null: the font selected in dc); the dc keeps its font.
SIZE TextExtentIn(HDC dc, HFONT font, const char *text);
