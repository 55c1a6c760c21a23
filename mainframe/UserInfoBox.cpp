/*
 * Shows who the installation belongs to and the state of the quote login. The constructor reads
 * the user settings once and leaves the login values blank; FillUserInfo then fills or greys them
 * from its arguments and the server setting. The title is no label: it is kept in a string that
 * FormPaint draws over the band.
 */
#include "mainframe/UserInfoBox.h"

#include <cstdio>
#include <cstring>

#include "chartdraw/ChartUtil.h"
#include "controls/TXPButton.h"
#include "datacore/ProxyConnect.h"
#include "frame/DialogParts.h"
#include "platform/Profile.h"

using dialogparts::Label;
using dialogparts::Place;

namespace {
constexpr const char *kUserSettings = "..\\CFG\\USERSETTING.INI";
constexpr int kTitleLeft = 16;
constexpr int kTitleTop = 8;
}  // namespace

// 240507 splits into 24, 05 and 07 and gives "2024年05月07日". The century is fixed, and digits above
// yymmdd are dropped.
std::string FormatExpiryDate(DWORD yymmdd) {
  char text[64];
  std::snprintf(text, sizeof text, "20%02d年%02d月%02d日", static_cast<int>(yymmdd / 10000 % 100),
                static_cast<int>(yymmdd / 100 % 100), static_cast<int>(yymmdd % 100));
  return text;
}

// 2024, 5, 7 gives 24 * 10000 + 500 + 7 = 240507. The century is lost, so FormatExpiryDate
// restores only years 2000 to 2099.
DWORD ExpiryDateNumber(int year, int month, int day) {
  return static_cast<DWORD>((year % 100) * 10000 + month * 100 + day);
}

TAboutBox::TAboutBox(TComponent *owner) : TForm(owner) {
  SetName("AboutBox");
  SetCaption("用户信息");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(300);
  SetClientHeight(196);
  SetColor(clBtnFace);
  char text[128] = {};
  GetPrivateProfileString("UserInfo", "name", "澜川50-启衡版", text, sizeof text, kUserSettings);
  // Copied at once, because the next reads reuse the buffer.
  title = text;
  GetPrivateProfileString("UserInfo", "company", "", text, sizeof text, kUserSettings);
  Label1 = Label(this, this, "Label1", text, kTitleLeft, 64);
  GetPrivateProfileString("UserInfo", "telephone", "", text, sizeof text, kUserSettings);
  Label2 = Label(this, this, "Label2", text, kTitleLeft, 82);
  Label3 = Label(this, this, "Label3", "登录至:", kTitleLeft, 106);
  Label4 = Label(this, this, "Label4", "用户名:", kTitleLeft, 124);
  Label5 = Label(this, this, "Label5", "到期日:", kTitleLeft, 142);
  ServerLabel = Label(this, this, "ServerLabel", "", 80, 106);
  UserLabel = Label(this, this, "UserLabel", "", 80, 124);
  DateLabel = Label(this, this, "DateLabel", "", 80, 142);
  Button1 = Place<TXPButton>(this, this, "Button1", 212, 164, 75, 25);
  Button1->SetCaption("确定");
  Button1->SetDefault(true);
  Button1->SetCancel(true);
  Button1->SetModalResult(mrOk);
  OnPaint = Method(this, &TAboutBox::FormPaint);
}

void TAboutBox::FillUserInfo(bool loggedIn, const char *user, DWORD date) {
  // Set in both directions, so a later call can enable rows that an earlier one greyed.
  for (TLabel *l : {Label3, Label4, Label5, ServerLabel, UserLabel, DateLabel}) l->SetEnabled(loggedIn);
  if (!loggedIn) {
    ServerLabel->SetCaption("未登录");
    UserLabel->SetCaption("－");
    DateLabel->SetCaption("－");
    return;
  }
  char server[64] = {};
  GetPrivateProfileString("Server", "dsAddr", "", server, sizeof server, kProgramServerIni);
  ServerLabel->SetCaption(server);
  char name[33] = {};
  // The zero-filled 33rd byte keeps the name terminated when 32 bytes are copied; a null user
  // leaves it empty.
  if (user) std::strncpy(name, user, 32);
  UserLabel->SetCaption(name);
  DateLabel->SetCaption(FormatExpiryDate(date));
}

void TAboutBox::FormPaint(TObject *) {
  TCanvas *canvas = Canvas();
  HDC dc = canvas->Handle();
  // FillRect leaves out the bottom edge, so rows 0 to 53 turn white and the line at 52 has one
  // white row below it.
  RECT band{0, 0, ClientWidth(), kBandBottom};
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  FillRect(dc, &band, white);
  DeleteObject(white);
  HPEN pen = CreatePen(PS_SOLID, 1, kBandLineColour);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  MoveToEx(dc, 0, kBandLine, nullptr);
  LineTo(dc, ClientWidth(), kBandLine);
  // The pen must leave the device context before it is deleted; the same goes for the font below.
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  if (title.empty()) return;
  HFONT font = CreateFont(-17, 0, 0, 0, FW_BOLD, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "楷体_GB2312");
  HGDIOBJ oldFont = SelectObject(dc, font);
  // Keeps the text background from painting over the white band.
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 255));
  TextOutAA(dc, kTitleLeft, kTitleTop + 8, title.c_str(), static_cast<int>(title.size()));
  SelectObject(dc, oldFont);
  DeleteObject(font);
}
