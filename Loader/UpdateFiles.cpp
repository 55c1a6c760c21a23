/*
 * Turns Windows-style paths into native ones and does the loader's work on the files behind them.
 * Creating, copying and changing permissions go through descriptors from one opener, which hands
 * out only regular files owned by the current user. Sizes and times are read and set through
 * CreateFile handles, closed again within each call. The descriptor from CreateOwnerOnlyFile
 * belongs to the caller until CloseFileDescriptor.
 */
#include "Loader/UpdateFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/Files.h"
#include "platform/Paths.h"

namespace loader {

namespace {

// Opens a regular file of the current user without following a link; -1 otherwise.
int OpenOwnFile(const char *winPath, int flags, mode_t mode) {
  if (!winPath) return -1;
  const std::string native = platform::ResolvePath(winPath);
  if (native.empty()) return -1;
  int fd = open(native.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  struct stat st;
  // The checks run on the open descriptor, not on the path, so the file judged is the one the
  // caller gets even if the name is replaced meanwhile.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

int CreateOwnerOnlyFile(const char *winPath) {
  int fd = OpenOwnFile(winPath, O_RDWR | O_CREAT | O_TRUNC, 0600);
  // open applies its mode only to a file it creates, so one that already existed needs fchmod; if
  // that fails, the close sets fd to -1, which is then returned.
  if (fd >= 0 && fchmod(fd, 0600) != 0) CloseFileDescriptor(fd);
  return fd;
}

void CloseFileDescriptor(int &fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

bool WriteAllBytes(int fd, const void *data, size_t size) {
  const char *p = static_cast<const char *>(data);
  while (size > 0) {
    ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool ReadFileStamp(const char *winPath, uint32_t *size, FILETIME *lastWrite) {
  *size = 0;
  *lastWrite = FILETIME{0, 0};
  HANDLE file = CreateFile(winPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD high = 0;
  const DWORD low = GetFileSize(file, &high);
  FILETIME written{0, 0};
  // 0xFFFFFFFF can also be the real low half of a size, so it means failure only together with a
  // last error.
  const bool ok = !(low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) &&
                  GetFileTime(file, nullptr, nullptr, &written);
  CloseHandle(file);
  if (!ok) return false;
  *size = low;
  *lastWrite = written;
  return true;
}

bool CopyPackageFile(const char *fromWinPath, const char *toWinPath) {
  int in = OpenOwnFile(fromWinPath, O_RDONLY, 0);
  if (in < 0) return false;
  // Opened after the source, so a missing source leaves the target's contents alone.
  int out = OpenOwnFile(toWinPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (out < 0) {
    close(in);
    return false;
  }
  bool ok = fchmod(out, 0600) == 0;
  char buffer[65536];
  while (ok) {
    ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    ok = WriteAllBytes(out, buffer, static_cast<size_t>(n));
  }
  close(in);
  // A write error may surface only at close, so its result counts too.
  if (close(out) != 0) ok = false;
  return ok;
}

bool SetFileLastWrite(const char *winPath, const FILETIME &lastWrite) {
  HANDLE file = CreateFile(winPath, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool ok = SetFileTime(file, nullptr, nullptr, &lastWrite);
  CloseHandle(file);
  return ok;
}

bool MakeOwnerExecutable(const char *winPath) {
  int fd = OpenOwnFile(winPath, O_RDONLY, 0);
  if (fd < 0) return false;
  const bool ok = fchmod(fd, 0700) == 0;
  close(fd);
  return ok;
}

}  // namespace loader
