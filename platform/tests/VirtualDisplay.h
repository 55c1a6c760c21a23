// A virtual X display for the X11 tests and benchmarks: Xvfb started on a free display
// (it picks the number itself and writes it to us through -displayfd), without TCP, at
// 1280 x 1024 x 24, and stopped by its process id. When Xvfb is not installed Start says
// so and the caller skips. A window manager (openbox, as a desktop has one) can be started
// on it too; the caller waits until it has announced itself (WaitForWindowManager in
// X11TestSupport.h).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char **environ;

class VirtualDisplay {
 public:
  VirtualDisplay() = default;
  VirtualDisplay(const VirtualDisplay &) = delete;
  VirtualDisplay &operator=(const VirtualDisplay &) = delete;
  ~VirtualDisplay() { Stop(); }

  // Starts the server; false with the reason in *why.
  bool Start(std::string *why) {
    const std::string server = FindProgram("Xvfb");
    if (server.empty()) {
      *why = "Xvfb is not installed (the optional package xvfb): the tests under a virtual display skip";
      return false;
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
      *why = "no pipe for Xvfb's display number";
      return false;
    }
    const int childFd = 9;  // where Xvfb finds the pipe (dup2 clears close-on-exec there)
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], childFd);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string fdText = std::to_string(childFd);
    const char *argv[] = {server.c_str(), "-displayfd", fdText.c_str(), "-nolisten", "tcp", "-screen", "0",
                          "1280x1024x24", "-nocursor", nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, server.c_str(), &actions, nullptr, const_cast<char **>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
      close(fds[0]);
      *why = "Xvfb could not be started";
      return false;
    }
    pid_ = pid;
    // The display number, one line, once the server listens (a wait for the child).
    std::string number;
    for (;;) {
      pollfd p{fds[0], POLLIN, 0};
      if (poll(&p, 1, 20000) <= 0) break;
      char c;
      const ssize_t n = read(fds[0], &c, 1);
      if (n <= 0 || c == '\n') break;
      number.push_back(c);
    }
    close(fds[0]);
    if (number.empty()) {
      Stop();
      *why = "Xvfb did not tell its display number";
      return false;
    }
    name_ = ":" + number;
    return true;
  }

  // Starts a window manager on the display ("openbox" or "icewm"), with no settings of the
  // user's (an empty configuration folder of its own); false with the reason in *why. The
  // project's set-up installs both.
  bool StartWindowManager(std::string *why, const std::string &name = "openbox") {
    const std::string wm = FindProgram(name.c_str());
    if (wm.empty()) {
      *why = name + " is not installed (scripts/packages.txt lists it; run scripts/deps)";
      return false;
    }
    if (wmFolder_.empty()) {
      char folder[] = "/tmp/norvon-wm-XXXXXX";
      if (!mkdtemp(folder)) {
        *why = "no folder for the window manager's settings";
        return false;
      }
      wmFolder_ = folder;
    }
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) {
      const std::string entry = *e;
      if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("XDG_CONFIG_HOME=", 0) != 0 &&
          entry.rfind("XDG_CACHE_HOME=", 0) != 0 && entry.rfind("ICEWM_PRIVCFG=", 0) != 0 &&
          entry.rfind("HOME=", 0) != 0)
        env.push_back(entry);
    }
    env.push_back("DISPLAY=" + name_);
    env.push_back("HOME=" + wmFolder_);
    env.push_back("XDG_CONFIG_HOME=" + wmFolder_);
    env.push_back("XDG_CACHE_HOME=" + wmFolder_);
    env.push_back("ICEWM_PRIVCFG=" + wmFolder_);
    std::vector<char *> envp;
    for (std::string &e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<const char *> argv{wm.c_str()};
    if (name == "openbox") argv.push_back("--sm-disable");
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, wm.c_str(), &actions, nullptr, const_cast<char **>(argv.data()), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      *why = name + " could not be started";
      return false;
    }
    wmPid_ = pid;
    return true;
  }

  // Ends the window manager (as a user quits it), keeping its settings folder for a new start.
  void StopWindowManager() {
    if (wmPid_ <= 0) return;
    kill(wmPid_, SIGTERM);
    int status;
    waitpid(wmPid_, &status, 0);
    wmPid_ = -1;
  }

  void Stop() {
    if (wmPid_ > 0) {
      kill(wmPid_, SIGTERM);
      int status;
      waitpid(wmPid_, &status, 0);
      wmPid_ = -1;
    }
    if (!wmFolder_.empty()) {
      std::error_code error;
      std::filesystem::remove_all(wmFolder_, error);
      wmFolder_.clear();
    }
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  const std::string &Name() const { return name_; }
  pid_t Pid() const { return pid_; }
  // The window manager's process (-1 while none runs).
  pid_t WindowManagerPid() const { return wmPid_; }

 private:
  static std::string FindProgram(const char *name) {
    const char *path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
      size_t colon = dirs.find(':', start);
      std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
      if (!dir.empty()) {
        std::string candidate = dir + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
      }
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
    return {};
  }

  pid_t pid_ = -1;
  std::string name_;
  pid_t wmPid_ = -1;
  std::string wmFolder_;
};
