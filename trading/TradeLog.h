// The trading event log: one plain daily file per category and its enciphered companion
// in the investor's tradelog folder, "<investor>\tradelog\<day>tradere<c>.txt" / ".dat";
// the settings snapshots of category 's', the purge of old files at each log-in and the
// viewer of the event-log page.
//
// Categories: 'c' everything, '0' quick actions, '1' stop-loss/take-profit, '2' condition
// orders, 's' settings. GUI thread only.
#pragma once

#include <string>

#include "elib/EArray.h"
#include "tradegate/TradeGateRecords.h"

struct TradeParams;

// Where the log goes: the investor folder (Windows spelling, ending in '\') and the trading
// day (yyyymmdd). Empty: nothing is written.
void SetTradeLogPlace(const std::string &investorFolder, const std::string &tradeDay);
std::string TradeLogFile(char category, const char *extension);

// Appends one line: the stamp (when stamp is 1), the text and CR LF to the .txt file; the
// same as enciphered records (stamp, text, CR LF) to the .dat file under the log key of
// "..\CFG\Consign.ini" [TradeLog] LogKey. A file that cannot be opened is skipped.
void WriteTradeLog(char category, const char *text, int stamp);

// Snapshots in category 's'.
void LogTradeParameters(const TradeParams &params, bool expressOrder);
void LogPendingOrders(const EArray<CNorvOrderField> &orders);

// Deletes the old-layout files of the user folder and every "*trade*.*" of the investor's
// tradelog folder dated more than 30 days before tradingDay (yyyymmdd); a name whose date
// part is not a valid date counts as old. The number of files deleted from tradelog.
int PurgeOldTradeLogs(const std::string &userFolder, const std::string &investorFolder, unsigned tradingDay);

// The viewer: the plain file of a tab (0 "全部" = 'c', 1..3 = '0'..'2') as memo lines, with
// one empty line added; empty when the file cannot be read.
std::string TradeLogViewerText(int tabIndex);
