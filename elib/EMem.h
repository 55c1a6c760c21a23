// The program's heap routines: zero-filled blocks that know their own size.
//
// Layout of a block (16 bytes in front, so the handed-out address stays 16-byte aligned
// for doubles and SSE):
//   [size n : 8 bytes][unused : 4 bytes]["$$$$"][n usable bytes]["$$$$"]
// The guards are written for anyone reading a memory dump; they are never checked.
#pragma once

#include <cstddef>

// A zero-filled block of n usable bytes, or null when the heap refuses. EMemAlloc(0)
// gives a valid, distinct pointer.
void *EMemAlloc(size_t n);
// Returns a block from EMemAlloc to the heap; null is ignored.
void EMemFree(void *p);
// The usable size n that EMemAlloc was asked for.
size_t EMemSize(const void *p);

namespace elib {
// Test hook: after `successes` more successful allocations, the next EMemAlloc fails
// (returns null) once. A negative value switches the hook off (the default).
void EMemFailAfterForTests(int successes);
}  // namespace elib
