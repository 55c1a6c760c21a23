#include "datacore/TRequestRing.h"

#include <cstring>

#include "datacore/CacheFreshness.h"
#include "datacore/ProtectedSecret.h"
#include "datacore/ReplyMessages.h"
#include "datacore/TDataIO.h"
#include "datacore/TNewsIndex.h"
#include "datacore/TNormalClnt.h"
#include "elib/EArray.h"
#include "elib/EMem.h"
#include "elib/EUtil.h"
#include "platform/Clock.h"

namespace {

using StkList = EArray<STKMS>;

StkList *ListOf(const REQITEM &r) { return reinterpret_cast<StkList *>(r.param1); }

bool SameCode(const REQITEM &a, const REQITEM &b) { return std::strncmp(a.code, b.code, sizeof a.code) == 0; }
bool SameText(const REQITEM &a, const REQITEM &b) { return std::strncmp(a.text, b.text, sizeof a.text) == 0; }
bool CodeIs(const REQITEM &r, const char *code) {
  return code != nullptr && std::strncmp(r.code, code, sizeof r.code) == 0;
}

// The merge group of a kind (0: the kind has rules of its own).
int GroupOf(int kind) {
  switch (kind) {
    case REQ_KIND_BARS:
    case REQ_KIND_DAYBARS:
      return REQ_KIND_BARS;
    case REQ_KIND_TRADES:
    case REQ_KIND_TICKS:
    case REQ_KIND_NNT:
    case REQ_KIND_WEIGHTS:
    case REQ_KIND_ADVICE:
    case REQ_KIND_TREND:
    case REQ_KIND_BASEINDEX:
    case REQ_KIND_BASETEXT:
      return kind;
    default:
      return 0;
  }
}

// Same group and same target (what the request asks for).
bool SameTarget(const REQITEM &e, const REQITEM &r) {
  const int group = GroupOf(r.kind);
  if (group == 0 || GroupOf(e.kind) != group) return false;
  if (e.market != r.market || !SameCode(e, r)) return false;
  switch (group) {
    case REQ_KIND_BARS:
      return e.mode == r.mode;
    case REQ_KIND_TREND:
    case REQ_KIND_BASEINDEX:
      return e.param1 == r.param1;
    case REQ_KIND_BASETEXT:
      return e.mode == r.mode && e.param1 == r.param1 && e.param2 == r.param2 && SameText(e, r);
    default:
      return true;
  }
}

bool SameStk(const STKMS &a, const STKMS &b) { return a.market == b.market && a.index == b.index; }

bool IsNewsList(const REQITEM &r) { return r.kind == REQ_KIND_NEWS && r.mode == 0; }

// An instrument whose snapshot has arrived already.
bool SnapshotReceived(const STKMS &s) {
  TMarketData *m = TDataIO::Market(s.market);
  if (m == nullptr || m->days == nullptr || s.index >= m->count) return false;
  return m->days[s.index].received != 0;
}

}  // namespace

TRequestRing::~TRequestRing() {
  for (uint32_t p = firstUnsent_; p != end_; ++p) ReleaseCarried(At(p));
}

bool TRequestRing::IsQueuedKind(int kind) {
  switch (kind) {
    case 3: case 6: case 7: case 8: case 9: case 10: case 11: case 13: case 14: case 16: case 22:
    case 23: case 25: case 26: case 27: case 28: case 29: case 32: case 33: case 35: case 36:
      return true;
    default:
      return false;
  }
}

int TRequestRing::ExpectedReplyType(int kind) {
  switch (kind) {
    case REQ_KIND_NAMETABLE: return PKG_NAMETABLE;
    case REQ_KIND_BARS:
    case REQ_KIND_DAYBARS: return PKG_BARS;
    case REQ_KIND_WHOLEBASE: return PKG_WHOLEBASE;
    case REQ_KIND_NEWS: return PKG_NEWS;
    case REQ_KIND_TRADES: return PKG_TRADES;
    case REQ_KIND_NNT: return PKG_NNT;
    case REQ_KIND_WEIGHTS: return PKG_WEIGHTS;
    case REQ_KIND_TICKS: return PKG_TICKS;
    case REQ_KIND_STOCKEXTRA: return PKG_STOCKEXTRA;
    case REQ_KIND_SYSMESSAGES: return PKG_SYSMESSAGES;
    case REQ_KIND_RTMESSAGES: return PKG_RTMESSAGES;
    case REQ_KIND_SORT: return PKG_SORT;
    case REQ_KIND_NOTESLIST:
    case REQ_KIND_NOTE: return PKG_NOTES;
    case REQ_KIND_QUOTES: return PKG_QUOTES;
    case REQ_KIND_PASSWORD: return PKG_PASSWORD;
    case REQ_KIND_ADVICE: return PKG_ADVICE;
    case REQ_KIND_TREND: return PKG_TREND;
    case REQ_KIND_BASEINDEX: return PKG_BASEINDEX;
    case REQ_KIND_BASETEXT: return PKG_BASETEXT;
    default: return 0;
  }
}

void TRequestRing::ReleaseCarried(REQITEM &r) {
  if (r.kind == REQ_KIND_QUOTES && r.param1 != 0) {
    delete ListOf(r);
    r.param1 = 0;
  } else if (r.kind == REQ_KIND_SORT && r.param2 != 0) {
    EMemFree(reinterpret_cast<void *>(r.param2));
    r.param2 = 0;
  }
  // A password change keeps its new password no longer than needed.
  if (r.kind == REQ_KIND_PASSWORD) WipeSecret(r.code, sizeof r.code);
}

int TRequestRing::OutstandingCount() const {
  int n = 0;
  for (uint32_t p = firstOutstanding_; p != firstUnsent_; ++p) n += At(p).kind != 0;
  return n;
}

int TRequestRing::RetainedCount() const {
  const uint32_t retained = firstOutstanding_ - oldest_;
  const uint32_t room = static_cast<uint32_t>(kEntries - Count());
  return static_cast<int>(retained < room ? retained : room);
}

void TRequestRing::RetirePlaceholders() {
  while (firstOutstanding_ != firstUnsent_ && At(firstOutstanding_).kind == 0) ++firstOutstanding_;
}

void TRequestRing::ExpireTimedOut(DWORD now) {
  ForgetOldLate(now);
  while (firstOutstanding_ != firstUnsent_) {
    REQITEM &head = At(firstOutstanding_);
    if (head.kind != 0 && !TickTimedOut(head.sentAt, now, kTimeoutMs)) break;
    ReleaseCarried(head);
    // Its reply may still come, ahead of the replies of the requests sent after it.
    if (InClass(head, ReplyClass::NewsText) || InClass(head, ReplyClass::Note) || InClass(head, ReplyClass::Sort)) {
      if (late_.size() >= kMaxLate) late_.pop_front();
      late_.push_back(Late{head, firstOutstanding_});
    }
    ++firstOutstanding_;
  }
}

void TRequestRing::ForgetOldLate(DWORD now) {
  while (!late_.empty() && TickTimedOut(late_.front().request.sentAt, now, kLateReplyMs)) late_.pop_front();
}

bool TRequestRing::InClass(const REQITEM &e, ReplyClass cls) {
  switch (cls) {
    case ReplyClass::NewsText: return e.kind == REQ_KIND_NEWS && e.mode == 2;
    case ReplyClass::Note: return e.kind == REQ_KIND_NOTE;
    case ReplyClass::Sort: return e.kind == REQ_KIND_SORT;
    default: return false;
  }
}

bool TRequestRing::MatchesKey(const REQITEM &e, const ReplyKey &key) {
  if (!InClass(e, key.cls)) return false;
  switch (key.cls) {
    case ReplyClass::NewsText:
      return key.newsId < 0 || static_cast<uint32_t>(e.param1) == static_cast<uint32_t>(key.newsId);
    case ReplyClass::Note: return key.noteList < 0 || e.market == key.noteList;
    case ReplyClass::Sort: return true;
    default: return false;
  }
}

void TRequestRing::BeginReply(const ReplyKey &key) {
  claim_ = Claim::Head;
  ForgetOldLate(GetTickCount());
  if (key.cls == ReplyClass::Other) return;
  if (key.cls == ReplyClass::Refusal) {
    // A refusal answers the oldest request that is still to be answered.
    if (!late_.empty()) {
      late_.pop_front();
      claim_ = Claim::Late;
    }
    return;
  }
  // Given-up requests were sent before every outstanding one: their replies come first.
  // One of the kind that this reply does not match was passed over by the server.
  while (!late_.empty()) {
    auto it = late_.begin();
    while (it != late_.end() && !InClass(it->request, key.cls)) ++it;
    if (it == late_.end()) break;
    const bool match = MatchesKey(it->request, key);
    late_.erase(it);
    if (match) {
      claim_ = Claim::Late;
      return;
    }
  }
  for (uint32_t p = firstOutstanding_; p != firstUnsent_; ++p) {
    if (MatchesKey(At(p), key)) {
      claim_ = Claim::Entry;
      claimPosition_ = p;
      claimed_ = At(p);
      return;
    }
  }
  claim_ = Claim::None;
}

const REQITEM *TRequestRing::AnsweredRequest() const { return claim_ == Claim::Entry ? &claimed_ : nullptr; }

void TRequestRing::ForgetAnswered(const REQITEM &request) {
  const int retained = RetainedCount();
  for (int i = 1; i <= retained; ++i) {
    REQITEM &e = At(firstOutstanding_ - static_cast<uint32_t>(i));
    if (e.kind != 0 && SameTarget(e, request)) e.kind = 0;
  }
}

void TRequestRing::PushRequest(const REQITEM &request) {
  REQITEM r = request;
  if (!IsQueuedKind(r.kind)) return;
  RetirePlaceholders();
  ExpireTimedOut(GetTickCount());
  if (Count() >= kEntries) {
    ReleaseCarried(r);
    return;
  }
  if (MergeRequest(r)) {
    At(end_) = r;
    ++end_;
    if (end_ - oldest_ > static_cast<uint32_t>(kEntries)) oldest_ = end_ - kEntries;
  }
  SendNextRequest();
}

bool TRequestRing::InRetainedLookBack(const REQITEM &e, DWORD now) const {
  return e.kind != 0 && !TickTimedOut(e.sentAt, now, kLookBackMs);
}

int TRequestRing::MergeRequest(REQITEM &r) {
  const DWORD now = GetTickCount();
  const int group = GroupOf(r.kind);
  if (group != 0) {
    // A queued request for the same data: the new one adds nothing.
    for (uint32_t p = end_; p != firstUnsent_;) {
      if (SameTarget(At(--p), r)) return 0;
    }
    // A queued request of the same owner is superseded in place.
    for (uint32_t p = end_; p != firstUnsent_;) {
      REQITEM &e = At(--p);
      if (GroupOf(e.kind) == group && e.owner == r.owner) {
        e = r;
        return 0;
      }
    }
    // The same data is on its way.
    for (uint32_t p = firstUnsent_; p != firstOutstanding_;) {
      if (SameTarget(At(--p), r)) return 0;
    }
    // Ticks and trade details answered within a second, weights answered at all.
    if (group == REQ_KIND_TICKS || group == REQ_KIND_TRADES || group == REQ_KIND_WEIGHTS) {
      const int retained = RetainedCount();
      for (int i = 1; i <= retained; ++i) {
        const REQITEM &e = At(firstOutstanding_ - static_cast<uint32_t>(i));
        if (!SameTarget(e, r)) continue;
        if (group == REQ_KIND_WEIGHTS || InRetainedLookBack(e, now)) return 0;
      }
    }
    return 1;
  }

  switch (r.kind) {
    case REQ_KIND_SORT:
      // A view's newer sort replaces its queued one of the same purpose; a request for
      // fast-change values does not make a queued sorted list void, nor the other way round.
      for (uint32_t p = end_; p != firstUnsent_;) {
        REQITEM &e = At(--p);
        if (e.kind == REQ_KIND_SORT && e.owner == r.owner && e.market == r.market) {
          ReleaseCarried(e);
          e = r;
          return 0;
        }
      }
      return 1;
    case REQ_KIND_NEWS:
      if (r.mode != 0) return 1;
      for (uint32_t p = end_; p != firstUnsent_;) {
        REQITEM &e = At(--p);
        if (IsNewsList(e)) {
          e = r;
          return 0;
        }
      }
      for (uint32_t p = firstUnsent_; p != firstOutstanding_;) {
        if (IsNewsList(At(--p))) return 0;
      }
      return 1;
    case REQ_KIND_QUOTES: {
      StkList *list = ListOf(r);
      if (list == nullptr) return 1;
      for (uint32_t p = end_; p != firstUnsent_;) {
        const REQITEM &e = At(--p);
        const StkList *queued = e.kind == REQ_KIND_QUOTES ? ListOf(e) : nullptr;
        if (queued == nullptr) continue;
        for (int32_t i = list->GetSize() - 1; i >= 0; --i) {
          const STKMS s = list->GetAt(i);
          for (int32_t k = 0; k < queued->GetSize(); ++k) {
            if (SameStk(queued->GetItems()[k], s)) {
              list->RemoveAt(i);
              break;
            }
          }
        }
      }
      return 1;
    }
    default:
      return 1;
  }
}

int TRequestRing::Send(REQITEM &request) {
  if (sender_) return sender_(request);
  TNormalClnt *link = RequestLink();
  if (link == nullptr) return 0;
  const int r = link->SendRequest(request);
  if (r < 0) link->OnClose();
  return r;
}

void TRequestRing::SendNextRequest() {
  RetirePlaceholders();
  int free = kMaxOutstanding - OutstandingCount();
  while (firstUnsent_ != end_ && free > 0) {
    REQITEM &e = At(firstUnsent_);
    if (e.kind == REQ_KIND_QUOTES) {
      // Snapshots that have arrived meanwhile are not asked again.
      if (StkList *list = ListOf(e)) {
        for (int32_t i = list->GetSize() - 1; i >= 0; --i) {
          if (SnapshotReceived(list->GetAt(i))) list->RemoveAt(i);
        }
      }
      if (ListOf(e) == nullptr || ListOf(e)->GetSize() == 0) {
        ReleaseCarried(e);
        e.kind = 0;
        e.sentAt = GetTickCount();
        ++firstUnsent_;
        continue;
      }
    }
    e.sentAt = GetTickCount();
    // Sending may close the link; the entry waits as outstanding all the same and times
    // out when no reply comes. Positions are taken before the call: nothing in it queues.
    const uint32_t position = firstUnsent_;
    ++firstUnsent_;
    --free;
    REQITEM &sent = At(position);
    Send(sent);
    ReleaseCarried(sent);
  }
}

int TRequestRing::OnRequestAnswered(const PKGHEAD &reply) {
  RetirePlaceholders();
  const Claim claim = claim_;
  claim_ = Claim::Head;
  if (claim == Claim::Late || claim == Claim::None) {
    // The reply of a given-up request, or of none: the outstanding ones wait on.
    SendNextRequest();
    return 0;
  }
  if (claim == Claim::Entry && (!IsOutstanding(claimPosition_) || claimPosition_ != firstOutstanding_)) {
    if (IsOutstanding(claimPosition_)) {
      // Answered behind an older outstanding request: it becomes a finished placeholder.
      REQITEM &e = At(claimPosition_);
      ReleaseCarried(e);
      e.kind = 0;
      e.sentAt = GetTickCount();
    } else {
      // Given up while its reply was coming in: its reply has come now.
      for (auto it = late_.begin(); it != late_.end(); ++it) {
        if (it->position == claimPosition_) {
          late_.erase(it);
          break;
        }
      }
    }
    SendNextRequest();
    return 0;
  }
  if (firstOutstanding_ == firstUnsent_) {
    SendNextRequest();
    return 0;
  }
  const uint32_t position = firstOutstanding_;
  const REQITEM head = At(position);
  const int expected = ExpectedReplyType(head.kind);
  int result = 0;

  if (reply.type == PKG_SERVERMSG && IsNewsList(head) && NewsIndex.listRequested) {
    NewsIndex.listRequested = 0;
    PostToFrame(WM_FRAME_SERVERREPLY, ServerReplyParam(PKG_NEWS, 0), 0);
  }
  if (reply.type == PKG_SERVERMSG && expected == PKG_TREND) {
    char code[sizeof head.code + 1] = {};
    std::memcpy(code, head.code, sizeof head.code);
    int market = head.market;
    STKPTR stk;
    if (TDataIO::FindStockPtr(code, &market, &stk, 0)) {
      DWORD block[2] = {stk.Packed(), static_cast<DWORD>(head.param1)};
      // The frame's handler may queue requests: the head is still outstanding meanwhile, so
      // the same trend day is not asked again.
      SendToFrame(WM_FRAME_SERVERREPLY, ServerReplyParam(PKG_TREND, 0), reinterpret_cast<LPARAM>(block));
    }
  }
  if (reply.type == PKG_SERVERMSG || reply.type == expected) {
    // The head is retired unless a request queued from the message above has already done
    // so (a time-out).
    if (firstOutstanding_ == position) {
      At(position).sentAt = GetTickCount();
      ++firstOutstanding_;
    }
    // Replies come in sending order: the given-up requests sent before this one were
    // passed over and have nothing more to come.
    if (reply.type == expected) late_.clear();
    if (reply.type == PKG_NEWS && head.market == 0 && head.param2 == 0 && head.mode == 0) result = 1;
    // A bar file counts as current once its request is answered, also with no bars or a
    // refusal; a lost reply leaves it as it was, so it is asked for again.
    if (head.kind == REQ_KIND_BARS || head.kind == REQ_KIND_DAYBARS) StampAnsweredBarFile(head);
  }
  SendNextRequest();
  return result;
}

void TRequestRing::ResetRequestRing() {
  for (uint32_t p = firstUnsent_; p != end_; ++p) ReleaseCarried(At(p));
  late_.clear();
  claim_ = Claim::Head;
  oldest_ = firstOutstanding_ = firstUnsent_ = end_ = 0;
}

void TRequestRing::CheckRequestTimeouts() {
  ExpireTimedOut(GetTickCount());
  SendNextRequest();
}

// ---- Pending checks ----

namespace {
// Looks through a run of positions from `from` back to `to` (exclusive), newest first.
template <class Ring, class Pred>
bool AnyBack(const Ring &ring, uint32_t from, uint32_t to, Pred pred) {
  for (uint32_t p = from; p != to;) {
    if (pred(ring(--p))) return true;
  }
  return false;
}
}  // namespace

int TRequestRing::IsKindPending(int kind, const char *code, int market, bool lookBack) const {
  auto match = [&](const REQITEM &e) { return e.kind == kind && e.market == market && CodeIs(e, code); };
  auto at = [this](uint32_t p) -> const REQITEM & { return At(p); };
  if (AnyBack(at, end_, firstOutstanding_, match)) return 1;
  if (!lookBack) return 0;
  const DWORD now = GetTickCount();
  const int retained = RetainedCount();
  for (int i = 1; i <= retained; ++i) {
    const REQITEM &e = At(firstOutstanding_ - static_cast<uint32_t>(i));
    if (e.kind == 0) continue;
    if (!InRetainedLookBack(e, now)) break;
    if (match(e)) return 1;
  }
  return 0;
}

int TRequestRing::IsTickRequestPending(const char *code, int market) const {
  return IsKindPending(REQ_KIND_TICKS, code, market, true);
}

int TRequestRing::IsTradeRequestPending(const char *code, int market) const {
  return IsKindPending(REQ_KIND_TRADES, code, market, true);
}

int TRequestRing::IsNntRequestPending(const char *code, int market) const {
  return IsKindPending(REQ_KIND_NNT, code, market, false);
}

int TRequestRing::IsBarRequestPending(const char *code, int market, int fileKind) const {
  auto at = [this](uint32_t p) -> const REQITEM & { return At(p); };
  return AnyBack(at, end_, firstOutstanding_,
                 [&](const REQITEM &e) {
                   return (e.kind == REQ_KIND_BARS || e.kind == REQ_KIND_DAYBARS) && e.mode == fileKind &&
                          e.market == market && CodeIs(e, code);
                 })
             ? 1
             : 0;
}

int TRequestRing::FindPendingSortRequest(DWORD *owner, DWORD *requestNo) const {
  for (uint32_t p = firstOutstanding_; p != firstUnsent_; ++p) {
    const REQITEM &e = At(p);
    if (e.kind != REQ_KIND_SORT) continue;
    if (owner) *owner = e.owner;
    if (requestNo) *requestNo = e.requestNo;
    return e.market;
  }
  return -1;
}

int64_t TRequestRing::FindPendingNewsTextId() const {
  for (uint32_t p = firstOutstanding_; p != firstUnsent_; ++p) {
    const REQITEM &e = At(p);
    if (e.kind == REQ_KIND_NEWS && e.mode == 2) return static_cast<int64_t>(static_cast<uint32_t>(e.param1));
  }
  return -1;
}

int TRequestRing::FindPendingNoteName(char out[16]) const {
  for (uint32_t p = firstOutstanding_; p != firstUnsent_; ++p) {
    const REQITEM &e = At(p);
    if (e.kind != REQ_KIND_NOTE) continue;
    std::memcpy(out, e.text, 16);
    return 1;
  }
  return 0;
}

TRequestRing &RequestRing() {
  static TRequestRing ring;
  return ring;
}

void CheckRequestTimeouts() { RequestRing().CheckRequestTimeouts(); }
