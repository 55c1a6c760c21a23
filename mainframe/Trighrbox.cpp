/*
 * Builds a dialog with a banner, version and web address, and opens that address on request. The
 * constructor places the controls and hooks up the handlers; FormCreate tries to load a bitmap
 * into logo_, which DrawBanner hands to the shared banner drawing. Both links end in Label10Click,
 * which reads the address setting again and passes it to the frame's openUrl service.
 */
#include "mainframe/Trighrbox.h"

#include <cstdio>

#include "controls/TXPButton.h"
#include "datacore/TUtilData.h"
#include "frame/DialogParts.h"
#include "frame/FrameServices.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"

using dialogparts::Label;
using dialogparts::Place;

namespace {
constexpr const char *kDefaultWebAddress = "https://norvon.example.com/";
constexpr int kBannerHeight = 60;
}  // namespace

// Splits the number by decimal digits, without zero padding: 20020136 gives 2, then 20136 / 10000
// = 2, then 136, so "2.2.136".
std::string VersionText(DWORD build) {
  char text[48];
  std::snprintf(text, sizeof text, "%u.%u.%u", static_cast<unsigned>(build / 10000000),
                static_cast<unsigned>(build % 10000000 / 10000), static_cast<unsigned>(build % 10000));
  return text;
}

// A missing key gives kDefaultWebAddress; the buffer keeps at most 259 bytes of a longer value.
std::string Trighrbox::WebAddress() {
  char address[260] = {};
  GetPrivateProfileString("WEB", "HomePage", kDefaultWebAddress, address, sizeof address, kSharedSettingFile);
  return address;
}

Trighrbox::Trighrbox(TComponent *owner) : TForm(owner) {
  SetName("righrbox");
  SetCaption("关于");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  Font()->SetName("宋体");
  Font()->SetHeight(-12);
  SetClientWidth(380);
  SetClientHeight(200);

  Image1 = Place<TPaintBox>(this, this, "Image1", 0, 0, 380, kBannerHeight);
  Image1->OnPaint = Method(this, &Trighrbox::DrawBanner);
  Label6 = Label(this, this, "Label6", "实时显示上海期货交易所、大连商品交易所、郑州商品交易所行情，", 16, 72);
  Label(this, this, "Label5", "行情数据由期货交易所授权的行情服务商提供。", 16, 90);
  Label7 = Label(this, this, "Label7", "版本: ", 16, 116);
  Label8 = Label(this, this, "Label8", VersionText(kBuildNumber).c_str(), 52, 116);
  Label9 = Label(this, this, "Label9", "norvon 开发组 版权所有", 16, 140);
  Label10 = Label(this, this, "Label10", WebAddress().c_str(), 16, 158);
  for (TLabel *link : {Label8, Label10}) {
    link->Font()->SetColor(clBlue);
    link->Font()->SetStyle(fsUnderline);
    link->SetCursor(crHandPoint);
  }
  Label8->OnClick = Method(this, &Trighrbox::Label8Click);
  Label10->OnClick = Method(this, &Trighrbox::Label10Click);
  Button1 = Place<TXPButton>(this, this, "Button1", 292, 166, 75, 25);
  Button1->SetCaption("确定");
  // Enter and Esc both press this button, whose modal result ends a modal showing.
  Button1->SetDefault(true);
  Button1->SetCancel(true);
  Button1->SetModalResult(mrOk);
  OnCreate = Method(this, &Trighrbox::FormCreate);
}

Trighrbox::~Trighrbox() = default;

// logo_ is set only after a successful load, so without a usable bitmap it stays null and
// DrawBanner passes null on.
void Trighrbox::FormCreate(TObject *) {
  if (GetFileAttributes(".\\logo.bmp") == INVALID_FILE_ATTRIBUTES) return;
  auto logo = std::make_unique<TBitmap>();
  if (logo->LoadFromFile(".\\logo.bmp")) logo_ = std::move(logo);
}

void Trighrbox::DrawBanner(TObject *) {
  dialogparts::DrawBanner(Image1->Canvas(), RECT{0, 0, Image1->Width(), Image1->Height()}, logo_.get(), nullptr);
}

void Trighrbox::Label8Click(TObject *) { Label10Click(nullptr); }

void Trighrbox::Label10Click(TObject *) {
  // Only an http or https address, handed to the browser as one argument.
  const std::string address = WebAddress();
  const FrameServices &services = GetFrameServices();
  // The order matters: openUrl is called only for an accepted address and when the service is
  // installed. A refused address, an absent service and a false result all lead to the message.
  if (IsWebAddress(address.c_str()) && services.openUrl && services.openUrl(address)) return;
  MessageBox(Handle(), "无法启动浏览器。  ", "错误", MB_OK | MB_ICONERROR);
}
