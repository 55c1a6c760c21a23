#include "Loader/UpdateMain.h"

#include <string>

#include "Loader/TClient.h"
#include "Loader/UpdateStart.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/Socket.h"
#include "platform/Threads.h"

namespace loader {

namespace {

constexpr const char *kTextPathTooDeep = "程序安装路径太深，无法正常运行。  ";
constexpr const char *kTextInitFailed = "软件升级程序初始化失败。   ";
constexpr const char *kTextAlreadyRunning = "软件升级程序已经运行。   ";
constexpr const char *kTextNoNetwork = "无法初始化网络，更新失败。  ";
constexpr size_t kPathBuffer = 1024;
constexpr const char *kProgramFile = "update";

}  // namespace

int UpdateMain(const char *commandLine, const char *programFolder) {
  // 1. The switches.
  const LoaderSwitches switches = ParseSwitches(commandLine);
  SetProgramSwitches(switches);
  auto box = [&](const char *text) {
    if (!switches.silent) MessageBox(nullptr, text, "错误", MB_TOPMOST | MB_ICONERROR);
  };

  // 2. The program folder becomes the current folder; its path must fit the buffer the
  // program reads it into.
  const std::string folder = programFolder ? programFolder : "";
  if (folder.empty() || folder.size() + 1 + std::char_traits<char>::length(kProgramFile) >= kPathBuffer ||
      !SetCurrentDirectory(folder.c_str())) {
    box(kTextPathTooDeep);
    return 0;
  }

  // 3. One loader at a time.
  HANDLE mutex = CreateMutex(nullptr, TRUE, kMutexName);
  if (!mutex) {
    box(kTextInitFailed);
    return 0;
  }
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    box(kTextAlreadyRunning);
    return 0;
  }
  SetLoaderMutex(mutex);

  // 4. Windows Sockets 1.1.
  WSADATA data;
  if (WSAStartup(MAKEWORD(1, 1), &data) != 0) {
    CloseLoaderMutex();
    box(kTextNoNetwork);
    return 0;
  }

  // 5. The wizard; afterwards, also after an exception, the sockets and the mutex go.
  RunWizard();
  WSACleanup();
  CloseLoaderMutex();
  return 0;
}

}  // namespace loader
