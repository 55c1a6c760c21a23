// Opening a page: from a page file, LASTPAGE.DAT, the fallback board; saving at closing.
#include <fstream>
#include <iterator>

#include "mainframe/FrameMessages.h"
#include "pages/tests/PageGuiSupport.h"
#include "platform/Paths.h"

namespace {

// A page of a technical chart (left, linked) and a quote board (right).
std::unique_ptr<PageFileNode> TwoViewPage() {
  auto top = std::make_unique<PageFileNode>();
  top->first = std::make_unique<PageFileNode>();
  top->second = std::make_unique<PageFileNode>();
  top->first->side = 1;
  top->first->ratio = 0.6f;
  top->second->side = 2;
  top->second->ratio = 0.4f;
  top->first->view = std::make_unique<PageFileView>();
  DefaultViewAttr(VIEW_TECH, &top->first->view->attr);
  DefaultViewData(&top->first->view->data);
  top->first->view->data.linked = 1;
  top->second->view = std::make_unique<PageFileView>();
  DefaultViewAttr(VIEW_REPORT, &top->second->view->attr);
  DefaultViewData(&top->second->view->data);
  return top;
}

std::string FileBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

class PageOpenTest : public PageGuiTest {
 protected:
  void SetUp() override {
    PageGuiTest::SetUp();
    ASSERT_TRUE(NextFreePagePath(path_));
    char name[kPageNameBytes] = "行情分析";
    std::unique_ptr<PageFileNode> top = TwoViewPage();
    ASSERT_EQ(WritePageFile(path_, name, top.get()), 1);
  }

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
  OpenPage(0, "");
  EXPECT_STREQ(page_->PagePath(), path_);
  EXPECT_EQ(page_->views.GetSize(), 2);
}

TEST_F(PageOpenTest, RefusedPageIsNamedLeftAloneAndTheBoardShown) {
  // N one too small.
  std::string bytes = FileBytes(platform::ResolvePath(path_));
  ASSERT_GT(bytes.size(), 77u);
  uint32_t n;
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
  EXPECT_STREQ(page_->PagePath(), "Default");
  ASSERT_EQ(page_->views.GetSize(), 1);
  EXPECT_EQ(Child(0)->Kind(), VIEW_REPORT);
  EXPECT_TRUE(Child(0)->isActiveView);
  EXPECT_EQ(FileBytes(platform::ResolvePath(path_)), bytes);
}

TEST_F(PageOpenTest, AutoSaveAtClosingAndSwitchingNeverWritesTheDefault) {
  frame_->menus.SetChecked(FrameMenuFlag::AutoSavePage, true);
  OpenPage(0, path_);
  TreeNode *right = page_->root->first->second;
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
  EXPECT_NE(ReadPageFile(kDefaultPageFile, &none), kPageLoaded);
  // A user page is saved at closing.
  OpenPage(0, path_);
  Post(WM_PAGE_SPLITH, page_->root->first->first->view);
  ClosePage();
  ASSERT_EQ(ReadPageFile(path_, &tree), kPageLoaded);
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
  Post(WM_PAGE_SETVIEWTYPE + 5, page_->root->first->second->view);
  EXPECT_FALSE(page_->SavePage(0));
  pages_internal::SetReplaceHookForTests(nullptr);
  const auto boxes = driver_.MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("无法保存页面文件"), std::string::npos);
  EXPECT_EQ(FileBytes(platform::ResolvePath(path_)), before);
}
