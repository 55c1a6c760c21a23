// The 13 x 13 marks of the pack's check boxes and radio buttons, their tick and dot, the
// antialiased round outline of the radio button, and the caption both draw to the right of
// the mark.
#pragma once

#include "controls/FlatLook.h"

namespace checkmarks {

// The check box's image pixel (x, y in 0..12) in the normal, hot or pressed face.
COLORREF CheckBoxPixel(flatlook::Face face, int x, int y);
// The radio button's disc pixel in the normal, hot or pressed face; 0 where the disc leaves
// the pixel as it is.
COLORREF RadioPixel(flatlook::Face face, int x, int y);

// Sets the face's image at (1, top) with SetPixelV (radio: its non-zero pixels).
void DrawCheckBoxImage(HDC dc, flatlook::Face face, int top);
void DrawRadioImage(HDC dc, flatlook::Face face, int top);
// The 7 x 7 tick of a check box whose height is height.
void DrawTick(HDC dc, int height, bool enabled);
// The 5 x 5 dot of a checked radio button whose height is height.
void DrawDot(HDC dc, int height, bool enabled);

// A line from (x1, y1) to (x2, y2) antialiased in the manner of Wu: a 16-bit error
// accumulator whose high byte weighs each pixel pair against what is already there.
void DrawSmoothLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF color);
// A circle of radius r around (cx, cy) as twelve smooth segments.
void DrawRoundOutline(HDC dc, int cx, int cy, int r, COLORREF color);

// The caption in {19, 0, W, H} (single line, centred vertically) with the control's caption
// colour, and its focus rectangle when focus is set; nothing at all when W <= 17 or H <= 0.
// Gives whether the caption (and so the focus rule) was drawn.
bool DrawMarkCaption(TWinControl *control, HDC dc, bool focus);

}  // namespace checkmarks
