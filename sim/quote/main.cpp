// quotepeer: runs the quote-server peer on loopback ports for the demo and for tests that
// want it as a separate process: the balancer, the information server with its generated
// data, the relay, and the push server with a background ticker.
//
//   quotepeer [--host 127.0.0.1] [--balancer-port N] [--info-port N] [--relay-port N]
//             [--push-port N] [--account USER:PASSWORD]... [--version N]
//             [--instruments N] [--tick-ms N] [--encoding plain|lzw|zlib]
//             [--time YYYYMMDDHHMM] [--seed S] [--date YYYYMMDD]
//
// A port of 0 (the default) takes a free one. --instruments sets the instruments per
// market (default 8). The push server moves the subscribed instruments' quotes every
// --tick-ms milliseconds (default 500; 0: no ticker) in the given encoding (default plain).
// The server's clock follows the system clock (UTC) and goes out as clock records, unless
// --time fixes it (UTC). --seed and --date make the world the broker peer serves with the
// same options: market 3, the trading market, is a futures market that lists the contracts
// of the broker account of that seed under their exchanges (their trade codes, price
// divisor and decimals of each tick, prices around the contract's), markets 0 to 2 are the
// board's other default markets, the markets' clocks stay on that date (the broker's
// trading date) while their time of day follows the system clock, and the live quotes are
// the history's up to the clock's minute, as the broker peer computes them too. The ports are printed one per line as "<role> <host>:<port>",
// then "ready"; after that one line per frame received (role, connection, type, length;
// never a body, which may hold a password). SIGINT or SIGTERM stops it.
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "sim/BrokerContractMarket.h"
#include "sim/broker/BrokerAccount.h"
#include "sim/quote/GeneratedQuoteData.h"
#include "sim/quote/QuotePeer.h"
#include "sim/quote/SocketIo.h"

namespace {

std::atomic<bool> g_stop{false};

void OnSignal(int) { g_stop = true; }

int Usage() {
  std::fprintf(stderr,
               "usage: quotepeer [--host H] [--balancer-port N] [--info-port N] [--relay-port N] "
               "[--push-port N] [--account USER:PASSWORD]... [--version N] [--instruments N] "
               "[--tick-ms N] [--encoding plain|lzw|zlib] [--time YYYYMMDDHHMM] [--seed S] "
               "[--date YYYYMMDD]\n");
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  using namespace sim::quote;
  PeerEndpoints endpoints;
  QuotePeer peer;
  int tickMs = 500;
  PushEncoding encoding = PushEncoding::Plain;
  bool systemClock = true;
  bool worldOfSeed = false;
  uint32_t seed = 1;
  std::string date;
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
    } else if (arg == "--instruments") {
      const int n = std::atoi(value);
      if (n < 1 || n > 4000) return Usage();
      GeneratedQuoteData &data = *peer.Generated();
      for (size_t m = 0; m < data.markets.size(); ++m) {
        data.markets[m].capacity = static_cast<uint16_t>(std::max(64, n));
        data.SetInstrumentCount(static_cast<int>(m), n);
      }
    } else if (arg == "--tick-ms") {
      tickMs = std::atoi(value);
      if (tickMs < 0) return Usage();
    } else if (arg == "--encoding") {
      const std::string e = value;
      if (e == "plain") {
        encoding = PushEncoding::Plain;
      } else if (e == "lzw") {
        encoding = PushEncoding::Lzw;
      } else if (e == "zlib") {
        encoding = PushEncoding::Zlib;
      } else {
        return Usage();
      }
    } else if (arg == "--time") {
      const std::string t = value;
      if (t.size() != 12 || t.find_first_not_of("0123456789") != std::string::npos) return Usage();
      auto part = [&](size_t at, size_t n) { return std::atoi(t.substr(at, n).c_str()); };
      peer.Generated()->SetServerTime(PackTime(part(0, 4), part(4, 2), part(6, 2), part(8, 2), part(10, 2)));
      systemClock = false;
    } else if (arg == "--seed") {
      const std::string v = value;
      if (v.empty() || v.size() > 9 || v.find_first_not_of("0123456789") != std::string::npos) return Usage();
      seed = static_cast<uint32_t>(std::strtoul(value, nullptr, 10));
      worldOfSeed = true;
    } else if (arg == "--date") {
      date = value;
      if (!sim::BrokerAccount::IsDate(date)) return Usage();
    } else {
      return Usage();
    }
  }
  PackedTime marketDate = 0;
  if (!date.empty()) {
    const long n = std::atol(date.c_str());
    marketDate = PackTime(static_cast<int>(n / 10000), static_cast<int>(n / 100 % 100), static_cast<int>(n % 100));
    if (systemClock) {
      const time_t now = std::time(nullptr);
      struct tm utc {};
      gmtime_r(&now, &utc);
      peer.Generated()->SetServerTime(peer.Generated()->ServerTimeOnMarketDate(marketDate, utc.tm_hour * 60 + utc.tm_min));
    }
  }
  if (worldOfSeed || !date.empty()) {
    // The broker peer's account for the same seed and date: its contracts are market 3's.
    const sim::BrokerAccount account = sim::BrokerAccount::Generate(seed, date.empty() ? "20110307" : date);
    sim::ListBrokerContracts(*peer.Generated(), account);
    // The broker peer of the same world computes the same quotes at the same time.
    peer.Generated()->quotesFollowClock = true;
  }
  if (!IsLoopbackAddress(endpoints.host)) {
    std::fprintf(stderr, "quotepeer serves loopback addresses only\n");
    return 2;
  }
  // The two index instruments the terminal's status bar shows.
  peer.Generated()->AddIndexInstruments();
  if (!peer.Start(endpoints)) {
    std::fprintf(stderr, "quotepeer: cannot open the listeners\n");
    return 1;
  }
  for (Role role : {Role::Balancer, Role::Info, Role::Relay, Role::Push, Role::Login}) {
    std::printf("%s %s:%u\n", RoleName(role), peer.Host(role).c_str(), peer.Port(role));
  }
  std::printf("ready\n");
  std::fflush(stdout);
  if (tickMs > 0) peer.StartPushTicker(tickMs, encoding, systemClock, marketDate);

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
