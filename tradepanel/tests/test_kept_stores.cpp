// The stores of the pending and condition orders keep every order they hold through what
// happens around their saves, logged in at the broker peer through the real plug-in: the
// orders page's 刷新 keeps the pending orders while the day's orders are queried again
// (the query refused or not answered yet); a pending save that failed is written as it was
// meant across a logout and a login; condition orders of a contract missing from a
// session's contract table stay in their store until a session lists it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/Paths.h"
#include "trading/ConditionOrderPage.h"
#include "trading/ConditionOrders.h"
#include "trading/PendingOrders.h"
#include "tradepanel/TOrderTradeLists.h"
#include "tradepanel/TradePanelLayout.h"
#include "trading/tests/ConditionTestSupport.h"
#include "tradepanel/tests/EntryTestSupport.h"

using namespace paneltest;

namespace {

constexpr const char *kClosedSeat = "交易所未处于开盘状态";

std::string ReadNative(const std::string &native) {
  std::ifstream in(native, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The records after a store's 6-byte magic.
template <class Record>
std::vector<Record> Records(const std::string &file) {
  std::vector<Record> out;
  for (size_t at = 6; at + sizeof(Record) <= file.size(); at += sizeof(Record)) {
    Record r;
    std::memcpy(&r, file.data() + at, sizeof r);
    out.push_back(r);
  }
  return out;
}

std::string Ref(const CNorvOrderField &o) { return std::string(o.orderRef, strnlen(o.orderRef, sizeof o.orderRef)); }

class KeptStoresTest : public EntryTest {
 protected:
  void TearDown() override {
    for (const std::string &dir : blockers_) rmdir(dir.c_str());
    Params().Autopending1 = 0;
    EntryTest::TearDown();
  }
  std::string InvestorFolder() const { return "..\\user\\" + account_.account + "\\"; }
  std::string Native(const char *name) const { return platform::ResolvePath(InvestorFolder() + name); }

  // The pending orders of the array and of Pending.dat, by number.
  std::set<std::string> PendingInMemory() const {
    std::set<std::string> out;
    const EArray<CNorvOrderField> &orders = engine_->Arrays().orders;
    for (int i = 0; i < orders.GetSize(); ++i)
      if (orders.GetItems()[i].orderStatus == 'p') out.insert(Ref(orders.GetItems()[i]));
    return out;
  }
  std::set<std::string> PendingStored() const {
    std::set<std::string> out;
    const std::string file = ReadNative(Native("Pending.dat"));
    EXPECT_EQ(file.compare(0, 6, "NRPO01"), 0);
    for (const CNorvOrderField &o : Records<CNorvOrderField>(file)) out.insert(Ref(o));
    return out;
  }

  // A market order of the entry's contract that the broker refuses for a closed seat, kept
  // as a pending order at once (the trader's setting); its number.
  std::string KeepAnOrder() {
    Params().Autopending1 = 1;
    SetOneClick(true);
    entry_->ComboBox1->SetText(contract_);
    entry_->ComboBox1Exit(nullptr);
    entry_->ComboBox5->SetItemIndex(1);
    entry_->ComboBox5Change(nullptr);
    entry_->XPEdit1->SetText("1");
    const std::set<std::string> before = PendingInMemory();
    peer_.RefuseNext("6021", 2005, kClosedSeat);
    driver_.Click(entry_->XPButton33);
    platform::PumpUntilIdle();
    for (const std::string &ref : PendingInMemory())
      if (!before.count(ref)) return ref;
    ADD_FAILURE() << "no pending order kept";
    return std::string();
  }

  // The panel shown and logged in; the login-time check (local orders) confirmed.
  bool LogInThroughTheCheck() {
    ShowPanel();
    if (!LogInToTrading(true)) return false;
    if (panel_->PageId() == tradepanel::kPageOrderCheck) driver_.Click(panel_->XPButton50);
    return PumpUntil([&] { return panel_->PageId() == tradepanel::kPageTrading; });
  }
  // Every replacement of the file fails until Unblock (its temporary name is a folder).
  void Block(const char *name) {
    const std::string dir = Native(name) + ".tmp";
    ASSERT_EQ(mkdir(dir.c_str(), 0777), 0) << dir;
    blockers_.push_back(dir);
  }
  void Unblock(const char *name) { rmdir((Native(name) + ".tmp").c_str()); }
  // The frame's one-second timer, as many times.
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) engine_->TradingTick();
    platform::PumpUntilIdle();
  }

  std::vector<std::string> blockers_;
};

// Pending orders kept before the opening stay in the store when the trader refreshes the
// day's orders: the broker refuses the query and an order refused for the closed seat is
// kept meanwhile; or the query has not answered yet, the pending orders stay listed and
// one of them is deleted from its row. The store then holds every other pending order, and
// so does the list once the query has ended.
TEST_F(KeptStoresTest, ARefreshKeepsThePendingOrdersInTheListAndInTheStore) {
  struct Case {
    const char *name;
    bool refused;  // else the answer waits
  };
  // No interval between two refreshes (the shared [UI] QueryInterval of 0).
  panel_->QueryIntervalMs = 0;
  for (const Case c : {Case{"query refused, an order kept", true}, Case{"query waiting, one deleted", false}}) {
    SCOPED_TRACE(c.name);
    std::set<std::string> pending = PendingInMemory();
    pending.insert(KeepAnOrder());
    pending.insert(KeepAnOrder());
    ASSERT_EQ(PendingStored(), pending);
    // 刷新 on the orders page.
    Navigate(1);
    ASSERT_EQ(panel_->PageId(), tradepanel::kPageTodayOrders);
    TOrderTradeLists &lists = *panel_->Lists();
    if (c.refused) peer_.RefuseNext("6019", 88, "查询过于频繁");
    else peer_.HoldReplies("6019");
    platform::MessageBoxScript::Clear();
    driver_.Click(lists.XPButton4);
    if (c.refused) {
      ASSERT_TRUE(PumpUntil([&] { return panel_->RefreshMark() == 0; }));
      EXPECT_NE(panel_->Label13->Caption().find("查询过于频繁"), std::string::npos) << panel_->Label13->Caption();
    } else {
      ASSERT_TRUE(PumpUntil([&] { return peer_.HeldReplies() == 1; }));
    }
    EXPECT_EQ(PendingInMemory(), pending);
    // The list shows them (and nothing else) while the day's orders are not back.
    TXPListView *list = panel_->XPListView1;
    ASSERT_EQ(list->Items()->Count(), static_cast<int>(pending.size()));
    for (int i = 0; i < list->Items()->Count(); ++i)
      EXPECT_EQ(list->Items()->Item(i)->SubItems()->Strings(tradepanel::kOrderNumber - 1), "-");
    if (c.refused) {
      Navigate(0);
      pending.insert(KeepAnOrder());
    } else {
      const int index = static_cast<int>(reinterpret_cast<intptr_t>(list->Items()->Item(0)->Data()));
      ASSERT_GE(index, 0);
      const std::string deleted = Ref(engine_->Arrays().orders.GetItems()[index]);
      const RECT r = list->Items()->Item(0)->DisplayRect(drBounds);
      driver_.DoubleClick(list, POINT{r.left + 20, (r.top + r.bottom) / 2});
      platform::PumpUntilIdle();
      pending.erase(deleted);
    }
    EXPECT_EQ(PendingInMemory(), pending);
    EXPECT_EQ(PendingStored(), pending);
    if (!c.refused) {
      driver_.SavePng(panel_->Panel7, Png("tradepanel_pending_while_refreshing.png"));
      peer_.ReleaseReplies();
      ASSERT_TRUE(PumpUntil([&] { return panel_->RefreshMark() == 0; }));
    }
    platform::PumpUntilIdle();
    EXPECT_EQ(PendingInMemory(), pending);
    EXPECT_EQ(PendingStored(), pending);
    EXPECT_TRUE(platform::MessageBoxScript::Records().empty());
    Navigate(0);
  }
}

// A pending save that fails (the disk refuses the store) is tried again every five seconds
// as the save had it: across a logout and a login, while the new session's statement page
// waits, the store is written with every pending order, and the login loads them all.
TEST_F(KeptStoresTest, AFailedPendingSaveIsWrittenAsItWasMeantAcrossALogoutAndLogin) {
  std::set<std::string> pending = PendingInMemory();
  pending.insert(KeepAnOrder());
  pending.insert(KeepAnOrder());
  ASSERT_EQ(PendingStored(), pending);
  const std::set<std::string> onDisk = pending;
  Block("Pending.dat");
  platform::MessageBoxScript::Clear();
  pending.insert(KeepAnOrder());
  ASSERT_EQ(platform::MessageBoxScript::Count(), 1u);
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].text, "写文件失败，预埋单无法保存。  ");
  EXPECT_EQ(PendingStored(), onDisk);
  CloseSession();
  ASSERT_EQ(panel_->PageId(), tradepanel::kPageLogin);
  EXPECT_EQ(PendingStored(), onDisk);  // the end of the session tried once more

  // The next login stops on its first confirmation page; the disk takes writes again.
  ShowPanel();
  Login();
  ASSERT_TRUE(PumpUntil([&] {
    const int p = panel_->PageId();
    return p == tradepanel::kPageStatement || p == tradepanel::kPageLoginDone;
  }));
  EXPECT_TRUE(PendingInMemory().empty());
  Unblock("Pending.dat");
  Ticks(5);
  EXPECT_EQ(PendingStored(), pending);

  // The session loads them all: the check lists them, the seats are still closed.
  ASSERT_TRUE(ConfirmUntilTrading(*panel_, true));
  ASSERT_EQ(panel_->PageId(), tradepanel::kPageOrderCheck);
  peer_.RefuseNext("6021", 2005, kClosedSeat, static_cast<int>(pending.size()));
  driver_.Click(panel_->XPButton50);
  ASSERT_TRUE(PumpUntil([&] { return panel_->PageId() == tradepanel::kPageTrading; }));
  platform::PumpUntilIdle();
  EXPECT_EQ(PendingInMemory(), pending);
  EXPECT_EQ(PendingStored(), pending);
}

// ---- Condition orders of a contract missing from the session's table ----

// The orders of contract Y in DEALLIST.SET while this session's contract table lacks Y
// (the quote server does not list it today): a permanent one and one valid today stay in
// the store through the save of an order placed meanwhile, and come back at the next
// login that lists Y; one whose validity day has passed is dropped.
TEST_F(KeptStoresTest, ConditionOrdersOfAMissingContractWaitInTheStoreForASessionThatListsIt) {
  const sim::BrokerAccount a = peer_.Account();
  ASSERT_GE(a.contracts.size(), 3u);
  const std::string x = a.contracts[0].code, y = a.contracts[1].code;
  const int today = std::stoi(a.tradingDate);
  ConditionOrder_Save_14 onX = BuyAtOrAbove(x, 1), permanent = BuyAtOrAbove(y, 2), dayOrder = BuyAtOrAbove(y, 3),
                         expired = BuyAtOrAbove(y, 4);
  onX.comparison = permanent.comparison = dayOrder.comparison = expired.comparison = 1;  // far below: they wait
  dayOrder.validDay = today;
  expired.validDay = today - 1;
  std::string list("NRDL14", 6);
  for (const ConditionOrder_Save_14 &o : {onX, permanent, dayOrder, expired})
    list.append(reinterpret_cast<const char *>(&o), sizeof o);
  CloseSession();
  {
    std::ofstream out(Native("DEALLIST.SET"), std::ios::binary | std::ios::trunc);
    out << list;
  }
  auto triggers = [](const std::vector<ConditionOrder_Save_14> &orders) {
    std::multiset<double> out;
    for (const ConditionOrder_Save_14 &o : orders) out.insert(o.triggerPrice);
    return out;
  };
  auto loaded = [&] {
    std::vector<ConditionOrder_Save_14> out;
    const EArray<ConditionOrder> &orders = engine_->Arrays().conditionOrders;
    for (int i = 0; i < orders.GetSize(); ++i) out.push_back(SavedOrder(orders.GetItems()[i]));
    return triggers(out);
  };
  auto stored = [&] { return triggers(Records<ConditionOrder_Save_14>(ReadNative(Native("DEALLIST.SET")))); };

  // Today's table lacks Y.
  const TTradingEngine::InstrumentLookup all = BrokerContractLookup(account_);
  engine_->SetInstrumentLookup([&](const char *contract, STKPTR *stk, std::string *code) {
    return y != contract && all(contract, stk, code);
  });
  ASSERT_TRUE(LogInThroughTheCheck());
  ASSERT_EQ(FindTradableContract(y.c_str()), nullptr);
  EXPECT_EQ(loaded(), (std::multiset<double>{1}));
  // An order placed through the form: the save keeps Y's valid orders.
  Navigate(4);
  ASSERT_EQ(panel_->PageId(), tradepanel::kPageConditions);
  TConditionOrderPage *page = panel_->ConditionPage();
  page->ResetForm();
  page->XPComboBox6->SetText(x);
  page->XPPriceEdit1->SetText("5");
  page->XPComboBox4->SetItemIndex(1);
  platform::MessageBoxScript::Clear();
  driver_.Click(page->XPButton28);
  ASSERT_EQ(platform::MessageBoxScript::Count(), 0u);
  EXPECT_EQ(loaded(), (std::multiset<double>{1, 5}));
  EXPECT_EQ(stored(), (std::multiset<double>{1, 5, 2, 3}));
  CloseSession();

  // A session whose table lists Y loads them again.
  engine_->SetInstrumentLookup(all);
  ASSERT_TRUE(LogInThroughTheCheck());
  ASSERT_NE(FindTradableContract(y.c_str()), nullptr);
  EXPECT_EQ(loaded(), (std::multiset<double>{1, 5, 2, 3}));
  EXPECT_EQ(stored(), (std::multiset<double>{1, 5, 2, 3}));
}

// A contract row that cannot be written to the session's temporary contract file leaves
// the session with the reason, as a short file does, instead of a table without that
// contract.
TEST_F(KeptStoresTest, AContractRowThatCannotBeWrittenEndsTheLogin) {
  const sim::BrokerAccount a = peer_.Account();
  ASSERT_GE(a.contracts.size(), 3u);
  const std::string y = a.contracts[1].code;
  CloseSession();
  // While Y's row is written, the temporary file's name is taken by a folder.
  const std::string file = Native("Contract.dat");
  const TTradingEngine::InstrumentLookup all = BrokerContractLookup(account_);
  bool moved = false;
  engine_->SetInstrumentLookup([&](const char *contract, STKPTR *stk, std::string *code) {
    if (y == contract) {
      moved = std::rename(file.c_str(), (file + ".kept").c_str()) == 0;
      mkdir(file.c_str(), 0777);
    } else if (moved) {
      rmdir(file.c_str());
      std::rename((file + ".kept").c_str(), file.c_str());
      moved = false;
    }
    return all(contract, stk, code);
  });
  ShowPanel();
  Login();
  bool confirmed = false;
  ASSERT_TRUE(PumpUntil([&] {
    const int p = panel_->PageId();
    if (p == tradepanel::kPageStatement || p == tradepanel::kPageLoginDone || p == tradepanel::kPageNotice) {
      panel_->XPButton19Click(panel_->XPButton19);
      confirmed = true;
    }
    return confirmed && p == tradepanel::kPageLogin && Application->Title() == "澜川50-启衡版";
  }));
  EXPECT_EQ(panel_->Label10->Caption(), "写入临时文件失败。");
  EXPECT_EQ(TradableContracts().count, 0);
  struct stat st;
  EXPECT_NE(stat(file.c_str(), &st), 0);  // the temporary file is gone
}

}  // namespace
