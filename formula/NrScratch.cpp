/*
 * Keeps what formula functions remember from one bar to the next, in two forms. Scratch blocks
 * come from buffer pools, sit in one list per ScratchId and are found by key; they live for one
 * pass, known by the serial in the context, and the first lookup with another serial frees the
 * whole list. Histories hang on a function's argument and hold its values for bars 0 to length - 1
 * without gaps. A block is looked up first and taken only when none was found.
 */
#include "formula/NrScratch.h"

#include <cstring>

#include "elib/EMem.h"
#include "formula/NrEvalSupport.h"

namespace nreval {

ScratchList g_scratchLists[kScratchListCount];

namespace {

enum PoolKind { kRingPool, kLargeRingPool, kStatePool };

ScratchList *const g_lists = g_scratchLists;

// FreeBlock asks this again to find the pool a block goes back to, so the answer for an id must
// not change while blocks are out. An id not listed here uses the state pool.
PoolKind PoolOf(ScratchId id) {
  switch (id) {
    case kScratchLlv:
    case kScratchHhv:
    case kScratchSum:
    case kScratchCount:
    case kScratchMa:
    case kScratchWma:
    case kScratchCross:
    case kScratchLongCross: return kRingPool;
    case kScratchAvedev:
    case kScratchDevsq:
    case kScratchVar:
    case kScratchVarp: return kLargeRingPool;
    default: return kStatePool;
  }
}

EBufferPool &Pool(PoolKind kind) {
  switch (kind) {
    case kRingPool: return FormulaRingPool();
    case kLargeRingPool: return FormulaLargeRingPool();
    default: return FormulaStatePool();
  }
}

size_t NeededBytes(PoolKind kind) {
  switch (kind) {
    case kRingPool: return kRingBlockBytes;
    case kLargeRingPool: return kLargeRingBlockBytes;
    default: return kStateBlockBytes;
  }
}

// BACKSET, FILTER and ZIG blocks point to a heap array in the first payload word.
bool OwnsArray(ScratchId id) { return id == kScratchBackset || id == kScratchFilter || id == kScratchZig; }

// The heap array has to go before the block, because its only pointer here lies inside the block.
void FreeBlock(ScratchId id, ScratchHeader *block) {
  if (OwnsArray(id)) {
    void **array = StatePayload<void *>(block);
    EMemFree(*array);
    *array = nullptr;
  }
  Pool(PoolOf(id)).Free(block);
}

void ReleaseList(ScratchId id) {
  ScratchList &list = g_lists[id];
  for (int i = 0; i < list.count; ++i) FreeBlock(id, list.items[i]);
  // The pointer array and its capacity stay, so the next pass can fill the list without
  // allocating.
  list.count = 0;
}

// Step 1: a new pass releases every block of the previous ones.
void StartPass(ScratchId id, const CNrIndexContext *context) {
  ScratchList &list = g_lists[id];
  // Looking at the first block is enough as long as each take follows a lookup in the same pass:
  // the lookup has then already removed blocks with another serial.
  if (list.count > 0 && list.items[0]->serial != context->serial) ReleaseList(id);
}

int IndexOf(ScratchId id, const void *key) {
  const ScratchList &list = g_lists[id];
  for (int i = 0; i < list.count; ++i) {
    if (list.items[i]->key == key) return i;
  }
  return -1;
}

}  // namespace

ScratchHeader *ScratchFind(ScratchId id, const CNrIndexContext *context, const void *key) {
  StartPass(id, context);
  int i = IndexOf(id, key);
  return i >= 0 ? g_lists[id].items[i] : nullptr;
}

ScratchHeader *ScratchContinueOrRelease(ScratchId id, const CNrIndexContext *context, const void *key) {
  ScratchHeader *block = ScratchFind(id, context, key);
  if (!block) return nullptr;
  // A block last used at bar 41 continues only at bar 42; a repeated or skipped bar releases it.
  // Without the first test, 0xFFFFFFFF + 1 would wrap to 0 and match bar 0. lastBar is not
  // advanced here, so the user of the block has to do it.
  if (block->lastBar != 0xFFFFFFFFu && context->bar == block->lastBar + 1) return block;
  ScratchRelease(id, block);
  return nullptr;
}

// Does not check for an existing block with this key: a second one would be hidden behind the
// first, which IndexOf finds. Null means no block was added.
ScratchHeader *ScratchTake(ScratchId id, const CNrIndexContext *context, const void *key) {
  ScratchList &list = g_lists[id];
  if (list.count == list.capacity) {
    // Capacity runs 8, 16, 32 and so on. The old array is freed only after the new one exists, so
    // a failed allocation leaves the list usable.
    int capacity = list.capacity ? list.capacity * 2 : 8;
    auto **grown = static_cast<ScratchHeader **>(EMemAlloc(sizeof(ScratchHeader *) * static_cast<size_t>(capacity)));
    if (!grown) return nullptr;
    if (list.count) std::memcpy(grown, list.items, sizeof(ScratchHeader *) * static_cast<size_t>(list.count));
    EMemFree(list.items);
    list.items = grown;
    list.capacity = capacity;
  }
  EBufferPool &pool = Pool(PoolOf(id));
  // A pool set up with smaller blocks gives null here, rather than a block whose user would write
  // past its end.
  if (pool.GetBlockSize() < NeededBytes(PoolOf(id))) return nullptr;
  auto *block = static_cast<ScratchHeader *>(pool.Alloc());
  if (!block) return nullptr;
  block->serial = context->serial;
  block->lastBar = context->bar;
  block->key = key;
  // FreeBlock frees whatever this word points to, so it must not keep what the pool memory held
  // before.
  if (OwnsArray(id)) *StatePayload<void *>(block) = nullptr;
  list.items[list.count++] = block;
  return block;
}

void ScratchRelease(ScratchId id, ScratchHeader *block) {
  ScratchList &list = g_lists[id];
  for (int i = 0; i < list.count; ++i) {
    if (list.items[i] == block) {
      // Closes the gap and keeps the order; the ranges overlap, hence memmove. A block that is not
      // in the list is left alone.
      std::memmove(list.items + i, list.items + i + 1, sizeof(ScratchHeader *) * static_cast<size_t>(list.count - i - 1));
      --list.count;
      FreeBlock(id, block);
      return;
    }
  }
}

int ScratchBlockCount(ScratchId id) { return g_lists[id].count; }

// ---------------------------------------------------------------------------------------
// Histories.

namespace {

constexpr size_t kHistoryHeader = offsetof(History, values);
constexpr uint32_t kHistoryStep = 2048;

// Room for bar i and for every bar of the calculation, in steps of 2,048 bars; 0 when the
// count cannot be held.
uint64_t HistoryCapacityFor(const CNrIndexContext *context, uint32_t i) {
  uint64_t bars = static_cast<uint64_t>(i) + 1;
  if (context && context->barCount > bars) bars = context->barCount;
  // Rounds up to whole steps: 5,000 bars give 3 x 2,048 = 6,144. The 64-bit sum keeps i + 1 from
  // wrapping at the largest i.
  const uint64_t want = (bars + kHistoryStep - 1) / kHistoryStep * kHistoryStep;
  return want > 0xFFFFFFFFull ? 0 : want;
}

// A block with room for `capacity` bars holding what `old` holds (its length, its tags);
// null when memory is short (`old` then stays).
History *NewHistoryBlock(History *old, uint64_t capacity) {
  auto *h = static_cast<History *>(EMemAlloc(kHistoryHeader + sizeof(double) * capacity));
  if (!h) return nullptr;
  // Copies the header and only the values in use. Without an old block just the capacity is set
  // here, and callers count on the new memory reading as length 0.
  if (old) std::memcpy(h, old, kHistoryHeader + sizeof(double) * old->length);
  h->capacity = static_cast<uint32_t>(capacity);
  return h;
}

}  // namespace

void HistoryGrowAndPut(const CNrIndexContext *context, CNrIndexFunctionParam *call, uint32_t i, double value) {
  if (!call) return;
  History *h = HistoryOf(call);
  const uint32_t length = h ? h->length : 0;
  // With 10 values held, bar 10 appends, bar 4 overwrites and bar 12 is dropped.
  if (i > length) return;  // a gap: the history holds only leading bars
  if (!h || i >= h->capacity) {
    const uint64_t want = HistoryCapacityFor(context, i);
    if (want == 0) return;
    History *grown = NewHistoryBlock(h, want);
    if (!grown) return;
    // The old block is freed only after its content has been copied; when memory is short, the
    // history stays as it was and the value is not stored.
    EMemFree(h);
    call->history = grown;
    h = grown;
  }
  h->values[i] = value;
  if (i == h->length) h->length = i + 1;
}

// Returns how many leading bars are already done and gives the value of the last of them. With 10
// held, t = 25 returns 10 and the value of bar 9, while t = 4 returns 4 and that of bar 3. When it
// returns 0, value is not written.
uint32_t HistoryResume(CNrIndexFunctionParam *call, uint32_t t, double *value) {
  const uint32_t held = HistoryLength(call);
  if (held == 0 || t == 0) return 0;
  const uint32_t i = held < t ? held : t;
  HistoryGet(call, i - 1, value);
  return i;
}

bool HistoryMatchTag(const CNrIndexContext *context, CNrIndexFunctionParam *call, double tagA, double tagB) {
  if (!call) return false;
  History *h = HistoryOf(call);
  if (!h) {
    // The first value stored makes the block; give it the tag now.
    const uint64_t want = HistoryCapacityFor(context, 0);
    h = want ? NewHistoryBlock(nullptr, want) : nullptr;
    if (!h) return false;
    call->history = h;
    h->tagA = tagA;
    h->tagB = tagB;
    return true;
  }
  if (h->tagA == tagA && h->tagB == tagB) return true;
  // The values belong to other tags, so they are dropped, but the block keeps its room. The new
  // tags are stored, so the same call repeated returns true. A NaN tag never equals itself and
  // empties the history each time.
  h->length = 0;
  h->tagA = tagA;
  h->tagB = tagB;
  return false;
}

void TruncateHistories(CNrIndexExpression *expression, uint32_t length) {
  if (!expression) return;
  for (CNrIndexExpressionFunction *f = expression->functions; f; f = f->next) {
    for (CNrIndexFunctionParam *a = f->args; a; a = a->next) {
      if (History *h = HistoryOf(a)) {
        if (h->length > length) h->length = length;
      }
      // An argument is itself an expression, so the calls nested inside it are cut to the same
      // length.
      TruncateHistories(a, length);
    }
  }
}

// ---------------------------------------------------------------------------------------

namespace {
int32_t g_serial = 1;
}  // namespace

int32_t NextSerial() {
  int32_t s = g_serial;
  // Runs from 1 to INT32_MAX and then starts again at 1, so 0 and negative serials are not handed
  // out.
  g_serial = s == INT32_MAX ? 1 : s + 1;
  return s;
}

}  // namespace nreval

// Frees the blocks of every list whatever their serial; block pointers obtained earlier are
// invalid afterwards.
void ReleaseFormulaScratch() {
  for (int id = 0; id < nreval::kScratchListCount; ++id) {
    nreval::ReleaseList(static_cast<nreval::ScratchId>(id));
  }
}
