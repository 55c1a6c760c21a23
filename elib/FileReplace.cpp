/*
 * Replaces a file by writing the pieces to a temporary neighbour, flushing it and renaming it over
 * the target, so a failure before the rename leaves the old content in place. The folder is
 * flushed last, so false can also mean that the new content is already there.
 */
#include "elib/FileReplace.h"

#include <algorithm>
#include <string>

#include "platform/Files.h"

namespace {

// Writes all n bytes at the file's position.
bool WriteAll(HANDLE h, const void *data, size_t n) {
  const auto *p = static_cast<const char *>(data);
  while (n > 0) {
    // WriteFile takes a 32-bit count, so large data goes out in steps of at most 1 GiB: 2.5 GiB
    // takes three writes.
    const DWORD piece = static_cast<DWORD>(std::min<size_t>(n, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(h, p, piece, &written, nullptr) || written != piece) return false;
    p += piece;
    n -= piece;
  }
  return true;
}

std::string FolderOf(const std::string &path) {
  // "C:\d\a.txt" gives "C:\d", "\a.txt" gives "\" and a bare "a.txt" gives ".".
  const size_t slash = path.find_last_of("\\/");
  if (slash == std::string::npos) return ".";
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

}  // namespace

bool ReplaceFileWith(const char *path, std::initializer_list<FilePiece> pieces) {
  if (path == nullptr || *path == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const std::string target = path;
  const std::string temporary = target + ".tmp";
  HANDLE h = CreateFile(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  // The new file is no more open to other users than the one it replaces.
  bool ok = platform::KeepPermissionsOf(path, h) != FALSE;
  for (const FilePiece &p : pieces) {
    if (!ok) break;
    if (p.size > 0 && (p.data == nullptr || !WriteAll(h, p.data, p.size))) {
      ok = false;
      break;
    }
  }
  ok = ok && FlushFileBuffers(h);
  // Saved now, because CloseHandle and DeleteFile can overwrite the thread's last error.
  DWORD error = ok ? ERROR_SUCCESS : GetLastError();
  if (!CloseHandle(h) && ok) {
    ok = false;
    error = GetLastError();
  }
  ok = ok && MoveFileEx(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING);
  if (!ok) {
    if (error == ERROR_SUCCESS) error = GetLastError();
    DeleteFile(temporary.c_str());
    SetLastError(error == ERROR_SUCCESS ? ERROR_WRITE_FAULT : error);
    return false;
  }
  return platform::FlushFolder(FolderOf(target).c_str()) != FALSE;
}
