// Scratch state of the stateful built-in functions.
//
// Per pass: a function that looks at many bars keeps, per call site, a block from one of
// the formula engine's buffer pools with what it needs to go from bar t to bar t + 1 in
// one step (a ring of argument values, a running sum, an average). A call site is known by
// the address of its first argument node. Each stateful function has a list of its blocks,
// program-wide. The protocol on every call:
//   1. a list whose first block belongs to another pass (serial) is released whole;
//   2. the block of this call site continues when the call is for bar lastBar + 1;
//      otherwise it is released and the function computes in full;
//   3. a full computation takes a new block unless the bar is the last of the calculation;
//      a continued block is released after the last bar.
// The list of block addresses lives outside the blocks (a small array), so each block is
// a 16-byte header and its payload.
//
// Across calculations: the recursive functions (SMA, EMA, DMA, the cumulative window
// functions with N = 0, VALUEWHEN, BARSLAST, BARSSINCE) also write their per-bar state
// into a history kept with the call (CNrIndexFunctionParam::history). The calculation
// driver empties the histories of a formula before a full calculation and cuts them back
// to the first recomputed bar before an incremental one, so a full computation at bar t
// can start from the state at bar t - 1 instead of bar 0: the state at a bar depends only
// on the bars up to it, which an incremental calculation keeps.
#pragma once

#include <cstdint>

#include "elib/EBufferPool.h"
#include "formula/CNrIndex.h"

namespace nreval {

struct ScratchHeader {
  int32_t serial;    // the pass that created the block
  uint32_t lastBar;  // the bar the block was last brought up to
  const void *key;   // the call site: address of its first argument node
};
static_assert(sizeof(ScratchHeader) == 16);

// Block sizes of the three pools.
constexpr size_t kRingBlockBytes = 8224;
constexpr size_t kLargeRingBlockBytes = 65560;
constexpr size_t kStateBlockBytes = 48;

// LLV, HHV, SUM, COUNT, MA, WMA: a ring of 1,024 argument values and a running double.
constexpr uint32_t kRingSize = 1024;
struct RingBlock {
  ScratchHeader h;
  uint32_t start;  // ring position of the oldest value of the window
  uint32_t n;      // window length the ring is laid out for; 0 for the cumulative case
  double ring[kRingSize];
  double running;  // sum, count, weighted sum or extreme
};
static_assert(sizeof(RingBlock) == kRingBlockBytes);

// AVEDEV, DEVSQ, VAR, VARP (STD, STDP): a ring of 8,192 argument values.
constexpr uint32_t kLargeRingSize = 8192;
struct LargeRingBlock {
  ScratchHeader h;
  uint32_t start;
  uint32_t n;
  double ring[kLargeRingSize];
};
static_assert(sizeof(LargeRingBlock) == kLargeRingBlockBytes);

// CROSS, LONGCROSS: the two arguments of the last up to 512 bars.
constexpr uint32_t kCrossLookBack = 512;
struct CrossBlock {
  ScratchHeader h;
  uint32_t count;   // pairs held, 1..512
  uint32_t newest;  // ring position of the pair of lastBar
  double a[kCrossLookBack];
  double b[kCrossLookBack];
};
static_assert(sizeof(CrossBlock) <= kRingBlockBytes);

// The lists, one per stateful function.
enum ScratchId {
  kScratchLlv,
  kScratchHhv,
  kScratchSum,
  kScratchCount,
  kScratchMa,
  kScratchWma,
  kScratchCross,
  kScratchLongCross,
  kScratchAvedev,
  kScratchDevsq,
  kScratchVar,
  kScratchVarp,
  kScratchValueWhen,
  kScratchBarsLast,
  kScratchBarsSince,
  kScratchSma,
  kScratchDma,
  kScratchEma,
  kScratchSar,
  kScratchSarNorv,
  kScratchBackset,
  kScratchFilter,
  kScratchZig,
  kScratchListCount
};

// The blocks of one function, program-wide.
struct ScratchList {
  ScratchHeader **items;
  int count;
  int capacity;
};
extern ScratchList g_scratchLists[kScratchListCount];

// Step 1 and the look-up of steps 2 and 4: the block of this call site when the call is
// for bar lastBar + 1 of the same pass; null otherwise (a stale block is released).
ScratchHeader *ScratchContinueOrRelease(ScratchId id, const CNrIndexContext *context, const void *key);
// The same, with the common case (a block that continues) answered in line.
inline ScratchHeader *ScratchContinue(ScratchId id, const CNrIndexContext *context, const void *key) {
  const ScratchList &list = g_scratchLists[id];
  if (list.count > 0 && list.items[0]->serial == context->serial) {
    for (int i = 0; i < list.count; ++i) {
      ScratchHeader *b = list.items[i];
      if (b->key != key) continue;
      if (b->lastBar != 0xFFFFFFFFu && context->bar == b->lastBar + 1) return b;
      break;
    }
  }
  return ScratchContinueOrRelease(id, context, key);
}
// Step 1 and the look-up without the sequence test (BACKSET, FILTER, ZIG).
ScratchHeader *ScratchFind(ScratchId id, const CNrIndexContext *context, const void *key);
// A new block for this call site appended to the list, header filled (lastBar = bar);
// null when the pool has none (the function then keeps no state).
ScratchHeader *ScratchTake(ScratchId id, const CNrIndexContext *context, const void *key);
// Unlinks and releases one block (and the heap array of a BACKSET, FILTER or ZIG block).
void ScratchRelease(ScratchId id, ScratchHeader *block);
// The payload of a state block after its header (32 bytes).
template <typename T>
T *StatePayload(ScratchHeader *block) {
  static_assert(sizeof(ScratchHeader) + sizeof(T) <= kStateBlockBytes);
  return reinterpret_cast<T *>(reinterpret_cast<unsigned char *>(block) + sizeof(ScratchHeader));
}
// Blocks held by a list (tests).
int ScratchBlockCount(ScratchId id);

// Per-bar history of a call (see above): one EMemAlloc block, a 24-byte header and one
// double per bar. A block is made, or grown, for the whole bar count of the calculation at
// once (rounded up to a multiple of 2,048 bars), so the first calculation of a long series
// does not copy the history over and over as it fills.
struct History {
  uint32_t length;    // leading bars held
  uint32_t capacity;  // bars the block has room for
  double tagA;
  double tagB;
  double values[1];
};
inline History *HistoryOf(CNrIndexFunctionParam *call) { return static_cast<History *>(call->history); }
// The state at bar i when the history holds it.
inline bool HistoryGet(CNrIndexFunctionParam *call, uint32_t i, double *out) {
  History *h = call ? HistoryOf(call) : nullptr;
  if (!h || i >= h->length) return false;
  *out = h->values[i];
  return true;
}
// HistoryPut when the block is missing or too small.
void HistoryGrowAndPut(const CNrIndexContext *context, CNrIndexFunctionParam *call, uint32_t i, double value);
// Stores the state at bar i when the history reaches bar i (i at most its length); grows
// it as needed, to at least the context's bar count (nothing when memory is short).
inline void HistoryPut(const CNrIndexContext *context, CNrIndexFunctionParam *call, uint32_t i, double value) {
  if (!call) return;
  History *h = HistoryOf(call);
  if (h && i < h->capacity && i <= h->length) {
    h->values[i] = value;
    if (i == h->length) h->length = i + 1;
    return;
  }
  HistoryGrowAndPut(context, call, i, value);
}
// Number of leading bars the history holds.
inline uint32_t HistoryLength(CNrIndexFunctionParam *call) {
  History *h = call ? HistoryOf(call) : nullptr;
  return h ? h->length : 0;
}
// Where a full computation up to bar t starts: the bar after the last one the history
// holds (at most t), with *value set to the state there; 0, *value untouched, when the
// history holds nothing or t is 0.
uint32_t HistoryResume(CNrIndexFunctionParam *call, uint32_t t, double *value);
// Histories tagged with the parameters they were computed for (SMA's N and M): false when
// the tag differs, in which case the history is emptied and takes the new tag.
bool HistoryMatchTag(const CNrIndexContext *context, CNrIndexFunctionParam *call, double tagA, double tagB);
// The driver: cuts the histories of every call in the expression (arguments at any depth)
// back to `length` bars.
void TruncateHistories(CNrIndexExpression *expression, uint32_t length);

}  // namespace nreval

// Releases every scratch block of every built-in function (shutdown, tests).
void ReleaseFormulaScratch();
