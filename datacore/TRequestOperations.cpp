/*
 * Turns calls for market data into REQITEM records and pushes them to the shared request ring. An
 * instrument call resolves market and index to a code, then, where its kind needs it, checks the
 * user's right, looks for a pending twin and measures the local cache file. What the cache already
 * holds goes into the record's parameters. The class keeps no state of its own: it works on the
 * ring, the cache files, the link pointer and the market store, whose quotes the tick path may
 * update. Each record must be cleared by Start before its other fields are set.
 */
#include "datacore/TRequestOperations.h"

#include <cstring>

#include "datacore/CClientRights.h"
#include "datacore/CacheFreshness.h"
#include "datacore/ProtectedSecret.h"
#include "datacore/QuoteProto.h"
#include "datacore/ReplyFiles.h"
#include "datacore/ScopedFile.h"
#include "datacore/TDataIO.h"
#include "datacore/TMarketData.h"
#include "datacore/TNewsIndex.h"
#include "datacore/TNormalClnt.h"
#include "datacore/TRequestRing.h"
#include "elib/EMem.h"
#include "platform/Files.h"

namespace {

constexpr uint32_t kTickBytes = sizeof(TickRecord);
constexpr uint32_t kMinuteBytes = sizeof(MinuteRecord);
constexpr uint32_t kTrdHeadBytes = sizeof(TrdHeader);

int MinuteOf(PACKTIME t) { return static_cast<int>(PackTimeHour(t) * 60 + PackTimeMinute(t)); }

bool IsWeekendDay(PACKTIME t) {
  const int dow = DayOfWeek(t);
  return dow == 0 || dow == 6;
}

// Size of a file and its last `recordBytes` bytes after a head of `headBytes`; false when it
// cannot be opened.
bool ReadCacheTail(const char *path, uint32_t headBytes, uint32_t recordBytes, uint32_t *size, uint32_t *records,
                   void *last) {
  ScopedFile f(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  if (!f.ok()) return false;
  *size = f.Size();
  *records = *size < headBytes ? 0 : (*size - headBytes) / recordBytes;
  // Division drops a torn last record: a head, two whole records and one stray byte give 2, and
  // the last is read at headBytes + recordBytes. A failed read reports no records, so the caller
  // asks from the beginning.
  if (*records > 0 && !f.ReadAt(headBytes + (*records - 1) * recordBytes, last, recordBytes)) *records = 0;
  return true;
}

bool HasRight(const TMarketData &m, int market, int index) { return HasMarketRight(market, m.GetCategory(index)); }

}  // namespace

// A blank code counts as no instrument, so callers may use `code` only when the result is not
// null.
TMarketData *TRequestOperations::Instrument(int market, int index, char code[8]) {
  TMarketData *m = TDataIO::Market(market);
  if (m == nullptr || !m->CodeOf(index, code) || code[0] == '\0') return nullptr;
  return m;
}

// Zeroing matters beyond tidiness: the ring compares owner, mode and parameters when it merges
// requests, and treats some parameters as pointers to free. Call it first, as it wipes whatever
// was set before.
void TRequestOperations::Start(REQITEM &r, int kind, int market, const char *code) {
  std::memset(&r, 0, sizeof r);
  r.kind = static_cast<BYTE>(kind);
  r.market = static_cast<WORD>(market);
  if (code) CopyWireText(r.code, sizeof r.code, code, sizeof r.code);
}

// ---- IRequestOps ----

int TRequestOperations::DownloadNameTable(int market) {
  TNormalClnt *link = RequestLink();
  return link ? link->DownloadNameTable(market) : -1;
}

void TRequestOperations::DropLink() {
  TNormalClnt *link = RequestLink();
  // Cleared before the delete, so code reached from the destructor finds no link instead of a
  // half-destroyed one.
  SetRequestLink(nullptr);
  delete link;
}

void TRequestOperations::RequestBars(int market, int index, int period, int minutes, int extend, DWORD owner) {
  char code[8];
  TMarketData *m = Instrument(market, index, code);
  if (m == nullptr || !HasRight(*m, market, index)) return;
  const int fileKind = BarFileKindOfPeriod(period, minutes);
  const int kind = fileKind == BARFILE_DAY ? REQ_KIND_DAYBARS : REQ_KIND_BARS;
  // Tested before the file is touched. `extend` plays no part in the match, so an extending call
  // is also dropped while the same bar file is being asked for.
  if (RequestRing().IsBarRequestPending(code, market, fileKind)) return;
  char path[MAX_PATH];
  if (!m->BarFilePath(path, sizeof path, fileKind, code)) return;
  // Must precede the cache check, which then judges and measures the file as it is after the cut.
  CutStaleBarTail(*m, path, fileKind);
  // In and out: the file kind goes in here, and whatever the check leaves in `first` and `second`
  // is sent as param1 and param2.
  intptr_t first = fileKind;
  intptr_t second = 0;
  if (CheckCachedFile(kind, market, index, path, &first, &second, extend) == kCacheCurrent) return;
  REQITEM r;
  Start(r, kind, market, code);
  r.mode = fileKind;
  r.param1 = first;
  r.param2 = second;
  r.owner = owner;
  RequestRing().PushRequest(r);
}

void TRequestOperations::RequestTicks(int market, int index, DWORD owner) { RequestTickCache(market, index, owner, false); }

void TRequestOperations::RequestTrades(int market, int index, DWORD owner) { RequestTickCache(market, index, owner, true); }

// Pushes at most one request. An unreadable or outdated file asks for everything (0 held), a file
// of the current session asks for what follows its records, and otherwise the file is kept and
// nothing is asked.
void TRequestOperations::RequestTickCache(int market, int index, DWORD owner, bool trades) {
  char code[8];
  TMarketData *m = Instrument(market, index, code);
  if (m == nullptr || !HasRight(*m, market, index)) return;
  TRequestRing &ring = RequestRing();
  // These checks also look back at recently sent requests that are already finished, so quick
  // repeats push nothing.
  if (trades ? ring.IsTradeRequestPending(code, market) : ring.IsTickRequestPending(code, market)) return;
  char path[MAX_PATH];
  if (!m->FilePath(path, sizeof path, trades ? MarketFile::Trd : MarketFile::Ticks, code)) return;

  REQITEM r;
  Start(r, trades ? REQ_KIND_TRADES : REQ_KIND_TICKS, market, code);
  r.mode = trades ? 1 : 0;
  r.owner = owner;
  auto push = [&](uint32_t held) {
    r.param1 = static_cast<intptr_t>(held);
    ring.PushRequest(r);
  };

  // Serves both record types, so TickRecord must not grow larger than MinuteRecord.
  BYTE last[sizeof(MinuteRecord)] = {};
  uint32_t size = 0, held = 0;
  const uint32_t headBytes = trades ? kTrdHeadBytes : 0;
  const uint32_t recordBytes = trades ? kMinuteBytes : kTickBytes;
  PACKTIME written = 0;
  if (!ReadCacheTail(path, headBytes, recordBytes, &size, &held, last) || !FileMarketTime(*m, path, &written)) {
    push(0);
    return;
  }
  const PACKTIME marketDate = MarketDate(*m);
  const int category = m->GetCategory(index);
  if (CompareDateOnly(written, marketDate) != 0) {
    DeleteFile(path);
    push(0);
    return;
  }
  if (!IsWeekendDay(marketDate) && CompareDateOnly(m->tradingDate[category], marketDate) == 0) {
    // With an opening at 09:30 (minute 570), a file written at 08:50 (530) is dropped, while one
    // written at exactly 570 is kept.
    if (MinuteOf(written) < m->OpenMinute(category)) {
      // Written before today's opening: yesterday's session.
      DeleteFile(path);
      push(0);
      return;
    }
    // No return here, unlike the branches above: the records held can still bring the quote up to
    // date.
    push(held);
  }
  // The file is kept: its last deal may be newer than the quote.
  if (held > 0 && m->quotes != nullptr) {
    // Price and volume lie at offsets 0 and 4 of a tick record but 4 and 8 of a trade record;
    // changing either layout means changing these offsets.
    DWORD price;
    float volume;
    std::memcpy(&price, last + (trades ? 0 : 4), 4);
    std::memcpy(&volume, last + (trades ? 4 : 8), 4);
    STKREAL &q = m->quotes[index];
    // Volume serves as the measure of age: 1200 in the file replaces a quote at 1000, while an
    // equal or smaller volume leaves both fields alone.
    if (volume > q.volume) {
      q.last = price;
      q.volume = volume;
    }
  }
}

void TRequestOperations::RequestNnt(int market, int index, int value, DWORD owner) {
  char code[8];
  TMarketData *m = Instrument(market, index, code);
  if (m == nullptr || !HasRight(*m, market, index)) return;
  // `value` is not compared, so a call with another value is dropped while one is pending. There
  // is no look-back: an answered request can be repeated at once.
  if (RequestRing().IsNntRequestPending(code, market)) return;
  REQITEM r;
  Start(r, REQ_KIND_NNT, market, code);
  r.param1 = value;
  r.owner = owner;
  RequestRing().PushRequest(r);
}

void TRequestOperations::RequestTrend(int market, int index, PACKTIME day, DWORD owner) {
  char code[8];
  TMarketData *m = Instrument(market, index, code);
  if (m == nullptr || !HasRight(*m, market, index)) return;
  REQITEM r;
  Start(r, REQ_KIND_TREND, market, code);
  // Dropping the time of day lets the ring recognise two requests for the same day as one, since
  // it compares param1 for this kind.
  r.param1 = static_cast<intptr_t>(PackTimeDate(day));
  r.owner = owner;
  RequestRing().PushRequest(r);
}

// ---- Views and frame ----

void TRequestOperations::RequestNotesList(int list) {
  char path[MAX_PATH];
  if (!NotesListPath(path, sizeof path, list)) return;
  // The check gets half the list number, so lists 4 and 5 both pass 2; the request itself carries
  // the full number.
  if (CheckCachedFile(REQ_KIND_NOTESLIST, list / 2, 0, path, nullptr, nullptr, 0) == kCacheCurrent) return;
  REQITEM r;
  Start(r, REQ_KIND_NOTESLIST, list, nullptr);
  RequestRing().PushRequest(r);
}

void TRequestOperations::RequestNote(int list, const char *name, int flags) {
  REQITEM r;
  // The list number travels in the market field, where the ring looks when it matches a note reply
  // to its request.
  Start(r, REQ_KIND_NOTE, list, nullptr);
  r.mode = flags;
  CopyWireText(r.text, 16, name, 16);
  RequestRing().PushRequest(r);
}

void TRequestOperations::RequestNews(int older, int kind) {
  int64_t id = NewsIndex.FirstId(older != 0, static_cast<DWORD>(kind));
  if (older) {
    if (id < 0) {
      older = 0;  // nothing held: ask for the newest instead
    } else if (id == 0) {
      return;     // nothing older than id 0
    } else {
      --id;
    }
  }
  REQITEM r;
  Start(r, REQ_KIND_NEWS, kind, nullptr);
  // Mode 0 marks a list request. The ring keeps one queued list at most: a newer one replaces it
  // whatever its kind or direction, and is dropped if a list is already outstanding.
  r.mode = 0;
  // Both bounds exclude the item held: an id of 120 asks for newer items from 121, an oldest id of
  // 80 asks for older ones from 79, and -1 with nothing held gives 0.
  r.param1 = older ? static_cast<intptr_t>(id) : static_cast<intptr_t>(id + 1);
  r.param2 = older ? 1 : 0;
  RequestRing().PushRequest(r);
}

void TRequestOperations::RequestNewsText(const NEWSITEM &item) {
  REQITEM r;
  // The lowest bit of kindRead is not part of the kind: 7 gives kind 3.
  Start(r, REQ_KIND_NEWS, static_cast<int>(item.kindRead >> 1), nullptr);
  // Mode 2 marks a text request, which the ring matches to its reply by the id in param1 and does
  // not merge with others.
  r.mode = 2;
  r.param1 = static_cast<intptr_t>(item.id);
  RequestRing().PushRequest(r);
}

bool TRequestOperations::RequestBaseIndex(int market, int index, int section, DWORD owner) {
  char code[8];
  TMarketData *m = Instrument(market, index, code);
  char path[MAX_PATH];
  if (m == nullptr || section < 0 || !BaseIndexFilePath(path, sizeof path, *m, code, static_cast<unsigned>(section)))
    return false;
  intptr_t held = 0;
  intptr_t sectionValue = section;
  if (CheckCachedFile(REQ_KIND_BASEINDEX, market, index, path, &held, &sectionValue, 0) == kCacheCurrent) return false;
  REQITEM r;
  Start(r, REQ_KIND_BASEINDEX, market, code);
  r.param1 = section;
  // The reply is appended to the index: a current index of any section asks only for the
  // records it does not hold yet (a stale one was deleted and holds none).
  r.param2 = held;
  r.owner = owner;
  RequestRing().PushRequest(r);
  // Means the cache was not current and the record went to the ring, which may still merge it with
  // one it holds.
  return true;
}

void TRequestOperations::RequestBaseText(int market, int index, int section, const char *title, int start, int value,
                                         DWORD owner) {
  char code[8];
  if (Instrument(market, index, code) == nullptr) return;
  REQITEM r;
  Start(r, REQ_KIND_BASETEXT, market, code);
  r.mode = section;
  // The title is part of the ring's duplicate test, along with section, start and value.
  CopyWireText(r.text, sizeof r.text, title, sizeof r.text);
  r.param1 = start;
  r.param2 = value;
  r.owner = owner;
  RequestRing().PushRequest(r);
}

void TRequestOperations::RequestWeights(int market, int index, DWORD owner) {
  char code[8];
  TMarketData *m = Instrument(market, index, code);
  if (m == nullptr || !HasRight(*m, market, index)) return;
  char path[MAX_PATH];
  if (!WeightsFilePath(path, sizeof path, *m, code)) return;
  // Sampled before the check, which may delete the file; comparing before and after is how the
  // deletion is noticed.
  const bool held = GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES;
  if (CheckCachedFile(REQ_KIND_WEIGHTS, market, index, path, nullptr, nullptr, 0) == kCacheCurrent) return;
  REQITEM r;
  Start(r, REQ_KIND_WEIGHTS, market, code);
  r.owner = owner;
  // A file of another business day was deleted just now: the answer that filled it does
  // not stand for today's weights.
  if (held && GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES) RequestRing().ForgetAnswered(r);
  RequestRing().PushRequest(r);
}

// The ring has no merge rule for this kind, so repeated calls queue repeated requests.
void TRequestOperations::RequestStockExtra(int market, int index) {
  char code[8];
  if (Instrument(market, index, code) == nullptr) return;
  REQITEM r;
  Start(r, REQ_KIND_STOCKEXTRA, market, code);
  RequestRing().PushRequest(r);
}

void TRequestOperations::RequestSortData(DWORD requestNo, int selector, int countOrBlock, STKMS *block, DWORD viewId,
                                         int purpose) {
  REQITEM r;
  Start(r, REQ_KIND_SORT, purpose, nullptr);
  r.requestNo = requestNo;
  r.mode = selector;
  r.param1 = countOrBlock;
  // The push may send at once and free the block before it returns, so the caller must not touch
  // it afterwards.
  r.param2 = reinterpret_cast<intptr_t>(block);
  r.owner = viewId;
  RequestRing().PushRequest(r);
}

void TRequestOperations::RequestSysMessages() {
  REQITEM r;
  Start(r, REQ_KIND_SYSMESSAGES, 0, nullptr);
  RequestRing().PushRequest(r);
}

void TRequestOperations::RequestRtMessages(int value) {
  REQITEM r;
  Start(r, REQ_KIND_RTMESSAGES, 0, nullptr);
  r.param1 = value;
  RequestRing().PushRequest(r);
}

void TRequestOperations::RequestQuotes(EArray<STKMS> *list) {
  REQITEM r;
  Start(r, REQ_KIND_QUOTES, 0, nullptr);
  // The ring may remove instruments from the list, and may send and delete it within the push.
  r.param1 = reinterpret_cast<intptr_t>(list);
  RequestRing().PushRequest(r);
}

void TRequestOperations::RequestChangePassword(const char *password) {
  REQITEM r;
  Start(r, REQ_KIND_PASSWORD, 0, nullptr);
  // Copies the full field whatever the text length, so the caller's buffer must be at least that
  // long.
  if (password) std::memcpy(r.code, password, sizeof r.code);
  r.code[sizeof r.code - 1] = 0;
  RequestRing().PushRequest(r);
  // The ring stores its own copy and wipes that entry after sending; this clears the one left on
  // the stack.
  WipeSecret(r.code, sizeof r.code);
}

void TRequestOperations::RequestNameTable(int market) {
  REQITEM r;
  Start(r, REQ_KIND_NAMETABLE, market, nullptr);
  RequestRing().PushRequest(r);
}

TRequestOperations &RequestOperations() {
  static TRequestOperations ops;
  return ops;
}
