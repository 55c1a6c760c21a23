// The window messages with which the request link's replies reach the main frame and the
// views that asked for them.
//
//   WM_FRAME_SERVERREPLY (2624) to the frame: the reply type in the high word of wParam, a
//     sub-code (progress, file kind, section) in the low word; lParam per type (see
//     TReplyDispatch.h). Posted, except for the name table (6) and one trend day (31),
//     which are sent.
//   WM_FRAME_SERVERNOTICE (2533) to the frame, posted, (0, 0): show the request link's
//     message text (a server notice, or the password change's confirmation).
//   WM_REPORT_DATAFILE (2529) to the quote board or ranking board that asked for sorted
//     data, posted: wParam the number of the file "%s%d.tmp" in the temporary folder
//     (TempFolder()), lParam the request number the board gave.
#pragma once

// WM_FRAME_SERVERREPLY (2624) is defined once, beside the real-time link, which posts it
// for pushed advice as well.
#include "datacore/TRealDataClnt.h"
#include "platform/WinTypes.h"

constexpr UINT WM_FRAME_SERVERNOTICE = 2533;
constexpr UINT WM_REPORT_DATAFILE = 2529;

// wParam of WM_FRAME_SERVERREPLY.
constexpr WPARAM ServerReplyParam(int type, int low) {
  return (static_cast<WPARAM>(type & 0xFFFF) << 16) | static_cast<WPARAM>(low & 0xFFFF);
}

// Posts / sends to the main frame (ClientRights().FrameWindow()); nothing without one.
void PostToFrame(UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendToFrame(UINT message, WPARAM wParam, LPARAM lParam);
