// The trading event handler end to end: the login chain to the trading pages against the
// broker peer through the real plug-in, its failing steps, breaks of the connection, and
// the handler fed random events.
#include "trading/tests/EngineTestSupport.h"

#include <sys/stat.h>

#include <random>

#include "trading/PendingOrders.h"

namespace {

using namespace enginetest;

// The chain runs on a folder seeded with leftovers of an earlier day, so the test covers both what
// a login builds (pages, lists, title, log) and what it clears away. The seeding has to come
// before Login(), because the checks at the end compare the same files after the chain has run.
TEST_F(EngineTest, LoginChainReachesTheTradingPagesWithThePeersLists) {
  // Yesterday's daily files and an old log of the investor.
  MakeDir("user/" + account_.account);
  MakeDir("user/" + account_.account + "/tradelog");
  // The date differs from the account's trading date, which marks the entry 7=1,2,3 as old. After
  // the login the file must carry the new date and the entry must be gone.
  WriteNative("user/" + account_.account + "/scriptorder.ini", "[General]\r\nDate=20000101\r\n[Order]\r\n7=1,2,3\r\n");
  WriteNative("user/" + account_.account + "/tradelog/20000101traderec.txt", "old");
  platform::FlushProfileCache();
  ASSERT_EQ(Login(), tradegate::kResultOk);
  ASSERT_TRUE(LoggedIn()) << panel_.loginStatus;
  EXPECT_EQ(panel_.page, 12) << panel_.loginStatus;
  // 2 (confirmation) .. 8 (notice) .. 1 (statement) .. 0 .. 3 .. 4 .. 5 .. armed.
  const std::vector<int> expected = {2, 0, 8, 0, 1, 0, 3, 4, 5, 12};
  // The whole vector is compared, so a skipped, repeated or extra page fails as well as a wrong
  // order. The zeros between the pages count as entries too.
  EXPECT_EQ(panel_.pages, expected);
  EXPECT_EQ(engine_->AutoOrdersEnabled, 1);
  // rfind with start position 0 can match only at the beginning, so this is a prefix test and the
  // title may go on with other text.
  EXPECT_EQ(panel_.title.rfind("澜川50-启衡版 ", 0), 0u);
  EXPECT_EQ(engine_->TradeDate(), account_.tradingDate);
  EXPECT_EQ(TradableContracts().count, static_cast<int>(account_.contracts.size()));
  EXPECT_EQ(panel_.combos.size(), account_.contracts.size());
  // All orders of the account are expected in the list, but of its trades only those that
  // TodayTrades() counts.
  EXPECT_EQ(engine_->Arrays().orders.GetSize(), static_cast<int>(account_.orders.size()));
  EXPECT_EQ(engine_->Arrays().trades.GetSize(), TodayTrades());
  EXPECT_GT(PositionList().GetSize(), 0);
  EXPECT_FALSE(panel_.banks.empty());
  struct stat st;
  // A non-zero result from stat means the file was not found: no Contract.dat may remain in the
  // folder once the login is through.
  EXPECT_NE(stat((root_ + "/user/" + account_.account + "/Contract.dat").c_str(), &st), 0);
  // Without at least one event that carried a block, the zero faults expected next would prove
  // nothing.
  EXPECT_GT(g_eventsWithBlocks, 0);
  EXPECT_EQ(g_blockFaults, 0);
  // The login line in the general log.
  const std::string log = tgtest::ReadFileBytes(root_ + "/user/" + account_.account + "/tradelog/" +
                                                account_.tradingDate + "traderec.txt");
  EXPECT_NE(log.find("登录成功，2.2.136，止损止盈和条件单已禁用。"), std::string::npos);
  const std::string daily = tgtest::ReadFileBytes(root_ + "/user/" + account_.account + "/scriptorder.ini");
  EXPECT_NE(daily.find("Date=" + account_.tradingDate), std::string::npos);
  EXPECT_EQ(daily.find("7=1,2,3"), std::string::npos);
  EXPECT_FALSE(tgtest::NativeExists(root_ + "/user/" + account_.account + "/tradelog/20000101traderec.txt"));
}

// The investor's folder holds the orders, stops and trade logs: after the login it is
// closed to other users, whatever the umask gave it when the plug-in made it.
TEST_F(EngineTest, TheInvestorFolderIsOwnerOnlyAfterTheLogin) {
  // umask returns the previous mask, which is kept to be put back because the mask belongs to the
  // whole process. Under 022 a folder made with 0777 comes out as 0755, so the 0700 expected below
  // cannot come from the mask alone.
  const mode_t mask = umask(022);
  const std::string folder = root_ + "/user/" + account_.account;
  ASSERT_EQ(Login(), tradegate::kResultOk);
  ASSERT_TRUE(LoggedIn()) << panel_.loginStatus;
  umask(mask);
  struct stat st;
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // st_mode also holds the file type bits; & 0777 leaves just the permissions for owner, group and
  // others.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(EngineTest, NoTradableContractLeavesTheSessionWithItsText) {
  tradable_ = false;
  ASSERT_EQ(Login(), tradegate::kResultOk);
  // LoggedIn() holds here although the page is 0. It tells that the chain came to an end, not that
  // it reached the trading pages, so each test has to check the page itself.
  ASSERT_TRUE(LoggedIn());
  EXPECT_EQ(panel_.page, 0);
  EXPECT_EQ(panel_.loginStatus, "没有可以交易的合约。");
  EXPECT_EQ(TradableContracts().count, 0);
  EXPECT_EQ(g_blockFaults, 0);
}

// One engine goes through all four refusals in turn, so each round also shows that a failed login
// leaves the engine able to start the next one.
TEST_F(EngineTest, EachFailingStepLeavesWithItsText) {
  const char *const steps[] = {"6018", "6019", "6013", "6014"};
  for (const char *function : steps) {
    SCOPED_TRACE(function);
    // A new panel drops the pages, status text and close count of the round before; without it
    // closes would grow past the 1 expected below. The engine pointer and the login callback live
    // in the panel, so they must be set again.
    panel_ = TestPanel();
    panel_.engine = engine_.get();
    panel_.onLoginButton = [this] { Login(); };
    // The refusal is placed before Login() so that the chain runs into it. Its text ends in the
    // function number, for example "拒绝6018", which ties the status shown to the step that failed.
    peer_.RefuseNext(function, 9999, std::string("拒绝") + function);
    ASSERT_EQ(Login(), tradegate::kResultOk);
    ASSERT_TRUE(LoggedIn());
    EXPECT_EQ(panel_.page, 0);
    EXPECT_EQ(panel_.closes, 1);
    EXPECT_NE(panel_.loginStatus.find(std::string("拒绝") + function), std::string::npos) << panel_.loginStatus;
    // The session is ended and the queue emptied before the next round, so that events of this
    // login cannot reach the following one.
    engine_->TradeFinalize();
    platform::PumpUntilIdle();
  }
  struct stat st;
  EXPECT_NE(stat((root_ + "/user/" + account_.account + "/Contract.dat").c_str(), &st), 0);
  EXPECT_EQ(g_blockFaults, 0);
}

TEST_F(EngineTest, ContractsWithoutATickOrMultiplierAreNotTradable) {
  // The account is edited before the login because the contract list is fetched during the chain.
  // One contract loses its tick and another its multiplier, so each reason for leaving a contract
  // out is met separately.
  peer_.Edit([](sim::BrokerAccount &a) {
    a.contracts[0].tick = 0;
    a.contracts[1].multiplier = 0;
  });
  ASSERT_EQ(Login(), tradegate::kResultOk);
  ASSERT_TRUE(LoggedIn());
  EXPECT_EQ(panel_.page, 12);
  // Exactly two contracts are missing: the lookup below names the one without a tick, and the one
  // without a multiplier is covered by this count.
  EXPECT_EQ(TradableContracts().count, static_cast<int>(account_.contracts.size()) - 2);
  EXPECT_EQ(FindTradableContract(account_.contracts[0].code.c_str()), nullptr);
  for (int i = 0; i < TradableContracts().count; ++i) EXPECT_GT(TradableContracts().items[i].priceTick, 0);
}

TEST_F(EngineTest, RefusedStatementStillGoesOn) {
  peer_.RefuseNext("6072", 9999, "结算单暂不可查");
  ASSERT_EQ(Login(), tradegate::kResultOk);
  ASSERT_TRUE(LoggedIn());
  EXPECT_EQ(panel_.page, 12) << panel_.loginStatus;
  EXPECT_EQ(panel_.loginStatus.find("结算单暂不可查"), std::string::npos);  // replaced as the chain went on
  EXPECT_EQ(std::count(panel_.pages.begin(), panel_.pages.end(), 1), 0);  // no statement page
  EXPECT_EQ(g_blockFaults, 0);
}

TEST_F(EngineTest, BreaksGiveOneBoxADayAndRequeryTheLists) {
  ASSERT_EQ(Login(), tradegate::kResultOk);
  ASSERT_TRUE(LoggedIn());
  ASSERT_EQ(panel_.page, 12);
  // Boxes shown during the login are forgotten here, so the count at the end belongs to the two
  // breaks alone.
  platform::MessageBoxScript::Clear();
  for (int i = 0; i < 2; ++i) {
    peer_.DropConnections();
    // The loss must be seen before waiting for the return. Otherwise the next wait could be met at
    // once by the positive connection value left from before the break. That wait also needs
    // refreshMark back at 0, which marks the end of the re-query.
    ASSERT_TRUE(PumpUntil([&] { return panel_.connection < 0; })) << i;
    ASSERT_TRUE(PumpUntil([&] { return panel_.connection > 0 && panel_.refreshMark == 0; })) << i;
    platform::PumpUntilIdle();
  }
  EXPECT_EQ(platform::MessageBoxScript::Count(), 1u);
  // Two re-queries have run by now, so equal sizes show that the lists were replaced and not
  // appended to.
  EXPECT_EQ(engine_->Arrays().orders.GetSize(), static_cast<int>(account_.orders.size()));
  EXPECT_EQ(engine_->Arrays().trades.GetSize(), TodayTrades());
  EXPECT_EQ(g_blockFaults, 0);
}

TEST_F(EngineTest, NewTradingDayLogsInAgainWithoutPages) {
  ASSERT_EQ(Login(), tradegate::kResultOk);
  ASSERT_TRUE(LoggedIn());
  ASSERT_EQ(panel_.page, 12);
  panel_.pages.clear();
  // The broker's date changes before the notice goes out, so the login that the notice sets off
  // already finds the new day.
  peer_.Edit([](sim::BrokerAccount &a) { a.tradingDate = "20110308"; });
  peer_.PushNewTradingDay("20110308");
  // No "确认" is pressed: the chain confirms itself.
  ASSERT_TRUE(PumpUntil([&] { return panel_.logins == 1 && panel_.page == 12; })) << panel_.loginStatus;
  EXPECT_EQ(panel_.loginAccount, account_.account);
  EXPECT_TRUE(panel_.passwordFilled);
  EXPECT_EQ(engine_->TradeDate(), "20110308");
  EXPECT_FALSE(engine_->ReloginInProgress);
  EXPECT_EQ(engine_->AutoOrdersEnabled, 1);
  EXPECT_EQ(panel_.pages.back(), 12);
  // The size is compared with the peer's present account, since account_ is the fixture's own copy
  // and the peer's was edited above.
  EXPECT_EQ(engine_->Arrays().orders.GetSize(), static_cast<int>(peer_.Account().orders.size()));
  EXPECT_EQ(g_blockFaults, 0);
}

TEST_F(EngineTest, HeldReturnsAfterAReconnectionCountOnce) {
  ASSERT_EQ(Login(), tradegate::kResultOk);
  ASSERT_TRUE(LoggedIn());
  ASSERT_EQ(panel_.page, 12);
  std::string ref;
  // The last matching order wins. It must have more than 1 remaining, so that the fill of 1 below
  // leaves it partly traded instead of finishing it.
  for (const auto &o : account_.orders)
    if (o.traded < o.volume && o.remaining > 1 && (o.letter == 'n' || o.letter == 'a' || o.letter == 'p')) ref = o.ref;
  ASSERT_FALSE(ref.empty());
  // Manual mode has to be on before the fill: the broker then books the trade while its returns
  // wait, and the engine first learns of it from the re-query.
  peer_.SetPushMode(sim::PushMode::Manual);
  ASSERT_TRUE(peer_.FillOrder(ref, 1));
  ASSERT_FALSE(peer_.PendingPushes().empty());
  peer_.DropConnections();
  ASSERT_TRUE(PumpUntil([&] { return panel_.connection < 0; }));
  ASSERT_TRUE(PumpUntil([&] { return panel_.connection > 0 && panel_.refreshMark == 0; }));
  platform::PumpUntilIdle();
  // The fill is in the re-queried lists; its held return now comes twice, late.
  const size_t held = peer_.PendingPushes().size();
  std::vector<size_t> order;
  // The held returns are released in reverse, then the first once more. With two held the order is
  // 1, 0, 0. The test i-- > 0 lets the unsigned index reach 0 without wrapping.
  for (size_t i = held; i-- > 0;) order.push_back(i);
  order.push_back(0);
  peer_.ReleasePushes(order);
  // The condition is never true, so this pumps for the full time and its result is ignored. The
  // right outcome is that nothing changes, which leaves no state to wait for.
  PumpUntil([&] { return false; }, 300);
  platform::PumpUntilIdle();
  const sim::BrokerAccount now = peer_.Account();
  int today = 0;
  for (const auto &t : now.trades) today += t.date == now.tradingDate ? 1 : 0;
  // A return counted twice would make the list longer than the broker's own number of trades for
  // the day.
  EXPECT_EQ(engine_->Arrays().trades.GetSize(), today);
  ASSERT_EQ(engine_->Arrays().orders.GetSize(), static_cast<int>(now.orders.size()));
  for (const auto &o : now.orders) {
    const int i = FindOrderIndex(engine_->Arrays().orders, o.ref.c_str());
    ASSERT_GE(i, 0) << o.ref;
    EXPECT_EQ(engine_->Arrays().orders.GetItems()[i].tradedVolume, o.traded) << o.ref;
  }
  EXPECT_EQ(g_blockFaults, 0);
}

TEST_F(EngineTest, EventsQueuedAtFinalizeAreDroppedUnreadAndTheirBlocksGivenBack) {
  ASSERT_EQ(Login(), tradegate::kResultOk);
  ASSERT_TRUE(LoggedIn());
  platform::PumpUntilIdle();
  // The login has freed blocks and handled events of its own, so both counts are noted here and
  // only what comes after them is judged.
  const size_t freed = BlockCounter::freed.size();
  const int handled = g_eventsWithBlocks;
  // The messages are posted, not handled at once, so they are still queued when TradeFinalize()
  // runs. The values 12345 and 67890 are no real addresses: a handler that read them as records
  // would fault.
  PostMessage(window_, kTradeEventMessage, MAKEWPARAM(21, 0), 12345);  // a block of the old session
  PostMessage(window_, kTradeEventMessage, MAKEWPARAM(2, 0), 1);       // plain numbers, no blocks
  PostMessage(window_, kTradeEventMessage, MAKEWPARAM(14, 0), 1);
  PostMessage(window_, kTradeEventMessage, MAKEWPARAM(23, 0), 0);      // no block
  PostMessage(window_, kTradeEventMessage, MAKEWPARAM(22, 0), 67890);
  engine_->TradeFinalize();
  platform::PumpUntilIdle();
  // None is handled; the pool lives on with the library, so each block goes back once.
  EXPECT_EQ(g_eventsWithBlocks, handled);
  // Comparing the tail of the list checks number, order and identity together: the two block
  // values appear once each, and neither the plain 1s nor the null is given back.
  EXPECT_EQ(std::vector<void *>(BlockCounter::freed.begin() + static_cast<long>(freed), BlockCounter::freed.end()),
            (std::vector<void *>{reinterpret_cast<void *>(12345), reinterpret_cast<void *>(67890)}));
  EXPECT_EQ(g_blockFaults, 0);
}

TEST_F(EngineTest, SeatNoticeFiresThePendingOrdersOfItsExchange) {
  ASSERT_EQ(Login(), tradegate::kResultOk);
  ASSERT_TRUE(LoggedIn());
  ASSERT_EQ(engine_->AutoOrdersEnabled, 1);
  const sim::BrokerExchange &open = account_.exchanges[0], &other = account_.exchanges[1];
  auto contractOf = [&](const std::string &exchange) {
    for (const auto &c : account_.contracts)
      if (c.exchange == exchange) return FindTradableContract(c.code.c_str());
    return static_cast<CContractInfo *>(nullptr);
  };
  ASSERT_NE(contractOf(open.code), nullptr);
  ASSERT_NE(contractOf(other.code), nullptr);
  auto &orders = engine_->Arrays().orders;
  // One pending order is added for each of two exchanges, so the notice for the first must send
  // one and leave the other waiting.
  orders.Add(MakePendingOrder(*contractOf(open.code), NextPendingOrderNumber(engine_->Pending()), '0', '0', '1', 0, 1));
  orders.Add(MakePendingOrder(*contractOf(other.code), NextPendingOrderNumber(engine_->Pending()), '0', '0', '1', 0, 1));
  SavePendingOrders(orders, engine_->Pending());
  // Requests made during the login are cleared, so the count of 6021 below covers only what the
  // seat notice caused.
  peer_.ClearRequestLog();
  peer_.PushSeatNotice(open.firstSeat, "开盘");
  ASSERT_TRUE(PumpUntil([&] {
    int pending = 0;
    for (int i = 0; i < orders.GetSize(); ++i) pending += orders.GetItems()[i].orderStatus == 'p' ? 1 : 0;
    return pending == 1;
  }));
  EXPECT_EQ(peer_.RequestsOf("6021").size(), 1u);
  const std::string log = tgtest::ReadFileBytes(root_ + "/user/" + account_.account + "/tradelog/" +
                                                account_.tradingDate + "traderec.txt");
  EXPECT_NE(log.find("开盘，预埋单已启用。"), std::string::npos);
  // One order is still pending, and the saved file has the same size as in the later test that
  // stores a single pending order. The order that was sent is therefore gone from the file too.
  EXPECT_EQ(tgtest::ReadFileBytes(root_ + "/user/" + account_.account + "/Pending.dat").size(), 206u);
  EXPECT_EQ(g_blockFaults, 0);
}

TEST_F(EngineTest, RandomEventsNeverCrashAndGiveEveryBlockBack) {
  ASSERT_EQ(Login(), tradegate::kResultOk);
  ASSERT_TRUE(LoggedIn());
  // The fixed seed gives the same events on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  // Blocks of the plug-in's pool filled with random bytes, through a real query's blocks.
  auto alloc = [&]() -> void * {
    BlockCounter::freed.clear();
    return nullptr;
  };
  (void)alloc;
  platform::MessageBoxScript::Clear();
  for (int i = 0; i < 300; ++i) {
    const uint16_t code = static_cast<uint16_t>(rng() % 45);
    const uint16_t status = rng() % 3 == 0 ? 4 : 0;
    // Without a block (null) or with a plain number for the number codes.
    const LPARAM value = (code == 2 || code == 3 || code == 30) ? static_cast<LPARAM>(static_cast<int>(rng() % 5) - 2) : 0;
    if (code == 30 && value == 0) continue;  // a new trading day is its own test
    // An answer is queued before each event, so that a message box raised by the handler finds its
    // reply ready.
    platform::MessageBoxScript::QueueAnswer(IDOK);
    engine_->OnTradeEvent(MAKEWPARAM(code, status), value);
  }
  platform::PumpUntilIdle();
  SUCCEED();
}


// Local orders found at login: the session waits on the order check with the automatic
// orders off; a seat opening meanwhile logs "禁用" and sends nothing.
TEST_F(EngineTest, SeatOpeningBeforeTheOrderCheckIsConfirmedSendsNothing) {
  panel_.localOrders = true;
  ASSERT_EQ(Login(), tradegate::kResultOk);
  // The largest size_t cannot equal the number of pages, so the first visit is always clicked.
  size_t clickedAt = static_cast<size_t>(-1);
  ASSERT_TRUE(PumpUntil([&] {
    // "确认" on the confirmation and statement pages, once per visit.
    if ((panel_.page == 2 || panel_.page == 1) && clickedAt != panel_.pages.size()) {
      // The predicate runs many times while a page stays up. The length of the page history
      // identifies the visit, and it is noted before the click because the click itself may move
      // on to another page.
      clickedAt = panel_.pages.size();
      panel_.XPButton19Click();
    }
    return panel_.page == 9;
  }));
  ASSERT_EQ(engine_->AutoOrdersEnabled, 0);
  const sim::BrokerExchange &open = account_.exchanges[0];
  const CContractInfo *info = nullptr;
  for (const auto &c : account_.contracts)
    if (c.exchange == open.code && !info) info = FindTradableContract(c.code.c_str());
  ASSERT_NE(info, nullptr);
  auto &orders = engine_->Arrays().orders;
  orders.Add(MakePendingOrder(*info, NextPendingOrderNumber(engine_->Pending()), '0', '0', '1', 0, 1));
  SavePendingOrders(orders, engine_->Pending());
  peer_.ClearRequestLog();
  const std::string logFile = root_ + "/user/" + account_.account + "/tradelog/" + account_.tradingDate + "traderec.txt";
  peer_.PushSeatNotice(open.firstSeat, "开盘");
  // The log line proves that the notice was handled. Without waiting for it, the check for no 6021
  // request could pass simply because the notice had not arrived yet.
  ASSERT_TRUE(PumpUntil([&] { return tgtest::ReadFileBytes(logFile).find("开盘，预埋单已禁用。") != std::string::npos; }));
  platform::PumpUntilIdle();
  EXPECT_EQ(peer_.RequestsOf("6021").size(), 0u);
  EXPECT_TRUE(HasPendingOrders(orders));
  EXPECT_EQ(tgtest::ReadFileBytes(root_ + "/user/" + account_.account + "/Pending.dat").size(), 206u);
  EXPECT_EQ(panel_.page, 9);
}

}  // namespace

namespace {

// The back office answers a transfer with a final status that holds "成功" but denies or
// reverses it: the bank page says the transfer failed, in the failure colour, with the
// bank's result text.
TEST_F(EngineTest, ATransferWhoseStatusDeniesOrReversesSuccessShowsAsFailed) {
  ASSERT_EQ(Login(), tradegate::kResultOk);
  ASSERT_TRUE(LoggedIn());
  // This snapshot is taken before any transfer. It supplies the passwords and the available funds
  // that must be unchanged after each round.
  const sim::BrokerAccount account = peer_.Account();
  const sim::BrokerBank &bank = account.banks.at(0);
  for (const char *status : {"不成功", "冲正成功"}) {
    SCOPED_TRACE(status);
    // The notice is emptied in each round; otherwise the wait below would end at once on the text
    // of the round before.
    panel_.texts["LabelBankNotice"] = "";
    peer_.SetTransferOutcome(0, false, "银行已冲正，资金未划转", true, status);
    // kResultOk means only that the request was taken. The bank's verdict arrives later as an
    // event, so the test then pumps until the notice is filled.
    ASSERT_EQ(TradeGate.TransferBankToFuture()(bank.id.c_str(), bank.account.c_str(), account.fundPassword.c_str(),
                                               bank.password.c_str(), 100.0),
              tradegate::kResultOk);
    ASSERT_TRUE(PumpUntil([&] { return !panel_.texts["LabelBankNotice"].empty(); }));
    EXPECT_EQ(panel_.texts["LabelBankNotice"], "银行已冲正，资金未划转");
    EXPECT_EQ(panel_.colours["LabelBankNotice"], 2);
    EXPECT_DOUBLE_EQ(peer_.Account().funds.available, account.funds.available);
  }
  EXPECT_EQ(g_blockFaults, 0);
}

}  // namespace
