/*
 * Converts bar prices across ex-rights events and finds which event markers lie in a date range,
 * with their tip texts. An adjustment turns a WeightRecord into factors, runs the four prices of a
 * bar through one formula per event and truncates after each event, so the order of events affects
 * the result. Lookups and tips search the record arrays by halving, so these have to be sorted by
 * ascending date; the backward pass over many bars needs ascending bars as well. Nothing is kept
 * between calls: results go into the caller's bars or text buffer, and InfoMineTip also writes
 * into the records.
 */
#include "techchart/ExRights.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "elib/PackTime.h"

namespace {

// s, r and z are shares per 10 held, so a stored 30000 becomes 3; p and d stay in the same price
// units as the bar.
struct EventFactors {
  long double s, r, z, p, d;
};

EventFactors FactorsOf(const WeightRecord &e) {
  return {e.bonus * 0.0001L, e.rights * 0.0001L, e.capitalised * 0.0001L, static_cast<long double>(e.rightsPrice),
          static_cast<long double>(e.dividend)};
}

DWORD ToPrice(long double v) {
  v = std::trunc(v);
  // Written as a negated test so that a NaN also ends as 0. Above the 32-bit range the price stays
  // at the largest DWORD instead of wrapping.
  if (!(v > 0)) return 0;
  if (v > 4294967295.0L) return 0xFFFFFFFFu;
  return static_cast<DWORD>(v);
}

// Undoes Forward apart from truncation: with a dividend of 50 as the only factor, 995 gives (10 *
// 995 + 50) * 0.1 = 1000.
DWORD Backward(DWORD price, const EventFactors &f) {
  return ToPrice(((10 + f.s + f.r + f.z) * price - f.r * f.p + f.d) * 0.1L);
}
// Ten old shares plus the money paid for the rights, less the dividend, are spread over the
// enlarged number of shares. A price of 1000 with a dividend of 50 alone gives (10000 - 50) / 10 =
// 995. The divisor is at least 10.
DWORD Forward(DWORD price, const EventFactors &f) {
  return ToPrice((f.r * f.p + 10 * static_cast<long double>(price) - f.d) / (10 + f.s + f.r + f.z));
}

// Both formulas grow with the price, so a low that was not above the high stays that way after
// truncation.
template <class Fn>
void ApplyToPrices(BarRecord &bar, Fn fn) {
  bar.open = fn(bar.open);
  bar.high = fn(bar.high);
  bar.low = fn(bar.low);
  bar.close = fn(bar.close);
}

// Copied bytewise because the date sits at offset 3 of its record, where a direct uint32_t read
// would be misaligned.
uint32_t ReadU32(const uint8_t *p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// The first of `count` sorted entries for which `before(i)` is false (count when none).
template <class Before>
uint32_t PartitionPoint(uint32_t count, Before before) {
  uint32_t lo = 0, hi = count;
  // Entries below lo satisfy before, those from hi on do not; mid stays below hi, so the gap
  // shrinks each round.
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (before(mid)) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

uint32_t MineDateAt(const uint8_t *records, uint32_t i) { return InfoMineDate(records + i * kInfoMineRecordSize); }

// First record dated on or after `from` (yyyymmdd); count when none.
uint32_t FirstInfoMineFrom(const uint8_t *records, uint32_t count, uint32_t from) {
  return PartitionPoint(count, [&](uint32_t i) { return MineDateAt(records, i) < from; });
}
// Number of records dated on or before `to`; the last of them is that number - 1.
uint32_t InfoMinesUpTo(const uint8_t *records, uint32_t count, uint32_t to) {
  return PartitionPoint(count, [&](uint32_t i) { return MineDateAt(records, i) <= to; });
}
uint32_t FirstWeightFrom(const WeightRecord *e, uint32_t count, uint32_t from) {
  return PartitionPoint(count, [&](uint32_t i) { return e[i].date < from; });
}
uint32_t WeightsUpTo(const WeightRecord *e, uint32_t count, uint32_t to) {
  return PartitionPoint(count, [&](uint32_t i) { return e[i].date <= to; });
}

// Appends a piece when it fits with its NUL; false when it does not.
bool Append(char *text, size_t size, size_t *used, const char *piece) {
  const size_t n = std::strlen(piece);
  // A refused piece leaves text and *used alone, so what was gathered earlier stays a terminated
  // string.
  if (*used + n + 1 > size) return false;
  std::memcpy(text + *used, piece, n + 1);
  *used += n;
  return true;
}

void CutFinalLineBreak(char *text, size_t *used) {
  if (*used >= 2 && text[*used - 2] == '\r' && text[*used - 1] == '\n') {
    *used -= 2;
    text[*used] = 0;
  }
}

}  // namespace

uint32_t InfoMineDate(const uint8_t *record) { return ReadU32(record + kInfoMineDateOffset); }

const char *InfoMineTitle(uint8_t *record) {
  record[kInfoMineTitleEnd] = 0;
  return reinterpret_cast<const char *>(record + kInfoMineTitleOffset);
}

// The count has to be exact: the walk starts just below it, and an event dated after the bar ends
// the loop before the older ones that do apply.
void AdjustBarBackward(BarRecord &bar, const WeightRecord *events, uint32_t eventsOnOrBefore) {
  for (uint32_t k = eventsOnOrBefore; k-- > 0;) {
    if (CompareDateOnly(bar.time, events[k].date) < 0) break;
    const EventFactors f = FactorsOf(events[k]);
    ApplyToPrices(bar, [&](DWORD p) { return Backward(p, f); });
  }
}

// The first event not later than the bar ends the walk, since those below it are older still. An
// event on the bar's own date is left out, as that bar already trades on the new basis.
void AdjustBarForward(BarRecord &bar, const WeightRecord *events, uint32_t eventCount) {
  for (uint32_t k = eventCount; k-- > 0;) {
    if (CompareDateOnly(bar.time, events[k].date) >= 0) break;
    const EventFactors f = FactorsOf(events[k]);
    ApplyToPrices(bar, [&](DWORD p) { return Forward(p, f); });
  }
}

void AdjustBarsBackward(BarRecord *bars, uint32_t barCount, const WeightRecord *events, uint32_t eventCount) {
  if (bars == nullptr || events == nullptr || barCount == 0 || eventCount == 0) return;
  // i carries over from bar to bar and only grows. With events on 10 March and 20 June, a bar of 1
  // April gets i = 1 and one of 20 June gets i = 2.
  uint32_t i = 0;
  for (uint32_t b = 0; b < barCount; ++b) {
    while (i < eventCount && CompareDateOnly(bars[b].time, events[i].date) >= 0) ++i;
    AdjustBarBackward(bars[b], events, i);
  }
}

void AdjustBarsForward(BarRecord *bars, uint32_t barCount, const WeightRecord *events, uint32_t eventCount) {
  if (bars == nullptr || events == nullptr || barCount == 0 || eventCount == 0) return;
  for (uint32_t b = 0; b < barCount; ++b) AdjustBarForward(bars[b], events, eventCount);
}

int FindInfoMine(const uint8_t *records, uint32_t count, uint32_t from, uint32_t to) {
  if (to < from || records == nullptr || count == 0) return -1;
  if (to < InfoMineDate(records) || InfoMineDate(records + (count - 1) * kInfoMineRecordSize) < from) return -1;
  const uint32_t upTo = InfoMinesUpTo(records, count, to);
  if (upTo == 0) return -1;
  const uint32_t last = upTo - 1;
  // The newest record up to `to` may still lie before the range: with records 20240105 and
  // 20240210, the range 20240106 to 20240201 finds the first one and rejects it.
  return InfoMineDate(records + last * kInfoMineRecordSize) >= from ? static_cast<int>(last) : -1;
}

bool HasWeightEvent(const WeightRecord *events, uint32_t count, uint32_t from, uint32_t to) {
  if (events == nullptr || count == 0 || to < events[0].date || events[count - 1].date < from) return false;
  const uint32_t i = FirstWeightFrom(events, count, from);
  return i < count && (events[i].date == from || events[i].date <= to);
}

bool InfoMineTip(uint8_t *records, uint32_t count, char *text, size_t size, uint32_t from, uint32_t to) {
  if (text == nullptr || size == 0) return false;
  text[0] = 0;
  if (to < from || records == nullptr || count == 0) return false;
  if (to < InfoMineDate(records) || InfoMineDate(records + (count - 1) * kInfoMineRecordSize) < from) return false;
  const uint32_t lo = FirstInfoMineFrom(records, count, from);
  const uint32_t upTo = InfoMinesUpTo(records, count, to);
  // upTo is tested first because taking 1 from an unsigned 0 would wrap. The second test catches a
  // range that falls between two records.
  if (upTo == 0 || upTo - 1 < lo) return false;
  const uint32_t hi = upTo - 1;
  size_t used = 0;
  Append(text, size, &used, "历史信息地雷（双击标记查看）\r\n\r\n");
  int shown = 0;
  // Lowering i inside the test lets the body see hi down to lo and ends the loop correctly even
  // when lo is 0.
  for (uint32_t i = hi + 1; i-- > lo && shown < kInfoMineTipTitles; ++shown) {
    if (!Append(text, size, &used, InfoMineTitle(records + i * kInfoMineRecordSize))) break;
    if (!Append(text, size, &used, "\r\n")) break;
  }
  // With 8 records in the range the six newest are tried and the closing line follows; with 6 or
  // fewer the last line break is cut instead.
  if (hi - lo + 1 > static_cast<uint32_t>(kInfoMineTipTitles)) {
    Append(text, size, &used, "\r\n更多内容请双击标记查看。");
  } else {
    CutFinalLineBreak(text, &used);
  }
  return true;
}

bool WeightTip(const WeightRecord *events, uint32_t count, char *text, size_t size, uint32_t from, uint32_t to,
               int decimals, uint32_t priceDivisor) {
  if (text == nullptr || size == 0) return false;
  text[0] = 0;
  if (events == nullptr || count == 0 || to < events[0].date || events[count - 1].date < from) return false;
  const uint32_t lo = FirstWeightFrom(events, count, from);
  const uint32_t upTo = WeightsUpTo(events, count, to);
  if (upTo == 0) return false;
  const uint32_t hi = upTo - 1;
  const double divisor = priceDivisor == 0 ? 1.0 : static_cast<double>(priceDivisor);
  decimals = std::clamp(decimals, 0, 10);
  size_t used = 0;
  char piece[256];
  char format[64];
  bool fits = true;
  // For a range between two events lo is hi + 1, so nothing is appended and the empty text makes
  // the result false.
  for (uint32_t j = lo; fits && j <= hi && j < lo + 3 && j < count; ++j) {
    const WeightRecord &e = events[j];
    if (j != lo) fits = Append(text, size, &used, "\r\n");
    if (fits) {
      std::snprintf(piece, sizeof piece, "除权日 %04d-%02d-%02d\r\n", static_cast<int>(PackTimeYear(e.date)),
                    static_cast<int>(PackTimeMonth(e.date)), static_cast<int>(PackTimeDay(e.date)));
      fits = Append(text, size, &used, piece);
    }
    if (fits && e.bonus != 0) {
      std::snprintf(piece, sizeof piece, "每10股送%.3f股\r\n", e.bonus * 0.0001);
      fits = Append(text, size, &used, piece);
    }
    if (fits && e.rights != 0) {
      std::snprintf(piece, sizeof piece, "每10股配%.3f股\r\n", e.rights * 0.0001);
      fits = Append(text, size, &used, piece);
    }
    if (fits && e.rightsPrice != 0) {
      // Built in two steps: 2 decimals make the format %-.2f, which prints a rightsPrice of 1250
      // with divisor 100 as 12.50.
      std::snprintf(format, sizeof format, "配股价%%-.%df元\r\n", decimals);
      std::snprintf(piece, sizeof piece, format, e.rightsPrice / divisor);
      fits = Append(text, size, &used, piece);
    }
    if (fits && e.dividend != 0) {
      std::snprintf(format, sizeof format, "每10股送红利%%-.%df元\r\n", decimals);
      std::snprintf(piece, sizeof piece, format, e.dividend / divisor);
      fits = Append(text, size, &used, piece);
    }
    if (fits && e.capitalised != 0) {
      std::snprintf(piece, sizeof piece, "每10股转增%.3f股\r\n", e.capitalised * 0.0001);
      fits = Append(text, size, &used, piece);
    }
    // An event with none of the five price factors only changes the share capital, so the capital
    // figures appear for such events alone.
    if (e.bonus == 0 && e.rights == 0 && e.rightsPrice == 0 && e.dividend == 0 && e.capitalised == 0) {
      if (fits && e.tradableCapital != 0) {
        std::snprintf(piece, sizeof piece, "上市后流通股本%u万股\r\n", e.tradableCapital);
        fits = Append(text, size, &used, piece);
      }
      if (fits && e.totalCapital != 0) {
        std::snprintf(piece, sizeof piece, "上市后总股本%u万股\r\n", e.totalCapital);
        fits = Append(text, size, &used, piece);
      }
    }
  }
  CutFinalLineBreak(text, &used);
  return used > 0;
}
