// Requests, replies and files end to end against the quote-server peer on loopback: the
// market store built through the request link, bar files merged and stamped, a lost bar
// reply asked again after the time-out, a refusal retiring its request, the news list
// filled page by page until the server ends it (by refusal or with empty pages), a tick
// reply in several parts, and sorted data handed to the asking view.
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "datacore/CacheFreshness.h"
#include "datacore/ReplyViews.h"
#include "datacore/TDataIO.h"
#include "datacore/TNewsIndex.h"
#include "datacore/TReplyDispatch.h"
#include "datacore/TRequestOperations.h"
#include "datacore/TRequestRing.h"
#include "datacore/TTradeTime.h"
#include "datacore/TempFolder.h"
#include "datacore/tests/RequestLinkTestSupport.h"
#include "sim/MarketFixtures.h"
#include "elib/EMem.h"
#include "platform/Clock.h"

using sim::quote::ReplyFault;

namespace {

std::vector<BYTE> ReadFileBytesForTest(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct ViewStandIn : IReplyViews {
  HWND FindViewWindow(DWORD viewId) override { return viewId == id ? window : nullptr; }
  void RedrawFastChangeColumn(DWORD) override {}
  void ShowArrivedNote(const char *) override {}
  DWORD id = 0;
  HWND window = nullptr;
};

class RequestFlowTest : public RequestLinkTest {
 protected:
  static constexpr int kMarket = sim::kFixtureCzce;
  static constexpr int kIndex = 1;

  void SetUp() override {
    RequestLinkTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_GT(TDataIO::markets[kMarket]->count, kIndex);
    m = TDataIO::markets[kMarket];
    char c[8];
    ASSERT_TRUE(m->CodeOf(kIndex, c));
    code = c;
  }

  void TearDown() override {
    SetReplyViews(nullptr);
    RequestLinkTest::TearDown();
  }

  std::vector<RecordedMessage> Replies(int type) const {
    std::vector<RecordedMessage> out;
    for (const auto &r : RecordedMessages())
      if (r.message == WM_FRAME_SERVERREPLY && static_cast<int>(r.wParam >> 16) == type) out.push_back(r);
    return out;
  }
  bool LastPartOf(int type) const {
    for (const auto &r : Replies(type))
      if ((r.wParam & 0xFFFF) == 100 || ((r.wParam >> 8) & 0xFF) == 100) return true;
    return false;
  }
  std::string DayFile() const {
    return sim::MarketFilePath(tree, TDataIO::marketRecords[kMarket], MarketFile::Day, code);
  }

  TMarketData *m = nullptr;
  std::string code;
};

TEST_F(RequestFlowTest, ABarFileIsFetchedMergedAndStampedThenCurrentForTheDay) {
  RequestOperations().RequestBars(kMarket, kIndex, PERIOD_DAY, 0, 0, 5);
  ASSERT_TRUE(Pump([&] { return LastPartOf(PKG_BARS); }));
  const std::vector<BYTE> bytes = ReadFileBytesForTest(DayFile());
  ASSERT_GE(bytes.size(), 10 * sizeof(BarRecord));
  ASSERT_EQ(bytes.size() % sizeof(BarRecord), 0u);
  std::vector<BarRecord> bars(bytes.size() / sizeof(BarRecord));
  std::memcpy(bars.data(), bytes.data(), bytes.size());
  for (size_t i = 1; i < bars.size(); ++i) EXPECT_LT(bars[i - 1].time, bars[i].time);
  EXPECT_EQ(Replies(PKG_BARS).back().lParam, static_cast<LPARAM>(STKPTR(kMarket, 0, kIndex).Packed()));
  SYSTEMTIME written;
  ASSERT_TRUE(FileWriteTimeUtc(std::string(DayFile()).c_str(), &written));
  EXPECT_EQ(written.wDay, 7);
  EXPECT_EQ(written.wHour, 2);
  // Current for the rest of the day: asked once.
  RequestOperations().RequestBars(kMarket, kIndex, PERIOD_WEEK, 0, 0, 6);
  platform::PumpUntilIdle();
  EXPECT_EQ(Asked(PKG_BARS), 1u);
  EXPECT_EQ(RequestRing().Count(), 0);
}

TEST_F(RequestFlowTest, ALostBarReplyIsAskedAgainAfterTheTimeOut) {
  ReplyFault drop;
  drop.requestType = PKG_BARS;
  drop.action = ReplyFault::Action::Drop;
  peer.AddFault(drop);
  RequestOperations().RequestBars(kMarket, kIndex, PERIOD_DAY, 0, 0, 5);
  ASSERT_TRUE(peer.WaitFor([&] { return Asked(PKG_BARS) == 1; }));
  // Still pending: not asked twice.
  RequestOperations().RequestBars(kMarket, kIndex, PERIOD_DAY, 0, 0, 5);
  platform::AdvanceTestClock(19'000);
  CheckRequestTimeouts();
  RequestOperations().RequestBars(kMarket, kIndex, PERIOD_DAY, 0, 0, 5);
  EXPECT_EQ(Asked(PKG_BARS), 1u);
  // Twenty seconds without a reply: given up, and the file is asked for again.
  platform::AdvanceTestClock(1'000);
  CheckRequestTimeouts();
  EXPECT_EQ(RequestRing().Count(), 0);
  RequestOperations().RequestBars(kMarket, kIndex, PERIOD_DAY, 0, 0, 5);
  ASSERT_TRUE(Pump([&] { return LastPartOf(PKG_BARS); }));
  EXPECT_EQ(Asked(PKG_BARS), 2u);
  EXPECT_GT(ReadFileBytesForTest(DayFile()).size(), 0u);
}

TEST_F(RequestFlowTest, ARefusalRetiresItsRequestAndTheNextOneGoesOut) {
  ReplyFault refuse;
  refuse.requestType = PKG_TICKS;
  refuse.action = ReplyFault::Action::Refuse;
  refuse.text = "无权限";
  peer.AddFault(refuse);
  RequestOperations().RequestTicks(kMarket, kIndex, 1);
  RequestOperations().RequestTrades(kMarket, kIndex, 2);
  RequestOperations().RequestNnt(kMarket, kIndex, 50, 3);
  EXPECT_EQ(RequestRing().QueuedCount(), 1);
  ASSERT_TRUE(Pump([&] { return LastPartOf(PKG_NNT); }));
  EXPECT_EQ(Asked(PKG_NNT), 1u);
  EXPECT_TRUE(LastPartOf(PKG_TRADES));
  EXPECT_TRUE(Replies(PKG_TICKS).empty());
  EXPECT_EQ(RequestRing().Count(), 0);
}

TEST_F(RequestFlowTest, TheNewsListIsFilledPageByPageUntilTheServerEndsIt) {
  for (bool endless : {false, true}) {
    SCOPED_TRACE(endless ? "the server answers empty pages at the end" : "the server refuses at the end");
    peer.EditData([](sim::quote::GeneratedQuoteData &d) { d.MakeNews(100, 1); });
    sim::quote::ReplyOptions options = peer.GetReplyOptions();
    options.newsPageSize = 40;
    options.newsEndless = endless;
    peer.SetReplyOptions(options);
    peer.ClearLog();
    RecordedMessages().clear();
    NewsIndex.count = 0;
    NewsIndex.listRequested = 1;
    RequestOperations().RequestNews(0, 0);
    ASSERT_TRUE(Pump([&] { return NewsIndex.listRequested == 0; }));
    platform::PumpUntilIdle();
    EXPECT_EQ(NewsIndex.count, 100u);
    EXPECT_EQ(Asked(PKG_NEWS), 4u);  // three pages and the one that ends the list
    ASSERT_EQ(Replies(PKG_NEWS).size(), 1u);
    EXPECT_EQ(Replies(PKG_NEWS)[0].wParam, 0xF0000u);
    EXPECT_EQ(RequestRing().Count(), 0);
  }
}

TEST_F(RequestFlowTest, ATickReplyInSeveralPartsReportsItsProgress) {
  peer.EditData([](sim::quote::GeneratedQuoteData &d) { d.ticksPerMinute = 15; });
  RequestOperations().RequestTicks(kMarket, kIndex, 1);
  ASSERT_TRUE(Pump([&] { return LastPartOf(PKG_TICKS); }));
  const auto notices = Replies(PKG_TICKS);
  ASSERT_GE(notices.size(), 3u);
  for (size_t i = 0; i < notices.size(); ++i)
    EXPECT_EQ(notices[i].wParam & 0xFFFF, (i + 1) * 100 / notices.size());
  const std::string ticks = sim::MarketFilePath(tree, TDataIO::marketRecords[kMarket], MarketFile::Ticks, code);
  const size_t records = ReadFileBytesForTest(ticks).size() / sizeof(TickRecord);
  EXPECT_GT(records, 2u * 8192 / sizeof(TickRecord));
  EXPECT_EQ(m->TickCount(kIndex), static_cast<int>(records));
}

TEST_F(RequestFlowTest, SortedDataReachesTheAskingView) {
  ViewStandIn views;
  views.id = 8;
  views.window = CreateRecordingWindow();
  SetReplyViews(&views);
  auto *block = static_cast<STKMS *>(EMemAlloc(3 * sizeof(STKMS)));
  for (int i = 0; i < 3; ++i) block[i] = STKMS{kMarket, static_cast<WORD>(i)};
  RequestOperations().RequestSortData(77, 2, 3, block, 8, 0);
  ASSERT_TRUE(Pump([&] { return CountMessages(WM_REPORT_DATAFILE) == 1; }));
  const RecordedMessage *ready = nullptr;
  for (const auto &r : RecordedMessages())
    if (r.message == WM_REPORT_DATAFILE) ready = &r;
  ASSERT_NE(ready, nullptr);
  EXPECT_EQ(ready->lParam, 77);
  const std::vector<BYTE> data = ReadFileBytesForTest(tempFolder + "/" + std::to_string(ready->wParam) + ".tmp");
  EXPECT_FALSE(data.empty());
  EXPECT_FALSE(Exists(tempFolder + "/sortdata.tmp"));
  DestroyWindow(views.window);
}

// The last run's quote snapshot is in the order of the last run's name table. A table
// downloaded at start-up in another order (a contract listed, one rolled) takes each old
// quote to the instrument of the same code; none lands on another contract, and without
// the stored table of the snapshot none is applied.
class SnapshotOrderTest : public RequestFlowTest {
 protected:
  // Ends the run, leaves the last run's snapshot (and its table when tableKept) in another
  // order than the server's, starts again with no real-time link and checks every quote.
  void RestartAndCheck(bool tableKept) {
    const MKINFO record = TDataIO::marketRecords[kMarket];
    const std::string tableFile = sim::MarketFilePath(tree, record, MarketFile::NameTable, "");
    const std::string snapshotFile = sim::MarketFilePath(tree, record, MarketFile::Snapshot, "");
    const int count = m->count;
    ASSERT_GE(count, 4);
    const std::vector<STKNAME> served(m->names, m->names + count);
    store.reset();  // the run ends (it writes its snapshot)

    // The last run's table: the server's in reverse order, its first contract not yet
    // listed, and one contract since rolled. Each contract had a price of its own.
    std::vector<STKNAME> old(served.rbegin(), served.rend() - 1);
    STKNAME gone = served[0];
    std::memcpy(gone.code, "ZZ999\0", 7);
    old.insert(old.begin() + 1, gone);
    std::map<std::string, DWORD> priceOf;
    std::vector<STKREAL> snapshot(old.size());
    for (size_t j = 0; j < old.size(); ++j) {
      std::memset(&snapshot[j], 0, sizeof snapshot[j]);
      snapshot[j].last = snapshot[j].reference = static_cast<DWORD>(50000 + 100 * j);
      priceOf[std::string(old[j].code, strnlen(old[j].code, sizeof old[j].code))] = snapshot[j].last;
    }
    ASSERT_TRUE(sim::WriteRecords(snapshotFile, snapshot));
    if (tableKept) {
      ASSERT_TRUE(sim::WriteRecords(tableFile, old));
    } else {
      std::remove(tableFile.c_str());
    }
    // The next start: a new link, blocking while the store is built, no real-time link.
    SetRequestLink(nullptr);
    delete link;
    link = new TNormalClnt;
    ASSERT_EQ(link->Connect(nullptr, 0), kConnectOk) << link->MessageText();
    SetRequestLink(link);
    store = std::make_unique<TDataIO>();
    ASSERT_EQ(TDataIO::status, 0);
    ASSERT_EQ(link->StartAsync(), 1);
    m = TDataIO::markets[kMarket];
    ASSERT_EQ(m->count, count);
    int applied = 0;
    for (int i = 0; i < count; ++i) {
      char c[8];
      ASSERT_TRUE(m->CodeOf(i, c));
      const auto found = priceOf.find(c);
      const DWORD expected = tableKept && found != priceOf.end() ? found->second : 0;
      EXPECT_EQ(m->quotes[i].last, expected) << c;
      applied += expected != 0;
    }
    EXPECT_EQ(applied, tableKept ? count - 1 : 0);
    EXPECT_EQ(m->quotes[0].last, 0u) << "a contract new to the table has no old price";
  }
};

TEST_F(SnapshotOrderTest, OldQuotesGoToTheInstrumentsOfTheirCodes) { RestartAndCheck(true); }

TEST_F(SnapshotOrderTest, WithoutTheLastRunsTableNoOldQuoteIsApplied) { RestartAndCheck(false); }

}  // namespace
