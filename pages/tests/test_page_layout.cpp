// The page: splits, layout, frames, zoom, closing views, and the page's life.
#include "pages/tests/PageGuiSupport.h"

#include "frame/FrameMessages.h"

using PageLayoutTest = PageGuiTest;

namespace {

// Resizes the page's client area (the frame form's client area it fills).
void ResizeFrame(TestFrame *frame, int width, int height, forms::FormsDriver &driver) {
  frame->form->SetBounds(0, 0, width, height);
  // Pumped so that the new size has taken effect before a test opens a page, whose layout starts
  // from the client area.
  driver.Pump();
}

}  // namespace

TEST_F(PageLayoutTest, PageFillsTheFrameAndItsViewSitsInsideTheFrames) {
  OpenPage(1);
  RECT client;
  GetClientRect(page_->Handle(), &client);
  EXPECT_EQ(client.right, 806);
  EXPECT_EQ(client.bottom, 629);
  TMultiViewChild *view = Child(0);
  // The view keeps 2 pixels free at the left and top and 3 at the right and bottom: 806 - 5 = 801
  // wide and 629 - 5 = 624 high. Other tests here count on the same 5 pixels.
  EXPECT_EQ(view->Left(), 2);
  EXPECT_EQ(view->Top(), 2);
  EXPECT_EQ(view->Width(), 801);
  EXPECT_EQ(view->Height(), 624);
  EXPECT_TRUE(view->isActiveView);
  // Active: two pixels in colour 40.
  EXPECT_EQ(PageColour(0, 100), kTestActive);
  EXPECT_EQ(PageColour(1, 100), kTestActive);
  EXPECT_EQ(PageColour(805, 100), kTestActive);
  // Bottom row of the client area, 629 - 1, so the frame is checked at the lower edge too.
  EXPECT_EQ(PageColour(804, 628), kTestActive);
}

TEST_F(PageLayoutTest, SplitLimitsAcrossAndLengthwise) {
  struct Case {
    int height;
    int width;
    UINT message;
    bool refused;
  };
  // The pane is the client area: 99 high is refused across, 100 splits into 50 and 50; 199
  // wide is refused lengthwise, 200 splits.
  const Case cases[] = {
      {99, 400, WM_PAGE_SPLITH, true},
      {100, 400, WM_PAGE_SPLITH, false},
      {300, 199, WM_PAGE_SPLITV, true},
      {300, 200, WM_PAGE_SPLITV, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    // The size is set before the page is opened, so its single pane starts with exactly the height
    // and width of the case.
    ResizeFrame(frame_, c.width, c.height, driver_);
    OpenPage(1);
    platform::MessageBoxScript::Clear();
    // Queued for accepted cases too: should a box appear there by mistake, it gets closed and the
    // check for no boxes fails, rather than the test hanging.
    driver_.AnswerNextMessageBox(IDOK);
    Post(c.message, Child(0));
    const auto boxes = driver_.MessageBoxes();
    if (c.refused) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, "已有窗口太小，无法切分。  ");
      EXPECT_EQ(boxes[0].caption, "提示");
      EXPECT_EQ(page_->views.GetSize(), 1);
    } else {
      EXPECT_TRUE(boxes.empty());
      ASSERT_EQ(page_->views.GetSize(), 2);
      // The split view keeps its place in the array and the new one follows it, so Child(0) is the
      // old view and Child(1) the new. The nodes are fetched after the split because the view has
      // moved to a new leaf.
      TreeNode *a = Child(0)->node;
      TreeNode *b = Child(1)->node;
      // WM_PAGE_SPLITH puts the new pane below, as side 4 with top 50; WM_PAGE_SPLITV puts it to
      // the right, as side 2 with left 100.
      if (c.message == WM_PAGE_SPLITH) {
        EXPECT_EQ(a->height, 50);
        EXPECT_EQ(b->height, 50);
        EXPECT_EQ(b->top, 50);
        EXPECT_EQ(b->side, 4);
      } else {
        EXPECT_EQ(a->width, 100);
        EXPECT_EQ(b->width, 100);
        EXPECT_EQ(b->left, 100);
        EXPECT_EQ(b->side, 2);
      }
      // The split view stays active.
      EXPECT_EQ(page_->activeView, Child(0));
    }
    // Each case needs a fresh page at its own size, so this one is closed before the next resize.
    ClosePage();
  }
}

TEST_F(PageLayoutTest, EmptyPaneWidenedToItsMinimumOrRemoved) {
  struct Case {
    int width;
    bool removed;
  };
  // At 300 wide the tenth is 30, which is raised to 100 and leaves 200 for the view. At 180 the
  // tenth is 18; raising it to 100 would leave the view only 80, and the empty pane goes instead.
  for (const Case &c : {Case{300, false}, Case{180, true}}) {
    SCOPED_TRACE(c.width);
    ResizeFrame(frame_, c.width, 300, driver_);
    OpenPage(1);
    // A left/right pair whose right part is a new, empty leaf at a tenth of the width.
    TreeNode *top = page_->root->first;
    TMultiViewChild *view = top->view;
    auto *a = new TreeNode;
    auto *e = new TreeNode;
    a->parent = e->parent = top;
    a->side = 1;
    a->ratio = 0.9f;
    e->side = 2;
    e->ratio = 0.1f;
    a->view = view;
    // Node and view point at each other, so both links are changed when the view moves down.
    // Leaving view->node at the old leaf would give the layout a view that disagrees with its
    // tree.
    view->node = a;
    // The node becomes an inner one: it has two children and no view of its own.
    top->view = nullptr;
    top->first = a;
    top->second = e;
    page_->LayoutPage();
    driver_.Pump();
    if (c.removed) {
      // Looked up from the root and not through a or e, which may be gone once the pair has been
      // merged. The view is back in the upper node, which has no children any more.
      EXPECT_EQ(page_->root->first->view, view);
      EXPECT_EQ(page_->root->first->first, nullptr);
      EXPECT_EQ(page_->views.GetSize(), 1);
      // The full width again, less the 5 pixels of the frames: 175.
      EXPECT_EQ(view->Width(), c.width - 5);
    } else {
      ASSERT_EQ(page_->views.GetSize(), 2);
      EXPECT_EQ(e->width, 100);
      EXPECT_EQ(a->width, 200);
      // The leaf was built without a view, so the layout itself must have made one, of kind
      // VIEW_EMPTY, and added it to the array.
      ASSERT_NE(e->view, nullptr);
      EXPECT_EQ(e->view->Kind(), VIEW_EMPTY);
      EXPECT_TRUE(e->view->ShownOnce());
    }
    ClosePage();
  }
}

TEST_F(PageLayoutTest, ClosingTheOnlyOrTheZoomedViewDoesNothing) {
  OpenPage(1);
  Post(WM_PAGE_CLOSEVIEW, Child(0));
  EXPECT_EQ(page_->views.GetSize(), 1);
  // A close message that carries no view must be harmless; the split after it shows that the page
  // still works.
  Post(WM_PAGE_CLOSEVIEW, nullptr);
  Post(WM_PAGE_SPLITH, Child(0));
  ASSERT_EQ(page_->views.GetSize(), 2);
  TMultiViewChild *second = Child(1);
  Post(WM_PAGE_ZOOM, second);
  // Refused because of the zoom, not because of the number of views: the same message closes this
  // view once it has been restored.
  Post(WM_PAGE_CLOSEVIEW, second);
  EXPECT_EQ(page_->views.GetSize(), 2);
  Post(WM_PAGE_RESTORE, second);
  // Closing the active one activates the first of the array; its sibling takes the pane.
  ASSERT_EQ(page_->activeView, second);
  Post(WM_PAGE_CLOSEVIEW, second);
  ASSERT_EQ(page_->views.GetSize(), 1);
  EXPECT_EQ(page_->activeView, Child(0));
  EXPECT_EQ(Child(0)->node, page_->root->first);
  // 624 is the height of a lone view, so the pane halved by the split has been given back in full.
  EXPECT_EQ(Child(0)->Height(), 624);
}

TEST_F(PageLayoutTest, ZoomHidesTheOthersAndSwapsTheStripCommand) {
  OpenPage(1);
  Post(WM_PAGE_SPLITV, Child(0));
  Post(WM_PAGE_SPLITH, Child(1));
  ASSERT_EQ(page_->views.GetSize(), 3);
  // New views go to the end of the array, so the second split's view is at index 2.
  TMultiViewChild *z = Child(2);
  Post(WM_PAGE_ZOOM, z);
  EXPECT_EQ(page_->zoomedView, z);
  EXPECT_TRUE(z->isZoomed);
  EXPECT_TRUE(z->isActiveView);
  // The first command of the strip is the switch: it offers restore while zoomed and zoom
  // otherwise.
  EXPECT_EQ(z->cmdBox->Command(0), TMultiViewChild::kRestoreCommand);
  EXPECT_FALSE(IsWindowVisible(Child(0)->Handle()));
  EXPECT_FALSE(IsWindowVisible(Child(1)->Handle()));
  // The same place and width as a lone view on the page: the zoomed view is laid out by the client
  // area and not by its own pane.
  EXPECT_EQ(z->Left(), 2);
  EXPECT_EQ(z->Width(), 801);
  // One frame around the client area in the active colour.
  EXPECT_EQ(PageColour(0, 300), kTestActive);
  EXPECT_EQ(PageColour(805, 300), kTestActive);
  // Splits are refused while zoomed.
  Post(WM_PAGE_SPLITH, z);
  EXPECT_EQ(page_->views.GetSize(), 3);
  Post(WM_PAGE_RESTORE, z);
  EXPECT_EQ(page_->zoomedView, nullptr);
  EXPECT_EQ(z->cmdBox->Command(0), TMultiViewChild::kZoomCommand);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(IsWindowVisible(Child(i)->Handle())) << i;
  // Back in its own pane, 2 pixels inside the pane's left edge like an unzoomed view.
  EXPECT_EQ(z->Left(), z->node->left + 2);
}

TEST_F(PageLayoutTest, FramesInColours39And40AtThePaneRectangles) {
  OpenPage(1);
  // The three splits give a two by two grid: first left and right, then each half is cut across.
  Post(WM_PAGE_SPLITV, Child(0));
  Post(WM_PAGE_SPLITH, Child(0));
  Post(WM_PAGE_SPLITH, Child(1));
  ASSERT_EQ(page_->views.GetSize(), 4);
  // Four kinds of views for a person to look at.
  const int16_t kinds[4] = {VIEW_REPORT, VIEW_TECH, VIEW_TREND, VIEW_EMPTY};
  for (int i = 0; i < 3; ++i) {
    VIEW_ATTR_12 a;
    DefaultViewAttr(kinds[i], &a);
    page_->ReplaceView(Child(0)->node, a, false);
  }
  driver_.Pump();
  TMultiViewChild *active = page_->activeView;
  ASSERT_NE(active, nullptr);
  // Forces a full repaint, so the pixels read below show the final state and not remains of the
  // steps before.
  InvalidateRect(page_->Handle(), nullptr, TRUE);
  driver_.Pump();
  for (int i = 0; i < 4; ++i) {
    TreeNode *n = Child(i)->node;
    const COLORREF want = Child(i) == active ? kTestActive : kTestFrame;
    SCOPED_TRACE(i);
    EXPECT_EQ(PageColour(n->left, n->top + n->height / 2), want);
    EXPECT_EQ(PageColour(n->left + n->width - 1, n->top + n->height / 2), want);
    EXPECT_EQ(PageColour(n->left + n->width / 2, n->top + n->height - 1), want);
    // One pixel further in tells the two frames apart: the active frame is two pixels thick there,
    // while an inactive one is a single pixel with the background behind it.
    EXPECT_EQ(PageColour(n->left + 1, n->top + n->height / 2), Child(i) == active ? kTestActive : kTestBack);
  }
  SavePng(frame_->form, "pages_four_views.png");
  // Activating another view moves the active frame.
  TMultiViewChild *other = Child(0) == active ? Child(1) : Child(0);
  // Activated by a click inside the view, the way a user does it, not by setting activeView.
  driver_.Click(other, POINT{30, 30});
  driver_.Pump();
  TreeNode *n = other->node;
  EXPECT_EQ(PageColour(n->left + 1, n->top + n->height / 2), kTestActive);
  n = active->node;
  EXPECT_EQ(PageColour(n->left, n->top + n->height / 2), kTestFrame);
  // The old frame has to lose its second pixel as well, so the page must repaint the pane that was
  // left and not only the one that was entered.
  EXPECT_EQ(PageColour(n->left + 1, n->top + n->height / 2), kTestBack);
}

TEST_F(PageLayoutTest, HundredPageSwitchesLeaveNothingBehind) {
  OpenPage(1);
  // Taken once the page is open, so that lists belonging to the page itself are not counted as
  // left over.
  const int lists = LiveStkListCount();
  for (int i = 0; i < 100; ++i) {
    Post(WM_PAGE_SPLITV, Child(0));
    VIEW_ATTR_12 chart;
    DefaultViewAttr(VIEW_TECH, &chart);
    STKPTR entries[2] = {};
    // The test does not free this list. It goes to the page with the view, and the page switch
    // below has to let go of it.
    chart.list = NewStkList(entries, 2);
    page_->ReplaceView(Child(1)->node, chart, false);
    // Alternates between the two default pages, so each round tears down a page that holds a split
    // and a chart with a list.
    page_->SwitchPage("", i % 2 == 0 ? 1 : 2);
    driver_.Pump();
    ASSERT_GE(page_->views.GetSize(), 1);
  }
  EXPECT_EQ(HeldStkListCount(), 0);
  // One list lost in each round would show here as 100 more than at the start.
  EXPECT_EQ(LiveStkListCount(), lists);
}
