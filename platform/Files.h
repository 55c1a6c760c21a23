// Files, folders, file times, folder listing and the thread's last error, with the
// meaning the program's Windows code relies on. Paths are Windows paths ("..\CFG\X.INI",
// "C:\norvon\data"); they go through platform::ResolvePath, which matches every component
// without regard to ASCII case.
//
// File handles come from the one process-wide handle table: small positive integers cast
// to HANDLE, so a file handle fits in a signed 32-bit int. INVALID_HANDLE_VALUE is failure.
#pragma once

#include <cstdint>

#include "platform/WinTypes.h"

// ---- Access, sharing and creation modes ----
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define GENERIC_EXECUTE 0x20000000u
#define GENERIC_ALL 0x10000000u

#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u

#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

// ---- Attributes ----
#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_SYSTEM 0x00000004u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100u
#define FILE_FLAG_WRITE_THROUGH 0x80000000u
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000u
#define FILE_FLAG_RANDOM_ACCESS 0x10000000u
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#define INVALID_FILE_SIZE 0xFFFFFFFFu

// ---- File pointer ----
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu

// ---- MoveFileEx ----
#define MOVEFILE_REPLACE_EXISTING 0x00000001u
#define MOVEFILE_COPY_ALLOWED 0x00000002u
#define MOVEFILE_WRITE_THROUGH 0x00000008u

// ---- Error numbers (GetLastError) ----
#define ERROR_SUCCESS 0u
#define NO_ERROR 0u
#define ERROR_INVALID_FUNCTION 1u
#define ERROR_FILE_NOT_FOUND 2u
#define ERROR_PATH_NOT_FOUND 3u
#define ERROR_TOO_MANY_OPEN_FILES 4u
#define ERROR_ACCESS_DENIED 5u
#define ERROR_INVALID_HANDLE 6u
#define ERROR_NOT_ENOUGH_MEMORY 8u
#define ERROR_OUTOFMEMORY 14u
#define ERROR_NO_MORE_FILES 18u
#define ERROR_WRITE_FAULT 29u
#define ERROR_READ_FAULT 30u
#define ERROR_SHARING_VIOLATION 32u
#define ERROR_LOCK_VIOLATION 33u
#define ERROR_HANDLE_EOF 38u
#define ERROR_NOT_SUPPORTED 50u
#define ERROR_FILE_EXISTS 80u
#define ERROR_INVALID_PARAMETER 87u
#define ERROR_BROKEN_PIPE 109u
#define ERROR_DISK_FULL 112u
#define ERROR_INSUFFICIENT_BUFFER 122u
#define ERROR_INVALID_NAME 123u
#define ERROR_MOD_NOT_FOUND 126u
#define ERROR_PROC_NOT_FOUND 127u
#define ERROR_DIR_NOT_EMPTY 145u
#define ERROR_BAD_PATHNAME 161u
#define ERROR_ALREADY_EXISTS 183u
#define ERROR_FILENAME_EXCED_RANGE 206u
#define ERROR_MORE_DATA 234u
#define ERROR_NO_MORE_ITEMS 259u
#define ERROR_DIRECTORY 267u
#define ERROR_NOT_OWNER 288u
#define ERROR_INVALID_ADDRESS 487u
#define ERROR_TIMEOUT 1460u

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES *;

// Asynchronous I/O is not offered; the parameter is accepted and must be null.
struct OVERLAPPED;
using LPOVERLAPPED = OVERLAPPED *;

union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  };
  LONGLONG QuadPart;
};
union ULARGE_INTEGER {
  struct {
    DWORD LowPart;
    DWORD HighPart;
  };
  ULONGLONG QuadPart;
};
using PULARGE_INTEGER = ULARGE_INTEGER *;

struct WIN32_FIND_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  CHAR cFileName[MAX_PATH];
  CHAR cAlternateFileName[14];
};
using WIN32_FIND_DATAA = WIN32_FIND_DATA;
using LPWIN32_FIND_DATA = WIN32_FIND_DATA *;

// ---- Last error (per thread) ----
DWORD GetLastError();
void SetLastError(DWORD error);

// ---- Handles ----
// Closes any kernel object of the handle table (file, mapping, event, thread, mutex).
BOOL CloseHandle(HANDLE handle);

// ---- Files ----
HANDLE CreateFile(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                  DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, DWORD *bytesRead, LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, DWORD *bytesWritten, LPOVERLAPPED overlapped);
// 32-bit form: distanceHigh may be null; when given, it is the high half of a 64-bit move
// and receives the high half of the new position.
DWORD SetFilePointer(HANDLE file, LONG distance, LONG *distanceHigh, DWORD moveMethod);
// Low 32 bits of the size; the high half goes to *sizeHigh when given.
DWORD GetFileSize(HANDLE file, DWORD *sizeHigh);
BOOL SetEndOfFile(HANDLE file);
BOOL FlushFileBuffers(HANDLE file);
BOOL GetFileTime(HANDLE file, FILETIME *creation, FILETIME *lastAccess, FILETIME *lastWrite);
BOOL SetFileTime(HANDLE file, const FILETIME *creation, const FILETIME *lastAccess, const FILETIME *lastWrite);

BOOL DeleteFile(LPCSTR fileName);
BOOL CopyFile(LPCSTR existingFileName, LPCSTR newFileName, BOOL failIfExists);
BOOL MoveFile(LPCSTR existingFileName, LPCSTR newFileName);
BOOL MoveFileEx(LPCSTR existingFileName, LPCSTR newFileName, DWORD flags);
BOOL CreateDirectory(LPCSTR pathName, LPSECURITY_ATTRIBUTES security);
BOOL RemoveDirectory(LPCSTR pathName);
DWORD GetFileAttributes(LPCSTR fileName);

// ---- Listing ----
HANDLE FindFirstFile(LPCSTR pattern, WIN32_FIND_DATA *findData);
BOOL FindNextFile(HANDLE find, WIN32_FIND_DATA *findData);
BOOL FindClose(HANDLE find);

// ---- Folders and disk ----
// Windows spelling with a trailing backslash; returns the length without the NUL, or the
// length needed (with the NUL) when the buffer is too small.
DWORD GetTempPath(DWORD bufferLength, LPSTR buffer);
BOOL GetDiskFreeSpaceEx(LPCSTR directoryName, PULARGE_INTEGER freeBytesAvailableToCaller,
                        PULARGE_INTEGER totalNumberOfBytes, PULARGE_INTEGER totalNumberOfFreeBytes);

// ---- File time helpers ----
BOOL FileTimeToSystemTime(const FILETIME *fileTime, SYSTEMTIME *systemTime);
BOOL SystemTimeToFileTime(const SYSTEMTIME *systemTime, FILETIME *fileTime);
// -1, 0 or 1.
LONG CompareFileTime(const FILETIME *a, const FILETIME *b);

namespace platform {

// Handle <-> int32 as the program's file layer keeps it.
inline int32_t HandleToInt32(HANDLE h) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(h)); }
inline HANDLE Int32ToHandle(int32_t v) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(v)); }

// errno -> Windows error number, used by every platform module that wraps a POSIX call.
DWORD ErrorFromErrno(int err);

// Gives an open file, made to replace the file at `model` (Windows spelling), that file's
// permissions, before anything is written to it: a store closed to other users stays
// closed when it is replaced whole. TRUE when there is no file at `model`.
BOOL KeepPermissionsOf(LPCSTR model, HANDLE file);
// Gives the file at `path` the permissions of the file at `model` (both Windows spelling),
// before it is renamed over `model`. TRUE when there is no file at `model`.
BOOL KeepPermissionsOf(LPCSTR model, LPCSTR path);
// Closes a file or folder of the user's to everyone else (the permissions of the group and
// of others cleared). FALSE for a symbolic link or another user's file.
BOOL KeepToOwner(LPCSTR path);

// Flushes a folder's entries (after a file in it was created or renamed) to the disk.
// path is the folder, Windows spelling. FALSE with the last error set on failure.
BOOL FlushFolder(LPCSTR path);

// ---- Fault injection (tests) ----
// Every call of this layer that changes what is on disk is counted: a write, a truncation
// (also an open for writing that may create or truncate), a rename or copy, a flush of a
// file or a folder, a delete, and the INI writer's own calls of these kinds. Call number
// `call` (1: the next counted call) then:
//   Fail      fails with ERROR_DISK_FULL having done nothing; the calls after it run;
//   Stop      fails having done nothing, and so does every later call: the disk stays as a
//             process that died just before that call left it;
//   HalfWrite when it is a write, writes half its bytes and fails; then as Stop.
// Process-wide; meant for tests on one thread.
enum class FileFault { Fail, Stop, HalfWrite };
void InjectFileFault(int call, FileFault fault);
// No fault, and the count starts again.
void ClearFileFault();
// The calls counted since the last InjectFileFault or ClearFileFault.
int FileCallCount();

}  // namespace platform
