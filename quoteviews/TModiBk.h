// TModiBk: the user-block editor ("编辑板块股"), the modal dialog in which the user names a
// block and composes its instruments: the chosen ones on the left, the instruments of one
// market on the right (narrowed by a code, name or pinyin-initials search), buttons between
// them and to reorder the chosen ones. The block dialog (TEdtBlk) makes it for "新建" and
// "修改", loads a block and, after mrOk, takes Image() back into the block store.
//
// What the editor does lives in BlockEditorModel; the dialog shows the model's lists,
// copies the lists' selections into it before an action and shows the result afterwards.
//
// Controls, by name: NameLabel "板块名称:" and NameEdit (15 bytes); ChosenList ("已选商品",
// multi-select; columns "代码", "名称"); MarketCombo (the market blocks); CandidateList
// ("待选商品", multi-select; columns "代码", "名称", "类别"); CodeLabel "商品代码:" and
// CodeEdit ("键入代码", 6); AddBtn "添加 <-", RemoveBtn "删除 ->", AddAllBtn "全选 <-",
// ClearBtn "全清 ->", UpBtn "上移", DownBtn "下移", OkBtn "确定" (default), CancelBtn
// "取消" (cancel).
//
// GUI thread only.
#pragma once

#include <vector>

#include "controls/TXPButton.h"
#include "controls/TXPComboBox.h"
#include "controls/TXPEdit.h"
#include "controls/TXPListView.h"
#include "forms/Forms.h"
#include "quoteviews/BlockEditorModel.h"

class TModiBk : public TForm {
 public:
  explicit TModiBk(TComponent *owner);

  TLabel *NameLabel = nullptr;
  TXPEdit *NameEdit = nullptr;
  TXPListView *ChosenList = nullptr;
  TXPComboBox *MarketCombo = nullptr;
  TXPListView *CandidateList = nullptr;
  TLabel *CodeLabel = nullptr;
  TXPEdit *CodeEdit = nullptr;
  TXPButton *AddBtn = nullptr;
  TXPButton *RemoveBtn = nullptr;
  TXPButton *AddAllBtn = nullptr;
  TXPButton *ClearBtn = nullptr;
  TXPButton *UpBtn = nullptr;
  TXPButton *DownBtn = nullptr;
  TXPButton *OkBtn = nullptr;
  TXPButton *CancelBtn = nullptr;

  // n < 0: a new block ("新板块", kind 3); else block n with its members that still have a
  // name entry. The name goes into NameEdit, the members into ChosenList.
  void LoadBlock(int n);
  // After mrOk: the block image (name, number, kind, count and members).
  const BLOCKINFO &Image() { return model_.Image(); }
  bool Saved() const { return model_.Saved(); }
  const BlockEditorModel &Model() const { return model_; }

  void MarketComboChange(TObject *Sender);
  void CodeEditChange(TObject *Sender);
  void CodeEditKeyDown(TObject *Sender, WORD &Key, TShiftState Shift);
  void AddBtnClick(TObject *Sender);
  void RemoveBtnClick(TObject *Sender);
  void AddAllBtnClick(TObject *Sender);
  void ClearBtnClick(TObject *Sender);
  void UpBtnClick(TObject *Sender);
  void DownBtnClick(TObject *Sender);
  void OkBtnClick(TObject *Sender);

 private:
  // The candidates as the model lists them, its selection shown.
  void ShowCandidates();
  // The chosen members as the model holds them, with their selection; rows added at the
  // end are only appended.
  void ShowMembers();
  void TakeCandidateSelection();
  void TakeMemberSelection();
  void FocusName();

  BlockEditorModel model_;
  std::vector<STKPTR> shownMembers_;  // the instruments ChosenList shows, in order
  bool settingCode_ = false;          // CodeEdit is cleared by the dialog itself
};
