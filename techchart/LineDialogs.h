// The chart's small dialogs: the text of a text object (TTextLineDlg, "请输入文字"), the
// properties of a drawn object (TLinePropertyDlg, "自画线属性"), the big-order threshold
// of the tick list (TBigAmount, "大单提取") and the date of the intraday chart's history
// day (TDatePickerDlg, "选择日期"). Each is made for one use, shown modally by its opener
// and read back from its fields and controls.
//
// GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "controls/TXPButton.h"
#include "forms/Forms.h"
#include "techchart/DrawnObjects.h"

class TTextLineDlg : public TForm {
 public:
  // Its fields start at the defaults: height 15, style 0, "Tahoma", and black or white by
  // the chart background's luminance. The font dialog sets the font fields; OK fills text
  // and extent. The dialog keeps them itself: its opener copies them out after its loop.
  explicit TTextLineDlg(TComponent *AOwner);

  void Button1Click(TObject *Sender);
  void Button3Click(TObject *Sender);

  TEdit *Edit1 = nullptr;
  TButton *Button1 = nullptr;
  TButton *Button2 = nullptr;
  TButton *Button3 = nullptr;
  TFontDialog *FontDialog = nullptr;

  char text[256] = {};
  char face[32] = {};
  uint32_t colour = 0;
  uint32_t style = 0;
  int32_t height = 15;
  SIZE extent{0, 0};
};

// Runs the text dialog for a text object being placed: true after OK with a text, which
// is then copied into the object with its font, colour and extent (nothing of the object
// is written while the dialog runs).
bool RunTextLineDialog(TLine &line);
// Makes RunTextLineDialog the dialog of text objects (the chart views call it).
void InstallTextLineDialog();

class TLinePropertyDlg : public TForm {
 public:
  TLinePropertyDlg(TComponent *AOwner, const TLine &line);

  void XPButton1Click(TObject *Sender);
  void XPButton2Click(TObject *Sender);

  TLabel *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr;
  TDateTimePicker *DateTimePicker1 = nullptr, *DateTimePicker2 = nullptr;
  TEdit *Edit1 = nullptr;
  TPanel *Panel1 = nullptr;
  TLabel *Label5 = nullptr, *Label6 = nullptr, *Label7 = nullptr;
  TDateTimePicker *DateTimePicker3 = nullptr, *DateTimePicker4 = nullptr;
  TEdit *Edit2 = nullptr;
  TPanel *Panel2 = nullptr;
  TXPButton *XPButton1 = nullptr, *XPButton2 = nullptr, *XPButton3 = nullptr;
  TColorDialog *ColorDialog1 = nullptr;

  // Fields, in order.
  uint32_t toolId = 0;
  uint32_t pointCount = 1;
  LinePoint points[2] = {};
  uint32_t colour = 0;
};

// The messages of a refused field.
inline constexpr const char *kLinePriceRefused = "价格必须是数字，请重新输入。";
inline constexpr const char *kBigAmountRefused = "大单标准必须是整数，请重新输入。";

// A whole number as the big-order dialog takes it: false when the text is not one.
bool ParseWholeNumber(const std::string &text, long *value);

class TBigAmount : public TForm {
 public:
  explicit TBigAmount(TComponent *AOwner);

  // 确定: a text that is not a whole number is refused, the dialog staying open.
  void Button1Click(TObject *Sender);

  TLabel *Label1 = nullptr;
  TEdit *Edit1 = nullptr;
  TUpDown *UpDown1 = nullptr;
  TButton *Button1 = nullptr;
};

class TDatePickerDlg : public TForm {
 public:
  explicit TDatePickerDlg(TComponent *AOwner);

  TMonthCalendar *MonthCalendar1 = nullptr;
  TButton *Button1 = nullptr;
  TButton *Button2 = nullptr;
};
