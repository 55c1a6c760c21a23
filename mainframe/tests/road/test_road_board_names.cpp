// The quote board of the demo's user: the name column widened to 10 half characters in the
// user's column schemes (as scripts/demo writes them), so that the world's contract names
// (two characters and four digits) stand whole in the default font instead of "***".
#include <string>

#include "datacore/TBlockGroup.h"
#include "datacore/TDataIO.h"
#include "datacore/TUtilData.h"
#include "pages/ViewRoutines.h"
#include "mainframe/tests/road/RoadSupport.h"
#include "platform/DrawnTexts.h"
#include "quoteviews/ColumnSchemes.h"
#include "quoteviews/TReport.h"

namespace {

class RoadBoardNames : public RoadTest {
 protected:
  void SetUp() override {
    RoadTest::SetUp();
    if (HasFatalFailure()) return;
    for (int scheme = 1; scheme <= 7; ++scheme) {
      const std::string section = "TableDef" + std::to_string(scheme);
      ASSERT_TRUE(WritePrivateProfileString(section.c_str(), "ColWidth", "8,8,10,8,8,8,8,8,8,8,8,8,8,8,8,8",
                                            UserSettingFile()));
    }
    // The schemes are read from the user's settings by the first board of the run.
    FreeColumnSchemes();
  }
  void TearDown() override {
    RoadTest::TearDown();
    FreeColumnSchemes();
  }
};

TEST_F(RoadBoardNames, RoadTheDemosNameColumnShowsTheWorldsNamesWhole) {
  ASSERT_NE(LogIn(), nullptr);
  frame->Show();
  driver.Pump();
  Run(3000);
  auto *board = dynamic_cast<TReport *>(ViewControl(FindView(VIEW_REPORT)));
  ASSERT_NE(board, nullptr);
  // The first tab: the first market's block, the name the third column.
  ASSERT_EQ(board->ColumnField(2), FIELD_NAME);
  const BLOCKINFO *shown = TBlockGroup::GetBlock(0);
  ASSERT_NE(shown, nullptr);
  ASSERT_GT(shown->count, 1);
  board->DrawGrid1->Invalidate();
  driver.Pump();
  const auto drawn = driver.DrawnTexts(board->DrawGrid1);
  for (int i = 0; i < shown->count; ++i) {
    const STKNAME *name = TDataIO::GetNameEntry(shown->members[i].stk.Packed());
    ASSERT_NE(name, nullptr);
    EXPECT_NE(platform::FindDrawnText(drawn, name->name), nullptr) << "row " << i + 1;
  }
  // No cell of the name column is too narrow for its text.
  for (int row = 1; row <= shown->count; ++row) {
    const RECT cell = board->DrawGrid1->CellRect(2, row);
    for (const auto &t : drawn)
      EXPECT_FALSE(t.text == "***" && t.rect.left >= cell.left && t.rect.left < cell.right &&
                   t.rect.top >= cell.top && t.rect.top < cell.bottom)
          << "row " << row;
  }
  EXPECT_TRUE(Shot(board, "quote_board_demo_names"));
}

}  // namespace
