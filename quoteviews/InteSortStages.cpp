/*
 * Decodes the packed reply of a ranking stage into one number per member, and turns members into
 * list entries with colour flags. A single table gives each stage its field, successor, panels and
 * record size. Stages 1 and 3 can also store prices in the shared quote records, which
 * MakeRankingEntry reads back, so entries built before that step show the earlier prices.
 */
#include "quoteviews/InteSortStages.h"

#include <cmath>
#include <cstring>

#include "datacore/TDataIO.h"
#include "datacore/TMarketData.h"
#include "pages/ViewRoutines.h"
#include "platform/Gbk.h"

namespace {

// The record size covers three leading bytes that are skipped here, then the floats: 3 + 2 * 4 =
// 11, or 15 with a third float. Stage 5 has 8 bytes, of which one float is read.
struct StageInfo {
  int field;
  int next;
  int top;
  int bottom;
  int recordSize;
};

// Index: the stage.
constexpr StageInfo kStages[7] = {
    {0, 0, -1, -1, 0},                    // (none)
    {FIELD_CHANGEPCT, 6, 0, 3, 11},       // 1: rise of the day
    {FIELD_ORDERRATIO, 3, 2, 5, 11},      // 2: bid-ask ratio
    {FIELD_RANGEPCT, 4, 6, -1, 15},       // 3: amplitude
    {FIELD_VOLRATIO, 5, 7, -1, 11},       // 4: volume ratio
    {FIELD_AMOUNT, 0, 8, -1, 8},          // 5: amount
    {FIELD_QUICKCHANGE, 2, 1, 4, 11},     // 6: fast rise
};

const StageInfo *Stage(int stage) { return stage >= 1 && stage <= 6 ? &kStages[stage] : nullptr; }

// Floats start at offset 3 of a record and may be unaligned, so the bytes are copied instead of
// read through a float pointer.
float F32At(const uint8_t *p) {
  float f;
  std::memcpy(&f, p, sizeof f);
  return f;
}

// A reply float as an integer price word: truncated; false when it is no number, negative
// or too large for the word.
bool PriceWord(float value, DWORD *out) {
  // The comparisons are negated so that NaN, which fails both, is refused too. Converting a float
  // outside the range of the word would be undefined.
  if (!(value >= 0.0f) || !(value < 4294967296.0f)) return false;
  *out = static_cast<DWORD>(value);
  return true;
}

// The result points into the shared market store, so writing through it changes the quote for
// every reader.
STKREAL *QuoteOf(const STKPTR &stk) {
  TMarketData *m = TDataIO::Market(stk.market);
  if (m == nullptr || m->quotes == nullptr || stk.index >= m->count) return nullptr;
  return &m->quotes[stk.index];
}

// Stores v when it is a finite number.
void Keep(double v, double *slot) {
  // The slot already holds the stage's default, which stays when a division gave NaN or infinity.
  if (std::isfinite(v)) *slot = v;
}

}  // namespace

int RankingStageField(int stage) { return Stage(stage) ? Stage(stage)->field : 0; }
int NextRankingStage(int stage) { return Stage(stage) ? Stage(stage)->next : 0; }
int RankingTopPanel(int stage) { return Stage(stage) ? Stage(stage)->top : -1; }
int RankingBottomPanel(int stage) { return Stage(stage) ? Stage(stage)->bottom : -1; }
int RankingRecordSize(int stage) { return Stage(stage) ? Stage(stage)->recordSize : 0; }

double RankingDefault(int stage, bool bottom) {
  switch (stage) {
    // Puts members without a value at the end of either order: below all real rises when sorting
    // largest first, above them when sorting smallest first.
    case 1: return bottom ? 1e15 : -1e15;
    case 4: return 1.0;
    default: return 0.0;
  }
}

int RankingSecondDecimals(int panel) { return panel == 2 || panel == 5 || panel == 7 ? 3 : 2; }

RankingDay RankingDayOf(const STKPTR &first) {
  RankingDay day;
  const TMarketData *m = TDataIO::Market(first.market);
  // An unknown market leaves both numbers at 0.
  if (m == nullptr) return day;
  const MKCATEGORY &c = m->info.categories[m->GetCategory(first.index)];
  day.tradingMinutes = c.tradingMinutes;
  day.minuteIndex = c.minuteIndex;
  return day;
}

void ComputeRankingValues(int stage, bool bottom, const uint8_t *data, size_t size, const STKPTR *members,
                          int count, const RankingDay &day, bool writeQuotes, double *values) {
  const StageInfo *info = Stage(stage);
  if (info == nullptr || members == nullptr || values == nullptr) return;
  const double fallback = RankingDefault(stage, bottom);
  const size_t recordSize = static_cast<size_t>(info->recordSize);
  for (int i = 0; i < count; ++i) {
    double &value = values[i];
    value = fallback;
    const size_t at = static_cast<size_t>(i) * recordSize;
    // With 11-byte records and 30 bytes of data, members 0 and 1 are decoded; member 2 would need
    // 33 bytes and keeps the default.
    if (data == nullptr || at + recordSize > size) continue;
    const uint8_t *r = data + at;
    const float a = F32At(r + 3);
    // An 8-byte record ends before a second float would, so reading it would run into the next
    // record.
    const float b = info->recordSize >= 11 ? F32At(r + 7) : 0.0f;
    switch (stage) {
      case 1: {
        DWORD last = 0, close = 0;
        // Both words are checked before either is stored, so a quote never receives half a pair.
        // The break leaves the switch only; the loop goes on with the next member.
        if (!PriceWord(a, &last) || !PriceWord(b, &close)) break;
        if (writeQuotes) {
          if (STKREAL *q = QuoteOf(members[i])) {
            q->last = last;
            q->reference = close;
          }
        }
        if (last != 0 && close != 0) {
          // Last 990 and close 1000 give -1. The conversion comes before the subtraction because
          // unsigned words would wrap on a fall.
          Keep((static_cast<double>(last) - static_cast<double>(close)) / static_cast<double>(close) * 100.0, &value);
        }
        break;
      }
      case 6: {
        const double reference = b;
        // A reference between -1 and 1 truncates to zero and counts as missing.
        if (!std::isfinite(reference) || std::trunc(reference) == 0.0) break;
        Keep((static_cast<double>(a) - reference) * 100.0 / reference, &value);
        break;
      }
      case 2: {
        const double bid = a, ask = b;
        // Bid 300 and ask 100 give 50. The test also keeps out an empty book and NaN.
        if (bid + ask > 0) Keep((bid - ask) * 100.0 / (bid + ask), &value);
        break;
      }
      case 3: {
        DWORD high = 0, low = 0, close = 0;
        // The third float exists only in this stage's 15-byte record.
        if (!PriceWord(a, &high) || !PriceWord(b, &low) || !PriceWord(F32At(r + 11), &close)) break;
        if (writeQuotes) {
          if (STKREAL *q = QuoteOf(members[i])) {
            q->high = high;
            q->low = low;
            q->reference = close;
          }
        }
        if (close != 0) {
          Keep((static_cast<double>(high) - static_cast<double>(low)) * 100.0 / static_cast<double>(close), &value);
        }
        break;
      }
      case 4: {
        const double average = b;
        if (average > 0.01 && average < 1e8) {
          // The amount so far, scaled to a full day, against the average: 240 minutes, 5000,
          // average 10000 and index 119 give 240 * 5000 / 10000 / 120 = 1. Adding 1 makes the
          // divisor 1 at index 0.
          Keep(static_cast<double>(day.tradingMinutes) * static_cast<double>(a) / average / (day.minuteIndex + 1.0),
               &value);
        }
        break;
      }
      case 5: Keep(static_cast<double>(a) * 0.0001, &value); break;
      default: break;
    }
  }
}

int RankingPlaces(int rows, int count) {
  const int wanted = rows > kRankingMinPlaces ? rows : kRankingMinPlaces;
  return wanted < count ? wanted : count;
}

ISCI MakeRankingEntry(int panel, const STKPTR &stk, double value) {
  ISCI e{};
  e.stk = stk;
  const STKNAME *n = TDataIO::GetNameEntry(stk.Packed());
  // strnlen bounds the read for a name that fills its field without a zero.
  if (n != nullptr) platform::CopyGbkField(e.name, sizeof e.name, std::string_view(n->name, strnlen(n->name, sizeof n->name)));
  const STKREAL *q = QuoteOf(stk);
  double price = 0;
  uint32_t priceFlag = ISCI_PRICE_NONE;
  // A member without a quote (no record, or neither a last price nor a previous close) has
  // no price to show.
  if (q != nullptr && (q->last != 0 || q->reference != 0) && QuoteFieldValue(stk, FIELD_LAST, &price) != 0) {
    // A price below the reference has no flag of its own: 0 means a fall.
    priceFlag = q->last > q->reference ? uint32_t{ISCI_PRICE_UP} : q->last == q->reference ? uint32_t{ISCI_PRICE_FLAT} : 0u;
  } else {
    price = 0;
  }
  e.firstValue = price;
  e.flags = priceFlag;
  switch (panel) {
    case 0:
    case 3: {
      // These two panels ignore the computed value: the rise comes from the quote, and its colour
      // follows the price flag, so number and price agree.
      double rise = 0;
      if (QuoteFieldValue(stk, FIELD_CHANGEPCT, &rise) == 0) rise = 0;
      e.secondValue = rise;
      if (priceFlag == ISCI_PRICE_UP) e.flags |= ISCI_SECOND_RISE;
      if (priceFlag == ISCI_PRICE_FLAT) e.flags |= ISCI_SECOND_FLAT;
      if (priceFlag == ISCI_PRICE_NONE) e.flags |= ISCI_SECOND_NEUTRAL;
      break;
    }
    case 1:
    case 2:
    case 4:
    case 5: {
      e.secondValue = value;
      // Differences under a thousandth count as flat: 0.0004 becomes 0.4 and truncates to 0. A
      // negative result sets no flag, which stands for the fall colour.
      const double scaled = std::trunc(value * 1000.0);
      if (scaled > 0) e.flags |= ISCI_SECOND_RISE;
      if (scaled == 0) e.flags |= ISCI_SECOND_FLAT;
      break;
    }
    case 6:
      e.secondValue = value;
      e.flags |= ISCI_SECOND_RISE;
      break;
    default:
      e.secondValue = value;
      e.flags |= ISCI_SECOND_NEUTRAL;
      break;
  }
  return e;
}
