#include "mainframe/ServerEntries.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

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

// A section's lines as key and value (a line without "=" has no value).
struct SectionKeys {
  std::vector<std::pair<std::string, std::string>> lines;

  void Read(const char *section, const char *file) {
    lines.clear();
    std::vector<char> buffer(4096);
    DWORD n;
    while ((n = GetPrivateProfileSection(section, buffer.data(), static_cast<DWORD>(buffer.size()), file)) ==
               buffer.size() - 2 &&
           buffer.size() < (1u << 24))
      buffer.resize(buffer.size() * 2);
    for (const char *p = buffer.data(); *p; p += std::strlen(p) + 1) {
      const char *eq = std::strchr(p, '=');
      if (eq) lines.emplace_back(std::string(p, eq), eq + 1);
      else lines.emplace_back(p, std::string());
    }
  }
  const std::string *Find(const char *key) const {
    for (const auto &l : lines)
      if (strcasecmp(l.first.c_str(), key) == 0) return &l.second;
    return nullptr;
  }
  void Set(const std::string &key, const std::string &value) {
    for (auto &l : lines) {
      if (strcasecmp(l.first.c_str(), key.c_str()) != 0) continue;
      l.second = value;
      return;
    }
    lines.emplace_back(key, value);
  }
  void Set(const std::string &key, long value) { Set(key, std::to_string(value)); }
  // The whole section in one write of the file.
  BOOL Write(const char *section, const char *file) const {
    std::string list;
    for (const auto &l : lines) {
      list += l.first;
      list += '=';
      list += l.second;
      list += '\0';
    }
    list += '\0';
    return WritePrivateProfileSection(section, list.c_str(), file);
  }
  void Wipe() {
    for (auto &l : lines) WipeSecret(l.second.data(), l.second.size());
  }
};

// Moves one section's keys when the user file's Version is behind the program file's. The
// moved keys reach the user file in one write, the program file's copies are emptied in
// one write, and the user file's Version comes last: a move cut short by the end of the
// program runs again at the next start. The program file's keys may be empty by then, so
// a key that the user file already holds is kept rather than overwritten with an empty
// value.
struct MovedKey {
  const char *key;
  const char *defaultValue;
  bool secret;
};

void MoveSection(const char *section, const MovedKey *keys, size_t count, const char *user) {
  const int userVersion = static_cast<int>(GetPrivateProfileInt(section, "Version", 0, user));
  const int programVersion = static_cast<int>(GetPrivateProfileInt(section, "Version", 0, kProgramServerIni));
  if (userVersion != 0 && userVersion >= programVersion) return;
  SectionKeys program, moved;
  program.Read(section, kProgramServerIni);
  moved.Read(section, user);
  for (size_t i = 0; i < count; ++i) {
    char value[256] = {};
    GetPrivateProfileString(section, keys[i].key, "", value, sizeof value, kProgramServerIni);
    if (value[0] == 0) {
      // Nothing (or an emptied key) in the program file: the user file's own value stays.
      if (!moved.Find(keys[i].key)) moved.Set(keys[i].key, keys[i].defaultValue);
    } else if (keys[i].secret && !IsProtectedSecret(value)) {
      // A clear value of the program file goes to the user file protected (clear when it
      // cannot be protected); a protected one is copied as it is.
      std::string stored;
      moved.Set(keys[i].key, ProtectSecret(value, &stored) ? stored : std::string(value));
      WipeSecret(stored.data(), stored.size());
    } else {
      moved.Set(keys[i].key, value);
    }
    WipeSecret(value, sizeof value);
    program.Set(keys[i].key, "");
  }
  const bool movedWritten = moved.Write(section, user) != FALSE;
  moved.Wipe();
  if (movedWritten) {
    // A program folder that cannot be written keeps its copies; the move is done all the
    // same (run again, it would take them over what the user has changed since).
    program.Write(section, kProgramServerIni);
    WritePrivateProfileString(section, "Version", "1", user);
  }
  program.Wipe();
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
  // The whole section in one write: the list is never found half written.
  SectionKeys right;
  right.Set("lastindex", lastIndex);
  for (size_t n = 0; n < entries.size() && n < kMaxServerEntries; ++n) {
    const ServerEntry &e = entries[n];
    const int i = static_cast<int>(n);
    right.Set(Key("svraddr%d", i), e.address);
    right.Set(Key("company%d", i), e.name);
    right.Set(Key("Network%d", i), e.network);
    right.Set(Key("svrport%d", i), e.port);
    right.Set(Key("login%d", i), e.loginServer);
    right.Set(Key("loginport%d", i), e.loginPort);
    right.Set(Key("GC%d", i), e.relay);
    right.Set(Key("GCPort%d", i), e.relayPort);
  }
  right.Write(kRight, kProgramServerIni);
}

void WriteSelectedServer(const ServerEntry &e) {
  // The section's other keys (NOJH, the ports of the links, ...) stay; the seven go in one
  // write.
  SectionKeys server;
  server.Read("Server", kProgramServerIni);
  server.Set("Address", e.address);
  server.Set("Network", e.network);
  server.Set("Port", e.port);
  server.Set("LoginServer", e.loginServer);
  server.Set("LoginPort", e.loginPort);
  server.Set("GC", e.relay);
  server.Set("GCPort", e.relayPort);
  server.Write("Server", kProgramServerIni);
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
