// The road: the whole program with every part installed, logged in to the quote-server peer
// on loopback through the real login dialog, driven as a user would through the forms test
// driver. Screenshots of what the user sees go to build/test/screenshots/road/.
#include <string>
#include <utility>
#include <vector>

#include "datacore/TDataIO.h"
#include "datacore/TMarketData.h"
#include "datacore/TUtilData.h"
#include "mainframe/tests/road/RoadSupport.h"

namespace {

TEST_F(RoadTest, RoadTheDefaultPageShowsTheQuoteBoardWithThePeersQuotes) {
  TMFrame *f = LogIn();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->ConnectionState(), 3);
  f->Show();
  driver.Pump();
  ASSERT_NE(f->PageHost(), nullptr);
  IView *board = FindView(0x2001);
  ASSERT_NE(board, nullptr);
  for (int i = 0; i < 20; ++i) {
    driver.Advance(1000);
    driver.Pump();
  }
  EXPECT_TRUE(driver.SavePng(f, RoadScreenshotFolder() + "/frame.png"));
  // The board shows its titles and the peer's instruments.
  TWinControl *grid = FindControl(board->Window());
  ASSERT_NE(grid, nullptr);
  EXPECT_TRUE(driver.SavePng(grid, RoadScreenshotFolder() + "/quote_board.png"));
  bool title = false, code = false;
  for (const auto &t : driver.DrawnTexts(grid)) {
    title = title || t.text == "代码";
    code = code || t.text.find("cu24") == 0;
  }
  EXPECT_TRUE(title);
  EXPECT_TRUE(code);
}

// The program's own entry on the same installation: the login dialog answered "联      机",
// the default page's board drawn with the peer's instruments inside the entry's loop, the
// frame closed (the default page's question answered "否"): the entry returns 0 and the
// frame's window position is written to the user's settings on the way out.
TEST_F(RoadTest, RoadTheProgramEntryRunsTheFrameAndReturnsZeroOnAClose) {
  driver.AnswerNextModal([this] {
    auto *dlg = dynamic_cast<TClientRight *>(driver.ActiveForm());
    ASSERT_NE(dlg, nullptr);
    driver.Click(dlg->Button1);
  });
  bool boardDrawn = false;
  RunProgram([&](TMFrame &f) {
    f.Show();
    driver.Pump();
    Run(3000);
    IPageHost *host = f.PageHost();
    ASSERT_NE(host, nullptr);
    IView *board = nullptr;
    for (int i = 0; i < host->ViewCount(); ++i)
      if (host->ViewAt(i) && host->ViewAt(i)->Kind() == 0x2001) board = host->ViewAt(i);
    ASSERT_NE(board, nullptr);
    for (const auto &t : driver.DrawnTexts(ViewControl(board))) boardDrawn = boardDrawn || t.text.find("cu24") == 0;
  });
  EXPECT_TRUE(boardDrawn);
  char pos[64];
  ReadUserString("Parameter", "WndPos", "", pos, sizeof pos);
  EXPECT_FALSE(std::string(pos).empty());
}

// The login dialog's progress line while the start-up thread builds the market store from
// the peer's market table: at each market's notice the line names that market.
TEST_F(RoadTest, RoadTheLoginProgressLineNamesEachMarketItSynchronises) {
  std::vector<std::pair<int, std::string>> lines;  // the market of each notice, the line then
  driver.AnswerNextModal([&] {
    auto *dlg = dynamic_cast<TClientRight *>(driver.ActiveForm());
    ASSERT_NE(dlg, nullptr);
    auto own = dlg->WindowProc;
    dlg->WindowProc = [this, dlg, own, &lines](TMessage &m) {
      own(m);
      if (m.Msg != WM_DATAIO_PROGRESS) return;
      lines.emplace_back(static_cast<int>(m.LParam), dlg->StatusLine->Caption());
      if (m.LParam + 1 == static_cast<LPARAM>(m.WParam))
        EXPECT_TRUE(driver.SavePng(dlg, RoadScreenshotFolder() + "/login_progress.png"));
    };
    driver.Click(dlg->Button1);
  });
  TMFrame *f = Start<TMFrame>();
  ASSERT_NE(f, nullptr);
  ASSERT_GT(TDataIO::marketCount, 1);
  ASSERT_EQ(lines.size(), static_cast<size_t>(TDataIO::marketCount));
  for (int i = 0; i < TDataIO::marketCount; ++i) {
    const TMarketData *m = TDataIO::Market(i);
    ASSERT_NE(m, nullptr);
    const std::string name(m->info.name, strnlen(m->info.name, sizeof m->info.name));
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(lines[static_cast<size_t>(i)].first, i);
    EXPECT_EQ(lines[static_cast<size_t>(i)].second, "提示: 同步 " + name + " 信息");
  }
}

}  // namespace
