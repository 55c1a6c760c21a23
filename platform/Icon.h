// Icons and picture cursors made from bitmaps, as CreateIconIndirect makes them, and the
// window's icon (WM_SETICON). A screen that shows pictures reads an icon's picture with
// platform::IconPicture (the X11 screen puts the window's icon into _NET_WM_ICON).
#pragma once

#include "platform/Surface.h"
#include "platform/WinTypes.h"

struct ICONINFO {
  BOOL fIcon;        // TRUE: an icon, FALSE: a cursor with the hot spot below
  DWORD xHotspot;
  DWORD yHotspot;
  HBITMAP hbmMask;   // where it is white (non-zero), the picture is transparent; may be null
  HBITMAP hbmColor;  // the picture (32 bits per pixel)
};

// WM_SETICON and WM_GETICON's wParam.
#define ICON_SMALL 0
#define ICON_BIG 1

// A new icon (or cursor) holding a copy of the bitmaps' pixels; null for a missing or
// unreadable colour bitmap, or a mask of another size.
HICON CreateIconIndirect(ICONINFO *info);
BOOL DestroyIcon(HICON icon);

namespace platform {

// The icon's picture as 0xAARRGGBB pixels (alpha 0 where the mask is set, else 0xFF) and
// its hot spot; false for a handle CreateIconIndirect did not make (or destroyed).
bool IconPicture(HICON icon, Surface *argb, POINT *hotSpot);

}  // namespace platform
