// The seven program-wide column schemes: reading them from the user's SETTING.INI with
// its defaults and bad values, rebuilding an empty scheme from the board's view data,
// writing them back, and the scheme chosen for a block.
#include <gtest/gtest.h>

#include <string>

#include "ReportTestSupport.h"
#include "platform/Profile.h"
#include "quoteviews/ColumnSchemes.h"

namespace {

class ColumnSchemeTest : public ReportTest {
 protected:
  static void Set(int scheme, const char *key, const char *value) {
    const std::string section = "TableDef" + std::to_string(scheme + 1);
    ASSERT_TRUE(WriteUserString(section.c_str(), key, value));
  }
  static std::string Get(int scheme, const char *key) {
    const std::string section = "TableDef" + std::to_string(scheme + 1);
    char out[1024];
    ReadUserString(section.c_str(), key, "<none>", out, sizeof out);
    return out;
  }
  static std::vector<int> Ids(int scheme) {
    const ColumnScheme &s = ColumnSchemes[scheme];
    return std::vector<int>(s.ids, s.ids + s.count);
  }
};

TEST_F(ColumnSchemeTest, DefaultsWhenTheFileHasNoSections) {
  LoadColumnSchemes(nullptr);
  ASSERT_NE(ColumnSchemes, nullptr);
  for (int k = 0; k < kColumnSchemeCount; ++k) {
    EXPECT_EQ(Ids(k), (std::vector<int>{0, 9, 1, 3, 6, 10, 11, 7, 24, 8, 4, 5, 12, 13, 21, 2}));
    EXPECT_EQ(ColumnSchemes[k].widths[15], 8);
    EXPECT_EQ(ColumnSchemes[k].ids[16], -1);
    EXPECT_EQ(ColumnSchemes[k].widths[63], -1);
    EXPECT_EQ(ColumnSchemes[k].fixed, 0);
    EXPECT_EQ(ColumnSchemes[k].sortField, 0);
  }
}

TEST_F(ColumnSchemeTest, CountsListsAndBadValues) {
  std::string seventy, widths;
  for (int i = 0; i < 70; ++i) {
    seventy += (i ? "," : "") + std::to_string(i % 40);
    widths += (i ? "," : "") + std::string("5");
  }
  Set(0, "Count", "70");
  Set(0, "Id", seventy.substr(0, 200).c_str());  // read up to 255 characters anyway
  Set(1, "Count", "5");
  Set(1, "Id", "6,7");
  Set(1, "ColWidth", "-4,99999999999,3");
  Set(2, "Count", "4");
  Set(2, "Id", "6,x,7,8");
  Set(2, "FixedCol", "9");
  Set(3, "Count", "3");
  Set(3, "Id", "-1,99,6");
  LoadColumnSchemes(nullptr);
  EXPECT_EQ(ColumnSchemes[0].count, 64);
  EXPECT_EQ(ColumnSchemes[0].ids[63], 63 % 40);
  // A short list leaves -1 columns; a width beyond 32 bits ends the width list.
  EXPECT_EQ(ColumnSchemes[1].count, 5);
  EXPECT_EQ(Ids(1), (std::vector<int>{6, 7, -1, -1, -1}));
  EXPECT_EQ(ColumnSchemes[1].widths[0], -4);
  EXPECT_EQ(ColumnSchemes[1].widths[1], -1);
  // Parsing stops at the first item that is no number.
  EXPECT_EQ(Ids(2), (std::vector<int>{6, -1, -1, -1}));
  EXPECT_EQ(ColumnSchemes[2].fixed, 9);  // kept as stored; the board limits it
  EXPECT_EQ(Ids(3), (std::vector<int>{-1, 99, 6}));
  // Loaded once: the file is not read again.
  Set(0, "Count", "2");
  LoadColumnSchemes(nullptr);
  EXPECT_EQ(ColumnSchemes[0].count, 64);
}

TEST_F(ColumnSchemeTest, EmptySchemeSavedAndRebuiltFromTheViewData) {
  LoadColumnSchemes(nullptr);
  ColumnSchemes[4].count = 0;
  for (int i = 0; i < kMaxSchemeColumns; ++i) ColumnSchemes[4].ids[i] = ColumnSchemes[4].widths[i] = -1;
  ColumnSchemes[2].count = 3;
  ColumnSchemes[2].ids[0] = 9;
  ColumnSchemes[2].ids[1] = 1;
  ColumnSchemes[2].ids[2] = 6;
  ColumnSchemes[2].widths[2] = 12;
  ColumnSchemes[2].fixed = 2;
  SaveColumnSchemes();
  platform::FlushProfileCache();
  EXPECT_EQ(Get(4, "Count"), "0");
  EXPECT_EQ(Get(4, "Id"), "");
  EXPECT_EQ(Get(4, "ColWidth"), "");
  EXPECT_EQ(Get(2, "Id"), "9,1,6");
  EXPECT_EQ(Get(2, "ColWidth"), "8,8,12");
  EXPECT_EQ(Get(2, "FixedCol"), "2");
  EXPECT_EQ(Get(2, "Name"), "<none>");  // the dialog's key only

  // The next start: scheme 4 from the creating board's view data (at most 64 columns).
  FreeColumnSchemes();
  MVCDATA_12 data(kZeroFilled);
  data.columnCount = 5000;
  for (int i = 0; i < kMaxBoardColumns; ++i) data.columns[i] = static_cast<BYTE>(i % 40);
  data.fixedColumns = 1;
  LoadColumnSchemes(&data);
  EXPECT_EQ(ColumnSchemes[4].count, 64);
  EXPECT_EQ(ColumnSchemes[4].ids[39], 39);
  EXPECT_EQ(ColumnSchemes[4].widths[10], 8);
  EXPECT_EQ(ColumnSchemes[4].fixed, 1);
  EXPECT_EQ(Ids(2), (std::vector<int>{9, 1, 6}));

  // View data without columns: the default scheme.
  FreeColumnSchemes();
  data.columnCount = 0;
  LoadColumnSchemes(&data);
  EXPECT_EQ(ColumnSchemes[4].count, 16);
  EXPECT_EQ(ColumnSchemes[4].ids[1], 9);
}

TEST_F(ColumnSchemeTest, SchemeAndTitlesByBlock) {
  // Fixture markets: 0 and 1 of kind 2, 2 of kind 7, 3 of kind 1.
  EXPECT_EQ(SchemeIndexForBlock(TBlockGroup::GetBlock(0)), 0);
  EXPECT_EQ(SchemeIndexForBlock(TBlockGroup::GetBlock(2)), 5);
  EXPECT_EQ(SchemeIndexForBlock(TBlockGroup::GetBlock(3)), 1);
  EXPECT_EQ(SchemeIndexForBlock(TBlockGroup::GetBlock(userBlock)), 6);
  EXPECT_EQ(SchemeIndexForBlock(nullptr), 6);
  EXPECT_STREQ(BlockFieldTitle(TBlockGroup::GetBlock(0), 2), "昨结算");
  EXPECT_STREQ(BlockFieldTitle(TBlockGroup::GetBlock(2), 8), "持仓量");
  EXPECT_STREQ(BlockFieldTitle(TBlockGroup::GetBlock(3), 8), "成交金额");
  EXPECT_STREQ(BlockFieldTitle(nullptr, 2), "昨收");
  EXPECT_STREQ(SchemeMeasureTitle(6, 8), "额/仓");
  EXPECT_STREQ(BoardFieldTitle(21), "快速涨跌%");
  EXPECT_STREQ(DialogFieldName(25), "买入价");
  EXPECT_STREQ(BoardFieldTitle(-1), "");
  EXPECT_STREQ(BoardFieldTitle(40), "");
}

TEST(SchemeListTest, MoveEntry) {
  int32_t list[5] = {0, 1, 2, 3, 4};
  MoveSchemeEntry(list, 5, 1, 3);
  EXPECT_EQ(std::vector<int>(list, list + 5), (std::vector<int>{0, 2, 3, 1, 4}));
  MoveSchemeEntry(list, 5, 4, 0);
  EXPECT_EQ(std::vector<int>(list, list + 5), (std::vector<int>{4, 0, 2, 3, 1}));
  MoveSchemeEntry(list, 5, 2, 9);  // outside: nothing
  EXPECT_EQ(std::vector<int>(list, list + 5), (std::vector<int>{4, 0, 2, 3, 1}));
}

}  // namespace
