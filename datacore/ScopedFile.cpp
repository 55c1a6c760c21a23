/*
 * Wraps one file handle; reads, writes and seeks check it first, so a failed open surfaces as
 * their false result.
 */
#include "datacore/ScopedFile.h"

ScopedFile::ScopedFile(const char *path, DWORD access, DWORD share, DWORD disposition)
    : h_(path && *path ? CreateFile(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr)
                       : INVALID_HANDLE_VALUE) {}

void ScopedFile::Close() {
  if (ok()) CloseHandle(h_);
  // Makes a second Close, such as the destructor's after an explicit one, harmless.
  h_ = INVALID_HANDLE_VALUE;
}

uint32_t ScopedFile::Size() const { return ok() ? GetFileSize(h_, nullptr) : 0; }

bool ScopedFile::Seek(uint32_t offset) const {
  // The limit keeps the LONG cast from turning negative.
  return ok() && offset <= 0x7FFFFFFFu &&
         SetFilePointer(h_, static_cast<LONG>(offset), nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
}

bool ScopedFile::ReadAt(uint32_t offset, void *buffer, uint32_t n) const {
  if (!Seek(offset)) return false;
  DWORD got = 0;
  // A read cut short by the end of the file fails.
  return n == 0 || (ReadFile(h_, buffer, n, &got, nullptr) && got == n);
}

bool ScopedFile::Write(const void *data, size_t n) const {
  if (n == 0) return ok();
  DWORD put = 0;
  return ok() && n <= 0x7FFFFFFFu && WriteFile(h_, data, static_cast<DWORD>(n), &put, nullptr) && put == n;
}
