// Small pieces shared by the evaluator, the calculation driver and the built-in functions:
// the truth test, the finite-result rule, the checked conversions from double to integer,
// the evaluation serial and argument access.
//
// Conversions: formulas compute in doubles, and some functions take a count, a bar offset,
// a colour component or a time from a value. Every such conversion goes through the
// helpers below, which give a defined integer for every double (not-a-number, infinities
// and values beyond the integer range included) and otherwise reproduce the truncations,
// wraps and clamps the functions are defined with.
#pragma once

#include <cmath>
#include <cstdint>

#include "formula/CNrIndex.h"

namespace nreval {

// A value counts as true when it is less than or greater than 0 (0 and not-a-number are
// false).
inline bool IsTrue(double v) { return v < 0.0 || v > 0.0; }

// No infinity or not-a-number leaves the evaluator: such a result becomes 0.
inline double Finite(double v) { return std::isfinite(v) ? v : 0.0; }

// x truncated toward zero as a 64-bit integer; not-a-number gives 0, values beyond the
// range give the nearest end of the range.
inline int64_t TruncToInt64(double x) {
  if (!(x == x)) return 0;
  if (x >= 9223372036854775807.0) return INT64_MAX;
  if (x <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(x);
}

// x truncated toward zero and taken as an unsigned 32-bit number: the low 32 bits of the
// truncated value (-1 gives 4294967295), through the checked 64-bit path above.
inline uint32_t TruncToUint32Wrap(double x) {
  return static_cast<uint32_t>(static_cast<uint64_t>(TruncToInt64(x)) & 0xFFFFFFFFu);
}

// round(v) = trunc(v + 0.5), as a checked 64-bit integer.
inline int64_t RoundHalfUp(double v) { return TruncToInt64(v + 0.5); }

// x truncated toward zero as an unsigned 32-bit count: negative values and not-a-number
// give 0, values above the range give 4294967295.
inline uint32_t TruncToUint32Clamped(double x) {
  if (!(x > 0.0)) return 0;
  if (x >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(x);
}

// The program-wide evaluation serial: gives the current value and advances it. Starts at
// 1; after the largest int32 value it goes on at 1.
int32_t NextSerial();

// Argument i (0 = first) of a call, null when the call has fewer.
inline CNrIndexFunctionParam *ArgAt(CNrIndexFunctionParam *first, int i) {
  while (first && i-- > 0) first = first->next;
  return first;
}

// An argument evaluated at the context's own bar; 0 for a missing argument. An argument
// that is a number alone (the N of most calls) is read in place, and one that is a single
// call (the C of MA(C,N)) calls its function directly.
inline double EvalHere(CNrIndexExpression *argument, const CNrIndexContext *context) {
  if (!argument) return 0.0;
  if (argument->count == 1 && argument->tokens) {
    const NrToken &t = argument->tokens[0];
    if (t.type == kNrTokenNumber) return Finite(t.number);
    CNrIndexExpressionFunction *call = argument->functions;
    if (t.type == kNrTokenFunction && t.index == 0 && call && call->fn) return Finite(call->fn(context, call->args));
  }
  return argument->Evaluate(context);
}

// An argument evaluated at another bar (a copy of the context with that bar).
inline double EvalAt(CNrIndexExpression *argument, const CNrIndexContext *context, uint32_t bar) {
  if (bar == context->bar) return EvalHere(argument, context);
  CNrIndexContext at = *context;
  at.bar = bar;
  return EvalHere(argument, &at);
}

// A raw integer price of a bar as a price: unsigned value / unsigned divisor (a divisor of
// 0 gives 0).
inline double PriceValue(uint32_t raw, uint32_t divisor) {
  return divisor ? static_cast<double>(raw) / static_cast<double>(divisor) : 0.0;
}

// Fills a context for a pass over the formula's own series (the evaluator, the drawing
// calls): code from the first 8 bytes of the series record (or the name record's code
// without one), bar count first + number, a fresh serial, bar = first.
void FillPassContext(CNrIndexContext *context, CNrIndex *formula, const void *seriesRecord, BYTE dataKind,
                     int32_t periodParam, const STKNAME *nameRecord, const BarRecord *bars, uint32_t barCount,
                     uint32_t first, uint32_t priceDivisor);

}  // namespace nreval
