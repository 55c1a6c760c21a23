// The expression compiler: one expression into a postfix token array, with the calls of
// built-in functions and the references to other instruments that stand inside it.
//
// An expression is scanned twice. The first scan checks it and counts the tokens to come;
// the second, only when there is an expression object to fill, makes the token block in
// one allocation and emits the tokens (operators through a stack kept in the block's
// second half). Every error is reported with an offset relative to the text the level was
// given; each level adds the offset of the construct it called, so the final position is
// an offset into the formula's source.
#include <cstring>
#include <new>

#include "formula/CNrIndex.h"
#include "formula/InstrumentLookup.h"
#include "formula/NrLexer.h"
#include "formula/NrMessages.h"

namespace {

// Function calls nest at most this deep (each level is a recursion of the compiler and,
// later, of the evaluator).
constexpr int kMaxCallNesting = 64;

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }

// Precedence level of an operator code, tightest first; the "(" marker (code 0) stops
// every unwinding.
int Level(BYTE op) {
  switch (op) {
    case kNrOpMul:
    case kNrOpDiv: return 1;
    case kNrOpAdd:
    case kNrOpSub: return 2;
    case kNrOpLess:
    case kNrOpGreater:
    case kNrOpLessEqual:
    case kNrOpGreaterEqual: return 3;
    case kNrOpEqual:
    case kNrOpNotEqual: return 4;
    case kNrOpAnd: return 5;
    case kNrOpOr: return 6;
    default: return 100;
  }
}

constexpr BYTE kParenMarker = 0;

// A token with every byte of its payload zero (texts are zero-padded).
NrToken BlankToken(BYTE type) {
  NrToken t;
  std::memset(&t, 0, sizeof(t));
  t.type = type;
  return t;
}

// Output and operator stack of the second scan, both inside the expression's token block.
struct Emitter {
  NrToken *out = nullptr;
  int outCount = 0;
  NrToken *stack = nullptr;
  int stackCount = 0;
  int capacity = 0;  // tokens counted by the first scan

  bool active() const { return out != nullptr; }

  bool Put(const NrToken &t) {
    if (outCount >= capacity) return false;
    out[outCount++] = t;
    return true;
  }
  bool PutNumber(double x) {
    NrToken t = BlankToken(kNrTokenNumber);
    t.number = x;
    return Put(t);
  }
  bool PutIndex(BYTE type, int32_t index) {
    NrToken t = BlankToken(type);
    t.index = index;
    return Put(t);
  }
  // An infix operator: moves every stacked operator of the same or a tighter level down
  // to the nearest "(" marker to the output, then pushes the operator.
  bool PushOperator(BYTE op) {
    int level = Level(op);
    while (stackCount > 0) {
      BYTE top = stack[stackCount - 1].op;
      if (top == kParenMarker || Level(top) > level) break;
      if (!Put(stack[--stackCount])) return false;
    }
    if (stackCount >= capacity) return false;
    NrToken t = BlankToken(kNrTokenOperator);
    t.op = op;
    stack[stackCount++] = t;
    return true;
  }
  bool PushMarker() {
    if (stackCount >= capacity) return false;
    NrToken t = BlankToken(kNrTokenOperator);
    t.op = kParenMarker;
    stack[stackCount++] = t;
    return true;
  }
  // ")": operators down to the marker, which is dropped.
  bool CloseParen() {
    while (stackCount > 0) {
      NrToken t = stack[--stackCount];
      if (t.op == kParenMarker) return true;
      if (!Put(t)) return false;
    }
    return false;
  }
  bool Finish() {
    while (stackCount > 0) {
      NrToken t = stack[--stackCount];
      if (t.op == kParenMarker) return false;
      if (!Put(t)) return false;
    }
    // Every operator must find two values before it and one value must remain.
    int depth = 0;
    for (int i = 0; i < outCount; ++i) {
      if (out[i].type == kNrTokenOperator) {
        if (depth < 2) return false;
        --depth;
      } else {
        ++depth;
      }
    }
    return depth == 1;
  }
};

// What stood before a sign, for the unary test: a sign is unary at the start of the
// expression or after "(", a comparison ("=", "<", ">", "<=", ">=", "<>"), "AND" or "OR".
enum class Prev { kStart, kOpen, kCompare, kLogic, kOther };

// The next character after a sign makes it a candidate for a unary sign: "(", "_", a letter,
// a digit, a double-byte character, or "." followed by a digit.
bool StartsOperand(const char *p) {
  char c = *p;
  return c == '(' || c == '_' || IsUpper(c) || IsDigit(c) || IsDoubleByteChar(p) || (c == '.' && IsDigit(p[1]));
}

template <typename T>
void AppendToList(T *&head, T *node) {
  T **slot = &head;
  while (*slot) slot = &(*slot)->next;
  *slot = node;
}

}  // namespace

int CNrIndex::ParseExpression(const char *text, CNrIndexExpression *expression, bool skipCheck, bool *fullRecalcOut) {
  return ParseExpressionAt(text, expression, skipCheck, fullRecalcOut, 0);
}

int CNrIndex::ParseFunctionCall(const char *text, CNrIndexFunction *function, bool skipCheck, bool *fullRecalcOut) {
  bool fullRecalc = false;
  int n = ParseFunctionCallAt(text, function, skipCheck, &fullRecalc, 0);
  if (n && fullRecalc && fullRecalcOut) *fullRecalcOut = true;
  return n;
}

int CNrIndex::ParseExpressionAt(const char *text, CNrIndexExpression *expression, bool skipCheck,
                                bool *fullRecalcOut, int depth) {
  bool fullRecalc = false;
  int tokenCount = 0;
  int n = ScanExpression(text, nullptr, skipCheck, &fullRecalc, depth, &tokenCount);
  if (n == 0) return 0;
  if (expression) {
    expression->Reset();
    if (!expression->ReserveTokens(tokenCount)) {
      SetError(nrmsg::kOutOfMemory, 0, 0);
      return 0;
    }
    int m = ScanExpression(text, expression, skipCheck, &fullRecalc, depth, &tokenCount);
    if (m != n) {
      if (m != 0) SetError(nrmsg::kInternal, 0, 0);
      expression->Reset();
      return 0;
    }
  }
  if (fullRecalc && fullRecalcOut) *fullRecalcOut = true;
  return n;
}

int CNrIndex::ScanExpression(const char *text, CNrIndexExpression *expression, bool skipCheck,
                             bool *fullRecalcOut, int depth, int *tokenCount) {
  Emitter emit;
  if (expression) {
    emit.out = expression->tokens;
    emit.capacity = *tokenCount;
    emit.stack = expression->tokens + *tokenCount;
  }
  bool operand = false;     // the last item was an operand
  bool pending = false;     // an infix operator waits for its right operand
  bool unary = false;       // a unary sign waits for its operand
  bool anyOperand = false;  // an operand has been seen in this expression
  bool anyInfix = false;    // an infix operator has been seen in this expression
  Prev prev = Prev::kStart;
  int parens = 0;
  int tokens = 0;
  int functionIndex = 0;
  int refIndex = 0;

  auto fail = [&](const char *message, const char *at, int length) {
    SetError(message, static_cast<int32_t>(at - text), static_cast<uint32_t>(length));
    return 0;
  };
  auto internalError = [&]() {
    SetError(nrmsg::kInternal, 0, 0);
    return 0;
  };
  // Marks an operand as seen.
  auto tookOperand = [&]() {
    operand = true;
    pending = false;
    unary = false;
    anyOperand = true;
    prev = Prev::kOther;
    ++tokens;
  };
  auto infix = [&](BYTE op, const char *at, int length, Prev after) {
    if (!operand) return fail(nrmsg::kSyntax, at, length);
    if (emit.active() && !emit.PushOperator(op)) return internalError();
    operand = false;
    pending = true;
    anyInfix = true;
    prev = after;
    ++tokens;
    return 1;
  };

  const char *p = text;
  for (;;) {
    p = SkipBlanksAndComments(p);
    const char c = *p;
    if (c == 0 || c == ',' || c == ';') break;

    if (c == ')') {
      if (parens == 0) break;  // closes an argument list: the expression ends here
      if (!operand && !pending && !unary) return fail(nrmsg::kSyntax, p, 1);  // "()"
      if (emit.active() && !emit.CloseParen()) return internalError();
      --parens;
      prev = Prev::kOther;
      ++p;
      continue;
    }
    if (c == '(') {
      if (emit.active() && !emit.PushMarker()) return internalError();
      ++parens;
      ++tokens;
      prev = Prev::kOpen;
      ++p;
      continue;
    }

    const int nameLength = ScanName(p);
    if (nameLength > 0) {
      if ((nameLength == 3 && std::memcmp(p, "AND", 3) == 0) || (nameLength == 2 && std::memcmp(p, "OR", 2) == 0)) {
        if (!infix(nameLength == 3 ? kNrOpAnd : kNrOpOr, p, nameLength, Prev::kLogic)) return 0;
        p += nameLength;
        continue;
      }
      const char *after = SkipBlanksAndComments(p + nameLength);
      if (*after == '(') {
        // A call of a built-in function.
        const BuiltinFunction *row = BuiltinFunctionRow(p, nameLength);
        if (!row) {
          return fail(IsDrawingFunctionName(p, nameLength) ? nrmsg::kDrawingNotAlone : nrmsg::kUnsupportedFunction, p,
                      nameLength);
        }
        if (FindVariable(p, nameLength) >= 0) return fail(nrmsg::kFunctionHiddenByVariable, p, nameLength);
        if (FindParam(p, nameLength) >= 0) return fail(nrmsg::kFunctionHiddenByParam, p, nameLength);
        if (operand) return fail(nrmsg::kSyntax, p, 1);
        CNrIndexExpressionFunction *call = nullptr;
        if (emit.active()) {
          call = new (std::nothrow) CNrIndexExpressionFunction;
          if (!call) return fail(nrmsg::kOutOfMemory, p, 0);
        }
        int n = ParseFunctionCallAt(p, call, skipCheck, fullRecalcOut, depth + 1);
        if (n == 0) {
          delete call;
          errorPos += static_cast<int32_t>(p - text);
          return 0;
        }
        if (emit.active()) {
          AppendToList(expression->functions, call);
          if (!emit.PutIndex(kNrTokenFunction, functionIndex)) return internalError();
        }
        ++functionIndex;
        tookOperand();
        p += n;
        continue;
      }
      // A parameter, a variable, a built-in function without arguments or the variable
      // being defined.
      if (nameLength > kNrMaxNameLength) return fail(nrmsg::kUndefined, p, nameLength);
      BYTE type = 0;
      int32_t index = 0;
      const BuiltinFunction *row = nullptr;
      int found;
      if ((found = FindParam(p, nameLength)) >= 0) {
        type = kNrTokenParam;
        index = found;
      } else if ((found = FindVariable(p, nameLength)) >= 0) {
        type = kNrTokenVariable;
        index = found;
      } else if ((row = BuiltinFunctionRow(p, nameLength)) != nullptr && row->maxArgs == 0) {
        type = kNrTokenFunction;
      } else if (currentVariable && currentVariable->name[0] &&
                 NrNameEquals(currentVariable->name, static_cast<int>(strnlen(currentVariable->name, 16)), p,
                              nameLength)) {
        type = kNrTokenVariable;
        index = -1;
      } else {
        return fail(nrmsg::kUndefined, p, nameLength);
      }
      if (operand) return fail(nrmsg::kSyntax, p, 1);
      if (type == kNrTokenFunction) {
        if (row->flags & kBuiltinFullRecalc) *fullRecalcOut = true;
        if (emit.active()) {
          CNrIndexExpressionFunction *call = new (std::nothrow) CNrIndexExpressionFunction;
          if (!call) return fail(nrmsg::kOutOfMemory, p, 0);
          call->SetName(p, nameLength);
          AppendToList(expression->functions, call);
          if (!emit.PutIndex(kNrTokenFunction, functionIndex)) return internalError();
        }
        ++functionIndex;
      } else if (emit.active() && !emit.PutIndex(type, index)) {
        return internalError();
      }
      tookOperand();
      p += nameLength;
      continue;
    }

    if (c == '\'') {
      const char *close = std::strchr(p + 1, '\'');
      if (!close) return fail(nrmsg::kMissingQuote, p, 1);
      if (anyOperand) return fail(nrmsg::kSyntax, p, 1);
      if (emit.active()) {
        NrToken t = BlankToken(kNrTokenString);
        // At most the first 7 bytes, never half a double-byte character.
        int length = static_cast<int>(close - p - 1);
        int kept = 0;
        while (kept < length) {
          int step = IsDoubleByteChar(p + 1 + kept) ? 2 : 1;
          if (kept + step > 7 || kept + step > length) break;
          kept += step;
        }
        std::memcpy(t.text, p + 1, static_cast<size_t>(kept));
        if (!emit.Put(t)) return internalError();
      }
      tookOperand();
      p = close + 1;
      continue;
    }

    if (IsDigit(c) || c == '.') {
      if (c == '.' && !IsDigit(p[1])) return fail(nrmsg::kSyntax, p, 1);
      int length = ScanNumber(p);
      const char *dot = static_cast<const char *>(std::memchr(p, '.', static_cast<size_t>(length)));
      if (dot) {
        const char *second = static_cast<const char *>(std::memchr(dot + 1, '.', static_cast<size_t>(p + length - dot - 1)));
        if (second) return fail(nrmsg::kBadNumber, second, 1);
      }
      if (length > kNrMaxNumberLength) return fail(nrmsg::kNumberTooLong, p, length);
      if (operand) return fail(nrmsg::kSyntax, p, 1);
      // A number written with a leading point stands only before any infix operator.
      if (c == '.' && anyInfix) return fail(nrmsg::kBadOperator, p, 1);
      if (emit.active() && !emit.PutNumber(ParseNumber(p, length))) return internalError();
      tookOperand();
      p += length;
      continue;
    }

    if (c == '"') {
      CNrIndexRefother *reference = nullptr;
      if (emit.active()) {
        reference = new (std::nothrow) CNrIndexRefother;
        if (!reference) return fail(nrmsg::kOutOfMemory, p, 0);
      }
      int n = ParseOtherRef(p, reference, skipCheck);
      if (n == 0) {
        delete reference;
        errorPos += static_cast<int32_t>(p - text);
        return 0;
      }
      if (operand) {
        delete reference;
        return fail(nrmsg::kSyntax, p, 1);
      }
      if (emit.active()) {
        AppendToList(expression->refs, reference);
        if (!emit.PutIndex(kNrTokenRefother, refIndex)) return internalError();
      }
      ++refIndex;
      tookOperand();
      p += n;
      continue;
    }

    if (c == '+' || c == '-') {
      bool isUnary = (prev == Prev::kStart || prev == Prev::kOpen || prev == Prev::kCompare || prev == Prev::kLogic) &&
                     StartsOperand(SkipBlanksAndComments(p + 1));
      if (isUnary) {
        if (operand) return fail(nrmsg::kSyntax, p, 1);
        if (c == '-') {
          // -X compiles to 0 - X.
          if (emit.active() && (!emit.PutNumber(0.0) || !emit.PushOperator(kNrOpSub))) return internalError();
          tokens += 2;
        }
        unary = true;
        prev = Prev::kOther;
        ++p;
        continue;
      }
      if (!infix(c == '+' ? kNrOpAdd : kNrOpSub, p, 1, Prev::kOther)) return 0;
      ++p;
      continue;
    }
    if (c == '*' || c == '/') {
      if (!infix(c == '*' ? kNrOpMul : kNrOpDiv, p, 1, Prev::kOther)) return 0;
      ++p;
      continue;
    }
    if (c == '<') {
      BYTE op = kNrOpLess;
      int length = 1;
      if (p[1] == '>') {
        op = kNrOpNotEqual;
        length = 2;
      } else if (p[1] == '=') {
        op = kNrOpLessEqual;
        length = 2;
      }
      if (!infix(op, p, length, Prev::kCompare)) return 0;
      p += length;
      continue;
    }
    if (c == '>') {
      int length = p[1] == '=' ? 2 : 1;
      if (!infix(length == 2 ? kNrOpGreaterEqual : kNrOpGreater, p, length, Prev::kCompare)) return 0;
      p += length;
      continue;
    }
    if (c == '=') {
      if (!infix(kNrOpEqual, p, 1, Prev::kCompare)) return 0;
      ++p;
      continue;
    }
    return fail(nrmsg::kBadCharacter, p, 1);
  }

  const int markLength = *p ? 1 : 0;
  if (pending || unary) return fail(nrmsg::kUnexpectedEnd, p, markLength);
  if (parens > 0) return fail(nrmsg::kParenMismatch, p, markLength);
  if (!anyOperand) return fail(nrmsg::kSyntax, p, markLength);
  if (emit.active()) {
    if (!emit.Finish()) return internalError();
    expression->count = emit.outCount;
  } else {
    *tokenCount = tokens;
  }
  return static_cast<int>(p - text);
}

int CNrIndex::ParseFunctionCallAt(const char *text, CNrIndexFunction *function, bool skipCheck,
                                  bool *fullRecalcOut, int depth) {
  auto fail = [&](const char *message, const char *at, int length) {
    if (function) function->Reset();
    SetError(message, static_cast<int32_t>(at - text), static_cast<uint32_t>(length));
    return 0;
  };
  const int nameLength = ScanFunctionName(text);
  if (nameLength == 0) return fail(nrmsg::kSyntax, text, 1);
  const char *open = SkipBlanksAndComments(text + nameLength);
  if (*open != '(') return fail(nrmsg::kSyntax, open, *open ? 1 : 0);
  const BuiltinFunction *row = BuiltinFunctionRow(text, nameLength);
  if (!row) return fail(nrmsg::kUnsupportedFunction, text, nameLength);
  if (depth > kMaxCallNesting) return fail(nrmsg::kSyntax, text, nameLength);
  if (row->flags & kBuiltinFullRecalc) *fullRecalcOut = true;
  if (function) {
    function->Reset();
    function->SetName(text, nameLength);
  }

  const char *p = SkipBlanksAndComments(open + 1);
  uint32_t argCount = 0;
  if (*p == ')') {
    if (argCount < row->minArgs) return fail(nrmsg::kTooFewArgs, text, nameLength);
    return static_cast<int>(p + 1 - text);
  }
  for (;;) {
    const char *arg = SkipBlanksAndComments(p);
    if (argCount >= row->maxArgs) {
      // Measure the surplus argument to mark it whole.
      int n = ParseExpressionAt(arg, nullptr, skipCheck, fullRecalcOut, depth);
      if (n == 0) {
        if (function) function->Reset();
        if (!errorText[0]) SetError(nrmsg::kSyntax, 0, 1);
        errorPos += static_cast<int32_t>(arg - text);
        return 0;
      }
      const char *end = arg + n;
      while (end > arg && IsBlank(static_cast<BYTE>(end[-1]))) --end;
      return fail(nrmsg::kTooManyArgs, arg, static_cast<int>(end - arg));
    }
    CNrIndexFunctionParam *argument = nullptr;
    if (function) {
      argument = new (std::nothrow) CNrIndexFunctionParam;
      if (!argument) return fail(nrmsg::kOutOfMemory, arg, 0);
    }
    int n = ParseExpressionAt(arg, argument, skipCheck, fullRecalcOut, depth);
    if (n == 0) {
      delete argument;
      if (function) function->Reset();
      if (!errorText[0]) SetError(nrmsg::kSyntax, 0, 1);
      errorPos += static_cast<int32_t>(arg - text);
      return 0;
    }
    if (function) function->AddArg(argument);
    ++argCount;
    const char *after = SkipBlanksAndComments(arg + n);
    if (*after == ',') {
      // A further argument must start like an expression: a text or a reference can only
      // be the first argument.
      const char *next = SkipBlanksAndComments(after + 1);
      char c = *next;
      if (!(IsUpper(c) || IsDigit(c) || c == '_' || c == '+' || c == '-' || c == '(' || c == '.' ||
            IsDoubleByteChar(next)))
        return fail(nrmsg::kSyntax, next, c ? 1 : 0);
      p = after + 1;
      continue;
    }
    if (*after == ')') {
      if (argCount < row->minArgs) return fail(nrmsg::kTooFewArgs, text, nameLength);
      return static_cast<int>(after + 1 - text);
    }
    return fail(nrmsg::kSyntax, after, *after ? 1 : 0);
  }
}

int CNrIndex::ParseOtherRef(const char *text, CNrIndexRefother *reference, bool skipCheck) {
  auto fail = [&](const char *message, const char *at, int length) {
    SetError(message, static_cast<int32_t>(at - text), static_cast<uint32_t>(length));
    return 0;
  };
  if (*text != '"') return fail(nrmsg::kSyntax, text, 1);
  const char *close = std::strchr(text + 1, '"');
  if (!close) return fail(nrmsg::kRefNoClosingQuote, text, 1);
  const char *dollar = static_cast<const char *>(std::memchr(text + 1, '$', static_cast<size_t>(close - text - 1)));
  if (!dollar) return fail(nrmsg::kRefNoDollar, text, static_cast<int>(close - text + 1));

  // The code: the text before "$" without surrounding blanks.
  const char *code = text + 1;
  const char *codeEnd = dollar;
  while (code < codeEnd && IsBlank(static_cast<BYTE>(*code))) ++code;
  while (codeEnd > code && IsBlank(static_cast<BYTE>(codeEnd[-1]))) --codeEnd;
  const int codeLength = static_cast<int>(codeEnd - code);
  if (codeLength == 0) return fail(nrmsg::kRefNoCode, dollar, 1);
  bool prefixed = codeLength == 8 && code[0] == 'S' && (code[1] == 'H' || code[1] == 'Z');
  for (int i = 2; prefixed && i < 8; ++i) prefixed = IsDigit(code[i]);
  if (codeLength > 6 && !prefixed) return fail(nrmsg::kRefCodeTooLong, code, codeLength);

  BYTE market = kNrNoMarket;
  char stored[8] = {0};
  if (prefixed) {
    market = code[1] == 'H' ? 0 : 1;
    std::memcpy(stored, code + 2, 6);
  } else {
    std::memcpy(stored, code, static_cast<size_t>(codeLength));
    for (char &ch : stored) {
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
    }
  }
  if (!skipCheck && !ResolveReferencedInstrument(market, stored, nullptr)) {
    return fail(nrmsg::kRefNoInstrument, code, codeLength);
  }

  // The data type: the text between "$" and the closing quote without surrounding blanks.
  const char *type = dollar + 1;
  const char *typeEnd = close;
  while (type < typeEnd && IsBlank(static_cast<BYTE>(*type))) ++type;
  while (typeEnd > type && IsBlank(static_cast<BYTE>(typeEnd[-1]))) --typeEnd;
  const int typeLength = static_cast<int>(typeEnd - type);
  if (typeLength == 0) return fail(nrmsg::kRefNoDataType, dollar, 1);
  const BuiltinFunction *row = BuiltinFunctionRow(type, typeLength);
  if (!row) return fail(nrmsg::kRefUnknownDataType, type, typeLength);
  if (row->maxArgs != 0) return fail(nrmsg::kRefDataTypeTakesArgs, type, typeLength);

  if (reference) {
    reference->market = market;
    std::memcpy(reference->code, stored, sizeof(reference->code));
    reference->fn = row->entry;
    reference->agent = -1;
  }
  return static_cast<int>(close + 1 - text);
}
