// The block store: the classification group built from the market table (and its caps),
// the preset and user block files in both versions, new and freed blocks, the lookups,
// and saving that never loses the old file.
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "BlockTestSupport.h"
#include "elib/EMem.h"
#include "platform/Gbk.h"

namespace {

std::string Name(const BLOCKINFO *b) { return b != nullptr ? std::string(b->name) : std::string("(none)"); }

std::string FieldText(const char *field, size_t width) { return std::string(field, strnlen(field, width)); }

TEST_F(BlockTest, ClassificationGroupHasAMarketBlockPerMarketThenACategoryBlockPerCategory) {
  Install(40);
  BuildBlocks();
  const int markets = TDataIO::marketCount;
  ASSERT_EQ(markets, 4);
  ASSERT_GE(TBlockGroup::groupCount, 1);
  const BLOCKGROUP &g0 = TBlockGroup::groups[0];
  EXPECT_STREQ(g0.name, "分类股板块");
  EXPECT_EQ(g0.kind, GROUP_CLASSIFICATION);
  EXPECT_EQ(g0.path[0], '\0');

  for (int m = 0; m < markets; ++m) {
    SCOPED_TRACE(m);
    const BLOCKINFO *b = TBlockGroup::GetBlock(m);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->kind, BLOCK_MARKET);
    EXPECT_EQ(b->market, m);
    EXPECT_EQ(b->ordinal, m);
    EXPECT_EQ(b->group, 0);
    EXPECT_EQ(Name(b), FieldText(Record(m).name, sizeof Record(m).name));
    ASSERT_EQ(b->count, 40);
    for (int i = 0; i < b->count; ++i) {
      EXPECT_EQ(b->members[i].stk, STKPTR(static_cast<BYTE>(m), 0, static_cast<WORD>(i)));
      EXPECT_EQ(b->members[i].ordinal, i);
    }
    EXPECT_EQ(TBlockGroup::FindBlockByOrdinal(BLOCK_MARKET, m), b);
  }

  // Block M + k is the k-th category counted over the markets in order: the first market
  // (three categories) gives blocks 4, 5 and 6.
  int k = 0;
  for (int m = 0; m < markets; ++m) {
    for (int c = 0; c < Record(m).categoryCount; ++c, ++k) {
      SCOPED_TRACE(testing::Message() << "market " << m << " category " << c);
      const BLOCKINFO *b = TBlockGroup::GetBlock(markets + k);
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(b->kind, BLOCK_CATEGORY);
      EXPECT_EQ(b->market, m);
      EXPECT_EQ(b->ordinal, k);
      EXPECT_EQ(Name(b), FieldText(Record(m).categories[c].name, 8));
      EXPECT_EQ(TBlockGroup::FindBlockByOrdinal(BLOCK_CATEGORY, k), b);
      std::vector<int> expected;
      for (const STKNAME &e : install.names[m]) {
        if (e.category == c) expected.push_back(e.selfIndex);
      }
      std::vector<int> got;
      for (int i = 0; i < b->count; ++i) {
        got.push_back(b->members[i].stk.index);
        EXPECT_EQ(b->members[i].stk.market, m);
        EXPECT_EQ(b->members[i].ordinal, i);
      }
      EXPECT_EQ(got, expected);
    }
  }
  EXPECT_EQ(k, 7);
  EXPECT_EQ(Name(TBlockGroup::GetBlock(4)), "金属");
  EXPECT_EQ(Name(TBlockGroup::GetBlock(6)), "贵金属");
  ASSERT_EQ(g0.blockCount, markets + k);
  for (int i = 0; i < g0.blockCount; ++i) EXPECT_EQ(g0.blocks[i], i);

  // Then the preset group (no file here) and the user group with the start-up file's block.
  ASSERT_EQ(TBlockGroup::groupCount, 3);
  EXPECT_STREQ(TBlockGroup::groups[1].name, "预设板块");
  EXPECT_EQ(TBlockGroup::groups[1].kind, GROUP_PRESET);
  EXPECT_EQ(TBlockGroup::groups[1].blockCount, 0);
  EXPECT_STREQ(TBlockGroup::groups[2].name, "用户板块");
  EXPECT_EQ(TBlockGroup::FindUserGroup(), &TBlockGroup::groups[2]);
  ASSERT_EQ(UserBlocks(), std::vector<int>{11});
  const BLOCKINFO *mine = TBlockGroup::GetBlock(11);
  EXPECT_EQ(Name(mine), "我的板块");
  EXPECT_EQ(mine->kind, BLOCK_USER);
  EXPECT_EQ(mine->group, 2);
  EXPECT_EQ(mine->count, 0);
}

TEST_F(BlockTest, BlockTableStopsAt512BlocksAndAMemberListAt7168) {
  // 48 markets of 15 categories each would ask for 48 + 720 blocks.
  std::vector<MKINFO> records = sim::ManyMarketRecords(48, 64);
  for (MKINFO &r : records) {
    for (int c = r.categoryCount; c < 15; ++c) {
      const std::string name = "类" + std::to_string(c);
      sim::SetCategory(r, c, name.c_str(), {{540, 900}});
    }
  }
  Install(3, records);
  BuildBlocks();
  ASSERT_EQ(TDataIO::marketCount, 48);
  EXPECT_EQ(TBlockGroup::blockCount, kMaxBlocks);
  EXPECT_EQ(TBlockGroup::groups[0].blockCount, kMaxBlocks);
  EXPECT_EQ(TBlockGroup::GetBlock(47)->kind, BLOCK_MARKET);
  const BLOCKINFO *last = TBlockGroup::GetBlock(kMaxBlocks - 1);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->kind, BLOCK_CATEGORY);
  EXPECT_EQ(last->ordinal, kMaxBlocks - 1 - 48);
  EXPECT_TRUE(TBlockGroup::IsFull());
  EXPECT_EQ(TBlockGroup::NewBlock(), nullptr);
  // The user group exists but its block found no room; its file is left alone.
  EXPECT_TRUE(UserBlocks().empty());
  EXPECT_NE(ReadBlockFile(UserBlockFile()).find("[我的板块]"), std::string::npos);

  // One market larger than a member list.
  records = sim::FixtureMarketRecords(8000);
  records.resize(1);
  Install(8000, records);
  ASSERT_TRUE(Build());
  ASSERT_EQ(M(0)->count, 8000);
  ReloadBlocks();
  const BLOCKINFO *market = TBlockGroup::GetBlock(0);
  ASSERT_NE(market, nullptr);
  ASSERT_EQ(market->count, kMaxBlockMembers);
  EXPECT_EQ(market->members[kMaxBlockMembers - 1].stk.index, kMaxBlockMembers - 1);
  for (int c = 1; c <= 3; ++c) EXPECT_LE(TBlockGroup::GetBlock(c)->count, kMaxBlockMembers);
}

TEST_F(BlockTest, OldFileIsReadInBothLineFormsAndRewrittenInTheCurrentVersion) {
  Install(40);
  WriteBlockFile(UserBlockFile(),
                 "[旧板块]\r\n"
                 "SHFE cu2405\r\n"
                 "01  m2405\r\n"      // market 1 by number, the code from the fifth character
                 "shfe  al2405\r\n"   // short names match without case
                 "02  m2405\r\n"      // not in market 2, and other markets are not searched
                 "SHFE zz9999\r\n"
                 "[第二]\r\n"
                 "00  au2405\r\n");
  BuildBlocks();
  const std::vector<int> user = UserBlocks();
  ASSERT_EQ(user.size(), 2u);
  const BLOCKINFO *first = TBlockGroup::GetBlock(user[0]);
  EXPECT_EQ(Name(first), "旧板块");
  EXPECT_EQ(MemberTexts(first), (std::vector<std::string>{"SHFE cu2405", "DCE m2405", "SHFE al2405"}));
  for (int i = 0; i < first->count; ++i) EXPECT_EQ(first->members[i].ordinal, i);
  EXPECT_EQ(MemberTexts(TBlockGroup::GetBlock(user[1])), std::vector<std::string>{"SHFE au2405"});
  EXPECT_EQ(ReadBlockFile(UserBlockFile()),
            "[FileInfo]\r\nVersion=1\r\n"
            "\r\n[旧板块]\r\nI1=SHFE cu2405\r\nI2=DCE m2405\r\nI3=SHFE al2405\r\n"
            "\r\n[第二]\r\nI1=SHFE au2405\r\n");

  // The rewritten file reads back the same.
  ReloadBlocks();
  EXPECT_EQ(MemberTexts(TBlockGroup::FindBlockByName("旧板块")),
            (std::vector<std::string>{"SHFE cu2405", "DCE m2405", "SHFE al2405"}));
}

TEST_F(BlockTest, VanishedInstrumentIsSkippedAndLeavesNoGapInTheKeys) {
  Install(40);
  WriteBlockFile(PresetBlockFile(),
                 "[FileInfo]\r\nVersion=1\r\n\r\n[预设一]\r\nI1=DCE a2405\r\nI2=CZCE SR2405\r\n");
  WriteBlockFile(UserBlockFile(),
                 "[FileInfo]\r\nVersion=1\r\n"
                 "\r\n[自选]\r\nI1=SHFE cu2405\r\nI2=SHFE cu9912\r\nI3=NOWHERE cu2405\r\nI4=DCE a2405\r\n");
  BuildBlocks();
  const BLOCKGROUP &preset = TBlockGroup::groups[1];
  ASSERT_EQ(preset.blockCount, 1);
  const BLOCKINFO *p = TBlockGroup::GetBlock(preset.blocks[0]);
  EXPECT_EQ(p->kind, BLOCK_PRESET);
  EXPECT_EQ(p->group, 1);
  EXPECT_EQ(MemberTexts(p), (std::vector<std::string>{"DCE a2405", "CZCE SR2405"}));

  const BLOCKINFO *mine = TBlockGroup::FindBlockByName("自选");
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(mine->kind, BLOCK_USER);
  EXPECT_EQ(MemberTexts(mine), (std::vector<std::string>{"SHFE cu2405", "DCE a2405"}));
  ASSERT_EQ(TBlockGroup::SaveUserBlocks(), 1);
  EXPECT_EQ(ReadBlockFile(UserBlockFile()),
            "[FileInfo]\r\nVersion=1\r\n\r\n[自选]\r\nI1=SHFE cu2405\r\nI2=DCE a2405\r\n");
}

TEST_F(BlockTest, FileBlockHoldsAtMost7168MembersCountingOnlyThoseThatResolve) {
  Install(40);
  std::string text = "[FileInfo]\r\nVersion=1\r\n\r\n[大块]\r\n";
  for (int i = 1; i <= kMaxBlockMembers + 40; ++i) {
    text += "I" + std::to_string(i) + "=" + (i <= 10 ? "SHFE gone" : (i % 2 ? "SHFE cu2405" : "DCE m2405")) + "\r\n";
  }
  WriteBlockFile(UserBlockFile(), text);
  BuildBlocks();
  const BLOCKINFO *b = TBlockGroup::FindBlockByName("大块");
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->count, kMaxBlockMembers);
  EXPECT_EQ(MemberTexts(b).back(), "DCE m2405");  // key 7,178
  EXPECT_EQ(b->members[kMaxBlockMembers - 1].ordinal, kMaxBlockMembers - 1);
}

TEST_F(BlockTest, GbkNamesRoundTripAndLongNamesAreCutWithoutHalfACharacter) {
  Install(10);
  WriteBlockFile(UserBlockFile(),
                 "[FileInfo]\r\nVersion=1\r\n"
                 "\r\n[自选ＡＢ]\r\nI1=SHFE cu2405\r\n"
                 "\r\n[一二三四五六七八九十]\r\n"    // 20 bytes: cut at 14, before the 8th character
                 "\r\n[A一二三四五六七八九]\r\n");   // 19 bytes: cut at 15
  BuildBlocks();
  const std::vector<int> user = UserBlocks();
  ASSERT_EQ(user.size(), 3u);
  EXPECT_EQ(Name(TBlockGroup::GetBlock(user[0])), "自选ＡＢ");
  EXPECT_EQ(Name(TBlockGroup::GetBlock(user[1])), "一二三四五六七");
  EXPECT_EQ(Name(TBlockGroup::GetBlock(user[2])), "A一二三四五六七");
  ASSERT_EQ(TBlockGroup::SaveUserBlocks(), 1);
  ReloadBlocks();
  for (const char *name : {"自选ＡＢ", "一二三四五六七", "A一二三四五六七"}) {
    EXPECT_NE(TBlockGroup::FindBlockByName(name), nullptr) << platform::GbkToUtf8(name);
  }
  EXPECT_EQ(MemberTexts(TBlockGroup::FindBlockByName("自选ＡＢ")), std::vector<std::string>{"SHFE cu2405"});
}

TEST_F(BlockTest, FreedBlockNumberAndMemberListGoToTheNextNewBlock) {
  Install(10);
  BuildBlocks();
  BLOCKGROUP *user = TBlockGroup::FindUserGroup();
  ASSERT_NE(user, nullptr);
  // Three user blocks: the start-up one and two new ones.
  for (int i = 0; i < 2; ++i) {
    BLOCKINFO *b = TBlockGroup::NewBlock();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->kind, BLOCK_USER);
    EXPECT_EQ(b->count, 0);
    ASSERT_EQ(TBlockGroup::AddToGroup(user, b->number), 1);
    EXPECT_EQ(b->ordinal, i + 1);
  }
  const std::vector<int> numbers = UserBlocks();
  ASSERT_EQ(numbers.size(), 3u);
  BLOCKINFO *middle = TBlockGroup::GetBlock(numbers[1]);
  EXPECT_EQ(Name(middle), "板块" + std::to_string(numbers[1]));
  middle->members[0].stk = STKPTR(0, 0, 3);
  middle->count = 1;
  BLOCKITEM *list = middle->members;
  const int blocksBefore = TBlockGroup::blockCount;

  ASSERT_EQ(TBlockGroup::FreeBlock(numbers[1]), 1);
  EXPECT_EQ(TBlockGroup::GetBlock(numbers[1]), nullptr);
  EXPECT_EQ(TBlockGroup::FreeBlock(numbers[1]), 0);
  EXPECT_EQ(UserBlocks(), (std::vector<int>{numbers[0], numbers[2]}));
  // The blocks after it move up one place in the group.
  EXPECT_EQ(TBlockGroup::GetBlock(numbers[2])->ordinal, 1);
  EXPECT_EQ(TBlockGroup::FindBlockByOrdinal(BLOCK_USER, 1), TBlockGroup::GetBlock(numbers[2]));

  BLOCKINFO *again = TBlockGroup::NewBlock();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->number, numbers[1]);
  EXPECT_EQ(again->members, list);
  EXPECT_EQ(again->count, 0);
  EXPECT_EQ(again->inUse, 1);
  EXPECT_EQ(TBlockGroup::blockCount, blocksBefore);

  // A block number past the table, or a free one, is no block.
  EXPECT_EQ(TBlockGroup::GetBlock(-1), nullptr);
  EXPECT_EQ(TBlockGroup::GetBlock(TBlockGroup::blockCount), nullptr);
}

TEST_F(BlockTest, NewBlockIsNullWhenNoMemberListCanBeHad) {
  Install(10);
  BuildBlocks();
  const int before = TBlockGroup::blockCount;
  elib::EMemFailAfterForTests(0);
  EXPECT_EQ(TBlockGroup::NewBlock(), nullptr);
  elib::EMemFailAfterForTests(-1);
  EXPECT_EQ(TBlockGroup::blockCount, before);
  EXPECT_NE(TBlockGroup::NewBlock(), nullptr);
}

TEST_F(BlockTest, FindBlockByNameIsExactAndCaseSensitive) {
  Install(10);
  WriteBlockFile(UserBlockFile(), "[FileInfo]\r\nVersion=1\r\n\r\n[Metals]\r\n\r\n[金属B]\r\n");
  BuildBlocks();
  const BLOCKINFO *metals = TBlockGroup::FindBlockByName("Metals");
  ASSERT_NE(metals, nullptr);
  EXPECT_EQ(metals->kind, BLOCK_USER);
  struct Case {
    const char *name;
    bool found;
  };
  const Case cases[] = {
      {"Metals", true}, {"metals", false}, {"METALS", false}, {"Metal", false}, {"Metals ", false},
      {"金属B", true},  {"金属b", false},  {"金属", true},    {"", false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(TBlockGroup::FindBlockByName(c.name) != nullptr, c.found) << platform::GbkToUtf8(c.name);
  }
  EXPECT_EQ(TBlockGroup::FindBlockByName(nullptr), nullptr);
  // "金属" is the first market's first category block, found before any later block.
  EXPECT_EQ(TBlockGroup::FindBlockByName("金属")->kind, BLOCK_CATEGORY);
}

TEST_F(BlockTest, FailedSaveLeavesTheOldFile) {
  Install(10);
  WriteBlockFile(UserBlockFile(), "[FileInfo]\r\nVersion=1\r\n\r\n[自选]\r\nI1=SHFE cu2405\r\n");
  BuildBlocks();
  const std::string before = ReadBlockFile(UserBlockFile());
  BLOCKINFO *b = TBlockGroup::FindBlockByName("自选");
  ASSERT_NE(b, nullptr);
  b->count = 0;
  // The temporary file cannot be made: a folder stands in its place.
  const std::string temporary = UserBlockFile() + ".tmp";
  ASSERT_EQ(mkdir(temporary.c_str(), 0755), 0);
  EXPECT_EQ(TBlockGroup::SaveUserBlocks(), 0);
  EXPECT_EQ(ReadBlockFile(UserBlockFile()), before);
  ASSERT_EQ(rmdir(temporary.c_str()), 0);
  EXPECT_EQ(TBlockGroup::SaveUserBlocks(), 1);
  EXPECT_EQ(ReadBlockFile(UserBlockFile()), "[FileInfo]\r\nVersion=1\r\n\r\n[自选]\r\n");
  EXPECT_FALSE(Exists(temporary));
}

// The user blocks cannot be written for a while: said once in a box; a rebuild of the
// store meanwhile keeps the change (from memory, not from the old file); once the file can
// be written the next rebuild writes the change first, and so does the close
// (SaveUnsavedUserBlocks).
TEST_F(BlockTest, AFailedSaveIsSaidOnceAndWrittenAgainBeforeTheStoreIsMadeAgain) {
  Install(10);
  WriteBlockFile(UserBlockFile(), "[FileInfo]\r\nVersion=1\r\n\r\n[自选]\r\nI1=SHFE cu2405\r\n");
  BuildBlocks();
  const std::string before = ReadBlockFile(UserBlockFile());
  const std::string temporary = UserBlockFile() + ".tmp";
  auto boxes = [] {
    size_t n = 0;
    for (const platform::MessageBoxRecord &r : platform::MessageBoxScript::Records())
      n += r.text == kBlockSaveFailedText && r.caption == "警告";
    return n;
  };
  auto add = [](const char *block, const char *code) {
    BLOCKINFO *b = TBlockGroup::FindBlockByName(block);
    ASSERT_NE(b, nullptr);
    b->members[b->count++].stk = STKPTR(0, 0, static_cast<WORD>(TDataIO::Market(0)->IndexOfCode(code)));
  };
  const std::vector<std::string> three{"SHFE cu2405", "SHFE al2405", "SHFE zn2405"};
  const std::string threeText =
      "[FileInfo]\r\nVersion=1\r\n\r\n[自选]\r\nI1=SHFE cu2405\r\nI2=SHFE al2405\r\nI3=SHFE zn2405\r\n";

  // The temporary file cannot be made: a folder stands in its place.
  ASSERT_EQ(mkdir(temporary.c_str(), 0755), 0);
  add("自选", "al2405");
  EXPECT_EQ(TBlockGroup::SaveUserBlocks(), 0);
  EXPECT_EQ(boxes(), 1u);
  add("自选", "zn2405");
  EXPECT_EQ(TBlockGroup::SaveUserBlocks(), 0);
  EXPECT_EQ(boxes(), 1u) << "said once";
  EXPECT_TRUE(TBlockGroup::UserBlocksUnsaved());
  TBlockGroup::Load();
  EXPECT_EQ(MemberTexts(TBlockGroup::FindBlockByName("自选")), three);
  EXPECT_EQ(ReadBlockFile(UserBlockFile()), before);
  EXPECT_EQ(TBlockGroup::SaveUnsavedUserBlocks(), 0);
  EXPECT_EQ(boxes(), 1u);

  ASSERT_EQ(rmdir(temporary.c_str()), 0);
  TBlockGroup::Load();
  EXPECT_EQ(ReadBlockFile(UserBlockFile()), threeText);
  EXPECT_EQ(MemberTexts(TBlockGroup::FindBlockByName("自选")), three);
  EXPECT_FALSE(TBlockGroup::UserBlocksUnsaved());

  // Failing again, then the close once it can be written.
  ASSERT_EQ(mkdir(temporary.c_str(), 0755), 0);
  TBlockGroup::FindBlockByName("自选")->count = 1;
  EXPECT_EQ(TBlockGroup::SaveUserBlocks(), 0);
  ASSERT_EQ(rmdir(temporary.c_str()), 0);
  EXPECT_EQ(TBlockGroup::SaveUnsavedUserBlocks(), 1);
  EXPECT_EQ(ReadBlockFile(UserBlockFile()), before);
  EXPECT_EQ(boxes(), 1u);
  ReloadBlocks();
  EXPECT_EQ(MemberTexts(TBlockGroup::FindBlockByName("自选")), std::vector<std::string>{"SHFE cu2405"});
}

// A new name table of a market: the members of that market in every block follow their
// instruments to the new indexes; one the table no longer lists leaves its block; members
// of other markets and the block numbers stay.
TEST_F(BlockTest, MembersFollowANewNameTableByTheirCodes) {
  Install(10);
  WriteBlockFile(UserBlockFile(),
                 "[FileInfo]\r\nVersion=1\r\n\r\n[自选]\r\nI1=SHFE zn2405\r\nI2=SHFE al2405\r\nI3=" +
                     FieldText(Record(1).folder, sizeof Record(1).folder) + " " + Code(1, 4) +
                     "\r\nI4=SHFE cu2405\r\n");
  BuildBlocks();
  const BLOCKINFO *mine = TBlockGroup::FindBlockByName("自选");
  ASSERT_NE(mine, nullptr);
  const int number = mine->number;
  const std::vector<std::string> before = MemberTexts(mine);
  ASSERT_EQ(before.size(), 4u);
  const BLOCKINFO *market0 = TBlockGroup::GetBlock(0);
  ASSERT_EQ(market0->count, 10);

  ReplaceNameTable(0, 2, "al2405", true);
  TBlockGroup::FollowNameTable(0);
  EXPECT_EQ(MemberTexts(mine), (std::vector<std::string>{before[0], before[2], before[3]}));
  EXPECT_EQ(mine->members[2].ordinal, 2);
  EXPECT_EQ(TBlockGroup::FindBlockByName("自选")->number, number);
  // The market's own block keeps its nine that are still listed, each its own.
  ASSERT_EQ(market0->count, 9);
  for (int i = 0; i < market0->count; ++i) EXPECT_NE(MemberTexts(market0)[static_cast<size_t>(i)], "?");
  ASSERT_EQ(TBlockGroup::SaveUserBlocks(), 1);
  ReloadBlocks();
  EXPECT_EQ(MemberTexts(TBlockGroup::FindBlockByName("自选")), (std::vector<std::string>{before[0], before[2], before[3]}));
}

TEST_F(BlockTest, LoadAgainRebuildsFromTheNewMarketTable) {
  Install(10);
  BuildBlocks();
  const int before = TBlockGroup::blockCount;
  ASSERT_EQ(before, 12);
  // Two markets only: 2 market blocks, 5 category blocks, then the user's block.
  std::vector<MKINFO> records = sim::FixtureMarketRecords(64);
  records.resize(2);
  Install(10, records);
  ASSERT_TRUE(Build());
  TBlockGroup::Load();
  EXPECT_EQ(TBlockGroup::groups[0].blockCount, 7);
  EXPECT_EQ(UserBlocks(), std::vector<int>{7});
  EXPECT_EQ(TBlockGroup::blockCount, 8);
  EXPECT_EQ(TBlockGroup::GetBlock(8), nullptr);
}

}  // namespace
