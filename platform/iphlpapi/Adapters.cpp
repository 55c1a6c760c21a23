// The "iphlpapi.dll" stand-in: GetAdaptersInfo over the system's interface list.
#include <ifaddrs.h>
#include <net/if.h>
#include <netpacket/packet.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Adapters.h"

namespace {

struct Adapter {
  std::string name;
  unsigned index = 0;
  unsigned char address[6] = {};
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Six byte pairs, optionally separated by '-' or ':'. False for anything else.
bool ParseAddress(const char *text, unsigned char out[6]) {
  int count = 0;
  const char *p = text;
  while (*p) {
    if (count > 0 && (*p == '-' || *p == ':')) ++p;
    if (count == 6) return false;
    int hi = HexValue(p[0]);
    int lo = hi < 0 ? -1 : HexValue(p[1]);
    if (lo < 0) return false;
    out[count++] = static_cast<unsigned char>(hi * 16 + lo);
    p += 2;
  }
  return count == 6;
}

std::vector<Adapter> ListAdapters() {
  std::vector<Adapter> adapters;
  if (const char *fixed = std::getenv(NORVON_ADAPTER_ADDRESS_VARIABLE)) {
    if (std::strcmp(fixed, "none") == 0) return adapters;
    Adapter a;
    if (ParseAddress(fixed, a.address)) {
      a.name = "test0";
      a.index = 1;
      adapters.push_back(a);
      return adapters;
    }
  }
  struct ifaddrs *list = nullptr;
  if (getifaddrs(&list) != 0) return adapters;
  for (struct ifaddrs *it = list; it; it = it->ifa_next) {
    if (!it->ifa_addr || it->ifa_addr->sa_family != AF_PACKET) continue;
    if (it->ifa_flags & IFF_LOOPBACK) continue;
    const auto *ll = reinterpret_cast<const struct sockaddr_ll *>(it->ifa_addr);
    if (ll->sll_halen != 6) continue;
    bool allZero = true;
    for (int i = 0; i < 6; ++i) allZero = allZero && ll->sll_addr[i] == 0;
    if (allZero) continue;
    Adapter a;
    a.name = it->ifa_name ? it->ifa_name : "";
    a.index = static_cast<unsigned>(ll->sll_ifindex);
    std::memcpy(a.address, ll->sll_addr, 6);
    adapters.push_back(a);
  }
  freeifaddrs(list);
  // The system's interface order.
  for (size_t i = 1; i < adapters.size(); ++i)
    for (size_t j = i; j > 0 && adapters[j - 1].index > adapters[j].index; --j) std::swap(adapters[j - 1], adapters[j]);
  return adapters;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) DWORD GetAdaptersInfo(PIP_ADAPTER_INFO info, ULONG *size) {
  if (!size) return 87u;  // ERROR_INVALID_PARAMETER
  std::vector<Adapter> adapters = ListAdapters();
  if (adapters.empty()) return ERROR_NO_DATA;
  const ULONG needed = static_cast<ULONG>(adapters.size() * sizeof(IP_ADAPTER_INFO));
  if (!info || *size < needed) {
    *size = needed;
    return ERROR_BUFFER_OVERFLOW;
  }
  std::memset(info, 0, needed);
  for (size_t i = 0; i < adapters.size(); ++i) {
    IP_ADAPTER_INFO &out = info[i];
    out.Next = i + 1 < adapters.size() ? &info[i + 1] : nullptr;
    out.ComboIndex = adapters[i].index;
    std::strncpy(out.AdapterName, adapters[i].name.c_str(), MAX_ADAPTER_NAME_LENGTH);
    std::strncpy(out.Description, adapters[i].name.c_str(), MAX_ADAPTER_DESCRIPTION_LENGTH);
    out.AddressLength = 6;
    std::memcpy(out.Address, adapters[i].address, 6);
    out.Index = adapters[i].index;
    out.Type = MIB_IF_TYPE_ETHERNET;
  }
  return 0;
}
