// The road: the whole program with every part installed, logged in to the quote-server peer
// on loopback through the real login dialog, driven as a user would through the forms test
// driver. Screenshots of what the user sees go to build/test/screenshots/road/.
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

}  // namespace
