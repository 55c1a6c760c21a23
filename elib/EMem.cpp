#include "elib/EMem.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <malloc.h>

#include "platform/VirtualMemory.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define NORVON_ASAN_POISON(p, n) __asan_poison_memory_region((p), (n))
#define NORVON_ASAN_UNPOISON(p, n) __asan_unpoison_memory_region((p), (n))
#else
#define NORVON_ASAN_POISON(p, n) ((void)(p), (void)(n))
#define NORVON_ASAN_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

constexpr size_t kHeader = 16;  // size, spare, front guard
constexpr size_t kTrailer = 4;  // back guard
static_assert(alignof(std::max_align_t) >= 16, "the heap must hand out 16-byte aligned blocks");

std::atomic<int> g_failAfter{-1};

bool ShouldFail() {
  int v = g_failAfter.load(std::memory_order_relaxed);
  while (v >= 0) {
    if (g_failAfter.compare_exchange_weak(v, v - 1, std::memory_order_relaxed)) return v == 0;
  }
  return false;
}

unsigned char *BlockStart(const void *p) {
  return const_cast<unsigned char *>(static_cast<const unsigned char *>(p)) - kHeader;
}

constexpr char kPagesSource[4] = {'P', 'A', 'G', 'E'};

// Writes the header and the guards of a block of n usable bytes at `block`.
void *MakeBlock(unsigned char *block, size_t n) {
  const uint64_t size = n;
  std::memcpy(block, &size, sizeof(size));
  std::memcpy(block + kHeader - 4, "$$$$", 4);
  std::memcpy(block + kHeader + n, "$$$$", 4);
  return block + kHeader;
}

// The pages of a block of n usable bytes: the whole pages that hold it.
size_t PagesBytes(size_t n) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  const size_t page = info.dwPageSize ? info.dwPageSize : 4096;
  return (kHeader + n + kTrailer + page - 1) / page * page;
}

// Large blocks (a history of a million bars is 8 MB) come from the heap and stay there
// when freed, so that the next calculation finds pages already touched: a first touch of a
// fresh page costs far more than the work done on it. Set once, before the first block.
struct HeapThresholds {
  HeapThresholds() {
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
  }
};

}  // namespace

void *EMemAlloc(size_t n) {
  static const HeapThresholds thresholds;
  if (n > SIZE_MAX - kHeader - kTrailer) return nullptr;
  if (ShouldFail()) return nullptr;
  auto *block = static_cast<unsigned char *>(std::calloc(1, kHeader + n + kTrailer));
  if (!block) return nullptr;
  return MakeBlock(block, n);
}

void *EMemAllocPages(size_t n) {
  if (n > SIZE_MAX / 2) return nullptr;
  if (ShouldFail()) return nullptr;
  const size_t bytes = PagesBytes(n);
  auto *block = static_cast<unsigned char *>(VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  if (!block) return nullptr;
  std::memcpy(block + 8, kPagesSource, 4);
  void *p = MakeBlock(block, n);
  // The rest of the last page is no part of the block.
  NORVON_ASAN_POISON(block + kHeader + n + kTrailer, bytes - (kHeader + n + kTrailer));
  return p;
}

void EMemFree(void *p) {
  if (!p) return;
  unsigned char *block = BlockStart(p);
  if (std::memcmp(block + 8, kPagesSource, 4) == 0) {
    const size_t bytes = PagesBytes(EMemSize(p));
    NORVON_ASAN_UNPOISON(block, bytes);
    VirtualFree(block, 0, MEM_RELEASE);
    return;
  }
  std::free(block);
}

size_t EMemSize(const void *p) {
  if (!p) return 0;
  uint64_t size;
  std::memcpy(&size, BlockStart(p), sizeof(size));
  return static_cast<size_t>(size);
}

namespace elib {
void EMemFailAfterForTests(int successes) { g_failAfter.store(successes < 0 ? -1 : successes); }
}  // namespace elib
