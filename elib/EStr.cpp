#include "elib/EStr.h"

#include <cstring>
#include <string_view>

#include "platform/Gbk.h"

namespace {

char g_tempBuf[512];

bool IsTrimmed(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 1 && u <= 32) || u == 127;
}

}  // namespace

int CopyStrToBuf(const AnsiString &s, char *buf, int len) {
  if (len <= 0 || !buf) return 0;
  size_t n = s.size();
  // A text cut to the buffer ends on a whole character: a lead byte left without its trail
  // byte would swallow whatever text is put behind it.
  if (n > static_cast<size_t>(len - 1))
    n = platform::GbkSafeLength(std::string_view(s.data(), static_cast<size_t>(len)), static_cast<size_t>(len - 1));
  std::memcpy(buf, s.data(), n);
  buf[n] = '\0';
  return static_cast<int>(n);
}

char *StrToTempBuf(const AnsiString &s) {
  CopyStrToBuf(s, g_tempBuf, static_cast<int>(sizeof(g_tempBuf)));
  return g_tempBuf;
}

char *TrimLeft(char *text) {
  if (!text) return text;
  size_t skip = 0;
  while (text[skip] != '\0' && IsTrimmed(text[skip])) ++skip;
  if (skip > 0) std::memmove(text, text + skip, std::strlen(text + skip) + 1);
  return text;
}

char *TrimRight(char *text) {
  if (!text) return text;
  size_t end = std::strlen(text);
  while (end > 0 && IsTrimmed(text[end - 1])) --end;
  text[end] = '\0';
  return text;
}

char *TrimStr(char *text) { return TrimLeft(TrimRight(text)); }
