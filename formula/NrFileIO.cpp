/*
 * Reads a file in one go into a vector, and writes one by way of a temporary neighbour that is
 * renamed over the target. Once the temporary file is open, a write goes through permissions,
 * data, flush, close, hook and rename; the first failure skips the steps that remain, apart from
 * the close. The hook is the sole state shared between calls and is guarded by a mutex.
 */
#include "formula/NrFileIO.h"

#include <mutex>

#include "platform/Files.h"

namespace {

std::mutex g_hookMutex;
std::function<bool(const char *, const char *)> g_replaceHook;

bool RunReplaceHook(const char *temporaryPath, const char *targetPath) {
  std::function<bool(const char *, const char *)> hook;
  {
    // The hook is copied under the lock and run after its release, so a hook that itself calls
    // SetReplaceHookForTests does not deadlock.
    std::lock_guard<std::mutex> guard(g_hookMutex);
    hook = g_replaceHook;
  }
  return !hook || hook(temporaryPath, targetPath);
}

}  // namespace

namespace formula_internal {
void SetReplaceHookForTests(std::function<bool(const char *, const char *)> hook) {
  std::lock_guard<std::mutex> guard(g_hookMutex);
  g_replaceHook = std::move(hook);
}
}  // namespace formula_internal

NrReadFileResult NrReadWholeFile(const char *path, size_t cap, std::vector<uint8_t> *out) {
  out->clear();
  if (!path || !*path) return kNrReadMissing;
  HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? kNrReadMissing : kNrReadFailed;
  }
  DWORD high = 0;
  DWORD low = GetFileSize(file, &high);
  uint64_t size = (static_cast<uint64_t>(high) << 32) | low;
  // Checked before the resize, so an oversized file costs no memory.
  if (size > cap) {
    CloseHandle(file);
    return kNrReadTooLarge;
  }
  out->resize(static_cast<size_t>(size));
  size_t done = 0;
  while (done < out->size()) {
    // ReadFile takes a 32-bit count, so large files go in pieces of at most 256 MiB: 600 MiB is
    // read as 256, 256 and 88.
    DWORD want = static_cast<DWORD>(out->size() - done > 0x10000000 ? 0x10000000 : out->size() - done);
    DWORD got = 0;
    if (!ReadFile(file, out->data() + done, want, &got, nullptr)) {
      CloseHandle(file);
      out->clear();
      return kNrReadFailed;
    }
    if (got == 0) break;  // the file shrank meanwhile: keep what is there
    done += got;
  }
  out->resize(done);
  CloseHandle(file);
  return kNrReadOk;
}

std::string NrTemporaryPathFor(const char *path) { return std::string(path ? path : "") + ".tmp"; }

NrWriteFileResult NrWriteFileReplacing(const char *path, const void *data, size_t size) {
  if (!path || !*path) return kNrWriteOpenFailed;
  const std::string temporary = NrTemporaryPathFor(path);
  HANDLE file = CreateFile(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return kNrWriteOpenFailed;
  const uint8_t *bytes = static_cast<const uint8_t *>(data);
  size_t done = 0;
  // The new file is no more open to other users than the one it replaces.
  bool ok = platform::KeepPermissionsOf(path, file) != FALSE;
  while (ok && done < size) {
    DWORD want = static_cast<DWORD>(size - done > 0x10000000 ? 0x10000000 : size - done);
    DWORD written = 0;
    // A short write counts as a failure, so a truncated file does not reach the rename.
    ok = WriteFile(file, bytes + done, want, &written, nullptr) && written == want;
    done += written;
  }
  ok = ok && FlushFileBuffers(file);
  // The handle was opened with share mode 0, so it must be closed before the rename can move the
  // file.
  CloseHandle(file);
  ok = ok && RunReplaceHook(temporary.c_str(), path);
  ok = ok && MoveFileEx(temporary.c_str(), path, MOVEFILE_REPLACE_EXISTING);
  if (!ok) {
    DeleteFile(temporary.c_str());
    return kNrWriteFailed;
  }
  return kNrWriteOk;
}
