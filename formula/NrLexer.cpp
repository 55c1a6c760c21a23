/*
 * Small text routines for formula source in GBK: they skip blanks and "{...}" comments in both
 * directions, measure names and numbers, compare names and recognize drawing functions. They work
 * on the caller's buffer and keep no state. The forward scanners need a NUL at the end, and the
 * name scanners accept only upper-case ASCII letters, so text should pass through
 * UpperCaseFormulaText before names are scanned.
 */
#include "formula/NrLexer.h"

#include <cstdlib>
#include <cstring>

#include "platform/Gbk.h"

namespace {

// Where char is signed, GBK bytes are negative, and range tests such as >= 129 would fail without
// this conversion.
inline BYTE U(char c) { return static_cast<BYTE>(c); }
inline bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// End of a comment that starts at text ("{"): the byte after its "}", or the terminating
// NUL when the comment is not closed. Double-byte characters inside are stepped over as
// a whole, so a trail byte that looks like "}" does not end the comment.
const char *SkipComment(const char *text) {
  const char *p = text + 1;
  while (*p) {
    // Stepping two bytes cannot jump over the terminator, because a valid trail byte is at least
    // 64. Comments do not nest: "{a{b}" ends at its first "}".
    if (IsDoubleByteChar(p)) {
      p += 2;
      continue;
    }
    if (*p == '}') return p + 1;
    ++p;
  }
  return p;
}

}  // namespace

// Zero is left out on purpose, so that a run of blanks stops at the end of the text.
bool IsBlank(BYTE c) { return (c >= 1 && c <= 32) || c == 127 || c == 255; }

// The second byte is read only after a possible lead byte, so a call at the terminating NUL does
// not read past it.
bool IsDoubleByteChar(const char *text) {
  BYTE lead = U(text[0]);
  if (lead < 129) return false;
  BYTE trail = U(text[1]);
  return trail >= 64 && trail != 127 && trail != 255;
}

const char *SkipBlanks(const char *text) {
  while (IsBlank(U(*text))) ++text;
  return text;
}

const char *SkipBlanksAndComments(const char *text) {
  // Repeats because blanks and comments can alternate: "  {a} {b}MA" ends at "MA". An unclosed
  // comment leads to the terminating NUL, which is returned.
  for (;;) {
    text = SkipBlanks(text);
    if (*text != '{') return text;
    text = SkipComment(text);
  }
}

// Starts at the byte at position itself and returns the last significant byte, or null when only
// blanks and comments lie between begin and there. In "A {x} " it goes from the final blank over
// the comment to "A".
const char *SkipBlanksBack(const char *position, const char *begin) {
  const char *p = position;
  while (p >= begin) {
    if (IsBlank(U(*p))) {
      --p;
      continue;
    }
    if (*p == '}') {
      // A whole comment: back to its "{" when there is one.
      const char *q = p - 1;
      while (q >= begin && *q != '{') --q;
      // A "}" without an opening brace is no comment and is returned as an ordinary character.
      if (q < begin) return p;
      p = q - 1;
      continue;
    }
    return p;
  }
  return nullptr;
}

// Returns the place of the character itself, not the one after it.
const char *ExpectChar(const char *text, char c) {
  const char *p = SkipBlanksAndComments(text);
  return *p == c ? p : nullptr;
}

// Accepts "12.5", ".5" and "5." but not ".", "1.2.3", a sign or an exponent.
bool IsPlainNumber(const char *text, int length) {
  if (length <= 0 || length > kNrMaxNumberLength) return false;
  int dots = 0, digits = 0;
  for (int i = 0; i < length; ++i) {
    if (text[i] == '.') {
      if (++dots > 1) return false;
    } else if (IsDigit(text[i])) {
      ++digits;
    } else {
      return false;
    }
  }
  return digits > 0;
}

double ParseNumber(const char *text, int length) {
  if (!IsPlainNumber(text, length)) return 0.0;
  // Two extra bytes: one for the zero put before a leading dot (".5" becomes "0.5"), one for the
  // NUL that keeps strtod within the given length.
  char buffer[kNrMaxNumberLength + 2];
  int n = 0;
  if (text[0] == '.') buffer[n++] = '0';
  std::memcpy(buffer + n, text, static_cast<size_t>(length));
  buffer[n + length] = 0;
  return std::strtod(buffer, nullptr);
}

int PrevWord(const char *position, const char *begin, char *out) {
  auto isWordByte = [](char c) {
    return IsUpper(c) || IsDigit(c) || c == '_' || c == '.' || U(c) >= 128 || (c >= 'a' && c <= 'z');
  };
  // Covers the null that SkipBlanksBack returns when nothing precedes.
  if (!position || position < begin) {
    out[0] = 0;
    return 0;
  }
  if (!isWordByte(*position)) {
    out[0] = *position;
    out[1] = 0;
    return 1;
  }
  // The word grows backwards to at most 62 bytes, so the caller's buffer needs room for 63.
  const char *start = position;
  while (start > begin && position - start + 1 < 62 && isWordByte(start[-1])) --start;
  int length = static_cast<int>(position - start + 1);
  std::memcpy(out, start, static_cast<size_t>(length));
  out[length] = 0;
  return length;
}

int ScanName(const char *text) {
  const char *p = text;
  if (IsUpper(*p) || *p == '_') {
    ++p;
  } else if (IsDoubleByteChar(p)) {
    p += 2;
  } else {
    return 0;
  }
  for (;;) {
    if (IsUpper(*p) || IsDigit(*p) || *p == '_') {
      ++p;
    } else if (IsDoubleByteChar(p)) {
      p += 2;
    } else {
      break;
    }
  }
  return static_cast<int>(p - text);
}

// Unlike ScanName, stops at a double-byte character, as built-in names are ASCII.
int ScanFunctionName(const char *text) {
  const char *p = text;
  if (!IsUpper(*p) && *p != '_') return 0;
  ++p;
  while (IsUpper(*p) || IsDigit(*p) || *p == '_') ++p;
  return static_cast<int>(p - text);
}

// Only measures: "1.2.3" gives 5, and IsPlainNumber then rejects it.
int ScanNumber(const char *text) {
  const char *p = text;
  while (IsDigit(*p) || *p == '.') ++p;
  return static_cast<int>(p - text);
}

bool NrNameEquals(const char *a, int aLength, const char *b, int bLength) {
  if (aLength != bLength) return false;
  for (int i = 0; i < aLength; ++i) {
    // A trail byte can have the value of a lower-case letter; folding it would make two different
    // characters equal.
    if (U(a[i]) >= 129 && i + 1 < aLength) {
      // A double-byte character: both bytes as they are.
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
      ++i;
      continue;
    }
    char ca = a[i], cb = b[i];
    if (ca >= 'a' && ca <= 'z') ca = static_cast<char>(ca - 32);
    if (cb >= 'a' && cb <= 'z') cb = static_cast<char>(cb - 32);
    if (ca != cb) return false;
  }
  return true;
}

void UpperCaseFormulaText(char *text) {
  if (!text) return;
  char *start = const_cast<char *>(SkipBlanksAndComments(text));
  platform::GbkToUpper(start);
}

namespace {

struct DrawingName {
  const char *name;
  int kind;
};

// Kinds are never 0, since DrawingFunctionKind returns 0 for a name not listed.
const DrawingName kDrawingNames[] = {
    {"DRAWTEXT", 1},  {"DRAWICON", 2},  {"DRAWBMP", 3},      {"DRAWBKBMP", 4}, {"DRAWGBK", 5},
    {"DRAWNUMBER", 7}, {"FILLRGN", 8},  {"STICKLINE", 9},    {"DRAWKLINE", 10}, {"PARTLINE", 12},
    {"POLYLINE", 13}, {"DRAWBARLINE", 14}, {"DRAWLINE", 15}, {"DRAWSL", 16},    {"VERTLINE", 17},
};

}  // namespace

int DrawingFunctionKind(const char *text, int length) {
  if (length <= 0 || length > kNrMaxNameLength) return 0;
  for (const DrawingName &d : kDrawingNames) {
    // Comparing lengths first prevents a prefix match and keeps memcmp inside both strings; letter
    // case must match.
    if (static_cast<int>(std::strlen(d.name)) == length && std::memcmp(d.name, text, static_cast<size_t>(length)) == 0)
      return d.kind;
  }
  return 0;
}

bool IsDrawingFunctionName(const char *text, int length) { return DrawingFunctionKind(text, length) != 0; }
