// Kind changes, the attribute history, GoBack, linked views, the page's seams.
#include "pages/tests/PageGuiSupport.h"

#include "datacore/ReplyViews.h"
#include "frame/FrameMessages.h"

using PageHistoryTest = PageGuiTest;

namespace {

std::vector<int16_t> Kinds(const ViewHistory *h) {
  std::vector<int16_t> out;
  for (int i = 0; i < h->GetSize(); ++i) out.push_back(h->GetItems()[i].kind);
  return out;
}

constexpr UINT kSetBoard = WM_PAGE_SETVIEWTYPE;
constexpr UINT kSetTick = WM_PAGE_SETVIEWTYPE + 1;
constexpr UINT kSetMinute = WM_PAGE_SETVIEWTYPE + 2;
constexpr UINT kSetTech = WM_PAGE_SETVIEWTYPE + 3;
constexpr UINT kSetF10 = WM_PAGE_SETVIEWTYPE + 4;
constexpr UINT kSetNews = WM_PAGE_SETVIEWTYPE + 5;

}  // namespace

TEST_F(PageHistoryTest, SixKindChangesLeaveOneEntryPerKindNewestLast) {
  OpenPage(1);
  for (UINT m : {kSetBoard, kSetTech, kSetF10, kSetNews, kSetMinute, kSetBoard, kSetTech}) Post(m, Child(0));
  ASSERT_EQ(page_->views.GetSize(), 1);
  TMultiViewChild *view = Child(0);
  EXPECT_EQ(view->Kind(), VIEW_TECH);
  // The board came back from its entry, which it then replaced when it went.
  const std::vector<int16_t> expected = {VIEW_EMPTY, VIEW_TECH, VIEW_F10, VIEW_NEWS, VIEW_TREND, VIEW_REPORT};
  EXPECT_EQ(Kinds(view->history), expected);
}

TEST_F(PageHistoryTest, MinuteThenTickChartLeaveTwoTrendEntries) {
  OpenPage(1);
  Post(kSetBoard, Child(0));
  Post(kSetMinute, Child(0));
  ASSERT_EQ(Child(0)->Kind(), VIEW_TREND);
  EXPECT_FALSE(Child(0)->attributes.options & kTrendTickMode);
  Post(kSetBoard, Child(0));
  // From the board the tick chart takes the newest trend entry (minute mode) and is then
  // switched to tick mode in place.
  Post(kSetTick, Child(0));
  ASSERT_EQ(Child(0)->Kind(), VIEW_TREND);
  EXPECT_TRUE(Child(0)->attributes.options & kTrendTickMode);
  EXPECT_EQ(View(0)->toggles, 1);
  Post(kSetBoard, Child(0));
  const ViewHistory *h = Child(0)->history;
  int trends = 0, ticks = 0;
  for (int i = 0; i < h->GetSize(); ++i) {
    if (h->GetItems()[i].kind != VIEW_TREND) continue;
    ++trends;
    if (h->GetItems()[i].options & kTrendTickMode) ++ticks;
  }
  EXPECT_EQ(trends, 2);
  EXPECT_EQ(ticks, 1);
}

TEST_F(PageHistoryTest, TickChartOnAMinuteChartSwitchesInPlace) {
  OpenPage(1);
  Post(kSetMinute, Child(0));
  PageFakeView *trend = View(0);
  ASSERT_NE(trend, nullptr);
  const int historyBefore = trend->history->GetSize();
  Post(kSetTick, trend);
  EXPECT_EQ(View(0), trend) << "the same view";
  EXPECT_EQ(trend->toggles, 1);
  EXPECT_EQ(trend->history->GetSize(), historyBefore);
  // Asking for the mode it is in changes nothing; the minute chart of a date switches back
  // and shows that day.
  Post(kSetTick, trend);
  EXPECT_EQ(trend->toggles, 1);
  Post(kSetMinute, trend, 20240301);
  EXPECT_EQ(trend->toggles, 2);
  EXPECT_EQ(trend->historyDay, 20240301u);
}

TEST_F(PageHistoryTest, MinuteChartOfADateFromABoard) {
  OpenPage(1);
  Post(kSetBoard, Child(0));
  Post(kSetMinute, Child(0), 20240229);
  ASSERT_EQ(Child(0)->Kind(), VIEW_TREND);
  EXPECT_EQ(View(0)->historyDay, 20240229u);
}

TEST_F(PageHistoryTest, BackFromAChartWithoutHistoryOpensABoardForItsInstrument) {
  OpenPage(1);
  VIEW_ATTR_12 chart;
  DefaultViewAttr(VIEW_TECH, &chart);
  chart.stk.market = 2;
  chart.stk.index = 9;
  page_->ReplaceView(Child(0)->node, chart, false);
  Child(0)->history->RemoveAll();
  Post(WM_PAGE_BACK, Child(0));
  ASSERT_EQ(Child(0)->Kind(), VIEW_REPORT);
  EXPECT_EQ(Child(0)->attributes.stk.market, 2);
  EXPECT_EQ(Child(0)->attributes.stk.index, 9);
  EXPECT_EQ(Child(0)->history->GetSize(), 0);
  // A board without history stays.
  TMultiViewChild *board = Child(0);
  Post(WM_PAGE_BACK, board);
  EXPECT_EQ(Child(0), board);
}

TEST_F(PageHistoryTest, BackTakesTheNewestEntryAndRemovesBothEntries) {
  OpenPage(1);
  for (UINT m : {kSetBoard, kSetNews, kSetTech}) Post(m, Child(0));
  ASSERT_EQ(Kinds(Child(0)->history), (std::vector<int16_t>{VIEW_EMPTY, VIEW_REPORT, VIEW_NEWS}));
  Post(WM_PAGE_BACK, Child(0));
  EXPECT_EQ(Child(0)->Kind(), VIEW_NEWS);
  EXPECT_EQ(Kinds(Child(0)->history), (std::vector<int16_t>{VIEW_EMPTY, VIEW_REPORT}));
  Post(WM_PAGE_BACK, Child(0));
  EXPECT_EQ(Child(0)->Kind(), VIEW_REPORT);
  EXPECT_EQ(Kinds(Child(0)->history), (std::vector<int16_t>{VIEW_EMPTY}));
}

TEST_F(PageHistoryTest, BackToAnEntryOfTheSameKindKeepsTheHistoryConsistent) {
  // The frame replaces an unlinked chart by a chart of the same kind: the history's newest
  // entry then has the current view's kind, and ReplaceView removes it itself.
  OpenPage(1);
  Post(kSetBoard, Child(0));
  Post(kSetTech, Child(0));
  VIEW_ATTR_12 other;
  DefaultViewAttr(VIEW_TECH, &other);
  other.stk.index = 42;
  page_->ReplaceView(Child(0)->node, other, true);
  ASSERT_EQ(Kinds(Child(0)->history), (std::vector<int16_t>{VIEW_EMPTY, VIEW_REPORT, VIEW_TECH}));
  Post(WM_PAGE_BACK, Child(0));
  EXPECT_EQ(Child(0)->Kind(), VIEW_TECH);
  // The unrelated board entry is still there; nothing ran below the start.
  EXPECT_EQ(Kinds(Child(0)->history), (std::vector<int16_t>{VIEW_EMPTY, VIEW_REPORT}));
  Post(WM_PAGE_BACK, Child(0));
  EXPECT_EQ(Child(0)->Kind(), VIEW_REPORT);
  EXPECT_EQ(Kinds(Child(0)->history), (std::vector<int16_t>{VIEW_EMPTY}));
  // One more: only the empty entry, which has no registered kind: a board with defaults.
  Post(WM_PAGE_BACK, Child(0));
  EXPECT_EQ(Child(0)->Kind(), VIEW_REPORT);
  EXPECT_EQ(Child(0)->history->GetSize(), 0);
}

TEST_F(PageHistoryTest, BackHandsTheInstrumentListOnWithOneHolder) {
  OpenPage(1);
  Post(kSetTech, Child(0));
  Post(kSetF10, Child(0));
  STKPTR entries[3] = {};
  const DWORD list = NewStkList(entries, 3);
  Child(0)->attributes.list = list;
  HoldStkList(list);  // the F10 view holds it
  Post(WM_PAGE_BACK, Child(0));
  ASSERT_EQ(Child(0)->Kind(), VIEW_TECH);
  EXPECT_EQ(Child(0)->attributes.list, list);
  // The F10 view let it go, the chart holds it.
  ASSERT_NE(StkListOf(list), nullptr);
  EXPECT_EQ(StkListOf(list)->holders, 1u);
}

TEST_F(PageHistoryTest, FindViewPrefersTheActiveLinkedView) {
  OpenPage(1);
  Post(WM_PAGE_SPLITV, Child(0));
  TMultiViewChild *a = Change(Child(0), kSetTech);
  TMultiViewChild *b = Change(Child(0), kSetTech);
  ASSERT_NE(a, b);
  EXPECT_EQ(page_->FindView(VIEW_TECH, false), nullptr) << "none is linked";
  EXPECT_NE(page_->FindView(VIEW_TECH, true), nullptr);
  b->linked = 1;
  EXPECT_EQ(page_->FindView(VIEW_TECH, false), b);
  a->linked = 1;
  b->MakeActive();
  EXPECT_EQ(page_->FindView(VIEW_TECH, false), b);
  a->MakeActive();
  EXPECT_EQ(page_->FindView(VIEW_TECH, false), a);
  EXPECT_EQ(page_->FindView(VIEW_NEWS, true), nullptr);
}

TEST_F(PageHistoryTest, ShowInLinkedViewsNotifiesLinkedChartsAndZooms) {
  OpenPage(1);
  Post(WM_PAGE_SPLITV, Child(0));
  Post(WM_PAGE_SPLITH, Child(0));
  std::vector<PageFakeView *> views;
  views.push_back(dynamic_cast<PageFakeView *>(Change(Child(0), kSetTech)));
  views.push_back(dynamic_cast<PageFakeView *>(Change(Child(0), kSetMinute)));
  views.push_back(dynamic_cast<PageFakeView *>(Change(Child(0), kSetBoard)));
  for (PageFakeView *v : views) {
    ASSERT_NE(v, nullptr);
    v->linked = 1;
  }
  STKPTR entries[2] = {};
  VIEW_ATTR_12 shown;
  DefaultViewAttr(VIEW_TECH, &shown);
  shown.stk.index = 5;
  shown.list = NewStkList(entries, 2);
  shown.listPos = 1;
  EXPECT_TRUE(page_->ShowInLinkedViews(shown, true));
  EXPECT_EQ(views[0]->notices, std::vector<int>{1});
  EXPECT_EQ(views[1]->notices, std::vector<int>{1});
  EXPECT_TRUE(views[2]->notices.empty()) << "boards are not linked views";
  EXPECT_EQ(views[0]->attributes.stk.index, 5);
  // Each chart took the list with a hold of its own; the caller's record keeps it.
  for (int i : {0, 1}) {
    EXPECT_EQ(views[i]->attributes.list, shown.list) << "view " << i;
    EXPECT_EQ(views[i]->attributes.listPos, 1) << "view " << i;
  }
  EXPECT_EQ(StkListOf(shown.list)->holders, 2u);
  // The first of them is zoomed.
  driver_.Pump();
  EXPECT_EQ(page_->zoomedView, views[0]);

  // A view that does not take a list gets no hold: a new list, taken by the first chart
  // only, has one holder.
  views[1]->takesList = false;
  VIEW_ATTR_12 next = shown;
  next.stk.index = 6;
  next.list = NewStkList(entries, 2);
  EXPECT_TRUE(page_->ShowInLinkedViews(next, false));
  EXPECT_EQ(views[0]->attributes.list, next.list);
  EXPECT_EQ(StkListOf(next.list)->holders, 1u);
  EXPECT_EQ(StkListOf(shown.list)->holders, 1u) << "the first chart let the old list go";

  // No linked chart: false.
  for (PageFakeView *v : views) v->linked = 0;
  EXPECT_FALSE(page_->ShowInLinkedViews(shown, false));
}

TEST_F(PageHistoryTest, ArrowKeysGoToChartsWithShiftAndKeysToTheActiveView) {
  OpenPage(1);
  Post(kSetTech, Child(0));
  Post(WM_PAGE_ARROWKEY, Child(0));
  Post(WM_PAGE_ARROWKEY + 1, Child(0));
  EXPECT_EQ(View(0)->keys, (std::vector<DWORD>{VK_LEFT | (ssShift << 16), VK_RIGHT | (ssShift << 16)}));
  Post(kSetBoard, Child(0));
  Post(WM_PAGE_ARROWKEY, Child(0));
  EXPECT_TRUE(View(0)->keys.empty());
  // A key down the page gets goes on to the active view.
  SendMessage(page_->Handle(), WM_KEYDOWN, VK_F5, 0);
  driver_.Pump();
  EXPECT_EQ(View(0)->keyDowns, std::vector<WORD>{VK_F5});
}

TEST_F(PageHistoryTest, ReplySeamFindsViewsByRequestTagBase) {
  OpenPage(1);
  Post(WM_PAGE_SPLITV, Child(0));
  Post(kSetBoard, Child(1));
  IReplyViews *seam = GetReplyViews();
  ASSERT_NE(seam, nullptr);
  EXPECT_EQ(seam->FindViewWindow(Child(1)->requestId), Child(1)->Handle());
  EXPECT_EQ(seam->FindViewWindow(Child(1)->requestId + 1), nullptr);
  // Sort replies go to the board of the id; notes to every notes view.
  auto *board = dynamic_cast<PageFakeView *>(Child(1));
  seam->RedrawFastChangeColumn(Child(0)->requestId);
  seam->RedrawFastChangeColumn(board->requestId);
  EXPECT_EQ(board->fastChangeRedraws, 1);
  VIEW_ATTR_12 notes;
  DefaultViewAttr(VIEW_NOTES, &notes);
  auto *notesView = dynamic_cast<PageFakeView *>(page_->ReplaceView(Child(0)->node, notes, false));
  ASSERT_NE(notesView, nullptr);
  seam->ShowArrivedNote("00000042.txt");
  EXPECT_EQ(notesView->arrivedNotes, std::vector<std::string>{"00000042.txt"});
  EXPECT_TRUE(board->arrivedNotes.empty());
  ClosePage();
  EXPECT_EQ(GetReplyViews(), nullptr);
}

TEST_F(PageHistoryTest, PageHostSeamForTheFrame) {
  OpenPage(1);
  IPageHost *host = page_;
  Post(WM_PAGE_SPLITH, Child(0));
  ASSERT_EQ(host->ViewCount(), 2);
  EXPECT_EQ(host->ActiveView(), static_cast<IView *>(Child(0)));
  EXPECT_EQ(host->ZoomedView(), nullptr);
  VIEW_ATTR_12 news;
  DefaultViewAttr(VIEW_NEWS, &news);
  IView *made = host->ReplaceView(host->ViewAt(1), news, false);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Kind(), VIEW_NEWS);
  EXPECT_EQ(host->ReplaceView(nullptr, news, false), nullptr);
  EXPECT_STREQ(host->PagePath(), "");
  host->SwitchPage("", 2);
  EXPECT_STREQ(host->PagePath(), "Default");
  ASSERT_EQ(host->ViewCount(), 1);
  EXPECT_EQ(host->ViewAt(0)->Kind(), VIEW_REPORT);
}
