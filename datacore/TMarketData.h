// One market of the market store: its record from the market table, its trading sessions
// per category, its clock, the per-instrument arrays that every window reads in place
// (name table, trade codes, quote records, histories, day records, extra records) and the
// local files of the market: name table, trade codes, quote snapshot, the tick,
// latest-deals and minute-detail caches, the intraday trend files and the bar files.
//
// Files live below the data folder "..\data\<market folder>\" (relative to the program
// folder); names are matched without regard to case. A market folder, file extension or
// instrument code becomes part of a path only when it is a plain name (IsPlainFileName);
// otherwise the file counts as missing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "datacore/StockTypes.h"
#include "elib/PackTime.h"
#include "platform/WinTypes.h"

#pragma pack(push, 1)
// One category of instruments of a market (102 bytes of a market-table record).
struct MKCATEGORY {
  BYTE flag;             // kind 6: a change of the last price alone is a new deal; any kind:
                         // non-zero suppresses the depth bits of the change mask
  char name[8];          // GBK, not necessarily zero-terminated
  BYTE unused9;
  BYTE sessionCount;     // at most 4
  WORD starts[4];        // session starts, minute of the day
  WORD ends[4];          // session ends, minute of the day, not included
  BYTE unused27[65];
  WORD minuteIndex;      // current trading-minute index (computed)
  WORD tradingMinutes;   // sum of end - start over the sessions (computed)
  BYTE unused96[2];
  WORD openMinute;       // opening minute of the day
  WORD closeMinute;      // closing minute of the day
};
static_assert(sizeof(MKCATEGORY) == 102);
static_assert(offsetof(MKCATEGORY, sessionCount) == 10 && offsetof(MKCATEGORY, starts) == 11);
static_assert(offsetof(MKCATEGORY, ends) == 19 && offsetof(MKCATEGORY, minuteIndex) == 92);
static_assert(offsetof(MKCATEGORY, tradingMinutes) == 94 && offsetof(MKCATEGORY, openMinute) == 98);
static_assert(offsetof(MKCATEGORY, closeMinute) == 100);

// One record of "..\cfg\mkinfo.cfg" (1,590 bytes).
struct MKINFO {
  BYTE unused0;
  BYTE kind;                    // market kind (1, 2, 3, 4, 6, 7 select behaviour)
  char name[15];                // GBK market name
  char folder[9];               // short name: folder name and name in instrument texts
  char extension[11];           // extension of the name-table and snapshot files
  int16_t hourShift;            // market clock against the program clock, hours
  WORD capacity;                // largest number of instruments
  WORD categoryCount;           // at most 15
  MKCATEGORY categories[15];
  BYTE unused1573[17];
};
static_assert(sizeof(MKINFO) == 1590);
static_assert(offsetof(MKINFO, folder) == 17 && offsetof(MKINFO, extension) == 26);
static_assert(offsetof(MKINFO, hourShift) == 37 && offsetof(MKINFO, capacity) == 39);
static_assert(offsetof(MKINFO, categoryCount) == 41 && offsetof(MKINFO, categories) == 43);
static_assert(offsetof(MKINFO, unused1573) == 1573);

// Head of the minute-detail file (16 bytes).
struct TrdHeader {
  float buyVolume;      // buyer-initiated volume of the day
  float sellVolume;     // seller-initiated volume of the day
  DWORD fallbackPrice;  // price of a first minute that has none
  float fallbackThird;  // third value (amount or open interest) of such a first minute
};
static_assert(sizeof(TrdHeader) == 16);
#pragma pack(pop)

constexpr int kMaxMarkets = 48;
constexpr int kMaxCategories = 15;
constexpr int kMaxSessions = 4;
constexpr int kMinutesPerDay = 1440;
// A trend day holds trading minutes + 1 points; the trading minutes never exceed a day.
constexpr int kMaxTrendPoints = kMinutesPerDay + 1;
constexpr int kTradeCodeSize = 7;
// Only the market of this number has trade codes.
constexpr int kTradeCodeMarket = 3;
// Status of a market whose arrays could not be allocated.
constexpr int kMarketNoMemory = 3001;

// Bar file types.
enum : int { BARFILE_MIN1 = 1, BARFILE_MIN5 = 4, BARFILE_HOUR = 7, BARFILE_DAY = 8 };

// The files of a market.
enum class MarketFile {
  NameTable,   // "nametbl.<ext>"
  TradeCodes,  // "nametble.<ext>"
  Snapshot,    // "real.<ext>"
  Ticks,       // "tick\<code>.tik"
  Nnt,         // "tick\<code>.nnt"
  Trd,         // "tick\<code>.trd"
  Trend,       // "trend\<code>.trn"
  TrendDay,    // "trend\<code><day>.trn"
  Min1,        // "min1\<code>.m1"
  Min5,        // "min\<code>.min"
  Hour,        // "hour\<code>.hr"
  Day,         // "day\<code>.day"
};

// The data root that the file patterns start with ("..\").
extern const char *const kDataRoot;

// A name that may become one part of a path: 1 to maxLength bytes of letters, digits, '.',
// '_' and '-', not "." and without "..".
bool IsPlainFileName(const char *name, size_t maxLength = 64);

// `t` moved by `hours`, rolling the date across midnight; the minute is kept.
PACKTIME ShiftPackTimeHours(PACKTIME t, int hours);

// Owner window of the market store's message boxes (the main window; null until set).
void SetDataMessageOwner(HWND owner);
HWND DataMessageOwner();

// One trading session of a category, minutes of the day, end excluded.
struct MarketSession {
  int start;
  int end;
};

class TMarketData {
 public:
  // Copies the record, allocates the arrays (status kMarketNoMemory when one of them
  // fails), computes the sessions and sets the clock from the program clock. The record's
  // category count is clamped to 15 and each session count to 4; a session whose end is
  // not after its start (or that starts at or after minute 1,440) is dropped, an end past
  // 1,440 is cut there, and sessions stop counting once a day's 1,440 minutes are full, so
  // the trading minutes of a category never exceed 1,440. Creates the market's folder.
  TMarketData(int marketNumber, const MKINFO &record);
  // Writes the quote snapshot (the loaded instruments) and frees the arrays.
  ~TMarketData();
  TMarketData(const TMarketData &) = delete;
  TMarketData &operator=(const TMarketData &) = delete;

  // ---- Fields (read in place by the rest of the program) ----
  BYTE marketNo;             // position in the market table
  int32_t capacity;          // record's capacity
  MKINFO info;               // the record (sessions as sanitised above)
  int32_t status;            // 0, or kMarketNoMemory
  int32_t count;             // instruments loaded
  PACKTIME clock;            // program clock shifted by the hour shift
  PACKTIME tradingDate[kMaxCategories];  // per category; see SetClock
  WORD minuteOfDay;          // hour x 60 + minute of the market clock
  WORD longestDay;           // largest trading-minute count over the categories
  STKNAME *names;            // capacity entries
  char (*tradeCodes)[kTradeCodeSize];  // capacity codes, market kTradeCodeMarket only, else null
  STKREAL *quotes;
  STKHIST *histories;
  STKDAY *days;
  STKEXT *extras;

  int Kind() const { return info.kind; }
  // The short name (market folder), NUL-terminated; empty when the record's is not plain.
  const char *Folder() const { return folder_; }
  // The file extension, NUL-terminated; empty when the record's is not plain.
  const char *Extension() const { return extension_; }
  int CategoryCount() const { return categoryCount_; }

  // ---- Loading ----
  // With the flag: the name table from the request link when one exists
  // (DownloadNameTable), else from its file (the offline message when it is missing).
  // Then the quotes (zeroed, then the snapshot when its size is whole records: by position
  // for a table read from its file; after a download only to the instruments whose code
  // the stored table of the snapshot's run gives the record, none without that table),
  // histories and day records. 1, or 0 on failure.
  int Load(int withNameTable);
  // count = min(capacity, file size / 32); entries prepared as FinishNameTable does; the
  // trade codes for the market that has them. 1, or 0 when the file is missing.
  int LoadNameTable();
  // The request link's blocking download. On failure the link is dropped and the message
  // "网络故障，下载市场信息失败。  " shown; 0. Else 1; a table without an entry is not
  // taken: the market keeps the table it holds, or (none held yet) reads the one of its
  // file.
  int DownloadNameTable();
  // The codes of the name table stored in the market folder, in its order (none when the
  // file is missing).
  std::vector<std::string> StoredCodes() const;
  // Prepares a freshly filled name table of n entries: count = n within 0..capacity, each
  // entry's own index and market number set, trailing blanks of code and name cut, a
  // category byte outside the market's categories set to the last category.
  void FinishNameTable(int n);
  // Replaces the name table in one step by `n` entries (at most capacity), prepared as
  // FinishNameTable does; the trade codes stay with their instruments (an instrument new to
  // the table has none). Until the next replacement the market tells where each instrument
  // of the table it replaced is now (FollowReplacedTable).
  void ReplaceNameTable(const STKNAME *entries, int n);
  // A name table of this market that arrived without an entry (a server not ready, a fault)
  // would take every instrument of the market from the blocks, the alerts and the views: it
  // is not taken (the table held and its file stay), and the debug log names the market and
  // `where`. True when the table is refused.
  bool RefuseEmptyNameTable(size_t entries, const char *where) const;
  // An instrument of this market taken from the table that the last ReplaceNameTable
  // replaced, moved to its index in the table of now, found by the code it had: the same
  // index while that entry still carries the code, else the first entry of the code without
  // regard to case. False, *stk left as it was, when the new table no longer lists it (or
  // its index was outside the replaced table). An instrument of another market, or of a
  // market whose table was never replaced, stays as it is. Whoever holds instrument indexes
  // follows a replacement once, when the frame hears of it (at once after it).
  bool FollowReplacedTable(STKPTR *stk) const;

  // ---- Instruments ----
  // The entry's category; the last category (category count - 1, at least 0) when there is
  // no name table, the index is outside 0..count - 1 or the entry's category byte is
  // outside the market's categories.
  BYTE GetCategory(int index) const;
  // First index whose code equals `code` without regard to case, or -1.
  int IndexOfCode(const char *code) const;
  STKNAME *FindByCode(const char *code) const;
  // The next / previous instrument of this market, wrapping; another market's handle or an
  // empty market gives the handle back unchanged.
  STKPTR NextStock(const STKPTR &stk) const;
  STKPTR PrevStock(const STKPTR &stk) const;

  // ---- New trading day ----
  // Zeroes the quotes and histories of the category's instruments (kind 2 keeps the open
  // interest) and rewrites the snapshot with all capacity records; 0 when it cannot be
  // written.
  int ClearQuotes(int category);
  // Zeroes the day records of the category's instruments.
  void ClearDayData(int category);
  // Both; the result of ClearQuotes.
  int ResetCategory(int category);
  // Writes the first `records` quote records to the snapshot file and cuts it there.
  int WriteSnapshot(int records);

  // ---- Clock and sessions ----
  // Market clock = program clock + hour shift, minute of day, current minute indexes.
  void SetClock(PACKTIME programClock);
  // Sets every category's trading date to the market clock, one day back when the
  // category has not opened yet (construction does this).
  void ResetTradingDates();
  void UpdateMinuteIndex();
  // A category outside 0..count - 1 is read as the last category.
  int TradingMinutes(int category) const;
  int MinuteIndex(int category, int minute) const;
  int MinuteToTime(int category, int index) const;
  bool IsInSession(int category) const;
  bool IsCategoryOpen(int category) const;
  bool IsOpenAtMinute(int category, int minute) const;
  bool IsTrading() const;
  bool IsWeekend() const;
  int OpenMinute(int category) const;
  int CloseMinute(int category) const;
  int SessionCount(int category) const;
  MarketSession Session(int category, int i) const;
  // Points of a trend day: trading minutes + 1 (1..1,441).
  int TrendPoints(int category) const { return TradingMinutes(category) + 1; }

  // ---- Caches (each checks the file's age first; see CheckCacheAge) ----
  int TickCount(int index);
  int NntCount(int index);
  int TrdCount(int index);
  // Read at most *count records (in) into buffer; *count = records read (out). 1 when the
  // file was read, else 0 (and *count 0).
  int ReadTicks(int index, TickRecord *buffer, int *count);
  int ReadNnt(int index, TickRecord *buffer, int *count);
  // Also the head's four values (zero when nothing is read).
  int ReadTrd(int index, MinuteRecord *buffer, int *count, TrdHeader *header);
  // Deletes a stale tick, latest-deals or minute-detail cache of an instrument.
  void CheckCacheAge(int index, MarketFile file);

  // ---- Trend ----
  // The day `date` of the trend file into buffer (TrendPoints records; kMaxTrendPoints
  // always suffice). 1 with *count = the points, else 0. Damaged files are cut back to
  // their last sound block.
  int ReadTrendDay(int index, PACKTIME date, TrendRecord *buffer, int *count);
  // Merges the one-day file of `date` into the trend file. The day file is read first; when
  // it cannot be read (or holds fewer than 12 bytes) the trend file is left untouched and
  // the result is 0. 1 when the trend file holds the day afterwards.
  int MergeTrendDay(int index, PACKTIME date);

  // ---- Bars ----
  // Reads the newest bars of a bar file, leaving room for one day of live bars
  // (longest day + 16). With *buffer null it is allocated (EMemAlloc; the caller frees it)
  // for the bars read plus that room. A given buffer holds bufferBars bars, and no more are
  // ever written to it; capacity 0 then means as many as the buffer takes with the room
  // left. 1 with *count bars, 0 on a bad argument or allocation failure.
  int ReadBarFile(BarRecord **buffer, int bufferBars, const char *code, int fileType, int capacity, int *count);
  // The day bar of `date` (time bits ignored) into out[1] and the bar before it into out[0];
  // for the file's first bar out[0] is zero but for its close, the found bar's open.
  // 1 when found.
  int GetDayBars(const char *code, PACKTIME date, BarRecord out[2]);

  // ---- Paths ----
  // The path of one of the market's files ("..\data\<folder>\..."); code for the
  // per-instrument files, day for TrendDay. False when a part is not a plain name.
  bool FilePath(char *out, size_t outSize, MarketFile file, const char *code = nullptr, PACKTIME day = 0) const;
  // The path of a bar file of type 1, 4, 7 or 8.
  bool BarFilePath(char *out, size_t outSize, int fileType, const char *code) const;
  // The code of entry `index` as a NUL-terminated text (at most 7 bytes + NUL); false for
  // an index outside the table.
  bool CodeOf(int index, char out[8]) const;

 private:
  int CategoryIndex(int category) const;
  // The path of entry index's cache file of the kind given, after its age check; false
  // when the entry or the path is not there.
  bool CachePath(int index, MarketFile file, char *path, size_t pathSize);
  int CacheCount(int index, MarketFile file, int headBytes, int recordBytes);
  int ReadCache(int index, MarketFile file, int headBytes, int recordBytes, void *head, void *buffer, int *count);

  char folder_[10];
  char extension_[12];
  int categoryCount_;
  MarketSession sessions_[kMaxCategories][kMaxSessions];
  int sessionCount_[kMaxCategories];
  int tradingMinutes_[kMaxCategories];
  int openMinute_[kMaxCategories];
  int closeMinute_[kMaxCategories];
  bool fresh_;  // the arrays are as the heap gave them (all zero)
  // After a replacement of the name table: the new index of each entry of the table it
  // replaced (-1: no longer listed).
  bool replaced_ = false;
  std::vector<int32_t> moves_;
};
