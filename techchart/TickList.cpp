/*
 * Selects ticks for the chart views' deal list and turns deals and broker queue records into the
 * texts shown there. The tick and queue functions work on their arguments alone, and
 * BrokerQueueText builds on BrokerQueueEntry. Broker names come from one table shared by the whole
 * program: LoadBrokerTable has to succeed before BrokerName finds anything, and ReleaseBrokerTable
 * ends that state.
 */
#include "techchart/TickList.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>

#include "elib/TDbfTable.h"
#include "platform/Files.h"
#include "platform/Gbk.h"

int FilterBigOrders(const TickRecord *ticks, int count, double threshold, double unit, int32_t **rows,
                    uint32_t *capacity) {
  if (ticks == nullptr || rows == nullptr || capacity == nullptr) return 0;
  // The threshold is in lots and tick volumes are in single units: 500 lots with a unit of 100
  // keep ticks from 50000 up. A unit of 0 counts as 1.
  const double least = threshold * (unit != 0 ? unit : 1);
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    if (ticks[i].volume < least) continue;
    if (static_cast<uint32_t>(kept) >= *capacity) {
      // A doubling that wraps round yields a value not above the old capacity and is treated like
      // a failed realloc, which leaves the old table valid in *rows.
      const uint32_t larger = *capacity == 0 ? 1024 : *capacity * 2;
      void *grown = larger > *capacity ? std::realloc(*rows, larger * sizeof(int32_t)) : nullptr;
      if (grown == nullptr) break;  // the list ends at the ticks that fitted
      *rows = static_cast<int32_t *>(grown);
      *capacity = larger;
    }
    (*rows)[kept++] = i;
  }
  return kept;
}

double OpenInterestChange(const TickRecord *ticks, int i, bool dayRecordSeen, float previousOpenInterest) {
  if (ticks == nullptr || i < 0) return 0;
  if (i > 0) return static_cast<double>(ticks[i].amount) - ticks[i - 1].amount;
  return dayRecordSeen ? static_cast<double>(ticks[0].amount) - previousOpenInterest : 0;
}

const char *DealNature(double k, double lots, int side) {
  const long K = static_cast<long>(std::trunc(k));
  const long V = static_cast<long>(std::trunc(lots));
  // K == 0 is tested first, so a deal of zero lots lands here and not under "双开". With 10 lots, a
  // change of 10 gives "双开", -10 "双平", and 4 from side 0 "多开".
  if (K == 0) return side == 0 ? "多换" : "空换";
  if (K == V) return "双开";
  if (K == -V) return "双平";
  if (K < 0) return side == 0 ? "空平" : "多平";
  return side == 0 ? "多开" : "空开";
}

void FormatIndexAmount(double amount, char *text, size_t size) {
  if (amount >= 1e12) {
    std::snprintf(text, size, "%.2f万亿", amount / 1e12);
  } else if (amount >= 1e8) {
    std::snprintf(text, size, "%.2f亿", amount / 1e8);
  } else if (amount >= 10000) {
    std::snprintf(text, size, "%.2f万", amount / 10000);
  } else {
    std::snprintf(text, size, "%.2f", amount);
  }
}

// ---- Broker queue ----

bool BrokerQueueEntry(const STKEXT &queue, int side, int row, int *number, bool *separator) {
  const auto *bytes = reinterpret_cast<const BYTE *>(&queue);
  const int entries = side == 0 ? static_cast<uint16_t>(queue.value0) : static_cast<uint16_t>(queue.value1);
  // 40 entries per side: a larger count from the server reads no further than the record.
  if (row < 1 || row > std::min(entries, 40)) return false;
  // Three bytes an entry, a marker and a low-byte-first number: buy entries start at byte 4, sell
  // entries at 124, and sell entry 40 ends at byte 243.
  const int at = 3 * row + (side == 0 ? 1 : 121);
  *separator = bytes[at] != 0;
  *number = bytes[at + 1] | bytes[at + 2] << 8;
  return true;
}

void BrokerQueueText(const STKEXT &queue, int side, int row, char *text, size_t size) {
  if (size == 0) return;
  text[0] = 0;
  int number = 0;
  bool separator = false;
  if (!BrokerQueueEntry(queue, side, row, &number, &separator)) return;
  if (separator) {
    std::snprintf(text, size, side == 0 ? "  -%i" : "  +%i", number);
  } else {
    std::snprintf(text, size, "%04d", number);
  }
}

namespace {
TDbfTable *g_brokerTable = nullptr;
}

int LoadBrokerTable() {
  if (g_brokerTable != nullptr) return 0;
  const char *path = "..\\cfg\\Brokerlist.dbf";
  if (GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES) return 1;
  auto *table = new TDbfTable(path);
  // The table becomes the shared one only after it opened, so a failed load can be tried again.
  if (!table->Open(false)) {
    delete table;
    return 2;
  }
  g_brokerTable = table;
  return 0;
}

TDbfTable *BrokerTable() { return g_brokerTable; }

void ReleaseBrokerTable() {
  delete g_brokerTable;
  g_brokerTable = nullptr;
}

std::string BrokerName(int number) {
  TDbfTable *table = g_brokerTable;
  if (table == nullptr || number == 0) return "";
  int found = table->LocateAbove("IDS", number);
  if (found < 0) {
    // -1 also when no record's first number exceeds this one: it then lies in the last
    // range, which has no upper end (below the first range there is no broker).
    const int last = table->RecordCount() - 1;
    if (last < 0 || !table->GoTo(last)) return "";
    const char *ids = table->GetFieldText("IDS");
    if (ids == nullptr) return "";
    const long first = std::strtol(ids, nullptr, 10);
    // Broker numbers below the first range also arrive here, and they must not get the last
    // broker's name.
    if (first > number) return "";
    found = last;
  }
  if (!table->GoTo(found)) return "";
  const char *name = table->GetFieldText("BROKERNAME");
  if (name == nullptr) return "";
  std::string text(name, platform::GbkSafeLength(name, 63));
  return platform::GbkTrimmed(text);
}
