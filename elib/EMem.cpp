#include "elib/EMem.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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

}  // namespace

void *EMemAlloc(size_t n) {
  if (n > SIZE_MAX - kHeader - kTrailer) return nullptr;
  if (ShouldFail()) return nullptr;
  auto *block = static_cast<unsigned char *>(std::calloc(1, kHeader + n + kTrailer));
  if (!block) return nullptr;
  const uint64_t size = n;
  std::memcpy(block, &size, sizeof(size));
  std::memcpy(block + kHeader - 4, "$$$$", 4);
  std::memcpy(block + kHeader + n, "$$$$", 4);
  return block + kHeader;
}

void EMemFree(void *p) {
  if (!p) return;
  std::free(BlockStart(p));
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
