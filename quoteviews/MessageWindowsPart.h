// The message windows as the main frame opens them (IMessageWindows): the system messages
// (TSysMsgDlg 'a', "系统消息") for reply 203, the disclaimer (TSysMsgDlg 'c', "免责公告") of
// "免责条款(&N)" and the instant-message pop-up (TQQMsgDlg) for reply 204. Each is one program-wide window; opening it again deletes the previous one.
// The program adds the factory to the frame's services before the frame is made
// (AddMessageWindowServices).
//
// GUI thread only.
#pragma once

#include "frame/FrameServices.h"
#include "frame/MessageWindows.h"

class TSysMsgDlg;
class TQQMsgDlg;

// The program-wide windows (null before the first opening and after the window or the part
// is deleted).
inline TSysMsgDlg *SysMsgDlg = nullptr;
inline TQQMsgDlg *QQMsgDlg = nullptr;

// The program's one system-message window, whoever opens it (the frame's 系统消息 and
// 免责条款, a reply with system messages, the trading panel's trading notice): the previous
// window is deleted, a new one is made in `mode` with `caption`, shown and brought to the
// front.
TSysMsgDlg *OpenSystemMessageWindow(char mode, const char *caption);

class QuoteMessageWindows : public IMessageWindows {
 public:
  QuoteMessageWindows() = default;
  ~QuoteMessageWindows() override;
  QuoteMessageWindows(const QuoteMessageWindows &) = delete;
  QuoteMessageWindows &operator=(const QuoteMessageWindows &) = delete;

  void ShowSystemMessages() override;
  void ShowInstantMessages(LPARAM value) override;
  void ShowDisclaimer() override;
};

void AddMessageWindowServices(FrameServices &services);
