// Generators of the market store's files for tests, the quote-server peer and the
// benchmarks: the market table mkinfo.cfg, name tables, trade codes, quote snapshots and
// every cache file kind (ticks, latest deals, minute details, trend files, bar files).
//
// The data has the shape of real exchange data: the fixture markets of DataFixtures.h (a
// metals and energy exchange whose categories trade a night session, an agricultural
// exchange with a short night session, a day-only exchange, an index market), thousands
// of instruments named like futures contracts (product letters and yymm), prices that walk
// from a base per product, cumulative volumes that only grow, bars only on weekdays and
// only inside the category's sessions. A night session is never written as a session whose
// end is before its start: the market's hour shift in mkinfo.cfg moves the market clock so
// that each category's day lies within one market-clock day (see FixtureMarkets()).
//
// Everything is generated here from fixed seeds; no product file is copied. Paths are
// native (Linux) paths below an InstallTree.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "datacore/StockTypes.h"
#include "datacore/TMarketData.h"
#include "sim/DataFixtures.h"

namespace sim {

// ---- Market table ----
// Kind of a fixture market (the quote peer uses the same): futures with open interest (2),
// a day-only futures market whose price change alone counts as a deal (7), an index (1).
uint8_t FixtureMarketKind(int market);
// Extension of a market's name-table and snapshot files: the first three letters of its
// folder in lower case ("shf", "dce", "czc", "ind").
std::string FixtureMarketExtension(const char *folder);
// One market-table record: name, folder, extension, hour shift, categories and sessions
// (opening minute = first session start, closing minute = last session end).
MKINFO MakeMarketRecord(const FixtureMarket &market, uint8_t kind, const std::string &extension, uint16_t capacity);
// The records of FixtureMarkets(), in market-number order.
std::vector<MKINFO> FixtureMarketRecords(uint16_t capacity = 4000);
// n records (at most 48): the fixture markets, then copies of them in turn under the
// folders "MK04" to "MK47" (extensions "m04" to "m47").
std::vector<MKINFO> ManyMarketRecords(int n, uint16_t capacity);
// Replaces category c of a record (sessions as given, opening and closing minutes from
// them) and raises the category count to c + 1 when needed.
void SetCategory(MKINFO &record, int c, const char *name, std::initializer_list<FixtureSession> sessions);
std::vector<unsigned char> MarketTableBytes(const std::vector<MKINFO> &records);
// <cfg>/mkinfo.cfg
std::string MarketTablePath(const InstallTree &tree);
bool WriteMarketTable(const std::string &path, const std::vector<MKINFO> &records);

// ---- Paths of a market's files (the names the program reads, in lower case) ----
std::string MarketFolderPath(const InstallTree &tree, const MKINFO &record);
// Name table, trade codes, snapshot, or a per-instrument file (code; day for a one-day trend).
std::string MarketFilePath(const InstallTree &tree, const MKINFO &record, MarketFile file,
                           const std::string &code = std::string(), PACKTIME day = 0);

// ---- Name tables, trade codes, snapshots ----
// n entries of market `market`: futures contracts (product + yymm, months from May 2024 on,
// products in turn) or, in an index market, six-digit index codes; names are GBK
// (product name + yymm); categories follow the products and stay within the record's.
std::vector<STKNAME> MakeNameTable(const MKINFO &record, int market, int n);
using TradeCode = std::array<char, 7>;
// The exchange contract code of each entry: its code in capitals.
std::vector<TradeCode> MakeTradeCodes(const std::vector<STKNAME> &names);
// A quote record per entry: a reference price around the product's base, open, high, low,
// last, volumes, open interest and five levels each side.
std::vector<STKREAL> MakeSnapshot(const std::vector<STKNAME> &names, uint32_t seed = 1);
// The base price of an entry (integer price units).
uint32_t BasePrice(const STKNAME &entry);
// The real-time push's 128-byte quote record of entry `index` of market `market`: the
// quote's head fields, its five levels each side and its settlement, and the code (at most
// 8 bytes, zero-padded).
std::vector<unsigned char> PushQuoteBytes(int market, int index, const char *code, const STKREAL &q);

// ---- Cache files ----
// n deals of one day spread over the category's sessions (times in market clock), prices
// walking from basePrice, cumulative volume and amount or open interest.
std::vector<TickRecord> MakeTicks(const MKINFO &record, int category, PACKTIME date, int n, uint32_t basePrice,
                                  uint32_t seed = 1);
// `minutes` minute records from the first trading minute: cumulative volume and money.
std::vector<MinuteRecord> MakeMinuteDetail(int minutes, uint32_t basePrice, uint32_t seed = 1);
TrdHeader MakeTrdHeader(const std::vector<MinuteRecord> &minutes, uint32_t basePrice);
// One trend day of `points` minutes (price, volume of the minute, open interest).
std::vector<TrendRecord> MakeTrendDay(int points, uint32_t basePrice, uint32_t seed = 1);
struct TrendDay {
  PACKTIME date;  // time bits zero
  std::vector<TrendRecord> records;
};
// A trend file: u32 points, then a block per day (date, `points` records; shorter record
// lists are padded with zero records).
std::vector<unsigned char> TrendFileBytes(uint32_t points, const std::vector<TrendDay> &days);

// ---- Bars ----
// n weekdays from `first` on (first itself when it is a weekday), time bits zero.
std::vector<PACKTIME> TradingDays(PACKTIME first, int n);
// Intraday bars of `days` trading days of a category, minutesPerBar (1, 5 or 60) minutes
// each, never crossing a session; each bar stamped with the end of its last minute.
std::vector<BarRecord> MakeIntradayBars(const MKINFO &record, int category, PACKTIME firstDay, int days,
                                        int minutesPerBar, uint32_t basePrice, uint32_t seed = 1);
// Day bars of `days` trading days (the date alone).
std::vector<BarRecord> MakeDayBars(PACKTIME firstDay, int days, uint32_t basePrice, uint32_t seed = 1);

// ---- Writing ----
// Writes the bytes, creating the missing parent folders.
bool WriteBytes(const std::string &path, const void *data, size_t size);
template <typename T>
bool WriteRecords(const std::string &path, const std::vector<T> &records) {
  return WriteBytes(path, records.data(), records.size() * sizeof(T));
}
bool WriteMinuteDetail(const std::string &path, const TrdHeader &header, const std::vector<MinuteRecord> &minutes);
bool WriteTrendFile(const std::string &path, uint32_t points, const std::vector<TrendDay> &days);
// Sets a file's last-write time (UTC).
bool SetFileWriteTime(const std::string &path, int year, int month, int day, int hour, int minute);

// ---- A whole installation ----
struct MarketInstall {
  std::vector<MKINFO> records;
  std::vector<std::vector<STKNAME>> names;  // by market number
};
// mkinfo.cfg and systime.dat in <cfg>; per market its name table and snapshot, and for
// market kTradeCodeMarket its trade codes. Instruments per market: min(n, capacity).
MarketInstall WriteMarketInstall(const InstallTree &tree, const std::vector<MKINFO> &records,
                                 int instrumentsPerMarket);

}  // namespace sim
