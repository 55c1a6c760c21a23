// The quote servers and the account settings of the login dialog (TClientRight):
//   - the list of up to 32 server entries of ".\SERVER.INI" [RIGHT] ("svraddr%d",
//     "company%d", "Network%d", "svrport%d", "login%d", "loginport%d", "GC%d", "GCPort%d",
//     lastindex); an entry without address or name ends the list;
//   - the selected entry as the links read it ([Server] Address, Network, Port,
//     LoginServer, LoginPort, GC, GCPort);
//   - the move of the account and proxy keys from the program file to the user file
//     ([Server] and [ProxyServer] Version), passwords written protected on the way.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/WinTypes.h"

constexpr int kMaxServerEntries = 32;
constexpr int kDefaultServerPort = 13130;

struct ServerEntry {
  BYTE network = 1;  // 1 电信, 2 网通
  WORD port = kDefaultServerPort;
  char address[64] = {};
  char name[32] = {};
  char loginServer[64] = {};
  WORD loginPort = 0;
  char relay[64] = {};
  WORD relayPort = 0;
};

// Entries 0 to 31 of [RIGHT] up to the first one without address or name.
std::vector<ServerEntry> ReadServerEntries();
int ReadLastServerIndex();
// Rewrites [RIGHT] from scratch: lastindex, then every entry with its eight keys.
void WriteServerEntries(const std::vector<ServerEntry> &entries, int lastIndex);
// The entry as [Server] Address, Network, Port, LoginServer, LoginPort, GC, GCPort.
void WriteSelectedServer(const ServerEntry &entry);

// Moves the account keys ([Server] UserName, Password, SavePass) and the proxy keys
// ([ProxyServer] UseProxy, Address, Port, CertUser, UserName, Password, GreenWay) from the
// program file to the user file when the user file's Version of that section is 0 or lower
// than the program file's; the program file's copies are emptied.
void MoveAccountKeys();

// A text to a port number as the dialogs take it: an empty or non-numeric text gives 0.
WORD PortFromText(const char *text);
