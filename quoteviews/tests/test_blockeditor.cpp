// The user-block editor's logic: the market's candidates and the code filter, adding and
// removing members (no doubles, at most 7,168), the moves of "上移" and "下移", loading a
// block and the checks of "确定".
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "datacore/tests/BlockTestSupport.h"
#include "platform/Gbk.h"
#include "quoteviews/BlockEditorModel.h"

namespace {

std::string CodeText(const STKNAME &e) { return std::string(e.code, strnlen(e.code, sizeof e.code)); }

std::vector<std::string> CandidateCodes(const BlockEditorModel &m) {
  std::vector<std::string> out;
  for (int i = 0; i < m.CandidateCount(); ++i) out.push_back(CodeText(m.CandidateEntry(i)));
  return out;
}

std::vector<std::string> MemberCodes(const BlockEditorModel &m) {
  std::vector<std::string> out;
  for (int i = 0; i < m.MemberCount(); ++i) out.push_back(m.MemberEntry(i) ? CodeText(*m.MemberEntry(i)) : "?");
  return out;
}

BLOCKITEM Row(int market, int index) {
  BLOCKITEM r{};
  r.stk = STKPTR(static_cast<BYTE>(market), 0, static_cast<WORD>(index));
  return r;
}

class BlockEditorTest : public BlockTest {
 protected:
  void SetUp() override {
    BlockTest::SetUp();
    Install(40);
    BuildBlocks();
  }
};

TEST_F(BlockEditorTest, OpensOnTheFirstMarketWithANewBlock) {
  BlockEditorModel m;
  ASSERT_EQ(m.MarketCount(), 4);
  EXPECT_STREQ(m.MarketName(1), "大连商品");
  EXPECT_STREQ(m.MarketName(4), "");
  EXPECT_EQ(m.SelectedMarket(), 0);
  ASSERT_EQ(m.CandidateCount(), 40);
  EXPECT_TRUE(m.IsCandidateSelected(0));
  EXPECT_FALSE(m.IsCandidateSelected(1));
  const BLOCKINFO &image = m.Image();
  EXPECT_STREQ(image.name, "新板块");
  EXPECT_EQ(image.kind, BLOCK_USER);
  EXPECT_EQ(image.number, TBlockGroup::blockCount);
  EXPECT_EQ(image.count, 0);

  m.SelectMarket(2);
  ASSERT_EQ(m.CandidateCount(), 40);
  EXPECT_EQ(CodeText(m.CandidateEntry(0)), "SR2405");
  EXPECT_EQ(m.Candidate(0).stk, STKPTR(2, 0, 0));
}

TEST_F(BlockEditorTest, CodeFilterTakesCodeOrNamePrefixesAndPinyinInitials) {
  BlockEditorModel m;
  struct Case {
    const char *text;
    std::vector<std::string> codes;
  };
  const Case cases[] = {
      {"CU", {"cu2405", "cu2406", "cu2407"}},   // code prefix, either case
      {"hc", {"hc2405", "hc2406"}},
      {"沪铜", {"cu2405", "cu2406", "cu2407"}},  // name prefix
      {"HT", {"cu2405", "cu2406", "cu2407"}},   // initials of 沪铜
      {"lw2", {"rb2405", "rb2406"}},            // 螺纹 + a digit cell
      {"cu2406", {"cu2406"}},
      {"zz", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(platform::GbkToUtf8(c.text));
    EXPECT_EQ(m.SetFilter(c.text), static_cast<int>(c.codes.size()));
    EXPECT_EQ(CandidateCodes(m), c.codes);
    if (!c.codes.empty()) {
      EXPECT_TRUE(m.IsCandidateSelected(0));
    }
  }
  EXPECT_EQ(m.SetFilter(""), 40);
}

TEST_F(BlockEditorTest, FilterRowIsTheMemberThatMatched) {
  // A block whose members are not in name-table order: the row of a match is that member,
  // not the member standing at the instrument's name-table index.
  BLOCKINFO *b = TBlockGroup::NewBlock();
  ASSERT_NE(b, nullptr);
  const BLOCKITEM rows[] = {Row(0, 5), Row(1, 3), Row(0, 0), Row(0, 99)};
  std::copy(std::begin(rows), std::end(rows), b->members);
  b->count = 4;
  BLOCKITEM out[8];
  STKNAME names[8];
  ASSERT_EQ(FilterBlockMembers(*b, "cu", nullptr, out, names, 8), 1);
  EXPECT_EQ(out[0].stk, STKPTR(0, 0, 0));
  EXPECT_EQ(CodeText(names[0]), "cu2405");
  // An empty text lists every member with a name entry; the capacity holds.
  EXPECT_EQ(FilterBlockMembers(*b, "", nullptr, out, names, 8), 3);
  EXPECT_EQ(FilterBlockMembers(*b, "", nullptr, out, names, 2), 2);
  EXPECT_EQ(out[1].stk, STKPTR(1, 0, 3));
}

TEST_F(BlockEditorTest, EnterWithOneCandidateAddsItOnce) {
  BlockEditorModel m;
  ASSERT_EQ(m.SetFilter("cu2405"), 1);
  EXPECT_TRUE(m.TakeSingleCandidate());
  EXPECT_EQ(MemberCodes(m), std::vector<std::string>{"cu2405"});
  // The same instrument again keeps one row, by Enter or by the add buttons.
  EXPECT_TRUE(m.TakeSingleCandidate());
  EXPECT_EQ(m.AddAllCandidates(), 0);
  EXPECT_EQ(m.MemberCount(), 1);
  // More than one candidate: Enter does nothing.
  ASSERT_EQ(m.SetFilter("cu"), 3);
  EXPECT_FALSE(m.TakeSingleCandidate());
  EXPECT_EQ(m.MemberCount(), 1);
  // An instrument without a name entry is never added.
  EXPECT_FALSE(m.AddMember(Row(0, 40)));
  EXPECT_FALSE(m.AddMember(Row(9, 0)));
}

TEST_F(BlockEditorTest, AddSelectedDeselectsAndRemoveTakesTheSelectedMembers) {
  BlockEditorModel m;
  m.SelectCandidate(0, false);
  for (int i : {1, 3, 5}) m.SelectCandidate(i, true);
  EXPECT_EQ(m.AddSelectedCandidates(), 3);
  EXPECT_EQ(MemberCodes(m), (std::vector<std::string>{"al2405", "au2405", "zn2405"}));
  for (int i = 0; i < m.CandidateCount(); ++i) EXPECT_FALSE(m.IsCandidateSelected(i));
  m.SelectMember(0, true);
  m.SelectMember(2, true);
  EXPECT_EQ(m.RemoveSelectedMembers(), 2);
  EXPECT_EQ(MemberCodes(m), std::vector<std::string>{"au2405"});
  EXPECT_FALSE(m.IsMemberSelected(0));
  m.ClearMembers();
  EXPECT_EQ(m.MemberCount(), 0);
}

TEST(BlockMoveTest, SelectedRowsMoveByOneUnlessANeighbourIsSelected) {
  struct Case {
    bool up;
    std::vector<char> selected;
    std::vector<int> order;         // ordinals after the move
    std::vector<char> selectedAfter;
  };
  const Case cases[] = {
      {true, {0, 1, 1, 0, 0}, {1, 2, 0, 3, 4}, {1, 1, 0, 0, 0}},
      {true, {1, 1, 0, 0, 0}, {0, 1, 2, 3, 4}, {1, 1, 0, 0, 0}},
      {true, {1, 0, 1, 0, 1}, {0, 2, 1, 4, 3}, {1, 1, 0, 1, 0}},
      {false, {0, 0, 1, 1, 0}, {0, 1, 4, 2, 3}, {0, 0, 0, 1, 1}},
      {false, {0, 0, 0, 1, 1}, {0, 1, 2, 3, 4}, {0, 0, 0, 1, 1}},
      {false, {1, 0, 0, 0, 0}, {1, 0, 2, 3, 4}, {0, 1, 0, 0, 0}},
  };
  for (const Case &c : cases) {
    std::vector<BLOCKITEM> rows(5);
    for (int i = 0; i < 5; ++i) rows[i].ordinal = static_cast<WORD>(i);
    std::vector<char> selected = c.selected;
    if (c.up) {
      MoveSelectedUp(rows, selected);
    } else {
      MoveSelectedDown(rows, selected);
    }
    std::vector<int> order;
    for (const BLOCKITEM &r : rows) order.push_back(r.ordinal);
    EXPECT_EQ(order, c.order);
    EXPECT_EQ(selected, c.selectedAfter);
  }
  std::vector<BLOCKITEM> none;
  std::vector<char> noneSelected;
  MoveSelectedUp(none, noneSelected);
  MoveSelectedDown(none, noneSelected);
}

TEST_F(BlockEditorTest, LoadBlockDropsMembersWithoutANameEntry) {
  BLOCKINFO *b = TBlockGroup::FindBlockByName("我的板块");
  ASSERT_NE(b, nullptr);
  const BLOCKITEM rows[] = {Row(0, 39), Row(0, 40), Row(1, 0)};
  std::copy(std::begin(rows), std::end(rows), b->members);
  b->count = 3;
  BlockEditorModel m;
  m.LoadBlock(b->number);
  EXPECT_EQ(MemberCodes(m), (std::vector<std::string>{"ni2407", "m2405"}));
  const BLOCKINFO &image = m.Image();
  EXPECT_STREQ(image.name, "我的板块");
  EXPECT_EQ(image.number, b->number);
  EXPECT_EQ(image.count, 2);
  m.LoadBlock(-1);
  EXPECT_STREQ(m.Image().name, "新板块");
  EXPECT_EQ(m.MemberCount(), 0);
}

TEST_F(BlockEditorTest, AcceptChecksMembersAndNamesAndRenumbers) {
  BLOCKINFO *mine = TBlockGroup::FindBlockByName("我的板块");
  ASSERT_NE(mine, nullptr);
  std::snprintf(mine->name, sizeof mine->name, "Metals");
  BlockEditorModel m;
  EXPECT_EQ(m.Accept("新名"), BlockEditorModel::kNoMembers);
  EXPECT_FALSE(m.Saved());
  for (int i : {2, 0, 1}) EXPECT_TRUE(m.AddMember(Row(0, i)));

  // Names of other blocks in use, ignoring case, and the file's own section are taken.
  for (const char *taken : {"metals", "METALS", "金属", "fileinfo"}) {
    EXPECT_EQ(m.Accept(taken), BlockEditorModel::kNameTaken) << platform::GbkToUtf8(taken);
    EXPECT_FALSE(m.Saved());
  }
  EXPECT_STREQ(m.Image().name, "fileinfo");  // shown in the refusal
  m.SelectMember(2, true);
  m.MoveUp();
  EXPECT_EQ(m.Accept("  新名  "), BlockEditorModel::kAccepted);
  EXPECT_TRUE(m.Saved());
  const BLOCKINFO &image = m.Image();
  EXPECT_STREQ(image.name, "新名");
  ASSERT_EQ(image.count, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(image.members[i].ordinal, i);
  EXPECT_EQ(image.members[1].stk, STKPTR(0, 0, 1));

  // A block keeps its own name in any case; a long name is cut at 15 bytes without half
  // a character; an empty name (blanks only) is refused and changes nothing.
  m.LoadBlock(mine->number);
  EXPECT_TRUE(m.AddMember(Row(0, 0)));
  EXPECT_EQ(m.Accept("METALS"), BlockEditorModel::kAccepted);
  EXPECT_STREQ(m.Image().name, "METALS");
  EXPECT_EQ(m.Accept("一二三四五六七八九十"), BlockEditorModel::kAccepted);
  EXPECT_STREQ(m.Image().name, "一二三四五六七");
  for (const char *empty : {"", "   "}) {
    BlockEditorModel fresh;
    EXPECT_TRUE(fresh.AddMember(Row(0, 1)));
    EXPECT_EQ(fresh.Accept(empty), BlockEditorModel::kNoName) << '"' << empty << '"';
    EXPECT_FALSE(fresh.Saved());
    EXPECT_STREQ(fresh.Image().name, kNewBlockName);
  }
}

class BigMarketEditorTest : public BlockTest {};

TEST_F(BigMarketEditorTest, AtMostAMemberListOfMembers) {
  std::vector<MKINFO> records = sim::FixtureMarketRecords(8000);
  records.resize(2);
  Install(8000, records);
  BuildBlocks();
  BlockEditorModel m;
  ASSERT_EQ(m.CandidateCount(), kMaxBlockMembers);  // the market block holds 7,168
  EXPECT_EQ(m.AddAllCandidates(), kMaxBlockMembers);
  m.SelectMarket(1);
  EXPECT_EQ(m.AddAllCandidates(), 0);
  EXPECT_EQ(m.MemberCount(), kMaxBlockMembers);
  // The filter finds an instrument far down the market as itself.
  ASSERT_EQ(m.SetFilter(CodeText(M(1)->names[7000]).c_str()), 1);
  EXPECT_EQ(m.Candidate(0).stk, STKPTR(1, 0, 7000));
}

}  // namespace
