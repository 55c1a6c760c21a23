#include "datacore/TReplyDispatch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string_view>
#include <vector>

#include "datacore/ReplyFiles.h"
#include "datacore/ReplyViews.h"
#include "datacore/ScopedFile.h"
#include "datacore/TDataIO.h"
#include "datacore/TMarketData.h"
#include "datacore/TNewsIndex.h"
#include "datacore/TNormalClnt.h"
#include "datacore/TRequestOperations.h"
#include "datacore/TRequestRing.h"
#include "datacore/TUtilData.h"
#include "datacore/CacheFreshness.h"
#include "datacore/TempFolder.h"
#include "elib/EFile.h"
#include "elib/FileReplace.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Gbk.h"
#include "platform/Message.h"

namespace {

const char kTextPasswordChanged[] = "用户密码修改成功，下次登录时请使用新密码。  ";
const char kSystemMessageFile[] = ".\\SYSMSG.TXT";
const char kInstantMessageFile[] = ".\\RTMSG.TXT";
const char kSortDataFile[] = "sortdata.tmp";

constexpr int kServerNoticeLevel = 20;
constexpr size_t kCodeField = 8;
constexpr int kNewsRecord = 90;
constexpr int kNoteRecord = 108;
constexpr int kSnapshotRecord = 28;
constexpr int kSortRecord = 11;
constexpr int kTrdHead = 16;
constexpr int kTrdRecord = 28;
constexpr int kTickRecord = 20;
constexpr int kBarRecord = 32;
constexpr int kTrendRecord = 12;
constexpr int kBaseIndexRecord = 256;
constexpr size_t kPadPiece = 1024;

uint32_t U32(const BYTE *p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
uint16_t U16(const BYTE *p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
float F32(const BYTE *p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}

void Notify(int type, int low, LPARAM lParam) {
  PostToFrame(WM_FRAME_SERVERREPLY, ServerReplyParam(type, low), lParam);
}

// The instrument a reply names by market byte and 8-byte code.
struct ReplyInstrument {
  TMarketData *market = nullptr;  // the reply's market, null when it is not in the store
  char code[kCodeField + 1] = {};
  bool found = false;             // the code is in the market's name table
  int index = -1;
  STKPTR stk;

  LPARAM Param() const { return static_cast<LPARAM>(stk.Packed()); }
};

ReplyInstrument InstrumentOf(const BYTE *body, int marketAt, int codeAt) {
  ReplyInstrument r;
  const int marketNo = body[marketAt];
  r.market = TDataIO::Market(marketNo);
  const char *field = reinterpret_cast<const char *>(body + codeAt);
  std::memcpy(r.code, field, strnlen(field, kCodeField));
  platform::GbkTrimRight(r.code);
  int market = marketNo;
  if (r.market != nullptr && r.code[0] != '\0' && TDataIO::FindStockPtr(r.code, &market, &r.stk, 0)) {
    r.found = true;
    r.index = r.stk.index;
  }
  return r;
}

// Writes a part's data: into a new file (create) or at the end of the file (created when
// missing). A failed or short write deletes the file unless told to keep it. True when
// everything was written.
bool WritePart(const char *path, const void *data, size_t n, bool create, bool deleteOnFailure = true) {
  bool ok;
  {
    ScopedFile f(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, create ? CREATE_ALWAYS : OPEN_ALWAYS);
    ok = f.ok() && f.WriteAt(create ? 0 : f.Size(), data, n);
  }
  if (!ok && deleteOnFailure) DeleteFile(path);
  return ok;
}

bool ReadWhole(const char *path, std::vector<BYTE> *out) {
  out->clear();
  ScopedFile f(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  if (!f.ok()) return false;
  const uint32_t size = f.Size();
  out->resize(size);
  return f.ReadAt(0, out->data(), size);
}

// The quote's last price and cumulative volume follow a deal record that is further on.
void UpdateQuote(const ReplyInstrument &in, DWORD price, float volume) {
  if (!in.found || in.market->quotes == nullptr) return;
  STKREAL &q = in.market->quotes[in.index];
  if (q.volume < volume) {
    q.volume = volume;
    q.last = price;
  }
}

std::mt19937 &SortNumbers() {
  static std::mt19937 numbers(static_cast<uint32_t>(std::random_device{}()) ^ GetTickCount());
  return numbers;
}

void SortFilePath(char *out, size_t outSize) { std::snprintf(out, outSize, "%s%s", TempFolder(), kSortDataFile); }

}  // namespace

struct TReplyDispatch::Part {
  const PKGHEAD &head;
  const BYTE *body;
  int length;

  bool First() const { return head.partIndex == 0; }
  bool Last() const { return head.partIndex + 1 == head.totalParts; }
  int Progress() const { return head.totalParts == 0 ? 100 : (head.partIndex + 1) * 100 / head.totalParts; }
  // Whole records of `size` bytes from `at`.
  int Records(int at, int size) const { return length > at ? (length - at) / size : 0; }
};

namespace {

// What the first part of a reply says of the request it answers.
TRequestRing::ReplyKey ReplyKeyOf(int type, const BYTE *body, int length) {
  TRequestRing::ReplyKey key;
  if (type == PKG_SERVERMSG) {
    key.cls = TRequestRing::ReplyClass::Refusal;
  } else if (type == PKG_NEWS && length >= 1 && body[0] == 2) {
    key.cls = TRequestRing::ReplyClass::NewsText;
    // The first part carries the item whose text follows.
    if (length >= 2 + kNewsRecord) key.newsId = U32(body + 2 + 2);
  } else if (type == PKG_NOTES && length >= 1 && body[0] == 1) {
    key.cls = TRequestRing::ReplyClass::Note;
    if (length >= 2) key.noteList = body[1];
  } else if (type == PKG_SORT) {
    key.cls = TRequestRing::ReplyClass::Sort;
  }
  return key;
}

}  // namespace

int TReplyDispatch::DispatchInfo(TNormalClnt *link, const PKGHEAD &head, const BYTE *body, int length) {
  const bool whole = length > 0 && body != nullptr;
  if (head.partIndex == 0) {
    writeFailed_ = false;
    replyRefused_ = !whole;
    baseTextOk_ = false;
    baseTextWritten_ = 0;
    newsTextId_ = -1;
    noteAwaited_ = false;
    sortFileOk_ = false;
    RequestRing().BeginReply(ReplyKeyOf(head.type, body, whole ? length : 0));
  }
  const Part p{head, body, length};
  bool handled = false;
  if (whole && (p.First() || !replyRefused_)) {
    switch (head.type) {
      case PKG_SERVERMSG: handled = ServerMessage(link, p); break;
      case PKG_PASSWORD: handled = PasswordChanged(link, p); break;
      case PKG_NAMETABLE: handled = NameTable(p); break;
      case PKG_QUOTES: handled = Snapshot(p); break;
      case PKG_TRADES: handled = TradeDetails(p); break;
      case PKG_NNT: handled = LatestDeals(p); break;
      case PKG_TICKS: handled = Ticks(p); break;
      case PKG_BARS: handled = Bars(p); break;
      case PKG_NEWS: handled = News(p); break;
      case PKG_NOTES: handled = Notes(p); break;
      case PKG_WEIGHTS: handled = Weights(p); break;
      case PKG_WHOLEBASE: handled = WholeBase(p); break;
      case PKG_TREND: handled = TrendDay(p); break;
      case PKG_ADVICE: handled = Advice(p); break;
      case PKG_BASEINDEX: handled = BaseIndex(p); break;
      case PKG_BASETEXT: handled = BaseText(p); break;
      case PKG_SORT: handled = SortData(p); break;
      case PKG_STOCKEXTRA: handled = StockExtra(p); break;
      case PKG_SYSMESSAGES: handled = Messages(p, kSystemMessageFile, PKG_SYSMESSAGES); break;
      case PKG_RTMESSAGES: handled = Messages(p, kInstantMessageFile, PKG_RTMESSAGES); break;
      default:
        return -1;  // the link logs it and closes
    }
    if (p.First() && !handled) replyRefused_ = true;
  }
  if (p.Last()) {
    // The reply has ended: its request is answered, also when the reply was refused as too
    // short (it changed no data), so that it and the requests behind it do not wait for
    // the time-out.
    const bool newsPage = handled && head.type == PKG_NEWS && body[0] == 0;
    const bool emptyPage = newsPage && newsPageEmpty_;
    // A page of the news list of all kinds asks for the next one, unless it brought
    // nothing new: a server that answers empty pages for ever would be asked for ever.
    if (RequestRing().OnRequestAnswered(head) == 1 && newsPage && !emptyPage) RequestOperations().RequestNews(0, 0);
  }
  return 0;
}

// ---- 2, 30: texts for the frame ----

bool TReplyDispatch::ServerMessage(TNormalClnt *link, const Part &p) {
  if (p.length < 3) return false;
  if (p.body[2] < kServerNoticeLevel) return true;
  if (link) ReadServerMessage(p.body, p.length, link->m_szMessage, sizeof link->m_szMessage);
  PostToFrame(WM_FRAME_SERVERNOTICE, 0, 0);
  return true;
}

bool TReplyDispatch::PasswordChanged(TNormalClnt *link, const Part &) {
  if (link) platform::CopyGbkField(link->m_szMessage, sizeof link->m_szMessage, kTextPasswordChanged);
  PostToFrame(WM_FRAME_SERVERNOTICE, 0, 0);
  return true;
}

// ---- 6: name table ----

bool TReplyDispatch::NameTable(const Part &p) {
  // The parts are collected aside and the table is replaced in one step at the last part:
  // between the parts (and for a reply that never ends) the market keeps the table that
  // the block store, the views and the price series hold indexes of.
  const int marketNo = p.body[0];
  if (p.First()) {
    incomingNames_.clear();
    incomingMarket_ = marketNo;
  }
  if (marketNo != incomingMarket_) return true;  // a part of another market's table
  TMarketData *m = TDataIO::Market(marketNo);
  if (m == nullptr || m->names == nullptr) return true;
  const int n = p.Records(1, sizeof(STKNAME));
  for (int i = 0; i < n && static_cast<int>(incomingNames_.size()) < m->capacity; ++i) {
    STKNAME e;
    std::memcpy(&e, p.body + 1 + i * sizeof(STKNAME), sizeof(STKNAME));
    incomingNames_.push_back(e);
  }
  if (!p.Last()) return true;
  if (incomingNames_.empty()) {
    // A table without an entry (a server not ready, a fault) would take every instrument of
    // the market from the blocks, the alerts and the views: the table held and its file stay.
    incomingMarket_ = -1;
    char line[96];
    std::snprintf(line, sizeof line, "市场 %d 的名称表为空，保留原名称表 (DispatchInfo)", marketNo);
    DebugLog(line);
    return true;
  }
  // Each entry's own index and market number (never the values of the wire), codes and
  // names without trailing blanks.
  m->ReplaceNameTable(incomingNames_.data(), static_cast<int>(incomingNames_.size()));
  incomingNames_.clear();
  incomingNames_.shrink_to_fit();
  incomingMarket_ = -1;
  char path[MAX_PATH];
  if (m->FilePath(path, sizeof path, MarketFile::NameTable)) {
    CreateFolderOf(path);
    // The table replaces the file whole; a failed write leaves the old table.
    ReplaceFileWith(path, m->names, static_cast<size_t>(m->count) * sizeof(STKNAME));
  }
  SendToFrame(WM_FRAME_SERVERREPLY, ServerReplyParam(PKG_NAMETABLE, 0), marketNo);
  return true;
}

// ---- 9: quote snapshot ----

bool TReplyDispatch::Snapshot(const Part &p) {
  const int n = p.Records(0, kSnapshotRecord);
  for (int i = 0; i < n; ++i) {
    const BYTE *r = p.body + i * kSnapshotRecord;
    TMarketData *m = TDataIO::Market(r[0]);
    const int index = U16(r + 1);
    if (m == nullptr || m->days == nullptr || index >= m->count) continue;
    STKDAY &day = m->days[index];
    auto *d = reinterpret_cast<BYTE *>(&day);
    if (day.received && std::memcmp(d + offsetof(STKDAY, refVolume), r + 24, 4) == 0) continue;
    d[0] = 1;
    d[1] = r[3];
    std::memcpy(d + 2, r + 4, 24);
    if (IReplySeries *series = GetReplySeries()) series->TakeDayData(STKPTR(r[0], 0, static_cast<WORD>(index)));
  }
  if (p.Last()) Notify(PKG_QUOTES, 0, 0);
  return true;
}

// ---- 10, 11, 20: trade details, latest deals, ticks ----

bool TReplyDispatch::TradeDetails(const Part &p) {
  constexpr int kAt = 14;
  if (p.length < kAt) return false;
  const ReplyInstrument in = InstrumentOf(p.body, 1, 2);
  // The first part carries the file's 16-byte head before its records: only the whole
  // records after the head count, so a ragged body is never read past its end.
  const int recordsAt = p.First() ? kAt + kTrdHead : kAt;
  const int n = p.Records(recordsAt, kTrdRecord);
  char path[MAX_PATH];
  if (n > 0 && in.market != nullptr && in.market->FilePath(path, sizeof path, MarketFile::Trd, in.code)) {
    CreateFolderOf(path);
    bool ok;
    {
      ScopedFile f(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS);
      ok = f.ok();
      const uint32_t bytes = static_cast<uint32_t>(n) * kTrdRecord;
      if (ok && p.First()) {
        // The head, then the records from the last one held on (the server repeats it).
        const uint32_t size = f.Size();
        const uint32_t at = size >= kTrdHead + kTrdRecord ? kTrdHead + ((size - kTrdHead) / kTrdRecord - 1) * kTrdRecord
                                                          : kTrdHead;
        ok = f.WriteAt(0, p.body + kAt, kTrdHead) && f.WriteAt(at, p.body + recordsAt, bytes) &&
             f.Truncate(at + bytes);
      } else if (ok) {
        ok = f.WriteAt(f.Size(), p.body + recordsAt, bytes);
      }
    }
    if (ok) {
      StampFileWithClock(path);
    } else {
      DeleteFile(path);
    }
  }
  if (n > 0 || p.Last()) {
    if (n > 0 && p.Last()) {
      const BYTE *last = p.body + recordsAt + (n - 1) * kTrdRecord;
      UpdateQuote(in, U32(last), F32(last + 4));
    }
    if (in.found) Notify(PKG_TRADES, p.Progress(), in.Param());
  }
  return true;
}

bool TReplyDispatch::LatestDeals(const Part &p) {
  constexpr int kAt = 13;
  if (p.length < kAt) return false;
  const ReplyInstrument in = InstrumentOf(p.body, 0, 1);
  const int n = p.Records(kAt, kTickRecord);
  char path[MAX_PATH];
  if (in.market != nullptr && in.market->FilePath(path, sizeof path, MarketFile::Nnt, in.code)) {
    if (p.First()) DeleteFile(path);
    if (n > 0) {
      CreateFolderOf(path);
      WritePart(path, p.body + kAt, static_cast<size_t>(n) * kTickRecord, false, false);
    }
  }
  if (n > 0 || p.Last()) {
    if (n > 0 && p.Last()) {
      const BYTE *last = p.body + kAt + (n - 1) * kTickRecord;
      UpdateQuote(in, U32(last + 4), F32(last + 8));
    }
    if (in.found) Notify(PKG_NNT, p.Progress(), in.Param());
  }
  return true;
}

bool TReplyDispatch::Ticks(const Part &p) {
  constexpr int kAt = 14;
  if (p.length < kAt) return false;
  const ReplyInstrument in = InstrumentOf(p.body, 1, 2);
  const int n = p.Records(kAt, kTickRecord);
  char path[MAX_PATH];
  if (n > 0 && in.market != nullptr && in.market->FilePath(path, sizeof path, MarketFile::Ticks, in.code)) {
    CreateFolderOf(path);
    if (WritePart(path, p.body + kAt, static_cast<size_t>(n) * kTickRecord, false)) StampFileWithClock(path);
  }
  if (n > 0 || p.Last()) {
    if (n > 0 && p.Last()) {
      const BYTE *last = p.body + kAt + (n - 1) * kTickRecord;
      UpdateQuote(in, U32(last + 4), F32(last + 8));
    }
    if (in.found) Notify(PKG_TICKS, p.Progress(), in.Param());
  }
  return true;
}

// ---- 12: bars ----

bool TReplyDispatch::Bars(const Part &p) {
  constexpr int kAt = 14;
  if (p.length < kAt) return false;
  const int fileKind = p.body[0];
  const ReplyInstrument in = InstrumentOf(p.body, 1, 2);
  const int n = p.Records(kAt, kBarRecord);
  if (n > 0 && in.market != nullptr) {
    const int type = fileKind == 8 ? BARFILE_DAY : fileKind == 7 ? BARFILE_HOUR : fileKind < 4 ? BARFILE_MIN1 : BARFILE_MIN5;
    char path[MAX_PATH];
    if (in.market->BarFilePath(path, sizeof path, type, in.code)) {
      std::vector<BarRecord> bars(static_cast<size_t>(n));
      std::memcpy(bars.data(), p.body + kAt, static_cast<size_t>(n) * kBarRecord);
      CreateFolderOf(path);
      MergeBarFile(path, bars.data(), fileKind, n);
    }
  }
  if (in.found) Notify(PKG_BARS, (p.Progress() << 8) | (fileKind & 0xFF), in.Param());
  return true;
}

// ---- 15: news list and news text ----

bool TReplyDispatch::News(const Part &p) {
  const int mode = p.body[0];
  if (mode == 0) {
    if (p.First()) {
      newsCountAtStart_ = NewsIndex.count;
      newsPageEmpty_ = false;
    }
    const int n = p.Records(2, kNewsRecord);
    if (n > 0) NewsIndex.Reserve(static_cast<uint32_t>(n));
    for (int i = 0; i < n; ++i) {
      const BYTE *r = p.body + 2 + i * kNewsRecord;
      NEWSITEM item;
      std::memset(&item, 0, sizeof item);
      item.kindRead = static_cast<DWORD>(r[1]) << 1;
      item.time = U32(r + 6);
      item.id = U32(r + 2);
      const char *title = reinterpret_cast<const char *>(r + 10);
      platform::CopyGbkField(item.title, sizeof item.title, std::string_view(title, strnlen(title, 80)));
      NewsIndex.Add(item, true);
    }
    if (p.Last()) {
      newsPageEmpty_ = NewsIndex.count <= newsCountAtStart_;
      if (newsPageEmpty_ && NewsIndex.listRequested) {
        // Nothing new: the list ends here, as a refusal would end it.
        NewsIndex.listRequested = 0;
        Notify(PKG_NEWS, 0, 0);
      } else if (!NewsIndex.listRequested) {
        Notify(PKG_NEWS, 0, 0);
      }
    }
    return true;
  }
  if (mode == 2) {
    if (p.First()) {
      // Only the request this reply answers names the file: a late reply of a request
      // given up is not stored under the item asked for after it.
      const REQITEM *asked = RequestRing().AnsweredRequest();
      newsTextId_ = asked != nullptr ? static_cast<int64_t>(static_cast<uint32_t>(asked->param1)) : -1;
    }
    if (newsTextId_ < 0) return true;
    char path[MAX_PATH];
    NewsIndex.TextPath(static_cast<DWORD>(newsTextId_), path, sizeof path);
    if (p.First()) {
      CreateFolderOf(path);
      WritePart(path, nullptr, 0, true);  // the first part carries the item, not the text
    } else if (p.length > 2) {
      WritePart(path, p.body + 2, static_cast<size_t>(p.length - 2), false);
    }
    if (p.Last()) {
      Notify(PKG_NEWS, 2, static_cast<LPARAM>(newsTextId_));
      newsTextId_ = -1;
    }
    return true;
  }
  return true;
}

// ---- 16: notes list and note file ----

bool TReplyDispatch::Notes(const Part &p) {
  const int mode = p.body[0];
  if (mode == 0) {
    if (p.length < 2) return false;
    const int list = p.body[1];
    char path[MAX_PATH];
    if (!NotesListPath(path, sizeof path, list)) return true;
    const int n = p.Records(2, kNoteRecord);
    std::vector<BYTE> records(static_cast<size_t>(n) * kNoteRecord);
    for (int i = 0; i < n; ++i) {
      const BYTE *r = p.body + 2 + i * kNoteRecord;
      BYTE *out = records.data() + i * kNoteRecord;
      std::memcpy(out, r, 6);
      const WORD one = 1;
      std::memcpy(out + 6, &one, 2);
      const char *title = reinterpret_cast<const char *>(r + 6);
      platform::CopyGbkField(reinterpret_cast<char *>(out + 8), 80, std::string_view(title, strnlen(title, 80)));
      const char *name = reinterpret_cast<const char *>(r + 90);
      platform::CopyGbkField(reinterpret_cast<char *>(out + 88), 16, std::string_view(name, strnlen(name, 16)));
      // The item time (hhmm << 20 | yymmdd, as the list readers take it) is kept whole.
      std::memcpy(out + 104, r + 86, 4);
    }
    if (p.First()) CreateFolderOf(path);
    const bool ok = WritePart(path, records.data(), records.size(), p.First());
    if (!ok) writeFailed_ = true;
    if (p.Last()) {
      if (!writeFailed_) StampFileWithClock(path);
      Notify(PKG_NOTES, 0, list);
    }
    return true;
  }
  if (mode == 1) {
    if (p.First()) {
      char name[17] = {};
      const REQITEM *asked = RequestRing().AnsweredRequest();
      if (asked != nullptr) std::memcpy(name, asked->text, 16);
      noteAwaited_ = asked != nullptr && IsPlainFileName(name, 15);
      std::memcpy(noteName_, name, sizeof noteName_);
    }
    if (!noteAwaited_) return true;
    char path[MAX_PATH];
    if (!NoteFilePath(path, sizeof path, noteName_)) return true;
    if (p.First()) CreateFolderOf(path);
    WritePart(path, p.length > 2 ? p.body + 2 : nullptr, p.length > 2 ? static_cast<size_t>(p.length - 2) : 0,
              p.First());
    if (p.Last()) {
      noteAwaited_ = false;
      if (IReplyViews *views = GetReplyViews()) views->ShowArrivedNote(noteName_);
    }
    return true;
  }
  return true;
}

// ---- 18, 21: weights, whole base text ----

bool TReplyDispatch::Weights(const Part &p) {
  constexpr int kAt = 13;
  if (p.length < kAt) return false;
  const ReplyInstrument in = InstrumentOf(p.body, 0, 5);
  char path[MAX_PATH];
  if (in.market != nullptr && WeightsFilePath(path, sizeof path, *in.market, in.code)) {
    CreateFolderOf(path);
    if (!WritePart(path, p.body + kAt, static_cast<size_t>(p.length - kAt), false)) writeFailed_ = true;
    if (p.Last() && !writeFailed_) StampFileWithClock(path);
  }
  if (p.Last() && in.found) Notify(PKG_WEIGHTS, 0, in.Param());
  return true;
}

bool TReplyDispatch::WholeBase(const Part &p) {
  constexpr int kAt = 13;
  if (p.length < kAt) return false;
  const ReplyInstrument in = InstrumentOf(p.body, 0, 5);
  char path[MAX_PATH];
  if (in.market != nullptr && WholeBaseFilePath(path, sizeof path, *in.market, in.code)) {
    CreateFolderOf(path);
    if (!WritePart(path, p.body + kAt, static_cast<size_t>(p.length - kAt), p.First())) writeFailed_ = true;
    if (p.Last() && !writeFailed_) StampFileWithClock(path);
  }
  if (p.Last() && in.found) Notify(PKG_WHOLEBASE, 0, in.Param());
  return true;
}

// ---- 31: one day's trend ----

bool TReplyDispatch::TrendDay(const Part &p) {
  constexpr int kAt = 14;
  if (p.length < kAt) return false;
  const ReplyInstrument in = InstrumentOf(p.body, 1, 2);
  const PACKTIME day = PackTimeDate(U32(p.body + 10));
  char path[MAX_PATH];
  // Only an instrument of the store has a trend file to merge the day into.
  const bool withFile = in.found && in.market->FilePath(path, sizeof path, MarketFile::TrendDay, in.code, day);
  if (withFile) {
    if (p.First()) DeleteFile(path);
    if (p.length - kAt >= kTrendRecord) {
      CreateFolderOf(path);
      WritePart(path, p.body + kAt, static_cast<size_t>(p.length - kAt), false);
    }
  }
  if (!p.Last()) return true;
  if (withFile) {
    // The day file decides, not the last part: a short last part does not lose the day.
    const uint32_t size = ScopedFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING).Size();
    if (size >= static_cast<uint32_t>(kTrendRecord)) in.market->MergeTrendDay(in.index, day);
    DeleteFile(path);
  }
  if (in.found) {
    DWORD block[2] = {in.stk.Packed(), day};
    SendToFrame(WM_FRAME_SERVERREPLY, ServerReplyParam(PKG_TREND, 0), reinterpret_cast<LPARAM>(block));
  }
  return true;
}

// ---- 33: advice ----

bool TReplyDispatch::Advice(const Part &p) {
  constexpr int kAt = 9;
  if (p.length < kAt) return false;
  const ReplyInstrument in = InstrumentOf(p.body, 0, 1);
  const int n = p.Records(kAt, kAdviceRecordBytes);
  char path[MAX_PATH];
  if (n > 0 && in.market != nullptr && AdviceFilePath(path, sizeof path, *in.market, in.code)) {
    CreateFolderOf(path);
    MergeAdviceFile(path, p.body + kAt, n);
  }
  if (p.Last() && in.found) Notify(PKG_ADVICE, 0, in.Param());
  return true;
}

// ---- 40, 41: base information ----

bool TReplyDispatch::BaseIndex(const Part &p) {
  constexpr int kAt = 14;
  if (p.length < kAt) return false;
  const ReplyInstrument in = InstrumentOf(p.body, 0, 1);
  const int section = p.body[9];
  const int n = p.Records(kAt, kBaseIndexRecord);
  char path[MAX_PATH];
  if (in.market != nullptr && BaseIndexFilePath(path, sizeof path, *in.market, in.code, static_cast<unsigned>(section))) {
    CreateFolderOf(path);
    if (!WritePart(path, p.body + kAt, static_cast<size_t>(n) * kBaseIndexRecord, false)) writeFailed_ = true;
    if (p.Last() && !writeFailed_) StampFileWithClock(path);
  }
  if (p.Last() && in.found) Notify(PKG_BASEINDEX, section, in.Param());
  return true;
}

bool TReplyDispatch::BaseText(const Part &p) {
  constexpr int kAt = 98;
  if (p.length < kAt) return false;
  const ReplyInstrument in = InstrumentOf(p.body, 0, 1);
  const int section = p.body[9];
  const int32_t given = static_cast<int32_t>(U32(p.body + 90));
  const uint32_t start = given < 0 ? 0u : static_cast<uint32_t>(given);
  char path[MAX_PATH];
  const bool withFile =
      in.market != nullptr && BaseTextFilePath(path, sizeof path, *in.market, in.code, static_cast<unsigned>(section));
  if (p.First()) {
    baseTextWritten_ = 0;
    // A start offset far beyond any text would pad the file with that many zero bytes.
    baseTextOk_ = withFile && start <= kMaxBaseTextOffset;
    if (baseTextOk_) {
      CreateFolderOf(path);
      ScopedFile f(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS);
      baseTextOk_ = f.ok();
      uint32_t size = f.Size();
      static const BYTE zeros[kPadPiece] = {};
      while (baseTextOk_ && size < start) {
        const uint32_t piece = std::min<uint32_t>(start - size, kPadPiece);
        baseTextOk_ = f.WriteAt(size, zeros, piece);
        size += piece;
      }
    }
  }
  if (baseTextOk_ && withFile) {
    const size_t n = static_cast<size_t>(p.length - kAt);
    const uint64_t at = static_cast<uint64_t>(start) + baseTextWritten_;
    if (at + n <= 0x7FFFFFFFu) {
      ScopedFile f(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS);
      if (f.WriteAt(static_cast<uint32_t>(at), p.body + kAt, n)) baseTextWritten_ += static_cast<uint32_t>(n);
    }
  }
  if (p.Last() && in.found) Notify(PKG_BASETEXT, section, in.Param());
  return true;
}

// ---- 101: sort data ----

bool TReplyDispatch::SortData(const Part &p) {
  if (p.First()) {
    if (TempFolder()[0] == '\0') InitTempFolder();
    sortFileOk_ = TempFolder()[0] != '\0';
  }
  if (!sortFileOk_) return true;
  char path[MAX_PATH];
  SortFilePath(path, sizeof path);
  if (!WritePart(path, p.body + 1, static_cast<size_t>(p.length - 1), p.First())) sortFileOk_ = false;
  if (!p.Last()) return true;
  DWORD owner = 0;
  DWORD requestNo = 0;
  int purpose = -1;
  if (const REQITEM *asked = sortFileOk_ ? RequestRing().AnsweredRequest() : nullptr) {
    owner = asked->owner;
    requestNo = asked->requestNo;
    purpose = asked->market;
  }
  SortFileReady(purpose, owner, requestNo);
  DeleteFile(path);
  sortFileOk_ = false;
  return true;
}

void TReplyDispatch::SortFileReady(int purpose, DWORD owner, DWORD requestNo) {
  char path[MAX_PATH];
  SortFilePath(path, sizeof path);
  IReplyViews *views = GetReplyViews();
  if (purpose == 0) {
    HWND view = views ? views->FindViewWindow(owner) : nullptr;
    if (view == nullptr) return;  // nobody takes the file
    for (int attempt = 0; attempt < kSortFileAttempts; ++attempt) {
      const int number = static_cast<int>(SortNumbers()() % 32768u);
      char numbered[MAX_PATH];
      TempFileName(numbered, sizeof numbered, number);
      // Created only when the name is free (never over another file).
      if (!CopyFile(path, numbered, TRUE)) {
        if (GetLastError() == ERROR_FILE_EXISTS) continue;
        return;
      }
      PostMessage(view, WM_REPORT_DATAFILE, static_cast<WPARAM>(number), static_cast<LPARAM>(requestNo));
      return;
    }
    return;
  }
  if (purpose == 1) {
    std::vector<BYTE> data;
    if (!ReadWhole(path, &data)) return;
    const size_t n = data.size() / kSortRecord;
    for (size_t i = 0; i < n; ++i) {
      const BYTE *r = data.data() + i * kSortRecord;
      TMarketData *m = TDataIO::Market(r[0]);
      const int index = U16(r + 1);
      if (m == nullptr || m->quotes == nullptr || index >= m->count) continue;
      const float a = F32(r + 3);
      const float b = F32(r + 7);
      // b as an integer is 0 (or b is no number): no change can be given.
      m->quotes[index].quickChange = (std::isnan(b) || std::fabs(b) < 1.0f) ? 0.0f : (a - b) * 100.0f / b;
    }
    if (views) views->RedrawFastChangeColumn(owner);
  }
}

// ---- 102: extra record ----

bool TReplyDispatch::StockExtra(const Part &p) {
  constexpr int kAt = 13;
  if (p.length < kAt + static_cast<int>(sizeof(STKEXT::data))) return false;
  const ReplyInstrument in = InstrumentOf(p.body, 0, 1);
  if (in.found && in.market->extras != nullptr) {
    STKEXT &e = in.market->extras[in.index];
    std::memcpy(&e.value0, p.body + 9, 2);
    std::memcpy(&e.value1, p.body + 11, 2);
    std::memcpy(e.data, p.body + kAt, sizeof e.data);
  }
  if (p.Last() && in.found) Notify(PKG_STOCKEXTRA, 0, in.Param());
  return true;
}

// ---- 203, 204: message texts ----

bool TReplyDispatch::Messages(const Part &p, const char *file, int type) {
  constexpr int kAt = 4;
  if (p.length < kAt) return false;
  if (p.First()) DeleteFile(file);
  if (p.length > kAt) WritePart(file, p.body + kAt, static_cast<size_t>(p.length - kAt), false);
  if (p.Last()) {
    if (type == PKG_RTMESSAGES) {
      DebugLog("即时消息接收完毕 (DispatchInfo)");
      Notify(type, 0, static_cast<LPARAM>(U32(p.body)));
    } else {
      Notify(type, 0, 0);
    }
  }
  return true;
}

TReplyDispatch &ReplyDispatch() {
  static TReplyDispatch dispatch;
  return dispatch;
}
