// libFuzzer target for a market's files as the market store reads them: the name table and
// trade codes, the quote snapshot, the tick, latest-deal and minute-detail caches, the trend
// file (with its repair and the merge of a day file) and the four kinds of bar file; and
// the market table "mkinfo.cfg" with the markets made from its records.
//
// Input: byte 0 chooses the file and byte 1 a parameter (a day, a capacity); the rest is
// the file's content.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "datacore/TMarketData.h"
#include "datacore/fuzz/FuzzInstall.h"
#include "elib/EMem.h"

namespace {

fuzz::Install *g_install = nullptr;
// Files are named by this code while the store's readers take kIndex, so both must mean the same
// entry. Otherwise the input would be written to one file and another one read.
std::string g_code;
constexpr int kIndex = 1;

// The order is used in three places: byte 0 of the input modulo kKinds, the files array in Path,
// and the bar types, which are indexed from kMin1. Keep the bar kinds adjacent, kTable after the
// kinds that have a MarketFile, and kKinds last.
enum Kind { kNames, kCodes, kSnapshot, kTicks, kNnt, kTrd, kTrend, kTrendDay, kMin1, kMin5, kHour, kDay, kTable, kKinds };

std::string Path(Kind kind, PACKTIME day) {
  const fuzz::Install &in = *g_install;
  // These three files belong to a whole market, so they take no code, and they are written for the
  // kTradeCodeMarket market. The other market files use kMarket and the code of one entry.
  const int names = kind == kNames || kind == kCodes || kind == kSnapshot;
  const int m = names ? kTradeCodeMarket : fuzz::Install::kMarket;
  // Parallel to Kind: entry n must be the file of kind n, from kNames to kDay.
  const MarketFile files[] = {MarketFile::NameTable, MarketFile::TradeCodes, MarketFile::Snapshot, MarketFile::Ticks,
                              MarketFile::Nnt, MarketFile::Trd, MarketFile::Trend, MarketFile::TrendDay,
                              MarketFile::Min1, MarketFile::Min5, MarketFile::Hour, MarketFile::Day};
  // The table kind has no entry in the array above, so it must return before the array is indexed.
  if (kind == kTable) return in.tree.cfg + "/fuzzmk.cfg";
  return sim::MarketFilePath(in.tree, in.markets.records[m], files[kind], names ? std::string() : g_code, day);
}

void Seeds(fuzz::Seeds &seeds) {
  fuzz::Install &in = fuzz::MakeInstall("marketfiles-seeds");
  const int m = fuzz::Install::kMarket;
  const MKINFO &record = in.markets.records[m];
  // Puts the two selector bytes in front of the raw file content, the same layout the target takes
  // apart when it writes everything from offset 2 to the file.
  auto add = [&](const char *name, Kind kind, int parameter, const void *data, size_t n) {
    std::vector<uint8_t> b{static_cast<uint8_t>(kind), static_cast<uint8_t>(parameter)};
    const auto *p = static_cast<const uint8_t *>(data);
    b.insert(b.end(), p, p + n);
    seeds.Add(name, b);
  };
  // The trade codes and the snapshot below are derived from this one name table, so the three
  // seeds describe the same five entries.
  const std::vector<STKNAME> names = sim::MakeNameTable(in.markets.records[kTradeCodeMarket], kTradeCodeMarket, 5);
  add("names", kNames, 0, names.data(), names.size() * sizeof(STKNAME));
  const std::vector<sim::TradeCode> codes = sim::MakeTradeCodes(names);
  add("codes", kCodes, 0, codes.data(), codes.size() * sizeof(sim::TradeCode));
  const std::vector<STKREAL> snapshot = sim::MakeSnapshot(names);
  add("snapshot", kSnapshot, 0, snapshot.data(), snapshot.size() * sizeof(STKREAL));
  const std::vector<TickRecord> ticks = sim::MakeTicks(record, 0, PackTime(2024, 5, 7), 8, 6300);
  add("ticks", kTicks, 0, ticks.data(), ticks.size() * sizeof(TickRecord));
  add("nnt", kNnt, 0, ticks.data(), 4 * sizeof(TickRecord));
  const std::vector<MinuteRecord> minutes = sim::MakeMinuteDetail(6, 6300);
  const TrdHeader head = sim::MakeTrdHeader(minutes, 6300);
  // A minute-detail file is its header followed directly by the minute records, so both are joined
  // into one byte block.
  std::vector<uint8_t> trd(reinterpret_cast<const uint8_t *>(&head), reinterpret_cast<const uint8_t *>(&head) + sizeof head);
  trd.insert(trd.end(), reinterpret_cast<const uint8_t *>(minutes.data()),
             reinterpret_cast<const uint8_t *>(minutes.data() + minutes.size()));
  add("trd", kTrd, 0, trd.data(), trd.size());
  // The point count is asked of the store, not fixed here, because the trend file is laid out with
  // this many points for each day.
  const int points = in.Market()->TrendPoints(0);
  const std::vector<PACKTIME> days = sim::TradingDays(PackTime(2024, 4, 29), 3);
  std::vector<sim::TrendDay> trendDays;
  for (size_t i = 0; i < days.size(); ++i) trendDays.push_back({days[i], sim::MakeTrendDay(points, 6300, static_cast<uint32_t>(i + 1))});
  const std::vector<unsigned char> trend = sim::TrendFileBytes(static_cast<uint32_t>(points), trendDays);
  // Parameter 1 makes the target read its second day. Its day list starts at the same date as the
  // one used here, so that day should be in the file.
  add("trend", kTrend, 1, trend.data(), trend.size());
  // Half a day's points, so the merge is also seeded with a day file that ends early.
  const std::vector<TrendRecord> day = sim::MakeTrendDay(points / 2, 6400);
  add("trendday", kTrendDay, 2, day.data(), day.size() * sizeof(TrendRecord));
  const std::vector<BarRecord> bars = sim::MakeDayBars(PackTime(2024, 4, 1), 20, 6000);
  add("day", kDay, 0, bars.data(), bars.size() * sizeof(BarRecord));
  const std::vector<BarRecord> intraday = sim::MakeIntradayBars(record, 0, PackTime(2024, 5, 6), 2, 5, 6300);
  add("min5", kMin5, 0, intraday.data(), intraday.size() * sizeof(BarRecord));
  const std::vector<unsigned char> table = sim::MarketTableBytes(sim::FixtureMarketRecords(50));
  add("mkinfo", kTable, 0, table.data(), table.size());
}

}  // namespace

// Path needs both globals, so the installation is made first and the code is then looked up in it.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  fuzz::WriteSeedsIfAsked(*argc, *argv, Seeds);
  g_install = &fuzz::MakeInstall("marketfiles");
  g_code = g_install->Code(fuzz::Install::kMarket, kIndex);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  const Kind kind = static_cast<Kind>(data[0] % kKinds);
  const int parameter = data[1];
  const std::vector<PACKTIME> days = sim::TradingDays(PackTime(2024, 4, 29), 4);
  // The four days are chosen by the remainder, so parameter 6 picks the third. The same day names
  // the file and is passed to the trend and day-bar readers, which keeps writing and reading on
  // one date.
  const PACKTIME day = days[static_cast<size_t>(parameter % 4)];
  const std::string path = Path(kind, day);
  // If the file cannot be written the input is dropped, since the readers would otherwise work on
  // content left by an earlier input.
  if (!fuzz::WriteFile(path, data + 2, size - 2)) return 0;
  TMarketData *m = g_install->Market();
  TMarketData *names = g_install->Market(kTradeCodeMarket);
  int count = 0;
  switch (kind) {
    case kNames:
    case kCodes:
      names->LoadNameTable();
      break;
    case kSnapshot:
      names->Load(0);
      break;
    case kTicks: {
      // The count is taken from the file just written, and one extra record keeps the buffer
      // non-empty when the count is zero. The variable count then carries the buffer size into the
      // reader.
      std::vector<TickRecord> buffer(static_cast<size_t>(m->TickCount(kIndex)) + 1);
      count = static_cast<int>(buffer.size());
      m->ReadTicks(kIndex, buffer.data(), &count);
      break;
    }
    case kNnt: {
      std::vector<TickRecord> buffer(static_cast<size_t>(m->NntCount(kIndex)) + 1);
      count = static_cast<int>(buffer.size());
      m->ReadNnt(kIndex, buffer.data(), &count);
      break;
    }
    case kTrd: {
      std::vector<MinuteRecord> buffer(static_cast<size_t>(m->TrdCount(kIndex)) + 1);
      count = static_cast<int>(buffer.size());
      TrdHeader head;
      m->ReadTrd(kIndex, buffer.data(), &count, &head);
      break;
    }
    case kTrend:
    case kTrendDay: {
      std::vector<TrendRecord> buffer(static_cast<size_t>(m->TrendPoints(0)) + 1);
      // For a day file the input is first merged into the trend file, so the read below sees the
      // merged result. For kTrend the input is the trend file itself.
      if (kind == kTrendDay) m->MergeTrendDay(kIndex, day);
      m->ReadTrendDay(kIndex, day, buffer.data(), &count);
      break;
    }
    case kMin1:
    case kMin5:
    case kHour:
    case kDay: {
      // Indexed by distance from kMin1: kHour is two further on and gives BARFILE_HOUR.
      const int types[] = {BARFILE_MIN1, BARFILE_MIN5, BARFILE_HOUR, BARFILE_DAY};
      const int type = types[kind - kMin1];
      // Two ways of calling the reader: first with a null pointer and size 0, where the pointer it
      // leaves goes to EMemFree, then with room for eight bars on the stack, which must not be
      // freed that way.
      BarRecord *bars = nullptr;
      m->ReadBarFile(&bars, 0, g_code.c_str(), type, parameter, &count);
      EMemFree(bars);
      BarRecord given[8];
      BarRecord *into = given;
      m->ReadBarFile(&into, 8, g_code.c_str(), type, 0, &count);
      if (kind == kDay) {
        BarRecord two[2];
        m->GetDayBars(g_code.c_str(), day, two);
      }
      break;
    }
    case kTable: {
      const int records = TDataIO::CheckMarketTableFile(sim::WinPath(path).c_str());
      // Markets made from the records as the store makes them, with a small capacity.
      const size_t n = (size - 2) / sizeof(MKINFO);
      // Only whole records count, at most four are tried, and none when the table check returns
      // zero or less.
      for (size_t i = 0; i < n && i < 4 && records > 0; ++i) {
        MKINFO record;
        // Copied out because the input bytes need not be aligned for MKINFO and are const, while
        // the capacity is changed next.
        std::memcpy(&record, data + 2 + i * sizeof(MKINFO), sizeof record);
        // Keeps the capacity between 0 and 63, so 200 becomes 8, and a record cannot ask for a
        // large market on every run.
        record.capacity = static_cast<WORD>(record.capacity % 64);
        TMarketData market(static_cast<int>(i), record);
        market.TradingMinutes(0);
        market.SessionCount(parameter % 20);
      }
      break;
    }
    default:
      break;
  }
  return 0;
}
