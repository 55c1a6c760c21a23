/*
 * Keeps one temporary folder for the whole program and builds numbered file names in it.
 * InitTempFolder derives a per-user folder, has it made or checked, and stores its Windows
 * spelling in a static buffer. SetTempFolder fills the same buffer without creating or checking
 * anything. Until one of them succeeds, the buffer is empty and TempFileName yields a bare name
 * such as 7.tmp.
 */
#include "datacore/TempFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/Files.h"
#include "platform/Paths.h"

namespace {

constexpr size_t kMaxFolderLength = 240;
// The two extra bytes hold the backslash SetTempFolder may add to a 240-character folder, and the
// final zero.
char g_folder[kMaxFolderLength + 2] = {};

// A folder of this user alone: made with mode 0700 when missing; an existing one must be a
// real folder (not a link) owned by the user, and loses any group or other access.
bool EnsurePrivateFolder(const std::string &folder) {
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st;
  // lstat does not follow links, so a link to a folder, which mkdir reports as EEXIST, fails the
  // directory test.
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return false;
  if ((st.st_mode & 077) != 0 && chmod(folder.c_str(), st.st_mode & 0700) != 0) return false;
  return true;
}

}  // namespace

bool InitTempFolder() {
  g_folder[0] = '\0';
  char system[MAX_PATH];
  const DWORD n = GetTempPath(sizeof system, system);
  if (n == 0 || n >= sizeof system) return false;
  std::string native = platform::ResolvePath(system);
  if (native.empty()) return false;
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  native += "/norvon-" + std::to_string(static_cast<unsigned long>(geteuid())) + "-tmp";
  if (!EnsurePrivateFolder(native)) return false;
  std::string win = platform::WindowsPathFromNative(native);
  if (win.empty()) return false;
  if (win.back() != '\\') win.push_back('\\');
  if (win.size() > kMaxFolderLength) return false;
  std::memcpy(g_folder, win.c_str(), win.size() + 1);
  return true;
}

const char *TempFolder() { return g_folder; }

void SetTempFolder(const char *folder) {
  g_folder[0] = '\0';
  if (folder == nullptr || *folder == '\0') return;
  const size_t n = std::strlen(folder);
  if (n > kMaxFolderLength) return;
  std::memcpy(g_folder, folder, n + 1);
  if (g_folder[n - 1] != '\\' && g_folder[n - 1] != '/') {
    g_folder[n] = '\\';
    g_folder[n + 1] = '\0';
  }
}

void TempFileName(char *out, size_t outSize, int number) {
  if (out == nullptr || outSize == 0) return;
  std::snprintf(out, outSize, "%s%d.tmp", g_folder, number);
}
