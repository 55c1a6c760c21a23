#include "trading/TradingStores.h"

#include <algorithm>

#include "elib/FileReplace.h"
#include "trading/StopLists.h"
#include "trading/TradeLog.h"

namespace {

struct Kept {
  TradingStore kind;
  std::string path;
  std::string bytes;
};

// In the order the stores first failed.
std::vector<Kept> &KeptStores() {
  static std::vector<Kept> kept;
  return kept;
}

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
  const bool written = ReplaceFileWith(path.c_str(), data, size);
  auto at = Find(path);
  if (written) {
    if (at != KeptStores().end()) KeptStores().erase(at);
    return true;
  }
  std::string bytes(static_cast<const char *>(data), size);
  if (at != KeptStores().end()) {
    at->kind = kind;
    at->bytes = std::move(bytes);
  } else {
    KeptStores().push_back(Kept{kind, path, std::move(bytes)});
  }
  return false;
}

bool ReadTradingStore(const std::string &path, std::string *out) {
  auto at = Find(path);
  if (at != KeptStores().end()) {
    *out = at->bytes;
    return true;
  }
  return ReadWholeFile(path, out);
}

bool TradingStoreFailing(TradingStore kind) {
  const std::vector<Kept> &kept = KeptStores();
  return std::any_of(kept.begin(), kept.end(), [&](const Kept &k) { return k.kind == kind; });
}

bool TradingStoresFailing() { return !KeptStores().empty(); }

std::vector<UnsavedStore> RetryTradingStores() {
  std::vector<UnsavedStore> failing;
  // A copy: each write changes the list.
  const std::vector<Kept> kept = KeptStores();
  for (const Kept &k : kept) {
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
  return text.empty() ? text : text + "  ";
}

void ForgetTradingStores() { KeptStores().clear(); }

void ForgetTradingStores(TradingStore kind) {
  std::vector<Kept> &kept = KeptStores();
  kept.erase(std::remove_if(kept.begin(), kept.end(), [&](const Kept &k) { return k.kind == kind; }), kept.end());
}
