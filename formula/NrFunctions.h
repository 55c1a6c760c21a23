// The table of the 93 built-in formula functions, the record every function receives and
// the one calling convention they share.
//
// A built-in function is called once per bar with the context of the bar being computed
// and the first node of its compiled argument list (null for a call without arguments).
// It evaluates its arguments itself, when and where it needs them (to look at another bar
// it copies the context, changes `bar` in the copy and evaluates the argument there), and
// returns its value at the context's bar as one double; where it cannot form a value it
// returns 0. Several names share one entry point (C and CLOSE, IF and IFELSE ...).
#pragma once

#include <cstdint>

#include "datacore/StockTypes.h"
#include "platform/WinTypes.h"

class CNrIndex;
class CNrIndexFunctionParam;

// What the evaluator hands to every built-in function (filled for the series being
// computed, or for another instrument's series when a formula reads its data).
struct CNrIndexContext {
  BYTE dataKind;          // CDataAgent data kind of the series (6 minutes, 7 days ...)
  int32_t periodParam;    // minutes or days per bar
  char code[8];           // instrument code, upper case, NUL-terminated when shorter than 8
  const STKNAME *nameRecord;
  const BarRecord *bars;
  uint32_t barCount;      // bars 0 .. barCount - 1 exist; barCount - 1 is the last bar computed
  uint32_t bar;           // the current bar
  uint32_t priceDivisor;  // divisor of the integer prices of `bars`
  CNrIndex *formula;      // the formula being calculated
  int32_t serial;         // the same for every call of one pass, different for every pass
};

// Entry point of a built-in function. The context is read-only for the function.
using BuiltinEntry = double (*)(const CNrIndexContext *context, CNrIndexFunctionParam *firstArgument);

// Function categories, as the function picker lists them.
enum BuiltinCategory : BYTE {
  kCategoryQuote = 1,       // "行情"
  kCategoryArithmetic = 2,  // "算术"
  kCategoryMath = 3,        // "数学"
  kCategoryDrawing = 4,     // "绘图"
  kCategoryTime = 5,        // "时间"
  kCategoryLogic = 6,       // "逻辑"
  kCategoryStatistics = 7,  // "统计"
  kCategoryReference = 8,   // "引用"
  kCategoryOperator = 9,    // "运算符"
  kCategoryOther = 10,      // "其它"
};

// flags bits of a row.
enum : uint32_t {
  kBuiltinUsesFutureBars = 0x1,   // the value at a bar depends on later bars
  kBuiltinFullRecalc = 0x2,       // a call makes its variable or drawing need full recalculation
};

// One row of the table.
struct BuiltinFunction {
  char name[16];      // upper case, NUL-padded, at most 15 characters
  uint32_t flags;
  uint32_t minArgs;
  uint32_t maxArgs;
  BuiltinEntry entry;
  BYTE category;      // 1..10
  char help[256];     // GBK; lines separated by "\n"
};

// 93.
int BuiltinFunctionCount();
// Copies row `index`; false when the index is outside 0..92.
bool GetBuiltinFunction(int index, BuiltinFunction *row);
// The row whose name equals `name` without regard to letter case; false when none.
bool FindBuiltinFunction(const char *name, BuiltinFunction *row);
// The same for a name given as text and length; false without a search when length > 15.
bool FindBuiltinFunction(const char *text, int length, BuiltinFunction *row);
// The entry point of the row of that name (any case), null when there is none.
BuiltinEntry BuiltinFunctionEntry(const char *name);
BuiltinEntry BuiltinFunctionEntry(const char *text, int length);
// The row itself (no copy) for a name given as text and length; null when there is none
// or length > 15. For the compiler, which looks names up at every call site.
const BuiltinFunction *BuiltinFunctionRow(const char *text, int length);

// The words that the function picker shows for a category code (0 "全部", 1..10 as above);
// null for any other code.
const char *BuiltinCategoryName(int category);
