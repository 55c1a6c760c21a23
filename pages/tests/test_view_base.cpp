// The view factory, the view base forms and the command strip.
#include "pages/tests/PageGuiSupport.h"

#include "frame/FrameMessages.h"

namespace {

// Packs client coordinates as a mouse message carries them. The masks keep a negative x from
// spilling its sign bits into the y half: Point(-3, 5) gives 0x0005FFFD.
LPARAM Point(int x, int y) { return static_cast<LPARAM>((x & 0xFFFF) | ((y & 0xFFFF) << 16)); }

}  // namespace

using ViewBaseTest = PageGuiTest;

// The two ways to make a view treat an unregistered kind differently: ReplaceView puts a quote
// board in its place, NewView gives the empty view.
TEST_F(ViewBaseTest, FactoryMakesRegisteredKindsAndTheEmptyViewForOthers) {
  OpenPage(1);
  ASSERT_EQ(page_->views.GetSize(), 1);
  EXPECT_EQ(Child(0)->Kind(), VIEW_EMPTY);
  EXPECT_EQ(View(0), nullptr) << "mode 1 makes the base's empty view";

  // A registered kind comes from its constructor, with the attributes given.
  VIEW_ATTR_12 chart;
  DefaultViewAttr(VIEW_TECH, &chart);
  chart.stk.index = 3;
  TMultiViewChild *made = page_->ReplaceView(Child(0)->node, chart, false);
  ASSERT_NE(dynamic_cast<PageFakeView *>(made), nullptr);
  EXPECT_EQ(made->Kind(), VIEW_TECH);
  EXPECT_EQ(made->attributes.stk.index, 3);

  // A kind nobody registered: ReplaceView falls back to the quote board with its defaults.
  RegisterViewKind(VIEW_F10, nullptr);
  VIEW_ATTR_12 f10;
  DefaultViewAttr(VIEW_F10, &f10);
  made = page_->ReplaceView(made->node, f10, false);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Kind(), VIEW_REPORT);
  VIEW_ATTR_12 board;
  DefaultViewAttr(VIEW_REPORT, &board);
  // The board must come with its own default items. Keeping those of the F10 record would leave it
  // without blocks, since that kind's defaults have none.
  EXPECT_EQ(made->attributes.itemCount, board.itemCount);

  // NewView of an unregistered kind gives the empty view.
  TMultiViewChild *split = page_->NewView(made->node, &f10, 0.5f, 1);
  ASSERT_NE(split, nullptr);
  EXPECT_EQ(split->Kind(), VIEW_EMPTY);
  EXPECT_EQ(split->history->GetSize(), 0);
}

// A view's requestId is the base of its request tags. Bases lie 16 apart, so the tags of two views
// do not overlap, and a replacing view takes over the base and the link state of the one it
// replaces.
TEST_F(ViewBaseTest, RequestTagBasesStepBy16AndPassToTheReplacingView) {
  OpenPage(1);
  const DWORD first = Child(0)->requestId;
  Post(WM_PAGE_SPLITV, Child(0));
  ASSERT_EQ(page_->views.GetSize(), 2);
  EXPECT_EQ(Child(1)->requestId, first + 16);
  TMultiViewChild *old = Child(1);
  // Saved before the replacement, after which the old view must not be read any more.
  const DWORD base = old->requestId;
  old->linked = 1;
  Post(WM_PAGE_SETVIEWTYPE + 3, old);
  TMultiViewChild *chart = page_->FindView(VIEW_TECH, true);
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->requestId, base);
  EXPECT_EQ(chart->linked, 1);
  EXPECT_EQ(page_->FindView(base), static_cast<IView *>(chart));
}

TEST_F(ViewBaseTest, FirstShowIsHandledOnce) {
  VIEW_ATTR_12 board;
  DefaultViewAttr(VIEW_REPORT, &board);
  OpenPage(1);
  TMultiViewChild *made = page_->ReplaceView(Child(0)->node, board, false);
  driver_.Pump();
  auto *view = dynamic_cast<PageFakeView *>(made);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->firstShows, 1);
  EXPECT_TRUE(view->ShownOnce());
  // Sent again by hand: the view remembers that it was shown, so the count stays at 1.
  SendMessage(view->Handle(), WM_VIEW_FIRSTSHOW, 0, 0);
  EXPECT_EQ(view->firstShows, 1);
}

// A click on an inactive view activates it before anything else, then passes on its instrument and
// closes the modal state. On a view that is already active only the last two steps remain.
TEST_F(ViewBaseTest, ClickActivatesFirstAndTheActiveChartResendsItsInstrument) {
  OpenPage(1);
  Post(WM_PAGE_SPLITV, Child(0));
  VIEW_ATTR_12 chart;
  DefaultViewAttr(VIEW_TREND, &chart);
  chart.stk.market = 1;
  chart.stk.index = 7;
  TMultiViewChild *trend = page_->ReplaceView(Child(1)->node, chart, false);
  driver_.Pump();
  ASSERT_FALSE(trend->isActiveView);
  // Drops what the setup traced, so that the comparison below sees the click alone.
  FrameTrace().clear();
  // Set by hand so that the click has something to clear.
  frame_->modalOpen = true;
  driver_.Click(trend, POINT{40, 40});
  EXPECT_TRUE(trend->isActiveView);
  EXPECT_EQ(page_->activeView, trend);
  EXPECT_FALSE(frame_->modalOpen);
  // The order counts: the three tool group calls belong to the activation and come before the
  // instrument, 1:7 being the market and index set above.
  const std::vector<std::string> expected = {"ShowToolGroup 0 0", "ShowToolGroup 2 0", "ShowToolGroup 3 0",
                                             "SetOrderContract 1:7", "ModalDialogOpen 0"};
  EXPECT_EQ(FrameTrace(), expected);
  FrameTrace().clear();
  driver_.Click(trend, POINT{40, 40});
  EXPECT_EQ(FrameTrace(), (std::vector<std::string>{"SetOrderContract 1:7", "ModalDialogOpen 0"}));
}

TEST_F(ViewBaseTest, EmptyViewPaintsItsHintInTheInverseColour) {
  OpenPage(1);
  TMultiViewChild *view = Child(0);
  platform::RecordDrawnTexts(true);
  // The page may have painted before recording began, so a fresh paint is forced.
  InvalidateRect(view->Handle(), nullptr, TRUE);
  driver_.Pump();
  const auto texts = driver_.DrawnTexts(view);
  platform::RecordDrawnTexts(false);
  ASSERT_FALSE(texts.empty());
  // Word-wrapped inside 15 .. 150.
  for (const auto &t : texts) {
    EXPECT_GE(t.rect.left, 15);
    EXPECT_LE(t.rect.right, 150);
    // Flipping all 24 colour bits gives the inverse, so the hint stands out from whatever
    // background is set.
    EXPECT_EQ(t.color, kTestBack ^ 0xFFFFFFu);
  }
  // More than one piece of text shows that the hint was really wrapped.
  EXPECT_GT(texts.size(), 1u);
  // The frame 5 pixels outside the text, in the same colour.
  EXPECT_EQ(static_cast<COLORREF>(driver_.PixelAt(view, POINT{10, 40})), kTestBack ^ 0xFFFFFFu);
  EXPECT_EQ(static_cast<COLORREF>(driver_.PixelAt(view, POINT{12, 40})), kTestBack);
}

TEST_F(ViewBaseTest, EmptyViewMenuPostsItsPageMessages) {
  OpenPage(1);
  TMultiViewChild *view = Child(0);
  ASSERT_NE(view->PopupMenu1, nullptr);
  EXPECT_FALSE(view->ZoomItem->Visible);
  view->PopupMenu1Popup(view);
  EXPECT_EQ(view->ZoomItem->Caption, "放大");
  // "横切(&H)" splits the pane across.
  driver_.AnswerPopupMenu("切分窗口(&D)/横切(&H)");
  driver_.RightClick(view, POINT{50, 50});
  driver_.Pump();
  EXPECT_EQ(page_->views.GetSize(), 2);
  // "K线图(&K)" makes a technical chart in its place.
  driver_.AnswerPopupMenu("变换画面(&P)/K线图(&K)");
  driver_.RightClick(Child(1), POINT{50, 50});
  driver_.Pump();
  EXPECT_NE(page_->FindView(VIEW_TECH, true), nullptr);
}

// ---- The command strip ----

TEST_F(ViewBaseTest, StripWidthsAndPlaceAtTheClientsRight) {
  // Buttons are 16 wide with a gap of 1, so n of them take 17n - 1 pixels: 16 for one, 67 for
  // four, 50 for three.
  OpenPage(1);
  TMultiViewChild *view = Child(0);
  ASSERT_NE(view->cmdBox, nullptr);
  EXPECT_EQ(view->cmdBox->Width(), 16);
  const int four[4] = {0, 1, 3, 4};
  view->SetCommands(four, 4);
  EXPECT_EQ(view->cmdBox->Width(), 67);
  const int three[3] = {3, 4, 1};
  view->SetCommands(three, 3);
  RECT client, strip;
  GetClientRect(view->Handle(), &client);
  GetWindowRect(view->cmdBox->m_hWnd, &strip);
  POINT at{strip.left, strip.top};
  ScreenToClient(view->Handle(), &at);
  // The 50-pixel strip starts at right - 49, which puts its last column at client.right.
  EXPECT_EQ(at.x, client.right - 49);
  EXPECT_EQ(at.y, 1);
  EXPECT_EQ(strip.right - strip.left, 50);
  EXPECT_EQ(strip.bottom - strip.top, 14);
  // It follows a resize.
  view->SetBounds(2, 2, 300, 200);
  driver_.Pump();
  GetWindowRect(view->cmdBox->m_hWnd, &strip);
  // ScreenToClient converts in place, so the point has to be loaded again from the new window
  // rectangle.
  at = {strip.left, strip.top};
  ScreenToClient(view->Handle(), &at);
  GetClientRect(view->Handle(), &client);
  EXPECT_EQ(at.x, client.right - 49);
}

TEST_F(ViewBaseTest, StripHoverRedrawsOncePerChangeAndLeaveClears) {
  OpenPage(1);
  TMultiViewChild *view = Child(0);
  const int ids[2] = {0, 1};
  view->SetCommands(ids, 2);
  TMVCmdBox *strip = view->cmdBox;
  HWND w = strip->m_hWnd;
  // Setting the commands may have redrawn the strip already, so the counts are taken relative to
  // this value.
  const int before = strip->RefreshCount();
  SendMessage(w, WM_MOUSEMOVE, 0, Point(3, 5));
  // x = 3 and x = 8 both fall on button 0 (0 to 15), so the second move must not redraw. x = 20
  // falls on button 1 (17 to 32).
  SendMessage(w, WM_MOUSEMOVE, 0, Point(8, 5));
  EXPECT_EQ(strip->HotIndex(), 0);
  EXPECT_EQ(strip->RefreshCount(), before + 1);
  SendMessage(w, WM_MOUSEMOVE, 0, Point(20, 5));
  EXPECT_EQ(strip->HotIndex(), 1);
  EXPECT_EQ(strip->RefreshCount(), before + 2);
  SendMessage(w, WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(strip->HotIndex(), -1);
  EXPECT_EQ(strip->RefreshCount(), before + 3);
}

// A press has to find its button from its own coordinates, since no move has set the hot index
// yet.
TEST_F(ViewBaseTest, StripPressBeforeAnyMoveTakesTheButtonUnderThePress) {
  OpenPage(1);
  Post(WM_PAGE_SPLITV, Child(0));
  TMultiViewChild *view = Child(1);
  const int ids[3] = {3, 4, 1};
  view->SetCommands(ids, 3);
  ASSERT_FALSE(view->isActiveView);
  ASSERT_EQ(view->cmdBox->HotIndex(), -1);
  // The third button: zoom. The inactive view is activated, then zoomed.
  SendMessage(view->cmdBox->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, Point(2 * 17 + 5, 5));
  EXPECT_TRUE(view->isActiveView);
  // Activation happens within the press, but the zoom is only posted and waits for the Pump.
  EXPECT_EQ(page_->zoomedView, nullptr);
  driver_.Pump();
  EXPECT_EQ(page_->zoomedView, view);
  EXPECT_EQ(view->cmdBox->Command(2), TMultiViewChild::kRestoreCommand);
  // Left of the strip and past its last button: nothing.
  SendMessage(view->cmdBox->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, Point(-3, 5));
  SendMessage(view->cmdBox->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, Point(60, 5));
  driver_.Pump();
  EXPECT_EQ(page_->zoomedView, view);
}

TEST_F(ViewBaseTest, StripMessagesOfTheCommandIds) {
  const UINT expected[] = {WM_PAGE_CLOSEVIEW, WM_PAGE_ZOOM,     WM_PAGE_RESTORE,      WM_PAGE_SPLITH,
                           WM_PAGE_SPLITV,    WM_PAGE_ARROWKEY, WM_PAGE_ARROWKEY + 1, 0};
  // Ids 5 and 6 share one message base, told apart by the offset. Ids outside 0 to 6 give 0,
  // meaning no message.
  for (int id = 0; id < 8; ++id) EXPECT_EQ(TMVCmdBox::MessageOfCommand(id), expected[id]) << id;
  EXPECT_EQ(TMVCmdBox::MessageOfCommand(-1), 0u);
}

TEST_F(ViewBaseTest, StripColoursOfNormalAndHotButtons) {
  OpenPage(1);
  TMultiViewChild *view = Child(0);
  const int ids[2] = {0, 3};
  view->SetCommands(ids, 2);
  TMVCmdBox *strip = view->cmdBox;
  RECT r;
  GetWindowRect(strip->m_hWnd, &r);
  // MouseAt takes screen coordinates, hence the window's origin. x = 20 is on button 1.
  driver_.MouseAt(WM_MOUSEMOVE, POINT{r.left + 20, r.top + 5});
  driver_.Pump();
  ASSERT_EQ(strip->HotIndex(), 1);
  const platform::Surface *s = platform::WindowSurface(strip->m_hWnd);
  ASSERT_NE(s, nullptr);
  // Surface pixels are in the platform's own format and must be converted before they can be
  // compared with a COLORREF.
  auto at = [&](int x, int y) { return static_cast<COLORREF>(platform::ColorFromPixel(s->Pixel(x, y))); };
  // The buttons' frames: button 0 normal, button 1 hot; the gap column keeps the background.
  EXPECT_EQ(at(0, 7), TMVCmdBox::kNormalColor);
  EXPECT_EQ(at(15, 0), TMVCmdBox::kNormalColor);
  EXPECT_EQ(at(17, 7), TMVCmdBox::kHotColor);
  // The bottom right corner of button 1: it starts at 17 and is 16 wide, and the strip is 14 high.
  EXPECT_EQ(at(32, 13), TMVCmdBox::kHotColor);
  EXPECT_EQ(at(16, 7), kTestBack);
  // Its glyph (a pane cut across: a bar at rows 6 and 7) in the hot colour too.
  EXPECT_EQ(at(17 + 8, 6), TMVCmdBox::kHotColor);
}
