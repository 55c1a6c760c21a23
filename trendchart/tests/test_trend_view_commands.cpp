// The frame's commands on the trend view: it answers through the frame's command facet,
// and "加入自选" (the block chooser's user block) takes its instrument once, as on the
// technical chart.
#include <gtest/gtest.h>

#include "datacore/TBlockGroup.h"
#include "frame/ViewCommands.h"
#include "trendchart/tests/TrendViewSupport.h"

TEST_F(TrendViewTest, AddToUserBlockTakesTheTrendInstrumentOnce) {
  TRendForm *view = Open(Instrument(kFutures, 2));
  ASSERT_NE(view, nullptr);
  IViewCommands *commands = CommandsOf(view);
  ASSERT_NE(commands, nullptr);
  const BLOCKINFO *block = TBlockGroup::GetBlock(blockB);
  ASSERT_NE(block, nullptr);
  const int before = block->count;
  commands->AddToUserBlock(blockB);
  commands->AddToUserBlock(blockB);
  ASSERT_EQ(block->count, before + 1);
  EXPECT_TRUE(block->members[before].stk.SameAs(view->Instrument()));
  // The chart has no rows, tabs or grid of its own (no board's facet), nor the technical
  // chart's functions; its attributes are its own record.
  EXPECT_EQ(view->AsQuoteBoard(), nullptr);
  EXPECT_EQ(view->AsTechChart(), nullptr);
  EXPECT_EQ(&commands->Attributes(), &view->attributes);
}
