// "SysTreeView32": a tree of items, each with a text, a data value, an image and a selected
// image (from the TImageList set with TVM_SETIMAGELIST), expanded or collapsed.
//
// The rows shown are the items whose parents are all expanded; only those in view are
// painted: lines (TVS_HASLINES), the plus and minus buttons (TVS_HASBUTTONS; at the root
// with TVS_LINESATROOT), the image and the text, the selected item highlighted (without the
// focus only with TVS_SHOWSELALWAYS). The selection is asked with TVN_SELCHANGING (a
// non-zero answer keeps the old one) and told with TVN_SELCHANGED; expanding and
// collapsing with TVN_ITEMEXPANDING (refusable) and TVN_ITEMEXPANDED. Mouse: a click on a
// button toggles, on an item selects, a double click toggles unless the parent handles
// NM_DBLCLK; the wheel scrolls three rows. Keys: Up, Down, Page Up/Down, Home, End, Left
// (collapse, then the parent), Right (expand, then the first child), + and - of the keypad,
// * (everything below), Enter (NM_RETURN) and type-ahead. An item handle that the tree does
// not hold is refused.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "forms/StdWindowsLists.h"
#include "forms/TCanvas.h"
#include "forms/TImageList.h"
#include "platform/Gbk.h"

namespace forms::stdwin {

namespace {

// One item of the tree. A parent owns its children through kids, so erasing a node from that
// vector frees everything below it as well. The nodes live on the heap, so their addresses stay
// the same when kids grows, which is why an address can serve as the item's handle.
struct TreeNode {
  std::string text;
  LPARAM lParam = 0;
  int image = 0;
  int selImage = 0;
  int children = -1;  // cChildren as set (-1: from the items below)
  bool expanded = false;
  TreeNode *parent = nullptr;
  std::vector<std::unique_ptr<TreeNode>> kids;
};

// The node's address is the handle; a null node gives a null handle, so callers can pass on "none"
// without a test.
HTREEITEM H(TreeNode *n) { return reinterpret_cast<HTREEITEM>(n); }

// The state of one tree window. root is a node without a parent that is not shown and is not in
// live; the items of the first level are its kids. shown and caret point to nodes without owning
// them, so code that frees a node has to drop it from both.
struct TreeState {
  HWND hwnd = nullptr;
  HFONT font = nullptr;
  TreeNode root;
  // Every item inserted and not yet deleted, without root. A handle from outside, or a node
  // pointer kept across a notification, is looked up here before it is dereferenced.
  std::unordered_set<const TreeNode *> live;
  std::vector<TreeNode *> shown;  // the rows, top to bottom
  // False when shown no longer matches the tree; the next call of Shown rebuilds it. Until then
  // shown may hold pointers to freed nodes, so read it through Shown.
  bool shownValid = false;
  TreeNode *caret = nullptr;
  // The row drawn at the upper edge of the window, an index into shown.
  int top = 0;
  int indent = 19;
  // Zero or less means not measured yet; ItemHeight fills it in on demand.
  int itemHeight = 0;
  TImageList *images = nullptr;
  bool focus = false;
  bool redraw = true;
  bool barsDirty = false;  // rows came or went since the bar was set
  TypeAhead typeAhead;

  void Attach(HWND h) { hwnd = h; }
};

// Turns a handle into a node, or null if the tree does not hold it. The pointer is only compared,
// not followed, so a stale handle does no harm here. TVI_ROOT gives null too; ParentNode is the
// one that accepts it.
TreeNode *Node(TreeState *s, HTREEITEM h) {
  auto *n = reinterpret_cast<TreeNode *>(h);
  return n && s->live.count(n) ? n : nullptr;
}

// A parent given as TVI_ROOT or null means the root.
TreeNode *ParentNode(TreeState *s, HTREEITEM h) {
  if (!h || h == TVI_ROOT) return &s->root;
  return Node(s, h);
}

// A count set by the program wins over the real children, so an item can show a button before any
// child has been inserted.
bool HasChildren(const TreeNode *n) { return n->children < 0 ? !n->kids.empty() : n->children > 0; }

// Counts the ancestors below root: 0 for an item of the first level, 1 for its child. The loop
// ends at root because root has no parent.
int Level(const TreeNode *n) {
  int l = 0;
  for (const TreeNode *p = n->parent; p && p->parent; p = p->parent) ++l;
  return l;
}

// A linear search through the siblings. n must have a parent, so root must not be passed.
int IndexInParent(const TreeNode *n) {
  const auto &k = n->parent->kids;
  for (size_t i = 0; i < k.size(); ++i)
    if (k[i].get() == n) return static_cast<int>(i);
  return -1;
}

// The sibling step places further on, or null past either end; step is 1 or -1 in the calls here.
TreeNode *Sibling(TreeNode *n, int step) {
  if (!n || !n->parent) return nullptr;
  const int i = IndexInParent(n) + step;
  const auto &k = n->parent->kids;
  return i >= 0 && i < static_cast<int>(k.size()) ? k[static_cast<size_t>(i)].get() : nullptr;
}

// Appends the items below n depth first, each parent directly before its children, going down only
// into expanded ones. The expanded flag of n itself is not looked at, so the first level is listed
// although root is not marked expanded.
void Flatten(TreeNode *n, std::vector<TreeNode *> &out) {
  for (auto &k : n->kids) {
    out.push_back(k.get());
    if (k->expanded) Flatten(k.get(), out);
  }
}

// The list is rebuilt at most once after a change, however many callers ask. The result is a
// reference to the cache itself, so a later rebuild changes what a caller holds.
const std::vector<TreeNode *> &Shown(TreeState *s) {
  if (!s->shownValid) {
    s->shown.clear();
    Flatten(&s->root, s->shown);
    s->shownValid = true;
  }
  return s->shown;
}

// Gives -1 for an item hidden under a collapsed parent; callers have to check for that.
int RowOf(TreeState *s, const TreeNode *n) {
  const auto &v = Shown(s);
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i] == n) return static_cast<int>(i);
  return -1;
}

// Measures once and keeps the result. With a line height of 16 the row is 20 high; images 16 high
// need 18 and leave it at 20, images 32 high raise it to 34.
int ItemHeight(TreeState *s) {
  if (s->itemHeight <= 0) {
    s->itemHeight = FontLineHeight(s->hwnd, s->font) + 4;
    if (s->images) s->itemHeight = std::max(s->itemHeight, s->images->Height() + 2);
  }
  return s->itemHeight;
}

RECT Client(const TreeState *s) { return ClientOf(s->hwnd); }

// Counts whole rows only: a client height of 100 with rows of 18 gives 5. It is at least 1, so
// that paging still moves in a very low window.
int PageRows(TreeState *s) { return std::max(1, static_cast<int>(Client(s).bottom) / ItemHeight(s)); }

// With this style the first level is moved in by one indent, which makes room for its lines and
// buttons.
bool RootLines(const TreeState *s) { return (Style(s->hwnd) & TVS_LINESATROOT) != 0; }

// The left edge of the item's image (or text) in its row.
int ItemLeft(const TreeState *s, const TreeNode *n) { return (Level(n) + (RootLines(s) ? 1 : 0)) * s->indent + 2; }

// Measures with the font selected in dc, so the caller has to select the tree's font first.
int TextWidth(HDC dc, const std::string &t) {
  SIZE sz{0, 0};
  GetTextExtentPoint32(dc, t.data(), static_cast<int>(t.size()), &sz);
  return sz.cx;
}

// The image's width plus a gap of 3 pixels, or 0 without an image list, when the text starts where
// the image would.
int ImageWidth(const TreeState *s) { return s->images ? s->images->Width() + 3 : 0; }

// The box behind the text in client coordinates, 4 pixels wider than the text. For a row scrolled
// out of view it lies above or below the client area.
RECT TextRect(TreeState *s, const TreeNode *n, int row, HDC dc) {
  const int y = (row - s->top) * ItemHeight(s);
  const int x = ItemLeft(s, n) + ImageWidth(s);
  return RECT{x, y, x + TextWidth(dc, n->text) + 4, y + ItemHeight(s)};
}

void UpdateBars(TreeState *s) {
  // Cleared first, so that a message reaching TreeViewProc while the bar is being set does not
  // start the same update again.
  s->barsDirty = false;
  const int count = static_cast<int>(Shown(s).size());
  // Pulls top back when rows have gone: with 30 rows, 10 to a page and top at 25, it becomes 20.
  // With fewer rows than a page it becomes 0.
  s->top = std::clamp(s->top, 0, std::max(0, count - PageRows(s)));
  SetRowBar(s->hwnd, count, PageRows(s), s->top);
}

void Invalidate(TreeState *s) {
  if (s->redraw) InvalidateRect(s->hwnd, nullptr, TRUE);
}

// Repaints the item's whole row, since the lines, button, image and text all lie in it.
void InvalidateNode(TreeState *s, const TreeNode *n) {
  if (!s->redraw || !n) return;
  const int row = RowOf(s, n);
  // A hidden item has row -1 and drops out here, as top is not negative. The row at top + PageRows
  // is let through because it can be partly visible at the lower edge.
  if (row < s->top || row > s->top + PageRows(s)) return;
  const RECT c = Client(s);
  RECT r{0, (row - s->top) * ItemHeight(s), c.right, (row - s->top + 1) * ItemHeight(s)};
  InvalidateRect(s->hwnd, &r, TRUE);
}

// The rows changed (items added, removed, expanded or collapsed).
// The bar follows with the next message that shows or scrolls the tree.
void RowsChanged(TreeState *s) {
  s->shownValid = false;
  s->barsDirty = true;
  Invalidate(s);
}

// The messages a program sends in long runs while it fills or reads a tree. TreeViewProc leaves
// the scroll bar alone for them, so adding a thousand items does not flatten the tree a thousand
// times.
bool ItemMessage(UINT msg) {
  switch (msg) {
    case TVM_INSERTITEM:
    case TVM_DELETEITEM:
    case TVM_SETITEM:
    case TVM_GETITEM:
    case TVM_GETNEXTITEM:
    case TVM_GETCOUNT:
      return true;
    default:
      return false;
  }
}

// Scrolls so that the given row is the first, kept within the range where the last page is still
// full. When nothing moves there is no repaint.
void SetTop(TreeState *s, int top) {
  const int count = static_cast<int>(Shown(s).size());
  top = std::clamp(top, 0, std::max(0, count - PageRows(s)));
  if (top == s->top) return;
  s->top = top;
  UpdateBars(s);
  Invalidate(s);
}

// Describes a node for a notification. For a null node just the mask and a null handle are
// written; the other fields keep the zeros that NotifyTree put there.
void FillTvItem(const TreeNode *n, TVITEM *item, const TreeNode *caret) {
  item->mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE | TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  item->hItem = H(const_cast<TreeNode *>(n));
  if (!n) return;
  item->lParam = n->lParam;
  item->state = (n == caret ? TVIS_SELECTED : 0) | (n->expanded ? TVIS_EXPANDED : 0);
  // Points straight into the node's string, without a copy, so it holds only until the text
  // changes or the node is freed.
  item->pszText = const_cast<char *>(n->text.c_str());
  item->cchTextMax = static_cast<int>(n->text.size()) + 1;
  item->iImage = n->image;
  item->iSelectedImage = n->selImage;
}

// Returns the parent's answer. The parent may delete items or destroy the window while it handles
// the message, so callers test IsWindow and live again before they go on.
LRESULT NotifyTree(TreeState *s, UINT code, UINT action, const TreeNode *oldNode, const TreeNode *newNode) {
  NMTREEVIEW nm{};
  nm.action = action;
  FillTvItem(oldNode, &nm.itemOld, s->caret);
  FillTvItem(newNode, &nm.itemNew, s->caret);
  return SendNotify(s->hwnd, &nm.hdr, code);
}

// Expands every parent of n so that it has a row, and scrolls it into view.
void EnsureVisible(TreeState *s, TreeNode *n) {
  bool changed = false;
  // Stops below root, which is the only node without a parent. The flags are set directly, so no
  // TVN_ITEMEXPANDING is sent and the parent cannot refuse.
  for (TreeNode *p = n->parent; p && p->parent; p = p->parent)
    if (!p->expanded) {
      p->expanded = true;
      changed = true;
    }
  if (changed) RowsChanged(s);
  // Asked after RowsChanged, so that the row comes from the rebuilt list in which n is now
  // present.
  const int row = RowOf(s, n);
  if (row >= 0) SetTop(s, TopToShow(row, s->top, PageRows(s)));
}

// Makes n the selected item; a null n clears the selection. Returns true if n is selected at the
// end or already was, false if the parent refused or the window or the item is gone.
bool Select(TreeState *s, TreeNode *n, UINT action) {
  if (n == s->caret) {
    if (n) EnsureVisible(s, n);
    return true;
  }
  TreeNode *old = s->caret;
  // The caret still is the old item here, so itemOld carries TVIS_SELECTED. After the change
  // TVN_SELCHANGED reports it on itemNew instead.
  if (NotifyTree(s, TVN_SELCHANGING, action, old, n)) return false;
  if (!IsWindow(s->hwnd)) return false;
  // The handler may have deleted the item that was about to be selected.
  if (n && !s->live.count(n)) return false;
  // The old item may have been deleted as well; then it is reported as null instead of through a
  // dangling pointer.
  if (old && !s->live.count(old)) old = nullptr;
  InvalidateNode(s, old);
  s->caret = n;
  if (n) {
    EnsureVisible(s, n);
    InvalidateNode(s, n);
  }
  NotifyTree(s, TVN_SELCHANGED, action, old, n);
  return true;
}

// True for children and deeper descendants, but not for ancestor itself; a null n is below
// nothing.
bool IsBelow(const TreeNode *n, const TreeNode *ancestor) {
  for (const TreeNode *p = n ? n->parent : nullptr; p; p = p->parent)
    if (p == ancestor) return true;
  return false;
}

// Expands, collapses or toggles n and returns true if its state changed. The parent is asked
// before the flag changes and told afterwards; action is used only if the selection has to move.
bool Expand(TreeState *s, TreeNode *n, UINT code, UINT action = TVC_UNKNOWN) {
  // Keeps the two low bits: TVE_COLLAPSE is 1, TVE_EXPAND is 2 and TVE_TOGGLE is both. Other flags
  // in the code are dropped, and if nothing remains the next test returns false.
  code &= TVE_TOGGLE;
  const bool want = code == TVE_TOGGLE ? !n->expanded : code == TVE_EXPAND;
  if (want == n->expanded || !code) return false;
  // An item whose count was set passes even without children, so the parent can insert them while
  // it handles TVN_ITEMEXPANDING.
  if (want && !HasChildren(n)) return false;
  if (NotifyTree(s, TVN_ITEMEXPANDING, want ? TVE_EXPAND : TVE_COLLAPSE, nullptr, n)) return false;
  if (!IsWindow(s->hwnd) || !s->live.count(n)) return false;
  n->expanded = want;
  RowsChanged(s);
  // A selection inside the collapsed branch would have no row any more, so it moves up to n. This
  // goes through Select, so the parent is asked and told as for other changes.
  if (!want && IsBelow(s->caret, n)) Select(s, n, action);
  // Select has sent notifications too, so both checks are repeated. The result is still true,
  // because the item did change.
  if (!IsWindow(s->hwnd) || !s->live.count(n)) return true;
  NotifyTree(s, TVN_ITEMEXPANDED, want ? TVE_EXPAND : TVE_COLLAPSE, nullptr, n);
  return true;
}

// Expands n and everything below it, top down. An item that was already expanded, or that the
// parent refused to expand, still has its children visited.
void ExpandAll(TreeState *s, TreeNode *n) {
  if (HasChildren(n)) Expand(s, n, TVE_EXPAND);
  // The handlers called by Expand may have deleted n.
  if (!s->live.count(n)) return;
  for (size_t i = 0; i < n->kids.size(); ++i) ExpandAll(s, n->kids[i].get());
}

// ---- Items ----

HTREEITEM Insert(TreeState *s, const TVINSERTSTRUCT *ins) {
  if (!ins) return nullptr;
  // A parent handle the tree does not know makes the insertion fail instead of putting the item at
  // the root.
  TreeNode *parent = ParentNode(s, ins->hParent);
  if (!parent) return nullptr;
  auto node = std::make_unique<TreeNode>();
  const TVITEM &it = ins->item;
  if ((it.mask & TVIF_TEXT) && it.pszText) node->text = it.pszText;
  if (it.mask & TVIF_PARAM) node->lParam = it.lParam;
  if (it.mask & TVIF_IMAGE) node->image = it.iImage;
  if (it.mask & TVIF_SELECTEDIMAGE) node->selImage = it.iSelectedImage;
  // Any non-zero count is kept as 1. Without TVIF_CHILDREN the field stays at -1 and the button
  // depends on the real children.
  if (it.mask & TVIF_CHILDREN) node->children = it.cChildren ? 1 : 0;
  if ((it.mask & TVIF_STATE) && (it.stateMask & TVIS_EXPANDED)) node->expanded = (it.state & TVIS_EXPANDED) != 0;
  node->parent = parent;
  auto &kids = parent->kids;
  size_t at = kids.size();
  if (ins->hInsertAfter == TVI_FIRST) {
    at = 0;
  } else if (ins->hInsertAfter == TVI_SORT) {
    // Finds the first sibling with a greater text and goes before it, so the new item lands behind
    // equal ones: "b" among "a", "b", "c" gets index 2. This gives a sorted list only if the
    // siblings are already in order.
    at = 0;
    while (at < kids.size() && platform::GbkCompareNoCase(kids[at]->text, node->text) <= 0) ++at;
  } else if (ins->hInsertAfter && ins->hInsertAfter != TVI_LAST) {
    TreeNode *after = Node(s, ins->hInsertAfter);
    // If the item to insert after is unknown or has another parent, at keeps its first value and
    // the new item goes to the end.
    if (after && after->parent == parent) at = static_cast<size_t>(IndexInParent(after)) + 1;
  }
  // Taken before the move, which leaves node empty.
  TreeNode *raw = node.get();
  kids.insert(kids.begin() + static_cast<std::ptrdiff_t>(at), std::move(node));
  s->live.insert(raw);
  // A child added under a collapsed parent changes no rows, so nothing is rebuilt. The first child
  // is the exception, since the parent may now need a button.
  if (parent == &s->root || parent->expanded || kids.size() == 1)
    RowsChanged(s);
  return H(raw);
}

// Announces and unregisters n and everything below it, children first. It frees nothing: the
// caller removes the node afterwards, so the parent can still read an item during its
// TVN_DELETEITEM.
void Forget(TreeState *s, TreeNode *n) {
  for (auto &k : n->kids) Forget(s, k.get());
  NotifyTree(s, TVN_DELETEITEM, 0, n, nullptr);
  s->live.erase(n);
  if (s->caret == n) s->caret = nullptr;
}

bool Delete(TreeState *s, HTREEITEM h) {
  // A null handle or TVI_ROOT empties the whole tree.
  if (!h || h == TVI_ROOT) {
    for (auto &k : s->root.kids) Forget(s, k.get());
    s->root.kids.clear();
    s->caret = nullptr;
    s->top = 0;
    RowsChanged(s);
    return true;
  }
  TreeNode *n = Node(s, h);
  if (!n) return false;
  Forget(s, n);
  auto &kids = n->parent->kids;
  // Frees n and its branch, so n must not be used after this line. The rows have to be marked as
  // changed next, because shown still points to the freed nodes.
  kids.erase(kids.begin() + IndexInParent(n));
  RowsChanged(s);
  return true;
}

// The last row of the whole list, which may lie far below the part in view.
TreeNode *LastShown(TreeState *s) {
  const auto &v = Shown(s);
  return v.empty() ? nullptr : v.back();
}

// The flags that need no item are answered first, because the handle is checked only after them.
HTREEITEM Next(TreeState *s, UINT flag, HTREEITEM h) {
  if (flag == TVGN_ROOT) return s->root.kids.empty() ? nullptr : H(s->root.kids.front().get());
  if (flag == TVGN_CARET) return H(s->caret);
  if (flag == TVGN_FIRSTVISIBLE) {
    const auto &v = Shown(s);
    // An empty tree has top 0 and no rows, so the index needs this test.
    return s->top < static_cast<int>(v.size()) ? H(v[static_cast<size_t>(s->top)]) : nullptr;
  }
  if (flag == TVGN_LASTVISIBLE) return H(LastShown(s));
  if (flag == TVGN_CHILD && (!h || h == TVI_ROOT))
    return s->root.kids.empty() ? nullptr : H(s->root.kids.front().get());
  TreeNode *n = Node(s, h);
  if (!n) return nullptr;
  switch (flag) {
    case TVGN_NEXT: return H(Sibling(n, 1));
    case TVGN_PREVIOUS: return H(Sibling(n, -1));
    // The internal root is not given out; an item of the first level has no parent as seen from
    // outside.
    case TVGN_PARENT: return n->parent == &s->root ? nullptr : H(n->parent);
    case TVGN_CHILD: return n->kids.empty() ? nullptr : H(n->kids.front().get());
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
      // The visible neighbours are the rows above and below, whatever their level. An item without
      // a row has none.
      const int row = RowOf(s, n);
      if (row < 0) return nullptr;
      const int to = row + (flag == TVGN_NEXTVISIBLE ? 1 : -1);
      const auto &v = Shown(s);
      return to >= 0 && to < static_cast<int>(v.size()) ? H(v[static_cast<size_t>(to)]) : nullptr;
    }
    default: return nullptr;
  }
}

bool GetItem(TreeState *s, TVITEM *it) {
  if (!it) return false;
  TreeNode *n = Node(s, it->hItem);
  if (!n) return false;
  // Copies the text into the caller's buffer, whose size is cchTextMax; without a buffer or a size
  // the text is skipped and the other fields are still filled.
  if ((it->mask & TVIF_TEXT) && it->pszText && it->cchTextMax > 0)
    platform::CopyGbkField(it->pszText, static_cast<size_t>(it->cchTextMax), n->text);
  if (it->mask & TVIF_PARAM) it->lParam = n->lParam;
  if (it->mask & TVIF_IMAGE) it->iImage = n->image;
  if (it->mask & TVIF_SELECTEDIMAGE) it->iSelectedImage = n->selImage;
  if (it->mask & TVIF_CHILDREN) it->cChildren = HasChildren(n) ? 1 : 0;
  if (it->mask & TVIF_STATE)
    it->state = ((n == s->caret ? TVIS_SELECTED : 0) | (n->expanded ? TVIS_EXPANDED : 0)) & it->stateMask;
  return true;
}

bool SetItem(TreeState *s, const TVITEM *it) {
  if (!it) return false;
  TreeNode *n = Node(s, it->hItem);
  if (!n) return false;
  if ((it->mask & TVIF_TEXT) && it->pszText) n->text = it->pszText;
  if (it->mask & TVIF_PARAM) n->lParam = it->lParam;
  if (it->mask & TVIF_IMAGE) n->image = it->iImage;
  if (it->mask & TVIF_SELECTEDIMAGE) n->selImage = it->iSelectedImage;
  if (it->mask & TVIF_CHILDREN) n->children = it->cChildren ? 1 : 0;
  // The rows are rebuilt only if the flag really changes. No notification is sent and the parent
  // is not asked, unlike in Expand.
  if ((it->mask & TVIF_STATE) && (it->stateMask & TVIS_EXPANDED) &&
      ((it->state & TVIS_EXPANDED) != 0) != n->expanded) {
    n->expanded = (it->state & TVIS_EXPANDED) != 0;
    RowsChanged(s);
  }
  InvalidateNode(s, n);
  return true;
}

// ---- Hit testing ----

TreeNode *HitTest(TreeState *s, POINT p, UINT *flags) {
  *flags = TVHT_NOWHERE;
  // Division rounds towards zero, so without this test a y of -5 would give the top row.
  if (p.y < 0) return nullptr;
  const int row = s->top + p.y / ItemHeight(s);
  const auto &v = Shown(s);
  if (row >= static_cast<int>(v.size())) return nullptr;
  TreeNode *n = v[static_cast<size_t>(row)];
  const int left = ItemLeft(s, n);
  HDC dc = GetDC(s->hwnd);
  // The width of the text depends on the font, so it is selected for measuring and the old one is
  // put back before the DC is released.
  HGDIOBJ old = dc ? SelectObject(dc, FontOr(s->font)) : nullptr;
  const RECT text = dc ? TextRect(s, n, row, dc) : RECT{left, 0, left, 0};
  if (dc) {
    SelectObject(dc, old);
    ReleaseDC(s->hwnd, dc);
  }
  // The same conditions as in Paint, so that a click hits a button only where one is drawn.
  const bool buttons = (Style(s->hwnd) & TVS_HASBUTTONS) && (Level(n) > 0 || RootLines(s));
  // The zones run from left to right. For a second-level item with TVS_LINESATROOT and an indent
  // of 19, left is 40: x below 21 is indent, 21 to 39 the button's column, then come the image and
  // the text, and the rest of the row is TVHT_ONITEMRIGHT.
  if (p.x < left - s->indent)
    *flags = TVHT_ONITEMINDENT;
  else if (p.x < left)
    *flags = buttons && HasChildren(n) ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
  else if (p.x < text.left)
    *flags = s->images ? TVHT_ONITEMICON : TVHT_ONITEMLABEL;
  else if (p.x < text.right)
    *flags = TVHT_ONITEMLABEL;
  else
    *flags = TVHT_ONITEMRIGHT;
  return n;
}

// ---- Painting ----

void DottedLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF c) {
  // Sets every second pixel, beginning at the smaller coordinate, so the order of the two ends
  // does not matter. A line that is not vertical is drawn level at y1.
  if (x1 == x2)
    for (int y = std::min(y1, y2); y <= std::max(y1, y2); y += 2) SetPixelV(dc, x1, y, c);
  else
    for (int x = std::min(x1, x2); x <= std::max(x1, x2); x += 2) SetPixelV(dc, x, y1, c);
}

// A box of 9 by 9 pixels centred on the given point, with a bar of 5 pixels; a collapsed item gets
// the upright bar that makes it a plus. The box is filled first, so it covers the dotted lines
// beneath it.
void DrawButton(HDC dc, int cx, int cy, bool expanded) {
  RECT box{cx - 4, cy - 4, cx + 5, cy + 5};
  FillSys(dc, box, COLOR_WINDOW);
  FrameRect(dc, &box, GetSysColorBrush(COLOR_3DSHADOW));
  RECT h{cx - 2, cy, cx + 3, cy + 1};
  FillSys(dc, h, COLOR_WINDOWTEXT);
  if (!expanded) {
    RECT v{cx, cy - 2, cx + 1, cy + 3};
    FillSys(dc, v, COLOR_WINDOWTEXT);
  }
}

void Paint(TreeState *s, WPARAM wParam) {
  PaintScope paint(s->hwnd, wParam);
  HDC dc = paint.dc();
  if (!dc) return;
  const RECT &client = paint.client();
  RECT clip{};
  if (GetClipBox(dc, &clip) == 0) clip = client;
  const bool enabled = IsWindowEnabled(s->hwnd) != FALSE;
  HBRUSH back = GetSysColorBrush(COLOR_WINDOW);
  // The background is filled here because WM_ERASEBKGND leaves it undone.
  FillRect(dc, &clip, back);
  SelectObject(dc, FontOr(s->font));
  SetBkMode(dc, TRANSPARENT);
  const DWORD style = Style(s->hwnd);
  const COLORREF lineColor = GetSysColor(COLOR_3DSHADOW);
  const auto &v = Shown(s);
  const int h = ItemHeight(s);
  // Only rows touching the clip box are drawn. With rows of 20, top at 10 and a clip from 45 to
  // 100, these are rows 12 to 14; the bottom edge is exclusive, hence the 1 taken off below.
  const int first = s->top + std::max(0, static_cast<int>(clip.top)) / h;
  // In an empty tree this is -1 and the loop does not run.
  const int last = std::min(static_cast<int>(v.size()) - 1, s->top + (static_cast<int>(clip.bottom) - 1) / h);
  TCanvas canvas;
  if (s->images) canvas.SetHandle(dc);
  for (int row = first; row <= last; ++row) {
    TreeNode *n = v[static_cast<size_t>(row)];
    const int y = (row - s->top) * h;
    const int cy = y + h / 2;
    const int left = ItemLeft(s, n);
    const bool atRoot = n->parent == &s->root;
    if ((style & TVS_HASLINES) && (!atRoot || RootLines(s))) {
      // The middle of the indent column before the item; with left at 40 and an indent of 19 it is
      // 30. The button is centred on the same x.
      const int cx = left - s->indent / 2 - 1;
      DottedLine(dc, cx, cy, left - 2, cy, lineColor);
      const bool firstRoot = atRoot && IndexInParent(n) == 0;
      // The upright line starts at the row's upper edge, except for the very first item, which has
      // nothing above it. It runs on to the lower edge only if another sibling follows, otherwise
      // it ends at the middle as a corner.
      DottedLine(dc, cx, firstRoot ? cy : y, cx, Sibling(n, 1) ? y + h : cy, lineColor);
      // The lines of the ancestors that have later siblings pass through this row.
      int ax = cx;
      for (TreeNode *a = n->parent; a && a != &s->root; a = a->parent) {
        // Each ancestor's column lies one indent further to the left.
        ax -= s->indent;
        if (Sibling(a, 1) && (a->parent != &s->root || RootLines(s))) DottedLine(dc, ax, y, ax, y + h, lineColor);
      }
    }
    if ((style & TVS_HASBUTTONS) && HasChildren(n) && (!atRoot || RootLines(s)))
      DrawButton(dc, left - s->indent / 2 - 1, cy, n->expanded);
    const bool selected = n == s->caret;
    if (s->images) {
      const int index = selected ? n->selImage : n->image;
      // An index outside the list draws nothing, but the text stays where it is, because TextRect
      // leaves room for the image anyway.
      if (index >= 0 && index < s->images->Count())
        s->images->Draw(&canvas, left, y + (h - s->images->Height()) / 2, index, enabled);
    }
    const RECT text = TextRect(s, n, row, dc);
    const bool showSel = selected && (s->focus || (style & TVS_SHOWSELALWAYS));
    if (showSel) FillSelection(dc, text, s->focus);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetSelectionColors(dc, showSel, s->focus, enabled);
    DrawRowText(dc, text, n->text, DT_LEFT, 2);
    if (selected && s->focus) DrawFocusRect(dc, &text);
  }
  // Takes the DC away from the canvas again, since it came from the PaintScope and not from the
  // canvas.
  if (s->images) canvas.SetHandle(nullptr);
}

// ---- Input ----

void KeyDown(TreeState *s, WPARAM key) {
  NMTVKEYDOWN nk{};
  nk.wVKey = static_cast<WORD>(key);
  SendNotify(s->hwnd, &nk.hdr, TVN_KEYDOWN);
  if (!IsWindow(s->hwnd)) return;
  // Read after TVN_KEYDOWN, as the handler may have changed the selection or deleted the item.
  TreeNode *cur = s->caret;
  switch (key) {
    case VK_LEFT:
      if (!cur) return;
      if (cur->expanded && HasChildren(cur))
        Expand(s, cur, TVE_COLLAPSE, TVC_BYKEYBOARD);
      else if (cur->parent != &s->root)
        Select(s, cur->parent, TVC_BYKEYBOARD);
      return;
    case VK_RIGHT:
      if (!cur || !HasChildren(cur)) return;
      if (!cur->expanded)
        Expand(s, cur, TVE_EXPAND, TVC_BYKEYBOARD);
      else if (!cur->kids.empty())
        Select(s, cur->kids.front().get(), TVC_BYKEYBOARD);
      return;
    case VK_ADD:
      if (cur) Expand(s, cur, TVE_EXPAND, TVC_BYKEYBOARD);
      return;
    case VK_SUBTRACT:
      if (cur) Expand(s, cur, TVE_COLLAPSE, TVC_BYKEYBOARD);
      return;
    case VK_MULTIPLY:
      if (cur) ExpandAll(s, cur);
      return;
    case VK_RETURN: {
      NMHDR hdr{};
      SendNotify(s->hwnd, &hdr, NM_RETURN);
      return;
    }
    default:
      break;
  }
  const auto &v = Shown(s);
  // Without a selected row the current row is passed as -1; a negative result means there is
  // nowhere to go.
  const int to = KeyTarget(key, cur ? RowOf(s, cur) : -1, s->top, PageRows(s), static_cast<int>(v.size()));
  if (to >= 0) Select(s, v[static_cast<size_t>(to)], TVC_BYKEYBOARD);
}

void Char(TreeState *s, WPARAM wParam) {
  const char c = static_cast<char>(wParam & 0xFF);
  // The comparison is unsigned so that the bytes of Chinese characters, which are negative as a
  // signed char, get through. The signs are left out because KeyDown uses those keys to expand and
  // collapse.
  if (static_cast<unsigned char>(c) <= 0x20 || c == '+' || c == '-' || c == '*') return;
  const std::vector<TreeNode *> v = Shown(s);
  const int i = s->typeAhead.Find(c, s->caret ? RowOf(s, s->caret) : -1, static_cast<int>(v.size()),
                                  [&v](int k) { return v[static_cast<size_t>(k)]->text; });
  if (i >= 0) Select(s, v[static_cast<size_t>(i)], TVC_BYKEYBOARD);
}

void MouseDown(TreeState *s, UINT msg, POINT p) {
  // Comes before the hit test, because taking the focus notifies the parent, which may change the
  // rows or destroy the window.
  if (GetFocus() != s->hwnd) SetFocus(s->hwnd);
  if (!IsWindow(s->hwnd)) return;
  UINT flags = 0;
  TreeNode *n = HitTest(s, p, &flags);
  // With TVS_FULLROWSELECT the indent and the space to the right of the text count as the item
  // too.
  const bool onItem = n && ((flags & TVHT_ONITEM) || (Style(s->hwnd) & TVS_FULLROWSELECT));
  NMHDR hdr{};
  if (msg == WM_RBUTTONDOWN) {
    // A non-zero answer to NM_RCLICK means the parent has dealt with the click, and no
    // WM_CONTEXTMENU follows. That message takes screen coordinates, hence the conversion.
    if (!SendNotify(s->hwnd, &hdr, NM_RCLICK) && IsWindow(s->hwnd)) {
      POINT sp = p;
      ClientToScreen(s->hwnd, &sp);
      SendMessage(s->hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(s->hwnd), MAKELPARAM(sp.x, sp.y));
    }
    return;
  }
  // Tested before the double click, so that the second of two quick clicks on a button toggles it
  // again.
  if (n && flags == TVHT_ONITEMBUTTON) {
    Expand(s, n, TVE_TOGGLE, TVC_BYMOUSE);
    return;
  }
  if (msg == WM_LBUTTONDBLCLK) {
    if (!SendNotify(s->hwnd, &hdr, NM_DBLCLK) && IsWindow(s->hwnd) && onItem && s->live.count(n))
      Expand(s, n, TVE_TOGGLE, TVC_BYMOUSE);
    return;
  }
  // The selection is changed before NM_CLICK, so a handler that asks for the selected item gets
  // the one clicked.
  if (onItem) Select(s, n, TVC_BYMOUSE);
  if (IsWindow(s->hwnd)) SendNotify(s->hwnd, &hdr, NM_CLICK);
}

}  // namespace

LRESULT CALLBACK TreeViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TreeState *s = StateFor<TreeState>(hwnd, msg);
  if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
  // Catches up on the bar that RowsChanged left behind, before the message is handled, so that
  // painting and scrolling start from a valid top.
  if (s->barsDirty && !ItemMessage(msg)) UpdateBars(s);
  switch (msg) {
    case WM_CREATE:
      UpdateBars(s);
      return 0;
    case WM_ERASEBKGND:
      // Claims the background as erased; Paint fills it, which avoids a flash between the two.
      return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      Paint(s, wParam);
      return 0;
    case WM_SIZE:
      UpdateBars(s);
      Invalidate(s);
      return 0;
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(wParam);
      // The row height depends on the font, so UpdateBars has to measure it anew.
      s->itemHeight = 0;
      UpdateBars(s);
      if (LOWORD(lParam)) Invalidate(s);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(FontOr(s->font));
    case WM_SETREDRAW:
      s->redraw = wParam != 0;
      // While redraw was off, Invalidate did nothing, so everything is repainted now.
      if (s->redraw) RowsChanged(s);
      return 0;
    case WM_STYLECHANGED:
      Invalidate(s);
      return 0;
    case WM_GETDLGCODE:
      // Makes a dialog pass the arrow keys and characters on to the tree instead of using them to
      // move between controls.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      s->focus = msg == WM_SETFOCUS;
      InvalidateNode(s, s->caret);
      NMHDR hdr{};
      SendNotify(hwnd, &hdr, s->focus ? NM_SETFOCUS : NM_KILLFOCUS);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
      MouseDown(s, msg, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_KEYDOWN:
      KeyDown(s, wParam);
      return 0;
    case WM_CHAR:
      Char(s, wParam);
      return 0;
    case WM_MOUSEWHEEL:
      SetTop(s, WheelTop(wParam, s->top, PageRows(s), static_cast<int>(Shown(s).size())));
      return 0;
    case WM_VSCROLL:
      SetTop(s, ScrolledTop(hwnd, LOWORD(wParam), s->top, PageRows(s), static_cast<int>(Shown(s).size())));
      return 0;

    case TVM_INSERTITEM:
      return reinterpret_cast<LRESULT>(Insert(s, reinterpret_cast<const TVINSERTSTRUCT *>(lParam)));
    case TVM_DELETEITEM:
      return Delete(s, reinterpret_cast<HTREEITEM>(lParam)) ? TRUE : FALSE;
    case TVM_EXPAND: {
      TreeNode *n = Node(s, reinterpret_cast<HTREEITEM>(lParam));
      return n && Expand(s, n, static_cast<UINT>(wParam)) ? TRUE : FALSE;
    }
    case TVM_GETITEMRECT: {
      auto *r = reinterpret_cast<RECT *>(lParam);
      if (!r) return FALSE;
      HTREEITEM h;
      // The caller passes the item's handle in the first bytes of the rectangle that receives the
      // answer, so it is read out before the rectangle is overwritten.
      std::memcpy(&h, r, sizeof(h));
      TreeNode *n = Node(s, h);
      const int row = n ? RowOf(s, n) : -1;
      if (row < 0) return FALSE;
      // A non-zero wParam asks for the box of the text alone, zero for the row's full width.
      if (wParam) {
        HDC dc = GetDC(hwnd);
        HGDIOBJ old = SelectObject(dc, FontOr(s->font));
        *r = TextRect(s, n, row, dc);
        SelectObject(dc, old);
        ReleaseDC(hwnd, dc);
      } else {
        const int y = (row - s->top) * ItemHeight(s);
        *r = RECT{0, y, Client(s).right, y + ItemHeight(s)};
      }
      return TRUE;
    }
    case TVM_GETCOUNT:
      return static_cast<LRESULT>(s->live.size());
    case TVM_GETINDENT:
      return s->indent;
    case TVM_SETINDENT:
      s->indent = std::max(8, static_cast<int>(wParam));
      Invalidate(s);
      return 0;
    case TVM_GETIMAGELIST:
      return reinterpret_cast<LRESULT>(s->images);
    case TVM_SETIMAGELIST: {
      TImageList *old = s->images;
      s->images = reinterpret_cast<TImageList *>(lParam);
      s->itemHeight = 0;
      RowsChanged(s);
      return reinterpret_cast<LRESULT>(old);
    }
    case TVM_GETNEXTITEM:
      return reinterpret_cast<LRESULT>(Next(s, static_cast<UINT>(wParam), reinterpret_cast<HTREEITEM>(lParam)));
    case TVM_SELECTITEM: {
      // A null lParam is valid and clears the selection; a handle that is not null but unknown is
      // refused.
      TreeNode *n = lParam ? Node(s, reinterpret_cast<HTREEITEM>(lParam)) : nullptr;
      if (lParam && !n) return FALSE;
      if (wParam == TVGN_CARET) return Select(s, n, TVC_UNKNOWN) ? TRUE : FALSE;
      if (wParam == TVGN_FIRSTVISIBLE && n) {
        EnsureVisible(s, n);
        // SetTop limits the row, so an item near the end does not reach the upper edge: with 30
        // rows, 10 to a page, row 25 leaves top at 20.
        SetTop(s, RowOf(s, n));
        return TRUE;
      }
      return FALSE;
    }
    case TVM_GETITEM:
      return GetItem(s, reinterpret_cast<TVITEM *>(lParam)) ? TRUE : FALSE;
    case TVM_SETITEM:
      return SetItem(s, reinterpret_cast<const TVITEM *>(lParam)) ? TRUE : FALSE;
    case TVM_GETVISIBLECOUNT:
      return PageRows(s);
    case TVM_HITTEST: {
      auto *info = reinterpret_cast<TVHITTESTINFO *>(lParam);
      if (!info) return 0;
      info->hItem = H(HitTest(s, info->pt, &info->flags));
      return reinterpret_cast<LRESULT>(info->hItem);
    }
    case TVM_ENSUREVISIBLE: {
      TreeNode *n = Node(s, reinterpret_cast<HTREEITEM>(lParam));
      if (!n) return FALSE;
      EnsureVisible(s, n);
      return TRUE;
    }
    case TVM_SETITEMHEIGHT: {
      // Asked before the new value is stored, so that a height not measured yet is still returned
      // as a real number.
      const int old = ItemHeight(s);
      // Read as a signed number, so 0xFFFF becomes -1, and ItemHeight goes back to measuring.
      s->itemHeight = static_cast<int>(static_cast<short>(LOWORD(wParam)));
      RowsChanged(s);
      return old;
    }
    case TVM_GETITEMHEIGHT:
      return ItemHeight(s);
    default:
      return DefaultMessage(hwnd, nullptr, msg, wParam, lParam);
  }
}

}  // namespace forms::stdwin
