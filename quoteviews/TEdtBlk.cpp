#include "quoteviews/TEdtBlk.h"

#include <memory>

#include "frame/FrameMenus.h"
#include "frame/FrameMessages.h"
#include "frame/MainFrame.h"
#include "platform/MessageBox.h"
#include "quoteviews/TModiBk.h"

namespace {

constexpr int kButtonLeft = 222;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 25;

TXPButton *MakeButton(TForm *form, const char *name, const char *caption, int top) {
  auto *b = new TXPButton(form);
  b->SetName(name);
  b->SetParent(form);
  b->SetCaption(caption);
  b->SetBounds(kButtonLeft, top, kButtonWidth, kButtonHeight);
  return b;
}

// The frame's "自选板块" menu made again after a user block was added, renamed or deleted.
void RebuildFrameUserBlockMenu() {
  if (MFrame != nullptr && MFrame->Menus() != nullptr) MFrame->Menus()->RebuildUserBlockMenu();
}

}  // namespace

TEdtBlk::TEdtBlk(TComponent *owner, int highestKind, int lowestKind, BlockDialogMode mode)
    : TForm(owner), mode_(mode) {
  SetName("EdtBlk");
  SetCaption(BlockDialogCaption(mode));
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(314);
  SetClientHeight(270);

  BlockList = new TXPListBox(this);
  BlockList->SetName("BlockList");
  BlockList->SetParent(this);
  BlockList->SetBounds(10, 10, 200, 250);
  BlockList->OnDblClick = Method(this, &TEdtBlk::BlockListDblClick);

  NewBtn = MakeButton(this, "NewBtn", "新建", 10);
  NewBtn->OnClick = Method(this, &TEdtBlk::NewBtnClick);
  ModifyBtn = MakeButton(this, "ModifyBtn", "修改", 43);
  ModifyBtn->OnClick = Method(this, &TEdtBlk::ModifyBtnClick);
  DeleteBtn = MakeButton(this, "DeleteBtn", "删除", 76);
  DeleteBtn->OnClick = Method(this, &TEdtBlk::DeleteBtnClick);
  const bool edit = mode == BlockDialogMode::Edit;
  NewBtn->SetVisible(edit);
  ModifyBtn->SetVisible(edit);
  DeleteBtn->SetVisible(edit);

  OkBtn = MakeButton(this, "OkBtn", "确定", 202);
  OkBtn->SetDefault(true);
  OkBtn->OnClick = Method(this, &TEdtBlk::OkBtnClick);
  CancelBtn = MakeButton(this, "CancelBtn", "取消", 235);
  CancelBtn->SetCancel(true);
  CancelBtn->SetModalResult(mrCancel);

  listed_ = ListedBlocks(highestKind, lowestKind, mode);
  for (int n : listed_) BlockList->Items()->Add(TBlockGroup::blocks[n].name);
  SelectRow(0);
}

int TEdtBlk::SelectedBlock() {
  const int row = BlockList->ItemIndex();
  return row >= 0 && row < static_cast<int>(listed_.size()) ? listed_[static_cast<size_t>(row)] : -1;
}

void TEdtBlk::SelectRow(int row) {
  BlockList->SetItemIndex(row < static_cast<int>(listed_.size()) ? row : -1);
}

void TEdtBlk::NewBtnClick(TObject *) {
  if (TBlockGroup::IsFull()) {
    MessageBox(Handle(), kBlockLimitText, "错误", MB_OK | MB_ICONERROR | MB_TOPMOST);
    return;
  }
  if (TBlockGroup::FindUserGroup() == nullptr) return;
  std::unique_ptr<TModiBk> editor(NewForm<TModiBk>(this));
  editor->LoadBlock(-1);
  if (editor->ShowModal() != mrOk) return;
  BLOCKINFO *b = AddUserBlock(editor->Image());
  if (b == nullptr) return;
  listed_.push_back(b->number);
  BlockList->Items()->Add(b->name);
  SelectRow(static_cast<int>(listed_.size()) - 1);
  RebuildFrameUserBlockMenu();
}

void TEdtBlk::ModifyBtnClick(TObject *) {
  const int row = BlockList->ItemIndex();
  const int number = SelectedBlock();
  if (!IsUserBlock(number)) return;
  std::unique_ptr<TModiBk> editor(NewForm<TModiBk>(this));
  editor->LoadBlock(number);
  if (editor->ShowModal() != mrOk) return;
  if (!UpdateUserBlock(number, editor->Image())) return;
  BlockList->Items()->SetStrings(row, TBlockGroup::blocks[number].name);
  SelectRow(row);
  RebuildFrameUserBlockMenu();
  if (MFrame != nullptr) MFrame->NotifyViews(kNotifyMarketData, NoInstrument(), static_cast<DWORD>(number), 0);
}

void TEdtBlk::DeleteBtnClick(TObject *) {
  const int row = BlockList->ItemIndex();
  const int number = SelectedBlock();
  if (!IsUserBlock(number)) return;
  if (MessageBox(Handle(), kDeleteBlockQuestion, "确认", MB_YESNO | MB_ICONWARNING | MB_TOPMOST) != IDYES) return;
  BlockList->Items()->Delete(row);
  listed_.erase(listed_.begin() + row);
  SelectRow(0);
  DeleteUserBlock(number);
  RebuildFrameUserBlockMenu();
  if (MFrame != nullptr) SendMessage(MFrame->FrameWindow(), WM_FRAME_BLOCKREMOVED, static_cast<WPARAM>(number), 0);
}

void TEdtBlk::OkBtnClick(TObject *) {
  chosenBlock_ = SelectedBlock();
  chosen_ = chosenBlock_ >= 0;
  SetModalResult(mrOk);
}

void TEdtBlk::BlockListDblClick(TObject *Sender) {
  if (mode_ == BlockDialogMode::Edit) {
    ModifyBtnClick(Sender);
  } else if (BlockList->ItemIndex() >= 0) {
    OkBtnClick(Sender);
  }
}
