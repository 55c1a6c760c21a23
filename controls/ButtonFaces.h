// The five faces of the pack's push buttons (TXPButton, TXPPushRadioButton): a rounded flat
// button on the colour of the parent, with a dark ring above and to the left, a light ring
// below and to the right, a dark blue border, the face's own rows and gradients, the
// caption, and the face's corner pixels.
//
// A face loop whose divisor would be 0 (a button 7 to 10 pixels high) takes a gradient
// term of 0 there, the loop's start colour, instead of dividing by zero.
#pragma once

#include <functional>

#include "controls/FlatLook.h"

namespace buttonfaces {

using CaptionPainter = std::function<void(HDC)>;

// Paints face on dc for the control's window hwnd of width x height; drawCaption runs after
// the rows and before the corner pixels (the disabled face: after its border). With
// captionInside the caller promises that drawCaption paints only inside {4, 4, W - 4, H - 4}
// (as DrawPushCaption does without a handler), which lets the corner pixels be kept with
// the face.
void PaintFace(HWND hwnd, HDC dc, flatlook::Face face, int width, int height, const CaptionPainter &drawCaption,
               bool captionInside = false);

// Paints face on dc for the control with its plain caption (DrawPushCaption without a
// handler) at the control's size; the caption may then be kept with the face.
void PaintPlainFace(TWinControl *control, HDC dc, flatlook::Face face);

// The caption of a push button: {4, 4, W - 4, H - 4}; nothing when that is empty; the
// handler when one is set; else the caption centred on one line with an ellipsis in the
// control's font and caption colour.
void DrawPushCaption(TWinControl *control, HDC dc, const flatlook::TDrawEvent &onDrawCaption);

// Draws into a memory bitmap of width x height and copies it to dc (straight onto dc when
// no bitmap can be made); only the part dc can show is drawn and copied.
void PaintBuffered(HDC dc, int width, int height, const std::function<void(HDC)> &draw);

}  // namespace buttonfaces
