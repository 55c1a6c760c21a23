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

// ---- Late replies: the server answers in order, a slow line brings a reply after its
// request was given up ----

// Views of a page by id, recording what reaches each.
struct TwoViews : IReplyViews {
  HWND FindViewWindow(DWORD viewId) override {
    for (const auto &v : views)
      if (v.first == viewId) return v.second;
    return nullptr;
  }
  void RedrawFastChangeColumn(DWORD viewId) override { redrawn.push_back(viewId); }
  void ShowArrivedNote(const char *name) override { notes.push_back(name); }
  std::vector<std::pair<DWORD, HWND>> views;
  std::vector<DWORD> redrawn;
  std::vector<std::string> notes;
};

class LateReplyTest : public RequestFlowTest {
 protected:
  // Holds the server's next reply to a request of `type` until ReleaseHeld.
  void HoldNext(int type) {
    ReplyFault hold;
    hold.requestType = type;
    hold.action = ReplyFault::Action::Hold;
    peer.AddFault(hold);
  }
  // The first request is sent and its reply held; twenty seconds pass: it is given up.
  void GiveUpHeld(int type) {
    ASSERT_TRUE(peer.WaitFor([&] { return peer.HeldCount() == 1 && Asked(static_cast<BYTE>(type)) == 1; }));
    platform::AdvanceTestClock(TRequestRing::kTimeoutMs);
    CheckRequestTimeouts();
    ASSERT_EQ(RequestRing().OutstandingCount(), 0);
  }
  static NEWSITEM Item(uint32_t id) {
    NEWSITEM item;
    std::memset(&item, 0, sizeof item);
    item.kindRead = (1 + (id - 1) % 3) << 1;  // the kinds the peer gives its items
    item.id = id;
    return item;
  }
  std::string NewsFile(uint32_t id) const {
    char name[16];
    std::snprintf(name, sizeof name, "%08u.txt", id);
    return tree.data + "/info/" + name;
  }
  std::vector<LPARAM> NewsTextNotices() const {
    std::vector<LPARAM> out;
    for (const auto &r : Replies(PKG_NEWS))
      if (r.wParam == 0xF0002u) out.push_back(r.lParam);
    return out;
  }
};

TEST_F(LateReplyTest, ANewsTextAfterItsTimeOutIsNotStoredForTheNextHeadline) {
  peer.EditData([](sim::quote::GeneratedQuoteData &d) { d.MakeNews(5, 1); });
  std::string texts[6];
  peer.EditData([&](sim::quote::GeneratedQuoteData &d) {
    for (const auto &n : d.news) texts[n.id] = n.text;
  });
  ASSERT_NE(texts[2], texts[3]);
  HoldNext(PKG_NEWS);
  RequestOperations().RequestNewsText(Item(2));
  GiveUpHeld(PKG_NEWS);
  // The user opens the next headline; then the slow reply of the first one comes, and
  // after it the reply of the second.
  RequestOperations().RequestNewsText(Item(3));
  peer.ReleaseHeld();
  ASSERT_TRUE(Pump([&] { return !NewsTextNotices().empty(); }));
  ASSERT_TRUE(peer.WaitFor([&] { return Asked(PKG_NEWS) == 2; }));
  platform::PumpUntilIdle();
  EXPECT_EQ(NewsTextNotices(), std::vector<LPARAM>{3});
  const std::vector<BYTE> stored = ReadFileBytesForTest(NewsFile(3));
  EXPECT_EQ(std::string(stored.begin(), stored.end()), texts[3]);
  EXPECT_FALSE(Exists(NewsFile(2))) << "the late text is not kept under any name";
  EXPECT_EQ(RequestRing().Count(), 0);
  // The given-up headline is fetched when it is opened again.
  RequestOperations().RequestNewsText(Item(2));
  ASSERT_TRUE(Pump([&] { return NewsTextNotices().size() == 2; }));
  const std::vector<BYTE> second = ReadFileBytesForTest(NewsFile(2));
  EXPECT_EQ(std::string(second.begin(), second.end()), texts[2]);
}

TEST_F(LateReplyTest, ANoteAfterItsTimeOutIsNotWrittenUnderTheNextNotesName) {
  std::string first, second, a, b;
  peer.EditData([&](sim::quote::GeneratedQuoteData &d) {
    first = d.notes[1][0].text;
    second = d.notes[1][1].text;
    a = std::string(d.notes[1][0].record.fileName, strnlen(d.notes[1][0].record.fileName, 16));
    b = std::string(d.notes[1][1].record.fileName, strnlen(d.notes[1][1].record.fileName, 16));
  });
  ASSERT_NE(first, second);
  TwoViews views;
  SetReplyViews(&views);
  HoldNext(PKG_NOTES);
  RequestOperations().RequestNote(1, a.c_str(), 0);
  GiveUpHeld(PKG_NOTES);
  RequestOperations().RequestNote(1, b.c_str(), 0);
  peer.ReleaseHeld();
  ASSERT_TRUE(Pump([&] { return !views.notes.empty(); }));
  ASSERT_TRUE(peer.WaitFor([&] { return Asked(PKG_NOTES) == 2; }));
  platform::PumpUntilIdle();
  EXPECT_EQ(views.notes, std::vector<std::string>{b});
  const std::vector<BYTE> stored = ReadFileBytesForTest(tree.data + "/notes/" + b);
  EXPECT_EQ(std::string(stored.begin(), stored.end()), second);
  EXPECT_FALSE(Exists(tree.data + "/notes/" + a));
  EXPECT_EQ(RequestRing().Count(), 0);
}

TEST_F(LateReplyTest, ASortReplyLateByMoreThanTwentySecondsReachesNoOtherView) {
  TwoViews views;
  const HWND ranking = CreateRecordingWindow(), board = CreateRecordingWindow();
  views.views = {{8, ranking}, {9, board}};
  SetReplyViews(&views);
  auto block = [](std::initializer_list<WORD> indexes) {
    auto *b = static_cast<STKMS *>(EMemAlloc(indexes.size() * sizeof(STKMS)));
    int i = 0;
    for (WORD index : indexes) b[i++] = STKMS{kMarket, index};
    return b;
  };
  HoldNext(PKG_SORT);
  RequestOperations().RequestSortData(71, 2, 3, block({0, 1, 2}), 8, 0);
  GiveUpHeld(PKG_SORT);
  RequestOperations().RequestSortData(72, 2, 2, block({3, 4}), 9, 0);
  // Fast-change values asked by the board: a late list must not write them either.
  RequestOperations().RequestSortData(73, 10, 1, block({5}), 9, 1);
  peer.ReleaseHeld();
  ASSERT_TRUE(Pump([&] { return CountMessages(WM_REPORT_DATAFILE) == 1 && !views.redrawn.empty(); }));
  ASSERT_TRUE(peer.WaitFor([&] { return Asked(PKG_SORT) == 3; }));
  platform::PumpUntilIdle();
  std::vector<const RecordedMessage *> ready;
  for (const auto &r : RecordedMessages())
    if (r.message == WM_REPORT_DATAFILE) ready.push_back(&r);
  ASSERT_EQ(ready.size(), 1u);
  EXPECT_EQ(ready[0]->lParam, 72);
  // The file holds the instruments of the second request only (8-byte records).
  const std::vector<BYTE> data = ReadFileBytesForTest(tempFolder + "/" + std::to_string(ready[0]->wParam) + ".tmp");
  ASSERT_EQ(data.size(), 16u);
  EXPECT_EQ(data[1] | data[2] << 8, 3);
  EXPECT_EQ(data[9] | data[10] << 8, 4);
  EXPECT_EQ(views.redrawn, std::vector<DWORD>{9});
  EXPECT_EQ(RequestRing().Count(), 0);
  DestroyWindow(ranking);
  DestroyWindow(board);
}

// A reply body shorter than its type's head is refused, and still ends its request: the
// request queued behind it goes out at once, without waiting for the time-out.
TEST_F(RequestFlowTest, AShortReplyBodyEndsItsRequestAndTheNextGoesOutAtOnce) {
  ReplyFault cut;
  cut.requestType = PKG_TICKS;
  cut.truncateBody = 5;
  peer.AddFault(cut);
  RequestOperations().RequestTicks(kMarket, kIndex, 1);
  RequestOperations().RequestTrades(kMarket, kIndex, 2);
  RequestOperations().RequestNnt(kMarket, kIndex, 50, 3);
  ASSERT_EQ(RequestRing().QueuedCount(), 1);
  ASSERT_TRUE(Pump([&] { return LastPartOf(PKG_NNT); }));
  EXPECT_TRUE(Replies(PKG_TICKS).empty()) << "the refused reply tells nobody of data";
  EXPECT_FALSE(Exists(sim::MarketFilePath(tree, TDataIO::marketRecords[kMarket], MarketFile::Ticks, code)));
  EXPECT_EQ(RequestRing().Count(), 0);
}

// The weights of the day before are deleted as stale on the next business day and asked
// for again, although the answered request of the day before is still in the ring.
TEST_F(RequestFlowTest, StaleWeightsAreAskedForAgainOnTheNextBusinessDay) {
  const std::string file = tree.data + "/" + std::string(m->Folder()) + "/weight/" + code + ".wgt";
  RequestOperations().RequestWeights(kMarket, kIndex, 1);
  ASSERT_TRUE(Pump([&] { return !Replies(PKG_WEIGHTS).empty(); }));
  const std::vector<BYTE> today = ReadFileBytesForTest(file);
  ASSERT_FALSE(today.empty());
  // The same day: current, not asked again.
  RequestOperations().RequestWeights(kMarket, kIndex, 1);
  platform::PumpUntilIdle();
  EXPECT_EQ(Asked(PKG_WEIGHTS), 1u);

  // Wednesday, 10:00 at the exchange: the session was left running overnight.
  platform::AdvanceTestClock(24ull * 3600 * 1000);
  ProgramClock = PackTime(2024, 5, 8, 2, 0);
  for (int i = 0; i < TDataIO::marketCount; ++i) TDataIO::markets[i]->SetClock(ProgramClock);
  RecordedMessages().clear();
  RequestOperations().RequestWeights(kMarket, kIndex, 1);
  ASSERT_TRUE(Pump([&] { return !Replies(PKG_WEIGHTS).empty(); }));
  EXPECT_EQ(Asked(PKG_WEIGHTS), 2u);
  EXPECT_EQ(ReadFileBytesForTest(file), today) << "the weights are there again, once";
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
