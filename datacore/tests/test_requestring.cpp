// The program-wide request ring: at most two requests outstanding, the 20-second time-out
// (on every push and from the frame's periodic check), the merge, supersede and drop rules,
// the matching of replies (error replies retire the head, other types leave it), the
// ownership of the lists and blocks that requests carry, and a full ring.
#include <cstring>
#include <string>
#include <vector>

#include "RequestTestSupport.h"
#include "elib/EArray.h"
#include "elib/EMem.h"

namespace {

class RingTest : public RequestTest {
 protected:
  TRequestRing &ring = RequestRing();

  void Push(const REQITEM &r) { ring.PushRequest(r); }
  // Two system-message requests take both outstanding places.
  void Block() {
    Push(MakeRequest(REQ_KIND_SYSMESSAGES));
    Push(MakeRequest(REQ_KIND_SYSMESSAGES));
    ASSERT_EQ(ring.OutstandingCount(), 2);
  }
  int Answer(int type) { return ring.OnRequestAnswered(ReplyHead(type)); }
  void Advance(uint64_t ms) { platform::AdvanceTestClock(ms); }
  REQITEM Bars(int market, const std::string &c, int fileKind, DWORD owner) {
    return MakeRequest(fileKind == BARFILE_DAY ? REQ_KIND_DAYBARS : REQ_KIND_BARS, market, c.c_str(), fileKind, 0, 0,
                       owner);
  }
};

TEST_F(RingTest, AtMostTwoRequestsAreOutstandingAndTheThirdLeavesWhenOneIsAnswered) {
  Push(MakeRequest(REQ_KIND_SYSMESSAGES));
  Push(MakeRequest(REQ_KIND_RTMESSAGES, 0, "", 0, 3));
  Push(MakeRequest(REQ_KIND_STOCKEXTRA, kMarket, code.c_str()));
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(ring.OutstandingCount(), 2);
  EXPECT_EQ(ring.QueuedCount(), 1);
  EXPECT_EQ(sent[0].kind, REQ_KIND_SYSMESSAGES);
  EXPECT_EQ(sent[1].kind, REQ_KIND_RTMESSAGES);

  // The reply of the head lets the third one go.
  EXPECT_EQ(Answer(PKG_SYSMESSAGES), 0);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[2].kind, REQ_KIND_STOCKEXTRA);
  EXPECT_EQ(ring.OutstandingCount(), 2);
  EXPECT_EQ(ring.QueuedCount(), 0);
  EXPECT_EQ(ring.OutstandingEntry(0).kind, REQ_KIND_RTMESSAGES);

  // A reply of the wrong type (a late one) leaves the head waiting; an error reply retires it.
  Answer(PKG_TICKS);
  EXPECT_EQ(ring.OutstandingEntry(0).kind, REQ_KIND_RTMESSAGES);
  Answer(PKG_SERVERMSG);
  EXPECT_EQ(ring.OutstandingEntry(0).kind, REQ_KIND_STOCKEXTRA);
  EXPECT_EQ(ring.OutstandingCount(), 1);
  // Kinds the ring does not take are ignored.
  Push(MakeRequest(REQ_KIND_LOGIN));
  Push(MakeRequest(REQ_KIND_VERSION));
  EXPECT_EQ(sent.size(), 3u);
  EXPECT_EQ(ring.Count(), 1);
}

TEST_F(RingTest, UnansweredRequestsAreGivenUpAfterTwentySecondsAlsoWithoutANewPush) {
  Block();
  Push(MakeRequest(REQ_KIND_STOCKEXTRA, kMarket, code.c_str()));
  Advance(19'999);
  ring.CheckRequestTimeouts();
  EXPECT_EQ(ring.OutstandingCount(), 2);
  EXPECT_EQ(sent.size(), 2u);
  // The frame's periodic check retires both lost requests and the queued one leaves.
  Advance(1);
  CheckRequestTimeouts();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[2].kind, REQ_KIND_STOCKEXTRA);
  EXPECT_EQ(ring.OutstandingCount(), 1);
  EXPECT_EQ(ring.RetainedCount(), 2);

  // A push finds a head 20 seconds old as well; the first younger head ends the check.
  Advance(10'000);
  Push(MakeRequest(REQ_KIND_SYSMESSAGES));
  Push(MakeRequest(REQ_KIND_RTMESSAGES));  // queued behind two outstanding
  EXPECT_EQ(ring.QueuedCount(), 1);
  Advance(10'000);
  Push(MakeRequest(REQ_KIND_NAMETABLE, kMarket));
  // Stock extra (sent 20 s ago) retired; the system messages (10 s) still wait.
  EXPECT_EQ(ring.OutstandingEntry(0).kind, REQ_KIND_SYSMESSAGES);
  EXPECT_EQ(sent.back().kind, REQ_KIND_RTMESSAGES);
  EXPECT_EQ(ring.QueuedCount(), 1);
}

TEST_F(RingTest, RequestsForTheSameDataAreDroppedAndAnOwnersNewerRequestSupersedesItsQueuedOne) {
  const std::string other = Code(kMarket, kIndex + 1);
  struct Case {
    const char *what;
    REQITEM base;     // the first request (owner 1)
    REQITEM variant;  // a request for other data of the same kind (owner 2)
    REQITEM third;    // yet other data, asked for by the first owner
  };
  auto req = [&](int kind, int market, const std::string &c, intptr_t mode, intptr_t p1, intptr_t p2) {
    return MakeRequest(kind, market, c.c_str(), mode, p1, p2, 0);
  };
  const Case cases[] = {
      {"bars", Bars(kMarket, code, BARFILE_MIN1, 1), Bars(kMarket, code, BARFILE_MIN5, 2),
       Bars(kMarket, code, BARFILE_HOUR, 0)},
      {"day bars against a one-minute file", Bars(kMarket, code, BARFILE_DAY, 1), Bars(kMarket, code, BARFILE_MIN1, 2),
       Bars(kMarket, other, BARFILE_DAY, 0)},
      {"trade details", req(REQ_KIND_TRADES, kMarket, code, 1, 0, 0), req(REQ_KIND_TRADES, kMarket, other, 1, 0, 0),
       req(REQ_KIND_TRADES, kMarket - 1, code, 1, 0, 0)},
      {"ticks", req(REQ_KIND_TICKS, kMarket, code, 0, 5, 0), req(REQ_KIND_TICKS, kMarket - 1, code, 0, 5, 0),
       req(REQ_KIND_TICKS, kMarket, other, 0, 5, 0)},
      {"latest deals", req(REQ_KIND_NNT, kMarket, code, 0, 50, 0), req(REQ_KIND_NNT, kMarket, other, 0, 50, 0),
       req(REQ_KIND_NNT, kMarket - 1, code, 0, 50, 0)},
      {"weights", req(REQ_KIND_WEIGHTS, kMarket, code, 0, 0, 0), req(REQ_KIND_WEIGHTS, kMarket, other, 0, 0, 0),
       req(REQ_KIND_WEIGHTS, kMarket - 1, code, 0, 0, 0)},
      {"advice", req(REQ_KIND_ADVICE, kMarket, code, 0, 0, 0), req(REQ_KIND_ADVICE, kMarket, other, 0, 0, 0),
       req(REQ_KIND_ADVICE, kMarket - 1, code, 0, 0, 0)},
      {"trend day", req(REQ_KIND_TREND, kMarket, code, 0, PackTime(2024, 5, 6), 0),
       req(REQ_KIND_TREND, kMarket, code, 0, PackTime(2024, 5, 3), 0),
       req(REQ_KIND_TREND, kMarket, code, 0, PackTime(2024, 5, 2), 0)},
      {"base index", req(REQ_KIND_BASEINDEX, kMarket, code, 0, 1, 0), req(REQ_KIND_BASEINDEX, kMarket, code, 0, 2, 0),
       req(REQ_KIND_BASEINDEX, kMarket, code, 0, 3, 0)},
      {"base text", req(REQ_KIND_BASETEXT, kMarket, code, 1, 0, 100), req(REQ_KIND_BASETEXT, kMarket, code, 1, 100, 100),
       req(REQ_KIND_BASETEXT, kMarket, code, 2, 0, 100)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ring.ResetRequestRing();
    sent.clear();
    Block();
    REQITEM base = c.base;
    base.owner = 1;
    Push(base);
    REQITEM same = c.base;
    same.owner = 9;
    Push(same);  // queued, same data: dropped whatever its owner
    EXPECT_EQ(ring.QueuedCount(), 1);
    REQITEM variant = c.variant;
    variant.owner = 2;
    Push(variant);  // other data: appended
    ASSERT_EQ(ring.QueuedCount(), 2);
    // The first owner asks for other data: its queued request is overwritten in place.
    REQITEM third = c.third;
    third.owner = 1;
    Push(third);
    ASSERT_EQ(ring.QueuedCount(), 2);
    const REQITEM &slot = ring.Queued(0);
    EXPECT_EQ(slot.owner, 1u);
    EXPECT_EQ(slot.kind, third.kind);
    EXPECT_EQ(slot.mode, third.mode);
    EXPECT_EQ(slot.market, third.market);
    EXPECT_STREQ(slot.code, third.code);
    EXPECT_EQ(slot.param1, third.param1);
    EXPECT_EQ(ring.Queued(1).owner, 2u);

    // Once the variant is on its way, the same data is dropped.
    Answer(PKG_SYSMESSAGES);
    Answer(PKG_SYSMESSAGES);
    ASSERT_EQ(ring.QueuedCount(), 0);
    REQITEM again = c.variant;
    again.owner = 7;
    Push(again);
    EXPECT_EQ(ring.Count(), 2) << "an outstanding request for the same data drops the new one";
  }
}

TEST_F(RingTest, AnsweredTicksAndTradeDetailsAreNotAskedAgainWithinASecondWeightsWhileRetained) {
  struct Case {
    const char *what;
    REQITEM request;
    int reply;
    uint64_t after;
    bool dropped;
  };
  const Case cases[] = {
      {"ticks 500 ms after the reply", MakeRequest(REQ_KIND_TICKS, kMarket, code.c_str()), PKG_TICKS, 500, true},
      {"ticks 1,500 ms after the reply", MakeRequest(REQ_KIND_TICKS, kMarket, code.c_str()), PKG_TICKS, 1500, false},
      {"trade details 999 ms after", MakeRequest(REQ_KIND_TRADES, kMarket, code.c_str(), 1), PKG_TRADES, 999, true},
      {"trade details 1,000 ms after", MakeRequest(REQ_KIND_TRADES, kMarket, code.c_str(), 1), PKG_TRADES, 1000, false},
      {"weights an hour after", MakeRequest(REQ_KIND_WEIGHTS, kMarket, code.c_str()), PKG_WEIGHTS, 3'600'000, true},
      {"latest deals at once", MakeRequest(REQ_KIND_NNT, kMarket, code.c_str()), PKG_NNT, 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ring.ResetRequestRing();
    sent.clear();
    Push(c.request);
    Answer(c.reply);
    const bool tick = c.request.kind == REQ_KIND_TICKS;
    const bool trade = c.request.kind == REQ_KIND_TRADES;
    Advance(c.after);
    if (tick) {
      EXPECT_EQ(ring.IsTickRequestPending(code.c_str(), kMarket), c.dropped ? 1 : 0);
    }
    if (trade) {
      EXPECT_EQ(ring.IsTradeRequestPending(code.c_str(), kMarket), c.dropped ? 1 : 0);
    }
    Push(c.request);
    EXPECT_EQ(sent.size(), c.dropped ? 1u : 2u);
  }
}

TEST_F(RingTest, NewsListSortAndSnapshotRequestsFollowTheirOwnRules) {
  Block();
  // News list: the newest queued one is overwritten; an outstanding one drops the new one.
  Push(MakeRequest(REQ_KIND_NEWS, 0, "", 0, 11));
  Push(MakeRequest(REQ_KIND_NEWS, 3, "", 0, 20));
  ASSERT_EQ(ring.QueuedCount(), 1);
  EXPECT_EQ(ring.Queued(0).market, 3);
  Push(MakeRequest(REQ_KIND_NEWS, 0, "", 2, 77));  // a news text is always appended
  EXPECT_EQ(ring.QueuedCount(), 2);

  // Sort: a queued request of the same view is overwritten and its block freed.
  auto block = [](int n) {
    auto *b = static_cast<STKMS *>(EMemAlloc(static_cast<size_t>(n) * sizeof(STKMS)));
    for (int i = 0; i < n; ++i) b[i] = STKMS{kMarket, static_cast<WORD>(i)};
    return b;
  };
  REQITEM sortA = MakeRequest(REQ_KIND_SORT, 0, "", 2, 3, reinterpret_cast<intptr_t>(block(3)), 41);
  REQITEM sortB = MakeRequest(REQ_KIND_SORT, 0, "", 4, 5, reinterpret_cast<intptr_t>(block(5)), 41);
  REQITEM sortC = MakeRequest(REQ_KIND_SORT, 1, "", 4, 2, reinterpret_cast<intptr_t>(block(2)), 42);
  Push(sortA);
  Push(sortB);
  Push(sortC);
  ASSERT_EQ(ring.QueuedCount(), 4);
  EXPECT_EQ(ring.Queued(2).mode, 4);
  EXPECT_EQ(ring.Queued(2).param1, 5);

  // Snapshots: instruments already queued leave the new list, which is appended even empty.
  auto *first = new EArray<STKMS>;
  first->Add(STKMS{kMarket, 1});
  first->Add(STKMS{kMarket, 2});
  auto *second = new EArray<STKMS>;
  second->Add(STKMS{kMarket, 2});
  second->Add(STKMS{kMarket, 1});
  Push(MakeRequest(REQ_KIND_QUOTES, 0, "", 0, reinterpret_cast<intptr_t>(first)));
  Push(MakeRequest(REQ_KIND_QUOTES, 0, "", 0, reinterpret_cast<intptr_t>(second)));
  ASSERT_EQ(ring.QueuedCount(), 6);
  EXPECT_EQ(reinterpret_cast<EArray<STKMS> *>(ring.Queued(5).param1)->GetSize(), 0);

  // Draining: sent sort requests lose their blocks; the empty snapshot request becomes a
  // finished placeholder without a send and without taking a place.
  for (int i = 0; i < 4; ++i) Answer(PKG_SYSMESSAGES);
  for (int guard = 0; guard < 10 && ring.Count() > 0; ++guard) {
    const int type = TRequestRing::ExpectedReplyType(ring.OutstandingEntry(0).kind);
    Answer(type == 0 ? PKG_SERVERMSG : type);
  }
  EXPECT_EQ(ring.Count(), 0);
  std::vector<int> kinds;
  for (const REQITEM &r : sent) kinds.push_back(r.kind);
  EXPECT_EQ(kinds, (std::vector<int>{22, 22, 9, 9, 25, 25, 28}));
  for (int i = 0; i < ring.RetainedCount(); ++i) {
    if (ring.Retained(i).kind == REQ_KIND_SORT) {
      EXPECT_EQ(ring.Retained(i).param2, 0);
    }
  }
}

TEST_F(RingTest, ASnapshotRequestSkipsInstrumentsWhoseSnapshotHasArrived) {
  Block();
  m->days[1].received = 1;
  auto *list = new EArray<STKMS>;
  list->Add(STKMS{kMarket, 1});
  list->Add(STKMS{kMarket, 2});
  Push(MakeRequest(REQ_KIND_QUOTES, 0, "", 0, reinterpret_cast<intptr_t>(list)));
  std::vector<int> sizesAtSend;
  ring.SetSender([&](REQITEM &r) {
    sent.push_back(r);
    if (r.kind == REQ_KIND_QUOTES) sizesAtSend.push_back(reinterpret_cast<EArray<STKMS> *>(r.param1)->GetSize());
    return 0;
  });
  Answer(PKG_SYSMESSAGES);
  ASSERT_EQ(sizesAtSend.size(), 1u);
  EXPECT_EQ(sizesAtSend[0], 1);
  EXPECT_EQ(ring.OutstandingEntry(1).param1, 0) << "the list is deleted once sent";

  // All arrived: a placeholder that takes no place.
  m->days[2].received = 1;
  auto *all = new EArray<STKMS>;
  all->Add(STKMS{kMarket, 1});
  all->Add(STKMS{kMarket, 2});
  Push(MakeRequest(REQ_KIND_QUOTES, 0, "", 0, reinterpret_cast<intptr_t>(all)));
  Push(MakeRequest(REQ_KIND_STOCKEXTRA, kMarket, code.c_str()));
  Answer(PKG_SYSMESSAGES);
  EXPECT_EQ(sent.back().kind, REQ_KIND_STOCKEXTRA);
  EXPECT_EQ(ring.OutstandingCount(), 2);
}

TEST_F(RingTest, AFullRingDropsTheNewRequestReleasesWhatItCarriesAndSendsNothing) {
  Block();
  for (int i = 0; i < TRequestRing::kEntries - 2; ++i) Push(MakeRequest(REQ_KIND_SYSMESSAGES));
  ASSERT_EQ(ring.Count(), TRequestRing::kEntries);
  EXPECT_EQ(ring.RetainedCount(), 0);
  const size_t sentBefore = sent.size();
  auto *list = new EArray<STKMS>;
  list->Add(STKMS{kMarket, 1});
  Push(MakeRequest(REQ_KIND_QUOTES, 0, "", 0, reinterpret_cast<intptr_t>(list)));
  auto *block = static_cast<STKMS *>(EMemAlloc(3 * sizeof(STKMS)));
  Push(MakeRequest(REQ_KIND_SORT, 0, "", 2, 1, reinterpret_cast<intptr_t>(block), 5));
  // Both were released (the leak checker of the sanitizer build sees it) and nothing left.
  EXPECT_EQ(ring.Count(), TRequestRing::kEntries);
  EXPECT_EQ(sent.size(), sentBefore);

  // After a time-out there is room again; the oldest retained entries are given up as the
  // ring wraps, and the look-back never reads live entries.
  Advance(20'000);
  Push(MakeRequest(REQ_KIND_TICKS, kMarket, code.c_str()));
  EXPECT_EQ(ring.Count(), TRequestRing::kEntries - 1);
  EXPECT_EQ(ring.IsTickRequestPending(code.c_str(), kMarket), 1);
  EXPECT_LE(ring.RetainedCount() + ring.Count(), TRequestRing::kEntries);
}

TEST_F(RingTest, ASortBlockIsFreedOnceWhenSentAndTheRingCanBeEmptiedWithQueuedLists) {
  std::vector<intptr_t> blocksAtSend;
  ring.SetSender([&](REQITEM &r) {
    blocksAtSend.push_back(r.param2);
    return r.kind == REQ_KIND_SORT && r.mode == 9 ? -1 : 0;
  });
  auto *a = static_cast<STKMS *>(EMemAlloc(2 * sizeof(STKMS)));
  Push(MakeRequest(REQ_KIND_SORT, 0, "", 2, 2, reinterpret_cast<intptr_t>(a), 1));
  auto *b = static_cast<STKMS *>(EMemAlloc(2 * sizeof(STKMS)));
  Push(MakeRequest(REQ_KIND_SORT, 0, "", 9, 2, reinterpret_cast<intptr_t>(b), 2));
  ASSERT_EQ(blocksAtSend.size(), 2u);
  EXPECT_NE(blocksAtSend[0], 0);
  EXPECT_EQ(ring.OutstandingEntry(0).param2, 0);
  EXPECT_EQ(ring.OutstandingEntry(1).param2, 0);
  // The time-out retires them without freeing the blocks a second time.
  Advance(20'000);
  CheckRequestTimeouts();
  EXPECT_EQ(ring.Count(), 0);

  // Emptying the ring releases the lists and blocks of queued requests.
  Block();
  auto *list = new EArray<STKMS>;
  list->Add(STKMS{kMarket, 4});
  Push(MakeRequest(REQ_KIND_QUOTES, 0, "", 0, reinterpret_cast<intptr_t>(list)));
  Push(MakeRequest(REQ_KIND_SORT, 0, "", 2, 1, reinterpret_cast<intptr_t>(EMemAlloc(3)), 3));
  ResetRequestRing();
  EXPECT_EQ(ring.Count(), 0);
  EXPECT_EQ(ring.RetainedCount(), 0);
}

// While the quote link is down (between a drop and the reconnect, or offline) requests are
// still taken: they go outstanding without a send, release what they carry, and time out,
// so the ring never stalls and nothing leaks.
TEST_F(RingTest, WithoutARequestLinkRequestsWaitAsOutstandingAndTimeOut) {
  ring.SetSender(nullptr);
  ASSERT_EQ(RequestLink(), nullptr);
  auto *list = new EArray<STKMS>;
  list->Add(STKMS{kMarket, 1});
  Push(MakeRequest(REQ_KIND_QUOTES, 0, "", 0, reinterpret_cast<intptr_t>(list)));
  Push(MakeRequest(REQ_KIND_SORT, 0, "", 2, 1, reinterpret_cast<intptr_t>(EMemAlloc(3 * sizeof(STKMS))), 5));
  Push(MakeRequest(REQ_KIND_TICKS, kMarket, code.c_str()));
  EXPECT_EQ(ring.OutstandingCount(), 2);
  EXPECT_EQ(ring.QueuedCount(), 1);
  EXPECT_EQ(ring.OutstandingEntry(0).param1, 0);  // the list went with the (failed) send
  EXPECT_EQ(ring.OutstandingEntry(1).param2, 0);  // and so did the sort block
  EXPECT_EQ(ring.IsTickRequestPending(code.c_str(), kMarket), 1);
  Advance(20'000);
  CheckRequestTimeouts();
  EXPECT_EQ(ring.OutstandingCount(), 1);
  EXPECT_EQ(ring.QueuedCount(), 0);
  Advance(20'000);
  CheckRequestTimeouts();
  EXPECT_EQ(ring.Count(), 0);
  // A tick request answered by nobody does not hold back a new one once it timed out long ago.
  Push(MakeRequest(REQ_KIND_TICKS, kMarket, code.c_str()));
  EXPECT_EQ(ring.OutstandingCount(), 1);
  EXPECT_TRUE(sent.empty());
}

TEST_F(RingTest, RepliesTellTheFrameOfTheEndOfTheNewsListAndOfARefusedTrendDay) {
  // A type-2 reply to the news list ends the fill and tells the frame.
  NewsIndex.listRequested = 1;
  Push(MakeRequest(REQ_KIND_NEWS, 0, "", 0, 1));
  Answer(PKG_SERVERMSG);
  platform::PumpUntilIdle();
  EXPECT_EQ(NewsIndex.listRequested, 0);
  ASSERT_EQ(Replies(PKG_NEWS).size(), 1u);
  EXPECT_EQ(Replies(PKG_NEWS)[0].wParam, 0xF0000u);

  // A page of the list of all kinds asks for the next one; one of a single kind does not.
  Push(MakeRequest(REQ_KIND_NEWS, 0, "", 0, 1));
  EXPECT_EQ(Answer(PKG_NEWS), 1);
  Push(MakeRequest(REQ_KIND_NEWS, 2, "", 0, 1));
  EXPECT_EQ(Answer(PKG_NEWS), 0);

  // A refused trend day is sent to the frame with the instrument and the day.
  const PACKTIME day = PackTime(2024, 5, 6);
  Push(MakeRequest(REQ_KIND_TREND, kMarket, code.c_str(), 0, day));
  FrameMessages().clear();
  Answer(PKG_SERVERMSG);
  ASSERT_EQ(Replies(PKG_TREND).size(), 1u);
  EXPECT_EQ(Replies(PKG_TREND)[0].wParam, 0x1F0000u);
  EXPECT_EQ(Replies(PKG_TREND)[0].block[0], Stk(kMarket, kIndex));
  EXPECT_EQ(Replies(PKG_TREND)[0].block[1], day);
  EXPECT_EQ(ring.Count(), 0);
}

TEST_F(RingTest, PendingLookupsFindTheOldestOutstandingRequestOfTheirKind) {
  DWORD owner = 0, number = 0;
  char name[16];
  EXPECT_EQ(ring.FindPendingSortRequest(&owner, &number), -1);
  EXPECT_EQ(ring.FindPendingNewsTextId(), -1);
  EXPECT_EQ(ring.FindPendingNoteName(name), 0);
  REQITEM sort = MakeRequest(REQ_KIND_SORT, 1, "", 2, 0, 0, 77);
  sort.requestNo = 4242;
  Push(sort);
  REQITEM note = MakeRequest(REQ_KIND_NOTE, 2);
  std::strcpy(note.text, "n0501.txt");
  Push(note);
  Push(MakeRequest(REQ_KIND_NEWS, 1, "", 2, 0xFFFFFFF0));
  EXPECT_EQ(ring.FindPendingSortRequest(&owner, &number), 1);
  EXPECT_EQ(owner, 77u);
  EXPECT_EQ(number, 4242u);
  ASSERT_EQ(ring.FindPendingNoteName(name), 1);
  EXPECT_STREQ(name, "n0501.txt");
  EXPECT_EQ(ring.FindPendingNewsTextId(), -1) << "still queued";
  Answer(PKG_SORT);
  EXPECT_EQ(ring.FindPendingNewsTextId(), int64_t{0xFFFFFFF0});

  // Bar and latest-deal requests count as pending while queued or outstanding.
  Push(Bars(kMarket, code, BARFILE_MIN5, 3));
  Push(MakeRequest(REQ_KIND_NNT, kMarket, code.c_str()));
  EXPECT_EQ(ring.IsBarRequestPending(code.c_str(), kMarket, BARFILE_MIN5), 1);
  EXPECT_EQ(ring.IsBarRequestPending(code.c_str(), kMarket, BARFILE_MIN1), 0);
  EXPECT_EQ(ring.IsNntRequestPending(code.c_str(), kMarket), 1);
  EXPECT_EQ(ring.IsNntRequestPending(code.c_str(), kMarket + 1), 0);
}

}  // namespace
