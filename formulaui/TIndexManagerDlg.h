// TIndexManagerDlg ("指标管理"): organises the program's formula store (FormulaStore):
// groups, new, changed and deleted formulas, export and import of indicator files. Every
// change is made in the store at once; when the dialog goes and something changed, the
// store's save starts (CNrIndexManager::SaveAsync), also after "取消".
//
// The caller holds FormulaStore.lock for the dialog's whole life, so the save thread
// started at its destruction waits until the caller lets go (RunIndexManager does this).
//
// Tabs: "分组" (TreeView1: the groups with their formulas), "全部" (ListBox1: every
// formula) and "自编" (ListBox2: the user's own, without flag 0x8); both lists sort and
// select several. Tree nodes carry their CNrIndexGroup or CNrIndex, list items their
// CNrIndex.
#pragma once

#include <string>
#include <vector>

#include "formula/CNrIndexManager.h"
#include "formulaui/FormulaUiControls.h"

class TInputTextDlg;

class TIndexManagerDlg : public TForm {
 public:
  // mode: 0 manages the store (the only mode the program uses); a mode whose low byte is
  // not 0 only changes the caption to "选择指标".
  TIndexManagerDlg(int mode, TComponent *AOwner);
  ~TIndexManagerDlg() override;

  // Rebuilds the tree and both lists from the store.
  void FillLists();
  // Deletes one formula (refused for K and VOL): the frame is told while it is still in the
  // store, then it is unlinked and freed. False when refused.
  bool DeleteFormula(CNrIndex *formula);

  BYTE modified = 0;

  // Handlers.
  void TabControl1Change(TObject *Sender);
  void C1Click(TObject *Sender);       // "新建分组(&C)"
  void D1Click(TObject *Sender);       // "删除分组(&D)"
  void I1Click(TObject *Sender);       // "导入(&I)"
  void O1Click(TObject *Sender);       // "导出(&O)"
  void Button3Click(TObject *Sender);  // "新建"
  void Button4Click(TObject *Sender);  // "修改"
  void Button5Click(TObject *Sender);  // "删除"
  void TreeView1Change(TObject *Sender, TTreeNode *Node);
  void ListBoxClick(TObject *Sender);
  void FormDestroy(TObject *Sender);

  TFormulaTabControl *TabControl1;
  TFormulaTreeView *TreeView1;
  TFormulaListBox *ListBox1;  // "全部"
  TFormulaListBox *ListBox2;  // "自编"
  TXPMemo *Memo1;             // usage text
  TXPButton *Button3;         // "新建"
  TXPButton *Button4;         // "修改"
  TXPButton *Button5;         // "删除"
  TXPButton *Button8;         // "确定"
  TXPButton *Button9;         // "取消"
  TMainMenu *MainMenu1;
  TMenuItem *G1;  // "分组管理(&G)"
  TMenuItem *C1;  // "新建分组(&C)"
  TMenuItem *D1;  // "删除分组(&D)"
  TMenuItem *P1;  // "导入导出(&P)"
  TMenuItem *I1;  // "导入(&I)"
  TMenuItem *O1;  // "导出(&O)"

 private:
  TFormulaListBox *ShownList() const;
  // The formula the change command works on, null when none.
  CNrIndex *CurrentFormula();
  // The selected formulas of a list, in list order.
  std::vector<CNrIndex *> SelectedFormulas(TFormulaListBox *list);
  TTreeNode *GroupNode(const CNrIndexGroup *group);
  TTreeNode *FormulaNode(const CNrIndex *formula);
  // The group "其它" of the store, made (with its tree node) when missing.
  CNrIndexGroup *OtherGroup(TTreeNode **node);
  void AddFormulaItems(CNrIndexGroup *group, CNrIndex *formula, const std::string &text);
  void ShowUsageOf(const CNrIndex *formula);
  HWND Owner();
  // Asks for the formula's password until the answer equals it (any case); false on cancel.
  bool AskPassword(const char *password);

  bool destroyed_ = false;
};

// Shows the formula manager modally the way the main frame and the chart do: holding
// FormulaStore.lock for the dialog's whole life. Returns the modal result.
int RunIndexManager(TComponent *owner);

// Changing one stored formula, as the manager's "修改" and the chart's "修改公式" do it:
// "K", "TWR", "BAR" and "OX" (any case) are refused, a system formula is confirmed, a
// password asked for; after OK in the editor the edited definition is copied into the
// stored formula (its `next` kept) and, when the definition changed, the charts are told
// (CNrIndexManager::PostFormulaChanged). The caller holds FormulaStore.lock and starts the
// store's save. -1: refused or cancelled; 0: saved without a change charts see; 1: changed.
int EditStoredFormula(TWinControl *owner, CNrIndex *stored);
// Asks for a formula's password until it is given (any case) or the user cancels.
bool AskFormulaPassword(TComponent *owner, const char *password);
