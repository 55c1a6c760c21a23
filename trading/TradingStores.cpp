/*
 * Keeps in memory the bytes of store files that could not be replaced on disk, in one process-wide
 * list with at most one entry per path. A write adds or overwrites its path's entry on failure and
 * erases it on success. Reads consult the list before the disk, and the retry sends each entry
 * that is not held back through the same write.
 */
#include "trading/TradingStores.h"

#include <algorithm>
#include <cstdio>

#include "elib/FileReplace.h"
#include "elib/StoreFileRead.h"
#include "trading/TradeLog.h"

namespace {

struct Kept {
  TradingStore kind;
  std::string path;
  std::string bytes;
  bool held = false;  // the file could not be read: never written, not failing
};

// In the order the stores first failed.
std::vector<Kept> &KeptStores() {
  static std::vector<Kept> kept;
  return kept;
}

// Paths are compared byte for byte, so callers must spell a file's path the same way each time or
// it gets a second entry.
std::vector<Kept>::iterator Find(const std::string &path) {
  std::vector<Kept> &kept = KeptStores();
  return std::find_if(kept.begin(), kept.end(), [&](const Kept &k) { return k.path == path; });
}

const char *FailureText(TradingStore kind) {
  switch (kind) {
    case TradingStore::Pending: return "写文件失败，预埋单无法保存。";
    case TradingStore::Conditions: return "写文件失败，条件单无法保存。";
    case TradingStore::Stops: return "写文件失败，止损止盈单无法保存。";
  }
  return "";
}

void LogSaved(const Kept &k) {
  switch (k.kind) {
    case TradingStore::Pending: WriteTradeLog('c', "预埋单已保存。", 1); break;
    case TradingStore::Conditions: WriteTradeLog('c', "条件单已保存。", 1); break;
    case TradingStore::Stops: WriteTradeLog('c', ("止损止盈单已保存: " + k.path).c_str(), 1); break;
  }
}

}  // namespace

bool WriteTradingStore(TradingStore kind, const std::string &path, const void *data, size_t size) {
  // Held is looked up afresh at each write and stored in the entry; the retry and the failing
  // checks use that stored value.
  const bool held = TradingStoreHeld(path);
  const bool written = !held && ReplaceFileWith(path.c_str(), data, size);
  auto at = Find(path);
  if (written) {
    if (at != KeptStores().end()) KeptStores().erase(at);
    return true;
  }
  std::string bytes(static_cast<const char *>(data), size);
  if (at != KeptStores().end()) {
    at->kind = kind;
    at->bytes = std::move(bytes);
    at->held = held;
  } else {
    KeptStores().push_back(Kept{kind, path, std::move(bytes), held});
  }
  // Reached only when nothing was written: true for a held file, false for a failed replacement.
  return held;
}

bool ReadTradingStore(const std::string &path, std::string *out) {
  auto at = Find(path);
  if (at != KeptStores().end()) {
    *out = at->bytes;
    return true;
  }
  bool newlyHeld = false;
  const StoreFileRead read = ReadStoreFile(path, out, &newlyHeld);
  // Set by the read that first finds the file unreadable, so later reads do not repeat the log
  // line.
  if (newlyHeld) {
    char line[1024];
    std::snprintf(line, sizeof line, "文件 %s 无法读取，其中的内容未能读入；在能读取之前不会改写该文件。", path.c_str());
    WriteTradeLog('c', line, 1);
  }
  return read == StoreFileRead::Read;
}

bool TradingStoreHeld(const std::string &path) { return StoreFileHeld(path); }

bool TradingStoreFailing(TradingStore kind) {
  const std::vector<Kept> &kept = KeptStores();
  return std::any_of(kept.begin(), kept.end(), [&](const Kept &k) { return k.kind == kind && !k.held; });
}

bool TradingStoresFailing() {
  const std::vector<Kept> &kept = KeptStores();
  return std::any_of(kept.begin(), kept.end(), [](const Kept &k) { return !k.held; });
}

std::vector<UnsavedStore> RetryTradingStores() {
  std::vector<UnsavedStore> failing;
  // A copy: each write changes the list.
  const std::vector<Kept> kept = KeptStores();
  for (const Kept &k : kept) {
    if (k.held) continue;
    // On success the list entry is gone, but k belongs to the copy, so its bytes and path stay
    // valid for the write and the log.
    if (WriteTradingStore(k.kind, k.path, k.bytes.data(), k.bytes.size())) LogSaved(k);
    else failing.push_back(UnsavedStore{k.kind, k.path});
  }
  return failing;
}

std::string UnsavedStoresText(const std::vector<UnsavedStore> &stores) {
  std::string text;
  for (TradingStore kind : {TradingStore::Pending, TradingStore::Conditions, TradingStore::Stops}) {
    std::string files;
    for (const UnsavedStore &s : stores)
      if (s.kind == kind) files += "\r\n" + s.path;
    if (files.empty()) continue;
    if (!text.empty()) text += "\r\n\r\n";
    text += FailureText(kind) + files;
  }
  // One failing file gives its kind's wording, a line break, the path and two spaces; an empty
  // list gives an empty text without the spaces.
  return text.empty() ? text : text + "  ";
}

void ForgetTradingStores() { KeptStores().clear(); }

void ForgetTradingStores(TradingStore kind) {
  std::vector<Kept> &kept = KeptStores();
  // Held entries of the kind go too, so the next read turns to the file again.
  kept.erase(std::remove_if(kept.begin(), kept.end(), [&](const Kept &k) { return k.kind == kind; }), kept.end());
}
