/*
 * Reads a file whole and keeps a mutex-guarded set of the files whose last read failed although
 * they were not reported missing. ReadStoreFile updates the set after each read of a non-empty
 * path, and StoreFileHeld looks the same key up in it.
 */
#include "elib/StoreFileRead.h"

#include <mutex>
#include <set>

#include "platform/Files.h"
#include "platform/Paths.h"

namespace {

std::mutex g_heldLock;

// Call only with g_heldLock taken; the lock guards the set's contents.
std::set<std::string> &HeldFiles() {
  static std::set<std::string> held;
  return held;
}

// One key per file, however its path is spelled.
std::string Key(const std::string &path) {
  std::string native = platform::ResolvePath(path);
  return native.empty() ? path : native;
}

StoreFileRead ReadWhole(const std::string &path, std::string *out) {
  HANDLE h = CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? StoreFileRead::Missing
                                                                          : StoreFileRead::Unreadable;
  }
  char piece[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(h, piece, sizeof piece, &got, nullptr)) {
      CloseHandle(h);
      // Drop the pieces already appended, so a failed read never passes for a short file.
      out->clear();
      return StoreFileRead::Unreadable;
    }
    if (got == 0) break;
    out->append(piece, got);
  }
  CloseHandle(h);
  return StoreFileRead::Read;
}

}  // namespace

StoreFileRead ReadStoreFile(const std::string &path, std::string *out, bool *newlyHeld) {
  out->clear();
  const StoreFileRead read = path.empty() ? StoreFileRead::Missing : ReadWhole(path, out);
  bool held = false;
  if (!path.empty()) {
    const std::string key = Key(path);
    std::lock_guard<std::mutex> lock(g_heldLock);
    // insert reports true only for a key not yet in the set, which makes newlyHeld true once per
    // hold.
    if (read == StoreFileRead::Unreadable) held = HeldFiles().insert(key).second;
    else HeldFiles().erase(key);
  }
  if (newlyHeld) *newlyHeld = held;
  return read;
}

bool StoreFileHeld(const std::string &path) {
  if (path.empty()) return false;
  const std::string key = Key(path);
  std::lock_guard<std::mutex> lock(g_heldLock);
  return HeldFiles().count(key) != 0;
}
