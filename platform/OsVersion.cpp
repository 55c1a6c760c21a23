// GetVersionEx and its test seam.
#include "platform/OsVersion.h"

#include <atomic>
#include <cstring>

#include "platform/Files.h"

namespace {

constexpr DWORD kMajor = 5;
constexpr DWORD kMinor = 1;

// major << 16 | minor; read from any thread.
std::atomic<DWORD> g_reported{(kMajor << 16) | kMinor};

}  // namespace

BOOL GetVersionEx(OSVERSIONINFO *info) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The caller must fill in the size beforehand; any other value is refused before a field is
  // written.
  if (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFO)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // One load yields both halves, so a change on another thread cannot mix two versions. 5.1 is
  // held as 0x00050001.
  const DWORD v = g_reported.load();
  info->dwMajorVersion = v >> 16;
  info->dwMinorVersion = v & 0xFFFF;
  info->dwBuildNumber = (info->dwMajorVersion == 5 && info->dwMinorVersion == 0) ? 2195 : 2600;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  std::memset(info->szCSDVersion, 0, sizeof(info->szCSDVersion));
  return TRUE;
}

namespace platform {

// Each part is cut to 16 bits, so a large minor number cannot spill into the major one.
void SetReportedOsVersion(DWORD major, DWORD minor) { g_reported.store(((major & 0xFFFF) << 16) | (minor & 0xFFFF)); }

void ResetReportedOsVersion() { g_reported.store((kMajor << 16) | kMinor); }

}  // namespace platform
