// Small helpers shared by the painters of formula output: the text line of a pane and
// rectangles given by two corners in any order.
#pragma once

#include "platform/Gdi.h"
#include "platform/WinTypes.h"

// Height of a pane's title line.
constexpr int kNrPaneTitleHeight = 17;

// The y of a text line in a pane: below the title line plus offset when fromTop, else
// offset above the pane's bottom.
int PaneTextY(bool fromTop, const RECT &pane, int offset);

// Fill or frame a rectangle given by two corners in any order: left and right are swapped
// when reversed; when the bottom is above the top, the rectangle used runs from bottom + 1
// to top + 1 (the rows the same two corners cover when drawn downward).
int FillRectNormalized(HDC dc, const RECT &rect, HBRUSH brush);
int FrameRectNormalized(HDC dc, const RECT &rect, HBRUSH brush);
