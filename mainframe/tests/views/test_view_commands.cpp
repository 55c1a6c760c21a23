// The frame's commands on the real views, as the user gives them: 新闻 (F9) back to the
// headline list and onto a news view elsewhere on the page; 背景资料 (F10) on the ranking
// board's selected row; F5, 走势图, K线图 and a period key from an F10 text view paging on
// through its list; 系统 → 打印 on each kind; 工具 → 报价栏目 on the board; the tools of
// the frame that follow the active view; and the views the commands find made active.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "datacore/TBlockGroup.h"
#include "datacore/ReplyFiles.h"
#include "datacore/TDataIO.h"
#include "datacore/TNewsIndex.h"
#include "datacore/TUtilData.h"
#include "datacore/TempFolder.h"
#include "frame/FrameMessages.h"
#include "mainframe/tests/views/ViewsFrameSupport.h"
#include "pages/StkList.h"
#include "platform/Files.h"
#include "platform/Printer.h"
#include "quoteviews/TAdjTitle.h"
#include "quoteviews/TInteSort.h"
#include "quoteviews/TMsgForm.h"
#include "quoteviews/TReport.h"
#include "quoteviews/TTextForm.h"
#include "quoteviews/TZQNote.h"
#include "trendchart/TRendForm.h"
#include "sim/DataFixtures.h"

namespace {

class ViewCommandsTest : public FrameViewsTest {
 protected:
  void TearDown() override {
    NewsIndex.count = 0;
    NewsIndex.listRequested = 0;
    FrameViewsTest::TearDown();
  }
  // A headline of the news index with its text in the info folder.
  static void AddNews(DWORD id, const char *title, const std::string &text) {
    NEWSITEM n{};
    n.kindRead = 1u << 1;
    n.time = static_cast<DWORD>(930) << 20 | 240507u;
    n.id = id;
    std::snprintf(n.title, sizeof n.title, "%s", title);
    ASSERT_TRUE(NewsIndex.Add(n, false));
    char path[300];
    NewsIndex.TextPath(id, path, sizeof path);
    CreateFolderOf(path);
    ASSERT_TRUE(sim::WriteBytes(platform::ResolvePath(path), text.data(), text.size()));
  }
  // The page's first view made a board of a block of market 0 whose rows it shows, the
  // row `row` (1 the first) clicked.
  TReport *BoardWithRowClicked(int row) {
    IView *view = Replace(Active(), VIEW_REPORT);
    auto *board = As<TReport>(view);
    if (!board || board->rowCount < row + 2) {
      ADD_FAILURE() << "no board with rows";
      return nullptr;
    }
    const RECT r = board->DrawGrid1->CellRect(1, board->DrawGrid1->TopRow() + row - 1);
    driver.Click(board->DrawGrid1, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    driver.Pump();
    EXPECT_EQ(board->DrawGrid1->Row(), board->DrawGrid1->TopRow() + row - 1);
    EXPECT_EQ(Active(), view);
    return board;
  }
  void PressKey(const char *key) {
    driver.PressKey(key);
    driver.Pump();
  }
  // "页面" / "联动(&S)": every view of the page linked.
  void LinkPage() {
    ASSERT_FALSE(Menus()->linkItem->Checked);
    OpenBarMenu(driver, frame, "页面", "联动(&S)");
    driver.Pump();
    ASSERT_TRUE(Menus()->linkItem->Checked);
  }
};

// ---- 新闻 ----

TEST_F(ViewCommandsTest, F9OnANewsViewShowingAnArticleGoesBackToItsHeadlines) {
  AddNews(701, "铜价走高", "沪铜主力合约今日走高。\r\n");
  // F9 on the board: the news view in its place, the headline listed.
  PressKey("F9");
  auto *news = As<TMsgForm>(Active());
  ASSERT_NE(news, nullptr);
  ASSERT_GE(news->NewsList->Items()->Count(), 1);
  // A double click on the headline shows the article.
  const RECT line = news->NewsList->ItemRect(0);
  driver.DoubleClick(news->NewsList, POINT{line.left + 40, (line.top + line.bottom) / 2});
  driver.Pump();
  ASSERT_NE(news->ShownNewsFile(), nullptr) << "no article shown";
  EXPECT_TRUE(news->RichEdit1->Visible());
  Shot(news, "news_article");

  // F9 again: back to the headline list.
  PressKey("F9");
  EXPECT_EQ(Active(), static_cast<IView *>(news));
  EXPECT_EQ(news->ShownNewsFile(), nullptr) << "the article is still shown";
  EXPECT_TRUE(news->NewsList->Visible());
  EXPECT_FALSE(news->RichEdit1->Visible());
  Shot(news, "news_back_to_list");

  // The article again, then 新闻 / 即时新闻 from a view below: the news view becomes the
  // active view and shows its list.
  driver.DoubleClick(news->NewsList, POINT{line.left + 40, (line.top + line.bottom) / 2});
  driver.Pump();
  ASSERT_NE(news->ShownNewsFile(), nullptr);
  SplitActive();
  IView *below = nullptr;
  for (int i = 0; i < Page()->ViewCount(); ++i)
    if (Page()->ViewAt(i)->Kind() == VIEW_EMPTY) below = Page()->ViewAt(i);
  ASSERT_NE(below, nullptr);
  ClickInto(below);
  ASSERT_EQ(Active(), below);
  OpenBarMenu(driver, frame, "新闻", "即时新闻");
  driver.Pump();
  EXPECT_EQ(Active(), static_cast<IView *>(news)) << "the news view elsewhere is not made active";
  EXPECT_EQ(below->Kind(), VIEW_EMPTY) << "the view below was replaced";
  EXPECT_EQ(news->ShownNewsFile(), nullptr);
}

// ---- 背景资料 on the ranking board ----

TEST_F(ViewCommandsTest, F10OnTheRankingBoardOpensTheTextOfTheSelectedRowAndNothingWithoutOne) {
  // The ranking board of market 0's block, one reply of the amount stage handed over as the
  // reply dispatch hands it: the amount list (panel 8) holds the first members.
  const BLOCKINFO *block = TBlockGroup::GetBlock(0);
  ASSERT_NE(block, nullptr);
  ASSERT_GE(block->count, 3);
  IView *view = Replace(Active(), VIEW_RANKING, [](VIEW_ATTR_12 &a) {
    a.itemCount = 1;
    a.items[0] = 0;
  });
  auto *ranking = As<TInteSort>(view);
  ASSERT_NE(ranking, nullptr);
  const std::string replies = tree.root + "/replies";
  ASSERT_EQ(mkdir(replies.c_str(), 0755), 0);
  SetTempFolder(sim::WinPath(replies, true).c_str());
  std::string bytes;
  for (int i = 0; i < 3; ++i) {
    std::string r(8, '\0');
    const STKPTR s = block->members[i].stk;
    r[0] = static_cast<char>(s.market);
    std::memcpy(&r[1], &s.index, 2);
    const float amount = 1000.0f * static_cast<float>(i + 1);
    std::memcpy(&r[3], &amount, 4);
    bytes += r;
  }
  ASSERT_TRUE(sim::WriteBytes(replies + "/77.tmp", bytes.data(), bytes.size()));
  SendMessage(ranking->Handle(), WM_REPORT_DATAFILE, 77, 5);
  driver.Pump();
  SetTempFolder("");
  ASSERT_GE(ranking->panels[8]->list.GetSize(), 3);

  // A press on the first list (still empty): no row there, F10 does nothing.
  const int r = ranking->drawing.rowHeight;
  auto press = [&](InteSortChild *panel, int y) {
    POINT p{20, y};
    ClientToScreen(panel->m_hWnd, &p);
    platform::ForgetLastClick();
    driver.MouseAt(WM_MOUSEMOVE, p);
    driver.MouseAt(WM_LBUTTONDOWN, p);
    driver.MouseAt(WM_LBUTTONUP, p);
    driver.Pump();
  };
  press(ranking->panels[0], r * 2 + 1);
  ASSERT_EQ(Active(), view);
  ASSERT_EQ(ranking->activePanel, 0);
  PressKey("F10");
  EXPECT_EQ(Active(), view) << "F10 without a row left the board";
  EXPECT_EQ(ViewOfKind(VIEW_F10), nullptr);

  // A press on the second row of the amount list, then F10: the F10 text of that row's
  // instrument in the board's place.
  press(ranking->panels[8], r * 2 + 1);
  ASSERT_EQ(ranking->activePanel, 8);
  ASSERT_EQ(ranking->panels[8]->selected, 1);
  const STKPTR chosen = ranking->panels[8]->list.GetItems()[1].stk;
  PressKey("F10");
  IView *f10 = Active();
  ASSERT_NE(f10, nullptr);
  EXPECT_EQ(f10->Kind(), VIEW_F10);
  EXPECT_TRUE(f10->Instrument().SameAs(chosen));
  Shot(Control(f10), "f10_of_ranking_row");
}

// ---- From an F10 text view: its list goes on to the chart ----

TEST_F(ViewCommandsTest, ChartsOpenedFromAnF10TextTakeItsListItsPlaceAndItsHistoryEntry) {
  // 日线 bound to F11, as the hot-key editor binds it: a key that reaches the frame from the
  // F10 text (typed sequences stay in its text).
  HOTKEYITEM saved[kHotKeyCount];
  std::memcpy(saved, HotKeyTable, sizeof saved);
  for (HOTKEYITEM &k : HotKeyTable) {
    if (k.commandId == 10) {
      k.keys = HK_FKEY(11);
      break;
    }
  }
  const struct {
    const char *name;
    int16_t kind;
    int period;  // the technical chart's period after the command, -1 the default
  } ways[] = {{"F5", VIEW_TREND, -1}, {"走势图", VIEW_TREND, -1}, {"K线图", VIEW_TECH, -1}, {"日线 (F11)", VIEW_TECH, PERIOD_DAY}};
  for (const auto &way : ways) {
    SCOPED_TRACE(way.name);
    const bool f5 = std::string(way.name) == "F5";
    // The board with its fourth row clicked.
    TReport *board = BoardWithRowClicked(4);
    ASSERT_NE(board, nullptr);
    if (f5) {
      // F5 with "闪电图优先" unchecked: the minute trend pages through the board's rows; F1
      // shows its trade details.
      OpenBarMenu(driver, frame, "工具", "闪电图优先(&T)");
      ASSERT_FALSE(frame->Menus()->Checked(FrameMenuFlag::TickFirst));
      PressKey("F5");
      IView *trend = Active();
      ASSERT_EQ(trend->Kind(), VIEW_TREND);
      PressKey("F1");
      ASSERT_NE(trend->Commands()->Attributes().options & TREND_MODE_DETAILS, 0);
    }
    // F10: the F10 text takes the list and the place of the view it comes from; a click on
    // its next neighbour ("▼") moves on to the next instrument of the list.
    PressKey("F10");
    auto *f10 = As<TTextForm>(Active());
    ASSERT_NE(f10, nullptr);
    const DWORD list = f10->ListHandle();
    ASSERT_NE(list, 0u);
    const int32_t place = f10->ListPosition();
    EXPECT_EQ(place, 3);
    platform::ForgetLastClick();
    driver.Click(f10, POINT{105 + 75 * f10->ButtonsPerRow() + 20, 38});
    driver.Pump();
    ASSERT_EQ(f10->ListPosition(), place + 1);
    const STKPTR shown = f10->Instrument();
    STKLIST *l = StkListOf(list);
    ASSERT_NE(l, nullptr);
    ASSERT_TRUE(shown.SameAs(l->entries[(place + 1) % l->count]));

    if (f5) {
      PressKey("F5");
    } else if (std::string(way.name) == "走势图") {
      driver.Click(dynamic_cast<TControl *>(frame->FindComponent("ToolButton2")));
      driver.Pump();
    } else if (std::string(way.name) == "K线图") {
      driver.Click(dynamic_cast<TControl *>(frame->FindComponent("ToolButton3")));
      driver.Pump();
    } else {
      PressKey("F11");
    }
    IView *chart = ViewOfKind(way.kind);
    ASSERT_NE(chart, nullptr) << "no chart";
    EXPECT_EQ(ViewOfKind(VIEW_F10), nullptr);
    EXPECT_TRUE(chart->Instrument().SameAs(shown));
    IViewCommands *c = chart->Commands();
    EXPECT_EQ(c->ListHandle(), list) << "the chart does not page through the F10 text's list";
    EXPECT_EQ(c->ListPosition(), place + 1);
    // F5 takes the latest trend chart of the history: the trade details shown again.
    if (f5) EXPECT_NE(c->Attributes().options & TREND_MODE_DETAILS, 0) << "the history entry was not taken";
    if (way.period >= 0) EXPECT_EQ(c->Attributes().period, way.period);
    if (f5) {
      OpenBarMenu(driver, frame, "工具", "闪电图优先(&T)");
      continue;
    }
    // Page Down in the chart: the next instrument of the same list.
    ClickInto(chart);
    PressKey("PageDown");
    EXPECT_TRUE(chart->Instrument().SameAs(l->entries[(place + 2) % l->count])) << "not the list's next";
  }
  std::memcpy(HotKeyTable, saved, sizeof saved);
}

// The F10 text's neighbour box (▲ Page Up, ▼ Page Down) steps through the list it took from
// the board, wrapping at its ends; F5 then opens the chart of the instrument reached, at its
// place in the same list.
TEST_F(ViewCommandsTest, TheF10NeighbourBoxStepsThroughItsListAndF5TakesThePlaceReached) {
  ASSERT_NE(BoardWithRowClicked(1), nullptr);
  PressKey("F10");
  auto *f10 = As<TTextForm>(Active());
  ASSERT_NE(f10, nullptr);
  const DWORD list = f10->ListHandle();
  STKLIST *l = StkListOf(list);
  ASSERT_NE(l, nullptr);
  ASSERT_GE(l->count, 3u);
  ASSERT_EQ(f10->ListPosition(), 0);
  const struct {
    bool up;
    DWORD place;
  } steps[] = {{true, l->count - 1}, {false, 0}, {false, 1}};
  for (const auto &step : steps) {
    SCOPED_TRACE(step.up ? "▲" : "▼");
    driver.Click(f10, POINT{105 + 75 * f10->ButtonsPerRow() + 20, step.up ? 10 : 38});
    driver.Pump();
    ASSERT_EQ(Active(), static_cast<IView *>(f10));
    EXPECT_EQ(f10->ListPosition(), static_cast<int32_t>(step.place));
    EXPECT_TRUE(f10->Instrument().SameAs(l->entries[step.place]));
  }
  Shot(f10, "f10_stepped_by_its_box");
  PressKey("F5");
  IView *chart = ViewOfKind(VIEW_TREND);
  ASSERT_NE(chart, nullptr);
  EXPECT_TRUE(chart->Instrument().SameAs(l->entries[1]));
  EXPECT_EQ(chart->Commands()->ListHandle(), list);
  EXPECT_EQ(chart->Commands()->ListPosition(), 1);
}

// ---- 系统 → 打印 ----

TEST_F(ViewCommandsTest, ThePrintItemPrintsTheActiveViewOfEachKindThatPrints) {
  AddNews(702, "大豆到港", "大豆到港量增加。\r\n");
  const std::string base = PngPath("printed_view");
  platform::PrintTarget target;
  target.format = platform::PrintFormat::kPng;
  target.outputPath = base + ".png";
  platform::SetDefaultPrintTarget(target);
  const struct {
    const char *name;
    int16_t kind;
    bool prints;
    bool dialog;  // the print dialog comes first
  } kinds[] = {{"news", VIEW_NEWS, true, true},           {"notes", VIEW_NOTES, true, false},
               {"F10 text", VIEW_F10, true, true},        {"ranking board", VIEW_RANKING, false, false},
               {"quote board", VIEW_REPORT, true, true},  {"minute trend", VIEW_TREND, true, true},
               {"technical chart", VIEW_TECH, true, true}, {"empty view", VIEW_EMPTY, false, false}};
  for (const auto &k : kinds) {
    SCOPED_TRACE(k.name);
    IView *view = nullptr;
    if (k.kind == VIEW_EMPTY) {
      SplitActive();
      view = ViewOfKind(VIEW_EMPTY);
    } else {
      view = Replace(Active(), k.kind);
    }
    ASSERT_NE(view, nullptr);
    ClickInto(view);
    ASSERT_EQ(Active(), view);
    platform::ClearPrintedDocuments();
    std::remove((base + "-0001.png").c_str());
    const size_t dialogsBefore = driver.Dialogs().size();
    if (k.dialog) driver.AnswerPrintDialog(target);
    OpenBarMenu(driver, frame, "系统", "打印(&P)");
    platform::PumpUntilIdle();
    EXPECT_EQ(driver.Dialogs().size() - dialogsBefore, k.dialog ? 1u : 0u);
    const auto documents = platform::PrintedDocuments();
    if (!k.prints) {
      EXPECT_TRUE(documents.empty()) << "printed";
      continue;
    }
    ASSERT_EQ(documents.size(), 1u) << "nothing printed";
    EXPECT_GE(documents[0].pages, 1);
    if (k.kind == VIEW_NEWS) {
      // The page holds the list's lines: dark writing on the white sheet.
      platform::Surface page;
      ASSERT_FALSE(documents[0].files.empty());
      ASSERT_TRUE(platform::LoadSurfacePng(documents[0].files[0].c_str(), &page));
      int dark = 0;
      for (int y = 0; y < page.height; y += 2)
        for (int x = 0; x < page.width; x += 2) dark += (page.Pixel(x, y) & 0xFFFFFF) < 0x808080;
      EXPECT_GT(dark, 20) << "the news page is blank";
    }
  }
  platform::SetDefaultPrintTarget(platform::PrintTarget{});
}

// ---- 工具 → 报价栏目 ----

TEST_F(ViewCommandsTest, TheColumnsItemOpensTheBoardsColumnDialog) {
  IView *board = Active();
  ASSERT_EQ(board->Kind(), VIEW_REPORT);
  ClickInto(board);
  bool opened = false;
  driver.AnswerNextModal([&] {
    auto *dialog = dynamic_cast<TAdjTitle *>(driver.ActiveForm());
    opened = dialog != nullptr && dialog->Visible();
    if (dialog) {
      Shot(dialog, "columns_dialog_from_the_frame");
      dialog->SetModalResult(mrCancel);
    }
  });
  OpenBarMenu(driver, frame, "工具", "报价栏目(&E)");
  driver.Pump();
  EXPECT_TRUE(opened) << "no column dialog";

  // On a news view the item is not in the menu.
  Replace(board, VIEW_NEWS);
  const platform::ShownPopupMenu shown = OpenBarMenu(driver, frame, "工具");
  EXPECT_EQ(FindShownItem(shown.items, "报价栏目(&E)"), nullptr);
}

// ---- The tools that follow the view ----

TEST_F(ViewCommandsTest, TheInfoWindowButtonAndTheDrawingToolItemFollowTheActiveView) {
  auto *info = dynamic_cast<TControl *>(frame->FindComponent("ToolButton22"));
  ASSERT_NE(info, nullptr);
  SplitActive();
  IView *top = Active();
  const struct {
    const char *name;
    int16_t kind;
    bool infoWindow;
    bool lineTools;
  } kinds[] = {{"quote board", VIEW_REPORT, false, false}, {"minute trend", VIEW_TREND, true, false},
               {"news", VIEW_NEWS, false, false},          {"technical chart", VIEW_TECH, true, true},
               {"F10 text", VIEW_F10, false, false},       {"notes", VIEW_NOTES, false, false},
               {"ranking board", VIEW_RANKING, false, false}};
  IView *empty = nullptr;
  for (int i = 0; i < Page()->ViewCount(); ++i)
    if (Page()->ViewAt(i)->Kind() == VIEW_EMPTY) empty = Page()->ViewAt(i);
  ASSERT_NE(empty, nullptr);
  for (const auto &k : kinds) {
    SCOPED_TRACE(k.name);
    top = Replace(top, k.kind);
    // The empty view first, then a click into the view of the kind.
    ClickInto(empty);
    EXPECT_FALSE(info->Visible());
    ClickInto(top);
    ASSERT_EQ(Active(), top);
    EXPECT_EQ(info->Visible(), k.infoWindow);
    EXPECT_EQ(Menus()->lineToolMenu->Visible, k.lineTools);
    EXPECT_EQ(Menus()->analysisMenu->Visible, k.lineTools);
    if (k.kind == VIEW_REPORT || k.kind == VIEW_TECH)
      Shot(frame->ToolBar1, std::string("toolbar_with_") + (k.kind == VIEW_TECH ? "chart" : "board"));
  }
}

// ---- Found views made active ----

TEST_F(ViewCommandsTest, TheNotesRankingNewsAndLinkedF10ViewsACommandFindsBecomeActive) {
  // The page: the board above, the view of the kind below; the board active.
  SplitActive();
  IView *board = Active();
  ASSERT_EQ(board->Kind(), VIEW_REPORT);
  IView *below = nullptr;
  for (int i = 0; i < Page()->ViewCount(); ++i)
    if (Page()->ViewAt(i) != board) below = Page()->ViewAt(i);
  ASSERT_NE(below, nullptr);
  LinkPage();
  const struct {
    const char *name;
    int16_t kind;
    const char *menu;
    const char *item;
    const char *key;
  } cases[] = {{"notes", VIEW_NOTES, "新闻", "上证信息", nullptr},
               {"ranking board", VIEW_RANKING, nullptr, nullptr, "81"},
               {"news", VIEW_NEWS, nullptr, nullptr, "F9"},
               {"F10 text", VIEW_F10, nullptr, nullptr, "F10"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    below = Replace(below, c.kind);
    ASSERT_TRUE(below->IsLinked());
    ClickInto(board);
    ASSERT_EQ(Active(), board);
    if (c.menu) {
      OpenBarMenu(driver, frame, c.menu, c.item);
      driver.Pump();
    } else if (c.key[0] == 'F') {
      PressKey(c.key);
    } else {
      TypeInWizard(c.key);
    }
    EXPECT_EQ(Active(), below) << "the view found is not the active view";
    EXPECT_EQ(ViewOfKind(VIEW_REPORT), board) << "the board was replaced";
  }
}

}  // namespace
