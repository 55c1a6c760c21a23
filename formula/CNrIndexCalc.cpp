// The calculation driver: CNrIndex::Calculate computes a compiled formula (and, when
// asked, the formulas chained behind it) over the chart's bar series, in full or only from
// two bars before the previous bar count; CNrIndex::AssignColors gives the drawn lines
// their default colours.
//
// Result buffers only grow, in steps of 2,048 bars, so live updates that add one bar at a
// time rarely reallocate. Out of memory stops the calculation cleanly (the formula then
// shows nothing) and is reported once the program is back in its message loop.
#include <cstring>

#include "elib/EMem.h"
#include "formula/CNrIndex.h"
#include "formula/NrCalcReport.h"
#include "formula/NrEvalSupport.h"
#include "formula/NrScratch.h"
#include "platform/MessageBox.h"

namespace {

constexpr uint32_t kBarStep = 2048;

// Bars a buffer is made for: the bar count rounded up to a multiple of 2,048 (at least
// 2,048).
uint64_t CapacityFor(uint32_t count) {
  uint64_t c = (static_cast<uint64_t>(count) + kBarStep - 1) / kBarStep * kBarStep;
  return c ? c : kBarStep;
}

size_t BytesPerBar(BYTE style) {
  switch (style) {
    case kNrStyleKStick:
    case kNrStyleBarStick: return sizeof(BarRecord);
    case kNrStyleTowerStick: return 20;
    case kNrStylePointFigure: return 16;
    default: return sizeof(double);
  }
}

// Makes `block` hold at least `need` bytes: a block that is missing or smaller is replaced
// by one of `capacity` bytes, with the old contents copied in when `keep`. False when the
// new block cannot be had (the old one stays).
template <typename T>
bool EnsureBlock(T *&block, uint64_t need, uint64_t capacity, bool keep) {
  if (block && EMemSize(block) >= need) return true;
  if (capacity > SIZE_MAX / 2) return false;
  T *fresh = static_cast<T *>(EMemAlloc(static_cast<size_t>(capacity)));
  if (!fresh) return false;
  if (block && keep) std::memcpy(fresh, block, EMemSize(block));
  EMemFree(block);
  block = fresh;
  return true;
}

// Which buffers a drawing call of a kind keeps.
enum : unsigned { kMask = 1, kBuf1 = 2, kBuf2 = 4, kBuf3 = 8, kBuf4 = 16 };

unsigned BuffersOf(int32_t kind) {
  switch (kind) {
    case kNrDrawText:
    case kNrDrawIcon:
    case kNrDrawBmp:
    case kNrPolyLine:
    case kNrPartLine: return kMask | kBuf1;
    case kNrDrawNumber: return kMask | kBuf1 | kBuf2 | kBuf3;
    case kNrFillRgn: return kMask | kBuf1 | kBuf2;
    case kNrStickLine:
    case kNrDrawLine:
    case kNrDrawSl: return kMask | kBuf1 | kBuf2 | kBuf3 | kBuf4;
    case kNrDrawKLine:
    case kNrDrawBarLine: return kBuf1 | kBuf2 | kBuf3 | kBuf4;
    case kNrVertLine: return kMask;
    default: return 0;  // DRAWBKBMP, DRAWGBK: evaluated when painted
  }
}

void ClearMaskBits(BYTE *mask, uint32_t from, uint32_t to) {
  uint32_t i = from;
  for (; i < to && (i & 7); ++i) mask[i >> 3] &= static_cast<BYTE>(~(1u << (i & 7)));
  for (; i < to && to - i >= 8; i += 8) mask[i >> 3] = 0;
  for (; i < to; ++i) mask[i >> 3] &= static_cast<BYTE>(~(1u << (i & 7)));
}

// Sizes and clears the buffers of one drawing call; false when a block cannot be had.
bool PrepareDrawing(CNrIndexDraw *d, uint32_t count, uint32_t first, bool incremental) {
  const unsigned need = BuffersOf(d->kind);
  const uint64_t capacity = CapacityFor(count);
  if (need & kMask) {
    if (!EnsureBlock(d->mask, (static_cast<uint64_t>(count) + 7) / 8, capacity / 8, incremental)) return false;
  }
  double **bufs[4] = {&d->buf1, &d->buf2, &d->buf3, &d->buf4};
  for (int k = 0; k < 4; ++k) {
    if (!(need & (kBuf1 << k))) continue;
    if (!EnsureBlock(*bufs[k], static_cast<uint64_t>(count) * sizeof(double), capacity * sizeof(double), incremental))
      return false;
  }
  // The range being computed starts empty.
  const uint32_t from = incremental ? first : 0;
  if (need & kMask) {
    if (incremental) {
      ClearMaskBits(d->mask, from, count);
    } else {
      std::memset(d->mask, 0, EMemSize(d->mask));
    }
  }
  for (int k = 0; k < 4; ++k) {
    if ((need & (kBuf1 << k)) && count > from) {
      std::memset(*bufs[k] + from, 0, sizeof(double) * (count - from));
    }
  }
  return true;
}

void TruncateFormulaHistories(CNrIndex *f, uint32_t length) {
  for (CNrIndexVariable *v = f->variables; v; v = v->next) nreval::TruncateHistories(v->expression, length);
  for (CNrIndexDraw *d = f->drawings; d; d = d->next) {
    for (int slot = 1; slot <= 5; ++slot) nreval::TruncateHistories(d->Arg(slot), length);
  }
}

enum class Outcome { kDone, kStopChain, kOutOfMemory };

Outcome CalculateOne(CNrIndex *f, HWND window, const void *seriesRecord, BYTE dataKind, int32_t periodParam,
                     const STKNAME *nameRecord, const BarRecord *bars, uint32_t count, bool incremental) {
  // Formulas that read later bars or restart at every bar are calculated in full only.
  if (incremental && (f->flags & kNrNeedsFullRecalc)) return Outcome::kDone;

  if (!incremental) {
    for (CNrIndexVariable *v = f->variables; v; v = v->next) v->Subscribe(window, dataKind, periodParam);
    for (CNrIndexDraw *d = f->drawings; d; d = d->next) d->Subscribe(window, dataKind, periodParam);
  }

  f->instrument = nameRecord;
  const uint32_t previous = f->barCount;
  uint32_t first = incremental && previous >= 3 ? previous - 2 : 0;
  if (first > count) first = count;
  f->barCount = 0;
  if (!nameRecord) return Outcome::kStopChain;

  const uint64_t capacity = CapacityFor(count);
  for (CNrIndexVariable *v = f->variables; v; v = v->next) {
    const size_t perBar = BytesPerBar(v->style);
    if (!EnsureBlock(v->values, static_cast<uint64_t>(count) * perBar, capacity * perBar, incremental))
      return Outcome::kOutOfMemory;
  }
  for (CNrIndexDraw *d = f->drawings; d; d = d->next) {
    if (!PrepareDrawing(d, count, first, incremental)) return Outcome::kOutOfMemory;
  }

  // What the recursive functions kept of the bars being recomputed is no longer valid.
  TruncateFormulaHistories(f, first);

  f->barCount = count;
  const uint32_t number = count - first;
  const uint32_t divisor = nameRecord->priceDivisor;
  for (CNrIndexVariable *v = f->variables; v; v = v->next) {
    f->currentVariable = v;
    v->Evaluate(f, seriesRecord, dataKind, periodParam, nameRecord, bars, first, number, divisor);
    f->currentVariable = nullptr;
  }
  for (CNrIndexDraw *d = f->drawings; d; d = d->next) {
    d->Evaluate(f, seriesRecord, dataKind, periodParam, nameRecord, bars, first, number, divisor);
  }
  return Outcome::kDone;
}

}  // namespace

bool CNrIndex::Calculate(HWND window, const void *seriesRecord, BYTE dataKind, int32_t periodParam,
                         const STKNAME *nameRecord, const BarRecord *bars, uint32_t count, bool chain,
                         bool incremental) {
  if (!bars) count = 0;
  for (CNrIndex *f = this; f; f = chain ? f->next : nullptr) {
    Outcome outcome =
        CalculateOne(f, window, seriesRecord, dataKind, periodParam, nameRecord, bars, count, incremental);
    if (outcome == Outcome::kStopChain) return true;
    if (outcome == Outcome::kOutOfMemory) {
      f->currentVariable = nullptr;
      ReportCalcOutOfMemoryLater(MB_OK | MB_ICONERROR | MB_TOPMOST);
      return false;
    }
  }
  return true;
}

int CNrIndex::AssignColors(int firstIndex) {
  int i = firstIndex;
  for (CNrIndexVariable *v = variables; v; v = v->next) {
    if (!(v->flags & kNrVarDrawn) || (v->flags & kNrVarHasColour)) continue;
    switch (v->style) {
      case kNrStyleLine:
      case kNrStyleCircleDot:
      case kNrStyleStick:
      case kNrStylePointDot:
      case kNrStyleCrossDot:
      case kNrStyleSslNorvInternal: break;
      default: continue;  // the other styles draw in colours of their own
    }
    v->colour = FormulaColourTableEntry(i);
    i = i == 10 ? 3 : i + 1;
  }
  return i;
}
