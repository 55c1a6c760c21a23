/*
 * Decides from a cached file's last-write time and contents whether the server must be asked
 * again, and from which date, time or record on. CheckCachedFile branches by request kind: bar
 * files are measured against the market date, the other kinds against the business day, and those
 * are deleted once stale. CutStaleBarTail and the stamping functions set what later checks see: a
 * cut puts the old write time back, so the file stays stale, while the stamp for an answered
 * request moves it to the program clock. The cuts made are remembered in one map for the whole
 * run.
 */
#include "datacore/CacheFreshness.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "datacore/ScopedFile.h"
#include "datacore/TDataIO.h"
#include "datacore/TMarketData.h"
#include "datacore/TNormalClnt.h"
#include "datacore/TUtilData.h"
#include "elib/EFile.h"
#include "platform/Files.h"

namespace {

constexpr uint32_t kBarBytes = sizeof(BarRecord);
constexpr int kDayTailBars = 5;
// Must stay above kIntradayDayLimit: the test for an overlong day looks 1,440 records back from
// the last one read, which is index 3 of 1,444.
constexpr int kIntradayTailRead = 1444;
constexpr int kIntradayDayLimit = 1440;
// Others may read, write and delete the bar files while they are open here.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

int MinuteOf(PACKTIME t) { return static_cast<int>(PackTimeHour(t) * 60 + PackTimeMinute(t)); }

bool IsWeekendDay(PACKTIME t) {
  const int dow = DayOfWeek(t);
  return dow == 0 || dow == 6;
}

// Calendar fields compared from the year down to the second.
int CompareCalendar(const SYSTEMTIME &a, const SYSTEMTIME &b) {
  const WORD fa[] = {a.wYear, a.wMonth, a.wDay, a.wHour, a.wMinute, a.wSecond};
  const WORD fb[] = {b.wYear, b.wMonth, b.wDay, b.wHour, b.wMinute, b.wSecond};
  for (int i = 0; i < 6; ++i) {
    if (fa[i] != fb[i]) return fa[i] < fb[i] ? -1 : 1;
  }
  return 0;
}

// The same path with its extension replaced by "txt".
std::string TextFileOf(const char *path) {
  std::string p(path);
  const size_t dot = p.find_last_of('.');
  const size_t slash = p.find_last_of("\\/");
  // A dot before the last separator belongs to a folder name, so "a.b\c" becomes "a.b\c.txt" and
  // not "a.txt".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return p + ".txt";
  return p.substr(0, dot + 1) + "txt";
}

// Bar files cut this run, with the market date of the cut.
std::map<std::string, PACKTIME> &StaleCuts() {
  static std::map<std::string, PACKTIME> cuts;
  return cuts;
}

// Looks at the last record for missing newer bars and, with extend, at the first record for older
// ones. The caller has already set *first and *second to 0, so a plain kCacheAsk asks for
// everything.
int CheckBars(TMarketData *m, int kind, int fileKind, const char *path, intptr_t *first, intptr_t *second,
              int extend) {
  if (m == nullptr) return kCacheAsk;
  PACKTIME written = 0;
  if (!FileMarketTime(*m, path, &written)) return kCacheAsk;
  const PACKTIME marketDate = MarketDate(*m);
  const bool writtenToday = CompareDateOnly(written, marketDate) == 0;
  ScopedFile f(path, GENERIC_READ, kShareAll, OPEN_EXISTING);
  if (!f.ok()) return kCacheAsk;
  // Whole records only; the division drops an incomplete record at the end.
  const uint32_t records = f.Size() / kBarBytes;
  if (records == 0) {
    // Nothing held: ask for everything, unless the server already answered today that it
    // has nothing.
    return writtenToday ? kCacheCurrent : kCacheAsk;
  }
  BarRecord bar;
  if (!f.ReadAt((records - 1) * kBarBytes, &bar, kBarBytes)) return kCacheAsk;
  PACKTIME next = PackTimeDate(bar.time);
  PackedDateNextDay(next);
  // A last bar of the 10th gives next = 11th. With the market date on the 11th nothing is asked
  // here; on the 12th the request starts from the 11th, provided the file was not written on the
  // 12th already.
  if (CompareDateOnly(next, marketDate) < 0 && !extend) {
    if (CompareDateOnly(written, marketDate) < 0) {
      if (first) *first = static_cast<intptr_t>(next);
      return kCacheAsk;
    }
    // The write time already carries the market date, so a gap that remains, such as a holiday, is
    // not asked for again today.
    return kCacheCurrent;
  }
  // Older bars are wanted only with extend, and only while the file holds fewer than
  // MaxDataRecords.
  if (!extend || records >= static_cast<uint32_t>(MaxDataRecords)) return kCacheCurrent;
  if (!f.ReadAt(0, &bar, kBarBytes)) return kCacheAsk;
  PACKTIME before = bar.time;
  if (kind == REQ_KIND_DAYBARS || fileKind == BARFILE_DAY) {
    before = PackTimeDate(before);
    PackedDatePrevDay(before);
  } else if (IsValidPackTime(before)) {
    const uint32_t minute = PackTimeMinute(before);
    const uint32_t hour = PackTimeHour(before);
    if (minute > 0) {
      // The minute sits in the lowest bits, so subtracting 1 is enough while it is above 0: 09:31
      // becomes 09:30.
      before -= 1;
    } else if (hour > 0) {
      // Clears the 11 bits of hour and minute and sets the last minute of the hour before: 10:00
      // becomes 09:59. A plain subtraction would borrow across the bit fields.
      before = (before & ~static_cast<PACKTIME>(0x7FF)) | ((hour - 1) << 6) | 59;
    } else {
      // Midnight steps back to 23:59 of the previous day.
      PACKTIME day = PackTimeDate(before);
      PackedDatePrevDay(day);
      before = day | (23u << 6) | 59u;
    }
  }
  if (second) *second = static_cast<intptr_t>(before);
  return kCacheAsk;
}

// The file holds for one business day. With an opening at 9:00, one written on Friday at 16:00 is
// still current on Monday at 9:01, and is deleted by a check at 9:02.
int CheckBusinessDay(TMarketData *m, int index, const char *path) {
  if (m == nullptr) return kCacheAsk;
  PACKTIME written = 0;
  if (!FileMarketTime(*m, path, &written)) return kCacheAsk;
  const int category = m->GetCategory(index);
  if (BusinessDay(*m, category, written, MinuteOf(written)) == MarketBusinessDay(*m, category)) return kCacheCurrent;
  DeleteFile(path);
  return kCacheAsk;
}

int CheckBaseIndex(TMarketData *m, int index, const char *path, intptr_t section, intptr_t *first) {
  SYSTEMTIME written;
  if (m == nullptr || !FileWriteTimeUtc(path, &written)) return kCacheAsk;
  const std::string text = TextFileOf(path);
  // The index and the text file beside it go together, so that no text outlives the index it
  // belongs to. *first is still 0 then, which asks from the first record.
  auto dropBoth = [&]() {
    DeleteFile(path);
    DeleteFile(text.c_str());
    return kCacheAsk;
  };
  if (const TNormalClnt *link = RequestLink()) {
    // An index written before the present login is dropped even within the same business day. Both
    // times are compared as calendar fields, without the market's hour shift.
    if (CompareCalendar(written, link->LoginTime()) < 0) return dropBoth();
  }
  PACKTIME marketTime = 0;
  if (!FileMarketTime(*m, path, &marketTime)) return kCacheAsk;
  const int category = m->GetCategory(index);
  if (BusinessDay(*m, category, marketTime, MinuteOf(marketTime)) != MarketBusinessDay(*m, category)) return dropBoth();
  if (section == 1 || section == 2) return kCacheCurrent;
  ScopedFile f(path, GENERIC_READ, kShareAll, OPEN_EXISTING);
  // The file is kept, and the request goes on after its whole 256-byte records: 700 bytes give 2.
  if (first) *first = static_cast<intptr_t>(f.Size() / 256);
  return kCacheAsk;
}

}  // namespace

bool FileWriteTimeUtc(const char *path, SYSTEMTIME *out) {
  ScopedFile f(path, GENERIC_READ, kShareAll, OPEN_EXISTING);
  FILETIME written;
  if (!f.ok() || !GetFileTime(f.get(), nullptr, nullptr, &written)) return false;
  return FileTimeToSystemTime(&written, out) != FALSE;
}

bool FileMarketTime(const TMarketData &market, const char *path, PACKTIME *out) {
  SYSTEMTIME st;
  if (!FileWriteTimeUtc(path, &st)) return false;
  *out = ShiftPackTimeHours(PackTimeFromSystemTime(st), market.info.hourShift);
  return true;
}

PACKTIME MarketDate(const TMarketData &market) { return PackTimeDate(market.clock); }

PACKTIME BusinessDay(const TMarketData &market, int category, PACKTIME moment, int minuteOfDay) {
  PACKTIME day = PackTimeDate(moment);
  // Opening at 9:00 is minute 540, so the new day starts at minute 542. Monday 9:01 goes back to
  // Sunday, then over Saturday to Friday. From minute 542 on the date is returned as it is,
  // weekend or not.
  if (minuteOfDay >= market.OpenMinute(category) + 2) return day;
  PackedDatePrevDay(day);
  for (int i = 0; i < 7 && IsWeekendDay(day); ++i) PackedDatePrevDay(day);
  return day;
}

PACKTIME MarketBusinessDay(const TMarketData &market, int category) {
  return BusinessDay(market, category, market.clock, market.minuteOfDay);
}

int BarFileKindOfPeriod(int period, int minutes) {
  if (period == PERIOD_ANYMIN) {
    // The largest stored unit that divides the minutes is taken: 120 gives the hour file, 15 the
    // five-minute file, 7 the one-minute file. Zero or negative minutes also give one-minute.
    if (minutes > 0 && minutes % 60 == 0) {
      period = PERIOD_MIN60;
    } else if (minutes > 0 && minutes % 5 == 0) {
      period = PERIOD_MIN5;
    } else {
      period = PERIOD_MIN1;
    }
  } else if (period == PERIOD_ANYDAY) {
    period = PERIOD_DAY;
  }
  if (period >= PERIOD_DAY && period <= PERIOD_ANYDAY) return BARFILE_DAY;
  if (period == PERIOD_MIN60 || period == PERIOD_MIN120 || period == PERIOD_MIN240) return BARFILE_HOUR;
  // Comes after the day and hour tests, because its open range from 15 up would take any of their
  // codes lying there.
  if ((period >= PERIOD_MIN5 && period <= PERIOD_MIN30) || period >= 15) return BARFILE_MIN5;
  return BARFILE_MIN1;
}

int CheckCachedFile(int kind, int market, int index, const char *path, intptr_t *first, intptr_t *second,
                    int extend) {
  // Both parameters carry input and output, so their values must be read before they are cleared
  // below.
  const int fileKind = first ? static_cast<int>(*first & 0xFF) : 0;
  const intptr_t section = second ? *second : 0;
  if (first) *first = 0;
  if (second) *second = 0;
  if (path == nullptr || *path == '\0') return kCacheAsk;
  TMarketData *m = TDataIO::Market(market);
  switch (kind) {
    case REQ_KIND_BARS:
    case REQ_KIND_DAYBARS:
      return CheckBars(m, kind, fileKind, path, first, second, extend);
    case REQ_KIND_WEIGHTS:
    case REQ_KIND_NOTESLIST:
      return CheckBusinessDay(m, index, path);
    case REQ_KIND_BASEINDEX:
      return CheckBaseIndex(m, index, path, section, first);
    default:
      return kCacheAsk;
  }
}

int CutStaleBarTail(TMarketData &market, const char *path, int fileKind) {
  if (path == nullptr || *path == '\0') return 0;
  const PACKTIME marketDate = MarketDate(market);
  const auto done = StaleCuts().find(path);
  // The restored write time leaves a cut file looking stale, so only this entry keeps a repeated
  // request from cutting another day.
  if (done != StaleCuts().end() && done->second == marketDate) return 0;
  ScopedFile f(path, GENERIC_READ | GENERIC_WRITE, kShareAll, OPEN_EXISTING);
  FILETIME writtenAt;
  SYSTEMTIME st;
  if (!f.ok() || !GetFileTime(f.get(), nullptr, nullptr, &writtenAt) || !FileTimeToSystemTime(&writtenAt, &st))
    return 0;
  const PACKTIME written = ShiftPackTimeHours(PackTimeFromSystemTime(st), market.info.hourShift);
  if (CompareDateOnly(written, marketDate) >= 0) return 0;

  const uint32_t n = f.Size() / kBarBytes;
  uint32_t keep = 0;
  if (fileKind == BARFILE_DAY) {
    // 5 records leave none, 6 leave 1, 100 leave 95.
    keep = n < static_cast<uint32_t>(kDayTailBars + 1) ? 0 : n - kDayTailBars;
  } else if (n >= 2) {
    const uint32_t k = std::min<uint32_t>(n, kIntradayTailRead);
    std::vector<BarRecord> tail(k);
    if (!f.ReadAt((n - k) * kBarBytes, tail.data(), k * kBarBytes)) return 0;
    const PACKTIME lastDate = PackTimeDate(tail[k - 1].time);
    // With the record 1,440 places before the last on the same date, the run has at least 1,441
    // records and may reach beyond the part read, so everything goes.
    if (k > static_cast<uint32_t>(kIntradayDayLimit) &&
        PackTimeDate(tail[k - 1 - kIntradayDayLimit].time) == lastDate) {
      keep = 0;
    } else {
      // Walks back to the first record of the last date. With 5,000 records, 1,444 read and 240 on
      // the last date, j stops at 1,204 and keep is 4,760.
      uint32_t j = k - 1;
      while (j > 0 && PackTimeDate(tail[j - 1].time) == lastDate) --j;
      keep = n - (k - j);
    }
  }
  if (!f.Truncate(keep * kBarBytes)) return 0;
  SetFileTime(f.get(), nullptr, nullptr, &writtenAt);
  // Noted only after the truncation succeeded, so a failed cut is tried again.
  StaleCuts()[path] = marketDate;
  return 1;
}

int StampFileWithClock(const char *path, bool createMissing) {
  ScopedFile f(path, GENERIC_WRITE, kShareAll, static_cast<DWORD>(createMissing ? OPEN_ALWAYS : OPEN_EXISTING));
  if (!f.ok()) return 0;
  const SYSTEMTIME st = SystemTimeFromPackTime(ProgramClock);
  FILETIME ft;
  if (!SystemTimeToFileTime(&st, &ft)) return 0;
  return SetFileTime(f.get(), nullptr, nullptr, &ft) ? 1 : 0;
}

void StampAnsweredBarFile(const REQITEM &head) {
  TMarketData *m = TDataIO::Market(head.market);
  if (m == nullptr) return;
  // One byte longer than the field, so that a code filling it completely still ends in a zero.
  char code[sizeof head.code + 1] = {};
  std::memcpy(code, head.code, sizeof head.code);
  char path[MAX_PATH];
  if (!m->BarFilePath(path, sizeof path, static_cast<int>(head.mode & 0xFF), code)) return;
  char folder[MAX_PATH];
  std::snprintf(folder, sizeof folder, "%s", path);
  // Opening with createMissing makes the file but not its folders, so these must exist first.
  if (char *slash = std::strrchr(folder, '\\')) {
    *slash = '\0';
    CreateDirs(folder);
  }
  StampFileWithClock(path, true);
}

void ResetStaleBarCuts() { StaleCuts().clear(); }
