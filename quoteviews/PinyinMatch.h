// Matching an instrument's Chinese name by the pinyin initials of its characters, as the
// keyboard wizard and the user-block editor do: "HT" finds "沪铜0810".
//
// A letter of the pattern matches a GB2312 character whose code lies in that letter's range
// of the level-1 initials table, the full-width capital of the letter, or one of the
// characters that [PYLEVEL2] of the shared SETTING.INI lists for the letter (the level-2
// characters, which GB2312 orders by radical rather than by sound).
#pragma once

#include <cstdint>

constexpr int kPinyinLetters = 26;
constexpr int kPinyinCharsPerLetter = 16;

// The [PYLEVEL2] characters: per letter A..Z up to 16 double-byte characters, two bytes
// each; unused slots are zero.
struct PinyinTable {
  unsigned char chars[kPinyinLetters][kPinyinCharsPerLetter * 2];
  bool loaded;  // some letter holds a character
};

// Fills the table from keys "A".."Z" of section [PYLEVEL2] of `file` (the shared
// "..\CFG\SETTING.INI" when null). A value is taken two bytes at a time from its start: a
// pair of bytes that are both 0xA0 or above is one character and is kept, other pairs are
// dropped; at most 16 characters per letter.
void LoadPinyinTable(PinyinTable *table, const char *file = nullptr);

// Whether `pattern` (its first patternLength bytes, up to a NUL) matches `name`:
//  - never for an empty name or pattern, a pattern with a byte of 0x80 or above, or a
//    pattern without a letter;
//  - the name becomes a row of cells, reading its bytes from the first to the last but one
//    (so its last byte is never a cell): a byte of 0xA0 or above with the next byte is one
//    double-byte cell, a letter (upper-cased) or a digit one cell, any other byte none;
//  - the pattern matches when it matches the cells from some start cell on: "." matches
//    any cell; a letter matches a double-byte cell as described above (the table may be
//    null); otherwise the pattern character, upper-cased, must equal the cell's first byte.
bool PinyinMatch(const char *name, const char *pattern, int patternLength, const PinyinTable *table);
