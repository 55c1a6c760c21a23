// ESock: the program's non-blocking TCP socket. Its network events arrive as message
// WM_ESOCK_EVENT (883) at the one hidden notification window (ESockWnd) on the GUI thread
// and are routed to the virtual handlers, which the quote-server links override.
//
// Program-wide (GUI thread only): the table of at most 8 objects that hold an open socket,
// in the order their sockets were created, and the notification window, created by the
// first construction and kept until the program ends.
#pragma once

#include <cstdint>

#include "platform/Socket.h"
#include "platform/WinTypes.h"

#define WM_ESOCK_EVENT 883

class ESockWnd;

class ESock {
 public:
  // Socket -1; creates the notification window when there is none.
  ESock();

  // Accepts a pending connection into the other object, which takes the new socket (it is
  // not registered in the table); 1, or 0 with the socket error as the thread's last error.
  virtual int Accept(ESock &other, sockaddr *address, int *addressLength);
  // When the socket is open: removes the object from the table, closes the socket, -1.
  virtual void Close();
  virtual int Receive(void *buffer, int length, int flags);
  virtual int Send(const void *data, int length, int flags);
  // Data to read, or an error.
  virtual void OnReceive(int error) = 0;
  virtual void OnSend(int error);
  virtual void OnOOB(int error);
  virtual void OnAccept(int error);
  // Error 0: connected.
  virtual void OnConnect(int error);
  // The peer closed or the connection broke.
  virtual void OnClose(int error);
  // Closes the socket when open.
  virtual ~ESock();

  // Type, protocol, family (the links pass SOCK_STREAM, 0, AF_INET). 0 without a
  // notification window or with 8 sockets registered; starts Windows Sockets 1.1 when it
  // is not started yet; 1 when the socket exists and is registered.
  int Create(int type, int protocol, int family);
  // A dotted address is used as it is; a host name is looked up up to three times with
  // 500 ms pauses (error 10022 when it stays unknown). 1 when the connect succeeded at
  // once, else 0 (a non-blocking socket then has error 10035 and the outcome comes as
  // OnConnect).
  int Connect(const char *host, int port);
  // Asks for the events as message 883 to the notification window; 1 on success.
  int AsyncSelect(long events);
  int LastError();

  // The registered object of a socket, or null.
  static ESock *FromHandle(SOCKET s);
  // Routes one notification (socket, lParam = event | error << 16) to its object.
  static void DispatchEvent(SOCKET s, LPARAM lParam);

  SOCKET m_hSocket;

  // Program-wide state.
  static const int kMaxSockets = 8;
  static ESock *s_pSockets[kMaxSockets];
  static int s_nSockets;
  static ESockWnd *s_pNotifyWnd;
  // The pause between host-name lookups (Sleep; tests put their own).
  static void (*s_pfnLookupPause)(DWORD milliseconds);

  ESock(const ESock &) = delete;
  ESock &operator=(const ESock &) = delete;
};
