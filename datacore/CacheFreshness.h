// When a cached file of the market store is still good, and from where a partial file is
// completed: bar files, ex-rights weights, notes lists and base-information indexes.
//
// Terms:
//   market time of a file   its last-write time (UTC calendar fields) as a PACKTIME moved
//                           by the market's hour shift, the date rolling across midnight;
//   market date             the date of the market's clock (TMarketData::clock);
//   business day            of a moment, for a category: its date when its minute of the day
//                           is at least the category's opening minute + 2, otherwise the
//                           day before, stepped further back over Saturdays and Sundays.
//
// A bar file counts as current for the day once its request has been answered (merged,
// answered without bars or refused): the request ring stamps it then
// (StampAnsweredBarFile), not when the request is queued, so that a lost reply leaves the
// file as it was and the next look asks again.
//
// GUI thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "datacore/QuoteProto.h"
#include "elib/PackTime.h"
#include "platform/WinTypes.h"

class TMarketData;

// Results of CheckCachedFile.
enum : int { kCacheCurrent = 0, kCacheAsk = 1 };

// The UTC calendar fields of a file's last write; false when it cannot be opened.
bool FileWriteTimeUtc(const char *path, SYSTEMTIME *out);
// The market time of a file's last write; false when the file cannot be opened.
bool FileMarketTime(const TMarketData &market, const char *path, PACKTIME *out);
// The date (time bits clear) of the market's clock.
PACKTIME MarketDate(const TMarketData &market);
// The business day of `moment` at minute of the day `minuteOfDay` for a category.
PACKTIME BusinessDay(const TMarketData &market, int category, PACKTIME moment, int minuteOfDay);
// The business day of the market's clock for a category.
PACKTIME MarketBusinessDay(const TMarketData &market, int category);

// The bar file kind (1 one-minute, 4 five-minute, 7 hour, 8 day) that serves a chart period
// code (with its minutes for code 3, any minutes).
int BarFileKindOfPeriod(int period, int minutes);

// Decides whether the server must be asked for a cached file of instrument {market, index}
// (notes lists: market list / 2, index 0). kind: the request kind (6 and 7 bars, 13
// weights, 26 notes list, 35 base index; any other kind answers kCacheAsk). On entry the
// low byte of *first (the bar file kind) and *second (the base-index section) are taken,
// and both are set to 0; on kCacheAsk they hold what to ask from:
//   bars: *first the first date wanted (the day after the last bar), or *second the last
//         time wanted (what precedes the first bar, with the extend flag), or neither
//         (everything);
//   base index: *first the records held.
// A missing file answers kCacheAsk; stale weights, notes lists and base indexes are
// deleted.
int CheckCachedFile(int kind, int market, int index, const char *path, intptr_t *first, intptr_t *second,
                    int extend);

// A bar file written before the market date loses the records of its last stored day, which
// may have been incomplete: a day file its last 5 records (all of them when it holds fewer
// than 6); an intraday file the run of records at its end that share the last record's date
// (everything when that run covers 1,441 records or more, or when it holds fewer than 2
// records). The file's last-write time is set back to what it was, so that it still counts
// as stale. A file is cut at most once per market date in a run, so that a request that
// times out and is asked again does not cut a second day. 1 when the file was cut.
int CutStaleBarTail(TMarketData &market, const char *path, int fileKind);

// Sets a file's last-write time to the program clock (UTC, seconds 0). With createMissing a
// missing file is created empty first. 1 on success.
int StampFileWithClock(const char *path, bool createMissing = false);

// The request ring's call when a bar request (kind 6 or 7) is answered by a bar reply or a
// refusal: the bar file is stamped with the program clock, and created empty when the
// server had nothing for a file that does not exist yet (so that an instrument without bars
// is asked once a day, not after every reload).
void StampAnsweredBarFile(const REQITEM &head);

// Forgets which files were cut today (tests; a new market store).
void ResetStaleBarCuts();
