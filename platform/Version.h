// File version of a library, read the way the program reads a version resource.
//
// Our shared objects carry no Windows version resource. A library that states a file
// version exports the C data symbol NorvonFileVersion (const char[], NUL-terminated,
// e.g. "1, 5, 2010, 1021"). The lookup:
//  - the name is found as LoadLibrary finds it (platform::LibraryPathFor: "X.dll" is
//    libX.so or X.so in the program folder, or in the folder the name gives);
//  - the symbol is read from the file itself: the ELF64 file's dynamic symbol table names
//    the section and address of NorvonFileVersion, and its bytes are read from there.
//    Nothing of the library is loaded or run. Every offset and size from the file is
//    checked against the file; a file that is not such an ELF file, has no such symbol, or
//    whose symbol holds no NUL-terminated text has no version.
//  - GetFileVersionInfo fills a block of our own layout; VerQueryValue answers one string
//    path, "\StringFileInfo\080404b0\FileVersion" (ASCII case ignored), with the text and
//    its length in characters including the NUL. Every other path fails.
#pragma once

#include <string>

#include "platform/WinTypes.h"

#ifndef ERROR_RESOURCE_DATA_NOT_FOUND
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812u
#endif
#ifndef ERROR_RESOURCE_TYPE_NOT_FOUND
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813u
#endif

// Size of the block GetFileVersionInfo needs; 0 with the last error set when the file is
// missing (ERROR_FILE_NOT_FOUND) or has no version (ERROR_RESOURCE_TYPE_NOT_FOUND).
// *handle (when given) is set to 0.
DWORD GetFileVersionInfoSize(LPCSTR fileName, DWORD *handle);
// Fills data (len bytes) with the version block. FALSE when the file has no version or
// len is smaller than GetFileVersionInfoSize said (ERROR_INSUFFICIENT_BUFFER).
BOOL GetFileVersionInfo(LPCSTR fileName, DWORD handle, DWORD len, LPVOID data);
// Looks up subBlock in a block from GetFileVersionInfo: *buffer points into the block at
// the NUL-terminated text, *len is its length in characters with the NUL.
BOOL VerQueryValue(LPCVOID block, LPCSTR subBlock, LPVOID *buffer, UINT *len);

namespace platform {

// The NorvonFileVersion text of a native shared-object file; false when it has none.
bool ReadFileVersionSymbol(const std::string &nativePath, std::string *version);

}  // namespace platform
