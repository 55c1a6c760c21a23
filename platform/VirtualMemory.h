// Virtual memory and system information with the Windows meaning the program relies on:
// VirtualAlloc / VirtualFree on mmap / munmap, GetSystemInfo with the page size and the
// number of processors.
#pragma once

#include <cstddef>

#include "platform/WinTypes.h"

#define MEM_COMMIT 0x00001000u
#define MEM_RESERVE 0x00002000u
#define MEM_DECOMMIT 0x00004000u
#define MEM_RELEASE 0x00008000u
#define MEM_TOP_DOWN 0x00100000u

#define PAGE_NOACCESS 0x01u
#define PAGE_READONLY 0x02u
#define PAGE_READWRITE 0x04u

struct SYSTEM_INFO {
  WORD wProcessorArchitecture;
  WORD wReserved;
  DWORD dwPageSize;
  LPVOID lpMinimumApplicationAddress;
  LPVOID lpMaximumApplicationAddress;
  DWORD_PTR dwActiveProcessorMask;
  DWORD dwNumberOfProcessors;
  DWORD dwProcessorType;
  DWORD dwAllocationGranularity;
  WORD wProcessorLevel;
  WORD wProcessorRevision;
};
using LPSYSTEM_INFO = SYSTEM_INFO *;

#define PROCESSOR_ARCHITECTURE_AMD64 9

// address null: a new region of size bytes (rounded up to pages), reserved (inaccessible)
// or reserved and committed (zero-filled, with the given protection). address inside a
// region of ours with MEM_COMMIT: commits those pages. MEM_TOP_DOWN is accepted and has no
// effect. Null on failure.
LPVOID VirtualAlloc(LPVOID address, size_t size, DWORD allocationType, DWORD protect);
// MEM_RELEASE with size 0 and the region's base: unmaps the whole region. MEM_DECOMMIT:
// drops the pages' contents and makes them inaccessible until committed again.
BOOL VirtualFree(LPVOID address, size_t size, DWORD freeType);

// Page size, allocation granularity, number of processors (or the test override).
void GetSystemInfo(SYSTEM_INFO *info);

namespace platform {
// Tests: make GetSystemInfo report n processors; 0 restores the real count.
void SetProcessorCountForTests(DWORD n);
}  // namespace platform
