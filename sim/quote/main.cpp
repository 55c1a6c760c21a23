// quotepeer: runs the quote-server peer on loopback ports for the demo and for tests that
// want it as a separate process.
//
//   quotepeer [--host 127.0.0.1] [--balancer-port N] [--info-port N] [--relay-port N]
//             [--push-port N] [--account USER:PASSWORD]... [--version N]
//
// A port of 0 (the default) takes a free one. The ports are printed one per line as
// "<role> <host>:<port>", then "ready"; after that one line per frame received (role,
// connection, type, length; never a body, which may hold a password). SIGINT or SIGTERM
// stops it.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sim/quote/GeneratedQuoteData.h"
#include "sim/quote/QuotePeer.h"
#include "sim/quote/SocketIo.h"

namespace {

std::atomic<bool> g_stop{false};

void OnSignal(int) { g_stop = true; }

int Usage() {
  std::fprintf(stderr,
               "usage: quotepeer [--host H] [--balancer-port N] [--info-port N] [--relay-port N] "
               "[--push-port N] [--account USER:PASSWORD]... [--version N]\n");
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  using namespace sim::quote;
  PeerEndpoints endpoints;
  QuotePeer peer;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return Usage();
    const char *value = argv[++i];
    if (arg == "--host") {
      endpoints.host = value;
    } else if (arg == "--balancer-port") {
      endpoints.balancerPort = static_cast<uint16_t>(std::atoi(value));
    } else if (arg == "--info-port") {
      endpoints.infoPort = static_cast<uint16_t>(std::atoi(value));
    } else if (arg == "--relay-port") {
      endpoints.relayPort = static_cast<uint16_t>(std::atoi(value));
    } else if (arg == "--push-port") {
      endpoints.pushPort = static_cast<uint16_t>(std::atoi(value));
    } else if (arg == "--account") {
      const char *colon = std::strchr(value, ':');
      if (!colon) return Usage();
      peer.AddAccount(std::string(value, colon), colon + 1);
    } else if (arg == "--version") {
      peer.Generated()->clientVersion = static_cast<uint32_t>(std::strtoul(value, nullptr, 10));
    } else {
      return Usage();
    }
  }
  if (!IsLoopbackAddress(endpoints.host)) {
    std::fprintf(stderr, "quotepeer serves loopback addresses only\n");
    return 2;
  }
  if (!peer.Start(endpoints)) {
    std::fprintf(stderr, "quotepeer: cannot open the listeners\n");
    return 1;
  }
  for (Role role : {Role::Balancer, Role::Info, Role::Relay, Role::Push}) {
    std::printf("%s %s:%u\n", RoleName(role), peer.Host(role).c_str(), peer.Port(role));
  }
  std::printf("ready\n");
  std::fflush(stdout);

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  size_t printed = 0;
  while (!g_stop) {
    peer.WaitFor([&] { return g_stop.load() || peer.Frames().size() > printed; }, 200);
    const std::vector<LoggedFrame> frames = peer.Frames();
    for (; printed < frames.size(); ++printed) {
      const LoggedFrame &f = frames[printed];
      std::printf("%s%s conn %d type %u length %u%s\n", RoleName(f.role), f.viaRelay ? " (relay)" : "",
                  f.connection, f.head.type, f.head.bodyLength, f.headOk && f.lengthOk ? "" : " REJECTED");
    }
    std::fflush(stdout);
  }
  peer.Stop();
  return 0;
}
