// The pure parts of the tick-detail list of the chart views: which ticks the big-order
// filter keeps, the open-interest change of a tick, the nature of a futures deal and the
// text of an index tick's amount.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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

// ---- The broker queue of a market of kind 6 (the instrument's 244-byte extra record) ----
// Entry `row` (1..40) of one side (0 buy, 1 sell): the broker number (marker 0) or, for a
// level separator, the price step with *separator set. False beyond the side's entries.
bool BrokerQueueEntry(const STKEXT &queue, int side, int row, int *number, bool *separator);
// Its text: a separator "  -%i" (buy) or "  +%i" (sell), a broker number "%04d"; empty
// beyond the side's entries.
void BrokerQueueText(const STKEXT &queue, int side, int row, char *text, size_t size);

class TDbfTable;
// The program-wide broker table "..\cfg\Brokerlist.dbf", loaded on first use and kept.
// 0 loaded (now or before), 1 the file is missing, 2 it cannot be read as a table.
int LoadBrokerTable();
// The loaded table, or null.
TDbfTable *BrokerTable();
// Forgets the table (program exit, tests).
void ReleaseBrokerTable();
// The name of broker `number` from the table: the record with the largest "IDS" not above
// the number, its "BROKERNAME" without trailing blanks, at most 63 bytes (never half a
// character); "" for no table, no such record or a number of 0.
std::string BrokerName(int number);
