// The caret: one per program, owned by a window, as on Windows. CreateCaret makes it
// hidden; ShowCaret and HideCaret count. It is not drawn into the window's back bitmap:
// ComposeWindow (and so SaveWindowPng and a screen that shows pictures) inverts its
// rectangle over the composed window while it is shown and in the visible half of its
// blink, which follows the platform clock (GetCaretBlinkTime milliseconds on, as many off;
// moving or showing it starts an "on" half). A screen backend reads where it is with
// platform::GetCaretState.
#pragma once

#include "platform/WinTypes.h"

// bitmap: null for a solid caret, (HBITMAP)1 for a grey one; width or height 0 take the
// system's (1 pixel wide, the height given).
BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height);
BOOL DestroyCaret();
BOOL SetCaretPos(int x, int y);
BOOL GetCaretPos(POINT *point);
// hwnd null means the caret's owner; the caret must belong to hwnd otherwise.
BOOL ShowCaret(HWND hwnd);
BOOL HideCaret(HWND hwnd);
UINT GetCaretBlinkTime();
BOOL SetCaretBlinkTime(UINT milliseconds);

namespace platform {

struct CaretState {
  HWND hwnd = nullptr;  // null: there is no caret
  RECT rect{};          // in the owner's client coordinates
  RECT screenRect{};    // on the screen
  bool shown = false;   // created and not hidden
  bool blinkOn = false; // shown and in the visible half of its blink now
  bool grey = false;
};

// False when no caret exists.
bool GetCaretState(CaretState *state);

}  // namespace platform
