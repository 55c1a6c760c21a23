// A window's window-manager state as another client reads and asks it (the files that
// include Xlib stay apart from the program's headers).
#pragma once

#include <string>
#include <vector>

// The atoms of an X window's _NET_WM_STATE, by name ("_NET_WM_STATE_SKIP_TASKBAR" ...).
std::vector<std::string> NetWmStates(const std::string &display, unsigned long xid);
bool HasNetWmState(const std::string &display, unsigned long xid, const char *state);
// Asks the window manager to add or remove _NET_WM_STATE_MAXIMIZED_VERT and _HORZ of a
// window, as its keys, its title bar or a pager do (a _NET_WM_STATE client message).
void AskWindowManagerMaximised(const std::string &display, unsigned long xid, bool maximised);
// Asks the window manager to move and size a window, as a pager or the user's tools do (a
// _NET_MOVERESIZE_WINDOW client message).
void AskWindowManagerPlace(const std::string &display, unsigned long xid, int x, int y, int width, int height);
