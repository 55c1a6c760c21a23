#include "quoteviews/MessageWindowsPart.h"

#include <memory>

#include "quoteviews/TQQMsgDlg.h"
#include "quoteviews/TSysMsgDlg.h"

QuoteMessageWindows::~QuoteMessageWindows() {
  delete SysMsgDlg;
  SysMsgDlg = nullptr;
  delete QQMsgDlg;
  QQMsgDlg = nullptr;
}

void QuoteMessageWindows::ShowSystemMessages() {
  delete SysMsgDlg;
  SysMsgDlg = NewForm<TSysMsgDlg>(Application, 'a');
  SysMsgDlg->SetCaption("系统消息");
  SysMsgDlg->Show();
}

void QuoteMessageWindows::ShowInstantMessages(LPARAM value) {
  delete QQMsgDlg;
  QQMsgDlg = NewForm<TQQMsgDlg>(Application);
  QQMsgDlg->SetMode(static_cast<int>(value));
  QQMsgDlg->Show();
  QQMsgDlg->BringToFront();
}

void AddMessageWindowServices(FrameServices &services) {
  services.messageWindows = [](IMainFrame &) -> std::unique_ptr<IMessageWindows> {
    return std::make_unique<QuoteMessageWindows>();
  };
}
