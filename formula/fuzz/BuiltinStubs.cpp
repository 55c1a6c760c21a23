// Fuzz-only stand-ins for the built-in functions' entry points. The compile fuzz target
// builds the function table (its entries point here) but never calculates, so it leaves
// the calculation units out; reaching a stand-in is a fault.
#include "formula/NrBuiltins.h"

#define NR_FUZZ_BUILTIN_STUB(suffix) \
  double Builtin##suffix(const CNrIndexContext *, CNrIndexFunctionParam *) { __builtin_trap(); }
NR_BUILTIN_ENTRY_POINTS(NR_FUZZ_BUILTIN_STUB)
#undef NR_FUZZ_BUILTIN_STUB

// A drawing call deletes the picture its painter loaded; the compiler never loads one, so
// the drawing layer stays out of the target and this stand-in is never reached with a
// picture.
#include "platform/Gdi.h"
BOOL DeleteObject(HGDIOBJ object) {
  if (object) __builtin_trap();
  return FALSE;
}
