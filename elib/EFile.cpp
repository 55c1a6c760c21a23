/*
 * Wraps Win32 file calls behind 32-bit integer handles and fopen-style modes, and creates
 * directory paths. EFileOpen turns the mode byte from ParseOpenMode into access and disposition
 * flags; the other calls check the handle first and report failure through their result. Reads and
 * writes share one size check, and truncation builds on EFileSeek. The path code walks GBK text by
 * character, since a trail byte can equal a backslash.
 */
#include "elib/EFile.h"

#include <cstring>

#include "platform/Files.h"

namespace {

HANDLE ToHandle(int32_t h) { return platform::Int32ToHandle(h); }

// Handle 0 counts as closed too, as does any negative value.
bool IsOpen(int32_t h) { return h > 0; }

// size x count as a byte count the 32-bit calls take, or -1 when it does not fit.
int64_t ByteCount(int32_t size, int32_t count) {
  // Multiplying in 64 bits lets an oversized product be seen: 65536 x 32768 is 2^31, one too many,
  // and gives -1.
  if (size < 0 || count < 0) return -1;
  const int64_t n = static_cast<int64_t>(size) * count;
  return n > INT32_MAX ? -1 : n;
}

// True when the last character of a GBK text is a backslash (not a trail byte 0x5C).
bool EndsWithSeparator(const char *text) {
  bool last = false;
  for (const char *p = text; *p != '\0'; ++p) {
    const auto u = static_cast<unsigned char>(*p);
    // The check of p[1] keeps a lone lead byte at the end from carrying the loop past the
    // terminator.
    if (u >= 0x81 && u <= 0xFE && p[1] != '\0') {
      ++p;
      last = false;
    } else {
      last = *p == '\\';
    }
  }
  return last;
}

}  // namespace

// "r+b" goes 0x11, 0x13, 0x03, read and write. "rb+" goes 0x11, 0x01 and stays read only, because
// a plus sign counts only as the second character.
uint8_t ParseOpenMode(const char *mode) {
  uint8_t m = 0x11;
  if (!mode) return m;
  switch (mode[0]) {
    case 'a': case 'A': m = 0x32; break;
    case 'w': case 'W': m = 0x12; break;
    default: m = 0x11; break;
  }
  // This return and the one after the second character stop short texts from being read past their
  // terminator.
  if (mode[0] == '\0') return m;
  if (mode[1] == 'b' || mode[1] == 'B') m &= static_cast<uint8_t>(~EFILE_MODE_TEXT);
  else if (mode[1] == '+') m |= EFILE_MODE_READ | EFILE_MODE_WRITE;
  if (mode[1] == '\0') return m;
  if (mode[2] == 'b' || mode[2] == 'B') m &= static_cast<uint8_t>(~EFILE_MODE_TEXT);
  return m;
}

int32_t EFileOpen(const char *path, const char *mode) {
  if (!path || path[0] == '\0' || !mode) return -1;
  const uint8_t m = ParseOpenMode(mode);
  DWORD access = GENERIC_READ;
  DWORD disposition = OPEN_EXISTING;
  switch (m & 0x03) {
    case 2: access = GENERIC_WRITE; disposition = OPEN_ALWAYS; break;
    case 3: access = GENERIC_READ | GENERIC_WRITE; disposition = OPEN_ALWAYS; break;
    default: break;
  }
  HANDLE h = CreateFile(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE || h == nullptr) return -1;
  const int32_t handle = platform::HandleToInt32(h);
  // The move happens once, at opening; after an EFileSeek, writes go to the new position, not to
  // the end.
  if (m & EFILE_MODE_APPEND) SetFilePointer(h, 0, nullptr, FILE_END);
  return handle;
}

void EFileClose(int32_t h) {
  if (IsOpen(h)) CloseHandle(ToHandle(h));
}

int32_t EFileSeek(int32_t h, int32_t distance, int origin) {
  if (!IsOpen(h) || origin < EFILE_SEEK_BEGIN || origin > EFILE_SEEK_END) return -1;
  const DWORD pos = SetFilePointer(ToHandle(h), distance, nullptr, static_cast<DWORD>(origin));
  if (pos == INVALID_SET_FILE_POINTER) return -1;
  return static_cast<int32_t>(pos);
}

int32_t EFileRead(int32_t h, void *buf, int32_t size, int32_t count) {
  const int64_t n = ByteCount(size, count);
  // A null buffer is accepted only for a transfer of zero bytes.
  if (!IsOpen(h) || n < 0 || (n > 0 && !buf)) return 0;
  DWORD read = 0;
  if (!ReadFile(ToHandle(h), buf, static_cast<DWORD>(n), &read, nullptr)) return 0;
  return static_cast<int32_t>(read);
}

int32_t EFileWrite(int32_t h, const void *buf, int32_t size, int32_t count) {
  const int64_t n = ByteCount(size, count);
  if (!IsOpen(h) || n < 0 || (n > 0 && !buf)) return 0;
  DWORD written = 0;
  if (!WriteFile(ToHandle(h), buf, static_cast<DWORD>(n), &written, nullptr)) return 0;
  return static_cast<int32_t>(written);
}

uint32_t EFileSize(int32_t h) {
  if (!IsOpen(h)) return 0;
  return GetFileSize(ToHandle(h), nullptr);
}

int32_t EFileTruncate(int32_t h, int32_t length) {
  // The seek must come first, because SetEndOfFile cuts at the current position; a length past the
  // end extends the file.
  const int32_t pos = EFileSeek(h, length, EFILE_SEEK_BEGIN);
  if (pos == -1) return -1;
  // A file that was not cut still holds its old tail: that is a failure, not a position.
  if (!SetEndOfFile(ToHandle(h))) return -1;
  return pos;
}

bool CreateDirs(const char *path) {
  if (!path) return false;
  // Anything that exists under this name counts, a plain file included.
  if (GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES) return true;
  const size_t len = std::strlen(path);
  // Leaves room in the 1024-byte buffer for an added backslash and the terminator.
  if (len >= 1020) return false;
  char buf[1024];
  std::memcpy(buf, path, len + 1);
  // The loop below acts only at separators, so without a final one the last directory would not be
  // made.
  if (!EndsWithSeparator(buf)) {
    buf[len] = '\\';
    buf[len + 1] = '\0';
  }
  for (char *p = buf; *p != '\0'; ++p) {
    // A GBK lead byte takes its trail byte with it: a trail byte of 0x5C is no separator.
    const auto u = static_cast<unsigned char>(*p);
    if (u >= 0x81 && u <= 0xFE && p[1] != '\0') {
      ++p;
      continue;
    }
    if (*p != '\\') continue;
    *p = '\0';
    // The text is cut at each separator in turn, parents first: "C:\a\b" tries "C:", "C:\a", then
    // "C:\a\b". A leading backslash gives an empty prefix, which is skipped.
    if (buf[0] != '\0' && GetFileAttributes(buf) == INVALID_FILE_ATTRIBUTES) CreateDirectory(buf, nullptr);
    *p = '\\';
  }
  return true;
}
