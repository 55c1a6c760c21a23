// Replacing a whole file so that it is always either the old file or the new one: the new
// bytes go to "<path>.tmp" in the same folder, which is flushed to the disk, renamed over
// the file, and then the folder is flushed. A failure before the rename removes the
// temporary file and leaves the file as it was (or missing, when it was missing). A crash
// at any point leaves the old file or the new one, perhaps with a stale "<path>.tmp" that
// the next replace of the same file overwrites. The new file takes the old file's
// permissions before any byte is written to it (a store closed to other users stays so).
#pragma once

#include <cstddef>
#include <initializer_list>

struct FilePiece {
  const void *data;
  size_t size;
};

// Replaces the file at `path` (Windows spelling) with the pieces, in order. True when the
// new file is in place and its folder flushed; false otherwise, with the last error set
// (a failed folder flush comes after the rename: the file then holds the new bytes).
bool ReplaceFileWith(const char *path, std::initializer_list<FilePiece> pieces);
inline bool ReplaceFileWith(const char *path, const void *data, size_t size) {
  return ReplaceFileWith(path, {FilePiece{data, size}});
}
