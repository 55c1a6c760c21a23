// TEdtBlk: the block dialog. In choose mode ("选择板块") the user picks one of the listed
// blocks; in edit mode ("编辑板块") the user's own blocks are listed and "新建", "修改"
// and "删除" create, change and delete them through the user-block editor (TModiBk).
// The caller may set a caption of its own after making it; after ShowModal returned mrOk
// it reads BlockChosen and ChosenBlock.
//
// Changes reach the block store and the user block file at once (BlockDialogActions.h);
// the frame (MFrame, when there is one) rebuilds its user-block menu after a new or deleted
// block, tells its views of a changed one (Notify code 10 with the block number) and gets
// WM_FRAME_BLOCKREMOVED (2627) for a deleted one.
//
// The rows keep their blocks by name and kind (HeldBlock): a new name table rebuilds the
// block store while the dialog, its editor or its question is up and may renumber the
// blocks. Each command finds its block again when it acts; a block gone meanwhile is
// refused with kBlockGoneFormat and its row taken out.
//
// Controls, by name: BlockList (the blocks by name, in block-number order), NewBtn "新建",
// ModifyBtn "修改", DeleteBtn "删除" (edit mode only), OkBtn "确定", CancelBtn "取消".
//
// GUI thread only.
#pragma once

#include <vector>

#include "controls/TXPButton.h"
#include "controls/TXPListBox.h"
#include "forms/Forms.h"
#include "quoteviews/BlockDialogActions.h"

class TEdtBlk : public TForm {
 public:
  // Lists every block in use whose kind lies between lowestKind and highestKind (edit
  // mode: the user blocks only) and selects the first.
  TEdtBlk(TComponent *owner, int highestKind, int lowestKind, BlockDialogMode mode);

  TXPListBox *BlockList = nullptr;
  TXPButton *NewBtn = nullptr;
  TXPButton *ModifyBtn = nullptr;
  TXPButton *DeleteBtn = nullptr;
  TXPButton *OkBtn = nullptr;
  TXPButton *CancelBtn = nullptr;

  void NewBtnClick(TObject *Sender);
  void ModifyBtnClick(TObject *Sender);
  void DeleteBtnClick(TObject *Sender);
  void OkBtnClick(TObject *Sender);
  void BlockListDblClick(TObject *Sender);

  BlockDialogMode Mode() const { return mode_; }
  // Set by "确定": whether a block was selected, and its block number (-1 for none).
  bool BlockChosen() const { return chosen_; }
  int ChosenBlock() const { return chosenBlock_; }
  // The block numbers of the list's rows, as last found.
  std::vector<int> ListedNumbers() const;

 private:
  // The block of `row` found again (its number noted), or null: none selected, or it is
  // gone (then the box said so and the row is taken out).
  BLOCKINFO *BlockOfRow(int row);
  void RemoveRow(int row);
  void SelectRow(int row);

  BlockDialogMode mode_;
  std::vector<HeldBlock> listed_;
  bool chosen_ = false;
  int chosenBlock_ = -1;
};
