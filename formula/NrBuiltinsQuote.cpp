// Built-in functions of the current bar and the context: quote fields, the bar's place in
// the series, the instrument and the period, dates and times. None keeps state. Those
// without arguments are also the data types of other-instrument references.
#include <cstring>

#include "elib/PackTime.h"
#include "formula/NrBuiltins.h"
#include "formula/NrEvalSupport.h"
#include "platform/Clock.h"

namespace {

// The current bar, null when the context has none there.
inline const BarRecord *CurrentBar(const CNrIndexContext *c) {
  // Tests the array before the index, so both a missing bar array and an index at or past barCount
  // give null; the callers below turn that null into 0.
  return c->bars && c->bar < c->barCount ? &c->bars[c->bar] : nullptr;
}

// The member pointer selects the field, so the price functions share one null test and one scaling
// by priceDivisor.
inline double Price(const CNrIndexContext *c, uint32_t BarRecord::*field) {
  const BarRecord *b = CurrentBar(c);
  return b ? nreval::PriceValue(b->*field, c->priceDivisor) : 0.0;
}

// Without a bar the time is 0, and the date and time functions then decode that 0 like any other
// packed time.
inline PACKTIME BarTime(const CNrIndexContext *c) {
  const BarRecord *b = CurrentBar(c);
  return b ? b->time : 0;
}

// Years count from 1900: 15 March 2024 is 20240315 - 19000000 = 1240315, and 31 December 1999 is
// 991231. The sum is made in double, so a year before 1900 goes negative instead of wrapping.
double DateForm(uint32_t year, uint32_t month, uint32_t day) {
  return static_cast<double>(year) * 10000.0 + month * 100.0 + day - 19000000.0;
}

}  // namespace

// ---- Quote fields ----

double BuiltinClose(const CNrIndexContext *c, CNrIndexFunctionParam *) { return Price(c, &BarRecord::close); }
double BuiltinOpen(const CNrIndexContext *c, CNrIndexFunctionParam *) { return Price(c, &BarRecord::open); }
double BuiltinHigh(const CNrIndexContext *c, CNrIndexFunctionParam *) { return Price(c, &BarRecord::high); }
double BuiltinLow(const CNrIndexContext *c, CNrIndexFunctionParam *) { return Price(c, &BarRecord::low); }
// Reads the bar's `carried` field, scaled like the other prices.
double BuiltinSettle(const CNrIndexContext *c, CNrIndexFunctionParam *) { return Price(c, &BarRecord::carried); }

// Volume and amount are returned as stored; priceDivisor applies to prices only.
double BuiltinVol(const CNrIndexContext *c, CNrIndexFunctionParam *) {
  const BarRecord *b = CurrentBar(c);
  return b ? static_cast<double>(b->volume) : 0.0;
}

double BuiltinAmount(const CNrIndexContext *c, CNrIndexFunctionParam *) {
  const BarRecord *b = CurrentBar(c);
  return b ? static_cast<double>(b->amount) : 0.0;
}

// ---- Bar state ----

double BuiltinIsUp(const CNrIndexContext *c, CNrIndexFunctionParam *) {
  const BarRecord *b = CurrentBar(c);
  // Compares the raw stored prices, so no division can blur equality. Without a bar this test and
  // the two after it all give 0, so a 0 here does not imply a flat or falling bar.
  return b && b->close > b->open ? 1.0 : 0.0;
}

double BuiltinIsEqual(const CNrIndexContext *c, CNrIndexFunctionParam *) {
  const BarRecord *b = CurrentBar(c);
  return b && b->close == b->open ? 1.0 : 0.0;
}

double BuiltinIsDown(const CNrIndexContext *c, CNrIndexFunctionParam *) {
  const BarRecord *b = CurrentBar(c);
  return b && b->close < b->open ? 1.0 : 0.0;
}

double BuiltinIsLastBar(const CNrIndexContext *c, CNrIndexFunctionParam *) {
  // Widened to 64 bits so that adding 1 to the largest 32-bit index cannot wrap to 0 and match an
  // empty series.
  return static_cast<uint64_t>(c->bar) + 1 == c->barCount ? 1.0 : 0.0;
}

// Counts from 1: bar 0 gives 1.
double BuiltinBarpos(const CNrIndexContext *c, CNrIndexFunctionParam *) { return static_cast<double>(c->bar) + 1.0; }

double BuiltinBarstatus(const CNrIndexContext *c, CNrIndexFunctionParam *) {
  // Tested before the last bar, so the only bar of a one-bar series gives 1, not 2.
  if (c->bar == 0) return 1.0;
  return static_cast<uint64_t>(c->bar) + 1 == c->barCount ? 2.0 : 0.0;
}

// The argument is not evaluated: the number of bars of the range, as DATACOUNT.
double BuiltinBarscount(const CNrIndexContext *c, CNrIndexFunctionParam *) { return c->barCount; }

double BuiltinDataCount(const CNrIndexContext *c, CNrIndexFunctionParam *) { return c->barCount; }

// ---- Instrument and period ----

// ISCONTRACT('CU'), ISSTOCK('600100'): the code begins with the text and goes on with the
// end of the code or a digit. The argument must be a text alone; it is read, not evaluated.
double BuiltinIsContract(const CNrIndexContext *c, CNrIndexFunctionParam *argument) {
  // The order matters: the count and the token pointer are checked before tokens[0] is read.
  // Anything but a single string token gives 0.
  if (!argument || argument->count != 1 || !argument->tokens || argument->tokens[0].type != kNrTokenString) return 0.0;
  const char *text = argument->tokens[0].text;
  // Only the first 7 characters of the text take part, so n is at most 7 and code[n] below reads
  // no further than the eighth character.
  size_t n = strnlen(text, 7);
  if (std::memcmp(c->code, text, n) != 0) return 0.0;
  char after = c->code[n];
  // With 'CU', the code CU2405 matches because a digit follows, while CUX does not. The comparison
  // is case-sensitive.
  return after == 0 || (after >= '0' && after <= '9') ? 1.0 : 0.0;
}

double BuiltinStkType(const CNrIndexContext *c, CNrIndexFunctionParam *) {
  // An instrument without a name record gets the same answer as an unlisted market.
  if (!c->nameRecord) return 5.0;
  switch (c->nameRecord->market) {
    case 0:
    case 1: return c->nameRecord->category != 0 ? 1.0 : 0.0;
    case 3: return 7.0;
    case 4: return 6.0;
    default: return 5.0;
  }
}

// Maps the kind of data, and for kinds 5, 6 and 7 also periodParam, to one period number. Kind 6
// with parameter 15 gives 3; with 10, which has no case, it gives 11. An unlisted kind gives 50.
double BuiltinDataPeriod(const CNrIndexContext *c, CNrIndexFunctionParam *) {
  const int32_t p = c->periodParam;
  switch (c->dataKind) {
    case 1: return 0.0;
    case 3: return 12.0;
    case 5:
      switch (p) {
        case 1: return 13.0;
        case 5: return 14.0;
        case 15: return 15.0;
        case 30: return 16.0;
        default: return 17.0;
      }
    case 6:
      switch (p) {
        case 1: return 1.0;
        case 5: return 2.0;
        case 15: return 3.0;
        case 30: return 4.0;
        case 60: return 5.0;
        default: return 11.0;
      }
    case 7: return p == 1 ? 6.0 : 10.0;
    case 8: return 7.0;
    case 9: return 8.0;
    case 10: return 10.0;
    case 11: return 9.0;
    default: return 50.0;
  }
}

// ---- Time of the bar ----

double BuiltinDate(const CNrIndexContext *c, CNrIndexFunctionParam *) {
  PACKTIME t = BarTime(c);
  return DateForm(PackTimeYear(t), PackTimeMonth(t), PackTimeDay(t));
}

double BuiltinTime(const CNrIndexContext *c, CNrIndexFunctionParam *) {
  PACKTIME t = BarTime(c);
  // The seconds digits stay 00: a bar at 14:35 gives 143500.
  return PackTimeHour(t) * 10000.0 + PackTimeMinute(t) * 100.0;
}

double BuiltinTime0(const CNrIndexContext *c, CNrIndexFunctionParam *) {
  PACKTIME t = BarTime(c);
  // Seconds since midnight, to the whole minute: 14:35 gives 50400 + 2100 = 52500.
  return PackTimeHour(t) * 3600.0 + PackTimeMinute(t) * 60.0;
}

double BuiltinYear(const CNrIndexContext *c, CNrIndexFunctionParam *) { return PackTimeYear(BarTime(c)); }
double BuiltinMonth(const CNrIndexContext *c, CNrIndexFunctionParam *) { return PackTimeMonth(BarTime(c)); }
double BuiltinDay(const CNrIndexContext *c, CNrIndexFunctionParam *) { return PackTimeDay(BarTime(c)); }
double BuiltinHour(const CNrIndexContext *c, CNrIndexFunctionParam *) { return PackTimeHour(BarTime(c)); }
double BuiltinMinute(const CNrIndexContext *c, CNrIndexFunctionParam *) { return PackTimeMinute(BarTime(c)); }

double BuiltinWeekday(const CNrIndexContext *c, CNrIndexFunctionParam *) {
  // Tests for the bar itself, so a missing bar gives 0 instead of the weekday of a zero time.
  return CurrentBar(c) ? DayOfWeek(BarTime(c)) : 0.0;
}

double BuiltinCurrentDate(const CNrIndexContext *, CNrIndexFunctionParam *) {
  SYSTEMTIME now;
  // Reads the local clock, not the bar, so the result does not depend on the bar being calculated.
  GetLocalTime(&now);
  return DateForm(now.wYear, now.wMonth, now.wDay);
}

double BuiltinCurrentTime(const CNrIndexContext *, CNrIndexFunctionParam *) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  // Unlike the time of the bar, this includes seconds: 14:35:20 gives 143520.
  return now.wHour * 10000.0 + now.wMinute * 100.0 + now.wSecond;
}

// ---- Conversions (the value truncated and taken as an unsigned 32-bit number) ----

double BuiltinT0ToTime(const CNrIndexContext *c, CNrIndexFunctionParam *argument) {
  const uint64_t s = nreval::TruncToUint32Wrap(nreval::EvalHere(argument, c));
  // 52520 splits into 14 hours, 35 minutes and 20 seconds, giving 143520. Hours do not wrap at 24:
  // 90000 gives 250000. The 64-bit s keeps the multiplication by 10000 from overflowing for large
  // inputs.
  return static_cast<double>((s / 3600) * 10000 + ((s % 3600) / 60) * 100 + s % 60);
}

double BuiltinTimeToT0(const CNrIndexContext *c, CNrIndexFunctionParam *argument) {
  const uint64_t a = nreval::TruncToUint32Wrap(nreval::EvalHere(argument, c));
  // The inverse of the conversion above: 143520 gives 50400 + 2100 + 20 = 52520. Digit pairs are
  // not range-checked, so 9900 counts as 99 minutes and gives 5940.
  return static_cast<double>((a / 10000) * 3600 + ((a % 10000) / 100) * 60 + a % 100);
}
