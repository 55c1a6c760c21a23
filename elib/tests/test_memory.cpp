// Heap blocks: zero-filled, 16-byte aligned, sized, guarded, and 0-byte blocks distinct.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "elib/EMem.h"

namespace {

TEST(EMem, BlocksAreZeroedAlignedSizedAndGuarded) {
  for (size_t n : {size_t{0}, size_t{1}, size_t{7}, size_t{16}, size_t{1000}}) {
    auto *p = static_cast<unsigned char *>(EMemAlloc(n));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << n;
    EXPECT_EQ(EMemSize(p), n);
    for (size_t i = 0; i < n; ++i) ASSERT_EQ(p[i], 0) << n << " " << i;
    EXPECT_EQ(std::memcmp(p - 4, "$$$$", 4), 0);
    EXPECT_EQ(std::memcmp(p + n, "$$$$", 4), 0);
    std::memset(p, 0xFF, n);
    EMemFree(p);
  }
  void *a = EMemAlloc(0);
  void *b = EMemAlloc(0);
  EXPECT_NE(a, b);
  EMemFree(a);
  EMemFree(b);
  EMemFree(nullptr);
}

TEST(EMem, RefusedRequestsGiveNull) {
  EXPECT_EQ(EMemAlloc(SIZE_MAX - 8), nullptr);
  elib::EMemFailAfterForTests(1);
  void *ok = EMemAlloc(8);
  EXPECT_NE(ok, nullptr);
  EXPECT_EQ(EMemAlloc(8), nullptr);
  void *again = EMemAlloc(8);  // the hook fails once
  EXPECT_NE(again, nullptr);
  EMemFree(ok);
  EMemFree(again);
}

TEST(EMem, PageBlocksAreLikeHeapBlocks) {
  for (size_t n : {size_t{0}, size_t{1}, size_t{4076}, size_t{4077}, size_t{100000}}) {
    auto *heap = static_cast<unsigned char *>(EMemAlloc(n));
    auto *pages = static_cast<unsigned char *>(EMemAllocPages(n));
    ASSERT_TRUE(heap != nullptr && pages != nullptr);
    EXPECT_EQ(EMemSize(pages), EMemSize(heap)) << n;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pages) % 4096, 16u) << n;  // its header starts a page
    // The same front guard, zeros and back guard.
    EXPECT_EQ(std::memcmp(pages - 4, heap - 4, n + 8), 0) << n;
    std::memset(pages, 0xFF, n);
    EMemFree(pages);
    EMemFree(heap);
  }
  // The test hook counts them with the heap blocks.
  elib::EMemFailAfterForTests(1);
  void *heap = EMemAlloc(8);
  EXPECT_EQ(EMemAllocPages(8), nullptr);
  void *pages = EMemAllocPages(8);
  EXPECT_NE(pages, nullptr);
  EMemFree(heap);
  EMemFree(pages);
  EXPECT_EQ(EMemAllocPages(SIZE_MAX - 8), nullptr);
}

TEST(EMem, LargeBlocksAreLikeHeapBlocksAndComeBackCleared) {
  // Around the size from which blocks are mapped on their own, and well above it.
  for (size_t n : {(size_t{4} << 20) - 1, size_t{4} << 20, (size_t{8} << 20) + 12345, size_t{40} << 20}) {
    auto *p = static_cast<unsigned char *>(EMemAlloc(n));
    ASSERT_NE(p, nullptr) << n;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << n;
    EXPECT_EQ(EMemSize(p), n);
    EXPECT_EQ(std::memcmp(p - 4, "$$$$", 4), 0);
    EXPECT_EQ(std::memcmp(p + n, "$$$$", 4), 0);
    for (size_t i = 0; i < n; i += 4093) ASSERT_EQ(p[i], 0) << n << " " << i;
    ASSERT_EQ(p[n - 1], 0);
    std::memset(p, 0xA5, n);
    EMemFree(p);
    // A freed block is handed out again for a block of about its size, cleared as far as
    // the new block goes, with its own size and guards.
    const size_t m = n - n / 4;
    auto *q = static_cast<unsigned char *>(EMemAlloc(m));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(EMemSize(q), m);
    EXPECT_EQ(std::memcmp(q + m, "$$$$", 4), 0);
    for (size_t i = 0; i < m; i += 4093) ASSERT_EQ(q[i], 0) << m << " " << i;
    ASSERT_EQ(q[m - 1], 0);
    std::memset(q, 0x5A, m);
    EMemFree(q);
  }
  // More than are kept: the rest go back to the system.
  std::vector<void *> many;
  for (int i = 0; i < 40; ++i) {
    many.push_back(EMemAlloc(size_t{9} << 20));
    ASSERT_NE(many.back(), nullptr);
    static_cast<unsigned char *>(many.back())[i] = 1;
  }
  for (void *p : many) EMemFree(p);
  auto *again = static_cast<unsigned char *>(EMemAlloc(size_t{9} << 20));
  ASSERT_NE(again, nullptr);
  for (size_t i = 0; i < 64; ++i) ASSERT_EQ(again[i], 0);
  EMemFree(again);
}

}  // namespace
