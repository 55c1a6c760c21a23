// Reading a store file that the program later replaces whole (ReplaceFileWith), telling a
// file that is missing from one that is there but cannot be read (no permission, an I/O
// error, a folder in its place). A store loads empty in both cases, but only a missing file
// may be written anew: an unreadable one cannot be kept aside as a damaged one is, so a
// save would destroy what it holds. Such a file is held: the store's saves leave it as it
// is until a later read of it succeeds or finds it gone.
//
// The holds are program-wide, by the file's native path; any thread.
#pragma once

#include <string>

enum class StoreFileRead { Read, Missing, Unreadable };

// Reads the whole file (Windows spelling) into *out (left empty unless Read), then holds the
// file when it could not be read and lets it go otherwise. *newlyHeld (when given) tells
// whether this read put the file on hold, not held before: the store says so then, once.
StoreFileRead ReadStoreFile(const std::string &path, std::string *out, bool *newlyHeld = nullptr);

// Whether the file is held: the store's saves must not replace it.
bool StoreFileHeld(const std::string &path);
