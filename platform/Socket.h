// Windows Sockets as the program uses them (version 1.1 and 2.2 calls): TCP sockets,
// blocking or non-blocking, host names, the Windows error numbers, and WSAAsyncSelect,
// which posts network events to a window.
//
// A SOCKET is a small number of this layer (never an operating-system descriptor and never
// reused within a run), so it fits the 32-bit ints in which the program keeps sockets.
// WSAGetLastError is the thread's last error (GetLastError).
//
// WSAAsyncSelect makes the socket non-blocking and posts (window, message, wParam = the
// socket, lParam = event | error << 16) from the message loop of the window's thread,
// which waits on the socket together with its queue. The events re-arm as on Windows:
//   FD_READ    when data arrives; again only after a recv, if data is still there.
//   FD_WRITE   once when the socket is connected (or accepted), then only after a send
//              failed with WSAEWOULDBLOCK and there is room again.
//   FD_ACCEPT  when a connection waits; again after accept.
//   FD_CONNECT once when a non-blocking connect ends, with the error (10061 refused ...).
//   FD_CLOSE   once when the peer closed (after the data before the close has been
//              read, when FD_READ is asked for too) or the connection broke (10054, 10053).
// Asking again (another WSAAsyncSelect) re-arms FD_READ and FD_ACCEPT at once, so waiting
// data is announced; an FD_WRITE that was already given is not repeated.
//
// This header stands in for winsock.h: it defines sockaddr_in, in_addr, hostent, htons
// and the socket calls under their Windows names, so a source file that uses it does not
// include the POSIX socket headers as well.
#pragma once

#include <sys/types.h>  // u_char, u_short, u_int, u_long (no socket declarations)

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

// u_char, u_short, u_int and u_long are the system's; note that u_long is 64 bits wide
// here, so the 32-bit fields of the records below are uint32_t.
using SOCKET = UINT_PTR;

#define INVALID_SOCKET (static_cast<SOCKET>(~static_cast<SOCKET>(0)))
#define SOCKET_ERROR (-1)

#ifndef MAKEWORD
#define MAKEWORD(lo, hi) (static_cast<WORD>((static_cast<BYTE>(lo)) | (static_cast<WORD>(static_cast<BYTE>(hi)) << 8)))
#endif
#ifndef LOBYTE
#define LOBYTE(w) (static_cast<BYTE>((w) & 0xFF))
#define HIBYTE(w) (static_cast<BYTE>(((w) >> 8) & 0xFF))
#endif

// ---- Families, types, protocols, addresses ----
#define AF_UNSPEC 0
#define AF_INET 2
#define PF_UNSPEC AF_UNSPEC
#define PF_INET AF_INET
#define SOCK_STREAM 1
#define SOCK_DGRAM 2
#define SOCK_RAW 3
#define IPPROTO_IP 0
#define IPPROTO_TCP 6
#define IPPROTO_UDP 17
#define INADDR_ANY 0x00000000u
#define INADDR_LOOPBACK 0x7F000001u
#define INADDR_BROADCAST 0xFFFFFFFFu
#define INADDR_NONE 0xFFFFFFFFu

// ---- Options ----
#define SOL_SOCKET 0xFFFF
#define SO_DEBUG 0x0001
#define SO_ACCEPTCONN 0x0002
#define SO_REUSEADDR 0x0004
#define SO_KEEPALIVE 0x0008
#define SO_DONTROUTE 0x0010
#define SO_BROADCAST 0x0020
#define SO_LINGER 0x0080
#define SO_OOBINLINE 0x0100
#define SO_DONTLINGER (static_cast<int>(~SO_LINGER))
#define SO_SNDBUF 0x1001
#define SO_RCVBUF 0x1002
#define SO_SNDTIMEO 0x1005  // DWORD milliseconds
#define SO_RCVTIMEO 0x1006  // DWORD milliseconds
#define SO_ERROR 0x1007
#define SO_TYPE 0x1008
#define TCP_NODELAY 0x0001

#define MSG_OOB 0x1
#define MSG_PEEK 0x2
#define MSG_DONTROUTE 0x4

#define SD_RECEIVE 0
#define SD_SEND 1
#define SD_BOTH 2

#define FIONREAD 0x4004667F
#define FIONBIO static_cast<long>(0x8004667Eu)
#define SIOCATMARK 0x40047307

// ---- WSAAsyncSelect ----
#define FD_READ 0x01
#define FD_WRITE 0x02
#define FD_OOB 0x04
#define FD_ACCEPT 0x08
#define FD_CONNECT 0x10
#define FD_CLOSE 0x20
#define FD_ALL_EVENTS 0x3F
#define WSAGETSELECTEVENT(lParam) LOWORD(lParam)
#define WSAGETSELECTERROR(lParam) HIWORD(lParam)
#define WSAMAKESELECTREPLY(event, error) MAKELONG(static_cast<WORD>(event), static_cast<WORD>(error))

// ---- Error numbers ----
#define WSABASEERR 10000
#define WSAEINTR 10004
#define WSAEBADF 10009
#define WSAEACCES 10013
#define WSAEFAULT 10014
#define WSAEINVAL 10022
#define WSAEMFILE 10024
#define WSAEWOULDBLOCK 10035
#define WSAEINPROGRESS 10036
#define WSAEALREADY 10037
#define WSAENOTSOCK 10038
#define WSAEDESTADDRREQ 10039
#define WSAEMSGSIZE 10040
#define WSAEPROTOTYPE 10041
#define WSAENOPROTOOPT 10042
#define WSAEPROTONOSUPPORT 10043
#define WSAESOCKTNOSUPPORT 10044
#define WSAEOPNOTSUPP 10045
#define WSAEPFNOSUPPORT 10046
#define WSAEAFNOSUPPORT 10047
#define WSAEADDRINUSE 10048
#define WSAEADDRNOTAVAIL 10049
#define WSAENETDOWN 10050
#define WSAENETUNREACH 10051
#define WSAENETRESET 10052
#define WSAECONNABORTED 10053
#define WSAECONNRESET 10054
#define WSAENOBUFS 10055
#define WSAEISCONN 10056
#define WSAENOTCONN 10057
#define WSAESHUTDOWN 10058
#define WSAETOOMANYREFS 10059
#define WSAETIMEDOUT 10060
#define WSAECONNREFUSED 10061
#define WSAELOOP 10062
#define WSAENAMETOOLONG 10063
#define WSAEHOSTDOWN 10064
#define WSAEHOSTUNREACH 10065
#define WSASYSNOTREADY 10091
#define WSAVERNOTSUPPORTED 10092
#define WSANOTINITIALISED 10093
#define WSAEDISCON 10101
#define WSAHOST_NOT_FOUND 11001
#define WSATRY_AGAIN 11002
#define WSANO_RECOVERY 11003
#define WSANO_DATA 11004

// ---- Records (the Windows layouts) ----
struct WSADATA {
  WORD wVersion;
  WORD wHighVersion;
  char szDescription[257];
  char szSystemStatus[129];
  unsigned short iMaxSockets;
  unsigned short iMaxUdpDg;
  char *lpVendorInfo;
};
using LPWSADATA = WSADATA *;

struct in_addr {
  union {
    struct {
      u_char s_b1, s_b2, s_b3, s_b4;
    } S_un_b;
    struct {
      u_short s_w1, s_w2;
    } S_un_w;
    uint32_t S_addr;
  } S_un;
};
#define s_addr S_un.S_addr

struct sockaddr {
  u_short sa_family;
  char sa_data[14];
};

struct sockaddr_in {
  short sin_family;
  u_short sin_port;
  struct in_addr sin_addr;
  char sin_zero[8];
};
static_assert(sizeof(sockaddr_in) == 16 && sizeof(sockaddr) == 16);
using SOCKADDR = sockaddr;
using SOCKADDR_IN = sockaddr_in;
using LPSOCKADDR = sockaddr *;
using PSOCKADDR_IN = sockaddr_in *;
using IN_ADDR = in_addr;

struct hostent {
  char *h_name;
  char **h_aliases;
  short h_addrtype;
  short h_length;
  char **h_addr_list;
};
#define h_addr h_addr_list[0]
using HOSTENT = hostent;
using LPHOSTENT = hostent *;

struct linger {
  u_short l_onoff;
  u_short l_linger;
};

// ---- Byte order ----
inline u_short htons(u_short v) { return static_cast<u_short>((v >> 8) | (v << 8)); }
inline u_short ntohs(u_short v) { return htons(v); }
inline uint32_t htonl(uint32_t v) {
  return ((v & 0xFFu) << 24) | ((v & 0xFF00u) << 8) | ((v >> 8) & 0xFF00u) | ((v >> 24) & 0xFFu);
}
inline uint32_t ntohl(uint32_t v) { return htonl(v); }

// ---- Start-up ----
int WSAStartup(WORD versionRequested, WSADATA *data);
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int error);

// ---- Sockets ----
SOCKET socket(int af, int type, int protocol);
int closesocket(SOCKET s);
int bind(SOCKET s, const sockaddr *name, int nameLength);
int listen(SOCKET s, int backlog);
SOCKET accept(SOCKET s, sockaddr *address, int *addressLength);
int connect(SOCKET s, const sockaddr *name, int nameLength);
int send(SOCKET s, const char *buffer, int length, int flags);
int recv(SOCKET s, char *buffer, int length, int flags);
int shutdown(SOCKET s, int how);
int ioctlsocket(SOCKET s, long command, u_long *argument);
int setsockopt(SOCKET s, int level, int name, const char *value, int length);
int getsockopt(SOCKET s, int level, int name, char *value, int *length);
int getsockname(SOCKET s, sockaddr *name, int *nameLength);
int getpeername(SOCKET s, sockaddr *name, int *nameLength);
int WSAAsyncSelect(SOCKET s, HWND hwnd, UINT message, long events);

// ---- Names and addresses ----
// The result lives in the calling thread until its next call.
hostent *gethostbyname(const char *name);
int gethostname(char *name, int nameLength);
// Dotted address (also the short forms a.b.c and a.b, octal and hex parts) in network
// order; INADDR_NONE when the text is none.
uint32_t inet_addr(const char *text);
// The calling thread's buffer until its next call.
char *inet_ntoa(struct in_addr address);

namespace platform {

// Host-name lookups go through the resolver: given a name, it fills IPv4 addresses in
// network order and returns true, or returns false when the name is unknown. Tests install
// their own so that they need no name service; an empty function restores the system's.
using HostResolver = std::function<bool(const std::string &name, std::vector<uint32_t> *addresses)>;
void SetHostResolver(HostResolver resolver);

// Sockets open now (tests check that nothing is left open).
size_t OpenSocketCount();

// True when the other end of a connected IPv4 TCP socket is a socket of this process (the
// connection as the system lists it, /proc/net/tcp, among the process's own descriptors).
bool PeerIsThisProcess(SOCKET s);

}  // namespace platform
