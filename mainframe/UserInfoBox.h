// The user information box "用户信息" (TAboutBox) of "用户信息(&U)": the installation's name
// (..\CFG\USERSETTING.INI [UserInfo] name, company, telephone) over a white band, and the
// quote login: the server, the user name and the account's expiry date, greyed with "未登录"
// when no login is active.
//
// GUI thread only.
#pragma once

#include <string>

#include "forms/Forms.h"

class TXPButton;

// The expiry date as the box shows it, from a number yymmdd (yy the calendar year's last
// two digits): "20%02d年%02d月%02d日".
std::string FormatExpiryDate(DWORD yymmdd);
// yymmdd of a calendar date.
DWORD ExpiryDateNumber(int year, int month, int day);

class TAboutBox : public TForm {
 public:
  static constexpr int kBandBottom = 54;
  static constexpr int kBandLine = 52;
  static constexpr COLORREF kBandLineColour = 10070188;

  explicit TAboutBox(TComponent *owner);

  // loggedIn: a quote login is active; user at most 32 bytes; date yymmdd.
  void FillUserInfo(bool loggedIn, const char *user, DWORD date);

  std::string title;  // [UserInfo] name
  TLabel *Label1 = nullptr;  // company
  TLabel *Label2 = nullptr;  // telephone
  TLabel *Label3 = nullptr;  // "登录至:"
  TLabel *Label4 = nullptr;  // "用户名:"
  TLabel *Label5 = nullptr;  // "到期日:"
  TLabel *ServerLabel = nullptr;
  TLabel *UserLabel = nullptr;
  TLabel *DateLabel = nullptr;
  TXPButton *Button1 = nullptr;  // "确定"

  // The band, its line and the title.
  void FormPaint(TObject *Sender);
};
