// NOT YET CALCULATED: placeholder bodies of the built-in formula functions.
//
// The compiler only needs each function's entry point (to tell the names apart, to share
// one point between aliases and to store it in compiled calls). Until the evaluator's
// functions are written, every entry point below returns 0 for every bar. Each family of
// functions that gets its real body moves out of this file (its line here is deleted);
// once this file is empty it goes.
#include "formula/NrBuiltins.h"

namespace {

// Every placeholder goes through here; the name keeps the bodies distinct, so that no
// two entry points can be merged into one address.
__attribute__((noinline)) double NotYetCalculated(const char *name) {
  (void)name;
  return 0.0;
}

}  // namespace

#define NR_NOT_YET_CALCULATED(suffix)                                                         \
  double Builtin##suffix(const CNrIndexContext *, CNrIndexFunctionParam *) {                  \
    return NotYetCalculated(#suffix);                                                         \
  }

NR_BUILTIN_ENTRY_POINTS(NR_NOT_YET_CALCULATED)
#undef NR_NOT_YET_CALCULATED
