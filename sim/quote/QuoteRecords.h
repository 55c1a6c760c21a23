// Records that the quote-server peer reads in requests and writes into replies and push
// frames, beyond the login records of QuoteWire.h: the bodies of the data requests, the
// records of every reply (snapshots, ticks, minutes, trends, bars, weights, advice, news,
// notes, base information, extra records) and the 128-byte push records. Like
// QuoteWire.h, the peer keeps its own copies on purpose and never includes the
// terminal's headers.
//
// Times: a packed time is year << 20 | month << 16 | day << 11 | hour << 6 | minute; a
// date is a packed time with its low 11 bits zero. News and notes carry their item time
// as hhmm << 20 | yymmdd (decimal numbers).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/quote/QuoteWire.h"

namespace sim::quote {

// ---- Packed times ----
using PackedTime = uint32_t;
constexpr PackedTime PackTime(int year, int month, int day, int hour = 0, int minute = 0) {
  return static_cast<PackedTime>(year) << 20 | static_cast<PackedTime>(month) << 16 |
         static_cast<PackedTime>(day) << 11 | static_cast<PackedTime>(hour) << 6 | static_cast<PackedTime>(minute);
}
constexpr int PackYear(PackedTime t) { return static_cast<int>(t >> 20); }
constexpr int PackMonth(PackedTime t) { return static_cast<int>((t >> 16) & 15); }
constexpr int PackDay(PackedTime t) { return static_cast<int>((t >> 11) & 31); }
constexpr int PackHour(PackedTime t) { return static_cast<int>((t >> 6) & 31); }
constexpr int PackMinute(PackedTime t) { return static_cast<int>(t & 63); }
constexpr PackedTime PackDate(PackedTime t) { return t & ~static_cast<PackedTime>(0x7FF); }
constexpr int MinuteOfDay(PackedTime t) { return PackHour(t) * 60 + PackMinute(t); }
// The date at a minute of the day; minute 1,440 and beyond roll into the next days.
PackedTime AtMinute(PackedTime date, int minuteOfDay);
// Whole days: days since 1970-01-01 and back.
int64_t PackDays(PackedTime date);
PackedTime DateFromDays(int64_t days);
// 0 Sunday .. 6 Saturday.
int PackWeekday(PackedTime date);
bool IsWeekend(PackedTime date);
// The packed time moved by a number of minutes (either sign), rolling the date.
PackedTime AddMinutes(PackedTime t, int64_t minutes);
// hhmm << 20 | yymmdd of a packed time.
uint32_t NewsTime(PackedTime t);
// yyyymmdd of a packed time.
uint32_t DecimalDate(PackedTime t);

#pragma pack(push, 1)

// ---- Request bodies ----

// Ticks (20), trade details (10) and one day's trend (31): mode, market, code, a value
// (records held, or the day of a trend request).
struct WireInstrumentRequest {
  uint8_t mode;
  uint8_t market;
  char code[8];
  uint32_t value;
};
static_assert(sizeof(WireInstrumentRequest) == 14);
static_assert(offsetof(WireInstrumentRequest, market) == 1);
static_assert(offsetof(WireInstrumentRequest, code) == 2);
static_assert(offsetof(WireInstrumentRequest, value) == 10);

// Latest deals (11): market, code, a value.
struct WireNntRequest {
  uint8_t market;
  char code[8];
  uint32_t value;
};
static_assert(sizeof(WireNntRequest) == 13);
static_assert(offsetof(WireNntRequest, value) == 9);

// Weights (18) and the whole base text (21): market, a value, code.
struct WireValueCodeRequest {
  uint8_t market;
  uint32_t value;
  char code[8];
};
static_assert(sizeof(WireValueCodeRequest) == 13);
static_assert(offsetof(WireValueCodeRequest, value) == 1);
static_assert(offsetof(WireValueCodeRequest, code) == 5);

// Bars (12).
struct WireBarRequest {
  uint8_t fileKind;  // 1 one-minute, 4 five-minute, 7 hour, 8 day
  uint8_t market;
  char code[8];
  uint32_t zero;
  uint32_t from;     // first date wanted (0: no lower bound)
  uint32_t to;       // last time wanted (0: no upper bound)
};
static_assert(sizeof(WireBarRequest) == 22);
static_assert(offsetof(WireBarRequest, code) == 2);
static_assert(offsetof(WireBarRequest, zero) == 10);
static_assert(offsetof(WireBarRequest, from) == 14);
static_assert(offsetof(WireBarRequest, to) == 18);

// Advice (33).
struct WireAdviceRequest {
  uint8_t market;
  char code[8];
  uint32_t from;   // first time wanted (0: all)
  uint32_t count;  // newest records wanted (0: all)
};
static_assert(sizeof(WireAdviceRequest) == 17);
static_assert(offsetof(WireAdviceRequest, from) == 9);
static_assert(offsetof(WireAdviceRequest, count) == 13);

// Instrument extra record (102).
struct WireExtraRequest {
  uint8_t market;
  char code[8];
};
static_assert(sizeof(WireExtraRequest) == 9);

// Base-information index (40).
struct WireBaseIndexRequest {
  uint8_t market;
  char code[8];
  uint8_t section;
  uint32_t held;  // records the terminal holds
};
static_assert(sizeof(WireBaseIndexRequest) == 14);
static_assert(offsetof(WireBaseIndexRequest, section) == 9);
static_assert(offsetof(WireBaseIndexRequest, held) == 10);

// Base-information text section (41).
struct WireBaseTextRequest {
  uint8_t market;
  char code[8];
  uint8_t section;
  char key[80];      // the index record's key
  uint32_t start;    // start offset in the text file; 0xFFFFFFFF: the whole file
  uint32_t length;   // bytes wanted (0: to the end)
};
static_assert(sizeof(WireBaseTextRequest) == 98);
static_assert(offsetof(WireBaseTextRequest, section) == 9);
static_assert(offsetof(WireBaseTextRequest, key) == 10);
static_assert(offsetof(WireBaseTextRequest, start) == 90);
static_assert(offsetof(WireBaseTextRequest, length) == 94);

// News list (15, mode 0) and one news text (15, mode 2).
struct WireNewsListRequest {
  uint8_t mode;         // 0
  uint8_t kind;         // 0: every kind
  uint32_t direction;   // 0 newer (ids from id on), 1 older (ids up to id)
  uint32_t id;
};
static_assert(sizeof(WireNewsListRequest) == 10);
static_assert(offsetof(WireNewsListRequest, direction) == 2);
static_assert(offsetof(WireNewsListRequest, id) == 6);
struct WireNewsTextRequest {
  uint8_t mode;  // 2
  uint8_t kind;
  uint32_t id;
};
static_assert(sizeof(WireNewsTextRequest) == 6);

// Notes list (16, mode 0) and one note file (16, mode 1).
struct WireNotesListRequest {
  uint8_t mode;  // 0
  uint8_t list;
  uint32_t value1;
  uint32_t value2;
};
static_assert(sizeof(WireNotesListRequest) == 10);
struct WireNoteRequest {
  uint8_t mode;  // 1
  uint8_t list;
  char fileName[16];
  uint16_t flags;
};
static_assert(sizeof(WireNoteRequest) == 20);
static_assert(offsetof(WireNoteRequest, fileName) == 2);
static_assert(offsetof(WireNoteRequest, flags) == 18);

// Sort data (101).
struct WireSortRequest {
  uint8_t selector;
  uint32_t byBlock;  // 1: the request names a block, 0: it carries a list
  uint16_t count;    // the list's element count, or the block number
  WireStkMs items[256];
};
static_assert(sizeof(WireSortRequest) == 775);
static_assert(offsetof(WireSortRequest, byBlock) == 1);
static_assert(offsetof(WireSortRequest, count) == 5);
static_assert(offsetof(WireSortRequest, items) == 7);

// Quote snapshot (9).
struct WireQuotesRequest {
  WireStkMs items[256];
  uint16_t count;
};
static_assert(sizeof(WireQuotesRequest) == 770);
static_assert(offsetof(WireQuotesRequest, count) == 768);

// ---- Reply records ----

// Quote snapshot (9): one instrument's day values.
struct WireDayRecord {
  uint8_t market;
  uint16_t index;
  uint8_t side;  // 0 long values apply, else short values
  uint32_t balance;
  uint32_t longStop;
  uint32_t longProfit;
  uint32_t shortStop;
  uint32_t shortCover;
  float refVolume;  // previous open interest (futures) or reference volume
};
static_assert(sizeof(WireDayRecord) == 28);
static_assert(offsetof(WireDayRecord, index) == 1);
static_assert(offsetof(WireDayRecord, side) == 3);
static_assert(offsetof(WireDayRecord, balance) == 4);
static_assert(offsetof(WireDayRecord, shortCover) == 20);
static_assert(offsetof(WireDayRecord, refVolume) == 24);

// One deal (ticks 20, latest deals 11).
struct WireTick {
  PackedTime time;
  uint32_t price;
  float volume;  // cumulative
  float third;   // amount or open interest, cumulative
  uint8_t side;  // 0 buyer-initiated, 1 seller-initiated, 2 neither
  uint8_t unused[3];
};
static_assert(sizeof(WireTick) == 20);
static_assert(offsetof(WireTick, side) == 16);

// Trade details (10): the head in front of the first part's records, then the opening
// record (the open, before any minute has traded) and one record per trading minute from
// the first.
struct WireTrdHead {
  float buyVolume;
  float sellVolume;
  uint32_t fallbackPrice;
  float fallbackThird;
};
static_assert(sizeof(WireTrdHead) == 16);
struct WireMinute {
  uint32_t close;
  float volume;  // cumulative
  float third;   // amount (cumulative) or open interest
  float money;   // cumulative price x volume
  uint32_t open;
  uint32_t high;
  uint32_t low;
};
static_assert(sizeof(WireMinute) == 28);
static_assert(offsetof(WireMinute, money) == 12);
static_assert(offsetof(WireMinute, low) == 24);

// One minute of a day's trend (31).
struct WireTrend {
  uint32_t price;
  float volume;  // of the minute
  float third;   // amount of the minute or open interest
};
static_assert(sizeof(WireTrend) == 12);

// One bar (12).
struct WireBar {
  PackedTime time;  // end of the last minute (intraday) or the date (day bars)
  uint32_t close;
  uint32_t open;
  uint32_t high;
  uint32_t low;
  float volume;
  float third;
  uint32_t carried;
};
static_assert(sizeof(WireBar) == 32);
static_assert(offsetof(WireBar, volume) == 20);
static_assert(offsetof(WireBar, carried) == 28);

// One ex-rights event (18).
struct WireWeight {
  PackedTime date;
  uint32_t bonus;        // per 10 shares, 1/10000 share
  uint32_t rights;       // per 10 shares, 1/10000 share
  uint32_t rightsPrice;  // integer price units
  uint32_t dividend;     // per 10 shares, price units
  uint32_t capitalisation;
  uint32_t totalShares;     // 10,000 shares
  uint32_t tradableShares;  // 10,000 shares
  uint32_t unused;
};
static_assert(sizeof(WireWeight) == 36);
static_assert(offsetof(WireWeight, tradableShares) == 28);

// One advice record (33, and inside push records).
struct WireAdvice {
  PackedTime time;
  uint32_t kind;
  char text[100];  // GBK
};
static_assert(sizeof(WireAdvice) == 108);

// One news-list item (15, mode 0).
struct WireNewsRecord {
  uint8_t unused;
  uint8_t kind;
  uint32_t id;
  uint32_t time;  // hhmm << 20 | yymmdd
  char title[80];
};
static_assert(sizeof(WireNewsRecord) == 90);
static_assert(offsetof(WireNewsRecord, id) == 2);
static_assert(offsetof(WireNewsRecord, time) == 6);
static_assert(offsetof(WireNewsRecord, title) == 10);

// One notes-list item (16, mode 0).
struct WireNoteRecord {
  uint8_t bits;      // two bit fields, carried unchanged
  uint8_t list;      // list number the note request names
  uint16_t flags;    // flags the note request carries
  uint16_t serial;   // carried unchanged
  char title[80];
  uint32_t time;     // hhmm << 20 | yymmdd
  char fileName[16];
  uint8_t unused[2];
};
static_assert(sizeof(WireNoteRecord) == 108);
static_assert(offsetof(WireNoteRecord, flags) == 2);
static_assert(offsetof(WireNoteRecord, serial) == 4);
static_assert(offsetof(WireNoteRecord, title) == 6);
static_assert(offsetof(WireNoteRecord, time) == 86);
static_assert(offsetof(WireNoteRecord, fileName) == 90);

// One base-information index record (40).
struct WireBaseIndex {
  uint8_t unused0[3];
  uint32_t date;   // yyyymmdd
  uint32_t time;   // hhmmss
  char title[64];
  char key[80];
  int32_t start;   // in the section's text file; -1 the whole file
  int32_t length;
  uint8_t unused163[93];
};
static_assert(sizeof(WireBaseIndex) == 256);
static_assert(offsetof(WireBaseIndex, date) == 3);
static_assert(offsetof(WireBaseIndex, time) == 7);
static_assert(offsetof(WireBaseIndex, title) == 11);
static_assert(offsetof(WireBaseIndex, key) == 75);
static_assert(offsetof(WireBaseIndex, start) == 155);
static_assert(offsetof(WireBaseIndex, length) == 159);

// Instrument extra record (102), after the market and the code.
struct WireStockExtra {
  int16_t value0;
  int16_t value1;
  uint8_t data[240];
};
static_assert(sizeof(WireStockExtra) == 244);

// ---- Push link ----

struct WireLevel {
  uint32_t price;
  float volume;
};
static_assert(sizeof(WireLevel) == 8);

// Quote record of a type-8 push frame (the u16 at 2 below 10,000).
struct WirePushQuote {
  uint16_t market;
  uint16_t index;
  uint32_t reference;
  uint32_t open;
  uint32_t high;
  uint32_t low;
  uint32_t last;
  float volume;      // cumulative
  float third;       // amount or open interest
  float lastVolume;  // volume of the last deal
  WireLevel bids[5];
  WireLevel asks[5];
  char code[8];
  uint32_t settlement;
};
static_assert(sizeof(WirePushQuote) == 128);
static_assert(offsetof(WirePushQuote, reference) == 4);
static_assert(offsetof(WirePushQuote, lastVolume) == 32);
static_assert(offsetof(WirePushQuote, bids) == 36);
static_assert(offsetof(WirePushQuote, asks) == 76);
static_assert(offsetof(WirePushQuote, code) == 116);
static_assert(offsetof(WirePushQuote, settlement) == 124);

// Clock record: market 0, the server's minute of the day (UTC), an empty code.
struct WirePushClock {
  uint16_t market;
  uint16_t minute;
  uint8_t zero[124];
};
static_assert(sizeof(WirePushClock) == 128);

// Advice record: market, index + 10,000, the advice.
struct WirePushAdvice {
  uint8_t market;
  uint8_t unused1;
  uint16_t indexPlus;
  uint8_t unused4[2];
  WireAdvice advice;
  uint8_t unused114[14];
};
static_assert(sizeof(WirePushAdvice) == 128);
static_assert(offsetof(WirePushAdvice, indexPlus) == 2);
static_assert(offsetof(WirePushAdvice, advice) == 6);

// News flash (byte 0 = number of markets + 1); instant messages waiting use byte 0 =
// number of markets + 2 and nothing else.
struct WirePushNews {
  uint8_t tag;
  uint8_t kind;
  uint32_t id;
  uint32_t time;  // hhmm << 20 | yymmdd
  char title[118];  // NUL-terminated unless it fills the field
};
static_assert(sizeof(WirePushNews) == 128);
static_assert(offsetof(WirePushNews, id) == 2);
static_assert(offsetof(WirePushNews, time) == 6);
static_assert(offsetof(WirePushNews, title) == 10);

// Subscription (frame type 100).
struct WireSubscription {
  WireStkMs items[256];
  uint16_t count;
  uint16_t newCount;  // elements at the head that were not in the previous subscription
  uint16_t flag;
};
static_assert(sizeof(WireSubscription) == 774);
static_assert(offsetof(WireSubscription, count) == 768);
static_assert(offsetof(WireSubscription, newCount) == 770);
static_assert(offsetof(WireSubscription, flag) == 772);

// Forced logout (frame type 52): the notice text starts at byte 20.
struct WirePushLogout {
  uint8_t head[20];
  char text[128];
};
static_assert(sizeof(WirePushLogout) == 148);
constexpr size_t kPushRecordSize = 128;
constexpr size_t kLogoutSize = sizeof(WirePushLogout);

#pragma pack(pop)

// Text of a fixed code field (up to its NUL, trailing blanks cut).
std::string CodeText(const char *field, size_t size);
// Copies a text into a fixed field, zero-padded, without a terminator when it fills the field.
void CopyFieldFull(char *field, size_t size, const std::string &text);
// Bytes of a run of records.
template <typename T>
std::vector<uint8_t> RecordsBytes(const std::vector<T> &records) {
  const auto *p = reinterpret_cast<const uint8_t *>(records.data());
  return std::vector<uint8_t>(p, p + records.size() * sizeof(T));
}

}  // namespace sim::quote
