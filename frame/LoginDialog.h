// The quote-server login dialog (TClientRight) as the main frame shows it: made by the
// login-dialog factory of FrameServices with the frame and the mode (0 start-up, 1
// reconnect), prepared, shown modally, deleted. While it is up the dialog calls the frame's
// TMFrame::ConnectInfoClient and, on its start-up thread, TMFrame::StartRealData.
//
// Results of ShowModal: 2 the user gave up (cancel), 3 offline browsing, anything else
// logged in.
#pragma once

#include <memory>

constexpr int kLoginCancelled = 2;
constexpr int kLoginOffline = 3;

class ILoginDialog {
 public:
  virtual ~ILoginDialog() = default;
  // Mode 1: "脱机浏览" disabled and the cancel button captioned "取      消".
  virtual void SetOfflineEnabled(bool enabled) = 0;
  virtual void SetCancelCaption(const char *caption) = 0;
  virtual int ShowModal() = 0;
};
