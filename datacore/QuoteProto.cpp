/*
 * Turns in-memory request records into the packed bodies that go on the wire, and reads the few
 * replies that need no further state. EncodeRequestBody picks a wire struct by request kind, has
 * it zeroed in the caller's buffer, fills it, and reports the frame type and length that
 * MakeRequestHead needs for the header in front. Texts pass through CopyWireText, so leftover
 * memory does not travel in a field. The reply parsers check type and length before they touch a
 * body. The only state that changes between calls is the debug hook.
 */
#include "datacore/QuoteProto.h"

#include <cstring>
#include <string_view>

#include "elib/EArray.h"
#include "elib/EMem.h"
#include "platform/Gbk.h"

// The length limit keeps head and body together within CFrameAssembler's buffer: 10 + 8,192 bytes.
// The last test also rejects a header announcing zero parts, because no unsigned index is below 0.
bool IsValidFrameHead(const PKGHEAD &head, bool realTimeLink) {
  if (head.bodyLength > kMaxFrameBody) return false;
  if (head.mark != kFrameMarkData && !(realTimeLink && head.mark == kFrameMarkSlowNet)) return false;
  return head.partIndex < head.totalParts;
}

PKGHEAD MakeRequestHead(BYTE type, WORD bodyLength) {
  PKGHEAD head;
  std::memset(&head, 0, sizeof head);
  head.mark = kFrameMarkData;
  head.type = type;
  head.totalParts = 1;
  head.partIndex = 0;
  head.bodyLength = bodyLength;
  return head;
}

int SortSelectorByte(intptr_t mode) {
  // Index: the request's mode; value: the wire byte, -1 where the mode has none.
  static const signed char kBytes[30] = {-1, -1, 0,  1,  2,  3,  4,  5,  6,  -1, 14, 15, 13, 16, 17,
                                         19, 20, 21, 22, 23, 18, 24, 25, 26, 7,  8,  9,  12, 10, 11};
  // The range test must precede the lookup, since mode is signed and comes straight from the
  // request. Modes 0, 1 and 9 lie within the range but have no wire byte, so EncodeRequestBody
  // refuses them as well.
  if (mode < 0 || mode >= 30) return -1;
  return kBytes[mode];
}

void CopyWireText(char *field, size_t fieldSize, const char *source, size_t sourceMax) {
  if (fieldSize == 0) return;
  // Clearing the whole field first means a null source leaves an empty text and a short one is
  // padded with zeros up to the end.
  std::memset(field, 0, fieldSize);
  if (!source) return;
  // The source may fill its array without a terminator, so the search for the NUL stops at
  // sourceMax.
  size_t n = strnlen(source, sourceMax);
  platform::CopyGbkField(field, fieldSize, std::string_view(source, n));
}

namespace {

// Lays a wire struct over the start of the caller's buffer, or gives null when it does not fit.
// Zeroing it here is what sets the fields the cases below leave alone, such as REQ_BARS::zero and
// the mode of a news list. The structs are packed, so the buffer needs no particular alignment.
template <class T>
T *Body(BYTE *body, int capacity) {
  if (capacity < static_cast<int>(sizeof(T))) return nullptr;
  std::memset(body, 0, sizeof(T));
  return reinterpret_cast<T *>(body);
}

// The record holds up to 12 bytes of code but the wire field has 8 with the last kept 0, so at
// most 7 bytes are sent.
void PutCode(char (&field)[8], const REQITEM &r) { CopyWireText(field, sizeof field, r.code, sizeof r.code); }

// Keeps the low 32 bits; a negative value wraps, so -1 goes out as 0xFFFFFFFF.
DWORD Low32(intptr_t v) { return static_cast<DWORD>(static_cast<uintptr_t>(v)); }

// The kind is tested because other requests keep plain numbers in param2, which must not be freed.
void FreeSortBlock(REQITEM &r) {
  if (r.kind == REQ_KIND_SORT && r.param2 != 0) {
    EMemFree(reinterpret_cast<void *>(r.param2));
    r.param2 = 0;
  }
}

}  // namespace

// Each case checks the capacity before writing, and *type is set only on success, so callers must
// look at the result first. The length returned is the full size of the struct, however much of it
// is used. After a successful sort encoding the STKMS block still belongs to the holder of the
// record.
int EncodeRequestBody(REQITEM &r, BYTE *body, int capacity, BYTE *type) {
  const BYTE market = static_cast<BYTE>(r.market & 0xFF);
  switch (r.kind) {
    case REQ_KIND_NAMETABLE:
    case REQ_KIND_MARKET7:
    case REQ_KIND_TRADECODES: {
      auto *b = Body<REQ_MARKET>(body, capacity);
      if (!b) return kEncodeRefused;
      b->market = market;
      *type = r.kind == REQ_KIND_NAMETABLE ? PKG_NAMETABLE : r.kind == REQ_KIND_MARKET7 ? PKG_MARKET7 : PKG_TRADECODES;
      return sizeof *b;
    }
    case REQ_KIND_BARS:
    case REQ_KIND_DAYBARS: {
      auto *b = Body<REQ_BARS>(body, capacity);
      if (!b) return kEncodeRefused;
      b->fileKind = static_cast<BYTE>(r.mode & 0xFF);
      b->market = market;
      PutCode(b->code, r);
      b->firstDate = Low32(r.param1);
      b->lastTime = Low32(r.param2);
      *type = PKG_BARS;
      return sizeof *b;
    }
    case REQ_KIND_WHOLEBASE:
    case REQ_KIND_WEIGHTS: {
      auto *b = Body<REQ_MARKET_VALUE_CODE>(body, capacity);
      if (!b) return kEncodeRefused;
      b->market = market;
      b->value = Low32(r.param1);
      PutCode(b->code, r);
      *type = r.kind == REQ_KIND_WHOLEBASE ? PKG_WHOLEBASE : PKG_WEIGHTS;
      return sizeof *b;
    }
    case REQ_KIND_NEWS:
      if (r.mode == 0) {
        auto *b = Body<REQ_NEWSLIST>(body, capacity);
        if (!b) return kEncodeRefused;
        // News and notes requests reuse the market field for their information kind or list
        // number.
        b->newsKind = market;
        b->direction = Low32(r.param2);
        b->newsId = Low32(r.param1);
        *type = PKG_NEWS;
        return sizeof *b;
      }
      if (r.mode == 2) {
        auto *b = Body<REQ_NEWSTEXT>(body, capacity);
        if (!b) return kEncodeRefused;
        b->mode = 2;
        b->newsKind = market;
        b->newsId = Low32(r.param1);
        *type = PKG_NEWS;
        return sizeof *b;
      }
      return kEncodeRefused;
    case REQ_KIND_TRADES:
    case REQ_KIND_TICKS:
    case REQ_KIND_TREND: {
      auto *b = Body<REQ_MODE_MARKET_CODE_VALUE>(body, capacity);
      if (!b) return kEncodeRefused;
      // A trend request sends mode 1 whatever the record's mode says.
      b->mode = r.kind == REQ_KIND_TREND ? 1 : static_cast<BYTE>(r.mode & 0xFF);
      b->market = market;
      PutCode(b->code, r);
      b->value = Low32(r.param1);
      *type = r.kind == REQ_KIND_TRADES ? PKG_TRADES : r.kind == REQ_KIND_TICKS ? PKG_TICKS : PKG_TREND;
      return sizeof *b;
    }
    case REQ_KIND_NNT: {
      auto *b = Body<REQ_MARKET_CODE_VALUE>(body, capacity);
      if (!b) return kEncodeRefused;
      b->market = market;
      PutCode(b->code, r);
      b->value = Low32(r.param1);
      *type = PKG_NNT;
      return sizeof *b;
    }
    case REQ_KIND_STOCKEXTRA: {
      auto *b = Body<REQ_MARKET_CODE>(body, capacity);
      if (!b) return kEncodeRefused;
      b->market = market;
      PutCode(b->code, r);
      *type = PKG_STOCKEXTRA;
      return sizeof *b;
    }
    case REQ_KIND_VERSION:
    case REQ_KIND_SYSMESSAGES:
    case REQ_KIND_RTMESSAGES: {
      auto *b = Body<REQ_VALUE>(body, capacity);
      if (!b) return kEncodeRefused;
      // Only the real-time message request carries a value; the other two send 0 even when param1
      // is set.
      b->value = r.kind == REQ_KIND_RTMESSAGES ? Low32(r.param1) : 0;
      *type = r.kind == REQ_KIND_VERSION ? PKG_VERSION : r.kind == REQ_KIND_SYSMESSAGES ? PKG_SYSMESSAGES : PKG_RTMESSAGES;
      return sizeof *b;
    }
    case REQ_KIND_SORT: {
      const int selector = SortSelectorByte(r.mode);
      const auto *items = reinterpret_cast<const STKMS *>(r.param2);
      // With a list this is the number of elements; without one it is a block number, which is why
      // the 256 limit below applies only when items is set.
      const WORD count = static_cast<WORD>(r.param1 & 0xFFFF);
      auto *b = Body<REQ_SORT>(body, capacity);
      // All reasons for refusal meet in this one test so that the block is released on each of
      // them.
      if (selector < 0 || !b || (items && count > kRequestListSlots)) {
        FreeSortBlock(r);
        return kEncodeRefused;
      }
      b->selector = static_cast<BYTE>(selector);
      b->noList = items ? 0 : 1;
      b->count = count;
      if (items) {
        // Unused slots stay zero and are sent too: a list of 3 still makes a body of 775 bytes.
        for (int i = 0; i < count; ++i) b->items[i] = items[i];
      }
      *type = PKG_SORT;
      return sizeof *b;
    }
    case REQ_KIND_NOTESLIST: {
      auto *b = Body<REQ_NOTESLIST>(body, capacity);
      if (!b) return kEncodeRefused;
      b->list = market;
      b->value1 = Low32(r.param1);
      b->value2 = Low32(r.param2);
      *type = PKG_NOTES;
      return sizeof *b;
    }
    case REQ_KIND_NOTE: {
      auto *b = Body<REQ_NOTE>(body, capacity);
      if (!b) return kEncodeRefused;
      b->mode = 1;
      b->list = market;
      // The record's text may be 80 bytes long; the wire field keeps at most 15 of them.
      CopyWireText(b->fileName, sizeof b->fileName, r.text, sizeof r.text);
      b->flags = static_cast<WORD>(r.mode & 0xFFFF);
      *type = PKG_NOTES;
      return sizeof *b;
    }
    case REQ_KIND_QUOTES: {
      const auto *list = reinterpret_cast<const EArray<STKMS> *>(r.param1);
      // A missing list counts as empty and still yields a full body of 770 bytes with count 0.
      // Unlike the sort block, the list is not freed here, even on refusal.
      const int count = list ? list->GetSize() : 0;
      auto *b = Body<REQ_QUOTES>(body, capacity);
      if (!b || count > kRequestListSlots) return kEncodeRefused;
      for (int i = 0; i < count; ++i) b->items[i] = list->GetItems()[i];
      b->count = static_cast<WORD>(count);
      *type = PKG_QUOTES;
      return sizeof *b;
    }
    case REQ_KIND_ADVICE: {
      auto *b = Body<REQ_ADVICE>(body, capacity);
      if (!b) return kEncodeRefused;
      b->market = market;
      PutCode(b->code, r);
      b->value1 = Low32(r.param1);
      b->value2 = Low32(r.param2);
      *type = PKG_ADVICE;
      return sizeof *b;
    }
    case REQ_KIND_BASEINDEX: {
      auto *b = Body<REQ_BASEINDEX>(body, capacity);
      if (!b) return kEncodeRefused;
      b->market = market;
      PutCode(b->code, r);
      b->section = static_cast<BYTE>(r.param1 & 0xFF);
      b->value = Low32(r.param2);
      *type = PKG_BASEINDEX;
      return sizeof *b;
    }
    case REQ_KIND_BASETEXT: {
      auto *b = Body<REQ_BASETEXT>(body, capacity);
      if (!b) return kEncodeRefused;
      b->market = market;
      PutCode(b->code, r);
      b->section = static_cast<BYTE>(r.mode & 0xFF);
      CopyWireText(b->title, sizeof b->title, r.text, sizeof r.text);
      b->start = Low32(r.param1);
      b->value = Low32(r.param2);
      *type = PKG_BASETEXT;
      return sizeof *b;
    }
    case REQ_KIND_LOGIN:
    case REQ_KIND_PASSWORD:
    case REQ_KIND_MKINFO:
    case REQ_KIND_SYSTIME:
      return kEncodeNeedsLink;
    default:
      return kEncodeRefused;
  }
}

// The limits 15 and 11 are the field sizes less the terminating zero.
void BuildLoginBody(LOGINBODY *body, const char *user, const char *password, WORD network, DWORD hop) {
  std::memset(body, 0, sizeof *body);
  CopyWireText(body->user, sizeof body->user, user, 15);
  CopyWireText(body->password, sizeof body->password, password, 11);
  body->network = network;
  body->hop = hop;
}

void BuildLogin2Body(LOGIN2BODY *body, const char *user, const char *password, const DSINFO &record) {
  std::memset(body, 0, sizeof *body);
  CopyWireText(body->user, sizeof body->user, user, 15);
  CopyWireText(body->password, sizeof body->password, password, 11);
  body->two = 2;
  // The rights and session values are echoed from the first login's record. They are copied piece
  // by piece because the layouts differ: the market rights sit at offset 2 in the record and 30 in
  // the body, and the server address is left out.
  std::memcpy(body->marketRights, record.marketRights, sizeof body->marketRights);
  std::memcpy(body->serviceRights, record.serviceRights, sizeof body->serviceRights);
  body->session1 = record.session1;
  body->session2 = record.session2;
  body->session3 = record.session3;
}

int ReadServerMessage(const BYTE *body, int length, char *out, size_t outSize) {
  if (outSize == 0) return -1;
  // Emptied before any check, so the caller has a valid string even when the body is too short.
  out[0] = 0;
  if (!body || length < static_cast<int>(sizeof(SERVERMSGHEAD))) return -1;
  const int level = body[2];
  // The length test above keeps this from wrapping. A body of exactly 3 bytes leaves 0 and gives
  // an empty text with a valid level.
  const size_t available = static_cast<size_t>(length) - sizeof(SERVERMSGHEAD);
  const char *text = reinterpret_cast<const char *>(body + sizeof(SERVERMSGHEAD));
  const size_t n = strnlen(text, available);
  platform::CopyGbkField(out, outSize, std::string_view(text, n));
  return level;
}

LoginReply ParseLoginReply(const PKGHEAD &head, const BYTE *body, int length, DSINFO *record, char *out,
                           size_t outSize) {
  if (outSize > 0) out[0] = 0;
  switch (head.type) {
    case PKG_SERVERMSG:
      // The level is ignored: a server message counts as a refusal even if its body is too short
      // to hold a text.
      ReadServerMessage(body, length, out, outSize);
      return kLoginRefused;
    case PKG_LOGIN:
      // Bytes beyond the 128 of the record are ignored, and a null record only skips the copy.
      if (!body || length < static_cast<int>(sizeof(DSINFO))) return kLoginUnknown;
      if (record) std::memcpy(record, body, sizeof(DSINFO));
      return kLoginRecord;
    case PKG_LOGIN2:
      return kLoginAccepted;
    default:
      return kLoginUnknown;
  }
}

bool ParseVersionReply(const PKGHEAD &head, const BYTE *body, int length, DWORD *version) {
  if (head.type != PKG_VERSION || !body || length < 4) return false;
  // Copied bytewise because the body may start at any address; *version keeps its old value when
  // the result is false.
  std::memcpy(version, body, 4);
  return true;
}

// The year stays relative to 1980. For example, 13007 holds 25, 6 and 15 in its three bit fields
// and gives 250615.
DWORD AccountDateOf(const DSINFO &record) {
  const DWORD d = record.dosDate;
  return ((d >> 9) & 0x7F) * 10000 + ((d >> 5) & 0x0F) * 100 + (d & 0x1F);
}

namespace {
DebugLogHook g_debugLogHook = nullptr;
}

// A null hook switches the debug texts off again.
void SetDebugLogHook(DebugLogHook hook) { g_debugLogHook = hook; }

void DebugLog(const char *text) {
  if (g_debugLogHook && text) g_debugLogHook(text);
}
