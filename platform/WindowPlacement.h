// A top-level window's placement: its state and the place it comes back to when restored,
// as Windows' GetWindowPlacement and SetWindowPlacement give and take them.
#pragma once

#include "platform/Window.h"

// WM_SHOWWINDOW's lParam: shown or hidden because the owner was restored or minimised.
#define SW_PARENTCLOSING 1
#define SW_PARENTOPENING 3

// flags WPF_RESTORETOMAXIMIZED: minimised from maximised, the window comes back maximised.
// showCmd: SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED or SW_SHOWNORMAL. rcNormalPosition: the
// window's normal place, also while it is minimised or maximised.
#define WPF_RESTORETOMAXIMIZED 0x0002
struct WINDOWPLACEMENT {
  UINT length;
  UINT flags;
  UINT showCmd;
  POINT ptMinPosition;
  POINT ptMaxPosition;
  RECT rcNormalPosition;
};
BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT *placement);
// Sets the normal place (moving the window there when it is normal) and then shows the
// window with showCmd.
BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT *placement);
