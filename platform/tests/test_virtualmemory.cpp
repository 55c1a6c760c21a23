// Virtual memory regions and the system information the buffer pools read.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/VirtualMemory.h"

namespace {

TEST(VirtualMemory, CommitUseDecommitRelease) {
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  ASSERT_GE(si.dwPageSize, 4096u);
  // With 4096-byte pages this is 12388 bytes, which takes four pages or 16384 bytes; the checks
  // below use the whole fourth page.
  const size_t size = 3 * si.dwPageSize + 100;  // rounded up to four pages

  auto *p = static_cast<unsigned char *>(VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT | MEM_TOP_DOWN, PAGE_READWRITE));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % si.dwPageSize, 0u);
  for (size_t i = 0; i < 4 * si.dwPageSize; ++i) ASSERT_EQ(p[i], 0) << i;  // zero-filled
  std::memset(p, 0x5A, 4 * si.dwPageSize);

  // Decommit drops the contents; committing again gives zero pages.
  EXPECT_TRUE(VirtualFree(p, size, MEM_DECOMMIT));
  // The 10 bytes bring back one whole page. The other three stay decommitted, so from here only
  // this page may be touched.
  EXPECT_EQ(VirtualAlloc(p + si.dwPageSize, 10, MEM_COMMIT, PAGE_READWRITE), p + si.dwPageSize);
  EXPECT_EQ(p[si.dwPageSize + 5], 0);
  p[si.dwPageSize + 5] = 1;

  EXPECT_FALSE(VirtualFree(p + si.dwPageSize, 0, MEM_RELEASE));  // not the base
  EXPECT_FALSE(VirtualFree(p, 10, MEM_RELEASE));                 // release takes size 0
  EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));
  EXPECT_FALSE(VirtualFree(p, 0, MEM_RELEASE));  // gone
}

// Reserving only sets addresses aside: the first page can be written to only after its commit, and
// a commit may not reach past the reserved region.
TEST(VirtualMemory, ReserveThenCommitAndBadRequests) {
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  auto *p = static_cast<unsigned char *>(VirtualAlloc(nullptr, 2 * si.dwPageSize, MEM_RESERVE, PAGE_READWRITE));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(VirtualAlloc(p, si.dwPageSize, MEM_COMMIT, PAGE_READWRITE), p);
  p[0] = 7;
  EXPECT_EQ(VirtualAlloc(p, 3 * si.dwPageSize, MEM_COMMIT, PAGE_READWRITE), nullptr);  // beyond the region
  EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));

  EXPECT_EQ(VirtualAlloc(nullptr, 0, MEM_COMMIT, PAGE_READWRITE), nullptr);
  EXPECT_EQ(VirtualAlloc(nullptr, 10, MEM_COMMIT, 0x40 /* not offered */), nullptr);
  EXPECT_FALSE(VirtualFree(nullptr, 0, MEM_RELEASE));
  int local = 0;
  EXPECT_FALSE(VirtualFree(&local, 0, MEM_RELEASE));  // not ours
}

// The override changes both the count and the mask: 4 processors give the four low bits, 0xF. A
// count of 0 takes the override off and the real number comes back, which also keeps it from
// reaching later tests.
TEST(VirtualMemory, ProcessorCountOverride) {
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  const DWORD real = si.dwNumberOfProcessors;
  EXPECT_GE(real, 1u);
  platform::SetProcessorCountForTests(4);
  GetSystemInfo(&si);
  EXPECT_EQ(si.dwNumberOfProcessors, 4u);
  EXPECT_EQ(si.dwActiveProcessorMask, 0xFu);
  platform::SetProcessorCountForTests(0);
  GetSystemInfo(&si);
  EXPECT_EQ(si.dwNumberOfProcessors, real);
}

}  // namespace
