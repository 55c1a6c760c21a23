// EBufferPool: blocks of one fixed size carved from large chunks of virtual memory, for
// working buffers that are taken and returned many thousand times per calculation.
//
// A chunk is one VirtualAlloc of H + stride x blocksPerChunk bytes. The 32-byte chunk
// header (EBufferPoolBlock) sits just before the first block; H is 32 for a pool without
// alignment, one page for a page-aligned pool. Each block is a 16-byte block header
// (its chunk, the next free block) and the usable bytes; the stride is rounded up to 16
// so that every handed-out address is 16-byte aligned.
//
// Chunks are used through 1 or 2 slots in turn. A chunk whose last free block is taken
// leaves its slot for the first chunk of the spare queue (or a new chunk); when its
// blocks come back it joins the spare queue, once (a flag in its header tells that it is
// queued). When no replacement could be had, the empty chunk stays in its slot and the
// next Alloc on that slot tries the replacement again. Chunks are released only by the
// destructor.
// No lock: each pool is used by one thread at a time.
#pragma once

#include <cstdint>

#include "elib/EArray.h"

// Chunk header.
struct EBufferPoolBlock {
  uint32_t freeCount;           // blocks of this chunk not handed out
  uint32_t blockCount;          // blocks per chunk
  void *freeList;               // first free block (its block header)
  EBufferPoolBlock *nextSpare;  // next chunk in the spare queue
  uint32_t inSpareQueue;        // 1 while the chunk is in the spare queue
  uint32_t reserved;
};
static_assert(sizeof(EBufferPoolBlock) == 32);

class EBufferPool {
 public:
  // blockSize 0 means one page less the block header (page-aligned) or 4,088 bytes; a
  // page-aligned pool rounds the block size so that block and header fill whole pages.
  // blocksPerChunk 0 means 1. slots 0 means the number of processors + 2; more than 2
  // means 2. One chunk per slot
  // is allocated at once; slots for which no chunk could be had are dropped.
  EBufferPool(uint32_t blockSize, uint32_t blocksPerChunk, uint32_t slots, bool pageAligned);
  virtual ~EBufferPool();
  EBufferPool(const EBufferPool &) = delete;
  EBufferPool &operator=(const EBufferPool &) = delete;

  // A block of GetBlockSize() bytes (contents not cleared), or null when none can be had.
  void *Alloc();
  // Gives a block of this pool back; null is ignored.
  void Free(void *block);

  uint32_t GetBlockSize() const { return m_nBlockSize; }
  uint32_t GetSlotCount() const { return m_nSlots; }

  // Test hook: the next n chunk allocations of any pool (constructors included) fail as
  // if the system refused them.
  static void FailChunkAllocationsForTests(int n);

 protected:
  struct BlockHeader {
    EBufferPoolBlock *chunk;
    BlockHeader *nextFree;
  };
  static_assert(sizeof(BlockHeader) == 16);

  size_t HeaderOffset() const;  // H: bytes from the chunk's start to its first block
  size_t Stride() const;        // bytes from one block header to the next
  size_t ChunkBytes() const;
  EBufferPoolBlock *NewChunk();
  void ReleaseChunk(EBufferPoolBlock *chunk);
  EBufferPoolBlock *PopSpare();
  void PushSpare(EBufferPoolBlock *chunk);
  bool IsInSlot(const EBufferPoolBlock *chunk) const;

  uint32_t m_nAlignment;        // page size when page-aligned, else 0
  uint32_t m_nBlockSize;        // usable bytes of one block
  uint32_t m_nBlocksPerChunk;
  uint32_t m_nSlots;            // active chunks used in turn, 0 to 2
  uint32_t m_nCounter = 0;      // turn counter for the slots
  EBufferPoolBlock *m_pSpareHead = nullptr;
  EBufferPoolBlock *m_pSpareTail = nullptr;
  EBufferPoolBlock *m_pSlot[2] = {nullptr, nullptr};
  EArray<EBufferPoolBlock *> m_AllChunks{16};
};

// The formula engine's three shared pools, none page-aligned, one slot each. Each is made
// on first use; InitSharedBufferPools makes all three in this order at start-up so that
// they are destroyed in the reverse order at exit.
EBufferPool &FormulaRingPool();       // 8,224-byte blocks, 32 per chunk
EBufferPool &FormulaLargeRingPool();  // 65,560-byte blocks, 2 per chunk
EBufferPool &FormulaStatePool();      // 48-byte blocks, 128 per chunk
void InitSharedBufferPools();
