/*
 * Carries out the Windows calls for reserving, committing, decommitting and releasing memory on
 * top of anonymous mmap regions, and reports page size and processor count. Each new region is
 * entered in one map under one mutex; later commits, decommits and releases are accepted only for
 * addresses found there. Committing and decommitting change page protection inside a region, while
 * release unmaps it whole and drops its entry.
 */
#include "platform/VirtualMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>

namespace {

// Regions handed out by VirtualAlloc: base -> size in bytes (munmap needs the size). Never
// destroyed: a region may be freed by the destructor of a static object at exit.
std::mutex &RegionLock() {
  static auto *m = new std::mutex;
  return *m;
}
std::map<uintptr_t, size_t> &Regions() {
  static auto *r = new std::map<uintptr_t, size_t>;
  return *r;
}

// 0 stands for no override, so GetSystemInfo asks the system.
std::atomic<DWORD> g_processorOverride{0};

size_t PageSize() {
  static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return page;
}

// With pages of 4096 bytes, 5000 becomes 8192. A size too near SIZE_MAX to round up gives 0, which
// VirtualAlloc treats as failure.
size_t RoundToPages(size_t size) {
  const size_t page = PageSize();
  if (size > SIZE_MAX - page) return 0;
  return (size + page - 1) / page * page;
}

// Unsupported protections give -1 and not 0, because PROT_NONE is itself 0 on Linux.
int Protection(DWORD protect) {
  switch (protect) {
    case PAGE_READWRITE: return PROT_READ | PROT_WRITE;
    case PAGE_READONLY: return PROT_READ;
    case PAGE_NOACCESS: return PROT_NONE;
    default: return -1;
  }
}

// The region of ours that holds [address, address + size), or false.
bool FindRegion(uintptr_t address, size_t size, uintptr_t *base, size_t *regionSize) {
  auto &regions = Regions();
  // upper_bound finds the first region that starts after the address, so the one before it is the
  // only region that can hold it.
  auto it = regions.upper_bound(address);
  if (it == regions.begin()) return false;
  --it;
  if (address + size > it->first + it->second) return false;
  *base = it->first;
  *regionSize = it->second;
  return true;
}

}  // namespace

LPVOID VirtualAlloc(LPVOID address, size_t size, DWORD allocationType, DWORD protect) {
  const int prot = Protection(protect);
  if (size == 0 || prot < 0 || !(allocationType & (MEM_COMMIT | MEM_RESERVE))) return nullptr;
  const size_t bytes = RoundToPages(size);
  if (bytes == 0) return nullptr;
  std::lock_guard<std::mutex> lock(RegionLock());
  if (address == nullptr) {
    const bool commit = (allocationType & MEM_COMMIT) != 0;
    // A region that is only reserved gets PROT_NONE: touching it faults until a later commit
    // changes the protection.
    void *p = mmap(nullptr, bytes, commit ? prot : PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    Regions()[reinterpret_cast<uintptr_t>(p)] = bytes;
    return p;
  }
  // Committing pages of a region reserved earlier.
  const uintptr_t page = PageSize();
  // The start moves down to a page edge and the span grows to match. With 4096-byte pages, 4096
  // bytes from base + 100 commit two pages, 8192 bytes from base.
  const uintptr_t start = reinterpret_cast<uintptr_t>(address) / page * page;
  const size_t span = RoundToPages(reinterpret_cast<uintptr_t>(address) + size - start);
  uintptr_t base;
  size_t regionSize;
  if (!(allocationType & MEM_COMMIT) || !FindRegion(start, span, &base, &regionSize)) return nullptr;
  if (mprotect(reinterpret_cast<void *>(start), span, prot) != 0) return nullptr;
  return reinterpret_cast<LPVOID>(start);
}

BOOL VirtualFree(LPVOID address, size_t size, DWORD freeType) {
  if (!address) return FALSE;
  std::lock_guard<std::mutex> lock(RegionLock());
  const uintptr_t addr = reinterpret_cast<uintptr_t>(address);
  if (freeType == MEM_RELEASE) {
    auto &regions = Regions();
    auto it = regions.find(addr);
    // A release must name the exact base and size 0; part of a region cannot be given back.
    if (size != 0 || it == regions.end()) return FALSE;
    munmap(address, it->second);
    regions.erase(it);
    return TRUE;
  }
  if (freeType == MEM_DECOMMIT) {
    const uintptr_t page = PageSize();
    const uintptr_t start = addr / page * page;
    uintptr_t base;
    size_t regionSize;
    if (!FindRegion(start, 1, &base, &regionSize)) return FALSE;
    // Size 0 decommits the whole region from the base.
    const size_t span = size == 0 ? regionSize - (start - base) : RoundToPages(addr + size - start);
    // The first lookup only found the region; this one checks that the whole span lies inside it.
    if (!FindRegion(start, span, &base, &regionSize)) return FALSE;
    void *p = reinterpret_cast<void *>(start);
    // MADV_DONTNEED drops the contents of these private anonymous pages, so they read as zeros
    // once they are committed again.
    if (madvise(p, span, MADV_DONTNEED) != 0 || mprotect(p, span, PROT_NONE) != 0) return FALSE;
    return TRUE;
  }
  return FALSE;
}

void GetSystemInfo(SYSTEM_INFO *info) {
  if (!info) return;
  *info = SYSTEM_INFO{};
  info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
  info->dwPageSize = static_cast<DWORD>(PageSize());
  info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<uintptr_t>(0x10000));
  info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<uintptr_t>(0x7FFFFFFEFFFFull));
  DWORD n = g_processorOverride.load();
  if (n == 0) {
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    n = online > 0 ? static_cast<DWORD>(online) : 1;
  }
  info->dwNumberOfProcessors = n;
  // Shifting a 64-bit value by 64 is undefined, hence the separate case. Four processors give the
  // mask 0xF.
  info->dwActiveProcessorMask = n >= 64 ? ~static_cast<DWORD_PTR>(0) : ((static_cast<DWORD_PTR>(1) << n) - 1);
  info->dwProcessorType = 8664;
  info->dwAllocationGranularity = 65536;
}

namespace platform {
void SetProcessorCountForTests(DWORD n) { g_processorOverride.store(n); }
}  // namespace platform
