// The "iphlpapi.dll" stand-in that gives the plug-in the station's adapter address.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/Adapters.h"
#include "platform/Library.h"
#include "tradegate/tests/TradeGateTestSupport.h"

namespace {

// Checks the adapter query that is looked up by name in iphlpapi.dll, with a fixed address from an
// environment variable, with the value none, and with a malformed value that falls back to the
// machine's adapters. The tests follow the two-step protocol of the Windows function: a call with
// a null buffer yields the size in bytes, a second call fills a buffer of that size. The variable
// belongs to the whole process, so the fixture puts the shared test address back after each test.
GetAdaptersInfoFunction Function() {
  HMODULE module = LoadLibrary("iphlpapi.dll");
  return module ? reinterpret_cast<GetAdaptersInfoFunction>(GetProcAddress(module, "GetAdaptersInfo")) : nullptr;
}

class AdaptersTest : public ::testing::Test {
 protected:
  void TearDown() override { setenv(NORVON_ADAPTER_ADDRESS_VARIABLE, tgtest::kAdapterAddress, 1); }
};

TEST_F(AdaptersTest, SizeQueryThenTheFixedAddress) {
  auto getAdaptersInfo = Function();
  ASSERT_NE(getAdaptersInfo, nullptr);
  for (const char *fixed : {"02-00-5E-10-20-30", "02005e102030", "02:00:5E:10:20:30"}) {
    setenv(NORVON_ADAPTER_ADDRESS_VARIABLE, fixed, 1);
    ULONG size = 0;
    ASSERT_EQ(getAdaptersInfo(nullptr, &size), ERROR_BUFFER_OVERFLOW) << fixed;
    ASSERT_EQ(size, sizeof(IP_ADAPTER_INFO));
    // One byte less than the single entry needs must be refused like the null buffer. The short
    // size is a separate variable, so size still holds the right value for the call that succeeds.
    ULONG small = size - 1;
    IP_ADAPTER_INFO info[2];
    EXPECT_EQ(getAdaptersInfo(info, &small), ERROR_BUFFER_OVERFLOW);
    ASSERT_EQ(getAdaptersInfo(info, &size), 0u);
    EXPECT_EQ(info[0].Next, nullptr);
    ASSERT_EQ(info[0].AddressLength, 6u);
    const BYTE expected[6] = {0x02, 0x00, 0x5E, 0x10, 0x20, 0x30};
    EXPECT_EQ(std::memcmp(info[0].Address, expected, 6), 0) << fixed;
  }
  // 87 is the Windows code ERROR_INVALID_PARAMETER: without a size pointer the needed size cannot
  // be reported.
  EXPECT_EQ(getAdaptersInfo(nullptr, nullptr), 87u);
}

TEST_F(AdaptersTest, NoneAndTheMachinesOwnAdapters) {
  auto getAdaptersInfo = Function();
  ASSERT_NE(getAdaptersInfo, nullptr);
  setenv(NORVON_ADAPTER_ADDRESS_VARIABLE, "none", 1);
  ULONG size = 0;
  EXPECT_EQ(getAdaptersInfo(nullptr, &size), ERROR_NO_DATA);

  // Without a fixed address (a malformed one counts as none): the machine's adapters, the
  // loopback left out; each has a six-byte address that is not all zero.
  setenv(NORVON_ADAPTER_ADDRESS_VARIABLE, "02-00-5E", 1);
  size = 0;
  DWORD r = getAdaptersInfo(nullptr, &size);
  if (r == ERROR_NO_DATA) GTEST_SKIP() << "no adapter with a hardware address here";
  ASSERT_EQ(r, ERROR_BUFFER_OVERFLOW);
  // The size query answers in bytes, so the division gives the number of entries to allocate.
  std::vector<IP_ADAPTER_INFO> list(size / sizeof(IP_ADAPTER_INFO));
  ASSERT_EQ(getAdaptersInfo(list.data(), &size), 0u);
  for (const IP_ADAPTER_INFO *a = list.data(); a; a = a->Next) {
    EXPECT_EQ(a->AddressLength, 6u);
    EXPECT_STRNE(a->AdapterName, "lo");
    bool zero = true;
    for (int i = 0; i < 6; ++i) zero = zero && a->Address[i] == 0;
    EXPECT_FALSE(zero);
  }
}

}  // namespace
