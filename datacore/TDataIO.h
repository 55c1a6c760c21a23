// The market store: the table of up to 48 markets built from "..\cfg\mkinfo.cfg", the
// lookups from an instrument handle or a code to an instrument's name-table entry, and the
// loaders that fill a caller's buffer from a market's cache and bar files and, when asked,
// queue a refresh through the request link (IRequestOps).
//
// All of its state is program-wide (static members); the object marks the time the table
// exists. While it exists it is the program's IMarketTable, from which every STKPTR derives
// its category. Everything here is for the GUI thread (the start-up thread builds it while
// the GUI thread waits in the login dialog).
#pragma once

#include <cstdint>

#include "datacore/MarketTable.h"
#include "datacore/StockTypes.h"
#include "datacore/TMarketData.h"
#include "platform/WinTypes.h"

// Progress of building the store, sent (not posted) to the progress window.
constexpr UINT WM_DATAIO_FAILED = 2725;    // building failed
constexpr UINT WM_DATAIO_PROGRESS = 2726;  // wParam market count, lParam the market being loaded
constexpr UINT WM_DATAIO_DONE = 2727;      // the table is built

constexpr uint32_t kMarketRecordSize = sizeof(MKINFO);  // 1,590

class TDataIO : public IMarketTable {
 public:
  // Installs the store as the market table, then Init(1, progress); status -1 when it fails.
  explicit TDataIO(HWND progress = nullptr);
  // Removes the market table and destroys every market (each writes its snapshot).
  ~TDataIO();
  TDataIO(const TDataIO &) = delete;
  TDataIO &operator=(const TDataIO &) = delete;

  // ---- Program-wide state ----
  static int32_t rebuildFlag;  // 1 from construction until the first table is built
  static int32_t status;       // 0 ok, -1 when building the table failed
  static int32_t marketCount;  // records of mkinfo.cfg (at most 48)
  static TMarketData *markets[kMaxMarkets];  // by market number; null when absent
  static MKINFO marketRecords[kMaxMarkets];  // the file's records as read

  // With the flag the existing markets are destroyed first; then the trading-time table,
  // the market records and one market per record, each loaded with its name table.
  // Progress messages go to `progress` when given. 1, or 0 on failure.
  int Init(int rebuild, HWND progress);
  // Reads the market records of `path` (default "..\cfg\mkinfo.cfg"): size / 1,590 whole
  // records (a partial record is ignored), at most 48. 1, or 0 when the file cannot be
  // opened or read.
  static int ReadMarketTable(const char *path = nullptr);
  // The check a downloaded market table must pass before it replaces "..\cfg\mkinfo.cfg":
  // its size is a whole number (1 to 48) of records. That number, or 0 when it is refused.
  static int CheckMarketTableFile(const char *path);

  // ---- IMarketTable ----
  int MarketCount() const override;
  BYTE GetCategory(int market, WORD index) const override;

  // ---- Lookups (any input: a market past the table, an index past the market or an
  // empty code gives null, -1 or false) ----
  static TMarketData *Market(int market);
  // The entry of a handle in packed form (market | index << 16).
  static STKNAME *GetNameEntry(DWORD stk);
  // The 7-byte trade code (not always NUL-terminated), or null.
  static const char *GetTradeCode(DWORD stk);
  // Markets from *market to the last; the first entry found, its market stored in *market.
  static STKNAME *FindCode(const char *code, int *market);
  static STKNAME *FindCodeInMarket(const char *code, int market);
  static STKNAME *FindStock(const char *code, int *market, int searchOthers);
  // The given market, then (with searchOthers) every other market in ascending order.
  static bool FindStockPtr(const char *code, int *market, STKPTR *out, int searchOthers);
  // In a market with trade codes: the entry whose trade code equals `contract` without
  // regard to case; a category-2 entry's six-character trade code also matches without
  // its third character (SR1005 and SR005).
  static STKNAME *FindByTradeCode(const char *contract, int market);
  // The first market whose folder equals `shortName` without regard to case.
  static TMarketData *FindMarket(const char *shortName);

  // ---- Loaders ----
  // Buffers given by pointer are E-library heap blocks (EMemAlloc); a smaller one is freed
  // and replaced. requestId 0 asks for no refresh; refreshes go out only while the request
  // link exists.
  static int TickCount(const STKPTR &stk);
  static int LoadTicks(const STKPTR &stk, TickRecord **buffer, int *count, DWORD requestId);
  static int LoadNnt(const STKPTR &stk, TickRecord **buffer, int *count, DWORD requestId);
  static int LoadTrd(const STKPTR &stk, MinuteRecord **buffer, int *count, TrdHeader *header, DWORD requestId);
  // buffer: kMaxTrendPoints records always suffice.
  static int LoadTrend(const STKPTR &stk, PACKTIME date, TrendRecord *buffer, int *count, DWORD requestId);
  static int MergeTrendDay(const STKPTR &stk, PACKTIME date);
  static int LoadBars(int market, const char *code, PACKTIME date, BarRecord out[2]);
  // The bars of chart period `period` (with n for the periods of any minutes or days) from
  // the market's bar files: the source bars are read into the shared bar buffer and built
  // into *buffer (allocated with (MaxDataRecords + 16) bars when null; a given buffer must
  // hold `capacity` bars). *count bars, *lastComplete 0 when the last bar is a partial
  // group. 1, or 0 on a bad argument or allocation failure.
  static int LoadPeriodBars(BarRecord **buffer, int market, const char *code, int *count, int period, int n,
                            int capacity, int moreHistory, DWORD requestId, int *lastComplete);
  // Builds period bars from the bars of one file (ascending). `out` may be `source`.
  // Returns the bars written (never more than count).
  static int AggregateBars(const BarRecord *source, int count, BarRecord *out, int period, int n, int marketKind,
                           int *lastComplete);
  // Today's period bars from today's 1-minute bars. `out` may be `source`. With runStarts
  // (room for count values), runStarts[i] is the source bar that period bar i begins with.
  static int AggregateTodayBars(const BarRecord *source, int count, BarRecord *out, int period, int n,
                                int marketKind, int *runStarts = nullptr);

  // The bar file and the capacity passed to ReadBarFile for a period (see LoadPeriodBars);
  // file type 0 when the period reads no file.
  static void PeriodSource(int period, int n, int longestDay, int capacity, int *fileType, int *fileCapacity);

 private:
  static void DestroyMarkets();
};
