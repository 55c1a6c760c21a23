// Dragging the borders between panes and the page's outer edge.
#include "frame/FrameMessages.h"
#include "pages/tests/PageGuiSupport.h"

// Drives real mouse input against a live page and checks two things after it: the tree of panes
// and the windows of the views. Panes change size while the button is down, but the views follow
// only on release, so several tests look at both states. OpenPair must run before left_ and right_
// are used. A split turns the pane's own node into the parent of the new pair, so both pointers go
// on naming the whole half of the page.
class SplitterDragTest : public PageGuiTest {
 protected:
  // A page of two views side by side, 403 pixels each.
  void OpenPair() {
    // The one-view page is split by the message the menus use, giving 2 x 403 = 806 pixels to
    // share out. The widths expected below all add up to 806.
    OpenPage(1);
    Post(WM_PAGE_SPLITV, Child(0));
    ASSERT_EQ(page_->views.GetSize(), 2);
    left_ = page_->root->first->first;
    right_ = page_->root->first->second;
    ASSERT_EQ(left_->width, 403);
    ASSERT_EQ(right_->width, 403);
  }
  // A full press, move and release with a single move step. Tests that look at the state in
  // mid-drag call the driver themselves.
  void Drag(POINT from, POINT to) {
    driver_.MouseDown(page_, from);
    driver_.MouseMove(page_, to);
    driver_.MouseUp(page_, to);
  }

  TreeNode *left_ = nullptr;
  TreeNode *right_ = nullptr;
};

// The root is tested before the panes below it, so a point on the page's own edge gives the root
// although a pane touches that edge too. Edge codes seen here are 1 left, 2 right and 4 bottom.
TEST_F(SplitterDragTest, HitTestFindsTheEdgeBandsInPreOrder) {
  OpenPair();
  int edge = 0;
  // The page's own edges belong to the root.
  EXPECT_EQ(page_->HitTestBorder(0, 300, &edge), page_->root);
  EXPECT_EQ(edge, 1);
  EXPECT_EQ(page_->HitTestBorder(400, 628, &edge), page_->root);
  EXPECT_EQ(edge, 4);
  // The shared border: the left pane's right band, then the right pane's left band.
  EXPECT_EQ(page_->HitTestBorder(402, 300, &edge), left_);
  EXPECT_EQ(edge, 2);
  EXPECT_EQ(page_->HitTestBorder(404, 300, &edge), right_);
  EXPECT_EQ(edge, 1);
  // The right pane starts at x = 403, so 404 is still in its left band and 405 is already inside
  // the pane.
  EXPECT_EQ(page_->HitTestBorder(405, 300, &edge), nullptr);
  EXPECT_EQ(page_->HitTestBorder(300, 300, &edge), nullptr);
}

// Counts add up along the split's own axis and take the larger side across it. Here the left half
// is stacked and the right half is side by side: 1 + 2 = 3 across the width, and the larger of 2
// and 1 down the height.
TEST_F(SplitterDragTest, PaneCountAlongAnAxis) {
  OpenPair();
  Post(WM_PAGE_SPLITV, right_->view);
  Post(WM_PAGE_SPLITH, left_->view);
  TreeNode *top = page_->root->first;
  EXPECT_EQ(TMultiViewMain::PaneCount(top, true), 3);
  EXPECT_EQ(TMultiViewMain::PaneCount(top, false), 2);
  EXPECT_EQ(TMultiViewMain::PaneCount(top->second, false), 1);
}

TEST_F(SplitterDragTest, BorderStopsAtTheMinimumAndViewsMoveOnRelease) {
  OpenPair();
  TMultiViewChild *rightView = right_->view;
  // Taken before the press, so the check in mid-drag compares with the position from the last
  // layout.
  const int before = rightView->Left();
  driver_.MouseDown(page_, POINT{402, 300});
  ASSERT_TRUE(page_->dragging);
  EXPECT_TRUE(IsWindowVisible(TranspWnd->Handle()));
  // The right pane would become 60 wide.
  driver_.MouseMove(page_, POINT{402 + 343, 300});
  // 403 - 343 = 60 is below the minimum of 100, so the border stops early and the left pane gets
  // 806 - 100 = 706.
  EXPECT_EQ(right_->width, 100);
  EXPECT_EQ(left_->width, 706);
  EXPECT_EQ(rightView->Left(), before) << "no view moves while dragging";
  driver_.MouseUp(page_, POINT{402 + 343, 300});
  EXPECT_FALSE(page_->dragging);
  EXPECT_FALSE(IsWindowVisible(TranspWnd->Handle()));
  // A view sits 2 pixels inside its pane and is 5 narrower than it: the pane starts at 706 and is
  // 100 wide, the view starts at 708 and is 95 wide.
  EXPECT_EQ(rightView->Left(), 706 + 2);
  EXPECT_EQ(rightView->Width(), 95);
  // And back the other way: the left pane keeps its 100 too.
  Drag(POINT{705, 300}, POINT{0, 300});
  EXPECT_EQ(left_->width, 100);
}

// The minimum of a pane that holds a pair depends on the split's direction: two panes side by side
// need 2 x 100, two stacked ones only 100. The drag of 398 pixels would leave the right half 5
// wide, so both cases reach their limit.
TEST_F(SplitterDragTest, PanesHoldingPairsKeepTheirPairsMinimum) {
  struct Case {
    UINT split;
    int minimum;
  };
  for (const Case &c : {Case{WM_PAGE_SPLITV, 200}, Case{WM_PAGE_SPLITH, 100}}) {
    SCOPED_TRACE(c.minimum);
    OpenPair();
    Post(c.split, right_->view);
    Drag(POINT{402, 300}, POINT{800, 300});
    EXPECT_EQ(right_->width, c.minimum);
    EXPECT_EQ(left_->width, 806 - c.minimum);
    // The next case opens its own pair, so this page has to go first.
    ClosePage();
  }
}

TEST_F(SplitterDragTest, LeftEdgeDraggedInwardOpensAPaneWidenedOnRelease) {
  OpenPage(1);
  TMultiViewChild *view = Child(0);
  driver_.MouseDown(page_, POINT{0, 300});
  driver_.MouseMove(page_, POINT{40, 300});
  // Fetched after the move, because it is the first inward step that puts the new pane into the
  // tree.
  TreeNode *top = page_->root->first;
  ASSERT_NE(top->first, nullptr);
  EXPECT_EQ(top->first->view, nullptr) << "a new, still empty pane";
  // The minimum does not hold yet: 40 stays 40 until the release widens it to 100. The view for
  // the pane is also made only then.
  EXPECT_EQ(top->first->width, 40);
  EXPECT_EQ(top->second->view, view);
  EXPECT_EQ(page_->views.GetSize(), 1);
  EXPECT_EQ(view->Left(), 2) << "no view moves while dragging";
  driver_.MouseUp(page_, POINT{40, 300});
  ASSERT_EQ(page_->views.GetSize(), 2);
  EXPECT_EQ(top->first->width, 100);
  ASSERT_NE(top->first->view, nullptr);
  EXPECT_EQ(top->first->view->Kind(), VIEW_EMPTY);
  // Its neighbour gives up what the new pane took.
  EXPECT_EQ(top->second->width, 706);
  EXPECT_EQ(view->Left(), 102);
  EXPECT_EQ(view->Width(), 701);
}

TEST_F(SplitterDragTest, FirstEdgeStepFartherThanThePageIsClamped) {
  OpenPage(1);
  driver_.MouseDown(page_, POINT{0, 300});
  driver_.MouseMove(page_, POINT{900, 300});
  TreeNode *top = page_->root->first;
  ASSERT_NE(top->second, nullptr);
  EXPECT_EQ(top->second->width, 100) << "the old pane keeps its minimum";
  // A step of 900 is cut to 806 - 100 = 706, so the new pane cannot push the old one below its
  // minimum.
  EXPECT_EQ(top->first->width, 706);
  driver_.MouseUp(page_, POINT{900, 300});
  EXPECT_EQ(Child(0)->Width(), 95);
}

TEST_F(SplitterDragTest, OutwardOrZoomedDragsDoNothing) {
  OpenPair();
  Drag(POINT{0, 300}, POINT{-30, 300});
  // If the outward drag had opened a pane, the root's first pair would no longer begin with left_.
  EXPECT_EQ(page_->root->first->first, left_);
  EXPECT_EQ(page_->views.GetSize(), 2);
  Post(WM_PAGE_ZOOM, left_->view);
  driver_.MouseDown(page_, POINT{0, 300});
  EXPECT_FALSE(page_->dragging);
  driver_.MouseMove(page_, POINT{60, 300});
  driver_.MouseUp(page_, POINT{60, 300});
  EXPECT_EQ(page_->root->first->first, left_);
  EXPECT_EQ(left_->width, 403);
}

TEST_F(SplitterDragTest, ReleaseWithoutMovementOnlyLaysOut) {
  OpenPair();
  // A press on the border starts a drag even without a real move, so the release still has to end
  // it: mouse capture is given back and the widths stay.
  Drag(POINT{402, 300}, POINT{402, 300});
  EXPECT_EQ(left_->width, 403);
  EXPECT_EQ(page_->views.GetSize(), 2);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(SplitterDragTest, SplitCursorsOverBordersNormalWhileZoomed) {
  OpenPair();
  SendMessage(page_->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(402, 300));
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_SIZEWE));
  Post(WM_PAGE_SPLITH, left_->view);
  // The last pixel row of the upper pane lies in its bottom band, which asks for the vertical
  // sizing cursor.
  SendMessage(page_->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(100, left_->first->height - 1));
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_SIZENS));
  Post(WM_PAGE_ZOOM, right_->view);
  // x = 0 is the page's left edge and would be a border on an unzoomed page.
  SendMessage(page_->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(0, 300));
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_ARROW));
}
