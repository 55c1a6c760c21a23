// Whole-file reads and replacing writes for the formula files (the formula stores, the
// parameter file and the indicator export files).
//
// A replacing write never touches the target until the new contents are complete: it
// writes them to a temporary file in the target's folder, flushes it to the disk and then
// renames it over the target (MoveFileEx with MOVEFILE_REPLACE_EXISTING, one atomic step).
// Whatever fails on the way, the old target stays as it was and the temporary file is
// removed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum NrReadFileResult {
  kNrReadOk = 0,
  kNrReadMissing = 1,   // no such file
  kNrReadFailed = 2,    // it exists but cannot be opened or read
  kNrReadTooLarge = 3,  // larger than the cap; nothing was read
};

// Reads the whole file at path (Windows spelling) into *out, at most cap bytes.
NrReadFileResult NrReadWholeFile(const char *path, size_t cap, std::vector<uint8_t> *out);

enum NrWriteFileResult {
  kNrWriteOk = 0,
  kNrWriteOpenFailed = 1,   // the temporary file could not be created
  kNrWriteFailed = 2,       // writing, flushing or renaming failed
};

// Replaces the file at path by size bytes of data as described above.
NrWriteFileResult NrWriteFileReplacing(const char *path, const void *data, size_t size);

// The temporary file that NrWriteFileReplacing uses for a target: the target's path
// followed by ".tmp".
std::string NrTemporaryPathFor(const char *path);

namespace formula_internal {
// Test hook: called after the temporary file has been written and flushed and before the
// rename, with the temporary and the target path; returning false makes the write fail
// at that point (as a crash there would leave things). An empty function removes it.
void SetReplaceHookForTests(std::function<bool(const char *temporaryPath, const char *targetPath)> hook);
}  // namespace formula_internal
