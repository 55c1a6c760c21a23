/*
 * Runs the dialog that edits one indicator formula, using the member formula as a working copy.
 * LoadFormula fills that copy and the controls from a stored formula; without it the dialog starts
 * empty with an open name field, for a new one. TestFormula rebuilds the parameters from the grid
 * and compiles the text, and OK goes through the same test before it copies the remaining controls
 * into the working copy. The function picker and the colour dialog insert their results by typing
 * key strokes into the formula text.
 */
#include "formulaui/TIndexEditorDlg.h"

#include <cstdio>
#include <cstring>

#include "formula/CNrIndexManager.h"
#include "formulaui/FormulaUiText.h"
#include "formulaui/NrTemplateKeys.h"
#include "formulaui/TIndexFunctionDlg.h"
#include "platform/Gbk.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"

using formulaui::MakeControl;

namespace {

// The %d in this and the next three texts is the grid row, 1 to 16, filled in by RowText.
constexpr char kBadName[] = "参数 %d 名称错误。参数名称只能由字母、汉字、数字和下划线组成，并且首字符不能为数字。  ";
constexpr char kDuplicateName[] = "参数 %d 名称与已有参数重复，请使用其它名称。  ";
constexpr char kMinAboveMax[] = "错误。参数 %d 的最小值必须小于等于最大值。  ";
constexpr char kDefaultOutside[] = "错误。参数 %d 的缺省值必须介于最小值与最大值之间。  ";
constexpr char kEmptyFormula[] = "指标公式不能为空。";
constexpr char kTestPassed[] = "测试通过。";
constexpr char kNoName[] = "请指定指标的名称。  ";
constexpr char kNameTaken[] = "指标名称已被占用，请使用其它名称。  ";
constexpr char kNoBrowser[] = "无法启动浏览器。  ";

// Agrees with the limit of 16 in FormulaDefinitionChanged's parameter loop; change the two
// together.
constexpr int kParamRows = 16;

// The format must hold exactly one integer conversion. It also serves the row numbers of the grid,
// with "%4d".
std::string RowText(const char *format, int row) {
  char text[192];
  std::snprintf(text, sizeof(text), format, row);
  return text;
}


}  // namespace

// Checks the name byte by byte: "N1" and "_N" pass, "1N" fails on its leading digit. An empty name
// passes, so TestFormula skips rows without a name before it asks.
bool ValidParamName(const std::string &name) {
  const auto *p = reinterpret_cast<const unsigned char *>(name.data());
  const size_t n = name.size();
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = p[i];
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') continue;
    if (c >= '0' && c <= '9') {
      if (i == 0) return false;
      continue;
    }
    // A double-byte character is taken as a pair. Its second byte can have the value of an ASCII
    // sign such as "[", so it must be stepped over here and not judged on its own in the next
    // round.
    if (c > 128 && i + 1 < n && p[i + 1] >= 64 && p[i + 1] != 127 && p[i + 1] != 255) {
      ++i;
      continue;
    }
    return false;
  }
  return true;
}

// Builds all the controls in code, at fixed places inside the 650 by 459 client area. The form is
// the owner of each control and menu item, even where the parent is the tab control. The closing
// calls bring the password field, the tab and the focus into their starting state, so they come
// after everything they touch has been created.
TIndexEditorDlg::TIndexEditorDlg(TComponent *AOwner) : TForm(AOwner) {
  SetName("IndexEditorDlg");
  SetCaption("指标编辑器");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(650);
  SetClientHeight(459);

  // Name, description, password.
  Label1 = MakeControl<TLabel>(this, this, "Label1", 8, 12, 60, 14);
  Label1->SetCaption("指标名称:");
  Edit1 = MakeControl<TXPEdit>(this, this, "Edit1", 68, 8, 104, 21);
  // The same 15 bytes that Button1Click looks up in the store and that IndicatorNameOfCaption
  // reads back from a menu caption. A longer name could not be found again from its menu item.
  Edit1->SetMaxLength(15);
  Label2 = MakeControl<TLabel>(this, this, "Label2", 182, 12, 60, 14);
  Label2->SetCaption("指标描述:");
  Edit2 = MakeControl<TXPEdit>(this, this, "Edit2", 242, 8, 200, 21);
  Edit2->SetMaxLength(511);
  CheckBox1 = MakeControl<TXPCheckBox>(this, this, "CheckBox1", 452, 10, 50, 17);
  CheckBox1->SetCaption("密码:");
  Edit3 = MakeControl<TXPEdit>(this, this, "Edit3", 502, 8, 52, 21);
  Edit3->SetMaxLength(31);
  Edit3->SetPasswordChar('*');
  CheckBox1->OnClick = Method(this, &TIndexEditorDlg::CheckBox1Click);

  // The parameter grid and, beside it, the pane kind.
  StringGrid1 = MakeControl<TFormulaStringGrid>(this, this, "StringGrid1", 8, 38, 254, 182);
  StringGrid1->SetColCount(5);
  // Row 0 holds the headers, hence one more than the parameters. Column 0 is the row number;
  // columns 1 to 4 are name, minimum, maximum and default, the order ShowParams and TestFormula
  // rely on.
  StringGrid1->SetRowCount(kParamRows + 1);
  StringGrid1->SetFixedCols(1);
  StringGrid1->SetFixedRows(1);
  StringGrid1->SetDefaultColWidth(48);
  StringGrid1->SetColWidths(0, 35);
  StringGrid1->SetDefaultRowHeight(18);
  StringGrid1->SetScrollBars(ssVertical);
  StringGrid1->SetOptions(StringGrid1->Options() | goEditing | goTabs);
  const char *headers[] = {" 参数", " 名称", " 最小值", " 最大值", " 缺省值"};
  for (int c = 0; c < 5; ++c) StringGrid1->SetCells(c, 0, headers[c]);
  for (int r = 1; r <= kParamRows; ++r) StringGrid1->SetCells(0, r, RowText("%4d", r));

  RadioButton1 = MakeControl<TXPRadioButton>(this, this, "RadioButton1", 276, 42, 60, 17);
  RadioButton1->SetCaption("副图");
  // The tags 0, 1 and 2 match the pane kinds that LoadFormula and Button1Click use for these
  // buttons.
  RadioButton1->SetTag(0);
  RadioButton1->SetChecked(true);
  RadioButton2 = MakeControl<TXPRadioButton>(this, this, "RadioButton2", 276, 66, 80, 17);
  RadioButton2->SetCaption("主图叠加");
  RadioButton2->SetTag(1);
  RadioButton3 = MakeControl<TXPRadioButton>(this, this, "RadioButton3", 276, 90, 60, 17);
  RadioButton3->SetCaption("主图");
  RadioButton3->SetTag(2);
  CheckBox2 = MakeControl<TXPCheckBox>(this, this, "CheckBox2", 364, 66, 120, 17);
  CheckBox2->SetCaption("以相对坐标叠加");
  CheckBox2->SetVisible(false);
  // Attached after CheckBox2 exists, because RadioButtonClick shows and hides it.
  for (TXPRadioButton *r : {RadioButton1, RadioButton2, RadioButton3}) {
    r->OnClick = Method(this, &TIndexEditorDlg::RadioButtonClick);
  }

  // The buttons on the right.
  formulaui::MakeButtonColumn(this, 554, 88, {
      {&Button1, "Button1", "确定", 38},         {&Button2, "Button2", "取消", 68},
      {&Button3, "Button3", "测试(&T)", 110},    {&Button4, "Button4", "插入函数(&F)", 140},
      {&Button5, "Button5", "插入颜色(&C)", 170}, {&Button6, "Button6", "帮助(&H)", 200},
  });
  formulaui::SetOkCancel(Button1, Button2);
  Button1->OnClick = Method(this, &TIndexEditorDlg::Button1Click);
  Button3->OnClick = Method(this, &TIndexEditorDlg::Button3Click);
  Button4->OnClick = Method(this, &TIndexEditorDlg::Button4Click);
  Button5->OnClick = Method(this, &TIndexEditorDlg::Button5Click);
  Button6->OnClick = Method(this, &TIndexEditorDlg::Button6Click);

  // The formula text and the usage text on their tabs.
  TabControl1 = MakeControl<TFormulaTabControl>(this, this, "TabControl1", 8, 228, 634, 202);
  TabControl1->Tabs()->Add("指标公式");
  TabControl1->Tabs()->Add("用法说明");
  TabControl1->OnChange = Method(this, &TIndexEditorDlg::TabControl1Change);
  // The formula text and the usage memo fill the same rectangle of the tab control;
  // TabControl1Change shows one and hides the other.
  RichEdit1 = MakeControl<TFormulaRichEdit>(TabControl1, this, "RichEdit1", 4, 26, 626, 172);
  RichEdit1->SetPlainText(true);
  RichEdit1->Font()->SetName("Fixedsys");
  RichEdit1->Font()->SetHeight(-16);
  RichEdit1->SetScrollBars(ssVertical);
  // Keeps the selection visible without the focus, so the passage marked by a failed test can
  // still be seen while another control is in use.
  RichEdit1->SetHideSelection(false);
  // The rich edit asks before it changes protected text; the answer is yes, so no part of the
  // formula resists editing.
  RichEdit1->OnProtectChange = [](TObject *, int, int, bool &allow) { allow = true; };
  Memo1 = MakeControl<TXPMemo>(TabControl1, this, "Memo1", 4, 26, 626, 172);
  Memo1->SetScrollBars(ssVertical);
  Memo1->SetVisible(false);

  StaticText1 = MakeControl<TStaticText>(this, this, "StaticText1", 8, 436, 634, 17);
  StaticText1->Font()->SetColor(clRed);
  StaticText1->SetCaption("");

  ColorDialog1 = new TColorDialog(this);
  ColorDialog1->SetName("ColorDialog1");

  // The edit menu of the formula text.
  PopupMenu1 = new TPopupMenu(this);
  PopupMenu1->SetName("PopupMenu1");
  TMenuItem *items = PopupMenu1->Items();
  N4 = formulaui::MakeMenuItem(this, items, "N4", "撤销(&U)");
  formulaui::MakeMenuItem(this, items, "N2", "-");
  N1 = formulaui::MakeMenuItem(this, items, "N1", "剪切(&T)");
  N3 = formulaui::MakeMenuItem(this, items, "N3", "复制(&C)");
  N5 = formulaui::MakeMenuItem(this, items, "N5", "粘贴(&P)");
  N6 = formulaui::MakeMenuItem(this, items, "N6", "删除(&D)");
  formulaui::MakeMenuItem(this, items, "N7", "-");
  N8 = formulaui::MakeMenuItem(this, items, "N8", "全选(&A)");
  N4->OnClick = [this](TObject *) { SendMessage(RichEdit1->Handle(), WM_UNDO, 0, 0); };
  N1->OnClick = [this](TObject *) { SendMessage(RichEdit1->Handle(), WM_CUT, 0, 0); };
  N3->OnClick = [this](TObject *) { SendMessage(RichEdit1->Handle(), WM_COPY, 0, 0); };
  N5->OnClick = [this](TObject *) { SendMessage(RichEdit1->Handle(), WM_PASTE, 0, 0); };
  N6->OnClick = [this](TObject *) { SendMessage(RichEdit1->Handle(), WM_CLEAR, 0, 0); };
  // The range from 0 to -1 selects the whole text.
  N8->OnClick = [this](TObject *) { SendMessage(RichEdit1->Handle(), EM_SETSEL, 0, -1); };
  PopupMenu1->OnPopup = Method(this, &TIndexEditorDlg::PopupMenu1Popup);
  RichEdit1->SetPopupMenu(PopupMenu1);

  OnResize = Method(this, &TIndexEditorDlg::FormResize);
  ApplyPasswordBox();
  TabControl1->SetTabIndex(0);
  SetActiveControl(Edit1);
}

// Only the look of the password field changes here. Its text stays while the box is off, so
// ticking the box again brings it back, and Button1Click stores it only if the box is ticked.
void TIndexEditorDlg::ApplyPasswordBox() {
  const bool on = CheckBox1->Checked();
  Edit3->SetEnabled(on);
  Edit3->SetColor(on ? clWindow : clBtnFace);
}

void TIndexEditorDlg::SetStatus(const std::string &text) { StaticText1->SetCaption(text); }

// The name field is disabled, and Button1Click takes that as the sign of an existing formula: it
// skips the check for a taken name, which would otherwise find the formula's own entry in the
// store. Fixed-size text fields are read with strnlen, so one filled to its last byte does not run
// on into the next.
void TIndexEditorDlg::LoadFormula(const CNrIndex &stored) {
  formula.CopyFrom(stored);
  Edit1->SetText(std::string(formula.name, strnlen(formula.name, sizeof(formula.name))));
  Edit3->SetText(std::string(formula.password, strnlen(formula.password, sizeof(formula.password))));
  Edit2->SetText(std::string(formula.description, strnlen(formula.description, sizeof(formula.description))));
  Edit1->SetEnabled(false);
  Edit1->SetColor(clBtnFace);
  CheckBox1->SetChecked((formula.flags & kNrHasPassword) != 0);
  ApplyPasswordBox();
  // Kind 1 is the overlay, the only one that shows the relative-coordinates box. Any value other
  // than 1 and 2 is shown as a separate pane.
  switch (formula.flags & kNrPaneKindMask) {
    case 1:
      RadioButton2->SetChecked(true);
      CheckBox2->SetVisible(true);
      CheckBox2->SetChecked((formula.flags & kNrRelativeOverlay) != 0);
      break;
    case 2:
      RadioButton3->SetChecked(true);
      CheckBox2->SetVisible(false);
      break;
    default:
      RadioButton1->SetChecked(true);
      CheckBox2->SetVisible(false);
      break;
  }
  ShowParams();
  RichEdit1->SetText(formula.source ? formula.source : "");
  Memo1->SetText(formula.usage ? formula.usage : "");
}

// Writes the parameters without gaps, so if rows 1 and 3 were filled in, a good test moves the
// third row's entry up to row 2. Rows past the last parameter are cleared, or their old text would
// be read as parameters by the next test.
void TIndexEditorDlg::ShowParams() {
  for (int r = 1; r <= kParamRows; ++r) {
    const uint32_t i = static_cast<uint32_t>(r - 1);
    if (i < formula.paramCount) {
      const CNrIndexParam &p = formula.params[i];
      StringGrid1->SetCells(1, r, std::string(p.name, strnlen(p.name, sizeof(p.name))));
      StringGrid1->SetCells(2, r, formulaui::FormatGeneral(p.min));
      StringGrid1->SetCells(3, r, formulaui::FormatGeneral(p.max));
      StringGrid1->SetCells(4, r, formulaui::FormatGeneral(p.defaultValue));
    } else {
      for (int c = 1; c <= 4; ++c) StringGrid1->SetCells(c, r, "");
    }
  }
}

// Works in two stages: first the grid becomes the formula's parameter list, then the text is
// compiled against that list, since the text may refer to the parameters. The first bad row ends
// the test with its message. Returns true only when both stages pass; the reason for a failure is
// in the status line.
bool TIndexEditorDlg::TestFormula() {
  // An open cell editor hands its text to the grid first.
  if (StringGrid1->EditorMode()) StringGrid1->SetEditorMode(false);
  // Starting from an empty list makes FindParam see just the rows accepted so far. If rows 2 and 5
  // are both named "N", row 5 is the one reported.
  formula.paramCount = 0;
  for (int r = 1; r <= kParamRows; ++r) {
    const std::string name = formulaui::CutGbk(StringGrid1->Cells(1, r), 31);
    // A row without a name is no parameter; numbers typed into it vanish when ShowParams rewrites
    // the grid.
    if (name.empty()) continue;
    std::string error;
    if (!ValidParamName(name)) {
      error = RowText(kBadName, r);
    } else if (formula.FindParam(name.c_str()) >= 0) {
      error = RowText(kDuplicateName, r);
    } else {
      // An empty or unreadable cell counts as 0. With minimum 1 and maximum 100, a default of 20
      // passes, while an empty default is 0 and is refused as out of range.
      const double min = formulaui::TextToDouble(StringGrid1->Cells(2, r));
      const double max = formulaui::TextToDouble(StringGrid1->Cells(3, r));
      const double def = formulaui::TextToDouble(StringGrid1->Cells(4, r));
      if (min > max) {
        error = RowText(kMinAboveMax, r);
      } else if (def < min || def > max) {
        error = RowText(kDefaultOutside, r);
      } else {
        CNrIndexParam p{};
        platform::CopyGbkField(p.name, sizeof(p.name), name);
        p.min = min;
        p.max = max;
        p.defaultValue = def;
        // The grid has no columns for step and current value, so each test sets them anew.
        p.step = 1.0;
        p.current = def;
        formula.AddParam(p);
        continue;
      }
    }
    // The grid keeps what the user typed, while the working copy holds only the rows accepted
    // before this one. The bad row is selected so that it can be corrected at once.
    SetStatus(error);
    StringGrid1->SetRow(r);
    if (StringGrid1->CanFocus()) StringGrid1->SetFocus();
    return false;
  }
  ShowParams();
  RichEdit1->SetSelStart(0);

  // Kept for the error position below, which is a byte offset into this text.
  const std::string text = RichEdit1->GetText();
  if (text.empty()) {
    SetStatus(kEmptyFormula);
    return false;
  }
  SetStatus("");
  // A failed compile empties the working formula, its flags among them; the flags are the
  // formula's, not the text's (the system bit, the password and pane bits), so they are
  // given back and a later good test and OK keep them.
  const uint32_t flags = formula.flags;
  const bool ok = formula.CheckSource(RichEdit1->Handle(), false);
  if (!ok) formula.flags = flags & ~static_cast<uint32_t>(kNrNeedsFullRecalc);
  if (ok) {
    SetStatus(kTestPassed);
  } else {
    SetStatus(std::string(formula.errorText, strnlen(formula.errorText, sizeof(formula.errorText))));
    // A negative position marks from the start. The offsets are bytes, but the rich edit counts
    // characters: for a text of one Chinese character, a line break and "AB", an error at byte 4
    // with length 2 becomes the selection from 2 to 4.
    const size_t from = formula.errorPos > 0 ? static_cast<size_t>(formula.errorPos) : 0;
    const int start = formulaui::RichEditPosition(text, from);
    const int end = formulaui::RichEditPosition(text, from + formula.errorLen);
    SendMessage(RichEdit1->Handle(), EM_SETSEL, static_cast<WPARAM>(start), end);
  }
  if (RichEdit1->CanFocus()) RichEdit1->SetFocus();
  return ok;
}

// The button's modal result is already OK when this runs, so each failure must set it back to
// mrNone to keep the dialog open. The name is checked before the formula is tested, and nothing is
// copied from the other fields until the test has passed.
void TIndexEditorDlg::Button1Click(TObject *) {
  if (Edit1->Enabled()) {
    const std::string name = Edit1->GetText();
    const char *problem = nullptr;
    if (name.empty()) problem = kNoName;
    else if (FormulaStore.FindFormula(formulaui::CutGbk(name, 15).c_str())) problem = kNameTaken;
    if (problem) {
      MessageBox(formulaui::BoxOwner(this), problem, "错误", MB_OK | MB_ICONWARNING | MB_TOPMOST);
      SetModalResult(mrNone);
      if (Edit1->CanFocus()) Edit1->SetFocus();
      return;
    }
  }
  if (!TestFormula()) {
    SetModalResult(mrNone);
    return;
  }
  // Each text field is zeroed first, so that nothing of a longer old text remains behind a shorter
  // new one.
  std::memset(formula.name, 0, sizeof(formula.name));
  platform::CopyGbkField(formula.name, sizeof(formula.name), Edit1->GetText());
  std::memset(formula.description, 0, sizeof(formula.description));
  platform::CopyGbkField(formula.description, sizeof(formula.description), Edit2->GetText());
  std::memset(formula.password, 0, sizeof(formula.password));
  if (CheckBox1->Checked()) {
    platform::CopyGbkField(formula.password, sizeof(formula.password), Edit3->GetText());
    formula.flags |= kNrHasPassword;
  } else {
    formula.flags &= ~static_cast<uint32_t>(kNrHasPassword);
  }
  uint32_t kind = 0;
  if (RadioButton2->Checked()) kind = 1;
  else if (RadioButton3->Checked()) kind = 2;
  // The old kind is cleared before the new one goes in; going from 2 to 1 by OR alone would give
  // 3.
  formula.flags = (formula.flags & ~static_cast<uint32_t>(kNrPaneKindMask)) | kind;
  // For the other two kinds the relative bit is left as it was; FormulaDefinitionChanged ignores
  // it there.
  if (kind == 1) {
    if (CheckBox2->Checked()) formula.flags |= kNrRelativeOverlay;
    else formula.flags &= ~static_cast<uint32_t>(kNrRelativeOverlay);
  }
  formula.SetUsageFromWindow(Memo1->Handle());
}

void TIndexEditorDlg::Button3Click(TObject *) { TestFormula(); }

void TIndexEditorDlg::TypeIntoFormula(const std::string &text) {
  // TypeKeys sends to the focused window, so the focus must move first.
  if (RichEdit1->CanFocus()) RichEdit1->SetFocus();
  formulaui::TypeKeys(text);
}

void TIndexEditorDlg::Button4Click(TObject *) {
  auto *picker = new TIndexFunctionDlg(this);
  const bool ok = picker->ShowModal() == mrOk;
  // Taken as a copy, because the picker that holds the row is deleted next, before the template is
  // made.
  const BuiltinFunction chosen = picker->Chosen();
  delete picker;
  if (!ok) return;
  const std::string keys = formulaui::FunctionTemplate(chosen);
  if (keys.empty()) return;
  TabControl1->SetTabIndex(0);
  // Called directly so that the rich edit is visible, and can take the focus, before the keys are
  // typed.
  TabControl1Change(TabControl1);
  TypeIntoFormula(keys);
}

void TIndexEditorDlg::Button5Click(TObject *) {
  // On the usage tab the formula text is hidden, so there is nowhere to type a colour.
  if (TabControl1->TabIndex() != 0) return;
  if (!ColorDialog1->Execute()) {
    if (RichEdit1->CanFocus()) RichEdit1->SetFocus();
    return;
  }
  char text[16];
  // ColorToRGB turns a system colour into its actual value, whose lowest byte is red. Pure red is
  // 0x0000FF and gives ",COLOR0000FF", the blue-green-red order the COLOR keyword takes.
  std::snprintf(text, sizeof(text), ",COLOR%06X", static_cast<unsigned>(ColorToRGB(ColorDialog1->Color()) & 0xFFFFFFu));
  TypeIntoFormula(text);
}

void TIndexEditorDlg::Button6Click(TObject *) {
  const std::string url = formulaui::HelpHost() + formulaui::kEditorHelpPath;
  if (!platform::OpenUrlInBrowser(url)) {
    MessageBox(formulaui::BoxOwner(this), kNoBrowser, "错误", MB_OK | MB_ICONERROR | MB_TOPMOST);
  }
}

void TIndexEditorDlg::CheckBox1Click(TObject *) { ApplyPasswordBox(); }

void TIndexEditorDlg::RadioButtonClick(TObject *) {
  if (RadioButton2->Checked()) {
    CheckBox2->SetVisible(true);
  } else {
    // Clears the box as well as hiding it, so a later return to the overlay kind starts without
    // relative coordinates.
    CheckBox2->SetChecked(false);
    CheckBox2->SetVisible(false);
  }
}

void TIndexEditorDlg::TabControl1Change(TObject *) {
  const bool formulaTab = TabControl1->TabIndex() == 0;
  RichEdit1->SetVisible(formulaTab);
  Memo1->SetVisible(!formulaTab);
}

// Runs each time the menu opens, because the selection, the undo state and the clipboard change in
// between.
void TIndexEditorDlg::PopupMenu1Popup(TObject *) {
  HWND text = RichEdit1->Handle();
  const int length = RichEdit1->GetTextLen();
  const int selection = RichEdit1->SelLength();
  N4->Enabled = SendMessage(text, EM_CANUNDO, 0, 0) != 0;
  N1->Enabled = selection != 0;
  N3->Enabled = selection != 0;
  N6->Enabled = selection != 0;
  N5->Enabled = SendMessage(text, EM_CANPASTE, 0, 0) != 0;
  // Select all is offered only when there is text that is not yet fully selected.
  N8->Enabled = length != 0 && selection != length;
}

void TIndexEditorDlg::FormResize(TObject *) { RichEdit1->Invalidate(); }
