// The evaluator: one postfix expression at one bar, one variable over a range of bars,
// another instrument's data at the time of the current bar, and the subscription of the
// series that a formula reads.
//
// An expression is reduced from the left with its calls and references kept unmade until
// an operator needs them, so "/" can skip its dividend when the divisor is 0 and AND / OR
// can skip the right operand that does not decide (numbers, parameters and variables are
// plain reads and are taken at once). The pending operands are kept in the
// second half of the expression's own token block: evaluation allocates nothing.
#include <cstring>

#include "elib/EMem.h"
#include "formula/CNrIndex.h"
#include "formula/InstrumentLookup.h"
#include "formula/NrEvalSupport.h"
#include "formula/NrTowerRecord.h"
#include "formula/SeriesSource.h"

namespace {

// A function call of the expression, by its place in the expression's list.
inline CNrIndexExpressionFunction *CallAt(CNrIndexExpressionFunction *f, int32_t index) {
  if (index < 0) return nullptr;
  while (f && index-- > 0) f = f->next;
  return f;
}

// The value of one operand token; every value that leaves is finite. Kept inline: most
// expressions are a single call or a short chain of them, evaluated once per bar.
inline __attribute__((always_inline)) double Operand(CNrIndexExpression *e, const NrToken &t,
                                                     const CNrIndexContext *context) {
  switch (t.type) {
    case kNrTokenNumber: return nreval::Finite(t.number);
    case kNrTokenFunction: {
      CNrIndexExpressionFunction *call = CallAt(e->functions, t.index);
      return call && call->fn ? nreval::Finite(call->fn(context, call->args)) : 0.0;
    }
    case kNrTokenParam: {
      const CNrIndex *f = context->formula;
      if (!f || t.index < 0 || static_cast<uint32_t>(t.index) >= f->paramCount || t.index >= 16) return 0.0;
      return nreval::Finite(f->params[t.index].current);
    }
    case kNrTokenVariable: {
      const CNrIndex *f = context->formula;
      const CNrIndexVariable *v = f ? f->VariableAt(t.index) : nullptr;
      if (!v) return 0.0;
      // The driver sizes every values block for the formula's bar count before it
      // evaluates; other bars and the styles that hold no doubles go the checked way.
      if (v->values && context->bar < f->barCount && (v->style < kNrStyleKStick || v->style > kNrStylePointFigure) &&
          v->style <= kNrStyleSslNorvInternal)
        return nreval::Finite(static_cast<const double *>(v->values)[context->bar]);
      return nreval::Finite(v->ValueAt(context->bar));
    }
    case kNrTokenRefother: {
      CNrIndexRefother *r = e->RefAt(t.index);
      return r ? r->Evaluate(context) : 0.0;
    }
    default: return 0.0;  // a text, or an operator where an operand belongs
  }
}

// A pending operand: reduced to a number already, or a call or reference still to be made.
inline double Pending(CNrIndexExpression *e, const NrToken &t, const CNrIndexContext *context) {
  return t.type == kNrTokenNumber ? t.number : e->OperandValue(t, context);
}

inline double Apply(CNrIndexExpression *e, BYTE op, const NrToken &left, const NrToken &right,
             const CNrIndexContext *context) {
  switch (op) {
    case kNrOpDiv: {
      double r = Pending(e, right, context);
      if (r == 0.0) return 0.0;
      return Pending(e, left, context) / r;
    }
    case kNrOpAnd:
      if (!nreval::IsTrue(Pending(e, left, context))) return 0.0;
      return nreval::IsTrue(Pending(e, right, context)) ? 1.0 : 0.0;
    case kNrOpOr:
      if (nreval::IsTrue(Pending(e, left, context))) return 1.0;
      return nreval::IsTrue(Pending(e, right, context)) ? 1.0 : 0.0;
    default: break;
  }
  double l = Pending(e, left, context);
  double r = Pending(e, right, context);
  switch (op) {
    case kNrOpMul: return l * r;
    case kNrOpAdd: return l + r;
    case kNrOpSub: return l - r;
    case kNrOpLess: return l < r ? 1.0 : 0.0;
    case kNrOpGreater: return l > r ? 1.0 : 0.0;
    case kNrOpLessEqual: return l <= r ? 1.0 : 0.0;
    case kNrOpGreaterEqual: return l >= r ? 1.0 : 0.0;
    case kNrOpEqual: return l == r ? 1.0 : 0.0;
    case kNrOpNotEqual: return l != r ? 1.0 : 0.0;
    default: return 0.0;
  }
}

}  // namespace

double CNrIndexExpression::Evaluate(const CNrIndexContext *context) {
  if (count <= 0 || !tokens) return 0.0;
  if (count == 1) return Operand(this, tokens[0], context);
  NrToken *pending = tokens + count;  // second half of the block
  int depth = 0;
  for (int i = 0; i < count; ++i) {
    const NrToken &t = tokens[i];
    if (t.type != kNrTokenOperator) {
      NrToken &slot = pending[depth++];
      if (t.type == kNrTokenFunction || t.type == kNrTokenRefother) {
        slot = t;  // made only when an operator needs it
      } else {
        // Numbers, parameters and variables are plain reads: taken at once.
        slot.type = kNrTokenNumber;
        slot.number = Operand(this, t, context);
      }
      continue;
    }
    if (depth < 2) return 0.0;  // not a postfix array the compiler makes
    double v = nreval::Finite(Apply(this, t.op, pending[depth - 2], pending[depth - 1], context));
    if (i == count - 1) return v;
    NrToken &slot = pending[depth - 2];
    slot.type = kNrTokenNumber;
    slot.number = v;
    --depth;
  }
  return 0.0;  // ended without an operator
}

double CNrIndexExpression::OperandValue(const NrToken &token, const CNrIndexContext *context) {
  return Operand(this, token, context);
}

double CNrIndexFunction::Invoke(const CNrIndexContext *context) {
  if (!fn) return 0.0;
  return nreval::Finite(fn(context, args));
}

// ---------------------------------------------------------------------------------------
// Variables.

namespace nreval {

void FillPassContext(CNrIndexContext *context, CNrIndex *formula, const void *seriesRecord, BYTE dataKind,
                     int32_t periodParam, const STKNAME *nameRecord, const BarRecord *bars, uint32_t barCount,
                     uint32_t first, uint32_t priceDivisor) {
  std::memset(context, 0, sizeof(*context));
  context->dataKind = dataKind;
  context->periodParam = periodParam;
  if (seriesRecord) {
    std::memcpy(context->code, seriesRecord, sizeof(context->code));
  } else if (nameRecord) {
    std::memcpy(context->code, nameRecord->code, sizeof(nameRecord->code));
  }
  context->nameRecord = nameRecord;
  context->bars = bars;
  context->barCount = barCount;
  context->bar = first;
  context->priceDivisor = priceDivisor;
  context->formula = formula;
  context->serial = NextSerial();
}

}  // namespace nreval

namespace {

int32_t AsInt(uint32_t raw) { return static_cast<int32_t>(raw); }
uint32_t AsRaw(int32_t v) { return static_cast<uint32_t>(v); }

void TowerRising(TowerRecord &r, const TowerRecord &p, uint32_t close) {
  if (close > AsRaw(p.upTop)) {
    r.state = 1;
    r.upTop = AsInt(close);
    r.upBottom = p.upTop;
  } else if (close < AsRaw(p.upBottom)) {
    r.state = 3;
    r.upTop = p.upTop;
    r.upBottom = p.upBottom;
    r.downA = AsInt(close);
    r.downB = p.upBottom;
  } else {
    r.state = 2;
    r.upTop = p.upTop;
    r.upBottom = AsInt(close);
  }
}

void TowerTurnUp(TowerRecord &r, const TowerRecord &p, uint32_t close) {
  r.state = 6;
  r.downA = p.downB;
  r.downB = p.downA;
  r.upTop = AsInt(close);
  r.upBottom = p.downB;
}

void TowerFalling(TowerRecord &r, const TowerRecord &p, uint32_t close) {
  r.state = 4;
  r.downA = AsInt(close);
  r.downB = p.downA;
}

void TowerFlat(TowerRecord &r, const TowerRecord &p, uint32_t close) {
  r.state = 5;
  r.downA = p.downA;
  r.downB = AsInt(close);
}

// From a tower with a down block (states 3, 4, 5): a close above the block's top (downB)
// turns up, one below its bottom (downA) falls further, one within stays flat. These states
// always hold downA <= downB (and state 3 holds downB == upBottom), so the two tests exclude
// each other.
void TowerFromDownBlock(TowerRecord &r, const TowerRecord &p, uint32_t close) {
  if (close > AsRaw(p.downB)) {
    TowerTurnUp(r, p, close);
  } else if (close < AsRaw(p.downA)) {
    TowerFalling(r, p, close);
  } else {
    TowerFlat(r, p, close);
  }
}

// The tower record of a bar from the one before it (prices compared unsigned). Fields a
// state does not set keep what the record held.
void TowerStep(TowerRecord &r, const TowerRecord *p, const BarRecord &bar) {
  const uint32_t close = bar.close;
  if (!p) {
    if (bar.open < close) {
      r.state = 1;
      r.upTop = AsInt(close);
      r.upBottom = AsInt(bar.open);
    } else if (close < bar.open) {
      r.state = 4;
      r.downA = AsInt(close);
      r.downB = AsInt(bar.open);
    } else {
      r.state = 0;
      r.upTop = r.downA = AsInt(close);
      r.upBottom = r.downB = AsInt(bar.open);
    }
    return;
  }
  switch (p->state) {
    case 0:
    case 1:
    case 2: TowerRising(r, *p, close); break;
    case 3:
    case 4:
    case 5: TowerFromDownBlock(r, *p, close); break;
    case 6:
      if (close < AsRaw(p->upBottom)) {
        // Turn down: the up block is kept and a down block added.
        r.state = 3;
        r.upTop = p->upTop;
        r.upBottom = p->upBottom;
        r.downA = AsInt(close);
        r.downB = p->upBottom;
      } else if (close > AsRaw(p->upTop)) {
        r.state = 1;
        r.upTop = AsInt(close);
        r.upBottom = p->upTop;
      } else {
        r.state = 2;
        r.upTop = p->upTop;
        r.upBottom = AsInt(close);
      }
      break;
    default: TowerRising(r, *p, close); break;
  }
}

}  // namespace

void CNrIndexVariable::Evaluate(CNrIndex *formula, const void *seriesRecord, BYTE dataKind, int32_t periodParam,
                                const STKNAME *nameRecord, const BarRecord *bars, uint32_t first, uint32_t number,
                                uint32_t priceDivisor) {
  if (number == 0 || !values) return;
  const uint64_t end64 = static_cast<uint64_t>(first) + number;
  if (end64 > 0xFFFFFFFFull) return;
  const uint32_t end = static_cast<uint32_t>(end64);
  switch (style) {
    case kNrStyleKStick:
    case kNrStyleBarStick: {
      if (!bars || EMemSize(values) / sizeof(BarRecord) < end) return;
      std::memcpy(static_cast<BarRecord *>(values) + first, bars + first, sizeof(BarRecord) * number);
      return;
    }
    case kNrStylePointFigure: return;
    case kNrStyleTowerStick: {
      // Each record continues the one of the bar before, which an incremental calculation
      // keeps from the calculation before; so the records equal those of a full one.
      if (!bars || EMemSize(values) / sizeof(TowerRecord) < end) return;
      auto *records = static_cast<TowerRecord *>(values);
      for (uint32_t i = first; i < end; ++i) TowerStep(records[i], i > 0 ? &records[i - 1] : nullptr, bars[i]);
      return;
    }
    default: break;
  }
  if (!expression || EMemSize(values) / sizeof(double) < end) return;
  CNrIndexContext context;
  nreval::FillPassContext(&context, formula, seriesRecord, dataKind, periodParam, nameRecord, bars, end, first,
                          priceDivisor);
  double *out = static_cast<double *>(values);
  for (uint32_t i = first; i < end; ++i) {
    context.bar = i;
    out[i] = nreval::EvalHere(expression, &context);
  }
}

// ---------------------------------------------------------------------------------------
// Other instruments.

int FindBarAtOrBefore(const BarRecord *bars, int count, PACKTIME time) {
  if (!bars || count <= 0 || bars[0].time > time) return -1;
  if (bars[count - 1].time <= time) return count - 1;
  // bars[lo].time <= time < bars[hi].time
  int lo = 0;
  int hi = count - 1;
  while (hi - lo > 1) {
    int mid = lo + (hi - lo) / 2;
    if (bars[mid].time <= time) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return lo;
}

double CNrIndexRefother::Evaluate(const CNrIndexContext *context) {
  if (agent < 0 || !fn) return 0.0;
  CNrSeriesSource *source = GetSeriesSource();
  if (!source || !context->bars || context->bar >= context->barCount) return 0.0;
  const BarRecord *theirs = nullptr;
  uint32_t count = source->Bars(agent, &theirs);
  if (!theirs || count == 0 || count > 0x7FFFFFFFu) return 0.0;
  int at = FindBarAtOrBefore(theirs, static_cast<int>(count), context->bars[context->bar].time);
  if (at < 0) return 0.0;
  CNrIndexContext other;
  std::memset(&other, 0, sizeof(other));
  other.dataKind = context->dataKind;
  other.periodParam = context->periodParam;
  other.formula = context->formula;
  std::memcpy(other.code, code, sizeof(other.code));
  other.nameRecord = source->NameEntry(stkptr);
  other.bars = theirs;
  other.barCount = count;
  other.bar = static_cast<uint32_t>(at);
  other.priceDivisor = priceDivisor;
  other.serial = nreval::NextSerial();
  return nreval::Finite(fn(&other, nullptr));
}

void CNrIndexRefother::Subscribe(HWND subscriber, BYTE dataKind, int32_t periodParam) {
  const int oldAgent = agent;
  const HWND oldWindow = window;
  agent = -1;
  CNrSeriesSource *source = GetSeriesSource();
  if (code[0]) {
    window = subscriber;
    STKPTR found;
    int marketFound = market;
    if (ResolveReferencedInstrument(market, code, &found, &marketFound)) {
      market = static_cast<BYTE>(marketFound);
      stkptr = found;
      const STKNAME *entry = source ? source->NameEntry(found) : nullptr;
      priceDivisor = entry ? entry->priceDivisor : 0;
      agent = source ? source->Attach(found, dataKind, periodParam, subscriber) : -1;
      if (agent < -1) agent = -1;
    } else {
      stkptr = STKPTR();
    }
  }
  // The series held before goes last, so subscribing the same series again never drops
  // the window's subscription in between.
  if (oldAgent >= 0 && source) source->Detach(oldAgent, oldWindow);
}

void CNrIndexExpression::Subscribe(HWND window, BYTE dataKind, int32_t periodParam) {
  for (CNrIndexRefother *r = refs; r; r = r->next) r->Subscribe(window, dataKind, periodParam);
  for (CNrIndexExpressionFunction *f = functions; f; f = f->next) {
    for (CNrIndexFunctionParam *a = f->args; a; a = a->next) a->Subscribe(window, dataKind, periodParam);
  }
}

bool CNrIndexExpression::UsesInstrument(const STKPTR &stk) const {
  for (const CNrIndexRefother *r = refs; r; r = r->next) {
    if (r->stkptr.market == stk.market && r->stkptr.index == stk.index) return true;
  }
  for (const CNrIndexExpressionFunction *f = functions; f; f = f->next) {
    for (const CNrIndexFunctionParam *a = f->args; a; a = a->next) {
      if (a->UsesInstrument(stk)) return true;
    }
  }
  return false;
}

void CNrIndexVariable::Subscribe(HWND window, BYTE dataKind, int32_t periodParam) {
  if (expression) expression->Subscribe(window, dataKind, periodParam);
}

void CNrIndexDraw::Subscribe(HWND window, BYTE dataKind, int32_t periodParam) {
  for (int slot = 1; slot <= 5; ++slot) {
    if (CNrIndexExpression *e = Arg(slot)) e->Subscribe(window, dataKind, periodParam);
  }
}

bool CNrIndex::UsesInstrument(const STKPTR &stk, bool chain) const {
  for (const CNrIndex *f = this; f; f = chain ? f->next : nullptr) {
    for (const CNrIndexVariable *v = f->variables; v; v = v->next) {
      if (v->expression && v->expression->UsesInstrument(stk)) return true;
    }
    for (const CNrIndexDraw *d = f->drawings; d; d = d->next) {
      for (int slot = 1; slot <= 5; ++slot) {
        const CNrIndexExpression *e = d->Arg(slot);
        if (e && e->UsesInstrument(stk)) return true;
      }
    }
  }
  return false;
}
