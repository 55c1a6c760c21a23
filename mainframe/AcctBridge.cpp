/*
 * Works with an external account library and carries its request over the program's own network
 * path. A forwarding first opens a local listener, then lets the library send its line to that
 * port, and finally passes the line through a fresh link to the real host and splits the answer
 * into a code and a text. The order matters, because the library needs the listener's port and the
 * link needs the finished line. Failures of the listener and of the link share one number range,
 * so that a single routine can report both.
 */
#include "mainframe/AcctBridge.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "datacore/ProtectedSecret.h"
#include "datacore/ProxyConnect.h"
#include "datacore/TNormalClnt.h"
#include "mainframe/LoopbackRelay.h"
#include "platform/Gbk.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The link of one forwarding: its socket is closed without the link's close notice (which
// belongs to the program-wide request link) whatever way the forwarding ends.
class ForwardingLink : public TNormalClnt {
 public:
  ~ForwardingLink() override { ESock::Close(); }
};

}  // namespace

HMODULE LoadedAcctBridge() { return GetModuleHandle(kAcctBridgeModule); }

HMODULE TakeAcctBridge() {
  // LoadLibrary is reached only when the module is absent, so repeated calls do not raise its
  // reference count.
  if (HMODULE module = LoadedAcctBridge()) return module;
  return LoadLibrary(kAcctBridgeModule);
}

void ReadAccountServers(AccountServers *s) {
  *s = AccountServers();
  GetPrivateProfileString("Server", "LoginServer", "", s->loginServer, sizeof s->loginServer, kProgramServerIni);
  s->loginPort = static_cast<int>(GetPrivateProfileInt("Server", "LoginPort", 0, kProgramServerIni));
  GetPrivateProfileString("Server", "GC", "", s->relay, sizeof s->relay, kProgramServerIni);
  s->relayPort = static_cast<int>(GetPrivateProfileInt("Server", "GCPort", 0, kProgramServerIni));
}

void ApplyAccountLibraryLogin(bool libraryLoaded) {
  if (!libraryLoaded) {
    TNormalClnt::SetAccountLibraryLogin(nullptr, nullptr);
    return;
  }
  char user[32] = {}, password[32] = {};
  GetPrivateProfileString("AcctBridge", "UserName", "", user, sizeof user, kProgramServerIni);
  ReadSecretSetting(kProgramServerIni, "AcctBridge", "Password", password, sizeof password);
  TNormalClnt::SetAccountLibraryLogin(user, password);
  WipeSecret(password, sizeof password);
}

// For "x| 12 |ok" the first call copies "x", the second "12" without its blanks and the third
// "ok". Feeding each result into the next call walks through the fields.
const char *SplitReplyFields(const char *source, char *buffer, int size) {
  const char *end = source;
  while (*end && *end != '|') ++end;
  const char *from = source;
  const char *to = end;
  while (from < to && IsBlank(*from)) ++from;
  while (to > from && IsBlank(to[-1])) --to;
  if (size > 0) {
    // Cut to the buffer, never inside a double-byte character.
    platform::CopyGbkField(buffer, static_cast<size_t>(size), std::string_view(from, static_cast<size_t>(to - from)));
  }
  // At the end of the text the result points at the terminating null, so further calls yield empty
  // fields instead of running past it.
  return *end == '|' ? end + 1 : end;
}

void ShowAccountRelayFailure(HWND owner, int failure, const char *suffix) {
  // The listener's errors 1 to 6 and the link's steps 106 to 109.
  char text[160];
  if (failure == kRelayNoFreePort) {
    std::snprintf(text, sizeof text, "网络错误，没有可用的端口。%s", suffix);
  } else {
    // Listener errors 4, 5 and 6 are shown as 3, 4 and 5, and error 3 has no number of its own.
    // Link failures lose their 100, so 107 is shown as 7.
    static constexpr int kListenerNumbers[] = {0, 1, 2, 0, 3, 4, 5};
    const int n = failure >= 100 ? failure - 100 : (failure >= 1 && failure <= 6 ? kListenerNumbers[failure] : 0);
    std::snprintf(text, sizeof text, "网络初始化失败(%d)，%s", n, suffix);
  }
  MessageBox(owner, text, "错误", MB_OK | MB_ICONERROR | MB_TOPMOST);
}

bool StartAccountRelay(HWND owner, const char *suffix, LoopbackRelay &relay) {
  if (relay.Listen(LinkTimeoutMs())) return true;
  ShowAccountRelayFailure(owner, relay.Error(), suffix);
  return false;
}

bool FinishAccountRelay(HWND owner, const char *suffix, LoopbackRelay &relay, const char *host, int port,
                        AccountAnswer *answer) {
  if (!relay.WaitForLine()) {
    ShowAccountRelayFailure(owner, relay.Error(), suffix);
    return false;
  }
  ForwardingLink link;
  // The link is closed before the message box opens, so the connection is not held while the box
  // waits for the user. The added 100 keeps link steps apart from listener errors.
  auto fail = [&](int step) {
    link.ESock::Close();
    ShowAccountRelayFailure(owner, 100 + step, suffix);
    return false;
  };
  if (!link.Create(SOCK_STREAM, 0, AF_INET)) return fail(6);
  ApplyLinkTimeouts(link, LinkTimeoutMs());
  if (link.OpenLink(host, port) != kPathOpen) return fail(7);
  const int length = static_cast<int>(std::strlen(relay.Line()));
  if (link.Send(relay.Line(), length, 0) < length) return fail(8);
  char reply[kAcctBridgeResultSize] = {};
  int got = 0;
  for (;;) {
    // One byte stays free for the terminating null, so an answer that fills 511 bytes without
    // ending in a line break counts as a failure.
    if (got >= kAcctBridgeResultSize - 1) return fail(9);
    const int n = link.Receive(reply + got, kAcctBridgeResultSize - 1 - got, 0);
    if (n <= 0) return fail(9);
    got += n;
    // The answer may arrive in several pieces; reading goes on until the last byte received is the
    // line break.
    if (reply[got - 1] == '\n') break;
  }
  link.ESock::Close();
  reply[got] = 0;
  char code[32];
  const char *p = SplitReplyFields(reply, code, sizeof code);
  // Overwrites the first field, which is not needed: "x|0|ok" leaves "0" in code, and the text is
  // taken from what follows.
  p = SplitReplyFields(p, code, sizeof code);
  answer->code = std::atoi(code);
  SplitReplyFields(p, answer->text, sizeof answer->text);
  return true;
}

bool ForwardAccountRequest(HWND owner, const char *suffix, const std::function<void(const char *, int)> &callLibrary,
                           const char *host, int port, AccountAnswer *answer) {
  LoopbackRelay relay;
  if (!StartAccountRelay(owner, suffix, relay)) return false;
  // Its result is not used: the line it sent is what counts.
  callLibrary("127.0.0.1", relay.Port());
  return FinishAccountRelay(owner, suffix, relay, host, port, answer);
}
