#include "platform/Profile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/FileCalls.h"
#include "platform/Files.h"
#include "platform/Gbk.h"
#include "platform/Paths.h"

namespace {

struct Line {
  enum Type { Other, Section, Entry };
  Type type = Other;
  std::string text;   // the whole line, without its line end
  std::string name;   // section name or key, trimmed
  std::string value;  // value, trimmed, quotes kept
  bool hasEquals = false;
};

struct SectionIndex {
  size_t header = 0;                           // line of the (first) header
  size_t end = 0;                              // line after the section's last line
  std::vector<size_t> entries;                 // entry lines in order
  std::unordered_map<std::string, size_t> keys;  // upper-cased key -> first entry line
};

struct IniFile {
  std::vector<Line> lines;
  std::vector<std::string> sectionOrder;                  // upper-cased, first occurrences
  std::unordered_map<std::string, SectionIndex> sections;  // upper-cased name -> first section
  // What the file on disk looked like when it was read.
  bool exists = false;
  bool unreadable = false;  // present on disk but could not be read: never written over
  off_t size = 0;
  struct timespec mtime {};
  struct timespec ctime {};
  ino_t inode = 0;
};

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return std::string(s.substr(b, e - b));
}

Line ParseLine(std::string text) {
  Line line;
  std::string t = Trim(text);
  line.text = std::move(text);
  if (t.empty() || t[0] == ';') return line;
  if (t[0] == '[') {
    size_t close = t.find(']');
    line.type = Line::Section;
    line.name = Trim(std::string_view(t).substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return line;
  }
  line.type = Line::Entry;
  size_t eq = t.find('=');
  if (eq == std::string::npos) {
    line.name = t;
  } else {
    line.hasEquals = true;
    line.name = Trim(std::string_view(t).substr(0, eq));
    line.value = Trim(std::string_view(t).substr(eq + 1));
  }
  return line;
}

void Reindex(IniFile &ini) {
  ini.sections.clear();
  ini.sectionOrder.clear();
  SectionIndex *current = nullptr;
  bool currentIsFirst = false;
  for (size_t i = 0; i < ini.lines.size(); ++i) {
    const Line &line = ini.lines[i];
    if (line.type == Line::Section) {
      if (current && currentIsFirst) current->end = i;
      std::string key = platform::GbkUpper(line.name);
      auto it = ini.sections.find(key);
      if (it == ini.sections.end()) {
        current = &ini.sections[key];
        current->header = i;
        current->end = ini.lines.size();
        ini.sectionOrder.push_back(key);
        currentIsFirst = true;
      } else {
        // A repeated section: its keys are not seen, as the first one wins.
        current = &it->second;
        currentIsFirst = false;
      }
    } else if (line.type == Line::Entry && current && currentIsFirst) {
      current->entries.push_back(i);
      current->keys.emplace(platform::GbkUpper(line.name), i);
    }
  }
}

bool ReadWholeFile(const std::string &path, std::string *data, struct stat *st) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  if (fstat(fd, st) != 0) {
    close(fd);
    return false;
  }
  data->clear();
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof(buf));
    if (n < 0) {
      if (errno == EINTR) continue;
      close(fd);
      return false;
    }
    if (n == 0) break;
    data->append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

void Parse(const std::string &data, IniFile &ini) {
  ini.lines.clear();
  size_t pos = 0;
  // A UTF-8 byte-order mark is not part of the first line.
  if (data.size() >= 3 && data.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
  while (pos < data.size()) {
    size_t nl = data.find('\n', pos);
    size_t end = nl == std::string::npos ? data.size() : nl;
    size_t textEnd = end;
    if (textEnd > pos && data[textEnd - 1] == '\r') --textEnd;
    ini.lines.push_back(ParseLine(data.substr(pos, textEnd - pos)));
    pos = nl == std::string::npos ? data.size() : nl + 1;
  }
  Reindex(ini);
}

bool SameStamp(const struct timespec &a, const struct timespec &b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

void RememberStamp(IniFile &ini, const struct stat &st) {
  ini.exists = true;
  ini.size = st.st_size;
  ini.mtime = st.st_mtim;
  ini.ctime = st.st_ctim;
  ini.inode = st.st_ino;
}

class ProfileCache {
 public:
  std::mutex mutex;

  // The parsed file at a native path, re-read when it changed on disk. Never null; a
  // missing file is an empty one with exists == false.
  std::shared_ptr<IniFile> Get(const std::string &native) {
    struct stat st;
    bool present = stat(native.c_str(), &st) == 0;
    auto it = files_.find(native);
    if (it != files_.end()) {
      IniFile &ini = *it->second;
      if (!present && !ini.exists) return it->second;
      if (present && ini.exists && ini.size == st.st_size && ini.inode == st.st_ino &&
          SameStamp(ini.mtime, st.st_mtim) && SameStamp(ini.ctime, st.st_ctim))
        return it->second;
    }
    auto ini = std::make_shared<IniFile>();
    std::string data;
    struct stat readSt;
    if (present && S_ISREG(st.st_mode) && ReadWholeFile(native, &data, &readSt)) {
      Parse(data, *ini);
      RememberStamp(*ini, readSt);
    } else {
      Reindex(*ini);
      if (present) {
        // Not cached: the next call tries again.
        ini->unreadable = true;
        return ini;
      }
    }
    files_[native] = ini;
    return ini;
  }

  void Put(const std::string &native, std::shared_ptr<IniFile> ini) { files_[native] = std::move(ini); }
  void Clear() {
    files_.clear();
    resolved_.clear();
  }

  // Path resolution is remembered too: a start-up reads hundreds of keys of a few files.
  std::string Resolve(const char *winPath) {
    char cwd[PATH_MAX];
    std::string key = std::string(getcwd(cwd, sizeof(cwd)) ? cwd : "") + '\n' + winPath;
    auto it = resolved_.find(key);
    if (it != resolved_.end()) {
      struct stat st;
      if (stat(it->second.c_str(), &st) == 0) return it->second;
      resolved_.erase(it);
    }
    std::string native = platform::ResolvePath(winPath);
    if (!native.empty()) {
      struct stat st;
      if (stat(native.c_str(), &st) == 0) {
        if (resolved_.size() > 256) resolved_.clear();
        resolved_[key] = native;
      }
    }
    return native;
  }

 private:
  std::unordered_map<std::string, std::shared_ptr<IniFile>> files_;
  std::unordered_map<std::string, std::string> resolved_;
};

ProfileCache &Cache() {
  static auto *cache = new ProfileCache;
  return *cache;
}

// Copies a text into a caller's buffer, cut to size-1 bytes on a character boundary.
DWORD CopyValue(const std::string &text, LPSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  return static_cast<DWORD>(platform::CopyGbkField(buffer, size, text));
}

// Copies a list of names as NUL-separated names ending in an extra NUL. When it does not
// fit, the list is cut so that two NULs end the buffer and size-2 is returned.
DWORD CopyList(const std::vector<std::string> &items, LPSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  std::string all;
  for (const auto &item : items) {
    all += item;
    all.push_back('\0');
  }
  if (all.size() + 1 <= size) {
    std::memcpy(buffer, all.data(), all.size());
    buffer[all.size()] = '\0';
    if (all.empty() && size >= 2) buffer[1] = '\0';
    return static_cast<DWORD>(all.size());
  }
  if (size < 2) {
    buffer[0] = '\0';
    return 0;
  }
  size_t keep = size - 2;
  std::memcpy(buffer, all.data(), keep);
  // Do not leave half a character at the end of the last (cut) name.
  size_t lastStart = keep;
  while (lastStart > 0 && all[lastStart - 1] != '\0') --lastStart;
  size_t safe = platform::GbkSafeLength(std::string_view(all).substr(lastStart), keep - lastStart);
  std::memset(buffer + lastStart + safe, 0, keep - lastStart - safe);
  buffer[size - 2] = '\0';
  buffer[size - 1] = '\0';
  return static_cast<DWORD>(size - 2);
}

std::string Unquote(const std::string &value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

const SectionIndex *FindSection(const IniFile &ini, const char *section) {
  auto it = ini.sections.find(platform::GbkUpper(Trim(section)));
  return it == ini.sections.end() ? nullptr : &it->second;
}

const Line *FindEntry(const IniFile &ini, const char *section, const char *key) {
  const SectionIndex *s = FindSection(ini, section);
  if (!s) return nullptr;
  auto it = s->keys.find(platform::GbkUpper(Trim(key)));
  return it == s->keys.end() ? nullptr : &ini.lines[it->second];
}

// The writer's temporary files: ".<file name>.~w" and six characters of mkostemp, in the
// file's folder. One left behind by an interrupted write of an earlier run is removed at the
// next write into that folder; one younger than this program may belong to a write that is
// still going on, and stays.
constexpr char kTempMark[] = ".~w";
constexpr size_t kTempSuffix = sizeof kTempMark - 1 + 6;

struct timespec ProgramStart() {
  static const struct timespec start = [] {
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return t;
  }();
  return start;
}
// Taken while the program's statics are made, before any write.
[[maybe_unused]] const struct timespec g_programStarted = ProgramStart();

bool IsWriterTemp(const char *name) {
  const size_t n = std::strlen(name);
  if (n < 2 + kTempSuffix || name[0] != '.') return false;
  return std::memcmp(name + n - kTempSuffix, kTempMark, sizeof kTempMark - 1) == 0;
}

void RemoveOldTemps(const std::string &folder) {
  DIR *dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  const struct timespec start = ProgramStart();
  const std::string prefix = folder == "/" ? "" : folder;
  while (const dirent *e = readdir(dir)) {
    if (!IsWriterTemp(e->d_name)) continue;
    const std::string path = prefix + "/" + e->d_name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) continue;
    const bool older = st.st_mtim.tv_sec < start.tv_sec ||
                       (st.st_mtim.tv_sec == start.tv_sec && st.st_mtim.tv_nsec < start.tv_nsec);
    if (older && platform::PassFileCall() == platform::FileCallGate::Go) unlink(path.c_str());
  }
  closedir(dir);
}

// Writes the lines through a temporary file in the same folder, flushed to the disk before
// it is renamed over the file, so that the file is always the old one or the new one whole.
// On any failure the temporary file goes and the file stays as it was.
bool WriteIni(const std::string &native, IniFile &ini) {
  std::string data;
  for (const auto &line : ini.lines) {
    data += line.text;
    data += "\r\n";
  }
  std::string folder, name;
  platform::SplitNativePath(native, &folder, &name);
  struct stat folderSt;
  if (stat(folder.c_str(), &folderSt) != 0 || !S_ISDIR(folderSt.st_mode)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  RemoveOldTemps(folder);
  std::string tmp = (folder == "/" ? "" : folder) + "/." + name + kTempMark + "XXXXXX";
  std::vector<char> tmpName(tmp.begin(), tmp.end());
  tmpName.push_back('\0');
  if (platform::PassFileCall() != platform::FileCallGate::Go) {
    SetLastError(ERROR_DISK_FULL);
    return false;
  }
  int fd = mkostemp(tmpName.data(), O_CLOEXEC);
  if (fd < 0) {
    SetLastError(platform::ErrorFromErrno(errno));
    return false;
  }
  struct stat old;
  mode_t mode = 0666;
  if (stat(native.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode &= ~mask;
  }
  fchmod(fd, mode);
  size_t off = 0;
  bool ok = true;
  int err = 0;
  size_t wanted = data.size();
  const platform::FileCallGate gate = platform::PassFileCall();
  if (gate == platform::FileCallGate::Fail) {
    ok = false;
    err = ENOSPC;
  } else if (gate == platform::FileCallGate::Half) {
    wanted = data.size() / 2;
  }
  while (ok && off < wanted) {
    ssize_t n = write(fd, data.data() + off, wanted - off);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      err = errno;
      break;
    }
    off += static_cast<size_t>(n);
  }
  if (ok && off < data.size()) {
    ok = false;
    err = ENOSPC;
  }
  if (ok && platform::PassFileCall() != platform::FileCallGate::Go) {
    ok = false;
    err = EIO;
  } else if (ok && fsync(fd) != 0) {
    ok = false;
    err = errno;
  }
  if (close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && platform::PassFileCall() != platform::FileCallGate::Go) {
    ok = false;
    err = EIO;
  } else if (ok && rename(tmpName.data(), native.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    if (platform::PassFileCall() == platform::FileCallGate::Go) unlink(tmpName.data());
    SetLastError(platform::ErrorFromErrno(err));
    return false;
  }
  struct stat st;
  if (stat(native.c_str(), &st) == 0) RememberStamp(ini, st);
  return true;
}

Line MakeEntry(const std::string &key, const char *value) {
  return ParseLine(key + "=" + value);
}

}  // namespace

namespace platform {

void FlushProfileCache() {
  std::lock_guard<std::mutex> lock(Cache().mutex);
  Cache().Clear();
}

}  // namespace platform

DWORD GetPrivateProfileString(LPCSTR appName, LPCSTR keyName, LPCSTR defaultValue, LPSTR returnedString,
                              DWORD size, LPCSTR fileName) {
  if (!returnedString || size == 0) return 0;
  if (!fileName || !*fileName) {
    returnedString[0] = '\0';
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  ProfileCache &cache = Cache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  std::string native = cache.Resolve(fileName);
  std::shared_ptr<IniFile> ini = native.empty() ? std::make_shared<IniFile>() : cache.Get(native);
  SetLastError(ini->exists ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
  if (!appName) {
    std::vector<std::string> names;
    for (const auto &key : ini->sectionOrder) names.push_back(ini->lines[ini->sections.at(key).header].name);
    return CopyList(names, returnedString, size);
  }
  if (!keyName) {
    std::vector<std::string> keys;
    if (const SectionIndex *s = FindSection(*ini, appName))
      for (size_t i : s->entries) keys.push_back(ini->lines[i].name);
    return CopyList(keys, returnedString, size);
  }
  if (const Line *entry = FindEntry(*ini, appName, keyName)) return CopyValue(Unquote(entry->value), returnedString, size);
  if (ini->exists) SetLastError(ERROR_FILE_NOT_FOUND);
  std::string def = defaultValue ? defaultValue : "";
  while (!def.empty() && (def.back() == ' ' || def.back() == '\t')) def.pop_back();
  return CopyValue(def, returnedString, size);
}

UINT GetPrivateProfileInt(LPCSTR appName, LPCSTR keyName, INT defaultValue, LPCSTR fileName) {
  if (!appName || !keyName) return static_cast<UINT>(defaultValue);
  char buf[256];
  GetPrivateProfileString(appName, keyName, "", buf, sizeof(buf), fileName);
  const char *p = buf;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  if (*p < '0' || *p > '9') return static_cast<UINT>(defaultValue);
  UINT value = 0;
  while (*p >= '0' && *p <= '9') value = value * 10u + static_cast<UINT>(*p++ - '0');
  return negative ? 0u - value : value;
}

DWORD GetPrivateProfileSection(LPCSTR appName, LPSTR returnedString, DWORD size, LPCSTR fileName) {
  if (!returnedString || size == 0) return 0;
  if (!appName || !fileName || !*fileName) {
    returnedString[0] = '\0';
    if (size >= 2) returnedString[1] = '\0';
    return 0;
  }
  ProfileCache &cache = Cache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  std::string native = cache.Resolve(fileName);
  std::shared_ptr<IniFile> ini = native.empty() ? std::make_shared<IniFile>() : cache.Get(native);
  std::vector<std::string> lines;
  if (const SectionIndex *s = FindSection(*ini, appName)) {
    for (size_t i : s->entries) {
      const Line &line = ini->lines[i];
      lines.push_back(line.hasEquals ? line.name + "=" + line.value : line.name);
    }
  }
  return CopyList(lines, returnedString, size);
}

DWORD GetPrivateProfileSectionNames(LPSTR returnedBuffer, DWORD size, LPCSTR fileName) {
  return GetPrivateProfileString(nullptr, nullptr, nullptr, returnedBuffer, size, fileName);
}

namespace {

// Edits a copy of the parsed file and writes it whole; the cache takes the copy only once
// it is written, so a failed write leaves the cache as the file is. The edit answers false
// when it changes nothing (nothing is written then).
BOOL EditIni(LPCSTR fileName, const std::function<bool(IniFile &ini, const IniFile &current)> &edit) {
  if (!fileName || !*fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ProfileCache &cache = Cache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  std::string native = cache.Resolve(fileName);
  if (native.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  std::shared_ptr<IniFile> current = cache.Get(native);
  if (current->unreadable) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  auto ini = std::make_shared<IniFile>(*current);
  if (!edit(*ini, *current)) return TRUE;
  Reindex(*ini);
  if (!WriteIni(native, *ini)) return FALSE;
  // The written state is the cached one now (its stamp is the new file's).
  cache.Put(native, ini);
  return TRUE;
}

void AppendSection(std::vector<Line> &lines, const char *appName) {
  if (!lines.empty() && !Trim(lines.back().text).empty()) lines.push_back(Line());
  lines.push_back(ParseLine("[" + std::string(appName) + "]"));
}

}  // namespace

BOOL WritePrivateProfileSection(LPCSTR appName, LPCSTR keysAndValues, LPCSTR fileName) {
  if (!keysAndValues) return WritePrivateProfileString(appName, nullptr, nullptr, fileName);
  if (!appName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<Line> fresh;
  for (const char *p = keysAndValues; *p; p += std::strlen(p) + 1) {
    Line line = ParseLine(p);
    if (line.type == Line::Entry) fresh.push_back(std::move(line));
  }
  const std::string sectionKey = platform::GbkUpper(Trim(appName));
  return EditIni(fileName, [&](IniFile &ini, const IniFile &) {
    // The lines of every section of this name go; the new ones take the first one's place.
    std::vector<Line> kept;
    bool dropping = false, placed = false, blankDropped = false;
    for (auto &line : ini.lines) {
      if (line.type == Line::Section) {
        // The blank line that parted the old section from the next one stays.
        if (dropping && blankDropped) kept.push_back(Line());
        dropping = platform::GbkUpper(line.name) == sectionKey;
        blankDropped = false;
        if (dropping && !placed) {
          kept.push_back(std::move(line));
          kept.insert(kept.end(), fresh.begin(), fresh.end());
          placed = true;
          continue;
        }
      }
      if (!dropping) kept.push_back(std::move(line));
      else if (line.type != Line::Section) blankDropped = Trim(line.text).empty();
    }
    if (!placed) {
      AppendSection(kept, appName);
      kept.insert(kept.end(), fresh.begin(), fresh.end());
    }
    ini.lines = std::move(kept);
    return true;
  });
}

BOOL WritePrivateProfileString(LPCSTR appName, LPCSTR keyName, LPCSTR value, LPCSTR fileName) {
  if (!appName) {
    if (!keyName && !value) {
      // All null: flush the cache (writes are never held back, so this only forgets).
      ProfileCache &cache = Cache();
      std::lock_guard<std::mutex> lock(cache.mutex);
      cache.Clear();
      return TRUE;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string sectionKey = platform::GbkUpper(Trim(appName));
  return EditIni(fileName, [&](IniFile &ini, const IniFile &current) {
    auto sit = ini.sections.find(sectionKey);
    if (!keyName) {
      // Delete every section of this name with its lines.
      if (sit == ini.sections.end()) return false;
      std::vector<Line> kept;
      bool dropping = false;
      for (auto &line : ini.lines) {
        if (line.type == Line::Section) dropping = platform::GbkUpper(line.name) == sectionKey;
        if (!dropping) kept.push_back(std::move(line));
      }
      ini.lines = std::move(kept);
    } else if (!value) {
      if (sit == ini.sections.end()) return false;
      auto kit = sit->second.keys.find(platform::GbkUpper(Trim(keyName)));
      if (kit == sit->second.keys.end()) return false;
      ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(kit->second));
    } else {
      std::string key = Trim(keyName);
      if (sit == ini.sections.end()) {
        AppendSection(ini.lines, appName);
        ini.lines.push_back(MakeEntry(key, value));
      } else {
        auto kit = sit->second.keys.find(platform::GbkUpper(key));
        if (kit != sit->second.keys.end()) {
          Line &line = ini.lines[kit->second];
          if (line.hasEquals && line.value == Trim(value) && current.exists) return false;  // unchanged
          line = MakeEntry(line.name, value);
        } else {
          size_t at = sit->second.entries.empty() ? sit->second.header + 1 : sit->second.entries.back() + 1;
          ini.lines.insert(ini.lines.begin() + static_cast<std::ptrdiff_t>(at), MakeEntry(key, value));
        }
      }
    }
    return true;
  });
}
