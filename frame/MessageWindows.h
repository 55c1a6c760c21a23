// The system-message and instant-message windows the main frame opens for the server's
// replies 203 and 204. The message windows implement it; FrameServices makes it.
//
// GUI thread only.
#pragma once

#include "platform/WinTypes.h"

class IMessageWindows {
 public:
  virtual ~IMessageWindows() = default;
  // Reply 203: the system-message command (TMFrame::N52Click).
  virtual void ShowSystemMessages() = 0;
  // Reply 204: the pop-up message window is deleted when it exists, created anew with the
  // frame as owner (TQQMsgDlg), given the value (SetMode), shown and brought to the front.
  virtual void ShowInstantMessages(LPARAM value) = 0;
  // "免责条款(&N)": the message window in its disclaimer mode ('c', "免责公告"), made anew
  // with the frame as owner, shown and brought to the front.
  virtual void ShowDisclaimer() {}
};
