// Records of the quote servers' framed TCP protocol, as the server side reads and writes
// them. The peer keeps its own copies on purpose: it does not include the terminal's
// headers, so a misreading on one side shows up as a failing exchange instead of
// cancelling itself out.
//
// All integers are little-endian; texts are GBK in fixed, zero-padded fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sim::quote {

#pragma pack(push, 1)

// Frame header in front of every body, both directions.
struct WireHead {
  uint8_t mark;         // '@' data frame; '#' slow-network notice (push link only)
  uint8_t type;         // request or reply type
  uint16_t totalParts;  // parts of the message
  uint16_t partIndex;   // 0-based
  uint16_t bodyLength;  // bytes following the header
  uint8_t compressed;   // non-zero: the body is a "WMC15" LZW stream
  uint8_t reserved;     // 0 when sent
};
static_assert(sizeof(WireHead) == 10);
static_assert(offsetof(WireHead, type) == 1);
static_assert(offsetof(WireHead, totalParts) == 2);
static_assert(offsetof(WireHead, partIndex) == 4);
static_assert(offsetof(WireHead, bodyLength) == 6);
static_assert(offsetof(WireHead, compressed) == 8);
static_assert(offsetof(WireHead, reserved) == 9);

// First login (request type 3, 64 bytes): to the balancer (hop 0) or straight to an
// information server (hop 2).
struct WireLogin {
  char user[16];
  char password[12];
  uint16_t network;  // network kind of the installation
  uint8_t zero[30];
  uint32_t hop;      // 0 balancer, 2 information server
};
static_assert(sizeof(WireLogin) == 64);
static_assert(offsetof(WireLogin, network) == 28);
static_assert(offsetof(WireLogin, hop) == 60);

// Login record handed out by a successful first login (reply type 3).
struct WireDsInfo {
  uint16_t dosDate;          // bits 0-4 day, 5-8 month, 9-15 years since 1980
  uint8_t marketRights[96];  // bit m*16+c, most significant bit first in each byte
  uint8_t infoRights[16];    // bit k-1 for information kind k, MSB first
  uint8_t address[4];        // information / real-time server, dotted parts in order
  uint32_t token1;           // sent back in the second login
  uint16_t token2;
  uint32_t token3;
};
static_assert(sizeof(WireDsInfo) == 128);
static_assert(offsetof(WireDsInfo, marketRights) == 2);
static_assert(offsetof(WireDsInfo, infoRights) == 98);
static_assert(offsetof(WireDsInfo, address) == 114);
static_assert(offsetof(WireDsInfo, token1) == 118);
static_assert(offsetof(WireDsInfo, token2) == 122);
static_assert(offsetof(WireDsInfo, token3) == 124);

// Second login (request type 207, 160 bytes) to the information server the balancer named.
struct WireLogin2 {
  char user[16];
  char password[12];
  uint16_t two;              // always 2
  uint8_t marketRights[96];  // record bytes 2..97
  uint8_t infoRights[16];    // record bytes 98..113
  uint32_t token1;           // record u32 at 118
  uint16_t token2;           // record u16 at 122
  uint32_t token3;           // record u32 at 124
  uint8_t zero[8];
};
static_assert(sizeof(WireLogin2) == 160);
static_assert(offsetof(WireLogin2, two) == 28);
static_assert(offsetof(WireLogin2, marketRights) == 30);
static_assert(offsetof(WireLogin2, infoRights) == 126);
static_assert(offsetof(WireLogin2, token1) == 142);
static_assert(offsetof(WireLogin2, token2) == 146);
static_assert(offsetof(WireLogin2, token3) == 148);
static_assert(offsetof(WireLogin2, zero) == 152);

// Head of a configuration-file request (type 206) and of every part of its reply.
struct WireConfigHead {
  char name[32];     // "MKINFO.CFG" or "SYSTIME.DAT"
  uint16_t size16;   // low 16 bits of the file size (0: file missing)
  uint32_t date;     // yyyymmdd of the last write, UTC (0: missing)
};
static_assert(sizeof(WireConfigHead) == 38);
static_assert(offsetof(WireConfigHead, size16) == 32);
static_assert(offsetof(WireConfigHead, date) == 34);

// Password change (request type 30, 40 bytes).
struct WirePasswordChange {
  char user[16];
  char password[12];
  char newPassword[12];
};
static_assert(sizeof(WirePasswordChange) == 40);
static_assert(offsetof(WirePasswordChange, newPassword) == 28);

// Server message / refusal (reply type 2): this head, then the NUL-terminated text.
struct WireServerMessage {
  uint16_t unused;
  uint8_t level;
};
static_assert(sizeof(WireServerMessage) == 3);

// Element of instrument lists: market, index in the market's name table.
struct WireStkMs {
  uint8_t market;
  uint16_t index;
};
static_assert(sizeof(WireStkMs) == 3);
static_assert(offsetof(WireStkMs, index) == 1);

// Name-table entry of one instrument (32 bytes).
struct WireStkName {
  uint8_t market;
  uint8_t category;
  char code[7];
  char name[9];
  uint32_t priceDivisor;
  uint32_t volumeUnit;
  uint8_t decimals;
  uint8_t unused27;
  uint16_t ownIndex;
  uint8_t unused30[2];
};
static_assert(sizeof(WireStkName) == 32);
static_assert(offsetof(WireStkName, code) == 2);
static_assert(offsetof(WireStkName, name) == 9);
static_assert(offsetof(WireStkName, priceDivisor) == 18);
static_assert(offsetof(WireStkName, volumeUnit) == 22);
static_assert(offsetof(WireStkName, decimals) == 26);
static_assert(offsetof(WireStkName, ownIndex) == 28);

// Trade code of an instrument (reply type 34 records, 14 bytes).
struct WireTradeCode {
  char tradeCode[7];
  char code[7];
};
static_assert(sizeof(WireTradeCode) == 14);

// One category of a market-table record (102 bytes).
struct WireMkCategory {
  uint8_t noDepth;         // see the market kinds; non-zero suppresses the depth bits
  char name[8];            // GBK, not necessarily terminated
  uint8_t unused9;
  uint8_t sessionCount;    // at most 4
  uint16_t starts[4];      // minute of the day
  uint16_t ends[4];        // minute of the day, excluded
  uint8_t unused27[65];
  uint16_t minuteIndex;    // computed by the terminal
  uint16_t tradingMinutes; // computed by the terminal
  uint8_t unused96[2];
  uint16_t openMinute;
  uint16_t closeMinute;
};
static_assert(sizeof(WireMkCategory) == 102);
static_assert(offsetof(WireMkCategory, sessionCount) == 10);
static_assert(offsetof(WireMkCategory, starts) == 11);
static_assert(offsetof(WireMkCategory, ends) == 19);
static_assert(offsetof(WireMkCategory, minuteIndex) == 92);
static_assert(offsetof(WireMkCategory, tradingMinutes) == 94);
static_assert(offsetof(WireMkCategory, openMinute) == 98);
static_assert(offsetof(WireMkCategory, closeMinute) == 100);

// One record of the market table file "mkinfo.cfg" (1,590 bytes).
struct WireMkInfo {
  uint8_t unused0;
  uint8_t kind;             // market kind
  char name[15];            // GBK
  char folder[9];           // short name and folder
  char extension[11];       // extension of the name-table and snapshot files
  int16_t hourShift;        // market clock against the program clock
  uint16_t capacity;        // largest number of instruments
  uint16_t categoryCount;   // at most 15
  WireMkCategory categories[15];
  uint8_t unused1573[17];
};
static_assert(sizeof(WireMkInfo) == 1590);
static_assert(offsetof(WireMkInfo, kind) == 1);
static_assert(offsetof(WireMkInfo, name) == 2);
static_assert(offsetof(WireMkInfo, folder) == 17);
static_assert(offsetof(WireMkInfo, extension) == 26);
static_assert(offsetof(WireMkInfo, hourShift) == 37);
static_assert(offsetof(WireMkInfo, capacity) == 39);
static_assert(offsetof(WireMkInfo, categoryCount) == 41);
static_assert(offsetof(WireMkInfo, categories) == 43);
static_assert(offsetof(WireMkInfo, unused1573) == 1573);

#pragma pack(pop)

// ---- Limits and types ----
constexpr uint8_t kMarkData = '@';
constexpr uint8_t kMarkSlow = '#';
constexpr size_t kHeadSize = sizeof(WireHead);
constexpr size_t kMaxBody = 8192;          // a received header with a longer body is bad
constexpr size_t kMaxPlainBody = 16384;    // one body decompresses to at most this
// A decoder that keeps the LZW format's capacity rule refuses a body that decodes to more
// than its capacity less 5 bytes, so a compressed body the peer sends stays within this.
constexpr size_t kMaxCompressedPlainBody = kMaxPlainBody - 5;
constexpr size_t kMaxRequestBody = 1014;   // a request frame stays within 1,024 bytes

// Request types the terminal sends on the request link.
enum RequestType : uint8_t {
  kReqHeartbeat = 1,
  kReqLogin = 3,
  kReqNameTable = 6,
  kReqMarket7 = 7,  // one byte market; the terminal has no operation that sends it
  kReqQuotes = 9,
  kReqTrades = 10,
  kReqNnt = 11,
  kReqBars = 12,
  kReqNews = 15,
  kReqNotes = 16,
  kReqWeights = 18,
  kReqTicks = 20,
  kReqBaseText = 21,
  kReqPassword = 30,
  kReqTrend = 31,
  kReqAdvice = 33,
  kReqTradeCodes = 34,
  kReqBaseIndex = 40,
  kReqBaseSection = 41,
  kReqSort = 101,
  kReqStockExtra = 102,
  kReqVersion = 202,
  kReqSysMessages = 203,
  kReqRtMessages = 204,
  kReqConfigFile = 206,
  kReqLogin2 = 207,
};

// Reply types the peer sends on the request link.
enum ReplyType : uint8_t {
  kRepMessage = 2,
  kRepLoginRecord = 3,
  kRepNameTable = 6,
  kRepQuotes = 9,
  kRepTrades = 10,
  kRepNnt = 11,
  kRepBars = 12,
  kRepNews = 15,
  kRepNotes = 16,
  kRepWeights = 18,
  kRepTicks = 20,
  kRepBaseText = 21,
  kRepPasswordChanged = 30,
  kRepTrend = 31,
  kRepAdvice = 33,
  kRepTradeCodes = 34,
  kRepBaseIndex = 40,
  kRepBaseSection = 41,
  kRepSort = 101,
  kRepStockExtra = 102,
  kRepVersion = 202,
  kRepSysMessages = 203,
  kRepRtMessages = 204,
  kRepConfigFile = 206,
  kRepLoginAccepted = 207,
};

// Frames of the push link: sent by the terminal 202 (login, u32 4), 1 (heartbeat), 100
// (subscription, 774 bytes); sent by the server 8 (128-byte records), 52 (forced logout).
enum PushType : uint8_t {
  kPushLogin = 202,
  kPushHeartbeat = 1,
  kPushSubscribe = 100,
  kPushRecords = 8,
  kPushLogout = 52,
};

// ---- Helpers ----

// The bytes of one frame: header and body as given (no checks).
std::vector<uint8_t> MakeFrame(uint8_t type, const std::vector<uint8_t> &body, uint16_t totalParts = 1,
                               uint16_t partIndex = 0, bool compressed = false, uint8_t mark = kMarkData);
// A header read from 10 bytes.
WireHead ReadHead(const uint8_t *bytes);
// Body of a server message / refusal.
std::vector<uint8_t> MakeServerMessage(uint8_t level, const std::string &text);
// Copies a text into a fixed field, zero-padded and always terminated.
void CopyField(char *field, size_t size, const std::string &text);
// A field's text up to its first NUL (or its whole size).
std::string FieldText(const char *field, size_t size);
// yyyymmdd <-> DOS date.
uint16_t DosDate(int year, int month, int day);
// Bytes of any record.
template <typename T>
std::vector<uint8_t> RecordBytes(const T &record) {
  const auto *p = reinterpret_cast<const uint8_t *>(&record);
  return std::vector<uint8_t>(p, p + sizeof(T));
}

}  // namespace sim::quote
