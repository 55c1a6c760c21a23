// The quote-server protocol as both links speak it: the 10-byte frame header, the request
// record REQITEM and the wire body of every request kind, the login records, the
// configuration-file head, the header checks, and the parsers of the replies that the
// blocking exchanges read (login, server message, version).
//
// All integers on the wire are little-endian; texts are GBK in fixed, zero-padded fields.
// Everything here is free of input and output so that it can be tested and fuzzed alone;
// the link (TNormalClnt) adds what needs files and settings (the login bodies, the
// configuration heads).
#pragma once

#include <cstddef>
#include <cstdint>

#include "datacore/StockTypes.h"
#include "platform/WinTypes.h"

// ---- Frame ----
constexpr BYTE kFrameMarkData = 0x40;      // '@'
constexpr BYTE kFrameMarkSlowNet = 0x23;   // '#', real-time link only
constexpr int kFrameHeadSize = 10;
constexpr int kMaxFrameBody = 8192;        // largest body a received header may announce
constexpr int kMaxDecodedBody = 16384;     // one body decompresses to at most this much
constexpr int kMaxRequestBody = 1014;      // so that no request frame exceeds 1,024 bytes
constexpr int kMaxRequestFrame = kFrameHeadSize + kMaxRequestBody;
constexpr int kRequestListSlots = 256;     // instrument slots of the sort and snapshot bodies

#pragma pack(push, 1)
struct PKGHEAD {
  BYTE mark;         // '@' data frame; '#' slow-network notice (real-time link)
  BYTE type;         // request or reply type
  WORD totalParts;   // parts of the message
  WORD partIndex;    // 0-based
  WORD bodyLength;   // bytes of the body that follows
  BYTE compressed;   // non-zero: the body is an LZW stream
  BYTE reserved;     // 0 when sent, not read
};
static_assert(sizeof(PKGHEAD) == 10);
static_assert(offsetof(PKGHEAD, type) == 1 && offsetof(PKGHEAD, totalParts) == 2);
static_assert(offsetof(PKGHEAD, partIndex) == 4 && offsetof(PKGHEAD, bodyLength) == 6);
static_assert(offsetof(PKGHEAD, compressed) == 8 && offsetof(PKGHEAD, reserved) == 9);

// Login record (reply type 3 and "..\cfg\dsinfo.dat").
struct DSINFO {
  WORD dosDate;              // bits 0-4 day, 5-8 month, 9-15 years since 1980
  BYTE marketRights[96];     // bit m * 16 + c, most significant bit of each byte first
  BYTE serviceRights[16];    // bit k - 1 for information kind k, most significant bit first
  BYTE serverAddress[4];     // information and real-time server, dotted parts in order
  DWORD session1;            // sent back in the second login
  WORD session2;
  DWORD session3;
};
static_assert(sizeof(DSINFO) == 128);
static_assert(offsetof(DSINFO, marketRights) == 2 && offsetof(DSINFO, serviceRights) == 98);
static_assert(offsetof(DSINFO, serverAddress) == 114 && offsetof(DSINFO, session1) == 118);
static_assert(offsetof(DSINFO, session2) == 122 && offsetof(DSINFO, session3) == 124);

// Login body of type 3.
struct LOGINBODY {
  char user[16];
  char password[12];
  WORD network;     // network kind of the installation
  BYTE zero[30];
  DWORD hop;        // 2 straight to an information server, 0 to the balancer
};
static_assert(sizeof(LOGINBODY) == 64);
static_assert(offsetof(LOGINBODY, network) == 28 && offsetof(LOGINBODY, hop) == 60);

// Login body of type 207 (second login, after the balancer).
struct LOGIN2BODY {
  char user[16];
  char password[12];
  WORD two;                // always 2
  BYTE marketRights[96];   // record bytes 2..97
  BYTE serviceRights[16];  // record bytes 98..113
  DWORD session1;          // record u32 at 118
  WORD session2;           // record u16 at 122
  DWORD session3;          // record u32 at 124
  BYTE zero[8];
};
static_assert(sizeof(LOGIN2BODY) == 160);
static_assert(offsetof(LOGIN2BODY, two) == 28 && offsetof(LOGIN2BODY, marketRights) == 30);
static_assert(offsetof(LOGIN2BODY, serviceRights) == 126 && offsetof(LOGIN2BODY, session1) == 142);
static_assert(offsetof(LOGIN2BODY, session2) == 146 && offsetof(LOGIN2BODY, session3) == 148);
static_assert(offsetof(LOGIN2BODY, zero) == 152);

// Configuration-file head: body of request 206 and the first bytes of every reply part.
struct CFGFILEHEAD {
  char name[32];     // "MKINFO.CFG" or "SYSTIME.DAT"
  WORD size16;       // low 16 bits of the local file's size (0 when missing)
  DWORD date;        // last write, UTC, year * 10000 + month * 100 + day (0 when missing)
};
static_assert(sizeof(CFGFILEHEAD) == 38);
static_assert(offsetof(CFGFILEHEAD, size16) == 32 && offsetof(CFGFILEHEAD, date) == 34);

// ---- Request bodies, by the request kinds that use them ----
struct REQ_MARKET {          // kinds 3 (type 6), 4 (type 7), 34 (type 34)
  BYTE market;
};
static_assert(sizeof(REQ_MARKET) == 1);

struct REQ_BARS {            // kinds 6, 7 (type 12)
  BYTE fileKind;
  BYTE market;
  char code[8];
  DWORD zero;
  DWORD firstDate;
  DWORD lastTime;
};
static_assert(sizeof(REQ_BARS) == 22);
static_assert(offsetof(REQ_BARS, code) == 2 && offsetof(REQ_BARS, zero) == 10);
static_assert(offsetof(REQ_BARS, firstDate) == 14 && offsetof(REQ_BARS, lastTime) == 18);

struct REQ_MARKET_VALUE_CODE {  // kinds 8 (type 21), 13 (type 18)
  BYTE market;
  DWORD value;
  char code[8];
};
static_assert(sizeof(REQ_MARKET_VALUE_CODE) == 13);
static_assert(offsetof(REQ_MARKET_VALUE_CODE, value) == 1 && offsetof(REQ_MARKET_VALUE_CODE, code) == 5);

struct REQ_NEWSLIST {        // kind 9, mode 0 (type 15)
  BYTE mode;                 // 0
  BYTE newsKind;
  DWORD direction;           // 0 newer, 1 older
  DWORD newsId;
};
static_assert(sizeof(REQ_NEWSLIST) == 10);
static_assert(offsetof(REQ_NEWSLIST, direction) == 2 && offsetof(REQ_NEWSLIST, newsId) == 6);

struct REQ_NEWSTEXT {        // kind 9, mode 2 (type 15)
  BYTE mode;                 // 2
  BYTE newsKind;
  DWORD newsId;
};
static_assert(sizeof(REQ_NEWSTEXT) == 6);
static_assert(offsetof(REQ_NEWSTEXT, newsId) == 2);

struct REQ_MODE_MARKET_CODE_VALUE {  // kinds 10 (type 10), 14 (type 20), 33 (type 31)
  BYTE mode;
  BYTE market;
  char code[8];
  DWORD value;
};
static_assert(sizeof(REQ_MODE_MARKET_CODE_VALUE) == 14);
static_assert(offsetof(REQ_MODE_MARKET_CODE_VALUE, code) == 2 && offsetof(REQ_MODE_MARKET_CODE_VALUE, value) == 10);

struct REQ_MARKET_CODE_VALUE {  // kind 11 (type 11)
  BYTE market;
  char code[8];
  DWORD value;
};
static_assert(sizeof(REQ_MARKET_CODE_VALUE) == 13);
static_assert(offsetof(REQ_MARKET_CODE_VALUE, code) == 1 && offsetof(REQ_MARKET_CODE_VALUE, value) == 9);

struct REQ_MARKET_CODE {     // kind 16 (type 102)
  BYTE market;
  char code[8];
};
static_assert(sizeof(REQ_MARKET_CODE) == 9);

struct REQ_VALUE {           // kinds 21 (type 202), 22 (type 203), 23 (type 204)
  DWORD value;
};
static_assert(sizeof(REQ_VALUE) == 4);

struct REQ_SORT {            // kind 25 (type 101)
  BYTE selector;
  DWORD noList;              // 1 when the request names a block instead of a list
  WORD count;                // element count, or the block number
  STKMS items[kRequestListSlots];
};
static_assert(sizeof(REQ_SORT) == 775);
static_assert(offsetof(REQ_SORT, noList) == 1 && offsetof(REQ_SORT, count) == 5 && offsetof(REQ_SORT, items) == 7);

struct REQ_NOTESLIST {       // kind 26 (type 16)
  BYTE mode;                 // 0
  BYTE list;
  DWORD value1;
  DWORD value2;
};
static_assert(sizeof(REQ_NOTESLIST) == 10);
static_assert(offsetof(REQ_NOTESLIST, value1) == 2 && offsetof(REQ_NOTESLIST, value2) == 6);

struct REQ_NOTE {            // kind 27 (type 16)
  BYTE mode;                 // 1
  BYTE list;
  char fileName[16];
  WORD flags;
};
static_assert(sizeof(REQ_NOTE) == 20);
static_assert(offsetof(REQ_NOTE, fileName) == 2 && offsetof(REQ_NOTE, flags) == 18);

struct REQ_QUOTES {          // kind 28 (type 9)
  STKMS items[kRequestListSlots];
  WORD count;
};
static_assert(sizeof(REQ_QUOTES) == 770);
static_assert(offsetof(REQ_QUOTES, count) == 768);

struct REQ_PASSWORD {        // kind 29 (type 30)
  char user[16];
  char password[12];
  char newPassword[12];
};
static_assert(sizeof(REQ_PASSWORD) == 40);
static_assert(offsetof(REQ_PASSWORD, password) == 16 && offsetof(REQ_PASSWORD, newPassword) == 28);

struct REQ_ADVICE {          // kind 32 (type 33)
  BYTE market;
  char code[8];
  DWORD value1;
  DWORD value2;
};
static_assert(sizeof(REQ_ADVICE) == 17);
static_assert(offsetof(REQ_ADVICE, value1) == 9 && offsetof(REQ_ADVICE, value2) == 13);

struct REQ_BASEINDEX {       // kind 35 (type 40)
  BYTE market;
  char code[8];
  BYTE section;
  DWORD value;
};
static_assert(sizeof(REQ_BASEINDEX) == 14);
static_assert(offsetof(REQ_BASEINDEX, section) == 9 && offsetof(REQ_BASEINDEX, value) == 10);

struct REQ_BASETEXT {        // kind 36 (type 41)
  BYTE market;
  char code[8];
  BYTE section;
  char title[80];
  DWORD start;
  DWORD value;
};
static_assert(sizeof(REQ_BASETEXT) == 98);
static_assert(offsetof(REQ_BASETEXT, section) == 9 && offsetof(REQ_BASETEXT, title) == 10);
static_assert(offsetof(REQ_BASETEXT, start) == 90 && offsetof(REQ_BASETEXT, value) == 94);

// Server message (reply type 2): u16 not read, level, NUL-terminated text.
struct SERVERMSGHEAD {
  WORD unused;
  BYTE level;
};
static_assert(sizeof(SERVERMSGHEAD) == 3);
#pragma pack(pop)

// ---- The request record ----
// The in-memory form of a request (the request queue holds 256 of them). `mode`, `param1`
// and `param2` are wide enough for a pointer: the login carries its record in `mode`, the
// sort request its STKMS block (EMemAlloc) in `param2`, the snapshot request its
// EArray<STKMS> in `param1`.
struct REQITEM {
  BYTE kind;
  intptr_t mode;
  WORD market;
  char code[12];
  intptr_t param1;
  intptr_t param2;
  DWORD requestNo;
  char text[80];
  DWORD owner;
  DWORD sentAt;
};

// Request kinds.
enum : BYTE {
  REQ_KIND_NAMETABLE = 3,
  REQ_KIND_MARKET7 = 4,
  REQ_KIND_BARS = 6,
  REQ_KIND_DAYBARS = 7,
  REQ_KIND_WHOLEBASE = 8,
  REQ_KIND_NEWS = 9,
  REQ_KIND_TRADES = 10,
  REQ_KIND_NNT = 11,
  REQ_KIND_WEIGHTS = 13,
  REQ_KIND_TICKS = 14,
  REQ_KIND_STOCKEXTRA = 16,
  REQ_KIND_LOGIN = 17,
  REQ_KIND_VERSION = 21,
  REQ_KIND_SYSMESSAGES = 22,
  REQ_KIND_RTMESSAGES = 23,
  REQ_KIND_SORT = 25,
  REQ_KIND_NOTESLIST = 26,
  REQ_KIND_NOTE = 27,
  REQ_KIND_QUOTES = 28,
  REQ_KIND_PASSWORD = 29,
  REQ_KIND_MKINFO = 30,
  REQ_KIND_SYSTIME = 31,
  REQ_KIND_ADVICE = 32,
  REQ_KIND_TREND = 33,
  REQ_KIND_TRADECODES = 34,
  REQ_KIND_BASEINDEX = 35,
  REQ_KIND_BASETEXT = 36,
};

// Frame types (requests and replies).
enum : BYTE {
  PKG_HEARTBEAT = 1,
  PKG_SERVERMSG = 2,
  PKG_LOGIN = 3,
  PKG_NAMETABLE = 6,
  PKG_MARKET7 = 7,
  PKG_QUOTES = 9,
  PKG_TRADES = 10,
  PKG_NNT = 11,
  PKG_BARS = 12,
  PKG_NEWS = 15,
  PKG_NOTES = 16,
  PKG_WEIGHTS = 18,
  PKG_TICKS = 20,
  PKG_WHOLEBASE = 21,
  PKG_PASSWORD = 30,
  PKG_TREND = 31,
  PKG_ADVICE = 33,
  PKG_TRADECODES = 34,
  PKG_BASEINDEX = 40,
  PKG_BASETEXT = 41,
  PKG_SORT = 101,
  PKG_STOCKEXTRA = 102,
  PKG_VERSION = 202,
  PKG_SYSMESSAGES = 203,
  PKG_RTMESSAGES = 204,
  PKG_CONFIGFILE = 206,
  PKG_LOGIN2 = 207,
};

constexpr const char *kMarketTableFileName = "MKINFO.CFG";
constexpr const char *kSysTimeFileName = "SYSTIME.DAT";

// ---- Header checks ----
// A received header is accepted when its body is at most 8,192 bytes, its mark is '@'
// (or '#' on the real-time link) and its part index is below its total parts.
bool IsValidFrameHead(const PKGHEAD &head, bool realTimeLink = false);
// A request frame's header: '@', one part, index 0, not compressed, byte 9 zero.
PKGHEAD MakeRequestHead(BYTE type, WORD bodyLength);

// ---- Request encoding ----
// Results of EncodeRequestBody besides a body length.
enum : int {
  kEncodeRefused = -1,    // the kind, the sort selector or the list cannot be encoded
  kEncodeNeedsLink = -2,  // login and configuration requests: the link builds them
};

// The wire byte of a sort selector (the request's `mode`), or -1 when it has none.
int SortSelectorByte(intptr_t mode);

// Builds the body of `request` into body (capacity bytes) and its frame type into *type.
// The body length, or kEncodeRefused / kEncodeNeedsLink. Lists longer than 256 instruments
// are refused. A refused sort request's STKMS block is freed here and its param2 cleared,
// so that whoever holds the record does not free it again.
int EncodeRequestBody(REQITEM &request, BYTE *body, int capacity, BYTE *type);

// Copies a NUL-terminated text of at most sourceMax bytes into a zeroed field of fieldSize
// bytes, keeping the last byte 0 and never cutting a GBK character in half.
void CopyWireText(char *field, size_t fieldSize, const char *source, size_t sourceMax);

// The login bodies (user name at most 15 characters, password at most 11).
void BuildLoginBody(LOGINBODY *body, const char *user, const char *password, WORD network, DWORD hop);
void BuildLogin2Body(LOGIN2BODY *body, const char *user, const char *password, const DSINFO &record);

// ---- Replies of the blocking exchanges ----
// A server message (type 2) body: its level (-1 when the body is shorter than 3 bytes) and
// its text, copied into out (outSize bytes, at least 1) bounded by the body and by outSize
// and always NUL-terminated.
int ReadServerMessage(const BYTE *body, int length, char *out, size_t outSize);

// What a login reply says.
enum LoginReply : int {
  kLoginRecord = 0,    // type 3 with a whole record (copied into *record)
  kLoginAccepted = 1,  // type 207
  kLoginRefused = 2,   // type 2; the server's text is in out
  kLoginUnknown = 3,   // any other type, or a type-3 body shorter than its record
};
LoginReply ParseLoginReply(const PKGHEAD &head, const BYTE *body, int length, DSINFO *record, char *out,
                           size_t outSize);

// The newest client version of a version reply (type 202); false for another type or a body
// shorter than 4 bytes (nothing newer then).
bool ParseVersionReply(const PKGHEAD &head, const BYTE *body, int length, DWORD *version);

// Account date of a login record: years since 1980 * 10000 + month * 100 + day.
DWORD AccountDateOf(const DSINFO &record);

// ---- Debug texts of the quote-server links ----
// The texts go to one hook, which does nothing by default. Passwords never reach it.
using DebugLogHook = void (*)(const char *text);
void SetDebugLogHook(DebugLogHook hook);
void DebugLog(const char *text);
