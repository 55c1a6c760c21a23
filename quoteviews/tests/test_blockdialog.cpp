// The block dialog's store side: which blocks each mode lists, and new, changed and deleted
// user blocks as they reach the user block file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datacore/tests/BlockTestSupport.h"
#include "quoteviews/BlockDialogActions.h"
#include "quoteviews/BlockEditorModel.h"

namespace {

// Fixture with one preset block and two user blocks, each holding one instrument, so a test can
// tell the two kinds and their files apart.
class BlockDialogTest : public BlockTest {
 protected:
  void SetUp() override {
    BlockTest::SetUp();
    Install(10);
    // Both files have to be on disk before BuildBlocks, which makes the named blocks from them.
    WriteBlockFile(PresetBlockFile(), "[FileInfo]\r\nVersion=1\r\n\r\n[预设]\r\nI1=DCE m2405\r\n");
    WriteBlockFile(UserBlockFile(),
                   "[FileInfo]\r\nVersion=1\r\n\r\n[自选一]\r\nI1=SHFE cu2405\r\n\r\n[自选二]\r\nI1=SHFE al2405\r\n");
    BuildBlocks();
    // Later checks use the looked-up numbers, so they don't depend on how many market and category
    // blocks precede these three.
    preset = TBlockGroup::FindBlockByName("预设")->number;
    first = TBlockGroup::FindBlockByName("自选一")->number;
    second = TBlockGroup::FindBlockByName("自选二")->number;
  }
  int preset = -1, first = -1, second = -1;
};

TEST_F(BlockDialogTest, ModesListTheirBlocksInBlockNumberOrder) {
  // 4 market and 7 category blocks come first.
  EXPECT_EQ(ListedBlocks(BLOCK_USER, BLOCK_PRESET, BlockDialogMode::Choose), (std::vector<int>{preset, first, second}));
  EXPECT_EQ(ListedBlocks(BLOCK_CATEGORY, BLOCK_MARKET, BlockDialogMode::Choose).size(), 11u);
  // The two kinds bound a range: user to preset gives 3 blocks, category to market 4 + 7 = 11, and
  // user to market 3 + 11 = 14.
  EXPECT_EQ(ListedBlocks(BLOCK_USER, BLOCK_MARKET, BlockDialogMode::Choose).size(), 14u);
  // Edit mode lists the user blocks whatever kinds are given.
  EXPECT_EQ(ListedBlocks(BLOCK_USER, BLOCK_MARKET, BlockDialogMode::Edit), (std::vector<int>{first, second}));
  EXPECT_STREQ(BlockDialogCaption(BlockDialogMode::Edit), "编辑板块");
  EXPECT_STREQ(BlockDialogCaption(BlockDialogMode::Choose), "选择板块");
  EXPECT_TRUE(IsUserBlock(first));
  EXPECT_FALSE(IsUserBlock(preset));
  // Number 0 falls among the 11 market and category blocks, so it is no user block.
  EXPECT_FALSE(IsUserBlock(0));
}

TEST_F(BlockDialogTest, NewChangedAndDeletedUserBlocksReachTheFile) {
  BlockEditorModel editor;
  editor.LoadBlock(-1);
  // Candidate 3 goes in before candidate 1 to show that members keep the order of adding, not that
  // of the name table.
  editor.AddMember(editor.Candidate(3));
  editor.AddMember(editor.Candidate(1));
  // Accept puts the name into the image, so it has to succeed before AddUserBlock takes that
  // image.
  ASSERT_EQ(editor.Accept("新的"), BlockEditorModel::kAccepted);
  BLOCKINFO *made = AddUserBlock(editor.Image());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->kind, BLOCK_USER);
  // Ordinals count from 0 within the user blocks: 自选一 has 0, 自选二 has 1, the new block 2.
  EXPECT_EQ(made->ordinal, 2);
  EXPECT_EQ(UserBlocks(), (std::vector<int>{first, second, made->number}));
  EXPECT_EQ(MemberTexts(made), (std::vector<std::string>{"SHFE au2405", "SHFE al2405"}));
  EXPECT_EQ(ReadBlockFile(UserBlockFile()),
            "[FileInfo]\r\nVersion=1\r\n\r\n[自选一]\r\nI1=SHFE cu2405\r\n\r\n[自选二]\r\nI1=SHFE al2405\r\n"
            "\r\n[新的]\r\nI1=SHFE au2405\r\nI2=SHFE al2405\r\n");

  // "修改": the editor on block 自选一, renamed and one member more.
  editor.LoadBlock(first);
  EXPECT_FALSE(editor.AddMember(editor.Candidate(0)));  // cu2405 is a member already
  EXPECT_TRUE(editor.AddMember(editor.Candidate(2)));
  ASSERT_EQ(editor.Accept("改名"), BlockEditorModel::kAccepted);
  ASSERT_EQ(UpdateUserBlock(first, editor.Image()), 1);
  EXPECT_EQ(MemberTexts(TBlockGroup::GetBlock(first)), (std::vector<std::string>{"SHFE cu2405", "SHFE fu2405"}));
  EXPECT_STREQ(TBlockGroup::GetBlock(first)->name, "改名");
  // The image still carries the name 改名, so an update that got through would show in the preset
  // block's name.
  EXPECT_EQ(UpdateUserBlock(preset, editor.Image()), 0);
  EXPECT_STREQ(TBlockGroup::GetBlock(preset)->name, "预设");

  // "删除", then a new block takes the deleted one's number.
  EXPECT_EQ(DeleteUserBlock(preset), 0);
  ASSERT_EQ(DeleteUserBlock(second), 1);
  EXPECT_EQ(TBlockGroup::GetBlock(second), nullptr);
  // Deleting leaves a gap: the later block keeps its number.
  EXPECT_EQ(UserBlocks(), (std::vector<int>{first, made->number}));
  EXPECT_EQ(ReadBlockFile(UserBlockFile()),
            "[FileInfo]\r\nVersion=1\r\n\r\n[改名]\r\nI1=SHFE cu2405\r\nI2=SHFE fu2405\r\n"
            "\r\n[新的]\r\nI1=SHFE au2405\r\nI2=SHFE al2405\r\n");
  // Loading -1 empties the member list; otherwise fu2405, still there from 改名, would be refused as
  // a double.
  editor.LoadBlock(-1);
  editor.AddMember(editor.Candidate(2));
  ASSERT_EQ(editor.Accept("再来"), BlockEditorModel::kAccepted);
  const BLOCKINFO *again = AddUserBlock(editor.Image());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->number, second);
  // The number fills the gap, but the ordinal follows the two user blocks that remain, so it is 2
  // again.
  EXPECT_EQ(again->ordinal, 2);

  // What was saved is what the next start reads.
  ReloadBlocks();
  // Blocks are found by name here, so the check rests on no number or pointer from before the
  // reload.
  EXPECT_EQ(MemberTexts(TBlockGroup::FindBlockByName("再来")), std::vector<std::string>{"SHFE fu2405"});
  EXPECT_EQ(MemberTexts(TBlockGroup::FindBlockByName("改名")), (std::vector<std::string>{"SHFE cu2405", "SHFE fu2405"}));
  EXPECT_EQ(TBlockGroup::FindBlockByName("自选二"), nullptr);
}

}  // namespace
