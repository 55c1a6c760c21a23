// Libraries loaded by name from the program folder. "X.dll" (or "X") is the shared object
// built for it in the program folder, "libX.so" or "X.so", matched without regard to case;
// a name with a folder ("..\plugins\X.dll") is looked up in that folder. There is never a
// search path: a library that is not there is not loaded.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

// void (*)() converts to any function type without a cast warning.
using FARPROC = void (*)();

HMODULE LoadLibrary(LPCSTR fileName);
// A name (ordinals are not offered). Cast the result to the function's type.
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
BOOL FreeLibrary(HMODULE module);
// null: the program itself; else a library loaded already (no reference is added).
HMODULE GetModuleHandle(LPCSTR moduleName);
// Windows spelling of the module's file (null: the program). Cut to size-1 characters when
// the buffer is short (the result is then size, with ERROR_INSUFFICIENT_BUFFER).
DWORD GetModuleFileName(HMODULE module, LPSTR fileName, DWORD size);

namespace platform {

// The native file a library name stands for, or empty when there is none.
std::string LibraryPathFor(std::string_view name);

}  // namespace platform
