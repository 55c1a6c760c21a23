// libFuzzer target for reading a protected secret: a stored setting value of any bytes
// turned back (protected form, clear form of earlier versions), directly and through the
// settings file.
//
// Input: the stored value.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "datacore/ProtectedSecret.h"
#include "platform/Profile.h"
#include "platform/Paths.h"
#include "sim/fuzz/FuzzSupport.h"

namespace {

std::string g_folder;

void Seeds(fuzz::Seeds &seeds) {
  SetSecretKeyFolder(fuzz::FixedFolder("secret-key"));
  std::string stored;
  if (ProtectSecret("proxy-password", &stored)) seeds.Add("protected", stored.data(), stored.size());
  if (ProtectSecret("", &stored)) seeds.Add("empty", stored.data(), stored.size());
  seeds.Add("clear", "old-clear-value", 15);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  fuzz::WriteSeedsIfAsked(*argc, *argv, Seeds);
  g_folder = fuzz::ScratchFolder("secret");
  if (g_folder.empty()) return 1;
  // The key the seeds were protected under (made by the seed writer, or now).
  SetSecretKeyFolder(fuzz::FixedFolder("secret-key"));
  std::string stored;
  ProtectSecret("x", &stored);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string stored(reinterpret_cast<const char *>(data), size);  // NUL-terminated copy
  char out[64];
  IsProtectedSecret(stored.c_str());
  UnprotectSecret(stored.c_str(), out, sizeof out);
  UnprotectSecret(stored.c_str(), out, 4);
  if (size < 200 && std::memchr(data, '\n', size) == nullptr && std::memchr(data, '\r', size) == nullptr) {
    const std::string ini = g_folder + "/SERVER.INI";
    const std::string text = "[Proxy]\r\nPassword=" + stored + "\r\n";
    if (!fuzz::WriteFile(ini, text.data(), text.size())) return 0;
    platform::FlushProfileCache();
    ReadSecretSetting(platform::WindowsPathFromNative(ini).c_str(), "Proxy", "Password", out, sizeof out);
  }
  return 0;
}
