// Opening the TCP path of a quote-server link: straight to the server, through a SOCKS 5,
// SOCKS 4 or HTTP CONNECT proxy, or through the relay (the "green channel"), which may
// itself be reached through a proxy. Both links open their path with these routines in
// blocking mode before they log in.
//
// Every blocking send and receive of the handshakes is bounded by the link time-out
// (LinkTimeoutMs), so a proxy or relay that accepts and stays silent ends the opening
// with result 2 and a text that says so instead of freezing the program.
#pragma once

#include <cstddef>

#include "platform/WinTypes.h"

class ESock;

// Result codes of an opening.
enum : int {
  kPathOpen = 0,        // the path is open
  kPathRefused = 1,     // the server or proxy refused or could not be reached; no text
  kPathFailed = 2,      // a connection or transfer failure; text set
  kPathAuthFailed = 3,  // an authentication failure; text set
};

// Size of a link's message text.
constexpr size_t kLinkMessageSize = 256;

// The program folder's settings file and the user's.
constexpr const char *kProgramServerIni = ".\\SERVER.INI";
// "%sSERVER.INI" of the user folder.
void UserServerIni(char *out, size_t outSize);

// [Server] NetTimeoutMs of the program folder's SERVER.INI: milliseconds that one blocking
// send or receive of a link may wait (default 20,000; a value of 0 or less means the
// default).
constexpr int kDefaultLinkTimeoutMs = 20000;
int LinkTimeoutMs();
// Puts the time-out on both directions of a socket.
void ApplyLinkTimeouts(ESock &sock, int milliseconds);

// The proxy and relay settings, read at every opening.
struct ProxySettings {
  int useProxy = 0;          // 0 none, 1 SOCKS 5, 2 SOCKS 4, any other HTTP CONNECT
  int greenWay = 0;          // non-zero: through the relay
  char address[64] = {};     // proxy host
  int port = 0;              // proxy port
  int certUser = 0;          // non-zero: user name and password
  char user[32] = {};
  char password[32] = {};
  int passwordForm = 0;      // SecretForm of the stored proxy password
  char relayHost[64] = {};   // [Server] GC of the program folder
  int relayPort = 443;       // [Server] GCPort
};
void ReadProxySettings(ProxySettings *settings);
// Overwrites the password of a settings record.
void WipeProxySettings(ProxySettings *settings);

// Opens the path of a link to host:port on `sock`, which the caller has created. On every
// result but kPathOpen the socket is closed; for 2 and 3 `message` (kLinkMessageSize
// bytes) holds the reason.
int OpenLinkPath(ESock &sock, const char *host, int port, char *message);
// Connects to the configured proxy and asks it for a tunnel to host:port.
int ConnectProxy(ESock &sock, const ProxySettings &settings, const char *host, int port, char *message);
// Asks the proxy that `sock` is connected to for a tunnel to host:port (SOCKS 5, SOCKS 4
// or HTTP CONNECT by the settings) and reads its answers.
int NegotiateProxy(ESock &sock, const ProxySettings &settings, const char *host, int port, char *message);
// The relay handshake on an open path.
int RelayHandshake(ESock &sock, char *message);

// A host given as four dotted decimal numbers (each 0 to 255); its bytes in order.
bool ParseDottedIPv4(const char *host, BYTE out[4]);
// Standard base64 of size bytes, padded, on one line.
void Base64Encode(const void *data, size_t size, char *out, size_t outSize);
