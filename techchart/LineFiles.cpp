/*
 * Reads and rewrites the two binary files behind the user's drawn chart objects and reference
 * levels. Both start with an 8-byte header, a four-byte magic and a record count, followed by
 * records of one fixed size. A change reads the whole file into a byte buffer, edits the buffer in
 * memory and replaces the file with it. Nothing is kept here between calls: what links a load of
 * drawn objects to a later save is the caller's HeldLineRecords, whose entries are found again in
 * the file by their exact bytes. Reference levels need no such list, as a save finds its record by
 * instrument.
 */
#include "techchart/LineFiles.h"

#include <strings.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "datacore/TUtilData.h"
#include "elib/FileReplace.h"
#include "formula/CNrIndex.h"
#include "platform/Files.h"
#include "platform/Paths.h"

namespace {

// How a read ended. Missing and Deleted leave the buffer empty, so a save may go on and start a
// new file; Unreadable has to stop a writer, which would otherwise replace records it never saw.
enum class FileState { Missing, Deleted, Unreadable, Read };

// The records of a line file: the count is what the header says, but never more than the
// file holds. A wrong magic or a short header deletes the file.
FileState ReadLineFile(const char *path, const char magic[4], size_t recordSize, std::vector<char> &records) {
  records.clear();
  std::ifstream in(platform::ResolvePath(path), std::ios::binary);
  if (!in) return GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES ? FileState::Missing : FileState::Unreadable;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  if (size < 0) return FileState::Unreadable;
  char header[kLineFileHeader] = {};
  in.read(header, static_cast<std::streamsize>(size < static_cast<std::streamoff>(kLineFileHeader) ? size : kLineFileHeader));
  // Four to seven bytes with the right magic end here too, since the count is not complete.
  if (size < 4 || std::memcmp(header, magic, 4) != 0 || size < static_cast<std::streamoff>(kLineFileHeader)) {
    // Closed before the delete, because some systems refuse to delete an open file.
    in.close();
    DeleteFile(path);
    return FileState::Deleted;
  }
  uint32_t count;
  std::memcpy(&count, header + 4, 4);
  // Division drops a partial record at the end: 820 bytes of 356-byte records give 812 / 356 = 2,
  // so a header count of 5 becomes 2 and 712 bytes are read.
  const uint64_t fits = static_cast<uint64_t>(size - static_cast<std::streamoff>(kLineFileHeader)) / recordSize;
  const uint64_t n = count < fits ? count : fits;
  records.resize(static_cast<size_t>(n * recordSize));
  // A header with no records behind it is a successful read of an empty list. After a short read
  // the buffer already has its full size, so callers must go by the returned state, not by the
  // buffer.
  if (n != 0 && !in.read(records.data(), static_cast<std::streamsize>(records.size()))) return FileState::Unreadable;
  return FileState::Read;
}

// The count comes from the buffer's length, so the buffer must hold whole records: 1068 bytes of
// 356 each give 3. An empty buffer gives a file of the header alone, which ReadLineFile accepts.
bool WriteLineFile(const char *path, const char magic[4], const std::vector<char> &records, size_t recordSize) {
  char header[kLineFileHeader];
  std::memcpy(header, magic, 4);
  const uint32_t count = static_cast<uint32_t>(records.size() / recordSize);
  std::memcpy(header + 4, &count, 4);
  return ReplaceFileWith(path, {FilePiece{header, sizeof header}, FilePiece{records.data(), records.size()}});
}

// A field compared with a key without regard to case, within the field's width.
bool SameName(const char *field, size_t width, const char *key) {
  // A field that fills its width has no terminator; the zeroed copy supplies one as long as the
  // width is below 40. The widths used here are 7, 9 and 16.
  char a[40] = {}, b[40] = {};
  std::memcpy(a, field, width);
  std::strncpy(b, key, sizeof b - 1);
  return strcasecmp(a, b) == 0;
}

template <typename Record>
bool SameInstrument(const Record &r, const LineFileKey &key) {
  return SameName(r.market, sizeof r.market, key.market) && SameName(r.code, sizeof r.code, key.code);
}

bool Matches(const DrawnLineRecord &r, const LineFileKey &key) {
  return SameInstrument(r, key) && r.period == key.period;
}

// Drops the chart's records from `records` (whole records of `Record`): all of them, or
// only the first.
template <typename Record, typename Match>
size_t DropRecords(std::vector<char> &records, Match match, bool firstOnly) {
  const size_t n = records.size() / sizeof(Record);
  // Compacts in place: `kept` is the next slot to fill and is never ahead of `i`, so no record is
  // overwritten before it has been looked at.
  size_t kept = 0, dropped = 0;
  for (size_t i = 0; i < n; ++i) {
    Record r;
    std::memcpy(&r, records.data() + i * sizeof(Record), sizeof r);
    // With `firstOnly`, a match after the first drop falls through and is kept like any other
    // record.
    if (match(r) && !(firstOnly && dropped != 0)) {
      ++dropped;
      continue;
    }
    if (kept != i) std::memcpy(records.data() + kept * sizeof(Record), records.data() + i * sizeof(Record), sizeof(Record));
    ++kept;
  }
  records.resize(kept * sizeof(Record));
  return dropped;
}

// Cuts the text to width - 1 characters and fills the rest with zeros, so a field is always
// terminated; a null source gives an empty field.
void CopyField(char *dst, size_t width, const char *src) {
  std::memset(dst, 0, width);
  if (src != nullptr) std::strncpy(dst, src, width - 1);
}

bool Finite(float v) { return std::isfinite(v); }

}  // namespace

// The key's fields have the same widths as the records' and are cut and zero-filled here, which
// lets the record builders copy them whole.
LineFileKey MakeLineFileKey(const char *market, const char *code, int32_t period) {
  LineFileKey key;
  CopyField(key.market, sizeof key.market, market);
  CopyField(key.code, sizeof key.code, code);
  key.period = period;
  return key;
}

bool SameLineFileKey(const LineFileKey &a, const LineFileKey &b, bool withPeriod) {
  return SameName(a.market, sizeof a.market, b.market) && SameName(a.code, sizeof a.code, b.code) &&
         (!withPeriod || a.period == b.period);
}

void DrawnLineFilePath(char *out, size_t size) { UserFilePath(out, size, "linerec.dat"); }
void RefLineFilePath(char *out, size_t size) { UserFilePath(out, size, "RefLine.dat"); }

// ---------------------------------------------------------------------------------------
// Drawn objects.

bool RemoveDrawnLines(const char *path, const LineFileKey &key) {
  std::vector<char> records;
  const FileState state = ReadLineFile(path, kDrawnLineMagic, sizeof(DrawnLineRecord), records);
  if (state == FileState::Missing || state == FileState::Deleted) return true;
  if (state == FileState::Unreadable) return false;
  // With nothing dropped the file is already as wanted, and the rewrite is spared.
  if (DropRecords<DrawnLineRecord>(records, [&](const DrawnLineRecord &r) { return Matches(r, key); }, false) == 0) return true;
  return WriteLineFile(path, kDrawnLineMagic, records, sizeof(DrawnLineRecord));
}

DrawnLineRecord DrawnLineRecordOf(const TLine &line, const LineFileKey &key, const char *paneFormula) {
  DrawnLineRecord r;
  // Slots the object does not use, such as the second anchor of a one-anchor tool, must have fixed
  // bytes, because records are compared whole with memcmp.
  std::memset(&r, 0, sizeof r);
  CopyField(r.paneFormula, sizeof r.paneFormula, paneFormula);
  r.period = key.period;
  std::memcpy(r.market, key.market, sizeof r.market);
  std::memcpy(r.code, key.code, sizeof r.code);
  r.tool = line.toolId;
  for (int a = 0; a < line.anchorCount && a < 2; ++a) {
    r.times[a] = line.anchors[a].time;
    r.values[a] = line.anchors[a].value;
  }
  std::memcpy(r.text, line.lineText, sizeof r.text);
  r.text[sizeof r.text - 1] = 0;
  r.fontHeight = line.fontHeight;
  r.color = line.lineColor;
  r.fontStyle = line.fontStyle;
  std::memcpy(r.fontFace, line.fontFace, sizeof r.fontFace);
  r.fontFace[sizeof r.fontFace - 1] = 0;
  return r;
}

bool SaveDrawnLines(const char *path, const LineFileKey &key, const DrawnLineList &lines, const PaneFormulaNames &panes,
                    HeldLineRecords &held) {
  std::vector<char> records;
  const FileState state = ReadLineFile(path, kDrawnLineMagic, sizeof(DrawnLineRecord), records);
  if (state == FileState::Unreadable) return false;

  // Drop the records the chart holds, each once, by its bytes; the chart's objects go where
  // the first of them was, so that the records it does not hold keep their order after it.
  const size_t n = records.size() / sizeof(DrawnLineRecord);
  // Each held record accounts for one record of the file. If the file has two identical records
  // and the chart holds one, the first is dropped and the second stays.
  std::vector<bool> found(held.size(), false);
  std::vector<char> kept;
  kept.reserve(records.size() + static_cast<size_t>(lines.LineCount) * sizeof(DrawnLineRecord));
  size_t insertAt = SIZE_MAX;
  for (size_t i = 0; i < n; ++i) {
    const char *bytes = records.data() + i * sizeof(DrawnLineRecord);
    bool drop = false;
    for (size_t h = 0; h < held.size() && !drop; ++h) {
      if (!found[h] && std::memcmp(bytes, &held[h], sizeof(DrawnLineRecord)) == 0) found[h] = drop = true;
    }
    if (drop) {
      // An offset in bytes into `kept`, not a record index. With A, H1, B, H2 in the file and H1
      // and H2 held, it is 356, just after A, and the result is A, the chart's objects, B.
      if (insertAt == SIZE_MAX) insertAt = kept.size();
      continue;
    }
    kept.insert(kept.end(), bytes, bytes + sizeof(DrawnLineRecord));
  }
  // An object still being placed waits for an anchor: it is no drawn line yet, and is
  // written by the save that finishes it.
  HeldLineRecords written;
  written.reserve(lines.LineCount);
  for (uint32_t i = 0; i < lines.LineCount; ++i) {
    const TLine &line = *lines.Lines[i];
    if (line.state == 0) continue;
    const uint32_t pane = line.context.pane;
    // A pane outside the list gives an empty formula name, which LoadDrawnLines matches to no
    // pane.
    written.push_back(DrawnLineRecordOf(
        line, key, pane < static_cast<uint32_t>(panes.count) && pane < 6 ? panes.names[pane] : nullptr));
  }
  // None of the held records is in the file any more and there is nothing to add, so the file is
  // left alone and the chart holds nothing.
  if (written.empty() && insertAt == SIZE_MAX) {
    held.clear();
    return true;
  }
  const char *first = reinterpret_cast<const char *>(written.data());
  kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(insertAt == SIZE_MAX ? kept.size() : insertAt), first,
              first + written.size() * sizeof(DrawnLineRecord));
  // `held` changes only after the write has succeeded; after a failure it still describes the
  // records in the file, and a repeated save can find them.
  if (!WriteLineFile(path, kDrawnLineMagic, kept, sizeof(DrawnLineRecord))) return false;
  held = std::move(written);
  return true;
}

int LoadDrawnLines(const char *path, const LineFileKey &key, DrawnLineList &lines, const PaneFormulaNames &panes,
                   const std::function<void(TLine &)> &layout, HeldLineRecords *held) {
  lines.Clear();
  if (held != nullptr) held->clear();
  std::vector<char> records;
  if (ReadLineFile(path, kDrawnLineMagic, sizeof(DrawnLineRecord), records) != FileState::Read) return 0;
  const size_t n = records.size() / sizeof(DrawnLineRecord);
  // The limit counts objects made, so records of other charts or of panes not shown do not use it
  // up.
  for (size_t i = 0; i < n && lines.LineCount < kMaxDrawnLines; ++i) {
    DrawnLineRecord r;
    std::memcpy(&r, records.data() + i * sizeof r, sizeof r);
    if (!Matches(r, key)) continue;
    int pane = -1;
    for (int p = 0; p < panes.count && p < 6; ++p) {
      if (panes.names[p] != nullptr && panes.names[p][0] != 0 && SameName(r.paneFormula, sizeof r.paneFormula, panes.names[p])) {
        pane = p;
        break;
      }
    }
    if (pane < 0) continue;
    // The object is made before its values are checked, because it tells how many anchors count.
    // Until it is added to the list it belongs to this loop, which must delete it when it is
    // rejected.
    TLine *line = CreateDrawingTool(r.tool);
    if (line == nullptr) continue;
    bool finite = true;
    for (int a = 0; a < line->anchorCount; ++a) finite = finite && Finite(r.values[a]);
    if (!finite) {
      delete line;
      continue;
    }
    line->context.pane = static_cast<uint32_t>(pane);
    if (layout) layout(*line);
    line->lineColor = r.color;
    // Marks the object as placed. Left at 0, the next save would drop its held record and not
    // write it again.
    line->state = 1;
    if (r.tool == 15) {
      std::memcpy(line->lineText, r.text, sizeof line->lineText);
      line->lineText[sizeof line->lineText - 1] = 0;
      // Limits the size but keeps the sign: 5000 becomes 200 and -5000 becomes -200.
      int32_t height = r.fontHeight;
      if (height > kMaxLineFontHeight) height = kMaxLineFontHeight;
      if (height < -kMaxLineFontHeight) height = -kMaxLineFontHeight;
      line->fontHeight = height;
      line->fontStyle = r.fontStyle & 15;
      std::memcpy(line->fontFace, r.fontFace, sizeof line->fontFace);
      line->fontFace[sizeof line->fontFace - 1] = 0;
      // The extent is not stored, so it is measured again, after the height and face have got
      // their final values.
      line->textExtent = MeasureLineText(line->lineText, line->fontHeight, 0, line->fontFace);
    }
    if ((r.tool == 1 || r.tool == 2) && line->workCount >= 3) line->workPoints[2].x = line->workPoints[2].y = -1;
    for (int a = 0; a < line->anchorCount; ++a) {
      line->anchors[a].time = r.times[a];
      line->anchors[a].value = r.values[a];
      line->anchors[a].mark = 1;
    }
    // The record is held as read, not as corrected above; a save compares bytes and would miss a
    // record whose height had been limited here.
    if (lines.Add(line) && held != nullptr) held->push_back(r);
  }
  // An index equal to the count means that no object is being placed or moved.
  lines.EditLine = lines.LineCount;
  return static_cast<int>(lines.LineCount);
}

// ---------------------------------------------------------------------------------------
// Reference levels.

bool RemoveRefLines(const char *path, const LineFileKey &key) {
  std::vector<char> records;
  const FileState state = ReadLineFile(path, kRefLineMagic, sizeof(RefLineRecord), records);
  if (state == FileState::Missing || state == FileState::Deleted) return true;
  if (state == FileState::Unreadable) return false;
  if (DropRecords<RefLineRecord>(records, [&](const RefLineRecord &r) { return SameInstrument(r, key); }, true) == 0)
    return true;
  return WriteLineFile(path, kRefLineMagic, records, sizeof(RefLineRecord));
}

bool SaveRefLines(const char *path, const LineFileKey &key, CNrIndex *formula) {
  if (formula == nullptr) return false;
  std::vector<char> records;
  const FileState state = ReadLineFile(path, kRefLineMagic, sizeof(RefLineRecord), records);
  if (state == FileState::Unreadable) return false;
  const uint32_t n = formula->refLineCount < 16 ? formula->refLineCount : 16;
  // With no file the buffer is empty, nothing is dropped, and no file is created just to say that
  // there are no levels.
  if (n == 0) {
    if (DropRecords<RefLineRecord>(records, [&](const RefLineRecord &r) { return SameInstrument(r, key); }, true) == 0)
      return true;
    return WriteLineFile(path, kRefLineMagic, records, sizeof(RefLineRecord));
  }
  RefLineRecord r;
  std::memset(&r, 0, sizeof r);
  std::memcpy(r.market, key.market, sizeof r.market);
  std::memcpy(r.code, key.code, sizeof r.code);
  for (uint32_t i = 0; i < n; ++i) {
    r.decimals[i] = static_cast<uint8_t>(formula->refLines[i].decimals & 0xFF);
    r.values[i] = formula->refLines[i].value;
  }
  // Eight 0xFF bytes form a NaN. With 3 levels it goes into values[3]; without it the zeros behind
  // would load as levels at 0. A full list of 16 has no mark and ends by its length.
  if (n < 16) std::memset(&r.values[n], 0xFF, sizeof r.values[n]);
  // Over the instrument's first record, which is the one a load reads; appended when the
  // instrument has none.
  const size_t count = records.size() / sizeof(RefLineRecord);
  // `at` equal to `count` means not found. With 2 records and no match the buffer grows from 320
  // to 480 bytes and the new record goes to offset 320.
  size_t at = count;
  for (size_t i = 0; i < count && at == count; ++i) {
    RefLineRecord old;
    std::memcpy(&old, records.data() + i * sizeof old, sizeof old);
    if (SameInstrument(old, key)) at = i;
  }
  if (at == count) records.resize(records.size() + sizeof r);
  std::memcpy(records.data() + at * sizeof r, &r, sizeof r);
  return WriteLineFile(path, kRefLineMagic, records, sizeof(RefLineRecord));
}

bool LoadRefLines(const char *path, const LineFileKey &key, CNrIndex *formula) {
  if (formula == nullptr) return false;
  // Cleared before the read, so a load that fails or finds no record leaves the formula without
  // levels instead of with those of the previous instrument.
  formula->refLineCount = 0;
  std::vector<char> records;
  if (ReadLineFile(path, kRefLineMagic, sizeof(RefLineRecord), records) != FileState::Read) return false;
  const size_t n = records.size() / sizeof(RefLineRecord);
  for (size_t i = 0; i < n; ++i) {
    RefLineRecord r;
    std::memcpy(&r, records.data() + i * sizeof r, sizeof r);
    if (!SameInstrument(r, key)) continue;
    // The list ends at the first value that is not a number (the end mark); an infinite
    // value ends it too, as no level can be drawn there.
    for (int k = 0; k < 16 && std::isfinite(r.values[k]); ++k) formula->AddRefLine(r.values[k], r.decimals[k]);
    return true;
  }
  return false;
}
