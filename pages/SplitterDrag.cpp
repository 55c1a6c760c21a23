// The splitter drag of the page: the borders between panes dragged to change the split
// ratios, the page's outer edge dragged inward to open a new pane. While the mouse moves
// only the tree's rectangles change and a white XOR line on the overlay (TTranspWnd) shows
// the border; the views move once, on release.
#include <algorithm>

#include "pages/TMultiViewChild.h"
#include "pages/TMultiViewMain.h"
#include "pages/TTranspWnd.h"
#include "platform/Gdi.h"
#include "platform/Message.h"
#include "platform/Window.h"

namespace {

// Edges are numbered like the sides of a node: 1 left, 2 right, 3 top, 4 bottom. Left and right
// edges move along x and so count as horizontal.
bool Horizontal(int edge) { return edge == 1 || edge == 2; }
int InnerEdge(int edge) { return edge == 1 ? 2 : edge == 2 ? 1 : edge == 3 ? 4 : 3; }
int MinPixels(int edge) {
  return Horizontal(edge) ? TMultiViewMain::kDragMinWidth : TMultiViewMain::kDragMinHeight;
}
int SizeAlong(const TreeNode *n, bool horizontal) { return horizontal ? n->width : n->height; }
bool EmptyLeaf(const TreeNode *n) { return !n->view && !n->first && !n->second; }

// What a pane must keep when a border moves into it: one pane's minimum for a view, the
// panes it holds for an interior node, nothing for a new empty pane.
int PaneMinimum(const TreeNode *n, int edge) {
  if (EmptyLeaf(n)) return 0;
  // Three panes side by side need 3 * kDragMinWidth against a left or right edge; the same three
  // stacked need it only once.
  const int count = n->view ? 1 : TMultiViewMain::PaneCount(n, Horizontal(edge));
  return count * MinPixels(edge);
}

// A node's own border strips, two pixels deep, are tested before its children, so where edges
// coincide the outermost node is returned. That is how a press on the page's outer edge yields
// root. With left 0 and width 100, x = 0, 1, 98 and 99 hit. In a corner the left or right edge
// wins over top and bottom.
TreeNode *HitIn(TreeNode *n, int x, int y, int *edge) {
  if (!n) return nullptr;
  const bool rows = y >= n->top && y < n->top + n->height;
  const bool cols = x >= n->left && x < n->left + n->width;
  const int right = n->left + n->width;
  const int bottom = n->top + n->height;
  int hit = 0;
  if (x >= n->left && x < n->left + 2 && rows) {
    hit = 1;
  } else if ((x == right - 2 || x == right - 1) && rows) {
    hit = 2;
  } else if (y >= n->top && y < n->top + 2 && cols) {
    hit = 3;
  } else if ((y == bottom - 2 || y == bottom - 1) && cols) {
    hit = 4;
  }
  if (hit) {
    *edge = hit;
    return n;
  }
  if (TreeNode *r = HitIn(n->first, x, y, edge)) return r;
  return HitIn(n->second, x, y, edge);
}

}  // namespace

TreeNode *TMultiViewMain::HitTestBorder(int x, int y, int *edge) {
  *edge = 0;
  return HitIn(root, x, y, edge);
}

// Counts the panes that lie along one axis: a split along it adds its halves, a split across it
// takes the larger. Two panes side by side above a single one give max(2, 1) = 2 horizontally and
// 1 + 1 = 2 vertically.
int TMultiViewMain::PaneCount(const TreeNode *node, bool horizontal) {
  if (!node) return 0;
  if (!node->first || !node->second) return 1;
  const int a = PaneCount(node->first, horizontal);
  const int b = PaneCount(node->second, horizontal);
  const bool sideBySide = horizontal ? (node->first->side == 1 || node->first->side == 2)
                                     : (node->first->side == 3 || node->first->side == 4);
  return sideBySide ? a + b : std::max(a, b);
}

void TMultiViewMain::DrawDragLine(int at) {
  if (!TranspWnd || !TranspWnd->HandleAllocated()) return;
  HWND w = TranspWnd->Handle();
  HDC dc = GetDC(w);
  // XOR with white inverts the pixels, so drawing the same line again removes it. Each drag step
  // therefore draws once at the old position and once at the new; a missed call would leave a line
  // behind.
  const int oldRop = SetROP2(dc, R2_XORPEN);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  for (int k = -1; k <= 1; ++k) {
    if (Horizontal(dragEdge)) {
      MoveToEx(dc, at + k, dragLine_.top, nullptr);
      LineTo(dc, at + k, dragLine_.bottom);
    } else {
      MoveToEx(dc, dragLine_.left, at + k, nullptr);
      LineTo(dc, dragLine_.right, at + k);
    }
  }
  // The pen has to be out of the DC before it is deleted.
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  SetROP2(dc, oldRop);
  ReleaseDC(w, dc);
}

void TMultiViewMain::DragMouseMove(int x, int y, WPARAM keys) {
  if (!dragging) {
    int edge = 0;
    TreeNode *hit = zoomedView ? nullptr : HitTestBorder(x, y, &edge);
    LPCSTR cursor = !hit ? IDC_ARROW : Horizontal(edge) ? IDC_SIZEWE : IDC_SIZENS;
    ::SetCursor(LoadCursor(nullptr, cursor));
    return;
  }
  // A step needs the left button held alone. With another button down, or none, the move is
  // ignored but the drag stays open until DragRelease.
  if ((keys & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) != MK_LBUTTON) return;
  // dragNode is root only until an inward move opens a pane. DragStepFromEdge then makes the new
  // pane the dragNode, and later moves go to DragStepBorder.
  if (dragNode == root) {
    DragStepFromEdge(x, y);
  } else {
    DragStepBorder(x, y);
  }
}

void TMultiViewMain::DragPress(int x, int y) {
  if (zoomedView || dragging || !root) return;
  int edge = 0;
  TreeNode *hit = HitTestBorder(x, y, &edge);
  if (!hit) return;
  if (TranspWnd && TranspWnd->HandleAllocated()) {
    // The overlay over the page's client area, in the frame's client coordinates.
    POINT origin{0, 0};
    ::ClientToScreen(Handle(), &origin);
    HWND parent = GetParent(TranspWnd->Handle());
    if (parent) ::ScreenToClient(parent, &origin);
    RECT client;
    GetClientRect(Handle(), &client);
    SetWindowPos(TranspWnd->Handle(), HWND_TOP, origin.x, origin.y, client.right, client.bottom,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
  }
  dragging = 1;
  dragEdge = edge;
  dragNode = hit;
  dragLine_ = RECT{hit->left, hit->top, hit->left + hit->width, hit->top + hit->height};
  // Both coordinates are packed as 16-bit halves and read back through int16_t, so -3 is stored as
  // 0xFFFD and returns as -3.
  dragPosition = static_cast<DWORD>((x & 0xFFFF) | ((y & 0xFFFF) << 16));
  // Draws the first line, which the first step will erase.
  DrawDragLine(Horizontal(edge) ? x : y);
  // Capture keeps the mouse messages coming when the pointer leaves the page window.
  SetCapture(Handle());
}

void TMultiViewMain::DragStepFromEdge(int x, int y) {
  TreeNode *top = root->first;
  if (zoomedView || !top) return;
  const int e = dragEdge;
  const int oldX = static_cast<int16_t>(LOWORD(dragPosition));
  const int oldY = static_cast<int16_t>(HIWORD(dragPosition));
  const bool horizontal = Horizontal(e);
  // Turns the motion into pixels inward from the held edge: from a right edge at 500, x = 480
  // gives 20. Outward motion gives zero or less and opens nothing.
  int moved = e == 1 ? x - oldX : e == 2 ? oldX - x : e == 3 ? y - oldY : oldY - y;
  if (moved <= 0) return;
  // The panes already there keep their minimum.
  const int size = SizeAlong(top, horizontal);
  moved = std::min(moved, size - PaneMinimum(top, e));
  if (moved <= 0 || size <= 0) return;
  const int oldAt = horizontal ? oldX : oldY;
  const int newAt = e == 1 || e == 3 ? oldAt + moved : oldAt - moved;

  TreeNode *r = TreeNode::Under(root, top);
  auto *empty = new TreeNode;
  empty->parent = r;
  empty->side = e;
  // The two shares add up to 1: 200 of 800 pixels give the empty pane 0.25 and the existing panes
  // 0.75.
  empty->ratio = static_cast<float>(moved) / static_cast<float>(size);
  top->parent = r;
  top->side = InnerEdge(e);  // the opposite side
  top->ratio = 1.0f - empty->ratio;
  // The left or top part is stored as the first child. DragStepBorder relies on this order to tell
  // which edge two siblings share.
  if (e == 1 || e == 3) {
    r->first = empty;
    r->second = top;
  } else {
    r->first = top;
    r->second = empty;
  }
  root->first = r;

  // The old line is erased before dragLine_ changes, because XOR removes it only when it is drawn
  // with the same extent.
  DrawDragLine(oldAt);
  dragNode = empty;
  // The drag goes on from the pane's inner border: one opened from the left edge (1) is now held
  // by its right edge (2).
  dragEdge = InnerEdge(e);
  LayoutNode(r, false, false);
  dragLine_ = RECT{empty->left, empty->top, empty->left + empty->width, empty->top + empty->height};
  DrawDragLine(newAt);
  // Stores the clamped position of the line, not the pointer's, so the next step measures from
  // what is drawn.
  dragPosition = horizontal ? static_cast<DWORD>(newAt & 0xFFFF) | (static_cast<DWORD>(oldY & 0xFFFF) << 16)
                            : static_cast<DWORD>(oldX & 0xFFFF) | (static_cast<DWORD>(newAt & 0xFFFF) << 16);
}

void TMultiViewMain::DragStepBorder(int x, int y) {
  TreeNode *n = dragNode;
  TreeNode *parent = n ? n->parent : nullptr;
  if (!parent || !parent->first || !parent->second) return;
  const int e = dragEdge;
  const bool horizontal = Horizontal(e);
  // Only the border the node shares with its sibling along the axis.
  if ((e == 1 || e == 3) ? n != parent->second : n != parent->first) return;
  const int firstSide = parent->first->side;
  // The pair must be split along the drag axis; the left and right edges of stacked panes are not
  // a border between them.
  if (horizontal ? (firstSide != 1 && firstSide != 2) : (firstSide != 3 && firstSide != 4)) return;
  TreeNode *f = parent->first;
  TreeNode *s = parent->second;
  const int old = horizontal ? static_cast<int16_t>(LOWORD(dragPosition)) : static_cast<int16_t>(HIWORD(dragPosition));
  int d = (horizontal ? x : y) - old;
  const int fSize = SizeAlong(f, horizontal);
  const int sSize = SizeAlong(s, horizontal);
  // Moving right or down takes from the second part, moving left or up from the first. With fSize
  // 300 and a minimum of 100, d = -250 becomes -200. The outer max and min with 0 keep a part
  // already below its minimum from reversing the move.
  if (d > 0) {
    d = std::max(0, std::min(d, sSize - PaneMinimum(s, e)));
  } else if (d < 0) {
    d = std::min(0, std::max(d, PaneMinimum(f, e) - fSize));
  }
  const int parentSize = SizeAlong(parent, horizontal);
  if (d == 0 || parentSize <= 0) return;
  // With fSize 300, d 50 and a parent of 1000 the ratios become 0.35 and 0.65.
  f->ratio = static_cast<float>(fSize + d) / static_cast<float>(parentSize);
  s->ratio = 1.0f - f->ratio;
  DrawDragLine(old);
  DrawDragLine(old + d);
  LayoutNode(f, false, true);
  LayoutNode(s, false, true);
  const DWORD at = static_cast<DWORD>((old + d) & 0xFFFF);
  // The half for the other axis becomes 0, which is harmless because border steps read only the
  // half of their own axis.
  dragPosition = horizontal ? at : at << 16;
}

void TMultiViewMain::DragRelease() {
  if (TranspWnd && TranspWnd->HandleAllocated()) ShowWindow(TranspWnd->Handle(), SW_HIDE);
  LayoutPage();
  // The drag state is cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once, so a
  // handler of that message finds no drag in progress.
  dragging = 0;
  dragPosition = 0;
  dragEdge = 0;
  dragNode = nullptr;
  ReleaseCapture();
  if (HandleAllocated()) InvalidateRect(Handle(), nullptr, TRUE);
}
