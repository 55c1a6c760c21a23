/*
 * Opens the frame's message windows by deleting the previous form of that kind and building a new
 * one, so each opening starts from a fresh form. The frame gets its QuoteMessageWindows through
 * the factory stored in its services.
 */
#include "quoteviews/MessageWindowsPart.h"

#include <memory>

#include "quoteviews/TQQMsgDlg.h"
#include "quoteviews/TSysMsgDlg.h"

QuoteMessageWindows::~QuoteMessageWindows() {
  // Deleting null does nothing, so this also covers a window that was not opened.
  delete SysMsgDlg;
  SysMsgDlg = nullptr;
  delete QQMsgDlg;
  QQMsgDlg = nullptr;
}

TSysMsgDlg *OpenSystemMessageWindow(char mode, const char *caption) {
  delete SysMsgDlg;
  SysMsgDlg = NewForm<TSysMsgDlg>(Application, mode);
  SysMsgDlg->SetCaption(caption);
  SysMsgDlg->Show();
  SysMsgDlg->BringToFront();
  return SysMsgDlg;
}

void QuoteMessageWindows::ShowSystemMessages() { OpenSystemMessageWindow('a', "系统消息"); }

void QuoteMessageWindows::ShowDisclaimer() { OpenSystemMessageWindow('c', "免责公告"); }

void QuoteMessageWindows::ShowInstantMessages(LPARAM value) {
  delete QQMsgDlg;
  QQMsgDlg = NewForm<TQQMsgDlg>(Application);
  // The mode is set before Show, so the window first appears already in it.
  QQMsgDlg->SetMode(static_cast<int>(value));
  QQMsgDlg->Show();
  QQMsgDlg->BringToFront();
}

void AddMessageWindowServices(FrameServices &services) {
  services.messageWindows = [](IMainFrame &) -> std::unique_ptr<IMessageWindows> {
    return std::make_unique<QuoteMessageWindows>();
  };
}
