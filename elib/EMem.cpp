#include "elib/EMem.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <malloc.h>
#include <sys/mman.h>

#include <mutex>
#include <vector>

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

// Blocks below kLargeBlock come from the heap and stay there when freed, so that the next
// calculation finds pages already touched: a first touch of a fresh page costs far more
// than the work done on it. Set once, before the first block.
struct HeapThresholds {
  HeapThresholds() {
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
  }
};

// Blocks of kLargeBlock bytes and more (the histories and results of a few hundred
// thousand bars and up) are mapped on their own, in whole units of 2 MB that the system
// may back with large pages: a first touch then costs once per 2 MB instead of once per
// 4 KiB page, which on a long series is most of a first calculation. Freed, they are kept
// (up to kKeptBytes in all) for the next block of about their size, which then finds its
// pages touched already.
//   [mapped bytes : 8][spare : 8][the block's header, n bytes, back guard]
constexpr size_t kLargeUnit = size_t{2} << 20;
constexpr size_t kLargeBlock = size_t{4} << 20;
constexpr size_t kKeptBytes = size_t{256} << 20;
constexpr size_t kLargeFront = 16;
constexpr char kLargeSource[4] = {'L', 'A', 'R', 'G'};

struct KeptBlocks {
  std::mutex lock;
  std::vector<std::pair<unsigned char *, size_t>> blocks;  // mapping, mapped bytes
  size_t bytes = 0;
};

KeptBlocks &Kept() {
  static auto *kept = new KeptBlocks;  // never destroyed: blocks may be freed at exit
  return *kept;
}

size_t LargeBytes(size_t n) { return (kLargeFront + kHeader + n + kTrailer + kLargeUnit - 1) / kLargeUnit * kLargeUnit; }

// A mapping of `bytes` (a multiple of kLargeUnit) aligned to kLargeUnit: a kept one of
// about that size (the smallest that fits, at most twice as large), else a new one.
// *reused tells which. Null when the system refuses.
unsigned char *MapLarge(size_t bytes, size_t *mapped, bool *reused) {
  {
    KeptBlocks &kept = Kept();
    std::lock_guard<std::mutex> hold(kept.lock);
    size_t best = kept.blocks.size();
    for (size_t i = 0; i < kept.blocks.size(); ++i) {
      const size_t have = kept.blocks[i].second;
      if (have >= bytes && have / 2 <= bytes && (best == kept.blocks.size() || have < kept.blocks[best].second))
        best = i;
    }
    if (best < kept.blocks.size()) {
      unsigned char *m = kept.blocks[best].first;
      *mapped = kept.blocks[best].second;
      kept.bytes -= *mapped;
      kept.blocks[best] = kept.blocks.back();
      kept.blocks.pop_back();
      *reused = true;
      return m;
    }
  }
  // Room to align the start to a unit; the slack on both sides goes back.
  void *raw = mmap(nullptr, bytes + kLargeUnit, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                   -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + kLargeUnit - 1) / kLargeUnit * kLargeUnit;
  if (aligned > start) munmap(raw, aligned - start);
  const size_t tail = start + bytes + kLargeUnit - (aligned + bytes);
  if (tail > 0) munmap(reinterpret_cast<void *>(aligned + bytes), tail);
  auto *m = reinterpret_cast<unsigned char *>(aligned);
#ifdef MADV_HUGEPAGE
  madvise(m, bytes, MADV_HUGEPAGE);  // a hint: without large pages the block works the same
#endif
  *mapped = bytes;
  *reused = false;
  return m;
}

void *AllocLarge(size_t n) {
  size_t mapped = 0;
  bool reused = false;
  unsigned char *m = MapLarge(LargeBytes(n), &mapped, &reused);
  if (!m) return nullptr;
  const uint64_t bytes = mapped;
  std::memcpy(m, &bytes, sizeof(bytes));
  unsigned char *block = m + kLargeFront;
  std::memcpy(block + 8, kLargeSource, 4);
  // A fresh mapping reads as zeros; a kept one is cleared as far as the new block goes.
  if (reused) std::memset(block + kHeader, 0, n);
  return MakeBlock(block, n);
}

void FreeLarge(unsigned char *block) {
  unsigned char *m = block - kLargeFront;
  uint64_t bytes;
  std::memcpy(&bytes, m, sizeof(bytes));
  {
    KeptBlocks &kept = Kept();
    std::lock_guard<std::mutex> hold(kept.lock);
    if (kept.bytes + bytes <= kKeptBytes) {
      kept.blocks.emplace_back(m, static_cast<size_t>(bytes));
      kept.bytes += static_cast<size_t>(bytes);
      return;
    }
  }
  munmap(m, static_cast<size_t>(bytes));
}

}  // namespace

void *EMemAlloc(size_t n) {
  static const HeapThresholds thresholds;
  if (n > SIZE_MAX / 2) return nullptr;
  if (ShouldFail()) return nullptr;
  if (n >= kLargeBlock) return AllocLarge(n);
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
  if (std::memcmp(block + 8, kLargeSource, 4) == 0) {
    FreeLarge(block);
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
