// The program-wide request ring: every asynchronous request to the quote server goes
// through it.
//
// 256 request records (REQITEM) in three regions, oldest first:
//   retained     answered or timed-out requests kept for look-back,
//   outstanding  requests sent and not yet answered, in sending order (at most two real
//                ones; an entry of kind 0 is a finished placeholder),
//   queued       requests waiting to be sent.
// A reply is matched to the oldest outstanding request; a request that waits 20 seconds
// for its reply is given up (checked on every push and by CheckRequestTimeouts, which the
// frame's one-second timer calls); a new request is folded into an equal or superseded one.
//
// Late replies. The server answers the requests of a link in the order they were sent, so
// the reply of a request given up after the time-out may still come, ahead of the replies
// of the requests sent after it. The replies of a news text, a note and sorted data name
// little or nothing of what was asked; a given-up request of these kinds is therefore kept
// in a short list, and a reply is matched at its first part (BeginReply) by what its first
// part carries (the news id of a news text, the list number of a note) to the oldest
// given-up request of its kind, else to the oldest outstanding one. A reply that answers a given-up request (or no
// request at all) writes nothing for another request and leaves the outstanding ones
// waiting.
//
// The positions are counters that only grow (the slot of position p is p % 256), so the
// regions are never ambiguous, also when all 256 slots are in use.
//
// Ownership: a queued kind-28 request owns its instrument list (an EArray<STKMS> made with
// new) in param1, a queued kind-25 request its STKMS block (EMemAlloc) in param2. The ring
// releases them when the request has been sent, merged away, dropped or timed out, or when
// the ring is emptied, and clears the pointer in the same step.
//
// GUI thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>

#include "datacore/QuoteProto.h"
#include "datacore/RequestQueue.h"
#include "platform/WinTypes.h"

class TRequestRing : public IRequestQueue {
 public:
  static constexpr int kEntries = 256;
  static constexpr int kMaxOutstanding = 2;
  static constexpr DWORD kTimeoutMs = 20000;   // an unanswered request is given up
  static constexpr DWORD kLookBackMs = 1000;   // ticks and trade details answered this recently are not asked again
  // A given-up request whose reply has not come this long after its sending is forgotten.
  static constexpr DWORD kLateReplyMs = 120000;
  static constexpr size_t kMaxLate = 16;

  // What the first part of a reply says of the request it answers.
  enum class ReplyClass { Other, Refusal, NewsText, Note, Sort };
  struct ReplyKey {
    ReplyClass cls = ReplyClass::Other;
    int64_t newsId = -1;  // news text: the id of the item its first part carries, -1 none
    int noteList = -1;    // note: the list number, -1 unknown
  };

  TRequestRing() = default;
  ~TRequestRing();
  TRequestRing(const TRequestRing &) = delete;
  TRequestRing &operator=(const TRequestRing &) = delete;

  // Queues a copy of the request and sends what may be sent. Kinds that the ring does not
  // take are ignored. A request dropped because the ring is full has its list or block
  // released.
  void PushRequest(const REQITEM &request);
  // 1: append the request; 0: it was merged into a queued one or dropped (used by
  // PushRequest; a dropped request's list or block is released here).
  int MergeRequest(REQITEM &request);
  // Sends queued requests while fewer than two are outstanding.
  void SendNextRequest();
  // The header of the last part of a handled reply. 1 when a page of the news list of all
  // kinds in the newer direction was answered, else 0.
  // A reply that BeginReply found to answer a given-up request, or no request, retires
  // nothing.
  int OnRequestAnswered(const PKGHEAD &head);
  // The first part of a reply: finds the request it answers (see above).
  void BeginReply(const ReplyKey &key);
  // The request the current reply answers when it is a news text, a note or sorted data
  // for a request that is (or was, when given up during the reply) outstanding; null when
  // the reply answers a given-up request or none.
  const REQITEM *AnsweredRequest() const;
  // Ticks and trade details answered within a second and weights answered at all are not
  // asked again; a weights file deleted as stale is asked for again all the same: the
  // answered entries of the request's target stop counting.
  void ForgetAnswered(const REQITEM &request);
  // Empties the ring: the lists and blocks of queued requests are released, every
  // position goes to 0.
  void ResetRequestRing() override;
  // Gives up the outstanding requests that have waited 20 seconds and sends what then may
  // be sent. The frame calls it from its one-second timer.
  void CheckRequestTimeouts();

  // ---- Pending checks ----
  int IsTickRequestPending(const char *code, int market) const;
  int IsTradeRequestPending(const char *code, int market) const;
  int IsNntRequestPending(const char *code, int market) const;
  int IsBarRequestPending(const char *code, int market, int fileKind) const;
  // The purpose (`market`) of the oldest outstanding sort request, its owner and request
  // number; -1 when there is none.
  int FindPendingSortRequest(DWORD *owner, DWORD *requestNo) const;
  // The news id of the oldest outstanding news-text request, or -1.
  int64_t FindPendingNewsTextId() const;
  // 1 with the 16-byte file name of the oldest outstanding note request, else 0.
  int FindPendingNoteName(char out[16]) const;

  // ---- Sending ----
  // Sends one request; a negative result is a failed send. By default the program-wide
  // request link (RequestLink()) encodes and sends it, and a failed send closes the link;
  // without a link nothing is sent (the request still counts as outstanding and times out).
  using Sender = std::function<int(REQITEM &request)>;
  void SetSender(Sender sender) { sender_ = std::move(sender); }

  // ---- State, for the frame's diagnostics and for tests ----
  int Count() const { return static_cast<int>(end_ - firstOutstanding_); }  // outstanding + queued
  int QueuedCount() const { return static_cast<int>(end_ - firstUnsent_); }
  // Real outstanding requests (placeholders not counted).
  int OutstandingCount() const;
  int RetainedCount() const;
  size_t LateCount() const { return late_.size(); }
  // The i-th entry of a region, oldest first (i within 0 .. size - 1).
  const REQITEM &Queued(int i) const { return At(firstUnsent_ + static_cast<uint32_t>(i)); }
  const REQITEM &OutstandingEntry(int i) const { return At(firstOutstanding_ + static_cast<uint32_t>(i)); }
  int OutstandingRegion() const { return static_cast<int>(firstUnsent_ - firstOutstanding_); }
  const REQITEM &Retained(int i) const { return At(firstOutstanding_ - static_cast<uint32_t>(RetainedCount() - i)); }

  // Kinds the ring takes; the reply type that answers a kind (0 for none).
  static bool IsQueuedKind(int kind);
  static int ExpectedReplyType(int kind);
  // Releases what a request carries (kind 28: its list; kind 25: its block), clearing the
  // pointer.
  static void ReleaseCarried(REQITEM &request);

 private:
  REQITEM &At(uint32_t position) { return entries_[position % kEntries]; }
  const REQITEM &At(uint32_t position) const { return entries_[position % kEntries]; }
  void RetirePlaceholders();
  void ExpireTimedOut(DWORD now);
  int Send(REQITEM &request);
  bool InRetainedLookBack(const REQITEM &e, DWORD now) const;
  // 1 when a request of `kind` for the instrument is queued or outstanding or, with
  // lookBack, was answered within the retained look-back; else 0.
  int IsKindPending(int kind, const char *code, int market, bool lookBack) const;

  struct Late {
    REQITEM request;
    uint32_t position;
  };
  enum class Claim { Head, Entry, Late, None };
  static bool InClass(const REQITEM &e, ReplyClass cls);
  static bool MatchesKey(const REQITEM &e, const ReplyKey &key);
  bool IsOutstanding(uint32_t position) const {
    return position - firstOutstanding_ < firstUnsent_ - firstOutstanding_;
  }
  void ForgetOldLate(DWORD now);

  REQITEM entries_[kEntries] = {};
  std::deque<Late> late_;          // given-up requests whose replies may still come, oldest first
  Claim claim_ = Claim::Head;      // what the current reply answers
  uint32_t claimPosition_ = 0;     // with Claim::Entry
  REQITEM claimed_ = {};
  uint32_t oldest_ = 0;            // first retained entry
  uint32_t firstOutstanding_ = 0;  // oldest request sent and not yet answered
  uint32_t firstUnsent_ = 0;       // oldest queued request
  uint32_t end_ = 0;               // next free position
  Sender sender_;
};

// The program-wide ring (lives for the whole run).
TRequestRing &RequestRing();
// The frame's periodic call: RequestRing().CheckRequestTimeouts().
void CheckRequestTimeouts();
