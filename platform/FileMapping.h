// File mapping on mmap: CreateFileMapping over a file handle (or over no file, for
// shared memory of the process), MapViewOfFile, UnmapViewOfFile, FlushViewOfFile.
//
// The mapping keeps its own reference to the file, so the file handle may be closed while
// the mapping is open, and a view stays valid after the mapping handle is closed, as on
// Windows. A read-write mapping larger than the file grows the file to the mapping's size.
#pragma once

#include <cstddef>

#include "platform/WinTypes.h"

struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES *;

#ifndef PAGE_READONLY
#define PAGE_READONLY 0x02u
#endif
#ifndef PAGE_READWRITE
#define PAGE_READWRITE 0x04u
#endif
#ifndef PAGE_WRITECOPY
#define PAGE_WRITECOPY 0x08u
#endif

#define FILE_MAP_COPY 0x0001u
#define FILE_MAP_WRITE 0x0002u
#define FILE_MAP_READ 0x0004u
#define FILE_MAP_ALL_ACCESS 0x000F001Fu

#ifndef ERROR_FILE_INVALID
#define ERROR_FILE_INVALID 1006u
#endif
#ifndef ERROR_MAPPED_ALIGNMENT
#define ERROR_MAPPED_ALIGNMENT 1132u
#endif

// maximumSize 0 (both halves) maps the whole file, which must not be empty. A null name
// only; named mappings are not offered (the name is ignored).
HANDLE CreateFileMapping(HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protect, DWORD maximumSizeHigh,
                         DWORD maximumSizeLow, LPCSTR name);
// The offset must be a multiple of the allocation granularity (64 KiB, as on Windows);
// bytesToMap 0 maps from the offset to the end of the mapping.
LPVOID MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD fileOffsetHigh, DWORD fileOffsetLow,
                     size_t bytesToMap);
BOOL UnmapViewOfFile(LPCVOID baseAddress);
// Writes the pages of a view (from address, bytes; 0 = to the end of the view) to the file.
BOOL FlushViewOfFile(LPCVOID baseAddress, size_t bytesToFlush);
