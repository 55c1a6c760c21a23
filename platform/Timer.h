// Window timers. A timer belongs to a window (or, with a null window, to the calling
// thread) and an id; SetTimer with an id that the window already uses replaces that timer.
// Timers run on the platform clock (Clock.h): under the test clock they fall due only when
// the test advances it.
//
// As on Windows, WM_TIMER is not queued: the message loop makes one when a timer is due
// and nothing else is waiting (no sent or posted message, no paint). A timer that fell due
// several times before the loop got to it gives one WM_TIMER; its next due time counts
// from the moment that message was made.
#pragma once

#include "platform/WinTypes.h"

using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

#define USER_TIMER_MINIMUM 0x0000000Au
#define USER_TIMER_MAXIMUM 0x7FFFFFFFu

// The timer id (for a null window a new id chosen by the layer), 0 on failure. A
// callback, when given, is called by DispatchMessage instead of the window procedure.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC callback);
BOOL KillTimer(HWND hwnd, UINT_PTR id);
