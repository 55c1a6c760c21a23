// Heap blocks: zero-filled, 16-byte aligned, sized, guarded, and 0-byte blocks distinct.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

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

}  // namespace
