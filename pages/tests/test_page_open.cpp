// Opening a page: from a page file, LASTPAGE.DAT, the fallback board; saving at closing.
#include <fstream>
#include <iterator>

#include "frame/FrameMessages.h"
#include "pages/tests/PageGuiSupport.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"

namespace {

// A page of a technical chart (left, linked) and a quote board (right).
std::unique_ptr<PageFileNode> TwoViewPage() {
  auto top = std::make_unique<PageFileNode>();
  top->first = std::make_unique<PageFileNode>();
  top->second = std::make_unique<PageFileNode>();
  // Side 1 is the left part and side 2 the right, and the two ratios add up to 1. The top node has
  // no view because it has children.
  top->first->side = 1;
  top->first->ratio = 0.6f;
  top->second->side = 2;
  top->second->ratio = 0.4f;
  top->first->view = std::make_unique<PageFileView>();
  DefaultViewAttr(VIEW_TECH, &top->first->view->attr);
  DefaultViewData(&top->first->view->data);
  // Set so that a test can tell whether the stored view data reached the live view.
  top->first->view->data.linked = 1;
  top->second->view = std::make_unique<PageFileView>();
  DefaultViewAttr(VIEW_REPORT, &top->second->view->attr);
  DefaultViewData(&top->second->view->data);
  return top;
}

std::string FileBytes(const std::string &path) {
  // Takes a native path, so callers resolve a page path first. A file that cannot be opened reads
  // as an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

class PageOpenTest : public PageGuiTest {
 protected:
  void SetUp() override {
    PageGuiTest::SetUp();
    // Each test starts with this page on disk but not open, so it can damage, delete or name the
    // file before OpenPage.
    ASSERT_TRUE(NextFreePagePath(path_));
    char name[kPageNameBytes] = "行情分析";
    std::unique_ptr<PageFileNode> top = TwoViewPage();
    ASSERT_EQ(WritePageFile(path_, name, top.get()), 1);
  }

  // -1 stands for a missing node as well as for an inner node without a view, so a wrong tree
  // fails a comparison instead of crashing the test.
  int16_t KindAt(TreeNode *node) { return node && node->view ? node->view->Kind() : -1; }

  char path_[kPagePathBytes] = {};
};

TEST_F(PageOpenTest, PageFileGivesItsTreeAndViewsWithTheirData) {
  OpenPage(0, path_);
  EXPECT_STREQ(page_->PagePath(), path_);
  ASSERT_EQ(page_->views.GetSize(), 2);
  TreeNode *top = page_->root->first;
  ASSERT_NE(top->first, nullptr);
  EXPECT_EQ(KindAt(top->first), VIEW_TECH);
  EXPECT_EQ(KindAt(top->second), VIEW_REPORT);
  EXPECT_EQ(top->first->view->linked, 1);
  EXPECT_EQ(top->first->width, 484);  // 0.6 x 806, rounded
  // The first view of the array is active.
  EXPECT_EQ(page_->activeView, Child(0));
}

TEST_F(PageOpenTest, LastPageFileNamesThePageToOpen) {
  ASSERT_TRUE(WriteLastPage(path_));
  // Without a path the page has to take its name from LASTPAGE.DAT.
  OpenPage(0, "");
  EXPECT_STREQ(page_->PagePath(), path_);
  EXPECT_EQ(page_->views.GetSize(), 2);
}

TEST_F(PageOpenTest, RefusedPageIsNamedLeftAloneAndTheBoardShown) {
  // N one too small.
  std::string bytes = FileBytes(platform::ResolvePath(path_));
  ASSERT_GT(bytes.size(), 77u);
  uint32_t n;
  // N sits in bytes 72 to 75. It is copied out and back with memcpy because a position in a string
  // need not be aligned for a 32-bit read.
  std::memcpy(&n, &bytes[72], 4);
  --n;
  std::memcpy(&bytes[72], &n, 4);
  ASSERT_TRUE(ReplaceFileBytes(path_, bytes.data(), bytes.size()));
  driver_.AnswerNextMessageBox(IDOK);
  OpenPage(0, path_);
  const auto boxes = driver_.MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "错误");
  EXPECT_NE(boxes[0].text.find("无法打开页面文件"), std::string::npos);
  // The page goes on as the default and not under the refused path, so saving it cannot land on
  // the file that could not be read.
  EXPECT_STREQ(page_->PagePath(), "Default");
  ASSERT_EQ(page_->views.GetSize(), 1);
  EXPECT_EQ(Child(0)->Kind(), VIEW_REPORT);
  EXPECT_TRUE(Child(0)->isActiveView);
  EXPECT_EQ(FileBytes(platform::ResolvePath(path_)), bytes);
}

// The page LASTPAGE.DAT names cannot be opened (the file is gone, or refused): the shipped
// layout ..\CFG\Default.npg is shown, as the default page, before the single board.
TEST_F(PageOpenTest, AnUnopenableLastPageFallsBackToTheShippedLayout) {
  // The shipped layout: a technical chart alone.
  auto shipped = std::make_unique<PageFileNode>();
  shipped->side = 1;
  // A single leaf as the top node, taking the whole area.
  shipped->ratio = 1.0f;
  shipped->view = std::make_unique<PageFileView>();
  DefaultViewAttr(VIEW_TECH, &shipped->view->attr);
  DefaultViewData(&shipped->view->data);
  char name[kPageNameBytes] = "默认页面";
  // Written as a user page, then copied where the program ships it (a page of the program
  // never writes there).
  char spare[kPagePathBytes];
  UserFilePath(spare, sizeof spare, "shipped.npg");
  ASSERT_EQ(WritePageFile(spare, name, shipped.get()), 1);
  const std::string layout = FileBytes(platform::ResolvePath(spare));
  // The result is not looked at, since the folder may already exist; the write after it is
  // asserted and would show a folder that is missing.
  CreateDirectory("..\\CFG", nullptr);
  ASSERT_TRUE(ReplaceFileBytes("..\\CFG\\Default.npg", layout.data(), layout.size()));
  std::string refused = FileBytes(platform::ResolvePath(path_));
  refused[0] = 'x';  // no page magic
  struct Case {
    const char *what;
    bool present;
    const std::string *bytes;
    size_t boxes;
  };
  // A missing file is passed over silently, while a refused one is reported in one box. Both end
  // with the same layout.
  const Case cases[] = {{"gone", false, nullptr, 0}, {"refused", true, &refused, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Comes first in the loop so that the page of the previous round is closed before its file and
    // LASTPAGE.DAT are changed under it.
    ClosePage();
    platform::MessageBoxScript::Clear();
    if (c.present) {
      ASSERT_TRUE(ReplaceFileBytes(path_, c.bytes->data(), c.bytes->size()));
      driver_.AnswerNextMessageBox(IDOK);
    } else {
      std::remove(platform::ResolvePath(path_).c_str());
    }
    // Written again in each round, so the case does not depend on what the page opened before has
    // done to the file.
    ASSERT_TRUE(WriteLastPage(path_));
    OpenPage(0, "");
    EXPECT_EQ(driver_.MessageBoxes().size(), c.boxes);
    EXPECT_STREQ(page_->PagePath(), "Default");
    ASSERT_EQ(page_->views.GetSize(), 1);
    // The chart marks the shipped layout: the last fallback, the single board, would be
    // VIEW_REPORT.
    EXPECT_EQ(Child(0)->Kind(), VIEW_TECH);
    EXPECT_TRUE(Child(0)->isActiveView);
  }
}

TEST_F(PageOpenTest, AutoSaveAtClosingAndSwitchingNeverWritesTheDefault) {
  frame_->menus.SetChecked(FrameMenuFlag::AutoSavePage, true);
  OpenPage(0, path_);
  TreeNode *right = page_->root->first->second;
  // Makes the open page differ from its file; otherwise a missing save could not be seen.
  Post(WM_PAGE_SETVIEWTYPE + 5, right->view);
  ASSERT_EQ(KindAt(right), VIEW_NEWS);
  // Switching saves the page it leaves.
  page_->SwitchPage("", 2);
  EXPECT_STREQ(page_->PagePath(), "Default");
  PageFileTree tree;
  ASSERT_EQ(ReadPageFile(path_, &tree), kPageLoaded);
  EXPECT_EQ(tree.top->second->view->attr.kind, VIEW_NEWS);
  EXPECT_STREQ(tree.name, "行情分析");
  // Closing the default page writes nothing.
  ClosePage();
  PageFileTree none;
  // Tried with automatic saving still switched on, so the default page is left out by a rule of
  // its own.
  EXPECT_NE(ReadPageFile(kDefaultPageFile, &none), kPageLoaded);
  // A user page is saved at closing.
  OpenPage(0, path_);
  Post(WM_PAGE_SPLITH, page_->root->first->first->view);
  ClosePage();
  ASSERT_EQ(ReadPageFile(path_, &tree), kPageLoaded);
  // The left leaf has become an inner node in the file, and its second part is the empty view the
  // split made. The split was saved by closing alone, with no save command.
  ASSERT_NE(tree.top->first->first, nullptr);
  EXPECT_EQ(tree.top->first->second->view->attr.kind, VIEW_EMPTY);
}

TEST_F(PageOpenTest, SaveCommandWritesThePageAndReportsAFailure) {
  OpenPage(0, path_);
  Post(WM_PAGE_SETVIEWTYPE + 4, page_->root->first->second->view);
  EXPECT_TRUE(page_->SavePage(0));
  PageFileTree tree;
  ASSERT_EQ(ReadPageFile(path_, &tree), kPageLoaded);
  EXPECT_EQ(tree.top->second->view->attr.kind, VIEW_F10);
  // A failing write leaves the old file and says so.
  const std::string before = FileBytes(platform::ResolvePath(path_));
  pages_internal::SetReplaceHookForTests([](const char *, const char *) { return false; });
  driver_.AnswerNextMessageBox(IDOK);
  // Changed once more so that the page in memory no longer matches the file; a write that went
  // through would alter the bytes compared below.
  Post(WM_PAGE_SETVIEWTYPE + 5, page_->root->first->second->view);
  EXPECT_FALSE(page_->SavePage(0));
  // Removed before the checks, as a failed ASSERT would leave the test with the hook still set.
  pages_internal::SetReplaceHookForTests(nullptr);
  const auto boxes = driver_.MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("无法保存页面文件"), std::string::npos);
  EXPECT_EQ(FileBytes(platform::ResolvePath(path_)), before);
}

namespace {

// A technical chart's live state: two panes, one overlaid spread instrument and one
// formula chained after the main pane's.
class FakeChartState : public IChartState {
 public:
  FakeChartState() {
    std::strcpy(main.name, "K");
    std::strcpy(sub.name, "MACD");
    sub.paramCount = 2;
    sub.params[0].current = 12;
    sub.params[1].current = 26;
    sub.refLineCount = 1;
    sub.refLines[0] = CNrIndexRefLine{2, 80.0};
    main.next = new CNrIndex;
    std::strcpy(main.next->name, "MA");
    main.next->paramCount = 1;
    main.next->params[0].current = 5;
  }
  DWORD PaneCount() override { return 2; }
  bool QuotePanelShown() override { return true; }
  // Null outside the two panes, so a caller that asks for one pane too many gets no formula.
  CNrIndex *PaneFormula(int pane) override { return pane == 0 ? &main : pane == 1 ? &sub : nullptr; }
  int PaneFractionCount() override { return 2; }
  double PaneFraction(int index) override { return index == 0 ? 0.75 : 0.25; }
  int OverlayCount() override { return overlays; }
  bool OverlayAt(int index, ChartOverlay *out) override {
    // Only position 0 can hold an overlay, and setting overlays to 0 takes it away without
    // building a new state.
    if (index != 0 || overlays == 0) return false;
    out->stk.market = 1;
    out->stk.category = 0;
    out->stk.index = 4;
    out->hasFormula = false;
    out->display = 1;
    out->setting = 77;
    return true;
  }

  CNrIndex main;
  CNrIndex sub;
  int overlays = 1;
};

}  // namespace

TEST_F(PageOpenTest, SaveViewStateReadsTheLiveChartAndBoard) {
  OpenPage(0, path_);
  PageFakeView *chart = dynamic_cast<PageFakeView *>(page_->root->first->first->view);
  ASSERT_NE(chart, nullptr);
  FakeChartState state;
  chart->chartState = &state;
  chart->attributes.blockNo = 7;
  // The page file gave this view linked = 1, so a 0 in the saved data must come from the live
  // view.
  chart->linked = 0;
  page_->SaveViewState(chart);
  // A reference to the view's own data, so the second save further down is seen through it without
  // fetching it again.
  const MVCDATA_12 &d = *chart->viewData;
  EXPECT_EQ(d.blockNo, 7u);
  EXPECT_EQ(d.techPanes, 2u);
  EXPECT_STREQ(d.paneNames[0], "K");
  EXPECT_STREQ(d.paneNames[1], "MACD");
  EXPECT_EQ(d.params[1][0], 12);
  EXPECT_EQ(d.params[1][1], 26);
  EXPECT_EQ(d.refLines[1][0].value, 80.0);
  EXPECT_EQ(d.refLines[1][0].style, 2);
  // Compared as bits: a double with all bits set is a NaN, which does not equal even itself, so a
  // comparison as numbers would fail on a correct end mark.
  uint64_t end;
  std::memcpy(&end, &d.refLines[1][1].value, 8);
  EXPECT_EQ(end, ~0ull) << "the entry after the last line ends the list";
  std::memcpy(&end, &d.params[0][0], 8);
  EXPECT_EQ(end, ~0ull) << "a formula without parameters saves none";
  EXPECT_FLOAT_EQ(d.paneFractions[0], 0.75f);
  EXPECT_FLOAT_EQ(d.paneFractions[1], 0.25f);
  EXPECT_EQ(d.overlays[0].index, 4);
  // An unused overlay slot is marked with market 255 and index 0xFFFF, since 0 could be a real
  // value in either field.
  EXPECT_EQ(d.overlays[1].market, 255);
  EXPECT_EQ(d.overlays[1].index, 0xFFFF);
  EXPECT_EQ(d.spread, 1);
  EXPECT_EQ(d.overlayDisplay, 1);
  EXPECT_EQ(d.overlaySetting, 77u);
  // The formula chained after the main pane's first one is saved as the first overlay formula, and
  // the empty name after it ends that list.
  EXPECT_STREQ(d.overlayNames[0], "MA");
  EXPECT_EQ(d.overlayParams[0][0], 5);
  EXPECT_EQ(d.overlayNames[1][0], 0);
  EXPECT_EQ(d.infoVisible, 1);
  EXPECT_EQ(d.linked, 0);
  // The overlay taken off again: the next save holds no overlay and none of its settings.
  state.overlays = 0;
  page_->SaveViewState(chart);
  EXPECT_EQ(d.overlays[0].market, 255);
  EXPECT_EQ(d.overlays[0].index, 0xFFFF);
  EXPECT_EQ(d.spread, 0);
  EXPECT_EQ(d.overlayDisplay, 1);
  // The 77 of the first save must not survive: the fields of an overlay are reset before the live
  // state is read, not only written when there is one.
  EXPECT_EQ(d.overlaySetting, 0u);
  // The state is a local of this test, while the view lives on until the page is closed. The
  // pointer is taken away before it can dangle.
  chart->chartState = nullptr;

  TMultiViewChild *board = page_->root->first->second->view;
  board->attributes.itemCount = 2;
  board->attributes.items[0] = 11;
  board->attributes.items[1] = 12;
  board->attributes.sortField = 6;
  board->linked = 1;
  // A board has no chart state; its item list goes into the tabs of the saved data instead, with
  // itemCount as tabCount, next to the sort field and the link.
  page_->SaveViewState(board);
  EXPECT_EQ(board->viewData->tabCount, 2u);
  EXPECT_EQ(board->viewData->tabs[1], 12);
  EXPECT_EQ(board->viewData->sortField, 6u);
  EXPECT_EQ(board->viewData->linked, 1);
}
