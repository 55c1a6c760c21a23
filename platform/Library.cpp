/*
 * Maps the Win32 module calls onto the dynamic loader, with the loader's own handle serving as the
 * HMODULE. Names given to LoadLibrary and GetModuleHandle first go through LibraryPathFor, and
 * only a path it finds reaches dlopen. The program itself has one cached handle, which FreeLibrary
 * and GetModuleFileName compare against to treat it apart from loaded libraries. Failures are
 * reported through SetLastError.
 */
#include "platform/Library.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "platform/Files.h"
#include "platform/Gbk.h"
#include "platform/Paths.h"

namespace {

// The length test comes first, since the subtraction would wrap for a name shorter than the
// suffix.
bool EndsWithNoCase(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && platform::GbkEqualNoCase(s.substr(s.size() - suffix.size()), suffix);
}

bool IsRegularFile(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void *MainProgramHandle() {
  static void *self = dlopen(nullptr, RTLD_NOW);
  return self;
}

}  // namespace

namespace platform {

std::string LibraryPathFor(std::string_view name) {
  // "Foo.dll" and "Foo" both give "libFoo.so", then "Foo.so"; a name ending in ".so" is tried only
  // as it stands.
  auto candidates = [](std::string_view file) {
    if (EndsWithNoCase(file, ".so")) return std::vector<std::string>{std::string(file)};
    std::string_view stem = EndsWithNoCase(file, ".dll") ? file.substr(0, file.size() - 4) : file;
    return std::vector<std::string>{"lib" + std::string(stem) + ".so", std::string(stem) + ".so"};
  };
  return FindProgramFile(name, candidates, [](const std::string &path) { return IsRegularFile(path); });
}

}  // namespace platform

HMODULE LoadLibrary(LPCSTR fileName) {
  std::string path = fileName ? platform::LibraryPathFor(fileName) : std::string();
  if (path.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // RTLD_NOW makes an unresolved function fail here rather than at its first call; RTLD_LOCAL
  // keeps the library's symbols out of later lookups by other libraries.
  void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    SetLastError(193u /* ERROR_BAD_EXE_FORMAT */);
    return nullptr;
  }
  return static_cast<HMODULE>(handle);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
  // Win32 passes ordinals as pointer values below 0x10000, so such a value must not be read as a
  // string.
  if (!module || !procName || reinterpret_cast<uintptr_t>(procName) < 0x10000) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  dlerror();
  void *symbol = dlsym(module, procName);
  if (!symbol) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module) {
  if (!module) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The cached handle stays in use for the life of the process, so its reference is not given
  // back.
  if (static_cast<void *>(module) == MainProgramHandle()) return TRUE;
  if (dlclose(module) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

HMODULE GetModuleHandle(LPCSTR moduleName) {
  if (!moduleName) return static_cast<HMODULE>(MainProgramHandle());
  std::string path = platform::LibraryPathFor(moduleName);
  void *handle = path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!handle) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // RTLD_NOLOAD added a reference; GetModuleHandle does not, so give it back (the library
  // stays loaded by the LoadLibrary that loaded it).
  dlclose(handle);
  return static_cast<HMODULE>(handle);
}

DWORD GetModuleFileName(HMODULE module, LPSTR fileName, DWORD size) {
  std::string native;
  if (!module || static_cast<void *>(module) == MainProgramHandle()) {
    native = platform::ProgramPath();
  } else {
    struct link_map *map = nullptr;
    // The loader's link map holds the path the library was loaded from.
    if (dlinfo(module, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) native = map->l_name;
  }
  if (native.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  std::string win = platform::WindowsPathFromNative(native);
  if (!fileName || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // Strictly less, to leave room for the terminator: a size of 10 holds at most 9 characters.
  if (win.size() < size) {
    std::memcpy(fileName, win.c_str(), win.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(win.size());
  }
  platform::CopyGbkField(fileName, size, win);
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return size;
}
