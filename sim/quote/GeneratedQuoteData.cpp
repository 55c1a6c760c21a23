#include "sim/quote/GeneratedQuoteData.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "sim/DataFixtures.h"

namespace sim::quote {

namespace {

struct Product {
  const char *code;
  const char *name;  // GBK at run time
  int category;
  uint32_t divisor;
  int decimals;
};

// Products of the fixture markets, by market number.
const std::vector<Product> &ProductsOf(int market) {
  static const std::vector<std::vector<Product>> products = {
      {{"cu", "沪铜", 0, 1, 0}, {"al", "沪铝", 0, 1, 0}, {"fu", "燃油", 1, 1, 0}, {"au", "沪金", 2, 100, 2},
       {"ag", "沪银", 2, 1, 0}},
      {{"m", "豆粕", 0, 1, 0}, {"a", "豆一", 0, 1, 0}, {"l", "塑料", 1, 1, 0}, {"v", "PVC", 1, 1, 0}},
      {{"SR", "白糖", 0, 1, 0}, {"CF", "棉花", 0, 1, 0}, {"TA", "PTA", 0, 1, 0}},
      {{"CI", "指数", 0, 100, 2}},
  };
  static const std::vector<Product> none;
  return market >= 0 && market < static_cast<int>(products.size()) ? products[market] : none;
}

// Market kinds of the fixture markets: futures with open interest, one whose last-price
// change alone counts as a deal, and an index market.
uint8_t KindOf(int market) {
  static const uint8_t kinds[] = {2, 2, 7, 1};
  return market >= 0 && market < 4 ? kinds[market] : 2;
}

std::string Padded(const std::string &text, size_t width) {
  std::string s = text;
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

}  // namespace

GeneratedQuoteData::GeneratedQuoteData(int instrumentsPerMarket) {
  for (const FixtureMarket &fm : FixtureMarkets()) {
    WireMkInfo m{};
    m.kind = KindOf(fm.number);
    CopyField(m.name, sizeof m.name, fm.name);
    CopyField(m.folder, sizeof m.folder, fm.folder);
    std::string ext;
    for (const char *p = fm.folder; *p && ext.size() < 3; ++p) ext.push_back(static_cast<char>(std::tolower(*p)));
    CopyField(m.extension, sizeof m.extension, ext);
    m.hourShift = fm.clockShift;
    m.capacity = static_cast<uint16_t>(std::max(64, instrumentsPerMarket));
    m.categoryCount = static_cast<uint16_t>(fm.categoryCount);
    for (int c = 0; c < fm.categoryCount; ++c) {
      const FixtureCategory &fc = fm.categories[c];
      WireMkCategory &mc = m.categories[c];
      std::memcpy(mc.name, fc.name, std::min<size_t>(std::strlen(fc.name), sizeof mc.name));
      mc.sessionCount = static_cast<uint8_t>(fc.sessionCount);
      for (int s = 0; s < fc.sessionCount; ++s) {
        mc.starts[s] = fc.sessions[s].start;
        mc.ends[s] = fc.sessions[s].end;
      }
      mc.openMinute = fc.sessions[0].start;
      mc.closeMinute = fc.sessions[fc.sessionCount - 1].end;
    }
    if (static_cast<size_t>(fm.number) >= markets.size()) markets.resize(fm.number + 1);
    markets[fm.number] = m;
  }
  for (size_t i = 0; i < markets.size(); ++i) SetInstrumentCount(static_cast<int>(i), instrumentsPerMarket);
  sysTime = SysTimeBytes(ExchangeSysTime());
  record.dosDate = DosDate(2030, 12, 31);
  std::memset(record.marketRights, 0xFF, sizeof record.marketRights);
  std::memset(record.infoRights, 0xFF, sizeof record.infoRights);
}

WireStkName GeneratedQuoteData::MakeName(int market, int category, const std::string &code,
                                         const std::string &name, uint32_t divisor, int decimals) const {
  WireStkName e{};
  e.market = static_cast<uint8_t>(market);
  e.category = static_cast<uint8_t>(category);
  CopyField(e.code, sizeof e.code, padWithBlanks ? Padded(code, sizeof e.code - 1) : code);
  CopyField(e.name, sizeof e.name, padWithBlanks ? Padded(name, sizeof e.name - 1) : name);
  e.priceDivisor = divisor;
  e.volumeUnit = 1;
  e.decimals = static_cast<uint8_t>(decimals);
  return e;
}

void GeneratedQuoteData::SetInstrumentCount(int market, int n) {
  const std::vector<Product> &products = ProductsOf(market);
  std::vector<WireStkName> table;
  std::vector<WireTradeCode> codes;
  if (!products.empty()) {
    for (int i = 0; i < n; ++i) {
      const Product &p = products[i % products.size()];
      const int monthIndex = 4 + i / static_cast<int>(products.size());  // May 2024 on
      char yymm[8];
      std::snprintf(yymm, sizeof yymm, "%02d%02d", (24 + monthIndex / 12) % 100, monthIndex % 12 + 1);
      const std::string code = std::string(p.code) + yymm;
      table.push_back(MakeName(market, p.category, code, std::string(p.name) + yymm, p.divisor, p.decimals));
      WireTradeCode tc{};
      std::string trade;
      for (char ch : code) trade.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(ch))));
      if (trade == code) {
        trade.clear();
        for (char ch : code) trade.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(ch))));
      }
      CopyField(tc.tradeCode, sizeof tc.tradeCode, trade);
      CopyField(tc.code, sizeof tc.code, code);
      codes.push_back(tc);
    }
  }
  names[market] = table;
  tradeCodes[market] = codes;
}

std::vector<uint8_t> GeneratedQuoteData::MarketTableBytes() const {
  std::vector<uint8_t> bytes;
  for (const WireMkInfo &m : markets) {
    const auto *p = reinterpret_cast<const uint8_t *>(&m);
    bytes.insert(bytes.end(), p, p + sizeof m);
  }
  return bytes;
}

bool GeneratedQuoteData::ConfigFile(const std::string &name, std::vector<uint8_t> *bytes, uint32_t *date) {
  if (name == kMarketTableName && hasMarketTable) {
    *bytes = MarketTableBytes();
    *date = marketTableDate;
    return true;
  }
  if (name == kSysTimeName && hasSysTime) {
    *bytes = sysTime;
    *date = sysTimeDate;
    return true;
  }
  return false;
}

std::vector<WireStkName> GeneratedQuoteData::NameTable(int market) {
  auto it = names.find(market);
  return it == names.end() ? std::vector<WireStkName>{} : it->second;
}

std::vector<WireTradeCode> GeneratedQuoteData::TradeCodes(int market) {
  auto it = tradeCodes.find(market);
  return it == tradeCodes.end() ? std::vector<WireTradeCode>{} : it->second;
}

WireDsInfo GeneratedQuoteData::LoginRecord(const std::string &) { return record; }

}  // namespace sim::quote
