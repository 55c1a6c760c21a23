/*
 * Writes whole texts to disk and answers small questions about paths, names and GBK text. Both
 * writers share one opener, which yields a checked descriptor, and one loop that drains the text
 * into it; they differ only in the open flag, truncate or append. Folder and file checks go
 * through Windows-style calls instead. Nothing here keeps state between calls, and no failure is
 * logged.
 */
#include "tradegate/GateFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Files.h"
#include "platform/Gbk.h"
#include "platform/Paths.h"

namespace tradegate {

namespace {

// Opens a file for writing, created owner-only (the plug-in's files hold the investor's
// account data); an existing file that others could read is closed to them first.
int OpenOwnerOnly(const std::string &path, int flags) {
  const std::string native = platform::ResolvePath(path);
  if (native.empty()) return -1;
  // O_NOFOLLOW makes the open fail when the last path component is a symbolic link. The mode 0600
  // counts only for a file created by this call.
  int fd = open(native.c_str(), flags | O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return -1;
  struct stat st;
  // Asked of the descriptor, not the path, so the answer concerns the file that was really opened.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  // Keeps only the owner's bits: an existing 0644 file becomes 0600.
  if ((st.st_mode & 077) != 0) fchmod(fd, st.st_mode & 0700);
  return fd;
}

// One write call for the whole text where the system allows it.
bool WriteAll(int fd, std::string_view data) {
  // write may take only part of the text, so the loop goes on with the rest. An empty text
  // succeeds without a write.
  while (!data.empty()) {
    ssize_t n = write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

bool WriteNewFile(const std::string &path, std::string_view data) {
  int fd = OpenOwnerOnly(path, O_TRUNC);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, data);
  close(fd);
  return ok;
}

bool AppendToFile(const std::string &path, std::string_view data) {
  int fd = OpenOwnerOnly(path, O_APPEND);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, data);
  close(fd);
  return ok;
}

bool FileExists(const std::string &path) {
  DWORD attributes = GetFileAttributes(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::string &path) {
  DWORD attributes = GetFileAttributes(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool CreateFolderPath(const std::string &folder) {
  if (folder.empty() || folder.size() > 4089) return false;
  for (size_t i = 0; i < folder.size(); ++i) {
    if (folder[i] != '\\' && folder[i] != '/') continue;
    // A separator at the start, after a drive colon or after a dot ends no level to create.
    // "C:\a\b" creates "C:\a" here and the full path after the loop.
    if (i == 0 || folder[i - 1] == ':' || folder[i - 1] == '.') continue;
    std::string level = folder.substr(0, i);
    if (!FolderExists(level)) CreateDirectory(level.c_str(), nullptr);
  }
  if (!FolderExists(folder)) CreateDirectory(folder.c_str(), nullptr);
  return FolderExists(folder);
}

void CopyFolderFiles(const std::string &source, const std::string &destination) {
  WIN32_FIND_DATA found;
  HANDLE find = FindFirstFile((source + "*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    std::string name(found.cFileName);
    if (name.empty() || name == "." || name == "..") continue;
    CopyFile((source + name).c_str(), (destination + name).c_str(), TRUE);
  } while (FindNextFile(find, &found));
  FindClose(find);
}

bool IsPlainName(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!ok) return false;
  }
  return true;
}

bool IsPlainDate(std::string_view text) {
  if (text.size() != 8) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

void WipeSecret(void *data, size_t size) {
  // Through a volatile pointer the compiler may not drop these writes as dead stores.
  volatile unsigned char *p = static_cast<volatile unsigned char *>(data);
  for (size_t i = 0; i < size; ++i) p[i] = 0;
}

bool GbkContains(std::string_view text, std::string_view needle) {
  if (needle.empty()) return true;
  // Steps by whole characters, because the second byte of a GBK character can equal an ASCII byte
  // such as '|'.
  for (size_t i = 0; i + needle.size() <= text.size(); i += platform::GbkCharLength(text, i)) {
    if (text.compare(i, needle.size(), needle) == 0) return true;
  }
  return false;
}

}  // namespace tradegate
