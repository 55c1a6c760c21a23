/*
 * Hands out fixed-size blocks from large chunks without a heap call per block. Alloc pops from the
 * chunk in the current slot and swaps a drained chunk for a spare or new one; Free finds the
 * owning chunk through the header in front of the block and queues it once it has something to
 * give again. m_AllChunks records each chunk that NewChunk returns, so the destructor can release
 * them whether they are in a slot, queued or fully handed out.
 */
#include "elib/EBufferPool.h"

#include <atomic>

#include "platform/VirtualMemory.h"

namespace {

// Forced failures still to come, shared by all pools, hence atomic although a pool itself has no
// lock.
std::atomic<int> g_failChunks{0};

constexpr size_t kChunkHeader = sizeof(EBufferPoolBlock);
constexpr size_t kBlockHeader = 16;

// Division rather than masking, so any nonzero multiple works: 4104 to a multiple of 16 gives
// 4112.
size_t RoundUp(size_t v, size_t to) { return (v + to - 1) / to * to; }

}  // namespace

EBufferPool::EBufferPool(uint32_t blockSize, uint32_t blocksPerChunk, uint32_t slots, bool pageAligned)
    : m_nBlocksPerChunk(blocksPerChunk > 0 ? blocksPerChunk : 1) {
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  const uint32_t page = si.dwPageSize;
  m_nAlignment = pageAligned ? page : 0;
  if (blockSize == 0) {
    blockSize = pageAligned ? page - kBlockHeader : 4088;
  } else if (pageAligned) {
    // With 4096-byte pages, a request of 5000 gives 9111 / 4096 = 2 pages, so 8192 - 16 = 8176
    // usable bytes. The 64-bit cast keeps the sum from wrapping for sizes near the 32-bit limit.
    blockSize = static_cast<uint32_t>(page * ((static_cast<uint64_t>(blockSize) + page + kBlockHeader - 1) / page) -
                                      kBlockHeader);
  }
  m_nBlockSize = blockSize;
  if (slots == 0) slots = si.dwNumberOfProcessors + 2;
  // m_pSlot has room for two chunks only.
  if (slots > 2) slots = 2;
  m_nSlots = slots;
  for (uint32_t i = 0; i < slots; ++i) {
    m_pSlot[i] = NewChunk();
    if (!m_pSlot[i]) {
      // With no chunk at all the slot count is 0, so Alloc skips its loop, and its modulo by zero,
      // and returns null from then on.
      m_nSlots = i;
      break;
    }
  }
}

void EBufferPool::FailChunkAllocationsForTests(int n) { g_failChunks.store(n > 0 ? n : 0); }

// Blocks still handed out become invalid here, since their chunks are released too.
EBufferPool::~EBufferPool() {
  EBufferPoolBlock **chunks = m_AllChunks.GetItems();
  for (int32_t i = 0; i < m_AllChunks.GetSize(); ++i) ReleaseChunk(chunks[i]);
}

// For a page-aligned pool the chunk header occupies the last 32 bytes of the first page, so block
// headers start on the page boundary and the usable bytes 16 past it.
size_t EBufferPool::HeaderOffset() const {
  return m_nAlignment ? RoundUp(kChunkHeader, m_nAlignment) : kChunkHeader;
}

size_t EBufferPool::Stride() const { return RoundUp(static_cast<size_t>(m_nBlockSize) + kBlockHeader, 16); }

size_t EBufferPool::ChunkBytes() const { return HeaderOffset() + Stride() * m_nBlocksPerChunk; }

EBufferPoolBlock *EBufferPool::NewChunk() {
  for (int n = g_failChunks.load(); n > 0;) {
    // A failed exchange reloads n, so the loop ends when the count reaches 0 and never takes it
    // below.
    if (g_failChunks.compare_exchange_weak(n, n - 1)) return nullptr;
  }
  auto *base = static_cast<unsigned char *>(
      VirtualAlloc(nullptr, ChunkBytes(), MEM_RESERVE | MEM_COMMIT | MEM_TOP_DOWN, PAGE_READWRITE));
  if (!base) return nullptr;
  unsigned char *first = base + HeaderOffset();
  auto *chunk = reinterpret_cast<EBufferPoolBlock *>(first - kChunkHeader);
  chunk->freeCount = m_nBlocksPerChunk;
  chunk->blockCount = m_nBlocksPerChunk;
  chunk->freeList = nullptr;
  chunk->nextSpare = nullptr;
  chunk->inSpareQueue = 0;
  chunk->reserved = 0;
  // Pushed from the first block to the last, so the last is handed out first.
  const size_t stride = Stride();
  for (uint32_t i = 0; i < m_nBlocksPerChunk; ++i) {
    auto *block = reinterpret_cast<BlockHeader *>(first + stride * i);
    block->chunk = chunk;
    block->nextFree = static_cast<BlockHeader *>(chunk->freeList);
    chunk->freeList = block;
  }
  // A chunk that cannot be recorded would never be released by the destructor, so it is given back
  // at once.
  if (m_AllChunks.Add(chunk) < 0) {
    ReleaseChunk(chunk);
    return nullptr;
  }
  return chunk;
}

void EBufferPool::ReleaseChunk(EBufferPoolBlock *chunk) {
  // Reverses the placement done in NewChunk: the address after the header, less H, is what
  // VirtualAlloc returned.
  void *base = reinterpret_cast<unsigned char *>(chunk) + kChunkHeader - HeaderOffset();
  VirtualFree(base, ChunkBytes(), MEM_DECOMMIT);
  VirtualFree(base, 0, MEM_RELEASE);
}

EBufferPoolBlock *EBufferPool::PopSpare() {
  EBufferPoolBlock *chunk = m_pSpareHead;
  if (!chunk) return nullptr;
  m_pSpareHead = chunk->nextSpare;
  // A stale tail would make the next PushSpare link behind a chunk that has left the queue,
  // leaving the head null.
  if (!m_pSpareHead) m_pSpareTail = nullptr;
  chunk->nextSpare = nullptr;
  chunk->inSpareQueue = 0;
  return chunk;
}

void EBufferPool::PushSpare(EBufferPoolBlock *chunk) {
  chunk->nextSpare = nullptr;
  chunk->inSpareQueue = 1;
  if (m_pSpareTail) m_pSpareTail->nextSpare = chunk;
  else m_pSpareHead = chunk;
  m_pSpareTail = chunk;
}

bool EBufferPool::IsInSlot(const EBufferPoolBlock *chunk) const {
  for (uint32_t i = 0; i < m_nSlots; ++i) {
    if (m_pSlot[i] == chunk) return true;
  }
  return false;
}

void *EBufferPool::Alloc() {
  for (uint32_t attempt = 0; attempt < m_nSlots; ++attempt) {
    // The counter may wrap: 2^32 is divisible by 1 and 2, so the turns stay even.
    const uint32_t slot = m_nCounter++ % m_nSlots;
    EBufferPoolBlock *chunk = m_pSlot[slot];
    if (!chunk->freeList) {
      // An empty chunk sits in a slot only when its replacement could not be had: try
      // again, so that a spare chunk or memory that is available now is used.
      EBufferPoolBlock *next = PopSpare();
      if (!next) next = NewChunk();
      if (!next) continue;
      m_pSlot[slot] = chunk = next;
    }
    auto *block = static_cast<BlockHeader *>(chunk->freeList);
    chunk->freeList = block->nextFree;
    --chunk->freeCount;
    // Replacing the chunk when its last block goes, not on the next call, lets Free queue it as
    // soon as a block returns.
    if (chunk->freeCount == 0) {
      EBufferPoolBlock *next = PopSpare();
      if (!next) next = NewChunk();
      if (next) m_pSlot[slot] = next;  // otherwise the empty chunk stays in its slot
    }
    return reinterpret_cast<unsigned char *>(block) + kBlockHeader;
  }
  return nullptr;
}

void EBufferPool::Free(void *p) {
  if (!p) return;
  // The pointer must be exactly what Alloc returned, because the header is read from the 16 bytes
  // before it.
  auto *block = reinterpret_cast<BlockHeader *>(static_cast<unsigned char *>(p) - kBlockHeader);
  EBufferPoolBlock *chunk = block->chunk;
  // Taken before the count rises: only the step from 0 to 1 can queue the chunk, so later returns
  // skip the slot search.
  const bool wasEmpty = chunk->freeCount == 0;
  block->nextFree = static_cast<BlockHeader *>(chunk->freeList);
  chunk->freeList = block;
  ++chunk->freeCount;
  // A chunk joins the spare queue once: not when it is queued already, and not while it
  // still sits in a slot (its replacement could not be allocated), where Alloc finds it.
  if (wasEmpty && !chunk->inSpareQueue && !IsInSlot(chunk)) PushSpare(chunk);
}

// Stride 8224 + 16 = 8240, so one chunk is 32 + 32 x 8240 = 263,712 bytes.
EBufferPool &FormulaRingPool() {
  static EBufferPool pool(8224, 32, 1, false);
  return pool;
}

// 65,560 + 16 = 65,576 rounds up to a stride of 65,584.
EBufferPool &FormulaLargeRingPool() {
  static EBufferPool pool(65560, 2, 1, false);
  return pool;
}

EBufferPool &FormulaStatePool() {
  static EBufferPool pool(48, 128, 1, false);
  return pool;
}

void InitSharedBufferPools() {
  FormulaRingPool();
  FormulaLargeRingPool();
  FormulaStatePool();
}
