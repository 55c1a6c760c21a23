// The version of the system the program runs on, as GetVersionEx reports it.
//
// The program asks once at start-up (the control pack turns its flat combo box on from
// version 5.1). We report Windows XP: 5.1, build 2600, the NT platform. Tests can make the
// call report another version (platform::SetReportedOsVersion) to see how the program
// behaves on an older system, and go back with platform::ResetReportedOsVersion.
#pragma once

#include <cstddef>

#include "platform/WinTypes.h"

#define VER_PLATFORM_WIN32s 0u
#define VER_PLATFORM_WIN32_WINDOWS 1u
#define VER_PLATFORM_WIN32_NT 2u

struct OSVERSIONINFO {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  char szCSDVersion[128];
};
using OSVERSIONINFOA = OSVERSIONINFO;
using LPOSVERSIONINFO = OSVERSIONINFO *;
static_assert(sizeof(OSVERSIONINFO) == 148);
static_assert(offsetof(OSVERSIONINFO, szCSDVersion) == 20);

// Fills info, whose dwOSVersionInfoSize must be sizeof(OSVERSIONINFO); FALSE with
// ERROR_INSUFFICIENT_BUFFER for another size, ERROR_INVALID_PARAMETER for null.
BOOL GetVersionEx(OSVERSIONINFO *info);

namespace platform {

// Test seam: GetVersionEx reports major.minor (with build 2195 for 5.0, else 2600) until
// ResetReportedOsVersion.
void SetReportedOsVersion(DWORD major, DWORD minor);
void ResetReportedOsVersion();

}  // namespace platform
