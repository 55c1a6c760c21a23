// Windows paths on the Linux file system.
//
// The program spells paths the Windows way: "..\CFG\SETTING.INI", ".\data\x.dat",
// "C:\norvon\user\". This layer turns them into native paths:
//  - '\' and '/' both separate components; "." and ".." are taken lexically, as Windows does;
//  - a relative path is relative to the current folder (SetCurrentDirectory; the program
//    makes its own folder current at start);
//  - a drive letter "C:\..." is the folder "c" under one drive root (platform::SetDriveRoot;
//    by default $NORVON_DRIVE_ROOT, else ~/.norvon/drives); the drive "Z:" is the native
//    root "/", so that every native path has a Windows spelling;
//  - "\x" alone is the root of the current folder's drive;
//  - a path beginning with '/' is taken as a native absolute path (for tests and tools);
//  - every component is matched without regard to the case of ASCII letters (GBK bytes
//    are compared as they are): an existing file of any case is found; a component that
//    does not exist keeps the spelling it was given, so a new file keeps its case.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinTypes.h"

BOOL SetCurrentDirectory(LPCSTR pathName);
// Windows spelling without a trailing backslash (except a drive root "C:\"). Returns the
// length without the NUL, or the size needed (with the NUL) when the buffer is too small.
DWORD GetCurrentDirectory(DWORD bufferLength, LPSTR buffer);
// The absolute Windows spelling of a path (lexical: nothing is looked up); *filePart, when
// given, points at the last component in buffer. Same length rules as GetCurrentDirectory.
DWORD GetFullPathName(LPCSTR fileName, DWORD bufferLength, LPSTR buffer, LPSTR *filePart);

namespace platform {

// The folder under which drive letters live ("C:\x" is <root>/c/x). An empty path restores
// the default.
void SetDriveRoot(const std::string &nativePath);
std::string DriveRoot();

// The native path for a Windows path (see above). Empty for an empty or unusable path.
std::string ResolvePath(std::string_view winPath);

// The native path for a Windows path without looking at the file system (no case matching).
std::string LexicalNativePath(std::string_view winPath);

// The Windows spelling of a native absolute path ("C:\..." under the drive root, else "Z:\...").
std::string WindowsPathFromNative(std::string_view nativePath);

// The running program, native: its file and its folder (without a trailing slash).
std::string ProgramPath();
std::string ProgramFolder();

// Splits a native path into its folder and last component ("/a/b" -> "/a", "b").
void SplitNativePath(const std::string &path, std::string *folder, std::string *name);

// Finds the entry of a native folder whose name equals name without regard to ASCII case
// (an exact match first). Empty when there is none.
std::string FindEntryNoCase(const std::string &folder, std::string_view name);

// Position of the last '\\' or '/' of a Windows path, or npos. GBK-aware: the second
// byte of a double-byte character (which may be 0x5C) is never taken for a separator.
size_t LastPathSeparator(std::string_view path);

// The file that a program-relative name such as "X.dll" or ".\\X.exe" stands for: a bare
// name is looked up in the program folder, a name with a folder in that folder. Each file
// name that `candidates` makes of the given one is matched without regard to case, and the
// first existing path that `accept` takes is the result (empty when none is).
std::string FindProgramFile(std::string_view name,
                            const std::function<std::vector<std::string>(std::string_view file)> &candidates,
                            const std::function<bool(const std::string &path)> &accept);

}  // namespace platform
