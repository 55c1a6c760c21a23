// TTreeView over the standard "SysTreeView32" window class: a tree of TTreeNode (Text,
// Data, ImageIndex and SelectedIndex into Images), expanded and collapsed, one of them
// Selected.
//
// Nodes are objects of their own that may be made before the window exists and keep their
// place, expansion and the selection when the window is made again; each item of the
// window carries its node as its data value. OnChanging(Node, AllowChange) may refuse a
// new selection, OnChange tells of it; OnExpanding / OnCollapsing may refuse, OnExpanded /
// OnCollapsed tell. OnClick and OnDblClick run for clicks on the tree. ReadOnly keeps the
// texts from being edited; HideSelection hides the selection while the tree has no focus.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "forms/TEdit.h"
#include "forms/TImageList.h"
#include "forms/TWinControl.h"
#include "platform/ListControls.h"

class TCustomTreeView;
class TTreeNodes;

class TTreeNode : public TPersistent {
 public:
  ~TTreeNode() override;

  std::string Text() const { return text_; }
  void SetText(const std::string &text);
  void *Data() const { return data_; }
  void SetData(void *data) { data_ = data; }
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int index);
  int SelectedIndex() const { return selectedIndex_; }
  void SetSelectedIndex(int index);

  TTreeNode *Parent() const { return parent_; }
  int Count() const { return static_cast<int>(children_.size()); }
  TTreeNode *Item(int index) const;
  bool HasChildren() const { return !children_.empty(); }
  TTreeNode *GetFirstChild() const { return Item(0); }
  TTreeNode *GetLastChild() const { return Item(Count() - 1); }
  TTreeNode *GetNextSibling() const;
  TTreeNode *GetPrevSibling() const;
  // The next node in the whole tree, depth first.
  TTreeNode *GetNext() const;
  // 0 for a top node.
  int Level() const;
  // The place among its siblings.
  int Index() const;
  // The place in the whole tree, depth first.
  int AbsoluteIndex() const;

  bool Expanded() const;
  void SetExpanded(bool value);
  void Expand(bool recurse);
  void Collapse(bool recurse);
  bool Selected() const;
  void SetSelected(bool value);
  bool Focused() const { return Selected(); }
  void MakeVisible();
  // The node's row (textOnly: its text) in the tree's client coordinates.
  RECT DisplayRect(bool textOnly) const;
  void Delete();
  void DeleteChildren();

  TTreeNodes *Owner() const { return owner_; }
  TCustomTreeView *TreeView() const;
  HTREEITEM ItemId() const { return item_; }

 private:
  friend class TTreeNodes;
  friend class TCustomTreeView;
  explicit TTreeNode(TTreeNodes *owner) : owner_(owner) {}
  void SendItem();

  TTreeNodes *owner_;
  TTreeNode *parent_ = nullptr;
  std::vector<TTreeNode *> children_;
  std::string text_;
  void *data_ = nullptr;
  int imageIndex_ = -1;
  int selectedIndex_ = -1;
  bool expanded_ = false;  // while there is no window
  HTREEITEM item_ = nullptr;
};

class TTreeNodes {
 public:
  explicit TTreeNodes(TCustomTreeView *view) : view_(view) {}
  ~TTreeNodes();

  // A node after the last sibling of sibling (null: a top node).
  TTreeNode *Add(TTreeNode *sibling, const std::string &text);
  TTreeNode *AddObject(TTreeNode *sibling, const std::string &text, void *data);
  TTreeNode *AddFirst(TTreeNode *sibling, const std::string &text);
  // The last (or first) child of parent (null: a top node).
  TTreeNode *AddChild(TTreeNode *parent, const std::string &text);
  TTreeNode *AddChildObject(TTreeNode *parent, const std::string &text, void *data);
  TTreeNode *AddChildFirst(TTreeNode *parent, const std::string &text);
  // A node before sibling (null: the last top node).
  TTreeNode *Insert(TTreeNode *sibling, const std::string &text);
  void Delete(TTreeNode *node);
  void Clear();
  // Every node, depth first.
  int Count() const;
  TTreeNode *Item(int index) const;
  TTreeNode *operator[](int index) const { return Item(index); }
  TTreeNode *GetFirstNode() const { return roots_.empty() ? nullptr : roots_.front(); }
  void BeginUpdate();
  void EndUpdate();
  TCustomTreeView *Owner() const { return view_; }

 private:
  friend class TTreeNode;
  friend class TCustomTreeView;
  TTreeNode *InsertNode(TTreeNode *parent, int place, const std::string &text, void *data);
  std::vector<TTreeNode *> &Siblings(TTreeNode *parent) { return parent ? parent->children_ : roots_; }
  void Forget(TTreeNode *node);

  TCustomTreeView *view_;
  std::vector<TTreeNode *> roots_;
  int updating_ = 0;
};

using TTVChangingEvent = std::function<void(TObject *Sender, TTreeNode *Node, bool &AllowChange)>;
using TTVChangedEvent = std::function<void(TObject *Sender, TTreeNode *Node)>;
using TTVExpandingEvent = std::function<void(TObject *Sender, TTreeNode *Node, bool &AllowExpansion)>;
using TTVCollapsingEvent = std::function<void(TObject *Sender, TTreeNode *Node, bool &AllowCollapse)>;
using TTVExpandedEvent = std::function<void(TObject *Sender, TTreeNode *Node)>;

class TCustomTreeView : public TWinControl {
 public:
  explicit TCustomTreeView(TComponent *AOwner);
  ~TCustomTreeView() override;

  TTreeNodes *Items() { return &items_; }
  TTreeNode *Selected();
  void SetSelected(TTreeNode *node);
  TImageList *Images() const { return images_; }
  void SetImages(TImageList *images);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value);
  bool HideSelection() const { return hideSelection_; }
  void SetHideSelection(bool value);
  bool ShowButtons() const { return showButtons_; }
  void SetShowButtons(bool value);
  bool ShowLines() const { return showLines_; }
  void SetShowLines(bool value);
  bool ShowRoot() const { return showRoot_; }
  void SetShowRoot(bool value);
  bool RowSelect() const { return rowSelect_; }
  void SetRowSelect(bool value);
  TEditBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TEditBorderStyle value);
  int Indent();
  void SetIndent(int value);
  void FullExpand();
  void FullCollapse();
  TTreeNode *GetNodeAt(int x, int y);
  TTreeNode *TopItem();

  void Dispatch(TMessage &message) override;

  TTVChangingEvent OnChanging;
  TTVChangedEvent OnChange;
  TTVExpandingEvent OnExpanding;
  TTVCollapsingEvent OnCollapsing;
  TTVExpandedEvent OnExpanded;
  TTVExpandedEvent OnCollapsed;

 protected:
  void CreateParams(TCreateParams &params) override;
  void CreateWindowDone() override;
  void DestroyWnd() override;
  void Notification(TComponent *component, TOperation operation) override;
  virtual bool CanChange(TTreeNode *node);
  virtual void Change(TTreeNode *node);

 private:
  friend class TTreeNode;
  friend class TTreeNodes;
  HWND Window() const;
  void InsertItem(TTreeNode *node);
  static TTreeNode *NodeOf(const TVITEM &item) { return reinterpret_cast<TTreeNode *>(item.lParam); }
  LRESULT TreeNotice(const NMHDR *hdr);

  TTreeNodes items_;
  TImageList *images_ = nullptr;
  TTreeNode *selected_ = nullptr;  // while there is no window
  bool readOnly_ = false;
  bool hideSelection_ = true;
  bool showButtons_ = true;
  bool showLines_ = true;
  bool showRoot_ = true;
  bool rowSelect_ = false;
  TEditBorderStyle borderStyle_ = ebsSingle;
  int indent_ = 19;
  bool filling_ = false;
};

class TTreeView : public TCustomTreeView {
 public:
  explicit TTreeView(TComponent *AOwner) : TCustomTreeView(AOwner) {}
};
