/*
 * Reads the plug-in's settings from the shared configuration file and decides the library folder
 * and the first server to try. Both decisions can be overridden; the overrides are shared between
 * threads under g_settingsLock, and clearing one brings back the default.
 */
#include "tradegate/TradeGateSettings.h"

#include <ctime>
#include <mutex>
#include <random>

#include "platform/Clock.h"
#include "platform/Library.h"
#include "platform/Profile.h"

namespace tradegate {

namespace {

std::mutex g_settingsLock;
std::string g_libraryFolder;
std::function<size_t(size_t)> g_pick;

}  // namespace

std::string LogKeySetting() {
  char key[64] = {};
  GetPrivateProfileString(kLogSection, kLogKeyName, kDefaultLogKey, key, sizeof(key), kSharedConsignIni);
  std::string value(key);
  // The 64-byte buffer holds more than the limit, so a 17-character key is seen as too long and
  // replaced by the default, not cut to 16.
  if (value.empty() || value.size() > 16) return kDefaultLogKey;
  return value;
}

DWORD StopTimeoutSetting() {
  UINT v = GetPrivateProfileInt(kServerSection, kStopTimeoutName, static_cast<INT>(kDefaultStopTimeoutMs),
                                kSharedConsignIni);
  return static_cast<DWORD>(v);
}

std::string ProgramFolderPath() {
  char path[4096] = {};
  DWORD n = GetModuleFileName(nullptr, path, sizeof(path));
  // A length that reaches the buffer size means the path was cut, so it counts as a failure and
  // gives an empty string.
  if (n == 0 || n >= sizeof(path)) return std::string();
  std::string full(path, n);
  size_t cut = full.find_last_of("\\/");
  return cut == std::string::npos ? std::string(".\\") : full.substr(0, cut + 1);
}

void SetBrokerLibraryFolder(const std::string &folder) {
  std::lock_guard<std::mutex> lock(g_settingsLock);
  g_libraryFolder = folder;
  if (!g_libraryFolder.empty() && g_libraryFolder.back() != '\\' && g_libraryFolder.back() != '/')
    g_libraryFolder += '\\';
}

std::string BrokerLibraryFolder() {
  {
    std::lock_guard<std::mutex> lock(g_settingsLock);
    if (!g_libraryFolder.empty()) return g_libraryFolder;
  }
  return ProgramFolderPath();
}

void SetServerPick(std::function<size_t(size_t)> pick) {
  std::lock_guard<std::mutex> lock(g_settingsLock);
  g_pick = std::move(pick);
}

size_t PickServer(size_t count) {
  if (count == 0) return 0;
  std::function<size_t(size_t)> pick;
  {
    std::lock_guard<std::mutex> lock(g_settingsLock);
    // The function is copied under the lock and called outside it, so it may itself call
    // SetServerPick without a deadlock.
    pick = g_pick;
  }
  // The remainder keeps a fixed choice in range: 5 with three servers gives index 2.
  if (pick) return pick(count) % count;
  // Seeded once with the time and the system's entropy, so that logins in quick
  // succession do not all start at the same server.
  static std::mt19937 generator([] {
    std::random_device device;
    std::seed_seq seed{static_cast<unsigned>(std::time(nullptr)), static_cast<unsigned>(GetTickCount()), device(),
                       device()};
    return std::mt19937(seed);
  }());
  static std::mutex generatorLock;
  std::lock_guard<std::mutex> lock(generatorLock);
  return static_cast<size_t>(generator() % count);
}

}  // namespace tradegate
