/*
 * Holds one market: arrays for names, quotes, history and day data that share one index per
 * instrument, plus the files behind them. The constructor allocates the arrays, puts the session
 * times in order and sets the market's clock; Load must follow, filling the name table from the
 * request link or the disk and then the quotes from the last run's snapshot. The clock and
 * sessions decide the trading date, and the tick, nnt and trd readers use both to delete stale
 * cache files before reading. Trend and bar files are read by date or from their end. A name table
 * replaced at run time leaves a map from old to new indexes, which holders of a handle must
 * follow.
 */
#include "datacore/TMarketData.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "datacore/ChartSearch.h"
#include "datacore/QuoteProto.h"
#include "datacore/RequestOps.h"
#include "datacore/TUtilData.h"
#include "elib/EFile.h"
#include "elib/EMem.h"
#include "elib/FileReplace.h"
#include "platform/Files.h"
#include "platform/Gbk.h"
#include "platform/MessageBox.h"

// Relative to the working directory, so the paths built below depend on where the process runs.
const char *const kDataRoot = "..\\";

namespace {
// Null until SetDataMessageOwner is called; a message box shown before that has no owner window.
HWND g_messageOwner = nullptr;
}

void SetDataMessageOwner(HWND owner) { g_messageOwner = owner; }

HWND DataMessageOwner() { return g_messageOwner; }

namespace {

constexpr int kTickBytes = static_cast<int>(sizeof(TickRecord));
constexpr int kMinuteBytes = static_cast<int>(sizeof(MinuteRecord));
constexpr int kTrendBytes = static_cast<int>(sizeof(TrendRecord));
constexpr int kBarBytes = static_cast<int>(sizeof(BarRecord));
constexpr int kTrdHeadBytes = static_cast<int>(sizeof(TrdHeader));

// An open file of the program's file layer, closed on scope exit.
class OpenFile {
 public:
  OpenFile(const char *path, const char *mode) : h_(EFileOpen(path, mode)) {}
  ~OpenFile() { Close(); }
  OpenFile(const OpenFile &) = delete;
  OpenFile &operator=(const OpenFile &) = delete;
  bool ok() const { return h_ > 0; }
  int32_t handle() const { return h_; }
  // Setting the handle to -1 makes a second Close harmless, so code may close early, before
  // reopening or replacing the file, and still leave the destructor to run.
  void Close() {
    if (h_ > 0) EFileClose(h_);
    h_ = -1;
  }
  // A file that did not open has size 0, so callers may work out a record count before they test
  // ok().
  uint32_t Size() const { return ok() ? EFileSize(h_) : 0; }
  // Reads exactly n bytes at offset; false on a short read.
  bool ReadAt(uint32_t offset, void *buffer, uint32_t n) const {
    // The file layer takes signed 32-bit offsets and lengths. Larger values would turn negative in
    // the casts below, so they are refused here.
    if (!ok() || offset > static_cast<uint32_t>(INT32_MAX) || n > static_cast<uint32_t>(INT32_MAX)) return false;
    if (EFileSeek(h_, static_cast<int32_t>(offset), EFILE_SEEK_BEGIN) < 0) return false;
    if (n == 0) return true;
    return EFileRead(h_, buffer, 1, static_cast<int32_t>(n)) == static_cast<int32_t>(n);
  }
  // Reads up to n bytes at offset; the bytes read.
  uint32_t ReadSome(uint32_t offset, void *buffer, uint32_t n) const {
    // Unlike ReadAt, a short read is no failure: callers divide the result by the record size and
    // so drop a partial record at the end.
    if (!ok() || offset > static_cast<uint32_t>(INT32_MAX) || n > static_cast<uint32_t>(INT32_MAX)) return 0;
    if (EFileSeek(h_, static_cast<int32_t>(offset), EFILE_SEEK_BEGIN) < 0) return 0;
    if (n == 0) return 0;
    const int32_t got = EFileRead(h_, buffer, 1, static_cast<int32_t>(n));
    return got > 0 ? static_cast<uint32_t>(got) : 0;
  }
  bool WriteAt(uint32_t offset, const void *data, uint32_t n) const {
    if (!ok() || offset > static_cast<uint32_t>(INT32_MAX) || n > static_cast<uint32_t>(INT32_MAX)) return false;
    if (EFileSeek(h_, static_cast<int32_t>(offset), EFILE_SEEK_BEGIN) < 0) return false;
    if (n == 0) return true;
    return EFileWrite(h_, data, 1, static_cast<int32_t>(n)) == static_cast<int32_t>(n);
  }
  bool Truncate(uint32_t length) const {
    return ok() && length <= static_cast<uint32_t>(INT32_MAX) &&
           EFileTruncate(h_, static_cast<int32_t>(length)) == static_cast<int32_t>(length);
  }

 private:
  int32_t h_;
};

// Copies a fixed field of `width` bytes into a NUL-terminated text.
void CopyField(char *out, size_t outSize, const char *field, size_t width) {
  // The field need not end in a NUL, since strnlen stops at its width. outSize must be at least 1,
  // because outSize - 1 would wrap at 0.
  const size_t n = std::min(strnlen(field, width), outSize - 1);
  std::memcpy(out, field, n);
  out[n] = '\0';
}

// Cuts trailing blanks of a fixed field (GBK bytes are never cut).
void TrimFieldRight(char *field, size_t width) {
  size_t n = 0;  // (the fields are short: a loop in line is cheaper than a call)
  while (n < width && field[n] != '\0') ++n;
  // The cast to unsigned matters: as signed chars, GBK bytes from 0x80 up would be negative,
  // compare as below 0x20 and be cut as blanks.
  while (n > 0 && static_cast<unsigned char>(field[n - 1]) <= 0x20 && field[n - 1] != '\0') {
    field[--n] = '\0';
  }
}

bool IsWeekendDate(PACKTIME t) {
  const int dow = DayOfWeek(t);
  return dow == 0 || dow == 6;
}

// Minutes since midnight, 0 to 1439: 09:30 gives 570. Session starts and ends use the same scale.
int MinuteOf(PACKTIME t) { return static_cast<int>(PackTimeHour(t) * 60 + PackTimeMinute(t)); }

void ShowError(const char *text) {
  MessageBox(DataMessageOwner(), text, "错误", MB_OK | MB_ICONERROR | MB_TOPMOST);
}

}  // namespace

bool IsPlainFileName(const char *name, size_t maxLength) {
  if (name == nullptr || name[0] == '\0') return false;
  // Looks one byte past the limit so that a name that is too long shows up without reading
  // further. Once n is within the limit a NUL has been found, which strcmp and strstr below depend
  // on.
  const size_t n = strnlen(name, maxLength + 1);
  if (n > maxLength) return false;
  if (std::strcmp(name, ".") == 0 || std::strstr(name, "..") != nullptr) return false;
  for (size_t i = 0; i < n; ++i) {
    const char c = name[i];
    // Separators, colons, blanks and GBK bytes are not in the set, so an accepted name stays a
    // single part of a path and cannot lead to another folder.
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// Moves the date along with the hour. 20:15 shifted by 6 gives hour 26, so the date goes on one
// day and the time becomes 02:15; 03:00 shifted by -5 gives -2, so the date goes back one day and
// the time becomes 22:00.
PACKTIME ShiftPackTimeHours(PACKTIME t, int hours) {
  int h = static_cast<int>(PackTimeHour(t)) + hours;
  PACKTIME d = t;
  while (h >= 24) {
    PackedDateNextDay(d);
    h -= 24;
  }
  while (h < 0) {
    PackedDatePrevDay(d);
    h += 24;
  }
  // The hour sits in bits 6 to 10 (mask 0x7C0). The minute below it and the date above it are
  // kept.
  return (d & ~static_cast<PACKTIME>(0x7C0)) | (static_cast<PACKTIME>(h) << 6);
}

// ---------------------------------------------------------------------------------------
// Construction

TMarketData::TMarketData(int marketNumber, const MKINFO &record)
    : marketNo(static_cast<BYTE>(marketNumber >= 0 && marketNumber < kMaxMarkets ? marketNumber : 0)),
      capacity(record.capacity),
      info(record),
      status(0),
      count(0),
      clock(0),
      tradingDate{},
      minuteOfDay(0),
      longestDay(0),
      names(nullptr),
      tradeCodes(nullptr),
      quotes(nullptr),
      histories(nullptr),
      days(nullptr),
      extras(nullptr),
      folder_{},
      extension_{},
      categoryCount_(0),
      sessions_{},
      sessionCount_{},
      tradingMinutes_{},
      openMinute_{},
      closeMinute_{},
      fresh_(true) {
  // A folder name that is refused becomes empty, and FilePath then fails for every file of this
  // market. An empty extension blocks just the name table, the trade codes and the snapshot.
  CopyField(folder_, sizeof folder_, info.folder, sizeof info.folder);
  if (!IsPlainFileName(folder_, sizeof info.folder)) folder_[0] = '\0';
  CopyField(extension_, sizeof extension_, info.extension, sizeof info.extension);
  if (!IsPlainFileName(extension_, sizeof info.extension)) extension_[0] = '\0';

  // The arrays are sized by the capacity, and at start only the name table and the
  // snapshot are read into them: fresh pages cost nothing until they are written, where
  // zero-filled heap blocks would be cleared whole.
  const size_t cap = static_cast<size_t>(capacity);
  names = static_cast<STKNAME *>(EMemAllocPages(cap * sizeof(STKNAME)));
  // One market alone has trade codes. The array is left out of the check below, so the pointer may
  // be null and code that reads or fills it tests it first.
  if (marketNo == kTradeCodeMarket) {
    tradeCodes = static_cast<char(*)[kTradeCodeSize]>(EMemAllocPages(cap * kTradeCodeSize));
  }
  quotes = static_cast<STKREAL *>(EMemAllocPages(cap * sizeof(STKREAL)));
  histories = static_cast<STKHIST *>(EMemAllocPages(cap * sizeof(STKHIST)));
  days = static_cast<STKDAY *>(EMemAllocPages(cap * sizeof(STKDAY)));
  extras = static_cast<STKEXT *>(EMemAllocPages(cap * sizeof(STKEXT)));
  // The arrays that were allocated stay with the object and are freed by the destructor. The
  // nonzero status makes Load, the clearing methods and WriteSnapshot refuse to work.
  if (!names || !quotes || !histories || !days || !extras) {
    status = kMarketNoMemory;
    return;
  }

  // Sessions: a category count above 15 or a session count above 4 is clamped; sessions
  // that are empty, reversed or past the day are dropped, and the minutes of a category
  // never exceed one day, so no fixed block sized by them can be overrun.
  categoryCount_ = std::min<int>(info.categoryCount, kMaxCategories);
  info.categoryCount = static_cast<WORD>(categoryCount_);
  int longest = 0;
  // Goes through every slot, not just those in use, so the arrays and the record agree everywhere;
  // only the categories in use count towards longestDay. Sessions 570 to 690 and 780 to 900 give
  // 240 trading minutes.
  for (int c = 0; c < kMaxCategories; ++c) {
    MKCATEGORY &cat = info.categories[c];
    const int stored = std::min<int>(cat.sessionCount, kMaxSessions);
    int n = 0;
    int total = 0;
    for (int s = 0; s < stored; ++s) {
      const int start = cat.starts[s];
      int end = std::min<int>(cat.ends[s], kMinutesPerDay);
      if (start >= end) continue;
      // Shortens the session that would take the total past one day. After 0 to 1000, a second
      // session 0 to 1000 would make 2000 minutes, so it ends at 440 and the total is 1440; a
      // further one would get no length and ends the loop.
      if (total + (end - start) > kMinutesPerDay) end = start + (kMinutesPerDay - total);
      if (end <= start) break;
      sessions_[c][n++] = MarketSession{start, end};
      total += end - start;
    }
    // The cleaned sessions go back into the record, with zeros behind them, so readers of info see
    // the same times as users of sessions_.
    for (int s = 0; s < kMaxSessions; ++s) {
      cat.starts[s] = static_cast<WORD>(s < n ? sessions_[c][s].start : 0);
      cat.ends[s] = static_cast<WORD>(s < n ? sessions_[c][s].end : 0);
    }
    cat.sessionCount = static_cast<BYTE>(n);
    sessionCount_[c] = n;
    tradingMinutes_[c] = total;
    cat.tradingMinutes = static_cast<WORD>(total);
    openMinute_[c] = cat.openMinute;
    closeMinute_[c] = cat.closeMinute;
    if (c < categoryCount_) longest = std::max(longest, total);
  }
  longestDay = static_cast<WORD>(longest);

  // Must come after the sessions, since SetClock works out minute indexes from them, and before
  // ResetTradingDates, which reads the clock and the minute of day set here.
  SetClock(ProgramClock);
  ResetTradingDates();

  if (folder_[0] != '\0') {
    char dir[MAX_PATH];
    std::snprintf(dir, sizeof dir, "%sdata\\%s", kDataRoot, folder_);
    CreateDirs(dir);
  }
}

TMarketData::~TMarketData() {
  // Only a market that loaded instruments writes its snapshot: a market whose name table
  // never arrived would otherwise cut the snapshot of the last run to nothing.
  if (status == 0 && count > 0) WriteSnapshot(count);
  // The arrays are freed after the snapshot is saved, because WriteSnapshot reads straight from
  // quotes.
  EMemFree(names);
  EMemFree(tradeCodes);
  EMemFree(quotes);
  EMemFree(histories);
  EMemFree(days);
  EMemFree(extras);
}

// ---------------------------------------------------------------------------------------
// Paths

bool TMarketData::FilePath(char *out, size_t outSize, MarketFile file, const char *code, PACKTIME day) const {
  if (out == nullptr || outSize == 0) return false;
  out[0] = '\0';
  if (folder_[0] == '\0') return false;
  const char *sub = nullptr;
  const char *ext = nullptr;
  switch (file) {
    case MarketFile::NameTable:
    case MarketFile::TradeCodes:
    case MarketFile::Snapshot: {
      if (extension_[0] == '\0') return false;
      // The name table and the trade codes differ by one letter in their file names: "nametbl" and
      // "nametble". Both are market-wide, so the code argument is not used here.
      const char *base = file == MarketFile::NameTable ? "nametbl" : file == MarketFile::TradeCodes ? "nametble" : "real";
      const int n = std::snprintf(out, outSize, "%sdata\\%s\\%s.%s", kDataRoot, folder_, base, extension_);
      return n > 0 && static_cast<size_t>(n) < outSize;
    }
    case MarketFile::Ticks: sub = "tick"; ext = "tik"; break;
    case MarketFile::Nnt: sub = "tick"; ext = "nnt"; break;
    case MarketFile::Trd: sub = "tick"; ext = "trd"; break;
    case MarketFile::Trend: sub = "trend"; ext = "trn"; break;
    case MarketFile::TrendDay: sub = "trend"; ext = "trn"; break;
    case MarketFile::Min1: sub = "min1"; ext = "m1"; break;
    case MarketFile::Min5: sub = "min"; ext = "min"; break;
    case MarketFile::Hour: sub = "hour"; ext = "hr"; break;
    case MarketFile::Day: sub = "day"; ext = "day"; break;
  }
  if (sub == nullptr || !IsPlainFileName(code, kTradeCodeSize + 1)) return false;
  int n;
  // A day's trend file lies in the same folder and has the same extension as the instrument's
  // trend file. The packed date number appended to the code is what tells them apart.
  if (file == MarketFile::TrendDay) {
    n = std::snprintf(out, outSize, "%sdata\\%s\\%s\\%s%u.%s", kDataRoot, folder_, sub, code,
                      static_cast<unsigned>(day), ext);
  } else {
    n = std::snprintf(out, outSize, "%sdata\\%s\\%s\\%s.%s", kDataRoot, folder_, sub, code, ext);
  }
  // snprintf returns the length it wanted to write, so a value of outSize or more means the path
  // was cut. A cut path could name another file, so it is emptied and refused.
  if (n <= 0 || static_cast<size_t>(n) >= outSize) {
    out[0] = '\0';
    return false;
  }
  return true;
}

bool TMarketData::BarFilePath(char *out, size_t outSize, int fileType, const char *code) const {
  switch (fileType) {
    case BARFILE_MIN1: return FilePath(out, outSize, MarketFile::Min1, code);
    case BARFILE_MIN5: return FilePath(out, outSize, MarketFile::Min5, code);
    case BARFILE_HOUR: return FilePath(out, outSize, MarketFile::Hour, code);
    case BARFILE_DAY: return FilePath(out, outSize, MarketFile::Day, code);
    default:
      if (out && outSize) out[0] = '\0';
      return false;
  }
}

// The code comes out without trailing blanks because FinishNameTable has already cut them in the
// table. On a bad index out is an empty text.
bool TMarketData::CodeOf(int index, char out[8]) const {
  out[0] = '\0';
  if (names == nullptr || index < 0 || index >= count) return false;
  CopyField(out, 8, names[index].code, sizeof names[index].code);
  return true;
}

// ---------------------------------------------------------------------------------------
// Loading

namespace {

// The code of a name-table record as a text (trailing blanks cut).
std::string CodeText(const STKNAME &n) {
  char code[sizeof n.code + 1];
  CopyField(code, sizeof code, n.code, sizeof n.code);
  TrimFieldRight(code, sizeof code - 1);
  return code;
}

}  // namespace

// Reads the codes in the order of the name table on disk, which is the order of the snapshot's
// records. Load calls it before the download so that it still sees the table of the last run.
std::vector<std::string> TMarketData::StoredCodes() const {
  std::vector<std::string> codes;
  char path[MAX_PATH];
  if (!FilePath(path, sizeof path, MarketFile::NameTable)) return codes;
  OpenFile f(path, "rb");
  if (!f.ok()) return codes;
  const uint32_t records = std::min<uint32_t>(static_cast<uint32_t>(capacity), f.Size() / sizeof(STKNAME));
  std::vector<STKNAME> table(records);
  const uint32_t got = f.ReadSome(0, table.data(), records * static_cast<uint32_t>(sizeof(STKNAME)));
  codes.reserve(got / sizeof(STKNAME));
  for (uint32_t i = 0; i < got / sizeof(STKNAME); ++i) codes.push_back(CodeText(table[i]));
  return codes;
}

int TMarketData::Load(int withNameTable) {
  if (status != 0) return 0;
  // The snapshot of the last run is in the order of the name table of that run. A table
  // downloaded now may list the instruments in another order (a contract listed or
  // rolled), so the snapshot is then applied by code, never by position.
  bool newTable = false;
  std::vector<std::string> snapshotCodes;
  if (withNameTable) {
    // With a request link the table is downloaded, without one the local file must do. If neither
    // gives a table, Load stops before it touches the quotes.
    if (GetRequestOps() != nullptr) {
      snapshotCodes = StoredCodes();
      if (!DownloadNameTable()) return 0;
      newTable = true;
    } else if (!LoadNameTable()) {
      ShowError("市场信息不存在，不能脱机浏览。请连接服务器查看。  ");
      return 0;
    }
  }
  // Arrays fresh from the heap are zero already; a second load clears them.
  if (!fresh_) std::memset(quotes, 0, static_cast<size_t>(capacity) * sizeof(STKREAL));
  char path[MAX_PATH];
  if (count > 0 && FilePath(path, sizeof path, MarketFile::Snapshot)) {
    OpenFile f(path, "rb");
    const uint32_t size = f.Size();
    // The snapshot holds bare records with no codes, so its size is the one check on its layout. A
    // size that is no multiple of the record leaves the quotes at zero.
    if (f.ok() && size % sizeof(STKREAL) == 0 && !newTable) {
      const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(count), size / sizeof(STKREAL));
      // A failed read may have filled part of the array, so it is cleared whole rather than left
      // half old.
      if (!f.ReadAt(0, quotes, n * static_cast<uint32_t>(sizeof(STKREAL)))) {
        std::memset(quotes, 0, static_cast<size_t>(capacity) * sizeof(STKREAL));
      }
    } else if (f.ok() && size % sizeof(STKREAL) == 0 && !snapshotCodes.empty()) {
      const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(snapshotCodes.size()), size / sizeof(STKREAL));
      std::vector<STKREAL> old(n);
      if (n > 0 && f.ReadAt(0, old.data(), n * static_cast<uint32_t>(sizeof(STKREAL)))) {
        std::unordered_map<std::string, uint32_t> oldIndex;
        // emplace keeps the first index when a code occurs twice. With old codes A, B, C and new
        // codes A, X, B, entry 0 takes old record 0, entry 1 finds nothing and stays zero, and
        // entry 2 takes old record 1.
        for (uint32_t j = 0; j < n; ++j) oldIndex.emplace(snapshotCodes[j], j);
        for (int i = 0; i < count; ++i) {
          const auto found = oldIndex.find(CodeText(names[i]));
          if (found != oldIndex.end()) quotes[i] = old[found->second];
        }
      }
    }
  }
  if (!fresh_) {
    std::memset(histories, 0, static_cast<size_t>(capacity) * sizeof(STKHIST));
    std::memset(days, 0, static_cast<size_t>(count) * sizeof(STKDAY));
  }
  // From here on the arrays may hold data, so the next Load has to clear them first.
  fresh_ = false;
  return 1;
}

// Reads the file straight into names, at most capacity records. An existing but empty file still
// gives 1, with count 0, so callers that need instruments must look at count.
int TMarketData::LoadNameTable() {
  if (status != 0) return 0;
  char path[MAX_PATH];
  if (!FilePath(path, sizeof path, MarketFile::NameTable)) return 0;
  OpenFile f(path, "rb");
  if (!f.ok()) return 0;
  const uint32_t records = std::min<uint32_t>(static_cast<uint32_t>(capacity), f.Size() / sizeof(STKNAME));
  const uint32_t got = f.ReadSome(0, names, records * static_cast<uint32_t>(sizeof(STKNAME)));
  f.Close();
  const int n = static_cast<int>(got / sizeof(STKNAME));
  FinishNameTable(n);
  // Trade codes are matched to names by index alone, so this follows FinishNameTable, which sets
  // the count used for the read. Clearing first leaves empty codes where the file is missing or
  // short.
  if (tradeCodes != nullptr) {
    std::memset(tradeCodes, 0, static_cast<size_t>(capacity) * kTradeCodeSize);
    if (FilePath(path, sizeof path, MarketFile::TradeCodes)) {
      OpenFile t(path, "rb");
      if (t.ok()) t.ReadSome(0, tradeCodes, static_cast<uint32_t>(count) * kTradeCodeSize);
    }
  }
  return 1;
}

int TMarketData::DownloadNameTable() {
  IRequestOps *ops = GetRequestOps();
  if (ops == nullptr || status != 0) return 0;
  const int n = ops->DownloadNameTable(marketNo);
  // A failure ends the connection for the whole program, not just for this market: with the
  // request link set to null, a later Load takes the offline path and reads the local file.
  if (n < 0) {
    ops->DropLink();
    SetRequestOps(nullptr);
    ShowError("网络故障，下载市场信息失败。  ");
    return 0;
  }
  if (n == 0) {
    // The server sent no entry and the request link took nothing: the table held stays, and
    // at start-up (none held yet) the one in the market's file, which stays as it is.
    if (count == 0) LoadNameTable();
    return 1;
  }
  // The same entries may go through FinishNameTable twice without harm, since a second pass
  // changes nothing.
  FinishNameTable(n);
  return 1;
}

void TMarketData::FinishNameTable(int n) {
  if (names == nullptr) {
    count = 0;
    return;
  }
  // Brings a table from a file or a server into the shape other code relies on: count within
  // capacity, own market and index in each entry, a valid category and no trailing blanks. With 3
  // categories, an entry of category 7 becomes category 2; with none, it becomes 0.
  count = std::clamp(n, 0, static_cast<int>(capacity));
  const int last = std::max(categoryCount_ - 1, 0);
  for (int i = 0; i < count; ++i) {
    STKNAME &e = names[i];
    e.market = marketNo;
    e.selfIndex = static_cast<WORD>(i);
    if (e.category >= categoryCount_) e.category = static_cast<BYTE>(last);
    TrimFieldRight(e.code, sizeof e.code);
    TrimFieldRight(e.name, sizeof e.name);
  }
}

// True means the caller must keep the table it has. This method only decides and logs; it changes
// no table itself.
bool TMarketData::RefuseEmptyNameTable(size_t entries, const char *where) const {
  if (entries > 0) return false;
  char line[128];
  std::snprintf(line, sizeof line, "市场 %d 的名称表为空，保留原名称表 (%s)", marketNo, where);
  DebugLog(line);
  return true;
}

// Puts n entries in place of the current table and records where the old ones went. The entries
// must not lie inside names, since they are copied with memcpy. Quotes, histories and day data are
// not moved here, so they still follow the old order when this returns.
void TMarketData::ReplaceNameTable(const STKNAME *entries, int n) {
  if (names == nullptr) return;
  n = std::clamp(n, 0, static_cast<int>(capacity));
  // The old table's codes, before anything is overwritten.
  const int oldCount = count;
  std::vector<std::string> oldCodes;
  oldCodes.reserve(static_cast<size_t>(oldCount));
  for (int i = 0; i < oldCount; ++i) oldCodes.push_back(CodeText(names[i]));
  std::vector<std::array<char, kTradeCodeSize>> oldTradeCodes;
  if (tradeCodes != nullptr) {
    oldTradeCodes.resize(static_cast<size_t>(oldCount));
    for (int i = 0; i < oldCount; ++i) std::memcpy(oldTradeCodes[static_cast<size_t>(i)].data(), tradeCodes[i], kTradeCodeSize);
  }

  if (n > 0) std::memcpy(names, entries, static_cast<size_t>(n) * sizeof(STKNAME));
  FinishNameTable(n);

  // Where each old entry went: its own index while that still carries its code, else the
  // first entry of the code (IndexOfCode's rule).
  std::unordered_map<std::string, int32_t> firstOfCode;
  firstOfCode.reserve(static_cast<size_t>(count));
  // Upper-case keys make the lookup ignore case, and emplace keeps the lowest index, so the result
  // agrees with a scan by IndexOfCode without scanning the table once per old entry.
  for (int i = 0; i < count; ++i) firstOfCode.emplace(platform::GbkUpper(CodeText(names[i])), i);
  // moves_[old index] is the new index, or -1 when the instrument is gone. Old codes A, B, C and
  // new codes A, C, D give 0, -1, 1.
  moves_.assign(static_cast<size_t>(oldCount), -1);
  for (int i = 0; i < oldCount; ++i) {
    const std::string &code = oldCodes[static_cast<size_t>(i)];
    if (code.empty()) continue;
    // Testing the same index first keeps the second of two equal codes where it is; the lookup by
    // code would send it to the first.
    if (i < count && CodeText(names[i]) == code) {
      moves_[static_cast<size_t>(i)] = i;
      continue;
    }
    const auto found = firstOfCode.find(platform::GbkUpper(code));
    if (found != firstOfCode.end()) moves_[static_cast<size_t>(i)] = found->second;
  }
  replaced_ = true;

  if (tradeCodes != nullptr) {
    // Trade codes travel with their instruments. An entry that is new in the table has an empty
    // trade code afterwards.
    std::memset(tradeCodes, 0, static_cast<size_t>(capacity) * kTradeCodeSize);
    for (int i = 0; i < oldCount; ++i) {
      const int to = moves_[static_cast<size_t>(i)];
      if (to >= 0) std::memcpy(tradeCodes[to], oldTradeCodes[static_cast<size_t>(i)].data(), kTradeCodeSize);
    }
  }
}

// Apply this once per handle after a replacement. With moves_ 0, -1, 1, handle 2 becomes 1, and a
// second call would look up 1 and report it gone. moves_ covers just the latest replacement, so a
// handle that skipped one cannot be followed. False leaves *stk as it was; null, another market or
// a table not yet replaced gives true.
bool TMarketData::FollowReplacedTable(STKPTR *stk) const {
  if (stk == nullptr || stk->market != marketNo || !replaced_) return true;
  if (stk->index >= moves_.size() || moves_[stk->index] < 0) return false;
  *stk = STKPTR(marketNo, 0, static_cast<WORD>(moves_[stk->index]));
  return true;
}

// ---------------------------------------------------------------------------------------
// Instruments

BYTE TMarketData::GetCategory(int index) const {
  // A bad index gets the last category instead of an error, and 0 when there are none, so the
  // result can index the per-category arrays without a further check.
  const int last = std::max(categoryCount_ - 1, 0);
  if (names == nullptr || index < 0 || index >= count) return static_cast<BYTE>(last);
  const int c = names[index].category;
  return static_cast<BYTE>(c < categoryCount_ ? c : last);
}

// A linear scan in table order that ignores case; the first of several equal codes wins. The
// wanted text is not trimmed, so a code passed with trailing blanks does not match the trimmed
// table.
int TMarketData::IndexOfCode(const char *code) const {
  if (names == nullptr || code == nullptr || code[0] == '\0') return -1;
  const std::string_view wanted(code, strnlen(code, 64));
  for (int i = 0; i < count; ++i) {
    const std::string_view have(names[i].code, strnlen(names[i].code, sizeof names[i].code));
    if (platform::GbkEqualNoCase(have, wanted)) return i;
  }
  return -1;
}

// The pointer leads into names, whose block is allocated once in the constructor. ReplaceNameTable
// can put another instrument under the same pointer, so don't keep it across a replacement.
STKNAME *TMarketData::FindByCode(const char *code) const {
  const int i = IndexOfCode(code);
  return i < 0 ? nullptr : &names[i];
}

// Steps round in a circle. With 3 instruments, 2 goes to 0, and an index past the table, such as
// 7, also goes to 0; PrevStock takes both 0 and 7 to 2. A handle of another market comes back
// unchanged.
STKPTR TMarketData::NextStock(const STKPTR &stk) const {
  if (stk.market != marketNo || count <= 0) return stk;
  const int next = stk.index >= count - 1 ? 0 : stk.index + 1;
  return STKPTR(marketNo, 0, static_cast<WORD>(next));
}

STKPTR TMarketData::PrevStock(const STKPTR &stk) const {
  if (stk.market != marketNo || count <= 0) return stk;
  const int prev = (stk.index == 0 || stk.index >= count) ? count - 1 : stk.index - 1;
  return STKPTR(marketNo, 0, static_cast<WORD>(prev));
}

// ---------------------------------------------------------------------------------------
// New trading day

int TMarketData::ClearQuotes(int category) {
  if (status != 0) return 0;
  for (int i = 0; i < count; ++i) {
    if (GetCategory(i) != category) continue;
    // In a market of kind 2 amount is the open interest, which carries over into the new day while
    // the other quote fields start from zero.
    const float interest = quotes[i].amount;
    std::memset(&quotes[i], 0, sizeof(STKREAL));
    if (Kind() == 2) quotes[i].amount = interest;
    std::memset(&histories[i], 0, sizeof(STKHIST));
  }
  // Writes capacity records, where the destructor writes count. Load accepts both lengths, since
  // it takes no more records than it has instruments.
  return WriteSnapshot(capacity);
}

void TMarketData::ClearDayData(int category) {
  if (status != 0) return;
  for (int i = 0; i < count; ++i) {
    if (GetCategory(i) == category) std::memset(&days[i], 0, sizeof(STKDAY));
  }
}

// The day data is cleared even when the snapshot could not be written; the result tells just
// whether the write succeeded.
int TMarketData::ResetCategory(int category) {
  const int r = ClearQuotes(category);
  ClearDayData(category);
  return r;
}

int TMarketData::WriteSnapshot(int records) {
  if (status != 0 || quotes == nullptr) return 0;
  // The records go out in index order without codes, so the file can be read correctly only
  // together with the name table of the same run.
  records = std::clamp(records, 0, static_cast<int>(capacity));
  char path[MAX_PATH];
  if (!FilePath(path, sizeof path, MarketFile::Snapshot)) return 0;
  // The new snapshot replaces the file whole: a failed or interrupted save leaves the old.
  return ReplaceFileWith(path, quotes, static_cast<size_t>(records) * sizeof(STKREAL)) ? 1 : 0;
}

// ---------------------------------------------------------------------------------------
// Clock and sessions

void TMarketData::SetClock(PACKTIME programClock) {
  // Turns the program's clock into the market's own. minuteOfDay is set before UpdateMinuteIndex,
  // which reads it. The trading dates do not move here; that takes ResetTradingDates.
  clock = ShiftPackTimeHours(programClock, info.hourShift);
  minuteOfDay = static_cast<WORD>(MinuteOf(clock));
  UpdateMinuteIndex();
}

// A category that is not open yet still belongs to the day before. With opening minute 570, a
// clock at 09:31 (571) gives the previous day and 09:32 (572) gives today, because IsOpenAtMinute
// waits two minutes.
void TMarketData::ResetTradingDates() {
  for (int c = 0; c < kMaxCategories; ++c) {
    PACKTIME d = clock;
    if (!IsCategoryOpen(c)) PackedDatePrevDay(d);
    tradingDate[c] = d;
  }
}

void TMarketData::UpdateMinuteIndex() {
  for (int c = 0; c < kMaxCategories; ++c) {
    info.categories[c].minuteIndex = static_cast<WORD>(MinuteIndex(c, minuteOfDay));
  }
}

// An out-of-range category falls back to the last one, so the session methods below take any
// number without reading past their arrays.
int TMarketData::CategoryIndex(int category) const {
  if (category >= 0 && category < categoryCount_) return category;
  return std::max(categoryCount_ - 1, 0);
}

int TMarketData::TradingMinutes(int category) const { return tradingMinutes_[CategoryIndex(category)]; }

int TMarketData::SessionCount(int category) const { return sessionCount_[CategoryIndex(category)]; }

MarketSession TMarketData::Session(int category, int i) const {
  const int c = CategoryIndex(category);
  if (i < 0 || i >= sessionCount_[c]) return MarketSession{0, 0};
  return sessions_[c][i];
}

int TMarketData::OpenMinute(int category) const { return openMinute_[CategoryIndex(category)]; }

int TMarketData::CloseMinute(int category) const { return closeMinute_[CategoryIndex(category)]; }

// Turns a minute of the day into a position among the trading minutes. With sessions 570 to 690
// and 780 to 900, minute 500 gives 0, 600 gives 30, 700 gives 119 (before the gap's middle at
// 735), 740 gives 120 and 1000 gives 239.
int TMarketData::MinuteIndex(int category, int minute) const {
  const int c = CategoryIndex(category);
  const int n = sessionCount_[c];
  const int total = tradingMinutes_[c];
  if (total <= 0) return 0;
  int s = 0;
  for (int i = 0; i < n; ++i) {
    const MarketSession &ss = sessions_[c][i];
    if (minute < ss.start) break;
    if (minute < ss.end) {
      s += minute - ss.start;
      break;
    }
    // After this session: a minute in the first half of the gap to the next session is
    // the last minute of this one.
    if (i + 1 < n && minute < (ss.end + sessions_[c][i + 1].start) / 2) {
      s += ss.end - ss.start - 1;
      break;
    }
    s += ss.end - ss.start;
  }
  // After the last session the sum equals the total, one past the last valid index, so it is held
  // at total - 1.
  return std::min(s, total - 1);
}

// The way back from MinuteIndex. With the same two sessions, 119 gives 689, 120 gives 780 and 239
// gives 899; indexes outside 0 to 239 are clamped first. A category without sessions gives 0.
int TMarketData::MinuteToTime(int category, int index) const {
  const int c = CategoryIndex(category);
  const int n = sessionCount_[c];
  const int total = tradingMinutes_[c];
  if (n == 0 || total <= 0) return 0;
  int rest = std::clamp(index, 0, total - 1);
  for (int i = 0; i < n; ++i) {
    const int length = sessions_[c][i].end - sessions_[c][i].start;
    if (rest < length) return sessions_[c][i].start + rest;
    rest -= length;
  }
  return sessions_[c][n - 1].end - 1;
}

bool TMarketData::IsWeekend() const { return IsWeekendDate(clock); }

bool TMarketData::IsInSession(int category) const {
  if (IsWeekend()) return false;
  const int c = CategoryIndex(category);
  // Compares with the category's opening and closing minutes, not with its sessions, so a midday
  // break counts as in session. IsTrading looks at the sessions and is false during the break.
  return minuteOfDay >= openMinute_[c] && minuteOfDay < closeMinute_[c];
}

bool TMarketData::IsOpenAtMinute(int category, int minute) const {
  return minute >= openMinute_[CategoryIndex(category)] + 2;
}

bool TMarketData::IsCategoryOpen(int category) const { return IsOpenAtMinute(category, minuteOfDay); }

// True as soon as one category is inside one of its sessions; a session's end minute no longer
// counts. The weekend is judged by the market's shifted clock.
bool TMarketData::IsTrading() const {
  if (IsWeekend()) return false;
  for (int c = 0; c < categoryCount_; ++c) {
    for (int i = 0; i < sessionCount_[c]; ++i) {
      if (minuteOfDay >= sessions_[c][i].start && minuteOfDay < sessions_[c][i].end) return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------------------
// Caches

void TMarketData::CheckCacheAge(int index, MarketFile file) {
  // Deletes the cache file when it belongs to an earlier session. When the file or its write time
  // cannot be read, nothing is deleted.
  char code[8];
  char path[MAX_PATH];
  if (!CodeOf(index, code) || !FilePath(path, sizeof path, file, code)) return;
  FILETIME written{};
  {
    // The inner block closes the file before DeleteFile below, which could otherwise fail on the
    // open handle.
    OpenFile f(path, "rb");
    if (!f.ok()) return;
    if (!GetFileTime(platform::Int32ToHandle(f.handle()), nullptr, nullptr, &written)) return;
  }
  SYSTEMTIME st{};
  if (!FileTimeToSystemTime(&written, &st)) return;
  const PACKTIME t = ShiftPackTimeHours(PackTimeFromSystemTime(st), info.hourShift);
  const int c = GetCategory(index);
  // A file from another date is stale. So is one from today written before the opening, once the
  // trading date has become today: with opening minute 570, a file of 08:00 (480) is kept while
  // the trading date is still yesterday and deleted after it has moved on.
  bool stale = PackTimeDate(t) != PackTimeDate(clock);
  if (!stale && !IsWeekendDate(clock) && PackTimeDate(clock) == PackTimeDate(tradingDate[c]) &&
      MinuteOf(t) < openMinute_[c]) {
    stale = true;  // written before today's opening: yesterday's session
  }
  if (stale) DeleteFile(path);
}

// Checks the age before it hands out the path, so even a call that just counts records may delete
// the file. It can return true for a file that is now gone; the caller's open then fails and
// counts as an empty cache.
bool TMarketData::CachePath(int index, MarketFile file, char *path, size_t pathSize) {
  char code[8];
  if (!CodeOf(index, code)) return false;
  CheckCacheAge(index, file);
  return FilePath(path, pathSize, file, code);
}

int TMarketData::CacheCount(int index, MarketFile file, int headBytes, int recordBytes) {
  char path[MAX_PATH];
  if (!CachePath(index, file, path, sizeof path)) return 0;
  OpenFile f(path, "rb");
  if (!f.ok()) return 0;
  const uint32_t size = f.Size();
  // Without this test the unsigned subtraction below would wrap for a file shorter than its head
  // and give a huge count.
  if (size < static_cast<uint32_t>(headBytes)) return 0;
  return static_cast<int>((size - static_cast<uint32_t>(headBytes)) / static_cast<uint32_t>(recordBytes));
}

int TMarketData::ReadCache(int index, MarketFile file, int headBytes, int recordBytes, void *head, void *buffer,
                           int *count) {
  // On entry *count is the room in the buffer, on return the records read. The room is saved first
  // because *count is set to 0 before any step that can fail.
  const int wanted = count ? *count : 0;
  if (count) *count = 0;
  if (head) std::memset(head, 0, static_cast<size_t>(headBytes));
  char path[MAX_PATH];
  if (buffer == nullptr || count == nullptr || wanted < 0 || !CachePath(index, file, path, sizeof path)) return 0;
  OpenFile f(path, "rb");
  if (!f.ok()) return 0;
  const uint32_t size = f.Size();
  if (size < static_cast<uint32_t>(headBytes)) return 0;
  if (headBytes > 0 && head != nullptr && !f.ReadAt(0, head, static_cast<uint32_t>(headBytes))) {
    std::memset(head, 0, static_cast<size_t>(headBytes));
    return 0;
  }
  // Reading starts at the first record, so a buffer with too little room gets the beginning of the
  // file, not its newest part. A file without records still returns 1, with *count 0.
  const uint32_t records = std::min<uint32_t>((size - static_cast<uint32_t>(headBytes)) / recordBytes,
                                              static_cast<uint32_t>(wanted));
  const uint32_t got =
      f.ReadSome(static_cast<uint32_t>(headBytes), buffer, records * static_cast<uint32_t>(recordBytes));
  *count = static_cast<int>(got / static_cast<uint32_t>(recordBytes));
  return 1;
}

int TMarketData::TickCount(int index) { return CacheCount(index, MarketFile::Ticks, 0, kTickBytes); }

int TMarketData::NntCount(int index) { return CacheCount(index, MarketFile::Nnt, 0, kTickBytes); }

int TMarketData::TrdCount(int index) { return CacheCount(index, MarketFile::Trd, kTrdHeadBytes, kMinuteBytes); }

int TMarketData::ReadTicks(int index, TickRecord *buffer, int *count) {
  return ReadCache(index, MarketFile::Ticks, 0, kTickBytes, nullptr, buffer, count);
}

int TMarketData::ReadNnt(int index, TickRecord *buffer, int *count) {
  return ReadCache(index, MarketFile::Nnt, 0, kTickBytes, nullptr, buffer, count);
}

int TMarketData::ReadTrd(int index, MinuteRecord *buffer, int *count, TrdHeader *header) {
  TrdHeader head{};
  const int r = ReadCache(index, MarketFile::Trd, kTrdHeadBytes, kMinuteBytes, &head, buffer, count);
  // The caller's header is written on failure too, and is then all zeros rather than left with old
  // values.
  if (header) *header = head;
  return r;
}

// ---------------------------------------------------------------------------------------
// Trend

int TMarketData::ReadTrendDay(int index, PACKTIME date, TrendRecord *buffer, int *count) {
  if (count) *count = 0;
  char code[8];
  char path[MAX_PATH];
  if (buffer == nullptr || !CodeOf(index, code) || !FilePath(path, sizeof path, MarketFile::Trend, code)) return 0;
  // The file is a 4-byte point count followed by blocks in ascending date order, each a 4-byte
  // date and one record per point; block i starts at 4 + i * block. The buffer must have room for
  // a full day's points, as its size is not passed in.
  const uint32_t points = static_cast<uint32_t>(TrendPoints(GetCategory(index)));
  const uint32_t block = 4 + static_cast<uint32_t>(kTrendBytes) * points;
  const PACKTIME wanted = PackTimeDate(date);

  OpenFile f(path, "rb");
  if (!f.ok()) return 0;
  // Cuts the damaged file at `length`; the read-only handle is closed first.
  auto repair = [&](uint32_t length) {
    // Returning 0 lets callers cut the file and give up in one statement. f is closed afterwards,
    // so nothing may be read through it after a repair.
    f.Close();
    OpenFile w(path, "r+b");
    if (w.ok()) w.Truncate(length);
    return 0;
  };
  const uint32_t size = f.Size();
  uint32_t head = 0;
  // A different point count means the blocks have another length and none can be located, so the
  // file is emptied. MergeTrendDay then starts it again with the current count.
  if (size < 4 || !f.ReadAt(0, &head, 4) || head != points) return repair(0);
  const uint32_t blocks = (size - 4) / block;
  if (blocks == 0) return 0;
  auto dateAt = [&](uint32_t i, PACKTIME *d) { return f.ReadAt(4 + i * block, d, 4) && IsValidPackTime(*d); };
  auto readBlock = [&](uint32_t i) {
    // Cutting at the start of the bad block keeps the blocks before it and gives up that one and
    // those behind it.
    if (!f.ReadAt(4 + i * block + 4, buffer, points * static_cast<uint32_t>(kTrendBytes))) return repair(4 + i * block);
    if (count) *count = static_cast<int>(points);
    return 1;
  };

  PACKTIME first = 0;
  if (!dateAt(0, &first)) return repair(4);
  int found = 0;
  // Dates outside the first and last block are answered without a search, and a missing day is no
  // damage: the file stays as it is.
  if (wanted < first) return 0;
  if (wanted == first) {
    found = readBlock(0);
  } else {
    const uint32_t lastIndex = blocks - 1;
    PACKTIME last = 0;
    if (!dateAt(lastIndex, &last)) return repair(4 + lastIndex * block);
    if (wanted > last) return 0;
    if (wanted == last) {
      found = readBlock(lastIndex);
    } else {
      // Binary search over the blocks between the first and the last.
      int64_t lo = 1;
      // The first and last blocks have been compared already, so the search leaves them out. With
      // two blocks hi is 0, below lo, and the loop does not run.
      int64_t hi = static_cast<int64_t>(lastIndex) - 1;
      while (lo <= hi) {
        const uint32_t mid = static_cast<uint32_t>((lo + hi) / 2);
        PACKTIME d = 0;
        if (!dateAt(mid, &d)) return repair(4 + mid * block);
        if (d == wanted) {
          found = readBlock(mid);
          break;
        }
        if (d < wanted) {
          lo = mid + 1;
        } else {
          hi = static_cast<int64_t>(mid) - 1;
        }
      }
    }
  }
  if (!found) return 0;
  if (Kind() == 2) {
    // Open interest of the minutes before the first deal: that of the first deal.
    for (uint32_t i = 0; i < points; ++i) {
      // With volumes 0, 0, 5 and amounts 0, 0, 1200, the first two amounts become 1200. A day
      // without a deal is left as read.
      if (buffer[i].volume > 0.00001f) {
        for (uint32_t j = 0; j < i; ++j) buffer[j].amount = buffer[i].amount;
        break;
      }
    }
  }
  return 1;
}

int TMarketData::MergeTrendDay(int index, PACKTIME date) {
  char code[8];
  char dayPath[MAX_PATH];
  char path[MAX_PATH];
  const PACKTIME day = PackTimeDate(date);
  // Only the date part of the argument counts: it forms the name of the day file and is the key of
  // the block.
  if (!CodeOf(index, code) || !FilePath(dayPath, sizeof dayPath, MarketFile::TrendDay, code, day) ||
      !FilePath(path, sizeof path, MarketFile::Trend, code)) {
    return 0;
  }
  const uint32_t points = static_cast<uint32_t>(TrendPoints(GetCategory(index)));
  const uint32_t block = 4 + static_cast<uint32_t>(kTrendBytes) * points;

  // 1. The day's records first; nothing is touched when they cannot be read.
  std::vector<TrendRecord> records;
  {
    OpenFile d(dayPath, "rb");
    if (!d.ok()) return 0;
    const uint32_t size = d.Size();
    // At least one whole record must exist, because filling the rest of the day below takes
    // records.back().
    if (size < static_cast<uint32_t>(kTrendBytes)) return 0;
    const uint32_t n = std::min<uint32_t>(size / kTrendBytes, points);
    records.resize(n);
    if (!d.ReadAt(0, records.data(), n * static_cast<uint32_t>(kTrendBytes))) return 0;
  }

  // 2. The trend file as it stands.
  OpenFile f(path, "rb");  // a missing file is an empty one
  const uint32_t size = f.Size();
  // Counts whole blocks, so a partial block at the end of the old file is dropped when the file is
  // written anew.
  uint32_t blocks = size < 4 ? 0 : (size - 4) / block;
  uint32_t head = 0;
  if (blocks > 0 && !f.ReadAt(0, &head, 4)) return 0;
  std::vector<unsigned char> data;
  uint32_t position = 0;  // block of the day
  // Old blocks are kept only when their point count matches today's sessions. Otherwise, as with a
  // missing file, the new file starts with this one day.
  if (blocks > 0 && head == points) {
    data.resize(static_cast<size_t>(blocks) * block);
    if (!f.ReadAt(4, data.data(), blocks * block)) return 0;
    // Gives the block of the day or the place where it belongs. With days 1, 2 and 4 stored, day 3
    // gets position 2 and day 4 moves up to block 3; a day later than all gets position blocks, at
    // the end. A day already stored is overwritten in place, so merging twice adds no second
    // block.
    position = static_cast<uint32_t>(BinarySearchTime(data.data(), static_cast<int>(blocks), static_cast<int>(block), day));
    PACKTIME there = 0;
    if (position < blocks) std::memcpy(&there, data.data() + static_cast<size_t>(position) * block, 4);
    if (position >= blocks || there != day) {
      // A new day: the later blocks move up one block.
      data.insert(data.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(position) * block), block, 0);
      ++blocks;
    }
  } else {
    blocks = 1;
    data.assign(block, 0);
  }

  // 3. The block: date, the day's records, missing minutes carried from the last one,
  // and minutes without a price carried from the minute before.
  unsigned char *b = data.data() + static_cast<size_t>(position) * block;
  std::memcpy(b, &day, 4);
  std::vector<TrendRecord> minutes(points);
  std::copy(records.begin(), records.end(), minutes.begin());
  // In kinds 1 and 6 amount is a flow within the minute, so a filled minute gets 0. In the other
  // kinds it is a level, such as the open interest of kind 2, and is carried on.
  const bool flowAmount = Kind() == 1 || Kind() == 6;
  for (uint32_t i = static_cast<uint32_t>(records.size()); i < points; ++i) {
    const TrendRecord &last = records.back();
    minutes[i].price = last.price;
    minutes[i].volume = 0;
    minutes[i].amount = flowAmount ? 0.0f : last.amount;
  }
  // Prices 10, 0, 0, 11 become 10, 10, 10, 11. The loop starts at 1 as minute 0 has none before
  // it, so zero prices at the start of the day stay zero until the first real price.
  for (uint32_t i = 1; i < points; ++i) {
    if (minutes[i].price != 0) continue;
    minutes[i].price = minutes[i - 1].price;
    minutes[i].volume = 0;
    minutes[i].amount = flowAmount ? 0.0f : minutes[i - 1].amount;
  }
  std::memcpy(b + 4, minutes.data(), static_cast<size_t>(points) * kTrendBytes);

  // 4. The whole file anew (head and every block), replacing the old one: a failed or
  // interrupted write leaves the old file.
  f.Close();
  // f had to be closed first, since the file under it is replaced. The current point count is
  // written as the head, which ReadTrendDay compares on its next read.
  return ReplaceFileWith(path, {FilePiece{&points, 4}, FilePiece{data.data(), data.size()}}) ? 1 : 0;
}

// ---------------------------------------------------------------------------------------
// Bars

int TMarketData::ReadBarFile(BarRecord **buffer, int bufferBars, const char *code, int fileType, int capacity,
                             int *count) {
  if (count) *count = 0;
  if (buffer == nullptr || count == nullptr) return 0;
  // Bars kept free behind those read from the file, enough for one bar per minute of the longest
  // trading day plus 16, so the caller can append without reallocating.
  const int room = longestDay + 16;
  char path[MAX_PATH];
  OpenFile f(BarFilePath(path, sizeof path, fileType, code) ? path : "", "rb");
  const int64_t records = f.ok() ? f.Size() / kBarBytes : 0;

  int64_t wanted;
  if (*buffer != nullptr) {
    // A given buffer is never written past its end.
    const int64_t limit = capacity > 0 ? std::min(capacity, bufferBars) : bufferBars;
    wanted = limit - room;
  } else {
    // For a buffer allocated here, a capacity of 0 or less means every bar of the file.
    wanted = capacity > 0 ? static_cast<int64_t>(capacity) - room : records;
  }
  // With longestDay 240 the free room is 256: a buffer of 1000 bars takes 744, and from a file of
  // 5000 they are the bars from 4256 on. A buffer of 100 would give -156, which becomes 0, so
  // nothing is read.
  const int64_t b = std::clamp<int64_t>(std::min(records, wanted), 0, records);

  if (*buffer == nullptr) {
    *buffer = static_cast<BarRecord *>(EMemAlloc(static_cast<size_t>(b + room) * kBarBytes));
    if (*buffer == nullptr) return 0;
  }
  // A missing or empty file is no error: the result is 1 with *count 0, and *buffer is there with
  // its free room.
  if (!f.ok() || b == 0) return 1;
  // Starts b records before the end of the file, so it is the oldest bars that are left out when
  // there is too little room.
  const uint32_t got = f.ReadSome(static_cast<uint32_t>((records - b) * kBarBytes), *buffer,
                                  static_cast<uint32_t>(b * kBarBytes));
  *count = static_cast<int>(got / kBarBytes);
  return 1;
}

int TMarketData::GetDayBars(const char *code, PACKTIME date, BarRecord out[2]) {
  if (out == nullptr) return 0;
  std::memset(out, 0, 2 * sizeof(BarRecord));
  char path[MAX_PATH];
  if (!FilePath(path, sizeof path, MarketFile::Day, code)) return 0;
  OpenFile f(path, "rb");
  const uint32_t records = f.Size() / kBarBytes;
  if (!f.ok() || records == 0) return 0;
  // Loads the whole day file for a single lookup, so a call costs more the longer the history is.
  std::vector<BarRecord> bars(records);
  const uint32_t got = f.ReadSome(0, bars.data(), records * kBarBytes) / kBarBytes;
  const PACKTIME day = PackTimeDate(date);
  const int at = FindBarByTime(bars.data(), static_cast<int>(got), day);
  if (at < 0) return 0;
  out[1] = bars[at];
  if (at > 0) {
    out[0] = bars[at - 1];
  } else {
    // The first bar of the file has none before it. Its own opening price stands in as the
    // previous close, so a change worked out from out[0].close starts at the open; the other
    // fields of out[0] stay zero.
    out[0].close = bars[at].open;
  }
  return 1;
}
