/*
 * Builds a small simulated futures world in memory and answers a quote server's questions about
 * it: tables, day data, history, news and live quotes. The constructor lays down the markets
 * first, since the instrument tables, news and notes depend on them. A per-instrument query
 * resolves market and index through Instrument, takes the current day from TradingDay and derives
 * its numbers from that instrument's QuoteHistory, so one clock cuts ticks, trends and bars alike.
 * Live quotes either walk randomly from state kept in live_, or, with quotesFollowClock, are
 * computed afresh from the clock.
 */
#include "sim/quote/GeneratedQuoteData.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "sim/DataFixtures.h"

namespace sim::quote {

namespace {

// One product line that SetInstrumentCount multiplies into monthly contracts. Prices travel as
// integers scaled by the divisor: gold's base of 54000 with divisor 100 becomes 5400000.
struct Product {
  const char *code;
  const char *name;  // GBK at run time
  int category;
  uint32_t divisor;
  int decimals;
  uint32_t base;     // base price in shown units (times the divisor in integer units)
};

// Products of the fixture markets, by market number.
const std::vector<Product> &ProductsOf(int market) {
  static const std::vector<std::vector<Product>> products = {
      // Base prices as in the shared market fixtures.
      {{"cu", "沪铜", 0, 1, 0, 68000}, {"al", "沪铝", 0, 1, 0, 19000}, {"fu", "燃油", 1, 1, 0, 3100},
       {"au", "沪金", 2, 100, 2, 54000}, {"ag", "沪银", 2, 1, 0, 6500}},
      {{"m", "豆粕", 0, 1, 0, 3400}, {"a", "豆一", 0, 1, 0, 4600}, {"l", "塑料", 1, 1, 0, 8200},
       {"v", "PVC", 1, 1, 0, 6000}},
      {{"SR", "白糖", 0, 1, 0, 6300}, {"CF", "棉花", 0, 1, 0, 15500}, {"TA", "PTA", 0, 1, 0, 5900}},
      {{"CI", "指数", 0, 100, 2, 3500}},
  };
  // Gives a market number outside the table an empty list, so callers can loop or test for
  // emptiness without a range check.
  static const std::vector<Product> none;
  return market >= 0 && market < static_cast<int>(products.size()) ? products[market] : none;
}

// Market kinds of the fixture markets: futures with open interest, one whose last-price
// change alone counts as a deal, and an index market.
uint8_t KindOf(int market) {
  static const uint8_t kinds[] = {2, 2, 7, 1};
  return market >= 0 && market < 4 ? kinds[market] : 2;
}

// The product an instrument code belongs to (its letters, then four digits of yymm).
const Product *ProductOfCode(int market, const std::string &code) {
  // The length test keeps a one-letter product from claiming a longer code: "a" accepts "a2405"
  // but not "al2405". The last four characters are not checked to be digits, and codes such as
  // "000001" find no product.
  for (const Product &p : ProductsOf(market)) {
    const size_t n = std::strlen(p.code);
    if (code.size() == n + 4 && code.compare(0, n, p.code) == 0) return &p;
  }
  return nullptr;
}

// Whole copies of a text (never half a character) up to at most `bytes` bytes, at least one.
std::string Repeated(const std::string &unit, size_t bytes) {
  // The first copy goes in whatever its size, so a long unit can exceed the limit. The unit must
  // not be empty, or the loop would never end. A 40-byte unit with a limit of 300 gives 7 copies,
  // 280 bytes.
  std::string out = unit;
  while (out.size() + unit.size() <= bytes) out += unit;
  return out;
}

// Notes come out oldest first, 53 minutes apart, the newest 53 minutes before now. With n = 12 the
// first lies 636 minutes back.
std::vector<NoteEntry> MakeNotes(int list, int n, PackedTime now) {
  std::vector<NoteEntry> out;
  const char *source = list == 0 ? "上海信息" : (list == 2 ? "深圳信息" : "信息");
  for (int k = 0; k < n; ++k) {
    NoteEntry e;
    e.record.bits = static_cast<uint8_t>(k % 4);
    e.record.list = static_cast<uint8_t>(list);
    e.record.flags = static_cast<uint16_t>(k % 3);
    e.record.serial = static_cast<uint16_t>(k + 1);
    CopyField(e.record.title, sizeof e.record.title, std::string(source) + std::to_string(k + 1) + "：交易所通知");
    e.record.time = NewsTime(AddMinutes(now, -static_cast<int64_t>(n - k) * 53));
    // The remainder keeps the number at three digits, which the file name and this small buffer
    // rely on; note 1000 would be written as 000.
    char serial[8];
    std::snprintf(serial, sizeof serial, "%03d", (k + 1) % 1000);
    CopyField(e.record.fileName, sizeof e.record.fileName, "N" + std::to_string(list % 10) + "_" + serial + ".txt");
    e.text = Repeated(std::string(source) + std::to_string(k + 1) + "：交易所关于调整保证金比例的通知。\r\n", 900);
    out.push_back(std::move(e));
  }
  return out;
}

// Width counts bytes, not characters; a text already that long is returned uncut.
std::string Padded(const std::string &text, size_t width) {
  std::string s = text;
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

}  // namespace

// Order matters here: news and notes are stamped with the clock of market 0, so the markets must
// be filled in before MakeNews and MakeNotes run.
GeneratedQuoteData::GeneratedQuoteData(int instrumentsPerMarket) {
  for (const FixtureMarket &fm : FixtureMarkets()) {
    WireMkInfo m{};
    m.kind = KindOf(fm.number);
    CopyField(m.name, sizeof m.name, fm.name);
    CopyField(m.folder, sizeof m.folder, fm.folder);
    std::string ext;
    // The extension is the first three letters of the folder name in lower case, or fewer when the
    // name is shorter.
    for (const char *p = fm.folder; *p && ext.size() < 3; ++p) ext.push_back(static_cast<char>(std::tolower(*p)));
    CopyField(m.extension, sizeof m.extension, ext);
    m.hourShift = fm.clockShift;
    // Capacity is fixed here, at 64 or more; a later SetInstrumentCount does not raise it.
    m.capacity = static_cast<uint16_t>(std::max(64, instrumentsPerMarket));
    m.categoryCount = static_cast<uint16_t>(fm.categoryCount);
    for (int c = 0; c < fm.categoryCount; ++c) {
      const FixtureCategory &fc = fm.categories[c];
      WireMkCategory &mc = m.categories[c];
      // A name that fills the field exactly has no terminator; a shorter one ends in zeros because
      // the record was cleared.
      std::memcpy(mc.name, fc.name, std::min<size_t>(std::strlen(fc.name), sizeof mc.name));
      mc.sessionCount = static_cast<uint8_t>(fc.sessionCount);
      for (int s = 0; s < fc.sessionCount; ++s) {
        mc.starts[s] = fc.sessions[s].start;
        mc.ends[s] = fc.sessions[s].end;
      }
      // Open and close are the start of the first session and the end of the last, so a category
      // needs at least one session.
      mc.openMinute = fc.sessions[0].start;
      mc.closeMinute = fc.sessions[fc.sessionCount - 1].end;
    }
    // The market number is the position in the vector, whatever the order of the fixtures. A
    // number that is skipped leaves a zeroed record in its place.
    if (static_cast<size_t>(fm.number) >= markets.size()) markets.resize(fm.number + 1);
    markets[fm.number] = m;
  }
  for (size_t i = 0; i < markets.size(); ++i) SetInstrumentCount(static_cast<int>(i), instrumentsPerMarket);
  sysTime = SysTimeBytes(ExchangeSysTime());
  record.dosDate = DosDate(2030, 12, 31);
  std::memset(record.marketRights, 0xFF, sizeof record.marketRights);
  std::memset(record.infoRights, 0xFF, sizeof record.infoRights);
  MakeNews(120);
  // Item times of news and notes are in the clock of market 0.
  for (int list = 0; list < 5; ++list) notes[list] = MakeNotes(list, 12, MarketNow(0));
  systemMessages = "URL:http://www.example.com/notice\r\n系统消息：行情服务器将于本周六22:00至24:00维护。\r\n";
  instantMessages = "即时消息：今日夜盘正常交易。\r\n";
  slowNetworkMessage = "您的网络速度较慢，建议选择离您较近的行情服务器。\r\n";
}

// Blank padding stops one byte short of the field to leave room for the terminator. padWithBlanks
// is read when an entry is made, so changing it affects tables built afterwards and not the ones
// already there.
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

// Appends the indexes behind the contracts, so existing index numbers, and the live_ entries keyed
// by them, stay valid. A second call adds nothing because codes already listed are skipped.
void GeneratedQuoteData::AddIndexInstruments() {
  const struct {
    int market;
    const char *code;
    const char *name;
  } kIndexes[] = {{0, "000001", "上证指数"}, {1, "399001", "深证成指"}};
  for (const auto &x : kIndexes) {
    if (FindInstrument(x.market, x.code) >= 0) continue;  // the market lists it already
    std::vector<WireStkName> &table = names[x.market];
    // The index takes the price scale of the market's first entry; an empty table falls back to
    // divisor 100 with two decimals.
    const uint32_t divisor = table.empty() ? 100 : table.front().priceDivisor;
    const int decimals = table.empty() ? 2 : table.front().decimals;
    table.push_back(MakeName(x.market, 0, x.code, x.name, divisor, decimals));
    auto codes = tradeCodes.find(x.market);
    // A market without trade codes keeps its empty list, so adding an index does not turn it into
    // one that has a code table.
    if (codes != tradeCodes.end() && !codes->second.empty()) {
      WireTradeCode tc{};
      CopyField(tc.tradeCode, sizeof tc.tradeCode, x.code);
      CopyField(tc.code, sizeof tc.code, x.code);
      codes->second.push_back(tc);
    }
  }
}

// Replaces the market's whole table, so indexes added by AddIndexInstruments are lost and must be
// added again. A market without products ends up with empty tables.
void GeneratedQuoteData::SetInstrumentCount(int market, int n) {
  const std::vector<Product> &products = ProductsOf(market);
  std::vector<WireStkName> table;
  std::vector<WireTradeCode> codes;
  if (!products.empty()) {
    for (int i = 0; i < n; ++i) {
      // Products take turns within a month before the month advances. With five products, i = 0 to
      // 4 are the 2405 contracts and i = 5 is cu2406; i = 40 gives month index 12, which is 2501.
      const Product &p = products[i % products.size()];
      const int monthIndex = 4 + i / static_cast<int>(products.size());  // May 2024 on
      char yymm[8];
      std::snprintf(yymm, sizeof yymm, "%02d%02d", (24 + monthIndex / 12) % 100, monthIndex % 12 + 1);
      const std::string code = std::string(p.code) + yymm;
      table.push_back(MakeName(market, p.category, code, std::string(p.name) + yymm, p.divisor, p.decimals));
      WireTradeCode tc{};
      std::string trade;
      for (char ch : code) trade.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(ch))));
      // The trade code is the code in the other letter case, so the two differ and a mix-up shows:
      // cu2405 trades as CU2405, while SR2405, already upper case, trades as sr2405.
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
  // Live states are keyed by index, which may now mean another contract. This drops the states of
  // the other markets too.
  live_.clear();
}

// Lays the records end to end in market number order, as raw memory, so the layout of WireMkInfo
// is the format of the table.
std::vector<uint8_t> GeneratedQuoteData::MarketTableBytes() const {
  std::vector<uint8_t> bytes;
  for (const WireMkInfo &m : markets) {
    const auto *p = reinterpret_cast<const uint8_t *>(&m);
    bytes.insert(bytes.end(), p, p + sizeof m);
  }
  return bytes;
}

// The market table is serialised anew at each call and so follows later edits of markets, while
// the system time is served as the bytes stored in sysTime. For an unknown name, or one switched
// off, the outputs stay untouched.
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
  // Looked up with find because operator[] would add an empty table for an unknown market.
  auto it = names.find(market);
  return it == names.end() ? std::vector<WireStkName>{} : it->second;
}

std::vector<WireTradeCode> GeneratedQuoteData::TradeCodes(int market) {
  auto it = tradeCodes.find(market);
  return it == tradeCodes.end() ? std::vector<WireTradeCode>{} : it->second;
}

// The argument is ignored: whoever logs in gets the same record.
WireDsInfo GeneratedQuoteData::LoginRecord(const std::string &) { return record; }

}  // namespace sim::quote

// ---------------------------------------------------------------------------------------
// Instruments and the clock

namespace sim::quote {

namespace {

// One entry of a base-information section. BaseIndex describes the entries and BaseText joins
// their bodies, so both must draw them from BaseItems in the same order.
struct BaseItem {
  std::string title;
  std::string body;
  PackedTime date;
};

// With n of zero or less the day comes back unchanged, even when it is not a trading day itself.
PackedTime TradingDaysBack(PackedTime day, int n) {
  for (int i = 0; i < n; ++i) day = QuoteHistory::PreviousTradingDay(day);
  return day;
}

// The entries of one base-information section of an instrument, in file order.
std::vector<BaseItem> BaseItems(const InstrumentInfo &info, int section, int sections, PackedTime current) {
  // The 16 titles match the limit of 16 in the section 1 loop below; change both together.
  static const char *const kTitles[] = {"合约规格", "交易规则", "交割规则", "保证金", "手续费",
                                        "行业资讯", "历史行情", "相关合约", "交易日历", "风险提示",
                                        "仓单日报", "库存周报", "期现价差", "持仓排名", "研究报告", "市场评论"};
  std::vector<BaseItem> out;
  const std::string &code = info.code;
  if (section == 0) {
    out.push_back({"基本资料", Repeated(code + "基本资料：上市交易所、交易品种、交易单位及报价单位。\r\n", 1500), current});
  } else if (section == 1) {
    // The size limit grows by 40 bytes per entry, from 300 to 900 for the sixteenth, so the bodies
    // differ in length and a wrong offset is noticed.
    for (int k = 0; k < std::min(sections, 16); ++k) {
      out.push_back({kTitles[k], Repeated("【" + std::string(kTitles[k]) + "】" + code + "的" + kTitles[k] + "说明。\r\n", 300 + 40 * k),
                     current});
    }
  } else if (section == 2) {
    // Dates run oldest first: 30, 23, 16 and 9 trading days back.
    for (int k = 0; k < 4; ++k) {
      out.push_back({"信息地雷" + std::to_string(k + 1) + "：" + code + "公告",
                     Repeated(code + "公告" + std::to_string(k + 1) + "：交易所调整涨跌停板幅度。\r\n", 400),
                     TradingDaysBack(current, 30 - 7 * k)});
    }
  } else if (section == 3) {
    // Five consecutive trading days, the last entry being dated on the current one.
    for (int k = 0; k < 5; ++k) {
      out.push_back({"快讯" + std::to_string(k + 1), Repeated(code + "快讯" + std::to_string(k + 1) + "。\r\n", 200),
                     TradingDaysBack(current, 4 - k)});
    }
  }
  // A section number outside 0 to 3 falls through to here with an empty list.
  return out;
}

// Lays five levels on either side of the centre, one tick apart: centre 68000 with tick 10 gives
// bids 67990 down to 67950 and asks 68010 up to 68050. The draws alternate between bid and ask
// volume, and changing their order changes the books a given seed produces.
void SetBook(WirePushQuote &q, uint32_t centre, uint32_t tick, SimRng &rng) {
  for (uint32_t k = 0; k < 5; ++k) {
    const uint32_t step = tick * (k + 1);
    // The prices are unsigned, so a step at or beyond the centre would wrap to a huge number; such
    // a bid becomes 1 instead.
    q.bids[k].price = centre > step ? centre - step : 1;
    q.bids[k].volume = static_cast<float>(1 + rng.Below(300));
    q.asks[k].price = centre + step;
    q.asks[k].volume = static_cast<float>(1 + rng.Below(300));
  }
}

}  // namespace

// What the random walk of one instrument remembers between calls of StepQuote. Each has its own
// generator, so stepping one instrument does not disturb the sequence of another.
struct GeneratedQuoteData::Live {
  explicit Live(uint32_t seed) : rng(seed) {}
  WirePushQuote q{};
  uint32_t tick = 1;
  // Tells what q.third holds: open interest when set, otherwise the accumulated turnover.
  bool interest = true;
  uint32_t earlier[5] = {};  // last prices of the five steps before, newest first
  SimRng rng;
};

// Searches the table in order and gives the first exact match, or -1 for an unknown market, an
// empty code or no match.
int GeneratedQuoteData::FindInstrument(int market, const std::string &code) {
  auto it = names.find(market);
  if (it == names.end() || code.empty()) return -1;
  for (size_t i = 0; i < it->second.size(); ++i) {
    if (CodeText(it->second[i].code, sizeof it->second[i].code) == code) return static_cast<int>(i);
  }
  return -1;
}

// Block numbers cover the whole markets first, then the categories of market 0, of market 1 and so
// on. With 4 markets, the first having 3 categories, block 5 is category 1 of market 0 and block 7
// is category 0 of market 1. Numbers outside the range give an empty list.
std::vector<WireStkMs> GeneratedQuoteData::BlockMembers(int block) {
  std::vector<WireStkMs> out;
  auto add = [&](int market, int category) {
    auto it = names.find(market);
    if (it == names.end()) return;
    for (size_t i = 0; i < it->second.size(); ++i) {
      // A negative category stands for the whole market.
      if (category < 0 || it->second[i].category == category) {
        out.push_back(WireStkMs{static_cast<uint8_t>(market), static_cast<uint16_t>(i)});
      }
    }
  };
  const int m = static_cast<int>(markets.size());
  if (block < 0) return out;
  if (block < m) {
    add(block, -1);
    return out;
  }
  int k = block - m;
  for (int market = 0; market < m; ++market) {
    // The same cap of 15 applies in Instrument; the block numbering rests on this count, so a
    // different cap would shift the blocks of later markets.
    const int count = std::min<int>(markets[market].categoryCount, 15);
    if (k < count) {
      add(market, k);
      return out;
    }
    k -= count;
  }
  return out;
}

// The gate of the per-instrument queries: it checks both numbers and gathers code, category and
// price scale. On false, out is left as it was.
bool GeneratedQuoteData::Instrument(int market, int index, InstrumentInfo *out) const {
  auto it = names.find(market);
  if (market < 0 || market >= static_cast<int>(markets.size()) || it == names.end() || index < 0 ||
      index >= static_cast<int>(it->second.size())) {
    return false;
  }
  const WireStkName &e = it->second[index];
  const WireMkInfo &m = markets[market];
  out->market = market;
  out->index = index;
  out->code = CodeText(e.code, sizeof e.code);
  out->marketKind = m.kind;
  // Counting at least one category keeps the index below from going negative; an entry with too
  // high a category number is given the last one.
  const int categories = std::max(1, std::min<int>(m.categoryCount, 15));
  out->category = m.categories[std::min<int>(e.category, categories - 1)];
  const Product *p = ProductOfCode(market, out->code);
  const uint32_t divisor = e.priceDivisor;  // copy: the record is packed
  const auto set = priceScales.find({market, index});
  // A scale set for this instrument wins over the product's base price. Only this branch writes
  // tick, so without a scale the caller's initial value stands.
  if (set != priceScales.end() && set->second.base > 0) {
    out->base = set->second.base;
    out->tick = set->second.tick;
  } else {
    // Contracts of a known product start from its base, others from 1000 in shown units: a divisor
    // of 100 gives 100000. A divisor of 0 counts as 1 so that the base is not zero.
    out->base = p ? p->base * p->divisor : 1000 * std::max<uint32_t>(1, divisor);
  }
  return true;
}

void GeneratedQuoteData::SetServerTime(PackedTime utc, bool restartQuotes) {
  // The time is UTC to the minute. The second goes back to 0, so SetServerSecond has to be called
  // after this method, not before.
  serverTime_ = utc;
  serverSecond_ = 0;
  // Without a restart, quotes already walking carry on from their last price although the clock
  // has moved.
  if (restartQuotes) live_.clear();
}

// A leap second of 60 is held at 59.
void GeneratedQuoteData::SetServerSecond(int second) { serverSecond_ = std::clamp(second, 0, 59); }

// Finds the UTC time at which market 0 shows the given date at the present time of day. With a
// shift of 8 hours, UTC minute 1000 (16:40) is local minute 40, so the result is the date plus 40
// - 480 minutes: 16:40 UTC of the day before.
PackedTime GeneratedQuoteData::ServerTimeOnMarketDate(PackedTime date, int utcMinute) const {
  const int shift = markets.empty() ? 0 : markets[0].hourShift * 60;
  // The second remainder brings a negative sum, from a market west of UTC, back into 0 to 1439.
  const int local = ((utcMinute + shift) % 1440 + 1440) % 1440;
  return AddMinutes(PackDate(date), local - shift);
}

PackedTime GeneratedQuoteData::MarketNow(int market) const {
  // An unknown market gets no shift and so reads UTC.
  const int shift = market >= 0 && market < static_cast<int>(markets.size()) ? markets[market].hourShift : 0;
  return AddMinutes(serverTime_, static_cast<int64_t>(shift) * 60);
}

// Picks the day that queries treat as current, and how far into it they may look. With a first
// session at 09:00 (540), a weekday at 08:59 still shows the previous trading day whole, with
// until 1440; at 09:00 it becomes today with until 540.
PackedTime GeneratedQuoteData::TradingDay(int market, int index, int *until) const {
  const PackedTime now = MarketNow(market);
  const PackedTime today = PackDate(now);
  const int minute = MinuteOfDay(now);
  InstrumentInfo info;
  // Without a known session the day starts at midnight.
  int first = 0;
  if (Instrument(market, index, &info) && info.category.sessionCount > 0) first = info.category.starts[0];
  int dummy;
  // Callers that need just the day pass no pointer; the writes then go to the dummy.
  int &u = until ? *until : dummy;
  if (!IsWeekend(today) && minute >= first) {
    u = minute;
    return today;
  }
  u = 1440;
  return QuoteHistory::PreviousTradingDay(today);
}

// Replaces the list with n items, oldest first and 7 minutes apart, the newest 7 minutes before
// the present of market 0.
void GeneratedQuoteData::MakeNews(int n, uint32_t firstId, int kinds, size_t textBytes) {
  news.clear();
  for (int k = 0; k < n; ++k) {
    NewsEntry e;
    e.id = firstId + static_cast<uint32_t>(k);
    // The kind follows the id, not the position, so a batch starting at a later id continues the
    // cycle: with 3 kinds, ids 1 to 4 have kinds 1, 2, 3, 1. At least one kind is assumed to avoid
    // a remainder by zero.
    e.kind = static_cast<uint8_t>(1 + (e.id - 1) % static_cast<uint32_t>(std::max(1, kinds)));
    e.time = NewsTime(AddMinutes(MarketNow(0), -static_cast<int64_t>(n - k) * 7));
    e.title = "新闻" + std::to_string(e.id);
    e.text = Repeated(e.title + "正文：期货市场今日走势平稳，成交活跃。\r\n", textBytes);
    news.push_back(std::move(e));
  }
}

// ---------------------------------------------------------------------------------------
// Day data and history

bool GeneratedQuoteData::DayRecord(int market, int index, WireDayRecord *out) {
  InstrumentInfo info;
  if (!Instrument(market, index, &info)) return false;
  const QuoteHistory h = HistoryOf(info);
  const PackedTime day = TradingDay(market, index);
  const uint32_t ref = h.Reference(day);
  WireDayRecord r{};
  r.market = static_cast<uint8_t>(market);
  r.index = static_cast<uint16_t>(index);
  // A hash of code and day, so the side stays the same however often the record is asked for that
  // day.
  r.side = static_cast<uint8_t>(SimHash(info.code, day, 9) % 2);
  r.balance = ref;
  // The levels lie 2% and 3% around the reference in integer arithmetic: 68000 gives longStop
  // 66640, longProfit 70040, shortStop 69360 and shortCover 65960.
  r.longStop = ref - ref / 50;
  r.longProfit = ref + ref * 3 / 100;
  r.shortStop = ref + ref / 50;
  r.shortCover = ref - ref * 3 / 100;
  const DayPath previous = h.Day(QuoteHistory::PreviousTradingDay(day));
  float volume = 0;
  for (const PathMinute &p : previous.minutes) volume += p.volume;
  // A contract's previous open interest is the one its day starts from (the opening record
  // of its trend and trade details carries it), so that the day's first change of
  // interest is its deals' own and never larger than the lots they trade.
  r.refVolume = h.CarriesInterest() ? h.Day(day).startInterest : volume;
  *out = r;
  return true;
}

std::vector<WireTick> GeneratedQuoteData::Ticks(int market, int index) {
  InstrumentInfo info;
  if (!Instrument(market, index, &info)) return {};
  const QuoteHistory h = HistoryOf(info);
  int until;
  const PackedTime day = TradingDay(market, index, &until);
  // Cuts the day at the current minute and second; on a day already over, until is 1440 and the
  // ticks are complete.
  return h.Ticks(h.Day(day), until, serverSecond_);
}

bool GeneratedQuoteData::TradeDetails(int market, int index, WireTrdHead *head, std::vector<WireMinute> *minutes) {
  InstrumentInfo info;
  if (!Instrument(market, index, &info)) return false;
  const QuoteHistory h = HistoryOf(info);
  int until;
  const PackedTime day = TradingDay(market, index, &until);
  h.TradeDetails(h.Day(day), until, h.Reference(day), head, minutes, serverSecond_);
  return true;
}

std::vector<WireTrend> GeneratedQuoteData::TrendDay(int market, int index, PackedTime day) {
  InstrumentInfo info;
  if (!Instrument(market, index, &info)) return {};
  const QuoteHistory h = HistoryOf(info);
  int until;
  const PackedTime current = TradingDay(market, index, &until);
  // The time of day is dropped first, so that a stamp from today compares equal to the current
  // day.
  day = PackDate(day);
  if (day > current) return {};
  // Past days are given whole; just the current one is cut at the clock.
  return h.Trend(h.Day(day), day == current ? until : 1440, serverSecond_);
}

std::vector<WireBar> GeneratedQuoteData::Bars(int market, int index, int fileKind, PackedTime from, PackedTime to,
                                              size_t max) {
  InstrumentInfo info;
  if (!Instrument(market, index, &info)) return {};
  const QuoteHistory h = HistoryOf(info);
  // Bar width by file kind: 1 below 4, 5 for 4 to 6, 60 for 7, and 0 from 8 up.
  const int perBar = fileKind >= 8 ? 0 : (fileKind == 7 ? 60 : (fileKind >= 4 ? 5 : 1));
  int until;
  const PackedTime current = TradingDay(market, index, &until);
  std::vector<std::vector<WireBar>> days;  // newest day first
  size_t total = 0;
  PackedTime day = current;
  // Walks back from the current day until enough bars are gathered or historyDays is used up. Days
  // skipped as later than `to` count towards historyDays as well. A max of 0 means no limit.
  for (int k = 0; k < historyDays && (max == 0 || total < max); ++k, day = QuoteHistory::PreviousTradingDay(day)) {
    // Stops one calendar day later than the bound strictly asks, so a day whose bars carry the
    // next date is still looked at; the exact test is made bar by bar below.
    if (from != 0 && PackDays(day) + 1 < PackDays(PackDate(from))) break;
    if (to != 0 && day > PackDate(to)) continue;
    std::vector<WireBar> kept;
    for (const WireBar &b : h.Bars(h.Day(day), day == current ? until : 1440, perBar, serverSecond_)) {
      if ((from == 0 || b.time >= from) && (to == 0 || b.time <= to)) kept.push_back(b);
    }
    total += kept.size();
    days.push_back(std::move(kept));
  }
  std::vector<WireBar> out;
  // The days were gathered newest first; reading them backwards puts the bars in time order.
  for (auto it = days.rbegin(); it != days.rend(); ++it) out.insert(out.end(), it->begin(), it->end());
  // Whole days are gathered, so there may be too many bars, and the oldest go. With max 100 and 60
  // bars a day, two days give 120 and the first 20 are erased.
  if (max != 0 && out.size() > max) out.erase(out.begin(), out.end() - static_cast<std::ptrdiff_t>(max));
  return out;
}

std::vector<WireWeight> GeneratedQuoteData::Weights(int market, int index) {
  InstrumentInfo info;
  if (!Instrument(market, index, &info)) return {};
  const PackedTime current = TradingDay(market, index);
  std::vector<WireWeight> out;
  // Counting down puts the oldest record first: with three per instrument they lie 60, 40 and 20
  // trading days back.
  for (int k = weightsPerInstrument; k >= 1; --k) {
    WireWeight w{};
    w.date = TradingDaysBack(current, 20 * k);
    w.bonus = 10000u * static_cast<uint32_t>(k);
    // Odd records carry rights with a price of half the base; even ones have zero in both fields,
    // so both cases occur.
    w.rights = k % 2 ? 20000u : 0u;
    w.rightsPrice = k % 2 ? info.base / 2 : 0u;
    w.dividend = info.base / 100;
    w.capitalisation = 5000u;
    w.totalShares = 100000u + 1000u * static_cast<uint32_t>(k);
    w.tradableShares = 60000u + 500u * static_cast<uint32_t>(k);
    out.push_back(w);
  }
  return out;
}

std::vector<WireAdvice> GeneratedQuoteData::Advice(int market, int index) {
  InstrumentInfo info;
  if (!Instrument(market, index, &info)) return {};
  const PackedTime current = TradingDay(market, index);
  const int open = info.category.sessionCount > 0 ? info.category.starts[0] : 540;
  static const char *const kAdvice[] = {"逢低做多", "逢高做空", "观望"};
  std::vector<WireAdvice> out;
  // The last entry belongs to the current trading day, earlier ones to one trading day further
  // back each. Kind and text use the same k % 3 and must stay paired.
  for (int k = advicePerInstrument - 1; k >= 0; --k) {
    WireAdvice a{};
    a.time = AtMinute(TradingDaysBack(current, k), open + 30);
    a.kind = static_cast<uint32_t>(k % 3);
    CopyField(a.text, sizeof a.text, info.code + "操作建议：" + kAdvice[k % 3]);
    out.push_back(a);
  }
  return out;
}

bool GeneratedQuoteData::StockExtra(int market, int index, WireStockExtra *out) {
  InstrumentInfo info;
  if (!Instrument(market, index, &info)) return false;
  WireStockExtra x{};
  x.value0 = static_cast<int16_t>(index);
  x.value1 = static_cast<int16_t>(info.marketKind);
  const std::string text = info.code + " 交易单位：10吨/手 最小变动价位：1元/吨";
  // Copies at most one byte less than the field, so the cleared last byte remains as terminator.
  std::memcpy(x.data, text.data(), std::min(text.size(), sizeof x.data - 1));
  *out = x;
  return true;
}

// ---------------------------------------------------------------------------------------
// Base information

std::vector<WireBaseIndex> GeneratedQuoteData::BaseIndex(int market, int index, int section) {
  // Overrides are consulted before the instrument is checked, so they also work for an instrument
  // that does not exist. They hold records and text together, and BaseText looks them up under the
  // same key.
  const auto set = baseOverrides.find({market, index, section});
  if (set != baseOverrides.end()) return set->second.records;
  InstrumentInfo info;
  if (!Instrument(market, index, &info)) return {};
  std::vector<WireBaseIndex> out;
  int32_t at = 0;
  int k = 0;
  for (const BaseItem &item : BaseItems(info, section, baseSections, TradingDay(market, index))) {
    WireBaseIndex r{};
    r.date = DecimalDate(item.date);
    r.time = 90000u + 100u * static_cast<uint32_t>(k);
    CopyField(r.title, sizeof r.title, item.title);
    // The key counts from 1 while the time above uses k before its increase: the first entry of
    // section 1 of cu2405 gets time 90000 and key "cu2405:1:1".
    CopyField(r.key, sizeof r.key, info.code + ":" + std::to_string(section) + ":" + std::to_string(++k));
    r.start = at;
    r.length = static_cast<int32_t>(item.body.size());
    // Start and length are byte positions in the text BaseText returns: after a first body of 400
    // bytes, the second entry starts at 400.
    at += r.length;
    out.push_back(r);
  }
  return out;
}

std::string GeneratedQuoteData::BaseText(int market, int index, int section) {
  const auto set = baseOverrides.find({market, index, section});
  if (set != baseOverrides.end()) return set->second.text;
  InstrumentInfo info;
  if (!Instrument(market, index, &info)) return {};
  std::string text;
  // Joined without separators, since one extra byte would shift the offsets given by BaseIndex.
  for (const BaseItem &item : BaseItems(info, section, baseSections, TradingDay(market, index))) text += item.body;
  return text;
}

std::vector<NoteEntry> GeneratedQuoteData::Notes(int list) {
  auto it = notes.find(list);
  return it == notes.end() ? std::vector<NoteEntry>{} : it->second;
}

// ---------------------------------------------------------------------------------------
// Live quotes

GeneratedQuoteData::Live &GeneratedQuoteData::LiveOf(int market, int index, const InstrumentInfo &info) {
  // Creates the state on first use and hands back the same one afterwards. The reference lasts
  // until live_ is cleared, so it must not be kept across SetInstrumentCount or a restart of the
  // quotes.
  std::shared_ptr<Live> &slot = live_[{market, index}];
  if (slot) return *slot;
  int until;
  const PackedTime day = TradingDay(market, index, &until);
  const QuoteHistory h = HistoryOf(info);
  // Seeded from code and day, so a restart on the same day repeats the same sequence of draws.
  slot = std::make_shared<Live>(SimHash(info.code, day, 0x11));
  Live &l = *slot;
  l.tick = h.Tick();
  l.interest = h.CarriesInterest();
  // The walk starts from what the history shows at this moment; from then on StepQuote alone moves
  // it.
  const uint32_t centre = QuoteOfHistory(h, market, index, info, day, until, serverSecond_, &l.q);
  SetBook(l.q, centre, l.tick, l.rng);
  // Filled with the starting price so that field 21 of SortValues sees no change before the first
  // step.
  for (uint32_t &e : l.earlier) e = centre;
  return l;
}

// Fills everything but the book and returns the price to centre the book on: the last deal, or the
// reference before the first deal.
uint32_t GeneratedQuoteData::QuoteOfHistory(const QuoteHistory &h, int market, int index, const InstrumentInfo &info,
                                            PackedTime day, int until, int second, WirePushQuote *out) const {
  const DayPath whole = h.Day(day);
  const bool interest = h.CarriesInterest();
  WirePushQuote q{};
  q.market = static_cast<uint16_t>(market);
  q.index = static_cast<uint16_t>(index);
  CopyField(q.code, sizeof q.code, info.code);
  q.reference = h.Reference(day);
  q.settlement = q.reference;
  uint32_t open = 0, high = 0, low = 0;
  for (const PathMinute &p : h.Upto(whole, until, second).minutes) {
    // Zero marks that no minute has been seen; before the first one, open, high and low all stay
    // 0.
    if (open == 0) {
      open = p.open;
      high = p.high;
      low = p.low;
    }
    high = std::max(high, p.high);
    low = std::min(low, p.low);
  }
  q.open = open;
  q.high = high;
  q.low = low;
  q.third = interest ? whole.startInterest : 0.0f;
  // The last deal so far, as the day's ticks list it.
  const std::vector<WireTick> ticks = h.Ticks(whole, until, second);
  if (!ticks.empty()) {
    const WireTick &last = ticks.back();
    q.last = last.price;
    q.volume = last.volume;
    q.third = last.third;
    // Tick volumes are running totals, so the last deal is the difference of the last two: 120
    // after 115 is a deal of 5. A single tick counts whole.
    q.lastVolume = last.volume - (ticks.size() > 1 ? ticks[ticks.size() - 2].volume : 0.0f);
  }
  *out = q;
  return q.last ? q.last : q.reference;
}

// Keeps no state, so asking twice at the same time gives the same quote. The caller must have
// filled info through Instrument.
bool GeneratedQuoteData::ClockQuote(int market, int index, const InstrumentInfo &info, WirePushQuote *out) const {
  int until;
  const PackedTime day = TradingDay(market, index, &until);
  const QuoteHistory h = HistoryOf(info);
  const uint32_t centre = QuoteOfHistory(h, market, index, info, day, until, serverSecond_, out);
  // The book of the minute: the same for everyone who asks at the same market time.
  SimRng rng(SimHash(info.code, day, 0x200u + static_cast<uint32_t>(until)));
  // The seed contains the minute, so volumes change from minute to minute, while the prices can
  // also move within it as new deals shift the centre.
  SetBook(*out, centre, h.Tick(), rng);
  return true;
}

bool GeneratedQuoteData::Quote(int market, int index, WirePushQuote *out) {
  InstrumentInfo info;
  if (!Instrument(market, index, &info)) return false;
  // In this mode live_ is neither read nor advanced.
  if (quotesFollowClock) return ClockQuote(market, index, info, out);
  *out = LiveOf(market, index, info).q;
  return true;
}

// Advances the walk by one step and gives the new quote. When quotes follow the clock there is
// nothing to advance, and it answers just as Quote does.
bool GeneratedQuoteData::StepQuote(int market, int index, WirePushQuote *out) {
  InstrumentInfo info;
  if (!Instrument(market, index, &info)) return false;
  if (quotesFollowClock) return ClockQuote(market, index, info, out);
  Live &l = LiveOf(market, index, info);
  WirePushQuote &q = l.q;
  const uint32_t ref = q.reference;
  // The 64-bit product keeps large prices from overflowing, and the cap of 99 keeps the unsigned
  // subtraction from wrapping. A reference of 68000 with a limit of 5 gives 64600 to 71400.
  uint32_t lo = static_cast<uint32_t>(static_cast<uint64_t>(ref) * (100 - std::min(limitPercent, 99u)) / 100);
  uint32_t hi = static_cast<uint32_t>(static_cast<uint64_t>(ref) * (100 + limitPercent) / 100);
  if (info.tick > 0) {
    // The limits of an instrument with a given step lie on whole steps.
    lo = (lo + info.tick - 1) / info.tick * info.tick;
    // The lower limit is rounded up and the upper one down: 952 to 1053 with tick 10 becomes 960
    // to 1050. If no whole step fits between them, hi is raised to lo, because std::clamp needs
    // ordered bounds.
    hi = std::max(lo, hi / info.tick * info.tick);
  }
  const uint32_t before = q.last ? q.last : ref;
  // The ranges overlap, hence memmove. Steps without a deal shift the list too, so earlier[4] is
  // the price five steps ago, not five deals ago.
  std::memmove(l.earlier + 1, l.earlier, sizeof l.earlier - sizeof l.earlier[0]);
  l.earlier[0] = before;
  // Of eight outcomes, 0 and 1 bring no deal, 2 to 4 a buy and 5 to 7 a sell, which leaves the
  // walk without a built-in direction.
  const int r = l.rng.Below(8);
  if (r < 2) {
    // No deal: only the volumes in the book move.
    for (int k = 0; k < 5; ++k) {
      q.bids[k].volume = static_cast<float>(1 + l.rng.Below(300));
      q.asks[k].volume = static_cast<float>(1 + l.rng.Below(300));
    }
  } else {
    bool buy = r <= 4;
    // A buy takes the best ask and a sell the best bid, so a deal normally moves the price by one
    // tick.
    uint32_t price = buy ? q.asks[0].price : q.bids[0].price;
    // At a limit the deal changes sides, which turns the walk back; the clamp below covers the
    // case where the other side is out of range as well.
    if (price > hi || price < lo || price == 0) {
      buy = !buy;
      price = buy ? q.asks[0].price : q.bids[0].price;
    }
    price = std::clamp(price, std::max<uint32_t>(lo, 1), std::max<uint32_t>(hi, 1));
    const float v = static_cast<float>(1 + l.rng.Below(30));
    q.volume = q.volume + v;
    q.lastVolume = v;
    // Open interest may rise or fall with a deal but is held at zero or above; turnover grows by
    // lots times the integer price.
    q.third = l.interest ? std::max(0.0f, q.third + static_cast<float>(l.rng.Step(static_cast<int>(v))))
                         : q.third + v * static_cast<float>(price);
    q.last = price;
    if (q.open == 0) q.open = price;
    const uint32_t high = q.high, low = q.low;
    q.high = std::max(high, price);
    // A low of 0 means no deal yet, so it must not take part in the minimum.
    q.low = low == 0 ? price : std::min(low, price);
    // Centres the book on the deal just made, which is what lets the next deal move on from there.
    SetBook(q, price, l.tick, l.rng);
  }
  *out = q;
  return true;
}

// Supplies the raw inputs of a sort field rather than a finished figure: up to three numbers, such
// as last and reference for fields 10, 11 and 14. The array must hold three floats.
bool GeneratedQuoteData::SortValues(int market, int index, int field, float *values) {
  InstrumentInfo info;
  if (!Instrument(market, index, &info)) return false;
  // Fetched in both modes because field 21 needs the earlier prices; the quote itself is replaced
  // below when quotes follow the clock.
  const Live &l = LiveOf(market, index, info);
  WirePushQuote now = l.q;
  if (quotesFollowClock) ClockQuote(market, index, info, &now);
  const WirePushQuote &q = now;
  WireDayRecord d{};
  DayRecord(market, index, &d);
  auto f = [](uint32_t v) { return static_cast<float>(v); };
  // Clears all three, so slots a field does not use read as 0; field 20 also sums into them.
  values[0] = values[1] = values[2] = 0;
  switch (field) {
    case 2: values[0] = f(q.reference); break;
    case 3: values[0] = f(q.open); break;
    case 4: values[0] = f(q.high); break;
    case 5: values[0] = f(q.low); break;
    // Falls back to the reference before the first deal, whereas fields 10, 11 and 14 pass the 0
    // through.
    case 6: values[0] = f(q.last ? q.last : q.reference); break;
    case 7: values[0] = q.volume; break;
    case 8: values[0] = q.third; break;
    case 10:
    case 11:
    case 14:
      values[0] = f(q.last);
      values[1] = f(q.reference);
      break;
    case 12:
      values[0] = f(q.high);
      values[1] = f(q.low);
      values[2] = f(q.reference);
      break;
    case 13:
      values[0] = q.volume;
      // The previous day's volume, or the opening interest for contracts that carry interest, as
      // set in DayRecord.
      values[1] = d.refVolume;
      break;
    case 15: values[0] = f(d.balance); break;
    case 16: values[0] = f(d.longProfit); break;
    case 17: values[0] = f(d.longStop); break;
    case 18: values[0] = f(d.shortCover); break;
    case 19: values[0] = f(d.shortStop); break;
    case 20:
      for (int k = 0; k < 5; ++k) {
        values[0] += q.bids[k].volume;
        values[1] += q.asks[k].volume;
      }
      break;
    case 21:
      values[0] = f(q.last ? q.last : q.reference);
      values[1] = f(l.earlier[4]);
      break;
    case 22:
    // Accepted fields whose values stay zero, unlike an unknown number, which makes the call
    // return false.
    case 23: break;
    case 24: values[0] = q.lastVolume; break;
    case 25: values[0] = f(q.bids[0].price); break;
    case 26: values[0] = f(q.asks[0].price); break;
    case 27: values[0] = f(q.settlement); break;
    case 28: values[0] = q.bids[0].volume; break;
    case 29: values[0] = q.asks[0].volume; break;
    default: return false;
  }
  return true;
}

}  // namespace sim::quote
