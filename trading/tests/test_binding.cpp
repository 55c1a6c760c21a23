// Binding the trading plug-in: small plug-ins built beside the tests stand for the
// variants (optional exports missing, old names, a required export missing, wrong
// versions), and the real TradeGate binds by its name.
#include <gtest/gtest.h>

#include <string>

#include "platform/MessageBox.h"
#include "trading/TradeGateEntries.h"

namespace {

struct BindCase {
  const char *library;
  int result;
  const char *message;  // empty: no box
  bool optionalBound;
};

class BindingTest : public ::testing::TestWithParam<BindCase> {
 protected:
  void SetUp() override { platform::MessageBoxScript::Clear(); }
  void TearDown() override { TradeGate.Clear(); }
};

TEST_P(BindingTest, BindsOrRefusesWithItsMessage) {
  const BindCase &c = GetParam();
  // A table left over from an earlier binding is replaced either way.
  for (FARPROC &s : TradeGate.slot) s = reinterpret_cast<FARPROC>(&BindTradePlugin);
  EXPECT_EQ(BindTradePlugin(nullptr, c.library), c.result);
  auto boxes = platform::MessageBoxScript::Records();
  if (c.message[0] == 0) {
    EXPECT_TRUE(boxes.empty());
    for (int i = 0; i < kTradeGateRequiredSlots; ++i) EXPECT_NE(TradeGate.slot[i], nullptr) << TradeGateSlotName(i);
    EXPECT_EQ(TradeGate.GetExchangeID() != nullptr, c.optionalBound);
    EXPECT_EQ(TradeGate.QueryCFMMC() != nullptr, c.optionalBound);
    EXPECT_EQ(IsCloseTodayExchange("SHFE"), 1);
    EXPECT_EQ(IsCloseTodayExchange("DCE"), 0);
  } else {
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.message);
    EXPECT_EQ(boxes[0].caption, "错误");
    EXPECT_TRUE(boxes[0].type & MB_TOPMOST);
    for (int i = 0; i < kTradeGateSlots; ++i) EXPECT_EQ(TradeGate.slot[i], nullptr) << TradeGateSlotName(i);
    EXPECT_EQ(IsCloseTodayExchange("SHFE"), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Variants, BindingTest,
    ::testing::Values(BindCase{"GateFull.dll", 1, "", true}, BindCase{"GateNoOptional.dll", 1, "", false},
                      BindCase{"GateOld.dll", 1, "", false},
                      BindCase{"GateMissing.dll", 0, "交易初始化失败，请重新安装本软件。  ", false},
                      BindCase{"GateV15.dll", 0, "文件 tradegate.dll 不匹配，交易初始化失败。  ", false},
                      BindCase{"GateV17.dll", 0, "文件 tradegate.dll 不匹配，交易初始化失败。  ", false},
                      BindCase{"NoSuchGate.dll", 0, "交易初始化失败，文件 TradeGate.dll 丢失。  ", false}),
    [](const ::testing::TestParamInfo<BindCase> &info) {
      std::string name = info.param.library;
      return name.substr(0, name.find('.'));
    });

TEST(BindingNames, TableOrderAndTheRealPlugin) {
  EXPECT_STREQ(TradeGateSlotName(0), "GetTraderDllVersion");
  EXPECT_STREQ(TradeGateSlotName(27), "QueryBrokerNotice");
  EXPECT_STREQ(TradeGateSlotName(36), "QueryCFMMC");
  platform::MessageBoxScript::Clear();
  ASSERT_EQ(BindTradePlugin(), 1);
  // The shipped plug-in has no bank-account or margin-centre export; both stay null.
  EXPECT_NE(TradeGate.QueryBank(), nullptr);
  EXPECT_EQ(TradeGate.QueryBankAccount(), nullptr);
  EXPECT_EQ(TradeGate.QueryCFMMC(), nullptr);
  // Bound again while loaded: found by its module handle.
  EXPECT_EQ(BindTradePlugin(), 1);
  EXPECT_EQ(platform::MessageBoxScript::Count(), 0u);
  TradeGate.Clear();
}

}  // namespace
