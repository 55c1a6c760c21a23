// The file object behind a file handle, for the platform modules that need its descriptor
// (file mapping). Not for the program's code.
#pragma once

#include <ctime>
#include <string>

#include "platform/Handles.h"

namespace platform {

struct FileObject : KernelObject {
  FileObject() : KernelObject(Kind::File) {}
  ~FileObject() override;
  int fd = -1;
  std::string path;  // native
  bool canRead = false;
  bool canWrite = false;
};

// Conversions between FILETIME and the system's time stamps.
FILETIME FileTimeFromUnix(const struct timespec &ts);
struct timespec UnixFromFileTime(const FILETIME &ft);

}  // namespace platform
