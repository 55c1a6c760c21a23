/*
 * Keeps condition orders, entry-form presets and the fired-order history in per-investor files,
 * and turns a met price condition into an order-script step. Loading fills the caller's array from
 * DEALLIST.SET and puts valid orders without a tradable contract into the store's set-aside list,
 * which WriteList appends to each save. ConditionStore carries the state shared between calls: the
 * folder, the set-aside list and the keys of fired orders that a load must skip. A quote built by
 * StopQuoteOf is what ConditionMet tests, and ConditionStep then describes the order to send. The
 * saved bytes are the file format, so layout and comparison code depend on exact record offsets.
 */
#include "trading/ConditionOrders.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

#include "datacore/TDataIO.h"
#include "elib/FileReplace.h"
#include "elib/PackTime.h"
#include "platform/Files.h"
#include "platform/Gbk.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "trading/StopLists.h"
#include "trading/TradeLog.h"
#include "trading/TradingStores.h"

namespace {

// The sixth byte, '0' to '4', selects the record layout, so only five characters are compared
// here.
const char kListMagic[] = "NRDL1";  // + the version digit
const char kFiredMagic[6] = {'N', 'R', 'D', 'D', '1', '1'};
const char kPresetMagic[6] = {'N', 'R', 'P', 'C', 'O', '1'};

// Keeps a damaged file as "<name>.bad" and says so in the log.
void KeepBad(const std::string &path, const char *what) {
  // The original stays in place because this is a copy, and FALSE lets it overwrite a .bad file
  // left by an earlier load. Callers must do this before they rewrite the path, or the damaged
  // bytes are lost.
  const std::string bad = path + ".bad";
  CopyFile(path.c_str(), bad.c_str(), FALSE);
  char line[1024];
  std::snprintf(line, sizeof line, "%s文件 %s 已损坏，原文件保存为 %s。", what, path.c_str(), bad.c_str());
  WriteTradeLog('c', line, 1);
}

void ShowWriteFailure(HWND owner, const char *text) {
  WriteTradeLog('c', text, 1);
  MessageBox(owner, text, "错误", MB_ICONWARNING | MB_TOPMOST);
}

bool Finite(double v) { return std::isfinite(v); }

// Anything other than '0' and '1' reads as close today, so '3' needs no test of its own.
const char *OffsetWord(char offset) { return offset == '0' ? "开仓" : (offset == '1' ? "平仓" : "平今"); }

// The text of a price with the instrument's decimals.
std::string PriceText(double price, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, price);
  return text;
}

// "当 cu1105最新价连续1笔>=3500.00 时以 " ... the order's price and side.
std::string SnapshotLine(const ConditionOrder &element) {
  const ConditionOrder_Save_14 o = SavedOrder(element);
  const int n = InstrumentDecimals(element.stk);
  std::string line = "当 " + ConditionContract(o) + WatchedPriceName(o.priceKind) + "连续" +
                     std::to_string(static_cast<int>(o.consecutive)) + "笔" + (o.comparison == 1 ? "<=" : ">=") +
                     PriceText(o.triggerPrice, n) + " 时以 ";
  // Rule 2 prints the fixed price. Rule 1 names the opposite side's best price, the ask for a buy
  // and the bid for a sell, and mentions the tick adjustment only when it is not 0.
  if (o.priceRule == 2) {
    line += PriceText(o.fixedPrice, n);
  } else {
    line += o.direction == '0' ? "卖一价" : "买一价";
    if (o.tickOffset != 0) line += " 调整" + std::to_string(o.tickOffset) + "价位";
  }
  char tail[128];
  std::snprintf(tail, sizeof tail, " %s%s%i手, %s。", o.direction == '0' ? "买" : "卖", OffsetWord(o.offset), o.quantity,
                o.validDay != 0 ? "当日有效" : "永久有效");
  return line + tail;
}

// The placing time packed as the stop entries' set times are (0 when the record has none).
uint32_t PlacedPacked(const ConditionOrder_Save_14 &o) {
  // Records of version 13 and older end before the placing time, which the load leaves as zeros,
  // so their year is 0 and they count as having no time.
  if (o.placed.wYear < 2000) return 0;
  uint32_t packed = 0;
  PackDateTime32(o.placed, packed);
  return packed;
}

// The key is the folder plus all 104 stored bytes, with the length given explicitly because the
// record contains zero bytes. The folder keeps identical records of two investors apart. A change
// to any byte, the validity day included, gives a different key.
std::string FiredKey(const ConditionStore &store, const void *saved) {
  return store.investorFolder + "|" + std::string(static_cast<const char *>(saved), kConditionRecordSize);
}

// DEALLIST.SET in the current version (old or new, never torn): the array's orders, then
// those the load of this store set aside; false when not replaced.
bool WriteList(const EArray<ConditionOrder> &orders, const ConditionStore &store) {
  const std::string path = store.File("DEALLIST.SET");
  const std::vector<ConditionOrder_Save_14> none;
  // Set-aside orders are written only to the folder they were read from. Without this test, a
  // store switched to another investor would receive the previous investor's orders.
  const std::vector<ConditionOrder_Save_14> &aside =
      store.setAside && store.setAside->investorFolder == store.investorFolder ? store.setAside->orders : none;
  // Six bytes of magic, then 104 per record: two orders in the array and one set aside give 6 + 3
  // * 104 = 318 bytes.
  std::vector<uint8_t> data(6 + (static_cast<size_t>(orders.GetSize()) + aside.size()) * kConditionRecordSize);
  std::memcpy(data.data(), "NRDL14", 6);
  uint8_t *at = data.data() + 6;
  for (int i = 0; i < orders.GetSize(); ++i, at += kConditionRecordSize)
    std::memcpy(at, orders.GetItems()[i].saved, kConditionRecordSize);
  for (const ConditionOrder_Save_14 &o : aside) {
    std::memcpy(at, &o, kConditionRecordSize);
    at += kConditionRecordSize;
  }
  return WriteTradingStore(TradingStore::Conditions, path, data.data(), data.size());
}

}  // namespace

// Pass the order with its bytes as they were stored, since the load looks for exactly the same
// key.
void RememberFiredCondition(const ConditionStore &store, const ConditionOrder &order) {
  if (store.fired) store.fired->insert(FiredKey(store, order.saved));
}

bool ConditionSaveFailing() { return TradingStoreFailing(TradingStore::Conditions); }

ConditionOrder_Save_14 SavedOrder(const ConditionOrder &order) {
  ConditionOrder_Save_14 o;
  std::memcpy(&o, order.saved, sizeof o);
  return o;
}

void SetSavedOrder(ConditionOrder &order, const ConditionOrder_Save_14 &saved) {
  std::memcpy(order.saved, &saved, sizeof saved);
}

bool SameConditionOrder(const ConditionOrder &a, const ConditionOrder &b) {
  // The validity day occupies bytes 72 to 75, so bytes 0 to 71 and 76 to 103 are compared around
  // it.
  constexpr size_t day = offsetof(ConditionOrder_Save_14, validDay), after = day + sizeof(int32_t);
  return std::memcmp(a.saved, b.saved, day) == 0 &&
         std::memcmp(a.saved + after, b.saved + after, kConditionRecordSize - after) == 0 && a.stk == b.stk;
}

uint32_t ConditionPlacedTime(const ConditionOrder_Save_14 &order) { return PlacedPacked(order); }

std::string ConditionContract(const ConditionOrder_Save_14 &order) {
  // The length is bounded by the field, so a contract without a terminator does not read into the
  // next field.
  return std::string(order.contract, strnlen(order.contract, sizeof order.contract));
}

// The load runs this after converting older versions, because a version 10 price rule of 0 would
// fail before its conversion. The finite tests catch NaN and infinity in a damaged record, and
// memchr requires a terminator within the 8 contract bytes.
bool ConditionFieldsValid(const ConditionOrder_Save_14 &o) {
  return o.priceKind <= 2 && o.consecutive >= 1 && o.consecutive <= 6 && o.comparison <= 1 && o.priceRule >= 1 &&
         o.priceRule <= 2 && o.quantity >= 1 && o.quantity <= 32767 && o.tickOffset >= 0 && o.tickOffset <= 32767 &&
         Finite(o.triggerPrice) && Finite(o.fixedPrice) && Finite(o.stopLoss) && Finite(o.takeProfit) &&
         Finite(o.trailing) && memchr(o.contract, 0, sizeof o.contract) != nullptr;
}

int LoadConditionOrders(EArray<ConditionOrder> &orders, const ConditionStore &store, unsigned tradingDay,
                        const DayCarry &carry) {
  // The array and the set-aside list are emptied before the file is read, so a missing or
  // unreadable file leaves both empty rather than holding another investor's orders. The list is
  // tagged with the folder at once because WriteList compares it.
  orders.RemoveAll();
  if (store.setAside) *store.setAside = SetAsideConditions{store.investorFolder, {}};
  const std::string path = store.File("DEALLIST.SET");
  std::string data;
  if (path.empty() || !ReadTradingStore(path, &data)) return 0;
  // 0 stands for an unknown magic. It leaves count at 0, so no record is read and recordSize is
  // never used as a divisor.
  int version = 0;
  if (data.size() >= 6 && std::memcmp(data.data(), kListMagic, 5) == 0 && data[5] >= '0' && data[5] <= '4')
    version = 10 + (data[5] - '0');
  size_t recordSize = 0;
  // Each older layout is a prefix of the 104-byte record, so only the length differs when a record
  // is copied.
  switch (version) {
    case 14: recordSize = 104; break;
    case 13: recordSize = 88; break;
    case 12: recordSize = 80; break;
    case 11:
    case 10: recordSize = 72; break;
    default: break;
  }
  bool damaged = version == 0;
  int count = 0;
  if (version != 0) {
    // Only whole records count: a version 14 file of 224 bytes has 218 after the magic, giving 2
    // records and a remainder of 10 that marks it damaged.
    count = static_cast<int>((data.size() - 6) / recordSize);
    damaged |= (data.size() - 6) % recordSize != 0;
  }
  if (count > 0 && orders.SetSize(count) < count) {
    MessageBox(store.owner, "内存不足，部分条件单未能读入。  ", "错误", MB_ICONWARNING | MB_TOPMOST);
  }
  // When memory runs short the array may be smaller than count, so the loop stops at the size
  // really obtained.
  const int room = orders.GetSize();
  int kept = 0;
  bool firedKept = false, carried = false;
  for (int i = 0; i < count && kept < room; ++i) {
    ConditionOrder_Save_14 o;
    // Fields beyond an older, shorter record must read as zero, so the whole structure is cleared
    // before the copy.
    std::memset(&o, 0, sizeof o);
    std::memcpy(&o, data.data() + 6 + static_cast<size_t>(i) * recordSize, recordSize);
    if (version == 12) {
      // Bytes 48 to 71 are the stop loss, take profit and trailing values, which are cleared for
      // version 12. Its validity day at 72 is kept.
      std::memset(reinterpret_cast<uint8_t *>(&o) + 48, 0, 24);
      o.reInput = 1;
    } else if (version <= 11) {
      // Four bytes more than for version 12, so the validity day is cleared too and the order
      // starts without an expiry.
      std::memset(reinterpret_cast<uint8_t *>(&o) + 48, 0, 28);
      o.reInput = 1;
      // Version 10 numbers the price rules from 0, so 0 becomes 1 (opposite price) and 1 becomes 2
      // (fixed price). Saving under the version 14 magic keeps this from being applied twice.
      if (version == 10) ++o.priceRule;
    }
    if (!ConditionFieldsValid(o)) {
      damaged = true;
      // One bad record is skipped and the rest still load; the flag makes the original file be
      // kept as .bad.
      continue;
    }
    const int32_t day = carry.Day(o.validDay, PlacedPacked(o), tradingDay);
    // Day 0 does not expire. Otherwise the yyyymmdd numbers compare in date order: 20240105 is
    // dropped on trading day 20240108, while an order valid on the trading day itself stays.
    if (day != 0 && static_cast<unsigned>(day) < tradingDay) continue;
    // This lookup must come before the validity day is changed below, because the key covers that
    // field as well.
    if (store.fired && store.fired->count(FiredKey(store, &o)) != 0) {
      firedKept = true;
      continue;
    }
    if (day != o.validDay) {
      o.validDay = day;
      carried = true;
    }
    // An order whose contract this session's table lacks (not tradable today, not listed
    // by the quote server, a row lost) waits for a session that lists it.
    const CContractInfo *info = FindTradableContract(ConditionContract(o).c_str());
    // The carried day is already in the record here, so an order set aside is written back with
    // its new day.
    if (!info) {
      if (store.setAside) store.setAside->orders.push_back(o);
      continue;
    }
    // Kept orders are packed to the front, and kept never exceeds i, so skipped records leave no
    // gaps. The instrument is taken from this session's table and is not part of the stored bytes.
    ConditionOrder &element = orders.GetItems()[kept++];
    element = ConditionOrder{};
    SetSavedOrder(element, o);
    element.stk = info->stk;
  }
  // Cuts off the unused elements left by skipped records; the saves below write the whole array.
  orders.SetSize(kept);
  // Must precede the saves below, which may replace the damaged file.
  if (damaged) KeepBad(path, "条件单");
  // An older or unknown version goes through the full save, which also logs the snapshot and
  // reports a failed write. A current file is rewritten only when a fired order was left out or a
  // day was carried, and then without the snapshot.
  if (version != 14) {
    SaveConditionOrders(orders, store);
  } else if (firedKept || carried) {
    if (firedKept) WriteTradeLog('c', "已触发的条件单不再读入。", 1);
    WriteList(orders, store);
  }
  return kept;
}

int SaveConditionOrders(const EArray<ConditionOrder> &orders, const ConditionStore &store) {
  // With no contracts known the store is left alone (it would be emptied).
  if (TradableContracts().count == 0) return 0;
  const std::string path = store.File("DEALLIST.SET");
  int written = 0;
  if (!path.empty()) {
    if (WriteList(orders, store)) written = 1;
    else ShowWriteFailure(store.owner, "写文件失败，条件单无法保存。  ");
  }
  // The snapshot is logged even when the write failed or there is no folder, so the log shows what
  // the array held.
  LogConditionOrders(orders);
  return written;
}

int LoadConditionPresets(EArray<ConditionOrderPreset> &presets, const ConditionStore &store) {
  presets.RemoveAll();
  const std::string path = store.File("pcorder.dat");
  std::string data;
  if (path.empty() || !ReadTradingStore(path, &data)) return 0;
  // Without a valid magic nothing can be located, so no preset loads. A file that merely ends in a
  // partial record is also kept as .bad, but its whole records load.
  if (data.size() < 6 || std::memcmp(data.data(), kPresetMagic, 6) != 0) {
    KeepBad(path, "预设条件单");
    return 0;
  }
  const int count = static_cast<int>((data.size() - 6) / kPresetRecordSize);
  if ((data.size() - 6) % kPresetRecordSize != 0) KeepBad(path, "预设条件单");
  if (count > 0 && presets.SetSize(count) < count)
    MessageBox(store.owner, "内存不足，部分预设条件单未能读入。  ", "错误", MB_ICONWARNING | MB_TOPMOST);
  const int n = std::min(count, presets.GetSize());
  for (int i = 0; i < n; ++i)
    std::memcpy(presets.GetItems()[i].bytes, data.data() + 6 + static_cast<size_t>(i) * kPresetRecordSize,
                kPresetRecordSize);
  presets.SetSize(n);
  return n;
}

int SaveConditionPresets(const EArray<ConditionOrderPreset> &presets, const ConditionStore &store) {
  // With no contracts known no session holds the presets (a close empties them, the
  // contract query loads them again): the store is left alone, as it would be emptied.
  if (TradableContracts().count == 0) return 0;
  const std::string path = store.File("pcorder.dat");
  // A file that could not be read is left as it is (its load said so).
  if (path.empty() || TradingStoreHeld(path)) return 0;
  std::vector<uint8_t> data(6 + static_cast<size_t>(presets.GetSize()) * kPresetRecordSize);
  std::memcpy(data.data(), kPresetMagic, 6);
  for (int i = 0; i < presets.GetSize(); ++i)
    std::memcpy(data.data() + 6 + static_cast<size_t>(i) * kPresetRecordSize, presets.GetItems()[i].bytes,
                kPresetRecordSize);
  if (ReplaceFileWith(path.c_str(), data.data(), data.size())) return 1;
  ShowWriteFailure(store.owner, "写文件失败，预设条件单无法保存。  ");
  return 0;
}

void AppendFiredOrder(const ConditionStore &store, const ConditionOrder_Save_14 &order, const SYSTEMTIME &firedAt) {
  const std::string path = store.File("Dealed.dat");
  if (path.empty()) return;
  FiredConditionRecord record;
  // Copies the first 72 bytes only, up to and including the trailing value; the validity day,
  // re-input flag and placing time are not in the history.
  std::memcpy(record.order, &order, sizeof record.order);
  record.fired = firedAt;
  const std::string native = platform::LexicalNativePath(path);
  char head[6] = {};
  bool fresh = true;
  // Only the magic is checked here. A file that is too short or has another magic is copied to
  // .bad and then started anew with this record.
  if (FILE *f = std::fopen(native.c_str(), "rb")) {
    const bool magic = std::fread(head, 1, 6, f) == 6 && std::memcmp(head, kFiredMagic, 6) == 0;
    std::fclose(f);
    if (!magic) KeepBad(path, "已触发条件单");
    fresh = !magic;
  }
  if (fresh) {
    std::vector<uint8_t> data(6 + sizeof record);
    std::memcpy(data.data(), kFiredMagic, 6);
    std::memcpy(data.data() + 6, &record, sizeof record);
    ReplaceFileWith(path.c_str(), data.data(), data.size());
    return;
  }
  // Appended after the last whole record: a record cut by an earlier failed append is cut
  // off first, and a write that fails cuts the file back to whole records, so that every
  // later record stays in its place.
  HANDLE h = CreateFile(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                        nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  const DWORD size = GetFileSize(h, nullptr);
  if (size == INVALID_FILE_SIZE || size < 6) {
    CloseHandle(h);
    return;
  }
  // Integer division rounds down to whole records: a size of 212 gives (212 - 6) / 88 = 2 records,
  // so whole is 182 and the 30 bytes after it are cut off.
  const DWORD whole = 6 + (size - 6) / kFiredRecordSize * kFiredRecordSize;
  auto cutBack = [&] {
    return SetFilePointer(h, static_cast<LONG>(whole), nullptr, FILE_BEGIN) == whole && SetEndOfFile(h);
  };
  if (whole != size && !cutBack()) {
    CloseHandle(h);
    return;
  }
  DWORD written = 0;
  // The flush counts as part of success, so a record that could not be flushed is removed again by
  // cutBack.
  const bool ok = SetFilePointer(h, static_cast<LONG>(whole), nullptr, FILE_BEGIN) == whole &&
                  WriteFile(h, &record, sizeof record, &written, nullptr) && written == sizeof record &&
                  FlushFileBuffers(h);
  if (!ok) cutBack();
  CloseHandle(h);
}

bool ReadFiredOrders(const ConditionStore &store, std::vector<FiredConditionRecord> *out) {
  out->clear();
  const std::string path = store.File("Dealed.dat");
  std::string data;
  if (path.empty() || !ReadWholeFile(path, &data)) return false;
  if (data.size() < 6 || std::memcmp(data.data(), kFiredMagic, 6) != 0) return false;
  const int n = static_cast<int>((data.size() - 6) / kFiredRecordSize);
  // With 160 records the loop starts at 60 and returns the newest 100; with fewer than 100 it
  // starts at 0.
  for (int i = std::max(n - kFiredShown, 0); i < n; ++i) {
    FiredConditionRecord r;
    std::memcpy(&r, data.data() + 6 + static_cast<size_t>(i) * kFiredRecordSize, sizeof r);
    out->push_back(r);
  }
  // Trimming at 151 records down to 100 means the file is rewritten once in about 50 firings
  // rather than at each one.
  if (n > kFiredTrimAbove) {
    // The newest records go to Dealed2.dat, which is then renamed over Dealed.dat.
    const std::string trimmed = store.File("Dealed2.dat");
    std::vector<uint8_t> bytes(6 + out->size() * kFiredRecordSize);
    std::memcpy(bytes.data(), kFiredMagic, 6);
    // The records can be copied in one block because the packed structure is exactly 88 bytes, the
    // same as on disk.
    if (!out->empty()) std::memcpy(bytes.data() + 6, out->data(), out->size() * kFiredRecordSize);
    // If any step of the trim fails, Dealed.dat keeps its full history, and the call still returns
    // true with the records already read.
    if (ReplaceFileWith(trimmed.c_str(), bytes.data(), bytes.size())) {
      const std::string from = platform::LexicalNativePath(trimmed), to = platform::LexicalNativePath(path);
      // It takes the permissions of the file it is renamed over.
      if (!platform::KeepPermissionsOf(path.c_str(), trimmed.c_str()) || std::rename(from.c_str(), to.c_str()) != 0)
        DeleteFile(trimmed.c_str());
    }
  }
  return true;
}

void LogConditionOrders(const EArray<ConditionOrder> &orders) {
  WriteTradeLog('s', "当前条件单设置:", 1);
  for (int i = orders.GetSize() - 1; i >= 0; --i) WriteTradeLog('s', SnapshotLine(orders.GetItems()[i]).c_str(), 1);
}

// Falls back to 2 when the market, its name table or the entry is not there, and also when the
// stored number lies outside 0 to 6.
int InstrumentDecimals(const STKPTR &stk) {
  TMarketData *m = TDataIO::Market(stk.market);
  if (!m || !m->names || stk.index >= m->count) return 2;
  const int d = m->names[stk.index].decimals;
  return d >= 0 && d <= 6 ? d : 2;
}

const char *WatchedPriceName(int kind) { return kind == 1 ? "买一价" : (kind == 2 ? "卖一价" : "最新价"); }

bool StopQuoteOf(const STKPTR &stk, const STKREAL &real, StopQuote *out) {
  TMarketData *m = TDataIO::Market(stk.market);
  if (!m || stk.index >= m->count || !m->names) return false;
  const DWORD divisor = m->names[stk.index].priceDivisor;
  // Also guards the divisions below.
  if (divisor == 0) return false;  // no price
  // Filled locally and copied out at the end, so the caller's quote is untouched when the function
  // returns false.
  StopQuote q;
  // Raw quote prices are integers scaled by the divisor: 350000 with a divisor of 100 is 3500.00.
  q.last = static_cast<double>(real.last) / divisor;
  q.bid = static_cast<double>(real.bid[0].price) / divisor;
  q.ask = static_cast<double>(real.ask[0].price) / divisor;
  // Without a history table the earlier prices keep the initial values of StopQuote.
  if (m->histories) {
    const STKHIST &h = m->histories[stk.index];
    for (int i = 0; i < 5; ++i) {
      q.prevLast[i] = static_cast<double>(h.last[i]) / divisor;
      q.prevBid[i] = static_cast<double>(h.bid[i]) / divisor;
      q.prevAsk[i] = static_cast<double>(h.ask[i]) / divisor;
    }
  }
  *out = q;
  return true;
}

bool ConditionMet(const ConditionOrder_Save_14 &o, const StopQuote &q) {
  auto holds = [&](double v) { return o.comparison == 0 ? v >= o.triggerPrice : v <= o.triggerPrice; };
  double current = q.last;
  const double *earlier = q.prevLast;
  if (o.priceKind == 1) {
    // Only the current bid or ask falls back to the last price. An earlier 0 is not replaced and
    // fails the test below.
    current = q.bid != 0 ? q.bid : q.last;
    earlier = q.prevBid;
  } else if (o.priceKind == 2) {
    current = q.ask != 0 ? q.ask : q.last;
    earlier = q.prevAsk;
  }
  if (!holds(current)) return false;
  const int n = std::clamp<int>(o.consecutive, 1, 6);
  // The current price counts as the first, so n needs n - 1 earlier ones. With a trigger of >=
  // 3500, a count of 3, a current price of 3505 and earlier prices of 3502 and 3498, k = 1 fails
  // and the order does not fire.
  for (int k = 0; k < n - 1; ++k) {
    if (k >= 5 || earlier[k] == 0 || !holds(earlier[k])) return false;
  }
  return true;
}

OrderScript ConditionStep(const ConditionOrder_Save_14 &o, double tick, int decimals) {
  OrderScript step;
  // Fields not set below stay zero, among them the attached stops of a closing order.
  std::memset(&step, 0, sizeof step);
  step.kind = 2;
  std::memcpy(step.contract, o.contract, 7);
  char description[256];
  std::snprintf(description, sizeof description, "条件单: %s(%s) %s %.*f", ConditionContract(o).c_str(),
                WatchedPriceName(o.priceKind), o.comparison == 1 ? "<=" : ">=", decimals, o.triggerPrice);
  platform::CopyGbkField(step.description, sizeof step.description, description);
  step.direction = o.direction;
  step.offset = o.offset;
  step.hedge = o.hedge;
  step.quantity = o.quantity;
  step.priceMode = o.priceRule;
  // The meaning of price follows priceMode. Under rule 1 it is a distance from the opposite price,
  // so 2 ticks of 10 give 20; under rule 2 it is the price itself.
  step.price = o.priceRule == 1 ? o.tickOffset * tick : o.fixedPrice;
  // -1 turns the time-out off, both when the order has none and for a fixed price, whatever
  // time-out the record holds.
  step.timeout = o.timeout == 0 || o.priceRule == 2 ? -1 : o.timeout;
  step.reInput = o.reInput;
  // Stops protect a newly opened position, so they are passed on only when the offset is open.
  if (o.offset == '0') {
    step.attachStop = o.stopLoss;
    step.attachProfit = o.takeProfit;
    step.attachTrailing = o.trailing;
  }
  return step;
}
