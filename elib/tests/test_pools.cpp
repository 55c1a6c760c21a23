// Buffer pools: hand-out order, chunk replacement, reuse of spare chunks before new ones,
// slots, alignment, and a chunk never queued twice after a failed replacement.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "elib/EBufferPool.h"
#include "platform/VirtualMemory.h"

namespace {

// Exposes the pool's chunks, slots and spare queue.
struct PoolProbe : EBufferPool {
  using EBufferPool::EBufferPool;
  int32_t ChunkCount() const { return m_AllChunks.GetSize(); }
  EBufferPoolBlock *Chunk(int32_t i) const { return m_AllChunks.GetAt(i); }
  EBufferPoolBlock *Slot(int i) const { return m_pSlot[i]; }
  // The spare queue in order; stops (and fails the test) on a cycle.
  std::vector<EBufferPoolBlock *> Spares() const {
    std::vector<EBufferPoolBlock *> out;
    for (EBufferPoolBlock *c = m_pSpareHead; c; c = c->nextSpare) {
      if (out.size() > static_cast<size_t>(ChunkCount())) {
        ADD_FAILURE() << "the spare queue has a cycle";
        break;
      }
      out.push_back(c);
    }
    return out;
  }
  static EBufferPoolBlock *ChunkOf(void *block) {
    return *reinterpret_cast<EBufferPoolBlock **>(static_cast<unsigned char *>(block) - 16);
  }
};

TEST(EBufferPool, HandsOutLastBlockFirstAndReplacesAnEmptiedChunk) {
  PoolProbe pool(4, 3, 1, false);
  ASSERT_EQ(pool.ChunkCount(), 1);
  EBufferPoolBlock *first = pool.Chunk(0);
  void *a = pool.Alloc();
  void *b = pool.Alloc();
  EXPECT_EQ(pool.ChunkCount(), 1);
  void *c = pool.Alloc();  // empties the chunk: a second one takes its slot
  EXPECT_EQ(pool.ChunkCount(), 2);
  // Third, second, first block of the chunk.
  EXPECT_GT(a, b);
  EXPECT_GT(b, c);
  EXPECT_EQ(static_cast<unsigned char *>(a) - static_cast<unsigned char *>(b),
            static_cast<unsigned char *>(b) - static_cast<unsigned char *>(c));
  for (void *p : {a, b, c}) {
    EXPECT_EQ(PoolProbe::ChunkOf(p), first);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
  }
  void *d = pool.Alloc();
  EXPECT_EQ(PoolProbe::ChunkOf(d), pool.Chunk(1));
  EXPECT_EQ(first->freeCount, 0u);
  pool.Free(nullptr);  // ignored
  for (void *p : {a, b, c, d}) pool.Free(p);
}

TEST(EBufferPool, SpareChunkIsQueuedOnceAndReusedBeforeANewOne) {
  PoolProbe pool(4, 3, 1, false);
  EBufferPoolBlock *first = pool.Chunk(0);
  void *blocks[3];
  for (void *&p : blocks) p = pool.Alloc();  // first chunk leaves its slot
  for (void *p : blocks) pool.Free(p);       // all come back
  EXPECT_EQ(pool.Spares(), std::vector<EBufferPoolBlock *>{first});
  EXPECT_EQ(first->freeCount, 3u);
  // Emptying the second chunk takes the spare one, not a new chunk.
  for (int i = 0; i < 3; ++i) pool.Alloc();
  EXPECT_EQ(pool.ChunkCount(), 2);
  EXPECT_EQ(pool.Slot(0), first);
  EXPECT_TRUE(pool.Spares().empty());
}

TEST(EBufferPool, FailedReplacementNeverQueuesAChunkTwice) {
  PoolProbe pool(8, 3, 1, false);
  EBufferPoolBlock *c1 = pool.Chunk(0);
  void *a[3];
  for (void *&p : a) p = pool.Alloc();  // c1 empty, c2 in the slot
  EBufferPoolBlock *c2 = pool.Slot(0);
  pool.Free(a[0]);                      // c1 queued
  void *b[3];
  for (void *&p : b) p = pool.Alloc();  // c2 empty, c1 back in the slot
  EXPECT_EQ(pool.Slot(0), c1);
  EBufferPool::FailChunkAllocationsForTests(1);
  void *again = pool.Alloc();  // empties c1; no replacement can be had: c1 stays
  EXPECT_EQ(again, a[0]);
  EXPECT_EQ(pool.Slot(0), c1);
  pool.Free(b[0]);                   // c2 queued
  pool.Free(a[1]);                   // c1 is still in its slot: found there, not queued
  EXPECT_EQ(pool.Spares(), std::vector<EBufferPoolBlock *>{c2});
  EXPECT_EQ(pool.Alloc(), a[1]);     // empties c1 again: c2 from the queue replaces it
  EXPECT_EQ(pool.Slot(0), c2);
  pool.Free(a[2]);                   // c1 joins the queue, once
  pool.Free(again);
  EXPECT_EQ(pool.Spares(), std::vector<EBufferPoolBlock *>{c1});

  // Every block handed out from here on is distinct and no chunk appears twice.
  std::set<void *> seen;
  for (int i = 0; i < 12; ++i) {
    void *p = pool.Alloc();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(seen.insert(p).second) << "block handed out twice";
    std::memset(p, 0xAB, 8);
  }
  std::vector<EBufferPoolBlock *> spares = pool.Spares();
  EXPECT_EQ(std::set<EBufferPoolBlock *>(spares.begin(), spares.end()).size(), spares.size());
}

TEST(EBufferPool, SlotsAndSizes) {
  platform::SetProcessorCountForTests(4);
  PoolProbe two(64, 2, 0, false);  // 4 processors + 2, capped at 2
  platform::SetProcessorCountForTests(0);
  EXPECT_EQ(two.GetSlotCount(), 2u);
  EXPECT_EQ(two.ChunkCount(), 2);
  void *x = two.Alloc();
  void *y = two.Alloc();  // the slots take turns
  EXPECT_NE(PoolProbe::ChunkOf(x), PoolProbe::ChunkOf(y));

  PoolProbe none(64, 2, 2, false);
  EXPECT_EQ(none.GetSlotCount(), 2u);

  SYSTEM_INFO si;
  GetSystemInfo(&si);
  const uint32_t page = si.dwPageSize;
  PoolProbe aligned(100, 2, 1, true);
  EXPECT_EQ(aligned.GetBlockSize(), page - 16);
  void *p = aligned.Alloc();
  EXPECT_EQ((reinterpret_cast<uintptr_t>(p) - 16) % page, 0u);  // header + block fill pages
  PoolProbe alignedBig(page, 2, 1, true);
  EXPECT_EQ(alignedBig.GetBlockSize(), 2 * page - 16);
  PoolProbe defaults(0, 2, 1, false);
  EXPECT_EQ(defaults.GetBlockSize(), 4088u);
}

TEST(EBufferPool, SlotsWithoutChunksAreDropped) {
  EBufferPool::FailChunkAllocationsForTests(1);
  PoolProbe empty(64, 2, 1, false);
  EXPECT_EQ(empty.GetSlotCount(), 0u);
  EXPECT_EQ(empty.Alloc(), nullptr);

  // An empty chunk left in its slot by a refused replacement is replaced on the next Alloc.
  PoolProbe pool(64, 2, 1, false);
  void *p1 = pool.Alloc();
  void *p2 = pool.Alloc();  // empties the first chunk and makes a second
  EBufferPool::FailChunkAllocationsForTests(1);
  void *q1 = pool.Alloc();
  void *q2 = pool.Alloc();  // empties the second; its replacement is refused
  EXPECT_EQ(pool.ChunkCount(), 2);
  EXPECT_EQ(pool.Slot(0), PoolProbe::ChunkOf(q2));
  void *r = pool.Alloc();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(pool.ChunkCount(), 3);
  EXPECT_EQ(pool.Slot(0), PoolProbe::ChunkOf(r));
  for (void *b : {p1, p2, q1, q2, r}) pool.Free(b);
  EXPECT_EQ(pool.Spares().size(), 2u);
}

TEST(EBufferPool, SharedPools) {
  InitSharedBufferPools();
  EXPECT_EQ(FormulaRingPool().GetBlockSize(), 8224u);
  EXPECT_EQ(FormulaLargeRingPool().GetBlockSize(), 65560u);
  EXPECT_EQ(FormulaStatePool().GetBlockSize(), 48u);
  for (EBufferPool *pool : {&FormulaRingPool(), &FormulaLargeRingPool(), &FormulaStatePool()}) {
    EXPECT_EQ(pool->GetSlotCount(), 1u);
    void *p = pool->Alloc();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    std::memset(p, 0x5A, pool->GetBlockSize());
    pool->Free(p);
  }
}

}  // namespace
