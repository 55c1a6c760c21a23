// The About box "关于" (Trighrbox) of "关于(&A)": the banner (".\logo.bmp" when present), the
// exchanges whose quotes the program shows, the version of the build number as a link, the
// maker's notice and the web address as a link. Both links open the web address (a setting:
// [WEB] HomePage of ..\CFG\SETTING.INI) in the browser.
//
// GUI thread only.
#pragma once

#include <memory>
#include <string>

#include "forms/Forms.h"

class TXPButton;

constexpr DWORD kBuildNumber = 20020136;
// "%u.%u.%u" of build / 10,000,000, (build mod 10,000,000) / 10,000 and build mod 10,000.
std::string VersionText(DWORD build);

class Trighrbox : public TForm {
 public:
  explicit Trighrbox(TComponent *owner);
  ~Trighrbox() override;

  TPaintBox *Image1 = nullptr;   // the banner
  TLabel *Label6 = nullptr;      // the exchanges and the provider
  TLabel *Label7 = nullptr;      // "版本: "
  TLabel *Label8 = nullptr;      // the version (a link)
  TLabel *Label9 = nullptr;      // the maker's notice
  TLabel *Label10 = nullptr;     // the web address (a link)
  TXPButton *Button1 = nullptr;  // "确定"

  void FormCreate(TObject *Sender);
  void Label8Click(TObject *Sender);
  void Label10Click(TObject *Sender);
  // The web address the links open.
  static std::string WebAddress();

 private:
  void DrawBanner(TObject *Sender);
  std::unique_ptr<TBitmap> logo_;
};
