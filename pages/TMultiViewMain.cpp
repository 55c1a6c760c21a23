/*
 * Runs one page of the frame, an MDI child whose client area is tiled by a tree of panes. The
 * leaves carry views, an inner node shares its rectangle between two children, and root only holds
 * the client rectangle above the real tree in root->first. Views post messages with their own
 * address in lParam; WndProc looks that address up in the views array and then splits, closes,
 * replaces or zooms. Those steps change the tree first, after which LayoutNode derives the
 * rectangles from the parents down and places the windows. Saving copies the live state into each
 * view's data and mirrors the tree for the page file; loading goes the other way.
 */
#include "pages/TMultiViewMain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "datacore/TBlockGroup.h"
#include "datacore/TDataIO.h"
#include "datacore/TMarketData.h"
#include "datacore/TUtilData.h"
#include "formula/CNrIndex.h"
#include "frame/FrameMenus.h"
#include "frame/FrameMessages.h"
#include "pages/StkList.h"
#include "pages/TChildView.h"
#include "pages/TMVCmdBox.h"
#include "pages/TMultiViewChild.h"
#include "pages/TPageMngr.h"
#include "pages/PageTable.h"
#include "pages/TTranspWnd.h"
#include "platform/Gdi.h"
#include "platform/Message.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"

namespace {

// Halves go up for the non-negative sizes used here, so 150.5 becomes 151. The cast cuts toward
// zero, so a negative value would not round to the nearest.
int Round(double v) { return static_cast<int>(v + 0.5); }

bool IsChartKind(int16_t kind) { return kind == VIEW_TREND || kind == VIEW_TECH; }
// The kinds whose attributes carry an instrument list. ReplaceViewAt takes a hold on the list for
// them, and GoBack passes list and position from one to the other.
bool TakesStkList(int16_t kind) { return kind == VIEW_TREND || kind == VIEW_TECH || kind == VIEW_F10; }
bool TickMode(const VIEW_ATTR_12 &a) { return TrendTickMode(a); }

// The view kinds of WM_PAGE_SETVIEWTYPE + 0..5.
constexpr int16_t kKindOfSetViewType[kPageSetViewTypes] = {VIEW_REPORT, VIEW_TREND, VIEW_TREND,
                                                            VIEW_TECH,   VIEW_F10,   VIEW_NEWS};

// Draws a line one pixel wide just inside the rectangle; right and bottom are exclusive. A pane
// too small for the inner ring of a double frame gives an empty rectangle, which is skipped.
void FrameOnce(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
  if (right <= left || bottom <= top) return;
  RECT r{left, top, right, bottom};
  HBRUSH brush = CreateSolidBrush(colour);
  FrameRect(dc, &r, brush);
  DeleteObject(brush);
}

}  // namespace

// Builds no views: that waits for FormCreate, which reads the mode and path stored here by
// ResetState. The page also registers itself as the receiver of view replies, displacing a page
// registered before it.
TMultiViewMain::TMultiViewMain(IMainFrame &frame, int pageMode, const char *path) : TForm(frame.Form()), frame_(frame) {
  SetBorderStyle(bsNone);
  SetBorderIcons(0);
  SetFormStyle(fsMDIChild);
  SetWindowState(wsMaximized);
  SetColor(static_cast<TColor>(ColorTable[0]));
  ResetState(pageMode, path);
  // One drag window serves all pages. It is made with the frame's form and not with this page, so
  // a later page finds it and reuses it.
  if (!TranspWnd) TranspWnd = new TTranspWnd(frame.Form());
  OnCreate = Method(this, &TMultiViewMain::FormCreate);
  OnClose = Method(this, &TMultiViewMain::FormClose);
  OnResize = Method(this, &TMultiViewMain::FormResize);
  SetReplyViews(static_cast<IReplyViews *>(this));
}

TMultiViewMain::~TMultiViewMain() {
  // Another page may have registered itself in the meantime; its registration must stay.
  if (GetReplyViews() == static_cast<IReplyViews *>(this)) SetReplyViews(nullptr);
  // The views go while the page's members still exist, because each view's destructor takes itself
  // out of the views array.
  DeleteTree();
  DoDestroy();
}

// Frees nothing: it overwrites root and the view pointers, so a caller with a live tree must run
// DeleteTree first. Mode 2 ignores path and takes the default page's marker; a null path becomes
// an empty one.
void TMultiViewMain::ResetState(int newMode, const char *path) {
  mode = newMode;
  std::snprintf(pagePath, sizeof pagePath, "%s", newMode == 2 ? kDefaultPagePath : (path ? path : ""));
  dragging = 0;
  dragPosition = 0;
  dragEdge = 0;
  dragNode = nullptr;
  activeView = nullptr;
  zoomedView = nullptr;
  root = new TreeNode;
}

// ---- Handlers ----

void TMultiViewMain::FormCreate(TObject *) {
  // Creates the window before any view, since the views are child windows of it.
  Handle();
  // Mode 1 starts with a single empty pane. The other modes load a file: mode 2 the default one,
  // otherwise the page's own path, and with no path the page used last.
  if (mode == 1) {
    VIEW_ATTR_12 empty;
    empty.kind = VIEW_EMPTY;
    if (TMultiViewChild *view = NewView(root, &empty, 1.0f, 1)) view->MakeActive();
  } else {
    char path[kPagePathBytes] = {};
    if (mode == 2) {
      std::snprintf(path, sizeof path, "%s", kDefaultPageFile);
    } else if (pagePath[0]) {
      std::snprintf(path, sizeof path, "%s", pagePath);
    } else {
      ReadLastPage(path);
    }
    // No last page, or the marker of the default page, both lead to the shipped file. From here on
    // path names a real file to open.
    if (!path[0] || IsDefaultPagePath(path)) std::snprintf(path, sizeof path, "%s", kDefaultPageFile);
    bool loaded = LoadPage(path);
    // A page file that cannot be opened or read (gone, refused) gives the shipped layout
    // before the single board.
    if (!loaded && !IsDefaultPagePath(path)) {
      std::snprintf(path, sizeof path, "%s", kDefaultPageFile);
      loaded = LoadPage(path);
    }
    if (loaded) {
      // The default page keeps its marker here, not its file name. SilentSave and SavePage
      // recognise the marker and so never write over the shipped layout.
      std::snprintf(pagePath, sizeof pagePath, "%s", IsDefaultPagePath(path) ? kDefaultPagePath : path);
      // Views enter the array as they are constructed and BuildLoadedNode goes down the first
      // child before the second, so entry 0 is the leaf reached by following first all the way.
      if (views.GetSize() > 0) views.GetAt(0)->MakeActive();
    } else {
      MakeDefaultBoard();
    }
  }
  SetVisible(true);
  // The views were made with zero size; this gives them their rectangles and shows them.
  LayoutPage();
}

void TMultiViewMain::MakeDefaultBoard() {
  // DeleteTree leaves root null, so a new root must follow before NewView, which does nothing
  // without a node.
  DeleteTree();
  root = new TreeNode;
  std::snprintf(pagePath, sizeof pagePath, "%s", kDefaultPagePath);
  VIEW_ATTR_12 board;
  DefaultViewAttr(VIEW_REPORT, &board);
  if (TMultiViewChild *view = NewView(root, &board, 1.0f, 1)) view->MakeActive();
}

void TMultiViewMain::FormClose(TObject *, TCloseAction &Action) {
  // The save reads the live views, so it has to come before DeleteTree.
  if (IFrameMenus *menus = frame_.Menus(); menus && menus->Checked(FrameMenuFlag::AutoSavePage)) SavePage(2);
  DeleteTree();
  // The frame deletes the page after WM_CLOSE.
  Action = caNone;
}

void TMultiViewMain::FormResize(TObject *) {
  LayoutPage();
  // The pane frames are painted on the page itself and have moved with the layout, so the whole
  // client area is repainted.
  if (HandleAllocated()) InvalidateRect(Handle(), nullptr, TRUE);
}

// ---- The tree ----

void TMultiViewMain::AddView(TMultiViewChild *view) { views.Add(view); }

// Clears the active and zoomed pointers along with the array entry, so that nothing on the page
// still points at a view being deleted.
void TMultiViewMain::RemoveView(TMultiViewChild *view) {
  views.RemoveValue(view);
  if (activeView == view) activeView = nullptr;
  if (zoomedView == view) zoomedView = nullptr;
}

TMultiViewChild *TMultiViewMain::ViewOfParam(LPARAM lParam) {
  // A posted message can arrive after its view is gone. The parameter is therefore only compared
  // with the addresses in the array and not dereferenced; a null result tells the caller to ignore
  // the message.
  for (int i = 0; i < views.GetSize(); ++i)
    if (reinterpret_cast<LPARAM>(views.GetAt(i)) == lParam) return views.GetAt(i);
  return nullptr;
}

// Builds the view for a leaf and stores it in the node. Null attributes mean an empty pane. With
// replacing set, history and data belonged to the previous view and pass to the new one whatever
// its kind; otherwise a pane that ends up empty gives them up.
TMultiViewChild *TMultiViewMain::MakeView(TreeNode *node, const VIEW_ATTR_12 *attributes, ViewHistory *history,
                                          MVCDATA_12 *data, bool replacing) {
  Handle();
  const int16_t kind = attributes ? attributes->kind : static_cast<int16_t>(VIEW_EMPTY);
  const ViewConstructor *make = kind != VIEW_EMPTY ? RegisteredViewKind(kind) : nullptr;
  // A replacement asking for the empty kind comes here too, so replacing a view yields a board and
  // not an empty pane as long as the board is registered.
  if (!make && replacing) {
    // A kind nobody registered: the quote board with its own defaults.
    make = RegisteredViewKind(VIEW_REPORT);
    attributes = nullptr;
  }
  TMultiViewChild *view = nullptr;
  if (make) {
    view = (*make)(this, node, history, data, attributes);
  } else {
    if (!replacing) {
      // A new or loaded pane of an unknown kind: the empty view with its own state.
      delete history;
      delete data;
      // With null the constructor makes a new history and default view data. The view thus has a
      // record of its own, which MirrorNode copies without a test.
      history = nullptr;
      data = nullptr;
    }
    view = new TEmptyView(this, node, history, data);
    view->AfterConstruction();
  }
  node->view = view;
  return view;
}

// Puts a new view beside the one in the node, or into a node that has none. In the first case the
// node becomes an inner node: the existing view moves to the first child (top or left) and the new
// one takes the second (bottom or right) with share x. In the second case x and splitMode play no
// part and the view goes into a single child, which is how root gets its first pane.
TMultiViewChild *TMultiViewMain::NewView(TreeNode *node, const VIEW_ATTR_12 *attributes, float x, int splitMode) {
  if (!node) return nullptr;
  if (node->view) {
    TreeNode *a = TreeNode::Under(node, node);
    TreeNode *b = TreeNode::Under(node, node);
    if (splitMode == 1) {
      b->side = 4;
      b->ratio = x;
      // Only the new part is rounded and the other gets the rest, so the two always add up. With x
      // = 0.5 and a height of 301 the new part is Round(150.5) = 151 and the old one 150.
      b->height = Round(x * node->height);
      b->top = node->top + node->height - b->height;
      a->side = 3;
      a->ratio = 1.0f - x;
      a->height = node->height - b->height;
    } else {
      b->side = 2;
      b->ratio = x;
      b->width = Round(x * node->width);
      b->left = node->left + node->width - b->width;
      a->side = 1;
      a->ratio = 1.0f - x;
      a->width = node->width - b->width;
    }
    a->view = node->view;
    // The view must know its new leaf: closing, splitting and replacing all start from view->node.
    a->view->node = a;
    node->view = nullptr;
    node->first = a;
    node->second = b;
    TMultiViewChild *view = MakeView(b, attributes, nullptr, nullptr, false);
    if (HandleAllocated()) InvalidateRect(Handle(), nullptr, TRUE);
    return view;
  }
  TreeNode *c = TreeNode::Under(node, node);
  node->first = c;
  return MakeView(c, attributes, nullptr, nullptr, false);
}

// Frees what the page owns for a view and leaves nulls behind, so the view's close handler and
// destructor run without a history or view data.
void TMultiViewMain::FreeViewState(TMultiViewChild *view) {
  delete view->history;
  view->history = nullptr;
  // The saved tab names are keyed by the address of the record. They go before the record does, or
  // a later record at the same address would pick up the wrong names.
  boardTabNames_.erase(view->viewData);
  delete view->viewData;
  view->viewData = nullptr;
}

// Notes the block behind each tab next to the saved numbers, with the count of block loads at that
// moment. FollowBoardTabs compares the count to learn whether the numbers may have changed. An
// earlier note for the same record is replaced.
void TMultiViewMain::RememberBoardTabs(const MVCDATA_12 &data) {
  BoardTabNames &saved = boardTabNames_[&data];
  saved = BoardTabNames{};
  saved.loadCount = TBlockGroup::loadCount;
  // The limit is applied while the count is still unsigned, so a very large count gives
  // kMaxBoardTabs and not a negative number.
  const int tabs = static_cast<int>(std::min<DWORD>(data.tabCount, kMaxBoardTabs));
  for (int i = 0; i < tabs; ++i) saved.blocks[i] = HeldBlock::Of(data.tabs[i]);
}

// Brings saved tab numbers up to date after the blocks were loaded again. Example: tabs 5, 7, 9
// with current block 7; block 5 is gone, 7 is now 6 and 9 is now 8. The result is tabs 6, 8, a
// count of 2 and current block 6. A record without a note, or with the present load count, is left
// alone.
void TMultiViewMain::FollowBoardTabs(MVCDATA_12 *data) {
  const auto it = data ? boardTabNames_.find(data) : boardTabNames_.end();
  if (it == boardTabNames_.end()) return;
  BoardTabNames &saved = it->second;
  if (saved.loadCount == TBlockGroup::loadCount) return;
  // Each tab's block found again by its name; tabs whose block is gone drop out, and the
  // current block follows its tab.
  const int tabs = static_cast<int>(std::min<DWORD>(data->tabCount, kMaxBoardTabs));
  int kept = 0;
  DWORD current = data->blockNo;
  bool currentFound = false;
  for (int i = 0; i < tabs; ++i) {
    const BLOCKINFO *b = saved.blocks[i].Find();
    if (!b) continue;
    // Both sides are still old numbers here: blockNo is written only after the loop, and since
    // kept never exceeds i, tab i has not been overwritten yet.
    if (!currentFound && data->tabs[i] == data->blockNo) {
      current = static_cast<DWORD>(b->number);
      currentFound = true;
    }
    data->tabs[kept] = static_cast<WORD>(b->number);
    saved.blocks[kept] = saved.blocks[i];
    saved.blocks[kept].number = b->number;
    ++kept;
  }
  for (int i = kept; i < kMaxBoardTabs; ++i) data->tabs[i] = 0;
  data->tabCount = static_cast<DWORD>(kept);
  // A current block on no tab (gone with its tab) gives way to the first tab.
  data->blockNo = currentFound ? current : (kept > 0 ? data->tabs[0] : 0);
  // Marks the record as current, so the next call returns at once until the blocks are loaded
  // again.
  saved.loadCount = TBlockGroup::loadCount;
}

void TMultiViewMain::DestroyView(TMultiViewChild *view) {
  // Sent and not posted: the close handler has to finish while the view still exists.
  if (view->HandleAllocated()) SendMessage(view->Handle(), WM_CLOSE, 0, 0);
  delete view;
}

// Frees the children before the node. The view is taken out of the node first, so code run by its
// closing finds no view there.
void TMultiViewMain::DeleteNodes(TreeNode *node) {
  if (!node) return;
  DeleteNodes(node->first);
  DeleteNodes(node->second);
  if (TMultiViewChild *view = node->view) {
    node->view = nullptr;
    FreeViewState(view);
    DestroyView(view);
  }
  delete node;
}

// Frees all views and nodes and leaves root null; whoever goes on using the page must make a new
// root. The root, active and zoomed pointers are cleared before anything is destroyed, because
// closing views can bring layout and paint calls back into the page, and these stop at a null
// root.
void TMultiViewMain::DeleteTree() {
  TreeNode *old = root;
  root = nullptr;
  activeView = nullptr;
  zoomedView = nullptr;
  if (dragging) {
    if (TranspWnd && TranspWnd->HandleAllocated()) ShowWindow(TranspWnd->Handle(), SW_HIDE);
    // Capture is given up only if this page holds it, so that another window's capture is left
    // alone.
    if (HandleAllocated() && GetCapture() == Handle()) ReleaseCapture();
    dragging = 0;
  }
  dragNode = nullptr;
  DeleteNodes(old);
  // Views made outside the tree (none normally) go as well.
  while (views.GetSize() > 0) {
    // The loop ends because the destructor of the view removes it from the array.
    TMultiViewChild *view = views.GetLast();
    FreeViewState(view);
    DestroyView(view);
  }
}

// Lifts the sibling's content, a view or two children, into this node and frees the sibling's
// shell. Side, ratio and rectangle of this node stay, so the content fills the whole space that
// both parts shared. A null sibling leaves an empty leaf. The other child is only unlinked: the
// caller still has to delete it.
void TreeNode::TakeOver(TreeNode *sibling) {
  view = sibling ? sibling->view : nullptr;
  if (view) view->node = this;
  first = sibling ? sibling->first : nullptr;
  second = sibling ? sibling->second : nullptr;
  if (first) first->parent = this;
  if (second) second->parent = this;
  delete sibling;
}

// ---- Layout ----

void TMultiViewMain::ShowView(TMultiViewChild *view, int left, int top, int width, int height) {
  if (!view->HandleAllocated()) return;
  view->SetBounds(left, top, width, height);
  SetWindowPos(view->Handle(), nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  if (!view->Visible()) view->SetVisible(true);
  // Posted so that the view's first-show work starts after the layout in progress, when the panes
  // have their sizes. Until shownOnce is set, each further placing posts it again.
  if (!view->shownOnce) PostMessage(view->Handle(), WM_VIEW_FIRSTSHOW, 0, 0);
}

void TMultiViewMain::LayoutNode(TreeNode *node, bool show, bool check) {
  // Works from the parent's stored rectangle, so the ancestors must be laid out before this is
  // called on a node. While a view is zoomed only the rectangles are updated and no view is
  // placed. With check set, empty leaves are enlarged, removed or given an empty view.
  if (!node) return;
  // 1. The rectangle from the parent.
  if (TreeNode *p = node->parent) {
    const PageRect r = PagePartRect(PageRect{p->left, p->top, p->width, p->height}, node->side, node->ratio);
    node->left = r.left;
    node->top = r.top;
    node->width = r.width;
    node->height = r.height;
  }
  // 2. The view.
  if (show && !zoomedView && node->view)
    ShowView(node->view, node->left + 2, node->top + 2, node->width - 5, node->height - 5);
  // 3. The children, second first. New empty panes are fitted to their minimum before
  // either child is placed, so that a sibling placed first does not keep its old share.
  if (check) {
    for (int which = 0; which < 2; ++which) {
      TreeNode *child = which == 0 ? node->second : node->first;
      if (!child || child->view || child->first || child->second) continue;
      // Sides 3 and 4 are top and bottom, so the height counts; otherwise it is the width.
      const bool across = child->side == 3 || child->side == 4;
      const int e = across ? node->height : node->width;
      const int f = across ? kMinEmptyHeight : kMinEmptyWidth;
      TreeNode *sibling = child == node->first ? node->second : node->first;
      // The pane already has its minimum. Otherwise, taking a minimum of 50: in a parent of 300 a
      // ratio of 0.1 gives 30, so the ratio becomes 50/300 = 0.167 and the sibling gets 0.833. A
      // parent of 90 cannot hold two such panes, and the empty one is removed.
      if (static_cast<int>(e * static_cast<double>(child->ratio)) >= f) continue;
      if (e < 2 * f || !sibling) {
        // The empty pane goes; its sibling takes the parent's place.
        node->TakeOver(sibling);
        // TakeOver has freed the sibling and overwritten both links, so this pointer is the last
        // one to the empty pane.
        delete child;
        if (!node->view && !node->first && !node->second) MakeView(node, nullptr, nullptr, nullptr, false);
        // The node now has another content, so it is laid out from the start. Each such round has
        // removed nodes from the tree, so the repetition ends.
        LayoutNode(node, show, check);
        return;
      }
      child->ratio = static_cast<float>(f) / static_cast<float>(e);
      sibling->ratio = 1.0f - child->ratio;
    }
  }
  for (int which = 0; which < 2; ++which) {
    TreeNode *child = which == 0 ? node->second : node->first;
    if (!child) continue;
    const bool emptyLeaf = !child->view && !child->first && !child->second;
    if (!emptyLeaf || !check) {
      LayoutNode(child, show, check);
      continue;
    }
    TMultiViewChild *view = MakeView(child, nullptr, nullptr, nullptr, false);
    LayoutNode(child, show, check);
    // Also reaches a view that LayoutNode did not place, as happens while another view is zoomed.
    if (!view->shownOnce && view->HandleAllocated()) PostMessage(view->Handle(), WM_VIEW_FIRSTSHOW, 0, 0);
  }
}

void TMultiViewMain::PlaceZoomed() {
  if (!zoomedView || !HandleAllocated()) return;
  RECT client;
  GetClientRect(Handle(), &client);
  // The margins match those of a normal pane. In a client area 100 wide the view covers columns 2
  // to 96, which leaves two columns on the left and three on the right for the two-pixel frame.
  ShowView(zoomedView, client.left + 2, client.top + 2, client.right - client.left - 5,
           client.bottom - client.top - 5);
}

void TMultiViewMain::LayoutPage() {
  if (!root || !HandleAllocated()) return;
  RECT client;
  GetClientRect(Handle(), &client);
  // Root has no parent to take a rectangle from, so it gets the client area here and its children
  // derive theirs from it.
  root->left = 0;
  root->top = 0;
  root->width = client.right;
  root->height = client.bottom;
  if (root->first) LayoutNode(root->first, true, true);
  if (root && root->second) LayoutNode(root->second, true, true);
  // With a zoomed view the calls above only refreshed the hidden panes' rectangles; the zoomed
  // view itself still needs the new client size.
  if (zoomedView) PlaceZoomed();
}

// ---- Frames ----

void TMultiViewMain::PaintFrame(HDC dc, TreeNode *node, bool active) {
  const int right = node->left + node->width;
  const int bottom = node->top + node->height;
  // The active pane gets two rings and the others one. Both fit into the margin LayoutNode leaves
  // around the view, so the child window does not cover them.
  if (active) {
    FrameOnce(dc, node->left, node->top, right, bottom, ColorTable[40]);
    FrameOnce(dc, node->left + 1, node->top + 1, right - 1, bottom - 1, ColorTable[40]);
  } else {
    FrameOnce(dc, node->left, node->top, right, bottom, ColorTable[39]);
  }
}

void TMultiViewMain::PaintFrames(HDC dc, TreeNode *node) {
  if (!node) return;
  if (node->view && node->view != activeView) PaintFrame(dc, node, false);
  PaintFrames(dc, node->first);
  PaintFrames(dc, node->second);
}

void TMultiViewMain::PaintWindow(HDC dc) {
  RECT client;
  GetClientRect(Handle(), &client);
  // WM_ERASEBKGND is answered without erasing, so the background has to be filled here.
  HBRUSH back = CreateSolidBrush(ColorTable[0]);
  FillRect(dc, &client, back);
  DeleteObject(back);
  if (zoomedView) {
    FrameOnce(dc, client.left, client.top, client.right, client.bottom, ColorTable[40]);
    FrameOnce(dc, client.left + 1, client.top + 1, client.right - 1, client.bottom - 1, ColorTable[40]);
    return;
  }
  if (!root) return;
  PaintFrames(dc, root->first);
  // The active frame last: neighbouring panes may share an edge pixel after rounding.
  if (activeView && activeView->node) PaintFrame(dc, activeView->node, true);
}

void TMultiViewMain::PaintActiveFrame(TMultiViewChild *view) {
  if (!HandleAllocated()) return;
  // The previous active pane must lose its double frame as well, so the whole page is repainted
  // and not just the pane of this view.
  InvalidateRect(Handle(), nullptr, TRUE);
  (void)view;
}

// ---- Views ----

void TMultiViewMain::ActivateView(TMultiViewChild *view) {
  if (!view || view == activeView) return;
  // The activation handlers run code of the view kinds that may end up deleting the page. After
  // each of them the guard is asked before any member is touched again.
  TAliveGuard alive(this);
  if (TMultiViewChild *old = activeView) {
    old->isActiveView = 0;
    old->OnDeactivated();
    if (!alive.Alive()) return;
  }
  // Set before OnActivated, so that the handler already finds the new view as the active one.
  activeView = view;
  view->isActiveView = 1;
  view->OnActivated();
  if (!alive.Alive()) return;
  PaintActiveFrame(view);
  // The handler may have activated another view or deleted this one. In both cases activeView no
  // longer equals view, and the test stops before view is dereferenced.
  if (activeView == view && view->HandleAllocated()) {
    // A hidden view is shown unless a different view is zoomed, because then it must stay hidden
    // behind that one.
    if (!view->Visible() && (!zoomedView || zoomedView == view)) view->SetVisible(true);
    if (view->Visible()) view->SetFocus();
  }
}

// Shows one view over the whole page or returns to the panes. The tree is not changed: hidden
// panes keep their nodes, and LayoutNode keeps their rectangles up to date for the return.
// Restoring a view that is not the zoomed one does nothing.
void TMultiViewMain::ZoomView(TMultiViewChild *view, bool on) {
  if (!view) return;
  if (on) {
    if (zoomedView == view) return;
    if (TMultiViewChild *old = zoomedView) {
      old->isZoomed = 0;
      // Zoom moves straight from one view to another, so the old view's strip must offer zooming
      // again.
      if (old->cmdBox) old->cmdBox->ReplaceCommand(TMultiViewChild::kRestoreCommand, TMultiViewChild::kZoomCommand);
    }
    zoomedView = view;
    if (view->cmdBox) view->cmdBox->ReplaceCommand(TMultiViewChild::kZoomCommand, TMultiViewChild::kRestoreCommand);
    view->isZoomed = 1;
    for (int i = 0; i < views.GetSize(); ++i) {
      TMultiViewChild *other = views.GetAt(i);
      if (other != view && other->Visible()) other->SetVisible(false);
    }
    PlaceZoomed();
    if (!view->isActiveView) view->MakeActive();
  } else {
    if (view != zoomedView) return;
    if (view->cmdBox) view->cmdBox->ReplaceCommand(TMultiViewChild::kRestoreCommand, TMultiViewChild::kZoomCommand);
    view->isZoomed = 0;
    // Must be null before LayoutPage, since LayoutNode places no views while one is zoomed.
    zoomedView = nullptr;
    LayoutPage();
  }
  if (HandleAllocated()) InvalidateRect(Handle(), nullptr, TRUE);
}

// CloseView, ReplaceViewAt and SwitchPage refuse to work during a modal dialog: it may have been
// opened from a method of the very view they would delete, and control returns there when it
// closes.
bool TMultiViewMain::ModalLoopRunning() { return Application->ModalLevel() > 0; }

void TMultiViewMain::CloseView(TMultiViewChild *view) {
  if (!view || !view->node || ModalLoopRunning()) return;
  TreeNode *node = view->node;
  TreeNode *parent = node->parent;
  // The last top-level view stays.
  if (!parent || parent == root) return;
  TreeNode *sibling = parent->first == node ? parent->second : parent->first;
  // Another view takes over while this one is still whole, because activation calls OnDeactivated
  // on it. The first view in the array is chosen, or the second if the first is the one closing.
  if (view->isActiveView) {
    TMultiViewChild *next = nullptr;
    if (views.GetSize() > 0) next = views.GetAt(0);
    if (next == view) next = views.GetSize() > 1 ? views.GetAt(1) : nullptr;
    if (next) next->MakeActive();
  }
  // The sibling's content moves up into the parent, which unlinks the closing view's node without
  // freeing it; that follows below.
  parent->TakeOver(sibling);
  FreeViewState(view);
  view->node = nullptr;
  delete node;
  DestroyView(view);
  // Without a sibling the parent is left as an empty leaf, which gets an empty view.
  if (!parent->view && !parent->first && !parent->second) MakeView(parent, nullptr, nullptr, nullptr, false);
  LayoutNode(parent, true, true);
  if (HandleAllocated()) InvalidateRect(Handle(), nullptr, TRUE);
}

TMultiViewChild *TMultiViewMain::ReplaceView(TreeNode *node, const VIEW_ATTR_12 &attributes, bool save) {
  return ReplaceViewAt(node, attributes, save, nullptr);
}

// Puts a new view into the node of an old one. Both exist side by side for a while: history, view
// data, link flag, request tag, zoom and activation move over, then the old one is closed, its
// attributes go into the history and it is deleted. removedEntry receives the index of the history
// entry dropped on the way, or -1. Null is returned when nothing was replaced.
TMultiViewChild *TMultiViewMain::ReplaceViewAt(TreeNode *node, const VIEW_ATTR_12 &given, bool save,
                                               int *removedEntry) {
  if (removedEntry) *removedEntry = -1;
  if (!node || !node->view || ModalLoopRunning()) return nullptr;
  TMultiViewChild *old = node->view;
  // 1.
  if (save) SaveViewState(old);
  // 2.
  const VIEW_ATTR_12 attributes = given;
  // The new view needs its own hold before the old one closes, since the old view's close handler
  // releases the list it holds. The record was copied above because the given one may lie in
  // storage that the replacement changes.
  if (TakesStkList(attributes.kind)) HoldStkList(attributes.list);
  // 3.
  ViewHistory *history = old->history;
  MVCDATA_12 *data = old->viewData;
  // Ownership passes to the new view; with nulls in the old one its closing cannot reach them.
  old->history = nullptr;
  old->viewData = nullptr;
  // Done before the board is built, because its constructor reads the tabs from this record.
  if (attributes.kind == VIEW_REPORT) FollowBoardTabs(data);
  const bool wasActive = old->isActiveView != 0;
  const bool wasZoomed = old->isZoomed != 0;
  TMultiViewChild *view = MakeView(node, &attributes, history, data, true);
  if (!view->history) view->history = history ? history : new ViewHistory(kViewHistoryStep);
  view->linked = old->linked;
  // Replies still on their way carry the old view's tag. Keeping it lets FindView lead them to the
  // view now in the pane.
  view->requestId = old->requestId;
  old->node = nullptr;
  // The zoom is handed over directly. ZoomView would first undo it on the old view and work
  // through all the others, which are hidden already.
  if (wasZoomed) {
    old->isZoomed = 0;
    zoomedView = view;
    view->isZoomed = 1;
    if (view->cmdBox) view->cmdBox->ReplaceCommand(TMultiViewChild::kZoomCommand, TMultiViewChild::kRestoreCommand);
    if (old->Visible()) old->SetVisible(false);
  }
  if (wasActive) {
    old->isActiveView = 0;
    // With no active view, ActivateView does not call OnDeactivated on the view that is about to
    // go.
    activeView = nullptr;
    view->MakeActive();
  }
  if (wasZoomed) {
    LayoutPage();
  } else {
    LayoutNode(node, true, true);
  }
  // 4.
  if (old->HandleAllocated()) SendMessage(old->Handle(), WM_CLOSE, 0, 0);
  // 5. One entry per kind (and per mode of the trend chart), newest last.
  ViewHistory *h = view->history;
  // Refers to the old view's own record, so the old view may be deleted only after this record has
  // been added to the history.
  const VIEW_ATTR_12 &was = old->attributes;
  // At most one entry goes. With a history of board, technical chart and a technical chart being
  // replaced, index 1 is removed and the new record added, so the length stays 2.
  for (int i = h->GetSize() - 1; i >= 0; --i) {
    const VIEW_ATTR_12 &entry = h->GetItems()[i];
    if (entry.kind != was.kind) continue;
    if (was.kind == VIEW_TREND && TickMode(entry) != TickMode(was)) continue;
    h->RemoveAt(i);
    if (removedEntry) *removedEntry = i;
    break;
  }
  h->Add(was);
  // 6.
  delete old;
  if (HWND frameWindow = frame_.FrameWindow()) SetActiveWindow(frameWindow);
  return view;
}

// Returns the pane to the newest history entry and takes that entry out. Going back leaves no
// trace of the view left behind; otherwise two views would only alternate.
TMultiViewChild *TMultiViewMain::GoBack(TMultiViewChild *view) {
  if (!view || !view->node) return nullptr;
  ViewHistory *h = view->history;
  // With nothing to return to, a chart or other view falls back to a board that keeps its
  // instrument, and a board stays as it is.
  if (!h || h->GetSize() == 0) {
    if (view->attributes.kind == VIEW_REPORT) return nullptr;
    VIEW_ATTR_12 board;
    DefaultViewAttr(VIEW_REPORT, &board);
    board.stk = view->attributes.stk;
    TMultiViewChild *made = ReplaceView(view->node, board, true);
    // Removes the record of the view just left, which the replacement has appended.
    if (made && made->history->GetSize() > 0) made->history->RemoveLast(1);
    return made;
  }
  const int taken = h->GetSize() - 1;
  // A copy, because it is adjusted below and the replacement changes the history array.
  VIEW_ATTR_12 entry = h->GetAt(taken);
  const VIEW_ATTR_12 &now = view->attributes;
  if (entry.kind == VIEW_REPORT) {
    // The board goes to the instrument viewed last only if it lies in the board entry's market;
    // otherwise the entry keeps its own.
    if (entry.stk.market == now.stk.market) entry.stk = now.stk;
  } else if (TakesStkList(entry.kind) && TakesStkList(now.kind)) {
    // Between kinds that share an instrument list the user stays on the current instrument and
    // place in the list, whatever the entry held.
    entry.stk = now.stk;
    entry.list = now.list;
    entry.listPos = now.listPos;
  }
  int removed = -1;
  TMultiViewChild *made = ReplaceViewAt(view->node, entry, true, &removed);
  if (!made) return nullptr;
  // The entry ReplaceView appended, then the taken one when it is still there (ReplaceView
  // removed it already when it has the kind of the view it replaced).
  ViewHistory *nh = made->history;
  if (nh->GetSize() > 0) nh->RemoveLast(1);
  if (removed != taken) {
    // Example: the history is trend, board and a trend view of the same mode goes back, so taken
    // is 1. The replacement drops index 0 and appends the trend; after RemoveLast only the board
    // is left, now at taken - 1 = 0. If nothing was dropped, the entry is still at taken.
    const int at = removed >= 0 && removed < taken ? taken - 1 : taken;
    if (at >= 0 && at < nh->GetSize()) nh->RemoveAt(at);
  }
  return made;
}

TMultiViewChild *TMultiViewMain::FindView(int16_t kind, bool any) {
  // The active view is preferred over array order. Unless any is set, only linked views count.
  if (activeView && activeView->attributes.kind == kind && (any || activeView->linked)) return activeView;
  for (int i = 0; i < views.GetSize(); ++i) {
    TMultiViewChild *v = views.GetAt(i);
    if (v->attributes.kind == kind && (any || v->linked)) return v;
  }
  return nullptr;
}

// The distance from WM_PAGE_SETVIEWTYPE picks the kind through the table: 1 and 2 both mean the
// trend chart, 1 in tick mode and 2 as the minute trend. wParam matters for 2 only, where a
// non-zero value is the date to show.
void TMultiViewMain::ChangeViewKind(TMultiViewChild *view, UINT message, WPARAM wParam) {
  const int which = static_cast<int>(message - WM_PAGE_SETVIEWTYPE);
  if (!view || !view->node || which < 0 || which >= kPageSetViewTypes) return;
  const int16_t kind = kKindOfSetViewType[which];
  const bool trendMode = which == 1 || which == 2;
  const bool wantTick = which == 1;
  // 1.
  if (view->attributes.kind == kind) {
    if (!trendMode) return;
    // ToggleTickMode inverts the mode, so it is called only when the present mode is not the one
    // asked for.
    if (TickMode(view->attributes) != wantTick) {
      if (IChartView *chart = view->AsChart()) chart->ToggleTickMode();
    }
    if (which == 2 && wParam != 0) view->ShowHistoryDay(static_cast<DWORD>(wParam));
    return;
  }
  // 2.
  VIEW_ATTR_12 attributes;
  bool found = false;
  if (ViewHistory *h = view->history) {
    // From the newest entry down, so the pane gets back the settings it last had for this kind.
    for (int i = h->GetSize() - 1; i >= 0 && !found; --i) {
      if (h->GetItems()[i].kind != kind) continue;
      attributes = h->GetAt(i);
      found = true;
    }
  }
  if (!found) DefaultViewAttr(kind, &attributes);
  // The instrument and block on show win over those of the entry or the defaults. An empty view
  // has none to hand on.
  if (view->attributes.kind != VIEW_EMPTY) {
    attributes.stk = view->attributes.stk;
    attributes.blockNo = view->attributes.blockNo;
  }
  // The kind asked for wins over the mode of the history entry: a minute trend asked for
  // is made as one, not as the tick chart or list the entry last showed.
  if (trendMode && !wantTick) attributes.options &= ~kTrendModeBits;
  // 3.
  TMultiViewChild *made = ReplaceView(view->node, attributes, true);
  if (!made) return;
  // 4.
  if (trendMode && made->attributes.kind == VIEW_TREND && TickMode(made->attributes) != wantTick) {
    // The new view came up in the other mode. Sent round again, the message finds a view of the
    // right kind and takes the branch that toggles it, after messages already queued for the view.
    // wParam goes along, so a date is still shown then.
    PostMessage(Handle(), message, wParam, reinterpret_cast<LPARAM>(made));
  } else if (which == 2 && wParam != 0) {
    made->ShowHistoryDay(static_cast<DWORD>(wParam));
  }
}

// Shows the record in the linked trend, technical and F10 views. The result depends on the last
// view reached: true if it is a chart, false if it is an F10 view or if there was none.
bool TMultiViewMain::ShowInLinkedViews(const VIEW_ATTR_12 &attributes, bool zoom) {
  TMultiViewChild *last = nullptr;
  bool zoomPosted = false;
  // Notify may change the array: walk a copy and check each view is still there.
  std::vector<TMultiViewChild *> linkedViews;
  for (int i = 0; i < views.GetSize(); ++i) {
    TMultiViewChild *v = views.GetAt(i);
    const int16_t k = v->attributes.kind;
    if (v->linked && (k == VIEW_TREND || k == VIEW_TECH || k == VIEW_F10)) linkedViews.push_back(v);
  }
  for (TMultiViewChild *v : linkedViews) {
    if (!ViewOfParam(reinterpret_cast<LPARAM>(v))) continue;
    // Each view its own copy of the record and its own hold on the list (the caller may
    // hand the record to a new view afterwards).
    NotifyWithOwnList(v, attributes);
    // Notify may have deleted the view itself, so it is looked up again before being used.
    if (!ViewOfParam(reinterpret_cast<LPARAM>(v))) continue;
    last = v;
    // At most one zoom is requested, for the first view that is not zoomed yet. It is posted, so
    // it does not change the page during this loop.
    if (zoom && !zoomPosted && v != zoomedView) {
      PostMessage(Handle(), WM_PAGE_ZOOM, 0, reinterpret_cast<LPARAM>(v));
      zoomPosted = true;
    }
  }
  return last && IsChartKind(last->attributes.kind);
}

void TMultiViewMain::FollowNameTable(int market) {
  const TMarketData *m = TDataIO::Market(market);
  if (m == nullptr) return;
  // The shared instrument lists move to the new table before the views that use them.
  FollowNameTableInStkLists(*m);
  // A view may repaint or ask for data as it follows: walk a copy of the array.
  std::vector<TMultiViewChild *> all(views.GetItems(), views.GetItems() + views.GetSize());
  for (TMultiViewChild *v : all) {
    if (ViewOfParam(reinterpret_cast<LPARAM>(v))) v->FollowNameTable(*m);
  }
}

// ---- Page files ----

void TMultiViewMain::BuildLoadedNode(PageFileNode &from, TreeNode *node) {
  node->side = from.side;
  node->ratio = from.ratio;
  if (from.view) {
    // The page owns a view's data and frees it singly, while the tree read from the file goes when
    // LoadPage returns. Hence a copy on the heap.
    auto *data = new MVCDATA_12(from.view->data);
    MakeView(node, &from.view->attr, nullptr, data, false);
    return;
  }
  // A node with only one child in the file stays an empty leaf, and LayoutNode later fills or
  // removes it.
  if (from.first && from.second) {
    node->first = new TreeNode;
    node->first->parent = node;
    BuildLoadedNode(*from.first, node->first);
    node->second = new TreeNode;
    node->second->parent = node;
    BuildLoadedNode(*from.second, node->second);
  }
}

bool TMultiViewMain::LoadPage(const char *path) {
  PageFileTree tree;
  const PageLoadResult result = ReadPageFile(path, &tree);
  if (result == kPageRefused) ShowPageRefused(HandleAllocated() ? Handle() : nullptr, path);
  // The file has been read completely before the tree is touched, so a failure leaves no panes
  // behind and FormCreate can try another file.
  if (result != kPageLoaded || !tree.top) return false;
  if (!root) root = new TreeNode;
  auto *top = new TreeNode;
  top->parent = root;
  root->first = top;
  Handle();
  BuildLoadedNode(*tree.top, top);
  // Set after the build, which has copied side and ratio from the file. Side 1 with ratio 1 makes
  // the top node fill the whole page.
  top->side = 1;
  top->ratio = 1.0f;
  if (!top->view && !top->first) MakeView(top, nullptr, nullptr, nullptr, false);
  return true;
}

namespace {

void CopyName(char (&to)[kFormulaNameBytes], const char *from) {
  // The rest of the field is zeroed so that no old characters reach the page file. At most the
  // size less one is copied, which keeps the last byte zero.
  std::memset(to, 0, sizeof to);
  std::strncpy(to, from, sizeof to - 1);
}

// The first 16 parameter values of a formula; without any, the first value's bytes 0xFF.
void SaveParams(CNrIndex *formula, double (&to)[kPaneFormulaValues]) {
  for (double &v : to) v = 0;
  int count = 0;
  for (int i = 0; i < kPaneFormulaValues; ++i) {
    const CNrIndexParam *p = formula ? formula->ParamAt(static_cast<uint32_t>(i)) : nullptr;
    if (!p) break;
    to[i] = p->current;
    ++count;
  }
  // Eight bytes 0xFF are a NaN as a double. This keeps a formula without parameters apart from one
  // whose first parameter is 0.
  if (count == 0) std::memset(&to[0], 0xFF, sizeof to[0]);
}

// The trend and technical charts' common part: quote panel, detail items, property bits.
void SaveChartCommon(const VIEW_ATTR_12 &attributes, IChartState *state, MVCDATA_12 &data) {
  if (state) data.infoVisible = state->QuotePanelShown() ? 1 : 0;
  std::memcpy(data.detail, attributes.detail, sizeof data.detail);
  data.property = attributes.property;
}

void SaveTechState(const VIEW_ATTR_12 &attributes, IChartState *state, MVCDATA_12 &data) {
  data.blockNo = attributes.blockNo;
  if (!state) {
    SaveChartCommon(attributes, state, data);
    return;
  }
  data.techPanes = state->PaneCount();
  // The count is saved as the chart gives it; the arrays hold kMaxTechPanes entries, so the loops
  // run to the smaller number.
  const int panes = std::min<int>(static_cast<int>(data.techPanes), kMaxTechPanes);
  for (int p = 0; p < panes; ++p) {
    CNrIndex *formula = state->PaneFormula(p);
    if (!formula) continue;
    CopyName(data.paneNames[p], formula->name);
    int lines = 0;
    for (; lines < kPaneFormulaValues; ++lines) {
      const CNrIndexRefLine *line = formula->RefLineAt(static_cast<uint32_t>(lines));
      if (!line) break;
      VIEW_REFLINE &to = data.refLines[p][lines];
      std::memset(&to, 0, sizeof to);
      to.style = line->decimals;
      to.value = line->value;
    }
    // Marks the end of the list. With two lines, entries 0 and 1 are filled and the value of entry
    // 2 becomes the mark; a full list has no room for one and needs none.
    if (lines < kPaneFormulaValues) std::memset(&data.refLines[p][lines].value, 0xFF, sizeof(double));
    SaveParams(formula, data.params[p]);
  }
  // Never more than five fractions, nor more than there are panes saved.
  const int fractions = std::min({state->PaneFractionCount(), 5, panes});
  for (int i = 0; i < fractions; ++i) data.paneFractions[i] = static_cast<float>(state->PaneFraction(i));
  // The overlaid instruments.
  int overlays = 0;
  ChartOverlay first{};
  for (; overlays < kMaxOverlays && overlays < state->OverlayCount(); ++overlays) {
    ChartOverlay o{};
    if (!state->OverlayAt(overlays, &o)) break;
    if (overlays == 0) first = o;
    data.overlays[overlays] = o.stk;
  }
  // An empty handle ends the list, so overlays of an earlier save behind it do not count. A full
  // list has no end mark.
  if (overlays < kMaxOverlays) data.overlays[overlays] = STKPTR();
  // Without an overlaid instrument these hold their "none" values, not those of an overlay
  // the chart has let go since the last save.
  data.spread = overlays > 0 && !first.hasFormula ? 1 : 0;
  data.overlayDisplay = overlays > 0 ? first.display : 1;
  data.overlaySetting = overlays > 0 ? first.setting : 0;
  // The formulas chained after the main pane's.
  int chained = 0;
  CNrIndex *main = panes > 0 ? state->PaneFormula(0) : nullptr;
  for (CNrIndex *f = main ? main->next : nullptr; f && chained < kMaxOverlays; f = f->next, ++chained) {
    CopyName(data.overlayNames[chained], f->name);
    SaveParams(f, data.overlayParams[chained]);
  }
  // An empty name ends the chain in the same way.
  if (chained < kMaxOverlays) data.overlayNames[chained][0] = 0;
  // Comes after the names and parameters were written, because it puts stored formulas back over
  // what the chart merely shows in their place.
  state->KeepStoredFormulas(data);
  SaveChartCommon(attributes, state, data);
}

}  // namespace

// Copies what the live view shows into its view data, which a page save and a replacing view then
// read. Kinds without a case save only their link flag.
void TMultiViewMain::SaveViewState(TMultiViewChild *view) {
  if (!view || !view->viewData) return;
  MVCDATA_12 &data = *view->viewData;
  VIEW_ATTR_12 &a = view->attributes;
  switch (a.kind) {
    case VIEW_TREND: {
      IChartState *state = view->ChartState();
      if (state) data.trendPanes = state->PaneCount();
      SaveChartCommon(a, state, data);
      break;
    }
    case VIEW_TECH:
      SaveTechState(a, view->ChartState(), data);
      break;
    case VIEW_REPORT: {
      // Writes the first visible row into the attributes, which MirrorNode copies after this call.
      view->SaveFirstRow();
      // All 64 tabs: the attributes keep the last four past the item list.
      const DWORD tabs = std::min<DWORD>(a.itemCount, kMaxBoardTabs);
      data.tabCount = tabs;
      std::memset(data.tabs, 0, sizeof data.tabs);
      for (DWORD i = 0; i < tabs; ++i) data.tabs[i] = a.BoardTab(static_cast<int>(i));
      data.blockNo = a.blockNo;
      data.columnCount = a.columnCount;
      std::memcpy(data.columns, a.columns, sizeof data.columns);
      data.sortField = a.sortField;
      data.fixedColumns = static_cast<DWORD>(a.fixedColumns);
      // Notes the blocks behind the tab numbers just written, so it has to follow them.
      RememberBoardTabs(data);
      break;
    }
    default:
      break;
  }
  data.linked = view->linked;
}

std::unique_ptr<PageFileNode> TMultiViewMain::MirrorNode(TreeNode *node) {
  auto out = std::make_unique<PageFileNode>();
  out->side = node->side;
  out->ratio = node->ratio;
  if (node->view) {
    // Must come before the two copies below, since it brings both the attributes and the view data
    // up to date.
    SaveViewState(node->view);
    out->view = std::make_unique<PageFileView>();
    out->view->attr = node->view->attributes;
    out->view->data = *node->view->viewData;
    out->link = node->view;
  } else if (node->first && node->second) {
    out->first = MirrorNode(node->first);
    out->second = MirrorNode(node->second);
  }
  return out;
}

bool TMultiViewMain::SilentSave() {
  // A page without panes or without a file of its own is not written; the default page counts as
  // having none. The caller learns this from the result alone, without a message.
  if (!root || !root->first || !pagePath[0] || IsDefaultPagePath(pagePath)) return false;
  std::unique_ptr<PageFileNode> top = MirrorNode(root->first);
  return WritePageFile(pagePath, nullptr, top.get()) == 1;
}

// Kind 2 saves without a word, as when a page closes. Kind 0 writes to the page's own file and
// reports a failure. Any other kind, or a page with no file of its own, asks for a page through
// SaveAs.
bool TMultiViewMain::SavePage(int kind) {
  const bool hasFile = pagePath[0] && !IsDefaultPagePath(pagePath);
  if (kind == 2) return SilentSave();
  if (kind == 0 && hasFile) {
    if (SilentSave()) return true;
    ShowPageSaveFailed(HandleAllocated() ? Handle() : nullptr, pagePath);
    return false;
  }
  return SaveAs();
}

bool TMultiViewMain::SaveAs() {
  HWND owner = HandleAllocated() ? Handle() : nullptr;
  if (!PageTable && !LoadPageIndex(owner)) return false;
  CPageData chosen{};
  {
    TPageMngr *dialog = new TPageMngr(frame_.Form());
    dialog->Button3->SetVisible(false);
    dialog->Button4->SetVisible(false);
    frame_.SetModalDialogOpen(true);
    const TModalResult answer = dialog->ShowModal();
    frame_.SetModalDialogOpen(false);
    // Taken before the dialog is deleted, since the choice is kept in it.
    chosen = dialog->Result();
    delete dialog;
    if (answer != mrOk) return false;
  }
  char path[kPagePathBytes] = {};
  // An empty path in the choice stands for a new page, whose file name is still to be found.
  const bool newPage = chosen.path[0] == 0;
  if (newPage) {
    if (PageCount >= kMaxPages || !NextFreePagePath(path)) {
      MessageBox(owner, "页面文件的数目已经达到上限，无法创建新页面。  ", "提示", MB_OK | MB_ICONERROR | MB_TOPMOST);
      return false;
    }
  } else {
    std::snprintf(path, sizeof path, "%s", chosen.path);
  }
  // The file first; the table, the index and LASTPAGE.DAT only once it is written.
  std::unique_ptr<PageFileNode> top = root && root->first ? MirrorNode(root->first) : nullptr;
  if (WritePageFile(path, chosen.name, top.get()) != 1) {
    ShowPageSaveFailed(owner, path);
    return false;
  }
  if (newPage) {
    AppendPage(chosen.name, path);
    WritePageIndex();
    WriteLastPage(path);
  }
  // From now on plain saves go to this file, also when the page started as the default one.
  std::snprintf(pagePath, sizeof pagePath, "%s", path);
  LoadPageIndex(owner);
  if (IFrameMenus *menus = frame_.Menus()) {
    // The menu counts from 1, so index 0 becomes 1; a page not in the table gives -1.
    const int index = FindPageByPath(path);
    menus->RebuildPageMenu(index >= 0 ? index + 1 : -1);
  }
  return true;
}

void TMultiViewMain::SwitchPage(const char *path, int newMode) {
  if (ModalLoopRunning()) return;
  // The save reads the live views of the page being left, so it comes before DeleteTree.
  if (IFrameMenus *menus = frame_.Menus(); menus && menus->Checked(FrameMenuFlag::AutoSavePage)) SavePage(2);
  // The caller's string may lie in storage that the steps below overwrite, pagePath for one.
  std::string to = path ? path : "";
  DeleteTree();
  views.RemoveAll();
  ResetState(newMode, to.c_str());
  // The form and its window stay; running the create handler again builds the new page in them.
  FormCreate(this);
  FormResize(this);
}

// ---- IPageHost ----

IView *TMultiViewMain::ViewAt(int index) {
  if (index < 0 || index >= views.GetSize()) return nullptr;
  return views.GetAt(index);
}

IView *TMultiViewMain::ActiveView() { return activeView; }
IView *TMultiViewMain::ZoomedView() { return zoomedView; }

IView *TMultiViewMain::FindView(DWORD viewId) {
  for (int i = 0; i < views.GetSize(); ++i)
    if (views.GetAt(i)->requestId == viewId) return views.GetAt(i);
  return nullptr;
}

IView *TMultiViewMain::ReplaceView(IView *view, const VIEW_ATTR_12 &attributes, bool save) {
  for (int i = 0; i < views.GetSize(); ++i) {
    TMultiViewChild *v = views.GetAt(i);
    // Compared as IView addresses and not dereferenced, so a pointer to a view no longer on the
    // page just yields null.
    if (static_cast<IView *>(v) == view) return ReplaceView(v->node, attributes, save);
  }
  return nullptr;
}

void TMultiViewMain::RecreateViewFonts() { ::RecreateViewFonts(); }

// ---- IReplyViews ----

HWND TMultiViewMain::FindViewWindow(DWORD viewId) {
  IView *view = FindView(viewId);
  return view ? view->Window() : nullptr;
}

void TMultiViewMain::RedrawFastChangeColumn(DWORD viewId) {
  for (int i = 0; i < views.GetSize(); ++i) {
    TMultiViewChild *v = views.GetAt(i);
    // A replaced view passes its tag on, so a sort reply can arrive when the pane no longer shows
    // a board. The kind is therefore tested too.
    if (v->requestId == viewId && v->attributes.kind == VIEW_REPORT) {
      v->RedrawFastChangeColumn();
      return;
    }
  }
}

void TMultiViewMain::ShowArrivedNote(const char *fileName) {
  std::vector<TMultiViewChild *> notes;
  for (int i = 0; i < views.GetSize(); ++i)
    if (views.GetAt(i)->attributes.kind == VIEW_NOTES) notes.push_back(views.GetAt(i));
  // Showing a note may change the array, so a list is walked and each view looked up again first.
  for (TMultiViewChild *v : notes)
    if (ViewOfParam(reinterpret_cast<LPARAM>(v))) v->ShowArrivedNote(fileName);
}

// ---- Messages ----

void TMultiViewMain::Split(TMultiViewChild *view, bool across) {
  // No splitting while a view is zoomed, since the panes are hidden then.
  if (zoomedView || !view || !view->node) return;
  TreeNode *node = view->node;
  const bool small = across ? node->height < kMinSplitHeight : node->width < kMinSplitWidth;
  if (small) {
    MessageBox(Handle(), kTooSmallText, "提示", MB_OK | MB_ICONERROR | MB_TOPMOST);
    return;
  }
  VIEW_ATTR_12 empty;
  empty.kind = VIEW_EMPTY;
  // The view keeps the first half and the new empty pane gets the second: below when splitting
  // across, otherwise on the right.
  NewView(node, &empty, 0.5f, across ? 1 : 2);
  LayoutNode(node, true, true);
}

void TMultiViewMain::WndProc(TMessage &m) {
  switch (m.Msg) {
    case WM_PAGE_ZOOM:
    case WM_PAGE_RESTORE: {
      if (TMultiViewChild *view = ViewOfParam(m.LParam)) {
        ZoomView(view, m.Msg == WM_PAGE_ZOOM);
        // Zooming and restoring change which views are visible, so the frame is asked to renew its
        // subscriptions.
        PostMessage(frame_.FrameWindow(), WM_FRAME_RESUBSCRIBE, 0, 0);
      }
      m.Result = 0;
      return;
    }
    case WM_PAGE_SPLITH:
    case WM_PAGE_SPLITV:
      Split(ViewOfParam(m.LParam), m.Msg == WM_PAGE_SPLITH);
      m.Result = 0;
      return;
    case WM_PAGE_CLOSEVIEW: {
      TMultiViewChild *view = ViewOfParam(m.LParam);
      // A zoomed view is not closed; it has to be restored first.
      if (view && !view->isZoomed) CloseView(view);
      m.Result = 0;
      return;
    }
    case WM_PAGE_BACK:
      GoBack(ViewOfParam(m.LParam));
      m.Result = 0;
      return;
    case WM_PAGE_ARROWKEY:
    case WM_PAGE_ARROWKEY + 1: {
      TMultiViewChild *view = ViewOfParam(m.LParam);
      if (view && IsChartKind(view->attributes.kind))
        view->ChartKey(m.Msg == WM_PAGE_ARROWKEY ? VK_LEFT : VK_RIGHT, ssShift);
      m.Result = 0;
      return;
    }
    case WM_KEYDOWN:
      // A key that reaches the page window itself is passed on to the active view; the form still
      // handles it as well.
      if (activeView && activeView->HandleAllocated())
        PostMessage(activeView->Handle(), WM_KEYDOWN, m.WParam, m.LParam);
      break;
    case WM_ERASEBKGND:
      // Reported as done, because PaintWindow fills the background itself; erasing first would
      // flicker.
      m.Result = 1;
      return;
    case WM_MOUSEMOVE:
      // The coordinates are signed 16-bit values. During a drag with captured mouse they can lie
      // left of or above the page: 0xFFFE has to arrive as -2, not 65534.
      DragMouseMove(static_cast<int16_t>(LOWORD(m.LParam)), static_cast<int16_t>(HIWORD(m.LParam)), m.WParam);
      break;
    case WM_LBUTTONDOWN:
      DragPress(static_cast<int16_t>(LOWORD(m.LParam)), static_cast<int16_t>(HIWORD(m.LParam)));
      break;
    case WM_LBUTTONUP:
      if (dragging) DragRelease();
      break;
    case WM_SYSCOMMAND: {
      // Windows uses the low four bits of the command internally, so they are masked off before
      // comparing.
      const UINT command = static_cast<UINT>(m.WParam) & 0xFFF0u;
      // Swallowed so that the page stays maximized in the frame.
      if (command == SC_RESTORE || command == SC_MINIMIZE) {
        m.Result = 0;
        return;
      }
      break;
    }
    default:
      if (m.Msg >= WM_PAGE_SETVIEWTYPE && m.Msg < WM_PAGE_SETVIEWTYPE + kPageSetViewTypes) {
        ChangeViewKind(ViewOfParam(m.LParam), m.Msg, m.WParam);
        m.Result = 0;
        return;
      }
      break;
  }
  TForm::WndProc(m);
}
