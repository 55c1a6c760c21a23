/*
 * Keeps the stop-loss and take-profit entries of the position list in memory and in step with
 * their files. Records with the same contract, direction and hedge point to one reference-counted
 * list, so a change made through one record shows in the others, and the last release frees the
 * entries. Loading drops the lists held before, reads the old ini or the key's own file, sorts and
 * trims each list against the volume of its holders, then writes the files again. Fired entries
 * are remembered as marks, which must be applied after a load, because a file whose save failed
 * may still hold them. Files that belong to no record are emptied in a separate pass, which needs
 * the complete position list.
 */
#include "trading/StopLists.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "datacore/TMarketData.h"
#include "elib/EMem.h"
#include "elib/PackTime.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Profile.h"
#include "trading/TradeLog.h"
#include "trading/TradingStores.h"

namespace {

// Both magics are exactly 8 bytes with their closing zero, so the records start at offset 8 in
// either format and the magic alone decides the record size.
const char kMagic2[8] = {'n', 'r', 's', 't', 'o', 'p', '2', 0};
const char kMagic1[8] = {'n', 'r', 's', 't', 'o', 'p', '1', 0};

// Load and save share this test: an entry without units, or with neither price set, could not
// trigger and is dropped on the way in as well as on the way out.
bool Keepable(const StopEntry &e) { return e.quantity > 0 && (PriceSet(e.stopLoss) || PriceSet(e.takeProfit)); }

// The contract is compared without regard to case and at most over its field width, since a full
// field need not end with a zero.
bool SameKey(const InvestorPosition_Lite &a, const InvestorPosition_Lite &b) {
  return a.direction == b.direction && a.hedge == b.hedge && strncasecmp(a.contract, b.contract, sizeof a.contract) == 0;
}

// The count starts at 1 for the pointer the caller stores; every further record that gets the list
// must go through RetainStopList. Null when memory runs out.
StopList *NewList() {
  auto *list = static_cast<StopList *>(EMemAlloc(sizeof(StopList)));
  if (list) {
    list->first = nullptr;
    list->refCount = 1;
  }
  return list;
}

// The fields are not set here: the caller fills them and Append sets the link.
StopEntry *NewEntry() { return static_cast<StopEntry *>(EMemAlloc(sizeof(StopEntry))); }

// Adds at the tail, so the entries keep the order in which they were read or made. The link is
// cleared here because callers may fill the entry by copying a whole struct.
void Append(StopList *list, StopEntry *entry) {
  entry->next = nullptr;
  // Walking the address of the link instead of the entry makes the empty list no special case: the
  // first step then writes list->first itself.
  StopEntry **at = &list->first;
  while (*at) at = &(*at)->next;
  *at = entry;
}

uint32_t NowPacked() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  uint32_t packed = 0;
  PackDateTime32(t, packed);
  return packed;
}

// Other characters fall back to '1' here and to '0' for the hedge, so the key part of a file name
// comes from a fixed set. A changed mapping would leave the files already written under names that
// are no longer looked for.
char DirectionChar(char d) { return d == '2' ? '2' : (d == '3' ? '3' : '1'); }
char HedgeChar(char h) { return h == '1' ? '1' : (h == '3' ? '3' : '0'); }

// Copied byte by byte, so the offset needs no alignment. The value is stored in the machine's own
// byte order.
template <typename T>
void Put(uint8_t *out, size_t at, T value) {
  std::memcpy(out + at, &value, sizeof value);
}
template <typename T>
T Get(const uint8_t *in, size_t at) {
  T value;
  std::memcpy(&value, in + at, sizeof value);
  return value;
}

// Keeps a damaged file as "<name>.bad" (once) and says so in the log.
void KeepBad(const std::string &path) {
  // FALSE lets the copy replace an earlier ".bad" of the same name, so the copy kept is that of
  // the latest damage found.
  const std::string bad = path + ".bad";
  CopyFile(path.c_str(), bad.c_str(), FALSE);
  char line[1024];
  std::snprintf(line, sizeof line, "止损止盈文件 %s 已损坏，原文件保存为 %s。", path.c_str(), bad.c_str());
  WriteTradeLog('c', line, 1);
}

}  // namespace

// On failure *out is left as it was, so a caller must look at the result before the text. An empty
// file is a success with an empty text.
bool ReadWholeFile(const std::string &winPath, std::string *out) {
  const std::string native = platform::ResolvePath(winPath);
  if (native.empty()) return false;
  std::ifstream in(native, std::ios::binary);
  if (!in) return false;
  std::stringstream s;
  s << in.rdbuf();
  *out = s.str();
  return true;
}

// Null passes through, so a record can share the "no list" of an earlier record of its key without
// a test.
StopList *RetainStopList(StopList *list) {
  if (list) ++list->refCount;
  return list;
}

// With two holders the first call takes the count from 2 to 1 and returns 0; the second reaches 0,
// frees the entries and returns 1. The list header itself is left to the caller, which may still
// read the pointer until then.
int ReleaseStopList(StopList *list) {
  if (!list) return 0;
  if (list->refCount > 0) --list->refCount;
  if (list->refCount > 0) return 0;
  for (StopEntry *e = list->first; e;) {
    // The link is read before the entry is freed, because it is gone afterwards.
    StopEntry *next = e->next;
    EMemFree(e);
    e = next;
  }
  list->first = nullptr;
  return 1;
}

// Frees the header alone. Entries still linked would be lost, so ReleaseStopList must have
// returned 1 first, or the list must be empty.
void FreeStopList(StopList *list) { EMemFree(list); }

// Summed in 64 bits and held at INT32_MAX: two entries of 2,000,000,000 units give 2,147,483,647
// instead of a negative number. Null counts as 0.
int SumStopLossVolume(const StopList *list) {
  int64_t sum = 0;
  for (const StopEntry *e = list ? list->first : nullptr; e; e = e->next) sum += PriceSet(e->stopLoss) ? e->quantity : 0;
  return static_cast<int>(std::min<int64_t>(sum, INT32_MAX));
}

// An entry with both prices counts here and in SumStopLossVolume, so the two sums must not be
// added up as a number of units.
int SumTakeProfitVolume(const StopList *list) {
  int64_t sum = 0;
  for (const StopEntry *e = list ? list->first : nullptr; e; e = e->next) sum += PriceSet(e->takeProfit) ? e->quantity : 0;
  return static_cast<int>(std::min<int64_t>(sum, INT32_MAX));
}

int CountStopEntries(const InvestorPosition_Lite &position) {
  int n = 0;
  for (const StopEntry *e = position.stopList ? position.stopList->first : nullptr; e; e = e->next) ++n;
  return n;
}

// Swaps the first neighbouring pair that is out of order and starts again from the head, until a
// pass finds none. Entries are relinked, not copied, so pointers to them stay good, and equal
// entries keep their order because only a strictly smaller one moves forward.
void SortStopList(InvestorPosition_Lite &position) {
  StopList *list = position.stopList;
  if (!list) return;
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (StopEntry **at = &list->first; *at && (*at)->next; at = &(*at)->next) {
      StopEntry *a = *at, *b = a->next;
      if (CompareStopEntries(position, *b, *a) < 0) {
        a->next = b->next;
        b->next = a;
        *at = b;
        swapped = true;
        break;
      }
    }
  }
}

// Cuts entries from the head of the list, so the sort order decides which ones lose units. With 5
// units held and stops of 3 and 4, the excess of 2 leaves 1 and 4. The change is in memory alone;
// the caller saves it.
int TrimStopOrders(EArray<InvestorPosition_Lite> &positions, StopList *list) {
  if (!list || !list->first) return 0;
  int64_t size = 0;
  // Holders are found by pointer, so today's part of 3 and an older part of 2 that share the list
  // allow 5 units together.
  for (int i = 0; i < positions.GetSize(); ++i)
    if (positions.GetItems()[i].stopList == list) size += positions.GetItems()[i].volume;
  int reduced = 0;
  auto trim = [&](int64_t excess, bool (*takes)(const StopEntry &)) {
    for (StopEntry **at = &list->first; *at && excess > 0;) {
      StopEntry *e = *at;
      if (!takes(*e)) {
        at = &e->next;
        continue;
      }
      const int64_t cut = std::min<int64_t>(excess, e->quantity);
      e->quantity -= static_cast<int32_t>(cut);
      excess -= cut;
      reduced = 1;
      // An entry cut to nothing is unlinked and freed; the position in the list stays, as it now
      // names the next entry.
      if (e->quantity <= 0) {
        *at = e->next;
        EMemFree(e);
      } else {
        at = &e->next;
      }
    }
  };
  // The totals in full: a damaged file can hold quantities whose sum passes INT32_MAX, and
  // a total held at that bound leaves an excess that the next load would trim again.
  auto total = [&](bool (*counts)(const StopEntry &)) {
    int64_t sum = 0;
    for (const StopEntry *e = list->first; e; e = e->next) sum += counts(*e) ? e->quantity : 0;
    return sum;
  };
  const int64_t stops = total([](const StopEntry &e) { return PriceSet(e.stopLoss); });
  if (stops > size) trim(stops - size, [](const StopEntry &e) { return PriceSet(e.stopLoss); });
  // Counted anew after the first cut, which also shortened entries with both prices. Those now
  // total no more than the size, so cutting the entries with a profit price alone is enough to
  // remove what is left over.
  const int64_t profits = total([](const StopEntry &e) { return PriceSet(e.takeProfit); });
  if (profits > size) {
    trim(profits - size, [](const StopEntry &e) { return PriceSet(e.takeProfit) && !PriceSet(e.stopLoss); });
  }
  return reduced;
}

// Input that makes no entry returns 1 like a success, so 0 can mean memory alone. The list is
// neither sorted, trimmed nor saved here.
int AddStopOrder(EArray<InvestorPosition_Lite> &positions, int record, int quantity, double stopLoss,
                 double trailing, double takeProfit, double reference, int dayFlag, double lastPrice,
                 unsigned tradingDay) {
  if (record < 0 || record >= positions.GetSize()) return 1;
  if (quantity <= 0 || (!PriceSet(stopLoss) && !PriceSet(takeProfit))) return 1;
  InvestorPosition_Lite &p = positions.GetItems()[record];
  if (!p.stopList) {
    StopList *list = NewList();
    if (!list) return 0;
    p.stopList = list;
    // A new list goes to the other records of the key that have none, with one reference each: two
    // records end with a count of 2. Records that already hold a list keep it.
    for (int i = 0; i < positions.GetSize(); ++i) {
      InvestorPosition_Lite &other = positions.GetItems()[i];
      if (i != record && SameKey(other, p) && !other.stopList) other.stopList = RetainStopList(list);
    }
  }
  StopEntry *e = NewEntry();
  if (!e) return 0;
  e->stopLoss = stopLoss;
  e->takeProfit = takeProfit;
  e->reference = reference;
  e->trailing = PriceSet(stopLoss) ? trailing : 0;
  // A trailing stop needs a price to measure its distance from, so the last price stands in when
  // none was given.
  if (PriceSet(e->trailing) && !PriceSet(e->reference)) e->reference = lastPrice;
  e->setTime = NowPacked();
  e->quantity = quantity;
  // 0 means the entry has no end; a day entry carries the number of its trading day, which the
  // loader compares with the current one.
  e->expiry = dayFlag == 1 ? static_cast<int32_t>(tradingDay) : 0;
  Append(p.stopList, e);
  return 1;
}

// The record is cleared first, so the unused bytes at offsets 0, 12 and 52 are zero and equal
// entries give equal bytes. The offsets are the file format and must match DecodeStopEntry.
void EncodeStopEntry(const StopEntry &e, uint8_t out[kStopRecordSize]) {
  std::memset(out, 0, kStopRecordSize);
  Put<uint32_t>(out, 4, e.setTime);
  Put<int32_t>(out, 8, e.quantity);
  Put<double>(out, 16, e.stopLoss);
  Put<double>(out, 24, e.trailing);
  Put<double>(out, 32, e.takeProfit);
  Put<double>(out, 40, e.reference);
  Put<int32_t>(out, 48, e.expiry);
}

// The buffer must hold size bytes, 48 or 56. The shorter record has no expiry, so its entry
// becomes a permanent one. The quantity is not judged here; Keepable does that afterwards.
bool DecodeStopEntry(const uint8_t *in, size_t size, StopEntry *e) {
  std::memset(e, 0, sizeof *e);
  e->setTime = Get<uint32_t>(in, 4);
  e->quantity = Get<int32_t>(in, 8);
  e->stopLoss = Get<double>(in, 16);
  e->trailing = Get<double>(in, 24);
  e->takeProfit = Get<double>(in, 32);
  e->reference = Get<double>(in, 40);
  e->expiry = size >= kStopRecordSize ? Get<int32_t>(in, 48) : 0;
  return std::isfinite(e->stopLoss) && std::isfinite(e->trailing) && std::isfinite(e->takeProfit) &&
         std::isfinite(e->reference);
}

// Contract "cu01" with direction '2' and hedge '1' gives "cu0121.sto". The name test keeps a
// contract field with path characters from leading out of the folder.
std::string StopFilePath(const std::string &investorFolder, const InvestorPosition_Lite &p) {
  char contract[9] = {};
  std::memcpy(contract, p.contract, 8);
  if (investorFolder.empty() || !IsPlainFileName(contract)) return std::string();
  return investorFolder + "stoporder\\" + contract + DirectionChar(p.direction) + HedgeChar(p.hedge) + ".sto";
}

namespace {

// Reads one ".sto" file into a new list (null when there is none); *shortage on memory.
StopList *ReadStopFile(const std::string &path, unsigned tradingDay, const DayCarry &carry, bool *shortage) {
  std::string data;
  if (path.empty() || !ReadTradingStore(path, &data)) return nullptr;
  size_t recordSize = 0;
  if (data.size() >= 8 && std::memcmp(data.data(), kMagic2, 8) == 0) recordSize = kStopRecordSize;
  else if (data.size() >= 8 && std::memcmp(data.data(), kMagic1, 8) == 0) recordSize = kOldStopRecordSize;
  // The remainder is taken only once a magic has matched, so the size is at least 8 and cannot
  // wrap. A file of 130 bytes with 56-byte records leaves 122 % 56 = 10: two records load and the
  // file counts as damaged.
  bool damaged = recordSize == 0 || (data.size() - 8) % recordSize != 0;
  StopList *list = nullptr;
  if (recordSize != 0) {
    list = NewList();
    if (!list) *shortage = true;
    for (size_t at = 8; list && at + recordSize <= data.size(); at += recordSize) {
      StopEntry read;
      if (!DecodeStopEntry(reinterpret_cast<const uint8_t *>(data.data()) + at, recordSize, &read)) {
        damaged = true;
        continue;
      }
      // The carry comes before the test for old entries; the other way round, an entry meant for
      // the new day would be dropped as one of the day before.
      read.expiry = carry.Day(read.expiry, read.setTime, tradingDay);
      if (read.expiry != 0 && read.expiry < static_cast<int32_t>(tradingDay)) continue;  // an earlier day's entry
      if (!Keepable(read)) continue;
      StopEntry *e = NewEntry();
      if (!e) {
        *shortage = true;
        continue;
      }
      *e = read;
      Append(list, e);
    }
  }
  // Done before returning, because LoadStopOrders writes the file again right after reading.
  if (damaged) KeepBad(path);
  return list;
}

// The oldest store: one entry per key in "stopordr.ini" [Stop].
StopList *ReadLegacyEntry(const std::string &ini, const InvestorPosition_Lite &p, bool *shortage) {
  char key[16], value[64];
  std::snprintf(key, sizeof key, "%.8s%c%c", p.contract, DirectionChar(p.direction), HedgeChar(p.hedge));
  GetPrivateProfileString("Stop", key, "", value, sizeof value, ini.c_str());
  // The value is four numbers, each closed by a comma: "10,2,0,11," gives stop 10, trailing 2, no
  // profit and reference 11.
  double fields[4] = {};
  const char *at = value;
  for (int i = 0; i < 4; ++i) {
    const char *comma = std::strchr(at, ',');
    if (!comma) return nullptr;  // fewer than four commas
    fields[i] = std::strtod(at, nullptr);
    at = comma + 1;
  }
  // strtod also accepts "inf" and "nan", which would upset every later price comparison.
  for (double f : fields)
    if (!std::isfinite(f)) return nullptr;
  StopEntry read{};
  read.stopLoss = fields[0];
  read.trailing = PriceSet(fields[0]) ? fields[1] : 0;
  read.takeProfit = fields[2];
  read.reference = fields[3];
  // This store has no quantity, so the entry covers the whole volume of the record; its expiry
  // stays 0, a permanent entry.
  read.quantity = p.volume;
  read.setTime = NowPacked();
  if (!Keepable(read)) return nullptr;
  StopList *list = NewList();
  StopEntry *e = list ? NewEntry() : nullptr;
  if (!e) {
    *shortage = true;
    FreeStopList(list);
    return nullptr;
  }
  *e = read;
  Append(list, e);
  return list;
}

}  // namespace

// The first record of a key reads the list and later ones share it, a missing list included. The
// result tells of a memory shortage alone; damaged files are reported in the log.
int LoadStopOrders(EArray<InvestorPosition_Lite> &positions, const std::string &investorFolder, unsigned tradingDay,
                   const DayCarry &carry) {
  bool shortage = false;
  const std::string ini = investorFolder.empty() ? std::string() : investorFolder + "stopordr.ini";
  // The old store is converted (and deleted) only when it could be read.
  std::string iniBytes;
  const bool legacy = !ini.empty() && ReadTradingStore(ini, &iniBytes);
  InvestorPosition_Lite *items = positions.GetItems();
  for (int i = 0; i < positions.GetSize(); ++i) {
    InvestorPosition_Lite &p = items[i];
    // A reload starts by giving back the list held so far, so calling it twice neither leaks nor
    // doubles entries.
    if (ReleaseStopList(p.stopList)) FreeStopList(p.stopList);
    p.stopList = nullptr;
    int earlier = -1;
    for (int j = 0; j < i && earlier < 0; ++j)
      if (SameKey(items[j], p)) earlier = j;
    if (earlier >= 0) {
      p.stopList = RetainStopList(items[earlier].stopList);
      continue;
    }
    // An entry of the old store wins over the key's own file, which is read only when the old
    // store has none.
    if (legacy) p.stopList = ReadLegacyEntry(ini, p, &shortage);
    if (!p.stopList) p.stopList = ReadStopFile(StopFilePath(investorFolder, p), tradingDay, carry, &shortage);
  }
  if (legacy) {
    DeleteFile(ini.c_str());
    platform::FlushProfileCache();
  }
  // Sorted before it is trimmed, since the trim takes from the head. Going through a shared list a
  // second time changes nothing.
  for (int i = 0; i < positions.GetSize(); ++i) {
    SortStopList(items[i]);
    TrimStopOrders(positions, items[i].stopList);
  }
  SaveStopOrders(positions, -1, false, investorFolder);
  LogStopSettings(positions);
  return shortage ? 1 : 0;
}

namespace {

unsigned g_stopSaveFailures = 0;  // failed saves of stop files

}  // namespace

bool StopFilesFailing() { return TradingStoreFailing(TradingStore::Stops); }
unsigned StopSaveFailures() { return g_stopSaveFailures; }
// Clears both the failing files and the counter, so a later session starts without the failures of
// this one.
void ClearStopSaveFailures() {
  ForgetTradingStores(TradingStore::Stops);
  g_stopSaveFailures = 0;
}

// A record without entries still writes its file, with the magic alone; otherwise entries removed
// in memory would come back at the next load. A failed file does not stop the others.
int SaveStopOrders(EArray<InvestorPosition_Lite> &positions, int record, bool logFlag,
                   const std::string &investorFolder) {
  int failed = 0;
  if (!investorFolder.empty()) CreateDirectory((investorFolder + "stoporder").c_str(), nullptr);
  for (int i = 0; i < positions.GetSize(); ++i) {
    if (record >= 0 && i != record) continue;
    const InvestorPosition_Lite &p = positions.GetItems()[i];
    const std::string path = StopFilePath(investorFolder, p);
    if (path.empty()) {
      failed = 1;
      continue;
    }
    std::vector<uint8_t> data(kMagic2, kMagic2 + 8);
    for (const StopEntry *e = p.stopList ? p.stopList->first : nullptr; e; e = e->next) {
      if (!Keepable(*e)) continue;
      uint8_t rec[kStopRecordSize];
      EncodeStopEntry(*e, rec);
      data.insert(data.end(), rec, rec + kStopRecordSize);
    }
    if (!WriteTradingStore(TradingStore::Stops, path, data.data(), data.size())) {
      failed = 1;
      ++g_stopSaveFailures;
      WriteTradeLog('c', ("止损止盈单保存失败: " + path).c_str(), 1);
    }
  }
  if (logFlag) LogStopSettings(positions);
  return failed;
}

// The flag goes first, so that nothing reached from here on takes the vanishing lists for the real
// ones.
void FreeStopLists(EArray<InvestorPosition_Lite> &positions) {
  SetStopListsLoaded(false);
  for (int i = 0; i < positions.GetSize(); ++i) {
    InvestorPosition_Lite &p = positions.GetItems()[i];
    if (ReleaseStopList(p.stopList)) FreeStopList(p.stopList);
    p.stopList = nullptr;
  }
}

void LogStopSettings(const EArray<InvestorPosition_Lite> &positions) {
  WriteTradeLog('s', "当前止损止盈设置:", 1);
  for (int i = 0; i < positions.GetSize(); ++i) {
    const InvestorPosition_Lite &p = positions.GetItems()[i];
    if (!p.stopList || !p.stopList->first) continue;
    // A list shared by today's part and the older part is written from today's record.
    if (p.part != 2) {
      bool sharedWithToday = false;
      for (int j = 0; j < positions.GetSize(); ++j)
        if (j != i && positions.GetItems()[j].stopList == p.stopList && positions.GetItems()[j].part == 2) sharedWithToday = true;
      if (sharedWithToday) continue;
    }
    for (const StopEntry *e = p.stopList->first; e; e = e->next) {
      char line[512];
      std::snprintf(line, sizeof line, "%.8s%s%s %i手，止损:%.2f、浮动止损:%.2f、止盈:%.2f、参考价:%.2f，有效期：%s。",
                    p.contract, p.direction == '2' ? "买" : "卖", p.hedge == '1' ? "投" : "保", e->quantity, e->stopLoss,
                    e->trailing, e->takeProfit, e->reference, e->expiry != 0 ? "当日" : "永久");
      WriteTradeLog('s', line, 1);
    }
  }
}

namespace {

bool g_stopListsLoaded = false;

}  // namespace

bool StopListsLoaded() { return g_stopListsLoaded; }
void SetStopListsLoaded(bool loaded) { g_stopListsLoaded = loaded; }

// The prices are compared exactly: they are stored and read back as the same 8 bytes, so an
// unchanged price matches bit for bit.
bool FiredStop::Is(const std::string &path, const StopEntry &e) const {
  return setTime == e.setTime && trailing == e.trailing && takeProfit == e.takeProfit && expiry == e.expiry &&
         (PriceSet(trailing) || stopLoss == e.stopLoss) && strcasecmp(file.c_str(), path.c_str()) == 0;
}

FiredStop FiredStopMark(const std::string &file, const StopEntry &e, int remaining) {
  FiredStop f;
  f.file = file;
  f.setTime = e.setTime;
  f.trailing = e.trailing;
  f.takeProfit = e.takeProfit;
  f.stopLoss = e.stopLoss;
  f.expiry = e.expiry;
  f.remaining = remaining;
  return f;
}

// Two marks of one entry become one with the smaller rest: 3 units left and later 0 gives 0, in
// either order. A mark without a file is dropped, as there is no file to bring its entry back.
void RememberFiredStop(std::vector<FiredStop> &fired, const FiredStop &mark) {
  if (mark.file.empty()) return;
  for (FiredStop &f : fired) {
    if (f.file == mark.file && f.setTime == mark.setTime && f.trailing == mark.trailing &&
        f.takeProfit == mark.takeProfit && f.expiry == mark.expiry &&
        (PriceSet(f.trailing) || f.stopLoss == mark.stopLoss)) {
      f.remaining = std::min(f.remaining, mark.remaining);
      return;
    }
  }
  fired.push_back(mark);
}

// Must run after the load. A shared list is handled once, through its first record, so the result
// counts lists rather than records.
int ApplyFiredStops(EArray<InvestorPosition_Lite> &positions, const std::string &investorFolder,
                    const std::vector<FiredStop> &fired) {
  if (fired.empty()) return 0;
  int changedRecords = 0;
  std::set<const StopList *> seen;
  for (int i = 0; i < positions.GetSize(); ++i) {
    InvestorPosition_Lite &p = positions.GetItems()[i];
    if (!p.stopList || !seen.insert(p.stopList).second) continue;
    const std::string path = StopFilePath(investorFolder, p);
    bool changed = false;
    for (StopEntry **at = &p.stopList->first; *at;) {
      StopEntry *e = *at;
      const FiredStop *mark = nullptr;
      for (const FiredStop &f : fired)
        if (f.Is(path, *e)) mark = &f;
      // A mark only lowers: with 2 units remaining, a loaded entry of 5 becomes 2, while one of 1
      // stays as it is.
      if (!mark || e->quantity <= mark->remaining) {
        at = &e->next;
        continue;
      }
      changed = true;
      if (mark->remaining > 0) {
        e->quantity = mark->remaining;
        at = &e->next;
      } else {
        *at = e->next;
        EMemFree(e);
      }
    }
    if (!changed) continue;
    ++changedRecords;
    WriteTradeLog('c', ("已触发的止损止盈单不再读入: " + path).c_str(), 1);
    SaveStopOrders(positions, i, true, investorFolder);
  }
  return changedRecords;
}

// Paths are compared in lower case, as a file's name on disk may differ in case from the contract
// of the record.
int ClearOrphanStopFiles(const EArray<InvestorPosition_Lite> &positions, const std::string &investorFolder) {
  if (investorFolder.empty()) return 0;
  std::set<std::string> held;
  for (int i = 0; i < positions.GetSize(); ++i) {
    std::string path = StopFilePath(investorFolder, positions.GetItems()[i]);
    for (char &c : path) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    held.insert(path);
  }
  const std::string folder = investorFolder + "stoporder\\";
  // Collected first and written after the search is closed, so that rewriting files does not
  // disturb the listing.
  std::vector<std::string> orphans;
  WIN32_FIND_DATA found;
  HANDLE find = FindFirstFile((folder + "*.sto").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return 0;
  do {
    std::string path = folder + found.cFileName, lower = path;
    for (char &c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Tested again because a Windows pattern with a three-letter extension can also match longer
    // ones.
    const bool sto = lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".sto") == 0;
    if (sto && held.count(lower) == 0) orphans.push_back(path);
  } while (FindNextFile(find, &found));
  FindClose(find);
  int cleared = 0;
  for (const std::string &path : orphans) {
    std::string data;
    // A file with no more than the magic holds no entry; skipping it keeps files emptied earlier
    // from being reported again.
    if (!ReadTradingStore(path, &data) || data.size() <= 8) continue;
    char line[1024];
    std::snprintf(line, sizeof line, "止损止盈文件 %s 没有对应的持仓，已清除其中的止损止盈单:", path.c_str());
    WriteTradeLog('c', line, 1);
    const size_t size = std::memcmp(data.data(), kMagic1, 8) == 0 ? kOldStopRecordSize : kStopRecordSize;
    for (size_t at = 8; at + size <= data.size(); at += size) {
      StopEntry e;
      if (!DecodeStopEntry(reinterpret_cast<const uint8_t *>(data.data()) + at, size, &e)) continue;
      std::snprintf(line, sizeof line, "%i手，止损:%.2f、浮动止损:%.2f、止盈:%.2f，有效期：%s。", e.quantity, e.stopLoss,
                    e.trailing, e.takeProfit, e.expiry != 0 ? "当日" : "永久");
      WriteTradeLog('c', line, 1);
    }
    if (WriteTradingStore(TradingStore::Stops, path, kMagic2, sizeof kMagic2)) ++cleared;
  }
  return cleared;
}
