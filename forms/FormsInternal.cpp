// Shared helpers of the class library: files, text, the table of windows bound to
// controls, child window ids.
#include "forms/FormsInternal.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <unordered_map>

#include "platform/Gbk.h"
#include "platform/Paths.h"
#include "platform/TempFile.h"

namespace forms {

namespace {

// Reads and writes files, cuts text into parts, tests caption accelerators and keeps the
// process-wide table that leads from a window handle to its control. Reads and writes first turn
// the path into a native one, and a write fills a temporary file that is then renamed over the
// target. The window table and the child ids share one mutex. The control being created and the
// key already handled are kept per thread, so they need no lock.
std::string NativePath(const std::string &path) {
  std::string native = platform::ResolvePath(path);
  if (native.empty()) native = platform::LexicalNativePath(path);
  return native;
}

}  // namespace

bool ReadFileBytes(const std::string &path, std::string *data) {
  data->clear();
  const std::string native = NativePath(path);
  if (native.empty()) return false;
  FILE *f = std::fopen(native.c_str(), "rb");
  if (!f) return false;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) data->append(buf, n);
  // fread returns 0 both at the end and on an error, so only ferror tells them apart. After an
  // error data keeps the bytes read so far.
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool WriteFileBytes(const std::string &path, const std::string &data) {
  const std::string native = NativePath(path);
  if (native.empty()) return false;
  std::string tmp;
  FILE *f = platform::OpenUniqueTempFile(native, &tmp);
  if (!f) return false;
  const bool written = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  // fclose writes out what is still buffered, so a full disk may show only here. The rename has to
  // wait for it, or a half-written file could replace the old one.
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed || std::rename(tmp.c_str(), native.c_str()) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

std::string TempFilePath(const char *stem, const char *extension) {
  static std::atomic<unsigned> counter{0};
  const char *dir = std::getenv("TMPDIR");
  char buf[512];
  // The process id keeps two programs apart, the counter two calls in one program. Only the name
  // is made, no file.
  std::snprintf(buf, sizeof(buf), "%s/norvon-forms-%s-%d-%u%s", dir && *dir ? dir : "/tmp", stem,
                static_cast<int>(getpid()), counter.fetch_add(1), extension);
  return buf;
}

void RemoveFile(const std::string &path) { std::remove(path.c_str()); }

std::vector<std::string> SplitAt(const std::string &text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  // Runs one step past the end so that the last part is stored too: "a.b" is cut at i = 1 and at i
  // = 3.
  for (size_t i = 0; i <= text.size(); i += (i < text.size() ? platform::GbkCharLength(text, i) : 1)) {
    if (i == text.size() || text[i] == separator) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

std::vector<std::string> SplitLines(const std::string &text) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      // Without this skip "a\r\nb" would get an empty line between a and b.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      continue;
    }
    line.push_back(c);
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

bool IsAccel(unsigned ch, const std::string &caption) {
  for (size_t i = 0; i < caption.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(caption[i]);
    if (platform::IsGbkLeadByte(c) && i + 1 < caption.size()) {
      ++i;
      continue;
    }
    if (c != '&' || i + 1 >= caption.size()) continue;
    const unsigned char next = static_cast<unsigned char>(caption[i + 1]);
    if (next == '&') {
      ++i;
      continue;
    }
    auto upper = [](unsigned v) { return (v >= 'a' && v <= 'z') ? v - 32 : v; };
    // The first single "&" decides, match or not; later ones are not looked at. For "&File" both
    // 'f' and 'F' become 70.
    return upper(next) == upper(ch & 0xFF);
  }
  return false;
}

namespace {

struct WindowTable {
  std::mutex lock;
  std::unordered_map<HWND, TWinControl *> controls;
  std::set<int> ids;
  int nextId = 1000;
};

// Allocated once and not deleted, so controls destroyed while the program exits can still unbind.
WindowTable &W() {
  static WindowTable *t = new WindowTable;
  return *t;
}

}  // namespace

void BindWindow(HWND hwnd, TWinControl *control) {
  std::lock_guard<std::mutex> lk(W().lock);
  W().controls[hwnd] = control;
}

void UnbindWindow(HWND hwnd) {
  std::lock_guard<std::mutex> lk(W().lock);
  W().controls.erase(hwnd);
}

// The lock ends with the lookup, so it does not keep the returned control alive.
TWinControl *BoundControl(HWND hwnd) {
  if (!hwnd) return nullptr;
  std::lock_guard<std::mutex> lk(W().lock);
  auto it = W().controls.find(hwnd);
  return it == W().controls.end() ? nullptr : it->second;
}

TWinControl *&CreatingControl() {
  thread_local TWinControl *creating = nullptr;
  return creating;
}

int NewControlId() {
  std::lock_guard<std::mutex> lk(W().lock);
  WindowTable &t = W();
  // Ids run from 1000 to 0xFFF0 and then start over. insert fails for an id still in use, and the
  // search goes on with the next number.
  for (;;) {
    const int id = t.nextId;
    t.nextId = t.nextId >= 0xFFF0 ? 1000 : t.nextId + 1;
    if (t.ids.insert(id).second) return id;
  }
}

void FreeControlId(int id) {
  std::lock_guard<std::mutex> lk(W().lock);
  W().ids.erase(id);
}

PreprocessedKey &CurrentPreprocessedKey() {
  thread_local PreprocessedKey key;
  return key;
}

bool IsPreprocessed(HWND hwnd, UINT message, WPARAM key) {
  const PreprocessedKey &k = CurrentPreprocessedKey();
  return k.hwnd == hwnd && k.message == message && k.key == key;
}

}  // namespace forms
