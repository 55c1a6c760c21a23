// The news view on a page: headlines from the news index with day separators and read
// marks, opening a headline (marked at once, its text from the info folder or "无此项资料"),
// the completing line, the search history, the headline posted by the ticker (1025), and
// two news views keeping their own type and branch across refreshes and a rebuilt table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BoardTestSupport.h"
#include "datacore/ReplyFiles.h"
#include "datacore/TNewsIndex.h"
#include "datacore/TTradeTime.h"
#include "datacore/TUtilData.h"
#include "frame/FrameMessages.h"
#include "platform/Files.h"
#include "platform/Profile.h"
#include "quoteviews/NewsTypes.h"
#include "quoteviews/TMsgForm.h"
#include "quoteviews/TSelNewsTypes.h"

namespace {

// hhmm and mmdd into a news index time field (year 24).
DWORD NewsTime(int month, int day, int hour, int minute) {
  return static_cast<DWORD>(hour * 100 + minute) << 20 | static_cast<DWORD>(240000 + month * 100 + day);
}

NEWSITEM Item(DWORD id, int kind, DWORD time, const char *title, bool read = false) {
  NEWSITEM n{};
  n.kindRead = static_cast<DWORD>(kind) << 1 | (read ? 1u : 0u);
  n.time = time;
  n.id = id;
  std::snprintf(n.title, sizeof n.title, "%s", title);
  return n;
}

class NewsViewTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    RegisterNewsView();
    // Headline times unshifted (the shift of market 0 is looked at on its own).
    TTradeTime::Clear();
    NewsIndex.count = 0;
    NewsIndex.listRequested = 0;
    NewsIndex.Reserve(100);
    Set("Filter", "3,0,0,0");
    Set("ID1", "期货要闻");
    Set("ID2", "交易所");
    Set("ID1_BRANCH1", "铜铝,铜,铝");
    Set("ID1_BRANCH2", "农产品,大豆,玉米");
    LoadNewsTypes();
  }
  void TearDown() override {
    NewsIndex.count = 0;
    NewsIndex.listRequested = 0;
    NewsIndex.dirty = 0;
    BoardTest::TearDown();
  }
  static void Set(const char *key, const char *value) {
    ASSERT_TRUE(WritePrivateProfileString(kNewsTypeSection, key, value, kNewsTypeFile));
  }
  static void Add(const NEWSITEM &item) { ASSERT_TRUE(NewsIndex.Add(item, false)); }
  // Three days of headlines of types 1 and 2, oldest first.
  static void AddThreeDays() {
    Add(Item(101, 1, NewsTime(5, 5, 9, 30), "铜价走高"));
    Add(Item(102, 2, NewsTime(5, 5, 14, 5), "交易所通知"));
    Add(Item(103, 1, NewsTime(5, 6, 10, 0), "大豆到港", true));
    Add(Item(104, 1, NewsTime(5, 7, 8, 15), "玉米拍卖"));
    Add(Item(105, 1, NewsTime(5, 7, 11, 45), "铝锭库存"));
  }

  TMsgForm *OpenNews() {
    OpenPage(1);
    VIEW_ATTR_12 attr;
    DefaultViewAttr(VIEW_NEWS, &attr);
    page_->ReplaceView(Child(0)->node, attr, false);
    driver_.Pump();
    return News(0);
  }
  TMsgForm *News(int i) { return dynamic_cast<TMsgForm *>(Child(i)); }
  static std::vector<std::string> Lines(TMsgForm *v) {
    std::vector<std::string> out;
    for (int i = 0; i < v->NewsList->Items()->Count(); ++i) out.push_back(v->NewsList->Items()->Strings(i));
    return out;
  }
  void Open(TMsgForm *v, int line) {
    v->NewsList->SetItemIndex(line);
    WORD key = VK_RETURN;
    v->NewsListKeyDown(v->NewsList, key, 0);
    driver_.Pump();
  }
  static std::string TextFile(DWORD id) {
    char path[300];
    NewsIndex.TextPath(id, path, sizeof path);
    return path;
  }
  static void WriteText(DWORD id, const std::string &text) {
    const std::string path = TextFile(id);
    CreateFolderOf(path.c_str());
    HANDLE f = CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(f);
  }
};

TEST_F(NewsViewTest, HeadlinesNewestFirstWithSeparatorsBetweenDaysAndReadMarks) {
  platform::RecordDrawnTexts(true);
  AddThreeDays();
  TMsgForm *v = OpenNews();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->Kind(), VIEW_NEWS);
  EXPECT_EQ(v->SearchPageTab->Titles()->Count(), 3);
  EXPECT_EQ(v->SearchPageTab->Titles()->Strings(0), "所有类型");
  EXPECT_EQ(v->BranchPageTab->Titles()->Count(), 1);
  const std::vector<std::string> expected = {
      "   5/07 11:45 铝锭库存",
      "   5/07  8:15 玉米拍卖",
      "               --- 5/6 ---",
      "★ 5/06 10:00 大豆到港",
      "               --- 5/5 ---",
      "   5/05 14:05 交易所通知",
      "   5/05  9:30 铜价走高",
      "◇ 查看更多新闻...",
  };
  EXPECT_EQ(Lines(v), expected);
  EXPECT_EQ(v->lines[2].number, kNewsLineSeparator);
  EXPECT_EQ(v->lines[7].number, kNewsLineMore);
  EXPECT_EQ(v->lines[0].number, 105);
  v->Repaint();
  driver_.Pump();
  EXPECT_TRUE(driver_.FindText(v->NewsList, "★ 5/06 10:00 大豆到港").has_value());
  driver_.Pump();
  SavePng(v, "news_view_list.png");

  // Type 1 with its branch "铜铝": only titles holding 铜 or 铝, no separator before the first.
  v->SearchPageTab->SetActiveTabItem(1);
  v->SearchPageTabChange(v->SearchPageTab, 1);
  EXPECT_EQ(v->BranchPageTab->Titles()->Count(), 3);
  EXPECT_EQ(v->BranchPageTab->Titles()->Strings(1), " 铜铝 ");
  v->BranchPageTab->SetActiveTabItem(1);
  v->BranchPageTabTitleChange(v->BranchPageTab, 1);
  EXPECT_EQ(Lines(v), (std::vector<std::string>{"   5/07 11:45 铝锭库存", "               --- 5/5 ---",
                                                "   5/05  9:30 铜价走高", "◇ 查看更多新闻..."}));
  driver_.Pump();
  SavePng(v, "news_view_branch.png");

  // While the index is completing: the completing line alone, and opening it does nothing.
  // With the installation's trading hours, times move by market 0's shift (-3 hours).
  ASSERT_EQ(TTradeTime::Load(), 1);
  v->RefreshNewsList();
  EXPECT_EQ(Lines(v)[0], "   5/07  8:45 铝锭库存");
  EXPECT_EQ(Lines(v)[2], "   5/05  6:30 铜价走高");

  NewsIndex.listRequested = 1;
  v->RefreshNewsList();
  EXPECT_EQ(Lines(v), (std::vector<std::string>{"◇ 正在补全新闻，请稍候..."}));
  Open(v, 0);
  EXPECT_TRUE(v->NewsList->Visible());
}

// The headline clicked shows inverted in the list's own colours.
TEST_F(NewsViewTest, TheSelectedHeadlineIsDrawnInTheListsColours) {
  platform::RecordDrawnTexts(true);
  AddThreeDays();
  TMsgForm *v = OpenNews();
  ASSERT_NE(v, nullptr);
  ExpectListSelectionInTheViewsColours(v->NewsList, 1, 0);
  SavePng(v, "news_view_selected_line.png");
}

TEST_F(NewsViewTest, OpeningMarksAtOnceShowsTheTextOrNoSuchItemAndGoesBack) {
  AddThreeDays();
  WriteText(104, "玉米拍卖成交率九成。\r\n详见 http://example.com/corn\r\n");
  TMsgForm *v = OpenNews();
  ASSERT_NE(v, nullptr);
  Open(v, 1);
  EXPECT_EQ(v->NewsList->Items()->Strings(1), "★ 5/07  8:15 玉米拍卖");
  EXPECT_TRUE(v->RichEdit1->Visible());
  EXPECT_FALSE(v->NewsList->Visible());
  EXPECT_EQ(v->RichEdit1->Lines()->Strings(0), "玉米拍卖成交率九成。");
  ASSERT_NE(v->ShownNewsFile(), nullptr);
  EXPECT_STREQ(v->ShownNewsFile(), "00000104.txt");
  NEWSITEM read{};
  ASSERT_TRUE(NewsIndex.GetById(104, &read));
  EXPECT_TRUE(read.IsRead());
  driver_.Pump();
  SavePng(v, "news_view_text.png");

  // Esc in the text: back to the list; the mark stays after a refresh.
  WORD key = VK_ESCAPE;
  v->RichEdit1KeyDown(v->RichEdit1, key, 0);
  EXPECT_TRUE(v->NewsList->Visible());
  EXPECT_EQ(v->ShownNewsFile(), nullptr);
  v->RefreshNewsList();
  EXPECT_EQ(v->NewsList->Items()->Strings(1), "★ 5/07  8:15 玉米拍卖");
  EXPECT_EQ(v->NewsList->ItemIndex(), 1);

  // A second left press within 300 ms goes back, one later does not.
  Open(v, 0);
  ASSERT_TRUE(v->RichEdit1->Visible());
  TMsgForm::lastTextPress = 0;
  v->RichEdit1MouseDown(v->RichEdit1, mbLeft, 0, 5, 5);
  driver_.Advance(400);
  v->RichEdit1MouseDown(v->RichEdit1, mbLeft, 0, 5, 5);
  EXPECT_TRUE(v->RichEdit1->Visible());
  driver_.Advance(250);
  v->RichEdit1MouseDown(v->RichEdit1, mbLeft, 0, 5, 5);
  EXPECT_TRUE(v->NewsList->Visible());

  // A headline the index does not hold (the ticker added it): "无此项资料".
  v->AddHeadline("   5/07 12:00 快讯", 999);
  Open(v, 0);
  EXPECT_TRUE(v->RichEdit1->Visible());
  EXPECT_EQ(v->RichEdit1->Text(), "无此项资料");

  // The frame's page tick pages an open text down; the size step stops at its ends.
  for (int i = 0; i < 12; ++i) v->Notify(15, STKPTR(), 1, 0);
  EXPECT_EQ(v->fontStep, 10);
  for (int i = 0; i < 12; ++i) v->Notify(15, STKPTR(), static_cast<DWORD>(-1), 0);
  EXPECT_EQ(v->fontStep, 0);
}

TEST_F(NewsViewTest, SearchKeepsAFiveEntryHistoryAndFiltersTitles) {
  AddThreeDays();
  TMsgForm *v = OpenNews();
  ASSERT_NE(v, nullptr);
  auto search = [&](const char *text) {
    v->ComboBox1->SetText(text);
    driver_.Click(v->XPButton1);
    driver_.Pump();
  };
  search("铜");
  EXPECT_EQ(Lines(v), (std::vector<std::string>{"   5/05  9:30 铜价走高"}));
  search("铜");
  EXPECT_EQ(v->ComboBox1->Items()->Count(), 1);
  for (const char *t : {"a", "b", "c", "d"}) search(t);
  EXPECT_EQ(v->searchHistory[0], "d");
  EXPECT_EQ(v->searchHistory[4], "铜");
  search("b");
  EXPECT_EQ(v->searchHistory[0], "b");
  EXPECT_EQ(v->searchHistory[1], "d");
  EXPECT_EQ(v->searchHistory[4], "铜");
  search("e");
  EXPECT_EQ(v->searchHistory[0], "e");
  EXPECT_EQ(v->searchHistory[4], "a");  // "铜" dropped
  char saved[64];
  ReadUserString("MRU", "NewsSearch1", "", saved, sizeof saved);
  EXPECT_STREQ(saved, "e");
  ReadUserString("MRU", "NewsSearch5", "", saved, sizeof saved);
  EXPECT_STREQ(saved, "a");
  EXPECT_FALSE(frame_->modalOpen);

  // A new view reads the history back.
  ClosePage();
  v = OpenNews();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->ComboBox1->Items()->Count(), 5);
  EXPECT_EQ(v->ComboBox1->Items()->Strings(0), "e");
}

// The search box as the trader uses it: a click into it keeps the frame's hot keys away
// while the text is typed, Enter searches and gives the keys back; Enter on a found line
// opens it, Esc in the text goes back to the list.
TEST_F(NewsViewTest, TypingInTheSearchBoxKeepsTheHotKeysAwayAndEnterSearches) {
  AddThreeDays();
  WriteText(104, "玉米拍卖成交率九成。\r\n");
  TMsgForm *v = OpenNews();
  ASSERT_NE(v, nullptr);
  driver_.Click(v->ComboBox1);
  driver_.Pump();
  EXPECT_TRUE(frame_->modalOpen);
  driver_.TypeText("玉米");
  EXPECT_TRUE(frame_->modalOpen);
  driver_.PressKey(VK_RETURN);
  driver_.Pump();
  EXPECT_FALSE(frame_->modalOpen);
  EXPECT_EQ(Lines(v), (std::vector<std::string>{"   5/07  8:15 玉米拍卖"}));
  EXPECT_EQ(v->searchHistory[0], "玉米");
  EXPECT_EQ(driver_.FocusedControl(), v->NewsList);

  driver_.Click(v->NewsList, POINT{20, v->NewsList->ItemRect(0).top + 2});
  driver_.PressKey(VK_RETURN);
  driver_.Pump();
  ASSERT_TRUE(v->RichEdit1->Visible());
  EXPECT_EQ(v->RichEdit1->Lines()->Strings(0), "玉米拍卖成交率九成。");
  driver_.PressKey(VK_ESCAPE);
  driver_.Pump();
  EXPECT_TRUE(v->NewsList->Visible());
  EXPECT_FALSE(v->RichEdit1->Visible());
}

TEST_F(NewsViewTest, TickerHeadlineOfAnOlderDaySelectsItsOwnLine) {
  AddThreeDays();
  WriteText(102, "交易所通知正文");
  TMsgForm *v = OpenNews();
  ASSERT_NE(v, nullptr);
  SendMessage(v->Handle(), WM_NEWS_SHOWITEM, 2, 102);
  driver_.Pump();
  EXPECT_EQ(v->currentType, 2);
  EXPECT_EQ(v->SearchPageTab->ActiveTab(), 2);
  EXPECT_TRUE(v->RichEdit1->Visible());
  EXPECT_STREQ(v->ShownNewsFile(), "00000102.txt");
  EXPECT_EQ(v->RichEdit1->Text(), "交易所通知正文");
  v->BackToList();
  // All types: the line behind two separators.
  SendMessage(v->Handle(), WM_NEWS_SHOWITEM, 0, 101);
  driver_.Pump();
  EXPECT_EQ(v->NewsList->ItemIndex(), 6);
  EXPECT_EQ(v->lines[6].number, 101);
  EXPECT_STREQ(v->ShownNewsFile(), "00000101.txt");
}

// A "www." link in a news text, clicked: the browser gets it as an http address.
TEST_F(NewsViewTest, AWwwLinkClickedInANewsTextOpensAsHttp) {
  AddThreeDays();
  WriteText(105, "详见 www.example.com/al 网页\r\n");
  TMsgForm *v = OpenNews();
  ASSERT_NE(v, nullptr);
  Open(v, 0);
  ASSERT_TRUE(v->RichEdit1->Visible());
  const auto links = LinksOpenedBy([&] { ClickCharacter(v->RichEdit1, 5); });
  EXPECT_EQ(links, std::vector<std::string>{"http://www.example.com/al"});
}

// The frame's refresh for arrived headlines leaves the view where it was: another view of
// the page keeps the keys and stays active, an article being read stays open, the modal
// flag is untouched; the list behind the article has the new headline and its selection.
TEST_F(NewsViewTest, RefreshLeavesTheKeysTheActiveViewAndTheArticleAlone) {
  AddThreeDays();
  WriteText(105, "铝锭库存正文\r\n");
  TMsgForm *v = OpenNews();
  ASSERT_NE(v, nullptr);
  Post(WM_PAGE_SPLITV, v);
  ASSERT_EQ(page_->views.GetSize(), 2);
  VIEW_ATTR_12 attr;
  DefaultViewAttr(VIEW_REPORT, &attr);
  page_->ReplaceView(Child(1)->node, attr, false);
  driver_.Pump();
  v = News(0);
  ASSERT_NE(v, nullptr);
  v->NewsList->SetItemIndex(2);
  Open(v, 0);
  ASSERT_TRUE(v->RichEdit1->Visible());
  TMultiViewChild *board = Child(1);
  ASSERT_EQ(board->Kind(), VIEW_REPORT);
  board->MakeActive();
  board->SetFocus();
  driver_.Pump();
  const HWND keys = GetFocus();
  ASSERT_TRUE(keys == board->Handle() || IsChild(board->Handle(), keys));
  frame_->SetModalDialogOpen(false);

  Add(Item(106, 1, NewsTime(5, 7, 15, 0), "大豆压榨"));
  v->RefreshNewsList();
  driver_.Pump();
  EXPECT_EQ(GetFocus(), keys);
  EXPECT_EQ(page_->activeView, board);
  EXPECT_TRUE(v->RichEdit1->Visible());
  EXPECT_STREQ(v->ShownNewsFile(), "00000105.txt");
  EXPECT_FALSE(frame_->ModalDialogOpen());
  EXPECT_EQ(Lines(v)[0], "   5/07 15:00 大豆压榨");
  EXPECT_EQ(v->NewsList->ItemIndex(), 0);
  // Back in the list, the keys go there as before.
  v->BackToList();
  EXPECT_TRUE(v->NewsList->Visible());
}

TEST_F(NewsViewTest, TwoViewsKeepTheirTypeAndBranchAcrossRefreshAndARebuiltTable) {
  AddThreeDays();
  TMsgForm *a = OpenNews();
  ASSERT_NE(a, nullptr);
  Post(WM_PAGE_SPLITH, a);
  ASSERT_EQ(page_->views.GetSize(), 2);
  VIEW_ATTR_12 attr;
  DefaultViewAttr(VIEW_NEWS, &attr);
  page_->ReplaceView(Child(1)->node, attr, false);
  driver_.Pump();
  a = News(0);
  TMsgForm *b = News(1);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  a->SearchPageTabChange(a->SearchPageTab, 1);
  a->BranchPageTabTitleChange(a->BranchPageTab, 2);  // 农产品
  b->SearchPageTabChange(b->SearchPageTab, 2);
  Add(Item(106, 1, NewsTime(5, 7, 15, 0), "大豆压榨"));
  a->RefreshNewsList();
  b->RefreshNewsList();
  EXPECT_EQ(Lines(a)[0], "   5/07 15:00 大豆压榨");
  EXPECT_EQ(Lines(a).size(), 5u);  // 大豆压榨, 玉米拍卖, separator, 大豆到港, more
  EXPECT_EQ(Lines(b), (std::vector<std::string>{"   5/05 14:05 交易所通知", "◇ 查看更多新闻..."}));

  // The branch table is rebuilt with other keywords: the view looks its branch up again.
  Set("ID1_BRANCH2", "农产品,压榨");
  LoadNewsTypes();
  a->RefreshNewsList();
  EXPECT_EQ(Lines(a), (std::vector<std::string>{"   5/07 15:00 大豆压榨", "◇ 查看更多新闻..."}));
  // Type 1 leaves the filter: no branch record, so every headline of the type.
  Set("Filter", "2,0,0,0");
  LoadNewsTypes();
  a->RefreshNewsList();
  EXPECT_EQ(a->currentType, 1);
  EXPECT_EQ(Lines(a).size(), 8u);
  EXPECT_EQ(b->currentType, 2);
  EXPECT_EQ(Lines(b).size(), 2u);
}

}  // namespace

namespace {

TEST_F(NewsViewTest, TheNewsTypeCommandSavesTheFilterAndRebuildsTheTypeTabs) {
  AddThreeDays();
  TMsgForm *v = OpenNews();
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->SearchPageTab->Titles()->Count(), 3);
  // "新闻类型(&T)": type 1 moved out of the filter, OK.
  driver_.AnswerNextModal([&] {
    EXPECT_TRUE(frame_->modalOpen);
    auto *dialog = dynamic_cast<TSelNewsTypes *>(driver_.Find("SelNewsTypes"));
    ASSERT_NE(dialog, nullptr);
    dialog->ListBox1->SetItemIndex(0);
    driver_.Click(dialog->RemoveButton);
    driver_.Click(dialog->OkButton);
  });
  v->NSelTypesClick(nullptr);
  EXPECT_FALSE(frame_->modalOpen);
  char value[64];
  GetPrivateProfileString(kNewsTypeSection, "Filter", "", value, sizeof value, kNewsTypeFile);
  EXPECT_STREQ(value, "2,0,0,0");
  ASSERT_EQ(v->SearchPageTab->Titles()->Count(), 2);
  EXPECT_EQ(v->SearchPageTab->Titles()->Strings(1), "交易所");
  EXPECT_EQ(v->tabTypes, (std::vector<int>{0, 2}));
  // Cancel changes nothing.
  driver_.AnswerNextModal([&] {
    auto *dialog = dynamic_cast<TSelNewsTypes *>(driver_.Find("SelNewsTypes"));
    ASSERT_NE(dialog, nullptr);
    driver_.Click(dialog->RemoveButton);
    driver_.Click(dialog->CancelButton);
  });
  v->NSelTypesClick(nullptr);
  GetPrivateProfileString(kNewsTypeSection, "Filter", "", value, sizeof value, kNewsTypeFile);
  EXPECT_STREQ(value, "2,0,0,0");
}

// The hidden "联动(&S)" of the list's and of the text's context menus shows and inverts the
// linked flag.
TEST_F(NewsViewTest, TheHiddenLinkedItemsShowAndInvertTheLinkedFlag) {
  TMsgForm *view = OpenNews();
  ASSERT_NE(view, nullptr);
  CheckHiddenLinkedItem(view, view->NMSGS1, [&] { driver_.RightClick(view->NewsList); });
  CheckHiddenLinkedItem(view, view->NMSGS2, [&] { view->PopupMenu2->Popup(100, 100); });
}

}  // namespace

namespace {

// "新闻类型(&T)" from the type strip's own menu: OK without a move writes nothing (a type
// in the filter without a name stays in it); a line double-clicked into the chosen list and
// OK write exactly the chosen types and rebuild the type tabs.
TEST_F(NewsViewTest, TheTypeStripMenuOpensTheChooserAndOnlyAMoveRewritesTheFilter) {
  Set("Filter", "7,0,0,0");  // types 1, 2 and 3; type 3 has no name
  Set("ID4", "持仓报告");
  AddThreeDays();
  TMsgForm *v = OpenNews();
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->SearchPageTab->Titles()->Count(), 3);
  char value[64];

  driver_.AnswerNextModal([&] {
    auto *dialog = dynamic_cast<TSelNewsTypes *>(driver_.Find("SelNewsTypes"));
    ASSERT_NE(dialog, nullptr);
    driver_.Click(dialog->OkButton);
  });
  driver_.AnswerPopupMenu("新闻类型(&T)");
  driver_.RightClick(v->SearchPageTab);
  driver_.Pump();
  GetPrivateProfileString(kNewsTypeSection, "Filter", "", value, sizeof value, kNewsTypeFile);
  EXPECT_STREQ(value, "7,0,0,0");
  EXPECT_EQ(v->SearchPageTab->Titles()->Count(), 3);

  driver_.AnswerNextModal([&] {
    auto *dialog = dynamic_cast<TSelNewsTypes *>(driver_.Find("SelNewsTypes"));
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->types2, (std::vector<int>{4}));
    const RECT line = dialog->ListBox2->ItemRect(0);
    driver_.DoubleClick(dialog->ListBox2, POINT{(line.left + line.right) / 2, (line.top + line.bottom) / 2});
    EXPECT_EQ(dialog->types1, (std::vector<int>{1, 2, 4}));
    EXPECT_TRUE(dialog->types2.empty());
    driver_.Click(dialog->OkButton);
  });
  driver_.AnswerPopupMenu("新闻类型(&T)");
  driver_.RightClick(v->SearchPageTab);
  driver_.Pump();
  GetPrivateProfileString(kNewsTypeSection, "Filter", "", value, sizeof value, kNewsTypeFile);
  EXPECT_STREQ(value, "11,0,0,0");
  ASSERT_EQ(v->SearchPageTab->Titles()->Count(), 4);
  EXPECT_EQ(v->SearchPageTab->Titles()->Strings(3), "持仓报告");
  EXPECT_EQ(v->tabTypes, (std::vector<int>{0, 1, 2, 4}));
}

}  // namespace

