/*
 * Steps through, cuts, trims, folds and compares GBK byte strings, and converts them to and from
 * UTF-8 through iconv. GbkCharLength decides where a character ends; cutting, folding and
 * comparing step by it from the start of the text, because a byte seen alone does not tell whether
 * it is a trail byte. The field copies rest on GbkSafeLength, and the three conversions share
 * Convert. No state is kept between calls: Convert opens and closes its own converter.
 */
#include "platform/Gbk.h"

#include <iconv.h>

#include <cerrno>

#include <cstring>

namespace platform {

namespace {

inline unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

// Byte 0 is outside the range, so GbkTrimmed keeps a NUL at the edge of its view.
inline bool IsTrimmed(unsigned char c) { return (c >= 1 && c <= 32) || c == 127; }

inline char FoldUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
inline char FoldLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Bytes of the input character at p that did not convert (left bytes remain).
size_t SkipLength(bool fromUtf8, const char *p, size_t left) {
  unsigned char c = static_cast<unsigned char>(p[0]);
  size_t n = 1;
  if (fromUtf8) {
    // The lead byte only promises a length. For E4 BD 41, n is 3 but the loop below stops at k =
    // 2, so the 'A' is kept and converted.
    n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    // Only the continuation bytes that are really there belong to the character.
    size_t k = 1;
    while (k < n && k < left && (static_cast<unsigned char>(p[k]) & 0xC0) == 0x80) ++k;
    n = k;
  } else if (left >= 2 && IsGbkLeadByte(c) && IsGbkTrailByte(static_cast<unsigned char>(p[1]))) {
    n = 2;
  }
  // At least 1, which is what moves Convert's loop forward after a failure.
  return n;
}

// Converts with iconv, replacing each character that does not convert with '?' (or
// leaving it out, with drop).
std::string Convert(const char *to, const char *from, std::string_view in, bool drop = false) {
  std::string out;
  if (in.empty()) return out;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    // No converter: keep ASCII, mark the rest.
    for (char c : in)
      if (Byte(c) < 0x80 || !drop) out.push_back(Byte(c) < 0x80 ? c : '?');
    return out;
  }
  // A double-byte GBK character usually takes three bytes in UTF-8, hence three halves; out still
  // grows when that is too little.
  out.reserve(in.size() * 3 / 2 + 8);
  char *src = const_cast<char *>(in.data());
  size_t srcLeft = in.size();
  char buf[1024];
  while (srcLeft > 0) {
    char *dst = buf;
    size_t dstLeft = sizeof(buf);
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    // Appended before the result is checked: iconv has already stored what it converted ahead of a
    // failure.
    out.append(buf, static_cast<size_t>(dst - buf));
    if (r == static_cast<size_t>(-1)) {
      // Only buf was full. iconv has moved src on, so the next round continues with an empty buf.
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL (cut short at the end): skip the character.
      if (!drop) out.push_back('?');
      size_t skip = SkipLength(std::strcmp(from, "UTF-8") == 0, src, srcLeft);
      src += skip;
      srcLeft -= skip;
      // Puts the converter back into its initial state before it goes on behind the skipped bytes.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace

size_t GbkCharLength(std::string_view text, size_t i) {
  if (i + 1 < text.size() && IsGbkLeadByte(Byte(text[i])) && IsGbkTrailByte(Byte(text[i + 1]))) return 2;
  return 1;
}

size_t GbkSafeLength(std::string_view text, size_t maxBytes) {
  size_t i = 0;
  while (i < text.size()) {
    size_t n = GbkCharLength(text, i);
    // With one ASCII byte, then a double-byte character, and maxBytes 2, the second step would
    // reach 3, so the result is 1.
    if (i + n > maxBytes) break;
    i += n;
  }
  return i;
}

size_t GbkSafeLength(const char *text, size_t maxBytes) {
  if (!text) return 0;
  // Look at most one byte past the limit: enough to see whether the last character fits.
  size_t len = strnlen(text, maxBytes + 1);
  return GbkSafeLength(std::string_view(text, len), maxBytes);
}

size_t CopyGbkField(char *dst, size_t dstSize, std::string_view src) {
  if (!dst || dstSize == 0) return 0;
  size_t n = GbkSafeLength(src, dstSize - 1);
  // memmove, so src may overlap dst, as when a field is shortened in place.
  std::memmove(dst, src.data(), n);
  dst[n] = '\0';
  return n;
}

size_t CopyGbkField(char *dst, size_t dstSize, const char *src) {
  if (!dst || dstSize == 0) return 0;
  if (!src) {
    dst[0] = '\0';
    return 0;
  }
  // Reads one byte more than fits. With dstSize 4 and a pair at bytes 2 and 3, both bytes are seen
  // and the pair is dropped whole; with three bytes visible its lead byte would count as a
  // character and be copied.
  return CopyGbkField(dst, dstSize, std::string_view(src, strnlen(src, dstSize)));
}

void GbkTrimLeft(char *text) {
  if (!text) return;
  size_t skip = 0;
  while (text[skip] && IsTrimmed(Byte(text[skip]))) ++skip;
  if (skip) std::memmove(text, text + skip, std::strlen(text + skip) + 1);
}

void GbkTrimRight(char *text) {
  if (!text) return;
  size_t len = std::strlen(text);
  while (len > 0 && IsTrimmed(Byte(text[len - 1]))) --len;
  text[len] = '\0';
}

void GbkTrim(char *text) {
  GbkTrimRight(text);
  GbkTrimLeft(text);
}

std::string GbkTrimmed(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && IsTrimmed(Byte(text[b]))) ++b;
  while (e > b && IsTrimmed(Byte(text[e - 1]))) --e;
  return std::string(text.substr(b, e - b));
}

int GbkCompareNoCase(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    size_t na = GbkCharLength(a, i), nb = GbkCharLength(b, j);
    if (na == 1 && nb == 1) {
      // Folding to upper case sets the order too: 'a' compares as 0x41 and so comes before '_'
      // (0x5F), unlike in strcmp.
      unsigned char ca = Byte(FoldUpper(a[i])), cb = Byte(FoldUpper(b[j]));
      if (ca != cb) return ca < cb ? -1 : 1;
    } else {
      // At least one double-byte character: compare raw bytes of both characters.
      for (size_t k = 0; k < na || k < nb; ++k) {
        // -1 stands for a byte the shorter character lacks and sorts below every real byte, so a
        // lone lead byte comes before a pair that starts with the same byte.
        int ca = k < na ? Byte(a[i + k]) : -1;
        int cb = k < nb ? Byte(b[j + k]) : -1;
        if (k < na && na == 1) ca = Byte(FoldUpper(a[i]));
        if (k < nb && nb == 1) cb = Byte(FoldUpper(b[j]));
        if (ca != cb) return ca < cb ? -1 : 1;
      }
    }
    i += na;
    j += nb;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

bool GbkEqualNoCase(std::string_view a, std::string_view b) {
  // Folding keeps the length, so texts of different sizes cannot be equal and need no walk.
  return a.size() == b.size() && GbkCompareNoCase(a, b) == 0;
}

void GbkToUpper(std::string &text) {
  for (size_t i = 0; i < text.size();) {
    size_t n = GbkCharLength(text, i);
    if (n == 1) text[i] = FoldUpper(text[i]);
    i += n;
  }
}

void GbkToUpper(char *text) {
  if (!text) return;
  size_t len = std::strlen(text);
  std::string_view view(text, len);
  for (size_t i = 0; i < len;) {
    size_t n = GbkCharLength(view, i);
    if (n == 1) text[i] = FoldUpper(text[i]);
    i += n;
  }
}

std::string GbkUpper(std::string_view text) {
  std::string s(text);
  GbkToUpper(s);
  return s;
}

std::string GbkLower(std::string_view text) {
  std::string s(text);
  for (size_t i = 0; i < s.size();) {
    size_t n = GbkCharLength(s, i);
    if (n == 1) s[i] = FoldLower(s[i]);
    i += n;
  }
  return s;
}

std::string GbkToUtf8(std::string_view gbk) { return Convert("UTF-8", "GBK", gbk); }
std::string Utf8ToGbk(std::string_view utf8) { return Convert("GBK", "UTF-8", utf8); }
std::string Utf8ToGbkDropping(std::string_view utf8) { return Convert("GBK", "UTF-8", utf8, true); }

}  // namespace platform
