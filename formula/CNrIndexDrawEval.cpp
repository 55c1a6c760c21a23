// The calculation side of the drawing-function calls: per bar, which bars draw (the mask)
// and the values the painter needs (buf1 .. buf4), by the kind of the call.
//
// Every argument is computed in a sweep of its own over the range, bar after bar, with a
// fresh evaluation serial; DRAWLINE's five arguments move together in one sweep because a
// line's end is looked for only after its start.
#include <cstring>

#include "elib/EMem.h"
#include "formula/CNrIndex.h"
#include "formula/NrEvalSupport.h"

namespace {

inline bool MaskBit(const BYTE *mask, uint32_t i) { return (mask[i >> 3] >> (i & 7)) & 1; }
inline void SetMaskBit(BYTE *mask, uint32_t i, bool on) {
  if (on) {
    mask[i >> 3] |= static_cast<BYTE>(1u << (i & 7));
  } else {
    mask[i >> 3] &= static_cast<BYTE>(~(1u << (i & 7)));
  }
}

struct Sweep {
  CNrIndex *formula;
  const void *seriesRecord;
  BYTE dataKind;
  int32_t periodParam;
  const STKNAME *nameRecord;
  const BarRecord *bars;
  uint32_t first;
  uint32_t end;
  uint32_t priceDivisor;

  void Start(CNrIndexContext *context) const {
    nreval::FillPassContext(context, formula, seriesRecord, dataKind, periodParam, nameRecord, bars, end, first,
                            priceDivisor);
  }

  // arg1 at every bar of the range into the mask.
  void Mask(CNrIndexExpression *argument, BYTE *mask) const {
    CNrIndexContext context;
    Start(&context);
    for (uint32_t i = first; i < end; ++i) {
      context.bar = i;
      SetMaskBit(mask, i, argument && nreval::IsTrue(argument->Evaluate(&context)));
    }
  }

  // An argument into a buffer, at every bar or only at the bars of the mask.
  void Values(CNrIndexExpression *argument, double *out, const BYTE *onlyWhere) const {
    if (!argument || !out) return;
    CNrIndexContext context;
    Start(&context);
    for (uint32_t i = first; i < end; ++i) {
      if (onlyWhere && !MaskBit(onlyWhere, i)) continue;
      context.bar = i;
      out[i] = argument->Evaluate(&context);
    }
  }
};

bool Holds(const void *block, uint32_t end, size_t perBar) {
  return block && EMemSize(block) / perBar >= end;
}
bool HoldsMask(const BYTE *mask, uint32_t end) { return mask && EMemSize(mask) * 8 >= end; }

}  // namespace

void CNrIndexDraw::Evaluate(CNrIndex *formula, const void *seriesRecord, BYTE dataKind, int32_t periodParam,
                            const STKNAME *nameRecord, const BarRecord *bars, uint32_t first, uint32_t number,
                            uint32_t priceDivisor) {
  if (number == 0) return;
  const uint64_t end64 = static_cast<uint64_t>(first) + number;
  if (end64 > 0xFFFFFFFFull) return;
  const uint32_t end = static_cast<uint32_t>(end64);
  const Sweep sweep{formula, seriesRecord, dataKind, periodParam, nameRecord, bars, first, end, priceDivisor};
  BYTE *m = HoldsMask(mask, end) ? mask : nullptr;
  double *b1 = Holds(buf1, end, sizeof(double)) ? buf1 : nullptr;
  double *b2 = Holds(buf2, end, sizeof(double)) ? buf2 : nullptr;
  double *b3 = Holds(buf3, end, sizeof(double)) ? buf3 : nullptr;
  double *b4 = Holds(buf4, end, sizeof(double)) ? buf4 : nullptr;

  switch (kind) {
    case kNrDrawText:
    case kNrDrawIcon:
    case kNrDrawBmp:
    case kNrPolyLine:
      if (!m) return;
      sweep.Mask(arg1, m);
      sweep.Values(arg2, b1, m);
      return;
    case kNrDrawNumber:
      if (!m) return;
      sweep.Mask(arg1, m);
      sweep.Values(arg2, b1, m);
      sweep.Values(arg3, b2, m);
      sweep.Values(arg4, b3, m);
      return;
    case kNrFillRgn:
      if (!m) return;
      sweep.Mask(arg1, m);
      sweep.Values(arg2, b1, nullptr);
      sweep.Values(arg3, b2, nullptr);
      return;
    case kNrStickLine:
    case kNrDrawSl:
      if (!m) return;
      sweep.Mask(arg1, m);
      sweep.Values(arg2, b1, m);
      sweep.Values(arg3, b2, m);
      sweep.Values(arg4, b3, m);
      sweep.Values(arg5, b4, m);
      return;
    case kNrDrawKLine:
    case kNrDrawBarLine:
      sweep.Values(arg2, b1, nullptr);
      sweep.Values(arg3, b2, nullptr);
      sweep.Values(arg4, b3, nullptr);
      sweep.Values(arg5, b4, nullptr);
      return;
    case kNrPartLine:
      if (!m) return;
      sweep.Mask(arg1, m);
      sweep.Values(arg2, b1, nullptr);
      return;
    case kNrVertLine:
      if (!m) return;
      sweep.Mask(arg1, m);
      return;
    case kNrDrawLine: {
      if (!m || !b1 || !b3 || !b4) return;
      // One serial for the five contexts: they move together, and the scratch state of a
      // function in one argument must not end that of another.
      CNrIndexContext context;
      sweep.Start(&context);
      bool pending = false;
      for (uint32_t i = first; i < end; ++i) {
        context.bar = i;
        SetMaskBit(m, i, false);
        if (pending) {
          if (arg3 && nreval::IsTrue(arg3->Evaluate(&context))) {
            SetMaskBit(m, i, true);
            b3[i] = nreval::EvalHere(arg4, &context);
            b4[i] = nreval::EvalHere(arg5, &context);
            pending = false;
          }
        } else if (arg1 && nreval::IsTrue(arg1->Evaluate(&context))) {
          SetMaskBit(m, i, true);
          b1[i] = nreval::EvalHere(arg2, &context);
          pending = true;
        }
      }
      return;
    }
    default: return;  // DRAWBKBMP, DRAWGBK
  }
}
