// The page commands of the frame's menus: the page menus built from the page table, opening
// a page (a vanished one too), page cycling over the pages with a file, and the save
// question with its content check.
#include <cstdio>
#include <cstring>
#include <fstream>

#include "mainframe/FrameMenuBar.h"
#include "mainframe/tests/FrameMenusSupport.h"
#include "pages/PageFile.h"
#include "pages/PageStore.h"
#include "pages/PageTable.h"
#include "pages/TPageMngr.h"

namespace {

class PageCommandsTest : public FrameMenusTest {
 protected:
  void TearDown() override {
    FreePageTable();
    FrameMenusTest::TearDown();
  }
  // A page file of the user folder (one empty pane) listed in the page table.
  std::string AddPage(const char *name, int number) {
    const std::string path = std::string(UserPath) + "nrpage" + std::to_string(number) + ".npg";
    PageFileNode top;
    char stored[kPageNameBytes] = {};  // the file keeps 64 name bytes
    std::strncpy(stored, name, sizeof stored - 1);
    EXPECT_EQ(WritePageFile(path.c_str(), stored, &top), 1);
    EXPECT_GE(AppendPage(name, path.c_str()), 0);
    return path;
  }
  TMenuItem *PageList() { return Menus()->pageListMenu; }
  TMenuItem *PagePopup() { return frame->PopupMenu2->Items(); }
  // The pages the fake host was switched to, in order.
  static std::vector<std::string> Switches() {
    std::vector<std::string> out;
    for (const std::string &t : FrameTrace()) {
      if (t.rfind("page.SwitchPage ", 0) == 0) out.push_back(t.substr(16));
    }
    return out;
  }
};

TEST_F(PageCommandsTest, MenusListPagesWithAFileAndAShortLastPageMeansTheDefault) {
  ASSERT_TRUE(EnsurePageTable());
  AddPage("早盘", 0);
  AppendPage("无文件", "");
  const std::string longPage = AddPage("很长很长很长很长很长很长很长很长的页面名", 1);
  // A last page of 10 characters is not a path: the default page is marked.
  WriteLastPage("0123456789");
  Start();
  const std::vector<std::string> expected{"默认页面(&D)", "-", "早盘", "很长很长很长很长很长很长很长很长的页面名"};
  EXPECT_EQ(Captions(PageList()), expected);
  EXPECT_EQ(Captions(PagePopup()), expected);
  EXPECT_TRUE(PageList()->Items(0)->Checked);
  EXPECT_TRUE(PagePopup()->Items(0)->Checked);
  EXPECT_EQ(frame->Status().pageName, "▲ 默认页面");
  const int tag = FindPageByPath(longPage.c_str()) + 1;
  EXPECT_EQ(PageList()->Items(3)->Tag(), tag);

  // A page marked by its position: the label keeps at most 28 bytes of its name.
  Menus()->RebuildPageMenu(tag);
  EXPECT_FALSE(PageList()->Items(0)->Checked);
  EXPECT_TRUE(PagePopup()->Items(3)->Checked);
  EXPECT_EQ(frame->Status().pageName, "▲很长很长很长很长很长很长很长");
}

TEST_F(PageCommandsTest, OpeningAVanishedPageRebuildsBothMenusFromTheReloadedTable) {
  ASSERT_TRUE(EnsurePageTable());
  AppendPage("无文件", "");
  const std::string gone = AddPage("消失", 0);
  const std::string kept = AddPage("保留", 1);
  ASSERT_EQ(WritePageIndex(), 1);
  Start();
  FakePageHost *page = Show();
  page->path = kept;
  FrameTrace().clear();
  ASSERT_EQ(PageList()->Items(2)->Caption, "消失");
  std::remove(platform::ResolvePath(gone).c_str());
  ASSERT_TRUE(driver.ChooseMenu(frame, PageList()->Items(2)->Command()));
  EXPECT_EQ(Boxes("指定的页面不存在。  "), 1u);
  EXPECT_TRUE(Switches().empty());
  const std::vector<std::string> expected{"默认页面(&D)", "-", "保留"};
  EXPECT_EQ(Captions(PageList()), expected);
  EXPECT_EQ(Captions(PagePopup()), expected);
  // The remaining item opens its own page.
  ASSERT_TRUE(driver.ChooseMenu(frame, PagePopup()->Items(2)->Command()));
  ASSERT_EQ(Switches().size(), 1u);
  EXPECT_EQ(Switches()[0], kept + " 0");
  char last[kPagePathBytes] = {};
  ReadLastPage(last);
  EXPECT_EQ(std::string(last), kept);
  // The default item switches to the built-in page.
  ASSERT_TRUE(driver.ChooseMenu(frame, PageList()->Items(0)->Command()));
  EXPECT_EQ(Switches().back(), "Default 2");
  ReadLastPage(last);
  EXPECT_EQ(std::string(last), "Default");
}

// The page chosen from the menu is the one opened after the save question: saving the
// current page under a new name reads the page table again, which drops a page whose file
// went and adds the new one, so that the places in the table move.
TEST_F(PageCommandsTest, ThePageChosenIsOpenedWhenTheSaveQuestionReadTheTableAgain) {
  ASSERT_TRUE(EnsurePageTable());
  AddPage("甲", 0);
  const std::string gone = AddPage("消失", 1);
  const std::string chosen = AddPage("乙", 2);
  ASSERT_EQ(WritePageIndex(), 1);
  Start();
  FakePageHost *page = Show();
  page->path = "";
  page->Add(VIEW_REPORT);
  page->onSave = [](int) {
    PageFileNode top;
    char name[kPageNameBytes] = "新页";
    WritePageFile((std::string(UserPath) + "nrpage3.npg").c_str(), name, &top);
    LoadPageIndex(nullptr);
  };
  ASSERT_EQ(PageList()->Items(4)->Caption, "乙");
  std::remove(platform::ResolvePath(gone).c_str());
  FrameTrace().clear();
  driver.AnswerNextMessageBox(IDYES);
  ASSERT_TRUE(driver.ChooseMenu(frame, PageList()->Items(4)->Command()));
  EXPECT_EQ(Boxes("是否保存当前页面？  "), 1u);
  EXPECT_EQ(Switches(), std::vector<std::string>{chosen + " 0"});
}

TEST_F(PageCommandsTest, PageCyclingWrapsBothWaysOverPagesWithAFile) {
  ASSERT_TRUE(EnsurePageTable());
  const std::string a = AddPage("甲", 0);
  AppendPage("无文件", "");
  const std::string b = AddPage("乙", 1);
  Start();
  FakePageHost *page = Show();
  FrameTrace().clear();
  // The fake host keeps the path set here: each step starts from it.
  page->path = b;
  Menus()->ToolButton23Click(false);  // forwards from the last: the first
  page->path = a;
  Menus()->ToolButton23Click(true);   // backwards from the first: the last
  Menus()->ToolButton23Click(false);  // forwards from the first: the next with a file
  page->path = "";
  Menus()->ToolButton23Click(true);   // backwards from a page without a file: the last
  EXPECT_EQ(Switches(), (std::vector<std::string>{a + " 0", b + " 0", b + " 0", b + " 0"}));
}

TEST_F(PageCommandsTest, YesToTheSaveQuestionWithAnEmptyViewKeepsThePage) {
  ASSERT_TRUE(EnsurePageTable());
  const std::string a = AddPage("甲", 0);
  Start();
  FakePageHost *page = Show();
  page->path = "";
  page->Add(VIEW_REPORT);
  page->Add(0);  // an empty pane
  FrameTrace().clear();
  driver.AnswerNextMessageBox(IDYES);
  Menus()->OpenPage(1);
  EXPECT_EQ(Boxes("是否保存当前页面？  "), 1u);
  EXPECT_EQ(Boxes("请先指定空白窗口的内容。  "), 1u);
  EXPECT_TRUE(Switches().empty());
  // No: the page is left without saving.
  driver.AnswerNextMessageBox(IDNO);
  Menus()->OpenPage(1);
  ASSERT_EQ(Switches().size(), 1u);
  EXPECT_EQ(Switches()[0], a + " 0");
  for (const std::string &t : FrameTrace()) EXPECT_EQ(t.rfind("page.SavePage", 0), std::string::npos) << t;
}

TEST_F(PageCommandsTest, SavingTheDefaultPageAsksForAName) {
  Start();
  FakePageHost *page = Show();
  page->Add(VIEW_REPORT);
  page->path = "Default";
  FrameTrace().clear();
  ASSERT_TRUE(driver.ChooseMenu(frame, frame->MainMenu1->FindPath("页面/保存页面(&S)")->Command()));
  page->path = "..\\Cfg\\default.NPG";
  Menus()->N12Click(nullptr);
  page->path = "C:\\pages\\mine.npg";
  Menus()->N12Click(nullptr);
  EXPECT_EQ(FrameTrace(), (std::vector<std::string>{"page.SavePage 1", "page.SavePage 1", "page.SavePage 0"}));
}

// "页面管理(&M)": a page chosen in the list shows its name in the edit; once it is deleted
// the edit no longer names it (nor any page: no page is chosen then).
TEST_F(PageCommandsTest, ThePageManagerForgetsTheNameOfADeletedPage) {
  ASSERT_TRUE(EnsurePageTable());
  const std::string early = AddPage("早盘", 0);
  AddPage("夜盘", 1);
  Start();
  FakePageHost *page = Show();
  page->Add(VIEW_REPORT);
  page->path = "Default";
  std::string chosen, afterDelete, drawnAfterDelete;
  int countAfter = -1;
  driver.AnswerNextModal([&] {
    auto *manager = dynamic_cast<TPageMngr *>(driver.ActiveForm());
    ASSERT_NE(manager, nullptr);
    const RECT item = manager->ListBox1->ItemRect(0);
    driver.Click(manager->ListBox1, POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2});
    chosen = manager->Edit1->Text();
    driver.AnswerNextMessageBox(IDYES);
    driver.Click(manager->Button1);  // 删除
    driver.Pump();
    afterDelete = manager->Edit1->Text();
    for (const auto &t : driver.DrawnTexts(manager->Edit1)) drawnAfterDelete += t.text;
    countAfter = manager->ListBox1->Items()->Count();
    driver.SavePng(manager, std::string(NORVON_STANDIN_FOLDER) + "/../tests/page_manager_after_delete.png");
    driver.Click(manager->Button2);  // 关闭
  });
  ASSERT_TRUE(driver.ChooseMenu(frame, frame->MainMenu1->FindPath("页面/页面管理(&M)")->Command()));
  EXPECT_EQ(chosen, "早盘");
  EXPECT_EQ(Boxes("确定删除页面 早盘 吗？  "), 1u);
  EXPECT_FALSE(std::ifstream(platform::ResolvePath(early.c_str())).good());
  EXPECT_EQ(countAfter, 1);
  EXPECT_EQ(afterDelete, "");
  EXPECT_EQ(drawnAfterDelete.find("早盘"), std::string::npos) << drawnAfterDelete;
  EXPECT_EQ(Captions(PageList()), (std::vector<std::string>{"默认页面(&D)", "-", "夜盘"}));
}

}  // namespace
