#include "mainframe/ServerEntries.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "datacore/ProtectedSecret.h"
#include "datacore/ProxyConnect.h"
#include "platform/Profile.h"

namespace {

constexpr const char *kRight = "RIGHT";

std::string Key(const char *format, int i) {
  char key[32];
  std::snprintf(key, sizeof key, format, i);
  return key;
}

void WriteInt(const char *section, const char *key, long value, const char *file) {
  char text[24];
  std::snprintf(text, sizeof text, "%ld", value);
  WritePrivateProfileString(section, key, text, file);
}

// Moves one section's keys when the user file's Version is behind the program file's.
struct MovedKey {
  const char *key;
  const char *defaultValue;
  bool secret;
};

void MoveSection(const char *section, const MovedKey *keys, size_t count, const char *user) {
  const int userVersion = static_cast<int>(GetPrivateProfileInt(section, "Version", 0, user));
  const int programVersion = static_cast<int>(GetPrivateProfileInt(section, "Version", 0, kProgramServerIni));
  if (userVersion != 0 && userVersion >= programVersion) return;
  WritePrivateProfileString(section, "Version", "1", user);
  for (size_t i = 0; i < count; ++i) {
    char value[256] = {};
    GetPrivateProfileString(section, keys[i].key, keys[i].defaultValue, value, sizeof value, kProgramServerIni);
    if (keys[i].secret) {
      // A clear value of the program file goes to the user file protected; a protected one
      // is copied as it is.
      if (IsProtectedSecret(value) || value[0] == 0 || !WriteSecretSetting(user, section, keys[i].key, value)) {
        WritePrivateProfileString(section, keys[i].key, value, user);
      }
    } else {
      WritePrivateProfileString(section, keys[i].key, value, user);
    }
    WipeSecret(value, sizeof value);
    WritePrivateProfileString(section, keys[i].key, "", kProgramServerIni);
  }
}

}  // namespace

std::vector<ServerEntry> ReadServerEntries() {
  std::vector<ServerEntry> entries;
  for (int i = 0; i < kMaxServerEntries; ++i) {
    ServerEntry e;
    GetPrivateProfileString(kRight, Key("svraddr%d", i).c_str(), "", e.address, sizeof e.address, kProgramServerIni);
    GetPrivateProfileString(kRight, Key("company%d", i).c_str(), "", e.name, sizeof e.name, kProgramServerIni);
    if (!e.address[0] || !e.name[0]) break;
    e.network = static_cast<BYTE>(GetPrivateProfileInt(kRight, Key("Network%d", i).c_str(), 1, kProgramServerIni));
    e.port = static_cast<WORD>(
        GetPrivateProfileInt(kRight, Key("svrport%d", i).c_str(), kDefaultServerPort, kProgramServerIni));
    GetPrivateProfileString(kRight, Key("login%d", i).c_str(), "", e.loginServer, sizeof e.loginServer,
                            kProgramServerIni);
    e.loginPort = static_cast<WORD>(GetPrivateProfileInt(kRight, Key("loginport%d", i).c_str(), 0, kProgramServerIni));
    GetPrivateProfileString(kRight, Key("GC%d", i).c_str(), "", e.relay, sizeof e.relay, kProgramServerIni);
    e.relayPort = static_cast<WORD>(GetPrivateProfileInt(kRight, Key("GCPort%d", i).c_str(), 0, kProgramServerIni));
    entries.push_back(e);
  }
  return entries;
}

int ReadLastServerIndex() { return static_cast<int>(GetPrivateProfileInt(kRight, "lastindex", 0, kProgramServerIni)); }

void WriteServerEntries(const std::vector<ServerEntry> &entries, int lastIndex) {
  WritePrivateProfileString(kRight, nullptr, nullptr, kProgramServerIni);
  WriteInt(kRight, "lastindex", lastIndex, kProgramServerIni);
  for (size_t n = 0; n < entries.size() && n < kMaxServerEntries; ++n) {
    const ServerEntry &e = entries[n];
    const int i = static_cast<int>(n);
    WritePrivateProfileString(kRight, Key("svraddr%d", i).c_str(), e.address, kProgramServerIni);
    WritePrivateProfileString(kRight, Key("company%d", i).c_str(), e.name, kProgramServerIni);
    WriteInt(kRight, Key("Network%d", i).c_str(), e.network, kProgramServerIni);
    WriteInt(kRight, Key("svrport%d", i).c_str(), e.port, kProgramServerIni);
    WritePrivateProfileString(kRight, Key("login%d", i).c_str(), e.loginServer, kProgramServerIni);
    WriteInt(kRight, Key("loginport%d", i).c_str(), e.loginPort, kProgramServerIni);
    WritePrivateProfileString(kRight, Key("GC%d", i).c_str(), e.relay, kProgramServerIni);
    WriteInt(kRight, Key("GCPort%d", i).c_str(), e.relayPort, kProgramServerIni);
  }
}

void WriteSelectedServer(const ServerEntry &e) {
  WritePrivateProfileString("Server", "Address", e.address, kProgramServerIni);
  WriteInt("Server", "Network", e.network, kProgramServerIni);
  WriteInt("Server", "Port", e.port, kProgramServerIni);
  WritePrivateProfileString("Server", "LoginServer", e.loginServer, kProgramServerIni);
  WriteInt("Server", "LoginPort", e.loginPort, kProgramServerIni);
  WritePrivateProfileString("Server", "GC", e.relay, kProgramServerIni);
  WriteInt("Server", "GCPort", e.relayPort, kProgramServerIni);
}

void MoveAccountKeys() {
  char user[MAX_PATH];
  UserServerIni(user, sizeof user);
  static constexpr MovedKey kAccount[] = {{"UserName", "", false}, {"Password", "", true}, {"SavePass", "1", false}};
  static constexpr MovedKey kProxy[] = {{"UseProxy", "0", false}, {"Address", "", false},  {"Port", "0", false},
                                        {"CertUser", "0", false}, {"UserName", "", false}, {"Password", "0", true},
                                        {"GreenWay", "0", false}};
  MoveSection("Server", kAccount, std::size(kAccount), user);
  MoveSection("ProxyServer", kProxy, std::size(kProxy), user);
}

WORD PortFromText(const char *text) {
  if (!text) return 0;
  char *end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text || v < 0 || v > 65535) return 0;
  return static_cast<WORD>(v);
}
