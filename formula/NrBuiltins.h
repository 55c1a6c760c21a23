// The entry points of the built-in formula functions, one per distinct function (84 for
// the 93 names of the table: aliases share an entry point). Each follows the calling
// convention of BuiltinEntry (formula/NrFunctions.h).
#pragma once

#include "formula/NrFunctions.h"

// X(entry-point suffix): every distinct built-in function once.
#define NR_BUILTIN_ENTRY_POINTS(X) \
  X(Abs) X(Acos) X(Amount) X(Asin) X(Atan) X(Avedev) X(Backset) X(Barpos) X(Barscount) \
  X(Barslast) X(Barssince) X(Barstatus) X(Between) X(Close) X(Ceiling) X(ColorRgb) X(Cos) \
  X(Count) X(Cross) X(CurrentDate) X(CurrentTime) X(DataCount) X(DataPeriod) X(Date) X(Day) \
  X(Devsq) X(Dma) X(Ema) X(Wma) X(Exp) X(Filter) X(Floor) X(FracPart) X(High) X(Hhv) X(Hour) \
  X(If) X(IntPart) X(IsContract) X(IsDown) X(IsEqual) X(IsLastBar) X(IsUp) X(Low) X(Llv) \
  X(Ln) X(Log) X(LongCross) X(Ma) X(Max) X(Min) X(Minute) X(Mod) X(Month) X(Not) X(Open) \
  X(Pow) X(Range) X(Ref) X(Refx) X(Reverse) X(Sar) X(SarNorv) X(Settle) X(Sgn) X(Sin) X(Sma) \
  X(Sqrt) X(Std) X(Stdp) X(StkType) X(Sum) X(T0ToTime) X(Tan) X(Time) X(Time0) X(TimeToT0) \
  X(Vol) X(ValueWhen) X(Var) X(Varp) X(Weekday) X(Year) X(Zig)

#define NR_DECLARE_BUILTIN(suffix) \
  double Builtin##suffix(const CNrIndexContext *context, CNrIndexFunctionParam *firstArgument);
NR_BUILTIN_ENTRY_POINTS(NR_DECLARE_BUILTIN)
#undef NR_DECLARE_BUILTIN
