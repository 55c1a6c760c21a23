// The parameter-value file iparam.dat in the user folder: the values a user tuned for a
// formula's parameters, per chart period. Little-endian:
//
//   0   4          version, int32 = 1
//   4   2,064 x k  records: 16-byte formula name (zero-padded, matched without regard to
//                  case), then double values[16 parameters][16 slots] (parameter i, slot j
//                  at 16 + 128 i + 8 j)
//
// Slot j is the chart's period code 1..15; slot 0 is an ordinary slot when loading and
// means "all periods" when saving. Values that cannot be used load as follows: not finite
// -> the parameter's default, above max -> max, below min -> min.
//
// A file of another version is deleted by a load and replaced by a save. A save rewrites
// the whole file through a temporary file, so a failure leaves the old file as it was.
// No message is shown; read and write failures leave the values as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CNrIndex;
class CNrIndexManager;

constexpr int32_t kNrParamFileVersion = 1;
constexpr int kNrParamSlots = 16;

struct NrParamRecord {
  char name[16];
  double values[16][kNrParamSlots];  // [parameter][slot]
};
static_assert(sizeof(NrParamRecord) == 2064);
static_assert(offsetof(NrParamRecord, values) == 16);

// Largest parameter file a save reads back (some 32,000 formulas).
constexpr size_t kNrMaxParamFile = 64u * 1024 * 1024;

// "%siparam.dat" of the user folder.
std::string NrParamFilePath();

// One formula (not its chain): load its parameters' `current` for a slot from the file at
// path; without a file, from the stored formula of the same name in store (may be null).
void NrLoadParamValues(CNrIndex *formula, int slot, const char *path, const CNrIndexManager *store);
// One formula: save its `current` values for a slot (0: all slots) into the file at path;
// slots not written of a new record take the stored formula's `current` (the parameter's
// default when the store has no such formula).
void NrSaveParamValues(const CNrIndex *formula, int slot, const char *path, const CNrIndexManager *store);
