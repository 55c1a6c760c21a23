// The pure parts of the tick-detail list of the chart views: which ticks the big-order
// filter keeps, the open-interest change of a tick, the nature of a futures deal and the
// text of an index tick's amount.
#pragma once

#include <cstddef>
#include <cstdint>

#include "datacore/StockTypes.h"

// The indexes of the ticks whose volume is at least threshold x unit, in series order,
// into *rows (an E-library-free malloc'ed table of *capacity entries, doubled when full;
// when it cannot grow the rest is left out). Returns the number kept.
int FilterBigOrders(const TickRecord *ticks, int count, double threshold, double unit, int32_t **rows,
                    uint32_t *capacity);

// The open-interest change of tick i: against the tick before it, and for the first tick
// against the day record's previous open interest once that arrived (else 0).
double OpenInterestChange(const TickRecord *ticks, int i, bool dayRecordSeen, float previousOpenInterest);

// The nature of a futures deal from its open-interest change k and its volume in lots:
// "多换"/"空换", "双开", "双平", "空平"/"多平", "多开"/"空开", by the side (0 buyer-initiated).
const char *DealNature(double k, double lots, int side);

// An index tick's amount increase as "%.2f万亿", "%.2f亿", "%.2f万" or "%.2f".
void FormatIndexAmount(double amount, char *text, size_t size);
