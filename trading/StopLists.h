// Stop-loss/take-profit lists: one list per contract, direction and hedge key, shared by
// that key's position records (reference counted), its entries in list order, and the
// per-key ".sto" files of the investor ("<investor>stoporder\<contract><d><h>.sto": magic
// "nrstop2" and 56-byte records; "nrstop1" with 48-byte records and the old
// "stopordr.ini" are read once and rewritten).
//
// A file that cannot be read as a whole (unknown magic, too short, a cut record, a record
// with prices that are not finite) is kept as "<name>.bad" before it is rewritten, with one
// line in the event log; what could be read of it loads. A file that is there but cannot be
// read at all is left alone, as is "stopordr.ini" (TradingStores.h).
//
// GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "elib/EArray.h"
#include "trading/TradeRecords.h"

// The whole file at a program path (Windows form); false when it cannot be read. The
// engine's readers of stop lists, reports and broker texts share it.
bool ReadWholeFile(const std::string &winPath, std::string *out);

constexpr size_t kStopRecordSize = 56;
constexpr size_t kOldStopRecordSize = 48;

StopList *RetainStopList(StopList *list);
// Reference count - 1 (not below 0); at 0 every entry is freed and the result is 1: the
// caller then frees the list (FreeStopList) and clears its pointer.
int ReleaseStopList(StopList *list);
void FreeStopList(StopList *list);
int SumStopLossVolume(const StopList *list);
int SumTakeProfitVolume(const StopList *list);
int CountStopEntries(const InvestorPosition_Lite &position);
void SortStopList(InvestorPosition_Lite &position);
// Cuts the stop-loss and take-profit totals of the list down to the volume of the records
// that hold it; 1 when an entry was reduced.
int TrimStopOrders(EArray<InvestorPosition_Lite> &positions, StopList *list);
// Adds an entry to the record's list (made and shared with the key's other records when
// missing). lastPrice: the instrument's last price, the reference of a trailing stop given
// without one. 1 done or nothing to do, 0 out of memory.
int AddStopOrder(EArray<InvestorPosition_Lite> &positions, int record, int quantity, double stopLoss,
                 double trailing, double takeProfit, double reference, int dayFlag, double lastPrice,
                 unsigned tradingDay);
// Loads every record's list for the trading day (the carried day entries given that day, and
// every file written again); 1 when memory ran out.
int LoadStopOrders(EArray<InvestorPosition_Lite> &positions, const std::string &investorFolder, unsigned tradingDay,
                   const DayCarry &carry = DayCarry{});
// Writes the record's file (record -1: every record's); 1 when a file could not be written.
int SaveStopOrders(EArray<InvestorPosition_Lite> &positions, int record, bool logFlag,
                   const std::string &investorFolder);
void FreeStopLists(EArray<InvestorPosition_Lite> &positions);
// Whether a stop file could not be written at its latest save (each file counts until a
// write of it succeeds: RetryTradingStores writes what that save was to write), and the
// failed saves so far.
bool StopFilesFailing();
unsigned StopSaveFailures();
// Forgets the failing files.
void ClearStopSaveFailures();
// "<investor>stoporder\<contract><d><h>.sto", or empty when the contract is not a plain name.
std::string StopFilePath(const std::string &investorFolder, const InvestorPosition_Lite &position);
// The stop snapshot in category 's'.
void LogStopSettings(const EArray<InvestorPosition_Lite> &positions);
// Whether the lists match the position list: false from FreeStopLists (a refresh or a new
// session empties the list) until the owner of the position query has loaded them again.
bool StopListsLoaded();
void SetStopListsLoaded(bool loaded);
// An entry that fired: removed (remaining 0) or cut down to remaining units. A file that
// could not be saved since still holds the old entry; ApplyFiredStops keeps such entries
// out of the lists whatever the file says. An entry is known by its file, its set time and
// the prices no trigger or trailing step moves.
struct FiredStop {
  std::string file;
  uint32_t setTime = 0;
  double trailing = 0, takeProfit = 0;
  double stopLoss = 0;  // compared only without a trailing distance (a trailing stop moves)
  int32_t expiry = 0;
  int remaining = 0;
  bool Is(const std::string &path, const StopEntry &entry) const;
};
void RememberFiredStop(std::vector<FiredStop> &fired, const FiredStop &mark);
FiredStop FiredStopMark(const std::string &file, const StopEntry &entry, int remaining);
// Removes or cuts the entries that fired from the loaded lists and saves the changed files
// again; the number of records changed.
int ApplyFiredStops(EArray<InvestorPosition_Lite> &positions, const std::string &investorFolder,
                    const std::vector<FiredStop> &fired);
// Empties the ".sto" files of the investor that belong to no position record, after
// writing their entries to the event log; the number of files emptied.
int ClearOrphanStopFiles(const EArray<InvestorPosition_Lite> &positions, const std::string &investorFolder);
// The 56-byte file record of an entry, and back (false for prices that are not finite).
void EncodeStopEntry(const StopEntry &entry, uint8_t out[kStopRecordSize]);
bool DecodeStopEntry(const uint8_t *in, size_t size, StopEntry *entry);
