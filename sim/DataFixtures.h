// Generators of the program's configuration and data files for tests: a test
// installation tree, the INI files of the start-up (UserPath.INI, the shared and the user
// SETTING.INI, HotKey.ini), the trading-time table systime.dat and the news index
// news.ntl. Everything is generated here; no product file is copied.
//
// Paths given to these functions are native (Linux) paths. Text literals compile to GBK,
// so the files hold GBK as the program expects.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "datacore/TNewsIndex.h"
#include "datacore/TTradeTime.h"

namespace sim {

// ---- Installation tree ----
// <root>/bin is the program folder (the working directory: "..\CFG\" is <root>/CFG and the
// data root "..\" is <root>); <root>/CFG holds the shared settings, <root>/data the data
// folder and <root>/user a user folder.
struct InstallTree {
  std::string root;
  std::string bin;
  std::string cfg;
  std::string data;
  std::string user;
};
// A fresh, empty folder below the system's temporary folder (its name starts with tag).
std::string MakeTempFolder(const char *tag);
// Creates the folders of the tree below root (root created when missing).
InstallTree MakeInstallTree(const std::string &root);
// Removes a folder and everything below it.
void RemoveTree(const std::string &root);
// The Windows spelling of a native path ("Z:\tmp\..."), with a trailing backslash when
// asked.
std::string WinPath(const std::string &nativePath, bool trailingBackslash = false);

// ---- Files ----
bool WriteFileBytes(const std::string &path, const void *data, size_t size);
bool WriteTextFile(const std::string &path, const std::string &text);
std::string ReadFileText(const std::string &path);  // empty when missing

// One INI section: its keys in order. Files are written with CRLF line ends.
struct IniSection {
  std::string name;
  std::vector<std::pair<std::string, std::string>> keys;
};
bool WriteIni(const std::string &path, const std::vector<IniSection> &sections);

// <cfg>/UserPath.INI with [Path] UserPath=userPath (Windows spelling as the user writes it).
bool WriteUserPathIni(const std::string &cfgFolder, const std::string &userPath);

// Keys of a SETTING.INI. Negative numbers and empty texts leave the key out.
struct SettingOptions {
  int maxDataRecords = 15000;  // shared file
  int themeVer = -1;           // user file
  int lastTheme = -1;
  int timeZone = -1;
  std::string cycleOrder;
  // Colours of one theme: "COLOR%02d" keys of section "Color<theme>".
  int colorTheme = -1;
  std::vector<std::pair<int, uint32_t>> colors;  // (1..64, value)
  std::vector<IniSection> extra;                 // further sections, written as given
};
// <cfg>/SETTING.INI (the shared file).
bool WriteSharedSettingIni(const std::string &cfgFolder, const SettingOptions &options);
// <user>/SETTING.INI (the user file).
bool WriteUserSettingIni(const std::string &userFolder, const SettingOptions &options);
// <user>/HotKey.ini: [HotKey] h<id>=<text> for each binding given.
bool WriteHotKeyIni(const std::string &userFolder, const std::vector<std::pair<int, std::string>> &bindings);

// ---- Markets of the fixtures ----
// The markets the generated data describes. Session times are minutes of the market's own
// day (end excluded); a night session that crosses midnight in exchange time is expressed
// by the market clock's hour shift: the futures exchanges below run their clock at UTC+11,
// so 21:00 Beijing time is 00:00 of the market's day, and their trading-time entries carry
// -3 hours to show exchange (Beijing) time again.
struct FixtureSession {
  uint16_t start;
  uint16_t end;
};
struct FixtureCategory {
  const char *name;  // GBK, at most 8 bytes
  int sessionCount;  // at most 4
  FixtureSession sessions[4];
};
struct FixtureMarket {
  int number;            // market number
  const char *name;      // GBK market name
  const char *folder;    // market folder / short name
  int16_t clockShift;    // hour shift of the market clock against the program clock (UTC)
  int8_t zoneOffset;     // systime.dat market offset: the clock's offset from UTC
  int8_t entryOffset;    // systime.dat entry offset: market clock -> exchange time
  const char *entryText; // systime.dat entry text (GBK)
  int categoryCount;
  FixtureCategory categories[4];
};
constexpr int kFixtureShfe = 0;   // metals and energy futures, night sessions
constexpr int kFixtureDce = 1;    // agricultural futures, short night session
constexpr int kFixtureCzce = 2;   // day sessions only
constexpr int kFixtureIndex = 3;  // index market, day sessions only
const std::vector<FixtureMarket> &FixtureMarkets();

// Time zones of the fixture table, in order: 0 "交易所时间" (the file's entries), 1 "北京时间"
// (+8), 2 "东京时间" (+9), 3 "伦敦时间" (0), 4 "纽约时间" (-5).
constexpr int kFixtureZoneExchange = 0;
constexpr int kFixtureZoneBeijing = 1;
constexpr int kFixtureZoneTokyo = 2;
constexpr int kFixtureZoneLondon = 3;
constexpr int kFixtureZoneNewYork = 4;

// ---- systime.dat ----
struct SysTimeFixture {
  int32_t zoneCount = 0;
  int32_t storedZone = 0;
  int8_t marketOffsets[TTradeTime::kMarkets] = {};
  TradeTimeEntry entries[TTradeTime::kEntries] = {};
  TradeTimeEntry zones[TTradeTime::kMaxZones] = {};
};
// The table of FixtureMarkets() with the zones above.
SysTimeFixture ExchangeSysTime();
// Gives a market of the table a clock at UTC + clockShift hours (its market offset) whose
// times every category shows in exchange (Beijing, UTC+8) time (its entries).
void SetMarketClock(SysTimeFixture &table, int market, int clockShift);
// The 24,872 bytes of the file.
std::vector<unsigned char> SysTimeBytes(const SysTimeFixture &table);
bool WriteSysTime(const std::string &path, const SysTimeFixture &table);

// ---- news.ntl ----
// An item of kind `kind`, time hhmm on date yymmdd.
NEWSITEM MakeNewsItem(uint32_t kind, uint32_t id, const char *title, uint32_t yymmdd = 240506,
                      uint32_t hhmm = 930, bool read = false);
// n items with ids firstId, firstId + 1, ...; kinds cycle through 1..kinds; titles "新闻<id>".
std::vector<NEWSITEM> MakeNewsItems(uint32_t n, uint32_t firstId, uint32_t kinds = 3);
// The magic (6 bytes of `magic`) and the items, as given.
bool WriteNewsIndexFile(const std::string &path, const std::vector<NEWSITEM> &items, const char *magic = "nrni01");
// <data>/info/news.ntl of an installation tree.
std::string NewsIndexPath(const InstallTree &tree);

}  // namespace sim
