#include "datacore/TDataIO.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "datacore/RequestOps.h"
#include "datacore/TTradeTime.h"
#include "datacore/TUtilData.h"
#include "elib/EFile.h"
#include "elib/EMem.h"
#include "platform/Gbk.h"
#include "platform/Message.h"
#include "platform/MessageBox.h"

int32_t TDataIO::rebuildFlag = 0;
int32_t TDataIO::status = 0;
int32_t TDataIO::marketCount = 0;
TMarketData *TDataIO::markets[kMaxMarkets] = {};
MKINFO TDataIO::marketRecords[kMaxMarkets] = {};

namespace {

const char *const kMarketTableFile = "..\\cfg\\mkinfo.cfg";

void Notify(HWND progress, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  if (progress != nullptr) SendMessage(progress, message, wParam, lParam);
}

// The series length the shared bar buffer and the series are sized by.
int SeriesCapacity() {
  return MaxDataRecords > 0 && MaxDataRecords <= kMaxDataRecordsLimit ? MaxDataRecords : kDefaultMaxDataRecords;
}

bool EqualNoCase(const char *field, size_t width, const char *text) {
  return platform::GbkEqualNoCase(std::string_view(field, strnlen(field, width)),
                                  std::string_view(text, strnlen(text, 64)));
}

bool EmptyCode(const char *code) { return code == nullptr || code[0] == '\0'; }

// Writes a grouped bar. Out of line: the grouping loop then keeps its running bar in plain
// registers instead of packing it for the store at every bar.
[[gnu::noinline]] void StoreBar(BarRecord *out, PACKTIME time, DWORD close, DWORD open, DWORD high, DWORD low,
                                float volume, float amount, DWORD carried) {
  *out = BarRecord{time, close, open, high, low, volume, amount, carried};
}

// The bar being grouped, field by field so that it stays in registers: a bar joins it as
// the grouping says (time, close and carried value become the bar's; open stays; high and
// low widen; volume adds up; the amount adds up in markets of kinds 1 and 6 and is
// otherwise open interest, taken from the bar).
struct RunningBar {
  PACKTIME time;
  DWORD close, open, high, low, carried;
  float volume, amount;

  explicit RunningBar(const BarRecord &b)
      : time(b.time), close(b.close), open(b.open), high(b.high), low(b.low), carried(b.carried),
        volume(b.volume), amount(b.amount) {}
  void Join(const BarRecord &b, bool sumAmount) {
    time = b.time;
    close = b.close;
    carried = b.carried;
    high = std::max(high, b.high);
    low = std::min(low, b.low);
    volume += b.volume;
    amount = sumAmount ? amount + b.amount : b.amount;
  }
  // Written by a call (Group: the bar stays in registers) or in line (a run at a time).
  void Store(BarRecord *out) const { StoreBar(out, time, close, open, high, low, volume, amount, carried); }
  BarRecord Bar() const { return BarRecord{time, close, open, high, low, volume, amount, carried}; }
};

// Groups consecutive bars while sameGroup(running bar's time, bar's time, barsInRun) holds
// (see RunningBar). `out` may be `source`: a bar is read before any slot at or before it is
// written. With runStarts, the source bar each written bar begins with.
template <typename SameGroup>
int Group(const BarRecord *source, int count, BarRecord *out, bool sumAmount, SameGroup sameGroup, int *lastRun,
          int *runStarts = nullptr) {
  if (count <= 0) return 0;
  int written = 0;
  RunningBar run(source[0]);
  int inRun = 1;
  if (runStarts) runStarts[0] = 0;
  for (int i = 1; i < count; ++i) {
    const BarRecord b = source[i];
    if (sameGroup(run.time, b.time, inRun)) {
      run.Join(b, sumAmount);
      ++inRun;
    } else {
      run.Store(out + written++);
      if (runStarts) runStarts[written] = i;
      run = RunningBar(b);
      inRun = 1;
    }
  }
  run.Store(out + written++);
  if (lastRun) *lastRun = inRun;
  return written;
}

// Groups runs of up to `group` bars of the same date, as Group with that test does, a run at
// a time.
int GroupInDay(const BarRecord *source, int count, BarRecord *out, bool sumAmount, int group) {
  int written = 0;
  for (int i = 0; i < count;) {
    RunningBar run(source[i]);
    const PACKTIME date = PackTimeDate(source[i].time);
    const int last = count - i > group ? i + group : count;
    int j = i + 1;
    for (; j < last && PackTimeDate(source[j].time) == date; ++j) run.Join(source[j], sumAmount);
    out[written++] = run.Bar();
    i = j;
  }
  return written;
}

// Days of a month of a valid year (31 for a month outside 1-12), without a table.
constexpr uint32_t DaysOfMonth(uint32_t year, uint32_t month) {
  return month == 2 ? 28 + (IsLeapYear(year) ? 1 : 0) : month - 1 < 12 ? 30 + ((0xAD5u >> (month - 1)) & 1) : 31;
}

// A date of the years WeekOfDate takes (1601 to 4094).
constexpr bool PlainDate(PACKTIME d) {
  const uint32_t year = PackTimeYear(d), month = PackTimeMonth(d), day = PackTimeDay(d);
  return year >= 1601 && year <= 4094 && month >= 1 && month <= 12 && day >= 1 && day <= DaysOfMonth(year, month);
}

// The date k days (1 to 28) after a valid date d (hour and minute dropped).
constexpr PACKTIME DaysLater(PACKTIME d, uint32_t k) {
  uint32_t year = PackTimeYear(d), month = PackTimeMonth(d), day = PackTimeDay(d) + k;
  const uint32_t length = DaysOfMonth(year, month);
  if (day > length) {
    day -= length;
    if (++month > 12) {
      month = 1;
      ++year;
    }
  }
  return PackTime(year, month, day);
}

// Same week (Sunday to Saturday) as the running bar. The running bar's week is worked out
// once per group, so a bar costs two comparisons instead of two walks to a Saturday.
struct SameWeek {
  PACKTIME start = 1;
  PACKTIME end = 0;
  bool plain = false;  // start and end are the Sunday and Saturday of a valid week

  // start and end become the week of t's date (once a week: out of the bar loop's way).
  [[gnu::noinline, gnu::cold]] void SetWeekOf(PACKTIME t) {
    const PACKTIME r = PackTimeDate(t);
    // Mostly the next week, which, when it ends in the same month, is the last one moved
    // by seven days.
    constexpr PACKTIME kDay = PACKTIME{1} << 11;
    const bool next = plain && PackTimeDay(end) + 7 <= MonthLength(PackTimeYear(end), PackTimeMonth(end)) &&
                      r > end && r <= end + 7 * kDay;
    PACKTIME sunday = 0, saturday = 0;  // (locals: start and end stay in registers)
    if (next) {
      start = end + kDay;
      end += 7 * kDay;
    } else if (WeekOfDate(r, &sunday, &saturday)) {
      start = sunday;
      end = saturday;
      plain = true;
    } else {
      plain = false;
      end = PackTimeDate(EndOfWeek(t));
      sunday = end;
      for (int i = 0; i < 6; ++i) PackedDatePrevDay(sunday);
      start = sunday;
    }
  }

  bool operator()(PACKTIME runTime, PACKTIME barTime, int) {
    const PACKTIME r = PackTimeDate(runTime);
    if (r < start || r > end) {
      SetWeekOf(runTime);
      if (r < start || r > end) return IsSameWeek(runTime, barTime) != 0;  // not a valid date
    }
    const PACKTIME d = PackTimeDate(barTime);
    if (d >= start && d <= end) return true;
    // The bar starts the next running bar: its week now, so that the next call finds it
    // ready (what that call would work out; one mispredicted branch per week, not two).
    SetWeekOf(barTime);
    return false;
  }
};

// Whether the week after the one that ends on Saturday `end` (a valid date) holds d, a
// date after it; that week in *sunday and *saturday. What WeekOfDate gives for d, by adding
// days.
inline bool NextWeekHolds(PACKTIME end, PACKTIME d, PACKTIME *sunday, PACKTIME *saturday) {
  constexpr PACKTIME kDay = PACKTIME{1} << 11;
  if (PackTimeDay(end) + 7 <= DaysOfMonth(PackTimeYear(end), PackTimeMonth(end))) {
    *sunday = end + kDay;
    *saturday = end + 7 * kDay;
    return d <= *saturday;  // (then a day of end's month: a date)
  }
  *sunday = DaysLater(end, 1);
  *saturday = DaysLater(end, 7);
  return d <= *saturday && PlainDate(d);
}

// Groups by weeks as Group with SameWeek does: each week's range is worked out once, at the
// bar that opens it, and the bars that follow are joined while their dates lie in it. From a
// bar that opens a week and is not a date on, Group goes on with the same state.
int GroupWeeks(const BarRecord *source, int count, BarRecord *out, bool sumAmount) {
  SameWeek week;
  int written = 0;
  int i = 0;
  while (i < count) {
    const BarRecord &first = source[i];
    const PACKTIME d0 = PackTimeDate(first.time);
    PACKTIME sunday = 0, saturday = 0;
    if (week.plain && d0 > week.end && NextWeekHolds(week.end, d0, &sunday, &saturday)) {
      week.start = sunday;
      week.end = saturday;
    } else {
      week.SetWeekOf(first.time);
      if (!PlainDate(d0)) return written + Group(source + i, count - i, out + written, sumAmount, week, nullptr);
    }
    const PACKTIME start = week.start, end = week.end;
    RunningBar run(first);
    int j = i + 1;
    for (; j < count; ++j) {
      const PACKTIME d = PackTimeDate(source[j].time);
      if (d < start || d > end) break;
      run.Join(source[j], sumAmount);
    }
    out[written++] = run.Bar();
    i = j;
  }
  return written;
}

// IsSameMonth and IsSameQuarter in line (the grouping asks once per bar).
inline bool SameMonth(PACKTIME a, PACKTIME b) { return a >> 16 == b >> 16; }  // year and month bits
inline bool SameQuarter(PACKTIME a, PACKTIME b) {
  return PackTimeYear(a) == PackTimeYear(b) && (PackTimeMonth(a) + 2) / 3 == (PackTimeMonth(b) + 2) / 3;
}


int CopyBars(const BarRecord *source, int count, BarRecord *out) {
  if (count <= 0) return 0;
  if (out != source) std::memmove(out, source, static_cast<size_t>(count) * sizeof(BarRecord));
  return count;
}

// Unit class of a period of n minutes: 60 hours, 5 five minutes, 1 minutes.
int UnitClass(int n) {
  if (n % 60 == 0) return 60;
  if (n % 5 == 0) return 5;
  return 1;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Construction and teardown

TDataIO::TDataIO(HWND progress) {
  DestroyMarkets();
  status = 0;
  marketCount = 0;
  rebuildFlag = 1;
  SetMarketTable(this);
  if (!Init(1, progress)) status = -1;
}

TDataIO::~TDataIO() {
  if (GetMarketTable() == this) SetMarketTable(nullptr);
  DestroyMarkets();
  marketCount = 0;
}

void TDataIO::DestroyMarkets() {
  for (TMarketData *&m : markets) {
    delete m;
    m = nullptr;
  }
}

int TDataIO::Init(int rebuild, HWND progress) {
  // Existing markets always go, whatever the rebuild flag says: the slots are filled anew
  // below, and a market left in a slot without the flag would be leaked when its slot is
  // overwritten.
  (void)rebuild;
  DestroyMarkets();
  marketCount = 0;
  TTradeTime::Load();
  if (!ReadMarketTable()) return 0;
  for (int i = 0; i < marketCount; ++i) {
    TMarketData *m = new (std::nothrow) TMarketData(i, marketRecords[i]);
    if (m == nullptr || m->status == kMarketNoMemory) {
      delete m;
      Notify(progress, WM_DATAIO_FAILED);
      MessageBox(DataMessageOwner(), "内存不足，初始化失败。  ", "错误", MB_OK | MB_ICONERROR | MB_TOPMOST);
      return 0;
    }
    // In its slot first: the progress line names the market.
    markets[i] = m;
    Notify(progress, WM_DATAIO_PROGRESS, static_cast<WPARAM>(marketCount), static_cast<LPARAM>(i));
    if (!m->Load(1)) {
      Notify(progress, WM_DATAIO_FAILED);
      return 0;
    }
  }
  Notify(progress, WM_DATAIO_DONE);
  rebuildFlag = 0;
  return 1;
}

int TDataIO::ReadMarketTable(const char *path) {
  marketCount = 0;
  const int32_t h = EFileOpen(path ? path : kMarketTableFile, "rb");
  if (h <= 0) return 0;
  const uint32_t records = std::min<uint32_t>(EFileSize(h) / kMarketRecordSize, kMaxMarkets);
  const int32_t bytes = static_cast<int32_t>(records * kMarketRecordSize);
  const int32_t got = bytes > 0 ? EFileRead(h, marketRecords, 1, bytes) : 0;
  EFileClose(h);
  if (got != bytes) return 0;
  marketCount = static_cast<int32_t>(records);
  return 1;
}

int TDataIO::CheckMarketTableFile(const char *path) {
  const int32_t h = EFileOpen(path, "rb");
  if (h <= 0) return 0;
  const uint32_t size = EFileSize(h);
  EFileClose(h);
  if (size == 0 || size % kMarketRecordSize != 0) return 0;
  const uint32_t records = size / kMarketRecordSize;
  return records <= static_cast<uint32_t>(kMaxMarkets) ? static_cast<int>(records) : 0;
}

// ---------------------------------------------------------------------------------------
// Market table for STKPTR

int TDataIO::MarketCount() const { return marketCount; }

BYTE TDataIO::GetCategory(int market, WORD index) const {
  const TMarketData *m = Market(market);
  return m ? m->GetCategory(index) : static_cast<BYTE>(255);
}

// ---------------------------------------------------------------------------------------
// Lookups

TMarketData *TDataIO::Market(int market) {
  if (market < 0 || market >= marketCount || market >= kMaxMarkets) return nullptr;
  TMarketData *m = markets[market];
  return m != nullptr && m->status == 0 ? m : nullptr;
}

STKNAME *TDataIO::GetNameEntry(DWORD stk) {
  TMarketData *m = Market(static_cast<int>(stk & 0xFF));
  const int index = static_cast<int>(stk >> 16);
  if (m == nullptr || index >= m->count) return nullptr;
  return &m->names[index];
}

const char *TDataIO::GetTradeCode(DWORD stk) {
  TMarketData *m = Market(static_cast<int>(stk & 0xFF));
  const int index = static_cast<int>(stk >> 16);
  if (m == nullptr || m->tradeCodes == nullptr || index >= m->count) return nullptr;
  return m->tradeCodes[index];
}

STKNAME *TDataIO::FindCode(const char *code, int *market) {
  if (EmptyCode(code) || market == nullptr) return nullptr;
  for (int i = std::max(*market, 0); i < marketCount; ++i) {
    if (STKNAME *e = FindCodeInMarket(code, i)) {
      *market = i;
      return e;
    }
  }
  return nullptr;
}

STKNAME *TDataIO::FindCodeInMarket(const char *code, int market) {
  TMarketData *m = Market(market);
  return m ? m->FindByCode(code) : nullptr;
}

STKNAME *TDataIO::FindStock(const char *code, int *market, int searchOthers) {
  STKPTR stk;
  if (!FindStockPtr(code, market, &stk, searchOthers)) return nullptr;
  return &markets[stk.market]->names[stk.index];
}

bool TDataIO::FindStockPtr(const char *code, int *market, STKPTR *out, int searchOthers) {
  if (EmptyCode(code) || market == nullptr) return false;
  const int first = *market;
  auto tryMarket = [&](int i) {
    TMarketData *m = Market(i);
    const int index = m ? m->IndexOfCode(code) : -1;
    if (index < 0) return false;
    *market = i;
    if (out) *out = STKPTR(static_cast<BYTE>(i), 0, m->names[index].selfIndex);
    return true;
  };
  if (tryMarket(first)) return true;
  if (!searchOthers) return false;
  for (int i = 0; i < marketCount; ++i) {
    if (i != first && tryMarket(i)) return true;
  }
  return false;
}

STKNAME *TDataIO::FindByTradeCode(const char *contract, int market) {
  TMarketData *m = Market(market);
  if (m == nullptr || m->tradeCodes == nullptr || EmptyCode(contract)) return nullptr;
  for (int i = 0; i < m->count; ++i) {
    const char *tc = m->tradeCodes[i];
    const size_t n = strnlen(tc, kTradeCodeSize);
    if (n == 0) continue;
    if (EqualNoCase(tc, kTradeCodeSize, contract)) return &m->names[i];
    if (n == 6 && m->GetCategory(i) == 2) {
      // The exchange's three-digit month form: SR1005 is also SR005.
      char shortForm[6];
      shortForm[0] = tc[0];
      shortForm[1] = tc[1];
      std::memcpy(shortForm + 2, tc + 3, 3);
      shortForm[5] = '\0';
      if (EqualNoCase(shortForm, sizeof shortForm, contract)) return &m->names[i];
    }
  }
  return nullptr;
}

TMarketData *TDataIO::FindMarket(const char *shortName) {
  if (EmptyCode(shortName)) return nullptr;
  for (int i = 0; i < marketCount; ++i) {
    TMarketData *m = Market(i);
    if (m && EqualNoCase(m->info.folder, sizeof m->info.folder, shortName)) return m;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------
// Cache loaders

namespace {

// Market and index of a handle that names a loaded instrument, or null.
TMarketData *InstrumentOf(const STKPTR &stk) {
  if (TDataIO::GetNameEntry(static_cast<DWORD>(stk.market) | (static_cast<DWORD>(stk.index) << 16)) == nullptr) {
    return nullptr;
  }
  return TDataIO::Market(stk.market);
}

// Makes *buffer an E-library block of at least `bytes` bytes.
bool EnsureBlock(void **buffer, size_t bytes) {
  if (*buffer != nullptr && EMemSize(*buffer) >= bytes) return true;
  EMemFree(*buffer);
  *buffer = EMemAlloc(bytes);
  return *buffer != nullptr;
}

}  // namespace

int TDataIO::TickCount(const STKPTR &stk) {
  TMarketData *m = InstrumentOf(stk);
  return m ? m->TickCount(stk.index) : 0;
}

int TDataIO::LoadTicks(const STKPTR &stk, TickRecord **buffer, int *count, DWORD requestId) {
  if (count) *count = 0;
  TMarketData *m = InstrumentOf(stk);
  if (buffer == nullptr || count == nullptr || m == nullptr) return 0;
  IRequestOps *ops = requestId != 0 ? GetRequestOps() : nullptr;
  const int n = m->TickCount(stk.index);
  if (n > 0) {
    void *block = *buffer;
    if (!EnsureBlock(&block, static_cast<size_t>(n) * sizeof(TickRecord))) {
      *buffer = nullptr;
      return 0;
    }
    *buffer = static_cast<TickRecord *>(block);
    *count = n;
    m->ReadTicks(stk.index, *buffer, count);
  }
  if (ops) ops->RequestTicks(stk.market, stk.index, requestId);
  return 1;
}

int TDataIO::LoadNnt(const STKPTR &stk, TickRecord **buffer, int *count, DWORD requestId) {
  if (count) *count = 0;
  TMarketData *m = InstrumentOf(stk);
  if (buffer == nullptr || count == nullptr || m == nullptr) return 0;
  IRequestOps *ops = requestId != 0 ? GetRequestOps() : nullptr;
  const int n = m->NntCount(stk.index);
  if (n > 0) {
    void *block = *buffer;
    if (!EnsureBlock(&block, static_cast<size_t>(n) * sizeof(TickRecord))) {
      *buffer = nullptr;
      return 0;
    }
    *buffer = static_cast<TickRecord *>(block);
    *count = n;
    m->ReadNnt(stk.index, *buffer, count);
  }
  if (ops) ops->RequestNnt(stk.market, stk.index, 50, requestId);
  return 1;
}

int TDataIO::LoadTrd(const STKPTR &stk, MinuteRecord **buffer, int *count, TrdHeader *header, DWORD requestId) {
  if (count) *count = 0;
  if (header) *header = TrdHeader{};
  TMarketData *m = InstrumentOf(stk);
  if (buffer == nullptr || count == nullptr || m == nullptr) return 0;
  IRequestOps *ops = requestId != 0 ? GetRequestOps() : nullptr;
  const int n = m->TrdCount(stk.index);
  if (n > 0) {
    void *block = *buffer;
    if (!EnsureBlock(&block, static_cast<size_t>(n) * sizeof(MinuteRecord))) {
      *buffer = nullptr;
      return 0;
    }
    *buffer = static_cast<MinuteRecord *>(block);
    *count = n;
    m->ReadTrd(stk.index, *buffer, count, header);
  }
  if (ops) ops->RequestTrades(stk.market, stk.index, requestId);
  return 1;
}

int TDataIO::LoadTrend(const STKPTR &stk, PACKTIME date, TrendRecord *buffer, int *count, DWORD requestId) {
  if (count) *count = 0;
  TMarketData *m = InstrumentOf(stk);
  if (m == nullptr || buffer == nullptr) return 0;
  const int found = m->ReadTrendDay(stk.index, date, buffer, count);
  if (!found && requestId != 0) {
    if (IRequestOps *ops = GetRequestOps()) ops->RequestTrend(stk.market, stk.index, PackTimeDate(date), requestId);
  }
  return found;
}

int TDataIO::MergeTrendDay(const STKPTR &stk, PACKTIME date) {
  TMarketData *m = InstrumentOf(stk);
  return m ? m->MergeTrendDay(stk.index, date) : 0;
}

int TDataIO::LoadBars(int market, const char *code, PACKTIME date, BarRecord out[2]) {
  TMarketData *m = Market(market);
  if (m == nullptr || EmptyCode(code)) {
    if (out) std::memset(out, 0, 2 * sizeof(BarRecord));
    return 0;
  }
  return m->GetDayBars(code, date, out);
}

// ---------------------------------------------------------------------------------------
// Period bars

void TDataIO::PeriodSource(int period, int n, int longestDay, int capacity, int *fileType, int *fileCapacity) {
  const int unit = UnitClass(std::max(n, 1));
  int type = 0;
  int cap = 0;
  switch (period) {
    case PERIOD_MIN5:
    case PERIOD_MIN15:
    case PERIOD_MIN30:
      type = BARFILE_MIN5;
      break;
    case PERIOD_MIN60:
    case PERIOD_MIN120:
    case PERIOD_MIN240:
      type = BARFILE_HOUR;
      break;
    case PERIOD_MIN1:
    case PERIOD_MIN3:
      type = BARFILE_MIN1;
      break;
    case PERIOD_ANYMIN:
      type = unit == 60 ? BARFILE_HOUR : unit == 5 ? BARFILE_MIN5 : BARFILE_MIN1;
      break;
    case PERIOD_DAY:
    case PERIOD_WEEK:
    case PERIOD_MONTH:
    case PERIOD_QUARTER:
    case PERIOD_ANYDAY:
      type = BARFILE_DAY;
      break;
    default:
      break;
  }
  switch (type) {
    case BARFILE_MIN5: cap = capacity - longestDay / 5 - 1; break;
    case BARFILE_HOUR: cap = capacity - longestDay / 60 - 1; break;
    case BARFILE_MIN1: cap = capacity - longestDay; break;
    case BARFILE_DAY: cap = capacity - 1; break;
    default: break;
  }
  if (fileType) *fileType = type;
  if (fileCapacity) *fileCapacity = cap;
}

int TDataIO::LoadPeriodBars(BarRecord **buffer, int market, const char *code, int *count, int period, int n,
                            int capacity, int moreHistory, DWORD requestId, int *lastComplete) {
  if (count) *count = 0;
  if (lastComplete) *lastComplete = 1;
  TMarketData *m = Market(market);
  if (buffer == nullptr || count == nullptr || m == nullptr || EmptyCode(code)) return 0;

  int type = 0;
  int fileCapacity = 0;
  PeriodSource(period, n, m->longestDay, capacity, &type, &fileCapacity);
  int read = 0;
  BarRecord *source = nullptr;
  // A capacity that leaves no room reads nothing (0 would mean "all" to the reader).
  if (type != 0 && fileCapacity > 0) {
    void *shared = TUtilData::GetBarBuffer();
    if (shared == nullptr) return 0;
    source = static_cast<BarRecord *>(shared);
    const int sharedBars = static_cast<int>(EMemSize(shared) / sizeof(BarRecord));
    if (!m->ReadBarFile(&source, sharedBars, code, type, fileCapacity, &read)) return 0;
  }
  if (read > 0) {
    if (*buffer == nullptr) {
      *buffer = static_cast<BarRecord *>(EMemAlloc(static_cast<size_t>(SeriesCapacity() + 16) * sizeof(BarRecord)));
      if (*buffer == nullptr) return 0;
    }
    *count = AggregateBars(source, read, *buffer, period, n, m->Kind(), lastComplete);
  }
  if (requestId != 0) {
    if (IRequestOps *ops = GetRequestOps()) {
      const int index = m->IndexOfCode(code);
      if (index >= 0) ops->RequestBars(market, index, period, n, moreHistory, requestId);
    }
  }
  return 1;
}

int TDataIO::AggregateBars(const BarRecord *source, int count, BarRecord *out, int period, int n, int marketKind,
                           int *lastComplete) {
  if (lastComplete) *lastComplete = 1;
  if (source == nullptr || out == nullptr || count <= 0) return 0;
  const bool sumAmount = marketKind == 1 || marketKind == 6;
  if (n < 1) n = 1;

  switch (period) {
    case PERIOD_MIN1:
    case PERIOD_MIN5:
    case PERIOD_MIN60:
    case PERIOD_DAY:
      return CopyBars(source, count, out);
    case PERIOD_WEEK:
      return GroupWeeks(source, count, out, sumAmount);
    case PERIOD_MONTH:
      return Group(source, count, out, sumAmount,
                   [](PACKTIME run, PACKTIME b, int) { return SameMonth(run, b); },
                   nullptr);
    case PERIOD_QUARTER:
      return Group(source, count, out, sumAmount,
                   [](PACKTIME run, PACKTIME b, int) { return SameQuarter(run, b); },
                   nullptr);
    case PERIOD_ANYDAY: {
      if (n == 1) return CopyBars(source, count, out);
      int lastRun = 0;
      const int written = Group(
          source, count, out, sumAmount, [n](PACKTIME, PACKTIME, int inRun) { return inRun < n; },
          &lastRun);
      if (lastComplete && lastRun < n) *lastComplete = 0;
      return written;
    }
    default:
      break;
  }

  int group = 1;
  switch (period) {
    case PERIOD_MIN3: group = 3; break;
    case PERIOD_MIN15: group = 3; break;
    case PERIOD_MIN30: group = 6; break;
    case PERIOD_MIN120: group = 2; break;
    case PERIOD_MIN240: group = 4; break;
    case PERIOD_ANYMIN:
      if (n == 1 || n == 5 || n == 60) return CopyBars(source, count, out);
      group = UnitClass(n) == 60 ? n / 60 : UnitClass(n) == 5 ? n / 5 : n;
      break;
    default: break;
  }
  group = std::max(group, 1);
  if (group == 1) return CopyBars(source, count, out);
  return GroupInDay(source, count, out, sumAmount, group);
}

int TDataIO::AggregateTodayBars(const BarRecord *source, int count, BarRecord *out, int period, int n,
                                int marketKind, int *runStarts) {
  if (source == nullptr || out == nullptr || count <= 0) return 0;
  if (n < 1) n = 1;
  int group = 1;
  switch (period) {
    case PERIOD_MIN3: group = 3; break;
    case PERIOD_ANYMIN: group = n; break;
    case PERIOD_MIN5: group = 5; break;
    case PERIOD_MIN15: group = 15; break;
    case PERIOD_MIN30: group = 30; break;
    case PERIOD_MIN60: group = 60; break;
    case PERIOD_MIN120: group = 120; break;
    case PERIOD_MIN240: group = 240; break;
    default: group = 1; break;
  }
  if (group == 1) {
    if (runStarts) {
      for (int i = 0; i < count; ++i) runStarts[i] = i;
    }
    return CopyBars(source, count, out);
  }
  const bool sumAmount = marketKind == 1 || marketKind == 6;
  return Group(source, count, out, sumAmount,
               [group](PACKTIME run, PACKTIME b, int inRun) {
                 return inRun < group && PackTimeDate(run) == PackTimeDate(b);
               },
               nullptr, runStarts);
}
