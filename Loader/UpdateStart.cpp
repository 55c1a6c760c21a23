/*
 * Reads the switches from the command line, keeps the mutex handle for the whole process and
 * launches the package with the same switches passed on. Starting the package does not release the
 * mutex; that takes a separate call to CloseLoaderMutex.
 */
#include "Loader/UpdateStart.h"

#include <cstring>

#include "Loader/UpdateFiles.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Process.h"

namespace loader {

namespace {

HANDLE g_mutex = nullptr;

PackageStarter &Starter() {
  static PackageStarter starter;
  return starter;
}

}  // namespace

LoaderSwitches ParseSwitches(const char *commandLine) {
  LoaderSwitches s;
  if (!commandLine) return s;
  // A plain substring search: "-SilentlyX" sets the flag as well, "-silently" does not.
  s.silent = std::strstr(commandLine, kSwitchSilent) != nullptr;
  s.runByNorv = std::strstr(commandLine, kSwitchRunByNorv) != nullptr;
  return s;
}

std::vector<std::string> SwitchArguments(const LoaderSwitches &switches) {
  std::vector<std::string> args;
  if (switches.silent) args.emplace_back(kSwitchSilent);
  if (switches.runByNorv) args.emplace_back(kSwitchRunByNorv);
  return args;
}

void SetLoaderMutex(HANDLE mutex) { g_mutex = mutex; }

void CloseLoaderMutex() {
  // Clearing the handle afterwards makes a repeated call do nothing.
  if (g_mutex) CloseHandle(g_mutex);
  g_mutex = nullptr;
}

void SetPackageStarter(PackageStarter starter) { Starter() = std::move(starter); }

bool StartUpdatePackage(const LoaderSwitches &switches) {
  // The package by its full native path: a program name would go through the lookup of
  // program names, which takes "Update" (the loader itself) before "Update.Dll".
  const std::string path = platform::ResolvePath(kPackageFile);
  const std::string folder = platform::ResolvePath(".");
  if (path.empty() || path[0] != '/' || folder.empty()) return false;
  std::vector<std::string> argv{path};
  for (auto &a : SwitchArguments(switches)) argv.push_back(std::move(a));
  // An empty std::function tests false, so SetPackageStarter(nullptr) brings the real process
  // start back.
  if (Starter()) return Starter()(argv, folder);
  return platform::StartProcess(argv, folder);
}

}  // namespace loader
