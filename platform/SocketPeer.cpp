// PeerIsThisProcess: finds the other end of a loopback connection in the system's list of
// TCP connections and looks for its inode among this process's descriptors.
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/Socket.h"

namespace {

// "0100007F:0320" as /proc/net/tcp prints an address: the 32-bit value as stored, then the
// port in host order.
std::string ProcAddress(const sockaddr_in &a) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X:%04X", a.sin_addr.S_un.S_addr, ntohs(a.sin_port));
  return text;
}

}  // namespace

namespace platform {

bool PeerIsThisProcess(SOCKET s) {
  sockaddr_in local{}, peer{};
  int localLength = sizeof local, peerLength = sizeof peer;
  if (getsockname(s, reinterpret_cast<sockaddr *>(&local), &localLength) != 0 ||
      getpeername(s, reinterpret_cast<sockaddr *>(&peer), &peerLength) != 0) {
    return false;
  }
  // The peer's socket has the peer's address as its own and ours as its remote one.
  const std::string wantLocal = ProcAddress(peer), wantRemote = ProcAddress(local);
  std::ifstream table("/proc/net/tcp");
  std::string line, inode;
  std::getline(table, line);  // the heading
  while (inode.empty() && std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, own, remote, state, queues, timer, retransmits, uid, timeout, node;
    if (!(fields >> slot >> own >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> node)) continue;
    if (own == wantLocal && remote == wantRemote) inode = node;
  }
  if (inode.empty() || inode == "0") return false;
  const std::string target = "socket:[" + inode + "]";
  DIR *fds = opendir("/proc/self/fd");
  if (!fds) return false;
  bool found = false;
  while (dirent *e = readdir(fds)) {
    if (e->d_name[0] == '.') continue;
    char link[64];
    const std::string path = std::string("/proc/self/fd/") + e->d_name;
    const ssize_t n = readlink(path.c_str(), link, sizeof link - 1);
    if (n > 0 && std::string(link, static_cast<size_t>(n)) == target) {
      found = true;
      break;
    }
  }
  closedir(fds);
  return found;
}

}  // namespace platform
