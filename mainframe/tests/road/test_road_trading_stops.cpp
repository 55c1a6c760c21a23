// Stops kept through reconnections, as a trader meets them: a stop set on a held position
// through the stop-loss/take-profit dialog stays in its ".sto" file when the position
// answer of a reconnection or of "刷新" briefly lacks the position, and is in memory again
// once the broker lists the position again. Only a user's login empties the files of keys
// without a position, once its login-time check has been confirmed. The dialog open while
// a reconnection reads the positions again changes no file until the position's stops are
// read back, and says why; when the position is gone for good it closes and says so.
#include <atomic>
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
  // A contract held long whose row is not the last one of the broker's position answer:
  // the answer's rows after it come later.
  std::string HeldLongBeforeTheLastRow() const {
    for (size_t i = 0; i + 1 < account.positions.size(); ++i)
      if (account.positions[i].longVolume > 0) return account.positions[i].contract;
    return std::string();
  }
  // The boxes shown with that text.
  static size_t Boxes(const char *text) {
    size_t n = 0;
    for (const auto &b : platform::MessageBoxScript::Records()) n += b.text == text ? 1 : 0;
    return n;
  }
  void PutBack(const std::vector<sim::BrokerPosition> &positions) {
    broker->Edit([&](sim::BrokerAccount &a) { a.positions.insert(a.positions.end(), positions.begin(), positions.end()); });
  }

  // The broker's time for its reply delays, moved by the test (it outlives the broker's
  // threads: the broker stops at the tear-down).
  std::atomic<uint64_t> peerClock{1000};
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

// The stop dialog open on a position while the link breaks and comes back: the refresh
// empties the stop lists and the position list and reads the positions again row by row,
// and the position's stops only after the last row. Until then "添加" and "删除" change
// nothing, say why and leave the dialog open; the position's file keeps its entry, also
// once the position's row is back without its stops. Once they are read, "添加" adds to
// them.
TEST_F(RoadTradingStops, AStopAddedWhileAReconnectionReadsThePositionsAgainKeepsTheFilesEntries) {
  const std::string code = HeldLongBeforeTheLastRow();
  ASSERT_FALSE(code.empty());
  ASSERT_TRUE(StartShown());
  TTradePanel *panel = Panel();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(LogInToTrading(panel));
  const double price = Contract(code)->price;
  ASSERT_NO_FATAL_FAILURE(SetStopThroughDialog(panel, code, price / 2, 1));
  const std::string file = StopFileOf(code);
  ASSERT_EQ(StopsInFile(file), 1);

  broker->SetTimeSource([this] { return peerClock.load(); });
  ASSERT_NO_FATAL_FAILURE(WithStopDialog(panel, code, [&](TSetStopOrderDlg *dialog) {
    ASSERT_EQ(dialog->XPListView1->Items()->Count(), 1);
    // "添加" with a stop typed, and "删除" of the row shown: neither changes anything.
    auto neitherChangesAnything = [&](const char *when) {
      SCOPED_TRACE(when);
      platform::MessageBoxScript::Clear();
      dialog->XPPriceEdit1->SetText(PriceText(code, price / 3));
      dialog->XPEdit1->SetText("1");
      driver.Click(dialog->XPButton3);
      dialog->XPListView1->Items()->Item(0)->SetSelected(true);
      driver.Click(dialog->XPButton5);
      EXPECT_EQ(Boxes(TSetStopOrderDlg::kRefreshingText), 2u);
      EXPECT_EQ(dialog->ModalResult(), mrNone);
      EXPECT_EQ(StopsInFile(file), 1);
      EXPECT_EQ(dialog->XPListView1->Items()->Count(), 1);
    };
    // The link breaks and comes back; the refresh's position answer waits.
    broker->HoldReplies("6014");
    broker->SetReconnects(false);
    broker->DropConnections();
    ASSERT_TRUE(Until([&] { return panel->ConnectionState() < 0; }));
    broker->SetReconnects(true);
    ASSERT_TRUE(Until([&] { return panel->ConnectionState() > 0 && broker->HeldReplies() == 1; }));
    ASSERT_LT(Position(code, '2'), 0);
    neitherChangesAnything("no position listed yet");

    // The answer's rows one at a time, up to the position's: it is listed, its stops not read.
    broker->SetReplyDelay("0", 1000);
    size_t fetches = broker->RequestsOf("0").size();
    broker->ReleaseReplies();
    for (;;) {
      ASSERT_TRUE(Until([&] { return broker->RequestsOf("0").size() > fetches && broker->HeldReplies() == 1; }));
      fetches = broker->RequestsOf("0").size();
      if (Position(code, '2') >= 0) break;
      peerClock += 1000;
    }
    ASSERT_FALSE(StopListsLoaded());
    neitherChangesAnything("the position listed, its stops not read");

    // The rest of the rows: the stops are read, the dialog shows its entry again and "添加"
    // adds the second.
    broker->SetReplyDelay("0", 0);
    peerClock += 1000;
    ASSERT_TRUE(Until([&] { return panel->RefreshMark() == 0 && StopListsLoaded(); }));
    EXPECT_EQ(dialog->ModalResult(), mrNone);
    ASSERT_EQ(dialog->XPListView1->Items()->Count(), 1);
    platform::MessageBoxScript::Clear();
    dialog->XPPriceEdit1->SetText(PriceText(code, price / 3));
    dialog->XPEdit1->SetText("1");
    driver.Click(dialog->XPButton3);
    EXPECT_EQ(Boxes(TSetStopOrderDlg::kRefreshingText), 0u);
    EXPECT_EQ(dialog->XPListView1->Items()->Count(), 2);
    EXPECT_EQ(StopsInFile(file), 2);
  }));
  EXPECT_EQ(CountStopEntries(PositionList().GetItems()[Position(code, '2')]), 2);
  EXPECT_EQ(StopsInFile(file), 2);
}

// The stop dialog open on a position that is closed elsewhere while the link is down: once
// the reconnection has read the positions and their stops, the dialog closes and the trader
// is told why.
TEST_F(RoadTradingStops, TheStopDialogOfAPositionGoneAtAReconnectionClosesAndSaysWhy) {
  const std::vector<std::string> held = HeldLongs();
  ASSERT_FALSE(held.empty());
  const std::string code = held[0];
  ASSERT_TRUE(StartShown());
  TTradePanel *panel = Panel();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(LogInToTrading(panel));
  platform::MessageBoxScript::Clear();
  bool closed = false;
  ASSERT_NO_FATAL_FAILURE(WithStopDialog(panel, code, [&](TSetStopOrderDlg *dialog) {
    TakeAway(code);
    ASSERT_TRUE(Reconnect(panel));
    closed = dialog->ModalResult() != mrNone;
    EXPECT_EQ(Boxes(TSetStopOrderDlg::kPositionGoneText), 0u) << "said before the dialog closed";
  }));
  EXPECT_TRUE(closed);
  EXPECT_EQ(ActiveStopOrderDlg, nullptr);
  ASSERT_EQ(Boxes(TSetStopOrderDlg::kPositionGoneText), 1u);
  for (const auto &b : platform::MessageBoxScript::Records())
    if (b.text == TSetStopOrderDlg::kPositionGoneText) EXPECT_EQ(b.caption, "提示");
}

}  // namespace
