/*
 * Turns a formula into the bytes of a record and back. Reading takes two steps:
 * NrReadFormulaRecord checks the bytes and fills an NrFormulaRecord whose source and usage still
 * point into the input, then NrBuildFormula copies them into a CNrIndex and compiles the source.
 * NrAppendFormulaRecord writes the same fields in the same order, so a change to one side needs
 * the matching change to the other. The input buffer has to stay alive and unchanged until
 * NrBuildFormula is done.
 */
#include "formula/NrFormulaRecord.h"

#include <cstring>
#include <string>

#include "platform/Gbk.h"

namespace {

// A fixed field of the record as a text cut to the destination (field may lack a NUL).
void TakeField(char *to, size_t toSize, const uint8_t *field, size_t fieldSize) {
  const void *nul = std::memchr(field, 0, fieldSize);
  size_t n = nul ? static_cast<size_t>(static_cast<const uint8_t *>(nul) - field) : fieldSize;
  platform::CopyGbkField(to, toSize, std::string_view(reinterpret_cast<const char *>(field), n));
}

// Length field followed by that many bytes; checks the cap and the bytes left.
NrRecordStatus TakeLength(const uint8_t *data, size_t size, size_t *p, uint32_t cap, uint32_t unit, uint32_t *length) {
  // The subtraction relies on *p not exceeding size; otherwise it would wrap and the check would
  // pass.
  if (size - *p < 4) return kNrRecordShort;
  uint32_t n = NrReadUint32(data + *p);
  if (n > cap) return kNrRecordCorrupt;  // also every negative int32
  *p += 4;
  // Multiplied in 64 bits so the product cannot wrap: 3 parameters of 72 bytes need 216 bytes
  // after the length field.
  if (static_cast<uint64_t>(n) * unit > size - *p) return kNrRecordShort;
  *length = n;
  return kNrRecordOk;
}

}  // namespace

uint32_t NrReadUint32(const uint8_t *p) {
  // Built byte by byte, so neither alignment nor the host's byte order matters: the hex bytes 10
  // 02 00 00 give 0x210, which is 528.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void NrAppendBytes(std::vector<uint8_t> *out, const void *data, size_t size) {
  const uint8_t *b = static_cast<const uint8_t *>(data);
  out->insert(out->end(), b, b + size);
}

void NrAppendUint32(std::vector<uint8_t> *out, uint32_t value) {
  uint8_t b[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
                  static_cast<uint8_t>(value >> 24)};
  NrAppendBytes(out, b, 4);
}

void NrAppendField(std::vector<uint8_t> *out, const char *text, size_t size) {
  // At most size - 1 bytes go into a zeroed field, so its last byte stays 0. A null text gives a
  // field of zeros. size must be at least 1.
  size_t n = text ? platform::GbkSafeLength(text, size - 1) : 0;
  size_t at = out->size();
  out->resize(at + size, 0);
  if (n) std::memcpy(out->data() + at, text, n);
}

NrRecordStatus NrReadFormulaRecord(const uint8_t *data, size_t size, size_t *pos, NrFormulaRecord *record) {
  // After a failure the record may be partly filled, so its contents count only together with
  // kNrRecordOk.
  size_t p = *pos;
  if (p >= size) return kNrRecordShort;
  if (data[p] != 1) return kNrRecordCorrupt;
  record->begin = p;
  ++p;
  if (size - p < 16 + 32) return kNrRecordShort;
  TakeField(record->name, sizeof(record->name), data + p, 16);
  p += 16;
  TakeField(record->password, sizeof(record->password), data + p, 32);
  p += 32;

  uint32_t n = 0;
  NrRecordStatus status = TakeLength(data, size, &p, kNrRecordMaxDescription, 1, &n);
  if (status != kNrRecordOk) return status;
  platform::CopyGbkField(record->description, sizeof(record->description),
                         std::string_view(reinterpret_cast<const char *>(data + p), n));
  p += n;

  status = TakeLength(data, size, &p, kNrRecordMaxParams, sizeof(CNrIndexParam), &n);
  if (status != kNrRecordOk) return status;
  record->paramCount = n;
  record->params.resize(n);
  for (uint32_t i = 0; i < n; ++i) {
    std::memcpy(&record->params[i], data + p, sizeof(CNrIndexParam));
    // A damaged file may fill the whole name field, so the terminator is forced.
    record->params[i].name[sizeof(record->params[i].name) - 1] = 0;
    p += sizeof(CNrIndexParam);
  }

  status = TakeLength(data, size, &p, kNrRecordMaxText, 1, &n);
  if (status != kNrRecordOk) return status;
  record->source = reinterpret_cast<const char *>(data + p);
  record->sourceLength = n;
  p += n;

  status = TakeLength(data, size, &p, kNrRecordMaxText, 1, &n);
  if (status != kNrRecordOk) return status;
  record->usage = reinterpret_cast<const char *>(data + p);
  record->usageLength = n;
  p += n;

  if (size - p < 4) return kNrRecordShort;
  record->flags = NrReadUint32(data + p);
  p += 4;
  // A record with empty texts and no parameters spans 1 + 16 + 32 + 5 x 4 = 69 bytes, so end is
  // then begin + 69.
  record->end = p;
  *pos = p;
  return kNrRecordOk;
}

bool NrBuildFormula(const NrFormulaRecord &record, CNrIndex *formula) {
  formula->Clear();
  formula->SetError("", 0, 0);
  // These copies take the destination's size, so the arrays in both structs must have equal
  // lengths.
  std::memcpy(formula->name, record.name, sizeof(formula->name));
  std::memcpy(formula->password, record.password, sizeof(formula->password));
  std::memcpy(formula->description, record.description, sizeof(formula->description));
  for (const CNrIndexParam &p : record.params) formula->AddParam(p);
  // The texts end at their first NUL, as the formula's own text buffers would hold them.
  std::string source(record.source, strnlen(record.source, record.sourceLength));
  if (!formula->Compile(source.c_str(), true)) return false;
  std::string usage(record.usage, strnlen(record.usage, record.usageLength));
  formula->SetUsage(usage.c_str());
  // The flags are set as stored; a caller that accepts only certain bits has to mask them itself.
  formula->flags = record.flags;
  return true;
}

void NrAppendFormulaRecord(const CNrIndex &formula, std::vector<uint8_t> *out) {
  out->push_back(1);
  NrAppendField(out, formula.name, 16);
  NrAppendField(out, formula.password, 32);
  size_t d = strnlen(formula.description, sizeof(formula.description) - 1);
  NrAppendUint32(out, static_cast<uint32_t>(d));
  NrAppendBytes(out, formula.description, d);
  // The count written is the clamped one, so it matches the number of parameter records that
  // follow.
  uint32_t n = formula.paramCount > 16 ? 16 : formula.paramCount;
  NrAppendUint32(out, n);
  NrAppendBytes(out, formula.params, sizeof(CNrIndexParam) * n);
  size_t s = formula.source ? std::strlen(formula.source) : 0;
  NrAppendUint32(out, static_cast<uint32_t>(s));
  NrAppendBytes(out, formula.source, s);
  size_t u = formula.usage ? std::strlen(formula.usage) : 0;
  NrAppendUint32(out, static_cast<uint32_t>(u));
  NrAppendBytes(out, formula.usage, u);
  NrAppendUint32(out, formula.flags);
}
