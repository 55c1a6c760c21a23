/*
 * Wraps Winsock sockets in objects whose network events come back through one shared hidden
 * window. Create opens a socket and enters its object in a table, and AsyncSelect directs that
 * socket's events at the window. The window hands each notice to DispatchEvent, which finds the
 * object by socket handle and calls the handler for the event. Close takes the object out of the
 * table again, so notices still queued for it find nothing and are dropped. Create therefore has
 * to come before Connect and AsyncSelect.
 */
#include "elib/ESock.h"

#include <cstring>
#include <mutex>

#include "elib/ESockWnd.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"

ESock *ESock::s_pSockets[ESock::kMaxSockets] = {};
int ESock::s_nSockets = 0;
ESockWnd *ESock::s_pNotifyWnd = nullptr;
void (*ESock::s_pfnLookupPause)(DWORD) = ::Sleep;

namespace {
// The socket table is read by the notices on the GUI thread; a worker thread that makes a
// blocking link of its own (the password change) enters and leaves it too.
std::mutex g_tableMutex;
}  // namespace

// If the window cannot be created the shared pointer stays null, so Create returns 0 and the next
// construction tries again.
ESock::ESock() : m_hSocket(INVALID_SOCKET) {
  if (s_pNotifyWnd) return;
  ESockWnd *wnd = new ESockWnd;
  if (!wnd->Create(0, 0, 0, 0, 0, 0, nullptr)) {
    MessageBox(nullptr, "网络窗口初始化失败。  ", "错误", MB_OK | MB_ICONERROR | MB_TOPMOST);
    delete wnd;
    return;
  }
  s_pNotifyWnd = wnd;
}

// Within a destructor the virtual call resolves to ESock::Close; an override in a subclass does
// not run here.
ESock::~ESock() { Close(); }

int ESock::Create(int type, int protocol, int family) {
  if (!s_pNotifyWnd || !s_pNotifyWnd->m_hWnd) return 0;
  // An object holds one socket: a second Create gives up the first.
  if (m_hSocket != INVALID_SOCKET) Close();
  std::unique_lock<std::mutex> lock(g_tableMutex);
  if (s_nSockets >= kMaxSockets) return 0;
  lock.unlock();
  SOCKET s = ::socket(family, type, protocol);
  if (s == INVALID_SOCKET && WSAGetLastError() == WSANOTINITIALISED) {
    WSADATA data;
    WSAStartup(MAKEWORD(1, 1), &data);
    s = ::socket(family, type, protocol);
  }
  if (s == INVALID_SOCKET) return 0;
  lock.lock();
  // The lock was open while the socket was made, so the count is tested again: with 7 objects
  // registered, two threads can both pass the first test, and the later one must give its socket
  // back.
  if (s_nSockets >= kMaxSockets) {
    closesocket(s);
    return 0;
  }
  m_hSocket = s;
  s_pSockets[s_nSockets++] = this;
  return 1;
}

int ESock::Connect(const char *host, int port) {
  sockaddr_in address;
  std::memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<u_short>(port));
  uint32_t dotted = inet_addr(host);
  if (dotted != INADDR_NONE) {
    address.sin_addr.s_addr = dotted;
  } else {
    hostent *entry = nullptr;
    for (int attempt = 0; attempt < 3; ++attempt) {
      // The pause comes before the second and third attempts only, so an unknown name blocks the
      // caller for 1,000 ms plus the lookups themselves.
      if (attempt > 0) s_pfnLookupPause(500);
      entry = gethostbyname(host);
      if (entry) break;
    }
    if (!entry || !entry->h_addr_list || !entry->h_addr_list[0]) {
      WSASetLastError(WSAEINVAL);
      return 0;
    }
    std::memcpy(&address.sin_addr, entry->h_addr_list[0], 4);
  }
  return ::connect(m_hSocket, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 ? 1 : 0;
}

int ESock::AsyncSelect(long events) {
  if (!s_pNotifyWnd || !s_pNotifyWnd->m_hWnd) return 0;
  return WSAAsyncSelect(m_hSocket, s_pNotifyWnd->m_hWnd, WM_ESOCK_EVENT, events) == 0 ? 1 : 0;
}

int ESock::LastError() { return WSAGetLastError(); }

void ESock::Close() {
  if (m_hSocket == INVALID_SOCKET) return;
  {
    std::lock_guard<std::mutex> lock(g_tableMutex);
    for (int i = 0; i < s_nSockets; ++i) {
      if (s_pSockets[i] != this) continue;
      // Closing the gap keeps creation order and leaves no null below s_nSockets, which FromHandle
      // relies on when it dereferences each entry.
      for (int j = i; j + 1 < s_nSockets; ++j) s_pSockets[j] = s_pSockets[j + 1];
      s_pSockets[--s_nSockets] = nullptr;
      break;
    }
  }
  closesocket(m_hSocket);
  m_hSocket = INVALID_SOCKET;
}

int ESock::Accept(ESock &other, sockaddr *address, int *addressLength) {
  SOCKET s = ::accept(m_hSocket, address, addressLength);
  if (s == INVALID_SOCKET) {
    SetLastError(static_cast<DWORD>(WSAGetLastError()));
    return 0;
  }
  other.m_hSocket = s;
  return 1;
}

int ESock::Receive(void *buffer, int length, int flags) {
  return ::recv(m_hSocket, static_cast<char *>(buffer), length, flags);
}

int ESock::Send(const void *data, int length, int flags) {
  return ::send(m_hSocket, static_cast<const char *>(data), length, flags);
}

void ESock::OnSend(int) {}
void ESock::OnOOB(int) {}
void ESock::OnAccept(int) {}
void ESock::OnConnect(int) {}
void ESock::OnClose(int) {}

ESock *ESock::FromHandle(SOCKET s) {
  std::lock_guard<std::mutex> lock(g_tableMutex);
  for (int i = 0; i < s_nSockets; ++i)
    if (s_pSockets[i]->m_hSocket == s) return s_pSockets[i];
  return nullptr;
}

void ESock::DispatchEvent(SOCKET s, LPARAM lParam) {
  if (s == 0 && lParam == 0) return;
  ESock *sock = FromHandle(s);
  if (!sock) return;
  const int event = WSAGETSELECTEVENT(lParam);
  int error = WSAGETSELECTERROR(lParam);
  switch (event) {
    case FD_READ: {
      u_long waiting = 0;
      if (ioctlsocket(s, FIONREAD, &waiting) != 0) error = WSAGetLastError();
      // A handler may already have read the bytes this notice announced; with nothing waiting and
      // no error, the notice is dropped.
      if (waiting > 0 || error != 0) sock->OnReceive(error);
      break;
    }
    case FD_WRITE:
      sock->OnSend(error);
      break;
    case FD_OOB:
      sock->OnOOB(error);
      break;
    case FD_ACCEPT:
      sock->OnAccept(error);
      break;
    case FD_CONNECT:
      sock->OnConnect(error);
      break;
    case FD_CLOSE:
      sock->OnClose(error);
      break;
    default:
      break;
  }
}
