/*
 * Builds two modal forms over a CNrIndex that the caller owns: one edits parameter values, the
 * other reference lines. The parameter form fills its edits from the formula, and OK only checks
 * the texts and moves refused ones to a limit, so the formula is never written. The reference line
 * form does write: OK empties the formula's lines and adds one for each number found in the two
 * grids. Both keep the raw formula pointer for their button handlers, so the formula has to
 * outlive the form.
 */
#include "formulaui/TIndexParamDlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "formulaui/FormulaUiText.h"
#include "platform/MessageBox.h"

using formulaui::MakeControl;

namespace {

constexpr char kEmptyValue[] = "参数值不能留空。  ";
// Used as an snprintf format: the one %d takes the parameter number counted from 1.
constexpr char kOutOfRange[] = "参数 %d 超出了允许的取值范围，是否进行修改？如果点击“否”程序将自动修正。";

// Row r of either column starts at 14 + 28 * r, so the eighth row, with P15 and P16, starts at
// 210.
constexpr int kRowTop = 14;
constexpr int kRowStep = 28;
constexpr int kEditHeight = 21;
constexpr int kLabelLeft[2] = {12, 168};
constexpr int kEditLeft[2] = {50, 206};
constexpr int kEditWidth = 106;

// The field may fill its array with no closing zero; strnlen stops at size, so nothing behind the
// array is read.
std::string FieldText(const char *field, size_t size) { return std::string(field, strnlen(field, size)); }

// A grid whose in-place editor hands Enter and Escape to the dialog as well: a cell being
// edited takes the keys otherwise.
class TRefLineGrid : public TFormulaStringGrid {
 public:
  TRefLineGrid(TComponent *owner, TKeyEvent editorKeys) : TFormulaStringGrid(owner), editorKeys_(std::move(editorKeys)) {}

 protected:
  // The editor gets its key handler here, when the grid asks for a cell's text, if it exists by
  // then and has no handler yet. The text itself is the base grid's, unchanged.
  std::string GetEditText(int col, int row) override {
    if (TInplaceEdit *editor = InplaceEditor(); editor && !editor->OnKeyDown) editor->OnKeyDown = editorKeys_;
    return TFormulaStringGrid::GetEditText(col, row);
  }

 private:
  TKeyEvent editorKeys_;
};

}  // namespace

const char *PeriodName(int period) {
  // The position in this table is the period code (4 is "5分", 14 is "240分"), so an entry cannot be
  // moved or inserted without changing the codes after it.
  static const char *const kNames[] = {"即时", "1分", "3分",  "任意分", "5分",  "15分",   "30分", "60分",
                                       "日线", "周线", "月线", "季线",   "任意天", "120分", "240分"};
  if (period < 0 || period >= static_cast<int>(std::size(kNames))) return "";
  return kNames[period];
}

TIndexParamDlg::TIndexParamDlg(CNrIndex *formula, TComponent *AOwner, int period)
    : TForm(AOwner), formula_(formula) {
  SetName("IndexParamDlg");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(324);
  SetClientHeight(412);
  char caption[96];
  std::snprintf(caption, sizeof(caption), "%s 指标参数（%s）", FieldText(formula->name, sizeof(formula->name)).c_str(),
                PeriodName(period));
  SetCaption(caption);

  // All sixteen pairs are made whatever the formula's count, so no entry of Labels or Edits stays
  // unset. Pairs run across, then down: i = 5 (P6) goes to the right column, row 2, top 14 + 2 *
  // 28 = 70.
  for (int i = 0; i < 16; ++i) {
    const int column = i % 2;
    const int top = kRowTop + (i / 2) * kRowStep;
    char name[16];
    std::snprintf(name, sizeof(name), "Label%d", i + 1);
    Labels[i] = MakeControl<TLabel>(this, this, name, kLabelLeft[column], top + 4, 30, 14);
    Labels[i]->SetAutoSize(true);
    Labels[i]->SetTag(i);
    char text[16];
    std::snprintf(text, sizeof(text), "P%d:", i + 1);
    Labels[i]->SetCaption(text);
    std::snprintf(name, sizeof(name), "Edit%d", i + 1);
    Edits[i] = MakeControl<TXPEdit>(this, this, name, kEditLeft[column], top, kEditWidth, kEditHeight);
    Edits[i]->SetMaxLength(63);
  }
  CheckBox1 = MakeControl<TXPCheckBox>(this, this, "CheckBox1", 12, 244, 200, 17);
  CheckBox1->SetCaption("应用到所有周期");
  Memo1 = MakeControl<TXPMemo>(this, this, "Memo1", 12, 271, 300, 96);
  Memo1->SetReadOnly(true);
  Memo1->SetScrollBars(ssVertical);
  Button3 = MakeControl<TXPButton>(this, this, "Button3", 12, 375, 88, 25);
  Button3->SetCaption("恢复默认值");
  Button1 = MakeControl<TXPButton>(this, this, "Button1", 156, 375, 75, 25);
  Button1->SetCaption("确定");
  Button2 = MakeControl<TXPButton>(this, this, "Button2", 237, 375, 75, 25);
  Button2->SetCaption("取消");
  formulaui::SetOkCancel(Button1, Button2);
  Button1->OnClick = Method(this, &TIndexParamDlg::Button1Click);
  Button3->OnClick = Method(this, &TIndexParamDlg::Button3Click);

  const int used = UsedCount();
  for (int i = 0; i < used; ++i) {
    const CNrIndexParam &p = formula->params[i];
    Labels[i]->SetCaption(FieldText(p.name, sizeof(p.name)) + ":");
    Edits[i]->SetText(formulaui::FormatGeneral(p.current));
  }
  // Unused pairs are hidden, not destroyed; the branch without parameters takes Labels[0] back for
  // its message.
  for (int i = used; i < 16; ++i) {
    Labels[i]->SetVisible(false);
    Edits[i]->SetVisible(false);
  }

  if (used > 0) {
    // Both columns' edits start 3 pixels after the widest label in use.
    int widest = 0;
    // Measured after the captions are set, since the auto-sized labels take their width from the
    // text.
    for (int i = 0; i < used; ++i) widest = std::max(widest, Labels[i]->Width());
    // With a widest label of 30 the shift is 50 - (12 + 30 + 3) = 5: each edit moves 5 to the left
    // and grows by 5, which keeps its right edge. A label of 60 gives -25, and the edits shrink
    // instead. One shift fits both columns because label and edit are 38 apart in each.
    const int shift = Edits[0]->Left() - (kLabelLeft[0] + widest + 3);
    for (TXPEdit *e : Edits) e->SetBounds(e->Left() - shift, e->Top(), e->Width() + shift, e->Height());

    Memo1->SetText(formula->usage ? formula->usage : "");
    // Everything below the rows moves up under the last one in use. With three parameters that row
    // ends at 42 + 21 = 63, so the check box goes to 74, the memo to 101 and the buttons to 101 +
    // 96 + 8 = 205.
    const int lastRowBottom = Edits[used - 1]->Top() + kEditHeight;
    CheckBox1->SetTop(lastRowBottom + 11);
    Memo1->SetTop(CheckBox1->Top() + 27);
    const int buttonsTop = Memo1->Top() + Memo1->Height() + 8;
    for (TXPButton *b : {Button1, Button2, Button3}) b->SetTop(buttonsTop);
    SetHeight(Button1->Top() + Button1->Height() + 40);
    SetActiveControl(Edits[0]);
  } else {
    Labels[0]->SetVisible(true);
    Labels[0]->SetCaption("此指标无需设置参数。");
    CheckBox1->SetVisible(false);
    Memo1->SetVisible(false);
    Button2->SetVisible(false);
    Button3->SetVisible(false);
    Button1->SetTop(Labels[0]->Top() + Labels[0]->Height() + 8);
    Button1->SetLeft((ClientWidth() - Button1->Width()) / 2);
    Button1->SetTabOrder(0);
    SetHeight(Button1->Top() + Button1->Height() + 40);
    SetActiveControl(Button1);
  }
}

// Limits the stored count to the sixteen edits, so every loop up to it stays inside Labels and
// Edits.
int TIndexParamDlg::UsedCount() const { return static_cast<int>(std::min<uint32_t>(formula_->paramCount, 16)); }

// Changes the edit texts only; the defaults still pass the checks of OK, and cancelling drops
// them.
void TIndexParamDlg::Button3Click(TObject *) {
  for (int i = 0; i < UsedCount(); ++i) Edits[i]->SetText(formulaui::FormatGeneral(formula_->params[i].defaultValue));
}

// Checks the edits in order and stops at the first one that is empty or that the user wants to
// change; mrNone then keeps the form open. Corrections already made to earlier edits stay.
void TIndexParamDlg::Button1Click(TObject *) {
  for (int i = 0; i < UsedCount(); ++i) {
    const CNrIndexParam &p = formula_->params[i];
    TXPEdit *edit = Edits[i];
    const std::string text = edit->GetText();
    if (text.empty()) {
      SetModalResult(mrNone);
      MessageBox(Handle(), kEmptyValue, "错误", MB_OK | MB_ICONERROR);
      if (edit->CanFocus()) edit->SetFocus();
      return;
    }
    // Text that is no number reads as 0 and is compared with the limits like a typed 0. The limits
    // themselves are allowed.
    const double value = formulaui::TextToDouble(text);
    if (value < p.min || value > p.max) {
      char question[192];
      std::snprintf(question, sizeof(question), kOutOfRange, i + 1);
      if (MessageBox(Handle(), question, "警告", MB_YESNO | MB_ICONWARNING) == IDYES) {
        SetModalResult(mrNone);
        if (edit->CanFocus()) edit->SetFocus();
        return;
      }
      // After "否" the nearer limit replaces the text: with limits 2 and 200, "1" becomes "2" and
      // "500" becomes "200". The caller reads the edits, so the correction has to be written
      // there.
      edit->SetText(formulaui::FormatGeneral(value < p.min ? p.min : p.max));
    }
  }
  SetModalResult(mrOk);
}

// ---------------------------------------------------------------------------------------

bool ScrapeRefLineNumber(const std::string &cell, double *value, int *decimals) {
  // Looks at no more than 63 bytes, cut so that no double-byte character is split. Single bytes
  // can be tested below because a GBK second byte starts at 0x40, above the signs, the point and
  // the digits.
  const std::string text = formulaui::CutGbk(cell, 63);
  size_t i = 0;
  auto starts = [](char c) { return c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9'); };
  while (i < text.size() && !starts(text[i])) ++i;
  std::string taken;
  bool point = false;
  bool digit = false;
  int afterPoint = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      digit = true;
      if (point) ++afterPoint;
    } else if ((c == '+' || c == '-') && taken.empty()) {
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
    // Digits, a leading sign and the first point all arrive here; the empty branch above only lets
    // the sign through. "abc-1.250x" yields "-1.250", so the value is -1.25 with 3 decimals, and
    // "1.2.3" yields "1.2".
    taken += c;
  }
  // A lone sign or point is no number; both outputs are then left as the caller set them.
  if (!digit) return false;
  *value = formulaui::TextToDouble(taken);
  *decimals = afterPoint;
  return true;
}

TIndexRefLineDlg::TIndexRefLineDlg(CNrIndex *formula, TComponent *AOwner) : TForm(AOwner), formula_(formula) {
  SetName("IndexRefLineDlg");
  SetCaption("参考线");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(315);
  SetClientHeight(230);

  const TKeyEvent keys = Method(this, &TIndexRefLineDlg::StringGrid1KeyDown);
  TFormulaStringGrid *grids[2];
  for (int g = 0; g < 2; ++g) {
    auto *grid = new TRefLineGrid(this, keys);
    grid->SetName(g == 0 ? "StringGrid1" : "StringGrid2");
    grid->SetParent(this);
    grid->SetBounds(8 + g * 153, 8, 146, 183);
    grid->SetColCount(2);
    grid->SetRowCount(9);
    grid->SetFixedCols(1);
    grid->SetFixedRows(1);
    grid->SetDefaultRowHeight(19);
    grid->SetColWidths(0, 40);
    grid->SetColWidths(1, 100);
    grid->SetScrollBars(ssNone);
    grid->SetOptions(grid->Options() | goEditing);
    grid->SetCells(0, 0, " 序号");
    grid->SetCells(1, 0, " 值");
    for (int r = 1; r <= 8; ++r) {
      char label[8];
      std::snprintf(label, sizeof(label), "%4d", g * 8 + r);
      grid->SetCells(0, r, label);
    }
    grid->OnKeyDown = keys;
    grids[g] = grid;
  }
  StringGrid1 = grids[0];
  StringGrid2 = grids[1];

  Button1 = MakeControl<TXPButton>(this, this, "Button1", 152, 198, 75, 25);
  Button1->SetCaption("确定");
  Button2 = MakeControl<TXPButton>(this, this, "Button2", 233, 198, 75, 25);
  Button2->SetCaption("取消");
  formulaui::SetOkCancel(Button1, Button2);
  Button1->OnClick = Method(this, &TIndexRefLineDlg::Button1Click);

  // Line i = 10 goes to the second grid, row 10 % 8 + 1 = 3. Only the value is put into the cell;
  // the decimals are counted again from its text on OK.
  for (uint32_t i = 0; i < formula->refLineCount && i < 16; ++i) {
    TFormulaStringGrid *grid = i < 8 ? StringGrid1 : StringGrid2;
    grid->SetCells(1, static_cast<int>(i % 8) + 1, formulaui::FormatGeneral(formula->refLines[i].value));
  }
  SetActiveControl(StringGrid1);
}

void TIndexRefLineDlg::Button1Click(TObject *) {
  for (TFormulaStringGrid *grid : {StringGrid1, StringGrid2}) {
    if (grid->EditorMode()) grid->SetEditorMode(false);  // the cell being edited counts
  }
  // Emptied first because the cells are the whole new list. Cells without a number add nothing,
  // and sixteen cells can give at most sixteen lines.
  formula_->refLineCount = 0;
  for (TFormulaStringGrid *grid : {StringGrid1, StringGrid2}) {
    for (int r = 1; r <= 8; ++r) {
      double value = 0;
      int decimals = 0;
      if (ScrapeRefLineNumber(grid->Cells(1, r), &value, &decimals)) formula_->AddRefLine(value, decimals);
    }
  }
  SetModalResult(mrOk);
}

// Serves the grids and their in-place editors. Enter and Escape are posted on to the form, and Key
// is zeroed so that the control with the focus does not act on them too.
void TIndexRefLineDlg::StringGrid1KeyDown(TObject *, WORD &Key, TShiftState) {
  if (Key == VK_RETURN || Key == VK_ESCAPE) {
    PostMessage(Handle(), WM_KEYDOWN, Key, 0);
    Key = 0;
  }
}
