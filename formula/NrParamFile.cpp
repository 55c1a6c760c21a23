/*
 * Keeps the parameter values of formulas in one binary file: a 4-byte version, then fixed-size
 * records found by formula name. A load reads record by record until the name matches and fits
 * each value to its parameter's limits. A save reads the whole file into memory, patches or
 * appends one record and writes everything back through NrWriteFileReplacing. The CNrIndex methods
 * tie both to iparam.dat and the global FormulaStore.
 */
#include "formula/NrParamFile.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "datacore/TUtilData.h"
#include "formula/CNrIndex.h"
#include "formula/CNrIndexManager.h"
#include "formula/NrFileIO.h"
#include "formula/NrFormulaRecord.h"
#include "platform/Files.h"
#include "platform/Gbk.h"

namespace {

constexpr size_t kRecordSize = sizeof(NrParamRecord);

// A name of 16 bytes fills the field without a terminating zero, so the length is bounded by the
// field.
bool NameMatches(const char *field, const char *formulaName) {
  return platform::GbkEqualNoCase(std::string_view(field, strnlen(field, 16)), formulaName);
}

bool UsableFormula(const CNrIndex *formula, int slot) {
  return formula && formula->name[0] && formula->paramCount > 0 && slot >= 0 && slot < kNrParamSlots;
}

// A record has 16 parameter rows; the cap keeps the loops of load and save inside them.
uint32_t ParamCount(const CNrIndex *formula) { return formula->paramCount > 16 ? 16 : formula->paramCount; }

const CNrIndex *StoredFormula(const CNrIndexManager *store, const char *name) {
  return store ? store->FindFormula(name) : nullptr;
}

double Usable(double v, const CNrIndexParam &p) {
  // NaN would pass both comparisons below, so it is caught first. With limits 1 to 100, a stored
  // 250 loads as 100 and 0 as 1.
  if (!std::isfinite(v)) return p.defaultValue;
  if (v > p.max) return p.max;
  if (v < p.min) return p.min;
  return v;
}

bool ReadExactly(HANDLE file, void *buffer, DWORD size) {
  DWORD got = 0;
  // At the end of the file ReadFile succeeds with fewer bytes or none; comparing the count ends
  // the record loop there and rejects a partial record.
  return ReadFile(file, buffer, size, &got, nullptr) && got == size;
}

}  // namespace

std::string NrParamFilePath() {
  char path[MAX_PATH + 32];
  // No separator is added, so UserPath has to end with one.
  std::snprintf(path, sizeof(path), "%siparam.dat", UserPath);
  return path;
}

void NrLoadParamValues(CNrIndex *formula, int slot, const char *path, const CNrIndexManager *store) {
  if (!UsableFormula(formula, slot) || !path) return;
  const uint32_t n = ParamCount(formula);
  HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return;  // there, but unreadable
    if (const CNrIndex *stored = StoredFormula(store, formula->name)) {
      // Only parameters that both formulas have are copied: with four here and two in the store,
      // the last two keep their values.
      for (uint32_t i = 0; i < n && i < stored->paramCount; ++i) formula->params[i].current = stored->params[i].current;
    }
    return;
  }
  uint8_t version[4];
  if (!ReadExactly(file, version, sizeof(version)) || static_cast<int32_t>(NrReadUint32(version)) != kNrParamFileVersion) {
    // A file of another version (or one cut inside its version) is left alone: the values
    // stay as they are, and the next save keeps the file aside before it replaces it.
    CloseHandle(file);
    return;
  }
  NrParamRecord record;
  while (ReadExactly(file, &record, kRecordSize)) {
    if (!NameMatches(record.name, formula->name)) continue;
    for (uint32_t i = 0; i < n; ++i) {
      CNrIndexParam &p = formula->params[i];
      p.current = Usable(record.values[i][slot], p);
    }
    // The first record of that name counts, as it does when saving. When no record matches, the
    // values stay as they are.
    break;
  }
  CloseHandle(file);
}

void NrSaveParamValues(const CNrIndex *formula, int slot, const char *path, const CNrIndexManager *store) {
  if (!UsableFormula(formula, slot) || !path) return;
  const uint32_t n = ParamCount(formula);

  NrParamRecord fresh;
  // Rows beyond the formula's parameters and the unused end of the name are written to the file as
  // zeros.
  std::memset(&fresh, 0, sizeof(fresh));
  platform::CopyGbkField(fresh.name, sizeof(fresh.name), formula->name);
  const CNrIndex *stored = StoredFormula(store, formula->name);
  for (uint32_t i = 0; i < n; ++i) {
    for (int j = 0; j < kNrParamSlots; ++j) {
      // Saving slot 5 of a new record puts the current value in column 5 and stored or default
      // values in the other 15; slot 0 puts the current value in all 16.
      if (slot == 0 || j == slot) {
        fresh.values[i][j] = formula->params[i].current;
      } else if (stored && i < stored->paramCount) {
        fresh.values[i][j] = stored->params[i].current;
      } else {
        fresh.values[i][j] = formula->params[i].defaultValue;
      }
    }
  }

  std::vector<uint8_t> content;
  NrReadFileResult read = NrReadWholeFile(path, kNrMaxParamFile, &content);
  if (read != kNrReadOk && read != kNrReadMissing) return;  // cannot be opened: nothing written

  const bool ours = content.size() >= 4 && static_cast<int32_t>(NrReadUint32(content.data())) == kNrParamFileVersion;
  if (ours) {
    // The division drops a partial record at the end: 4,232 bytes give (4,232 - 4) / 2,064 = 2
    // records, with 100 bytes left over.
    const size_t records = (content.size() - 4) / kRecordSize;
    bool found = false;
    for (size_t r = 0; r < records && !found; ++r) {
      uint8_t *at = content.data() + 4 + r * kRecordSize;
      NrParamRecord existing;
      // Records start 4 bytes into the file, so their doubles need not be aligned; the record is
      // copied out, changed and copied back.
      std::memcpy(&existing, at, kRecordSize);
      if (!NameMatches(existing.name, formula->name)) continue;
      found = true;
      if (slot == 0) {
        existing = fresh;
      } else {
        // Only this slot's column changes; the values tuned for other periods stay.
        for (uint32_t i = 0; i < n; ++i) existing.values[i][slot] = formula->params[i].current;
      }
      std::memcpy(at, &existing, kRecordSize);
    }
    if (!found) {
      // The new record goes after the last whole record, over a partial one.
      content.resize(4 + records * kRecordSize);
      NrAppendBytes(&content, &fresh, kRecordSize);
    }
    NrWriteFileReplacing(path, content.data(), content.size());
    return;
  }

  // Empty or foreign: the file starts again as version 1 with the new record. A foreign
  // file is kept as "<name>.bad" first (the values tuned in it are not thrown away unseen);
  // the replacing write leaves it untouched when it fails.
  if (!content.empty() && !CopyFile(path, (std::string(path) + ".bad").c_str(), FALSE)) return;
  // Reached only when there was nothing to keep or the copy succeeded; the copy overwrites an
  // earlier ".bad" file.
  content.clear();
  NrAppendUint32(&content, static_cast<uint32_t>(kNrParamFileVersion));
  NrAppendBytes(&content, &fresh, kRecordSize);
  NrWriteFileReplacing(path, content.data(), content.size());
}

void CNrIndex::LoadParamValues(int slot) {
  // The chain first (back to front), then this formula.
  std::vector<CNrIndex *> chain;
  for (CNrIndex *f = this; f; f = f->next) chain.push_back(f);
  const std::string path = NrParamFilePath();
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) NrLoadParamValues(*it, slot, path.c_str(), &FormulaStore);
}

// Saves this formula alone, whereas LoadParamValues walks the whole chain.
void CNrIndex::SaveParamValues(int slot) const {
  NrSaveParamValues(this, slot, NrParamFilePath().c_str(), &FormulaStore);
}
