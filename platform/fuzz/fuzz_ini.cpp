// libFuzzer target for the INI parser: a file of any bytes read through the profile
// functions (section names, whole sections, keys by name, numbers), then one key written,
// which parses, edits and rewrites the file.
//
// Input: byte 0 chooses the section and key asked for; the rest is the file.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Profile.h"
#include "platform/Paths.h"
#include "sim/fuzz/FuzzSupport.h"

namespace {

std::string g_native;  // the file, as this program writes it
std::string g_path;    // and as the profile functions are given it

void Seeds(fuzz::Seeds &seeds) {
  auto add = [&](const char *name, int first, const std::string &text) {
    std::string b(1, static_cast<char>(first));
    b += text;
    seeds.Add(name, b.data(), b.size());
  };
  add("setting", 0, "[Server]\r\nAddress=127.0.0.1\r\nPort=7709\r\n\r\n[Parameter]\r\nTimeZone=1\r\nLastTheme=2\r\n");
  add("comments", 1, "; comment\n[Formula]\nStoreKey = N7R4X2Q9K5M1T8W3 \nExportKey=\n[formula]\nx=1\n");
  add("odd", 2, "no section=1\r\n[unclosed\r\n=empty key\r\n[Server\r\nPort=-12abc\r\n");
}

const char *const kSections[] = {"Server", "Parameter", "Formula", "formula", "", "unclosed"};
const char *const kKeys[] = {"Address", "Port", "TimeZone", "StoreKey", "x", ""};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  fuzz::WriteSeedsIfAsked(*argc, *argv, Seeds);
  const std::string folder = fuzz::ScratchFolder("ini");
  if (folder.empty()) return 1;
  g_native = folder + "/SETTING.INI";
  g_path = platform::WindowsPathFromNative(g_native);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  if (!fuzz::WriteFile(g_native, data + 1, size - 1)) return 0;
  platform::FlushProfileCache();
  const char *file = g_path.c_str();
  const char *section = kSections[data[0] % 6];
  const char *key = kKeys[(data[0] / 6) % 6];
  std::vector<char> buffer(64 + (data[0] & 0x3F));
  GetPrivateProfileSectionNames(buffer.data(), static_cast<DWORD>(buffer.size()), file);
  GetPrivateProfileSection(section, buffer.data(), static_cast<DWORD>(buffer.size()), file);
  GetPrivateProfileString(section, key, "default", buffer.data(), static_cast<DWORD>(buffer.size()), file);
  GetPrivateProfileString(section, nullptr, "", buffer.data(), static_cast<DWORD>(buffer.size()), file);
  GetPrivateProfileInt(section, key, -1, file);
  WritePrivateProfileString(section, key, (data[0] & 0x80) ? nullptr : "value", file);
  GetPrivateProfileString(section, key, "", buffer.data(), static_cast<DWORD>(buffer.size()), file);
  return 0;
}
