#include "sim/quote/ProxyProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "sim/quote/SocketIo.h"

namespace sim::quote {

namespace {

// The program's full path: PATH first, then the system folders that a user's PATH may lack.
std::string FindProgram(const std::string &name) {
  std::string path = getenv("PATH") ? getenv("PATH") : "";
  path += ":/usr/sbin:/usr/local/sbin:/sbin";
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty()) continue;
    const std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

const char *ProgramOf(ProxyProcess::Kind kind) { return kind == ProxyProcess::Kind::Socks5 ? "danted" : "tinyproxy"; }
const char *PackageOf(ProxyProcess::Kind kind) {
  return kind == ProxyProcess::Kind::Socks5 ? "dante-server" : "tinyproxy";
}

// A port that was free a moment ago.
uint16_t FreePort() {
  uint16_t port = 0;
  int fd = ListenTcp("127.0.0.1", 0, &port);
  CloseFd(fd);
  return port;
}

// The inode of the socket listening on a loopback TCP port, or 0 when none listens.
unsigned long ListeningInode(uint16_t port) {
  std::ifstream in("/proc/net/tcp");
  std::string line;
  std::getline(in, line);  // the heading
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
    unsigned long inode = 0;
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode)) {
      continue;
    }
    const size_t colon = local.find(':');
    if (colon == std::string::npos || state != "0A") continue;
    if (std::strtoul(local.c_str() + colon + 1, nullptr, 16) == port) return inode;
  }
  return 0;
}

// Whether a process of the group holds the socket: a port found listening may belong to
// another program that took it after it was chosen, and must not be mistaken for ours.
bool GroupHoldsSocket(pid_t group, unsigned long inode) {
  const std::string wanted = "socket:[" + std::to_string(inode) + "]";
  std::error_code ec;
  for (const auto &process : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = process.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (getpgid(static_cast<pid_t>(std::atoi(name.c_str()))) != group) continue;
    std::error_code fdError;
    for (const auto &fd : std::filesystem::directory_iterator(process.path() / "fd", fdError)) {
      std::error_code linkError;
      if (std::filesystem::read_symlink(fd.path(), linkError).string() == wanted) return true;
    }
  }
  return false;
}

}  // namespace

ProxyProcess::~ProxyProcess() { Stop(); }

bool ProxyProcess::Available(Kind kind, std::string *why) {
  if (!FindProgram(ProgramOf(kind)).empty()) return true;
  if (why) *why = std::string(ProgramOf(kind)) + " is not installed (package " + PackageOf(kind) + ")";
  return false;
}

bool ProxyProcess::Start(Kind kind, std::string *error, const std::string &user, const std::string &password,
                         int timeoutMs) {
  auto fail = [&](const std::string &why) {
    if (error) *error = why;
    Stop();
    return false;
  };
  if (pid_ > 0) return fail("already running");
  const std::string program = FindProgram(ProgramOf(kind));
  if (program.empty()) return fail(std::string(ProgramOf(kind)) + " is not installed");
  // A chosen port can be taken by another program before the proxy binds it; the proxy
  // then ends at once and is started again on another port.
  std::string why;
  for (int attempt = 0; attempt < 5; ++attempt) {
    switch (Launch(kind, program, user, password, timeoutMs, &why)) {
      case Launched::Listening:
        return true;
      case Launched::EndedAtOnce:
        Stop();
        continue;
      case Launched::Failed:
        return fail(why);
    }
  }
  return fail(why);
}

ProxyProcess::Launched ProxyProcess::Launch(Kind kind, const std::string &program, const std::string &user,
                                            const std::string &password, int timeoutMs, std::string *why) {
  char pattern[] = "/tmp/norvon-proxy-XXXXXX";
  if (!mkdtemp(pattern)) {
    *why = "cannot create a temporary folder";
    return Launched::Failed;
  }
  folder_ = pattern;
  chmod(folder_.c_str(), 0755);
  port_ = FreePort();
  const std::string config = folder_ + "/proxy.conf";
  {
    std::ofstream out(config);
    if (kind == Kind::Socks5) {
      out << "logoutput: stderr\n"
          << "internal: 127.0.0.1 port = " << port_ << "\n"
          << "external: 127.0.0.1\n"
          << "clientmethod: none\n"
          << "socksmethod: none\n"
          << "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
          << "socks pass { from: 127.0.0.0/8 to: 127.0.0.0/8 }\n";
    } else {
      out << "Port " << port_ << "\n"
          << "Listen 127.0.0.1\n"
          << "Timeout 60\n"
          << "MaxClients 16\n"
          << "Allow 127.0.0.1\n"
          << "LogLevel Info\n";
      if (!user.empty()) out << "BasicAuth " << user << " " << password << "\n";
    }
    if (!out) {
      *why = "cannot write " + config;
      return Launched::Failed;
    }
  }
  const std::string log = folder_ + "/output.txt";
  const std::string pidFile = folder_ + "/proxy.pid";

  pid_t pid = fork();
  if (pid < 0) {
    *why = "fork failed";
    return Launched::Failed;
  }
  if (pid == 0) {
    setpgid(0, 0);
    int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
      close(fd);
    }
    int null = open("/dev/null", O_RDONLY);
    if (null >= 0) dup2(null, 0);
    if (kind == Kind::Socks5) {
      execl(program.c_str(), program.c_str(), "-f", config.c_str(), "-p", pidFile.c_str(), "-N", "1",
            static_cast<char *>(nullptr));
    } else {
      execl(program.c_str(), program.c_str(), "-d", "-c", config.c_str(), static_cast<char *>(nullptr));
    }
    _exit(127);
  }
  setpgid(pid, pid);
  pid_ = pid;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const unsigned long inode = ListeningInode(port_);
    if (inode != 0 && GroupHoldsSocket(pid_, inode)) return Launched::Listening;
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      *why = "the proxy ended at once: " + Output();
      return Launched::EndedAtOnce;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      *why = "the proxy did not start listening: " + Output();
      return Launched::Failed;
    }
    // Waiting for a child process to open its port; nothing here measures time.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void ProxyProcess::Stop() {
  if (pid_ > 0) {
    kill(-pid_, SIGTERM);
    // Wait for the group leader to end without reaping it, so that its process and group
    // ids stay ours until the stragglers of the group are gone too.
    bool ended = false;
    for (int i = 0; i < 200 && !ended; ++i) {
      siginfo_t info{};
      if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_) {
        ended = true;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    kill(-pid_, SIGKILL);
    int status;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  if (!folder_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    folder_.clear();
  }
}

std::string ProxyProcess::Output() const {
  if (folder_.empty()) return "";
  std::ifstream in(folder_ + "/output.txt");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace sim::quote
