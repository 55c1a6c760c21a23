// The shared instrument records: the instrument handle, the name-table entry, the live
// quote record with its short history, the day and extra records, the three series
// records (ticks, minutes, bars) and the trend record, plus the change-mask bits of a
// quote push and the time search over PACKTIME-stamped records.
//
// Every record here is stored in a file or arrives in a reply, so each one is byte-exact.
// Prices are unsigned integers in units of 1 / the instrument's price divisor.
#pragma once

#include <cstddef>
#include <cstdint>

#include "elib/PackTime.h"
#include "platform/WinTypes.h"

#pragma pack(push, 1)

// ---------------------------------------------------------------------------------------
// Instrument handle.
//
// {market number, category, index in the market's name table}. The category is never
// taken from outside: every construction, copy and assignment derives it from the market
// table (IMarketTable, datacore/MarketTable.h):
//   - index 0xFFFF (no instrument): 255;
//   - a market number at or beyond the market count (also: no table installed): 255,
//     market and index kept as given, no table read;
//   - otherwise the category of the name-table entry (the market's last category when
//     the market has no name table or the index is past it).
// Two handles name the same instrument when market and index are equal.
struct STKPTR {
  BYTE market;    // 0-47
  BYTE category;  // derived; 255 for none
  WORD index;     // 0xFFFF = no instrument

  // The empty handle {255, 255, 0xFFFF}.
  STKPTR() : market(255), category(255), index(0xFFFF) {}
  // The category argument is not used: the category is derived.
  STKPTR(BYTE marketNo, BYTE categoryIgnored, WORD indexNo);
  STKPTR(const STKPTR &other);
  STKPTR &operator=(const STKPTR &other);

  // The packed form market | category << 8 | index << 16 (the lookups of the market
  // store use its market and index only).
  DWORD Packed() const {
    return static_cast<DWORD>(market) | (static_cast<DWORD>(category) << 8) | (static_cast<DWORD>(index) << 16);
  }
  // A handle from its packed form; the category byte of `packed` is ignored and derived.
  static STKPTR FromPacked(DWORD packed);
  static STKPTR Empty() { return STKPTR(); }

  bool IsEmpty() const { return index == 0xFFFF; }
  bool SameAs(const STKPTR &other) const { return market == other.market && index == other.index; }
  // Derives the category again from the current market table (after the table changed,
  // or after the 4 bytes were filled from a file or a frame).
  void Rederive();

  friend bool operator==(const STKPTR &a, const STKPTR &b) { return a.SameAs(b); }
  friend bool operator!=(const STKPTR &a, const STKPTR &b) { return !a.SameAs(b); }
};
static_assert(sizeof(STKPTR) == 4);
static_assert(offsetof(STKPTR, category) == 1 && offsetof(STKPTR, index) == 2);

// The category a handle {market, index} gets, by the rules above.
BYTE DeriveCategory(BYTE market, WORD index);

// Element of subscription lists: {market, index}, 3 bytes without padding.
struct STKMS {
  BYTE market;
  WORD index;
};
static_assert(sizeof(STKMS) == 3);
static_assert(offsetof(STKMS, index) == 1);

// ---------------------------------------------------------------------------------------
// Name-table entry (record of the name-table file).
struct STKNAME {
  BYTE market;
  BYTE category;       // index into the market's category records
  char code[7];        // zero-terminated; trailing blanks cut on load
  char name[9];        // GBK, zero-terminated; trailing blanks cut on load
  DWORD priceDivisor;  // shown price = integer price / priceDivisor
  DWORD volumeUnit;    // bar volumes read from files are divided by it (0 counts as 1)
  BYTE decimals;       // decimals shown; the views build "%.<n>f" from it
  BYTE reserved27;
  WORD selfIndex;      // own index in the name table, set on load
  BYTE reserved30[2];
};
static_assert(sizeof(STKNAME) == 32);
static_assert(offsetof(STKNAME, code) == 2 && offsetof(STKNAME, name) == 9);
static_assert(offsetof(STKNAME, priceDivisor) == 18 && offsetof(STKNAME, volumeUnit) == 22);
static_assert(offsetof(STKNAME, decimals) == 26 && offsetof(STKNAME, selfIndex) == 28);

// ---------------------------------------------------------------------------------------
// Live quote record.
struct PRICEVOL {
  DWORD price;
  float volume;
};
static_assert(sizeof(PRICEVOL) == 8);

struct STKREAL {
  DWORD reference;    // previous close or settlement; the change is measured from it
  DWORD open;
  DWORD high;
  DWORD low;
  DWORD last;         // 0 = no deal yet
  float volume;       // cumulative volume of the day
  float amount;       // amount of the day, or open interest
  float lastVolume;   // volume of the last deal
  float quickChange;  // "快速涨跌%", not written by the push
  DWORD time;         // second bits 0-5, minute 6-11, hour 12-16; top byte not part of it
  PRICEVOL bid[5];    // best first
  PRICEVOL ask[5];    // best first
  DWORD settlement;   // "结算价"

  int Second() const { return static_cast<int>(time & 0x3F); }
  int Minute() const { return static_cast<int>((time >> 6) & 0x3F); }
  int Hour() const { return static_cast<int>((time >> 12) & 0x1F); }
  // Sets the 24-bit time of the last change and keeps the top byte.
  void SetTime(int hour, int minute, int second) {
    time = (time & 0xFF000000u) | ((static_cast<DWORD>(hour) & 0x1F) << 12) |
           ((static_cast<DWORD>(minute) & 0x3F) << 6) | (static_cast<DWORD>(second) & 0x3F);
  }
};
static_assert(sizeof(STKREAL) == 124);
static_assert(offsetof(STKREAL, volume) == 20 && offsetof(STKREAL, quickChange) == 32);
static_assert(offsetof(STKREAL, time) == 36 && offsetof(STKREAL, bid) == 40);
static_assert(offsetof(STKREAL, ask) == 80 && offsetof(STKREAL, settlement) == 120);

// Change mask of a quote push.
enum : DWORD {
  CHANGE_LAST = 0x1,             // last price
  CHANGE_LASTVOLUME = 0x2,       // volume of the last deal
  CHANGE_TOTALVOLUME = 0x82,     // cumulative volume (0x80 together with 0x2)
  CHANGE_BID = 0x8,              // best bid price
  CHANGE_ASK = 0x10,             // best ask price
  CHANGE_BIDVOLUME = 0x20,       // best bid volume (from a non-zero value)
  CHANGE_ASKVOLUME = 0x40,       // best ask volume (from a non-zero value)
  CHANGE_NEWDEAL = 0x100,        // a new deal: the history was shifted
  CHANGE_BUYERDEAL = 0x200,      // with 0x100: at or above the previous best ask
  CHANGE_SELLERDEAL = 0x400,     // with 0x100: at or below the previous best bid
  CHANGE_REFERENCE = 0x800,      // reference price
  CHANGE_BIDDEPTH = 0x1000,      // a bid price of levels 2-5
  CHANGE_ASKDEPTH = 0x2000,      // an ask price of levels 2-5
  CHANGE_BIDDEPTHVOLUME = 0x4000,  // a bid volume of levels 2-5 (from a non-zero value)
  CHANGE_ASKDEPTHVOLUME = 0x8000,  // an ask volume of levels 2-5 (from a non-zero value)
};

// Short history of one instrument, newest first.
struct STKHIST {
  DWORD last[5];
  DWORD bid[5];
  DWORD ask[5];

  // A new deal: every array moves one place back (the oldest falls out) and the quote as
  // it stood just before the deal goes to place 0; a bid or ask of 0 becomes that last price.
  void Push(DWORD lastPrice, DWORD bestBid, DWORD bestAsk);
};
static_assert(sizeof(STKHIST) == 60);

// Day record of one instrument, from the quote-snapshot reply.
struct STKDAY {
  BYTE received;     // 1 = a snapshot was received
  BYTE side;         // 0 shows the long values, other values the short ones
  DWORD balance;     // "多空平衡"
  DWORD longStop;    // "多头停损"
  DWORD longProfit;  // "多头获利"
  DWORD shortStop;   // "空头停损"
  DWORD shortCover;  // "空头回补"
  float refVolume;   // reference volume of the volume ratio
};
static_assert(sizeof(STKDAY) == 26);
static_assert(offsetof(STKDAY, balance) == 2 && offsetof(STKDAY, longStop) == 6);
static_assert(offsetof(STKDAY, shortCover) == 18 && offsetof(STKDAY, refVolume) == 22);

// Extra record of one instrument, held for the technical chart's data grid.
struct STKEXT {
  int16_t value0;
  int16_t value1;
  BYTE data[240];
};
static_assert(sizeof(STKEXT) == 244);

// ---------------------------------------------------------------------------------------
// Series records.

// One deal (tick file, latest-deals file, series of kinds 1 and 2).
struct TickRecord {
  PACKTIME time;  // market clock
  DWORD price;
  float volume;   // cumulative in files, the deal's own volume in a loaded series
  float amount;   // amount or open interest, cumulative
  BYTE side;      // 0 buyer-initiated, 1 seller-initiated, 2 neither
  BYTE reserved[3];
};
static_assert(sizeof(TickRecord) == 20);
static_assert(offsetof(TickRecord, side) == 16);

// One trading minute of the day (minute-detail file, series of kind 3).
struct MinuteRecord {
  DWORD close;
  float volume;  // cumulative to the end of the minute
  float amount;  // cumulative amount, or open interest
  float money;   // cumulative sum of price x volume of the day's deals
  DWORD open;
  DWORD high;
  DWORD low;
};
static_assert(sizeof(MinuteRecord) == 28);
static_assert(offsetof(MinuteRecord, open) == 16 && offsetof(MinuteRecord, low) == 24);

// One minute of the intraday trend file.
struct TrendRecord {
  DWORD price;
  float volume;  // volume of the minute
  float amount;  // amount of the minute, or open interest
};
static_assert(sizeof(TrendRecord) == 12);

// One bar of every bar file and bar series.
struct BarRecord {
  PACKTIME time;  // end of the last minute (intraday), the date alone (day-based)
  DWORD close;
  DWORD open;
  DWORD high;
  DWORD low;
  float volume;
  float amount;   // amount or open interest
  DWORD carried;  // the value of the last source bar merged into this bar
};
static_assert(sizeof(BarRecord) == 32);
static_assert(offsetof(BarRecord, volume) == 20 && offsetof(BarRecord, carried) == 28);

#pragma pack(pop)

// ---------------------------------------------------------------------------------------
// Time routines.

// Over `count` records of `recordSize` bytes whose first 32-bit word is a PACKTIME in
// ascending order: 0 when there are none or the first is not earlier than `time`; `count`
// when the last is earlier; otherwise the position of a record equal to `time` or of the
// first record later than it. Comparisons are unsigned. A record size below 4 gives 0.
int BinarySearchTime(const void *records, int count, int recordSize, PACKTIME time);

// Month 1-12, day from 1 to the length of that month, hour at most 23, minute at most 59.
bool IsValidPackTime(PACKTIME time);
