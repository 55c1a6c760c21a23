/*
 * Starts native programs behind Windows-style process calls and converts command lines between one
 * string and separate arguments. Callers resolve a program path first; Spawn then forks, learns
 * through a pipe whether exec worked, and leaves a detached thread to collect the child. For
 * CreateProcess that thread shares a ProcessObject with the handles and fills in the exit code
 * under WaitMutex, where the exit code query and termination also look. URLs and desktop targets
 * go to a browser or xdg-open without such an object. The program's own command line is cached
 * under a separate mutex.
 */
#include "platform/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/Files.h"
#include "platform/Gbk.h"
#include "platform/Handles.h"
#include "platform/Paths.h"
#include "platform/Threads.h"

extern char **environ;

namespace {

// Shared by the handles and the waiter thread. finished, the terminate fields and exitCode change
// only under WaitMutex.
struct ProcessObject : platform::Waitable {
  ProcessObject() : Waitable(Kind::Process) {}
  // Waiting on a process consumes nothing: once finished it stays signalled for every waiter, so
  // Undo has nothing to give back.
  bool TryAcquire(DWORD) override { return finished; }
  void Undo(DWORD) override {}
  pid_t pid = 0;
  bool finished = false;
  bool terminated = false;
  DWORD terminateCode = 0;
  DWORD exitCode = STILL_ACTIVE;
};

// The regular-file test is needed because directories usually carry the execute permission too.
bool IsExecutableFile(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Starts a native program; the child is reaped by a small waiter thread that also fills
// in the process object, when there is one.
pid_t Spawn(const std::string &path, const std::vector<std::string> &args, const std::string &nativeDir,
            std::shared_ptr<ProcessObject> object, int *error) {
  // Built before the fork, since the child may not allocate memory. The pointers refer to the
  // strings in args, which must stay unchanged until exec.
  std::vector<char *> argv;
  argv.reserve(args.size() + 1);
  for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  int fds[2];
  // This pipe reports the outcome of exec. A successful exec closes the child's write end through
  // O_CLOEXEC and the parent reads end of file; a failure sends errno as one int.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    *error = errno;
    return -1;
  }
  pid_t pid = fork();
  if (pid < 0) {
    *error = errno;
    close(fds[0]);
    close(fds[1]);
    return -1;
  }
  if (pid == 0) {
    // Child: only async-signal-safe calls until exec.
    struct sigaction sa;
    // Ignored signals and the signal mask survive exec, so SIGPIPE and the mask are reset, or the
    // new program would inherit this one's settings.
    std::memset(&sa, 0, sizeof(sa));
    sa.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &sa, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    int err = 0;
    if (!nativeDir.empty() && chdir(nativeDir.c_str()) != 0) {
      err = errno;
    } else {
      execve(path.c_str(), argv.data(), environ);
      err = errno;
    }
    ssize_t ignored = write(fds[1], &err, sizeof(err));
    (void)ignored;
    // _exit skips the exit handlers and stdio buffers copied from the parent, which would
    // otherwise run or be written twice.
    _exit(127);
  }
  // The parent must close its own write end, or the read below would never see end of file.
  close(fds[1]);
  int childError = 0;
  ssize_t n;
  do {
    n = read(fds[0], &childError, sizeof(childError));
  } while (n < 0 && errno == EINTR);
  close(fds[0]);
  // A complete int means that chdir or exec failed; zero bytes mean that the program is running.
  if (n == static_cast<ssize_t>(sizeof(childError))) {
    // exec failed: collect the child now.
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    *error = childError;
    return -1;
  }
  // The lambda holds its own reference to the object, so the result can still be stored after all
  // handles are closed.
  std::thread([pid, object] {
    int status = 0;
    if (!object) {
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return;
    }
    // Wait without reaping, then reap under the lock: TerminateProcess never signals a
    // process id that has been reaped (and could belong to another program by then).
    siginfo_t info;
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    {
      std::lock_guard<std::mutex> lock(platform::WaitMutex());
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      // The code given to TerminateProcess wins over the signal. Other signals are turned into a
      // code: signal 11 becomes 0xC000000B.
      if (object->terminated) object->exitCode = object->terminateCode;
      else if (WIFEXITED(status)) object->exitCode = static_cast<DWORD>(WEXITSTATUS(status));
      else if (WIFSIGNALED(status)) object->exitCode = 0xC0000000u | static_cast<DWORD>(WTERMSIG(status));
      else object->exitCode = 0;
      object->finished = true;
    }
    // Wakes all waiters, since several threads may be waiting for this process.
    platform::WaitCondition().notify_all();
  }).detach();
  return pid;
}

DWORD SpawnError(int err) {
  if (err == ENOENT) return ERROR_FILE_NOT_FOUND;
  if (err == ENOTDIR) return 267u;  // ERROR_DIRECTORY
  if (err == ENOEXEC) return ERROR_BAD_EXE_FORMAT;
  return platform::ErrorFromErrno(err);
}

// Finds a bare program name on PATH (for the browser only).
std::string FindOnPath(const std::string &name) {
  // A name with a slash is taken as a path and is not searched for.
  if (name.find('/') != std::string::npos) return IsExecutableFile(name) ? name : std::string();
  const char *path = std::getenv("PATH");
  std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t colon = dirs.find(':', start);
    std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    // Empty and relative entries are skipped, because their meaning would depend on the current
    // directory.
    if (!dir.empty() && dir[0] == '/') {
      std::string candidate = dir + "/" + name;
      if (IsExecutableFile(candidate)) return candidate;
    }
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return std::string();
}

}  // namespace

namespace platform {

// Splits by the Windows rules: the program name first, with backslashes taken literally, then
// arguments with escapes. A blank line gives an empty list.
std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> args;
  size_t i = 0;
  auto blank = [&](size_t k) { return line[k] == ' ' || line[k] == '\t'; };
  while (i < line.size() && blank(i)) ++i;
  if (i >= line.size()) return args;
  // The program name: no escapes.
  std::string first;
  if (line[i] == '"') {
    ++i;
    while (i < line.size() && line[i] != '"') first.push_back(line[i++]);
    // Steps over the closing quote; a missing one simply ends the name at the end of the line.
    if (i < line.size()) ++i;
  } else {
    while (i < line.size() && !blank(i)) first.push_back(line[i++]);
  }
  args.push_back(first);
  for (;;) {
    while (i < line.size() && blank(i)) ++i;
    if (i >= line.size()) break;
    std::string arg;
    bool quoted = false;
    while (i < line.size()) {
      char c = line[i];
      if (c == '\\') {
        // Backslashes are special only in front of a quote, where each pair gives one. Three and a
        // quote give one backslash and a literal quote; two and a quote give one backslash, and
        // the quote still opens or closes.
        size_t count = 0;
        while (i < line.size() && line[i] == '\\') {
          ++count;
          ++i;
        }
        if (i < line.size() && line[i] == '"') {
          arg.append(count / 2, '\\');
          if (count % 2 == 1) {
            arg.push_back('"');
            ++i;
          }
        } else {
          arg.append(count, '\\');
        }
        continue;
      }
      if (c == '"') {
        // Inside quotes, a doubled quote is one literal quote and the quoting goes on: "a""b"
        // reads as a"b.
        if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          arg.push_back('"');
          i += 2;
          continue;
        }
        // Quotes switch the mode without ending the argument, so a" "b is the single argument "a
        // b".
        quoted = !quoted;
        ++i;
        continue;
      }
      if (!quoted && (c == ' ' || c == '\t')) break;
      arg.push_back(c);
      ++i;
    }
    // Pushed even when empty, so that "" on the line counts as an argument.
    args.push_back(arg);
  }
  return args;
}

// Returns the path of an executable file or an empty string. Absolute paths are tested directly;
// other names go through FindProgramFile.
std::string ProgramPathFor(std::string_view name) {
  if (name.empty()) return std::string();
  if (name[0] == '/') return IsExecutableFile(std::string(name)) ? std::string(name) : std::string();
  auto candidates = [](std::string_view file) {
    std::vector<std::string> names;
    size_t dot = file.rfind('.');
    // The name without its ending is tried first: "tool.exe" gives "tool", then "tool.exe". A dot
    // in first place is no ending, as cutting there would leave nothing.
    if (dot != std::string_view::npos && dot > 0) names.emplace_back(file.substr(0, dot));
    names.emplace_back(file);
    return names;
  };
  return FindProgramFile(name, candidates, [](const std::string &path) { return IsExecutableFile(path); });
}

// Returns once the program has started and does not wait for it to end. The error is set for each
// failure.
bool StartProcess(const std::vector<std::string> &argv, const std::string &workingDir) {
  if (argv.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::string program = ProgramPathFor(argv[0]);
  if (program.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  std::string dir;
  if (!workingDir.empty()) {
    dir = ResolvePath(workingDir);
    if (dir.empty()) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return false;
    }
  }
  std::vector<std::string> args = argv;
  args[0] = program;
  int err = 0;
  // Without an object the exit code is discarded, but the child is still collected.
  if (Spawn(program, args, dir, nullptr, &err) < 0) {
    SetLastError(SpawnError(err));
    return false;
  }
  return true;
}

bool OpenUrlInBrowser(const std::string &url) {
  auto startsWithNoCase = [&](std::string_view prefix) {
    return url.size() > prefix.size() && GbkEqualNoCase(std::string_view(url).substr(0, prefix.size()), prefix);
  };
  if (!startsWithNoCase("http://") && !startsWithNoCase("https://")) return false;
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7F) return false;
  std::string browser;
  const char *env = std::getenv("BROWSER");
  if (env && *env) {
    std::string first = env;
    // BROWSER may list several programs separated by colons; only the first is tried before
    // xdg-open.
    first = first.substr(0, first.find(':'));
    browser = FindOnPath(first);
  }
  if (browser.empty()) browser = FindOnPath("xdg-open");
  if (browser.empty()) return false;
  int err = 0;
  // The URL is passed as one argument with no shell between, so characters such as & need no
  // quoting.
  return Spawn(browser, {browser, url}, std::string(), nullptr, &err) > 0;
}

bool OpenWithDesktop(const std::string &target) {
  for (unsigned char c : target)
    if (c < 0x20 || c == 0x7F) return false;
  // A leading dash would make xdg-open read the target as an option.
  if (target.empty() || target[0] == '-') return false;
  const char *argv[] = {"xdg-open", target.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char *const *>(argv), environ) != 0) return false;
  // Collects the child when it ends, so that it does not remain as a zombie.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  return true;
}

}  // namespace platform

BOOL CreateProcess(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                   DWORD, LPVOID, LPCSTR currentDirectory, STARTUPINFO *, PROCESS_INFORMATION *processInformation) {
  std::vector<std::string> args =
      platform::SplitCommandLine(commandLine ? commandLine : (applicationName ? applicationName : ""));
  // applicationName, when given, decides which program runs, while the arguments still come from
  // the command line. Without it, the first word of the line names the program.
  std::string name = applicationName && *applicationName ? applicationName : (args.empty() ? "" : args[0]);
  if (name.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string program = platform::ProgramPathFor(name);
  if (program.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  if (args.empty()) args.push_back(name);
  // The program receives its resolved path as its first argument, whatever the command line said.
  args[0] = program;
  std::string dir;
  if (currentDirectory && *currentDirectory) {
    dir = platform::ResolvePath(currentDirectory);
    struct stat st;
    // Checked before the fork so that a bad directory gets its own error. A missing one found by
    // chdir in the child would give ENOENT, which SpawnError reports as a missing file.
    if (dir.empty() || stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      SetLastError(267u);  // ERROR_DIRECTORY
      return FALSE;
    }
  }
  auto object = std::make_shared<ProcessObject>();
  int err = 0;
  pid_t pid = Spawn(program, args, dir, object, &err);
  if (pid < 0) {
    SetLastError(SpawnError(err));
    return FALSE;
  }
  {
    // The waiter thread is already running, so the lock is needed. The pid is stored before a
    // handle exists, so TerminateProcess cannot see the initial zero.
    std::lock_guard<std::mutex> lock(platform::WaitMutex());
    object->pid = pid;
  }
  if (processInformation) {
    // Both handles refer to the same object, so waiting on hThread also waits for the process to
    // end.
    processInformation->hProcess = platform::AddHandle(object);
    processInformation->hThread = platform::AddHandle(object);
    processInformation->dwProcessId = static_cast<DWORD>(pid);
    processInformation->dwThreadId = static_cast<DWORD>(pid);
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL GetExitCodeProcess(HANDLE process, DWORD *exitCode) {
  auto p = platform::FindHandleOf<ProcessObject>(process, platform::KernelObject::Kind::Process);
  if (!p || !exitCode) {
    SetLastError(p ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The waiter thread stores exitCode and finished under this lock, so a finished process is seen
  // with its final code.
  std::lock_guard<std::mutex> lock(platform::WaitMutex());
  *exitCode = p->finished ? p->exitCode : STILL_ACTIVE;
  return TRUE;
}

BOOL TerminateProcess(HANDLE process, UINT exitCode) {
  auto p = platform::FindHandleOf<ProcessObject>(process, platform::KernelObject::Kind::Process);
  if (!p) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(platform::WaitMutex());
  // While finished is false under this lock, the waiter has not reaped the child, so its pid still
  // belongs to it.
  if (p->finished) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // Stored before the signal for the waiter thread to pick up. The process counts as finished only
  // when that thread has reaped it, not on return from here.
  p->terminated = true;
  p->terminateCode = exitCode;
  kill(p->pid, SIGKILL);
  return TRUE;
}

// Follows the Windows convention that a result above 32 means success, hence 42. URLs are tried
// first, then programs; other files give SE_ERR_NOASSOC.
HINSTANCE ShellExecute(HWND, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT) {
  auto result = [](intptr_t v) { return reinterpret_cast<HINSTANCE>(v); };
  if (!file || !*file) return result(ERROR_FILE_NOT_FOUND);
  if (operation && *operation && !platform::GbkEqualNoCase(operation, "open")) return result(SE_ERR_NOASSOC);
  std::string target = file;
  if (platform::OpenUrlInBrowser(target)) return result(42);
  if (platform::ProgramPathFor(target).empty()) return result(SE_ERR_NOASSOC);
  std::vector<std::string> argv{target};
  if (parameters && *parameters) {
    // Parameters hold no program name: split them behind a placeholder.
    std::vector<std::string> rest = platform::SplitCommandLine(std::string("x ") + parameters);
    // Leaves out the placeholder. rest always holds at least that element, so begin() + 1 is
    // valid.
    argv.insert(argv.end(), rest.begin() + 1, rest.end());
  }
  if (!platform::StartProcess(argv, directory ? directory : "")) return result(ERROR_FILE_NOT_FOUND);
  return result(42);
}

// ---- The program's command line ----

namespace {

std::mutex g_commandLineMutex;
std::string g_commandLine;
bool g_commandLineSet = false;

// An argument as the Windows rules read it back (SplitCommandLine): in double quotes when
// it is empty or holds a blank or a quote; backslashes before a quote (and before the
// closing quote) doubled, the quote itself escaped.
std::string QuotedArgument(const std::string &argument) {
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      // Doubles the pending backslashes and adds one for the quote, so \" becomes \\\" and
      // SplitCommandLine reads it back unchanged.
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    out += c;
    backslashes = 0;
  }
  out.append(backslashes * 2, '\\');
  return out + "\"";
}

}  // namespace

// Builds the line on the first call and keeps it. The pointer leads into the stored string, so a
// later SetCommandLine can make it invalid.
LPSTR GetCommandLine() {
  std::lock_guard<std::mutex> lock(g_commandLineMutex);
  if (!g_commandLineSet) {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string argument, line;
    // The kernel separates the arguments with zero bytes. Quoting each one keeps blanks and empty
    // arguments intact in the joined line.
    while (std::getline(in, argument, '\0')) {
      if (!line.empty()) line += ' ';
      line += QuotedArgument(argument);
    }
    g_commandLine = line;
    g_commandLineSet = true;
  }
  return g_commandLine.data();
}

namespace platform {

void SetCommandLine(const std::string &commandLine) {
  std::lock_guard<std::mutex> lock(g_commandLineMutex);
  g_commandLine = commandLine;
  // An empty string clears the setting, so the next GetCommandLine reads the real arguments again.
  g_commandLineSet = !commandLine.empty();
}

}  // namespace platform
