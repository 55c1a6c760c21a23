/*
 * Manages the lifetime and contents of a formula object: its text buffers, fixed-size name fields,
 * parameters, reference lines, and the linked lists of variables, drawing calls, function calls
 * and references that make up its compiled form. Lists are appended at the tail and looked up by
 * position, because tokens refer to parameters, variables, functions and references by index. Each
 * node's destructor removes the nodes behind it, so deleting a head releases the list and, through
 * nested expressions, everything below it. Copying a formula first empties the target, then stores
 * the definition, and LoadFrom compiles it afterwards.
 */
#include "formula/CNrIndex.h"

#include <cstring>

#include "elib/EMem.h"
#include "formula/InstrumentLookup.h"
#include "formula/NrLexer.h"
#include "formula/SeriesSource.h"
#include "platform/Gbk.h"
#include "platform/Gdi.h"

namespace {

constexpr size_t kMinTextCapacity = 4096;

// Null until a table is installed; FormulaColourTableEntry then answers 0 for every index.
NrColourTableFn g_colourTable = nullptr;

// Deletes a singly linked list from its head without recursion (lists can be long).
template <typename T>
void DeleteRestOfList(T *&next) {
  T *n = next;
  next = nullptr;
  while (n) {
    T *following = n->next;
    // The node's own destructor calls this template on its next, so the link must be cut before
    // the delete. Otherwise the destructor would free the nodes that this loop still has to visit.
    n->next = nullptr;
    delete n;
    n = following;
  }
}

// Measures a fixed-size field that may be completely filled and so have no NUL. A 16-byte field
// holding "MA" gives 2, and one with 16 used bytes gives 16, where strlen would run past its end.
size_t FieldLength(const char *field, size_t size) {
  const void *nul = std::memchr(field, 0, size);
  return nul ? static_cast<size_t>(static_cast<const char *>(nul) - field) : size;
}

}  // namespace

bool StoreFormulaText(char *&buffer, const char *text, size_t length) {
  // One extra byte is needed for the NUL: 4095 bytes of text fit a block of 4096, while 4096 bytes
  // need a block of 4097.
  if (!buffer || EMemSize(buffer) < length + 1) {
    size_t capacity = length + 1 > kMinTextCapacity ? length + 1 : kMinTextCapacity;
    char *fresh = static_cast<char *>(EMemAlloc(capacity));
    if (!fresh) return false;
    std::memcpy(fresh, text, length);
    fresh[length] = 0;
    // The old block is released only after the copy, because text may point into it.
    EMemFree(buffer);
    buffer = fresh;
    return true;
  }
  // Source and target may overlap when text is a later part of the same buffer, hence memmove; if
  // they start at the same place only the terminator is written.
  if (buffer != text) std::memmove(buffer, text, length);
  buffer[length] = 0;
  return true;
}

void SetFormulaColourTable(NrColourTableFn table) { g_colourTable = table; }
NrColourTableFn GetFormulaColourTable() { return g_colourTable; }

COLORREF FormulaColourTableEntry(int index) {
  if (!g_colourTable || index < 0 || index > 63) return 0;
  return g_colourTable(index);
}

// ---------------------------------------------------------------------------------------
// Expressions, calls and references.

CNrIndexExpression::CNrIndexExpression() : tokens(nullptr), count(0), functions(nullptr), refs(nullptr) {}

CNrIndexExpression::~CNrIndexExpression() {
  Reset();
  EMemFree(tokens);
}

void CNrIndexExpression::Reset() {
  count = 0;
  delete functions;
  functions = nullptr;
  delete refs;
  refs = nullptr;
}

bool CNrIndexExpression::ReserveTokens(int tokenCount) {
  if (tokenCount < 1) tokenCount = 1;
  // Twice the count, since evaluation uses the second half as scratch. With 16-byte tokens, an
  // expression of 3 tokens asks for 96 bytes.
  size_t bytes = sizeof(NrToken) * 2 * static_cast<size_t>(tokenCount);
  if (tokens && EMemSize(tokens) >= bytes) return true;
  NrToken *fresh = static_cast<NrToken *>(EMemAlloc(bytes));
  if (!fresh) return false;
  // The old tokens are not carried over, so room has to be reserved before the first token is
  // written.
  EMemFree(tokens);
  tokens = fresh;
  return true;
}

// Walks the list from the head, so the cost grows with i. In a list of two, index 1 gives the
// second node and index 2 gives null.
CNrIndexExpressionFunction *CNrIndexExpression::FunctionAt(int i) const {
  if (i < 0) return nullptr;
  CNrIndexExpressionFunction *f = functions;
  while (f && i-- > 0) f = f->next;
  return f;
}

CNrIndexRefother *CNrIndexExpression::RefAt(int i) const {
  if (i < 0) return nullptr;
  CNrIndexRefother *r = refs;
  while (r && i-- > 0) r = r->next;
  return r;
}

CNrIndexFunctionParam::~CNrIndexFunctionParam() {
  DeleteRestOfList(next);
  EMemFree(history);
}

CNrIndexFunction::CNrIndexFunction() : fn(nullptr), args(nullptr) { std::memset(name, 0, sizeof(name)); }

CNrIndexFunction::~CNrIndexFunction() { delete args; }

void CNrIndexFunction::SetName(const char *text, int length) {
  std::memset(name, 0, sizeof(name));
  if (!text || length < 0) length = 0;
  if (length > static_cast<int>(sizeof(name)) - 1) length = static_cast<int>(sizeof(name)) - 1;
  std::memcpy(name, text, static_cast<size_t>(length));
  // The lookup receives the caller's text at its full length, apart from the cut copy. A 40-byte
  // name is looked up with all 40 bytes while name keeps the first 31.
  fn = BuiltinFunctionEntry(text, length);
}

// Takes ownership of the argument. It goes to the tail because Invoke hands the entry point the
// first argument, so the list has to stay in source order.
void CNrIndexFunction::AddArg(CNrIndexFunctionParam *argument) {
  if (!argument) return;
  CNrIndexFunctionParam **slot = &args;
  while (*slot) slot = &(*slot)->next;
  *slot = argument;
}

void CNrIndexFunction::Reset() {
  fn = nullptr;
  std::memset(name, 0, sizeof(name));
  delete args;
  args = nullptr;
}

int CNrIndexFunction::ArgCount() const {
  int n = 0;
  for (const CNrIndexFunctionParam *a = args; a; a = a->next) ++n;
  return n;
}

CNrIndexExpressionFunction::~CNrIndexExpressionFunction() { DeleteRestOfList(next); }

CNrIndexRefother::CNrIndexRefother()
    : market(kNrNoMarket), stkptr(), priceDivisor(0), agent(-1), window(nullptr), fn(nullptr), next(nullptr) {
  std::memset(code, 0, sizeof(code));
}

CNrIndexRefother::~CNrIndexRefother() {
  // A series subscribed by a calculation is detached with the reference (agent stays -1 in
  // everything the compiler builds).
  ReleaseReferenceSeries(this);
  DeleteRestOfList(next);
}

// ---------------------------------------------------------------------------------------
// Variables and drawings.

CNrIndexVariable::CNrIndexVariable()
    : next(nullptr),
      flags(0),
      precision(4),
      style(kNrStyleLine),
      colour(0),
      lineThick(1),
      expression(nullptr),
      values(nullptr) {
  std::memset(name, 0, sizeof(name));
}

CNrIndexVariable::~CNrIndexVariable() {
  DeleteRestOfList(next);
  delete expression;
  EMemFree(values);
}

namespace {
// True for styles 0 to 3 and 8 to 11. The values block of styles 4 to 7 must not be read as an
// array of doubles, so 3 passes while 5 and 12 do not.
bool StyleHoldsDoubles(BYTE style) { return style <= kNrStyleSslNorvInternal && (style < 4 || style > 7); }
}  // namespace

double CNrIndexVariable::ValueAt(uint32_t i) const {
  if (!values || !StyleHoldsDoubles(style)) return 0.0;
  // The limit comes from the block's size, not from a bar count: when EMemSize reports 800 bytes,
  // bar 99 is the last one readable and bar 100 gives 0.
  if (static_cast<size_t>(i) >= EMemSize(values) / sizeof(double)) return 0.0;
  return static_cast<const double *>(values)[i];
}

void CNrIndexVariable::SetValueAt(uint32_t i, double x) {
  if (!values || !StyleHoldsDoubles(style)) return;
  if (static_cast<size_t>(i) >= EMemSize(values) / sizeof(double)) return;
  static_cast<double *>(values)[i] = x;
}

void CNrIndexVariable::Reset() {
  flags = 0;
  style = kNrStyleLine;
  colour = 0;
  lineThick = 1;
  std::memset(name, 0, sizeof(name));
  delete expression;
  expression = nullptr;
  EMemFree(values);
  values = nullptr;
  // Also leaves next null, so the emptied record can serve again as a list of one.
  DeleteRestOfList(next);
}

CNrIndexDraw::CNrIndexDraw()
    : next(nullptr),
      kind(0),
      flags(0),
      arg1(nullptr),
      arg2(nullptr),
      arg3(nullptr),
      arg4(nullptr),
      arg5(nullptr),
      mask(nullptr),
      buf1(nullptr),
      buf2(nullptr),
      buf3(nullptr),
      buf4(nullptr),
      align(1),
      valign(1),
      colour(-1),
      dotStyle(0),
      lineThick(1),
      fontSize(0),
      picture(nullptr),
      lastX(INT32_MAX),
      lastY(INT32_MAX) {
  std::memset(text, 0, sizeof(text));
}

CNrIndexDraw::~CNrIndexDraw() {
  DeleteRestOfList(next);
  delete arg1;
  delete arg2;
  delete arg3;
  delete arg4;
  delete arg5;
  EMemFree(mask);
  EMemFree(buf1);
  EMemFree(buf2);
  EMemFree(buf3);
  EMemFree(buf4);
  // The icon or picture the painter loaded goes with the record.
  if (picture) DeleteObject(picture);
}

CNrIndexExpression *CNrIndexDraw::Arg(int slot) const {
  switch (slot) {
    case 1: return arg1;
    case 2: return arg2;
    case 3: return arg3;
    case 4: return arg4;
    case 5: return arg5;
    default: return nullptr;
  }
}

// Copies the bytes because text is a char array, which need not be aligned for an int32. While it
// holds an icon number, text is not to be read as a string.
int32_t CNrIndexDraw::IconNumber() const {
  int32_t n;
  std::memcpy(&n, text, sizeof(n));
  return n;
}

void CNrIndexDraw::SetIconNumber(int32_t number) { std::memcpy(text, &number, sizeof(number)); }

// ---------------------------------------------------------------------------------------
// The formula.

CNrIndex::CNrIndex()
    : source(nullptr),
      usage(nullptr),
      flags(0),
      paramCount(0),
      refLineCount(0),
      variables(nullptr),
      currentVariable(nullptr),
      drawings(nullptr),
      errorPos(0),
      errorLen(0),
      instrument(nullptr),
      barCount(0),
      selected(0),
      next(nullptr) {
  std::memset(name, 0, sizeof(name));
  std::memset(password, 0, sizeof(password));
  std::memset(description, 0, sizeof(description));
  std::memset(params, 0, sizeof(params));
  std::memset(refLines, 0, sizeof(refLines));
  std::memset(errorText, 0, sizeof(errorText));
  std::memset(legendRect, 0, sizeof(legendRect));
}

CNrIndex::~CNrIndex() {
  DeleteRestOfList(next);
  // Has to run before the two frees below, because it writes a NUL into source and usage.
  Clear();
  EMemFree(source);
  EMemFree(usage);
}

void CNrIndex::DropCompiled() {
  // Setting the count to 0 is enough: the old records stay in the array, but AddRefLine and
  // RefLineAt stop at the count.
  refLineCount = 0;
  currentVariable = nullptr;
  delete variables;
  variables = nullptr;
  delete drawings;
  drawings = nullptr;
}

void CNrIndex::Clear() {
  name[0] = 0;
  password[0] = 0;
  description[0] = 0;
  if (source) source[0] = 0;
  if (usage) usage[0] = 0;
  flags = 0;
  paramCount = 0;
  DropCompiled();
  instrument = nullptr;
  barCount = 0;
  selected = 0;
  std::memset(legendRect, 0, sizeof(legendRect));
}

namespace {

// Copies at most size - 1 bytes and zeroes the rest, so the target always ends in a NUL and keeps
// no remains of a longer text. For a 16-byte field, "MACD" gives 4 bytes and 12 zeros; a source
// without a NUL is cut to 15 bytes.
void CopyField(char *to, const char *from, size_t size) {
  size_t n = FieldLength(from, size - 1);
  std::memcpy(to, from, n);
  std::memset(to + n, 0, size - n);
}

}  // namespace

void CNrIndex::CopyFrom(const CNrIndex &from) {
  // Must come before Clear, which would otherwise wipe the very definition about to be copied.
  if (&from == this) return;
  Clear();
  SetError("", 0, 0);
  CopyField(name, from.name, sizeof(name));
  CopyField(password, from.password, sizeof(password));
  CopyField(description, from.description, sizeof(description));
  flags = from.flags;
  std::memcpy(params, from.params, sizeof(params));
  // The count is limited to the array's 16 records, as loops and lookups trust it.
  paramCount = from.paramCount > 16 ? 16 : from.paramCount;
  if (from.usage && from.usage[0]) StoreFormulaText(usage, from.usage, std::strlen(from.usage));
  if (from.source && from.source[0]) StoreFormulaText(source, from.source, std::strlen(from.source));
}

bool CNrIndex::LoadFrom(const CNrIndex &from) {
  // A formula cannot be loaded from itself: it stays as it was and the result is false.
  if (&from == this) return false;
  CopyFrom(from);
  if (!from.source || !from.source[0]) return true;
  return Compile(from.source, true);
}

void CNrIndex::SetUsage(const char *text) {
  if (!text || !text[0]) return;
  StoreFormulaText(usage, text, std::strlen(text));
}

CNrIndexParam *CNrIndex::ParamAt(uint32_t i) { return i < paramCount ? &params[i] : nullptr; }

// Replaces an existing record only; the count never grows here. Names are not compared, so the
// caller keeps them distinct, since FindParam returns the first match.
void CNrIndex::SetParam(uint32_t i, const CNrIndexParam &record) {
  if (i < paramCount) params[i] = record;
}

bool CNrIndex::AddParam(const CNrIndexParam &record) {
  if (paramCount >= 16) return false;
  if (FindParam(record.name, static_cast<int>(FieldLength(record.name, sizeof(record.name)))) >= 0) return false;
  params[paramCount] = record;
  // A name that fills all 32 bytes is kept as its first 31, so the stored name is always
  // terminated.
  params[paramCount].name[sizeof(params[paramCount].name) - 1] = 0;
  ++paramCount;
  return true;
}

int CNrIndex::FindParam(const char *text) const {
  return text ? FindParam(text, static_cast<int>(std::strlen(text))) : -1;
}

int CNrIndex::FindParam(const char *text, int length) const {
  if (!text || length < 0 || length > 31) return -1;
  for (uint32_t i = 0; i < paramCount && i < 16; ++i) {
    int n = static_cast<int>(FieldLength(params[i].name, sizeof(params[i].name)));
    if (NrNameEquals(params[i].name, n, text, length)) return static_cast<int>(i);
  }
  return -1;
}

bool CNrIndex::AddRefLine(double value, int32_t decimals) {
  // The repeat test comes before the capacity test, so a value already present succeeds even with
  // 16 lines. The first entry wins: 50 with 0 decimals followed by 50 with 2 leaves one line with
  // 0 decimals.
  for (uint32_t i = 0; i < refLineCount && i < 16; ++i) {
    if (refLines[i].value == value) return true;
  }
  if (refLineCount >= 16) return false;
  refLines[refLineCount].decimals = decimals;
  refLines[refLineCount].value = value;
  ++refLineCount;
  return true;
}

CNrIndexRefLine *CNrIndex::RefLineAt(uint32_t i) { return i < refLineCount ? &refLines[i] : nullptr; }

CNrIndexVariable *CNrIndex::VariableAt(int i) const {
  // The value -1 is the token code for currentVariable and must be tested before other negative
  // indices are refused.
  if (i == -1) return currentVariable;
  if (i < 0) return nullptr;
  CNrIndexVariable *v = variables;
  while (v && i-- > 0) v = v->next;
  return v;
}

int CNrIndex::FindVariable(const char *text) const {
  return text ? FindVariable(text, static_cast<int>(std::strlen(text))) : -1;
}

int CNrIndex::FindVariable(const char *text, int length) const {
  if (!text || length < 0 || length > 15) return -1;
  int i = 0;
  for (const CNrIndexVariable *v = variables; v; v = v->next, ++i) {
    int n = static_cast<int>(FieldLength(v->name, sizeof(v->name)));
    // Unnamed outputs never match, yet they still count in i, so the result suits VariableAt. With
    // an unnamed output followed by "MA1", searching for "MA1" gives 1.
    if (n > 0 && NrNameEquals(v->name, n, text, length)) return i;
  }
  return -1;
}

// Takes ownership. Appending at the tail keeps the positions of earlier variables, which compiled
// tokens hold as indices; inserting in front would redirect those tokens.
void CNrIndex::AppendVariable(CNrIndexVariable *v) {
  if (!v) return;
  CNrIndexVariable **slot = &variables;
  while (*slot) slot = &(*slot)->next;
  *slot = v;
}

void CNrIndex::AppendDrawing(CNrIndexDraw *d) {
  if (!d) return;
  CNrIndexDraw **slot = &drawings;
  while (*slot) slot = &(*slot)->next;
  *slot = d;
}

// A null text counts as empty. Clear leaves the error fields alone, so CopyFrom calls this with an
// empty text and zeros to reset them.
void CNrIndex::SetError(const char *text, int32_t pos, uint32_t len) {
  platform::CopyGbkField(errorText, sizeof(errorText), text ? text : "");
  errorPos = pos;
  errorLen = len;
}

void CNrIndex::GetError(char *textOut, int32_t *posOut, uint32_t *lenOut) const {
  // Copies the whole field whatever the message length, so textOut needs room for 64 bytes.
  if (textOut) std::memcpy(textOut, errorText, sizeof(errorText));
  if (posOut) *posOut = errorPos;
  if (lenOut) *lenOut = errorLen;
}
