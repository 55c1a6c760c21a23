// The stored form of one formula, shared by the formula stores (NrIndexS.dat,
// nrindexu.dat) and the indicator export files (".nio"). All integers little-endian,
// doubles IEEE 754 little-endian:
//
//   1        marker 1: a formula follows
//   16       name, zero-padded (at most 15 characters kept)
//   32       password, zero-padded (at most 31 kept)
//   4        d, length of the description;  d bytes (at most 511 kept)
//   4        n, number of parameters;        72 x n CNrIndexParam records
//   4        s, length of the source text;   s bytes
//   4        u, length of the usage text;    u bytes
//   4        flags
//
// Reading checks every length against the bytes that are left and against a cap before
// anything is allocated, so a damaged length (0xFFFFFFFF, a negative number) is refused
// instead of wrapping or asking for gigabytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "formula/CNrIndex.h"

// Caps on the lengths a record may announce. Nothing the program writes comes near them.
constexpr uint32_t kNrRecordMaxDescription = 64 * 1024;
constexpr uint32_t kNrRecordMaxParams = 1024;
constexpr uint32_t kNrRecordMaxText = 4 * 1024 * 1024;  // source and usage, each

// One record as read, its texts pointing into the buffer it was read from.
struct NrFormulaRecord {
  char name[16];             // cut to 15 characters, never half a GBK character
  char password[32];         // cut to 31
  char description[512];     // cut to 511
  uint32_t paramCount;       // as stored (params holds them all)
  std::vector<CNrIndexParam> params;
  const char *source;
  uint32_t sourceLength;
  const char *usage;
  uint32_t usageLength;
  uint32_t flags;
  size_t begin;              // offset of the marker byte
  size_t end;                // offset just past the flags
};

enum NrRecordStatus {
  kNrRecordOk = 0,
  kNrRecordShort = 1,    // the data ends inside the record
  kNrRecordCorrupt = 2,  // a length beyond its cap, or no marker 1
};

// Reads the record that starts at data[*pos] (its marker byte). On success *pos moves past
// it; otherwise *pos is unchanged.
NrRecordStatus NrReadFormulaRecord(const uint8_t *data, size_t size, size_t *pos, NrFormulaRecord *record);

// Fills formula from a record: clears it, sets name, password and description, adds the
// parameters (CNrIndex::AddParam: a repeated name or a seventeenth parameter is dropped)
// and compiles the source with the instrument check off. When the compile succeeds the
// usage text and the stored flags are set and the result is true; when it fails the
// formula is left as the compile leaves it (cleared, with the error) and the result is false.
bool NrBuildFormula(const NrFormulaRecord &record, CNrIndex *formula);

// Appends the record of a formula (marker byte first) to out.
void NrAppendFormulaRecord(const CNrIndex &formula, std::vector<uint8_t> *out);

// Little helpers of the writers.
void NrAppendBytes(std::vector<uint8_t> *out, const void *data, size_t size);
void NrAppendUint32(std::vector<uint8_t> *out, uint32_t value);
// A zero-padded fixed field of size bytes from a NUL-terminated text (at most size - 1
// bytes of it, never half a GBK character).
void NrAppendField(std::vector<uint8_t> *out, const char *text, size_t size);
uint32_t NrReadUint32(const uint8_t *p);
