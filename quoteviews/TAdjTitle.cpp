/*
 * Builds a dialog that edits every column scheme in a working copy and hands the result to the
 * program-wide table only on "确定". The constructor fills `work` from ColumnSchemes and the user's
 * settings, and `current` points at the scheme of the shown page, which the edit handlers change
 * directly. The rows of ListBox1 run parallel to `current->ids` and `current->widths`, those of
 * ListBox2 to `available`, so an edit of a list has to change both sides together. FillLists
 * reloads the shared controls at each page change, with `filling_` keeping the change handlers
 * from taking its own writes for typing.
 */
#include "quoteviews/TAdjTitle.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "datacore/TUtilData.h"
#include "frame/DialogParts.h"
#include "platform/MessageBox.h"
#include "platform/Sound.h"

namespace {

// Captions for the time of construction: the SetCaptions call at the constructor's end replaces
// them with the scheme names.
const char *const kPageCaptions[kColumnSchemeCount] = {"当前抬头", "期货经典", "股票经典", "外汇经典",
                                                        "自定义一", "自定义二", "自定义三"};

// The first `bytes` bytes of a text, never ending in half a GBK character.
void CopyName(char *out, const char *text, int bytes) {
  // `out` needs room for `bytes` + 1, as the closing zero comes on top of the copied bytes.
  int n = 0;
  while (text[n] != '\0' && n < bytes) {
    const int step = static_cast<unsigned char>(text[n]) >= 0x81 && text[n + 1] != '\0' ? 2 : 1;
    // A two-byte character that would cross the limit is dropped whole: with `bytes` = 3 and two
    // such characters, n stops at 2 because 2 + 2 > 3.
    if (n + step > bytes) break;
    n += step;
  }
  std::memcpy(out, text, static_cast<size_t>(n));
  out[n] = '\0';
}

// An integer of a text, or `otherwise` when it is none.
int IntOf(const char *text, int otherwise) {
  // The number must reach the end of the text: "12" gives 12, while "12a" and an empty text give
  // `otherwise`.
  char *end = nullptr;
  const long v = std::strtol(text, &end, 10);
  return end == text || *end != '\0' ? otherwise : static_cast<int>(v);
}

// The same bounds are set on UpDown1 and UpDown2 in the constructor and spelled out in the refusal
// texts, so they have to change together.
constexpr int kMinColumnWidth = 1, kMaxColumnWidth = 20;
constexpr int kMinFixedColumns = 0, kMaxFixedColumns = 5;

// A text that is no number is read as low - 1, which lies below the range and so fails the same
// test as a number that is too small.
bool InRange(const std::string &text, int low, int high) {
  const int v = IntOf(text.c_str(), low - 1);
  return v >= low && v <= high;
}

}  // namespace

const char *const kColumnWidthRangeText = "栏目宽度必须是1到20之间的整数。  ";
const char *const kFixedColumnsRangeText = "固定栏目的数量必须是0到5之间的整数。  ";
const char *const kSchemeNameEmptyText = "请输入方案名称。  ";

TAdjTitle::TAdjTitle(TComponent *AOwner) : TForm(AOwner) {
  SetName("AdjTitle");
  SetCaption("编辑栏目");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  Font()->SetName("宋体");
  Font()->SetHeight(-12);
  SetClientWidth(456);
  SetClientHeight(372);

  PageControl1 = dialogparts::Place<TXPPageControl>(this, this, "PageControl1", 8, 8, 440, 320);
  for (int k = 0; k < kColumnSchemeCount; ++k) {
    char name[24];
    std::snprintf(name, sizeof name, "TabSheet%d", k + 1);
    TTabSheet *sheet = new TTabSheet(this);
    sheet->SetName(name);
    sheet->SetPageControl(PageControl1);
    sheet->SetCaption(kPageCaptions[k]);
    // The tag is the scheme's index in `work`; TabSheet1Show and SelectScheme find the scheme by
    // it.
    sheet->SetTag(k);
    sheet->OnShow = Method(this, &TAdjTitle::TabSheet1Show);
    char label[24];
    const char *texts[] = {"方案名称:", "已选栏目:", "可选栏目:", "所选栏宽度(数字位数):", "固定栏目的数量:"};
    const int places[][2] = {{8, 10}, {8, 36}, {256, 36}, {8, 242}, {8, 268}};
    for (int i = 0; i < 5; ++i) {
      // Five labels a page: page 0 holds Label1 to Label5 and page 6 Label31 to Label35, which
      // leaves Label36 for the note below.
      std::snprintf(label, sizeof label, "Label%d", k * 5 + i + 1);
      dialogparts::Label(this, sheet, label, texts[i], places[i][0], places[i][1]);
    }
    TabSheets[k] = sheet;
  }

  // The shared controls stand in front of the pages, in form coordinates.
  Edit4 = dialogparts::Place<TXPEdit>(this, this, "Edit4", 90, 40, 120, 20);
  Edit4->SetMaxLength(kSchemeNameBytes);
  ListBox1 = dialogparts::Place<TXPListBox>(this, this, "ListBox1", 20, 86, 160, 160);
  ListBox2 = dialogparts::Place<TXPListBox>(this, this, "ListBox2", 268, 86, 168, 160);
  for (TXPListBox *list : {ListBox1, ListBox2}) {
    list->SetMultiSelect(true);
    list->SetStyle(lbOwnerDrawFixed);
    list->SetItemHeight(16);
    list->OnDrawItem2 = [this, list](TObject *, HDC dc, int index, const RECT &rect, TOwnerDrawState state) {
      DrawListItem(list, dc, index, rect, state);
    };
  }
  Button3 = dialogparts::Place<TXPButton>(this, this, "Button3", 190, 96, 68, 24);
  Button3->SetCaption("添加 <-");
  Button4 = dialogparts::Place<TXPButton>(this, this, "Button4", 190, 128, 68, 24);
  Button4->SetCaption("删除 ->");
  Button7 = dialogparts::Place<TXPButton>(this, this, "Button7", 190, 180, 68, 24);
  Button7->SetCaption("上移");
  Button8 = dialogparts::Place<TXPButton>(this, this, "Button8", 190, 212, 68, 24);
  Button8->SetCaption("下移");
  Edit1 = dialogparts::Place<TXPEdit>(this, this, "Edit1", 170, 272, 40, 20);
  Edit1->SetMaxLength(2);
  Edit1->SetText("1");
  UpDown1 = dialogparts::Place<TXPUpDown>(this, this, "UpDown1", 210, 272, 16, 20);
  UpDown1->SetMin(1);
  UpDown1->SetMax(20);
  UpDown1->SetPosition(1);
  UpDown1->SetAssociate(Edit1);
  Edit2 = dialogparts::Place<TXPEdit>(this, this, "Edit2", 170, 298, 40, 20);
  Edit2->SetText("0");
  UpDown2 = dialogparts::Place<TXPUpDown>(this, this, "UpDown2", 210, 298, 16, 20);
  UpDown2->SetMin(0);
  UpDown2->SetMax(5);
  UpDown2->SetPosition(0);
  UpDown2->SetAssociate(Edit2);
  Label36 = dialogparts::Label(this, this, "Label36", "注：修改栏目请同时修改对应栏目宽度。", 8, 342);
  Label36->SetWidth(260);
  Label36->Font()->SetColor(clRed);
  Button5 = dialogparts::Place<TXPButton>(this, this, "Button5", 292, 336, 75, 25);
  Button5->SetCaption("确定");
  Button5->SetDefault(true);
  Button5->SetModalResult(mrOk);
  Button2 = dialogparts::Place<TXPButton>(this, this, "Button2", 373, 336, 75, 25);
  Button2->SetCaption("取消");
  Button2->SetCancel(true);
  Button2->SetModalResult(mrCancel);

  Button3->OnClick = Method(this, &TAdjTitle::Button3Click);
  ListBox2->OnDblClick = Method(this, &TAdjTitle::Button3Click);
  Button4->OnClick = Method(this, &TAdjTitle::Button4Click);
  ListBox1->OnDblClick = Method(this, &TAdjTitle::Button4Click);
  Button7->OnClick = Method(this, &TAdjTitle::Button7Click);
  Button8->OnClick = Method(this, &TAdjTitle::Button8Click);
  ListBox1->OnClick = Method(this, &TAdjTitle::ListBox1Click);
  Edit1->OnChange = Method(this, &TAdjTitle::Edit1Change);
  Edit2->OnChange = Method(this, &TAdjTitle::Edit2Change);
  Edit4->OnChange = Method(this, &TAdjTitle::Edit4Change);
  Button5->OnClick = Method(this, &TAdjTitle::Button5Click);

  // The working copy.
  LoadColumnSchemes(nullptr);
  // The columns come from the program-wide table, the name from the user's settings, with
  // kDefaultSchemeName when none is stored there.
  for (int k = 0; k < kColumnSchemeCount; ++k) {
    WorkScheme &w = work[k];
    const ColumnScheme &s = ColumnSchemes[k];
    char section[24];
    char name[64];
    std::snprintf(section, sizeof section, "TableDef%d", k + 1);
    ReadUserString(section, "Name", kDefaultSchemeName, name, sizeof name);
    CopyName(w.name, name, kSchemeNameBytes);
    // The count is clamped because the loops over `ids` and `widths` trust it as an index bound.
    w.count = s.count < 0 ? 0 : (s.count > kMaxSchemeColumns ? kMaxSchemeColumns : s.count);
    w.fixed = s.fixed;
    for (int i = 0; i < kMaxSchemeColumns; ++i) {
      // Places from `count` on hold -1 in both arrays; removing a column and the copy back on "确定"
      // keep to the same rule.
      w.ids[i] = i < w.count ? s.ids[i] : -1;
      w.widths[i] = i < w.count ? s.widths[i] : -1;
    }
  }
  SetCaptions();
  // FillLists does nothing while `current` is null, so it is set first.
  current = &work[0];
  PageControl1->SetActivePageIndex(0);
  FillLists();
}

void TAdjTitle::SetCaptions() {
  for (int k = 0; k < kColumnSchemeCount; ++k) TabSheets[k]->SetCaption(work[k].name);
}

void TAdjTitle::SelectScheme(int index) {
  for (TTabSheet *sheet : TabSheets) {
    if (sheet->Tag() == index) PageControl1->SetActivePage(sheet);
  }
  // An index outside the table matches no sheet and leaves `current` as it was; the lists are then
  // just filled again.
  if (index >= 0 && index < kColumnSchemeCount) current = &work[index];
  FillLists();
}

void TAdjTitle::TabSheet1Show(TObject *Sender) {
  const int k = static_cast<int>(static_cast<TTabSheet *>(Sender)->Tag());
  if (k < 0 || k >= kColumnSchemeCount) return;
  current = &work[k];
  FillLists();
}

void TAdjTitle::FillLists() {
  if (current == nullptr) return;
  // Setting the edit texts may raise their change events, which would write half-filled values
  // back into the scheme.
  filling_ = true;
  // `current` must point into `work`: its distance from the start is the page index.
  const int k = static_cast<int>(current - work);
  TabSheets[k]->SetCaption(current->name);
  Edit4->SetText(current->name);
  char text[16];
  std::snprintf(text, sizeof text, "%d", current->fixed);
  Edit2->SetText(text);
  UpDown2->SetPosition(current->fixed);
  shownFixed_ = current->fixed;
  // The width shown is that of column 0, the row selected below; a scheme without columns shows 1.
  shownWidth_ = current->count > 0 ? current->widths[0] : 1;
  std::snprintf(text, sizeof text, "%d", current->count > 0 ? current->widths[0] : 1);
  Edit1->SetText(text);
  UpDown1->SetPosition(current->count > 0 ? current->widths[0] : 1);

  ListBox1->Items()->Clear();
  // Marks the fields the scheme already uses. An id that is not a known field is still listed in
  // ListBox1 but must not index this array.
  bool used[40] = {};
  for (int i = 0; i < current->count; ++i) {
    ListBox1->Items()->Add(DialogFieldName(current->ids[i]));
    if (IsKnownField(current->ids[i])) used[current->ids[i]] = true;
  }
  if (ListBox1->Count() > 0) ListBox1->SetSelected(0, true);
  ListBox2->Items()->Clear();
  availableCount = 0;
  // The unused fields are listed in ascending order, each row's field number going to the same
  // place in `available`.
  for (int f = 0; f < 40; ++f) {
    if (used[f]) continue;
    available[availableCount++] = f;
    ListBox2->Items()->Add(DialogFieldName(f));
  }
  if (ListBox2->Count() > 0) ListBox2->SetSelected(0, true);
  filling_ = false;
}

void TAdjTitle::Button3Click(TObject *) {
  if (current == nullptr) return;
  int i = 0;
  while (i < ListBox2->Count()) {
    // `i` advances only past rows that stay. After a move the next row slides into place i: with
    // rows 1 and 2 selected, row 2 becomes row 1 and is tested next.
    if (!ListBox2->Selected(i)) {
      ++i;
      continue;
    }
    // A full scheme stops the run; the rows not yet moved stay in ListBox2, still selected.
    if (current->count >= kMaxSchemeColumns) {
      MessageBeep(0);
      break;
    }
    current->ids[current->count] = available[i];
    current->widths[current->count] = 8;
    ++current->count;
    ListBox1->Items()->Add(ListBox2->Items()->Strings(i));
    ListBox2->Items()->Delete(i);
    // Closes the gap so that `available[i]` again belongs to row i of ListBox2.
    std::memmove(available + i, available + i + 1, sizeof(int32_t) * static_cast<size_t>(availableCount - i - 1));
    --availableCount;
  }
  if (ListBox1->Count() > 0) {
    ListBox1->ClearSelection();
    ListBox1->SetSelected(ListBox1->Count() - 1, true);
  }
}

void TAdjTitle::Button4Click(TObject *) {
  if (current == nullptr) return;
  int i = 0;
  while (i < ListBox1->Count()) {
    if (!ListBox1->Selected(i)) {
      ++i;
      continue;
    }
    // A removed field goes to the end of ListBox2, out of field order, until the next FillLists
    // lists the fields afresh.
    ListBox2->Items()->Add(ListBox1->Items()->Strings(i));
    if (availableCount < 40) available[availableCount++] = current->ids[i];
    // Ids and widths shift together so that each remaining column keeps its own width.
    for (int j = i; j + 1 < current->count; ++j) {
      current->ids[j] = current->ids[j + 1];
      current->widths[j] = current->widths[j + 1];
    }
    --current->count;
    current->ids[current->count] = current->widths[current->count] = -1;
    ListBox1->Items()->Delete(i);
  }
}

void TAdjTitle::SwapColumns(int a, int b) {
  std::swap(current->ids[a], current->ids[b]);
  std::swap(current->widths[a], current->widths[b]);
  const std::string ta = ListBox1->Items()->Strings(a);
  const std::string tb = ListBox1->Items()->Strings(b);
  // The selection moves with the columns, which lets the up and down handlers carry a row on at
  // the next click. Both flags are read before the texts are replaced.
  const bool sa = ListBox1->Selected(a);
  const bool sb = ListBox1->Selected(b);
  ListBox1->Items()->SetStrings(a, tb);
  ListBox1->Items()->SetStrings(b, ta);
  ListBox1->SetSelected(a, sb);
  ListBox1->SetSelected(b, sa);
}

void TAdjTitle::Button7Click(TObject *) {
  if (current == nullptr) return;
  // Runs from the top so that a selected block moves up one place as a whole: with rows 1 and 2
  // selected, 1 swaps with 0, then 2 with the freed place 1. A block already at the top stays, as
  // its first row has nowhere to go.
  for (int i = 1; i < current->count && i < ListBox1->Count(); ++i) {
    if (ListBox1->Selected(i) && !ListBox1->Selected(i - 1)) SwapColumns(i, i - 1);
  }
}

void TAdjTitle::Button8Click(TObject *) {
  if (current == nullptr) return;
  // Runs from the bottom: going down the list instead, a row just moved from 0 to 1 would be met
  // again at 1 and carried on to the end.
  for (int i = current->count - 2; i >= 0; --i) {
    if (i + 1 < ListBox1->Count() && ListBox1->Selected(i) && !ListBox1->Selected(i + 1)) SwapColumns(i, i + 1);
  }
}

void TAdjTitle::ListBox1Click(TObject *) {
  const int i = ListBox1->ItemIndex();
  if (current == nullptr || i < 0 || i >= current->count) return;
  char text[16];
  std::snprintf(text, sizeof text, "%d", current->widths[i]);
  // Showing a column's width is not an edit, so Edit1Change is held off; `shownWidth_` becomes the
  // value that a bad text falls back to.
  filling_ = true;
  shownWidth_ = current->widths[i];
  Edit1->SetText(text);
  UpDown1->SetPosition(current->widths[i]);
  filling_ = false;
}

// Sets the width of the focused row only, even when several are selected. Typing 25 over a shown 8
// stores 2 after the first digit, then goes back to 8, as 25 is out of range.
void TAdjTitle::Edit1Change(TObject *) {
  if (filling_ || current == nullptr) return;
  const int i = ListBox1->ItemIndex();
  if (i < 0 || i >= kMaxSchemeColumns || i >= current->count) return;
  // A width outside the up-down's range is not taken (the column keeps the width it had
  // when the field showed it); "确定" refuses it.
  current->widths[i] = InRange(Edit1->Text(), kMinColumnWidth, kMaxColumnWidth) ? IntOf(Edit1->Text().c_str(), 0)
                                                                                 : shownWidth_;
}

void TAdjTitle::Edit2Change(TObject *) {
  if (filling_ || current == nullptr) return;
  // An emptied field is no number, so the count returns to the one last shown until a digit from 0
  // to 5 is typed.
  current->fixed = InRange(Edit2->Text(), kMinFixedColumns, kMaxFixedColumns) ? IntOf(Edit2->Text().c_str(), 0)
                                                                             : shownFixed_;
}

void TAdjTitle::Edit4Change(TObject *) {
  if (filling_ || current == nullptr) return;
  const std::string text = Edit4->Text();
  // Clearing the field to type a new name keeps the old one meanwhile.
  if (text.empty()) return;
  CopyName(current->name, text.c_str(), kSchemeNameBytes);
  SetCaptions();
}

bool TAdjTitle::RefuseField(TXPEdit *field, const char *text) {
  // Takes back the mrOk that Button5 carries, which would otherwise close the dialog.
  SetModalResult(mrNone);
  MessageBox(Handle(), text, "错误", MB_OK | MB_ICONERROR | MB_TOPMOST);
  field->SetFocus();
  field->SelectAll();
  // The result is always true so that the call can end an && chain: it runs only after a check has
  // failed, and the caller then returns.
  return true;
}

void TAdjTitle::Button5Click(TObject *) {
  // The fields of the shown page as typed: a bad one keeps the dialog open, the scheme
  // keeping the value it had.
  if (current != nullptr) {
    // A name of nothing but spaces is refused like an empty one.
    if (Edit4->Text().find_first_not_of(' ') == std::string::npos && RefuseField(Edit4, kSchemeNameEmptyText)) return;
    const int column = ListBox1->ItemIndex();
    // The width is checked only when a column has the focus; without one the field belongs to no
    // column.
    if (column >= 0 && column < current->count && !InRange(Edit1->Text(), kMinColumnWidth, kMaxColumnWidth) &&
        RefuseField(Edit1, kColumnWidthRangeText))
      return;
    if (!InRange(Edit2->Text(), kMinFixedColumns, kMaxFixedColumns) && RefuseField(Edit2, kFixedColumnsRangeText)) return;
  }
  // Reached only once the checks have passed, so a refusal leaves both the settings and the shared
  // table untouched. Every scheme is written, not just the one shown.
  for (int k = 0; k < kColumnSchemeCount; ++k) {
    const WorkScheme &w = work[k];
    char section[24];
    std::snprintf(section, sizeof section, "TableDef%d", k + 1);
    WriteUserString(section, "Name", w.name);
    ColumnScheme &s = ColumnSchemes[k];
    s.count = w.count;
    s.fixed = w.fixed;
    for (int i = 0; i < kMaxSchemeColumns; ++i) {
      s.ids[i] = i < w.count ? w.ids[i] : -1;
      s.widths[i] = i < w.count ? w.widths[i] : -1;
    }
  }
}

void TAdjTitle::DrawListItem(TXPListBox *list, HDC dc, int index, const RECT &rect, TOwnerDrawState state) {
  const bool selected = (state & odSelected) != 0;
  HBRUSH brush = CreateSolidBrush(selected ? RGB(49, 106, 197) : RGB(255, 255, 255));
  // The background is painted before the index test, so that a call for no valid row still clears
  // its rectangle.
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
  if (index < 0 || index >= list->Count()) return;
  const std::string text = list->Items()->Strings(index);
  // Transparent mode keeps the text from painting its own background over the selection colour.
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, selected ? RGB(255, 255, 255) : RGB(0, 0, 0));
  TextOut(dc, rect.left + 3, rect.top + 1, text.c_str(), static_cast<int>(text.size()));
}
