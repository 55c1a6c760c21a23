// The trade parameters: defaults on a fresh folder, the shared fall-back, numbers as read,
// TimeOutS/PriceOffsetS following TimeOut/PriceOffset, COExpiredDefault's -1, the
// capability override, and the per-contract automatic stops.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/Paths.h"
#include "platform/Profile.h"
#include "platform/tests/ScratchFolder.h"
#include "trading/TradeParams.h"

namespace {

// Each test writes ini text into a scratch folder, loads it, and checks the resulting values. The
// loader gets two files: the investor's own Consign.ini and Shared.ini, which supplies some of the
// keys the first one lacks. A load returns its own struct, so earlier results stay valid when a
// test rewrites a file and loads again. The last test needs no files; it sets the process-wide
// parameters directly.
class ParamsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.Make("norvon-params"));
    // The loader takes Windows-form paths, while Write opens the same files by their native names.
    investor_ = platform::WindowsPathFromNative(scratch_.root + "/Consign.ini");
    shared_ = platform::WindowsPathFromNative(scratch_.root + "/Shared.ini");
  }
  void TearDown() override {
    scratch_.Remove();
    platform::FlushProfileCache();
  }
  // Replaces the whole file, so keys from an earlier Write are gone; the other ini file stays as
  // it was. The cache is flushed so that the next load reads the new text.
  void Write(const char *name, const std::string &text) {
    std::ofstream out(scratch_.root + "/" + name, std::ios::binary);
    out << text;
    platform::FlushProfileCache();
  }
  TradeParams Load(bool hasPending = true) {
    TradeParams p;
    // No test expects -99, so a TimeOut the loader left alone would fail the check for 5 on a
    // fresh folder.
    p.TimeOut = -99;  // every field is set by the loader
    LoadTradeParams(&p, investor_.c_str(), shared_.c_str(), hasPending);
    return p;
  }
  ScratchFolder scratch_;
  std::string investor_, shared_;
};

TEST_F(ParamsTest, FreshFolderGivesTheDefaults) {
  const TradeParams p = Load();
  EXPECT_EQ(p.FloatUI, 0);
  EXPECT_EQ(p.QuickDeal, 1);
  EXPECT_EQ(p.SimpleUI, 1);
  EXPECT_EQ(p.TimeOut, 5);
  EXPECT_EQ(p.TimeOutS, 5);
  EXPECT_EQ(p.StopTrigger, 2);
  EXPECT_EQ(p.StopTriggerP, 1);
  EXPECT_EQ(p.StopTriggerMethodP, 1);
  EXPECT_EQ(p.COExpiredDefault, 0);
  EXPECT_EQ(p.DealSound, ".\\成交.wav");
  EXPECT_EQ(p.Venture, 1);
}

TEST_F(ParamsTest, SharedKeysFollowTimeOutAndRanges) {
  Write("Shared.ini",
        "[Script]\r\nFloatUI=1\r\nSimpleUI=0\r\nStopExpiredDefault=1\r\nCOExpiredDefault=1\r\nTimeOut=30\r\n");
  Write("Consign.ini",
        "[Script]\r\nSimpleUI=1\r\nTimeOut=8\r\nPriceOffset=3\r\nStopTrigger=7\r\nAlpha=91\r\nAutopending1=1\r\n"
        "ManualOffset=-1\r\nReInputOrder=5\r\n");
  const TradeParams p = Load();
  EXPECT_EQ(p.FloatUI, 1);         // shared
  EXPECT_EQ(p.SimpleUI, 1);        // own value first
  EXPECT_EQ(p.TimeOut, 8);         // not shared
  EXPECT_EQ(p.TimeOutS, 8);        // follows TimeOut
  EXPECT_EQ(p.PriceOffsetS, 3);
  // Numbers as read, also beyond the dialog's ranges.
  EXPECT_EQ(p.StopTrigger, 7);
  EXPECT_EQ(p.Alpha, 91);
  EXPECT_EQ(p.ManualOffset, -1);
  EXPECT_EQ(p.ReInputOrder, 1);    // any non-zero value is set
  EXPECT_EQ(p.StopExpiredDefault, 1);
  EXPECT_EQ(p.COExpiredDefault, 1);  // absent: the shared value
  EXPECT_EQ(p.Autopending1, 1);

  // Without the pending capability, the Autopending1=1 still in the file is overridden to 2.
  const TradeParams noPending = Load(false);
  EXPECT_EQ(noPending.Autopending1, 2);
  EXPECT_EQ(noPending.Autopending3, 0);

  // Shared.ini still holds COExpiredDefault=1, so the 0 below shows that a zero in the own file
  // counts as present. TimeOutS has its own key here and no longer follows TimeOut.
  Write("Consign.ini", "[Script]\r\nCOExpiredDefault=0\r\nTimeOut=0\r\nTimeOutS=12\r\n");
  const TradeParams own = Load();
  EXPECT_EQ(own.COExpiredDefault, 0);
  EXPECT_EQ(own.TimeOut, 0);
  EXPECT_EQ(own.TimeOutS, 12);
}

TEST_F(ParamsTest, AutomaticStopsAndDefaultVolume) {
  Write("Consign.ini",
        "[AutoBuyStop]\r\nCU01=3,0,5\r\nM05=\r\n[AutoSellStop]\r\nCU01=0,4,5\r\nRB=99999,2,1\r\n"
        "[DefVol]\r\nCU01=7\r\nM05=40000\r\n");
  const AutoStopTicks buy = ReadAutoStop("AutoBuyStop", "CU01", investor_.c_str());
  EXPECT_EQ(buy.stopLoss, 3u);
  EXPECT_EQ(buy.takeProfit, 0u);
  EXPECT_EQ(buy.trailing, 5u);
  const AutoStopTicks sell = ReadAutoStop("AutoSellStop", "CU01", investor_.c_str());
  EXPECT_EQ(sell.takeProfit, 4u);
  EXPECT_EQ(sell.trailing, 0u);  // no stop-loss: no trailing distance
  const AutoStopTicks empty = ReadAutoStop("AutoBuyStop", "M05", investor_.c_str());
  EXPECT_EQ(empty.stopLoss + empty.takeProfit + empty.trailing, 0u);
  // The stop-loss 99999 is out of range and reads as 0, which in turn drops the trailing distance
  // of 1.
  const AutoStopTicks huge = ReadAutoStop("AutoSellStop", "RB", investor_.c_str());
  EXPECT_EQ(huge.stopLoss, 0u);
  EXPECT_EQ(huge.trailing, 0u);
  EXPECT_EQ(ReadDefaultVolume("CU01", investor_.c_str()), 7);
  EXPECT_EQ(ReadDefaultVolume("M05", investor_.c_str()), 40000);  // held to 32767 where used
  EXPECT_EQ(ReadDefaultVolume("none", investor_.c_str()), 1);
}

TEST(ScriptSelectors, ByOrigin) {
  TradeParams &p = Params();
  // Params() is shared by the whole process, so the old values are put back at the end. The checks
  // are EXPECTs, which do not return early and skip that.
  const TradeParams saved = p;
  p.PriceOffset = 1;
  p.PriceOffsetS = 2;
  p.TimeOut = 3;
  p.TimeOutS = 4;
  p.ReInputOrder = 0;
  p.ReInputOrderS = 1;
  EXPECT_EQ(ScriptPriceOffset(1), 2);
  EXPECT_EQ(ScriptPriceOffset(0), 1);
  EXPECT_EQ(ScriptTimeOut(1), 4);
  EXPECT_EQ(ScriptTimeOut(2), 3);
  EXPECT_EQ(ScriptReInput(1, 0), 1);
  // Origin 2 takes the second argument, with 7 reduced to 1; origin 0 ignores it and uses
  // ReInputOrder.
  EXPECT_EQ(ScriptReInput(2, 7), 1);
  EXPECT_EQ(ScriptReInput(0, 1), 0);
  p = saved;
}

}  // namespace
