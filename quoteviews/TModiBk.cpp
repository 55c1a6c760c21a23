/*
 * Builds the block editor dialog and passes each user action to a BlockEditorModel, which holds
 * the candidates, the members and the block image. A handler that acts on selected rows first
 * copies the list view's selection into the model, then calls the model's operation, then shows
 * the result. Row i of a list stands for index i in the model, so a list has to be shown again
 * after the model changes and before its selection is read. The candidate list is rebuilt on each
 * showing, while the chosen list is compared with shownMembers_ so that plain additions leave its
 * existing rows alone. The dialog closes with mrOk only when the model accepts the name and
 * members.
 */
#include "quoteviews/TModiBk.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "datacore/TDataIO.h"
#include "datacore/TMarketData.h"
#include "platform/Gbk.h"
#include "platform/ListControls.h"
#include "platform/MessageBox.h"

namespace {

constexpr int kMiddleLeft = 232;
constexpr int kMiddleWidth = 76;
constexpr int kButtonHeight = 25;

// A fixed-width text field of a record, without its NUL padding and without half a
// character at its end.
std::string FieldText(const char *field, size_t width) { return std::string(field, platform::GbkSafeLength(field, width)); }

// The category is an index into the table of the entry's own market. An unknown market or an index
// past the table gives an empty cell, and both are tested before the table is read.
std::string CategoryName(const STKNAME &e) {
  const TMarketData *m = TDataIO::Market(e.market);
  if (m == nullptr || e.category >= kMaxCategories) return std::string();
  const MKCATEGORY &c = m->info.categories[e.category];
  return FieldText(c.name, sizeof c.name);
}

// The rows of a list view that are selected, in order.
std::vector<int> SelectedRows(TXPListView *list) {
  std::vector<int> rows;
  HWND h = list->Handle();
  // LVM_GETNEXTITEM searches after the given row, so -1 starts at the top and each hit is the next
  // start. With rows 1 and 4 selected, the calls from -1, 1 and 4 return 1, 4 and -1, which ends
  // the loop.
  for (int i = -1; (i = static_cast<int>(SendMessage(h, LVM_GETNEXTITEM, static_cast<WPARAM>(i), LVNI_SELECTED))) >= 0;)
    rows.push_back(i);
  return rows;
}

// Only the bits in `mask` change: state 0 with mask LVIS_SELECTED deselects a row and leaves its
// focus mark alone.
void SetRowState(TXPListView *list, int row, UINT state, UINT mask) {
  LVITEM lv{};
  lv.state = state;
  lv.stateMask = mask;
  SendMessage(list->Handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&lv));
}

// Appends a row of cells (the caption and its sub-items).
void AddRow(TXPListView *list, const std::string &caption, std::initializer_list<std::string> sub) {
  TListItem *item = list->Items()->Add();
  item->SetCaption(caption);
  for (const std::string &s : sub) item->SubItems()->Add(s);
}

TXPListView *MakeList(TForm *form, const char *name, const char *hint,
                    std::initializer_list<std::pair<const char *, int>> columns) {
  auto *list = new TXPListView(form);
  list->SetName(name);
  list->SetParent(form);
  list->SetViewStyle(vsReport);
  list->SetMultiSelect(true);
  list->SetRowSelect(true);
  // Clicking a middle button takes the focus from the list; the rows the button will act on stay
  // highlighted.
  list->SetHideSelection(false);
  list->SetHint(hint);
  list->SetShowHint(true);
  for (const auto &[caption, width] : columns) {
    TListColumn *c = list->Columns()->Add();
    c->SetCaption(caption);
    c->SetWidth(width);
  }
  TXPListView::UseFlatHeader(list);
  return list;
}

}  // namespace

TModiBk::TModiBk(TComponent *owner) : TForm(owner) {
  SetName("ModiBk");
  SetCaption(kBlockEditorCaption);
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(548);
  SetClientHeight(392);

  NameLabel = new TLabel(this);
  NameLabel->SetName("NameLabel");
  NameLabel->SetParent(this);
  NameLabel->SetCaption("板块名称:");
  NameLabel->SetBounds(10, 14, 60, 13);
  NameEdit = new TXPEdit(this);
  NameEdit->SetName("NameEdit");
  NameEdit->SetParent(this);
  NameEdit->SetBounds(74, 10, 146, 21);
  NameEdit->SetMaxLength(kMaxBlockName);

  ChosenList = MakeList(this, "ChosenList", "已选商品", {{"代码", 70}, {"名称", 120}});
  ChosenList->SetBounds(10, 40, 210, 342);
  // The first click of the double click has already selected the row, so the button's handler
  // finds it in the selection.
  ChosenList->OnDblClick = Method(this, &TModiBk::RemoveBtnClick);

  MarketCombo = new TXPComboBox(this);
  MarketCombo->SetName("MarketCombo");
  MarketCombo->SetParent(this);
  MarketCombo->SetStyle(csDropDownList);
  MarketCombo->SetBounds(320, 10, 218, 21);
  MarketCombo->SetDropDownCount(16);
  for (int i = 0; i < model_.MarketCount(); ++i) MarketCombo->Items()->Add(model_.MarketName(i));
  MarketCombo->SetItemIndex(model_.MarketCount() > 0 ? 0 : -1);
  // Attached after the index is set: until here CandidateList is null, and the handler would show
  // rows in it.
  MarketCombo->OnChange = Method(this, &TModiBk::MarketComboChange);

  CandidateList = MakeList(this, "CandidateList", "待选商品", {{"代码", 62}, {"名称", 78}, {"类别", 56}});
  CandidateList->SetBounds(320, 40, 218, 306);
  CandidateList->OnDblClick = Method(this, &TModiBk::AddBtnClick);

  CodeLabel = new TLabel(this);
  CodeLabel->SetName("CodeLabel");
  CodeLabel->SetParent(this);
  CodeLabel->SetCaption("商品代码:");
  CodeLabel->SetBounds(320, 362, 60, 13);
  CodeEdit = new TXPEdit(this);
  CodeEdit->SetName("CodeEdit");
  CodeEdit->SetParent(this);
  CodeEdit->SetBounds(384, 358, 154, 21);
  CodeEdit->SetMaxLength(6);
  CodeEdit->SetHint("键入代码");
  CodeEdit->SetShowHint(true);
  CodeEdit->OnChange = Method(this, &TModiBk::CodeEditChange);
  CodeEdit->OnKeyDown = Method(this, &TModiBk::CodeEditKeyDown);

  struct ButtonDef {
    // Address of the dialog's own field, which the loop below fills with the new button.
    TXPButton **slot;
    const char *name;
    const char *caption;
    int top;
    // Null for the cancel button, which closes the dialog through its modal result alone.
    void (TModiBk::*click)(TObject *);
  };
  const ButtonDef buttons[] = {
      {&AddBtn, "AddBtn", "添加 <-", 60, &TModiBk::AddBtnClick},
      {&RemoveBtn, "RemoveBtn", "删除 ->", 93, &TModiBk::RemoveBtnClick},
      {&AddAllBtn, "AddAllBtn", "全选 <-", 126, &TModiBk::AddAllBtnClick},
      {&ClearBtn, "ClearBtn", "全清 ->", 159, &TModiBk::ClearBtnClick},
      {&UpBtn, "UpBtn", "上移", 212, &TModiBk::UpBtnClick},
      {&DownBtn, "DownBtn", "下移", 245, &TModiBk::DownBtnClick},
      {&OkBtn, "OkBtn", "确定", 324, &TModiBk::OkBtnClick},
      {&CancelBtn, "CancelBtn", "取消", 357, nullptr},
  };
  for (const ButtonDef &def : buttons) {
    auto *b = new TXPButton(this);
    b->SetName(def.name);
    b->SetParent(this);
    b->SetCaption(def.caption);
    b->SetBounds(kMiddleLeft, def.top, kMiddleWidth, kButtonHeight);
    if (def.click != nullptr) b->OnClick = Method(this, def.click);
    *def.slot = b;
  }
  // Enter reaches this button except from CodeEdit, whose key handler takes it for the search.
  OkBtn->SetDefault(true);
  CancelBtn->SetCancel(true);
  CancelBtn->SetModalResult(mrCancel);

  ShowCandidates();
  // Starts as a new block, so the dialog is usable even without a further call; a later
  // LoadBlock(n) replaces the name and the rows.
  LoadBlock(-1);
}

// ---- Showing the model ----

void TModiBk::ShowCandidates() {
  TListItems *items = CandidateList->Items();
  items->BeginUpdate();
  items->Clear();
  for (int i = 0; i < model_.CandidateCount(); ++i) {
    const STKNAME &e = model_.CandidateEntry(i);
    AddRow(CandidateList, FieldText(e.code, sizeof e.code), {FieldText(e.name, sizeof e.name), CategoryName(e)});
  }
  items->EndUpdate();
  // A second pass, because a row must exist before its state can be set.
  for (int i = 0; i < model_.CandidateCount(); ++i) {
    if (model_.IsCandidateSelected(i)) SetRowState(CandidateList, i, LVIS_SELECTED, LVIS_SELECTED);
  }
  // The first row gets the focus but no selection: the arrow keys start there, yet the add button
  // does not take a row the user never chose.
  if (model_.CandidateCount() > 0) SetRowState(CandidateList, 0, LVIS_FOCUSED, LVIS_FOCUSED);
}

void TModiBk::ShowMembers() {
  const int n = model_.MemberCount();
  const int shown = static_cast<int>(shownMembers_.size());
  // True when the rows on show are an unchanged beginning of the model's members. With A, B shown,
  // a model of A, B, C adds one row, and A, B adds none; B, A or just A makes the list start
  // again.
  bool appended = n >= shown;
  for (int i = 0; appended && i < shown; ++i) appended = model_.Member(i).stk.SameAs(shownMembers_[static_cast<size_t>(i)]);
  TListItems *items = ChosenList->Items();
  // Read before the rows are cleared, which would lose the scroll position.
  const int top = static_cast<int>(SendMessage(ChosenList->Handle(), LVM_GETTOPINDEX, 0, 0));
  items->BeginUpdate();
  if (!appended) {
    items->Clear();
    shownMembers_.clear();
  }
  // Starts behind the rows already shown, or at 0 when shownMembers_ was just cleared.
  for (int i = static_cast<int>(shownMembers_.size()); i < n; ++i) {
    const STKNAME *e = model_.MemberEntry(i);
    // A member without a name entry still gets a blank row; skipping it would shift the rows below
    // against the model's indexes.
    AddRow(ChosenList, e ? FieldText(e->code, sizeof e->code) : std::string(),
           {e ? FieldText(e->name, sizeof e->name) : std::string()});
    shownMembers_.push_back(model_.Member(i).stk);
  }
  items->EndUpdate();
  if (!appended) {
    // The rows were made again: the same rows stay in view, the selection is the model's.
    for (int i = 0; i < n; ++i) {
      if (model_.IsMemberSelected(i)) SetRowState(ChosenList, i, LVIS_SELECTED, LVIS_SELECTED);
    }
    if (top > 0 && n > 0) {
      // Going to the last row first makes the next call scroll upwards, which puts the old top row
      // at the top edge. With 50 rows, 15 in view and top 20, rows 35 to 49 appear first, then 20
      // to 34. If the list shrank to 10 rows, row 9 is used instead.
      SendMessage(ChosenList->Handle(), LVM_ENSUREVISIBLE, static_cast<WPARAM>(n - 1), 0);
      SendMessage(ChosenList->Handle(), LVM_ENSUREVISIBLE, static_cast<WPARAM>(std::min(top, n - 1)), 0);
    }
  }
}

void TModiBk::TakeCandidateSelection() {
  // The model's old selection is cleared first, or a row deselected in the list since the last
  // action would still be acted on.
  for (int i = 0; i < model_.CandidateCount(); ++i) model_.SelectCandidate(i, false);
  for (int row : SelectedRows(CandidateList)) model_.SelectCandidate(row, true);
}

void TModiBk::TakeMemberSelection() {
  for (int i = 0; i < model_.MemberCount(); ++i) model_.SelectMember(i, false);
  for (int row : SelectedRows(ChosenList)) model_.SelectMember(row, true);
}

// ---- The block ----

void TModiBk::LoadBlock(int n) {
  model_.LoadBlock(n);
  NameEdit->SetText(model_.Image().name);
  ShowMembers();
}

// ---- Handlers ----

void TModiBk::MarketComboChange(TObject *) {
  if (!CodeEdit->Text().empty()) {
    // Clearing the edit runs CodeEditChange; the flag makes it return, so the old market is not
    // filtered and shown once more before the new one is selected.
    settingCode_ = true;
    CodeEdit->Clear();
    settingCode_ = false;
  }
  model_.SelectMarket(MarketCombo->ItemIndex());
  ShowCandidates();
}

void TModiBk::CodeEditChange(TObject *) {
  if (settingCode_) return;
  const int found = model_.SetFilter(CodeEdit->Text().c_str());
  ShowCandidates();
  // With no match the keys stay in the edit, where the text can be corrected.
  if (found == 0) CodeEdit->SetFocus();
}

void TModiBk::CodeEditKeyDown(TObject *, WORD &Key, TShiftState) {
  if (Key != VK_RETURN) return;
  // Enter belongs to the search: it never closes the dialog from here.
  Key = 0;
  // Without a single candidate to take, the typed text and the list stay as they are.
  if (!model_.TakeSingleCandidate()) return;
  ShowMembers();
  // settingCode_ is left unset here on purpose of the flow: CodeEditChange runs, sets the empty
  // filter and shows the candidates again, ready for the next code.
  CodeEdit->Clear();
}

void TModiBk::AddBtnClick(TObject *) {
  TakeCandidateSelection();
  model_.AddSelectedCandidates();
  ShowMembers();
  // An add leaves the candidate rows in place, so just the highlights are matched to the model.
  // SelectedRows returns a finished copy, which makes it possible to deselect rows while looping.
  for (int row : SelectedRows(CandidateList)) {
    if (!model_.IsCandidateSelected(row)) SetRowState(CandidateList, row, 0, LVIS_SELECTED);
  }
}

void TModiBk::AddAllBtnClick(TObject *) {
  model_.AddAllCandidates();
  ShowMembers();
}

void TModiBk::RemoveBtnClick(TObject *) {
  TakeMemberSelection();
  if (model_.RemoveSelectedMembers() > 0) ShowMembers();
}

void TModiBk::ClearBtnClick(TObject *) {
  model_.ClearMembers();
  ShowMembers();
}

void TModiBk::UpBtnClick(TObject *) {
  // A changed order fails the comparison in ShowMembers, so the rows are rebuilt and the highlight
  // follows the model's selection, not the old row numbers.
  TakeMemberSelection();
  model_.MoveUp();
  ShowMembers();
}

void TModiBk::DownBtnClick(TObject *) {
  TakeMemberSelection();
  model_.MoveDown();
  ShowMembers();
}

// The name edit at fault takes the keys with its text selected, so that the next name
// typed replaces it.
void TModiBk::FocusName() {
  NameEdit->SetFocus();
  NameEdit->SelectAll();
}

void TModiBk::OkBtnClick(TObject *) {
  // For each result but kAccepted no modal result is set, so the dialog stays open and the focus
  // goes to the control that needs attention.
  const BlockEditorModel::AcceptResult result = model_.Accept(NameEdit->Text().c_str());
  // The members were found again: those whose contract left the name table are gone.
  if (result != BlockEditorModel::kAccepted) ShowMembers();
  switch (result) {
    case BlockEditorModel::kNoMembers:
      MessageBox(Handle(), kChooseMembersText, "警告", MB_OK | MB_ICONWARNING | MB_TOPMOST);
      // The instruments are chosen in the candidate list: it takes the keys.
      CandidateList->SetFocus();
      return;
    case BlockEditorModel::kNoName:
      MessageBox(Handle(), kBlockNameEmptyText, "警告", MB_OK | MB_ICONWARNING | MB_TOPMOST);
      FocusName();
      return;
    case BlockEditorModel::kNameTaken: {
      char text[160];
      // The name shown comes from the model's image, not from the edit; snprintf cuts a message
      // longer than the buffer.
      std::snprintf(text, sizeof text, kBlockNameTakenFormat, model_.Image().name);
      MessageBox(Handle(), text, "警告", MB_OK | MB_ICONWARNING | MB_TOPMOST);
      FocusName();
      return;
    }
    case BlockEditorModel::kAccepted:
      SetModalResult(mrOk);
      return;
  }
}
