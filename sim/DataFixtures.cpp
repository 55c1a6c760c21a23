/*
 * Turns option structs and fixed tables into test files: each writer builds its content in memory
 * and hands it to WriteFileBytes, where every write ends. The INI writers go through WriteIni,
 * while systime.dat and news.ntl are raw bytes laid out by the structs themselves. ExchangeSysTime
 * derives its table from FixtureMarkets, so the trading times and the market list agree. The
 * writers create no folders, so the target folder must exist first; a file that cannot be opened
 * gives false.
 */
#include "sim/DataFixtures.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Gbk.h"
#include "platform/Paths.h"

namespace sim {

namespace fs = std::filesystem;

std::string MakeTempFolder(const char *tag) {
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string pattern = (base / (std::string(tag ? tag : "norvon") + "-XXXXXX")).string();
  // mkdtemp replaces the six X characters in place, so it needs a writable, null-terminated copy
  // of the pattern.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  // Empty means that no folder was made; RemoveTree ignores an empty root, so cleanup can run
  // either way.
  if (mkdtemp(buf.data()) == nullptr) return std::string();
  return std::string(buf.data());
}

InstallTree MakeInstallTree(const std::string &root) {
  InstallTree tree;
  tree.root = root;
  tree.bin = root + "/bin";
  tree.cfg = root + "/CFG";
  tree.data = root + "/data";
  tree.user = root + "/user";
  std::error_code ec;
  // Missing parents, root included, are made too, and existing folders are accepted. Errors stay
  // in ec and are not reported, so a failure first shows when a later write returns false.
  for (const std::string *p : {&tree.bin, &tree.cfg, &tree.data, &tree.user}) fs::create_directories(*p, ec);
  return tree;
}

void RemoveTree(const std::string &root) {
  if (root.empty() || root == "/") return;
  std::error_code ec;
  fs::remove_all(root, ec);
}

std::string WinPath(const std::string &nativePath, bool trailingBackslash) {
  std::string w = platform::WindowsPathFromNative(nativePath);
  // An empty path also gets the backslash; testing for it first keeps back() off an empty string.
  if (trailingBackslash && (w.empty() || w.back() != '\\')) w += '\\';
  return w;
}

bool WriteFileBytes(const std::string &path, const void *data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(static_cast<const char *>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(out);
}

bool WriteTextFile(const std::string &path, const std::string &text) {
  return WriteFileBytes(path, text.data(), text.size());
}

std::string ReadFileText(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::string();
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool WriteIni(const std::string &path, const std::vector<IniSection> &sections) {
  std::string text;
  for (const IniSection &section : sections) {
    text += "[" + section.name + "]\r\n";
    // Names and values go out verbatim, without escaping, and repeated keys stay as repeated
    // lines.
    for (const auto &kv : section.keys) text += kv.first + "=" + kv.second + "\r\n";
    text += "\r\n";
  }
  return WriteTextFile(path, text);
}

bool WriteUserPathIni(const std::string &cfgFolder, const std::string &userPath) {
  return WriteIni(cfgFolder + "/UserPath.INI", {{"Path", {{"UserPath", userPath}}}});
}

namespace {

std::vector<IniSection> SettingSections(const SettingOptions &o, bool shared) {
  IniSection parameter{"Parameter", {}};
  // maxDataRecords defaults to 15000, not -1, so without the shared test every user file would
  // carry the key as well.
  if (shared && o.maxDataRecords >= 0) parameter.keys.emplace_back("MaxDataRecords", std::to_string(o.maxDataRecords));
  if (o.themeVer >= 0) parameter.keys.emplace_back("ThemeVer", std::to_string(o.themeVer));
  if (o.lastTheme >= 0) parameter.keys.emplace_back("LastTheme", std::to_string(o.lastTheme));
  if (o.timeZone >= 0) parameter.keys.emplace_back("TimeZone", std::to_string(o.timeZone));
  if (!o.cycleOrder.empty()) parameter.keys.emplace_back("CycleOrder", o.cycleOrder);
  std::vector<IniSection> sections;
  if (!parameter.keys.empty()) sections.push_back(parameter);
  // Needs both a theme number and at least one colour: colorTheme 2 with {7, 255} gives [Color2]
  // and COLOR07=255.
  if (o.colorTheme >= 0 && !o.colors.empty()) {
    IniSection colors{"Color" + std::to_string(o.colorTheme), {}};
    for (const auto &c : o.colors) {
      char key[16];
      std::snprintf(key, sizeof key, "COLOR%02d", c.first);
      colors.keys.emplace_back(key, std::to_string(c.second));
    }
    sections.push_back(colors);
  }
  for (const IniSection &s : o.extra) sections.push_back(s);
  return sections;
}

void SetEntry(TradeTimeEntry &e, int offset, const char *text) {
  e.offset = static_cast<int8_t>(offset);
  // Clearing the field first gives a fixed value to whatever bytes the copy leaves untouched, so
  // equal tables produce equal files.
  std::memset(e.text, 0, sizeof e.text);
  platform::CopyGbkField(e.text, sizeof e.text, text);
}

}  // namespace

bool WriteSharedSettingIni(const std::string &cfgFolder, const SettingOptions &options) {
  return WriteIni(cfgFolder + "/SETTING.INI", SettingSections(options, true));
}

bool WriteUserSettingIni(const std::string &userFolder, const SettingOptions &options) {
  return WriteIni(userFolder + "/SETTING.INI", SettingSections(options, false));
}

bool WriteHotKeyIni(const std::string &userFolder, const std::vector<std::pair<int, std::string>> &bindings) {
  IniSection section{"HotKey", {}};
  for (const auto &b : bindings) section.keys.emplace_back("h" + std::to_string(b.first), b.second);
  return WriteIni(userFolder + "/HotKey.ini", {section});
}

// ---- Markets ----

const std::vector<FixtureMarket> &FixtureMarkets() {
  // Futures exchanges: market clock at UTC+11, so 21:00 Beijing = minute 0 of the market day.
  //   night 21:00-01:00 -> 0-240; 09:00-10:15 -> 720-795; 10:30-11:30 -> 810-870;
  //   13:30-15:00 -> 990-1080.
  static const std::vector<FixtureMarket> markets = {
      {kFixtureShfe, "上海期货", "SHFE", 11, 11, -3, "北京时间", 3,
       {{"金属", 4, {{0, 240}, {720, 795}, {810, 870}, {990, 1080}}},
        {"能源", 4, {{0, 120}, {720, 795}, {810, 870}, {990, 1080}}},
        {"贵金属", 4, {{0, 330}, {720, 795}, {810, 870}, {990, 1080}}}}},
      {kFixtureDce, "大连商品", "DCE", 11, 11, -3, "北京时间", 2,
       {{"农产品", 4, {{0, 120}, {720, 795}, {810, 870}, {990, 1080}}},
        {"化工", 3, {{720, 795}, {810, 870}, {990, 1080}}}}},
      // Day sessions only, clock at UTC+8: 09:00-10:15, 10:30-11:30, 13:30-15:00.
      {kFixtureCzce, "郑州商品", "CZCE", 8, 8, 0, "北京时间", 1, {{"农产品", 3, {{540, 615}, {630, 690}, {810, 900}}}}},
      // Index market: 09:30-11:30, 13:00-15:00.
      {kFixtureIndex, "指数", "INDEX", 8, 8, 0, "北京时间", 1, {{"指数", 2, {{570, 690}, {780, 900}}}}},
  };
  // On the UTC+11 clock the other night sessions end at 23:00 (minute 120) and 02:30 (minute 330).
  // The static table is built once, so references to it stay valid between calls.
  return markets;
}

SysTimeFixture ExchangeSysTime() {
  SysTimeFixture t;
  t.zoneCount = 5;
  t.storedZone = 0;
  SetEntry(t.zones[kFixtureZoneExchange], 0, "交易所时间");
  SetEntry(t.zones[kFixtureZoneBeijing], 8, "北京时间");
  SetEntry(t.zones[kFixtureZoneTokyo], 9, "东京时间");
  SetEntry(t.zones[kFixtureZoneLondon], 0, "伦敦时间");
  SetEntry(t.zones[kFixtureZoneNewYork], -5, "纽约时间");
  for (const FixtureMarket &m : FixtureMarkets()) {
    t.marketOffsets[m.number] = m.zoneOffset;
    // Entries form one flat array, kCategories slots per market. Every slot is filled, also those
    // beyond categoryCount, so each category of the market shows the same zone.
    for (int c = 0; c < TTradeTime::kCategories; ++c) {
      SetEntry(t.entries[m.number * TTradeTime::kCategories + c], m.entryOffset, m.entryText);
    }
  }
  return t;
}

// The entry offset undoes the clock shift: a clock at UTC+11 gets 8 - 11 = -3, as the futures
// markets have in FixtureMarkets. A market number out of range leaves the table unchanged.
void SetMarketClock(SysTimeFixture &table, int market, int clockShift) {
  if (market < 0 || market >= TTradeTime::kMarkets) return;
  constexpr int kExchangeUtcOffset = 8;
  table.marketOffsets[market] = static_cast<int8_t>(clockShift);
  for (int c = 0; c < TTradeTime::kCategories; ++c)
    SetEntry(table.entries[market * TTradeTime::kCategories + c], kExchangeUtcOffset - clockShift, "北京时间");
}

// Members are copied one by one in file order, so padding between the members of SysTimeFixture
// cannot reach the file. The integers keep the host's byte order.
std::vector<unsigned char> SysTimeBytes(const SysTimeFixture &table) {
  std::vector<unsigned char> bytes;
  bytes.reserve(TTradeTime::kFileSize);
  auto put = [&](const void *p, size_t n) {
    const auto *b = static_cast<const unsigned char *>(p);
    bytes.insert(bytes.end(), b, b + n);
  };
  put(&table.zoneCount, 4);
  put(&table.storedZone, 4);
  put(table.marketOffsets, sizeof table.marketOffsets);
  put(table.entries, sizeof table.entries);
  put(table.zones, sizeof table.zones);
  return bytes;
}

bool WriteSysTime(const std::string &path, const SysTimeFixture &table) {
  const std::vector<unsigned char> bytes = SysTimeBytes(table);
  return WriteFileBytes(path, bytes.data(), bytes.size());
}

// ---- News ----

NEWSITEM MakeNewsItem(uint32_t kind, uint32_t id, const char *title, uint32_t yymmdd, uint32_t hhmm, bool read) {
  NEWSITEM item;
  std::memset(&item, 0, sizeof item);
  item.kindRead = (kind << 1) | (read ? 1u : 0u);
  // The date takes the low 20 bits and the time the 12 above: 930 and 240506 give 930 * 1048576 +
  // 240506 = 975416186. An hhmm above 4095 would lose its high bits.
  item.time = (hhmm << 20) | (yymmdd & 0xFFFFFu);
  item.id = id;
  platform::CopyGbkField(item.title, sizeof item.title, title ? title : "");
  return item;
}

std::vector<NEWSITEM> MakeNewsItems(uint32_t n, uint32_t firstId, uint32_t kinds) {
  std::vector<NEWSITEM> items;
  items.reserve(n);
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t id = firstId + i;
    const std::string title = "新闻" + std::to_string(id);
    // With kinds = 3 the items get kinds 1, 2, 3, 1 and so on; kinds = 0 gives kind 0 and avoids a
    // division by zero. Times run from 900 to 959 and start again at the 61st item, so they do not
    // keep rising with the ids.
    items.push_back(MakeNewsItem(kinds ? 1 + i % kinds : 0, id, title.c_str(), 240506, 900 + (i % 60)));
  }
  return items;
}

bool WriteNewsIndexFile(const std::string &path, const std::vector<NEWSITEM> &items, const char *magic) {
  // A magic shorter than 6 bytes is not padded, so the items then start earlier in the file; null
  // writes the items alone.
  std::string bytes(magic ? magic : "", magic ? strnlen(magic, 6) : 0);
  bytes.append(reinterpret_cast<const char *>(items.data()), items.size() * sizeof(NEWSITEM));
  return WriteTextFile(path, bytes);
}

// MakeInstallTree does not create the info folder, so it has to be made before WriteNewsIndexFile
// can open this path.
std::string NewsIndexPath(const InstallTree &tree) { return tree.data + "/info/news.ntl"; }

}  // namespace sim
