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

  for (int n : ListedBlocks(highestKind, lowestKind, mode)) {
    listed_.push_back(HeldBlock::Of(n));
    BlockList->Items()->Add(TBlockGroup::blocks[n].name);
  }
  SelectRow(0);
}

std::vector<int> TEdtBlk::ListedNumbers() const {
  std::vector<int> out;
  for (const HeldBlock &b : listed_) out.push_back(b.number);
  return out;
}

BLOCKINFO *TEdtBlk::BlockOfRow(int row) {
  if (row < 0 || row >= static_cast<int>(listed_.size())) return nullptr;
  HeldBlock &held = listed_[static_cast<size_t>(row)];
  BLOCKINFO *b = held.Find();
  if (b == nullptr) {
    ShowBlockGone(Handle(), held);
    RemoveRow(row);
    return nullptr;
  }
  held.number = b->number;
  return b;
}

void TEdtBlk::RemoveRow(int row) {
  BlockList->Items()->Delete(row);
  listed_.erase(listed_.begin() + row);
  SelectRow(0);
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
  listed_.push_back(HeldBlock::Of(b->number));
  BlockList->Items()->Add(b->name);
  SelectRow(static_cast<int>(listed_.size()) - 1);
  RebuildFrameUserBlockMenu();
}

void TEdtBlk::ModifyBtnClick(TObject *) {
  const int row = BlockList->ItemIndex();
  BLOCKINFO *b = BlockOfRow(row);
  if (b == nullptr || !IsUserBlock(b->number)) return;
  std::unique_ptr<TModiBk> editor(NewForm<TModiBk>(this));
  editor->LoadBlock(b->number);
  if (editor->ShowModal() != mrOk) return;
  // The editor's run was a wait: the block is found again by its name.
  b = BlockOfRow(row);
  if (b == nullptr) return;
  const int number = b->number;
  if (!UpdateUserBlock(number, editor->Image())) return;
  listed_[static_cast<size_t>(row)] = HeldBlock::Of(number);
  BlockList->Items()->SetStrings(row, TBlockGroup::blocks[number].name);
  SelectRow(row);
  RebuildFrameUserBlockMenu();
  if (MFrame != nullptr) MFrame->NotifyViews(kNotifyMarketData, NoInstrument(), static_cast<DWORD>(number), 0);
}

void TEdtBlk::DeleteBtnClick(TObject *) {
  const int row = BlockList->ItemIndex();
  const BLOCKINFO *b = BlockOfRow(row);
  if (b == nullptr || !IsUserBlock(b->number)) return;
  if (MessageBox(Handle(), kDeleteBlockQuestion, "确认", MB_YESNO | MB_ICONWARNING | MB_TOPMOST) != IDYES) return;
  // The question was a wait: the block asked about is found again by its name.
  b = BlockOfRow(row);
  if (b == nullptr) return;
  const int number = b->number;
  RemoveRow(row);
  DeleteUserBlock(number);
  RebuildFrameUserBlockMenu();
  if (MFrame != nullptr) SendMessage(MFrame->FrameWindow(), WM_FRAME_BLOCKREMOVED, static_cast<WPARAM>(number), 0);
}

void TEdtBlk::OkBtnClick(TObject *) {
  const int row = BlockList->ItemIndex();
  chosen_ = false;
  chosenBlock_ = -1;
  if (row >= 0 && row < static_cast<int>(listed_.size())) {
    // A block gone since the list was made is refused; the dialog stays.
    const BLOCKINFO *b = BlockOfRow(row);
    if (b == nullptr) return;
    chosenBlock_ = b->number;
    chosen_ = true;
  }
  SetModalResult(mrOk);
}

void TEdtBlk::BlockListDblClick(TObject *Sender) {
  if (mode_ == BlockDialogMode::Edit) {
    ModifyBtnClick(Sender);
  } else if (BlockList->ItemIndex() >= 0) {
    OkBtnClick(Sender);
  }
}
