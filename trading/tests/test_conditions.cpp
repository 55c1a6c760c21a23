// Condition orders: the stored record and its older versions, the three stores with their
// damaged-file rules, the fired history's trim, the snapshot, the trigger rule and the step
// a fired order becomes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "elib/PackTime.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/tests/ScratchFolder.h"
#include "trading/ConditionOrders.h"
#include "trading/TradeLog.h"
#include "trading/TradingStores.h"
#include "trading/tests/ConditionTestSupport.h"

namespace {

// Replaces the whole file, in binary mode so that record bytes go out unchanged. A failed open is
// not reported here; it shows only in a test's later checks.
void WriteAll(const std::string &path, const std::string &data) {
  std::ofstream out(path, std::ios::binary);
  out << data;
}
// True for a directory as well as a file; every failure of stat counts as absent.
bool Exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The stops follow from the trigger: 70000 gives a stop loss of 69990 and a take profit of 70020,
// which later tests expect as numbers. A validDay of 0 means permanent. The placing time is
// 9:30:05 on 14 December 2026, so tests about another time must overwrite it.
ConditionOrder_Save_14 Order(const char *contract, double trigger, int validDay = 0) {
  ConditionOrder_Save_14 o = BuyAtOrAbove(contract, trigger, 2);
  o.tickOffset = 1;
  o.timeout = 5;
  o.stopLoss = trigger - 10;
  o.takeProfit = trigger + 20;
  o.trailing = 3;
  o.validDay = validDay;
  // Stored as 0 so that the 1 expected after reading versions 10 to 12 can only come from the
  // conversion.
  o.reInput = 0;
  o.placed.wYear = 2026;
  o.placed.wMonth = 12;
  o.placed.wDay = 14;
  o.placed.wHour = 9;
  o.placed.wMinute = 30;
  o.placed.wSecond = 5;
  return o;
}

// A size below the full record gives the leading bytes of the struct, which the tests use as the
// record of an older version, such as 88 bytes for NRDL13. The size must not exceed the struct.
std::string Bytes(const ConditionOrder_Save_14 &o, size_t size = kConditionRecordSize) {
  return std::string(reinterpret_cast<const char *>(&o), size);
}

// Each test gets its own folder tree and a table of two contracts, cu2601 and SR605. Loading
// matches orders against that table, so ag2606 serves as the contract that is not traded.
class ConditionStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.Make("norvon-conditions"));
    // Parents come before their children, since mkdir creates only the last part of a path.
    for (const char *d : {"prog", "user", "user/8001", "user/8001/tradelog"}) mkdir((scratch_.root + "/" + d).c_str(), 0777);
    ASSERT_EQ(chdir((scratch_.root + "/prog").c_str()), 0);
    platform::FlushProfileCache();
    platform::MessageBoxScript::Clear();
    // The braces zero every field not set below. The block is handed to the table by Take and is
    // not deleted here; TearDown calls Free on the table.
    auto *block = new CContractInfo[2]{};
    std::strcpy(block[0].contract, "cu2601");
    std::strcpy(block[0].exchange, "SHFE");
    block[0].priceTick = 10;
    block[0].stk = STKPTR(3, 0, 1);
    std::strcpy(block[1].contract, "SR605");
    std::strcpy(block[1].exchange, "CZCE");
    block[1].priceTick = 1;
    block[1].stk = STKPTR(3, 0, 2);
    TradableContracts().Take(block, 2);
    store_.investorFolder = "..\\user\\8001\\";
    // The day given here begins the log file names, and Log reads files of exactly that day.
    SetTradeLogPlace(store_.investorFolder, "20261215");
  }
  void TearDown() override {
    ForgetTradingStores();
    TradableContracts().Free();
    SetTradeLogPlace("", "");
    platform::MessageBoxScript::Clear();
    scratch_.Remove();
    platform::FlushProfileCache();
  }
  std::string Path(const char *name) const { return scratch_.root + "/user/8001/" + name; }
  std::string Log(char c) const { return ReadAll(scratch_.root + "/user/8001/tradelog/20261215tradere" + std::string(1, c) + ".txt"); }
  // Writes the six magic bytes without a terminator, then each order cut to the version's record
  // size. The tail adds raw bytes after the last whole record, to imitate a record that was cut.
  void WriteList(const char *magic, const std::vector<ConditionOrder_Save_14> &orders, size_t size,
                 const std::string &tail = std::string()) {
    std::string data(magic, 6);
    for (const auto &o : orders) data += Bytes(o, size);
    WriteAll(Path("DEALLIST.SET"), data + tail);
  }
  // With the default day, an order valid on 20261214 has expired and one valid on 20261215 is
  // still good. No day carry is passed.
  int Load(unsigned day = 20261215) { return LoadConditionOrders(orders_, store_, day); }
  // The index is not checked, so tests assert the loaded count before they call this.
  ConditionOrder_Save_14 At(int i) const { return SavedOrder(orders_.GetItems()[i]); }

  ScratchFolder scratch_;
  ConditionStore store_;
  EArray<ConditionOrder> orders_{16};
};

TEST_F(ConditionStoreTest, ValidityDaysAndTradableContracts) {
  // Yesterday's day order is not loaded but stays in the file until the next save; today's
  // stays; an order of a contract not traded in this session is dropped.
  WriteList("NRDL14", {Order("cu2601", 70000, 20261214), Order("CU2601", 70100, 20261215), Order("ag2606", 5000),
                       Order("SR605", 6000)},
            104);
  const std::string before = ReadAll(Path("DEALLIST.SET"));
  // Of the four stored orders the first has expired and ag2606 is not in the table, which leaves
  // two.
  ASSERT_EQ(Load(), 2);
  EXPECT_DOUBLE_EQ(At(0).triggerPrice, 70100);  // matched without regard to case
  EXPECT_EQ(orders_.GetItems()[0].stk, STKPTR(3, 0, 1));
  EXPECT_EQ(orders_.GetItems()[1].stk, STKPTR(3, 0, 2));
  // Leaving orders out is not damage: a file of the current version is neither rewritten nor
  // copied aside by the load.
  EXPECT_EQ(ReadAll(Path("DEALLIST.SET")), before);
  EXPECT_FALSE(Exists(Path("DEALLIST.SET.bad")));
  ASSERT_EQ(SaveConditionOrders(orders_, store_), 1);
  // This store has no set-aside list, so the save writes the array alone and the expired order and
  // ag2606 leave the file.
  EXPECT_EQ(ReadAll(Path("DEALLIST.SET")), "NRDL14" + Bytes(At(0)) + Bytes(At(1)));
}

// With the engine's set-aside list, the valid orders of a contract missing from the table
// (ag2606) are written back after the array's orders by every save, also when an older
// file is converted at once; an expired one and one that fired in this run are not; a save
// of another investor's store does not take them.
TEST_F(ConditionStoreTest, OrdersOfAMissingContractAreWrittenBackAfterTheLoadedOnes) {
  // The store and its later copy hold plain pointers to these two locals, which therefore have to
  // outlive both.
  SetAsideConditions aside;
  std::set<std::string> fired;
  ConditionStore store = store_;
  store.setAside = &aside;
  store.fired = &fired;
  const ConditionOrder_Save_14 permanent = Order("ag2606", 5000), today = Order("ag2606", 5100, 20261215),
                               expired = Order("ag2606", 5200, 20261214), firedOne = Order("ag2606", 5300);
  struct Case {
    const char *magic;
    size_t size;
    bool rewritten;  // converted and written at once
  };
  for (const Case &c : {Case{"NRDL14", 104, false}, Case{"NRDL13", 88, true}}) {
    SCOPED_TRACE(c.magic);
    // Gives the record as it stands after being read from a file of this version: the bytes the
    // version does not store are zero. For NRDL13 these are the last 104 - 88 = 16 bytes; for
    // NRDL14 nothing is cleared.
    auto inVersion = [&](ConditionOrder_Save_14 o) {
      std::memset(reinterpret_cast<uint8_t *>(&o) + c.size, 0, sizeof o - c.size);
      return o;
    };
    // The key is the investor folder, a bar and the record's bytes. It must use the converted
    // form, because a key made from the full record would differ in the bytes an 88-byte record
    // lacks. The assignment also drops the previous round's key.
    fired = {store.investorFolder + "|" + Bytes(inVersion(firedOne))};
    WriteList(c.magic, {Order("cu2601", 70000), permanent, today, expired, firedOne}, c.size);
    // Only cu2601 reaches the array; the other four orders are of ag2606.
    ASSERT_EQ(LoadConditionOrders(orders_, store, 20261215), 1);
    const std::string kept = Bytes(inVersion(permanent)) + Bytes(inVersion(today));
    // Read before any explicit save, so the set-aside orders must already be in the file that the
    // load itself wrote.
    if (c.rewritten) EXPECT_EQ(ReadAll(Path("DEALLIST.SET")), "NRDL14" + Bytes(At(0)) + kept);
    // For NRDL13 this is the second write, and it must give the same bytes: set-aside orders are
    // neither used up by a save nor doubled.
    ASSERT_EQ(SaveConditionOrders(orders_, store), 1);
    EXPECT_EQ(ReadAll(Path("DEALLIST.SET")), "NRDL14" + Bytes(At(0)) + kept);
    // Another investor's store keeps its own.
    mkdir((scratch_.root + "/user/8002").c_str(), 0777);
    // The copy still points to the same set-aside and fired lists. Only the folder differs, so the
    // folder must decide which set-aside orders a save takes.
    ConditionStore other = store;
    other.investorFolder = "..\\user\\8002\\";
    ASSERT_EQ(SaveConditionOrders(orders_, other), 1);
    EXPECT_EQ(ReadAll(scratch_.root + "/user/8002/DEALLIST.SET"), "NRDL14" + Bytes(At(0)));
  }
}

// Orders valid on the old day placed once the broker had announced the new one are loaded
// for the new day as its own, and the store is written so; those placed before, and an old
// record without a placing time, are dropped; a load for the old day changes nothing.
TEST_F(ConditionStoreTest, DayOrdersPlacedAfterTheNewDayWasAnnouncedBelongToIt) {
  auto placedAt = [](ConditionOrder_Save_14 o, WORD hour, WORD minute, WORD second) {
    o.placed.wDay = 14;
    o.placed.wHour = hour;
    o.placed.wMinute = minute;
    o.placed.wSecond = second;
    return o;
  };
  // The placing time is all zero, so nothing shows that the order came after the notice. It is
  // dropped on the new day but still loads on the old one.
  ConditionOrder_Save_14 unstamped = Order("cu2601", 70400, 20261214);
  std::memset(&unstamped.placed, 0, sizeof unstamped.placed);
  const std::vector<ConditionOrder_Save_14> stored = {
      placedAt(Order("cu2601", 70000, 20261214), 20, 58, 59),  // before the notice
      placedAt(Order("cu2601", 70100, 20261214), 20, 59, 0),   // at it
      placedAt(Order("SR605", 6000, 20261214), 23, 0, 0),      // after it
      placedAt(Order("cu2601", 70300, 0), 23, 0, 0),           // permanent
      unstamped,
  };
  SYSTEMTIME notice{};
  notice.wYear = 2026;
  notice.wMonth = 12;
  notice.wDay = 14;
  notice.wHour = 20;
  notice.wMinute = 59;
  // Orders valid on fromDay are carried when placed at since or later. The bound is inclusive:
  // with a notice at 20:59:00, an order of 20:58:59 is dropped and one of 20:59:00 is kept.
  DayCarry carry;
  carry.fromDay = 20261214;
  PackDateTime32(notice, carry.since);
  // Reduces a store file to the trigger and day of each whole record. Records start at offset 6,
  // after the magic, so each is copied out with memcpy instead of being read in place at an
  // unaligned address.
  auto triggersAndDays = [&](const std::string &file) {
    std::vector<std::pair<double, int32_t>> out;
    for (size_t at = 6; at + kConditionRecordSize <= file.size(); at += kConditionRecordSize) {
      ConditionOrder_Save_14 o;
      std::memcpy(&o, file.data() + at, sizeof o);
      out.emplace_back(o.triggerPrice, o.validDay);
    }
    return out;
  };
  using Kept = std::vector<std::pair<double, int32_t>>;
  struct Case {
    unsigned day;
    Kept loaded, file;
  };
  // On the old day all five orders load and the file keeps its content. On the new day three
  // remain: the two carried orders change from 20261214 to 20261215, while the permanent one keeps
  // day 0.
  const Case cases[] = {
      {20261214, {{70000, 20261214}, {70100, 20261214}, {6000, 20261214}, {70300, 0}, {70400, 20261214}},
       triggersAndDays("NRDL14" + Bytes(stored[0]) + Bytes(stored[1]) + Bytes(stored[2]) + Bytes(stored[3]) +
                       Bytes(stored[4]))},
      {20261215, {{70100, 20261215}, {6000, 20261215}, {70300, 0}}, {{70100, 20261215}, {6000, 20261215}, {70300, 0}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.day);
    // Written anew in each round, because a load that carries orders changes the file.
    WriteList("NRDL14", stored, 104);
    ASSERT_EQ(LoadConditionOrders(orders_, store_, c.day, carry), static_cast<int>(c.loaded.size()));
    Kept loaded;
    // Goes by the array's own size, so it also shows that a load replaces the earlier content: the
    // second round must hold three orders, not the first round's five plus three.
    for (int i = 0; i < orders_.GetSize(); ++i) loaded.emplace_back(At(i).triggerPrice, At(i).validDay);
    EXPECT_EQ(loaded, c.loaded);
    // No save is called in this test, so the changed days must have been written by the load.
    EXPECT_EQ(triggersAndDays(ReadAll(Path("DEALLIST.SET"))), c.file);
  }
}

TEST_F(ConditionStoreTest, OlderVersionsAreConvertedAndRewrittenAtOnce) {
  struct Case {
    const char *magic;
    size_t size;
    // Only NRDL10 differs here: its stored rule 0 is read as rule 1.
    int rule;          // stored rule
    int loadedRule;    // after reading
    bool keepsStops;
    bool keepsDay;
    int reInput;
  } cases[] = {
      {"NRDL13", 88, 2, 2, true, true, 0},
      {"NRDL12", 80, 1, 1, false, true, 1},
      {"NRDL11", 72, 1, 1, false, false, 1},
      {"NRDL10", 72, 0, 1, false, false, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.magic);
    std::vector<ConditionOrder_Save_14> stored;
    // Three records, because a wrong record size would leave the first one readable and show only
    // in the second and third.
    for (int i = 0; i < 3; ++i) {
      ConditionOrder_Save_14 o = Order(i == 1 ? "SR605" : "cu2601", 70000 + i, 20261215);
      o.priceRule = static_cast<uint8_t>(c.rule);
      stored.push_back(o);
    }
    WriteList(c.magic, stored, c.size);
    ASSERT_EQ(Load(), 3);
    for (int i = 0; i < 3; ++i) {
      const ConditionOrder_Save_14 o = At(i);
      EXPECT_DOUBLE_EQ(o.triggerPrice, 70000 + i);
      EXPECT_EQ(o.priceRule, c.loadedRule);
      // Order puts the stop 10 below the trigger, so record i has 70000 + i - 10 = 69990 + i.
      // Versions before 13 must yield 0 even though Order had set a stop.
      EXPECT_EQ(o.stopLoss, c.keepsStops ? 69990.0 + i : 0.0);
      EXPECT_EQ(o.trailing, c.keepsStops ? 3.0 : 0.0);
      EXPECT_EQ(o.validDay, c.keepsDay ? 20261215 : 0);
      EXPECT_EQ(o.reInput, c.reInput);
      EXPECT_EQ(o.placed.wYear, 0);  // no placing time before version 14
    }
    // The file is read without a save in between, so its new magic and 104-byte records come from
    // the load.
    const std::string rewritten = ReadAll(Path("DEALLIST.SET"));
    ASSERT_EQ(rewritten.size(), 6u + 3 * 104);
    EXPECT_EQ(rewritten.substr(0, 6), "NRDL14");
    EXPECT_FALSE(Exists(Path("DEALLIST.SET.bad")));
  }
}

TEST_F(ConditionStoreTest, DamagedStoresAreKeptAsBad) {
  // A cut record: the two whole ones load, the file is kept aside.
  WriteList("NRDL14", {Order("cu2601", 1), Order("cu2601", 2)}, 104, std::string(50, 'x'));
  const std::string cut = ReadAll(Path("DEALLIST.SET"));
  // Two whole records are followed by 50 bytes, less than one record. The loss of the end must not
  // cost the whole ones.
  EXPECT_EQ(Load(), 2);
  EXPECT_EQ(ReadAll(Path("DEALLIST.SET.bad")), cut);
  // Fields out of their range are not loaded (a count of 7 would read past the history).
  struct Bad {
    // Each case changes one field of an otherwise valid order, so a rejection can be put down to
    // that field.
    const char *what;
    void (*spoil)(ConditionOrder_Save_14 &);
  } bads[] = {
      {"count 7", [](ConditionOrder_Save_14 &o) { o.consecutive = 7; }},
      {"count 0", [](ConditionOrder_Save_14 &o) { o.consecutive = 0; }},
      {"watched 3", [](ConditionOrder_Save_14 &o) { o.priceKind = 3; }},
      {"comparison 2", [](ConditionOrder_Save_14 &o) { o.comparison = 2; }},
      {"rule 3", [](ConditionOrder_Save_14 &o) { o.priceRule = 3; }},
      {"quantity 0", [](ConditionOrder_Save_14 &o) { o.quantity = 0; }},
      {"quantity 32768", [](ConditionOrder_Save_14 &o) { o.quantity = 32768; }},
      {"offset -1", [](ConditionOrder_Save_14 &o) { o.tickOffset = -1; }},
      {"NaN trigger", [](ConditionOrder_Save_14 &o) { o.triggerPrice = std::nan(""); }},
      {"infinite stop", [](ConditionOrder_Save_14 &o) { o.stopLoss = HUGE_VAL; }},
      {"unterminated code", [](ConditionOrder_Save_14 &o) { std::memset(o.contract, 'a', 8); }},
  };
  for (const Bad &b : bads) {
    SCOPED_TRACE(b.what);
    // Removes the copy left by the case before, so that each case has to produce its own.
    std::remove(Path("DEALLIST.SET.bad").c_str());
    ConditionOrder_Save_14 spoiled = Order("cu2601", 3);
    b.spoil(spoiled);
    WriteList("NRDL14", {Order("cu2601", 1), spoiled}, 104);
    const std::string file = ReadAll(Path("DEALLIST.SET"));
    // The spoiled record is skipped by itself; the valid one before it still loads.
    ASSERT_EQ(Load(), 1);
    EXPECT_DOUBLE_EQ(At(0).triggerPrice, 1);
    EXPECT_EQ(ReadAll(Path("DEALLIST.SET.bad")), file);
  }
  // An unknown magic: kept aside, then replaced by an empty current store.
  WriteAll(Path("DEALLIST.SET"), "NRDL15" + Bytes(Order("cu2601", 1)));
  const std::string newer = ReadAll(Path("DEALLIST.SET"));
  // The record after the magic is a valid one of the current size. The magic alone must keep it
  // from being read.
  EXPECT_EQ(Load(), 0);
  EXPECT_EQ(ReadAll(Path("DEALLIST.SET.bad")), newer);
  // Six bytes of magic without records are a complete, empty store.
  EXPECT_EQ(ReadAll(Path("DEALLIST.SET")), "NRDL14");
  EXPECT_NE(Log('c').find("DEALLIST.SET.bad"), std::string::npos);
  // Presets with another magic: none loaded, the file kept aside.
  WriteAll(Path("pcorder.dat"), "NRPCO2" + std::string(120, 'p'));
  EArray<ConditionOrderPreset> presets{16};
  // The 120 bytes after the magic are the size of exactly one preset, so the length gives no
  // reason to refuse the file.
  EXPECT_EQ(LoadConditionPresets(presets, store_), 0);
  EXPECT_EQ(ReadAll(Path("pcorder.dat.bad")), "NRPCO2" + std::string(120, 'p'));
}

TEST_F(ConditionStoreTest, SavingWithoutContractsLeavesEverythingAlone) {
  WriteList("NRDL14", {Order("cu2601", 1)}, 104);
  ASSERT_EQ(Load(), 1);
  EArray<ConditionOrderPreset> presets{16};
  for (const char *name : {"甲", "乙"}) {
    ConditionPresetRecord r{};
    std::snprintf(r.name, sizeof r.name, "%s", name);
    ConditionOrderPreset p;
    std::memcpy(p.bytes, &r, sizeof r);
    presets.Add(p);
  }
  ASSERT_EQ(SaveConditionPresets(presets, store_), 1);
  // Taken while the contracts are still loaded, as the state that the refused saves below must not
  // change.
  const std::string file = ReadAll(Path("DEALLIST.SET")), presetFile = ReadAll(Path("pcorder.dat"));
  const std::string log = Log('s');
  // A closed session: no contracts, the lists emptied; a save of what is left (one new
  // preset) keeps both stores as they were.
  TradableContracts().Free();
  // With the arrays emptied, a save that went ahead would replace good files with nearly empty
  // ones.
  orders_.RemoveAll();
  presets.RemoveAll();
  // One preset is present, so the refusal must come from the missing contracts and not from an
  // empty list.
  presets.Add(ConditionOrderPreset{});
  EXPECT_EQ(SaveConditionOrders(orders_, store_), 0);
  EXPECT_EQ(SaveConditionPresets(presets, store_), 0);
  EXPECT_EQ(ReadAll(Path("DEALLIST.SET")), file);
  EXPECT_EQ(ReadAll(Path("pcorder.dat")), presetFile);
  // The refused save adds no snapshot to the log either.
  EXPECT_EQ(Log('s'), log);
}

TEST_F(ConditionStoreTest, WriteFailuresAreShownAndTheSnapshotStillLogged) {
  // A directory under the file's name makes the write fail without relying on permissions, and the
  // file inside it stops a rename from replacing it.
  mkdir(Path("DEALLIST.SET").c_str(), 0777);
  WriteAll(Path("DEALLIST.SET") + "/keep", "x");
  mkdir(Path("pcorder.dat").c_str(), 0777);
  WriteAll(Path("pcorder.dat") + "/keep", "x");
  // Built by hand, since the directory in place of the store leaves nothing to load from.
  ConditionOrder element{};
  SetSavedOrder(element, Order("cu2601", 70000));
  element.stk = STKPTR(3, 0, 1);
  orders_.Add(element);
  EXPECT_EQ(SaveConditionOrders(orders_, store_), 0);
  EArray<ConditionOrderPreset> presets{16};
  presets.Add(ConditionOrderPreset{});
  EXPECT_EQ(SaveConditionPresets(presets, store_), 0);
  const auto boxes = platform::MessageBoxScript::Records();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "写文件失败，条件单无法保存。  ");
  EXPECT_EQ(boxes[1].text, "写文件失败，预设条件单无法保存。  ");
  EXPECT_EQ(boxes[0].caption, "错误");
  EXPECT_NE(Log('s').find("当前条件单设置:"), std::string::npos);
}

TEST_F(ConditionStoreTest, SnapshotLinesLastOrderFirst) {
  ConditionOrder a{}, b{};
  ConditionOrder_Save_14 first = Order("cu2601", 70000);
  ConditionOrder_Save_14 second = Order("SR605", 6000.5, 20261215);
  // These fields each take a value other than the first order's, so the two lines between them
  // show both wordings. Kind 2 gives 卖一价, count 3 gives 连续3笔, comparison 1 gives <=, rule 2 prints
  // the fixed price 5999.00 and offset 3 gives 平今.
  second.direction = '1';
  second.offset = '3';
  second.priceKind = 2;
  second.consecutive = 3;
  second.comparison = 1;
  second.priceRule = 2;
  second.fixedPrice = 5999;
  SetSavedOrder(a, first);
  SetSavedOrder(b, second);
  a.stk = b.stk = STKPTR(250, 0, 0);  // no name table: two decimals
  orders_.Add(a);
  orders_.Add(b);
  LogConditionOrders(orders_);
  const std::string log = Log('s');
  const size_t head = log.find("当前条件单设置:");
  const size_t l2 = log.find("当 SR605卖一价连续3笔<=6000.50 时以 5999.00 卖平今2手, 当日有效。");
  const size_t l1 = log.find("当 cu2601最新价连续1笔>=70000.00 时以 卖一价 调整1价位 买开仓2手, 永久有效。");
  // The three positions are asserted first, because npos is the largest size_t and would confuse
  // the order comparisons below.
  ASSERT_NE(head, std::string::npos);
  ASSERT_NE(l2, std::string::npos);
  ASSERT_NE(l1, std::string::npos);
  EXPECT_LT(head, l2);
  EXPECT_LT(l2, l1);
}

TEST_F(ConditionStoreTest, FiredHistoryAppendsAndTrims) {
  SYSTEMTIME t{};
  t.wYear = 2026;
  // A history of n records (record i fired at second i % 60, trigger i).
  auto history = [&](int n) {
    std::string data("NRDD11", 6);
    for (int i = 0; i < n; ++i) {
      FiredConditionRecord r{};
      const ConditionOrder_Save_14 o = Order("cu2601", i);
      // A history record holds only the first 72 bytes of an order, followed by the firing time;
      // together they make 88 bytes.
      std::memcpy(r.order, &o, 72);
      r.fired = t;
      data.append(reinterpret_cast<const char *>(&r), sizeof r);
    }
    WriteAll(Path("Dealed.dat"), data);
    return data;
  };
  std::vector<FiredConditionRecord> read;
  // Both lengths are over the 100 records returned but not over the length that starts a trim. The
  // read gives the last 100, so the oldest trigger is 20 for 120 records and 50 for 150, and the
  // file stays as it is.
  for (int n : {120, 150}) {
    const std::string data = history(n);
    ASSERT_TRUE(ReadFiredOrders(store_, &read));
    ASSERT_EQ(read.size(), 100u);
    ConditionOrder_Save_14 oldest;
    std::memcpy(&oldest, read.front().order, 72);
    EXPECT_DOUBLE_EQ(oldest.triggerPrice, n - 100);
    EXPECT_EQ(ReadAll(Path("Dealed.dat")), data) << n;
  }
  // One record more starts the trim: the first 151 - 100 = 51 records go and the newest 100 stay
  // behind the magic.
  const std::string data = history(151);
  ASSERT_TRUE(ReadFiredOrders(store_, &read));
  EXPECT_EQ(ReadAll(Path("Dealed.dat")), "NRDD11" + data.substr(6 + 51 * 88));
  EXPECT_FALSE(Exists(Path("Dealed2.dat")));
  // Appends stay appends; a missing or damaged file starts with the magic.
  AppendFiredOrder(store_, Order("cu2601", 7), t);
  // An append does not trim, even with 100 records already there; trimming belongs to the read.
  EXPECT_EQ(ReadAll(Path("Dealed.dat")).size(), 6u + 101 * 88);
  std::remove(Path("Dealed.dat").c_str());
  AppendFiredOrder(store_, Order("cu2601", 7), t);
  EXPECT_EQ(ReadAll(Path("Dealed.dat")).size(), 6u + 88);
  WriteAll(Path("Dealed.dat"), "NRDD10xxxx");
  AppendFiredOrder(store_, Order("cu2601", 7), t);
  EXPECT_EQ(ReadAll(Path("Dealed.dat")).substr(0, 6), "NRDD11");
  EXPECT_EQ(ReadAll(Path("Dealed.dat")).size(), 6u + 88);
  EXPECT_EQ(ReadAll(Path("Dealed.dat.bad")), "NRDD10xxxx");
}

// The trimmed history is written beside the fired orders' file and renamed over it: it takes
// that file's permissions, whatever the umask gives a new file.
TEST_F(ConditionStoreTest, TheTrimmedHistoryKeepsTheFilesPermissions) {
  // Under this mask a new file would normally get 0644, which is neither of the modes tested, so a
  // match can only come from the old file. The mask belongs to the whole process and is put back
  // at the end.
  const mode_t mask = umask(022);
  std::string data("NRDD11", 6);
  // One record above the limit is the smallest history that is trimmed.
  for (int i = 0; i < kFiredTrimAbove + 1; ++i) {
    FiredConditionRecord r{};
    const ConditionOrder_Save_14 o = Order("cu2601", i);
    std::memcpy(r.order, &o, 72);
    data.append(reinterpret_cast<const char *>(&r), sizeof r);
  }
  for (mode_t mode : {0600, 0640}) {
    SCOPED_TRACE(mode);
    WriteAll(Path("Dealed.dat"), data);
    // Set explicitly in each round, since rewriting an existing file does not change its mode.
    ASSERT_EQ(chmod(Path("Dealed.dat").c_str(), mode), 0);
    std::vector<FiredConditionRecord> read;
    ASSERT_TRUE(ReadFiredOrders(store_, &read));
    // Without a trim the file would keep its mode anyway and the check below would prove nothing.
    EXPECT_EQ(ReadAll(Path("Dealed.dat")).size(), 6u + 100 * sizeof(FiredConditionRecord)) << "trimmed";
    struct stat st {};
    ASSERT_EQ(stat(Path("Dealed.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, mode);
    EXPECT_FALSE(Exists(Path("Dealed2.dat")));
  }
  umask(mask);
}

TEST_F(ConditionStoreTest, AnAppendLeavesOnlyWholeRecordsWhenAWriteIsCutOrFails) {
  SYSTEMTIME t{};
  t.wYear = 2026;
  FiredConditionRecord first{};
  const ConditionOrder_Save_14 o = Order("cu2601", 1);
  std::memcpy(first.order, &o, 72);
  const std::string whole = std::string("NRDD11", 6) + std::string(reinterpret_cast<const char *>(&first), 88);
  // An earlier append cut after 40 bytes: the next one goes after the whole records.
  WriteAll(Path("Dealed.dat"), whole + std::string(40, 'x'));
  // The whole part is 6 + 88 = 94 bytes and the file 134. The new record must start at 94, over
  // the cut one; written at 134, it would be out of step with the 88-byte records.
  AppendFiredOrder(store_, Order("cu2601", 2), t);
  std::vector<FiredConditionRecord> read;
  ASSERT_TRUE(ReadFiredOrders(store_, &read));
  ASSERT_EQ(read.size(), 2u);
  ConditionOrder_Save_14 newest;
  std::memcpy(&newest, read.back().order, 72);
  EXPECT_DOUBLE_EQ(newest.triggerPrice, 2);
  EXPECT_EQ(ReadAll(Path("Dealed.dat")).size(), 6u + 2 * 88);
  // A write that fails leaves the file as it was.
  WriteAll(Path("Dealed.dat"), whole);
  // Set after the file is written and cleared before it is read back, so that only the append
  // meets the fault.
  platform::InjectFileFault(1, platform::FileFault::Fail);
  AppendFiredOrder(store_, Order("cu2601", 3), t);
  platform::ClearFileFault();
  EXPECT_EQ(ReadAll(Path("Dealed.dat")), whole);
}

TEST_F(ConditionStoreTest, PresetsRoundTrip) {
  EArray<ConditionOrderPreset> presets{16}, loaded{16};
  for (int i = 0; i < 3; ++i) {
    ConditionPresetRecord r{};
    const ConditionOrder_Save_14 o = Order("cu2601", 100 + i);
    std::memcpy(r.order, &o, 72);
    r.validity = i % 2;
    std::snprintf(r.name, sizeof r.name, "预设%i", i);
    ConditionOrderPreset p;
    std::memcpy(p.bytes, &r, sizeof r);
    presets.Add(p);
  }
  ASSERT_EQ(SaveConditionPresets(presets, store_), 1);
  const std::string file = ReadAll(Path("pcorder.dat"));
  ASSERT_EQ(file.size(), 6u + 3 * 120);
  EXPECT_EQ(LoadConditionPresets(loaded, store_), 3);
  // Compares the arrays as raw memory, which relies on a preset being exactly 120 bytes with
  // nothing between elements.
  EXPECT_EQ(std::memcmp(loaded.GetItems(), presets.GetItems(), 3 * 120), 0);
  ASSERT_EQ(SaveConditionPresets(loaded, store_), 1);
  EXPECT_EQ(ReadAll(Path("pcorder.dat")), file);
}

TEST_F(ConditionStoreTest, FuzzedStoresLoadWithoutLosingValidOrders) {
  // The fixed seed makes a failing round repeatable, and the round number is printed with the
  // count check.
  std::mt19937 rng(45);
  const char *magics[] = {"NRDL14", "NRDL13", "NRDL12", "NRDL11", "NRDL10"};
  // Runs parallel to the magics: entry v is the record size of version v, so both lists must keep
  // the same order.
  const size_t sizes[] = {104, 88, 80, 72, 72};
  for (int round = 0; round < 200; ++round) {
    const int v = round % 5;
    std::string data(magics[v], 6);
    int valid = 0;
    const int records = static_cast<int>(rng() % 5);
    for (int i = 0; i < records; ++i) {
      ConditionOrder_Save_14 o = Order("cu2601", 100 + i);
      // The oldest version is given the stored rule 0, which its conversion accepts.
      if (v == 4) o.priceRule = 0;
      std::string bytes = Bytes(o, sizes[v]);
      // About half the records get four random bytes. Such a record may still be valid, so only
      // untouched ones are counted, and the count serves as a lower bound.
      if (rng() % 2) {
        for (int k = 0; k < 4; ++k) bytes[rng() % bytes.size()] = static_cast<char>(rng());
      } else {
        ++valid;
      }
      data += bytes;
    }
    // Adds from 0 bytes up to one less than a record, so the tail never forms a whole record.
    data += std::string(rng() % sizes[v], '\xff');
    // About one file in seven is cut at a random length, possibly inside the magic or down to
    // nothing.
    if (rng() % 7 == 0) data.resize(rng() % (data.size() + 1));
    WriteAll(Path("DEALLIST.SET"), data);
    const int loaded = Load();
    // The count is checked only when the file ends exactly after its last record. Other lengths
    // must still load without a crash and pass the field check below.
    if (data.size() == 6u + records * sizes[v]) {
      EXPECT_GE(loaded, valid) << round;
    }
    for (int i = 0; i < loaded; ++i) EXPECT_TRUE(ConditionFieldsValid(At(i)));
  }
}

// ---- The trigger rule and the fired step ----

TEST(ConditionTrigger, ConsecutiveQuotesAndEmptySides) {
  struct Case {
    const char *what;
    int kind, count, comparison;
    double last, bid, ask;
    // The two quotes before the current one. A count of 3 needs both of them as well as the
    // current price, while a count of 1 ignores them.
    double prev[2];
    bool met;
  } cases[] = {
      {"N=3 all at least 3500", 0, 3, 0, 3500, 0, 0, {3501, 3500}, true},
      {"N=3 one earlier below", 0, 3, 0, 3502, 0, 0, {3501, 3499}, false},
      {"N=3 an earlier 0", 0, 3, 0, 3502, 0, 0, {3501, 0}, false},
      {"N=1 current alone", 0, 1, 0, 3500, 0, 0, {0, 0}, true},
      {"below the trigger", 0, 1, 0, 3499.8, 0, 0, {0, 0}, false},
      {"<= on the bid", 1, 1, 1, 3600, 3500, 3601, {0, 0}, true},
      {"empty ask: the last price", 2, 1, 0, 3500, 3499, 0, {0, 0}, true},
      {"empty ask, last below", 2, 1, 0, 3499, 3498, 0, {0, 0}, false},
  };
  for (const Case &c : cases) {
    // The trigger is 3500 in each case. In the bid case only the bid, at 3500, is low enough; the
    // last price of 3600 and the ask of 3601 are not, so reading the wrong side would fail.
    ConditionOrder_Save_14 o = Order("cu2601", 3500);
    o.priceKind = static_cast<uint8_t>(c.kind);
    o.consecutive = static_cast<uint8_t>(c.count);
    o.comparison = static_cast<uint8_t>(c.comparison);
    StopQuote q;
    q.last = c.last;
    q.bid = c.bid;
    q.ask = c.ask;
    // The earlier prices are the same on all three sides, so the cases need not say which side
    // they belong to.
    for (int k = 0; k < 2; ++k) q.prevLast[k] = q.prevBid[k] = q.prevAsk[k] = c.prev[k];
    EXPECT_EQ(ConditionMet(o, q), c.met) << c.what;
  }
}

TEST(ConditionTrigger, TheFiredStep) {
  ConditionOrder_Save_14 o = Order("cu2601", 3500);
  o.tickOffset = 3;
  OrderScript s = ConditionStep(o, 0.2, 1);
  EXPECT_EQ(s.kind, 2);
  EXPECT_STREQ(s.contract, "cu2601");
  EXPECT_STREQ(s.description, "条件单: cu2601(最新价) >= 3500.0");
  EXPECT_EQ(s.priceMode, 1);
  // Under rule 1 the step carries a distance and not a price: 3 ticks of 0.2 make 0.6.
  EXPECT_DOUBLE_EQ(s.price, 3 * 0.2);
  EXPECT_EQ(s.timeout, 5);
  EXPECT_DOUBLE_EQ(s.attachStop, 3490);
  EXPECT_DOUBLE_EQ(s.attachProfit, 3520);
  EXPECT_DOUBLE_EQ(s.attachTrailing, 3);
  EXPECT_EQ(s.orderRef[0], 0);
  EXPECT_EQ(s.dependent, 0);
  // Rule 2 has no time-out; 0 seconds is none; a closing order attaches nothing.
  o.priceRule = 2;
  // The fixed price is taken as it is: the offset of 3 ticks is still set, yet the step has 3499
  // and not 3499.6.
  o.fixedPrice = 3499;
  o.offset = '1';
  s = ConditionStep(o, 0.2, 1);
  EXPECT_EQ(s.timeout, -1);
  EXPECT_DOUBLE_EQ(s.price, 3499);
  EXPECT_EQ(s.attachStop, 0);
  o.priceRule = 1;
  o.timeout = 0;
  EXPECT_EQ(ConditionStep(o, 0.2, 1).timeout, -1);
}

}  // namespace
