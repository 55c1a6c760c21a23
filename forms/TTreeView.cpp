// TTreeNode, TTreeNodes, TCustomTreeView.
#include "forms/TTreeView.h"

#include <algorithm>
#include <cstring>

#include "forms/ListControlSupport.h"

// ---- TTreeNode ----

TTreeNode::~TTreeNode() {
  // Frees the whole subtree by recursion. Nothing here takes the node out of its parent's list,
  // clears the selection or tells the window, so a single node is removed through
  // TTreeNodes::Delete, which does those steps first.
  for (TTreeNode *c : children_) delete c;
}

TCustomTreeView *TTreeNode::TreeView() const { return owner_->Owner(); }

TTreeNode *TTreeNode::Item(int index) const {
  return index >= 0 && index < Count() ? children_[static_cast<size_t>(index)] : nullptr;
}

// The place is searched for on each call and not stored, so it can't go stale when siblings are
// added or removed; the cost grows with the number of siblings. -1 means the node isn't in the
// list.
int TTreeNode::Index() const {
  const auto &s = owner_->Siblings(parent_);
  const auto it = std::find(s.begin(), s.end(), this);
  return it == s.end() ? -1 : static_cast<int>(it - s.begin());
}

TTreeNode *TTreeNode::GetNextSibling() const {
  const auto &s = owner_->Siblings(parent_);
  const int i = Index() + 1;
  // A node missing from the list has Index() -1, which makes i 0; the test i > 0 turns that into
  // null instead of the first sibling. Among three siblings, index 1 gives i = 2, the last one,
  // and index 2 gives i = 3, null.
  return i > 0 && i < static_cast<int>(s.size()) ? s[static_cast<size_t>(i)] : nullptr;
}

TTreeNode *TTreeNode::GetPrevSibling() const {
  const auto &s = owner_->Siblings(parent_);
  const int i = Index() - 1;
  return i >= 0 ? s[static_cast<size_t>(i)] : nullptr;
}

// Goes down to the first child, else across to the next sibling, else climbs until an ancestor has
// one. With top nodes A and D, and B and C under A, the walk is A, B, C, D: nothing follows C, so
// the loop climbs to A and finds D. Null ends the walk.
TTreeNode *TTreeNode::GetNext() const {
  if (!children_.empty()) return children_.front();
  for (const TTreeNode *n = this; n; n = n->parent_)
    if (TTreeNode *s = n->GetNextSibling()) return s;
  return nullptr;
}

int TTreeNode::Level() const {
  int l = 0;
  for (const TTreeNode *p = parent_; p; p = p->parent_) ++l;
  return l;
}

// Counts GetNext steps from the first node, so nodes under a collapsed parent are counted too and
// the cost grows with the place in the tree.
int TTreeNode::AbsoluteIndex() const {
  int i = 0;
  for (TTreeNode *n = owner_->GetFirstNode(); n; n = n->GetNext(), ++i)
    if (n == this) return i;
  return -1;
}

// Copies the fields to the window's item. Without a window or an item there is nothing to do,
// because InsertItem sends the same fields when the item is made.
void TTreeNode::SendItem() {
  HWND h = TreeView()->Window();
  if (!h || !item_) return;
  TVITEM it{};
  it.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  it.hItem = item_;
  it.pszText = const_cast<char *>(text_.c_str());
  it.iImage = imageIndex_;
  it.iSelectedImage = selectedIndex_;
  SendMessage(h, TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&it));
}

void TTreeNode::SetText(const std::string &text) {
  text_ = text;
  SendItem();
}

void TTreeNode::SetImageIndex(int index) {
  imageIndex_ = index;
  SendItem();
}

void TTreeNode::SetSelectedIndex(int index) {
  selectedIndex_ = index;
  SendItem();
}

bool TTreeNode::Expanded() const {
  HWND h = TreeView()->Window();
  // The window owns the expansion while the item exists; expanded_ answers in its place before
  // that and after DestroyWnd.
  if (!h || !item_) return expanded_;
  TVITEM it{};
  it.mask = TVIF_STATE;
  it.hItem = item_;
  it.stateMask = TVIS_EXPANDED;
  SendMessage(h, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it));
  return (it.state & TVIS_EXPANDED) != 0;
}

void TTreeNode::SetExpanded(bool value) {
  HWND h = TreeView()->Window();
  if (!h || !item_) {
    // A node without children is stored as collapsed, so set the expansion of a node made before
    // the window after adding its children.
    expanded_ = value && HasChildren();
    return;
  }
  SendMessage(h, TVM_EXPAND, value ? TVE_EXPAND : TVE_COLLAPSE, reinterpret_cast<LPARAM>(item_));
}

void TTreeNode::Expand(bool recurse) {
  SetExpanded(true);
  if (!recurse) return;
  // Expanding can run event handlers through the window's notices. Reading the size and the
  // element afresh on each pass keeps the loop valid if a handler adds children and the vector
  // moves.
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->Expand(true);
}

void TTreeNode::Collapse(bool recurse) {
  // Children collapse before their parent, so expanding this node again later shows one level and
  // not the old subtree.
  if (recurse)
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->Collapse(true);
  SetExpanded(false);
}

bool TTreeNode::Selected() const { return TreeView()->Selected() == this; }

// Passing false clears the selection when this node holds it and leaves another node's selection
// alone.
void TTreeNode::SetSelected(bool value) {
  if (value)
    TreeView()->SetSelected(this);
  else if (Selected())
    TreeView()->SetSelected(nullptr);
}

void TTreeNode::MakeVisible() {
  if (HWND h = TreeView()->Window()) SendMessage(h, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item_));
}

RECT TTreeNode::DisplayRect(bool textOnly) const {
  RECT r{0, 0, 0, 0};
  HWND h = TreeView()->Window();
  if (!h || !item_) return r;
  // TVM_GETITEMRECT expects the item handle in the first bytes of the rectangle it is about to
  // fill, hence the copy into r. If the message fails, as for an item hidden under a collapsed
  // parent, r still holds the handle's bytes and is reset to zeros.
  std::memcpy(&r, &item_, sizeof(item_));
  if (!SendMessage(h, TVM_GETITEMRECT, textOnly ? TRUE : FALSE, reinterpret_cast<LPARAM>(&r))) r = RECT{0, 0, 0, 0};
  return r;
}

void TTreeNode::Delete() { owner_->Delete(this); }

// Each Delete erases its node from children_, which is what ends the loop; taking the last one
// avoids shifting the others.
void TTreeNode::DeleteChildren() {
  while (!children_.empty()) owner_->Delete(children_.back());
}

// ---- TTreeNodes ----

TTreeNodes::~TTreeNodes() {
  // The view's destructor destroys the window before its members go, so the nodes can be freed
  // here without messages for their items.
  for (TTreeNode *n : roots_) delete n;
}

// The other adding methods end up here. The node enters the list before InsertItem runs, because
// that looks up the previous sibling to find where the item goes. Without a window the node just
// waits for CreateWindowDone.
TTreeNode *TTreeNodes::InsertNode(TTreeNode *parent, int place, const std::string &text, void *data) {
  auto *node = new TTreeNode(this);
  node->parent_ = parent;
  node->text_ = text;
  node->data_ = data;
  auto &s = Siblings(parent);
  // Holds the place to 0..size: with three siblings, 7 becomes 3 and appends, -1 becomes 0 and
  // goes first.
  place = std::clamp(place, 0, static_cast<int>(s.size()));
  s.insert(s.begin() + place, node);
  if (view_->HandleAllocated()) view_->InsertItem(node);
  return node;
}

TTreeNode *TTreeNodes::Add(TTreeNode *sibling, const std::string &text) { return AddObject(sibling, text, nullptr); }

TTreeNode *TTreeNodes::AddObject(TTreeNode *sibling, const std::string &text, void *data) {
  TTreeNode *parent = sibling ? sibling->parent_ : nullptr;
  return InsertNode(parent, static_cast<int>(Siblings(parent).size()), text, data);
}

TTreeNode *TTreeNodes::AddFirst(TTreeNode *sibling, const std::string &text) {
  return InsertNode(sibling ? sibling->parent_ : nullptr, 0, text, nullptr);
}

TTreeNode *TTreeNodes::AddChild(TTreeNode *parent, const std::string &text) {
  return AddChildObject(parent, text, nullptr);
}

TTreeNode *TTreeNodes::AddChildObject(TTreeNode *parent, const std::string &text, void *data) {
  return InsertNode(parent, static_cast<int>(Siblings(parent).size()), text, data);
}

TTreeNode *TTreeNodes::AddChildFirst(TTreeNode *parent, const std::string &text) {
  return InsertNode(parent, 0, text, nullptr);
}

TTreeNode *TTreeNodes::Insert(TTreeNode *sibling, const std::string &text) {
  if (!sibling) return Add(nullptr, text);
  return InsertNode(sibling->parent_, sibling->Index(), text, nullptr);
}

// The selection may be deep inside the branch being deleted, so the whole subtree is checked, not
// just its top node.
void TTreeNodes::Forget(TTreeNode *node) {
  if (view_->selected_ == node) view_->selected_ = nullptr;
  for (TTreeNode *c : node->children_) Forget(c);
}

void TTreeNodes::Delete(TTreeNode *node) {
  if (!node || node->owner_ != this) return;
  auto &s = Siblings(node->parent_);
  const auto it = std::find(s.begin(), s.end(), node);
  if (it == s.end()) return;
  // The window's item goes first, while the node still exists: notices sent during the deletion
  // carry node pointers, and a new selection reported then is stored in selected_. Forget
  // afterwards clears selected_ if it still points into the branch, and the memory is freed last.
  if (view_->HandleAllocated() && node->item_)
    SendMessage(view_->Handle(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(node->item_));
  s.erase(it);
  Forget(node);
  delete node;
}

void TTreeNodes::Clear() {
  if (view_->HandleAllocated()) SendMessage(view_->Handle(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  // The list is emptied by the swap before the nodes are freed, so roots_ holds no pointer to a
  // freed node at any point.
  std::vector<TTreeNode *> gone;
  gone.swap(roots_);
  view_->selected_ = nullptr;
  for (TTreeNode *n : gone) delete n;
}

int TTreeNodes::Count() const {
  int n = 0;
  for (TTreeNode *p = GetFirstNode(); p; p = p->GetNext()) ++n;
  return n;
}

// Walks from the first node, so a loop over indexes repeats the walk for each one; GetNext is
// cheaper for visiting the whole tree. An index past the end gives null.
TTreeNode *TTreeNodes::Item(int index) const {
  if (index < 0) return nullptr;
  TTreeNode *p = GetFirstNode();
  for (int i = 0; p && i < index; ++i) p = p->GetNext();
  return p;
}

void TTreeNodes::BeginUpdate() { forms::BeginRedrawLock(view_, updating_); }
void TTreeNodes::EndUpdate() { forms::EndRedrawLock(view_, updating_); }

// ---- TCustomTreeView ----

TCustomTreeView::TCustomTreeView(TComponent *AOwner) : TWinControl(AOwner), items_(this) {
  SetBounds(0, 0, 121, 97);
  SetTabStop(true);
  SetColor(clWindow);
  SetControlStyle(csSetCaption | csOpaque | csCaptureMouse);
}

TCustomTreeView::~TCustomTreeView() {
  BeginDestroy();
  // The window must go while items_ is alive, since DestroyWnd walks the nodes; members are
  // destroyed after this body.
  if (HandleAllocated()) DestroyHandle();
}

// Gives null when there is no window, so that callers can test for one without calling Handle().
HWND TCustomTreeView::Window() const {
  return HandleAllocated() ? const_cast<TCustomTreeView *>(this)->Handle() : nullptr;
}

void TCustomTreeView::CreateParams(TCreateParams &p) {
  TWinControl::CreateParams(p);
  CreateSubClass(p, WC_TREEVIEW);
  if (showButtons_) p.Style |= TVS_HASBUTTONS;
  if (showLines_) p.Style |= TVS_HASLINES;
  if (showRoot_) p.Style |= TVS_LINESATROOT;
  // This style and TVS_SHOWSELALWAYS below are the reverse of their properties: they are set when
  // readOnly_ and hideSelection_ are false.
  if (!readOnly_) p.Style |= TVS_EDITLABELS;
  if (!hideSelection_) p.Style |= TVS_SHOWSELALWAYS;
  if (rowSelect_) p.Style |= TVS_FULLROWSELECT;
  if (borderStyle_ == ebsSingle) p.ExStyle |= WS_EX_CLIENTEDGE;
}

// Needs the parent and the previous sibling to have their items already. Both orders of use ensure
// it: a parent gets its item before the recursion at the end, and siblings are inserted from first
// to last.
void TCustomTreeView::InsertItem(TTreeNode *node) {
  TVINSERTSTRUCT ins{};
  ins.hParent = node->parent_ ? node->parent_->item_ : TVI_ROOT;
  TTreeNode *prev = node->GetPrevSibling();
  ins.hInsertAfter = prev ? prev->item_ : TVI_FIRST;
  ins.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE;
  ins.item.pszText = const_cast<char *>(node->text_.c_str());
  // The node pointer stored here is what NodeOf reads back from notices and queries.
  ins.item.lParam = reinterpret_cast<LPARAM>(node);
  ins.item.iImage = node->imageIndex_;
  ins.item.iSelectedImage = node->selectedIndex_;
  ins.item.state = node->expanded_ ? TVIS_EXPANDED : 0;
  ins.item.stateMask = TVIS_EXPANDED;
  node->item_ = reinterpret_cast<HTREEITEM>(SendMessage(Handle(), TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&ins)));
  for (TTreeNode *c : node->children_) InsertItem(c);
}

void TCustomTreeView::CreateWindowDone() {
  HWND h = Handle();
  // While this is set, TreeNotice raises no events, so rebuilding the items and the selection
  // isn't reported as a change made by the user.
  filling_ = true;
  SendMessage(h, TVM_SETINDENT, static_cast<WPARAM>(indent_), 0);
  if (images_) SendMessage(h, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images_));
  for (TTreeNode *n : items_.roots_) InsertItem(n);
  if (selected_ && selected_->item_)
    SendMessage(h, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(selected_->item_));
  filling_ = false;
}

void TCustomTreeView::DestroyWnd() {
  if (HandleAllocated()) {
    // The expansion must be read while the items still exist. After that the handles are cleared,
    // as they mean nothing in the next window; InsertItem restores the state from expanded_.
    for (TTreeNode *n = items_.GetFirstNode(); n; n = n->GetNext()) n->expanded_ = n->Expanded();
    for (TTreeNode *n = items_.GetFirstNode(); n; n = n->GetNext()) n->item_ = nullptr;
  }
  TWinControl::DestroyWnd();
}

void TCustomTreeView::SetReadOnly(bool value) { forms::SetWindowStyleField(this, readOnly_, value); }
void TCustomTreeView::SetHideSelection(bool value) { forms::SetWindowStyleField(this, hideSelection_, value); }
void TCustomTreeView::SetShowButtons(bool value) { forms::SetWindowStyleField(this, showButtons_, value); }
void TCustomTreeView::SetShowLines(bool value) { forms::SetWindowStyleField(this, showLines_, value); }
void TCustomTreeView::SetShowRoot(bool value) { forms::SetWindowStyleField(this, showRoot_, value); }
void TCustomTreeView::SetRowSelect(bool value) { forms::SetWindowStyleField(this, rowSelect_, value); }
void TCustomTreeView::SetBorderStyle(TEditBorderStyle value) { forms::SetWindowStyleField(this, borderStyle_, value); }

// selected_ is current with a window too, because TreeNotice stores each reported selection in it.
TTreeNode *TCustomTreeView::Selected() { return selected_; }

void TCustomTreeView::SetSelected(TTreeNode *node) {
  if (node && node->owner_ != &items_) return;
  if (!HandleAllocated()) {
    selected_ = node;
    return;
  }
  // selected_ isn't written here: the window asks through TVN_SELCHANGING first, and
  // TVN_SELCHANGED stores the node if the change goes ahead. A refused change so leaves the old
  // node in place.
  SendMessage(Handle(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(node ? node->item_ : nullptr));
}

void TCustomTreeView::SetImages(TImageList *images) {
  if (images_ == images) return;
  if (images_) images_->RemoveFreeNotification(this);
  images_ = images;
  if (images_) images_->FreeNotification(this);
  if (HandleAllocated()) SendMessage(Handle(), TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images_));
}

void TCustomTreeView::Notification(TComponent *component, TOperation operation) {
  TWinControl::Notification(component, operation);
  // Drops the pointer when the image list goes away, so neither this object nor the window keeps
  // using it.
  if (operation == opRemove && component == images_) SetImages(nullptr);
}

// Asks the window because it may hold a larger value than the one set, having a smallest indent of
// its own.
int TCustomTreeView::Indent() {
  return HandleAllocated() ? static_cast<int>(SendMessage(Handle(), TVM_GETINDENT, 0, 0)) : indent_;
}

void TCustomTreeView::SetIndent(int value) {
  indent_ = value;
  if (HandleAllocated()) SendMessage(Handle(), TVM_SETINDENT, static_cast<WPARAM>(value), 0);
}

void TCustomTreeView::FullExpand() {
  for (size_t i = 0; i < items_.roots_.size(); ++i) items_.roots_[i]->Expand(true);
}

void TCustomTreeView::FullCollapse() {
  for (size_t i = 0; i < items_.roots_.size(); ++i) items_.roots_[i]->Collapse(true);
}

TTreeNode *TCustomTreeView::GetNodeAt(int x, int y) {
  if (!HandleAllocated()) return nullptr;
  TVHITTESTINFO info{};
  info.pt = POINT{x, y};
  SendMessage(Handle(), TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info));
  // A hit in the indent, on the button or right of the text names an item as well, but counts as
  // no node here.
  if (!info.hItem || !(info.flags & TVHT_ONITEM)) return nullptr;
  TVITEM it{};
  it.mask = TVIF_PARAM;
  it.hItem = info.hItem;
  SendMessage(Handle(), TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it));
  return NodeOf(it);
}

TTreeNode *TCustomTreeView::TopItem() {
  if (!HandleAllocated()) return items_.GetFirstNode();
  auto h = reinterpret_cast<HTREEITEM>(SendMessage(Handle(), TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0));
  if (!h) return nullptr;
  TVITEM it{};
  it.mask = TVIF_PARAM;
  it.hItem = h;
  SendMessage(Handle(), TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it));
  return NodeOf(it);
}

bool TCustomTreeView::CanChange(TTreeNode *node) {
  bool allow = true;
  if (OnChanging) OnChanging(this, node, allow);
  return allow;
}

void TCustomTreeView::Change(TTreeNode *node) { Fire(OnChange, this, node); }

LRESULT TCustomTreeView::TreeNotice(const NMHDR *hdr) {
  const auto *nm = reinterpret_cast<const NMTREEVIEW *>(hdr);
  switch (hdr->code) {
    case TVN_SELCHANGING:
      if (filling_) return 0;
      // The notice's result is inverted: 1 refuses the change, 0 lets it go on.
      return CanChange(NodeOf(nm->itemNew)) ? 0 : 1;
    case TVN_SELCHANGED:
      // Stored before Change runs, so that Selected() already gives the new node inside OnChange.
      // It is null when the selection was cleared.
      selected_ = NodeOf(nm->itemNew);
      if (!filling_) Change(selected_);
      return 0;
    case TVN_ITEMEXPANDING: {
      if (filling_) return 0;
      bool allow = true;
      TTreeNode *node = NodeOf(nm->itemNew);
      if (nm->action == TVE_EXPAND) {
        if (OnExpanding) OnExpanding(this, node, allow);
      } else if (OnCollapsing) {
        OnCollapsing(this, node, allow);
      }
      return allow ? 0 : 1;
    }
    case TVN_ITEMEXPANDED: {
      TTreeNode *node = NodeOf(nm->itemNew);
      // Keeps the stored copy in step even while filling; the events below are held back then.
      if (node) node->expanded_ = nm->action == TVE_EXPAND;
      if (!filling_) Fire(nm->action == TVE_EXPAND ? OnExpanded : OnCollapsed, this, node);
      return 0;
    }
    case NM_CLICK:
      Click();
      return 0;
    case NM_DBLCLK:
      DblClick();
      return 0;
    default:
      return 0;
  }
}

void TCustomTreeView::Dispatch(TMessage &m) {
  if (m.Msg == CN_NOTIFY) {
    // The result goes back to the window, which is how a refusal from TreeNotice takes effect.
    if (m.LParam) m.Result = TreeNotice(reinterpret_cast<const NMHDR *>(m.LParam));
    return;
  }
  TWinControl::Dispatch(m);
}
