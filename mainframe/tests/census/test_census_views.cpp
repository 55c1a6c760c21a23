// The census on the frame and its views: the frame logged in with its menu bar, tool bar,
// quote strip and status bar, then a view of every kind opened in the page as a trader
// opens it (the quote board of the start page, the tick chart, the minute trend, the
// technical chart, the F10 text, the news with an article shown, the notes, the ranking
// board through the keyboard wizard, the empty view of a new page), each walked with the
// pop-up menus its controls carry or show.
#include <string>

#include "mainframe/tests/census/CensusSupport.h"
#include "quoteviews/TMsgForm.h"
#include "quoteviews/TZQNote.h"

namespace {

class CensusViews : public CensusTest {
 protected:
  // The view of that kind after the command that opened it, walked with the frame.
  IView *WalkOpened(int kind, const std::string &surface) {
    Run(2000);
    IView *view = FindView(kind);
    if (!view) {
      ADD_FAILURE() << "no view for " << census::Readable(surface);
      return nullptr;
    }
    WalkFrame("frame with " + surface);
    Shot(ViewControl(view), "census_view_" + std::to_string(kind));
    return view;
  }
  // A double click on the first line of a view's list (a headline, a note); false when the
  // list stays empty (its lines come from the peer).
  bool OpenFirstLine(TListBox *list) {
    if (!Until([&] { return list->Items()->Count() > 0; })) return false;
    const RECT r = list->ItemRect(0);
    driver.DoubleClick(list, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    Run(1000);
    return true;
  }
};

TEST_F(CensusViews, TheFrameAndEveryViewKindHaveSomethingBehindEachControl) {
  ASSERT_TRUE(StartShown());
  ASSERT_NE(FindView(VIEW_REPORT), nullptr);
  WalkFrame("frame with the quote board");
  WalkFrameMenuBar("frame's menu bar");
  // The page name on the status bar opens the page menu; a right click on the quote strip
  // its menu.
  census::Census::ExpectPopup();
  driver.Click(frame->Panel3);
  census.WalkShownPopup("frame's status bar", "click on the page name");
  // The quote strip shown by its tool button, walked, and its menu by a right click.
  driver.Click(frame->ToolButton21);
  WalkFrame("frame with the quote strip");
  census.RightClickPopup(frame->DrawGrid1, "frame's quote strip", "right click");
  driver.Click(frame->ToolButton21);

  ASSERT_TRUE(ChooseFromMenuBar("图表", "闪电图(&T)"));
  WalkOpened(VIEW_TREND, "the tick chart");
  ASSERT_TRUE(ChooseFromMenuBar("图表", "分时图(&M)"));
  WalkOpened(VIEW_TREND, "the minute trend");
  ASSERT_TRUE(ChooseFromMenuBar("图表", "K 线图(&K)"));
  IView *tech = WalkOpened(VIEW_TECH, "the technical chart");
  auto *chart = dynamic_cast<TTechForm *>(ViewControl(tech));
  ASSERT_NE(chart, nullptr);
  WalkChartHandlerMenus(chart);
  if (TCustomForm *palette = VisibleForm("画线")) {
    census.WalkForm(palette, "drawing palette");
    palette->Close();
  }
  ASSERT_TRUE(ChooseFromMenuBar("新闻", "背景资料"));
  WalkOpened(VIEW_F10, "the F10 text");
  ASSERT_TRUE(ChooseFromMenuBar("新闻", "即时新闻"));
  IView *news = WalkOpened(VIEW_NEWS, "the news");
  // An article shown: a double click on the first headline.
  auto *msg = dynamic_cast<TMsgForm *>(ViewControl(news));
  ASSERT_NE(msg, nullptr);
  ASSERT_TRUE(OpenFirstLine(msg->NewsList));
  WalkFrame("frame with the news showing an article");
  // Back to the headlines.
  ASSERT_TRUE(msg->RichEdit1->Visible());
  msg->RichEdit1->SetFocus();
  driver.PressKey("Esc");
  Run(500);
  // "81" typed on the frame, Enter in the keyboard wizard: the ranking board.
  ViewControl(FindView(VIEW_NEWS))->SetFocus();
  driver.AnswerNextModal([&] {
    census.WalkForm(driver.ActiveForm(), "keyboard wizard");
    driver.TypeText("1");
    driver.PressKey("Enter");
  });
  driver.TypeText("8");
  WalkOpened(VIEW_RANKING, "the ranking board");
  ASSERT_TRUE(ChooseFromMenuBar("新闻", "上证信息"));
  IView *notes = WalkOpened(VIEW_NOTES, "the notes");
  // A note shown: a double click on the first line of the list.
  auto *list = dynamic_cast<TZQNote *>(ViewControl(notes));
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(OpenFirstLine(list->NoteList));
  WalkFrame("frame with the notes showing a note");
  // A new page: its one view is empty, waiting for a content.
  platform::MessageBoxScript::QueueAnswer(IDNO);
  ASSERT_TRUE(ChooseFromMenuBar("页面", "新建页面(&N)"));
  WalkOpened(VIEW_EMPTY, "the empty view of a new page");

  ExpectNothingDead();
}

}  // namespace
