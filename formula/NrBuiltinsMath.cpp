// Built-in functions that combine their arguments at the current bar only: rounding,
// signs, powers and logarithms, trigonometry, range tests, the largest and smallest of
// several values, the conditional value and the colour value. None keeps state.
//
// Each argument is evaluated only where the function says (MOD's divisor first, IF's
// chosen branch only, RANGE's upper end only when the lower one holds), because an
// argument not evaluated at a bar does not advance the state of the functions inside it.
// Results outside the finite doubles (LN of 0, an overflowing power) become 0 on the way
// out of the call (CNrIndexFunction::Invoke).
#include <cmath>

#include "formula/NrBuiltins.h"
#include "formula/NrEvalSupport.h"

namespace {

using nreval::ArgAt;
using nreval::EvalHere;

inline double X(const CNrIndexContext *c, CNrIndexFunctionParam *a) { return EvalHere(a, c); }

}  // namespace

double BuiltinAbs(const CNrIndexContext *c, CNrIndexFunctionParam *a) { return std::fabs(X(c, a)); }

double BuiltinSqrt(const CNrIndexContext *c, CNrIndexFunctionParam *a) {
  double x = X(c, a);
  return x > 0.0 ? std::sqrt(x) : 0.0;
}

double BuiltinSin(const CNrIndexContext *c, CNrIndexFunctionParam *a) { return std::sin(X(c, a)); }
double BuiltinCos(const CNrIndexContext *c, CNrIndexFunctionParam *a) { return std::cos(X(c, a)); }
double BuiltinTan(const CNrIndexContext *c, CNrIndexFunctionParam *a) { return std::tan(X(c, a)); }
double BuiltinAsin(const CNrIndexContext *c, CNrIndexFunctionParam *a) { return std::asin(X(c, a)); }
double BuiltinAcos(const CNrIndexContext *c, CNrIndexFunctionParam *a) { return std::acos(X(c, a)); }
double BuiltinAtan(const CNrIndexContext *c, CNrIndexFunctionParam *a) { return std::atan(X(c, a)); }
double BuiltinExp(const CNrIndexContext *c, CNrIndexFunctionParam *a) { return std::exp(X(c, a)); }
double BuiltinLn(const CNrIndexContext *c, CNrIndexFunctionParam *a) { return std::log(X(c, a)); }
double BuiltinLog(const CNrIndexContext *c, CNrIndexFunctionParam *a) { return std::log10(X(c, a)); }
double BuiltinCeiling(const CNrIndexContext *c, CNrIndexFunctionParam *a) { return std::ceil(X(c, a)); }
double BuiltinFloor(const CNrIndexContext *c, CNrIndexFunctionParam *a) { return std::floor(X(c, a)); }
double BuiltinIntPart(const CNrIndexContext *c, CNrIndexFunctionParam *a) { return std::trunc(X(c, a)); }

double BuiltinFracPart(const CNrIndexContext *c, CNrIndexFunctionParam *a) {
  double x = X(c, a);
  return x >= 0.0 ? x - std::floor(x) : x - std::ceil(x);
}

double BuiltinReverse(const CNrIndexContext *c, CNrIndexFunctionParam *a) { return 0.0 - X(c, a); }

double BuiltinSgn(const CNrIndexContext *c, CNrIndexFunctionParam *a) {
  double x = X(c, a);
  return x > 0.0 ? 1.0 : (x < 0.0 ? -1.0 : 0.0);
}

double BuiltinNot(const CNrIndexContext *c, CNrIndexFunctionParam *a) { return nreval::IsTrue(X(c, a)) ? 0.0 : 1.0; }

double BuiltinMod(const CNrIndexContext *c, CNrIndexFunctionParam *a) {
  double b = EvalHere(ArgAt(a, 1), c);
  if (b == 0.0) return 0.0;
  return std::fmod(X(c, a), b);
}

double BuiltinPow(const CNrIndexContext *c, CNrIndexFunctionParam *a) {
  double base = X(c, a);
  double exponent = EvalHere(ArgAt(a, 1), c);
  if (base == 0.0 && exponent < 0.0) return 0.0;
  return std::pow(base, exponent);
}

double BuiltinRange(const CNrIndexContext *c, CNrIndexFunctionParam *a) {
  double x = X(c, a);
  double low = EvalHere(ArgAt(a, 1), c);
  if (!(low <= x)) return 0.0;
  return x <= EvalHere(ArgAt(a, 2), c) ? 1.0 : 0.0;
}

double BuiltinBetween(const CNrIndexContext *c, CNrIndexFunctionParam *a) {
  double x = X(c, a);
  double b = EvalHere(ArgAt(a, 1), c);
  double d = EvalHere(ArgAt(a, 2), c);
  return (b <= x && x <= d) || (d <= x && x <= b) ? 1.0 : 0.0;
}

double BuiltinMax(const CNrIndexContext *c, CNrIndexFunctionParam *a) {
  if (!a) return 0.0;
  double best = a->Evaluate(c);
  for (CNrIndexFunctionParam *p = a->next; p; p = p->next) {
    double v = p->Evaluate(c);
    if (v > best) best = v;
  }
  return best;
}

double BuiltinMin(const CNrIndexContext *c, CNrIndexFunctionParam *a) {
  if (!a) return 0.0;
  double best = a->Evaluate(c);
  for (CNrIndexFunctionParam *p = a->next; p; p = p->next) {
    double v = p->Evaluate(c);
    if (v < best) best = v;
  }
  return best;
}

double BuiltinIf(const CNrIndexContext *c, CNrIndexFunctionParam *a) {
  return nreval::IsTrue(X(c, a)) ? EvalHere(ArgAt(a, 1), c) : EvalHere(ArgAt(a, 2), c);
}

// 0x00BBGGRR; each component trunc(value + 0.5), its low 8 bits.
double BuiltinColorRgb(const CNrIndexContext *c, CNrIndexFunctionParam *a) {
  uint32_t rgb = 0;
  int shift = 0;
  for (CNrIndexFunctionParam *p = a; p && shift <= 16; p = p->next, shift += 8) {
    uint64_t component = static_cast<uint64_t>(nreval::RoundHalfUp(p->Evaluate(c))) & 0xFFu;
    rgb |= static_cast<uint32_t>(component) << shift;
  }
  return rgb;
}
