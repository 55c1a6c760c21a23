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
