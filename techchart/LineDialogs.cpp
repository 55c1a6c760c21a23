/*
 * Builds four small modal forms of the chart in code: text entry, line properties, a large-order
 * threshold and a date choice. The forms work on their own copies: OK handlers check the input and
 * store it in fields of the form, and a refused field resets the modal result so that the form
 * stays open. RunTextLineDialog alone writes into a TLine, and only after OK with a text; it
 * reaches the text tool through InstallTextLineDialog, which has to run first. The property form
 * takes its line as const and leaves the edited points and colour in its own fields.
 */
#include "techchart/LineDialogs.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "datacore/TUtilData.h"
#include "elib/PackTime.h"
#include "forms/DateUtils.h"
#include "frame/MainFrame.h"
#include "formulaui/FormulaUiControls.h"
#include "platform/Gdi.h"
#include "platform/MessageBox.h"

namespace {

template <class T>
T *Make(TWinControl *parent, const char *name, int left, int top, int width, int height) {
  return formulaui::MakeControl<T>(parent, parent, name, left, top, width, height);
}

// A negative height asks GDI for the character height; a positive one would mean the cell height,
// leading included, and give smaller letters.
void SetFontOf(TForm *form, const char *face, int height) {
  form->Font()->SetName(face);
  form->Font()->SetHeight(-height);
}

// A TDateTime holds days in its whole part and the time of day in its fraction, so the two halves
// can simply be added; noon adds 0.5.
TDateTime DateTimeOf(PACKTIME t, bool withTime) {
  TDateTime d = 0;
  TryEncodeDate(static_cast<int>(PackTimeYear(t)), static_cast<int>(PackTimeMonth(t)), static_cast<int>(PackTimeDay(t)), d);
  TDateTime time = 0;
  if (withTime) TryEncodeTime(static_cast<int>(PackTimeHour(t)), static_cast<int>(PackTimeMinute(t)), 0, 0, time);
  return d + time;
}

// Takes the day from the first argument and the time of day from the second, ignoring the other
// half of each. Seconds are dropped, as the packed time ends at the minute.
PACKTIME PackOf(TDateTime date, TDateTime time) {
  int y, m, d, h, mi, s, ms;
  DecodeDate(date, y, m, d);
  DecodeTime(time, h, mi, s, ms);
  return PackTime(static_cast<uint32_t>(y), static_cast<uint32_t>(m), static_cast<uint32_t>(d), static_cast<uint32_t>(h),
                  static_cast<uint32_t>(mi));
}

// A price typed by the user: false when the text is not a finite number (blanks around it
// allowed).
bool PriceOf(const std::string &text, float *value) {
  const char *s = text.c_str();
  while (*s == ' ') ++s;
  char *end = nullptr;
  const double v = std::strtod(s, &end);
  if (end == s || end == nullptr) return false;
  while (*end == ' ') ++end;
  // What is left after the number has to be nothing but blanks, so "12.5x" fails. strtod also
  // accepts "inf" and "nan", which isfinite rejects, and the 3.0e38 bound keeps the cast below
  // within the range of a float. *value is untouched on failure.
  if (*end != 0 || !std::isfinite(v) || std::fabs(v) > 3.0e38) return false;
  *value = static_cast<float>(v);
  return true;
}

// A whole number typed by the user (an optional sign, digits, blanks around it): false
// when the text is anything else.
bool WholeNumberOf(const std::string &text, long *value) {
  const char *s = text.c_str();
  while (*s == ' ') ++s;
  const char *digits = *s == '+' || *s == '-' ? s + 1 : s;
  // Without this test an empty field would pass as 0, because strtol then leaves end on the
  // terminating NUL. It also refuses a lone sign and a blank between sign and digits.
  if (*digits < '0' || *digits > '9') return false;
  // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would turn a
  // good number into the far end.
  errno = 0;
  char *end = nullptr;
  const long v = std::strtol(s, &end, 10);
  while (end != nullptr && *end == ' ') ++end;
  if (end == nullptr || *end != 0) return false;
  // A number too long for a long is still a number: it stands for the far end.
  *value = errno == ERANGE ? (v < 0 ? -2147483647L : 2147483647L) : v;
  return true;
}

// A field that refused its text: the message, then the focus on the field with its whole
// text selected, so that the next keys replace it.
void RefuseField(TForm *form, TEdit *edit, const char *message) {
  // The clicked button has already set mrOk by the time its handler runs; putting back mrNone is
  // what keeps the dialog open.
  form->SetModalResult(mrNone);
  MessageBox(form->HandleAllocated() ? form->Handle() : nullptr, message, "错误", MB_OK | MB_ICONERROR);
  // CanFocus comes first because focusing a hidden or disabled control is an error in the VCL.
  if (edit->CanFocus()) edit->SetFocus();
  edit->SelectAll();
}

}  // namespace

// Uses the same parser as the OK button of TBigAmount, so a text accepted there can be read here.
bool ParseWholeNumber(const std::string &text, long *value) { return WholeNumberOf(text, value); }

// ---------------------------------------------------------------------------------------
// TTextLineDlg

TTextLineDlg::TTextLineDlg(TComponent *AOwner) : TForm(AOwner) {
  SetName("TextLineDlg");
  SetCaption("请输入文字");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetFontOf(this, "宋体", 12);
  SetClientWidth(293);
  SetClientHeight(82);
  Edit1 = Make<TEdit>(this, "Edit1", 10, 12, 273, 21);
  // Leaves one byte of TLine's 256-byte lineText for the NUL. Button1Click applies the limit
  // again, counted in bytes.
  Edit1->SetMaxLength(255);
  Button3 = Make<TButton>(this, "Button3", 10, 46, 75, 25);
  Button3->SetCaption("字体(&F)");
  Button1 = Make<TButton>(this, "Button1", 128, 46, 75, 25);
  Button1->SetCaption("确定");
  Button1->SetDefault(true);
  Button1->SetModalResult(mrOk);
  Button2 = Make<TButton>(this, "Button2", 208, 46, 75, 25);
  Button2->SetCaption("取消");
  Button2->SetCancel(true);
  Button2->SetModalResult(mrCancel);
  FontDialog = new TFontDialog(this);
  FontDialog->SetName("FontDialog");
  FontDialog->Font()->SetName("Tahoma");
  FontDialog->Font()->SetHeight(-12);
  Button1->OnClick = Method(this, &TTextLineDlg::Button1Click);
  Button3->OnClick = Method(this, &TTextLineDlg::Button3Click);
  SetActiveControl(Edit1);

  // These values hold if the font dialog is never confirmed; height and face equal the defaults of
  // TLine.
  height = 15;
  style = 0;
  const COLORREF b = ColorTable[0] & 0xFFFFFF;
  // The weights add up to 1000, so the result runs from 0 to 255000 and 127999 splits it in the
  // middle. Grey 128 gives 128000 and black text, grey 127 gives 127000 and white text.
  const int luminance = GetRValue(b) * 299 + GetGValue(b) * 587 + GetBValue(b) * 114;
  colour = luminance > 127999 ? 0 : 0xFFFFFF;
  std::strcpy(face, "Tahoma");
}

void TTextLineDlg::Button1Click(TObject *) {
  const std::string typed = Edit1->Text();
  // Clearing the whole array supplies the NUL after the copied bytes and removes the rest of a
  // longer earlier text, since RunTextLineDialog copies the array in full.
  std::memset(text, 0, sizeof text);
  // At most 255 bytes, never half a double-byte character.
  size_t n = 0;
  while (n < typed.size()) {
    // A byte from 0x81 up counts together with the one after it. With 254 single bytes followed by
    // a double-byte character the step would reach 256, so the text ends at 254.
    const size_t step = static_cast<unsigned char>(typed[n]) >= 0x81 && n + 1 < typed.size() ? 2 : 1;
    if (n + step > 255) break;
    n += step;
  }
  std::memcpy(text, typed.data(), n);
  if (n == 0) {
    // Replaces the button's mrOk, so confirming an empty field closes the dialog as a cancel.
    SetModalResult(mrCancel);
    return;
  }
  // Measured only now because the font can still change until OK is pressed.
  extent = MeasureLineText(text, height, style, face);
}

void TTextLineDlg::Button3Click(TObject *) {
  FontDialog->Font()->SetColor(static_cast<TColor>(colour));
  // Cancelling the font dialog leaves height, style, colour and face as they were.
  if (!FontDialog->Execute()) return;
  TFont *f = FontDialog->Font();
  // The sign is kept: the dialog's font starts at -12, whereas the default height is a positive
  // 15.
  height = f->Height();
  const TFontStyles s = f->Style();
  // Packs the set into the bits of TLine's fontStyle; bold with underline gives 1 + 4 = 5.
  style = ((s & fsBold) ? 1u : 0u) | ((s & fsItalic) ? 2u : 0u) | ((s & fsUnderline) ? 4u : 0u) |
          ((s & fsStrikeOut) ? 8u : 0u);
  colour = static_cast<uint32_t>(f->Color()) & 0xFFFFFF;
  std::memset(face, 0, sizeof face);
  // Copying one byte less than the cleared array holds keeps a NUL at the end of a long face name.
  std::strncpy(face, f->Name().c_str(), sizeof face - 1);
}

// Fills the line only on success; after false it is unchanged, and TLine::OnClick reports the
// cancel to the chart.
bool RunTextLineDialog(TLine &line) {
  std::unique_ptr<TTextLineDlg> dialog(new TTextLineDlg(nullptr));
  dialog->AfterConstruction();
  // The frame's keys stay away while the dialog is open.
  IMainFrame *frame = MFrame;
  if (frame != nullptr) frame->SetModalDialogOpen(true);
  const bool ok = dialog->ShowModal() == mrOk && dialog->text[0] != 0;
  // Has to come before the early return, or a cancelled dialog would leave the frame marked as
  // having a modal dialog open.
  if (frame != nullptr) frame->SetModalDialogOpen(false);
  if (!ok) return false;
  std::memcpy(line.lineText, dialog->text, sizeof line.lineText);
  std::memcpy(line.fontFace, dialog->face, sizeof line.fontFace);
  line.lineColor = dialog->colour;
  line.fontStyle = dialog->style;
  line.fontHeight = dialog->height;
  line.textExtent = dialog->extent;
  return true;
}

void InstallTextLineDialog() { SetTextLineDialog(&RunTextLineDialog); }

// ---------------------------------------------------------------------------------------
// TLinePropertyDlg

TLinePropertyDlg::TLinePropertyDlg(TComponent *AOwner, const TLine &line) : TForm(AOwner) {
  SetName("LinePropertyDlg");
  SetCaption("自画线属性");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetFontOf(this, "Tahoma", 12);
  SetClientWidth(251);
  SetClientHeight(200);
  auto label = [&](const char *name, const char *caption, int left, int top) {
    TLabel *l = Make<TLabel>(this, name, left, top, 80, 14);
    l->SetCaption(caption);
    return l;
  };
  auto picker = [&](const char *name, int left, int top, int width, bool time) {
    TDateTimePicker *p = Make<TDateTimePicker>(this, name, left, top, width, 21);
    p->SetKind(time ? dtkTime : dtkDate);
    p->SetDateFormat(dfShort);
    p->SetDateMode(dmComboBox);
    return p;
  };
  Label2 = label("Label2", "端点①坐标", 8, 6);
  Label3 = label("Label3", "时间:", 8, 28);
  DateTimePicker1 = picker("DateTimePicker1", 48, 24, 110, false);
  DateTimePicker2 = picker("DateTimePicker2", 164, 24, 79, true);
  Label4 = label("Label4", "价格:", 8, 54);
  Edit1 = Make<TEdit>(this, "Edit1", 48, 50, 195, 21);
  Panel1 = Make<TPanel>(this, "Panel1", 8, 80, 235, 2);
  Panel1->SetBevelOuter(bvLowered);
  Panel1->SetCaption("");
  Label5 = label("Label5", "端点②坐标", 8, 88);
  Label6 = label("Label6", "时间:", 8, 110);
  DateTimePicker3 = picker("DateTimePicker3", 48, 106, 110, false);
  DateTimePicker4 = picker("DateTimePicker4", 164, 106, 79, true);
  Label7 = label("Label7", "价格:", 8, 136);
  Edit2 = Make<TEdit>(this, "Edit2", 48, 132, 195, 21);
  Panel2 = Make<TPanel>(this, "Panel2", 8, 162, 235, 2);
  Panel2->SetBevelOuter(bvLowered);
  Panel2->SetCaption("");
  XPButton1 = Make<TXPButton>(this, "XPButton1", 8, 170, 70, 25);
  XPButton1->SetCaption("颜色");
  XPButton2 = Make<TXPButton>(this, "XPButton2", 92, 170, 70, 25);
  XPButton2->SetCaption("确定");
  XPButton2->SetDefault(true);
  XPButton2->SetModalResult(mrOk);
  XPButton3 = Make<TXPButton>(this, "XPButton3", 173, 170, 70, 25);
  XPButton3->SetCaption("取消");
  XPButton3->SetCancel(true);
  XPButton3->SetModalResult(mrCancel);
  ColorDialog1 = new TColorDialog(this);
  ColorDialog1->SetName("ColorDialog1");
  XPButton1->OnClick = Method(this, &TLinePropertyDlg::XPButton1Click);
  XPButton2->OnClick = Method(this, &TLinePropertyDlg::XPButton2Click);

  toolId = line.toolId;
  // Both pickers receive the same day, but only the second gets the time of day. On OK, PackOf
  // joins the date of the first with the time of the second.
  auto show = [](const LinePoint &p, TDateTimePicker *date, TDateTimePicker *time, TEdit *edit) {
    date->SetDateTime(DateTimeOf(p.time, false));
    time->SetDateTime(DateTimeOf(p.time, true));
    // The largest float has 39 digits before the point; with sign, point, 7 decimals and NUL that
    // makes 49 bytes. Seven decimals also bring values of magnitude 1 and above back to the same
    // float when the text is left unedited.
    char text[64];
    std::snprintf(text, sizeof text, "%.7f", static_cast<double>(p.value));
    edit->SetText(text);
  };
  if (line.anchorCount > 0) points[0] = line.anchors[0];
  show(points[0], DateTimePicker1, DateTimePicker2, Edit1);
  // With a single anchor the second half of the form is hidden, the buttons move up from 170 to 92
  // and the window shrinks to match.
  if (line.anchorCount < 2) {
    pointCount = 1;
    for (TControl *c : {static_cast<TControl *>(Label5), static_cast<TControl *>(Label6), static_cast<TControl *>(Label7),
                        static_cast<TControl *>(Panel2), static_cast<TControl *>(DateTimePicker3),
                        static_cast<TControl *>(DateTimePicker4), static_cast<TControl *>(Edit2)})
      c->SetVisible(false);
    for (TXPButton *b : {XPButton1, XPButton2, XPButton3}) b->SetTop(92);
    SetHeight(158);
  } else {
    // Only the first two anchors are offered, even for a tool that has more.
    pointCount = 2;
    points[1] = line.anchors[1];
    show(points[1], DateTimePicker3, DateTimePicker4, Edit2);
  }
  colour = line.lineColor;
}

void TLinePropertyDlg::XPButton1Click(TObject *) {
  ColorDialog1->SetColor(static_cast<TColor>(colour));
  // The mask keeps the three colour bytes of the COLORREF; a cancelled dialog keeps the old
  // colour.
  if (ColorDialog1->Execute()) colour = static_cast<uint32_t>(ColorDialog1->Color()) & 0xFFFFFF;
}

void TLinePropertyDlg::XPButton2Click(TObject *) {
  // A price that is not a number is refused: the dialog stays open and nothing of the
  // object changes (a point moved to 0 would throw the object off its pane).
  float first = 0, second = 0;
  if (!PriceOf(Edit1->Text(), &first)) {
    RefuseField(this, Edit1, kLinePriceRefused);
    return;
  }
  // pointCount is tested first because Edit2 is hidden and never filled for a single anchor, and
  // its text would be refused.
  if (pointCount == 2 && !PriceOf(Edit2->Text(), &second)) {
    RefuseField(this, Edit2, kLinePriceRefused);
    return;
  }
  // Both prices have been parsed by now, so a bad second price cannot leave the first point half
  // changed.
  points[0].value = first;
  points[0].time = PackOf(DateTimePicker1->Date(), DateTimePicker2->Time());
  if (pointCount == 2) {
    points[1].value = second;
    points[1].time = PackOf(DateTimePicker3->Date(), DateTimePicker4->Time());
  }
}

// ---------------------------------------------------------------------------------------
// TBigAmount

TBigAmount::TBigAmount(TComponent *AOwner) : TForm(AOwner) {
  SetName("BigAmount");
  SetCaption("大单提取");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetFontOf(this, "宋体", 12);
  SetClientWidth(198);
  SetClientHeight(89);
  Label1 = Make<TLabel>(this, "Label1", 16, 20, 64, 14);
  Label1->SetCaption("大单标准:");
  Edit1 = Make<TEdit>(this, "Edit1", 84, 16, 80, 21);
  Edit1->SetText("0");
  UpDown1 = Make<TUpDown>(this, "UpDown1", 164, 16, 16, 21);
  UpDown1->SetMin(0);
  // Bounds the arrows only: Button1Click checks that the text is a whole number, not its range, so
  // a larger or negative typed number passes.
  UpDown1->SetMax(32767);
  // With separators 1234 would appear as "1,234", which WholeNumberOf refuses.
  UpDown1->SetThousands(false);
  UpDown1->SetWrap(false);
  UpDown1->SetAssociate(Edit1);
  Button1 = Make<TButton>(this, "Button1", 62, 52, 75, 25);
  Button1->SetCaption("确定");
  Button1->SetDefault(true);
  Button1->SetModalResult(mrOk);
  Button1->OnClick = Method(this, &TBigAmount::Button1Click);
}

void TBigAmount::Button1Click(TObject *) {
  // The opener reads a whole number; anything else is refused here, the dialog staying open.
  long value = 0;
  if (!WholeNumberOf(Edit1->Text(), &value)) RefuseField(this, Edit1, kBigAmountRefused);
}

// ---------------------------------------------------------------------------------------
// TDatePickerDlg

TDatePickerDlg::TDatePickerDlg(TComponent *AOwner) : TForm(AOwner) {
  SetName("DatePickerDlg");
  SetCaption("选择日期");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetFontOf(this, "Tahoma", 11);
  SetClientWidth(270);
  SetClientHeight(194);
  MonthCalendar1 = Make<TMonthCalendar>(this, "MonthCalendar1", 0, 0, 267, 154);
  Button1 = Make<TButton>(this, "Button1", 0, 0, 75, 25);
  Button1->SetCaption("确定");
  Button1->SetDefault(true);
  Button1->SetModalResult(mrOk);
  Button2 = Make<TButton>(this, "Button2", 0, 0, 75, 25);
  Button2->SetCaption("取消");
  Button2->SetCancel(true);
  Button2->SetModalResult(mrCancel);
  // The layout follows the calendar's size.
  const int border = GetSystemMetrics(SM_CXBORDER);
  // Replaces the client size set above. The width has to be set before the buttons are placed,
  // because their left edges are counted back from Width().
  SetWidth(MonthCalendar1->Width() + 2 * border + 4);
  SetHeight(MonthCalendar1->Height() + Button1->Height() + border + GetSystemMetrics(SM_CYCAPTION) + 18);
  Button1->SetTop(MonthCalendar1->Height() + 7);
  Button2->SetTop(MonthCalendar1->Height() + 7);
  // With two buttons 75 wide, this one spans Width - 167 to Width - 92 and Button2 starts at Width
  // - 87, leaving a gap of 5.
  Button1->SetLeft(Width() - Button2->Width() - Button1->Width() - 17);
  Button2->SetLeft(Width() - Button2->Width() - 12);
  MonthCalendar1->SetDate(::Date());
}
