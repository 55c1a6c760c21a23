#include "tradegate/GateFiles.h"

#include <cstring>

#include "platform/Files.h"
#include "platform/Gbk.h"

namespace tradegate {

namespace {

bool WriteAll(HANDLE file, std::string_view data) {
  while (!data.empty()) {
    DWORD chunk = data.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(data.size());
    DWORD written = 0;
    if (!WriteFile(file, data.data(), chunk, &written, nullptr) || written == 0) return false;
    data.remove_prefix(written);
  }
  return true;
}

}  // namespace

bool WriteNewFile(const std::string &path, std::string_view data) {
  HANDLE file = CreateFile(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = WriteAll(file, data);
  CloseHandle(file);
  return ok;
}

bool AppendToFile(const std::string &path, std::string_view data) {
  HANDLE file = CreateFile(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  SetFilePointer(file, 0, nullptr, FILE_END);
  bool ok = WriteAll(file, data);
  CloseHandle(file);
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
  volatile unsigned char *p = static_cast<volatile unsigned char *>(data);
  for (size_t i = 0; i < size; ++i) p[i] = 0;
}

bool GbkContains(std::string_view text, std::string_view needle) {
  if (needle.empty()) return true;
  for (size_t i = 0; i + needle.size() <= text.size(); i += platform::GbkCharLength(text, i)) {
    if (text.compare(i, needle.size(), needle) == 0) return true;
  }
  return false;
}

}  // namespace tradegate
