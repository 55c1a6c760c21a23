// A scratch installation for the data core's fuzz targets: the fixture markets with a few
// instruments each, the program folder as the working folder, a built market store, the
// fixed clock of the tests, and no request link (the store works offline).
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "datacore/TDataIO.h"
#include "datacore/TUtilData.h"
#include "platform/Clock.h"
#include "platform/Profile.h"
#include "sim/DataFixtures.h"
#include "sim/MarketFixtures.h"
#include "sim/fuzz/FuzzSupport.h"

namespace fuzz {

struct Install {
  std::string root;
  sim::InstallTree tree;
  sim::MarketInstall markets;
  TDataIO *store = nullptr;  // kept for the whole run

  // The market the targets aim at first (a futures exchange of the fixtures).
  static constexpr int kMarket = sim::kFixtureCzce;

  TMarketData *Market(int m = kMarket) const { return TDataIO::markets[m]; }
  std::string Code(int m, int index) const {
    const STKNAME &e = markets.names[m][index];
    return std::string(e.code, strnlen(e.code, sizeof e.code));
  }
};

// Makes the installation once; exits when it cannot be made (the target cannot run).
inline Install &MakeInstall(const char *what, int instruments = 6) {
  static Install install;
  install.root = ScratchFolder(what);
  if (install.root.empty()) std::abort();
  install.tree = sim::MakeInstallTree(install.root);
  setenv("APPDATA", (install.root + "/appdata").c_str(), 1);
  platform::FlushProfileCache();
  InitUtilData(install.tree.bin.c_str());
  install.markets = sim::WriteMarketInstall(install.tree, sim::FixtureMarketRecords(400), instruments);
  const SYSTEMTIME local = platform::MakeSystemTime(2024, 5, 7, 10);
  platform::UseTestClock(1'000'000, local, 480);
  ProgramClock = PackTime(2024, 5, 7, 2, 0);
  install.store = new TDataIO(nullptr);
  if (TDataIO::status != 0) std::abort();
  return install;
}

}  // namespace fuzz
