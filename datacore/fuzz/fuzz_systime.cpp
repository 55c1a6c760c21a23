// libFuzzer target for the trading-time table "systime.dat": loaded, its zones selected in
// turn, and every market's and category's offset read and applied.
//
// Input: byte 0 chooses the zone; the rest is the file.
#include <cstdint>
#include <string>

#include "datacore/TTradeTime.h"
#include "elib/PackTime.h"
#include "sim/DataFixtures.h"
#include "sim/fuzz/FuzzSupport.h"

namespace {

std::string g_path;

void Seeds(fuzz::Seeds &seeds) {
  const std::vector<unsigned char> bytes = sim::SysTimeBytes(sim::ExchangeSysTime());
  std::vector<uint8_t> b{1};
  b.insert(b.end(), bytes.begin(), bytes.end());
  seeds.Add("exchanges", b);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  fuzz::WriteSeedsIfAsked(*argc, *argv, Seeds);
  const std::string folder = fuzz::ScratchFolder("systime");
  if (folder.empty()) return 1;
  g_path = folder + "/systime.dat";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || !fuzz::WriteFile(g_path, data + 1, size - 1)) return 0;
  if (!TTradeTime::Load(sim::WinPath(g_path).c_str())) return 0;
  TTradeTime::SetTimeZone(data[0] % 40);
  for (int market = -1; market < 50; market += 3) {
    for (int category = -1; category < 18; category += 2) {
      int hour = 23;
      TTradeTime::ShiftHour(market, category, hour);
      PACKTIME t = PackTime(2024, 12, 31, 23, 30);
      TTradeTime::ShiftTime(market, category, t);
      TTradeTime::HourOffset(market, category);
    }
  }
  TTradeTime::Clear();
  return 0;
}
