// Store files that are there but cannot be read, through the real frame, the real broker
// login and the peers: each loads as empty, says so once (the event log for the trading
// stores, a box on the screen's thread for the alerts and the blocks) and no save replaces
// it, however often the stores are saved, retried and closed; a missing file is written as
// before. A file is made unreadable by a folder in its place (a read fails for every user,
// root too) and, when the tests do not run as root, by taking every permission away.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "datacore/TBlockGroup.h"
#include "datacore/TUtilData.h"
#include "platform/MessageBox.h"
#include "platform/Threads.h"
#include "quoteviews/BlockDialogActions.h"
#include "quoteviews/TAlarm.h"
#include "trading/ConditionEngine.h"
#include "trading/PendingOrders.h"
#include "trading/TradingStores.h"
#include "trading/tests/TradingFrameSupport.h"

namespace {

enum class Unreadable {
  Folder,        // a folder in the file's place, a file inside it
  NoPermission,  // mode 000 (root reads it anyway: not used then)
};

const char *WayName(Unreadable how) { return how == Unreadable::Folder ? "a folder in its place" : "mode 000"; }

std::vector<Unreadable> UnreadableWays() {
  std::vector<Unreadable> ways{Unreadable::Folder};
  if (geteuid() != 0) ways.push_back(Unreadable::NoPermission);
  return ways;
}

std::optional<std::string> NativeBytes(const std::string &native) {
  std::ifstream in(native, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool IsFolder(const std::string &native) {
  struct stat st;
  return stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A file made unreadable over the bytes it held.
struct UnreadableFile {
  std::string native;
  Unreadable how = Unreadable::Folder;
  std::string bytes;

  std::string Inside() const { return native + "/inside"; }
  bool Make() const {
    std::remove(native.c_str());
    if (how == Unreadable::Folder) {
      return mkdir(native.c_str(), 0700) == 0 && sim::WriteBytes(Inside(), bytes.data(), bytes.size());
    }
    return sim::WriteBytes(native, bytes.data(), bytes.size()) && chmod(native.c_str(), 0) == 0;
  }
  // Whether it is still as it was made, with its bytes.
  bool Untouched() const {
    if (how == Unreadable::Folder) return IsFolder(native) && NativeBytes(Inside()) == bytes;
    struct stat st;
    if (stat(native.c_str(), &st) != 0 || (st.st_mode & 0777) != 0) return false;
    chmod(native.c_str(), 0600);
    const bool same = NativeBytes(native) == bytes;
    chmod(native.c_str(), 0);
    return same;
  }
  // Readable again, with its bytes.
  void Restore() const {
    if (how == Unreadable::Folder) {
      std::remove(Inside().c_str());
      rmdir(native.c_str());
      sim::WriteBytes(native, bytes.data(), bytes.size());
    } else {
      chmod(native.c_str(), 0600);
    }
  }
};

size_t Occurrences(const std::string &text, const std::string &part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

class UnreadableStoresTest : public TradingFrameTest {
 protected:
  // Logs in as StartTrading does and notes where the session's event log is (the place is
  // cleared as a session ends).
  bool Up() {
    const bool up = StartTrading();
    logFile_ = Native(TradeLogFile('c', ".txt"));
    return up;
  }
  std::string Log() const { return logFile_.empty() ? std::string() : NativeBytes(logFile_).value_or(""); }
  // What the event log has said of a file that cannot be read.
  size_t LoggedUnreadable(const std::string &winPath) const {
    return Occurrences(Log(), "文件 " + winPath + " 无法读取");
  }
  static std::string BoxTexts() {
    std::string texts;
    for (const auto &r : platform::MessageBoxScript::Records()) texts += r.caption + ": " + r.text + "\n";
    return texts;
  }
  static size_t Boxes(const std::string &text) {
    size_t n = 0;
    for (const auto &r : platform::MessageBoxScript::Records()) n += r.text == text ? 1 : 0;
    return n;
  }
  static size_t BoxesOffTheScreensThread() {
    size_t n = 0;
    for (const auto &r : platform::MessageBoxScript::Records()) n += r.threadId != GetCurrentThreadId() ? 1 : 0;
    return n;
  }
  // The frame's clock moves on by ms, a second at a time (the engine retries failing stores
  // every five seconds).
  void Run(int ms) {
    for (int done = 0; done < ms; done += 1000) {
      driver.Advance(1000);
      driver.Pump();
    }
  }
  unsigned TradingDay() const { return static_cast<unsigned>(std::stoul(account.tradingDate)); }
  double LastPrice(const std::string &contract) const {
    for (const auto &c : account.contracts)
      if (c.code == contract) return c.price;
    return 0;
  }

  std::string logFile_;
};

// The stop file of a long position replaced by something that cannot be read: the login
// (which reads every stop file and writes every one back at once) leaves it as it is, says
// so once in the event log and counts no failing store; a stop set during the session and
// saved (as the stop dialog saves it) stays in the list, also when the lists are read
// again, and does not reach the file, nor does the engine's retry, a second login or the
// session's end. Once the file reads again, the next login loads its stop.
TEST_F(UnreadableStoresTest, AnUnreadableStopFileAtLoginIsKeptSaidOnceAndNotRewritten) {
  for (Unreadable how : UnreadableWays()) {
    SCOPED_TRACE(WayName(how));
    ASSERT_TRUE(Up());
    const std::string contract = LongContract();
    ASSERT_FALSE(contract.empty());
    int record = Position(contract, '2');
    ASSERT_GE(record, 0);
    // A stop-loss far below the market (no deal is pushed: nothing fires).
    const double price = LastPrice(contract) - 50 * quotes->Tick(contract);
    ASSERT_GT(price, 0);
    ASSERT_EQ(AddStopOrder(PositionList(), record, 1, price, 0, 0, price, 0, price, TradingDay()), 1);
    ASSERT_EQ(SaveStopOrders(PositionList(), record, true, engine->InvestorFolder()), 0);
    const int entries = CountStopEntries(PositionList().GetItems()[record]);
    const std::string file = StopFile(record);
    const UnreadableFile unreadable{Native(file), how, FileBytes(file)};
    ASSERT_EQ(unreadable.bytes.size(), 8u + entries * kStopRecordSize);
    StopTrading();
    ASSERT_TRUE(unreadable.Make());
    const size_t saidBefore = LoggedUnreadable(file);

    ASSERT_TRUE(Up());
    record = Position(contract, '2');
    ASSERT_GE(record, 0);
    EXPECT_EQ(CountStopEntries(PositionList().GetItems()[record]), 0);
    EXPECT_TRUE(unreadable.Untouched()) << "the login replaced the stop file";
    EXPECT_EQ(LoggedUnreadable(file), saidBefore + 1);
    EXPECT_FALSE(StopFilesFailing());
    EXPECT_FALSE(TradingStoresFailing());
    const std::string log = Log();
    EXPECT_EQ(Occurrences(log, "止损止盈单保存失败: " + file), 0u);
    EXPECT_EQ(Occurrences(log, "止损止盈文件 " + file + " 已损坏"), 0u);

    // A stop set in the session: in the list, never in the file.
    ASSERT_EQ(AddStopOrder(PositionList(), record, 1, price, 0, 0, price, 0, price, TradingDay()), 1);
    EXPECT_EQ(SaveStopOrders(PositionList(), record, true, engine->InvestorFolder()), 0);
    EXPECT_EQ(CountStopEntries(PositionList().GetItems()[record]), 1);
    // The lists read again in the session (as a refresh of the positions reads them) keep it.
    LoadStopOrders(PositionList(), engine->InvestorFolder(), TradingDay());
    EXPECT_EQ(CountStopEntries(PositionList().GetItems()[record]), 1);
    Run(12000);
    EXPECT_TRUE(unreadable.Untouched()) << "a save replaced the stop file";
    EXPECT_FALSE(StopFilesFailing());
    StopTrading();
    ASSERT_TRUE(Up());
    EXPECT_TRUE(unreadable.Untouched()) << "the second login replaced the stop file";
    StopTrading();
    EXPECT_TRUE(unreadable.Untouched()) << "the session's end replaced the stop file";
    EXPECT_EQ(LoggedUnreadable(file), saidBefore + 1) << "said more than once";
    EXPECT_EQ(Occurrences(BoxTexts(), "止损止盈"), 0u) << BoxTexts();

    // Readable again: the file's stop loads, and the file is the store's once more.
    unreadable.Restore();
    ASSERT_TRUE(Up());
    record = Position(contract, '2');
    ASSERT_GE(record, 0);
    EXPECT_EQ(CountStopEntries(PositionList().GetItems()[record]), entries);
    EXPECT_EQ(FileBytes(file), unreadable.bytes);
    StopTrading();
  }
}

// The trader's other stores, one row each, all unreadable (or all missing) at once before
// the frame starts and the broker login loads them: each is saved through its engine (and
// again at the close); an unreadable one keeps its bytes and is said once, in the event log
// or in a box of the screen's thread, with no save failure said; a missing one is written.
TEST_F(UnreadableStoresTest, OtherStoresLeaveAnUnreadableFileAloneAndWriteAMissingOne) {
  struct Store {
    const char *name;
    std::function<std::string()> path;          // Windows spelling
    std::string bytes;                            // what the file holds
    std::string written;                          // what a save writes first
    std::function<void()> save;                   // the store's save, as its engine makes it
    std::function<size_t()> said;                 // how often its unreadable file was said
    std::function<size_t()> failureSaid;          // how often a failed save was said
  };
  auto investor = [this] { return InvestorFolder(); };
  auto userFile = [](const char *name) {
    char path[MAX_PATH];
    UserFilePath(path, sizeof path, name);
    return std::string(path);
  };
  char blockBoxText[1024];
  std::snprintf(blockBoxText, sizeof blockBoxText, kBlockUnreadableText, userFile(kUserBlockFileName).c_str());
  const std::string userBlockBox = blockBoxText;
  auto logged = [this, investor](const char *name) {
    return [this, investor, name] { return LoggedUnreadable(investor() + name); };
  };
  std::vector<Store> stores = {
      {"Pending.dat", [investor] { return investor() + "Pending.dat"; }, "NRPO01", "NRPO01",
       [this] {
         const PendingStore store = engine->Pending();
         const CContractInfo *info = FindTradableContract(account.contracts[0].code.c_str());
         ASSERT_NE(info, nullptr);
         CNorvOrderField order =
             MakePendingOrder(*info, NextPendingOrderNumber(store), '0', '0', '1', account.contracts[0].price, 2);
         ASSERT_GE(engine->Arrays().orders.Add(order), 0);
         SavePendingOrders(engine->Arrays().orders, store);
       },
       logged("Pending.dat"),
       [] { return Boxes("写文件失败，预埋单无法保存。  "); }},
      {"DEALLIST.SET", [investor] { return investor() + "DEALLIST.SET"; }, "NRDL14", "NRDL14",
       [this] { engine->Conditions().Save(); }, logged("DEALLIST.SET"),
       [] { return Boxes("写文件失败，条件单无法保存。  "); }},
      {"pcorder.dat", [investor] { return investor() + "pcorder.dat"; }, "NRPCO1", "NRPCO1",
       [this] { engine->Conditions().SavePresets(); }, logged("pcorder.dat"),
       [] { return Boxes("写文件失败，预设条件单无法保存。  "); }},
      {"ALARM.SET", [userFile] { return userFile(kAlarmFileName); }, std::string("NRAS04\3\0\0\0", 10), "NRAS04",
       [] {
         ASSERT_NE(AlarmEngine, nullptr);
         AlarmData alarm;
         alarm.instrument = STKPTR(0, 0, 1);
         alarm.priceUpper = 1;
         ASSERT_GE(AlarmEngine->Add(alarm), 0);
         AlarmEngine->Save();
       },
       [] { return Boxes(kAlarmUnreadableText); }, [] { return Boxes(kAlarmSaveFailedText); }},
      {"blocks.ini", [userFile] { return userFile(kUserBlockFileName); },
       "[FileInfo]\r\nVersion=1\r\n\r\n[我的板块]\r\n", "[FileInfo]",
       [] {
         BLOCKINFO image{};
         BLOCKITEM member{STKPTR(0, 0, 1), 0, 0, 0};
         std::snprintf(image.name, sizeof image.name, "%s", "新板块");
         image.kind = BLOCK_USER;
         image.count = 1;
         image.members = &member;
         ASSERT_NE(AddUserBlock(image), nullptr);
       },
       [userBlockBox] { return Boxes(userBlockBox); }, [] { return Boxes(kBlockSaveFailedText); }},
  };

  // Each way of making the files unreadable, then the files missing.
  std::vector<std::optional<Unreadable>> cases;
  for (Unreadable how : UnreadableWays()) cases.push_back(how);
  cases.push_back(std::nullopt);
  for (const std::optional<Unreadable> &how : cases) {
    SCOPED_TRACE(how ? WayName(*how) : "missing");
    InvestorIni();
    std::vector<UnreadableFile> files;
    for (const Store &s : stores) {
      files.push_back(UnreadableFile{Native(s.path()), how.value_or(Unreadable::Folder), s.bytes});
      if (how) ASSERT_TRUE(files.back().Make()) << s.name;
      else std::remove(files.back().native.c_str());
    }
    platform::MessageBoxScript::Clear();
    std::vector<size_t> saidBefore;
    for (const Store &s : stores) saidBefore.push_back(s.said());
    ASSERT_TRUE(Up());
    for (const Store &s : stores) {
      SCOPED_TRACE(s.name);
      s.save();
      s.save();
    }
    Run(12000);
    StopTrading();
    for (size_t i = 0; i < stores.size(); ++i) {
      SCOPED_TRACE(stores[i].name);
      if (how) {
        EXPECT_TRUE(files[i].Untouched()) << "a save replaced the file";
        EXPECT_EQ(stores[i].said(), saidBefore[i] + 1);
        files[i].Restore();
      } else {
        const std::optional<std::string> bytes = NativeBytes(files[i].native);
        ASSERT_TRUE(bytes.has_value()) << "not written";
        EXPECT_EQ(bytes->compare(0, stores[i].written.size(), stores[i].written), 0) << *bytes;
        EXPECT_EQ(stores[i].said(), saidBefore[i]);
      }
      EXPECT_EQ(stores[i].failureSaid(), 0u);
    }
    EXPECT_EQ(BoxesOffTheScreensThread(), 0u);
    EXPECT_FALSE(TradingStoresFailing());
    if (how) {
      // Readable again at the next start: the loads let each file go.
      ASSERT_TRUE(Up());
      StopTrading();
    }
  }
}

}  // namespace
