// Texts as the drawing layer drew them, for tests: what text stands where in a window (or
// on any drawing surface), in which face, height and colour.
//
// Recording is switched on by a test (RecordDrawnTexts); while it is off the drawing layer
// keeps nothing and pays one flag test per call. Each drawing surface (a window's back
// bitmap, a bitmap, a DIB section, any surface a device context draws on) keeps its own
// record:
//  - TextOut, ExtTextOut and DrawText add what they draw (DrawText one entry per line, the
//    "&" prefixes taken out), with the box of the text and the part of it the clip let
//    through;
//  - a later fill (FillRect, a brushed Rectangle, an opaque ExtTextOut, PatBlt), another
//    text, or a blit that covers the whole visible part of an entry drops it;
//  - BitBlt and StretchBlt carry the entries of the copied source area along to the
//    destination, moved (and scaled) as the pixels are, so a caption drawn into a memory
//    bitmap and copied to a window is found in the window.
// Inverting operations (XOR pens, DSTINVERT, focus rectangles, the caret) leave entries alone.
#pragma once

#include <string>
#include <vector>

#include "platform/Surface.h"
#include "platform/WinTypes.h"

namespace platform {

struct DrawnText {
  std::string text;     // GBK, as drawn
  RECT rect{};          // the text's box, in the surface's pixels (a window's client coordinates)
  RECT visible{};       // the part of the box that was drawn (inside the clip)
  std::string face;     // the font's face name as selected (GBK)
  int height = 0;       // the font's logical height (lfHeight: -12 for 9 points)
  int cellHeight = 0;   // the height of a line of it in pixels
  int weight = 0;
  bool italic = false;
  bool underline = false;
  COLORREF color = 0;   // text colour
  HWND window = nullptr;  // DrawnTexts(HWND): the window whose surface holds it
};

// Switches recording on or off; either way every record made so far is dropped.
void RecordDrawnTexts(bool on);
bool RecordingDrawnTexts();

// The texts visible in a window's client area, in its client coordinates, in the order they
// were drawn. With children, the texts of its visible child windows (and theirs) follow,
// moved into this window's coordinates and cut to each child's client area; the window's
// own texts hidden under a visible child are left out.
std::vector<DrawnText> DrawnTexts(HWND hwnd, bool withChildren = true);
// The texts on the surface a device context draws on (its selected bitmap for a memory DC).
std::vector<DrawnText> DrawnTexts(HDC dc);
std::vector<DrawnText> DrawnTexts(HBITMAP bitmap);
std::vector<DrawnText> DrawnTexts(const Surface *surface);

// The first text of a list equal to text (GBK), or null.
const DrawnText *FindDrawnText(const std::vector<DrawnText> &texts, const std::string &text);

// The window layer forgets the record of a surface that goes away or is made anew.
void ForgetDrawnTexts(const void *surface);

}  // namespace platform
