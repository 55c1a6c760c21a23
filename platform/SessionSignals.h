// The end of a session from outside: a desktop's log-out (SIGTERM), Ctrl+C in a terminal
// (SIGINT) or the terminal that started the program closing (SIGHUP). While a window is
// named, each of these signals posts it WM_ENDSESSION (wParam TRUE, lParam
// ENDSESSION_LOGOFF), as Windows tells a program's windows that the session ends, so that
// the program closes in its own loop and writes what it keeps. The signal handler only
// writes a byte into a pipe; a thread of the layer reads it and posts the message. Naming no
// window (nullptr) gives the three signals back the actions they had.
#pragma once

#include "platform/WinTypes.h"

#ifndef ENDSESSION_LOGOFF
#define ENDSESSION_LOGOFF 0x80000000u
#endif

namespace platform {

// False when the pipe, the thread or the handlers could not be set up.
bool EndSessionOnSignals(HWND window);

}  // namespace platform
