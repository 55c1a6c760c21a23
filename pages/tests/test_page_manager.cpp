// The page manager: save as (new file, overwrite, rename), deleting and moving pages.
#include <fstream>
#include <iterator>

#include "pages/TPageMngr.h"
#include "pages/tests/PageGuiSupport.h"
#include "platform/Files.h"
#include "platform/Paths.h"

namespace {

// Works the page manager dialog the way a user would and checks what reaches the table, the page
// files and the message boxes. For saving, SaveAs queues a callback and calls SavePage(1), which
// opens the dialog modally; the callback then types, selects and clicks inside that loop until the
// dialog closes. For deleting and moving, the form is created directly and shown without a modal
// loop. StorePage prepares pages on disk and reloads the table, so they are listed in the order
// they were stored. A box's answer has to be queued before the step that raises it.
std::string FileBytes(const char *path) {
  std::ifstream in(platform::ResolvePath(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

class PageManagerTest : public PageGuiTest {
 protected:
  // A stored page "name" (one quote board) listed in the table; its path.
  std::string StorePage(const char *name) {
    char path[kPagePathBytes];
    EXPECT_TRUE(NextFreePagePath(path));
    // The smallest page there is: a top node that is itself a leaf with one view, which it owns.
    PageFileNode top;
    top.view = std::make_unique<PageFileView>();
    DefaultViewAttr(VIEW_REPORT, &top.view->attr);
    char stored[kPageNameBytes] = {};
    // A name longer than the field is cut to kPageNameBytes - 1 bytes and still ends in zero.
    std::snprintf(stored, sizeof stored, "%s", name);
    EXPECT_EQ(WritePageFile(path, stored, &top), 1);
    // The file is in no list yet; the scan of the load finds it under its generated name and puts
    // it behind the pages already listed.
    EXPECT_TRUE(LoadPageIndex());
    return path;
  }
  // Runs save as with `inDialog` inside the manager's modal loop.
  bool SaveAs(const std::function<void(TPageMngr *)> &inDialog) {
    // Queued before the call because SavePage(1) does not return while the dialog is open. The
    // callback must therefore bring the dialog to an end itself.
    driver_.AnswerNextModal([&] {
      auto *dialog = dynamic_cast<TPageMngr *>(driver_.ActiveForm());
      ASSERT_NE(dialog, nullptr);
      inDialog(dialog);
    });
    return page_->SavePage(1);
  }
};

TEST_F(PageManagerTest, SaveAsANewPageWritesTheFileThenTheTableIndexAndLastPage) {
  OpenPage(1);
  // Changes the view to a chart, so the file read back below shows the page as it was on screen
  // and not a default.
  Post(WM_PAGE_SETVIEWTYPE + 3, Child(0));
  bool upDownHidden = false;
  EXPECT_TRUE(SaveAs([&](TPageMngr *d) {
    // Noted inside the callback, since the dialog can be inspected only while it is open.
    upDownHidden = !d->Button3->Visible() && !d->Button4->Visible();
    EXPECT_EQ(d->Caption(), "页面管理");
    d->Edit1->SetText("新页面");
    driver_.Click(d->Button1);
  }));
  EXPECT_TRUE(upDownHidden);
  ASSERT_EQ(PageCount, 1);
  EXPECT_STREQ(PageTable[0].name, "新页面");
  EXPECT_STREQ(page_->PagePath(), PageTable[0].path);
  char last[kPagePathBytes];
  ReadLastPage(last);
  EXPECT_STREQ(last, PageTable[0].path);
  PageFileTree tree;
  ASSERT_EQ(ReadPageFile(PageTable[0].path, &tree), kPageLoaded);
  EXPECT_EQ(tree.top->view->attr.kind, VIEW_TECH);
  EXPECT_NE(std::find(FrameTrace().begin(), FrameTrace().end(), "RebuildPageMenu 1"), FrameTrace().end());
  // The index lists it.
  FreePageTable();
  ASSERT_TRUE(LoadPageIndex());
  EXPECT_EQ(PageCount, 1);
  // Saving again (the frame's save command) writes in place without asking.
  EXPECT_TRUE(page_->SavePage(0));
  EXPECT_EQ(PageCount, 1);
}

TEST_F(PageManagerTest, EmptyNameKeepsTheDialogOpenAndCancelSavesNothing) {
  OpenPage(1);
  bool stayed = false;
  EXPECT_FALSE(SaveAs([&](TPageMngr *d) {
    driver_.AnswerNextMessageBox(IDOK);
    driver_.Click(d->Button1);
    // mrNone means the modal loop goes on. Closing with Button2 is then needed to let SavePage
    // return, here with false.
    stayed = d->Visible() && d->ModalResult() == mrNone;
    driver_.Click(d->Button2);
  }));
  EXPECT_TRUE(stayed);
  const auto boxes = driver_.MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "请指定页面文件的名称。  ");
  EXPECT_EQ(boxes[0].caption, "未命名");
  EXPECT_EQ(PageCount, 0);
  // A cancelled save must not give the page a path, or a later plain save would write to it.
  EXPECT_STREQ(page_->PagePath(), "");
}

TEST_F(PageManagerTest, RenamingWithNoMakesANewFileAndKeepsTheOldPage) {
  const std::string old = StorePage("旧页面");
  // Kept to compare byte by byte after the save, as the question offers to overwrite this very
  // file.
  const std::string before = FileBytes(old.c_str());
  OpenPage(1);
  EXPECT_TRUE(SaveAs([&](TPageMngr *d) {
    d->ListBox1->SetItemIndex(0);
    // The handler is called by hand after the selection is set from code; it is what copies the
    // selected name into the edit field.
    d->ListBox1Click(d->ListBox1);
    EXPECT_EQ(d->Edit1->Text(), "旧页面");
    d->Edit1->SetText("改名");
    // The edited name differs from the selected page, so the question is which file to use: No
    // creates a second file and ends the save, unlike No to the overwrite question for an
    // unchanged name.
    driver_.AnswerNextMessageBox(IDNO);
    driver_.Click(d->Button1);
  }));
  const auto boxes = driver_.MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "点击“是”覆盖已有页面 旧页面 ，点击“否”创建新页面文件。  ");
  ASSERT_EQ(PageCount, 2);
  EXPECT_STREQ(PageTable[0].name, "旧页面");
  // The new page is appended, so the old entry keeps its position and its name.
  EXPECT_STREQ(PageTable[1].name, "改名");
  EXPECT_NE(std::string(page_->PagePath()), old);
  EXPECT_EQ(FileBytes(old.c_str()), before);
}

TEST_F(PageManagerTest, SameNameAsksBeforeOverwriting) {
  const std::string old = StorePage("旧页面");
  OpenPage(1);
  int answered = 0;
  EXPECT_TRUE(SaveAs([&](TPageMngr *d) {
    d->ListBox1->SetItemIndex(0);
    d->ListBox1Click(d->ListBox1);
    driver_.AnswerNextMessageBox(IDNO);
    driver_.Click(d->Button1);
    // Counts 1 only if No has left the dialog open. The second click then asks again, which makes
    // two boxes in all.
    answered += d->ModalResult() == mrNone;  // No: the dialog stays
    driver_.AnswerNextMessageBox(IDYES);
    driver_.Click(d->Button1);
  }));
  EXPECT_EQ(answered, 1);
  const auto boxes = driver_.MessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "确定要覆盖页面 旧页面 吗？  ");
  EXPECT_EQ(PageCount, 1);
  EXPECT_EQ(std::string(page_->PagePath()), old);
  PageFileTree tree;
  ASSERT_EQ(ReadPageFile(old.c_str(), &tree), kPageLoaded);
  // The stored page held a quote board and the open page an empty view. Finding VIEW_EMPTY under
  // the old path shows that the content was replaced, not just the entry kept.
  EXPECT_EQ(tree.top->view->attr.kind, VIEW_EMPTY);
}

TEST_F(PageManagerTest, SixtyFourFilesAreTheLimit) {
  for (int i = 0; i < kMaxPageFiles; ++i) {
    char path[kPagePathBytes];
    ASSERT_TRUE(NextFreePagePath(path));
    // One byte is enough: a number counts as taken because the file exists, whether or not it is a
    // page. Creating it moves the next call on to the next number.
    std::ofstream(platform::LexicalNativePath(path)) << "x";
  }
  OpenPage(1);
  driver_.AnswerNextMessageBox(IDOK);
  // One click is all the callback does. The save gives up after the message without the dialog
  // having to be cancelled.
  EXPECT_FALSE(SaveAs([&](TPageMngr *d) {
    d->Edit1->SetText("再一个");
    driver_.Click(d->Button1);
  }));
  const auto boxes = driver_.MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "页面文件的数目已经达到上限，无法创建新页面。  ");
  EXPECT_EQ(boxes[0].caption, "提示");
  EXPECT_STREQ(page_->PagePath(), "");
}

TEST_F(PageManagerTest, DeleteModeRefusesTheShownPageAndMovesEntries) {
  const std::string a = StorePage("甲");
  const std::string b = StorePage("乙");
  const std::string c = StorePage("丙");
  auto *d = new TPageMngr(frame_->form);
  // The path given here marks the page on show, which this mode refuses to delete.
  d->UseDeleteMode(a.c_str());
  EXPECT_EQ(d->Button1->Caption(), "删除");
  EXPECT_EQ(d->Button1->Left(), 144);
  EXPECT_EQ(d->Button2->Caption(), "关闭");
  EXPECT_FALSE(d->Edit1->Enabled());
  d->Show();
  driver_.Pump();
  // The shown page.
  d->ListBox1->SetItemIndex(0);
  driver_.AnswerNextMessageBox(IDOK);
  driver_.Click(d->Button1);
  ASSERT_EQ(driver_.MessageBoxes().size(), 1u);
  EXPECT_EQ(driver_.MessageBoxes()[0].text, "您不能删除当前正在使用的页面。  ");
  EXPECT_EQ(PageCount, 3);
  EXPECT_FALSE(d->Changed());
  // "上移" on the first and "下移" on the last do nothing.
  d->Button3Click(d);
  d->ListBox1->SetItemIndex(2);
  d->Button4Click(d);
  EXPECT_FALSE(d->Changed());
  // "上移" on the last swaps it with the one above.
  d->Button3Click(d);
  EXPECT_TRUE(d->Changed());
  EXPECT_STREQ(PageTable[1].name, "丙");
  EXPECT_EQ(d->ListBox1->Items()->Strings(1), "丙");
  // The selection moves along with the entry, so pressing again would move the same page on, and
  // the deletion below hits 丙 and not its neighbour.
  EXPECT_EQ(d->ListBox1->ItemIndex(), 1);
  // Deleting another page: asked, file gone, entry removed.
  driver_.AnswerNextMessageBox(IDYES);
  driver_.Click(d->Button1);
  EXPECT_EQ(driver_.MessageBoxes().back().text, "确定删除页面 丙 吗？  ");
  EXPECT_EQ(PageCount, 2);
  EXPECT_EQ(d->ListBox1->Items()->Count(), 2);
  // The path was noted when the page was stored, so this checks the right file although the table
  // order has changed since.
  EXPECT_FALSE(std::ifstream(platform::ResolvePath(c.c_str())).good());
  // From 甲, 丙, 乙 the middle entry is gone and 乙 has moved up into its place.
  EXPECT_STREQ(PageTable[1].name, "乙");
  delete d;
}

TEST_F(PageManagerTest, ManagerPicture) {
  StorePage("行情页面");
  StorePage("期货分析");
  auto *d = new TPageMngr(frame_->form);
  d->Show();
  d->ListBox1->SetItemIndex(1);
  d->ListBox1Click(d->ListBox1);
  driver_.Pump();
  // The labels are searched for in the shown form, so the test checks them even if nobody looks at
  // the saved picture.
  EXPECT_TRUE(driver_.FindText(d, "页面名称:").has_value());
  EXPECT_TRUE(driver_.FindText(d, "已保存的页面:").has_value());
  SavePng(d, "pages_page_manager.png");
  delete d;
}
