// The plug-in's pool of fixed-size blocks. Every block the plug-in posts to the main
// program (and every return the push thread holds back) comes from it. Blocks are taken on
// the plug-in's threads and on the caller's thread and given back on the main program's
// GUI thread, so both work from any thread without one global lock.
//
// Memory: slabs of 1,024 cells, each slab one region of virtual memory. A cell is a prefix
// {owning slab, next free cell, live flag} followed by the block the caller sees. Each slot
// has one current slab; a take goes to slot (n - 1) mod slots for the n-th take (an atomic
// counter), so threads spread over the slots. A slab whose last block is taken is replaced
// in its slot by a slab from the returned-slab list or a new one and becomes detached; a
// detached slab that gets a block back joins the returned-slab list. Memory goes back to
// the system only when the pool is destroyed (the plug-in keeps its pool for the life of
// the library, so blocks held by the main program never dangle).
//
// Every slab has a state (in a slot, detached, returned) that changes only under the
// slab's own lock, and only a detached slab is appended to the returned list, so a slab
// can be neither in two slots nor twice in the list. Give-back checks that the pointer is
// a block of this pool that is handed out: anything else (a foreign pointer, a pointer
// into a block, a block given back twice) is ignored.
//
// Lock order: a slab's lock first, then the list lock or the slab-list lock, never those
// two together; a slot's slab lock may be followed by the lock of a slab just taken off
// the returned list (which no other thread can reach by then).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/Threads.h"

namespace tradegate {

class TradeGateBufferPool {
 public:
  static constexpr size_t kBlocksPerSlab = 1024;
  static constexpr size_t kMaxSlots = 32;
  // Upper bound of slabs (with 576-byte blocks about 2.4 GB); beyond it a take fails as if
  // memory were short.
  static constexpr size_t kMaxSlabs = 4096;

  // blockSize 0 means 4,088; slots 0 means the number of processors plus 2; more than 32
  // slots are cut to 32. The pool holds nothing until Create.
  TradeGateBufferPool(size_t blockSize, unsigned slots);
  // Releases every slab: every block becomes invalid.
  virtual ~TradeGateBufferPool();
  TradeGateBufferPool(const TradeGateBufferPool &) = delete;
  TradeGateBufferPool &operator=(const TradeGateBufferPool &) = delete;

  // One new slab per slot. False when memory is short: everything made so far is released
  // and the box "Not Enough Memory ( EBP 1 ).  " (title "Fatal Error") is shown. True
  // at once when the pool was created already.
  bool Create();
  bool IsCreated() const { return created_; }

  // A block of BlockSize() bytes, or null when every attempt found an empty slab whose
  // replacement failed.
  void *Alloc();
  // Gives a block back; false (and nothing changed) when block is not a live block of
  // this pool. Null is accepted and ignored (false).
  bool Free(void *block);
  // True when block is a block of this pool that is handed out now.
  bool IsLiveBlock(const void *block) const;

  size_t BlockSize() const { return blockSize_; }
  unsigned SlotCount() const { return slotCount_; }
  size_t SlabCount() const;
  // Capacity counter: slabs x 1,024.
  size_t Capacity() const;
  size_t FreeBlocks() const;
  size_t ReturnedSlabCount() const;

 protected:
  // The memory of one slab (committed, zero-filled) or null; tests override it to make
  // memory run short.
  virtual void *AllocateSlabMemory(size_t bytes);
  virtual void ReleaseSlabMemory(void *memory, size_t bytes);

 private:
  enum class SlabState : uint32_t { InSlot, Detached, Returned };
  struct Slab;
  struct Cell {
    Slab *owner;
    Cell *next;
    uint32_t live;
    uint32_t pad;
  };
  struct Slab {
    uint32_t total;
    uint32_t freeCount;
    Cell *freeHead;
    CRITICAL_SECTION lock;
    SlabState state;
    Slab *nextReturned;
    char *cells;
  };

  Slab *NewSlab();
  void DestroySlab(Slab *slab);
  // Registers a new slab in the slab list; false when the list is full.
  bool Register(Slab *slab);
  // Installs a replacement for slot's slab (held locked by the caller); true when done.
  bool ReplaceSlot(unsigned slot, Slab *current);
  // The slab whose cells contain p and the cell index, or null.
  Slab *FindSlab(const void *p, size_t *index) const;
  Cell *CellAt(Slab *slab, size_t index) const;
  size_t SlabBytes() const;

  size_t blockSize_;
  unsigned slotCount_;
  size_t cellSize_;
  size_t headerSize_;
  bool created_ = false;

  std::atomic<Slab *> slots_[kMaxSlots] = {};
  std::atomic<uint32_t> counter_{0};

  CRITICAL_SECTION listLock_;
  Slab *returnedHead_ = nullptr;
  Slab *returnedTail_ = nullptr;

  CRITICAL_SECTION slabLock_;
  std::atomic<Slab *> slabs_[kMaxSlabs] = {};
  std::atomic<size_t> slabCount_{0};
};

}  // namespace tradegate
