// The statement compiler: the whole text of a formula into reference lines, variables
// (with their output styles and attributes) and drawing-function calls.
//
// Statements are separated by ";" (the last may end at the end of the text, an empty one is
// allowed):
//   NAME ":" expression {"," attribute}    drawn output variable
//   NAME ":=" expression {"," attribute}   intermediate variable
//   expression {"," attribute}             unnamed drawn output
//   "REFLINE" ":" number {"," number}      reference lines
//   DRAWFUNCTION "(" arguments ")" {"," drawing attribute}
#include <cstdlib>
#include <cstring>
#include <new>

#include "formula/CNrIndex.h"
#include "formula/NrLexer.h"
#include "formula/NrMessages.h"

namespace {

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Capital letters are enough here, because CompileText runs UpperCaseFormulaText over its copy
// before any statement is parsed.
inline bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'A' && c <= 'F'); }
// The terminating zero counts as a separator, so loops that scan up to the next item also stop at
// the end of the text.
inline bool EndsItem(char c) { return c == 0 || c == ',' || c == ';'; }

// How an attribute value of digits is checked: its range and the three messages (first
// character not a digit; a later non-digit or a value out of range; more than 10 digits).
struct ValueRule {
  int lo;
  int hi;
  const char *first;
  const char *range;
  const char *tooLong;
};

const ValueRule kPrecisRule = {0, 6, nrmsg::kSyntax, nrmsg::kRange0to6, nrmsg::kLong0to6};
const ValueRule kLineThickRule = {0, 7, nrmsg::kFirst0to7, nrmsg::kRange0to7, nrmsg::kLong0to7};
const ValueRule kAlignRule = {0, 2, nrmsg::kSyntax, nrmsg::kRange0to2, nrmsg::kLong0to2};
const ValueRule kValignRule = {0, 3, nrmsg::kSyntax, nrmsg::kRange0to3, nrmsg::kLong0to3};
const ValueRule kFontSizeRule = {8, 72, nrmsg::kFirst8to72, nrmsg::kRange8to72, nrmsg::kLong8to72};
const ValueRule kIconRule = {1, 14, nrmsg::kRange1to14, nrmsg::kRange1to14, nrmsg::kLong1to14};

struct NamedColour {
  const char *word;
  uint32_t value;  // 0x00BBGGRR
};

// ParseColour compares the whole word, so the order of the rows does not matter and several words
// may share a value, as CYAN, AQUA and LIBLUE do.
const NamedColour kNamedColours[] = {
    {"RED", 0x0000FF},     {"BLUE", 0xFF0000},    {"GRAY", 0x808080},   {"LIME", 0x00FF00},
    {"NAVY", 0x800000},    {"TEAL", 0x808000},    {"CYAN", 0xFFFF00},   {"AQUA", 0xFFFF00},
    {"GREEN", 0x00FF00},   {"LIRED", 0x8484FF},   {"LIBLUE", 0xFFFF00}, {"WHITE", 0xFFFFFF},
    {"OLIVE", 0x008080},   {"BROWN", 0x000084},   {"YELLOW", 0x00FFFF}, {"SILVER", 0xC0C0C0},
    {"MAROON", 0x000080},  {"PURPLE", 0x800080},  {"MAGENTA", 0xFF00FF}, {"FUCHSIA", 0xFF00FF},
    {"LIGREEN", 0x00FF84},
};

// Matches a prefix and says nothing about what follows it, so the caller has to check the rest.
// *length is written on a match and left alone otherwise.
bool StartsWith(const char *text, const char *word, int *length) {
  int n = static_cast<int>(std::strlen(word));
  if (std::strncmp(text, word, static_cast<size_t>(n)) != 0) return false;
  *length = n;
  return true;
}

// Variable attributes, in the order they are tried: the first whose letters begin the
// attribute wins (so COLORSTICK is found before COLOR).
enum AttributeKind { kAttrStyle, kAttrPrecis, kAttrColour, kAttrLineThick, kAttrAlign, kAttrValign, kAttrFontSize, kAttrDot };

// `style` is read for the kinds kAttrStyle and kAttrDot; the other rows carry 0 there and take
// their value from the text after the word.
struct AttributeWord {
  const char *word;
  AttributeKind kind;
  BYTE style;
};

// COLOR is the one word here that begins another. A new word that is the beginning of a longer one
// must stand below it, or the longer one could not be reached.
const AttributeWord kVariableAttributes[] = {
    {"KSTICK", kAttrStyle, kNrStyleKStick},
    {"BARSTICK", kAttrStyle, kNrStyleBarStick},
    {"TOWERSTICK", kAttrStyle, kNrStyleTowerStick},
    {"VOLSTICK", kAttrStyle, kNrStyleVolStick},
    {"COLORSTICK", kAttrStyle, kNrStyleColorStick},
    {"CIRCLEDOT", kAttrStyle, kNrStyleCircleDot},
    {"CROSSDOT", kAttrStyle, kNrStyleCrossDot},
    {"POINTDOT", kAttrStyle, kNrStylePointDot},
    {"STICK", kAttrStyle, kNrStyleStick},
    {"POINTFIGURE", kAttrStyle, kNrStylePointFigure},
    {"SSL_NORVINTERNAL", kAttrStyle, kNrStyleSslNorvInternal},
    {"PRECIS", kAttrPrecis, 0},
    {"COLOR", kAttrColour, 0},
    {"LINETHICK", kAttrLineThick, 0},
};

// None of these words begins another, so their order is free. A match still has to pass
// DrawingAllows for the kind of the call.
const AttributeWord kDrawingAttributes[] = {
    {"VALIGN", kAttrValign, 0},       {"ALIGN", kAttrAlign, 0},          {"COLOR", kAttrColour, 0},
    {"LINETHICK", kAttrLineThick, 0}, {"FONTSIZE", kAttrFontSize, 0},    {"CIRCLEDOT", kAttrDot, kNrStyleCircleDot},
    {"POINTDOT", kAttrDot, kNrStylePointDot}, {"CROSSDOT", kAttrDot, kNrStyleCrossDot},
};

// Tells whether an attribute from the drawing table fits this kind of call. A refusal is reported
// by ParseDrawingAttributes with the same message as an unknown word.
bool DrawingAllows(int kind, AttributeKind attribute) {
  switch (attribute) {
    case kAttrAlign:
    case kAttrValign:
    case kAttrColour: return true;
    case kAttrLineThick:
      return kind == kNrPartLine || kind == kNrPolyLine || kind == kNrDrawLine || kind == kNrDrawSl || kind == kNrVertLine;
    case kAttrFontSize: return kind == kNrDrawText || kind == kNrDrawNumber;
    case kAttrDot: return kind == kNrPartLine;
    default: return false;
  }
}

// What a drawing function takes: its expression arguments (slot numbers in the order
// written) and what ends the list.
enum DrawingTail { kTailNone, kTailText, kTailPicture, kTailIcon };

// The first slotCount entries of `slots` are valid. The n-th expression written goes to the
// argument named by the n-th slot, which need not be argument n.
struct DrawingSyntax {
  int kind;
  int slots[5];
  int slotCount;
  DrawingTail tail;
};

// The slots need not start at 1: for kNrDrawKLine and kNrDrawBarLine the first expression written
// lands in arg2, and the parser leaves arg1 untouched.
const DrawingSyntax kDrawingSyntax[] = {
    {kNrDrawText, {1, 2}, 2, kTailText},
    {kNrDrawIcon, {1, 2}, 2, kTailIcon},
    {kNrDrawBmp, {1, 2}, 2, kTailPicture},
    {kNrDrawBkBmp, {1}, 1, kTailPicture},
    {kNrDrawGbk, {1, 2, 3, 4}, 4, kTailNone},
    {kNrDrawNumber, {1, 2, 3, 4}, 4, kTailNone},
    {kNrFillRgn, {1, 2, 3}, 3, kTailNone},
    {kNrStickLine, {1, 2, 3, 4, 5}, 5, kTailNone},
    {kNrDrawKLine, {2, 3, 4, 5}, 4, kTailNone},
    {kNrPartLine, {1, 2}, 2, kTailNone},
    {kNrPolyLine, {1, 2}, 2, kTailNone},
    {kNrDrawBarLine, {2, 3, 4, 5}, 4, kTailNone},
    {kNrDrawLine, {1, 2, 3, 4, 5}, 5, kTailNone},
    {kNrDrawSl, {1, 2, 3, 4, 5}, 5, kTailNone},
    {kNrVertLine, {1}, 1, kTailNone},
};

const DrawingSyntax *SyntaxOf(int kind) {
  for (const DrawingSyntax &s : kDrawingSyntax) {
    if (s.kind == kind) return &s;
  }
  return nullptr;
}

// Returns a reference to the pointer itself, so that ParseDrawing can store a new expression
// straight into the drawing. Any number other than 1 to 4 gives arg5, so the syntax table must
// keep to 1 to 5.
CNrIndexExpression *&SlotOf(CNrIndexDraw *d, int slot) {
  switch (slot) {
    case 1: return d->arg1;
    case 2: return d->arg2;
    case 3: return d->arg3;
    case 4: return d->arg4;
    default: return d->arg5;
  }
}

// Reads the digits of an attribute value at `at` by `rule` (errors relative to `base`). The
// digits end at ",", ";", the end or a blank (and ")" when `parenEnds`). Values are read in
// 64 bits, so that ten digits are tested against the range as they are. Returns the number
// of digits, or -1 with the error set.
int ReadValue(CNrIndex *formula, const char *base, const char *at, const ValueRule &rule, bool parenEnds,
              int32_t *value) {
  auto fail = [&](const char *message, const char *where, int length) {
    formula->SetError(message, static_cast<int32_t>(where - base), static_cast<uint32_t>(length));
    return -1;
  };
  // At the end of the text there is no character to mark, so the error gets length 0.
  if (!IsDigit(*at)) return fail(rule.first, at, *at ? 1 : 0);
  const char *q = at;
  while (IsDigit(*q)) ++q;
  const char t = *q;
  // With "3X" the digits are fine but X cannot end the value: the range message is given and X
  // alone is marked.
  if (!(EndsItem(t) || IsBlank(static_cast<BYTE>(t)) || (parenEnds && t == ')'))) return fail(rule.range, q, 1);
  const int digits = static_cast<int>(q - at);
  // Leading zeros count too, so 00000000003 is refused for its eleven digits although its value is
  // 3. The limit also keeps the sum below within 64 bits.
  if (digits > 10) return fail(rule.tooLong, at, digits);
  int64_t v = 0;
  for (const char *d = at; d < q; ++d) v = v * 10 + (*d - '0');
  // Example: FONTSIZE7 under the rule 8 to 72 reads v = 7, which is below lo, so the range message
  // marks that one digit.
  if (v < rule.lo || v > rule.hi) return fail(rule.range, at, digits);
  *value = static_cast<int32_t>(v);
  return digits;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Whole texts.

bool CNrIndex::Compile(const char *text, bool skipCheck) { return CompileText(text ? text : "", skipCheck); }

bool CNrIndex::CompileText(const char *text, bool skipCheck) {
  // Works in a fixed order: drop the old result, reset the error, keep a copy of the text,
  // upper-case that copy, then parse it statement by statement. A failure in any statement clears
  // the whole formula, so no partly compiled one is left behind.
  DropCompiled();
  SetError("", 0, 0);

  // Tested on the caller's text before anything is stored. Text of blanks and comments is refused,
  // while a lone ";" passes as an empty statement and compiles to a formula without outputs.
  if (*SkipBlanksAndComments(text) == 0) {
    SetError(nrmsg::kEmptyFormula, 0, 0);
    return false;
  }
  if (!StoreFormulaText(source, text, std::strlen(text))) {
    SetError(nrmsg::kOutOfMemory, 0, 0);
    Clear();
    return false;
  }
  UpperCaseFormulaText(source);

  const char *p = source;
  while (*p) {
    int n = ParseStatement(p, skipCheck);
    // A return of 0 can only mean failure: the text is not at its end here, so even an empty
    // statement or trailing blanks consume at least one byte. That also guarantees that the loop
    // ends.
    if (n == 0) {
      // ParseStatement reports positions relative to the statement. With a statement at offset 12
      // and an error at 5 inside it, errorPos becomes 17, counted from the start of the source.
      errorPos += static_cast<int32_t>(p - source);
      currentVariable = nullptr;
      Clear();
      return false;
    }
    p += n;
  }
  // One output or drawing that needs a full recalculation is enough to mark the whole formula.
  for (const CNrIndexVariable *v = variables; v; v = v->next) {
    if (v->flags & kNrNeedsFullRecalc) flags |= kNrNeedsFullRecalc;
  }
  for (const CNrIndexDraw *d = drawings; d; d = d->next) {
    if (d->flags & kNrNeedsFullRecalc) flags |= kNrNeedsFullRecalc;
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// Statements.

int CNrIndex::ParseStatement(const char *text, bool skipCheck) {
  // Returns the bytes consumed, with leading blanks and the closing ";" included, or 0 with the
  // error set and its position relative to `text`. Each nested parser counts from its own start,
  // so every level adds its offset to errorPos on the way out.
  const char *p = SkipBlanksAndComments(text);
  if (*p == ';') return static_cast<int>(p + 1 - text);
  if (*p == 0) return static_cast<int>(p - text);
  auto fail = [&](const char *message, const char *at, int length) {
    SetError(message, static_cast<int32_t>(at - text), static_cast<uint32_t>(length));
    return 0;
  };
  if (*p == ',') return fail(nrmsg::kSyntax, p, 1);

  CNrIndexVariable *variable = new (std::nothrow) CNrIndexVariable;
  if (!variable) return fail(nrmsg::kOutOfMemory, p, 0);
  currentVariable = variable;  // its own name may be used in its expression
  // Undoes the variable: currentVariable is reset before the delete so that it does not point at
  // freed memory. The result 0 lets error paths return it directly, but they must have set the
  // error first. Reference lines and drawings also call it, simply because they need no variable.
  auto drop = [&]() {
    currentVariable = nullptr;
    delete variable;
    return 0;
  };

  const char *expressionStart = p;
  const int nameLength = ScanName(p);
  // Blanks and comments may stand between a name and its ":". The colon is looked for before
  // drawing functions are, so a drawing function's name followed by ":" is handled as the name of
  // an output.
  const char *afterName = nameLength > 0 ? SkipBlanksAndComments(p + nameLength) : p;
  if (nameLength > 0 && *afterName == ':') {
    // This limit also bounds the copy into variable->name further down, so it has to come before
    // it.
    if (nameLength > kNrMaxNameLength) {
      fail(nrmsg::kNameTooLong, p, nameLength);
      return drop();
    }
    if (nameLength == 7 && std::memcmp(p, "REFLINE", 7) == 0) {
      drop();
      // The test counts stored lines, not statements: a REFLINE without values adds none, and
      // another one may still follow it.
      if (refLineCount > 0) return fail(nrmsg::kRefLineTwice, p, nameLength);
      const char *values = afterName + 1;
      int n = ParseRefLines(values);
      if (n < 0) {
        errorPos += static_cast<int32_t>(values - text);
        return 0;
      }
      const char *end = values + n;
      return static_cast<int>((*end == ';' ? end + 1 : end) - text);
    }
    if (FindParam(p, nameLength) >= 0) {
      fail(nrmsg::kNameIsParam, p, nameLength);
      return drop();
    }
    if (FindVariable(p, nameLength) >= 0) {
      fail(nrmsg::kNameIsVariable, p, nameLength);
      return drop();
    }
    const char *q = afterName + 1;
    // The "=" must follow the ":" directly. In "A: =B" the output counts as drawn and the "=" is
    // handed to the expression parser.
    if (*q == '=') {
      ++q;  // ":=": an intermediate variable
    } else {
      variable->flags |= kNrVarDrawn;
    }
    std::memcpy(variable->name, p, static_cast<size_t>(nameLength));
    expressionStart = SkipBlanksAndComments(q);
    if (EndsItem(*expressionStart)) {
      // There is no expression to point at, so the name is marked instead.
      fail(nrmsg::kEmptyExpression, p, nameLength);
      return drop();
    }
  } else if (nameLength > 0 && IsDrawingFunctionName(p, nameLength)) {
    // A drawing call is no variable, so the one prepared above is given up and ParseDrawing reads
    // the statement again from its name.
    drop();
    int n = ParseDrawing(p, skipCheck);
    if (n == 0) {
      errorPos += static_cast<int32_t>(p - text);
      return 0;
    }
    return static_cast<int>(p - text) + n;
  } else {
    variable->flags |= kNrVarDrawn;  // an unnamed output
  }

  variable->expression = new (std::nothrow) CNrIndexExpression;
  if (!variable->expression) {
    fail(nrmsg::kOutOfMemory, expressionStart, 0);
    return drop();
  }
  bool fullRecalc = false;
  int n = ParseExpressionAt(expressionStart, variable->expression, skipCheck, &fullRecalc, 0);
  if (n == 0) {
    errorPos += static_cast<int32_t>(expressionStart - text);
    return drop();
  }
  // The expression parser stops at the first character it does not take. A comma leads on to the
  // attributes, while something like a stray ")" is refused below.
  const char *q = expressionStart + n;
  if (*q == ',') {
    int m = ParseVariableAttributes(q, variable);
    if (m < 0) {
      errorPos += static_cast<int32_t>(q - text);
      return drop();
    }
    q += m;
  } else if (*q != ';' && *q != 0) {
    fail(nrmsg::kSyntax, q, 1);
    return drop();
  }
  if (fullRecalc) variable->flags |= kNrNeedsFullRecalc;
  // The variable joins the list only after the last check that can fail, because drop() deletes it
  // and must not be called once it is in the list.
  AppendVariable(variable);
  currentVariable = nullptr;
  return static_cast<int>((*q == ';' ? q + 1 : q) - text);
}

// From the "," after the expression: the attributes up to ";" or the end. Returns the
// bytes read (ending at ";" or the end), -1 on error.
int CNrIndex::ParseVariableAttributes(const char *text, CNrIndexVariable *variable) {
  auto fail = [&](const char *message, const char *at, int length) {
    SetError(message, static_cast<int32_t>(at - text), static_cast<uint32_t>(length));
    return -1;
  };
  // Reads one attribute per round, with p at its comma. An attribute given twice is not an error:
  // the later value replaces the earlier one.
  const char *p = text;
  while (*p == ',') {
    const char *a = SkipBlanksAndComments(p + 1);
    const AttributeWord *word = nullptr;
    int wordLength = 0;
    for (const AttributeWord &w : kVariableAttributes) {
      if (StartsWith(a, w.word, &wordLength)) {
        word = &w;
        break;
      }
    }
    if (!word) {
      // Marks the unknown name, or one character if no name stands there. After a trailing comma
      // at the end of the text the mark is empty, and it is still an error, unlike in REFLINE.
      int length = ScanName(a);
      return fail(nrmsg::kUnknownAttribute, a, length > 0 ? length : (*a ? 1 : 0));
    }
    // The value must follow the word without a blank: COLORRED is read as COLOR and RED, while
    // "COLOR RED" leaves an empty colour word and fails.
    const char *v = a + wordLength;
    if (word->kind == kAttrStyle) {
      // A style word must be followed directly by ",", ";" or the end.
      if (!EndsItem(*v)) return fail(nrmsg::kSyntax, v, 1);
      variable->style = word->style;
      p = v;
      continue;
    }
    int length = 0;
    int32_t value = 0;
    if (word->kind == kAttrColour) {
      uint32_t colour = 0;
      bool table = false;
      length = ParseColour(v, false, &colour, &table);
      if (length < 0) {
        // ParseColour counts from v, so its position is moved to `text` here. ReadValue is given
        // `text` as its base and needs no such step.
        errorPos += static_cast<int32_t>(v - text);
        return -1;
      }
      variable->colour = colour;
      variable->flags |= kNrVarHasColour;
      if (table) {
        variable->flags |= kNrVarColourTable;
      } else {
        // Needed when a plain colour follows a table entry in the same list: with the flag left
        // set, the new colour value would still be marked as a table index.
        variable->flags &= ~static_cast<uint32_t>(kNrVarColourTable);
      }
    } else {
      // Styles and colours are dealt with above, so only PRECIS and LINETHICK get here.
      const ValueRule &rule = word->kind == kAttrPrecis ? kPrecisRule : kLineThickRule;
      length = ReadValue(this, text, v, rule, false, &value);
      if (length < 0) return -1;
      if (word->kind == kAttrPrecis) {
        variable->precision = value;
      } else {
        variable->lineThick = value;
      }
    }
    p = SkipBlanksAndComments(v + length);
    if (!EndsItem(*p)) return fail(nrmsg::kSyntax, p, 1);
  }
  return static_cast<int>(p - text);
}

// The colour word after "COLOR", up to ",", ";", a blank or the end. Returns its length,
// or -1 with the error set (relative to text). A table entry ("SYSCOLOR") gives its index
// with *tableEntry set, or for a drawing call the entry's value now.
int CNrIndex::ParseColour(const char *text, bool forDrawing, uint32_t *colour, bool *tableEntry) {
  const char *end = text;
  while (!EndsItem(*end) && !IsBlank(static_cast<BYTE>(*end))) ++end;
  const int length = static_cast<int>(end - text);
  auto fail = [&](const char *at, int markLength) {
    SetError(nrmsg::kBadColour, static_cast<int32_t>(at - text), static_cast<uint32_t>(markLength));
    return -1;
  };
  *tableEntry = false;
  // Names go before the hexadecimal form because some have six letters too: YELLOW would otherwise
  // be refused at its Y.
  for (const NamedColour &c : kNamedColours) {
    if (static_cast<int>(std::strlen(c.word)) == length && std::memcmp(c.word, text, static_cast<size_t>(length)) == 0) {
      *colour = c.value;
      return length;
    }
  }
  if (length >= 8 && std::memcmp(text, "SYSCOLOR", 8) == 0) {
    const char *d = text + 8;
    int digits = length - 8;
    int index = -1;
    if (digits == 1 && IsDigit(d[0])) {
      index = d[0] - '0';
    } else if (digits == 2 && IsDigit(d[0]) && IsDigit(d[1])) {
      index = (d[0] - '0') * 10 + (d[1] - '0');
      // Indexes run from 0 to 63 in one or two digits: SYSCOLOR07 gives 7, SYSCOLOR64 is refused,
      // and so is SYSCOLOR without digits.
      if (index > 63) index = -1;
    }
    if (index < 0) return fail(text, length);
    // A drawing stores the colour itself, so no index is left in it to look up again. A variable
    // keeps the index, and the caller records that in its flags.
    if (forDrawing) {
      *colour = FormulaColourTableEntry(index);
    } else {
      *colour = static_cast<uint32_t>(index);
      *tableEntry = true;
    }
    return length;
  }
  if (length == 6) {
    for (int i = 0; i < 6; ++i) {
      if (!IsHexDigit(text[i])) return fail(text + i, 1);
    }
    // Read as one number: the first pair is blue, the last red (0x00BBGGRR).
    uint32_t v = 0;
    // Example: 0000FF gives 0x0000FF, the same value as the name RED, and FF0000 gives that of
    // BLUE.
    for (int i = 0; i < 6; ++i) v = v * 16 + static_cast<uint32_t>(IsDigit(text[i]) ? text[i] - '0' : text[i] - 'A' + 10);
    *colour = v;
    return length;
  }
  return fail(text, length);
}

// ---------------------------------------------------------------------------------------
// Reference lines.

int CNrIndex::ParseRefLines(const char *text) {
  // Returns the bytes read without the closing ";", or -1 on error. For "10,20;" the first round
  // reads 2 bytes and steps over the comma, the second stops at the ";", and the result is 5.
  // Lines added before a bad value stay until CompileText clears the formula.
  const char *p = text;
  for (;;) {
    const char *v = SkipBlanksAndComments(p);
    if (*v == ';' || *v == 0) return static_cast<int>(v - text);  // no value, or a trailing ","
    int n = ParseRefLineValue(v);
    if (n == 0) {
      errorPos += static_cast<int32_t>(v - text);
      return -1;
    }
    const char *q = SkipBlanksAndComments(v + n);
    // Nothing else can stand here, since ParseRefLineValue has already refused a value that is not
    // followed by a separator.
    if (*q != ',') return static_cast<int>(q - text);  // ";" or the end
    p = q + 1;
  }
}

int CNrIndex::ParseRefLineValue(const char *text) {
  const char *p = text;
  bool negative = false;
  // Blanks and comments may stand between the sign and the number. What follows a sign is not
  // examined until the number check below.
  if (*p == '+' || *p == '-') {
    negative = *p == '-';
    p = SkipBlanksAndComments(p + 1);
  } else if (!IsDigit(*p) && *p != '.') {
    SetError(nrmsg::kRefLineNeedsNumber, 0, *p ? 1 : 0);
    return 0;
  }
  const int length = ScanNumber(p);
  const char *end = p + length;
  if (!IsPlainNumber(p, length) || !EndsItem(*SkipBlanksAndComments(end))) {
    // Mark the whole value up to the next separator.
    const char *stop = text;
    while (!EndsItem(*stop)) ++stop;
    while (stop > text && IsBlank(static_cast<BYTE>(stop[-1]))) --stop;
    // For "12X ,3" the mark covers the three characters 12X, without the blank before the comma.
    SetError(nrmsg::kBadNumber, 0, static_cast<uint32_t>(stop - text));
    return 0;
  }
  const char *dot = static_cast<const char *>(std::memchr(p, '.', static_cast<size_t>(length)));
  // The decimals are counted as written, so 2.50 keeps 2 and the axis label of the line shows
  // both.
  const int32_t decimals = dot ? static_cast<int32_t>(end - dot - 1) : 0;
  double value = ParseNumber(p, length);
  // The number was scanned from behind the sign, so the sign is applied here.
  AddRefLine(negative ? -value : value, decimals);  // a 17th line is dropped silently
  return static_cast<int>(end - text);
}

// ---------------------------------------------------------------------------------------
// Drawing-function calls.

int CNrIndex::ParseDrawing(const char *text, bool skipCheck) {
  // Reads a call in the order of its syntax row: name, "(", the expressions, the quoted text or
  // icon number if the row has one, ")", then the attributes. Returns the bytes consumed including
  // a closing ";", or 0 with the error set relative to `text`.
  const int nameLength = ScanName(text);
  const DrawingSyntax *syntax = SyntaxOf(DrawingFunctionKind(text, nameLength));
  auto fail = [&](const char *message, const char *at, int length) {
    SetError(message, static_cast<int32_t>(at - text), static_cast<uint32_t>(length));
    return 0;
  };
  if (!syntax) return fail(nrmsg::kSyntax, text, nameLength > 0 ? nameLength : 1);

  CNrIndexDraw *drawing = new (std::nothrow) CNrIndexDraw;
  if (!drawing) return fail(nrmsg::kOutOfMemory, text, 0);
  drawing->kind = syntax->kind;
  auto drop = [&]() {
    delete drawing;
    return 0;
  };

  const char *open = SkipBlanksAndComments(text + nameLength);
  if (*open != '(') {
    fail(nrmsg::kSyntax, open, *open ? 1 : 0);
    return drop();
  }
  // These two kinds start with the flag set, whatever their arguments are. DRAWLINE, for one,
  // pairs its marks from position 0 on, so earlier bars decide which mark is a start. All
  // arguments share this variable, so parsing one must not lower it.
  bool fullRecalc = syntax->kind == kNrPolyLine || syntax->kind == kNrDrawLine;
  const char *p = open + 1;
  for (int i = 0; i < syntax->slotCount; ++i) {
    const char *arg = SkipBlanksAndComments(p);
    if (EndsItem(*arg) || *arg == ')') {
      fail(nrmsg::kSyntax, arg, *arg ? 1 : 0);
      return drop();
    }
    CNrIndexExpression *&slot = SlotOf(drawing, syntax->slots[i]);
    slot = new (std::nothrow) CNrIndexExpression;
    if (!slot) {
      fail(nrmsg::kOutOfMemory, arg, 0);
      return drop();
    }
    int n = ParseExpressionAt(arg, slot, skipCheck, &fullRecalc, 0);
    if (n == 0) {
      errorPos += static_cast<int32_t>(arg - text);
      return drop();
    }
    const char *q = arg + n;  // at ",", ";", ")" or the end
    // When nothing comes after the last expression, p stays at its end and the ")" test below
    // decides: a surplus argument shows up there as a comma and is refused. In all other cases a
    // comma has to follow.
    const bool last = i == syntax->slotCount - 1 && syntax->tail == kTailNone;
    if (last) {
      p = q;
    } else if (*q == ',') {
      p = q + 1;
    } else if (*q == ')') {
      fail(nrmsg::kTooFewArgs, q, 1);
      return drop();
    } else {
      fail(nrmsg::kSyntax, q, *q ? 1 : 0);
      return drop();
    }
  }

  if (syntax->tail == kTailText || syntax->tail == kTailPicture) {
    const bool isText = syntax->tail == kTailText;
    const char *quote = SkipBlanksAndComments(p);
    if (*quote != '\'') {
      fail(nrmsg::kNeedString, quote, *quote ? 1 : 0);
      return drop();
    }
    // The string runs to the next quote and has no escape for a quote inside it. Commas,
    // semicolons and parentheses in it are plain text, since statements are not split beforehand.
    const char *close = std::strchr(quote + 1, '\'');
    if (!close) {
      fail(nrmsg::kUnexpectedEnd, quote + std::strlen(quote), 0);
      return drop();
    }
    const int length = static_cast<int>(close - quote - 1);
    if (length == 0) {
      fail(isText ? nrmsg::kEmptyText : nrmsg::kEmptyPicture, quote, 2);
      return drop();
    }
    // A length equal to the buffer size is refused too, because the terminating zero needs a byte.
    // The mark covers both quotes, hence length + 2.
    if (length >= static_cast<int>(sizeof(drawing->text))) {
      fail(isText ? nrmsg::kTextTooLong : nrmsg::kPictureTooLong, quote, length + 2);
      return drop();
    }
    std::memcpy(drawing->text, quote + 1, static_cast<size_t>(length));
    drawing->text[length] = 0;
    p = close + 1;
  } else if (syntax->tail == kTailIcon) {
    const char *digits = SkipBlanksAndComments(p);
    int32_t icon = 0;
    // Unlike an attribute value, the icon number may be ended by the ")" of the call, so that
    // character is allowed here.
    int n = ReadValue(this, text, digits, kIconRule, true, &icon);
    if (n < 0) return drop();
    drawing->SetIconNumber(icon);
    p = digits + n;
  }

  const char *close = SkipBlanksAndComments(p);
  if (*close != ')') {
    fail(nrmsg::kSyntax, close, *close ? 1 : 0);
    return drop();
  }
  const char *attributes = close + 1;
  int m = ParseDrawingAttributes(attributes, drawing);
  if (m < 0) {
    errorPos += static_cast<int32_t>(attributes - text);
    return drop();
  }
  const char *end = attributes + m;
  if (fullRecalc) drawing->flags |= kNrNeedsFullRecalc;
  // Nothing can fail after this point, so drop() cannot delete a drawing that is already in the
  // list.
  AppendDrawing(drawing);
  return static_cast<int>((*end == ';' ? end + 1 : end) - text);
}

// After the closing parenthesis: the drawing attributes up to ";" or the end. Returns the
// bytes read (ending at ";" or the end), -1 on error.
int CNrIndex::ParseDrawingAttributes(const char *text, CNrIndexDraw *drawing) {
  auto fail = [&](const char *message, const char *at, int length) {
    SetError(message, static_cast<int32_t>(at - text), static_cast<uint32_t>(length));
    return -1;
  };
  // Blanks are skipped before the first comma because `text` starts right behind the ")".
  const char *p = SkipBlanksAndComments(text);
  while (*p == ',') {
    const char *a = SkipBlanksAndComments(p + 1);
    const AttributeWord *word = nullptr;
    int wordLength = 0;
    for (const AttributeWord &w : kDrawingAttributes) {
      if (StartsWith(a, w.word, &wordLength)) {
        word = &w;
        break;
      }
    }
    if (!word || !DrawingAllows(drawing->kind, word->kind)) {
      // A known word that does not fit this kind of call is marked over its own length, for
      // example the 8 letters of FONTSIZE on a STICKLINE.
      int length = word ? wordLength : ScanName(a);
      return fail(nrmsg::kUnknownAttribute, a, length > 0 ? length : (*a ? 1 : 0));
    }
    const char *v = a + wordLength;
    if (word->kind == kAttrDot) {
      if (!EndsItem(*v)) return fail(nrmsg::kSyntax, v, 1);
      drawing->dotStyle = word->style;
      p = v;
      continue;
    }
    int length = 0;
    if (word->kind == kAttrColour) {
      uint32_t colour = 0;
      bool table = false;
      // For a drawing the colour comes back as a value even when written as SYSCOLOR, so `table`
      // stays false and is not looked at.
      length = ParseColour(v, true, &colour, &table);
      if (length < 0) {
        errorPos += static_cast<int32_t>(v - text);
        return -1;
      }
      drawing->colour = static_cast<int32_t>(colour);
    } else {
      const ValueRule &rule = word->kind == kAttrAlign      ? kAlignRule
                              : word->kind == kAttrValign   ? kValignRule
                              : word->kind == kAttrFontSize ? kFontSizeRule
                                                            : kLineThickRule;
      int32_t value = 0;
      length = ReadValue(this, text, v, rule, false, &value);
      if (length < 0) return -1;
      // The rules cap these values at 72, so the casts to the narrower fields lose nothing.
      switch (word->kind) {
        case kAttrAlign: drawing->align = static_cast<uint16_t>(value); break;
        case kAttrValign: drawing->valign = static_cast<uint16_t>(value); break;
        case kAttrFontSize: drawing->fontSize = static_cast<BYTE>(value); break;
        default: drawing->lineThick = static_cast<BYTE>(value); break;
      }
    }
    p = SkipBlanksAndComments(v + length);
    if (!EndsItem(*p)) return fail(nrmsg::kSyntax, p, 1);
  }
  // Matters when no comma follows the call: a stray word after the ")" skips the loop and is
  // caught here.
  if (!EndsItem(*p)) return fail(nrmsg::kSyntax, p, 1);
  return static_cast<int>(p - text);
}
