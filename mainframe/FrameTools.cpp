// The outside programs of the "工具" menu: the calculator, the colour and font tool and the
// update loader, each started from an argument vector (no shell) from the program folder.
#include <cstdint>
#include <cstdio>
#include <string>

#include "datacore/TUtilData.h"
#include "mainframe/FrameMenuBar.h"
#include "mainframe/FrameMessages.h"
#include "mainframe/TMFrame.h"
#include "mainframe/UserInfoBox.h"
#include "datacore/CClientRights.h"
#include "platform/MessageBox.h"
#include "platform/OutsideChannel.h"
#include "platform/Process.h"

void TFrameMenus::N21Click(TObject *) {
  if (!platform::StartProcess({".\\calcpad.exe"}, "")) {
    MessageBox(frame_.Handle(), "无法启动计算器。   ", "错误", MB_OK | MB_ICONERROR | MB_TOPMOST);
  }
}

void TFrameMenus::N67Click(TObject *) {
  // ".\uiconfig.exe HWND:%d MSG:%d THEME:%d": the tool posts the message to the window once
  // it has changed the theme's colours or fonts.
  char hwnd[32], message[32], theme[32];
  std::snprintf(hwnd, sizeof hwnd, "HWND:%d", static_cast<int>(platform::WindowHandleNumber(frame_.Handle())));
  std::snprintf(message, sizeof message, "MSG:%d", static_cast<int>(WM_FRAME_STYLECHANGED));
  std::snprintf(theme, sizeof theme, "THEME:%d", static_cast<int>(CurrentTheme));
  // Started on the outside channel, so that its message reaches the frame.
  DWORD process = 0;
  if (!platform::StartChannelProcess({".\\uiconfig.exe", hwnd, message, theme}, std::string(), &process)) {
    MessageBox(frame_.Handle(), "启动配置程序失败。  ", "错误", MB_OK | MB_ICONERROR | MB_TOPMOST);
  }
}

void TFrameMenus::N24Click(TObject *) {
  // The frame goes on running; the loader takes over once it has what it needs.
  if (!platform::StartProcess({".\\update.exe", "-runbynorv"}, "")) {
    MessageBox(frame_.Handle(), "无法启动更新程序，升级失败。  ", "提示", MB_OK | MB_ICONERROR | MB_TOPMOST);
  }
}

void TFrameMenus::MenuItem170Click(TObject *) {
  // The account date arrives as years since 1980; the box takes the calendar year's last
  // two digits, so that 2025 shows as 2025.
  int year = 0, month = 0, day = 0;
  ClientRights().AccountCalendarDate(&year, &month, &day);
  const bool loggedIn = frame_.ConnectionState() != 0;
  TAboutBox *box = NewForm<TAboutBox>(&frame_);
  box->FillUserInfo(loggedIn, frame_.quoteUser, ExpiryDateNumber(year, month, day));
  frame_.SetModalDialogOpen(true);
  box->ShowModal();
  frame_.SetModalDialogOpen(false);
  delete box;
}
