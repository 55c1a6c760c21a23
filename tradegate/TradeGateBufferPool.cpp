/*
 * Hands out fixed-size blocks from slabs of virtual memory and takes them back. Until Create has
 * succeeded, Alloc returns null. Alloc picks a slot in rotation and pops a cell under that slab's
 * lock; when this empties the slab, ReplaceSlot puts another one into the slot. Free finds the
 * slab through the slab list, pushes the cell back and queues a detached slab, from where
 * ReplaceSlot brings it into a slot again.
 */
#include "tradegate/TradeGateBufferPool.h"

#include <cstring>
#include <new>

#include "platform/MessageBox.h"
#include "platform/VirtualMemory.h"

namespace tradegate {

namespace {

// Division and multiplication work for any step above zero, not just powers of two: 577 rounded to
// 8 gives 584 / 8 * 8 = 584.
constexpr size_t RoundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

}  // namespace

TradeGateBufferPool::TradeGateBufferPool(size_t blockSize, unsigned slots) {
  blockSize_ = blockSize == 0 ? 4088 : RoundUp(blockSize, 8);
  if (slots == 0) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    slots = info.dwNumberOfProcessors + 2;
  }
  slotCount_ = slots > kMaxSlots ? static_cast<unsigned>(kMaxSlots) : slots;
  cellSize_ = sizeof(Cell) + blockSize_;
  // The Slab object sits at the start of its own region and the cells follow it, at a multiple of
  // 16 bytes from the start.
  headerSize_ = RoundUp(sizeof(Slab), 16);
  InitializeCriticalSection(&listLock_);
  InitializeCriticalSection(&slabLock_);
}

TradeGateBufferPool::~TradeGateBufferPool() {
  size_t count = slabCount_.load();
  for (size_t i = 0; i < count; ++i) DestroySlab(slabs_[i].load());
  DeleteCriticalSection(&listLock_);
  DeleteCriticalSection(&slabLock_);
}

size_t TradeGateBufferPool::SlabBytes() const { return headerSize_ + kBlocksPerSlab * cellSize_; }

void *TradeGateBufferPool::AllocateSlabMemory(size_t bytes) {
  return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT | MEM_TOP_DOWN, PAGE_READWRITE);
}

void TradeGateBufferPool::ReleaseSlabMemory(void *memory, size_t bytes) {
  VirtualFree(memory, bytes, MEM_DECOMMIT);
  // MEM_RELEASE demands a size of 0 and frees the whole reservation, so memory must be the very
  // address VirtualAlloc returned.
  VirtualFree(memory, 0, MEM_RELEASE);
}

TradeGateBufferPool::Slab *TradeGateBufferPool::NewSlab() {
  void *memory = AllocateSlabMemory(SlabBytes());
  if (!memory) return nullptr;
  Slab *slab = new (memory) Slab();
  slab->total = static_cast<uint32_t>(kBlocksPerSlab);
  slab->freeCount = static_cast<uint32_t>(kBlocksPerSlab);
  slab->state = SlabState::InSlot;
  slab->nextReturned = nullptr;
  slab->cells = static_cast<char *>(memory) + headerSize_;
  InitializeCriticalSection(&slab->lock);
  Cell *next = nullptr;
  // Linked from the last cell to the first, so a new slab hands out cell 0 first and cell 1,023
  // ends the free list.
  for (size_t i = kBlocksPerSlab; i-- > 0;) {
    Cell *cell = CellAt(slab, i);
    cell->owner = slab;
    cell->next = next;
    cell->live = 0;
    next = cell;
  }
  slab->freeHead = next;
  return slab;
}

void TradeGateBufferPool::DestroySlab(Slab *slab) {
  if (!slab) return;
  // The lock and the Slab object lie inside the region, so both are torn down before it is
  // released.
  DeleteCriticalSection(&slab->lock);
  slab->~Slab();
  ReleaseSlabMemory(slab, SlabBytes());
}

bool TradeGateBufferPool::Register(Slab *slab) {
  EnterCriticalSection(&slabLock_);
  size_t count = slabCount_.load(std::memory_order_relaxed);
  bool ok = count < kMaxSlabs;
  if (ok) {
    // The entry is stored before the count is raised, so FindSlab, which loads the count with
    // acquire order, finds the entries below it filled.
    slabs_[count].store(slab, std::memory_order_release);
    slabCount_.store(count + 1, std::memory_order_release);
  }
  LeaveCriticalSection(&slabLock_);
  return ok;
}

TradeGateBufferPool::Cell *TradeGateBufferPool::CellAt(Slab *slab, size_t index) const {
  return reinterpret_cast<Cell *>(slab->cells + index * cellSize_);
}

bool TradeGateBufferPool::Create() {
  if (created_) return true;
  unsigned made = 0;
  for (; made < slotCount_; ++made) {
    Slab *slab = NewSlab();
    if (!slab) break;
    if (!Register(slab)) {
      DestroySlab(slab);
      break;
    }
    slots_[made].store(slab);
  }
  // Each slab was registered as it was made, so the slab list names all that must be undone.
  // Clearing list, count and slots keeps the destructor from releasing them twice and lets Create
  // be called again.
  if (made < slotCount_) {
    size_t count = slabCount_.load();
    for (size_t i = 0; i < count; ++i) {
      DestroySlab(slabs_[i].load());
      slabs_[i].store(nullptr);
    }
    slabCount_.store(0);
    for (auto &slot : slots_) slot.store(nullptr);
    MessageBox(nullptr, "Not Enough Memory ( EBP 1 ).  ", "Fatal Error", MB_OK | MB_ICONERROR);
    return false;
  }
  created_ = true;
  return true;
}

// Takes the oldest returned slab, or makes one if the list is empty. On failure neither the slot
// nor the state of current changes, so the empty slab stays in place and a later Alloc can retry.
bool TradeGateBufferPool::ReplaceSlot(unsigned slot, Slab *current) {
  Slab *replacement = nullptr;
  EnterCriticalSection(&listLock_);
  if (returnedHead_) {
    replacement = returnedHead_;
    returnedHead_ = replacement->nextReturned;
    if (!returnedHead_) returnedTail_ = nullptr;
    replacement->nextReturned = nullptr;
  }
  LeaveCriticalSection(&listLock_);
  if (replacement) {
    // Free may be working on another block of this slab and reads its state, hence the lock. The
    // list lock is released first because Free takes the two in the opposite order, and holding
    // both here could deadlock.
    EnterCriticalSection(&replacement->lock);
    replacement->state = SlabState::InSlot;
    LeaveCriticalSection(&replacement->lock);
  } else {
    replacement = NewSlab();
    if (!replacement) return false;
    if (!Register(replacement)) {
      DestroySlab(replacement);
      return false;
    }
  }
  slots_[slot].store(replacement);
  current->state = SlabState::Detached;
  return true;
}

void *TradeGateBufferPool::Alloc() {
  if (!created_) return nullptr;
  for (unsigned attempt = 0; attempt < slotCount_; ++attempt) {
    uint32_t n = counter_.fetch_add(1) + 1;
    // With 4 slots, takes 1 to 4 go to slots 0 to 3 and take 5 to slot 0 again.
    unsigned slot = (n - 1u) % slotCount_;
    Slab *slab = slots_[slot].load();
    if (!slab) continue;
    EnterCriticalSection(&slab->lock);
    // Another thread may have replaced the slab between the load and the lock. Its free cells are
    // still usable, but only the slab that sits in the slot may trigger a replacement; otherwise a
    // fresh slab would be pushed out.
    const bool ownsSlot = slab->state == SlabState::InSlot && slots_[slot].load() == slab;
    if (Cell *cell = slab->freeHead) {
      slab->freeHead = cell->next;
      --slab->freeCount;
      cell->next = nullptr;
      cell->live = 1;
      if (slab->freeCount == 0 && ownsSlot) ReplaceSlot(slot, slab);
      LeaveCriticalSection(&slab->lock);
      return reinterpret_cast<char *>(cell) + sizeof(Cell);
    }
    // An empty slab left in its slot by an earlier failed replacement: try again.
    if (ownsSlot) ReplaceSlot(slot, slab);
    LeaveCriticalSection(&slab->lock);
  }
  return nullptr;
}

TradeGateBufferPool::Slab *TradeGateBufferPool::FindSlab(const void *p, size_t *index) const {
  const char *c = static_cast<const char *>(p);
  size_t count = slabCount_.load(std::memory_order_acquire);
  for (size_t i = 0; i < count; ++i) {
    Slab *slab = slabs_[i].load(std::memory_order_acquire);
    if (!slab) continue;
    const char *begin = slab->cells;
    const char *end = begin + kBlocksPerSlab * cellSize_;
    if (c < begin || c >= end) continue;
    size_t offset = static_cast<size_t>(c - begin);
    // A block starts right behind its cell's prefix. With a 24-byte prefix and 600-byte cells,
    // offset 624 leaves 24 and is block 1, while offset 630 leaves 30 and is rejected.
    if (offset % cellSize_ != sizeof(Cell)) return nullptr;
    *index = offset / cellSize_;
    return slab;
  }
  return nullptr;
}

bool TradeGateBufferPool::IsLiveBlock(const void *block) const {
  size_t index = 0;
  Slab *slab = block ? FindSlab(block, &index) : nullptr;
  if (!slab) return false;
  EnterCriticalSection(&slab->lock);
  // The answer holds only for this moment: another thread may give the block back as soon as the
  // lock is released.
  bool live = CellAt(slab, index)->live != 0;
  LeaveCriticalSection(&slab->lock);
  return live;
}

bool TradeGateBufferPool::Free(void *block) {
  size_t index = 0;
  Slab *slab = block ? FindSlab(block, &index) : nullptr;
  if (!slab) return false;
  EnterCriticalSection(&slab->lock);
  Cell *cell = CellAt(slab, index);
  if (!cell->live) {
    LeaveCriticalSection(&slab->lock);
    return false;
  }
  cell->live = 0;
  cell->next = slab->freeHead;
  slab->freeHead = cell;
  // Only the first give-back after detaching queues the slab. Later ones find it Returned or
  // InSlot and just push their cell.
  if (slab->state == SlabState::Detached) {
    slab->state = SlabState::Returned;
    EnterCriticalSection(&listLock_);
    if (returnedTail_)
      returnedTail_->nextReturned = slab;
    else
      returnedHead_ = slab;
    returnedTail_ = slab;
    LeaveCriticalSection(&listLock_);
  }
  ++slab->freeCount;
  LeaveCriticalSection(&slab->lock);
  return true;
}

size_t TradeGateBufferPool::SlabCount() const { return slabCount_.load(); }

size_t TradeGateBufferPool::Capacity() const { return SlabCount() * kBlocksPerSlab; }

size_t TradeGateBufferPool::FreeBlocks() const {
  size_t total = 0;
  size_t count = slabCount_.load();
  for (size_t i = 0; i < count; ++i) {
    Slab *slab = slabs_[i].load();
    // Slabs are locked one after the other, so while other threads take and give back, the sum
    // need not match any single moment.
    EnterCriticalSection(&slab->lock);
    total += slab->freeCount;
    LeaveCriticalSection(&slab->lock);
  }
  return total;
}

size_t TradeGateBufferPool::ReturnedSlabCount() const {
  size_t n = 0;
  EnterCriticalSection(const_cast<CRITICAL_SECTION *>(&listLock_));
  for (Slab *s = returnedHead_; s; s = s->nextReturned) ++n;
  LeaveCriticalSection(const_cast<CRITICAL_SECTION *>(&listLock_));
  return n;
}

}  // namespace tradegate
