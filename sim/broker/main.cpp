// brokerpeer: runs the simulated broker back office on a loopback port for the demo.
//
//   brokerpeer [--port N] [--seed S] [--date YYYYMMDD] [--account A] [--password P]
//              [--fund-password P] [--match immediate|partial|hold] [--cancel-form N]
//
// The account is the one of the seed, on the trading date given (quotepeer with the same
// --seed and --date lists its contracts in the trading market). Prints the port it listens on and the account, then serves until interrupted. Passwords
// are never printed: give them with --password / --fund-password to know them.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sim/broker/BrokerPeer.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: brokerpeer [--port N] [--seed S] [--date YYYYMMDD] [--account A] [--password P]\n"
               "                  [--fund-password P]\n"
               "                  [--match immediate|partial|hold] [--cancel-form N]\n");
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  long port = 0, seed = 1, cancelForm = -1;
  std::string account, password, fundPassword, match = "immediate", date = "20110307";
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (i + 1 >= argc) return Usage();
    std::string value = argv[++i];
    if (arg == "--port") {
      port = std::strtol(value.c_str(), nullptr, 10);
    } else if (arg == "--seed") {
      seed = std::strtol(value.c_str(), nullptr, 10);
    } else if (arg == "--date") {
      date = value;
      if (!sim::BrokerAccount::IsDate(date)) return Usage();
    } else if (arg == "--account") {
      account = value;
    } else if (arg == "--password") {
      password = value;
    } else if (arg == "--fund-password") {
      fundPassword = value;
    } else if (arg == "--match") {
      match = value;
    } else if (arg == "--cancel-form") {
      cancelForm = std::strtol(value.c_str(), nullptr, 10);
    } else {
      return Usage();
    }
  }
  if (port < 0 || port > 65535) return Usage();

  sim::BrokerAccount a = sim::BrokerAccount::Generate(static_cast<uint32_t>(seed), date);
  if (!account.empty()) a.account = account;
  if (!password.empty()) a.password = password;
  if (!fundPassword.empty()) a.fundPassword = fundPassword;
  if (cancelForm >= 0) a.cancelFormVersion = static_cast<int>(cancelForm);

  sim::BrokerPeer peer(a);
  if (match == "partial") {
    peer.SetMatchMode(sim::MatchMode::Partial, 1);
  } else if (match == "hold") {
    peer.SetMatchMode(sim::MatchMode::Hold);
  } else if (match != "immediate") {
    return Usage();
  }

  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // before the peer's threads start

  if (!peer.Start(static_cast<uint16_t>(port))) {
    std::fprintf(stderr, "brokerpeer: cannot listen on 127.0.0.1:%ld\n", port);
    return 1;
  }
  std::printf("brokerpeer listening on 127.0.0.1:%u\naccount %s, broker %s, trading date %s, cancel form %d\n",
              peer.Port(), a.account.c_str(), a.brokerId.c_str(), a.tradingDate.c_str(), a.cancelFormVersion);
  std::fflush(stdout);
  int received = 0;
  sigwait(&signals, &received);
  peer.Stop();
  return 0;
}
