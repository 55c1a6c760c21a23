// The information lists on the logged-in frame as a trader uses them: the notes list that
// "71" + Enter opens and the news list that F9 opens each have their first line current and
// take ↓ and Enter at once; headlines that arrive while the trader works in a chart beside
// the news view refresh its list without taking the keys from the chart, making the news view
// active, closing the article it shows or touching the modal flag.
#include <string>

#include "mainframe/tests/road/RoadSupport.h"
#include "pages/TMultiViewChild.h"
#include "quoteviews/TMsgForm.h"
#include "quoteviews/TReport.h"
#include "quoteviews/TSysMsgDlg.h"
#include "quoteviews/TZQNote.h"

namespace {

class RoadInfoLists : public RoadTest {
 protected:
  // True while the keyboard focus is in the control or one of its children.
  static bool HasTheKeys(TWinControl *control) {
    const HWND focus = GetFocus();
    return control && focus && (focus == control->Handle() || IsChild(control->Handle(), focus));
  }
  IView *ActiveView() {
    IPageHost *host = frame ? frame->PageHost() : nullptr;
    return host ? host->ActiveView() : nullptr;
  }
  // The middle of the board's name cell of grid row `row` clicked.
  bool ClickBoardRow(int row) {
    auto *board = dynamic_cast<TReport *>(ViewControl(FindView(VIEW_REPORT)));
    if (!board) return false;
    const RECT cell = board->DrawGrid1->CellRect(1, row);
    driver.Click(board->DrawGrid1, POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
    driver.Pump();
    return true;
  }
};

// 71 + Enter on the board: the notes list, its newest line current and the keys in it; ↓
// moves to the second line and Enter opens that note. F9 gives the news list the same way.
TEST_F(RoadInfoLists, RoadTheNotesAndNewsListsTakeDownAndEnterAtOnce) {
  ASSERT_TRUE(StartShown());
  ASSERT_TRUE(ClickBoardRow(1));
  driver.AnswerNextModal([&] {
    driver.TypeText("1");
    driver.PressKey("Enter");
  });
  driver.TypeText("7");
  Run(2000);
  auto *notes = dynamic_cast<TZQNote *>(ViewControl(FindView(VIEW_NOTES)));
  ASSERT_NE(notes, nullptr) << "71 + Enter opened no notes view";
  ASSERT_TRUE(Until([&] {
    driver.Pump();
    return notes->NoteList->Items()->Count() > 1;
  })) << "the notes list stayed short";
  EXPECT_EQ(notes->NoteList->ItemIndex(), 0);
  EXPECT_TRUE(HasTheKeys(notes->NoteList));
  Shot(notes, "notes_list_first_line");
  driver.PressKey("Down");
  EXPECT_EQ(notes->NoteList->ItemIndex(), 1);
  const std::string second = notes->NoteList->Items()->Strings(1);
  driver.PressKey("Enter");
  Run(1000);
  EXPECT_TRUE(notes->RichEdit1->Visible());
  EXPECT_TRUE(Until([&] {
    driver.Pump();
    return !notes->RichEdit1->Text().empty();
  })) << "the note of " << second << " never showed";

  // F9 in the notes view's place: the news list, its first line current, ↓ and Enter.
  driver.PressKey("Escape");
  driver.Pump();
  driver.PressKey("F9");
  Run(2000);
  auto *news = dynamic_cast<TMsgForm *>(ViewControl(FindView(VIEW_NEWS)));
  ASSERT_NE(news, nullptr);
  ASSERT_TRUE(Until([&] {
    driver.Pump();
    return news->NewsList->Items()->Count() > 2 && news->lines[0].number > 0;
  })) << "no headlines";
  EXPECT_EQ(news->NewsList->ItemIndex(), 0);
  EXPECT_TRUE(HasTheKeys(news->NewsList));
  driver.PressKey("Down");
  const int line = news->NewsList->ItemIndex();
  EXPECT_EQ(line, 1);
  driver.PressKey("Enter");
  Run(1000);
  EXPECT_TRUE(news->RichEdit1->Visible()) << "Enter on line " << line;
}

// A news view beside a chart, the keys in the chart; the quote link is lost and found again,
// which asks for the newest headlines: the new one is in the news list, and the keys, the
// active view, the article the news view shows and the modal flag are as they were.
TEST_F(RoadInfoLists, RoadArrivedHeadlinesLeaveTheKeysInTheChartBeside) {
  ASSERT_TRUE(StartShown());
  IView *board = FindView(VIEW_REPORT);
  ASSERT_NE(board, nullptr);
  // 页面 / 竖切: the board and an empty view; F9 in the empty one gives the news.
  ASSERT_TRUE(ChooseFromMenuBar("页面", "竖切(&V)"));
  Run(1000);
  IView *empty = FindView(VIEW_EMPTY);
  ASSERT_NE(empty, nullptr);
  driver.Click(ViewControl(empty), POINT{20, 20});
  driver.Pump();
  driver.PressKey("F9");
  Run(2000);
  auto *news = dynamic_cast<TMsgForm *>(ViewControl(FindView(VIEW_NEWS)));
  ASSERT_NE(news, nullptr);
  ASSERT_TRUE(Until([&] {
    driver.Pump();
    return news->NewsList->Items()->Count() > 2 && news->lines[0].number > 0;
  }));
  // The first headline read: its article stays open.
  driver.PressKey("Enter");
  Run(1000);
  ASSERT_TRUE(news->RichEdit1->Visible());
  const std::string article = news->ShownNewsFile() ? news->ShownNewsFile() : "";
  ASSERT_FALSE(article.empty());

  // The board's first row, Enter: its chart in the board's place, with the keys.
  auto *boardControl = dynamic_cast<TReport *>(ViewControl(board));
  ASSERT_NE(boardControl, nullptr);
  ASSERT_TRUE(Until([&] {
    driver.Pump();
    return boardControl->RowCount() > 0;
  }));
  ASSERT_TRUE(ClickBoardRow(1));
  ASSERT_EQ(ActiveView(), board);
  ASSERT_TRUE(HasTheKeys(boardControl)) << "the click left the keys elsewhere";
  driver.PressKey("Enter");
  IView *chart = nullptr;
  ASSERT_TRUE(Until([&] {
    Run(1000);
    chart = ActiveView();
    return chart && (chart->Kind() == VIEW_TECH || chart->Kind() == VIEW_TREND);
  })) << "Enter on the board's row opened no chart: active kind "
      << (ActiveView() ? ActiveView()->Kind() : -1);
  TWinControl *chartControl = ViewControl(chart);
  chartControl->SetFocus();
  driver.Pump();
  ASSERT_TRUE(HasTheKeys(chartControl));
  ASSERT_FALSE(frame->ModalDialogOpen());

  // A new headline at the server; the link goes and comes back, the news is asked again.
  const std::string title = "新到要闻：交易所调整保证金";
  uint32_t newId = 0;
  peer.EditData([&](sim::quote::GeneratedQuoteData &d) {
    sim::quote::NewsEntry e = d.news.back();
    e.id += 1;
    newId = e.id;
    e.title = title;
    e.text = title + "\r\n";
    d.news.push_back(e);
  });
  const size_t asked = peer.FramesOf(sim::quote::kReqNews).size();
  ASSERT_EQ(peer.DropPushConnections(), 1);
  ASSERT_TRUE(Until([&] {
    Run(1000);
    return peer.FramesOf(sim::quote::kReqNews).size() > asked;
  })) << "the news was not asked again";
  ASSERT_TRUE(Until([&] {
    driver.Pump();
    for (const NewsLine &l : news->lines)
      if (l.number == static_cast<int32_t>(newId)) return true;
    return false;
  })) << "the new headline never reached the list";
  Run(1000);

  EXPECT_TRUE(HasTheKeys(chartControl));
  EXPECT_EQ(ActiveView(), chart);
  EXPECT_TRUE(news->RichEdit1->Visible());
  EXPECT_EQ(news->ShownNewsFile() ? std::string(news->ShownNewsFile()) : std::string(), article);
  EXPECT_FALSE(frame->ModalDialogOpen());
  // Typed digits still go to the chart's keyboard wizard.
  bool wizard = false;
  driver.AnswerNextModal([&] {
    wizard = VisibleForm("智能键盘") != nullptr;
    driver.PressKey("Escape");
  });
  driver.TypeText("6");
  driver.Pump();
  EXPECT_TRUE(wizard);
  if (!wizard) forms::ClearModalAnswers();
  Shot(ViewControl(FindView(VIEW_NEWS)), "news_beside_chart_after_headlines");
}

}  // namespace

namespace {

int ShownMessageWindows() {
  int shown = 0;
  for (int i = 0; i < Screen->FormCount(); ++i)
    if (dynamic_cast<TSysMsgDlg *>(Screen->Forms(i)) && Screen->Forms(i)->Visible()) ++shown;
  return shown;
}

// 新闻 → 免责条款 shows the program folder's disclaimer; 新闻 → 系统消息 then takes its place
// (one message window, whoever opens it), and Esc, typed in it, closes the system messages.
TEST_F(RoadInfoLists, RoadTheDisclaimerAndTheSystemMessagesShareOneWindow) {
  const std::string notice = "\xC3\xE2\xD4\xF0\xB9\xAB\xB8\xE6\r\n";  // 免责公告 in GBK
  ASSERT_TRUE(sim::WriteBytes(tree.bin + "/notice.txt", notice.data(), notice.size()));
  ASSERT_TRUE(StartShown());
  ASSERT_TRUE(ChooseFromMenuBar("新闻", "免责条款(&N)"));
  Run(1000);
  TCustomForm *disclaimer = VisibleForm("免责公告");
  ASSERT_NE(disclaimer, nullptr);
  auto *text = dynamic_cast<TSysMsgDlg *>(disclaimer);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->RichEdit1->Lines()->Strings(0), "免责公告");
  Shot(disclaimer, "disclaimer");
  EXPECT_EQ(ShownMessageWindows(), 1);

  ASSERT_TRUE(ChooseFromMenuBar("新闻", "系统消息(&S)"));
  Run(1000);
  EXPECT_EQ(VisibleForm("免责公告"), nullptr);
  auto *messages = dynamic_cast<TSysMsgDlg *>(VisibleForm("系统消息"));
  ASSERT_NE(messages, nullptr);
  EXPECT_EQ(ShownMessageWindows(), 1);
  driver.Click(messages->RichEdit1, POINT{40, 40});
  driver.PressKey("Escape");
  driver.Pump();
  EXPECT_FALSE(messages->Visible());
}

}  // namespace
