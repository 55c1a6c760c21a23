// The loader's switches, its single-instance mutex and the start of the update package.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace loader {

constexpr const char *kSwitchSilent = "-Silently";
constexpr const char *kSwitchRunByNorv = "-runbynorv";
constexpr const char *kMutexName = "{FCE92B63-B1C7-4e28-9101-18F61B898508}";

struct LoaderSwitches {
  bool silent = false;     // "-Silently" anywhere in the command line, exact case
  bool runByNorv = false;  // "-runbynorv" anywhere, exact case
};
LoaderSwitches ParseSwitches(const char *commandLine);
// The switches handed on to the package, in the order "-Silently", "-runbynorv".
std::vector<std::string> SwitchArguments(const LoaderSwitches &switches);

// The single-instance mutex, held from the start until the package is started or the
// program ends.
void SetLoaderMutex(HANDLE mutex);
void CloseLoaderMutex();

// Starts ".\Update.Dll" of the current (program) folder by its full path, from an argument
// vector with the switches, in that folder. True when it started.
bool StartUpdatePackage(const LoaderSwitches &switches);

// How programs are started: platform::StartProcess unless a test puts its own.
using PackageStarter = std::function<bool(const std::vector<std::string> &argv, const std::string &workingDir)>;
void SetPackageStarter(PackageStarter starter);

}  // namespace loader
