#include "techchart/TickList.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

int FilterBigOrders(const TickRecord *ticks, int count, double threshold, double unit, int32_t **rows,
                    uint32_t *capacity) {
  if (ticks == nullptr || rows == nullptr || capacity == nullptr) return 0;
  const double least = threshold * (unit != 0 ? unit : 1);
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    if (ticks[i].volume < least) continue;
    if (static_cast<uint32_t>(kept) >= *capacity) {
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
