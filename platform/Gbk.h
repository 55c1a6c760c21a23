// GBK text helpers. The program's texts are GBK bytes: a character is either one byte
// below 0x80 or a lead byte 0x81..0xFE followed by a trail byte 0x40..0xFE (not 0x7F).
// Shortening never cuts a character in half; case folding touches only ASCII letters that
// stand on their own (a trail byte that looks like a letter is never folded).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

inline bool IsGbkLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
inline bool IsGbkTrailByte(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

// Length in bytes of the character that starts at text[i] (1 or 2; 1 for a lead byte that
// is not followed by a trail byte).
size_t GbkCharLength(std::string_view text, size_t i);

// The longest prefix of text (up to its NUL) that is at most maxBytes long and ends on a
// character boundary.
size_t GbkSafeLength(const char *text, size_t maxBytes);
size_t GbkSafeLength(std::string_view text, size_t maxBytes);

// Copies src into the fixed field dst of dstSize bytes: at most dstSize-1 bytes, never half
// a character, NUL-terminated. Returns the bytes copied (0 and nothing written when
// dstSize is 0).
size_t CopyGbkField(char *dst, size_t dstSize, const char *src);
size_t CopyGbkField(char *dst, size_t dstSize, std::string_view src);

// Trimming of bytes 1..32 and 127 (blanks and control characters); bytes 128..255, the GBK
// lead and trail bytes, are never trimmed. In place on a NUL-terminated text, or a copy.
void GbkTrimLeft(char *text);
void GbkTrimRight(char *text);
void GbkTrim(char *text);
std::string GbkTrimmed(std::string_view text);

// Comparison without regard to the case of ASCII letters; GBK characters compare by bytes.
// <0, 0 or >0 as strcmp (bytes compared as unsigned).
int GbkCompareNoCase(std::string_view a, std::string_view b);
bool GbkEqualNoCase(std::string_view a, std::string_view b);

// Upper- and lower-casing of the ASCII letters that are not trail bytes.
void GbkToUpper(char *text);
void GbkToUpper(std::string &text);
std::string GbkUpper(std::string_view text);
std::string GbkLower(std::string_view text);

// Conversions for display and logs. Bytes that do not convert become '?'.
std::string GbkToUtf8(std::string_view gbk);
std::string Utf8ToGbk(std::string_view utf8);
// Utf8ToGbk for text typed by the user: what does not convert is left out.
std::string Utf8ToGbkDropping(std::string_view utf8);

}  // namespace platform
