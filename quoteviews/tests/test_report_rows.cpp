// The board's rows without a window: hidden codes, the end of highlights on the visible rows
// (also on the last page of a full block) and the centred top row.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ReportTestSupport.h"
#include "platform/Profile.h"
#include "quoteviews/ReportRows.h"

namespace {

TEST(HiddenCodeTest, WholeItemsOnly) {
  struct Case {
    const char *list;
    const char *code;
    bool hidden;
  };
  const Case cases[] = {
      {"cu2405", "cu2405", true},       {"al2405,cu2405", "cu2405", true}, {"cu2405,al2405", "cu2405", true},
      {"cu24055", "cu2405", false},     {"xcu2405", "cu2405", false},      {"cu240", "cu2405", false},
      {"a,xcu2405,cu2405x", "cu2405", false}, {"", "cu2405", false},      {"cu2405", "", false},
  };
  for (const Case &c : cases) EXPECT_EQ(CodeInList(c.list, c.code), c.hidden) << c.list << " " << c.code;
}

class ReportRowTest : public ReportTest {};

TEST_F(ReportRowTest, HiddenRowsLeaveTheBlockAndTheListIsReadPerBlock) {
  const BLOCKINFO *b = TBlockGroup::GetBlock(0);
  ASSERT_GE(b->count, 4);
  std::vector<ReportRow> rows(b->members, b->members + b->count);
  const std::string c1 = Code(0, 1), c3 = Code(0, 3);
  char path[300];
  HideCodePath(path, sizeof path);
  // A 4,096-byte value: filler items and the two codes at its start.
  std::string list = c1 + "," + c3 + "x," + c3;
  while (list.size() < 4200) list += ",zz";
  ASSERT_TRUE(WritePrivateProfileString("Hide", b->name, list.c_str(), path));
  platform::FlushProfileCache();
  char read[kHiddenCodesBytes + 100];
  ReadHiddenCodes(b->name, read, sizeof read);
  EXPECT_LT(std::string(read).size(), static_cast<size_t>(kHiddenCodesBytes));
  const int left = RemoveHiddenRows(rows.data(), b->count, read);
  EXPECT_EQ(left, b->count - 2);
  EXPECT_EQ(FindReportRow(rows.data(), left, b->members[1].stk), -1);
  EXPECT_EQ(FindReportRow(rows.data(), left, b->members[3].stk), -1);
  EXPECT_EQ(FindReportRow(rows.data(), left, b->members[2].stk), 1);
  ReadHiddenCodes("其他", read, sizeof read);
  EXPECT_STREQ(read, "");
}

TEST(HighlightPassTest, ClearsOnlyOldChangesOfVisibleRowsInsideTheBuffer) {
  // A full block on its last page: top + visible runs past the rows.
  auto rows = std::make_unique<ReportRow[]>(kMaxReportRows);
  for (int i = 0; i < kMaxReportRows; ++i) {
    rows[i].changeMask = 1;
    rows[i].changeTick = 100;
  }
  rows[kMaxReportRows - 2].changeTick = 110;  // still recent at 120
  const int visible = 40;
  const int top = kMaxReportRows - visible + 1;  // the last grid row shows the last row
  std::vector<int> redrawn;
  const int cleared = ExpireHighlights(rows.get(), kMaxReportRows, top, visible, 120,
                                       [&](int gridRow) { redrawn.push_back(gridRow); });
  EXPECT_EQ(cleared, visible - 1);
  EXPECT_EQ(redrawn.front(), top);
  EXPECT_EQ(redrawn.back(), kMaxReportRows);
  EXPECT_EQ(rows[kMaxReportRows - 2].changeMask, 1u);
  EXPECT_EQ(rows[top - 2].changeMask, 1u);  // above the visible rows
  // Few rows: the pass stops at the row count.
  redrawn.clear();
  EXPECT_EQ(ExpireHighlights(rows.get(), 3, 1, 40, 120, [&](int gridRow) { redrawn.push_back(gridRow); }), 3);
  EXPECT_EQ(redrawn, (std::vector<int>{1, 2, 3}));
}

TEST(CentredTopRowTest, Limits) {
  EXPECT_EQ(CentredTopRow(5, 10, 20), 1);
  EXPECT_EQ(CentredTopRow(50, 100, 30), 40);
  EXPECT_EQ(CentredTopRow(99, 100, 30), 71);
  EXPECT_EQ(CentredTopRow(3, 100, 30), 1);
}

}  // namespace

namespace {

TEST(ReportRowIndexTest, GivesTheFirstMatchingRowAsTheLinearLookupDoes) {
  ReportRow rows[5] = {};
  const WORD indexes[5] = {7, 3, 7, 9, 3};
  for (int i = 0; i < 5; ++i) rows[i].stk = STKPTR(1, 0, indexes[i]);
  ReportRowIndex index;
  index.Rebuild(rows, 5);
  for (WORD i : {3, 7, 9, 11}) {
    EXPECT_EQ(index.Find(STKPTR(1, 0, i)), FindReportRow(rows, 5, STKPTR(1, 0, i))) << i;
  }
  EXPECT_EQ(index.Find(STKPTR(2, 0, 7)), -1);
  index.Rebuild(rows + 1, 3);  // after the rows changed
  EXPECT_EQ(index.Find(STKPTR(1, 0, 7)), 1);
  index.Clear();
  EXPECT_EQ(index.Find(STKPTR(1, 0, 7)), -1);
}

}  // namespace
