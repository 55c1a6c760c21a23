// Global memory blocks (HGLOBAL), as the clipboard and OLE data transfer hand them over.
//
// A moveable block (GMEM_MOVEABLE) is reached through its handle: GlobalLock gives its
// address and counts the locks, GlobalUnlock counts them down. A fixed block (GMEM_FIXED)
// is its own address. Every block lives in one table, so a handle that was never given out
// or was freed already is refused (ERROR_INVALID_HANDLE) instead of being used.
#pragma once

#include <cstddef>

#include "platform/WinTypes.h"

using SIZE_T = size_t;
using HGLOBAL = HANDLE;

#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_ZEROINIT 0x0040u
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

#define ERROR_NOT_LOCKED 158u

// Null (ERROR_NOT_ENOUGH_MEMORY) when the block cannot be had. A block of 0 bytes is valid.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// The block's address; null for an invalid handle.
LPVOID GlobalLock(HGLOBAL memory);
// Non-zero while the block stays locked; FALSE with NO_ERROR when the last lock went,
// FALSE with ERROR_NOT_LOCKED when it was not locked.
BOOL GlobalUnlock(HGLOBAL memory);
// The size asked for at allocation; 0 for an invalid handle.
SIZE_T GlobalSize(HGLOBAL memory);
// Null when freed; the handle itself when it was invalid.
HGLOBAL GlobalFree(HGLOBAL memory);

namespace platform {

// Blocks allocated and not yet freed (tests check that hand-overs free what they make).
size_t LiveGlobalBlocks();

}  // namespace platform
