// The plug-in's buffer pool: slabs and slots, the returned-slab list, give-backs that are
// not live blocks, failed replacements and a pool that cannot be created.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "platform/Message.h"
#include "platform/MessageBox.h"
#include "tradegate/TradeGateBufferPool.h"
#include "tradegate/TradeGateRecords.h"

namespace {

using tradegate::TradeGateBufferPool;

// A pool whose memory runs out after a number of slabs.
class LimitedPool : public TradeGateBufferPool {
 public:
  explicit LimitedPool(size_t slabs) : TradeGateBufferPool(tradegate::kBlockSize, 2), left_(slabs) {}

 protected:
  void *AllocateSlabMemory(size_t bytes) override {
    if (left_ == 0) return nullptr;
    --left_;
    return TradeGateBufferPool::AllocateSlabMemory(bytes);
  }

 private:
  size_t left_;
};

std::vector<void *> Take(TradeGateBufferPool &pool, size_t n) {
  std::vector<void *> blocks;
  for (size_t i = 0; i < n; ++i) {
    void *b = pool.Alloc();
    if (!b) break;
    blocks.push_back(b);
  }
  return blocks;
}

TEST(PoolTest, TwoThousandFortyEightTakesEmptyBothSlabsAndInstallFourSlabs) {
  TradeGateBufferPool pool(tradegate::kBlockSize, 2);
  ASSERT_TRUE(pool.Create());
  EXPECT_EQ(pool.SlabCount(), 2u);
  auto blocks = Take(pool, 2048);
  ASSERT_EQ(blocks.size(), 2048u);
  EXPECT_EQ(pool.SlabCount(), 4u);
  EXPECT_EQ(pool.Capacity(), 4096u);
  EXPECT_EQ(pool.FreeBlocks(), 2048u);
  std::set<void *> distinct(blocks.begin(), blocks.end());
  EXPECT_EQ(distinct.size(), blocks.size());
  for (void *b : blocks) {
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 8, 0u);
    std::memset(b, 0xA5, tradegate::kBlockSize);  // the whole block is the caller's
  }
  for (void *b : blocks) EXPECT_TRUE(pool.Free(b));
  EXPECT_EQ(pool.FreeBlocks(), 4096u);
}

TEST(PoolTest, ReturnedSlabIsReusedBeforeANewOneIsAllocated) {
  TradeGateBufferPool pool(tradegate::kBlockSize, 2);
  ASSERT_TRUE(pool.Create());
  auto first = Take(pool, 2048);  // slabs A and B run empty, C and D take their slots
  ASSERT_TRUE(pool.Free(first[0]));  // A (detached) gets a block back
  EXPECT_EQ(pool.ReturnedSlabCount(), 1u);

  auto second = Take(pool, 2048);  // C runs empty and takes A; D runs empty and needs E
  ASSERT_EQ(second.size(), 2048u);
  EXPECT_EQ(pool.ReturnedSlabCount(), 0u);
  EXPECT_EQ(pool.SlabCount(), 5u);
  void *again = pool.Alloc();  // from A, in slot 0: the block given back
  EXPECT_EQ(again, first[0]);
}

TEST(PoolTest, GiveBacksOfForeignPointersAndTwiceGivenBlocksAreIgnored) {
  TradeGateBufferPool pool(tradegate::kBlockSize, 2);
  TradeGateBufferPool other(tradegate::kBlockSize, 2);
  ASSERT_TRUE(pool.Create());
  ASSERT_TRUE(other.Create());
  void *block = pool.Alloc();
  void *foreignBlock = other.Alloc();
  ASSERT_NE(block, nullptr);
  const size_t freeBefore = pool.FreeBlocks();

  int onStack = 0;
  std::vector<char> onHeap(64);
  void *ignored[] = {nullptr, &onStack, onHeap.data(), foreignBlock, static_cast<char *>(block) + 1,
                     static_cast<char *>(block) + tradegate::kBlockSize, static_cast<char *>(block) - 8};
  for (void *p : ignored) EXPECT_FALSE(pool.Free(p)) << p;
  EXPECT_EQ(pool.FreeBlocks(), freeBefore);
  EXPECT_TRUE(pool.IsLiveBlock(block));

  EXPECT_TRUE(pool.Free(block));
  EXPECT_FALSE(pool.IsLiveBlock(block));
  EXPECT_FALSE(pool.Free(block));
  EXPECT_EQ(pool.FreeBlocks(), freeBefore + 1);
  // The block is handed out once more, not twice.
  std::set<void *> taken;
  for (int i = 0; i < 4; ++i) taken.insert(pool.Alloc());
  EXPECT_EQ(taken.size(), 4u);
}

TEST(PoolTest, FailedReplacementKeepsTheSlabInItsSlotAndOutOfTheReturnedList) {
  LimitedPool pool(2);
  ASSERT_TRUE(pool.Create());
  auto blocks = Take(pool, 4096);
  ASSERT_EQ(blocks.size(), 2048u);  // both slabs empty, no replacement possible
  EXPECT_EQ(pool.Alloc(), nullptr);
  EXPECT_EQ(pool.SlabCount(), 2u);

  // Blocks given back to slabs still in their slots: the slots use them again, and the
  // slabs never enter the returned list (which would let another slot take them too).
  ASSERT_TRUE(pool.Free(blocks[0]));
  ASSERT_TRUE(pool.Free(blocks[1]));
  EXPECT_EQ(pool.ReturnedSlabCount(), 0u);
  std::set<void *> again{pool.Alloc(), pool.Alloc()};
  EXPECT_EQ(again, (std::set<void *>{blocks[0], blocks[1]}));
  EXPECT_EQ(pool.Alloc(), nullptr);
  for (int round = 0; round < 3; ++round) {
    for (void *b : again) ASSERT_TRUE(pool.Free(b));
    EXPECT_EQ(pool.ReturnedSlabCount(), 0u);
    std::set<void *> next{pool.Alloc(), pool.Alloc()};
    EXPECT_EQ(next, again);
  }
}

TEST(PoolTest, PoolThatCannotBeCreatedReportsAndLeavesTheQuitToTheHost) {
  platform::MessageBoxScript::Clear();
  LimitedPool pool(1);
  EXPECT_FALSE(pool.Create());
  EXPECT_EQ(pool.SlabCount(), 0u);
  EXPECT_EQ(pool.Alloc(), nullptr);
  auto boxes = platform::MessageBoxScript::Records();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Not Enough Memory ( EBP 1 ).  ");
  EXPECT_EQ(boxes[0].caption, "Fatal Error");
  EXPECT_EQ(boxes[0].owner, nullptr);
  MSG msg;
  EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST(PoolTest, SettingsOfZeroAndBeyondTheLimit) {
  TradeGateBufferPool defaults(0, 0);
  EXPECT_EQ(defaults.BlockSize(), 4088u);
  EXPECT_GE(defaults.SlotCount(), 3u);
  TradeGateBufferPool many(64, 100);
  EXPECT_EQ(many.SlotCount(), 32u);
}

TEST(PoolTest, ThreadsTakeAndGiveBackConcurrently) {
  TradeGateBufferPool pool(tradegate::kBlockSize, 2);
  ASSERT_TRUE(pool.Create());
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&pool, &failures, t] {
      std::vector<void *> held;
      for (int i = 0; i < 3000; ++i) {
        void *b = pool.Alloc();
        if (!b) {
          ++failures;
          continue;
        }
        std::memset(b, t, tradegate::kBlockSize);
        held.push_back(b);
        if (held.size() > 700) {
          for (void *h : held)
            if (!pool.Free(h)) ++failures;
          held.clear();
        }
      }
      for (void *h : held)
        if (!pool.Free(h)) ++failures;
    });
  }
  for (auto &th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(pool.FreeBlocks(), pool.Capacity());
}

}  // namespace
