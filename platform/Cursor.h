// Program cursors: pictures with a hot spot registered under a resource name, so that
// LoadCursor(instance, "IDC_HAND2") finds them as it finds a cursor resource on Windows,
// and a screen that shows pictures can draw the pointer it is told about (OnCursor).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Surface.h"
#include "platform/WinTypes.h"

namespace platform {

struct CursorPicture {
  Surface picture;
  std::vector<uint8_t> opaque;  // one byte per pixel, 0 where the pointer is transparent
  POINT hotSpot{0, 0};
};

// Registers (or replaces) the cursor of a name (letter case ignored) and returns its
// handle, the same for the same name for the whole run; null for an empty name or picture.
// opaque may be empty (every pixel opaque) or hold one byte per pixel.
HCURSOR RegisterNamedCursor(const char *name, const Surface &picture, const std::vector<uint8_t> &opaque,
                            POINT hotSpot);
// The cursor registered under a name, or null.
HCURSOR FindNamedCursor(const char *name);
// The picture of a registered cursor; false for a system cursor or an unknown handle.
bool GetCursorPicture(HCURSOR cursor, CursorPicture *out);

}  // namespace platform
