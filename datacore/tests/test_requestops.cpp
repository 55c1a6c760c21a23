// The request operations: the record each one queues, the rights check, pending duplicates,
// the bar file a chart period uses, the tick and trade-detail cache rules with the quote
// update from a kept file, the news paging ids, and the stamping rule of bar files (a bar
// file is current once its request is answered; a lost reply is asked again).
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "RequestTestSupport.h"
#include "datacore/ReplyFiles.h"
#include "elib/EMem.h"

namespace {

// Calls the request operations and compares what they put in the ring and in `sent` with expected
// records. Replies are built by hand as bytes and passed to Dispatch, which lets a test choose
// between an answer, a refusal and silence. The ring, the rights, the news index, the clock and
// the files on disk outlive a single call, so the table-driven tests set up the ones they depend
// on again for each row. Several tests rely on call order, because a request still pending
// suppresses an equal one.
class OpsTest : public RequestTest {
 protected:
  TRequestOperations &ops = RequestOperations();
  // Both must be emptied together: an old entry in the ring could suppress an equal request or
  // take one of the sending places, and an old record in `sent` would be read as the new one.
  void Fresh() {
    RequestRing().ResetRequestRing();
    sent.clear();
  }
};

TEST_F(OpsTest, EachOperationQueuesItsRecord) {
  const DWORD owner = 31;
  // The request carries these as plain addresses, the block in param2 and the list in param1. The
  // test therefore compares pointers and does not look at the contents.
  auto *block = static_cast<STKMS *>(EMemAlloc(3 * sizeof(STKMS)));
  auto *list = new EArray<STKMS>;
  list->Add(STKMS{kMarket, 1});
  NEWSITEM item;
  std::memset(&item, 0, sizeof item);
  // The value is 7: the kind 3 sits above a low flag bit. The news text request is expected to
  // carry 3, so the flag must be shifted out.
  item.kindRead = 3 << 1 | 1;
  item.id = 99;
  struct Case {
    const char *what;
    std::function<void()> op;
    REQITEM expected;
    DWORD requestNo;
    const char *text;
  };
  const std::string c = code;
  // Some rows expect a changed argument: the trend time 10:31 is cut to its day, and the
  // fourteen-letter password to its first eleven letters.
  const std::vector<Case> cases = {
      {"ticks", [&] { ops.RequestTicks(kMarket, kIndex, owner); },
       MakeRequest(REQ_KIND_TICKS, kMarket, c.c_str(), 0, 0, 0, owner), 0, ""},
      {"trade details", [&] { ops.RequestTrades(kMarket, kIndex, owner); },
       MakeRequest(REQ_KIND_TRADES, kMarket, c.c_str(), 1, 0, 0, owner), 0, ""},
      {"latest deals", [&] { ops.RequestNnt(kMarket, kIndex, 50, owner); },
       MakeRequest(REQ_KIND_NNT, kMarket, c.c_str(), 0, 50, 0, owner), 0, ""},
      {"trend day", [&] { ops.RequestTrend(kMarket, kIndex, PackTime(2024, 5, 6, 10, 31), owner); },
       MakeRequest(REQ_KIND_TREND, kMarket, c.c_str(), 0, PackTime(2024, 5, 6), 0, owner), 0, ""},
      {"day bars", [&] { ops.RequestBars(kMarket, kIndex, PERIOD_DAY, 0, 0, owner); },
       MakeRequest(REQ_KIND_DAYBARS, kMarket, c.c_str(), BARFILE_DAY, 0, 0, owner), 0, ""},
      {"notes list", [&] { ops.RequestNotesList(2); }, MakeRequest(REQ_KIND_NOTESLIST, 2), 0, ""},
      {"note", [&] { ops.RequestNote(1, "n0102.txt", 0x102); }, MakeRequest(REQ_KIND_NOTE, 1, "", 0x102), 0,
       "n0102.txt"},
      {"news text", [&] { ops.RequestNewsText(item); }, MakeRequest(REQ_KIND_NEWS, 3, "", 2, 99), 0, ""},
      {"base index", [&] { EXPECT_TRUE(ops.RequestBaseIndex(kMarket, kIndex, 3, owner)); },
       MakeRequest(REQ_KIND_BASEINDEX, kMarket, c.c_str(), 0, 3, 0, owner), 0, ""},
      {"base text", [&] { ops.RequestBaseText(kMarket, kIndex, 2, "标题", 100, 200, owner); },
       MakeRequest(REQ_KIND_BASETEXT, kMarket, c.c_str(), 2, 100, 200, owner), 0, "标题"},
      {"weights", [&] { ops.RequestWeights(kMarket, kIndex, owner); },
       MakeRequest(REQ_KIND_WEIGHTS, kMarket, c.c_str(), 0, 0, 0, owner), 0, ""},
      {"extra record", [&] { ops.RequestStockExtra(kMarket, kIndex); },
       MakeRequest(REQ_KIND_STOCKEXTRA, kMarket, c.c_str()), 0, ""},
      {"sort data", [&] { ops.RequestSortData(55, 7, 3, block, 42, 1); },
       MakeRequest(REQ_KIND_SORT, 1, "", 7, 3, reinterpret_cast<intptr_t>(block), 42), 55, ""},
      {"system messages", [&] { ops.RequestSysMessages(); }, MakeRequest(REQ_KIND_SYSMESSAGES), 0, ""},
      {"instant messages", [&] { ops.RequestRtMessages(-1); }, MakeRequest(REQ_KIND_RTMESSAGES, 0, "", 0, -1), 0, ""},
      {"snapshots", [&] { ops.RequestQuotes(list); },
       MakeRequest(REQ_KIND_QUOTES, 0, "", 0, reinterpret_cast<intptr_t>(list)), 0, ""},
      {"password", [&] { ops.RequestChangePassword("abcdefghijklmn"); },
       MakeRequest(REQ_KIND_PASSWORD, 0, "abcdefghijk"), 0, ""},
      {"name table", [&] { ops.RequestNameTable(2); }, MakeRequest(REQ_KIND_NAMETABLE, 2), 0, ""},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    Fresh();
    k.op();
    // An assertion, not an expectation, because sent[0] is read next and must exist.
    ASSERT_EQ(sent.size(), 1u);
    const REQITEM &r = sent[0];
    EXPECT_EQ(r.kind, k.expected.kind);
    EXPECT_EQ(r.mode, k.expected.mode);
    EXPECT_EQ(r.market, k.expected.market);
    EXPECT_STREQ(r.code, k.expected.code);
    EXPECT_EQ(r.param1, k.expected.param1);
    EXPECT_EQ(r.param2, k.expected.param2);
    EXPECT_EQ(r.owner, k.expected.owner);
    // Number and text are not among the arguments given to MakeRequest, so the table holds them in
    // columns of their own. Only the sort row has a number, 55.
    EXPECT_EQ(r.requestNo, k.requestNo);
    EXPECT_STREQ(r.text, k.text);
  }
  // The new password does not stay in the ring once sent.
  Fresh();
  ops.RequestChangePassword("secret123456");
  // This is the live ring entry, while `sent` holds a separate copy made on sending. Clearing the
  // password in the ring must happen after that copy, which still shows the eleven letters.
  const REQITEM &kept = RequestRing().OutstandingEntry(0);
  EXPECT_EQ(kept.code[0], 0);
  EXPECT_EQ(std::string(sent[0].code), "secret12345");
}

TEST_F(OpsTest, WithoutTheMarketRightOrWithADuplicatePendingNothingIsQueued) {
  ClientRights().Clear();
  ops.RequestBars(kMarket, kIndex, PERIOD_DAY, 0, 0, 1);
  ops.RequestTicks(kMarket, kIndex, 1);
  ops.RequestTrades(kMarket, kIndex, 1);
  ops.RequestNnt(kMarket, kIndex, 50, 1);
  ops.RequestTrend(kMarket, kIndex, PackTime(2024, 5, 6), 1);
  ops.RequestWeights(kMarket, kIndex, 1);
  EXPECT_TRUE(sent.empty());
  ops.RequestStockExtra(kMarket, kIndex);  // needs no market right
  EXPECT_EQ(sent.size(), 1u);
  // An instrument outside the store asks for nothing.
  DSINFO record;
  // Setting all bits grants the market right again, so the silence that follows comes from the
  // unknown instrument and not from a missing right.
  std::memset(&record, 0xFF, sizeof record);
  ClientRights().Apply(record);
  Fresh();
  // One call has a known market with an index past its end, the next a market number outside the
  // store.
  ops.RequestBars(kMarket, 9999, PERIOD_DAY, 0, 0, 1);
  ops.RequestTicks(47, 0, 1);
  EXPECT_TRUE(sent.empty());

  // Pending duplicates: asked once.
  for (int i = 0; i < 2; ++i) {
    // The owner changes from 1 to 2 between the rounds, yet the second bar request still counts as
    // a duplicate: the asking window is not part of the comparison.
    ops.RequestBars(kMarket, kIndex, PERIOD_MIN15, 0, 0, 1 + i);
    ops.RequestTicks(kMarket, kIndex, 1);
    ops.RequestNnt(kMarket, kIndex, 50, 1);
  }
  EXPECT_EQ(sent.size(), 2u);
  // Two requests may be outstanding, so the third distinct one waits. The count stays at 1 after
  // the second round, which shows that waiting entries are searched for duplicates too.
  EXPECT_EQ(RequestRing().QueuedCount(), 1);
}

TEST_F(OpsTest, ChartPeriodsShareTheirBarFiles) {
  struct Case {
    int period, minutes;
    int fileKind;
  };
  // For the minute charts here the file is the coarsest of 1, 5 and 60 minutes that divides the
  // chart's step: 7 needs the one-minute file, 10 the five-minute file and 120 the hour file.
  const Case cases[] = {
      {PERIOD_TICK, 0, BARFILE_MIN1},    {PERIOD_MIN1, 0, BARFILE_MIN1},    {PERIOD_MIN3, 0, BARFILE_MIN1},
      {PERIOD_ANYMIN, 7, BARFILE_MIN1},  {PERIOD_ANYMIN, 10, BARFILE_MIN5}, {PERIOD_ANYMIN, 120, BARFILE_HOUR},
      {PERIOD_MIN5, 0, BARFILE_MIN5},    {PERIOD_MIN15, 0, BARFILE_MIN5},   {PERIOD_MIN30, 0, BARFILE_MIN5},
      {PERIOD_MIN60, 0, BARFILE_HOUR},   {PERIOD_MIN120, 0, BARFILE_HOUR},  {PERIOD_MIN240, 0, BARFILE_HOUR},
      {PERIOD_DAY, 0, BARFILE_DAY},      {PERIOD_WEEK, 0, BARFILE_DAY},     {PERIOD_QUARTER, 0, BARFILE_DAY},
      {PERIOD_ANYDAY, 3, BARFILE_DAY},   {15, 0, BARFILE_MIN5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "period " << c.period << " minutes " << c.minutes);
    Fresh();
    ops.RequestBars(kMarket, kIndex, c.period, c.minutes, 0, 5);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].mode, c.fileKind);
    // Day bars have a request kind of their own; the minute and hour files share one kind and are
    // told apart by mode alone.
    EXPECT_EQ(sent[0].kind, c.fileKind == BARFILE_DAY ? REQ_KIND_DAYBARS : REQ_KIND_BARS);
  }
  // A five-minute and a fifteen-minute chart share the five-minute file: asked once.
  Fresh();
  ops.RequestBars(kMarket, kIndex, PERIOD_ANYMIN, 5, 0, 1);
  ops.RequestBars(kMarket, kIndex, PERIOD_MIN15, 0, 0, 2);
  EXPECT_EQ(sent.size(), 1u);
}

TEST_F(OpsTest, TickAndTradeDetailCachesAreAskedFromWhatTheyHoldOrDropped) {
  const int category = m->GetCategory(kIndex);
  const std::vector<TickRecord> ticks = sim::MakeTicks(Record(kMarket), category, PackTime(2024, 5, 7), 30, 6300);
  struct Case {
    const char *what;
    bool trades;
    PACKTIME clock;         // program clock (UTC)
    int day, hour, minute;  // written (UTC); day 0: no file
    bool asked;
    intptr_t held;
    bool kept;
  };
  // Times are UTC and the exchange is eight hours ahead, so 1:30 means 09:30 there. Three outcomes
  // are covered: a stale file is deleted and asked for from 0, a file from today's session is kept
  // and continued from the records it holds (30 ticks or 12 minutes), and with no session open the
  // file is kept and nothing is asked.
  const Case cases[] = {
      {"no file", false, PackTime(2024, 5, 7, 2, 0), 0, 0, 0, true, 0, false},
      {"written yesterday", false, PackTime(2024, 5, 7, 2, 0), 6, 7, 0, true, 0, false},
      {"written at 08:50 before a 09:00 opening", false, PackTime(2024, 5, 7, 2, 0), 7, 0, 50, true, 0, false},
      {"written at 09:30 today", false, PackTime(2024, 5, 7, 2, 0), 7, 1, 30, true, 30, true},
      {"a Saturday's file on Saturday", false, PackTime(2024, 5, 11, 2, 0), 11, 1, 0, false, 0, true},
      {"category not open yet today", false, PackTime(2024, 5, 7, 0, 30), 7, 0, 10, false, 0, true},
      {"trade details at 09:30 today", true, PackTime(2024, 5, 7, 2, 0), 7, 1, 30, true, 12, true},
      {"trade details written yesterday", true, PackTime(2024, 5, 7, 2, 0), 6, 7, 0, true, 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    SetClock(c.clock);
    const std::string path = Native(c.trades ? MarketFile::Trd : MarketFile::Ticks);
    // The rows share two paths, so a file kept by an earlier row would otherwise spoil the "no
    // file" case.
    std::remove(path.c_str());
    std::vector<MinuteRecord> minutes = sim::MakeMinuteDetail(12, 6300);
    if (c.day) {
      if (c.trades) {
        ASSERT_TRUE(sim::WriteMinuteDetail(path, sim::MakeTrdHeader(minutes, 6300), minutes));
      } else {
        ASSERT_TRUE(sim::WriteRecords(path, ticks));
      }
      // This has to follow the writing, which would itself set a new write time.
      ASSERT_TRUE(sim::SetFileWriteTime(path, 2024, 5, c.day, c.hour, c.minute));
    }
    // Volume 0 makes any stored deal count as newer, and the price 1 serves as a marker: it
    // survives only when no file updated the quote.
    m->quotes[kIndex].volume = 0;
    m->quotes[kIndex].last = 1;
    if (c.trades) {
      ops.RequestTrades(kMarket, kIndex, 8);
    } else {
      ops.RequestTicks(kMarket, kIndex, 8);
    }
    ASSERT_EQ(sent.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(sent[0].param1, c.held);
    }
    EXPECT_EQ(Exists(path), c.kept);
    // A kept file's last deal is newer than the empty quote.
    const DWORD price = c.trades ? minutes.back().close : ticks.back().price;
    const float volume = c.trades ? minutes.back().volume : ticks.back().volume;
    // The update depends on the file being kept, not on a request going out, so the Saturday and
    // not-yet-open rows expect it too.
    EXPECT_EQ(m->quotes[kIndex].last, c.kept ? price : 1u);
    EXPECT_EQ(m->quotes[kIndex].volume, c.kept ? volume : 0.0f);
  }
}

TEST_F(OpsTest, TheNewsListIsAskedFromTheNewestOrBeforeTheOldestItemHeld) {
  struct Case {
    const char *what;
    std::vector<uint32_t> ids;
    int older, kind;
    bool asked;
    intptr_t first, direction;
  };
  // Kinds follow id % 3 + 1, so among 5 to 10 the newest of kind 3 is 8 and the next id asked is
  // 9, while over all kinds it is 10 + 1 = 11. Going back from 5 starts at 4. With id 0 held there
  // is no lower id to ask for, and the request is dropped.
  const Case cases[] = {
      {"empty, newer", {}, 0, 0, true, 0, 0},
      {"empty, older: the newest from id 0", {}, 1, 0, true, 0, 0},
      {"newer than the newest of any kind", {5, 6, 7, 8, 9, 10}, 0, 0, true, 11, 0},
      {"newer than the newest of kind 3", {5, 6, 7, 8, 9, 10}, 0, 3, true, 9, 0},
      {"older than the oldest", {5, 6, 7}, 1, 0, true, 4, 1},
      {"nothing is older than id 0", {0, 1}, 1, 0, false, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    NewsIndex.count = 0;
    // The count was just set to 0, so this makes room for the row's items, six at the most, before
    // they are added.
    NewsIndex.Reserve(16);
    for (uint32_t id : c.ids) NewsIndex.Add(sim::MakeNewsItem(id % 3 + 1, id, "新闻"), false);
    ops.RequestNews(c.older, c.kind);
    ASSERT_EQ(sent.size(), c.asked ? 1u : 0u);
    if (!c.asked) continue;
    EXPECT_EQ(sent[0].kind, REQ_KIND_NEWS);
    EXPECT_EQ(sent[0].mode, 0);
    // For a news list the market field carries the wanted kind, with 0 for all kinds.
    EXPECT_EQ(sent[0].market, c.kind);
    EXPECT_EQ(sent[0].param1, c.first);
    EXPECT_EQ(sent[0].param2, c.direction);
  }
}

TEST_F(OpsTest, ABarFileIsCurrentOnceItsRequestIsAnsweredAndALostReplyIsAskedAgain) {
  const std::string day = Native(MarketFile::Day);
  ASSERT_TRUE(sim::WriteRecords(day, sim::MakeDayBars(PackTime(2024, 4, 22), 10, 5000)));  // to Fri 3 May
  ASSERT_TRUE(sim::SetFileWriteTime(day, 2024, 5, 6, 7, 0));
  ops.RequestBars(kMarket, kIndex, PERIOD_DAY, 0, 0, 3);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(ReadFileBytes(day).size(), 5 * sizeof(BarRecord)) << "the last stored day was cut";
  // Cutting the file changes it on disk, but its write time must stay at the old day. Otherwise a
  // lost reply would leave a shortened file that looks current.
  EXPECT_EQ(FileMTime(day), UtcSeconds(2024, 5, 6, 7, 0)) << "queued, not stamped";

  // The reply is lost: after the time-out the file is asked for again, and not cut again.
  platform::AdvanceTestClock(20'000);
  // Until this check drops the unanswered entry, the next call would be taken for a pending
  // duplicate and nothing would be sent.
  CheckRequestTimeouts();
  ops.RequestBars(kMarket, kIndex, PERIOD_DAY, 0, 0, 3);
  ASSERT_EQ(sent.size(), 2u);
  // The size equals that after the first request; another cut on the retry would lose further bars
  // each time a reply went missing.
  EXPECT_EQ(ReadFileBytes(day).size(), 5 * sizeof(BarRecord));

  // Answered with no bars: the reply still tells the price series, and the file counts as
  // current for the day.
  Bytes reply;
  // The body is 14 bytes: file kind, market, an eight-byte code and a 32-bit zero, with no bar
  // records after it.
  reply.u8(BARFILE_DAY).u8(kMarket).text(code, 8).u32(0);
  Dispatch(PKG_BARS, reply.b);
  ASSERT_EQ(Replies(PKG_BARS).size(), 1u);
  // The high word is the reply type 12, the next byte the progress of 100 percent, and the low
  // byte the file kind, so even an empty answer is reported as complete.
  EXPECT_EQ(Replies(PKG_BARS)[0].wParam, 0xC0000u + (100u << 8) + BARFILE_DAY);
  EXPECT_EQ(Replies(PKG_BARS)[0].lParam, Instrument());
  EXPECT_EQ(FileMTime(day), UtcSeconds(2024, 5, 7, 2, 0));
  ops.RequestBars(kMarket, kIndex, PERIOD_DAY, 0, 0, 3);
  EXPECT_EQ(sent.size(), 2u);

  // Refused, for an hour file that does not exist: created empty and current for the day.
  const std::string hour = Native(MarketFile::Hour);
  ops.RequestBars(kMarket, kIndex, PERIOD_MIN60, 0, 0, 4);
  ASSERT_EQ(sent.size(), 3u);
  Bytes refusal;
  // The body names no instrument or bar file, so the file to stamp has to come from the
  // outstanding request. Only the hour request is open at this point, as the day request was
  // answered above.
  refusal.u16(0).u8(0).text("没有数据", 9);
  Dispatch(PKG_SERVERMSG, refusal.b);
  // The empty file serves as a marker: its write time records that the server was asked today, and
  // without it each redraw of the chart could ask again.
  ASSERT_TRUE(Exists(hour));
  EXPECT_EQ(FileMTime(hour), UtcSeconds(2024, 5, 7, 2, 0));
  ops.RequestBars(kMarket, kIndex, PERIOD_MIN60, 0, 0, 4);
  EXPECT_EQ(sent.size(), 3u);
  // The next market day asks again.
  SetClock(PackTime(2024, 5, 8, 2, 0));
  // The clock now stands a day after the stamp of 7 May, so the empty file no longer counts as
  // current and a fourth request goes out.
  ops.RequestBars(kMarket, kIndex, PERIOD_MIN60, 0, 0, 4);
  EXPECT_EQ(sent.size(), 4u);
}

}  // namespace
