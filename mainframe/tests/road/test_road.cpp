// The road: the whole program with every part installed, logged in to the quote-server peer
// on loopback through the real login dialog, driven as a user would through the forms test
// driver. Screenshots of what the user sees go to build/test/screenshots/road/.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "mainframe/ClientRight.h"
#include "mainframe/ServerEntries.h"
#include "mainframe/TMFrame.h"
#include "mainframe/PageHost.h"
#include "mainframe/PlainParts.h"
#include "mainframe/program/ProgramServices.h"
#include "mainframe/tests/ConnectedFrameSupport.h"
#include "platform/Process.h"

namespace {

// The folder of the road's screenshots (made when missing).
std::string ScreenshotFolder() {
  const std::string folder = NORVON_ROAD_SCREENSHOTS;
  mkdir(folder.substr(0, folder.rfind('/')).c_str(), 0755);
  mkdir(folder.c_str(), 0755);
  return folder;
}

class RoadTest : public ConnectedFrameTest {
 protected:
  void SetUp() override {
    ConnectedFrameTest::SetUp();
    SetFrameServices(DefaultFrameServices());
    InstallProgramServices();
    PrepareLoginDialog();
  }
  void TearDown() override {
    platform::SetCommandLine("");
    ConnectedFrameTest::TearDown();
    ReleaseProgramServices();
  }
  // Starts the frame through the login dialog: the saved account, "联      机".
  TMFrame *LogIn() {
    driver.AnswerNextModal([this] {
      auto *dlg = dynamic_cast<TClientRight *>(driver.ActiveForm());
      ASSERT_NE(dlg, nullptr);
      driver.Click(dlg->Button1);
    });
    return Start<TMFrame>();
  }
  IView *FindView(int kind) {
    IPageHost *host = frame->PageHost();
    for (int i = 0; host && i < host->ViewCount(); ++i)
      if (host->ViewAt(i) && host->ViewAt(i)->Kind() == kind) return host->ViewAt(i);
    return nullptr;
  }
};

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
  EXPECT_TRUE(driver.SavePng(f, ScreenshotFolder() + "/frame.png"));
  // The board shows its titles and the peer's instruments.
  TWinControl *grid = FindControl(board->Window());
  ASSERT_NE(grid, nullptr);
  EXPECT_TRUE(driver.SavePng(grid, ScreenshotFolder() + "/quote_board.png"));
  bool title = false, code = false;
  for (const auto &t : driver.DrawnTexts(grid)) {
    title = title || t.text == "代码";
    code = code || t.text.find("cu24") == 0;
  }
  EXPECT_TRUE(title);
  EXPECT_TRUE(code);
}

}  // namespace
