// News types from the shared NewsType.INI: the filter, type names, branches and their
// keywords with their byte limits, the table's lookups across a rebuild and saving the
// filter.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "datacore/tests/BlockTestSupport.h"
#include "platform/Profile.h"
#include "quoteviews/NewsTypes.h"

namespace {

class NewsTypesTest : public BlockTest {
 protected:
  void SetUp() override {
    BlockTest::SetUp();
    NewsTypeTable.clear();
    NewsTypeFilter = NewsFilter{};
  }
  void TearDown() override {
    NewsTypeTable.clear();
    BlockTest::TearDown();
  }
  static void Set(const char *key, const std::string &value) {
    ASSERT_TRUE(WritePrivateProfileString(kNewsTypeSection, key, value.c_str(), kNewsTypeFile));
  }
  static std::string Filter() {
    char out[128];
    // The other spelling of the file reaches the same file.
    GetPrivateProfileString(kNewsTypeSection, "Filter", "<none>", out, sizeof out, "..\\CFG\\NEWSTYPE.INI");
    return out;
  }
  static std::vector<std::string> Keywords(const NewsBranch &b) {
    std::vector<std::string> out;
    for (int i = 0; i < kNewsKeywords && b.keywords[i][0] != '\0'; ++i) out.push_back(b.keywords[i]);
    return out;
  }
  static std::vector<int> Ids() {
    std::vector<int> out;
    for (const auto &e : NewsTypeTable) out.push_back(e.id);
    return out;
  }
};

TEST_F(NewsTypesTest, BranchesTitlesAndKeywords) {
  struct Case {
    const char *value;
    bool exists;
    const char *title;
    std::vector<std::string> keywords;
  } cases[] = {
      {"铜,沪铜,伦铜", true, " 铜 ", {"沪铜", "伦铜"}},
      {"铜,,沪铜", false, " 铜 ", {}},
      {",沪铜,伦铜", false, "  ", {}},
      {"标题很长的分支名称,a", true, " 标题很长 ", {"a"}},
      {"t,12345678901234567890,x", true, " t ", {"123456789012345", "x"}},
      {"t,一二三四五六七八九十", true, " t ", {"一二三四五六七"}},
      {"t,a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q,r", true, " t ", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k",
                                                          "l", "m", "n", "o", "p"}},
      {"", false, "  ", {}},
  };
  for (const Case &c : cases) {
    Set("ID5_BRANCH1", c.value);
    NewsBranch b;
    EXPECT_EQ(ReadNewsBranch(5, 0, &b), c.exists) << c.value;
    EXPECT_STREQ(b.title, c.title) << c.value;
    EXPECT_EQ(Keywords(b), c.keywords) << c.value;
  }
}

TEST_F(NewsTypesTest, TheTableHoldsNamedTypesOfTheFilterWithTheirBranches) {
  // Types 1, 3 (no name), 33 and 128 in the filter; 2 has a name but is not in it.
  Set("Filter", "5,1,0,-2147483648");
  Set("ID1", "期货要闻");
  Set("ID2", "不在过滤中");
  Set("ID33", "名字超过十一个字节的类型");
  Set("ID128", "末类");
  Set("ID1_BRANCH1", "铜,沪铜,伦铜");
  Set("ID1_BRANCH2", "铝,,沪铝");  // ends the branches of type 1
  Set("ID1_BRANCH3", "锌,沪锌");
  LoadNewsTypes();
  EXPECT_EQ(Ids(), (std::vector<int>{1, 33, 128}));
  EXPECT_TRUE(NewsTypeFilter.Has(3));
  EXPECT_STREQ(NewsTypeTable[1].name, "名字超过十");  // 11 bytes, whole characters
  EXPECT_STREQ(NewsTypeTable[2].name, "末类");
  const cls_msg_search *one = FindNewsType(1);
  ASSERT_NE(one, nullptr);
  EXPECT_STREQ(one->branches[0].title, " 铜 ");
  EXPECT_EQ(Keywords(one->branches[0]), (std::vector<std::string>{"沪铜", "伦铜"}));
  EXPECT_EQ(one->branches[1].title[0], '\0');
  EXPECT_EQ(one->branches[2].title[0], '\0');
  EXPECT_NE(NewsBranchOf(1, 0), nullptr);
  EXPECT_EQ(NewsBranchOf(1, 1), nullptr);
  EXPECT_EQ(FindNewsType(3), nullptr);

  // A view holding type 1, branch 0 finds it again after a rebuild that moved it.
  Set("Filter", "7,0,0,0");
  Set("ID2", "二");
  LoadNewsTypes();
  EXPECT_EQ(Ids(), (std::vector<int>{1, 2}));
  ASSERT_NE(NewsBranchOf(1, 0), nullptr);
  EXPECT_STREQ(NewsBranchOf(1, 0)->keywords[1], "伦铜");
  EXPECT_EQ(NewsBranchOf(33, 0), nullptr);
}

TEST_F(NewsTypesTest, MissingFileAndSavingTheFilter) {
  LoadNewsTypes();
  EXPECT_TRUE(NewsTypeTable.empty());
  Set("ID1", "一");
  Set("ID32", "三十二");
  Set("ID128", "末");
  ASSERT_TRUE(SaveNewsFilter({1, 32, 128}));
  EXPECT_EQ(Filter(), "-2147483647,0,0,-2147483648");
  EXPECT_EQ(Ids(), (std::vector<int>{1, 32, 128}));
  // Every type moved out.
  ASSERT_TRUE(SaveNewsFilter({}));
  EXPECT_EQ(Filter(), "0,0,0,0");
  EXPECT_TRUE(NewsTypeTable.empty());
}

}  // namespace
