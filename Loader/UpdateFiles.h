// The loader's files in its program folder (the current folder): the temporary download
// ".\nutmp.tmp" and the package ".\Update.Dll". Both are opened through descriptors that
// refuse a link in their place and are owner-only; the package becomes owner-executable
// only once its signature has been checked.
#pragma once

#include <cstdint>

#include "platform/WinTypes.h"

namespace loader {

constexpr const char *kTempFile = ".\\nutmp.tmp";
constexpr const char *kPackageFile = ".\\Update.Dll";
constexpr const char *kRequestFile = ".\\Update.dll";  // the same file, as the request names it
constexpr const char *kServerIni = ".\\SERVER.ini";

// Makes the file anew (emptied when it exists), owner-only, for reading and writing; a
// descriptor, or -1 when it cannot be made, is no regular file or is a link.
int CreateOwnerOnlyFile(const char *winPath);
void CloseFileDescriptor(int &fd);
// Appends all bytes; false when the write fails.
bool WriteAllBytes(int fd, const void *data, size_t size);

// Size and last-write time of a file; both 0 (and false) when it is missing or unreadable.
bool ReadFileStamp(const char *winPath, uint32_t *size, FILETIME *lastWrite);

// Copies from over to, replacing to's contents; to is owner-only and not executable after.
// False when either cannot be opened (a folder or a link in to's place, a file in use) or
// the copy fails.
bool CopyPackageFile(const char *fromWinPath, const char *toWinPath);

// Sets the last-write time of an existing file (opened for writing, shared for reading).
bool SetFileLastWrite(const char *winPath, const FILETIME &lastWrite);

// Makes a regular file (no link) owner-readable, -writable and -executable only.
bool MakeOwnerExecutable(const char *winPath);

}  // namespace loader
