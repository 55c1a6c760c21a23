#include "platform/Paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/Files.h"
#include "platform/Gbk.h"

namespace platform {

namespace {

std::mutex g_rootMutex;
// The layer stands in for the operating system, so its state outlives every object of the
// program: destructors of the program's own statics may still resolve paths at exit.
std::string &g_driveRoot = *new std::string;  // empty: not chosen yet

std::string DefaultDriveRoot() {
  const char *env = std::getenv("NORVON_DRIVE_ROOT");
  if (env && *env) return env;
  const char *home = std::getenv("HOME");
  std::string base = (home && *home) ? home : "/tmp";
  return base + "/.norvon/drives";
}

std::string StripTrailingSlashes(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char LowerLetter(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string CurrentFolder() {
  char buf[PATH_MAX];
  if (getcwd(buf, sizeof(buf))) return buf;
  return "/";
}

// Native folder of a drive letter; created on first use so that paths below it resolve.
std::string DriveFolder(char letter) {
  letter = LowerLetter(letter);
  if (letter == 'z') return "/";
  std::string folder = DriveRoot() + "/" + std::string(1, letter);
  struct stat st;
  if (stat(folder.c_str(), &st) != 0) {
    // mkdir -p of the root and the letter's folder.
    std::string partial;
    size_t pos = 0;
    while (pos != std::string::npos) {
      pos = folder.find('/', pos + 1);
      partial = folder.substr(0, pos);
      if (!partial.empty()) mkdir(partial.c_str(), 0777);
    }
  }
  return folder;
}

// The drive folder that holds a native path, or "/" when it is on no drive below the root.
std::string DriveFolderOf(const std::string &native) {
  std::string root = DriveRoot();
  if (native.size() >= root.size() + 2 && native.compare(0, root.size(), root) == 0 && native[root.size()] == '/') {
    char letter = native[root.size() + 1];
    if (letter >= 'a' && letter <= 'y' && (native.size() == root.size() + 2 || native[root.size() + 2] == '/'))
      return native.substr(0, root.size() + 2);
  }
  return "/";
}

std::vector<std::string> SplitComponents(std::string_view path) {
  std::vector<std::string> parts;
  std::string cur;
  for (size_t i = 0; i < path.size();) {
    const size_t n = platform::GbkCharLength(path, i);
    if (n == 1 && IsSeparator(path[i])) {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur.append(path.substr(i, n));
    }
    i += n;
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

// Base folder (native, exact) plus the components still to be looked up.
struct Split {
  std::string base;                 // native absolute folder, no trailing slash (except "/")
  std::string floor;                // ".." never climbs above this folder
  std::vector<std::string> parts;   // Windows components after "." and ".." are applied
  bool ok = false;
};

Split SplitWindowsPath(std::string_view win) {
  Split s;
  if (win.empty()) return s;
  std::string_view rest;
  if (win[0] == '/') {
    // Native absolute path.
    s.base = "/";
    s.floor = "/";
    rest = win;
  } else if (win.size() >= 2 && IsDriveLetter(win[0]) && win[1] == ':') {
    s.base = DriveFolder(win[0]);
    s.floor = s.base;
    rest = win.substr(2);
  } else if (IsSeparator(win[0])) {
    if (win.size() >= 2 && IsSeparator(win[1])) return s;  // UNC paths are not offered
    s.base = DriveFolderOf(CurrentFolder());
    s.floor = s.base;
    rest = win;
  } else {
    s.base = CurrentFolder();
    s.floor = DriveFolderOf(s.base);
    rest = win;
  }
  for (auto &part : SplitComponents(rest)) {
    if (part == ".") continue;
    if (part == "..") {
      if (!s.parts.empty()) {
        s.parts.pop_back();
      } else if (s.base != s.floor && s.base != "/") {
        size_t slash = s.base.rfind('/');
        s.base = slash == 0 ? "/" : s.base.substr(0, slash);
      }
      continue;
    }
    s.parts.push_back(part);
  }
  s.ok = true;
  return s;
}

std::string Join(const std::string &folder, const std::string &name) {
  if (folder == "/") return "/" + name;
  return folder + "/" + name;
}

}  // namespace

void SetDriveRoot(const std::string &nativePath) {
  std::lock_guard<std::mutex> lock(g_rootMutex);
  g_driveRoot = nativePath.empty() ? std::string() : StripTrailingSlashes(nativePath);
}

std::string DriveRoot() {
  std::lock_guard<std::mutex> lock(g_rootMutex);
  if (g_driveRoot.empty()) g_driveRoot = StripTrailingSlashes(DefaultDriveRoot());
  return g_driveRoot;
}

namespace {

// The names in folders read lately. A folder is looked in again and again for a name that is
// not there in that spelling (a library that is not installed, a file spelt in other case),
// so its names are kept with the folder's identity and times and read again only when those
// differ. The status change time moves with every change of the names and cannot be set
// back by anyone. A listing read in the same second as the folder's last change is not
// kept: a change later in that second might not move the time.
struct Listing {
  dev_t dev = 0;
  ino_t ino = 0;
  struct timespec modified {}, changed {};
  std::shared_ptr<const std::vector<std::string>> names;
};

std::mutex &ListingLock() {
  static std::mutex m;
  return m;
}
std::unordered_map<std::string, Listing> &Listings() {
  static auto *listings = new std::unordered_map<std::string, Listing>;  // lives for the whole run
  return *listings;
}
constexpr size_t kMaxListings = 64;

bool SameFolder(const Listing &l, const struct stat &st) {
  return l.dev == st.st_dev && l.ino == st.st_ino && l.modified.tv_sec == st.st_mtim.tv_sec &&
         l.modified.tv_nsec == st.st_mtim.tv_nsec && l.changed.tv_sec == st.st_ctim.tv_sec &&
         l.changed.tv_nsec == st.st_ctim.tv_nsec;
}

// The names in folder (without "." and ".."); null when it cannot be read.
std::shared_ptr<const std::vector<std::string>> FolderNames(const std::string &folder) {
  struct stat st;
  if (stat(folder.c_str(), &st) != 0) return nullptr;
  {
    std::lock_guard<std::mutex> lock(ListingLock());
    auto it = Listings().find(folder);
    if (it != Listings().end()) {
      if (SameFolder(it->second, st)) return it->second.names;
      Listings().erase(it);
    }
  }
  DIR *dir = opendir(folder.c_str());
  if (!dir) return nullptr;
  auto names = std::make_shared<std::vector<std::string>>();
  while (struct dirent *e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    names->emplace_back(e->d_name);
  }
  closedir(dir);
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  if (std::max(st.st_mtim.tv_sec, st.st_ctim.tv_sec) + 1 < now.tv_sec) {
    std::lock_guard<std::mutex> lock(ListingLock());
    if (Listings().size() >= kMaxListings) Listings().clear();
    Listings()[folder] = Listing{st.st_dev, st.st_ino, st.st_mtim, st.st_ctim, names};
  }
  return names;
}

}  // namespace

std::string FindEntryNoCase(const std::string &folder, std::string_view name) {
  std::string exact = Join(folder, std::string(name));
  struct stat st;
  if (lstat(exact.c_str(), &st) == 0) return std::string(name);
  const auto names = FolderNames(folder);
  if (!names) return std::string();
  std::string best;
  for (const std::string &n : *names) {
    if (GbkEqualNoCase(n.c_str(), name)) {
      // Several spellings may exist on a case-sensitive file system: take the first by bytes.
      if (best.empty() || n < best) best = n;
    }
  }
  return best;
}

std::string LexicalNativePath(std::string_view winPath) {
  Split s = SplitWindowsPath(winPath);
  if (!s.ok) return std::string();
  std::string cur = s.base;
  for (const auto &part : s.parts) cur = Join(cur, part);
  return cur;
}

std::string ResolvePath(std::string_view winPath) {
  Split s = SplitWindowsPath(winPath);
  if (!s.ok) return std::string();
  std::string cur = s.base;
  bool missing = false;
  for (const auto &part : s.parts) {
    if (!missing) {
      std::string found = FindEntryNoCase(cur, part);
      if (!found.empty()) {
        cur = Join(cur, found);
        continue;
      }
      missing = true;
    }
    cur = Join(cur, part);
  }
  return cur;
}

std::string WindowsPathFromNative(std::string_view nativePath) {
  std::string native(nativePath);
  std::string drive = DriveFolderOf(native);
  std::string win;
  std::string rest;
  if (drive != "/") {
    win = std::string(1, static_cast<char>(drive.back() - 'a' + 'A')) + ":";
    rest = native.substr(drive.size());
  } else {
    win = "Z:";
    rest = native;
  }
  for (char &c : rest)
    if (c == '/') c = '\\';
  if (rest.empty()) rest = "\\";
  return win + rest;
}

std::string ProgramPath() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return std::string();
  return std::string(buf, static_cast<size_t>(n));
}

std::string ProgramFolder() {
  std::string folder, name;
  SplitNativePath(ProgramPath(), &folder, &name);
  return folder;
}

void SplitNativePath(const std::string &path, std::string *folder, std::string *name) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    if (folder) *folder = ".";
    if (name) *name = path;
    return;
  }
  if (folder) *folder = slash == 0 ? "/" : path.substr(0, slash);
  if (name) *name = path.substr(slash + 1);
}

}  // namespace platform

namespace {

DWORD CopyOut(const std::string &text, DWORD bufferLength, LPSTR buffer) {
  if (buffer && bufferLength > text.size()) {
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
  }
  return static_cast<DWORD>(text.size() + 1);
}

}  // namespace

BOOL SetCurrentDirectory(LPCSTR pathName) {
  if (!pathName || !*pathName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string native = platform::ResolvePath(pathName);
  if (native.empty() || chdir(native.c_str()) != 0) {
    int err = native.empty() ? ENOENT : errno;
    SetLastError(err == ENOENT || err == ENOTDIR ? ERROR_PATH_NOT_FOUND : platform::ErrorFromErrno(err));
    return FALSE;
  }
  return TRUE;
}

DWORD GetCurrentDirectory(DWORD bufferLength, LPSTR buffer) {
  return CopyOut(platform::WindowsPathFromNative(platform::LexicalNativePath(".")), bufferLength, buffer);
}

DWORD GetFullPathName(LPCSTR fileName, DWORD bufferLength, LPSTR buffer, LPSTR *filePart) {
  if (filePart) *filePart = nullptr;
  if (!fileName || !*fileName) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  std::string native = platform::LexicalNativePath(fileName);
  if (native.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  std::string win = platform::WindowsPathFromNative(native);
  DWORD r = CopyOut(win, bufferLength, buffer);
  if (r < bufferLength && filePart && win.size() > 3) {
    size_t slash = platform::LastPathSeparator(win);
    if (slash != std::string::npos && slash + 1 < win.size()) *filePart = buffer + slash + 1;
  }
  return r;
}

namespace platform {

size_t LastPathSeparator(std::string_view path) {
  size_t last = std::string_view::npos;
  for (size_t i = 0; i < path.size();) {
    const size_t n = GbkCharLength(path, i);
    if (n == 1 && IsSeparator(path[i])) last = i;
    i += n;
  }
  return last;
}

std::string FindProgramFile(std::string_view name,
                            const std::function<std::vector<std::string>(std::string_view file)> &candidates,
                            const std::function<bool(const std::string &path)> &accept) {
  if (name.empty()) return std::string();
  size_t cut = LastPathSeparator(name);
  std::string folder;
  std::string_view file = name;
  if (cut == std::string_view::npos) {
    folder = ProgramFolder();
  } else {
    folder = ResolvePath(name.substr(0, cut + 1));
    file = name.substr(cut + 1);
  }
  if (folder.empty() || file.empty()) return std::string();
  for (const std::string &candidate : candidates(file)) {
    std::string found = FindEntryNoCase(folder, candidate);
    if (found.empty()) continue;
    std::string path = (folder == "/" ? "" : folder) + "/" + found;
    if (accept(path)) return path;
  }
  return std::string();
}

}  // namespace platform
