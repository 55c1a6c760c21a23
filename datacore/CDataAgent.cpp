#include "datacore/CDataAgent.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "datacore/ReplyViews.h"
#include "datacore/RequestOps.h"
#include "datacore/TDataIO.h"
#include "datacore/TMarketData.h"
#include "datacore/TUtilData.h"
#include "elib/EArray.h"
#include "elib/EMem.h"
#include "platform/Message.h"
#include "platform/Profile.h"

namespace {

// The agent array: capacity 64, doubling. Its holder frees every series at exit.
struct AgentArray {
  EArray<CDataAgent> items{kAgentInitialCapacity};
  ~AgentArray() { CDataAgent::ReleaseAll(); }
};
AgentArray g_agents;
DWORD g_nextId = 1;

EArray<CDataAgent> &Agents() { return g_agents.items; }

// The live agents of each instrument, for the quote pushes (which would otherwise look at
// every agent of the program for every record): {instrument, agent index} pairs in that
// order, made again at the first push after an attach or a detach.
struct InstrumentIndex {
  std::vector<uint32_t> keys;  // ascending
  std::vector<int> agents;     // the agent of each key, ascending among equal keys
  bool stale = true;
};
// Never destroyed: the agent array's holder releases the agents at exit, after which a
// table destroyed before it would be touched.
InstrumentIndex &ByInstrument() {
  static auto *index = new InstrumentIndex;
  return *index;
}

uint32_t InstrumentKey(const STKPTR &stk) { return static_cast<uint32_t>(stk.market) << 16 | stk.index; }

void AgentsChanged() { ByInstrument().stale = true; }

// The agent indexes of the instrument's live agents at the time of the last attach or
// detach, ascending: [*first, *last).
void LiveAgentsOf(const STKPTR &stk, const int **first, const int **last);

// The minute detail of agent `index` changed from record `from` on (see the live rebuilds of
// today's bars below).
void MinutesChanged(int index, int from);

void Clear(CDataAgent *a) {
  std::memset(static_cast<void *>(a), 0, sizeof *a);
  a->stk = STKPTR();
  a->base = -1;
}

// ---- The instrument of an agent ----
TMarketData *MarketOf(const STKPTR &stk) {
  if (TDataIO::GetNameEntry(stk.Packed()) == nullptr) return nullptr;
  return TDataIO::Market(stk.market);
}
STKNAME *EntryOf(const STKPTR &stk) { return TDataIO::GetNameEntry(stk.Packed()); }
int CategoryOf(const TMarketData &m, const STKPTR &stk) { return m.GetCategory(stk.index); }
BYTE CategoryFlag(const TMarketData &m, int category) {
  return m.info.categories[category >= 0 && category < kMaxCategories ? category : 0].flag;
}
bool SumsAmount(int marketKind) { return marketKind == 1 || marketKind == 6; }
bool ScalesAmount(int marketKind) { return marketKind == 2 || marketKind == 7; }
// A change of the last price alone counts as a deal.
bool PriceDeals(const TMarketData &m, int category) {
  const int kind = m.Kind();
  return kind == 3 || kind == 4 || kind == 7 || (kind == 6 && CategoryFlag(m, category) != 0);
}
bool IsWeekendDay(PACKTIME t) {
  const int d = DayOfWeek(t);
  return d == 0 || d == 6;
}
// A weekday whose market date is the category's trading date.
bool IsTradingToday(const TMarketData &m, int category) {
  const int c = category >= 0 && category < kMaxCategories ? category : 0;
  return !m.IsWeekend() && PackTimeDate(m.clock) == PackTimeDate(m.tradingDate[c]);
}
// Minutes of the category's day that are due at the market clock: none before the first
// session starts, all after the last one ends (the category's opening and closing minutes
// may lie before and after them), else the current minute's place in the sessions + 1.
int MinutesDue(const TMarketData &m, int category) {
  const int total = m.TradingMinutes(category);
  if (!IsTradingToday(m, category)) return total;
  const int sessions = m.SessionCount(category);
  if (sessions == 0) return total;
  const int minute = m.minuteOfDay;
  if (minute < m.Session(category, 0).start) return 0;
  if (minute >= m.Session(category, sessions - 1).end) return total;
  return m.MinuteIndex(category, minute) + 1;
}
float Sanitize(float v) { return std::isfinite(v) ? v : 0.0f; }

void RequestRefresh(const CDataAgent &a) {
  IRequestOps *ops = GetRequestOps();
  if (ops == nullptr) return;
  switch (a.kind) {
    case AGENT_TICKS: ops->RequestTicks(a.stk.market, a.stk.index, a.id); break;
    case AGENT_DEALS: ops->RequestNnt(a.stk.market, a.stk.index, kLatestDealsShown, a.id); break;
    case AGENT_MINUTES: ops->RequestTrades(a.stk.market, a.stk.index, a.id); break;
    default: break;
  }
}

// Makes the series block hold at least `records` records of the agent's size.
bool EnsureSeries(CDataAgent *a, int records) {
  if (a->series != nullptr && a->capacity >= records) return true;
  EMemFree(a->series);
  a->series = EMemAlloc(static_cast<size_t>(records) * static_cast<size_t>(a->recordSize));
  a->capacity = a->series ? records : 0;
  return a->series != nullptr;
}
void TakeBlock(CDataAgent *a, void *block) {
  if (block != a->series) {
    a->series = block;
  }
  a->capacity = block ? static_cast<int>(EMemSize(block) / static_cast<size_t>(a->recordSize)) : 0;
}

// ---- Loads ----

// Kinds 1 and 2: today's deals or the latest deals from their file, with the records that
// pushes appended since the last load kept when the file does not hold them yet.
void LoadTickSeries(int index, bool refresh) {
  CDataAgent *a = CDataAgent::At(index);
  if (a == nullptr) return;
  const bool ticks = a->kind == AGENT_TICKS;
  // 1. The records that pushes appended.
  TickRecord *kept = nullptr;
  int keptCount = std::min(a->liveCount, a->count);
  if (keptCount > 0 && a->series != nullptr) {
    kept = static_cast<TickRecord *>(EMemAlloc(static_cast<size_t>(keptCount) * sizeof(TickRecord)));
    if (kept) {
      std::memcpy(kept, static_cast<TickRecord *>(a->series) + (a->count - keptCount),
                  static_cast<size_t>(keptCount) * sizeof(TickRecord));
    } else {
      keptCount = 0;
    }
  } else {
    keptCount = 0;
  }
  // 2.
  a->count = a->liveCount = 0;
  a->buyVolume = a->sellVolume = a->money = a->moneyVolume = 0;
  a->lastTotalVolume = 0;
  TMarketData *m = MarketOf(a->stk);
  if (m == nullptr) {
    EMemFree(kept);
    return;
  }
  STKREAL &q = m->quotes[a->stk.index];
  const STKNAME *entry = EntryOf(a->stk);
  // 3. The block: room for the file and the pushes until the next reload.
  const int fileRecords = ticks ? m->TickCount(a->stk.index) : m->NntCount(a->stk.index);
  const int wanted = std::max(fileRecords + kTickSeriesSpare, ticks ? kTickSeriesMinimum : kDealSeriesCapacity);
  if (!EnsureSeries(a, wanted)) {
    EMemFree(kept);
    return;
  }
  // 4.
  TickRecord *recs = static_cast<TickRecord *>(a->series);
  int n = 0;
  const DWORD requestId = refresh ? a->id : 0;
  if (ticks) {
    TDataIO::LoadTicks(a->stk, &recs, &n, requestId);
  } else {
    TDataIO::LoadNnt(a->stk, &recs, &n, requestId);
  }
  a = CDataAgent::At(index);
  TakeBlock(a, recs);
  if (recs == nullptr) {
    a->count = 0;
    EMemFree(kept);
    return;
  }
  n = std::min(n, a->capacity);
  // 5. Prices filled, cumulative values made non-decreasing.
  const int marketKind = m->Kind();
  for (int i = 0; i < n; ++i) {
    TickRecord &t = recs[i];
    if (t.price != 0) {
      if (q.high != 0 && t.price > q.high) q.high = t.price;
      if (q.low != 0 && t.price < q.low) q.low = t.price;
    } else {
      t.price = i > 0 ? recs[i - 1].price : (q.reference != 0 ? q.reference : (entry ? entry->priceDivisor : 0));
    }
    if (i == 0) {
      t.volume = Sanitize(t.volume);
      t.amount = Sanitize(t.amount);
    } else {
      if (!(t.volume >= recs[i - 1].volume)) t.volume = recs[i - 1].volume;
      if (SumsAmount(marketKind) && !(t.amount >= recs[i - 1].amount)) t.amount = recs[i - 1].amount;
      if (!std::isfinite(t.amount)) t.amount = recs[i - 1].amount;
    }
  }
  // 6. Pushed deals that the file does not hold yet go after it, cumulative again.
  const float fileLast = n > 0 ? recs[n - 1].volume : 0.0f;
  if (q.last != 0 && fileLast < q.volume && keptCount > 0) {
    float sum = fileLast;
    int start = keptCount;
    while (start > 0 && sum + kept[start - 1].volume <= q.volume) sum += kept[--start].volume;
    for (int j = start; j < keptCount && n < a->capacity; ++j) {
      TickRecord r = kept[j];
      r.volume = (n > 0 ? recs[n - 1].volume : 0.0f) + kept[j].volume;
      recs[n++] = r;
      ++a->liveCount;
    }
  }
  EMemFree(kept);
  a->lastTotalVolume = n > 0 ? recs[n - 1].volume : 0.0f;
  // 7. Each record's own volume, and the side totals.
  float neutral = 0;
  for (int i = n - 1; i >= 1; --i) {
    float v = recs[i].volume - recs[i - 1].volume;
    if (!(v > 0)) v = 0;
    recs[i].volume = v;
    if (!ticks) continue;
    if (recs[i].side == 0) {
      a->buyVolume += v;
    } else if (recs[i].side == 1) {
      a->sellVolume += v;
    } else {
      neutral += v;
    }
  }
  a->count = n;
  if (!ticks || n == 0) return;
  // 8. The average price's sums.
  if (!SumsAmount(marketKind) && q.volume > 0) {
    for (int i = 0; i < n; ++i) {
      a->money += static_cast<float>(recs[i].price) * recs[i].volume;
      a->moneyVolume += recs[i].volume;
    }
  }
  // 9.
  if (recs[0].side == 0) {
    a->buyVolume += recs[0].volume;
  } else if (recs[0].side == 1) {
    a->sellVolume += recs[0].volume;
  } else {
    neutral += recs[0].volume;
  }
  a->buyVolume += neutral / 2;
  a->sellVolume += neutral / 2;
}

// A flat minute after `prev` (or the first one, from `firstPrice` and `firstThird`).
void FlatMinute(MinuteRecord &r, const MinuteRecord *prev, DWORD firstPrice, float firstThird, int marketKind) {
  const DWORD price = prev ? prev->close : firstPrice;
  r.close = r.open = r.high = r.low = price;
  r.volume = prev ? prev->volume : 0.0f;
  r.money = prev ? prev->money : 0.0f;
  r.amount = SumsAmount(marketKind) ? 0.0f : (prev ? prev->amount : firstThird);
}

// Kind 3: today's minute detail.
void LoadMinuteSeries(int index, bool refresh) {
  CDataAgent *a = CDataAgent::At(index);
  if (a == nullptr) return;
  MinutesChanged(index, 0);
  a->count = 0;
  a->buyVolume = a->sellVolume = a->money = a->moneyVolume = 0;
  TMarketData *m = MarketOf(a->stk);
  if (m == nullptr || !EnsureSeries(a, kMinuteSeriesCapacity)) return;
  MinuteRecord *recs = static_cast<MinuteRecord *>(a->series);
  int n = 0;
  TrdHeader head{};
  TDataIO::LoadTrd(a->stk, &recs, &n, &head, refresh ? a->id : 0);
  a = CDataAgent::At(index);
  TakeBlock(a, recs);
  if (recs == nullptr) return;
  a->buyVolume = Sanitize(head.buyVolume);
  a->sellVolume = Sanitize(head.sellVolume);
  STKREAL &q = m->quotes[a->stk.index];
  const int category = CategoryOf(*m, a->stk);
  const int marketKind = m->Kind();
  n = std::min({n, MinutesDue(*m, category) + 1, a->capacity});
  for (int i = 0; i < n; ++i) {
    MinuteRecord &r = recs[i];
    const MinuteRecord *prev = i > 0 ? &recs[i - 1] : nullptr;
    if (r.high != 0 && q.high != 0 && r.high > q.high) q.high = r.high;
    if (r.low != 0 && q.low != 0 && r.low < q.low) q.low = r.low;
    const DWORD firstPrice =
        (q.open != 0 && (n == 1 || recs[1].volume > 0)) ? q.open : head.fallbackPrice;
    if (r.close == 0) FlatMinute(r, prev, firstPrice, Sanitize(head.fallbackThird), marketKind);
    if (r.open == 0) r.open = prev ? prev->close : firstPrice;
    if (r.low == 0) r.low = std::min(r.open, r.close);
    if (prev) {
      if (!(r.volume >= prev->volume)) r.volume = prev->volume;
      if (SumsAmount(marketKind) && !(r.amount >= prev->amount)) r.amount = prev->amount;
      if (!std::isfinite(r.amount)) r.amount = prev->amount;
      if (!std::isfinite(r.money) || r.money < prev->money) r.money = prev->money;
    } else {
      r.volume = Sanitize(r.volume);
      r.amount = Sanitize(r.amount);
      if (!std::isfinite(r.money)) r.money = 0;
    }
  }
  a->count = n;
  if (!SumsAmount(marketKind) && q.volume > 0 && n > 0) {
    a->money = recs[n - 1].money;
    a->moneyVolume = recs[n - 1].volume;
  }
}

// The chart period of a bar agent.
int ChartPeriod(int kind, int n) {
  switch (kind) {
    case AGENT_MINBARS:
      switch (n) {
        case 240: return PERIOD_MIN240;
        case 120: return PERIOD_MIN120;
        case 60: return PERIOD_MIN60;
        case 30: return PERIOD_MIN30;
        case 15: return PERIOD_MIN15;
        case 5: return PERIOD_MIN5;
        case 3: return PERIOD_MIN3;
        case 1: return PERIOD_MIN1;
        default: return PERIOD_ANYMIN;
      }
    case AGENT_DAYBARS: return n == 1 ? PERIOD_DAY : PERIOD_ANYDAY;
    case AGENT_WEEKS: return PERIOD_WEEK;
    case AGENT_MONTHS: return PERIOD_MONTH;
    case AGENT_QUARTERS: return PERIOD_QUARTER;
    default: return -1;
  }
}

bool TodayMinutesOnly() {
  char path[MAX_PATH];
  UserFilePath(path, sizeof path, "defui.ini");
  return GetPrivateProfileInt("UI", "TodayMinOnly", 0, path) != 0;
}

PACKTIME AddMinuteOfDay(PACKTIME date, int minute) {
  PACKTIME day = PackTimeDate(date);
  while (minute >= kMinutesPerDay) {
    minute -= kMinutesPerDay;
    day = PackTimeDate(NextDay(day));
  }
  return day | (static_cast<PACKTIME>(minute / 60) << 6) | static_cast<PACKTIME>(minute % 60);
}

// ---- Today's 1-minute bars (MakeIntradayBars) ----
//
// Bar 0 takes open, high and low from record 0 (and record 1) and the rest from record 1;
// bar j from 1 on is record j + 1 while there is one ("filled"), and after that repeats
// the close, volume and amount of the last such bar; each bar then keeps its own volume
// (and in markets of kinds 1 and 6 its own amount), the difference to the bar before. So
// bar j depends on records j and j + 1 only (or on the last one), and one bar can be made
// without the others.
struct TodayMinutes {
  const MinuteRecord *r = nullptr;
  int k = 0;         // records
  int n = 0;         // bars
  int filled = 1;    // bars 0 .. filled - 1 come from records of their own
  PACKTIME day = 0;  // the trading day the bars are stamped with
  const TMarketData *m = nullptr;
  int category = 0;
  bool sumAmount = false;
};

// The inputs of today's 1-minute bars: their number (0 for none), never more than capacity.
int TodayMinutesOf(const MinuteRecord *r, int k, int capacity, const TMarketData &m, int category, TodayMinutes *in) {
  if (r == nullptr || k <= 0 || capacity <= 0) return 0;
  int n = IsTradingToday(m, category) ? m.MinuteIndex(category, m.minuteOfDay) + 1 : m.TradingMinutes(category);
  n = std::min(n, capacity);  // never past the block
  if (n <= 0) return 0;
  in->r = r;
  in->k = k;
  in->n = n;
  in->filled = std::max(1, std::min(k - 1, n));
  // Times: the end of each minute on the category's trading day.
  PACKTIME d = PackTimeDate(m.clock);
  const int c = category >= 0 && category < kMaxCategories ? category : 0;
  if (d != PackTimeDate(m.tradingDate[c])) PackedDatePrevDay(d);
  for (int guard = 0; IsWeekendDay(d) && guard < 7; ++guard) PackedDatePrevDay(d);
  in->day = d;
  in->m = &m;
  in->category = category;
  in->sumAmount = SumsAmount(m.Kind());
  return n;
}

// Bar j with the cumulative volume and amount of the records (no time).
BarRecord CumulativeMinuteBar(const TodayMinutes &in, int j) {
  BarRecord b{};
  const MinuteRecord *r = in.r;
  if (j >= in.filled) {
    const BarRecord last = CumulativeMinuteBar(in, in.filled - 1);
    b.close = b.open = b.high = b.low = last.close;
    b.volume = last.volume;
    b.amount = last.amount;
  } else if (j == 0) {
    b.open = r[0].open;
    b.high = r[0].high;
    b.low = r[0].low;
    const MinuteRecord &first = in.k > 1 ? r[1] : r[0];
    b.close = first.close;
    b.volume = first.volume;
    b.amount = first.amount;
    if (in.k > 1) {
      b.high = std::max(r[0].high, r[1].high);
      b.low = std::min(r[0].low, r[1].low);
    }
  } else {
    const MinuteRecord &x = r[j + 1];
    b.close = x.close;
    b.open = x.open;
    b.high = x.high;
    b.low = x.low;
    b.volume = x.volume;
    b.amount = x.amount;
  }
  return b;
}

// Today's 1-minute bar j (0 <= j < n) as MakeIntradayBars gives it.
BarRecord TodayMinuteBar(const TodayMinutes &in, int j) {
  BarRecord b = CumulativeMinuteBar(in, j);
  b.time = AddMinuteOfDay(in.day, in.m->MinuteToTime(in.category, j) + 1);
  if (j >= 1) {
    const BarRecord before = CumulativeMinuteBar(in, j - 1);
    const float v = b.volume - before.volume;
    b.volume = v > 0 ? v : 0.0f;
    if (in.sumAmount) b.amount -= before.amount;
  }
  return b;
}

// ---- Live rebuilds of today's bars ----
//
// A push changes one or two minutes of the minute detail, and every minute-based series
// built on it is rebuilt. Its today's bars up to the period bar that holds the first
// changed minute are the same as before, so only the rest is made again: the minute detail
// counts its changes and keeps where the last one began, and a minute-based series keeps
// what its today's bars were made from and the first 1-minute bar of each. Whatever else
// differs from the last build (a new minute, another day, a reload, a file read, a moved
// block, a bar dropped for its time) makes them all anew. Kept beside the agent array, per
// element, for the agent of one id.
// What today's bars of a minute-based series are made from, besides the minute detail's
// records.
struct TodayBarsInputs {
  int base = -1;
  DWORD baseId = 0;
  const void *baseSeries = nullptr;
  int baseCount = 0;
  const void *series = nullptr;
  const BarRecord *todayBars = nullptr;
  int capacity = 0;
  int fileBars = 0;
  const TMarketData *market = nullptr;
  int category = 0;
  PACKTIME day = 0;
  int minutes = 0;  // today's 1-minute bars
  int period = 0;
  int periodN = 0;
  int marketKind = 0;
  float unit = 1;
  bool operator==(const TodayBarsInputs &) const = default;
};

struct TodayBarsState {
  bool valid = false;        // the fields below describe the last build
  uint32_t baseChanges = 0;  // the base's change count at the last build
  TodayBarsInputs inputs;    // (fileBars: after the last build)
  int made = 0;              // today's period bars in the today's block
  std::vector<int> runStarts;  // the first 1-minute bar of each of them
};

struct AgentSide {
  DWORD id = 0;            // the agent these belong to
  uint32_t changes = 0;    // minute detail: changes of its records
  int changedFrom = 0;     // minute detail: the first record the last change touched
  TodayBarsState today;    // minute-based bars
};
// The side records by element (never destroyed, as the instrument index).
// Tests: builds from scratch (CDataAgent::MatchesRebuildForTests).
bool g_buildFromScratch = false;

std::vector<AgentSide> &Sides() {
  static auto *sides = new std::vector<AgentSide>;
  return *sides;
}

// The side record of a used element (made anew when the element holds another agent).
// Growing the table moves the records: take it again after taking another one.
AgentSide &SideOf(int index) {
  std::vector<AgentSide> &sides = Sides();
  if (index >= static_cast<int>(sides.size())) sides.resize(static_cast<size_t>(index) + 1);
  AgentSide &s = sides[static_cast<size_t>(index)];
  const DWORD id = CDataAgent::At(index)->id;
  if (s.id != id) {
    s = AgentSide();
    s.id = id;
  }
  return s;
}

// Today's 1-minute bars a live rebuild makes on the stack (more go to the today's block).
constexpr int kTodayMinutesOnStack = 256;

// The minute detail of agent `index` changed from record `from` on.
void MinutesChanged(int index, int from) {
  AgentSide &s = SideOf(index);
  ++s.changes;
  s.changedFrom = std::max(from, 0);
}

// Today's period bars of minute-based agent `index` into its today's block, built on the
// base's minute detail: their number; *from is the first that differs from the last build
// (0 when all were made anew).
int MakeTodayBars(int index, bool fileRead, const TMarketData &m, int category, int period, int marketKind, float unit,
                  int fileBars, int *from) {
  *from = 0;
  const CDataAgent *a = CDataAgent::At(index);
  const CDataAgent *base = CDataAgent::At(a->base);
  const AgentSide &baseSide = SideOf(a->base);
  const uint32_t baseChanges = baseSide.changes;
  const int changedFrom = baseSide.changedFrom;
  TodayBarsState &st = SideOf(index).today;

  TodayMinutes in;
  const auto *records = static_cast<const MinuteRecord *>(base->series);
  const int n = TodayMinutesOf(records, base->count, kTodayBarCapacity, m, category, &in);
  TodayBarsInputs inputs;
  inputs.base = a->base;
  inputs.baseId = base->id;
  inputs.baseSeries = base->series;
  inputs.baseCount = base->count;
  inputs.series = a->series;
  inputs.todayBars = a->todayBars;
  inputs.capacity = a->capacity;
  inputs.fileBars = fileBars;
  inputs.market = &m;
  inputs.category = category;
  inputs.day = in.day;
  inputs.minutes = n;
  inputs.period = period;
  inputs.periodN = a->period;
  inputs.marketKind = marketKind;
  inputs.unit = unit;
  // The first 1-minute bar that may differ from the last build; -1: all.
  int dirty = -1;
  if (!fileRead && !g_buildFromScratch && st.valid && n > 0 && st.made > 0 && st.inputs == inputs) {
    if (baseChanges == st.baseChanges) {
      dirty = n - 1;
    } else if (baseChanges == st.baseChanges + 1) {
      // Bar j is made from records j and j + 1.
      dirty = std::min(std::max(changedFrom - 1, 0), n - 1);
    }
  }

  BarRecord *today = a->todayBars;
  int made;
  if (dirty >= 0) {
    // From the period bar that holds the first changed minute (mostly the last one). Its
    // 1-minute bars are made on the stack when they fit, so that only the period bars are
    // written to the agent's block.
    int g = st.made - 1;
    while (g > 0 && st.runStarts[static_cast<size_t>(g)] > dirty) --g;
    const int start = st.runStarts[static_cast<size_t>(g)];
    BarRecord local[kTodayMinutesOnStack];
    BarRecord *minutes = n - start <= kTodayMinutesOnStack ? local : today + start;
    for (int j = start; j < n; ++j) minutes[j - start] = TodayMinuteBar(in, j);
    st.runStarts.resize(static_cast<size_t>(n));
    const int tail = TDataIO::AggregateTodayBars(minutes, n - start, today + g, period, a->period, marketKind,
                                                 st.runStarts.data() + g);
    for (int i = g; i < g + tail; ++i) st.runStarts[static_cast<size_t>(i)] += start;
    made = g + tail;
    *from = g;
  } else {
    for (int j = 0; j < n; ++j) today[j] = TodayMinuteBar(in, j);
    st.runStarts.resize(static_cast<size_t>(std::max(n, 1)));
    made = TDataIO::AggregateTodayBars(today, n, today, period, a->period, marketKind, st.runStarts.data());
  }

  st.valid = true;
  st.baseChanges = baseChanges;
  st.inputs = inputs;
  st.made = made;
  return made;
}

// Kinds 6-10: bars from the files (with a file read) and today's bars from the base.
void BuildBars(int index, bool fileRead) {
  CDataAgent *a = CDataAgent::At(index);
  if (a == nullptr || !a->IsBarKind()) return;
  const int period = ChartPeriod(a->kind, a->period);
  if (period < 0) return;  // kinds 5 and 11 build nothing
  TMarketData *m = MarketOf(a->stk);
  const STKNAME *entry = EntryOf(a->stk);
  // 1. The blocks.
  int capacity = MaxDataRecords;
  if (capacity <= 0 || capacity > kMaxDataRecordsLimit) capacity = kDefaultMaxDataRecords;
  if (a->series == nullptr || a->todayBars == nullptr) {
    if (a->series == nullptr) {
      a->series = EMemAlloc(static_cast<size_t>(capacity) * sizeof(BarRecord));
      a->capacity = a->series ? capacity : 0;
    }
    if (a->todayBars == nullptr) {
      a->todayBars = static_cast<BarRecord *>(EMemAlloc(kTodayBarCapacity * sizeof(BarRecord)));
    }
    if (a->series == nullptr || a->todayBars == nullptr) {
      EMemFree(a->series);
      EMemFree(a->todayBars);
      a->series = nullptr;
      a->todayBars = nullptr;
      a->capacity = a->count = a->fileBars = 0;
      return;
    }
  }
  if (m == nullptr || entry == nullptr) {
    a->count = a->fileBars = 0;
    return;
  }
  capacity = a->capacity;
  BarRecord *bars = static_cast<BarRecord *>(a->series);
  const int n = a->period;
  const int marketKind = m->Kind();
  const int category = CategoryOf(*m, a->stk);
  // 3.
  const float unit = entry->volumeUnit != 0 ? static_cast<float>(entry->volumeUnit) : 1.0f;
  const bool intraday = a->kind == AGENT_MINBARS;
  const bool shortIntraday = period == PERIOD_MIN1 || period == PERIOD_MIN3 || period == PERIOD_MIN5 ||
                             period == PERIOD_MIN15 || period == PERIOD_MIN30 || (period == PERIOD_ANYMIN && n < 60);
  // 4, 5.
  if (fileRead) {
    if (shortIntraday && IsTradingToday(*m, category) && TodayMinutesOnly()) {
      a->fileBars = 0;
      a->lastBarComplete = 1;
      a->fileVolume = a->fileAmount = 0;
    } else {
      char code[8];
      int read = 0;
      int lastComplete = 1;
      BarRecord *buffer = bars;
      if (m->CodeOf(a->stk.index, code)) {
        TDataIO::LoadPeriodBars(&buffer, m->marketNo, code, &read, period, n, capacity, 0, a->id, &lastComplete);
      }
      a = CDataAgent::At(index);
      read = std::clamp(read, 0, capacity);
      a->fileBars = read;
      a->lastBarComplete = static_cast<BYTE>(lastComplete != 0);
      if (unit != 1.0f) {
        for (int i = 0; i < read; ++i) {
          bars[i].volume /= unit;
          if (ScalesAmount(marketKind)) bars[i].amount /= unit;
        }
      }
      a->fileVolume = read > 0 ? bars[read - 1].volume : 0.0f;
      a->fileAmount = read > 0 ? bars[read - 1].amount : 0.0f;
    }
  }
  int fileBars = std::clamp(a->fileBars, 0, capacity);
  // 6. The trading date.
  PACKTIME d = PackTimeDate(m->clock);
  const int c = category >= 0 && category < kMaxCategories ? category : 0;
  if (IsWeekendDay(d) || d != PackTimeDate(m->tradingDate[c])) {
    int guard = 0;
    do {
      PackedDatePrevDay(d);
    } while (IsWeekendDay(d) && ++guard < 7);
  }
  // 7. Today's bars.
  int appended = 0;
  int todayFrom = 0;  // today's bars before this one are as the last build left them
  bool intradayToday = false;
  const CDataAgent *base = a->base >= 0 ? CDataAgent::At(a->base) : nullptr;
  const STKREAL &q = m->quotes[a->stk.index];
  const bool today = base != nullptr && base->count > 0 && base->series != nullptr && !m->IsWeekend() &&
                     PackTimeDate(m->clock) == PackTimeDate(m->tradingDate[c]) &&
                     (fileBars == 0 || CompareDateOnly(d, bars[fileBars - 1].time) >= 0);
  if (today && intraday) {
    const int minutes = m->TradingMinutes(category);
    if (fileBars + minutes > capacity) {
      const int drop = std::min(fileBars, fileBars + minutes - capacity);
      std::memmove(bars, bars + drop, static_cast<size_t>(fileBars - drop) * sizeof(BarRecord));
      fileBars -= drop;
    }
    intradayToday = true;
    appended = MakeTodayBars(index, fileRead, *m, category, period, marketKind, unit, fileBars, &todayFrom);
    a = CDataAgent::At(index);
    appended = std::clamp(appended, 0, capacity - fileBars);
    todayFrom = std::min(todayFrom, appended);
    if (appended > todayFrom) {
      std::memcpy(bars + fileBars + todayFrom, a->todayBars + todayFrom,
                  static_cast<size_t>(appended - todayFrom) * sizeof(BarRecord));
    }
  } else if (today && q.last != 0) {
    const DWORD open = q.open ? q.open : q.last;
    const DWORD high = q.high ? q.high : q.last;
    const DWORD low = q.low ? q.low : q.last;
    bool newBar = period == PERIOD_DAY || fileBars == 0;
    if (!newBar) {
      const PACKTIME lastTime = bars[fileBars - 1].time;
      newBar = (period == PERIOD_WEEK && !IsSameWeek(lastTime, d)) ||
               (period == PERIOD_MONTH && !IsSameMonth(lastTime, d)) ||
               (period == PERIOD_QUARTER && !IsSameQuarter(lastTime, d)) ||
               (period == PERIOD_ANYDAY && a->lastBarComplete);
    }
    if (newBar) {
      if (fileBars >= capacity) {
        std::memmove(bars, bars + 1, static_cast<size_t>(fileBars - 1) * sizeof(BarRecord));
        --fileBars;
      }
      BarRecord &b = bars[fileBars];
      b = BarRecord{d, q.last, open, high, low, q.volume, q.amount, 0};
      appended = 1;
    } else {
      BarRecord &b = bars[fileBars - 1];
      b.time = d;
      if (high > b.high) b.high = high;
      if (b.low == 0 || low < b.low) b.low = low;
      b.close = q.last;
      b.volume = q.volume / unit + a->fileVolume;
      b.amount = ScalesAmount(marketKind) ? q.amount / unit : q.amount + a->fileAmount;
    }
  }
  // 8.
  if (unit != 1.0f) {
    for (int i = fileBars + todayFrom; i < fileBars + appended; ++i) {
      bars[i].volume /= unit;
      if (ScalesAmount(marketKind)) bars[i].amount /= unit;
    }
  }
  int count = fileBars + appended;
  // 9. Times in order: a bar not later than the one kept before it is dropped. Every build
  // leaves its file bars in order, and only a file read changes them, the day-based update
  // the last of them: without a file read the pass starts at the last file bar, or at the
  // first of today's bars this build changed.
  int first = 0;
  if (!fileRead && !g_buildFromScratch) first = intradayToday ? fileBars + todayFrom : std::max(fileBars - 1, 0);
  first = std::clamp(first, 0, count);
  int written = first;
  int removedFileBars = 0;
  bool removedToday = false;
  bool lastFileRemoved = false;
  for (int i = first; i < count; ++i) {
    BarRecord b = bars[i];
    if (intraday) {
      if (PackTimeHour(b.time) >= 24) {
        b.time = AddMinuteOfDay(b.time, static_cast<int>(PackTimeHour(b.time) * 60 + PackTimeMinute(b.time)));
      }
    } else {
      b.time = PackTimeDate(b.time);
    }
    if (written > 0 && b.time <= bars[written - 1].time) {
      if (i < fileBars) ++removedFileBars;
      if (i >= fileBars) removedToday = true;
      if (i == fileBars - 1) lastFileRemoved = true;
      if (i == fileBars && lastFileRemoved) {
        // The run took the last file bar and goes on into today's: today starts a new bar.
        a->lastBarComplete = 1;
        a->fileVolume = bars[written - 1].volume;
        a->fileAmount = bars[written - 1].amount;
      }
      continue;
    }
    if (i == fileBars - 1) lastFileRemoved = false;
    if (i >= fileBars) lastFileRemoved = false;
    bars[written++] = b;
  }
  a->fileBars = fileBars - removedFileBars;
  a->count = written;
  // What the next build may keep of today's bars.
  TodayBarsState &st = SideOf(index).today;
  if (!intradayToday || removedToday) {
    st.valid = false;
  } else {
    st.inputs.fileBars = a->fileBars;
  }
}

void LoadSeries(int index, bool refresh) {
  const CDataAgent *a = CDataAgent::At(index);
  if (a == nullptr) return;
  switch (a->kind) {
    case AGENT_TICKS:
    case AGENT_DEALS: LoadTickSeries(index, refresh); break;
    case AGENT_MINUTES: LoadMinuteSeries(index, refresh); break;
    default: BuildBars(index, true); break;
  }
}

// ---- Notices ----
void NotifyWindows(int index, WPARAM code) {
  const CDataAgent *a = CDataAgent::At(index);
  if (a == nullptr) return;
  HWND windows[kAgentMaxWindows];
  const int n = std::min(a->windowCount, kAgentMaxWindows);
  std::memcpy(windows, a->windows, static_cast<size_t>(n) * sizeof(HWND));
  for (int i = 0; i < n; ++i) SendMessage(windows[i], WM_DATAAGENT_NOTIFY, code, index);
}

// The agent's windows, then each dependent rebuilt (codes 0 and 100) and its windows.
void NotifyAll(int index, WPARAM code) {
  NotifyWindows(index, code);
  const CDataAgent *a = CDataAgent::At(index);
  if (a == nullptr) return;
  int dependents[kAgentMaxDependents];
  const int n = std::min(a->dependentCount, kAgentMaxDependents);
  std::memcpy(dependents, a->dependents, static_cast<size_t>(n) * sizeof(int));
  for (int i = 0; i < n; ++i) {
    if (code == kAgentNotifyLive || code == kAgentNotifyReloaded) BuildBars(dependents[i], false);
    NotifyWindows(dependents[i], code);
  }
}

// ---- Live merges ----
void AddSide(CDataAgent *a, DWORD mask, float volume) {
  if (mask & CHANGE_BUYERDEAL) {
    a->buyVolume += volume;
  } else if (mask & CHANGE_SELLERDEAL) {
    a->sellVolume += volume;
  } else {
    a->buyVolume += volume / 2;
    a->sellVolume += volume / 2;
  }
}
BYTE SideOf(DWORD mask) { return (mask & CHANGE_BUYERDEAL) ? 0 : (mask & CHANGE_SELLERDEAL) ? 1 : 2; }

void MergeTicks(int index, const TMarketData &m, int category, const STKREAL &q, DWORD mask) {
  CDataAgent *a = CDataAgent::At(index);
  if (!(mask & CHANGE_NEWDEAL) || a->series == nullptr || a->count >= a->capacity) return;
  // A repeat of the last deal: the day's volume has not grown past the series'.
  if (a->count > 0 && a->lastTotalVolume >= q.volume && !PriceDeals(m, category)) return;
  TickRecord *recs = static_cast<TickRecord *>(a->series);
  TickRecord &t = recs[a->count];
  std::memset(&t, 0, sizeof t);
  t.time = m.clock;
  t.price = q.last;
  t.volume = Sanitize(q.lastVolume);
  t.amount = Sanitize(q.amount);
  t.side = 2;
  bool refresh = false;
  if (m.Kind() == 2 && a->count > 0) {
    const float change = std::fabs(t.amount - recs[a->count - 1].amount);
    if (change > t.volume) {
      t.volume = change;
      refresh = true;
    }
  }
  if (a->count > 0 && t.volume > 0) {
    if (a->kind == AGENT_TICKS) {
      if (!SumsAmount(m.Kind())) {
        a->money += static_cast<float>(t.price) * t.volume;
        a->moneyVolume += t.volume;
      }
      AddSide(a, mask, t.volume);
    }
    t.side = SideOf(mask);
  }
  ++a->count;
  ++a->liveCount;
  a->lastTotalVolume = q.volume;
  if (refresh) RequestRefresh(*a);
  if (a->count >= a->capacity - kSeriesReloadMargin) LoadTickSeries(index, true);
}

// Minute m of the detail takes the push (the volumes continue from the minutes before).
void UpdateMinute(MinuteRecord *r, int m, const STKREAL &q) {
  MinuteRecord &cur = r[m];
  cur.close = q.last;
  cur.amount = Sanitize(q.amount);
  if (cur.money <= 0.000001f && m >= 1) cur.money = r[m - 1].money;
  if (m == 0 || q.volume >= r[m - 1].volume) {
    cur.money += (q.volume - cur.volume) * static_cast<float>(q.last);
    cur.volume = q.volume;
  } else if (m == 1) {
    cur.volume = r[0].volume;
    cur.money = r[0].money;
  } else if (q.volume >= r[m - 2].volume) {
    r[m - 1].volume = r[m - 2].volume;
    r[m - 1].money = r[m - 2].money;
    cur.money = r[m - 2].money + (q.volume - r[m - 2].volume) * static_cast<float>(q.last);
    cur.volume = q.volume;
  }
  if (q.last > cur.high) cur.high = q.last;
  if (cur.low == 0 || q.last < cur.low) cur.low = q.last;
}

void MergeMinutes(int index, const TMarketData &m, int category, const STKREAL &q, DWORD mask) {
  CDataAgent *a = CDataAgent::At(index);
  if (!(mask & CHANGE_NEWDEAL) || a->series == nullptr) return;
  MinuteRecord *r = static_cast<MinuteRecord *>(a->series);
  if (a->count > 0 && r[a->count - 1].volume >= q.volume && !PriceDeals(m, category)) return;
  const int due = MinutesDue(m, category);
  if (due + 1 > a->capacity) return;  // never past the block
  const int marketKind = m.Kind();
  float previousThird = 0;
  if (a->count == due + 1) {
    previousThird = r[due].amount;
    MinutesChanged(index, due - 1);  // the minute before may take its own volume back
    UpdateMinute(r, due, q);
  } else if (a->count <= due) {
    MinutesChanged(index, std::min(a->count, due - 1));
    const STKNAME *entry = EntryOf(a->stk);
    DWORD firstPrice = due == 1 ? q.open : q.reference;
    if (firstPrice == 0) firstPrice = q.reference != 0 ? q.reference : (entry ? entry->priceDivisor : 0);
    const STKDAY &day = m.days[a->stk.index];
    const float firstThird = day.received ? Sanitize(day.refVolume) : 0.0f;
    for (int i = a->count; i < due; ++i) FlatMinute(r[i], i > 0 ? &r[i - 1] : nullptr, firstPrice, firstThird, marketKind);
    MinuteRecord &cur = r[due];
    const MinuteRecord *prev = due > 0 ? &r[due - 1] : nullptr;
    cur.close = cur.open = cur.high = cur.low = q.last;
    cur.volume = prev ? prev->volume : 0.0f;
    cur.money = prev ? prev->money : 0.0f;
    cur.amount = prev ? prev->amount : firstThird;
    previousThird = cur.amount;
    UpdateMinute(r, due, q);
    a->count = due + 1;
  } else {
    return;
  }
  if (marketKind == 2 && due >= 1 && std::fabs(r[due].amount - previousThird) > q.lastVolume) RequestRefresh(*a);
  const float deal = Sanitize(q.lastVolume);
  if (deal > 0) {
    if (!SumsAmount(marketKind)) {
      a->money += static_cast<float>(q.last) * deal;
      a->moneyVolume += deal;
    }
    AddSide(a, mask, deal);
  }
  if (a->count >= a->capacity - kSeriesReloadMargin) LoadMinuteSeries(index, true);
}

bool SameInstrument(const CDataAgent &a, const STKPTR &stk) {
  return a.stk.market == stk.market && a.stk.index == stk.index;
}

// A copy on the stack of an instrument's agents for one push (the list may be made again
// while a push is being merged); more go to the heap.
constexpr int kAgentsPerInstrumentOnStack = 64;

void LiveAgentsOf(const STKPTR &stk, const int **first, const int **last) {
  InstrumentIndex &x = ByInstrument();
  if (x.stale) {
    std::vector<std::pair<uint32_t, int>> pairs;
    for (int i = 0; i < Agents().GetSize(); ++i) {
      const CDataAgent *a = CDataAgent::At(i);
      if (a->IsLive()) pairs.emplace_back(InstrumentKey(a->stk), i);
    }
    std::sort(pairs.begin(), pairs.end());
    x.keys.resize(pairs.size());
    x.agents.resize(pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i) {
      x.keys[i] = pairs[i].first;
      x.agents[i] = pairs[i].second;
    }
    x.stale = false;
  }
  const auto range = std::equal_range(x.keys.begin(), x.keys.end(), InstrumentKey(stk));
  *first = x.agents.data() + (range.first - x.keys.begin());
  *last = x.agents.data() + (range.second - x.keys.begin());
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The array

CDataAgent *CDataAgent::At(int agent) {
  if (agent < 0 || agent >= Agents().GetSize()) return nullptr;
  return Agents().GetItems() + agent;
}

int CDataAgent::ArraySize() { return Agents().GetSize(); }

int CDataAgent::LiveCount() {
  int n = 0;
  for (int i = 0; i < Agents().GetSize(); ++i) n += At(i)->IsLive();
  return n;
}

size_t CDataAgent::MemoryUsed() {
  size_t bytes = EMemSize(Agents().GetItems());
  for (int i = 0; i < Agents().GetSize(); ++i) {
    const CDataAgent *a = At(i);
    bytes += EMemSize(a->series) + EMemSize(a->todayBars);
  }
  return bytes;
}

void CDataAgent::ReleaseAll() {
  AgentsChanged();
  for (int i = 0; i < Agents().GetSize(); ++i) {
    CDataAgent *a = At(i);
    EMemFree(a->series);
    EMemFree(a->todayBars);
    Clear(a);
  }
  Agents().RemoveAll();
}

bool CDataAgent::MatchesRebuildForTests(int agent) {
  CDataAgent *a = At(agent);
  if (a == nullptr || !a->IsLive() || !a->IsBarKind() || a->series == nullptr || a->todayBars == nullptr) return false;
  const CDataAgent kept = *a;
  const auto *bars = static_cast<const BarRecord *>(a->series);
  // A build without a file read writes no further than today's bars after the file bars.
  const int written = std::min(a->capacity, std::max(a->count, a->fileBars + kTodayBarCapacity) + 1);
  const std::vector<BarRecord> series(bars, bars + written);
  const std::vector<BarRecord> today(a->todayBars, a->todayBars + kTodayBarCapacity);
  const AgentSide side = SideOf(agent);
  g_buildFromScratch = true;
  BuildBars(agent, false);
  g_buildFromScratch = false;
  a = At(agent);
  const bool same = a->count == kept.count && a->fileBars == kept.fileBars &&
                    a->lastBarComplete == kept.lastBarComplete &&
                    std::memcmp(&a->fileVolume, &kept.fileVolume, sizeof(float)) == 0 &&
                    std::memcmp(&a->fileAmount, &kept.fileAmount, sizeof(float)) == 0 &&
                    std::memcmp(a->series, series.data(), static_cast<size_t>(kept.count) * sizeof(BarRecord)) == 0;
  std::memcpy(a->series, series.data(), series.size() * sizeof(BarRecord));
  std::memcpy(a->todayBars, today.data(), today.size() * sizeof(BarRecord));
  *a = kept;
  SideOf(agent) = side;
  return same;
}

// ---------------------------------------------------------------------------------------
// Attach and detach

int CDataAgent::Attach(const STKPTR &stk, int kind, int period, LPARAM subscriber, int type) {
  if (kind < AGENT_TICKS || kind > AGENT_BARS11 || kind == 4) return -1;
  if (type != AGENT_SUB_WINDOW && type != AGENT_SUB_AGENT) return -1;
  AgentsChanged();
  if (kind <= AGENT_DEALS || kind == AGENT_MINUTES) period = 0;
  // 1. A live agent of the series with room for the subscriber.
  for (int i = 0; i < Agents().GetSize(); ++i) {
    CDataAgent *a = At(i);
    if (!a->IsLive() || !SameInstrument(*a, stk) || a->kind != kind) continue;
    if (kind >= AGENT_MINUTES && a->period != period) continue;
    if (type == AGENT_SUB_WINDOW && a->windowCount < kAgentMaxWindows) {
      a->windows[a->windowCount++] = reinterpret_cast<HWND>(subscriber);
      return i;
    }
    if (type == AGENT_SUB_AGENT && a->dependentCount < kAgentMaxDependents) {
      a->dependents[a->dependentCount++] = static_cast<int32_t>(subscriber);
      return i;
    }
  }
  // 2. A new one: the first unused element, or a new element.
  int index = -1;
  for (int i = 0; i < Agents().GetSize(); ++i) {
    if (!At(i)->IsLive()) {
      index = i;
      break;
    }
  }
  if (index < 0) {
    CDataAgent blank;
    Clear(&blank);
    index = Agents().Add(blank);
    if (index < 0) return -1;
  }
  CDataAgent *a = At(index);
  Clear(a);
  a->stk = STKPTR(stk.market, 0, stk.index);
  a->kind = static_cast<int8_t>(kind);
  a->period = period;
  a->id = g_nextId++;
  if (g_nextId == 0) g_nextId = 1;
  if (type == AGENT_SUB_WINDOW) {
    a->windows[a->windowCount++] = reinterpret_cast<HWND>(subscriber);
  } else {
    a->dependents[a->dependentCount++] = static_cast<int32_t>(subscriber);
  }
  // 3. Load.
  if (kind <= AGENT_MINUTES) {
    a->recordSize = kind == AGENT_MINUTES ? static_cast<int>(sizeof(MinuteRecord)) : static_cast<int>(sizeof(TickRecord));
    LoadSeries(index, true);
  } else {
    a->recordSize = sizeof(BarRecord);
    const int base = Attach(stk, AGENT_MINUTES, 0, index, AGENT_SUB_AGENT);
    a = At(index);  // the array may have moved
    a->base = base;
    BuildBars(index, true);
  }
  return index;
}

void CDataAgent::Detach(int agent, LPARAM subscriber, int type) {
  CDataAgent *a = At(agent);
  if (a == nullptr || !a->IsLive()) return;
  AgentsChanged();
  if (type == AGENT_SUB_WINDOW) {
    const HWND w = reinterpret_cast<HWND>(subscriber);
    for (int i = 0; i < a->windowCount; ++i) {
      if (a->windows[i] != w) continue;
      std::memmove(a->windows + i, a->windows + i + 1, static_cast<size_t>(a->windowCount - i - 1) * sizeof(HWND));
      a->windows[--a->windowCount] = nullptr;
      break;
    }
  } else if (type == AGENT_SUB_AGENT) {
    for (int i = 0; i < a->dependentCount; ++i) {
      if (a->dependents[i] != static_cast<int32_t>(subscriber)) continue;
      std::memmove(a->dependents + i, a->dependents + i + 1,
                   static_cast<size_t>(a->dependentCount - i - 1) * sizeof(int32_t));
      a->dependents[--a->dependentCount] = 0;
      break;
    }
  }
  if (a->IsLive()) return;
  const int base = a->base;
  EMemFree(a->series);
  EMemFree(a->todayBars);
  Clear(a);
  if (base >= 0 && base != agent) Detach(base, agent, AGENT_SUB_AGENT);
}

namespace {
// The records a window sees of an agent's series (kind 2: the last 50), or null.
BYTE *ShownSeries(int agent, int *count) {
  const CDataAgent *a = CDataAgent::At(agent);
  *count = 0;
  if (a == nullptr || !a->IsLive() || a->series == nullptr) return nullptr;
  int n = a->count;
  BYTE *p = static_cast<BYTE *>(a->series);
  if (a->kind == AGENT_DEALS && n > kLatestDealsShown) {
    p += static_cast<size_t>(n - kLatestDealsShown) * sizeof(TickRecord);
    n = kLatestDealsShown;
  }
  *count = n;
  return p;
}
}  // namespace

const void *CDataAgent::GetData(int agent, int *count) {
  int n = 0;
  const void *p = ShownSeries(agent, &n);
  if (count) *count = n;
  return p;
}

int FillTickOpenInterest(TickRecord *records, int count, int from) {
  if (records == nullptr) return 0;
  int changed = 0;
  for (int i = count - 2; i >= std::max(from, 0); --i) {
    if (records[i].amount > 0) continue;
    records[i].amount = records[i + 1].amount;
    ++changed;
  }
  return changed;
}

int CDataAgent::FillOpenInterest(int agent, int from) {
  const CDataAgent *a = At(agent);
  if (a == nullptr || (a->kind != AGENT_TICKS && a->kind != AGENT_DEALS)) return 0;
  int n = 0;
  TickRecord *records = reinterpret_cast<TickRecord *>(ShownSeries(agent, &n));
  return FillTickOpenInterest(records, n, from);
}

// ---------------------------------------------------------------------------------------
// Reloads, requests, pushes

void CDataAgent::Reload(int agent) {
  const CDataAgent *a = At(agent);
  if (a == nullptr || !a->IsLive()) return;
  if (a->IsBarKind()) {
    const int base = a->base;
    if (base >= 0) Reload(base);  // which rebuilds this agent as its dependent
    BuildBars(agent, true);
  } else {
    LoadSeries(agent, true);
  }
  NotifyAll(agent, kAgentNotifyReloaded);
}

void CDataAgent::RequestMore(int agent) {
  const CDataAgent *a = At(agent);
  if (a == nullptr || !a->IsLive() || a->kind < AGENT_MINBARS || a->kind > AGENT_QUARTERS) return;
  if (a->count >= MaxDataRecords) return;
  IRequestOps *ops = GetRequestOps();
  if (ops == nullptr) return;
  int period = PERIOD_DAY;
  int minutes = a->period;
  if (a->kind == AGENT_MINBARS) {
    const int n = a->period > 0 ? a->period : 1;
    if (n % 60 == 0) {
      period = PERIOD_MIN60;
      minutes = n / 60;
    } else if (n % 5 == 0) {
      period = PERIOD_MIN5;
      minutes = n / 5;
    } else {
      period = PERIOD_MIN1;
      minutes = n;
    }
  } else {
    static const int kPeriods[] = {PERIOD_DAY, PERIOD_WEEK, PERIOD_MONTH, PERIOD_QUARTER};
    period = kPeriods[a->kind - AGENT_DAYBARS];
  }
  ops->RequestBars(a->stk.market, a->stk.index, period, minutes, 1, a->id);
}

void CDataAgent::DispatchRealData(const STKPTR &stk, const STKREAL *quote, DWORD mask) {
  TMarketData *m = MarketOf(stk);
  if (m == nullptr || quote == nullptr) return;
  const int category = CategoryOf(*m, stk);
  if (!m->IsInSession(category)) return;  // outside the sessions nothing changes
  // In agent order, as a walk over the whole array would meet them.
  const int *first = nullptr;
  const int *last = nullptr;
  LiveAgentsOf(stk, &first, &last);
  int agents[kAgentsPerInstrumentOnStack];
  std::vector<int> many;
  const int count = static_cast<int>(last - first);
  int *list = agents;
  if (count > kAgentsPerInstrumentOnStack) {
    many.assign(first, last);
    list = many.data();
  } else {
    std::copy(first, last, agents);
  }
  for (int k = 0; k < count; ++k) {
    const int i = list[k];
    const CDataAgent *a = At(i);
    if (a == nullptr || !a->IsLive() || !SameInstrument(*a, stk)) continue;
    switch (a->kind) {
      case AGENT_TICKS:
      case AGENT_DEALS: MergeTicks(i, *m, category, *quote, mask); break;
      case AGENT_MINUTES: MergeMinutes(i, *m, category, *quote, mask); break;
      default: continue;  // bar agents hear it through their base
    }
    NotifyAll(i, kAgentNotifyLive);
  }
}

void CDataAgent::DispatchHistory(const STKPTR &stk, int kind, int period, int code) {
  for (int i = 0; i < Agents().GetSize(); ++i) {
    const CDataAgent *a = At(i);
    if (!a->IsLive() || !SameInstrument(*a, stk)) continue;
    bool match;
    if (kind == AGENT_MINBARS) {
      const int n = a->period;
      match = a->kind == AGENT_MINBARS &&
              (period == 60   ? n % 60 == 0
               : period == 5  ? n % 5 == 0 && n % 60 != 0
               : period == 1  ? n % 5 != 0
                              : n == period);
    } else if (kind == AGENT_DAYBARS) {
      match = a->kind >= AGENT_DAYBARS && a->kind <= AGENT_BARS11;
    } else {
      match = a->kind == kind && (kind == AGENT_TICKS || kind == AGENT_DEALS || a->period == period);
    }
    if (!match) continue;
    if (code == static_cast<int>(kAgentNotifyReloaded)) {
      if (a->IsBarKind()) {
        BuildBars(i, true);
      } else {
        LoadSeries(i, false);
      }
    }
    NotifyAll(i, static_cast<WPARAM>(code));
  }
}

void CDataAgent::ReloadInstrument(const STKPTR &stk) {
  for (int i = 0; i < Agents().GetSize(); ++i) {
    const CDataAgent *a = At(i);
    if (a->IsLive() && SameInstrument(*a, stk)) Reload(i);
  }
}

void CDataAgent::ReloadMarket(int market, int category) {
  for (int i = 0; i < Agents().GetSize(); ++i) {
    const CDataAgent *a = At(i);
    if (!a->IsLive()) continue;
    if (market != 255 && a->stk.market != market) continue;
    if (category != 255 && a->stk.category != category) continue;
    Reload(i);
  }
}

int CDataAgent::FollowNameTable(int market, std::vector<HWND> *windows) {
  const TMarketData *m = TDataIO::Market(market);
  if (m == nullptr) return 0;
  int left = 0;
  for (int i = 0; i < Agents().GetSize(); ++i) {
    CDataAgent *a = At(i);
    if (!a->IsLive() || a->stk.market != market) continue;
    for (int w = 0; windows != nullptr && w < a->windowCount; ++w) {
      if (std::find(windows->begin(), windows->end(), a->windows[w]) == windows->end()) windows->push_back(a->windows[w]);
    }
    STKPTR stk = a->stk;
    if (m->FollowReplacedTable(&stk)) {
      a->stk = stk;
    } else {
      a->stk = STKPTR::Empty();
      ++left;
    }
  }
  AgentsChanged();
  return left;
}

void CDataAgent::CycleToKind(int code, int n, int *kind, int *period) {
  int k = AGENT_DAYBARS;
  int p = 1;
  switch (code) {
    case PERIOD_MIN1: k = AGENT_MINBARS; p = 1; break;
    case PERIOD_MIN3: k = AGENT_MINBARS; p = 3; break;
    case PERIOD_ANYMIN: k = AGENT_MINBARS; p = n; break;
    case PERIOD_MIN5: k = AGENT_MINBARS; p = 5; break;
    case PERIOD_MIN15: k = AGENT_MINBARS; p = 15; break;
    case PERIOD_MIN30: k = AGENT_MINBARS; p = 30; break;
    case PERIOD_MIN60: k = AGENT_MINBARS; p = 60; break;
    case PERIOD_MIN120: k = AGENT_MINBARS; p = 120; break;
    case PERIOD_MIN240: k = AGENT_MINBARS; p = 240; break;
    case PERIOD_ANYDAY: k = AGENT_DAYBARS; p = n; break;
    case PERIOD_WEEK: k = AGENT_WEEKS; break;
    case PERIOD_MONTH: k = AGENT_MONTHS; break;
    case PERIOD_QUARTER: k = AGENT_QUARTERS; break;
    default: break;
  }
  if (kind) *kind = k;
  if (period) *period = p;
}

// ---------------------------------------------------------------------------------------

int MakeIntradayBars(const MinuteRecord *r, int k, BarRecord *out, int capacity, const TMarketData &m, int category) {
  if (out == nullptr) return 0;
  TodayMinutes in;
  const int n = TodayMinutesOf(r, k, capacity, m, category, &in);
  for (int j = 0; j < n; ++j) out[j] = TodayMinuteBar(in, j);
  return n;
}

namespace {

class DataAgentSeries final : public IReplySeries {
 public:
  void TakeDayData(const STKPTR &stk) override { CDataAgent::ReloadInstrument(stk); }
};

}  // namespace

IReplySeries &DataAgentReplySeries() {
  static DataAgentSeries series;
  return series;
}
