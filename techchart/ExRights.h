// Ex-rights adjustment of bar prices and the two kinds of event markers of the technical
// chart: ex-rights events from the instrument's weight file and information mines from its
// base-information index. Window-free: the chart holds the records and calls these.
#pragma once

#include <cstddef>
#include <cstdint>

#include "datacore/StockTypes.h"

#pragma pack(push, 1)
// One ex-rights event of a weight file ("%sdata\%s\weight\%s.wgt"), little-endian.
struct WeightRecord {
  uint32_t date;          // packed time, hour and minute 0
  uint32_t bonus;         // 送股 per 10 shares, 1/10000 share
  uint32_t rights;        // 配股 per 10 shares, 1/10000 share
  uint32_t rightsPrice;   // 配股价, price units
  uint32_t dividend;      // 红利 per 10 shares, price units
  uint32_t capitalised;   // 转增 per 10 shares, 1/10000 share
  uint32_t totalCapital;  // after the event, 10,000 shares
  uint32_t tradableCapital;
  uint32_t unused;
};
#pragma pack(pop)
static_assert(sizeof(WeightRecord) == 36);
static_assert(offsetof(WeightRecord, dividend) == 16 && offsetof(WeightRecord, tradableCapital) == 28);

// One record of the information-mine index ("%sData\%s\base\%s2.idx"): 256 bytes, the
// date as year x 10000 + month x 100 + day at the unaligned offset 3, the title at 11.
constexpr size_t kInfoMineRecordSize = 256;
constexpr size_t kInfoMineDateOffset = 3;
constexpr size_t kInfoMineTitleOffset = 11;
constexpr size_t kInfoMineTitleEnd = 74;  // forced to 0: at most 63 title bytes
constexpr int kInfoMineKept = 128;        // newest records held
constexpr int kInfoMineTipTitles = 6;

// The date of an information-mine record.
uint32_t InfoMineDate(const uint8_t *record);
// The title of a record with byte 74 forced to 0 (done in place, as the chart does).
const char *InfoMineTitle(uint8_t *record);

// One bar through one event; the four prices open, high, low, close change, each
// computed in extended precision and truncated toward zero. A forward price below 0 (a
// dividend above the price) becomes 0.
void AdjustBarBackward(BarRecord &bar, const WeightRecord *events, uint32_t eventsOnOrBefore);
void AdjustBarForward(BarRecord &bar, const WeightRecord *events, uint32_t eventCount);
// Every bar: backward by the events dated on or before it (newest first), forward by the
// events dated after it (newest first, each applied to the result of the later one).
void AdjustBarsBackward(BarRecord *bars, uint32_t barCount, const WeightRecord *events, uint32_t eventCount);
void AdjustBarsForward(BarRecord *bars, uint32_t barCount, const WeightRecord *events, uint32_t eventCount);

// The newest record dated within [from, to] (dates as yyyymmdd), or -1.
int FindInfoMine(const uint8_t *records, uint32_t count, uint32_t from, uint32_t to);
// True when an event is dated within [from, to] (packed dates).
bool HasWeightEvent(const WeightRecord *events, uint32_t count, uint32_t from, uint32_t to);

// The information-mine tip of [from, to]: at most six titles, newest first, and the closing
// line when more lie in the range. False when none lies there.
bool InfoMineTip(uint8_t *records, uint32_t count, char *text, size_t size, uint32_t from, uint32_t to);
// The ex-rights tip of [from, to]: at most three events, each piece only while it fits;
// decimals and divisor of the instrument's prices. False when the text is empty.
bool WeightTip(const WeightRecord *events, uint32_t count, char *text, size_t size, uint32_t from, uint32_t to,
               int decimals, uint32_t priceDivisor);
