/*
 * Shows the formulas of FormulaStore in a tree by group and in two flat lists, and creates, edits,
 * deletes, exports and imports them. Tree nodes and list items hold plain pointers to the store's
 * objects, so a handler that adds or removes a group or formula must change the store and the
 * shown items together. Handlers mark their changes in modified, and the store is saved when the
 * dialog is destroyed. RunIndexManager holds the store's lock during all of this.
 */
#include "formulaui/TIndexManagerDlg.h"

#include <cstdio>
#include <cstring>

#include "formula/NrExport.h"
#include "formulaui/FormulaUiText.h"
#include "formulaui/TIndexEditorDlg.h"
#include "formulaui/TInputTextDlg.h"
#include "platform/Files.h"
#include "platform/Gbk.h"
#include "platform/MessageBox.h"

using formulaui::MakeControl;

namespace {

// The group that receives formulas with no other place to go; OtherGroup creates it on demand and
// D1Click refuses to delete it.
constexpr char kOtherGroup[] = "其它";
constexpr char kNioFilter[] = "指标导出文件(*.nio)|*.nio";

// List items carry their formula; the lists never own or touch it.
TObject *ItemData(CNrIndex *formula) { return reinterpret_cast<TObject *>(formula); }
CNrIndex *ItemFormula(TObject *data) { return reinterpret_cast<CNrIndex *>(data); }

// The name is a fixed array, so strnlen stops at its end even when no terminating zero is there.
std::string NameOf(const CNrIndex *formula) { return std::string(formula->name, strnlen(formula->name, sizeof(formula->name))); }

std::string ItemText(const CNrIndex *formula) {
  return NameOf(formula) + " " + std::string(formula->description, strnlen(formula->description, sizeof(formula->description)));
}

// The format must hold exactly one %s. snprintf cuts a result longer than 639 bytes, which
// shortens the message but cannot overrun the buffer.
std::string Format1(const char *format, const std::string &value) {
  char text[640];
  std::snprintf(text, sizeof(text), format, value.c_str());
  return text;
}

bool NameIsOneOf(const CNrIndex *formula, std::initializer_list<const char *> names) {
  for (const char *n : names) {
    if (platform::GbkEqualNoCase(NameOf(formula), n)) return true;
  }
  return false;
}

// Tests just for the failure value, so a directory of that name counts as existing too.
bool FileExists(const std::string &path) { return GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The password question of an export or import, asked with one dialog for the whole run:
// its check box "所有加密指标均使用此密码" starts checked and keeps what the user left.
NrPasswordPrompt FormulaPasswordPrompt(TInputTextDlg *ask) {
  // The lambda keeps the bare dialog pointer, so the dialog must outlive the prompt; O1Click and
  // I1Click delete it after the run. When the user cancels, it returns false and leaves forAll
  // untouched.
  return [ask](const CNrIndex &formula, std::string *text, bool *forAll) {
    ask->Setup("输入密码", Format1("请输入指标 %s 的密码:", NameOf(&formula)).c_str(), "所有加密指标均使用此密码", 1, 31);
    if (!InputText(ask, text)) return false;
    *forAll = ask->CheckBox1->Checked();
    return true;
  };
}


}  // namespace

TIndexManagerDlg::TIndexManagerDlg(int mode, TComponent *AOwner) : TForm(AOwner) {
  SetName("IndexManagerDlg");
  // Just the low byte of mode counts: 0 gives the manager caption, any other value the selection
  // caption.
  SetCaption((mode & 0xFF) ? "选择指标" : "指标管理");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);

  MainMenu1 = new TMainMenu(this);
  MainMenu1->SetName("MainMenu1");
  G1 = formulaui::MakeMenuItem(this, MainMenu1->Items(), "G1", "分组管理(&G)");
  C1 = formulaui::MakeMenuItem(this, G1, "C1", "新建分组(&C)");
  D1 = formulaui::MakeMenuItem(this, G1, "D1", "删除分组(&D)");
  P1 = formulaui::MakeMenuItem(this, MainMenu1->Items(), "P1", "导入导出(&P)");
  I1 = formulaui::MakeMenuItem(this, P1, "I1", "导入(&I)");
  O1 = formulaui::MakeMenuItem(this, P1, "O1", "导出(&O)");
  C1->OnClick = Method(this, &TIndexManagerDlg::C1Click);
  D1->OnClick = Method(this, &TIndexManagerDlg::D1Click);
  I1->OnClick = Method(this, &TIndexManagerDlg::I1Click);
  O1->OnClick = Method(this, &TIndexManagerDlg::O1Click);
  SetMenu(MainMenu1);
  SetClientWidth(407);
  SetClientHeight(365);

  TabControl1 = MakeControl<TFormulaTabControl>(this, this, "TabControl1", 8, 8, 306, 238);
  TabControl1->Tabs()->Add("分组");
  TabControl1->Tabs()->Add("全部");
  TabControl1->Tabs()->Add("自编");
  TabControl1->OnChange = Method(this, &TIndexManagerDlg::TabControl1Change);
  TreeView1 = MakeControl<TFormulaTreeView>(TabControl1, this, "TreeView1", 4, 26, 298, 208);
  TreeView1->SetReadOnly(true);
  TreeView1->SetHideSelection(false);
  TreeView1->OnChange = Method(this, &TIndexManagerDlg::TreeView1Change);
  ListBox1 = MakeControl<TFormulaListBox>(TabControl1, this, "ListBox1", 4, 26, 298, 208);
  ListBox2 = MakeControl<TFormulaListBox>(TabControl1, this, "ListBox2", 4, 26, 298, 208);
  // Both lists lie on the same rectangle as the tree; TabControl1Change shows one of the three at
  // a time, so the lists start hidden.
  for (TFormulaListBox *list : {ListBox1, ListBox2}) {
    list->SetMultiSelect(true);
    list->SetExtendedSelect(true);
    list->SetSorted(true);
    list->SetVisible(false);
    list->OnClick = Method(this, &TIndexManagerDlg::ListBoxClick);
    list->OnDblClick = Method(this, &TIndexManagerDlg::Button4Click);
  }
  TreeView1->OnDblClick = Method(this, &TIndexManagerDlg::Button4Click);

  Memo1 = MakeControl<TXPMemo>(this, this, "Memo1", 8, 254, 391, 103);
  Memo1->SetReadOnly(true);
  Memo1->SetScrollBars(ssVertical);

  // This call sets the button pointers through their addresses, so the lines that use Button3 to
  // Button9 must come after it.
  formulaui::MakeButtonColumn(this, 324, 75, {
      {&Button3, "Button3", "新建", 34}, {&Button4, "Button4", "修改", 66}, {&Button5, "Button5", "删除", 98},
      {&Button8, "Button8", "确定", 189}, {&Button9, "Button9", "取消", 221},
  });
  formulaui::SetOkCancel(Button8, Button9);
  Button3->OnClick = Method(this, &TIndexManagerDlg::Button3Click);
  Button4->OnClick = Method(this, &TIndexManagerDlg::Button4Click);
  Button5->OnClick = Method(this, &TIndexManagerDlg::Button5Click);

  FillLists();
  TabControl1->SetTabIndex(0);
  // The null Sender marks a call from code: the right view and usage text are shown, but focus is
  // not moved while the form is still being built.
  TabControl1Change(nullptr);
  SetActiveControl(TreeView1);
}

// FormDestroy may already have run as an event handler; destroyed_ turns the second call into a
// no-op.
TIndexManagerDlg::~TIndexManagerDlg() { FormDestroy(this); }

void TIndexManagerDlg::FormDestroy(TObject *) {
  if (destroyed_) return;
  destroyed_ = true;
  // The modal result is not looked at: the edits were made directly in the store, so closing with
  // the cancel button keeps and saves them as well.
  if (modified) {
    modified = 0;
    FormulaStore.SaveAsync();
  }
}

HWND TIndexManagerDlg::Owner() { return formulaui::BoxOwner(this); }

// Rebuilds all three views from the store and drops every old item pointer. It leaves the memo
// empty, so callers follow it with TabControl1Change to show the usage of the current item.
void TIndexManagerDlg::FillLists() {
  TreeView1->Items()->BeginUpdate();
  TreeView1->Items()->Clear();
  ListBox1->Clear();
  ListBox2->Clear();
  for (CNrIndexGroup *g = FormulaStore.groups; g; g = g->next) {
    TTreeNode *node = TreeView1->Items()->AddObject(nullptr, std::string(g->name, strnlen(g->name, sizeof(g->name))), g);
    for (CNrIndex *f = g->formulas; f; f = f->next) {
      const std::string text = ItemText(f);
      TreeView1->Items()->AddChildObject(node, text, f);
      ListBox1->Items()->AddObject(text, ItemData(f));
      // The third tab lists formulas without the system flag; a system formula appears in the tree
      // and in ListBox1 but not here.
      if (!(f->flags & kNrSystemFormula)) ListBox2->Items()->AddObject(text, ItemData(f));
    }
  }
  TreeView1->Items()->EndUpdate();
  for (TFormulaListBox *list : {ListBox1, ListBox2}) {
    if (list->Count() > 0) {
      // In a multi-select list, selection and item index are separate states, and CurrentFormula
      // needs both, so both are set.
      list->SetSelected(0, true);
      list->SetItemIndex(0);
    }
  }
  Memo1->Clear();
}

// Returns null on the tree tab; callers have to handle that.
TFormulaListBox *TIndexManagerDlg::ShownList() const {
  switch (TabControl1->TabIndex()) {
    case 1: return ListBox1;
    case 2: return ListBox2;
    default: return nullptr;
  }
}

void TIndexManagerDlg::TabControl1Change(TObject *Sender) {
  const int tab = TabControl1->TabIndex();
  TreeView1->SetVisible(tab == 0);
  ListBox1->SetVisible(tab == 1);
  ListBox2->SetVisible(tab == 2);
  TWinControl *shown = tab == 0 ? static_cast<TWinControl *>(TreeView1) : ShownList();
  // Focus follows a tab change by the user (Sender set), not the calls from code that pass null.
  if (Sender && shown && shown->CanFocus()) shown->SetFocus();
  if (tab == 0) TreeView1Change(TreeView1, TreeView1->Selected());
  else ListBoxClick(ShownList());
}

void TIndexManagerDlg::ShowUsageOf(const CNrIndex *formula) {
  Memo1->SetText(formula && formula->usage ? formula->usage : "");
}

void TIndexManagerDlg::TreeView1Change(TObject *, TTreeNode *Node) {
  // A node's level tells what its data is: top nodes carry a CNrIndexGroup, child nodes a
  // CNrIndex. The parent test must come before the cast, or a group would be read as a formula.
  ShowUsageOf(Node && Node->Parent() ? static_cast<CNrIndex *>(Node->Data()) : nullptr);
}

void TIndexManagerDlg::ListBoxClick(TObject *Sender) {
  auto *list = dynamic_cast<TFormulaListBox *>(Sender);
  // A null Sender or one of another class gives index -1, which clears the memo and keeps list
  // from being used below.
  const int index = list ? list->ItemIndex() : -1;
  // The item index can rest on an item that was just deselected with Ctrl; the usage is then
  // cleared instead of shown.
  ShowUsageOf(index >= 0 && list->Selected(index) ? ItemFormula(list->Items()->Objects(index)) : nullptr);
}

// Compares pointers without reading the group, and returns null when no top node carries it.
TTreeNode *TIndexManagerDlg::GroupNode(const CNrIndexGroup *group) {
  for (TTreeNode *n = TreeView1->Items()->GetFirstNode(); n; n = n->GetNextSibling()) {
    if (n->Data() == group) return n;
  }
  return nullptr;
}

TTreeNode *TIndexManagerDlg::FormulaNode(const CNrIndex *formula) {
  for (TTreeNode *g = TreeView1->Items()->GetFirstNode(); g; g = g->GetNextSibling()) {
    for (int i = 0; i < g->Count(); ++i) {
      if (g->Item(i)->Data() == formula) return g->Item(i);
    }
  }
  return nullptr;
}

// Returns the fallback group and its tree node, creating both when the store has none. The node
// can come back null if an existing group is not in the tree. Setting modified is left to the
// callers.
CNrIndexGroup *TIndexManagerDlg::OtherGroup(TTreeNode **node) {
  CNrIndexGroup *other = FormulaStore.FindGroup(kOtherGroup);
  if (other) {
    *node = GroupNode(other);
    return other;
  }
  other = new CNrIndexGroup(kOtherGroup);
  FormulaStore.AddGroup(other);
  *node = TreeView1->Items()->AddObject(nullptr, kOtherGroup, other);
  return other;
}

// Mirrors a formula already added to its group in the views, under the same system flag rule as
// FillLists; DeleteFormula takes these items out again.
void TIndexManagerDlg::AddFormulaItems(CNrIndexGroup *group, CNrIndex *formula, const std::string &text) {
  if (TTreeNode *node = GroupNode(group)) TreeView1->Items()->AddChildObject(node, text, formula);
  ListBox1->Items()->AddObject(text, ItemData(formula));
  if (!(formula->flags & kNrSystemFormula)) ListBox2->Items()->AddObject(text, ItemData(formula));
}

// Returns a copy of the pointers, so a caller may delete list items while going through it. A null
// list gives an empty result.
std::vector<CNrIndex *> TIndexManagerDlg::SelectedFormulas(TFormulaListBox *list) {
  std::vector<CNrIndex *> out;
  for (int i = 0; list && i < list->Count(); ++i) {
    if (list->Selected(i)) out.push_back(ItemFormula(list->Items()->Objects(i)));
  }
  return out;
}

// The one formula that editing applies to. With several list items selected it is the one at the
// item index, and null when that item is not selected or a group node is current.
CNrIndex *TIndexManagerDlg::CurrentFormula() {
  if (TabControl1->TabIndex() == 0) {
    TTreeNode *node = TreeView1->Selected();
    return node && node->Parent() ? static_cast<CNrIndex *>(node->Data()) : nullptr;
  }
  TFormulaListBox *list = ShownList();
  const int index = list ? list->ItemIndex() : -1;
  if (index < 0 || !list->Selected(index)) return nullptr;
  return ItemFormula(list->Items()->Objects(index));
}

bool TIndexManagerDlg::AskPassword(const char *password) { return AskFormulaPassword(this, password); }

// Keeps asking until the text matches or the user cancels; false therefore means cancelled.
bool AskFormulaPassword(TComponent *owner, const char *password) {
  auto *ask = new TInputTextDlg(owner);
  bool given = false;
  for (;;) {
    ask->Setup("输入密码", "请输入指标公式的密码:", nullptr, 1, 31);
    std::string text;
    if (!InputText(ask, &text)) break;
    if (platform::GbkEqualNoCase(text, password)) {
      given = true;
      break;
    }
  }
  delete ask;
  return given;
}

// ---- Groups ----

void TIndexManagerDlg::C1Click(TObject *) {
  // Switches to the group tab first, so that the new node is created in the visible tree.
  TabControl1->SetTabIndex(0);
  TabControl1Change(nullptr);
  auto *ask = new TInputTextDlg(this);
  ask->Setup("新建指标分组", "请输入指标分组名称:", nullptr, 0, 31);
  std::string name;
  bool ok = false;
  // A taken name brings the question back; cancelling makes ok false and ends the loop before
  // FindGroup is called.
  while ((ok = InputText(ask, &name)) && FormulaStore.FindGroup(name.c_str())) {
    MessageBox(Owner(), "同名的指标分组已经存在。  ", "错误", MB_OK | MB_ICONWARNING);
    ask->Setup("新建指标分组", "请输入指标分组名称:", nullptr, 0, 31);
  }
  delete ask;
  if (!ok) return;
  // Cut to 31 bytes without splitting a double-byte character; the node below shows the stored
  // name, not the typed one.
  auto *group = new CNrIndexGroup(formulaui::CutGbk(name, 31).c_str());
  FormulaStore.AddGroup(group);
  TTreeNode *node = TreeView1->Items()->AddObject(nullptr, group->name, group);
  TreeView1->SetSelected(node);
  if (TreeView1->CanFocus()) TreeView1->SetFocus();
  modified = 1;
}

void TIndexManagerDlg::D1Click(TObject *) {
  TTreeNode *node = TabControl1->TabIndex() == 0 ? TreeView1->Selected() : nullptr;
  if (!node) {
    MessageBox(Owner(), "请先选中要删除的指标组。  ", "提示", MB_OK | MB_ICONINFORMATION);
    return;
  }
  // A selected formula stands for its group, so the group can be deleted from any of its child
  // nodes.
  if (node->Parent()) node = node->Parent();
  auto *group = static_cast<CNrIndexGroup *>(node->Data());
  if (platform::GbkEqualNoCase(group->name, kOtherGroup)) {
    MessageBox(Owner(), "分组“其它”不可删除。  ", "错误", MB_OK | MB_ICONERROR);
    return;
  }
  const std::string question =
      Format1("确定要删除指标组“%s”吗？\r\n\r\n删除后，其中的指标将被移至“其它”组中。", group->name);
  if (MessageBox(Owner(), question.c_str(), "确认", MB_YESNO | MB_ICONQUESTION) != IDYES) return;

  // A group with nothing in it is removed directly, without creating the fallback group for no
  // purpose.
  if (group->formulas || group->kept) {
    TTreeNode *otherNode = nullptr;
    CNrIndexGroup *other = OtherGroup(&otherNode);
    // Leaves before anything has moved, so the group stays whole when there is no node to show its
    // formulas under.
    if (!otherNode) return;
    CNrIndex *moved = group->formulas;
    // The chain is detached first, so the group no longer refers to formulas that are about to
    // belong to another one.
    group->SetFormulas(nullptr);
    while (moved) {
      // Read before Add, because Add puts the formula into the other group's chain and the old
      // link would be lost.
      CNrIndex *next = moved->next;
      other->Add(moved);
      TreeView1->Items()->AddChildObject(otherNode, NameOf(moved), moved);
      moved = next;
    }
    other->TakeKept(group);
  }
  // Taken out of the store before it is deleted, so the store does not keep a pointer to a freed
  // group.
  FormulaStore.RemoveGroup(group);
  delete group;
  modified = 1;
  // Removes the old child nodes too. Their formulas live on under the new nodes in the fallback
  // group.
  TreeView1->Items()->Delete(node);
  if (TreeView1->CanFocus()) TreeView1->SetFocus();
}

// ---- Formulas ----

void TIndexManagerDlg::Button3Click(TObject *) {
  auto *editor = new TIndexEditorDlg(this);
  if (editor->ShowModal() == mrOk) {
    // A separate object is needed because the editor's own formula disappears with the editor.
    auto *formula = new CNrIndex;
    formula->CopyFrom(editor->formula);
    CNrIndexGroup *group = nullptr;
    // On the group tab the new formula joins the selected group, or the group of the selected
    // formula. From the other tabs, or with nothing selected, it goes to the fallback group.
    if (TabControl1->TabIndex() == 0) {
      if (TTreeNode *node = TreeView1->Selected()) {
        group = static_cast<CNrIndexGroup *>((node->Parent() ? node->Parent() : node)->Data());
      }
    }
    if (!group) {
      TTreeNode *otherNode = nullptr;
      group = OtherGroup(&otherNode);
    }
    group->Add(formula);
    // Its name and description, as the lists show every formula.
    AddFormulaItems(group, formula, ItemText(formula));
    modified = 1;
  }
  delete editor;
}

void TIndexManagerDlg::Button4Click(TObject *) {
  CNrIndex *formula = CurrentFormula();
  if (!formula) return;
  // A result of 0 also counts: OK was pressed and the formula was copied back, even though its
  // definition is the same.
  if (EditStoredFormula(this, formula) >= 0) modified = 1;
}

// Returns -1 when nothing was stored (fixed name, refused question, no password or cancelled), 0
// when stored with the definition unchanged, and 1 when the definition changed. It does not mark
// the store as modified; that is the caller's task.
int EditStoredFormula(TWinControl *owner, CNrIndex *formula) {
  const HWND boxOwner = formulaui::BoxOwner(owner);
  if (NameIsOneOf(formula, {"K", "TWR", "BAR", "OX"})) {
    MessageBox(boxOwner, Format1("指标 %s 不可修改。  ", NameOf(formula)).c_str(), "提示", MB_OK | MB_ICONWARNING);
    return -1;
  }
  if ((formula->flags & kNrSystemFormula) &&
      MessageBox(boxOwner, "确定要修改系统指标吗？指标修改后不可恢复，并且修改的内容有可能在软件更新时被覆盖。  ", "确认",
                 MB_YESNO | MB_ICONQUESTION) != IDYES) {
    return -1;
  }
  if ((formula->flags & kNrHasPassword) && !AskFormulaPassword(owner, formula->password)) return -1;
  auto *editor = new TIndexEditorDlg(owner);
  editor->LoadFormula(*formula);
  int result = -1;
  if (editor->ShowModal() == mrOk) {
    // Compared before the copy below, after which both sides would be equal.
    const bool changed = formulaui::FormulaDefinitionChanged(*formula, editor->formula);
    // The link belongs to the group's chain, not to the edited content. It is put back after
    // CopyFrom so that the formulas behind this one stay reachable.
    CNrIndex *next = formula->next;
    formula->CopyFrom(editor->formula);
    formula->next = next;
    if (changed) FormulaStore.PostFormulaChanged(formula->name);
    result = changed ? 1 : 0;
  }
  delete editor;
  return result;
}

// Removes a formula from the views, then from its group, and frees it. Returns false when the name
// is one that must stay; after true the pointer is no longer valid.
bool TIndexManagerDlg::DeleteFormula(CNrIndex *formula) {
  if (NameIsOneOf(formula, {"K", "VOL"})) {
    MessageBox(Owner(), Format1("指标 %s 不可删除。  ", NameOf(formula)).c_str(), "提示", MB_OK | MB_ICONWARNING);
    return false;
  }
  // The items go while the formula still exists, since a change of selection can make
  // TreeView1Change read the usage of a formula.
  if (TTreeNode *node = FormulaNode(formula)) TreeView1->Items()->Delete(node);
  for (TFormulaListBox *list : {ListBox1, ListBox2}) {
    const int index = list->Items()->IndexOfObject(ItemData(formula));
    // The index is negative for a system formula in ListBox2, which never received it.
    if (index >= 0) list->Items()->Delete(index);
  }
  modified = 1;
  // Sent before the delete, because the name passed here is stored inside the formula.
  FormulaStore.NotifyFormulaChanged(formula->name);
  if (CNrIndexGroup *group = FormulaStore.GroupOf(formula)) group->Remove(formula);
  formula->next = nullptr;
  delete formula;
  return true;
}

void TIndexManagerDlg::Button5Click(TObject *) {
  if (TabControl1->TabIndex() == 0) {
    TTreeNode *node = TreeView1->Selected();
    if (!node || !node->Parent()) {
      MessageBox(Owner(), "请先选中要删除的指标。  ", "提示", MB_OK | MB_ICONINFORMATION);
      return;
    }
    auto *formula = static_cast<CNrIndex *>(node->Data());
    if (MessageBox(Owner(), Format1("确实要删除指标 %s 吗？  ", NameOf(formula)).c_str(), "确认",
                   MB_YESNO | MB_ICONQUESTION) == IDYES) {
      DeleteFormula(formula);
    }
  } else {
    const std::vector<CNrIndex *> selected = SelectedFormulas(ShownList());
    if (selected.empty()) {
      MessageBox(Owner(), "请先选中要删除的指标。  ", "提示", MB_OK | MB_ICONINFORMATION);
      return;
    }
    if (MessageBox(Owner(), "确实要删除选中的指标吗？  ", "确认", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    // Runs over the copied pointers; going by list index would skip items, as each deletion moves
    // the later ones up.
    for (CNrIndex *formula : selected) DeleteFormula(formula);
  }
  // Shows the usage of whatever is current now, so the memo does not keep the text of a deleted
  // formula.
  TabControl1Change(nullptr);
}

// ---- Export and import ----

void TIndexManagerDlg::O1Click(TObject *) {
  std::vector<NrExportGroup> what;
  if (TabControl1->TabIndex() == 0) {
    TTreeNode *node = TreeView1->Selected();
    if (!node) {
      MessageBox(Owner(), "请先选中要导出的分组或指标。  ", "提示", MB_OK | MB_ICONINFORMATION);
      return;
    }
    // A child node exports its one formula, a top node its whole group.
    if (node->Parent()) what = NrSelectFormula(FormulaStore, static_cast<CNrIndex *>(node->Data()));
    else what = NrSelectGroup(static_cast<CNrIndexGroup *>(node->Data()));
  } else {
    const std::vector<CNrIndex *> selected = SelectedFormulas(ShownList());
    if (selected.empty()) {
      MessageBox(Owner(), "请先选中要导出的指标。  ", "提示", MB_OK | MB_ICONINFORMATION);
      return;
    }
    what = NrSelectFormulas(FormulaStore, std::vector<const CNrIndex *>(selected.begin(), selected.end()));
  }

  auto *save = new TSaveDialog(this);
  save->SetTitle("指标导出");
  save->SetInitialDir(".\\");
  save->SetFilter(kNioFilter);
  save->SetOptions(ofPathMustExist | ofNoReadOnlyReturn | ofHideReadOnly | ofNoChangeDir | ofEnableSizing);
  std::string path;
  bool chosen = false;
  // Refusing to overwrite opens the dialog again; cancelling it ends the loop with chosen still
  // false.
  while (save->Execute()) {
    // The extension is settled before the existence test, so the question is about the very file
    // that will be written.
    path = NrWithNioExtension(save->FileName().c_str());
    if (!FileExists(path) ||
        MessageBox(Owner(), Format1("文件 %s 已存在，覆盖吗？  ", path).c_str(), "确认", MB_YESNO | MB_ICONQUESTION) ==
            IDYES) {
      chosen = true;
      break;
    }
  }
  delete save;
  if (!chosen) return;

  auto *ask = new TInputTextDlg(this);
  // One dialog serves the whole run, so its check box keeps the user's choice from one formula to
  // the next.
  const NrExportResult result = NrExportFormulas(path.c_str(), what, FormulaPasswordPrompt(ask));
  delete ask;
  NrShowExportResult(Owner(), result);
}

void TIndexManagerDlg::I1Click(TObject *) {
  auto *open = new TOpenDialog(this);
  open->SetTitle("指标导入");
  open->SetInitialDir(".\\");
  open->SetFilter(kNioFilter);
  open->SetOptions(ofFileMustExist | ofHideReadOnly | ofNoChangeDir);
  const bool chosen = open->Execute();
  // Copied out before the dialog that supplies it is deleted.
  const std::string path = open->FileName();
  delete open;
  if (!chosen) return;

  auto *ask = new TInputTextDlg(this);
  const NrPasswordPrompt password = FormulaPasswordPrompt(ask);
  // Passes the message box result on as it is: IDYES, IDNO or IDCANCEL.
  const NrOverwritePrompt overwrite = [this](const char *name) {
    return MessageBox(Owner(), Format1("指标 %s 已存在，是否覆盖？  ", name).c_str(), "确认",
                      MB_YESNOCANCEL | MB_ICONQUESTION);
  };
  const NrImportResult result = NrImportFormulas(FormulaStore, path.c_str(), overwrite, password);
  delete ask;
  NrShowImportResult(Owner(), result);
  // After a successful import the views are rebuilt in full, because items may be new and old item
  // pointers may no longer match the store.
  if (result.result == kNioOk) {
    modified = 1;
    FillLists();
    TabControl1Change(nullptr);
  }
}

int RunIndexManager(TComponent *owner) {
  // Taken before the dialog is created and released on return, after the dialog is deleted, so the
  // save started by its destructor also begins under the lock.
  EAutoLock hold(FormulaStore.lock);
  auto *dialog = new TIndexManagerDlg(0, owner);
  const int result = dialog->ShowModal();
  delete dialog;
  return result;
}
