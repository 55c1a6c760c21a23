// The orders of the quote board's rows: the exchange sorts by position, by code and by a
// key per row, the keys of a sorted-data reply of the quote server, and the partial sort
// of the ranking board. Window-free. GUI thread only (the field-21 keys go into the quote
// store).
//
// Direction D (descending flag of the board): D = 1 sorts positions and codes ascending
// and keys descending (largest first); D = 0 the other way. Equal elements are never
// exchanged, so the order of ties is the one the algorithms below give.
#pragma once

#include <cstddef>
#include <cstdint>

#include "datacore/StockTypes.h"
#include "quoteviews/ReportCells.h"

// Fields the board sorts itself (position, name, code) and fields it never sorts.
bool IsLocalSortField(int field);
bool IsUnsortedField(int field);
// The key a row gets when its value is missing: 0 for D = 1, 1e15 for D = 0.
double MissingSortKey(int d);
// The size of one record of a sorted-data reply for `field`: 11, 15 or 8 bytes.
int SortReplyRecordSize(int field);

// The rows by their position fields, in the order of the cocktail sort (which is stable:
// rows of equal positions keep their order), made in n log n. keys (may be null) move
// with the rows.
void SortRowsByPosition(ReportRow *rows, double *keys, int count, int d);
// The rows by (market, category, code) of their name entries, the code compared as
// unsigned bytes, in the cocktail sort's (stable) order. When a row has no name entry the
// cocktail sort itself runs and stops where it meets that row; false then.
bool SortRowsByCode(ReportRow *rows, double *keys, int count, int d);
// The one-pass shell stage over halving gaps, then the cocktail sort, by the keys.
void SortRowsByValue(ReportRow *rows, double *keys, int count, int d);
// The first `places` places get the largest (d = 1) or smallest keys in order; the rest
// stays unordered.
void SortContractsByValue(STKPTR *handles, double *keys, int count, int places, int d);

// The keys of the rows from the reply `data` (size bytes, one record per row in row order,
// field 14 with one leading record skipped). Rows the reply does not cover, failed
// conditions and keys that are not numbers get the field's fallback (MissingSortKey, 0 or
// 1.0). For field 21 each record read also stores its key into the fast-change value of
// the quote record it names, when that record lies inside the store.
void SortReplyKeys(int field, const BYTE *data, size_t size, const ReportRow *rows, int count, int d,
                   double *keys);
