// The outside programs of the "工具" menu: the calculator, the colour and font tool and the
// update loader, each started from an argument vector (no shell) from the program folder.
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>

#include "datacore/TUtilData.h"
#include "formulaui/TInputTextDlg.h"
#include "frame/FrameMessages.h"
#include "mainframe/FrameMenuBar.h"
#include "mainframe/TMFrame.h"
#include "mainframe/UserInfoBox.h"
#include "datacore/CClientRights.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/Profile.h"
#include "techchart/TQuoteOptionDlg.h"

void TFrameMenus::N21Click(TObject *) {
  if (!platform::StartProcess({".\\calcpad.exe"}, "")) {
    MessageBox(frame_.Handle(), "无法启动计算器。   ", "错误", MB_OK | MB_ICONERROR | MB_TOPMOST);
  }
}

void TFrameMenus::N67Click(TObject *) {
  if (!StartStyleTool(frame_.Handle()))
    MessageBox(frame_.Handle(), "启动配置程序失败。  ", "错误", MB_OK | MB_ICONERROR | MB_TOPMOST);
}

void TFrameMenus::O2Click(TObject *) { ShowDefaultViewOptions(&frame_); }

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

// ---- Window options ----

void TFrameMenus::MenuItem95Click(TObject *) {
  const bool on = !Checked(FrameMenuFlag::FullScreen);
  SetChecked(FrameMenuFlag::FullScreen, on);
  HWND tray = FindWindow("Shell_trayWnd", nullptr);
  HWND w = frame_.Handle();
  if (on) {
    fullScreen_.state = static_cast<int>(frame_.WindowState());
    frame_.SetWindowState(wsNormal);
    fullScreen_.bounds[0] = frame_.Left();
    fullScreen_.bounds[1] = frame_.Top();
    fullScreen_.bounds[2] = frame_.Width();
    fullScreen_.bounds[3] = frame_.Height();
    if (tray) ShowWindow(tray, SW_HIDE);
    fullScreen_.style = GetWindowLongPtr(w, GWL_STYLE);
    if (fullScreen_.style & WS_THICKFRAME) {
      SetWindowLongPtr(w, GWL_STYLE, fullScreen_.style & ~static_cast<LONG_PTR>(WS_THICKFRAME));
      SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    }
    frame_.SetBounds(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    SetForegroundWindow(w);
    return;
  }
  // The task bar first: on a desktop that ends the window manager's full screen, which
  // would otherwise refuse the maximising below and put the frame back at its small
  // normal place afterwards.
  if (tray) ShowWindow(tray, SW_SHOW);
  frame_.SetBounds(fullScreen_.bounds[0], fullScreen_.bounds[1], fullScreen_.bounds[2], fullScreen_.bounds[3]);
  SetWindowLongPtr(w, GWL_STYLE, fullScreen_.style);
  SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  frame_.SetWindowState(static_cast<TWindowState>(fullScreen_.state));
  SetForegroundWindow(w);
  PostMessage(w, WM_ACTIVATE, 1, 0);
}

void TFrameMenus::N55Click(TObject *) {
  auto *dialog = new TInputTextDlg(&frame_);
  dialog->Setup("循环报价时间设定", "请输入秒数:", nullptr, 0, 10);
  // The two buttons side by side in the middle.
  const int half = dialog->ClientWidth() / 2;
  dialog->Button1->SetLeft(half - dialog->Button1->Width() - 2);
  dialog->Button2->SetLeft(half + 2);
  dialog->Button1->SetCaption("开始循环");
  dialog->Button2->SetCaption("停止循环");
  dialog->Button2->SetCancel(false);
  dialog->Edit1->SetText(std::to_string(TMFrame::timerState.pageTime));
  frame_.SetModalDialogOpen(true);
  bool cycling = false;
  if (dialog->ShowModal() == mrOk) {
    const std::string text = dialog->Edit1->GetText();
    if (!text.empty()) {
      // Text that is not a number gives 0 and stops cycling.
      char *end = nullptr;
      const long seconds = std::strtol(text.c_str(), &end, 10);
      TMFrame::timerState.pageTime = seconds > 0 && seconds <= 0x7FFFFFFF ? static_cast<DWORD>(seconds) : 0;
    }
    char value[16];
    std::snprintf(value, sizeof value, "%d", static_cast<int>(TMFrame::timerState.pageTime));
    WritePrivateProfileString("Parameter", "PageTime", value, kSharedSettingFile);
    cycling = TMFrame::timerState.pageTime != 0;
  }
  frame_.quoteCycling = cycling ? 1 : 0;
  if (cycleItem_) cycleItem_->SetChecked(cycling);
  delete dialog;
  frame_.SetModalDialogOpen(false);
}

// ---- Alerts and messages ----

bool TFrameMenus::AskAlarmSwitch() {
  if (Checked(FrameMenuFlag::AlarmSwitch)) return true;
  if (MessageBox(frame_.Handle(), "预警功能已禁用。要启用吗?  ", "确认", MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) == IDYES)
    SetChecked(FrameMenuFlag::AlarmSwitch, true);
  return Checked(FrameMenuFlag::AlarmSwitch);
}

void TFrameMenus::S1Click(TObject *) {
  AskAlarmSwitch();
  if (IAlertWindows *alerts = frame_.AlertWindows()) alerts->ShowAlertSettings();
}

void TFrameMenus::L1Click(TObject *) {
  AskAlarmSwitch();
  if (IAlertWindows *alerts = frame_.AlertWindows()) alerts->ShowFiredAlerts();
}

void TFrameMenus::N52Click(TObject *) {
  if (IMessageWindows *messages = frame_.MessageWindows()) messages->ShowSystemMessages();
}

void TFrameMenus::N63Click(TObject *) {
  if (IMessageWindows *messages = frame_.MessageWindows()) messages->ShowDisclaimer();
}

void TFrameMenus::N64Click(TObject *) { PostMessage(frame_.Handle(), WM_FRAME_SHOWMESSENGER, 0, 0); }
