// What the chart views read of the program's market store for the tick list and the quote
// panel: the deals of a tick agent as pushes append them, the trade-detail totals, the day
// and extra records in place, the category's name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "datacore/CDataAgent.h"
#include "datacore/tests/RealTimeTestSupport.h"
#include "techchart/ChartData.h"

namespace {

class ChartDataStoreTest : public RealTimeTest {
 protected:
  // A deal on the quote record of `stk`, pushed.
  void Deal(const STKPTR &stk, DWORD price, float volume, DWORD side) {
    STKREAL &q = Quote(stk.market, stk.index);
    q.last = price;
    q.volume += volume;
    q.lastVolume = volume;
    CDataAgent::DispatchRealData(stk, &q, CHANGE_LAST | CHANGE_TOTALVOLUME | CHANGE_NEWDEAL | side);
  }
};

TEST_F(ChartDataStoreTest, TicksTotalsAndRecordsOfTheStore) {
  IChartData &data = MarketChartData();
  HWND w = Chart();
  const STKPTR stk(0, 0, 3);
  const int ticks = data.Attach(stk, AGENT_TICKS, 0, w);
  const int minutes = data.Attach(stk, AGENT_MINUTES, 0, w);
  const int bars = data.Attach(stk, AGENT_DAYBARS, 1, w);
  ASSERT_GE(ticks, 0);
  ASSERT_GE(minutes, 0);
  ASSERT_GE(bars, 0);
  int n = -1;
  EXPECT_EQ(data.Ticks(ticks, &n), nullptr);
  EXPECT_EQ(n, 0);

  Quote(0, 3).volume = 100;
  Deal(stk, 5000, 2, 0);
  Deal(stk, 5001, 4, CHANGE_BUYERDEAL);
  Deal(stk, 4999, 6, CHANGE_SELLERDEAL);
  const TickRecord *t = data.Ticks(ticks, &n);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(t, CDataAgent::At(ticks)->series);
  EXPECT_EQ(t[1].price, 5001u);
  EXPECT_EQ(t[1].side, 0);
  EXPECT_EQ(t[2].side, 1);
  // Other kinds give no ticks, nor does an agent that is not there.
  EXPECT_EQ(data.Ticks(bars, &n), nullptr);
  EXPECT_EQ(data.Ticks(minutes, &n), nullptr);
  EXPECT_EQ(data.Ticks(-1, &n), nullptr);
  EXPECT_EQ(n, 0);

  // The running totals come from the trade-detail agent only.
  TradeDetailTotals totals;
  EXPECT_FALSE(data.TradeTotals(ticks, &totals));
  ASSERT_TRUE(data.TradeTotals(minutes, &totals));
  const CDataAgent *m = CDataAgent::At(minutes);
  EXPECT_FLOAT_EQ(totals.outer, m->buyVolume);
  EXPECT_FLOAT_EQ(totals.inner, m->sellVolume);
  EXPECT_FLOAT_EQ(totals.turnover, m->money);
  EXPECT_FLOAT_EQ(totals.volume, m->moneyVolume);

  // The day and extra records in place; nothing past the name table.
  EXPECT_EQ(data.DayRecord(stk), &M(0)->days[3]);
  EXPECT_EQ(data.ExtraRecord(stk), &M(0)->extras[3]);
  const STKPTR beyond(0, 0, static_cast<WORD>(M(0)->count));
  EXPECT_EQ(data.DayRecord(beyond), nullptr);
  EXPECT_EQ(data.ExtraRecord(beyond), nullptr);
  EXPECT_EQ(data.Category(beyond), -1);

  // The category's name, cut at its field.
  const int category = data.Category(stk);
  ASSERT_GE(category, 0);
  MKCATEGORY &record = M(0)->info.categories[category];
  std::memcpy(record.name, "ABCDEFGH", sizeof record.name);  // no zero inside the field
  char name[32];
  data.CategoryName(stk, name, sizeof name);
  EXPECT_STREQ(name, "ABCDEFGH");
  data.CategoryName(beyond, name, sizeof name);
  EXPECT_STREQ(name, "");

  // Without a request link the broker queue is not asked for.
  data.RequestStockExtra(stk);

  for (int agent : {ticks, minutes, bars}) data.Detach(agent, w);
  EXPECT_EQ(CDataAgent::LiveCount(), 0);
}

}  // namespace
