/*
 * Builds the paths of the locally kept reply files and merges newly received bars and advice
 * records into them. The path builders reject unsuitable names and leave an empty string when they
 * fail, so a partial path is not used by mistake. Both merges read the old file, combine old and
 * new in time order in memory, and only then replace the file, answering 1 on success and 0
 * otherwise. They differ on equal times: a new bar replaces the old one, while advice records are
 * both kept.
 */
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
#include "elib/FileReplace.h"
#include "platform/Files.h"

namespace {

constexpr uint32_t kBarBytes = sizeof(BarRecord);
constexpr size_t kCodeMax = 8;
constexpr size_t kNoteNameMax = 15;

// Judges the result of snprintf: a negative value is an error, and one equal to outSize already
// means a cut text, because the NUL needs a place too. A cut path could name a different file, so
// it is emptied.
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
  // Checked before the code becomes part of a path, so that it can only name a file inside the
  // market's own folder.
  if (m.Folder()[0] == '\0' || !IsPlainFileName(code, kCodeMax)) return false;
  return Format(out, outSize, std::snprintf(out, outSize, "%sData\\%s\\%s\\%s%s", kDataRoot, m.Folder(), sub, code, suffix));
}

// Records carry their time in the first four bytes; memcpy is used because they may lie at any
// byte offset.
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

// The section number follows the code directly: code 600000 with section 3 gives 6000003.idx.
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
  // The limit of 15 matches what fits into REQ_NOTE::fileName with its final zero.
  if (!IsPlainFileName(name, kNoteNameMax)) return false;
  return Format(out, outSize, std::snprintf(out, outSize, "%sdata\\notes\\%s", kDataRoot, name));
}

void CreateFolderOf(const char *path) {
  if (path == nullptr) return;
  char folder[MAX_PATH];
  std::snprintf(folder, sizeof folder, "%s", path);
  // A path without a backslash has no folder part, and nothing is created.
  if (char *slash = std::strrchr(folder, '\\')) {
    *slash = '\0';
    CreateDirs(folder);
  }
}

// The new bars are first reduced to a strictly rising run, then joined to the newest old ones. Any
// failure returns 0 before the file is replaced.
int MergeBarFile(const char *path, const BarRecord *bars, int fileKind, int n) {
  if (path == nullptr || *path == '\0' || bars == nullptr || n <= 0) return 0;
  const bool dayBased = fileKind >= 8 && fileKind <= 12;
  std::vector<BarRecord> fresh;
  fresh.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    BarRecord b = bars[i];
    // Must happen before the year check and the comparisons, which all work on the packed form.
    if (dayBased) b.time = PackTimeDate(b.time);
    // One bar without a year rejects the whole batch, not just that bar.
    if (PackTimeYear(b.time) == 0) return 0;
    // Drops bars that repeat or step back in time: 5, 7, 7, 6, 9 becomes 5, 7, 9. The first bar is
    // always taken, so the run is never empty below.
    if (!fresh.empty() && b.time <= fresh.back().time) continue;
    fresh.push_back(b);
  }
  const uint32_t m = static_cast<uint32_t>(fresh.size());
  const uint32_t limit = static_cast<uint32_t>(std::max(MaxDataRecords, 1));

  // The merged file is built beside the old one and replaces it whole: a failed or
  // interrupted write leaves the old file, never a torn or missing one.
  std::vector<BarRecord> result;
  {
    // The handle is confined to this block so that it is closed before the file is replaced.
    ScopedFile f(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    // The division ignores an incomplete record at the end; a file that cannot be opened counts as
    // empty.
    const uint32_t records = f.ok() ? f.Size() / kBarBytes : 0;
    if (records == 0) {
      result = std::move(fresh);
    } else {
      // Only the newest old bars are kept: with 10 held and a limit of 8, the first 2 are skipped.
      // The new bars are not counted, so the result may reach limit + m, which the work block
      // allows for.
      const uint32_t keep = std::min(records, limit);
      const uint32_t skip = records - keep;
      // The work block: the old bars, then room for the merged run.
      auto *work = static_cast<BarRecord *>(EMemAlloc((2 * static_cast<size_t>(limit) + m) * kBarBytes));
      if (work == nullptr) return 0;
      BarRecord *old = work;
      BarRecord *out = work + limit;
      if (!f.ReadAt(skip * kBarBytes, old, keep * kBarBytes)) {
        EMemFree(work);
        return 0;
      }
      uint32_t written;
      if (fresh.back().time < old[0].time) {
        std::memcpy(out, fresh.data(), m * kBarBytes);
        std::memcpy(out + m, old, keep * kBarBytes);
        written = m + keep;
      } else if (old[keep - 1].time < fresh.front().time) {
        // Everything new is later than everything held: the bars go after the old ones.
        std::memcpy(out, old, keep * kBarBytes);
        std::memcpy(out + keep, fresh.data(), m * kBarBytes);
        written = keep + m;
      } else {
        uint32_t i = 0, j = 0, k = 0;
        // Old times 1, 3, 5 and new times 3, 4 give 1, 3, 4, 5, with the 3 taken from the new
        // bars. The index tests come first so that neither run is read past its end.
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
      result.assign(out, out + written);
      EMemFree(work);
    }
  }
  if (!ReplaceFileWith(path, result.data(), result.size() * kBarBytes)) return 0;
  // Stamped only after the replacement, so a failed write does not make the old file look fresh.
  StampFileWithClock(path);
  return 1;
}

// Unlike MergeBarFile, this refuses a batch that steps back in time instead of thinning it out;
// equal times are allowed.
int MergeAdviceFile(const char *path, const BYTE *records, int n) {
  if (path == nullptr || *path == '\0' || records == nullptr || n <= 0) return 0;
  const BYTE *fresh = records;
  const uint32_t size = kAdviceRecordBytes;
  for (int i = 1; i < n; ++i) {
    if (TimeOf(fresh + (i - 1) * size) > TimeOf(fresh + i * size)) return 0;
  }
  const uint32_t newBytes = static_cast<uint32_t>(n) * size;
  // The new file is built beside the old one and replaces it whole: a failed or interrupted
  // write leaves the old file.
  ScopedFile f(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  const uint32_t held = f.ok() ? f.Size() / size : 0;
  if (held == 0) {
    // Closed first, because an open handle could keep the file from being replaced.
    f.Close();
    return ReplaceFileWith(path, fresh, newBytes) ? 1 : 0;
  }
  BYTE last[kAdviceRecordBytes];
  if (!f.ReadAt((held - 1) * size, last, size)) return 0;
  // The usual case: nothing new is older than the last record held, so the batch is appended and
  // no old record is dropped.
  if (TimeOf(fresh) >= TimeOf(last)) {
    std::vector<BYTE> all(static_cast<size_t>(held) * size);
    if (!f.ReadAt(0, all.data(), held * size)) return 0;
    f.Close();
    return ReplaceFileWith(path, {FilePiece{all.data(), all.size()}, FilePiece{fresh, newBytes}}) ? 1 : 0;
  }
  // The runs overlap, so they are merged, and the result is limited to the newest kAdviceKeep
  // records.
  const uint32_t keep = std::min<uint32_t>(held, kAdviceKeep);
  std::vector<BYTE> old(static_cast<size_t>(keep) * size);
  if (!f.ReadAt((held - keep) * size, old.data(), keep * size)) return 0;
  f.Close();
  // From the newest backwards into the top of a block of 2,048 records.
  std::vector<BYTE> block(2 * static_cast<size_t>(kAdviceKeep) * size);
  // The indices are signed because -1 marks a run as used up.
  int64_t i = static_cast<int64_t>(keep) - 1;
  int64_t j = n - 1;
  uint32_t placed = 0;
  size_t top = block.size();
  while (placed < static_cast<uint32_t>(kAdviceKeep) && (i >= 0 || j >= 0)) {
    const BYTE *from;
    // On equal times the new record is placed first and so ends up behind the old one. Old 1, 4
    // and new 2, 4 give 1, 2, old 4, new 4.
    if (i >= 0 && (j < 0 || TimeOf(&old[static_cast<size_t>(i) * size]) > TimeOf(fresh + j * size))) {
      from = &old[static_cast<size_t>(i--) * size];
    } else {
      from = fresh + (j--) * size;
    }
    top -= size;
    std::memcpy(&block[top], from, size);
    ++placed;
  }
  // The filled part runs from top to the end of the block, already oldest first.
  return ReplaceFileWith(path, &block[top], static_cast<size_t>(placed) * size) ? 1 : 0;
}
