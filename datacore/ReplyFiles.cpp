#include "datacore/ReplyFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "datacore/CacheFreshness.h"
#include "datacore/ScopedFile.h"
#include "datacore/TMarketData.h"
#include "datacore/TUtilData.h"
#include "elib/EFile.h"
#include "elib/EMem.h"
#include "platform/Files.h"

namespace {

constexpr uint32_t kBarBytes = sizeof(BarRecord);
constexpr size_t kCodeMax = 8;
constexpr size_t kNoteNameMax = 15;

bool Format(char *out, size_t outSize, int n) {
  if (n <= 0 || static_cast<size_t>(n) >= outSize) {
    if (outSize) out[0] = '\0';
    return false;
  }
  return true;
}

bool InstrumentPath(char *out, size_t outSize, const TMarketData &m, const char *sub, const char *code,
                    const char *suffix) {
  if (out == nullptr || outSize == 0) return false;
  out[0] = '\0';
  if (m.Folder()[0] == '\0' || !IsPlainFileName(code, kCodeMax)) return false;
  return Format(out, outSize, std::snprintf(out, outSize, "%sData\\%s\\%s\\%s%s", kDataRoot, m.Folder(), sub, code, suffix));
}

uint32_t TimeOf(const void *record) {
  uint32_t t;
  std::memcpy(&t, record, 4);
  return t;
}

}  // namespace

bool WeightsFilePath(char *out, size_t outSize, const TMarketData &market, const char *code) {
  return InstrumentPath(out, outSize, market, "weight", code, ".wgt");
}

bool WholeBaseFilePath(char *out, size_t outSize, const TMarketData &market, const char *code) {
  return InstrumentPath(out, outSize, market, "base", code, ".Txt");
}

bool BaseIndexFilePath(char *out, size_t outSize, const TMarketData &market, const char *code, unsigned section) {
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, "%u.idx", section);
  return InstrumentPath(out, outSize, market, "base", code, suffix);
}

bool BaseTextFilePath(char *out, size_t outSize, const TMarketData &market, const char *code, unsigned section) {
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, "%u.txt", section);
  return InstrumentPath(out, outSize, market, "base", code, suffix);
}

bool AdviceFilePath(char *out, size_t outSize, const TMarketData &market, const char *code) {
  return InstrumentPath(out, outSize, market, "advice", code, ".adv");
}

bool NotesListPath(char *out, size_t outSize, int list) {
  if (out == nullptr || outSize == 0) return false;
  return Format(out, outSize, std::snprintf(out, outSize, "%sdata\\notes\\notes%d.ls2", kDataRoot, list));
}

bool NoteFilePath(char *out, size_t outSize, const char *name) {
  if (out == nullptr || outSize == 0) return false;
  out[0] = '\0';
  if (!IsPlainFileName(name, kNoteNameMax)) return false;
  return Format(out, outSize, std::snprintf(out, outSize, "%sdata\\notes\\%s", kDataRoot, name));
}

void CreateFolderOf(const char *path) {
  if (path == nullptr) return;
  char folder[MAX_PATH];
  std::snprintf(folder, sizeof folder, "%s", path);
  if (char *slash = std::strrchr(folder, '\\')) {
    *slash = '\0';
    CreateDirs(folder);
  }
}

int MergeBarFile(const char *path, const BarRecord *bars, int fileKind, int n) {
  if (path == nullptr || *path == '\0' || bars == nullptr || n <= 0) return 0;
  const bool dayBased = fileKind >= 8 && fileKind <= 12;
  std::vector<BarRecord> fresh;
  fresh.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    BarRecord b = bars[i];
    if (dayBased) b.time = PackTimeDate(b.time);
    if (PackTimeYear(b.time) == 0) return 0;
    if (!fresh.empty() && b.time <= fresh.back().time) continue;
    fresh.push_back(b);
  }
  const uint32_t m = static_cast<uint32_t>(fresh.size());
  const uint32_t limit = static_cast<uint32_t>(std::max(MaxDataRecords, 1));

  bool ok = false;
  {
    ScopedFile f(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS);
    if (!f.ok()) return 0;
    const uint32_t records = f.Size() / kBarBytes;
    uint32_t written = 0;
    if (records == 0) {
      ok = f.WriteAt(0, fresh.data(), m * kBarBytes);
      written = m;
    } else {
      const uint32_t keep = std::min(records, limit);
      const uint32_t skip = records - keep;
      BarRecord first, last;
      if (!f.ReadAt(skip * kBarBytes, &first, kBarBytes) || !f.ReadAt((records - 1) * kBarBytes, &last, kBarBytes))
        return 0;
      if (skip == 0 && last.time < fresh.front().time) {
        // Everything new is later than everything held: the bars go after the old ones.
        ok = f.WriteAt(records * kBarBytes, fresh.data(), m * kBarBytes);
        written = records + m;
      } else {
        // The work block: the old bars, then room for the merged run.
        auto *work = static_cast<BarRecord *>(EMemAlloc((2 * static_cast<size_t>(limit) + m) * kBarBytes));
        if (work == nullptr) return 0;
        BarRecord *old = work;
        BarRecord *out = work + limit;
        if (!f.ReadAt(skip * kBarBytes, old, keep * kBarBytes)) {
          EMemFree(work);
          return 0;
        }
        const BarRecord *result = out;
        if (fresh.back().time < old[0].time) {
          std::memcpy(out, fresh.data(), m * kBarBytes);
          std::memcpy(out + m, old, keep * kBarBytes);
          written = m + keep;
        } else if (old[keep - 1].time < fresh.front().time) {
          std::memcpy(out, old, keep * kBarBytes);
          std::memcpy(out + keep, fresh.data(), m * kBarBytes);
          written = keep + m;
        } else {
          uint32_t i = 0, j = 0, k = 0;
          while (i < keep || j < m) {
            if (j >= m || (i < keep && old[i].time < fresh[j].time)) {
              out[k++] = old[i++];
            } else {
              if (i < keep && old[i].time == fresh[j].time) ++i;  // the new bar replaces the old
              out[k++] = fresh[j++];
            }
          }
          written = k;
        }
        ok = f.WriteAt(0, result, written * kBarBytes);
        EMemFree(work);
      }
    }
    if (ok) ok = f.Truncate(written * kBarBytes);
  }
  if (!ok) {
    DeleteFile(path);
    return 0;
  }
  StampFileWithClock(path);
  return 1;
}

int MergeAdviceFile(const char *path, const BYTE *records, int n) {
  if (path == nullptr || *path == '\0' || records == nullptr || n <= 0) return 0;
  const BYTE *fresh = records;
  const uint32_t size = kAdviceRecordBytes;
  for (int i = 1; i < n; ++i) {
    if (TimeOf(fresh + (i - 1) * size) > TimeOf(fresh + i * size)) return 0;
  }
  const uint32_t newBytes = static_cast<uint32_t>(n) * size;
  ScopedFile f(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS);
  const uint32_t held = f.ok() ? f.Size() / size : 0;
  if (!f.ok() || held == 0) {
    f.Close();
    ScopedFile created(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS);
    if (created.ok() && created.Write(fresh, newBytes)) return 1;
    created.Close();
    DeleteFile(path);
    return 0;
  }
  BYTE last[kAdviceRecordBytes];
  if (!f.ReadAt((held - 1) * size, last, size)) return 0;
  if (TimeOf(fresh) >= TimeOf(last)) {
    return f.WriteAt(held * size, fresh, newBytes) && f.Truncate(held * size + newBytes) ? 1 : 0;
  }
  const uint32_t keep = std::min<uint32_t>(held, kAdviceKeep);
  std::vector<BYTE> old(static_cast<size_t>(keep) * size);
  if (!f.ReadAt((held - keep) * size, old.data(), keep * size)) return 0;
  // From the newest backwards into the top of a block of 2,048 records.
  std::vector<BYTE> block(2 * static_cast<size_t>(kAdviceKeep) * size);
  int64_t i = static_cast<int64_t>(keep) - 1;
  int64_t j = n - 1;
  uint32_t placed = 0;
  size_t top = block.size();
  while (placed < static_cast<uint32_t>(kAdviceKeep) && (i >= 0 || j >= 0)) {
    const BYTE *from;
    if (i >= 0 && (j < 0 || TimeOf(&old[static_cast<size_t>(i) * size]) > TimeOf(fresh + j * size))) {
      from = &old[static_cast<size_t>(i--) * size];
    } else {
      from = fresh + (j--) * size;
    }
    top -= size;
    std::memcpy(&block[top], from, size);
    ++placed;
  }
  return f.WriteAt(0, &block[top], placed * size) && f.Truncate(placed * size) ? 1 : 0;
}
