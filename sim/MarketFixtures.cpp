/*
 * Builds synthetic exchange data in memory and writes it to disk as raw struct images. Market
 * records come first: they fix the categories, sessions and file extension on which name tables,
 * tick times, intraday bars and paths depend. Name entries then lead to prices, since BasePrice
 * looks a code up in the same product lists that MakeNameTable drew it from. The price generators
 * seed their own SimRng and move prices through Walk, so inserting or reordering a draw changes
 * the data after it. WriteMarketInstall ties the main steps together.
 */
#include "sim/MarketFixtures.h"

#include <sys/stat.h>
#include <sys/time.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "datacore/TRealDataClnt.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "sim/SimRng.h"

namespace sim {

namespace fs = std::filesystem;

namespace {

struct Product {
  const char *code;
  const char *name;  // GBK at run time, at most 4 bytes so that name + yymm fits 8 bytes
  int category;
  // Multiplied by divisor in BasePrice to get the stored integer price: 2300 with divisor 10
  // becomes 23000.
  uint32_t base;     // base price
  uint32_t divisor;
  int decimals;
};

// Products by market kind of exchange; the first ones match the quote peer's.
const std::vector<Product> &ProductsOf(int market) {
  static const std::vector<std::vector<Product>> products = {
      // Metals and energy, night sessions.
      {{"cu", "沪铜", 0, 68000, 1, 0}, {"al", "沪铝", 0, 19000, 1, 0}, {"fu", "燃油", 1, 3100, 1, 0},
       {"au", "沪金", 2, 54000, 100, 2}, {"ag", "沪银", 2, 6500, 1, 0}, {"zn", "沪锌", 0, 21000, 1, 0},
       {"pb", "沪铅", 0, 16500, 1, 0}, {"ni", "沪镍", 0, 135000, 1, 0}, {"sn", "沪锡", 0, 240000, 1, 0},
       {"rb", "螺纹", 0, 3600, 1, 0}, {"hc", "热卷", 0, 3800, 1, 0}, {"ss", "不锈", 0, 14000, 1, 0},
       {"bu", "沥青", 1, 3500, 1, 0}, {"ru", "橡胶", 1, 14500, 1, 0}, {"sc", "原油", 1, 61000, 10, 1},
       {"sp", "纸浆", 1, 5800, 1, 0}},
      // Agricultural and chemical.
      {{"m", "豆粕", 0, 3400, 1, 0}, {"a", "豆一", 0, 4600, 1, 0}, {"l", "塑料", 1, 8200, 1, 0},
       {"v", "聚氯", 1, 6000, 1, 0}, {"b", "豆二", 0, 3900, 1, 0}, {"y", "豆油", 0, 7800, 1, 0},
       {"p", "棕榈", 0, 7600, 1, 0}, {"c", "玉米", 0, 2400, 1, 0}, {"cs", "淀粉", 0, 2800, 1, 0},
       {"jd", "鸡蛋", 0, 4100, 1, 0}, {"pp", "聚丙", 1, 7500, 1, 0}, {"eg", "乙二", 1, 4500, 1, 0},
       {"eb", "苯乙", 1, 8900, 1, 0}, {"j", "焦炭", 1, 2300, 10, 1}, {"jm", "焦煤", 1, 1600, 10, 1},
       {"i", "铁矿", 1, 820, 10, 1}},
      // Day sessions only.
      {{"SR", "白糖", 0, 6300, 1, 0}, {"CF", "棉花", 0, 15500, 1, 0}, {"TA", "精对", 0, 5900, 1, 0},
       {"MA", "甲醇", 0, 2500, 1, 0}, {"FG", "玻璃", 0, 1700, 1, 0}, {"RM", "菜粕", 0, 2600, 1, 0},
       {"OI", "菜油", 0, 8800, 1, 0}, {"ZC", "动煤", 0, 800, 10, 1}, {"SF", "硅铁", 0, 6600, 1, 0},
       {"SM", "锰硅", 0, 6300, 1, 0}, {"AP", "苹果", 0, 7700, 1, 0}, {"CJ", "红枣", 0, 11000, 1, 0},
       {"UR", "尿素", 0, 2100, 1, 0}, {"SA", "纯碱", 0, 2000, 1, 0}, {"PF", "短纤", 0, 7400, 1, 0},
       {"PK", "花生", 0, 9500, 1, 0}},
  };
  static const std::vector<Product> none;
  // An index outside the lists yields the shared empty vector, which MakeNameTable takes as the
  // sign to make index codes. Both vectors are static, so the returned reference stays valid after
  // the call.
  return market >= 0 && market < static_cast<int>(products.size()) ? products[market] : none;
}

// Zero-fills the whole field, then copies at most width bytes. A text that fills the field has no
// terminator, so fields written here must be read back with strnlen and the field size.
void CopyText(char *field, size_t width, const std::string &text) {
  std::memset(field, 0, width);
  std::memcpy(field, text.data(), std::min(text.size(), width));
}

std::vector<MarketSession> SessionsOf(const MKINFO &record, int category) {
  std::vector<MarketSession> out;
  if (category < 0 || category >= 15) return out;
  const MKCATEGORY &c = record.categories[category];
  const int n = std::min<int>(c.sessionCount, 4);
  for (int i = 0; i < n; ++i) {
    const int start = c.starts[i];
    const int end = c.ends[i];
    // Empty, reversed or past-midnight sessions are dropped, so callers can take end - start as a
    // positive number of minutes within one day.
    if (start < end && end <= 1440) out.push_back(MarketSession{start, end});
  }
  return out;
}

// `date` at minute of day m (1440 rolls to 00:00 of the next day).
PACKTIME AtMinute(PACKTIME date, int m) {
  PACKTIME d = PackTimeDate(date);
  // Only one rollover is handled, enough for a bar that ends exactly at 1440, which gets the next
  // day's date with time 00:00.
  if (m >= 1440) {
    PackedDateNextDay(d);
    m -= 1440;
  }
  // The hour sits above six minute bits. Minute of day 905 is 15:05, so 15 << 6 | 5 = 965 is
  // merged into the date, whose time bits must be zero for the OR to work.
  return d | (static_cast<PACKTIME>(m / 60) << 6) | static_cast<PACKTIME>(m % 60);
}

// Moves a price by one random step scaled to base and keeps it between half and twice base. For
// base 3600 the step range is 9 and the limits are 1800 and 7200. The sum is signed 64-bit so that
// a downward step cannot wrap round below zero.
uint32_t Walk(SimRng &rng, uint32_t price, uint32_t base) {
  const int range = std::max<int>(1, static_cast<int>(base / 400));
  const int64_t next = static_cast<int64_t>(price) + rng.Step(range);
  const int64_t lo = base / 2;
  const int64_t hi = static_cast<int64_t>(base) * 2;
  return static_cast<uint32_t>(std::clamp<int64_t>(next, lo, hi));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Market table

uint8_t FixtureMarketKind(int market) {
  static const uint8_t kinds[] = {2, 2, 7, 1};
  // A number outside the table falls back to kind 2.
  return market >= 0 && market < 4 ? kinds[market] : 2;
}

std::string FixtureMarketExtension(const char *folder) {
  std::string ext;
  // Stops at the third character or at the end of a shorter name; a null folder gives an empty
  // extension. The cast to unsigned char is needed because tolower is undefined for negative char
  // values.
  for (const char *p = folder; p && *p && ext.size() < 3; ++p) {
    ext.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(*p))));
  }
  return ext;
}

void SetCategory(MKINFO &record, int c, const char *name, std::initializer_list<FixtureSession> sessions) {
  if (c < 0 || c >= 15) return;
  MKCATEGORY &cat = record.categories[c];
  // Clears the old category first, so sessions left over from a longer earlier list do not survive
  // behind the new count.
  std::memset(&cat, 0, sizeof cat);
  CopyText(cat.name, sizeof cat.name, name ? name : "");
  int n = 0;
  for (const FixtureSession &s : sessions) {
    if (n >= 4) break;
    cat.starts[n] = s.start;
    cat.ends[n] = s.end;
    ++n;
  }
  cat.sessionCount = static_cast<BYTE>(n);
  // Opening and closing minutes rely on the sessions being given in time order. With no sessions
  // both stay zero.
  if (n > 0) {
    cat.openMinute = cat.starts[0];
    cat.closeMinute = cat.ends[n - 1];
  }
  // The count only grows here: replacing category 0 of a three-category record leaves it at 3.
  if (record.categoryCount < c + 1) record.categoryCount = static_cast<WORD>(c + 1);
}

MKINFO MakeMarketRecord(const FixtureMarket &market, uint8_t kind, const std::string &extension, uint16_t capacity) {
  MKINFO m;
  // The record is later copied to the file byte for byte, so unused slots must be zeroed or they
  // would carry indeterminate memory into the table.
  std::memset(&m, 0, sizeof m);
  m.kind = kind;
  CopyText(m.name, sizeof m.name, market.name);
  CopyText(m.folder, sizeof m.folder, market.folder);
  CopyText(m.extension, sizeof m.extension, extension);
  m.hourShift = market.clockShift;
  m.capacity = capacity;
  for (int c = 0; c < market.categoryCount && c < 4; ++c) {
    const FixtureCategory &fc = market.categories[c];
    MKCATEGORY &cat = m.categories[c];
    CopyText(cat.name, sizeof cat.name, fc.name);
    cat.sessionCount = static_cast<BYTE>(fc.sessionCount);
    for (int s = 0; s < fc.sessionCount && s < 4; ++s) {
      cat.starts[s] = fc.sessions[s].start;
      cat.ends[s] = fc.sessions[s].end;
    }
    if (fc.sessionCount > 0) {
      cat.openMinute = fc.sessions[0].start;
      cat.closeMinute = fc.sessions[fc.sessionCount - 1].end;
    }
  }
  m.categoryCount = static_cast<WORD>(market.categoryCount);
  return m;
}

std::vector<MKINFO> FixtureMarketRecords(uint16_t capacity) {
  std::vector<MKINFO> out;
  for (const FixtureMarket &fm : FixtureMarkets()) {
    // The market number is the position in the result, whatever order the fixtures come in: number
    // 2 arriving first grows the vector to three records.
    if (static_cast<size_t>(fm.number) >= out.size()) out.resize(fm.number + 1);
    out[fm.number] = MakeMarketRecord(fm, FixtureMarketKind(fm.number), FixtureMarketExtension(fm.folder), capacity);
  }
  return out;
}

std::vector<MKINFO> ManyMarketRecords(int n, uint16_t capacity) {
  std::vector<MKINFO> out = FixtureMarketRecords(capacity);
  const size_t base = out.size();
  n = std::clamp(n, 0, kMaxMarkets);
  // A request no larger than the fixture set just takes its first n records; zero or a negative n
  // gives an empty table.
  if (static_cast<size_t>(n) <= base) {
    out.resize(n);
    return out;
  }
  for (int i = static_cast<int>(base); i < n; ++i) {
    // Only the first `base` records serve as templates, so with four fixtures record 6 is a copy
    // of record 2. Folder, extension and name are then replaced, while kind, sessions and capacity
    // stay those of the template.
    MKINFO m = out[i % base];
    char text[16];
    std::snprintf(text, sizeof text, "MK%02d", i);
    CopyText(m.folder, sizeof m.folder, text);
    std::snprintf(text, sizeof text, "m%02d", i);
    CopyText(m.extension, sizeof m.extension, text);
    CopyText(m.name, sizeof m.name, std::string("市场") + std::to_string(i));
    out.push_back(m);
  }
  return out;
}

// The table has no header or count: a record's position is its market number, and the total
// follows from the file size.
std::vector<unsigned char> MarketTableBytes(const std::vector<MKINFO> &records) {
  std::vector<unsigned char> bytes(records.size() * sizeof(MKINFO));
  if (!records.empty()) std::memcpy(bytes.data(), records.data(), bytes.size());
  return bytes;
}

std::string MarketTablePath(const InstallTree &tree) { return tree.cfg + "/mkinfo.cfg"; }

bool WriteMarketTable(const std::string &path, const std::vector<MKINFO> &records) {
  const std::vector<unsigned char> bytes = MarketTableBytes(records);
  return WriteBytes(path, bytes.data(), bytes.size());
}

// ---------------------------------------------------------------------------------------
// Paths

std::string MarketFolderPath(const InstallTree &tree, const MKINFO &record) {
  // The folder field may be filled to its last byte without a terminator, hence the bounded
  // length.
  return tree.data + "/" + std::string(record.folder, strnlen(record.folder, sizeof record.folder));
}

std::string MarketFilePath(const InstallTree &tree, const MKINFO &record, MarketFile file, const std::string &code,
                           PACKTIME day) {
  const std::string folder = MarketFolderPath(tree, record);
  const std::string ext(record.extension, strnlen(record.extension, sizeof record.extension));
  switch (file) {
    case MarketFile::NameTable: return folder + "/nametbl." + ext;
    // Differs from the name table's file name by a single letter, so the two are easy to mix up.
    case MarketFile::TradeCodes: return folder + "/nametble." + ext;
    case MarketFile::Snapshot: return folder + "/real." + ext;
    case MarketFile::Ticks: return folder + "/tick/" + code + ".tik";
    case MarketFile::Nnt: return folder + "/tick/" + code + ".nnt";
    case MarketFile::Trd: return folder + "/tick/" + code + ".trd";
    case MarketFile::Trend: return folder + "/trend/" + code + ".trn";
    // The packed date is appended as a plain decimal number straight after the code, which keeps
    // one-day files apart from the instrument's running trend file.
    case MarketFile::TrendDay: return folder + "/trend/" + code + std::to_string(day) + ".trn";
    case MarketFile::Min1: return folder + "/min1/" + code + ".m1";
    // Five-minute bars live under "min" with extension "min", while one-minute bars use "min1" and
    // "m1".
    case MarketFile::Min5: return folder + "/min/" + code + ".min";
    case MarketFile::Hour: return folder + "/hour/" + code + ".hr";
    case MarketFile::Day: return folder + "/day/" + code + ".day";
  }
  return folder;
}

// ---------------------------------------------------------------------------------------
// Name tables, trade codes, snapshots

std::vector<STKNAME> MakeNameTable(const MKINFO &record, int market, int n) {
  std::vector<STKNAME> out;
  n = std::max(n, 0);
  out.reserve(n);
  // Kind 1 passes -1 to get the empty list and thus index codes. Other markets reuse the lists by
  // number modulo 4, in step with ManyMarketRecords: market 6 gets the products of market 2. A
  // remainder of 3 also has no list.
  const std::vector<Product> &products = ProductsOf(record.kind == 1 ? -1 : market % 4);
  // Highest usable category, kept within 0 to 14. A record with a single category therefore puts
  // every product in category 0.
  const int lastCategory = std::max<int>(std::min<int>(record.categoryCount, 15) - 1, 0);
  for (int i = 0; i < n; ++i) {
    STKNAME e;
    std::memset(&e, 0, sizeof e);
    e.market = static_cast<BYTE>(market);
    e.volumeUnit = 1;
    e.selfIndex = static_cast<WORD>(i);
    if (products.empty()) {
      // Index market: six-digit codes.
      char code[16];
      std::snprintf(code, sizeof code, "%06d", (i + 1) % 1000000);
      CopyText(e.code, sizeof e.code, code);
      char number[16];
      // Four digits keep the name at eight bytes next to the two GBK characters, so index names
      // repeat after 10000 entries, later than needed to tell neighbours apart.
      std::snprintf(number, sizeof number, "%04d", (i + 1) % 10000);
      CopyText(e.name, sizeof e.name, std::string("指数") + number);
      e.category = 0;
      e.priceDivisor = 100;
      e.decimals = 2;
    } else {
      const Product &p = products[i % products.size()];
      // Counts months from January 2024 as 0, moving on one month after each full round of
      // products. With 16 products, entry 40 is product 8 in month 4 + 2 = 6, giving "sn2407" in
      // market 0; entry 128 reaches month 12 and becomes "cu2501".
      const int month = 4 + i / static_cast<int>(products.size());  // May 2024 on
      char yymm[8];
      std::snprintf(yymm, sizeof yymm, "%02d%02d", (24 + month / 12) % 100, month % 12 + 1);
      CopyText(e.code, sizeof e.code, std::string(p.code) + yymm);
      CopyText(e.name, sizeof e.name, std::string(p.name) + yymm);
      // Caps the product's category so that it refers to one the record has, which matters when a
      // record defines fewer categories than the product lists use.
      e.category = static_cast<BYTE>(std::min(p.category, lastCategory));
      e.priceDivisor = p.divisor;
      e.decimals = static_cast<BYTE>(p.decimals);
    }
    out.push_back(e);
  }
  return out;
}

std::vector<TradeCode> MakeTradeCodes(const std::vector<STKNAME> &names) {
  std::vector<TradeCode> out;
  out.reserve(names.size());
  for (const STKNAME &e : names) {
    TradeCode tc{};
    const size_t n = strnlen(e.code, sizeof e.code);
    // Copies at most seven characters into a zeroed array; "cu2405" becomes "CU2405" with one zero
    // byte left at the end.
    for (size_t i = 0; i < n && i < tc.size(); ++i) {
      tc[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(e.code[i])));
    }
    out.push_back(tc);
  }
  return out;
}

uint32_t BasePrice(const STKNAME &entry) {
  const std::string code(entry.code, strnlen(entry.code, sizeof entry.code));
  for (int market = 0; market < 3; ++market) {
    for (const Product &p : ProductsOf(market)) {
      const size_t n = std::strlen(p.code);
      // Comparing the full length as well as the prefix keeps "cs2405" from matching product "c",
      // which needs exactly five characters. Case counts too, so the capitals from MakeTradeCodes
      // do not match lower-case products.
      if (code.size() == n + 4 && code.compare(0, n, p.code) == 0) return p.base * p.divisor;
    }
  }
  // Codes of no known product, such as index codes, get a base from a hash of their characters. It
  // is the same on every run and lies between 100000 and 499999; the unsigned arithmetic is meant
  // to wrap.
  uint32_t h = 2166136261u;
  for (char c : code) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return 100000 + h % 400000;  // index points x 100
}

std::vector<STKREAL> MakeSnapshot(const std::vector<STKNAME> &names, uint32_t seed) {
  // One generator serves the whole list in turn, so an entry's quote depends on the entries before
  // it as well as on its own code.
  SimRng rng(seed);
  std::vector<STKREAL> out;
  out.reserve(names.size());
  for (const STKNAME &e : names) {
    const uint32_t base = BasePrice(e);
    // Price step for the spread and the book, at least 1 so that levels stay distinct at low
    // bases. Base 68000 gives 34.
    const uint32_t tick = std::max<uint32_t>(1, base / 2000);
    STKREAL q;
    std::memset(&q, 0, sizeof q);
    q.reference = base;
    q.open = Walk(rng, base, base);
    q.last = Walk(rng, q.open, base);
    // The reference takes part in both extremes, so high and low enclose it along with open and
    // last.
    q.high = std::max({q.open, q.last, q.reference}) + tick * static_cast<uint32_t>(rng.Below(5));
    const uint32_t low = std::min({q.open, q.last, q.reference});
    // Prices are unsigned, so the random reduction is skipped when low is within five ticks of
    // zero, where it could wrap to a huge value.
    q.low = low > tick * 5 ? low - tick * static_cast<uint32_t>(rng.Below(5)) : low;
    q.volume = static_cast<float>(1000 + rng.Below(200000));
    q.amount = static_cast<float>(5000 + rng.Below(400000));
    q.lastVolume = static_cast<float>(1 + rng.Below(50));
    q.SetTime(14, 59, rng.Below(60));
    for (int level = 0; level < 5; ++level) {
      // Level 0 is closest to the last price. Walk holds last at or above half of base: for base
      // 68000 that is 34000, far more than the 170 taken off at the fifth level, so the
      // subtraction does not wrap.
      q.bid[level].price = q.last - tick * static_cast<uint32_t>(level + 1);
      q.bid[level].volume = static_cast<float>(1 + rng.Below(300));
      q.ask[level].price = q.last + tick * static_cast<uint32_t>(level + 1);
      q.ask[level].volume = static_cast<float>(1 + rng.Below(300));
    }
    q.settlement = q.reference;
    out.push_back(q);
  }
  return out;
}

std::vector<unsigned char> PushQuoteBytes(int market, int index, const char *code, const STKREAL &q) {
  RTQUOTE r;
  std::memset(&r, 0, sizeof r);
  r.market = static_cast<WORD>(market);
  r.index = static_cast<WORD>(index);
  // Head and levels are block copies, so they depend on STKREAL's layout: the head from its first
  // byte, the levels from `bid` onward. Reordering STKREAL's fields would silently change the
  // pushed record.
  std::memcpy(r.head, &q, sizeof r.head);
  std::memcpy(r.levels, reinterpret_cast<const BYTE *>(&q) + offsetof(STKREAL, bid), sizeof r.levels);
  // strncpy suits this fixed field: it pads a short code with zeros and leaves a full one
  // unterminated. The code must not be null.
  std::strncpy(r.code, code, sizeof r.code);
  r.settlement = q.settlement;
  std::vector<unsigned char> out(sizeof r);
  std::memcpy(out.data(), &r, sizeof r);
  return out;
}

// ---------------------------------------------------------------------------------------
// Cache files

std::vector<TickRecord> MakeTicks(const MKINFO &record, int category, PACKTIME date, int n, uint32_t basePrice,
                                  uint32_t seed) {
  std::vector<TickRecord> out;
  const std::vector<MarketSession> sessions = SessionsOf(record, category);
  int total = 0;
  for (const MarketSession &s : sessions) total += s.end - s.start;
  // Without trading minutes there is nowhere to place a deal, and sessions.back() below needs at
  // least one session.
  if (total <= 0 || n <= 0) return out;
  SimRng rng(seed);
  out.reserve(n);
  uint32_t price = basePrice;
  float volume = 0;
  float amount = static_cast<float>(20000 + rng.Below(10000));
  for (int i = 0; i < n; ++i) {
    // Spreads the deals evenly over the joined sessions, then turns the offset into a minute by
    // walking through them. With sessions 540-600 and 630-690 and n = 4, deal 3 has offset 90;
    // less the first 60 that is 30, so minute 660. The product is 64-bit so that large n cannot
    // overflow.
    int k = static_cast<int>(static_cast<int64_t>(i) * total / n);
    int minute = sessions.back().end - 1;
    for (const MarketSession &s : sessions) {
      if (k < s.end - s.start) {
        minute = s.start + k;
        break;
      }
      k -= s.end - s.start;
    }
    TickRecord t;
    std::memset(&t, 0, sizeof t);
    price = Walk(rng, price, basePrice);
    volume += static_cast<float>(1 + rng.Below(40));
    amount += static_cast<float>(rng.Step(10));
    t.time = AtMinute(date, minute);
    t.price = price;
    t.volume = volume;
    t.amount = amount;
    t.side = static_cast<BYTE>(rng.Below(3));
    out.push_back(t);
  }
  return out;
}

std::vector<MinuteRecord> MakeMinuteDetail(int minutes, uint32_t basePrice, uint32_t seed) {
  SimRng rng(seed);
  std::vector<MinuteRecord> out;
  out.reserve(std::max(minutes, 0));
  uint32_t price = basePrice;
  float volume = 0;
  float money = 0;
  float interest = static_cast<float>(30000 + rng.Below(10000));
  for (int i = 0; i < minutes; ++i) {
    MinuteRecord m;
    std::memset(&m, 0, sizeof m);
    // Each minute opens at the previous close, and the four walk steps below widen high and low,
    // so both always enclose open and close.
    m.open = price;
    uint32_t high = price;
    uint32_t low = price;
    for (int step = 0; step < 4; ++step) {
      price = Walk(rng, price, basePrice);
      high = std::max(high, price);
      low = std::min(low, price);
    }
    const float v = static_cast<float>(rng.Below(200));
    volume += v;
    // Turnover is this minute's volume times its closing price, added to a running total like the
    // volume.
    money += v * static_cast<float>(price);
    interest += static_cast<float>(rng.Step(20));
    m.close = price;
    m.high = high;
    m.low = low;
    m.volume = volume;
    // In these records `amount` carries open interest; the turnover goes to `money`.
    m.amount = interest;
    m.money = money;
    out.push_back(m);
  }
  return out;
}

TrdHeader MakeTrdHeader(const std::vector<MinuteRecord> &minutes, uint32_t basePrice) {
  TrdHeader h{};
  // Volumes are cumulative, so the last minute already holds the day's total.
  const float total = minutes.empty() ? 0.0f : minutes.back().volume;
  h.buyVolume = std::floor(total * 0.52f);
  // Sell takes the remainder rather than its own percentage, so the two sides add up to the total:
  // 130 splits into 67 and 63.
  h.sellVolume = total - h.buyVolume;
  h.fallbackPrice = basePrice;
  h.fallbackThird = minutes.empty() ? 0.0f : minutes.front().amount;
  return h;
}

std::vector<TrendRecord> MakeTrendDay(int points, uint32_t basePrice, uint32_t seed) {
  SimRng rng(seed);
  std::vector<TrendRecord> out;
  out.reserve(std::max(points, 0));
  uint32_t price = basePrice;
  float interest = static_cast<float>(30000 + rng.Below(10000));
  for (int i = 0; i < points; ++i) {
    price = Walk(rng, price, basePrice);
    interest += static_cast<float>(rng.Step(20));
    // Volume here belongs to the single minute, unlike the running totals of MakeMinuteDetail.
    out.push_back(TrendRecord{price, static_cast<float>(rng.Below(300)), interest});
  }
  return out;
}

std::vector<unsigned char> TrendFileBytes(uint32_t points, const std::vector<TrendDay> &days) {
  std::vector<unsigned char> bytes(4);
  std::memcpy(bytes.data(), &points, 4);
  for (const TrendDay &d : days) {
    const size_t at = bytes.size();
    // Every day takes the same block size whatever its record count, so day k starts at 4 + k * (4
    // + points * sizeof(TrendRecord)). Positions are kept as offsets because resize may move the
    // buffer.
    bytes.resize(at + 4 + static_cast<size_t>(points) * sizeof(TrendRecord), 0);
    const PACKTIME date = PackTimeDate(d.date);
    std::memcpy(bytes.data() + at, &date, 4);
    // Records beyond `points` are cut off; otherwise they would run past the block.
    const size_t n = std::min<size_t>(d.records.size(), points);
    if (n) std::memcpy(bytes.data() + at + 4, d.records.data(), n * sizeof(TrendRecord));
  }
  return bytes;
}

// ---------------------------------------------------------------------------------------
// Bars

std::vector<PACKTIME> TradingDays(PACKTIME first, int n) {
  std::vector<PACKTIME> out;
  PACKTIME d = PackTimeDate(first);
  while (static_cast<int>(out.size()) < n) {
    const int dow = DayOfWeek(d);
    // Only weekends are skipped, not exchange holidays: two days from a Friday are that Friday and
    // the next Monday.
    if (dow != 0 && dow != 6) out.push_back(d);
    PackedDateNextDay(d);
  }
  return out;
}

std::vector<BarRecord> MakeIntradayBars(const MKINFO &record, int category, PACKTIME firstDay, int days,
                                        int minutesPerBar, uint32_t basePrice, uint32_t seed) {
  std::vector<BarRecord> out;
  const std::vector<MarketSession> sessions = SessionsOf(record, category);
  // A bar length of zero or less must be refused, since the minute loop below would not advance.
  if (sessions.empty() || days <= 0 || minutesPerBar <= 0) return out;
  SimRng rng(seed);
  uint32_t price = basePrice;
  float interest = static_cast<float>(30000 + rng.Below(10000));
  for (PACKTIME day : TradingDays(firstDay, days)) {
    for (const MarketSession &s : sessions) {
      for (int m = s.start; m < s.end; m += minutesPerBar) {
        // The last bar of a session is shortened rather than run into the break: 60-minute bars
        // over 540-615 end at 600 and 615. The next session starts a new bar at the carried price.
        const int end = std::min(m + minutesPerBar, s.end);
        BarRecord b;
        std::memset(&b, 0, sizeof b);
        b.open = price;
        b.high = price;
        b.low = price;
        for (int step = 0; step < 3; ++step) {
          price = Walk(rng, price, basePrice);
          b.high = std::max(b.high, price);
          b.low = std::min(b.low, price);
        }
        b.close = price;
        // Volume scales with the minutes covered, so a shortened bar trades proportionally less.
        b.volume = static_cast<float>(rng.Below(500) * (end - m));
        interest += static_cast<float>(rng.Step(30));
        b.amount = interest;
        b.carried = price;
        b.time = AtMinute(day, end);
        out.push_back(b);
      }
    }
  }
  return out;
}

std::vector<BarRecord> MakeDayBars(PACKTIME firstDay, int days, uint32_t basePrice, uint32_t seed) {
  std::vector<BarRecord> out;
  SimRng rng(seed);
  uint32_t price = basePrice;
  float interest = static_cast<float>(30000 + rng.Below(10000));
  // Price and interest run on across days, so each bar opens at the previous close. The draws
  // differ from those of MakeIntradayBars, so day bars do not sum up intraday ones, even with the
  // same seed.
  for (PACKTIME day : TradingDays(firstDay, days)) {
    BarRecord b;
    std::memset(&b, 0, sizeof b);
    b.time = day;
    b.open = price;
    b.high = price;
    b.low = price;
    for (int step = 0; step < 8; ++step) {
      price = Walk(rng, price, basePrice);
      b.high = std::max(b.high, price);
      b.low = std::min(b.low, price);
    }
    b.close = price;
    b.volume = static_cast<float>(50000 + rng.Below(200000));
    interest += static_cast<float>(rng.Step(500));
    b.amount = interest;
    b.carried = price;
    out.push_back(b);
  }
  return out;
}

// ---------------------------------------------------------------------------------------
// Writing

bool WriteBytes(const std::string &path, const void *data, size_t size) {
  std::error_code ec;
  const fs::path p(path);
  // The error code keeps this call from throwing; a folder that could not be made shows up as the
  // failed open below.
  if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  // An empty vector may pass a null pointer, so nothing is written for size zero and the result is
  // an empty file.
  if (size) out.write(static_cast<const char *>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(out);
}

bool WriteMinuteDetail(const std::string &path, const TrdHeader &header, const std::vector<MinuteRecord> &minutes) {
  // The header comes first and the records follow without a gap or count, so their number must be
  // derived from the file size.
  std::vector<unsigned char> bytes(sizeof header + minutes.size() * sizeof(MinuteRecord));
  std::memcpy(bytes.data(), &header, sizeof header);
  if (!minutes.empty()) std::memcpy(bytes.data() + sizeof header, minutes.data(), minutes.size() * sizeof(MinuteRecord));
  return WriteBytes(path, bytes.data(), bytes.size());
}

bool WriteTrendFile(const std::string &path, uint32_t points, const std::vector<TrendDay> &days) {
  const std::vector<unsigned char> bytes = TrendFileBytes(points, days);
  return WriteBytes(path, bytes.data(), bytes.size());
}

bool SetFileWriteTime(const std::string &path, int year, int month, int day, int hour, int minute) {
  const int64_t days = platform::DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  struct timeval times[2];
  // Seconds since 1970 in UTC, independent of the local time zone: 2 January 1970 at 01:30 is
  // 86400 + 3600 + 1800 = 91800. The same value is set as access time.
  times[0].tv_sec = static_cast<time_t>(days * 86400 + hour * 3600 + minute * 60);
  times[0].tv_usec = 0;
  times[1] = times[0];
  return utimes(path.c_str(), times) == 0;
}

// ---------------------------------------------------------------------------------------
// A whole installation

MarketInstall WriteMarketInstall(const InstallTree &tree, const std::vector<MKINFO> &records,
                                 int instrumentsPerMarket) {
  MarketInstall install;
  install.records = records;
  WriteMarketTable(MarketTablePath(tree), records);
  WriteSysTime(tree.cfg + "/systime.dat", ExchangeSysTime());
  for (size_t i = 0; i < records.size(); ++i) {
    const MKINFO &m = records[i];
    // Capacity limits the name table, and the snapshot follows because it is made from the same
    // names: 5000 requested at capacity 4000 gives 4000 of each.
    const int n = std::min<int>(instrumentsPerMarket, m.capacity);
    std::vector<STKNAME> names = MakeNameTable(m, static_cast<int>(i), n);
    WriteRecords(MarketFilePath(tree, m, MarketFile::NameTable), names);
    // Seeding by market number gives each market its own price sequence while repeated runs stay
    // identical.
    WriteRecords(MarketFilePath(tree, m, MarketFile::Snapshot), MakeSnapshot(names, static_cast<uint32_t>(i + 1)));
    if (static_cast<int>(i) == kTradeCodeMarket) {
      WriteRecords(MarketFilePath(tree, m, MarketFile::TradeCodes), MakeTradeCodes(names));
    }
    // Moving empties `names`, so this has to stay after the files made from it. One push per
    // record keeps the index equal to the market number.
    install.names.push_back(std::move(names));
  }
  return install;
}

}  // namespace sim
