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

namespace {

TEST(BoardPagingTest, PagesWrapAndASmallBlockKeepsTheTopRowAtOne) {
  struct Case {
    bool down;
    int top, row, gridRows, visible;
    int wantTop, wantRow;
  };
  const Case cases[] = {
      // 30 rows (31 grid rows), 10 visible.
      {true, 1, 3, 31, 10, 11, 13},    // next page, same distance to the top
      {true, 11, 11, 31, 10, 21, 21},  // to the last page (21 = 31 - 10)
      {true, 21, 25, 31, 10, 1, 5},    // last page: back to the first
      {false, 21, 22, 31, 10, 11, 12},
      {false, 5, 6, 31, 10, 1, 2},     // not below the first row
      {false, 1, 4, 31, 10, 21, 24},   // first page: to the last
      // 5 rows that fit on one page: the top row stays 1 both ways.
      {false, 1, 3, 6, 10, 1, 3},
      {true, 1, 3, 6, 10, 1, 3},
      // The distance is kept only as far as the last row.
      {true, 11, 20, 25, 10, 15, 24},
  };
  for (const Case &c : cases) {
    const BoardPage p = PageRows(c.down, c.top, c.row, c.gridRows, c.visible);
    EXPECT_EQ(p.top, c.wantTop) << c.down << " " << c.top << " " << c.row;
    EXPECT_EQ(p.row, c.wantRow) << c.down << " " << c.top << " " << c.row;
  }
}

TEST(BoardPagingTest, UpAndDownWrap) {
  EXPECT_EQ(StepRow(30, 1, 31), 1);
  EXPECT_EQ(StepRow(1, -1, 31), 30);
  EXPECT_EQ(StepRow(5, 1, 31), 6);
  EXPECT_EQ(StepRow(5, -1, 31), 4);
  EXPECT_EQ(StepRow(1, 1, 2), 1);  // one row (or none)
  EXPECT_EQ(StepRow(1, -1, 2), 1);
}

}  // namespace

namespace {

class VarietyPagingTest : public ReportTest {
 protected:
  // Rows of market 0 with these codes and weights (volume; amount 0).
  std::vector<ReportRow> Rows(const std::vector<std::pair<const char *, float>> &items) {
    std::vector<ReportRow> rows(items.size());
    EXPECT_LE(static_cast<int>(items.size()), M(0)->count);
    for (size_t i = 0; i < items.size(); ++i) {
      const STKPTR s = Stk(0, static_cast<int>(i));
      rows[i].stk = s;
      std::memset(Name(s).code, 0, sizeof Name(s).code);
      std::memcpy(Name(s).code, items[i].first, std::strlen(items[i].first));
      SetQuote(s);
      Quote(s).volume = items[i].second;
      Quote(s).amount = 0;
    }
    return rows;
  }
};

TEST_F(VarietyPagingTest, PicksTheHeaviestRowOfTheNextVarietyAndWraps) {
  std::vector<ReportRow> rows =
      Rows({{"cu2405", 5}, {"cu2406", 9}, {"cu2407", 9}, {"al2405", 1}, {"al2406", 7}, {"zn2405", 3}});
  const int n = static_cast<int>(rows.size());
  int first = -1, last = -1;
  EXPECT_EQ(VarietyPageRow(rows.data(), n, 0, true, &first, &last), 4);
  EXPECT_EQ(first, 3);
  EXPECT_EQ(last, 4);
  EXPECT_EQ(VarietyPageRow(rows.data(), n, 3, true, nullptr, nullptr), 5);
  EXPECT_EQ(VarietyPageRow(rows.data(), n, 5, true, nullptr, nullptr), 1);  // wraps; the first of equals
  // Up: from the row above, past the current variety; the candidate is the run's last row.
  EXPECT_EQ(VarietyPageRow(rows.data(), n, 3, false, &first, &last), 2);  // 9 at row 2 is not beaten by 9 at row 1
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 2);
  EXPECT_EQ(VarietyPageRow(rows.data(), n, 0, false, nullptr, nullptr), 5);  // wraps to the last row
}

TEST_F(VarietyPagingTest, FifthCharacterTwoWeighsNothingAndOneVarietyEndsTheWalk) {
  std::vector<ReportRow> twos = Rows({{"zn2405", 1}, {"cu2421", 5}, {"cu2422", 9}, {"cu2423", 7}});
  EXPECT_EQ(VarietyPageRow(twos.data(), 4, 0, true, nullptr, nullptr), 1);  // all weigh 0: the first row
  EXPECT_EQ(VarietyPageRow(twos.data(), 4, 0, false, nullptr, nullptr), 3);

  std::vector<ReportRow> one = Rows({{"cu2405", 2}, {"cu2406", 8}, {"cu2407", 4}});
  int first = -1, last = -1;
  EXPECT_EQ(VarietyPageRow(one.data(), 3, 2, true, &first, &last), 1);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 2);
  EXPECT_EQ(VarietyPageRow(one.data(), 3, 0, false, nullptr, nullptr), 1);
  std::vector<ReportRow> single = Rows({{"cu2405", 2}});
  EXPECT_EQ(VarietyPageRow(single.data(), 1, 0, true, nullptr, nullptr), 0);
  EXPECT_EQ(VarietyPageRow(single.data(), 1, 0, false, nullptr, nullptr), 0);
  EXPECT_EQ(VarietyPageRow(nullptr, 0, 0, true, nullptr, nullptr), -1);
}

}  // namespace
