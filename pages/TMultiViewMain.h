// TMultiViewMain: the page. A borderless, maximised MDI child form of the main frame whose
// client area a binary split tree divides into panes, one view (TMultiViewChild) in each
// leaf. It makes views by kind through the view factory (ViewFactory.h), lays them out,
// marks the active view, zooms one view to the whole page and back, splits and closes
// views, replaces a view by one of another kind with a per-view history, loads and saves
// page files, and answers the page messages (WM_PAGE_* of frame/FrameMessages.h, lParam the
// view) that the views, their command strips and the frame post to its window.
//
// It is the frame's IPageHost (frame/PageHost.h), made by the page-host factory that
// AddPageServices (PageServices.h) puts into FrameServices, and, while it exists, the reply
// dispatcher's IReplyViews (datacore/ReplyViews.h).
//
// The tree: the root covers the client area (side 1, ratio 1, never a view); its first
// child is the page's top node (a leaf for a one-view page); the root has no second
// child. The two children of an interior node are sides {1, 2} or {3, 4}; a leaf without
// a view is a new, still empty pane. A view's window sits at (left + 2, top + 2) with size
// (width - 5, height - 5) of its node; the frames are painted in the gaps.
//
// One owner: the page owns its tree, its views and their histories and view data. It
// closes a view by sending WM_CLOSE (the view's close handler tears down its controls)
// and then deleting it; nothing else deletes a view.
//
// GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "datacore/ReplyViews.h"
#include "datacore/TBlockGroup.h"
#include "elib/EArray.h"
#include "forms/TForm.h"
#include "frame/MainFrame.h"
#include "frame/PageHost.h"
#include "pages/PageFile.h"
#include "pages/PageStore.h"
#include "pages/ViewFactory.h"

class TMultiViewChild;

struct TreeNode {
  TreeNode *parent = nullptr;
  TreeNode *first = nullptr;
  TreeNode *second = nullptr;
  TMultiViewChild *view = nullptr;  // leaves only
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t side = 1;  // 1 left, 2 right, 3 top, 4 bottom part of the parent
  float ratio = 1.0f;

  // A new node under `parent` with the rectangle of `like` (side 1, ratio 1).
  static TreeNode *Under(TreeNode *parent, const TreeNode *like) {
    auto *n = new TreeNode;
    n->parent = parent;
    n->left = like->left;
    n->top = like->top;
    n->width = like->width;
    n->height = like->height;
    return n;
  }
  // This node takes the place of its child `sibling`: its view or children (their links
  // updated); the sibling node is freed.
  void TakeOver(TreeNode *sibling);
};

class TMultiViewMain : public TForm, public IPageHost, private IReplyViews {
 public:
  // Splits refused below these pane sizes (WM_PAGE_SPLITH / WM_PAGE_SPLITV).
  static constexpr int kMinSplitHeight = 100;
  static constexpr int kMinSplitWidth = 200;
  // An empty pane keeps at least this much of its parent (sides 1/2, 3/4).
  static constexpr int kMinEmptyWidth = 100;
  static constexpr int kMinEmptyHeight = 50;
  static constexpr const char *kTooSmallText = "已有窗口太小，无法切分。  ";

  // Owned by the frame's form, a maximised MDI child without border; page path "Default"
  // for mode 2, else the given path; the splitter overlay is made when there is none; the
  // reply dispatcher's view seam. NewForm runs FormCreate, which shows the page.
  TMultiViewMain(IMainFrame &frame, int mode, const char *path);
  ~TMultiViewMain() override;

  IMainFrame &Frame() { return frame_; }

  // ---- Handlers ----
  // Mode 1: one empty view. Otherwise the page file (mode 2 the default page; else the
  // path, LASTPAGE.DAT, the default page) is loaded; when that fails the page is the
  // default quote board and its path "Default". The first view is made active.
  void FormCreate(TObject *Sender);
  // Silent save when page auto-save is on; the tree is deleted.
  void FormClose(TObject *Sender, TCloseAction &Action);
  // LayoutPage and a repaint.
  void FormResize(TObject *Sender);

  // ---- Operations ----
  // A new view in node (split off when node holds a view; under an empty page's root
  // otherwise). Mode 1 cuts across (the new view the bottom part, ratio x), other modes
  // lengthwise (the new view the right part).
  TMultiViewChild *NewView(TreeNode *node, const VIEW_ATTR_12 *attributes, float x, int mode);
  // Closing, replacing and switching the page free views; while a modal loop of the
  // program runs (ModalLoopRunning) they are refused: its caller may be a handler of one
  // of the views, whose dialog (owned by the view, or by the application as the instrument
  // chooser is) must not lose the view, or itself, under its loop.
  static bool ModalLoopRunning();
  void CloseView(TMultiViewChild *view);
  void ZoomView(TMultiViewChild *view, bool on);
  // A new view of the attributes in the node of the old one; null when the node holds no
  // view or a modal loop runs.
  TMultiViewChild *ReplaceView(TreeNode *node, const VIEW_ATTR_12 &attributes, bool save);
  TMultiViewChild *GoBack(TMultiViewChild *view);
  void ActivateView(TMultiViewChild *view);
  // The active view when it has the kind and is linked (or any), else the first such view
  // of the array, else null.
  TMultiViewChild *FindView(int16_t kind, bool any);
  // WM_PAGE_SETVIEWTYPE + 0..5 on a view (wParam: a packed date for the minute chart).
  void ChangeViewKind(TMultiViewChild *view, UINT message, WPARAM wParam);
  void LayoutPage();
  void LayoutNode(TreeNode *node, bool show, bool check);
  // Reads a page file into the tree; false when it could not (the page stays empty).
  bool LoadPage(const char *path);
  // Writes a view's live state into its view data.
  void SaveViewState(TMultiViewChild *view);
  // The view a page message names (lParam), when it is one of the page's views.
  TMultiViewChild *ViewOfParam(LPARAM lParam);

  // ---- Splitter drag (SplitterDrag.cpp) ----
  // The first node in pre-order whose edge band (two pixels inside its rectangle, edges
  // 1 left, 2 right, 3 top, 4 bottom, tested in that order) holds (x, y); null for none.
  TreeNode *HitTestBorder(int x, int y, int *edge);
  // The panes a node holds along an axis (horizontal: widths, vertical: heights): a leaf 1;
  // children side by side along the axis add up, otherwise the larger counts.
  static int PaneCount(const TreeNode *node, bool horizontal);
  // Pixel minimum of a pane along the axis of a dragged edge.
  static constexpr int kDragMinWidth = 100;
  static constexpr int kDragMinHeight = 50;

  // The view array keeps itself: views add themselves when made and leave when deleted.
  void AddView(TMultiViewChild *view);
  void RemoveView(TMultiViewChild *view);

  // ---- IPageHost ----
  HWND Window() override { return Handle(); }
  int ViewCount() override { return views.GetSize(); }
  IView *ViewAt(int index) override;
  IView *ActiveView() override;
  IView *ZoomedView() override;
  IView *FindView(DWORD viewId) override;
  const char *PagePath() override { return pagePath; }
  void SwitchPage(const char *path, int mode) override;
  // Kind 2: silent save into the page's own file; kind 0: the same when the page has a file;
  // kind 1 (and 0 without a file) saves under a name the user chooses in the page manager.
  bool SavePage(int kind) override;
  bool ShowInLinkedViews(const VIEW_ATTR_12 &attributes, bool zoom) override;
  IView *ReplaceView(IView *view, const VIEW_ATTR_12 &attributes, bool save) override;
  void FollowNameTable(int market) override;
  void RecreateViewFonts() override;
  void Repaint() override { TForm::Repaint(); }

  // ---- Fields ----
  TreeNode *root = nullptr;
  // The splitter drag: dragging, position at the last step (x | y << 16), edge 1..4, node.
  BYTE dragging = 0;
  DWORD dragPosition = 0;
  int32_t dragEdge = 0;
  TreeNode *dragNode = nullptr;
  EArray<TMultiViewChild *> views{20};
  TMultiViewChild *activeView = nullptr;
  TMultiViewChild *zoomedView = nullptr;
  char pagePath[kPagePathBytes] = {};
  int32_t mode = 0;

 protected:
  void WndProc(TMessage &message) override;
  void PaintWindow(HDC dc) override;

 private:
  // IReplyViews
  HWND FindViewWindow(DWORD viewId) override;
  void RedrawFastChangeColumn(DWORD viewId) override;
  void ShowArrivedNote(const char *fileName) override;

  void ResetState(int newMode, const char *path);
  TMultiViewChild *MakeView(TreeNode *node, const VIEW_ATTR_12 *attributes, ViewHistory *history,
                            MVCDATA_12 *data, bool replacing);
  void DeleteTree();
  void DeleteNodes(TreeNode *node);
  // Closes a view the page is done with: WM_CLOSE, then delete.
  void DestroyView(TMultiViewChild *view);
  // Frees what only a closed view held: its history and view data.
  void FreeViewState(TMultiViewChild *view);
  // A quote board's tabs in its view data as block names as well: the data stays with
  // the pane while another view shows there, and a block store made again meanwhile (a
  // new name table) numbers the blocks afresh. RememberBoardTabs when a board's state is
  // saved; FollowBoardTabs before a board is made from the data again.
  void RememberBoardTabs(const MVCDATA_12 &data);
  void FollowBoardTabs(MVCDATA_12 *data);
  TMultiViewChild *ReplaceViewAt(TreeNode *node, const VIEW_ATTR_12 &attributes, bool save, int *removedEntry);
  void Split(TMultiViewChild *view, bool across);
  void PlaceZoomed();
  void ShowView(TMultiViewChild *view, int left, int top, int width, int height);
  void PaintFrame(HDC dc, TreeNode *node, bool active);
  void PaintFrames(HDC dc, TreeNode *node);
  void PaintActiveFrame(TMultiViewChild *view);
  bool SilentSave();
  // Save as: the page manager in save mode, then the file, the table, the index, the menu.
  bool SaveAs();
  void BuildLoadedNode(PageFileNode &from, TreeNode *node);
  std::unique_ptr<PageFileNode> MirrorNode(TreeNode *node);
  void MakeDefaultBoard();

  void DragMouseMove(int x, int y, WPARAM keys);
  void DragPress(int x, int y);
  void DragRelease();
  void DragStepFromEdge(int x, int y);
  void DragStepBorder(int x, int y);
  // The XOR line of the drag on the overlay at the position (x for edges 1 and 2, else y),
  // spanning the node; drawing it twice erases it.
  void DrawDragLine(int at);

  IMainFrame &frame_;
  struct BoardTabNames {
    unsigned loadCount = 0;  // TBlockGroup::loadCount the numbers belong to
    HeldBlock blocks[kMaxBoardTabs];
  };
  std::unordered_map<const MVCDATA_12 *, BoardTabNames> boardTabNames_;
  RECT dragLine_{0, 0, 0, 0};  // the span of the line last drawn (the axis part unused)
};
