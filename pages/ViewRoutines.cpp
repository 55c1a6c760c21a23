/*
 * Turns the market store's raw records into what a view shows. QuoteFieldValue finds the
 * instrument's quote, day and category records, then goes through two switches: the first handles
 * percentages, volumes and time, the second the prices that need a divisor. The other routines are
 * independent of it: stepping through a block, choosing a colour and placing text. Nothing here
 * keeps state, and the stores are only read.
 */
#include "pages/ViewRoutines.h"

#include <cstring>

#include "datacore/TBlockGroup.h"
#include "datacore/TDataIO.h"
#include "datacore/TUtilData.h"

namespace {

// Markets whose amount field holds the open interest.
bool HasOpenInterest(int kind) { return kind == 2 || kind == 7; }

// (a - b) x 100 / base on integer prices, in double (a falling price gives a negative value).
double PercentOf(DWORD a, DWORD b, DWORD base) {
  return (static_cast<double>(a) - static_cast<double>(b)) * 100.0 / static_cast<double>(base);
}

// One price field: its value divided by the divisor, none for 0 when `zeroIsNone`.
int PriceValue(DWORD price, DWORD divisor, bool zeroIsNone, double *out) {
  if (zeroIsNone && price == 0) return 0;
  *out = static_cast<double>(price) / static_cast<double>(divisor);
  return 1;
}

// Steps `delta` members from the instrument in the block, wrapping.
STKPTR StepInBlock(int blockNo, const STKPTR &stk, int delta) {
  const BLOCKINFO *b = TBlockGroup::GetBlock(blockNo);
  if (b == nullptr || b->members == nullptr || b->count == 0) return stk;
  const int n = b->count;
  for (int i = 0; i < n; ++i) {
    // Adding n keeps the index from going negative: in a block of 3, stepping -1 from member 0
    // gives (0 - 1 + 3) % 3 = 2. If an instrument is listed twice, the first entry is the one
    // stepped from.
    if (b->members[i].stk.Packed() == stk.Packed()) return b->members[(i + delta + n) % n].stk;
  }
  return stk;
}

}  // namespace

int QuoteFieldValue(const STKPTR &stk, int code, double *out) {
  const TMarketData *m = TDataIO::Market(stk.market);
  // These tests must precede the indexing below. The days and histories arrays may be null and are
  // tested where they are used.
  if (m == nullptr || m->quotes == nullptr || m->names == nullptr || stk.index >= m->count) return 0;
  const STKREAL &q = m->quotes[stk.index];
  // With no last price a change would come out as a full fall of -100%, so no value is given.
  if (q.last == 0 && (code == FIELD_CHANGE || code == FIELD_CHANGEPCT)) return 0;
  // Without a previous close there is no change (not the last price itself).
  if (q.reference == 0 && code == FIELD_CHANGE) return 0;
  // The reference is the divisor of these percentages. *out is set to 0 here although the result
  // says there is no value.
  if ((code == FIELD_CHANGEPCT || code == FIELD_RANGEPCT || code == FIELD_STRENGTH) && q.reference == 0) {
    *out = 0;
    return 0;
  }
  const DWORD d = m->names[stk.index].priceDivisor;
  const STKDAY *day = m->days != nullptr ? &m->days[stk.index] : nullptr;
  const MKCATEGORY &category = m->info.categories[m->GetCategory(stk.index)];
  const bool noBook = category.flag != 0;
  const int kind = m->Kind();

  switch (code) {
    case FIELD_CHANGEPCT:
      *out = PercentOf(q.last, q.reference, q.reference);
      return 1;
    case FIELD_RANGEPCT:
      *out = PercentOf(q.high, q.low, q.reference);
      return 1;
    // Volume per elapsed minute against the reference volume per trading minute. With 240 trading
    // minutes, volume 5000, reference 20000 and minute index 59: 240 x 5000 / 20000 / 60 = 1.0.
    // The + 1.0 makes the first minute, index 0, divide by 1.
    case FIELD_VOLRATIO: {
      if (kind == 2) return 0;
      const double reference = day != nullptr ? day->refVolume : 0.0;
      // A missing, near-zero or huge reference gives the neutral ratio 1.0 instead of an extreme
      // quotient.
      if (reference > 0.01 && reference < 1e8) {
        *out = static_cast<double>(category.tradingMinutes) * q.volume / reference / (category.minuteIndex + 1.0);
      } else {
        *out = 1.0;
      }
      return 1;
    }
    // The instrument's change in percent less that of the market's instrument 0: 3% against 1%
    // gives 2. Instrument 0 itself therefore gives 0.
    case FIELD_STRENGTH: {
      const STKREAL &first = m->quotes[0];
      *out = first.reference == 0 ? 0.0
                                  : PercentOf(q.last, q.reference, q.reference) -
                                        PercentOf(first.last, first.reference, first.reference);
      return 1;
    }
    case FIELD_VOLUME:
      *out = q.volume;
      return 1;
    case FIELD_AMOUNT:
      *out = q.amount;
      return 1;
    case FIELD_ORDERRATIO: {
      double bids = 0, asks = 0;
      if (!noBook) {
        for (int i = 0; i < 5; ++i) {
          bids += q.bid[i].volume;
          asks += q.ask[i].volume;
        }
      }
      // Catches an empty book and also the no-book category, whose sums stay 0, before the
      // division. Bids 300 and asks 100 give 200 x 100 / 400 = 50.
      if (!(bids + asks > 0)) return 0;
      *out = (bids - asks) * 100.0 / (bids + asks);
      return 1;
    }
    case FIELD_QUICKCHANGE:
      *out = q.quickChange;
      return 1;
    case FIELD_LASTVOLUME:
      *out = q.lastVolume;
      return 1;
    case FIELD_BIDVOLUME:
    case FIELD_ASKVOLUME:
      if (noBook) return 0;
      *out = code == FIELD_BIDVOLUME ? q.bid[0].volume : q.ask[0].volume;
      return 1;
    case FIELD_OICHANGE:
      // In these markets amount is the open interest and refVolume the figure it is compared with.
      // Until the day record is received the change is given as 0, not as no value.
      if (!HasOpenInterest(kind)) return 0;
      *out = day != nullptr && day->received != 0 ? static_cast<double>(q.amount) - day->refVolume : 0.0;
      return 1;
    case FIELD_OICHANGEPCT:
      if (!HasOpenInterest(kind)) return 0;
      *out = 0;
      if (day != nullptr && day->received != 0 && day->refVolume > 0) {
        *out = (static_cast<double>(q.amount) - day->refVolume) * 100.0 / day->refVolume;
      }
      return 1;
    case FIELD_TIME:
      // A raw copy, not a conversion: the caller must read the time word back out of the same
      // bytes, and the rest of *out is left untouched.
      std::memcpy(out, &q.time, sizeof q.time);
      return 1;
    default:
      break;
  }

  // Price fields: none without a divisor.
  if (d == 0) return 0;
  switch (code) {
    case FIELD_PREVCLOSE:
      return PriceValue(q.reference, d, false, out);
    case FIELD_OPEN:
      return PriceValue(q.open, d, false, out);
    case FIELD_HIGH:
      return PriceValue(q.high, d, false, out);
    case FIELD_LOW:
      return PriceValue(q.low, d, false, out);
    case FIELD_LAST:
      // Before the first trade the reference price stands in, so the price column is filled while
      // the change columns give no value.
      return PriceValue(q.last != 0 ? q.last : q.reference, d, false, out);
    case FIELD_CHANGE:
      *out = (static_cast<double>(q.last) - static_cast<double>(q.reference)) / static_cast<double>(d);
      return 1;
    case FIELD_BALANCE:
      return day != nullptr ? PriceValue(day->balance, d, true, out) : 0;
    case FIELD_LONGPROFIT:
    case FIELD_LONGSTOP:
      // The day record's side decides which pair applies: 0 has the long prices, anything else the
      // short ones, so one of the two pairs is always without a value.
      if (day == nullptr || day->side != 0) return 0;
      return PriceValue(code == FIELD_LONGPROFIT ? day->longProfit : day->longStop, d, false, out);
    case FIELD_SHORTCOVER:
    case FIELD_SHORTSTOP:
      if (day == nullptr || day->side == 0) return 0;
      return PriceValue(code == FIELD_SHORTCOVER ? day->shortCover : day->shortStop, d, false, out);
    case FIELD_BID:
    case FIELD_ASK:
      // The no-book category hides bid and ask only in markets 0 and 1; elsewhere just a price of
      // 0 does.
      if (stk.market <= 1 && noBook) return 0;
      return PriceValue(code == FIELD_BID ? q.bid[0].price : q.ask[0].price, d, true, out);
    case FIELD_SETTLEMENT:
      return PriceValue(q.settlement, d, true, out);
    default:
      // The code selects the entry: 36 reads last[2]. Codes handled by neither switch, such as the
      // name or the serial number, also end here and return 0.
      if (code >= FIELD_DEAL1 && code <= FIELD_DEAL5 && m->histories != nullptr) {
        return PriceValue(m->histories[stk.index].last[code - FIELD_DEAL1], d, true, out);
      }
      return 0;
  }
}

STKPTR NextContractInBlock(int blockNo, const STKPTR &stk) { return StepInBlock(blockNo, stk, 1); }

STKPTR PrevContractInBlock(int blockNo, const STKPTR &stk) { return StepInBlock(blockNo, stk, -1); }

COLORREF UpDownColor(int32_t value, int32_t reference) {
  int index = COLOR_PRICE_DOWN;
  // Tested first so that a value of 0, meaning no price, is not coloured as a fall below the
  // reference.
  if (value == 0 || value == reference) {
    index = COLOR_PRICE_EQUAL;
  } else if (reference < value) {
    index = COLOR_PRICE_UP;
  }
  return ColorTable[index];
}

void DrawTextInRect(HDC dc, const RECT &rect, const char *text, int horizontal, int vertical) {
  const int length = text != nullptr ? static_cast<int>(std::strlen(text)) : 0;
  SIZE size{0, 0};
  GetTextExtentPoint32(dc, text != nullptr ? text : "", length, &size);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  // The 6 is a margin of 3 on both sides. Text 40 wide needs a cell of 46; in one 100 wide it
  // starts at 30 when centred and at 57 when right-aligned.
  if (width < size.cx + 6 || height < size.cy + 6) {
    TextOut(dc, rect.left + 2, rect.top + 2, "***", 3);
    return;
  }
  const int x = horizontal == 0 ? (width - size.cx) / 2 : horizontal == 2 ? width - size.cx - 3 : 3;
  const int y = vertical == 0 ? (height - size.cy) / 2 : vertical == 2 ? height - size.cy - 3 : 3;
  TextOut(dc, rect.left + x, rect.top + y, text, length);
}
