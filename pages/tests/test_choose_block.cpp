// ChooseBlockDialog: the block picked in the block dialog's choose mode takes the
// instrument, and the views are told.
#include "pages/ChooseBlock.h"
#include "pages/tests/PageGuiSupport.h"

class ChooseBlockTest : public PageGuiTest {
 protected:
  void TearDown() override {
    SetBlockChooser(nullptr);
    PageGuiTest::TearDown();
  }
  // The chooser answers `block` and records that it ran with the frame's flag set.
  void Answer(int block) {
    SetBlockChooser([this, block](TComponent *) {
      modalWhileShown_ = frame_->modalOpen;
      return block;
    });
  }
  std::string Notice(const STKPTR &stk, int block) {
    return "NotifyViews 10 " + std::to_string(stk.market) + ":" + std::to_string(stk.index) + " " +
           std::to_string(block);
  }
  bool modalWhileShown_ = false;
};

TEST_F(ChooseBlockTest, PickedBlockTakesTheInstrumentAndTheViewsAreTold) {
  BLOCKINFO *a = TBlockGroup::GetBlock(blockA);
  BLOCKINFO *b = TBlockGroup::GetBlock(blockB);
  ASSERT_TRUE(a && b);
  const STKPTR stk = b->members[0].stk;
  const int before = a->count;
  Answer(blockA);
  FrameTrace().clear();
  EXPECT_EQ(ChooseBlockDialog(*frame_, frame_->form, stk), blockA);
  EXPECT_TRUE(modalWhileShown_);
  EXPECT_FALSE(frame_->modalOpen);
  ASSERT_EQ(a->count, before + 1);
  EXPECT_EQ(a->members[before].stk.index, stk.index);
  EXPECT_EQ(a->members[before].ordinal, before);
  EXPECT_EQ(FrameTrace().back(), Notice(stk, blockA));
  // Saved: the block store read again has it.
  BuildBlocks();
  EXPECT_EQ(TBlockGroup::FindBlockByName("自选一")->count, before + 1);
}

TEST_F(ChooseBlockTest, MemberAlreadyThereChangesNothingButStillNotifies) {
  BLOCKINFO *a = TBlockGroup::GetBlock(blockA);
  const STKPTR stk = a->members[1].stk;
  const int before = a->count;
  Answer(blockA);
  FrameTrace().clear();
  EXPECT_EQ(ChooseBlockDialog(*frame_, frame_->form, stk), blockA);
  EXPECT_EQ(a->count, before);
  EXPECT_EQ(FrameTrace().back(), Notice(stk, blockA));
}

TEST_F(ChooseBlockTest, CancelTellsNobody) {
  BLOCKINFO *a = TBlockGroup::GetBlock(blockA);
  const int before = a->count;
  Answer(-1);
  FrameTrace().clear();
  EXPECT_EQ(ChooseBlockDialog(*frame_, frame_->form, a->members[0].stk), -1);
  EXPECT_EQ(a->count, before);
  EXPECT_EQ(FrameTrace(), (std::vector<std::string>{"ModalDialogOpen 1", "ModalDialogOpen 0"}));
  // Without a chooser there is no dialog at all.
  SetBlockChooser(nullptr);
  FrameTrace().clear();
  EXPECT_EQ(ChooseBlockDialog(*frame_, frame_->form, a->members[0].stk), -1);
  EXPECT_TRUE(FrameTrace().empty());
}

// A new name table arrives while the chooser is up: the market lists its instruments in
// another order, and the block store made again on it has a preset block ahead of the
// user's (their numbers move). The instrument chosen for is the one appended, at its new
// index; one that the new table no longer lists is refused with a box, and nothing is
// appended or told.
TEST_F(ChooseBlockTest, TheInstrumentIsFoundAgainAfterANewNameTable) {
  const struct Case {
    const char *name;
    bool dropped;
  } cases[] = {{"no longer listed", true}, {"listed elsewhere", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const STKPTR stk = Stk(0, "al2405");
    const int before = TBlockGroup::GetBlock(blockA)->count;
    SetBlockChooser([&](TComponent *) {
      ReplaceNameTable(0, 0, c.dropped ? "al2405" : "", true);
      WriteBlockFile(PresetBlockFile(), "[FileInfo]\r\nVersion=1\r\n\r\n[预设]\r\n");
      TBlockGroup::Load();
      return TBlockGroup::FindBlockByName("自选一")->number;
    });
    platform::MessageBoxScript::Clear();
    FrameTrace().clear();
    const int picked = ChooseBlockDialog(*frame_, frame_->form, stk);
    const BLOCKINFO *a = TBlockGroup::FindBlockByName("自选一");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->number, blockA);  // renumbered
    if (c.dropped) {
      EXPECT_EQ(picked, -1);
      EXPECT_EQ(a->count, before);
      const auto boxes = platform::MessageBoxScript::Records();
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, "商品“al2405”已不在码表中。  ");
      EXPECT_EQ(boxes[0].caption, "提示");
      EXPECT_EQ(FrameTrace(), (std::vector<std::string>{"ModalDialogOpen 1", "ModalDialogOpen 0"}));
    } else {
      EXPECT_EQ(picked, a->number);
      ASSERT_EQ(a->count, before + 1);
      const STKPTR now = a->members[before].stk;
      EXPECT_STREQ(TDataIO::GetNameEntry(now.Packed())->code, "al2405");
      EXPECT_NE(now.index, stk.index);
      EXPECT_EQ(FrameTrace().back(), Notice(now, a->number));
      EXPECT_EQ(platform::MessageBoxScript::Count(), 0u);
    }
    // The next case starts from the installation's table and files.
    WriteBlockFile(PresetBlockFile(), "");
    store.reset();
    BuildBlocks();
    blockA = TBlockGroup::FindBlockByName("自选一")->number;
  }
}
