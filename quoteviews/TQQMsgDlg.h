// TQQMsgDlg: the instant-message pop-up, a borderless 391 x 282 window at the bottom right
// of the main window that shows ".\rtmsg.txt" on a picture of its own: a drag strip that
// moves the window, a close zone, a link zone (covered when the file has no "URL:" line)
// and, for the slow-network message (mode 3), a check box that silences that message for
// the rest of the day ([PARAMETER] "Networkblocked" of the user's SETTING.INI, written on
// closing).
//
// Controls, by name: Image1 (the picture, the whole window), RichEdit1 (read-only).
//
// GUI thread only.
#pragma once

#include <string>

#include "controls/TXPRichEdit.h"
#include "forms/Forms.h"

class TQQMsgDlg : public TForm {
 public:
  static constexpr int kWidth = 391;
  static constexpr int kHeight = 282;
  static constexpr int kSlowNetworkMode = 3;

  explicit TQQMsgDlg(TComponent *owner);

  TImage *Image1 = nullptr;
  TXPRichEdit *RichEdit1 = nullptr;

  // Stores the mode; every mode but 3 covers the check box of the picture.
  void SetMode(int mode);
  int Mode() const { return mode_; }
  bool SkipToday() const { return skipToday_; }
  const std::string &Link() const { return link_; }

  void Image1Click(TObject *Sender);
  void FormClose(TObject *Sender, TCloseAction &Action);
  void WndProc(TMessage &m) override;

  // Today as year * 10000 + month * 100 + day (local time).
  static int Today();

 private:
  void DrawPicture();
  void Cover(const RECT &r);
  void DrawCheck(bool on);

  int mode_ = 0;
  bool skipToday_ = false;
  int storedDate_ = 0;
  std::string link_;
};
