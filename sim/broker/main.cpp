// brokerpeer: runs the simulated broker back office on a loopback port for the demo.
//
//   brokerpeer [--port N] [--seed S] [--date YYYYMMDD] [--account A] [--password P]
//              [--fund-password P] [--bank-password P] [--match market|hold] [--cancel-form N]
//
// The account is the one of the seed, on the trading date given (quotepeer with the same
// --seed and --date lists its contracts in the trading market). Orders meet the market of
// that world: every second the contracts' books are the quotes quotepeer shows at that
// time (the world's quotes follow the clock), and working orders fill when they cross.
// Prints the port it listens on and the account, then serves until interrupted. Passwords
// are never printed: give them with --password, --fund-password (transfers) and
// --bank-password (every bank account of the account) to know them.
// At 21:00 Beijing time of a weekday the night session of the next trading day opens, as
// at a broker: the peer announces that day to the logged-in terminals and serves it from
// then on (the quote peer's clock starts the markets' new day at the same minute).
#include <signal.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sim/BrokerContractMarket.h"
#include "sim/broker/BrokerPeer.h"
#include "sim/quote/GeneratedQuoteData.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: brokerpeer [--port N] [--seed S] [--date YYYYMMDD] [--account A] [--password P]\n"
               "                  [--fund-password P] [--bank-password P]\n"
               "                  [--match market|hold] [--cancel-form N]\n");
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  long port = 0, seed = 1, cancelForm = -1;
  std::string account, password, fundPassword, bankPassword, match = "market", date = "20110307";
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
    } else if (arg == "--bank-password") {
      bankPassword = value;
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
  if (!bankPassword.empty()) {
    for (sim::BrokerBank &bank : a.banks) bank.password = bankPassword;
  }
  if (cancelForm >= 0) a.cancelFormVersion = static_cast<int>(cancelForm);

  sim::BrokerPeer peer(a);
  if (match == "hold") {
    peer.SetMatchMode(sim::MatchMode::Hold);
  } else if (match != "market") {
    return Usage();
  }

  // The world's quotes, as quotepeer of the same seed and date shows them.
  sim::quote::GeneratedQuoteData world;
  sim::ListBrokerContracts(world, a);
  world.quotesFollowClock = true;
  const long dateNumber = std::atol(a.tradingDate.c_str());
  const sim::quote::PackedTime marketDate = sim::quote::PackTime(
      static_cast<int>(dateNumber / 10000), static_cast<int>(dateNumber / 100 % 100), static_cast<int>(dateNumber % 100));
  std::vector<sim::BrokerBook> shown(a.contracts.size());
  auto followMarket = [&] {
    const time_t now = std::time(nullptr);
    struct tm utc {};
    gmtime_r(&now, &utc);
    world.SetServerTime(world.ServerTimeOnMarketDate(marketDate, utc.tm_hour * 60 + utc.tm_min), false);
    world.SetServerSecond(utc.tm_sec);
    for (size_t i = 0; i < a.contracts.size(); ++i) {
      const sim::BrokerContract &c = a.contracts[i];
      sim::quote::WirePushQuote q{};
      if (!world.Quote(sim::kBrokerContractMarket, static_cast<int>(i), &q)) continue;
      const double divisor = sim::ContractDivisor(c.tick);
      sim::BrokerBook book;
      book.last = q.last / divisor;
      book.bid = q.bids[0].price / divisor;
      book.ask = q.asks[0].price / divisor;
      book.bidVolume = static_cast<int>(q.bids[0].volume);
      book.askVolume = static_cast<int>(q.asks[0].volume);
      const sim::BrokerBook &before = shown[i];
      if (book.last == before.last && book.bid == before.bid && book.ask == before.ask &&
          book.bidVolume == before.bidVolume && book.askVolume == before.askVolume) {
        continue;  // the same minute's book: what it could fill has been filled
      }
      shown[i] = book;
      peer.SetBook(c.code, book);
    }
  };
  followMarket();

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
  const timespec second{1, 0};
  int64_t before = std::time(nullptr);
  while (sigtimedwait(&signals, nullptr, &second) < 0) {
    followMarket();
    const int64_t now = std::time(nullptr);
    if (sim::BrokerPeer::NightSessionOpens(before, now)) {
      std::printf("new trading day %s\n", peer.BeginNextTradingDay().c_str());
      std::fflush(stdout);
    }
    before = now;
  }
  peer.Stop();
  return 0;
}
