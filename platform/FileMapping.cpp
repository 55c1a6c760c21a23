/*
 * Builds Win32 file mappings on mmap. CreateFileMapping puts a MappingObject with its own
 * descriptor and a fixed size into the handle table; MapViewOfFile looks it up and maps a range of
 * it. Each view's start and length go into a table shared by the threads under g_viewsMutex,
 * because munmap and msync need a length that the Win32 calls don't pass. Views don't refer back
 * to their MappingObject, so the two can be released in either order.
 */
#include "platform/FileMapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

#include "platform/FileObject.h"
#include "platform/Files.h"
#include "platform/Handles.h"

namespace {

constexpr uint64_t kGranularity = 65536;

struct MappingObject : platform::KernelObject {
  MappingObject() : KernelObject(Kind::Mapping) {}
  ~MappingObject() override {
    if (fd >= 0) close(fd);
  }
  int fd = -1;          // own descriptor of the file, or of anonymous shared memory
  uint64_t size = 0;
  bool writable = false;
};

// The table key is the view's start address; length is the byte count given to mmap, not rounded
// up to whole pages.
struct View {
  size_t length;
};

std::mutex g_viewsMutex;
std::map<uintptr_t, View> &Views() {
  static auto *views = new std::map<uintptr_t, View>;
  return *views;
}

// The view that holds address, or end().
std::map<uintptr_t, View>::iterator ViewOf(uintptr_t address) {
  auto &views = Views();
  // The caller must hold g_viewsMutex. upper_bound finds the first view starting after address, so
  // the one before it is the sole candidate: with a view at 0x10000 of length 0x5000, 0x12000 is
  // found and 0x15000 is not.
  auto it = views.upper_bound(address);
  if (it == views.begin()) return views.end();
  --it;
  if (address >= it->first + it->second.length) return views.end();
  return it;
}

}  // namespace

HANDLE CreateFileMapping(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD maximumSizeHigh,
                         DWORD maximumSizeLow, LPCSTR) {
  uint64_t wanted = (static_cast<uint64_t>(maximumSizeHigh) << 32) | maximumSizeLow;
  // Protection sits in the low byte; higher bits are ignored.
  DWORD page = protect & 0xFFu;
  if (page != PAGE_READONLY && page != PAGE_READWRITE && page != PAGE_WRITECOPY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto mapping = std::make_shared<MappingObject>();
  // Copy-on-write pages count as not writable: private views are still allowed, shared writing
  // views are refused in MapViewOfFile.
  mapping->writable = page == PAGE_READWRITE;
  if (file == INVALID_HANDLE_VALUE) {
    // Memory not backed by a file.
    if (wanted == 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    int fd = memfd_create("norvon-mapping", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(wanted)) != 0) {
      if (fd >= 0) close(fd);
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    mapping->fd = fd;
    mapping->size = wanted;
    return platform::AddHandle(mapping);
  }
  auto f = platform::FindHandleOf<platform::FileObject>(file, platform::KernelObject::Kind::File);
  if (!f) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Read access is needed even for a writing mapping, since mmap requires a readable descriptor.
  if (!f->canRead || (mapping->writable && !f->canWrite)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  struct stat st;
  if (fstat(f->fd, &st) != 0) {
    SetLastError(platform::ErrorFromErrno(errno));
    return nullptr;
  }
  uint64_t fileSize = static_cast<uint64_t>(st.st_size);
  if (wanted == 0) {
    if (fileSize == 0) {
      SetLastError(ERROR_FILE_INVALID);
      return nullptr;
    }
    wanted = fileSize;
  }
  // A size below the file's limits the views and leaves the file uncut; a larger one has to grow
  // it, because touching pages past its end would raise SIGBUS.
  if (wanted > fileSize) {
    if (!mapping->writable) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    if (ftruncate(f->fd, static_cast<off_t>(wanted)) != 0) {
      SetLastError(errno == ENOSPC ? ERROR_DISK_FULL : platform::ErrorFromErrno(errno));
      return nullptr;
    }
  }
  // Until this succeeds fd is -1, so the destructor on an early return leaves the caller's
  // descriptor alone.
  mapping->fd = fcntl(f->fd, F_DUPFD_CLOEXEC, 0);
  if (mapping->fd < 0) {
    SetLastError(platform::ErrorFromErrno(errno));
    return nullptr;
  }
  mapping->size = wanted;
  SetLastError(ERROR_SUCCESS);
  return platform::AddHandle(mapping);
}

LPVOID MapViewOfFile(HANDLE mappingHandle, DWORD desiredAccess, DWORD fileOffsetHigh, DWORD fileOffsetLow,
                     size_t bytesToMap) {
  auto mapping = platform::FindHandleOf<MappingObject>(mappingHandle, platform::KernelObject::Kind::Mapping);
  if (!mapping) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  uint64_t offset = (static_cast<uint64_t>(fileOffsetHigh) << 32) | fileOffsetLow;
  if (offset % kGranularity != 0) {
    SetLastError(ERROR_MAPPED_ALIGNMENT);
    return nullptr;
  }
  // The first test keeps the subtraction from wrapping. For size 100000 and offset 65536,
  // bytesToMap 0 gives a length of 34464, and 34465 is refused.
  if (offset > mapping->size || (bytesToMap == 0 && offset == mapping->size) ||
      (bytesToMap != 0 && bytesToMap > mapping->size - offset)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  size_t length = bytesToMap ? bytesToMap : static_cast<size_t>(mapping->size - offset);
  bool write = (desiredAccess & FILE_MAP_WRITE) || desiredAccess == FILE_MAP_ALL_ACCESS;
  // FILE_MAP_ALL_ACCESS contains the copy bit too, so the write bit must win or such a view would
  // become private and its changes would not reach the file.
  bool copy = (desiredAccess & FILE_MAP_COPY) && !(desiredAccess & FILE_MAP_WRITE);
  if (write && !copy && !mapping->writable) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  int prot = PROT_READ | ((write || copy) ? PROT_WRITE : 0);
  int flags = copy ? MAP_PRIVATE : MAP_SHARED;
  void *address = mmap(nullptr, length, prot, flags, mapping->fd, static_cast<off_t>(offset));
  if (address == MAP_FAILED) {
    SetLastError(errno == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : platform::ErrorFromErrno(errno));
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> lock(g_viewsMutex);
    Views()[reinterpret_cast<uintptr_t>(address)] = View{length};
  }
  SetLastError(ERROR_SUCCESS);
  return address;
}

BOOL UnmapViewOfFile(LPCVOID baseAddress) {
  size_t length;
  {
    std::lock_guard<std::mutex> lock(g_viewsMutex);
    auto it = Views().find(reinterpret_cast<uintptr_t>(baseAddress));
    if (it == Views().end()) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    // The entry goes before munmap: afterwards another thread's mmap could get the same address,
    // and a late erase would drop its entry.
    length = it->second.length;
    Views().erase(it);
  }
  munmap(const_cast<void *>(baseAddress), length);
  return TRUE;
}

BOOL FlushViewOfFile(LPCVOID baseAddress, size_t bytesToFlush) {
  uintptr_t address = reinterpret_cast<uintptr_t>(baseAddress);
  uintptr_t start, end;
  {
    std::lock_guard<std::mutex> lock(g_viewsMutex);
    auto it = ViewOf(address);
    if (it == Views().end()) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    uintptr_t viewEnd = it->first + it->second.length;
    // Comparing with the space left, not adding first, avoids overflow for a huge bytesToFlush.
    end = bytesToFlush == 0 || bytesToFlush > viewEnd - address ? viewEnd : address + bytesToFlush;
    uintptr_t pageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    // msync wants a page-aligned start. With 4096-byte pages, address 0x20001234 and 0x100 bytes,
    // it syncs from 0x20001000 to 0x20001334.
    start = address & ~(pageSize - 1);
    if (start < it->first) start = it->first;
  }
  if (msync(reinterpret_cast<void *>(start), end - start, MS_SYNC) != 0) {
    SetLastError(platform::ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}
