// The outside account library AcctBridge as the login dialog and the password change use
// it: the module ".\AcctBridge.dll" of the program folder (loaded by the login dialog and
// left loaded for the run), its two exports, the servers it talks to, and the carrying of
// its request line over the user's own path (proxy or relay) to the login server.
#pragma once

#include <functional>
#include <string>

#include "platform/Library.h"
#include "platform/WinTypes.h"

constexpr const char *kAcctBridgeModule = ".\\AcctBridge.dll";
constexpr int kAcctBridgeFlags = 8;        // the last argument of both calls
constexpr int kAcctBridgeResultSize = 512;  // the result text buffer

// (result text, user name, password, host, port, 8): below 0 refused, 0 accepted, above 0
// accepted with a notice; the text in the buffer.
using ABVerifyAccountProc = int (*)(char *result, const char *user, const char *password, const char *host, int port,
                                    int flags);
// (result text, user name, current password, new password, host, port, 8): below 0
// refused, 0 changed, above 0 changed with a text.
using ABModifyAccountPWProc = int (*)(char *result, const char *user, const char *current, const char *changed,
                                      const char *host, int port, int flags);

// The module when it is loaded already, else null.
HMODULE LoadedAcctBridge();
// The module, loaded when it is not yet (null when the program folder has none).
HMODULE TakeAcctBridge();

// The login server and the relay of the selected server entry, as the login dialog writes
// them to ".\SERVER.INI" [Server]: LoginServer, LoginPort, GC, GCPort (hosts of up to 63
// characters, as the entries hold them).
struct AccountServers {
  char loginServer[64] = {};
  int loginPort = 0;
  char relay[64] = {};
  int relayPort = 0;
};
void ReadAccountServers(AccountServers *servers);

// While the account library is in use the quote logins carry the deployment's login pair
// instead of the user's quote account: ".\SERVER.INI" [AcctBridge] UserName and Password
// (stored in the clear or protected, ProtectedSecret.h). With libraryLoaded false the
// user's own account is used again.
void ApplyAccountLibraryLogin(bool libraryLoaded);

// Copies the text up to the next "|" (or the end) into buffer (at most size - 1
// characters), without leading and trailing blanks; returns the position after the "|"
// (or the end).
const char *SplitReplyFields(const char *source, char *buffer, int size);

// The answer line of the login server: "x|code|text".
struct AccountAnswer {
  int code = 0;
  char text[kAcctBridgeResultSize] = {};
};

// The account library's request carried over the user's own path. The listener of
// LoopbackRelay takes the line that callLibrary(127.0.0.1, port) makes the library send;
// a fresh request link opens the path to host:port (proxy and relay settings applied,
// TNormalClnt::OpenLink), sends the line and reads the answer line. Every failure is shown
// to owner titled "错误" with its text followed by failureSuffix ("无法登录服务器。  " or
// "无法修改密码。  "), and false is returned.
bool ForwardAccountRequest(HWND owner, const char *failureSuffix,
                           const std::function<void(const char *host, int port)> &callLibrary, const char *host,
                           int port, AccountAnswer *answer);
