// Stops kept through reconnections, as a trader meets them: a stop set on a held position
// through the stop-loss/take-profit dialog stays in its ".sto" file when the position
// answer of a reconnection or of "刷新" briefly lacks the position, and is in memory again
// once the broker lists the position again. Only a user's login empties the files of keys
// without a position, once its login-time check has been confirmed.
#include <string>
#include <vector>

#include "mainframe/tests/road/RoadTradingSupport.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "tradepanel/TOrderTradeLists.h"

namespace {

class RoadTradingStops : public RoadTradingViews {
 protected:
  // The stop entries in the contract's long-position file (the magic and 56-byte records).
  int StopsInFile(const std::string &file) {
    const std::string bytes = ReadText(platform::LexicalNativePath(file));
    if (bytes.size() < 8) return -1;
    return static_cast<int>((bytes.size() - 8) / kStopRecordSize);
  }
  // The long position's file of the contract (the record must exist when it is asked for).
  std::string StopFileOf(const std::string &code) {
    const int record = Position(code, '2');
    return record < 0 ? std::string()
                      : StopFilePath(Engine()->InvestorFolder(), PositionList().GetItems()[record]);
  }
  // The link to the broker breaks and comes back; the refresh of orders, trades and
  // positions that follows has ended.
  bool Reconnect(TTradePanel *panel) {
    broker->SetReconnects(false);
    broker->DropConnections();
    if (!Until([&] {
          driver.Pump();
          return panel->ConnectionState() < 0;
        }))
      return false;
    broker->SetReconnects(true);
    const bool back = Until([&] {
      driver.Pump();
      return panel->ConnectionState() > 0 && panel->RefreshMark() == 0;
    });
    Run(1000);
    return back;
  }
  // The broker's positions of the contract taken away (returned, to be put back).
  std::vector<sim::BrokerPosition> TakeAway(const std::string &code) {
    std::vector<sim::BrokerPosition> taken;
    broker->Edit([&](sim::BrokerAccount &a) {
      for (auto it = a.positions.begin(); it != a.positions.end();) {
        if (it->contract == code) {
          taken.push_back(*it);
          it = a.positions.erase(it);
        } else {
          ++it;
        }
      }
    });
    return taken;
  }
  void PutBack(const std::vector<sim::BrokerPosition> &positions) {
    broker->Edit([&](sim::BrokerAccount &a) { a.positions.insert(a.positions.end(), positions.begin(), positions.end()); });
  }
};

TEST_F(RoadTradingStops, AReplyBrieflyWithoutAPositionKeepsItsStopsOnlyALoginClearsThem) {
  const std::vector<std::string> held = HeldLongs();
  ASSERT_GE(held.size(), 2u);
  const std::string lost = held[0], kept = held[1];
  ASSERT_TRUE(StartShown());
  TTradePanel *panel = Panel();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(LogInToTrading(panel));
  ASSERT_NO_FATAL_FAILURE(SetStopThroughDialog(panel, lost, Contract(lost)->price / 2, 1));
  ASSERT_NO_FATAL_FAILURE(SetStopThroughDialog(panel, kept, Contract(kept)->price / 2, 1));
  const std::string lostFile = StopFileOf(lost), keptFile = StopFileOf(kept);
  ASSERT_EQ(StopsInFile(lostFile), 1);

  // A reconnection whose position answer lacks the position, then "刷新" of the orders
  // page with the same answer: the stop stays in its file.
  const std::vector<sim::BrokerPosition> taken = TakeAway(lost);
  ASSERT_FALSE(taken.empty());
  ASSERT_TRUE(Reconnect(panel));
  EXPECT_LT(Position(lost, '2'), 0);
  EXPECT_EQ(StopsInFile(lostFile), 1) << "wiped by a reconnection";
  ASSERT_TRUE(Navigate(panel, "当日委托"));
  driver.Click(panel->Lists()->XPButton4);
  ASSERT_TRUE(Until([&] {
    driver.Pump();
    return panel->RefreshMark() == 0;
  }));
  Run(1000);
  EXPECT_EQ(StopsInFile(lostFile), 1) << "wiped by 刷新";

  // The broker lists the position again: its stop is back on it.
  PutBack(taken);
  ASSERT_TRUE(Reconnect(panel));
  ASSERT_GE(Position(lost, '2'), 0);
  EXPECT_EQ(CountStopEntries(PositionList().GetItems()[Position(lost, '2')]), 1);
  EXPECT_EQ(StopsInFile(lostFile), 1);

  // The position is closed elsewhere for good; a new login shows the check page (the kept
  // position's stop), and its "确认" empties the file of the key without a position.
  TakeAway(lost);
  ASSERT_TRUE(LogInToTradingAgain(panel, false));
  ASSERT_EQ(panel->PageId(), 9);
  EXPECT_EQ(StopsInFile(lostFile), 1) << "emptied before the check was confirmed";
  // The check lists the kept position's stop; the other key has no position to show.
  driver.Pump();
  EXPECT_TRUE(DrawnStartingWith(panel->Panel21, kept));
  EXPECT_FALSE(DrawnStartingWith(panel->Panel21, lost));
  Shot(panel->Panel21, "trading_login_check_stops");
  driver.Click(panel->XPButton50);
  ASSERT_EQ(panel->PageId(), 12);
  EXPECT_EQ(StopsInFile(lostFile), 0);
  EXPECT_EQ(StopsInFile(keptFile), 1);
  EXPECT_EQ(CountStopEntries(PositionList().GetItems()[Position(kept, '2')]), 1);
}

}  // namespace
