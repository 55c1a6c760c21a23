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

void QuoteMessageWindows::OpenSystemWindow(char mode, const char *caption) {
  delete SysMsgDlg;
  SysMsgDlg = NewForm<TSysMsgDlg>(Application, mode);
  SysMsgDlg->SetCaption(caption);
  SysMsgDlg->Show();
}

void QuoteMessageWindows::ShowSystemMessages() { OpenSystemWindow('a', "系统消息"); }

void QuoteMessageWindows::ShowDisclaimer() {
  OpenSystemWindow('c', "免责公告");
  SysMsgDlg->BringToFront();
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
