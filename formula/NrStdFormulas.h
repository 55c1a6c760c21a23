// The standard indicator formulas of the terminal (MA, MACD, KDJ, RSI, BOLL ...), written
// in the formula language: name, description, pane kind, parameters and source text.
// The compiler's tests and benchmark compile every entry. The shipped system store is
// built from the formula texts in formula/std/ instead (tools/nrstoregen.cpp).
#pragma once

#include <cstdint>

class CNrIndex;

struct NrStdParam {
  const char *name;  // null ends the list
  double min;
  double max;
  double defaultValue;
  double step;
};

struct NrStdFormula {
  const char *name;         // at most 15 characters
  const char *description;
  uint32_t flags;           // pane kind: 0 own sub-pane, 1 overlay on the main pane
  NrStdParam params[5];
  const char *source;
};

int StdFormulaCount();
// Entry i, null outside 0 .. count - 1.
const NrStdFormula *StdFormulaAt(int i);
// The definition of an entry in a formula object: name, description, flags, parameters
// (current = default) and source text, with nothing compiled. False when the source text
// cannot be stored.
bool LoadStdFormulaDefinition(const NrStdFormula &entry, CNrIndex *formula);
