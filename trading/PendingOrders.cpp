/*
 * Keeps locally held orders in the shared order array, mirrors them to a store file and sends them
 * on request. A pending order is an array element with status 'p'; everything here filters on that
 * status, so other orders pass through untouched. LoadPendingOrders fills the array and sets the
 * loaded flag, without which WriteStore writes nothing; saving, deleting and firing all end in
 * WriteStore. FirePendingOrders also notes each order it has dealt with in the fired set, which
 * LoadPendingOrders consults so that a stale file cannot bring one back.
 */
#include "trading/PendingOrders.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "trading/TradeGateEntries.h"
#include "trading/TradeLog.h"
#include "trading/TradingStores.h"

namespace {

const char kMagic[6] = {'N', 'R', 'P', 'O', '0', '1'};

bool Terminated(const char *field, size_t width) { return memchr(field, 0, width) != nullptr; }

// A record of the store that is a pending order with every text ended.
bool ValidRecord(const CNorvOrderField &o) {
  return o.orderStatus == 'p' && Terminated(o.exchange, sizeof o.exchange) && Terminated(o.contract, sizeof o.contract) &&
         Terminated(o.statusText, sizeof o.statusText) && Terminated(o.orderRef, sizeof o.orderRef) &&
         Terminated(o.insertTime, sizeof o.insertTime) && std::isfinite(o.price) && o.volume > 0;
}

void Report(const char *logText, const char *boxText, HWND owner) {
  WriteTradeLog('c', logText, 1);
  MessageBox(owner, boxText, "错误", MB_ICONWARNING | MB_TOPMOST);
}

// Any offset other than '0' and '1' is worded as closing today's units.
const char *OffsetWord(char offset) { return offset == '0' ? "开仓" : (offset == '1' ? "平仓" : "平今"); }

// The folder is part of the key because numbers are counted per investor: two stores can both hold
// an order 10000001.
std::string FiredKey(const PendingStore &store, const CNorvOrderField &o) {
  return store.investorFolder + "|" + std::string(o.orderRef, strnlen(o.orderRef, sizeof o.orderRef));
}

// The store's file (old or new, never torn); false when it could not be replaced. Nothing
// is written while the array does not hold the store's pending orders.
bool WriteStore(const EArray<CNorvOrderField> &orders, const PendingStore &store) {
  const std::string path = store.File();
  // Doing nothing counts as success, so callers show no failure for a missing folder or a store
  // not yet loaded.
  if (path.empty() || (store.loaded && !*store.loaded)) return true;
  std::vector<char> data(kMagic, kMagic + sizeof kMagic);
  for (int i = 0; i < orders.GetSize(); ++i) {
    const CNorvOrderField &o = orders.GetItems()[i];
    if (o.orderStatus != 'p') continue;
    const char *bytes = reinterpret_cast<const char *>(&o);
    data.insert(data.end(), bytes, bytes + sizeof o);
  }
  return WriteTradingStore(TradingStore::Pending, path, data.data(), data.size());
}

}  // namespace

bool PendingSaveFailing() { return TradingStoreFailing(TradingStore::Pending); }

bool HasPendingOrders(const EArray<CNorvOrderField> &orders) {
  for (int i = 0; i < orders.GetSize(); ++i)
    if (orders.GetItems()[i].orderStatus == 'p') return true;
  return false;
}

CNorvOrderField MakePendingOrder(const CContractInfo &contract, unsigned number, char direction, char offset,
                                 char hedge, double price, int volume) {
  CNorvOrderField o;
  // Zeroing first ends the texts copied by memcpy, which ValidRecord demands when the record is
  // read back.
  std::memset(&o, 0, sizeof o);
  std::memcpy(o.exchange, contract.exchange, 7);
  std::memcpy(o.contract, contract.contract, 7);
  std::snprintf(o.statusText, sizeof o.statusText, "%s", "开盘后自动申报");
  std::snprintf(o.orderRef, sizeof o.orderRef, "%u", number);
  o.direction = direction;
  o.openClose = offset;
  o.hedge = hedge;
  // DeletePendingOrder looks for '1' here, so a new order is not marked for removal.
  o.submitStatus = '0';
  o.orderStatus = 'p';
  // A price of exactly 0 selects price type '1', any other price type '2'.
  o.priceType = price == 0 ? '1' : '2';
  o.price = price;
  o.volume = volume;
  SYSTEMTIME t;
  GetLocalTime(&t);
  // The remainders bound each part to two digits, so the text is always eight characters long.
  std::snprintf(o.insertTime, sizeof o.insertTime, "%02u:%02u:%02u", t.wHour % 100u, t.wMinute % 100u, t.wSecond % 100u);
  return o;
}

// The number is used up at once, whether or not an order follows: the first call returns 10000001
// and stores 10000002. FiredKey relies on this, as a number used twice in one run would be taken
// for an order already sent. Without a folder nothing is counted and each call returns 10000001.
unsigned NextPendingOrderNumber(const PendingStore &store) {
  const std::string ini = store.Ini();
  if (ini.empty()) return 10000001;
  const unsigned number = GetPrivateProfileInt("Config", "Pending", 10000001, ini.c_str());
  char next[16];
  std::snprintf(next, sizeof next, "%u", number + 1);
  WritePrivateProfileString("Config", "Pending", next, ini.c_str());
  return number;
}

void LoadPendingOrders(EArray<CNorvOrderField> &orders, const PendingStore &store) {
  // Runs backwards so that a removal does not shift elements still to be visited.
  for (int i = orders.GetSize() - 1; i >= 0; --i)
    if (orders.GetItems()[i].orderStatus == 'p') orders.RemoveAt(i);
  const std::string path = store.File();
  if (path.empty()) return;
  std::string data;
  if (!ReadTradingStore(path, &data)) {
    if (store.loaded) *store.loaded = true;
    return;
  }
  const bool magicOk = data.size() >= sizeof kMagic && std::memcmp(data.data(), kMagic, sizeof kMagic) == 0;
  // The magic is tested first, which keeps the subtraction from wrapping on a file shorter than
  // the magic. With 200-byte records, 406 bytes hold two whole ones; 450 bytes leave 44 over and
  // count as damaged, yet both whole records still load.
  bool damaged = !magicOk || (data.size() - sizeof kMagic) % sizeof(CNorvOrderField) != 0;
  bool firedKept = false;
  if (magicOk) {
    for (size_t at = sizeof kMagic; at + sizeof(CNorvOrderField) <= data.size(); at += sizeof(CNorvOrderField)) {
      CNorvOrderField o;
      // Copied out because a record starts six bytes into the buffer and need not be aligned for
      // its type.
      std::memcpy(&o, data.data() + at, sizeof o);
      if (!ValidRecord(o)) {
        damaged = true;
        continue;
      }
      // An order sent in this run is still in the file when the save after it failed; it is
      // skipped and the file rewritten below.
      if (store.fired && store.fired->count(FiredKey(store, o)) != 0) {
        firedKept = true;
        continue;
      }
      if (orders.Add(o) < 0) {
        Report("内存不足，部分预埋单未能读入。", "内存不足，部分预埋单未能读入。  ", store.owner);
        break;
      }
    }
  }
  SortOrders(orders);
  // Must come before the saves below, which WriteStore would otherwise skip.
  if (store.loaded) *store.loaded = true;
  if (damaged) {
    const std::string bad = path + ".bad";
    // The copy is taken before the rewrite, and FALSE lets it replace an earlier .bad file.
    CopyFile(path.c_str(), bad.c_str(), FALSE);
    char line[1024];
    std::snprintf(line, sizeof line, "预埋单文件 %s 已损坏，原文件保存为 %s。", path.c_str(), bad.c_str());
    WriteTradeLog('c', line, 1);
    SavePendingOrders(orders, store);
  } else if (firedKept) {
    WriteTradeLog('c', "已触发的预埋单不再读入。", 1);
    WriteStore(orders, store);
  }
}

int SavePendingOrders(const EArray<CNorvOrderField> &orders, const PendingStore &store) {
  if (store.File().empty()) return orders.GetSize();
  if (!WriteStore(orders, store)) {
    Report("写文件失败，预埋单无法保存。", "写文件失败，预埋单无法保存。  ", store.owner);
  }
  // The orders are logged even when the write failed.
  LogPendingOrders(orders);
  return orders.GetSize();
}

int DeletePendingOrder(EArray<CNorvOrderField> &orders, const PendingStore &store,
                       const std::function<void()> &ordersLeft) {
  int removed = 0;
  for (int i = orders.GetSize() - 1; i >= 0; --i) {
    const CNorvOrderField &o = orders.GetItems()[i];
    // o refers into the array, so the log line is written before RemoveAt.
    if (o.orderStatus != 'p' || o.submitStatus != '1') continue;
    char line[128];
    std::snprintf(line, sizeof line, "预埋单 %.12s 已被删除。", o.orderRef);
    WriteTradeLog('c', line, 1);
    orders.RemoveAt(i);
    ++removed;
  }
  if (removed > 0) {
    // The message box of a failed save keeps dispatching window messages, so the displayed list
    // has to match the array by then.
    if (ordersLeft) ordersLeft();
    SavePendingOrders(orders, store);
  }
  return removed;
}

int FirePendingOrders(EArray<CNorvOrderField> &orders, const char *exchange, bool armed, const PendingStore &store,
                      const std::function<void()> &ordersLeft) {
  if (!armed || !TradeGate.OrderInsert()) return 0;
  int removed = 0;
  bool error = false;
  // The index advances only past orders that stay; after a removal the next order has moved into
  // the same slot.
  for (int i = 0; i < orders.GetSize();) {
    // A copy, so the order can still be used whatever happens to the array during the call.
    const CNorvOrderField o = orders.GetItems()[i];
    if (o.orderStatus != 'p' || (exchange && strncasecmp(o.exchange, exchange, sizeof o.exchange) != 0)) {
      ++i;
      continue;
    }
    char line[512];
    std::snprintf(line, sizeof line, "预埋单 %.12s 触发，%.7s以%.2f%s%s%s%i手。", o.orderRef, o.contract, o.price,
                  o.direction == '0' ? "买" : "卖", OffsetWord(o.openClose), o.hedge == '3' ? "保值" : "投机", o.volume);
    WriteTradeLog('c', line, 1);
    char contract[9] = {}, exch[9] = {};
    std::memcpy(contract, o.contract, 8);
    std::memcpy(exch, o.exchange, 8);
    char orderRef[64] = {};
    char errorText[1024] = {};
    // '0' becomes 0, '3' becomes 2 and everything else 1.
    const int offset = o.openClose == '3' ? 2 : (o.openClose == '0' ? 0 : 1);
    const int r = TradeGate.OrderInsert()(contract, exch, o.price, o.volume, o.direction == '0' ? 1 : 0, offset,
                                          o.hedge != '3' ? 1 : 0, orderRef, errorText);
    errorText[sizeof errorText - 1] = 0;
    if (r != 0) {
      std::string text = errorText;
      // The one refusal that keeps an order pending. Any other error removes it like a success and
      // is reported in one box at the end, so it is not sent again.
      if (text.find("未处于开盘状态") != std::string::npos) {
        WriteTradeLog('c', "预埋单下单出错，席位仍未开盘。", 1);
        ++i;
        continue;
      }
      const size_t cut = text.find("Server message:");
      if (cut != std::string::npos) text.resize(cut);
      std::snprintf(line, sizeof line, "错误: %.12s，%s", o.orderRef, text.c_str());
      WriteTradeLog('c', line, 1);
      error = true;
    } else {
      WriteTradeLog('c', "下单完毕。", 1);
    }
    // Remembered before the file is written: should that write fail, LoadPendingOrders still
    // leaves the order out.
    if (store.fired) store.fired->insert(FiredKey(store, o));
    orders.RemoveAt(i);
    ++removed;
    // Saved before the next one goes out: a run that ends here never sends this one again.
    WriteStore(orders, store);
  }
  if (removed > 0) {
    if (ordersLeft) ordersLeft();
    // The writes inside the loop ignore their result so that no box interrupts the sending; this
    // one writes again, shows a failure once and logs what is left.
    SavePendingOrders(orders, store);
  }
  if (error) {
    MessageBox(store.owner, "预埋单执行完毕但有错误发生，请至“事件日志”中查看原因。  ", "错误",
               MB_ICONWARNING | MB_TOPMOST);
  }
  return removed;
}
