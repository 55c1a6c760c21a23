// A file of the platform's layer (CreateFile), closed when it goes out of scope, with the
// positioned reads and writes the data files need. Offsets above 0x7FFFFFFF are refused.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Files.h"

class ScopedFile {
 public:
  // An empty or missing path gives a file that is not open.
  ScopedFile(const char *path, DWORD access, DWORD share, DWORD disposition);
  ~ScopedFile() { Close(); }
  ScopedFile(const ScopedFile &) = delete;
  ScopedFile &operator=(const ScopedFile &) = delete;

  bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }
  void Close();
  uint32_t Size() const;  // 0 when not open
  bool Seek(uint32_t offset) const;
  // Exactly n bytes at offset (n == 0 only seeks).
  bool ReadAt(uint32_t offset, void *buffer, uint32_t n) const;
  // All n bytes at the current position (n == 0 is true when the file is open).
  bool Write(const void *data, size_t n) const;
  bool WriteAt(uint32_t offset, const void *data, size_t n) const { return Seek(offset) && Write(data, n); }
  // Cuts (or extends) the file to length bytes.
  bool Truncate(uint32_t length) const { return Seek(length) && SetEndOfFile(h_); }

 private:
  HANDLE h_;
};
