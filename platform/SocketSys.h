// The operating-system side of the socket layer: thin wrappers of the POSIX calls with
// plain types, so that Socket.cpp (which speaks the Windows names) never meets the POSIX
// socket headers. Each call returns -1 on failure and leaves the errno in *err. Addresses
// are the 16-byte sockaddr_in, which has the same layout on both sides.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::sock::sys {

int Socket(int type, int protocol, int *err);
void Close(int fd, bool wakeBlockedCalls);
int SetNonBlocking(int fd, bool on, int *err);
int Connect(int fd, const void *address16, int *err);
// Waits (real time) until a connect in progress ends; 0 connected, else -1 with *err.
int FinishConnect(int fd, int timeoutMs, int *err);
int Bind(int fd, const void *address16, int *err);
int Listen(int fd, int backlog, int *err);
int Accept(int fd, void *address16, int *err);
long Send(int fd, const void *data, size_t length, int windowsFlags, int *err);
long Recv(int fd, void *data, size_t length, int windowsFlags, int *err);
int Shutdown(int fd, int how, int *err);
// Bytes waiting to be read, or -1.
int Available(int fd, int *err);
// The pending error of the socket (SO_ERROR), cleared by reading it.
int PendingError(int fd);
// Options by their Windows level and name; values in the Windows form.
int SetOption(int fd, int level, int name, const void *value, int length, int *err);
int GetOption(int fd, int level, int name, void *value, int *length, int *err);
int LocalName(int fd, void *address16, int *err);
int PeerName(int fd, void *address16, int *err);
bool Resolve(const std::string &name, std::vector<uint32_t> *addresses);
int HostName(char *name, size_t length);

// Readiness as poll() reports it.
constexpr short kIn = 0x001, kPri = 0x002, kOut = 0x004, kErr = 0x008, kHup = 0x010, kRdHup = 0x2000;

// errno -> Windows Sockets error number.
int WsaError(int err);

}  // namespace platform::sock::sys
