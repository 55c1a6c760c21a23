// Character classes and small scanners of the indicator formula language.
//
// The formula text is GBK. A double-byte character is a byte of 129..255 followed by a
// byte of 64 or more that is neither 127 nor 255; such a pair counts as a letter in names
// and is never split or case-folded. Blanks are the bytes 1..32, 127 and 255; a comment
// runs from "{" to the next "}" (or to the end of the text).
#pragma once

#include <cstddef>

#include "platform/WinTypes.h"

// Names of variables and parameters hold at most 15 bytes; numbers are shorter than 32.
constexpr int kNrMaxNameLength = 15;
constexpr int kNrMaxNumberLength = 31;

bool IsBlank(BYTE c);
// True when text[0] and text[1] form one double-byte character.
bool IsDoubleByteChar(const char *text);

// First byte that is not a blank.
const char *SkipBlanks(const char *text);
// First byte that is neither a blank nor inside a comment.
const char *SkipBlanksAndComments(const char *text);
// Backwards from `position` over blanks and whole comments: the last character before
// them, or null when only blanks and comments lie between `begin` and `position`.
// (The position itself is examined first.)
const char *SkipBlanksBack(const char *position, const char *begin);
// After blanks and comments, the position of c when it stands there, else null.
const char *ExpectChar(const char *text, char c);

// Length under 32, only digits and at most one "." (a lone "." is not a number).
bool IsPlainNumber(const char *text, int length);
// The decimal value of a plain number ("." first reads as "0."), 0 when it is none.
double ParseNumber(const char *text, int length);

// The word that ends at `position` (inclusive), read backwards over letters, digits, "_",
// "." and double-byte bytes for at most 62 bytes, never before `begin`; copied into `out`
// (room for 63 bytes) and its length returned. When the position holds no word character
// the character itself is copied and 1 returned.
int PrevWord(const char *position, const char *begin, char *out);

// Length of the name that starts at text: "A".."Z", "_" or a double-byte character first,
// then also "0".."9"; 0 when no name starts there. The whole name is measured, however long.
int ScanName(const char *text);
// Length of the function name that starts at text: "A".."Z" or "_" first, then "A".."Z",
// "0".."9", "_"; 0 when none starts there.
int ScanFunctionName(const char *text);
// Length of a run of digits and "." at text.
int ScanNumber(const char *text);

// Text and length equal without regard to the case of single-byte letters; double-byte
// characters compare byte for byte.
bool NrNameEquals(const char *a, int aLength, const char *b, int bLength);

// Upper-cases the text in place from its first character that is neither blank nor inside
// a comment, leaving double-byte characters alone.
void UpperCaseFormulaText(char *text);

// The drawing functions of the language (DRAWTEXT, STICKLINE ...): the record kind of the
// name given as text and length, or 0 when it is not exactly one of them.
int DrawingFunctionKind(const char *text, int length);
bool IsDrawingFunctionName(const char *text, int length);
