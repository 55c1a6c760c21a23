/*
 * Finds the broker's client library, reads its version and fills a table of function pointers from
 * it. PathToBind picks the path, FileVersionOf and IsAcceptedVersion judge a file, and Bind or
 * BindOrFallBack loads it and looks up its exports. Here the version test is applied only to the
 * fallback library, so the version of the path passed in is for the caller to check first.
 */
#include "tradegate/BrokerLibrary.h"

#include <vector>

#include "platform/Version.h"
#include "tradegate/TradeGateSettings.h"

namespace tradegate {

namespace {

constexpr const char *kLibraryNames[] = {"KSInterB2C.dll", "KSInterB2CD.dll"};

template <typename T>
bool Lookup(HMODULE module, const char *name, T *slot) {
  *slot = reinterpret_cast<T>(GetProcAddress(module, name));
  return *slot != nullptr;
}

}  // namespace

std::string BrokerLibrary::PathToBind() {
  const std::string folder = BrokerLibraryFolder();
  if (folder.empty()) return std::string();
  // Two passes, so that a library already in the process wins over the order of names: with only
  // KSInterB2CD.dll loaded, it is chosen even if KSInterB2C.dll lies in the folder.
  for (const char *name : kLibraryNames) {
    std::string path = folder + name;
    if (GetModuleHandle(path.c_str())) return path;
  }
  for (const char *name : kLibraryNames) {
    std::string path = folder + name;
    if (!platform::LibraryPathFor(path).empty()) return path;
  }
  return std::string();
}

std::string BrokerLibrary::FileVersionOf(const std::string &path) {
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSize(path.c_str(), &handle);
  if (size == 0) return std::string();
  std::vector<char> block(size);
  if (!GetFileVersionInfo(path.c_str(), handle, size, block.data())) return std::string();
  LPVOID text = nullptr;
  UINT length = 0;
  // Only the string table 080404b0 is asked for; a file whose version text stands under another
  // one counts as having none.
  if (!VerQueryValue(block.data(), "\\StringFileInfo\\080404b0\\FileVersion", &text, &length) || !text ||
      length == 0)
    return std::string();
  const char *chars = static_cast<const char *>(text);
  size_t n = 0;
  while (n < length && chars[n]) ++n;
  return std::string(chars, n);
}

bool BrokerLibrary::IsAcceptedVersion(const std::string &version) {
  // Compared as exact text, the spaces after the commas included.
  return version == "1, 1, 2008, 129" || version == "1, 5, 2010, 1021";
}

bool BrokerLibrary::Bind(const std::string &path) {
  functions_ = BrokerFunctions();
  bound_ = false;
  if (path.empty()) return false;
  HMODULE module = GetModuleHandle(path.c_str());
  if (!module) module = LoadLibrary(path.c_str());
  if (!module) return false;
  // Filled aside and copied to functions_ only when every lookup has succeeded, so a partial set
  // is never published. GetConnectionStatus may be exported under either of two names.
  BrokerFunctions f;
  bool ok = Lookup(module, "KSI_InitSystem_B2C", &f.InitSystem) && Lookup(module, "KSI_Start_B2C", &f.Start) &&
            Lookup(module, "KSI_Open_B2C", &f.Open) && Lookup(module, "KSI_SendToServer_B2C", &f.SendToServer) &&
            Lookup(module, "KSI_CheckPushDataArrival_B2C", &f.CheckPushDataArrival) &&
            Lookup(module, "KSI_ReceivePushData_B2C", &f.ReceivePushData) &&
            (Lookup(module, "_KSI_GetConnectionStatus_B2C@0", &f.GetConnectionStatus) ||
             Lookup(module, "KSI_GetConnectionStatus_B2C", &f.GetConnectionStatus)) &&
            Lookup(module, "KSI_GetErrorMessage_B2C", &f.GetErrorMessage) &&
            Lookup(module, "KSI_Close_B2C", &f.Close) && Lookup(module, "KSI_Stop_B2C", &f.Stop) &&
            Lookup(module, "KSI_CleanUp_B2C", &f.CleanUp);
  if (!ok) return false;
  functions_ = f;
  bound_ = true;
  return true;
}

bool BrokerLibrary::BindOrFallBack(const std::string &path) {
  if (Bind(path)) return true;
  const std::string folder = BrokerLibraryFolder();
  if (folder.empty() || path != folder + kLibraryNames[0]) return false;
  const std::string other = folder + kLibraryNames[1];
  if (platform::LibraryPathFor(other).empty() || !IsAcceptedVersion(FileVersionOf(other))) return false;
  return Bind(other);
}

}  // namespace tradegate
