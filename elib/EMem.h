// The program's heap routines: zero-filled blocks that know their own size.
//
// Layout of a block (16 bytes in front, so the handed-out address stays 16-byte aligned
// for doubles and SSE):
//   [size n : 8 bytes][source : 4 bytes]["$$$$"][n usable bytes]["$$$$"]
// The source is 0 for a block from the heap and "PAGE" for one of fresh pages
// (EMemAllocPages). The guards are written for anyone reading a memory dump; they are
// never checked.
#pragma once

#include <cstddef>

// A zero-filled block of n usable bytes, or null when the heap refuses. EMemAlloc(0)
// gives a valid, distinct pointer.
void *EMemAlloc(size_t n);
// The same made of fresh pages from the system: pages never written cost nothing (no
// clearing, no memory), so it suits large arrays of which only a part is used at first,
// such as a market's arrays sized by its capacity. Null when the system refuses.
void *EMemAllocPages(size_t n);
// Returns a block from EMemAlloc or EMemAllocPages; null is ignored.
void EMemFree(void *p);
// The usable size n that EMemAlloc was asked for.
size_t EMemSize(const void *p);

namespace elib {
// Test hook: after `successes` more successful allocations, the next EMemAlloc fails
// (returns null) once. A negative value switches the hook off (the default).
void EMemFailAfterForTests(int successes);
}  // namespace elib
