// Pending orders: numbering, the store and its damaged forms, deleting, firing per
// exchange (kept while the seat is closed), and fuzzed stores.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/tests/ScratchFolder.h"
#include "trading/PendingOrders.h"
#include "trading/TradeGateEntries.h"
#include "trading/TradeLog.h"
#include "trading/TradingStores.h"

namespace {

std::vector<std::string> g_sent;
// The store's file when each order goes out (when a path is watched).
std::string g_watched;
// Holds one copy of the whole file per insert call, in call order.
std::vector<std::string> g_storeAtSend;

int StandInVersion() { return 16; }
// The contract is noted before the exchange is looked at, so g_sent counts refused inserts too.
// SHFE answers as a closed seat, CZCE as a refusal for another reason, and other exchanges accept
// with reference 77.
int StandInInsert(const char *contract, const char *exchange, double, int, int, int, int, char *ref, char *error) {
  g_sent.push_back(contract);
  if (!g_watched.empty()) g_storeAtSend.push_back(ReadAll(g_watched));
  if (std::strcmp(exchange, "SHFE") == 0) {
    std::strcpy(error, "交易所未处于开盘状态");
    return -1;
  }
  if (std::strcmp(exchange, "CZCE") == 0) {
    std::strcpy(error, "资金不足Server message: 3001");
    return -1;
  }
  std::strcpy(ref, "77");
  return 0;
}

class PendingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.Make("norvon-pending"));
    for (const char *d : {"prog", "user", "user/8001", "user/8001/tradelog"}) mkdir((scratch_.root + "/" + d).c_str(), 0777);
    ASSERT_EQ(chdir((scratch_.root + "/prog").c_str()), 0);
    platform::FlushProfileCache();
    platform::MessageBoxScript::Clear();
    SetTradeLogPlace(store_.investorFolder, "20261215");
    TradeGate.Clear();
    TradeGate.slot[0] = reinterpret_cast<FARPROC>(&StandInVersion);
    TradeGate.slot[15] = reinterpret_cast<FARPROC>(&StandInInsert);
    g_sent.clear();
    g_watched.clear();
    g_storeAtSend.clear();
  }
  void TearDown() override {
    // A failed save is remembered outside the fixture, as PendingSaveFailing shows, and would
    // otherwise carry over into the next test.
    ForgetTradingStores();
    TradeGate.Clear();
    SetTradeLogPlace("", "");
    scratch_.Remove();
    platform::FlushProfileCache();
  }
  // Gives a limit order to buy and close 2 speculative lots at 3000, the values that the log line
  // in the firing test spells out.
  CNorvOrderField Pending(const char *exchange, const char *contract, unsigned number) {
    CContractInfo info{};
    std::strcpy(info.exchange, exchange);
    std::strcpy(info.contract, contract);
    return MakePendingOrder(info, number, '0', '1', '1', 3000, 2);
  }
  std::string File() const { return scratch_.root + "/user/8001/Pending.dat"; }

  ScratchFolder scratch_;
  PendingStore store_{"..\\user\\8001\\", nullptr};
  EArray<CNorvOrderField> orders_{128};
};

TEST_F(PendingTest, NumbersStartAt10000001AndMoveOn) {
  EXPECT_EQ(NextPendingOrderNumber(store_), 10000001u);
  // Drops the cached profile, so the next read shows that the following number really reached
  // Consign.ini.
  platform::FlushProfileCache();
  EXPECT_EQ(GetPrivateProfileInt("Config", "Pending", 0, "..\\user\\8001\\Consign.ini"), 10000002u);
  EXPECT_EQ(NextPendingOrderNumber(store_), 10000002u);
  const CNorvOrderField o = Pending("DCE", "m2605", 10000001);
  EXPECT_STREQ(o.orderRef, "10000001");
  EXPECT_STREQ(o.statusText, "开盘后自动申报");
  EXPECT_EQ(o.orderStatus, 'p');
  EXPECT_EQ(o.priceType, '2');
  EXPECT_EQ(std::strlen(o.insertTime), 8u);
}

TEST_F(PendingTest, StoreRoundTripMagicOnlyAndOtherVersions) {
  // The unnamed stream closes at the end of the statement, so the bytes are in the file before the
  // load reads it.
  std::ofstream(File(), std::ios::binary) << "NRPO01";
  LoadPendingOrders(orders_, store_);
  EXPECT_EQ(orders_.GetSize(), 0);
  EXPECT_EQ(ReadAll(File()), "NRPO01");

  orders_.Add(Pending("DCE", "m2605", 10000002));
  orders_.Add(Pending("SHFE", "cu2601", 10000001));
  CNorvOrderField broker = Pending("DCE", "m2605", 5);
  broker.orderStatus = '3';
  orders_.Add(broker);
  SavePendingOrders(orders_, store_);
  // Only the two orders with status 'p' are written: 6 bytes of magic and 2 records of 200 give
  // 406. The broker's order stays out.
  EXPECT_EQ(ReadAll(File()).size(), 6u + 2 * 200u);
  orders_.RemoveAll();
  orders_.Add(broker);
  LoadPendingOrders(orders_, store_);
  ASSERT_EQ(orders_.GetSize(), 3);
  EXPECT_STREQ(orders_.GetItems()[0].orderRef, "5");  // sorted by reference
  EXPECT_STREQ(orders_.GetItems()[1].orderRef, "10000001");
  EXPECT_FALSE(std::ifstream(File() + ".bad").good());

  std::ofstream(File(), std::ios::binary) << "NRPO02" << std::string(200, 'x');
  LoadPendingOrders(orders_, store_);
  // Loading replaces the pending orders already in the array and leaves the broker's: three orders
  // before, one after a store with another magic.
  EXPECT_EQ(orders_.GetSize(), 1);
  EXPECT_EQ(ReadAll(File()), "NRPO01");
  EXPECT_EQ(ReadAll(File() + ".bad").substr(0, 6), "NRPO02");
  EXPECT_NE(ReadAll(scratch_.root + "/user/8001/tradelog/20261215traderec.txt").find("Pending.dat.bad"), std::string::npos);
}

TEST_F(PendingTest, BadRecordsAreSkippedAndTheRestLoads) {
  CNorvOrderField good = Pending("DCE", "m2605", 10000001);
  CNorvOrderField notPending = good;
  notPending.orderStatus = '3';
  CNorvOrderField noNul = good;
  // Fills the whole field, leaving no terminating zero; read as a string it would run on into the
  // next field.
  std::memset(noNul.contract, 'A', sizeof noNul.contract);
  std::string data = "NRPO01";
  for (const CNorvOrderField *o : {&good, &notPending, &noNul}) data.append(reinterpret_cast<const char *>(o), 200);
  data += "cut";
  std::ofstream(File(), std::ios::binary) << data;
  LoadPendingOrders(orders_, store_);
  ASSERT_EQ(orders_.GetSize(), 1);
  EXPECT_STREQ(orders_.GetItems()[0].contract, "m2605");
  // The three records and the 3 stray bytes shrink to 6 + 200 bytes, the good record alone, while
  // the .bad copy keeps all 609.
  EXPECT_EQ(ReadAll(File()).size(), 206u);
  EXPECT_EQ(ReadAll(File() + ".bad"), data);
}

TEST_F(PendingTest, FiringPerExchangeKeepsClosedSeatsAndReportsErrorsOnce) {
  orders_.Add(Pending("DCE", "m2605", 10000001));
  orders_.Add(Pending("SHFE", "cu2601", 10000002));
  orders_.Add(Pending("CZCE", "SR605", 10000003));
  orders_.Add(Pending("DCE", "y2605", 10000004));
  EXPECT_EQ(FirePendingOrders(orders_, "dce", false, store_), 0);  // not armed
  EXPECT_TRUE(g_sent.empty());
  // The exchange matches without regard to case, and both DCE orders go out in array order.
  EXPECT_EQ(FirePendingOrders(orders_, "dce", true, store_), 2);
  EXPECT_EQ(g_sent, (std::vector<std::string>{"m2605", "y2605"}));
  EXPECT_EQ(orders_.GetSize(), 2);
  EXPECT_EQ(platform::MessageBoxScript::Count(), 0u);
  EXPECT_EQ(FirePendingOrders(orders_, "SHFE", true, store_), 0);  // seat still closed: kept
  EXPECT_EQ(orders_.GetSize(), 2);
  // A null exchange fires all of them. The result counts orders that left the list, so the refused
  // CZCE order counts as 1 and the kept SHFE order as 0.
  EXPECT_EQ(FirePendingOrders(orders_, nullptr, true, store_), 1);  // CZCE refused, SHFE kept
  ASSERT_EQ(orders_.GetSize(), 1);
  EXPECT_STREQ(orders_.GetItems()[0].exchange, "SHFE");
  EXPECT_EQ(platform::MessageBoxScript::Count(), 1u);
  EXPECT_EQ(ReadAll(File()).size(), 206u);
  const std::string log = ReadAll(scratch_.root + "/user/8001/tradelog/20261215traderec.txt");
  EXPECT_NE(log.find("预埋单 10000001 触发，m2605以3000.00买平仓投机2手。"), std::string::npos);
  EXPECT_NE(log.find("预埋单下单出错，席位仍未开盘。"), std::string::npos);
  // The log has the refusal without its "Server message: 3001" tail.
  EXPECT_NE(log.find("错误: 10000003，资金不足\r\n"), std::string::npos);

  // Submit status '1' marks the order for the delete that follows.
  orders_.GetItems()[0].submitStatus = '1';
  EXPECT_EQ(DeletePendingOrder(orders_, store_), 1);
  EXPECT_EQ(ReadAll(File()), "NRPO01");
}

TEST_F(PendingTest, EachSendIsSavedBeforeTheNextAndFiredOrdersAreNeverReadBack) {
  std::set<std::string> fired;
  PendingStore store = store_;
  // The set collects the references already sent, so a load can skip them even when the file still
  // has them.
  store.fired = &fired;
  orders_.Add(Pending("DCE", "m2605", 10000001));
  orders_.Add(Pending("DCE", "y2605", 10000002));
  SavePendingOrders(orders_, store);
  const std::string both = ReadAll(File());
  ASSERT_EQ(both.size(), 6u + 2 * 200);
  g_watched = File();
  EXPECT_EQ(FirePendingOrders(orders_, "DCE", true, store), 2);
  ASSERT_EQ(g_storeAtSend.size(), 2u);
  EXPECT_EQ(g_storeAtSend[0], both);
  // The store shrinks from 406 to 206 bytes between the two sends, so a crash after the first send
  // could not send that order twice.
  EXPECT_EQ(g_storeAtSend[1].size(), 6u + 200);  // the first one is out of the store already
  EXPECT_EQ(ReadAll(File()), "NRPO01");

  // A save that fails leaves the sent orders in the file: a later read skips them.
  orders_.Add(Pending("DCE", "p2605", 10000003));
  SavePendingOrders(orders_, store);
  const std::string one = ReadAll(File());
  const std::string blocker = File() + ".tmp";
  // A folder under the temporary file's name makes the save fail and leaves Pending.dat untouched.
  ASSERT_EQ(mkdir(blocker.c_str(), 0777), 0);
  platform::MessageBoxScript::Clear();
  EXPECT_EQ(FirePendingOrders(orders_, "DCE", true, store), 1);
  EXPECT_EQ(ReadAll(File()), one);
  ASSERT_EQ(platform::MessageBoxScript::Count(), 1u);
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].text, "写文件失败，预埋单无法保存。  ");
  EXPECT_TRUE(PendingSaveFailing());
  // The file still holds 10000003, but its reference is in the fired set, so the load leaves it
  // out and the next firing sends nothing.
  LoadPendingOrders(orders_, store);
  EXPECT_FALSE(HasPendingOrders(orders_));
  EXPECT_EQ(FirePendingOrders(orders_, "DCE", true, store), 0);
  EXPECT_EQ(g_sent.size(), 3u);
  // The retry writes the store once the disk takes it.
  rmdir(blocker.c_str());
  RetryTradingStores();
  EXPECT_FALSE(PendingSaveFailing());
  EXPECT_EQ(ReadAll(File()), "NRPO01");
}

TEST_F(PendingTest, UnwritableStoreIsReported) {
  // SetUp never creates this folder, so the file cannot be opened for writing.
  PendingStore nowhere{"..\\user\\missing\\", nullptr};
  orders_.Add(Pending("DCE", "m2605", 1));
  SavePendingOrders(orders_, nowhere);
  auto boxes = platform::MessageBoxScript::Records();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "写文件失败，预埋单无法保存。  ");
}

TEST_F(PendingTest, FuzzedStoresNeverCrash) {
  // The fixed seed gives the same stores on every run, so a failure can be repeated.
  std::mt19937 rng(3);
  for (int round = 0; round < 100; ++round) {
    std::string data = "NRPO01";
    const size_t n = rng() % 700;
    // Up to 699 bytes make at most three whole records plus a cut one. About a quarter of the
    // bytes are forced to 'p', so that some records get past the status check.
    for (size_t i = 0; i < n; ++i) data += static_cast<char>(rng() % 4 == 0 ? 'p' : rng());
    std::ofstream(File(), std::ios::binary) << data;
    orders_.RemoveAll();
    LoadPendingOrders(orders_, store_);
    for (int i = 0; i < orders_.GetSize(); ++i) EXPECT_EQ(orders_.GetItems()[i].orderStatus, 'p');
  }
}

}  // namespace
