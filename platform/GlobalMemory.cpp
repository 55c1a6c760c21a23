// Global memory blocks: one table of every block, keyed by its handle.
#include "platform/GlobalMemory.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>

#include "platform/Files.h"

namespace {

constexpr size_t kMaxBlock = size_t{1} << 31;

struct Block {
  std::unique_ptr<unsigned char[]> data;
  size_t size = 0;
  bool moveable = false;
  int locks = 0;
};

struct Table {
  std::mutex lock;
  // A moveable block's handle is the address of its record, a fixed block's the address of
  // its data; both are live allocations, so the keys never collide.
  std::map<uintptr_t, std::unique_ptr<Block>> blocks;
};

Table &T() {
  static Table *t = new Table;
  return *t;
}

Block *FindLocked(HGLOBAL memory) {
  auto it = T().blocks.find(reinterpret_cast<uintptr_t>(memory));
  return it == T().blocks.end() ? nullptr : it->second.get();
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  auto block = std::make_unique<Block>();
  // One spare byte, so that even an empty block has an address of its own. A block is at
  // most 2 GiB, as for the 32-bit program this layer serves.
  if (bytes <= kMaxBlock) block->data.reset(new (std::nothrow) unsigned char[bytes + 1]);
  if (!block->data) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (flags & GMEM_ZEROINIT) std::memset(block->data.get(), 0, bytes + 1);
  block->size = bytes;
  block->moveable = (flags & GMEM_MOVEABLE) != 0;
  const uintptr_t key =
      block->moveable ? reinterpret_cast<uintptr_t>(block.get()) : reinterpret_cast<uintptr_t>(block->data.get());
  std::lock_guard<std::mutex> lk(T().lock);
  T().blocks[key] = std::move(block);
  return reinterpret_cast<HGLOBAL>(key);
}

LPVOID GlobalLock(HGLOBAL memory) {
  std::lock_guard<std::mutex> lk(T().lock);
  Block *b = FindLocked(memory);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (b->moveable) ++b->locks;
  return b->data.get();
}

BOOL GlobalUnlock(HGLOBAL memory) {
  std::lock_guard<std::mutex> lk(T().lock);
  Block *b = FindLocked(memory);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!b->moveable || b->locks == 0) {
    SetLastError(b->moveable ? ERROR_NOT_LOCKED : NO_ERROR);
    return FALSE;
  }
  if (--b->locks > 0) return TRUE;
  SetLastError(NO_ERROR);
  return FALSE;
}

SIZE_T GlobalSize(HGLOBAL memory) {
  std::lock_guard<std::mutex> lk(T().lock);
  Block *b = FindLocked(memory);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return b->size;
}

HGLOBAL GlobalFree(HGLOBAL memory) {
  std::unique_ptr<Block> gone;
  std::lock_guard<std::mutex> lk(T().lock);
  auto it = T().blocks.find(reinterpret_cast<uintptr_t>(memory));
  if (it == T().blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return memory;
  }
  gone = std::move(it->second);
  T().blocks.erase(it);
  return nullptr;
}

namespace platform {

size_t LiveGlobalBlocks() {
  std::lock_guard<std::mutex> lk(T().lock);
  return T().blocks.size();
}

}  // namespace platform
