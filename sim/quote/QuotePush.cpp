/*
 * Builds the records and bodies that go out on the push link and reads the subscription that comes
 * in. The builders start from zeroed bytes and fill in what they are given, so a field not set
 * goes out as zero. EncodePushBody then turns a plain body into the bytes one frame carries.
 * Nothing here keeps state between calls.
 */
#include "sim/quote/QuotePush.h"

#include <zlib.h>

#include <cstring>

#include "sim/LzwEncoder.h"

namespace sim::quote {

const char *PushEncodingName(PushEncoding encoding) {
  switch (encoding) {
    case PushEncoding::Plain: return "plain";
    case PushEncoding::Lzw: return "lzw";
    case PushEncoding::Zlib: return "zlib";
  }
  return "?";
}

bool EncodePushBody(const std::vector<uint8_t> &plain, PushEncoding encoding, std::vector<uint8_t> *out) {
  if (plain.size() > (encoding == PushEncoding::Plain ? kMaxPlainBody : kMaxCompressedPlainBody)) return false;
  switch (encoding) {
    case PushEncoding::Plain: *out = plain; break;
    case PushEncoding::Lzw: *out = LzwEncoder().Encode(plain.data(), plain.size()); break;
    case PushEncoding::Zlib: {
      // compressBound gives zlib's worst case, so compress has room to finish; size then comes
      // back as the real length and the buffer is cut to it.
      uLongf size = compressBound(static_cast<uLong>(plain.size()));
      out->assign(size, 0);
      if (compress(out->data(), &size, plain.data(), static_cast<uLong>(plain.size())) != Z_OK) return false;
      out->resize(size);
      break;
    }
  }
  // Compression can enlarge a body, so the encoded size is checked too. On this false *out already
  // holds the bytes that do not fit.
  return out->size() <= kMaxBody;
}

size_t PushRecordsPerFrame(PushEncoding encoding) {
  return encoding == PushEncoding::Plain ? kMaxBody / kPushRecordSize : kMaxCompressedPlainBody / kPushRecordSize;
}

// Leaves connection and seq alone; the caller sets them.
bool ParseSubscription(const std::vector<uint8_t> &body, PushSubscription *out) {
  if (body.size() != sizeof(WireSubscription)) return false;
  WireSubscription s;
  std::memcpy(&s, body.data(), sizeof s);
  out->count = s.count;
  out->newCount = s.newCount;
  out->flag = s.flag;
  // count stays as sent, but items stops at the 256 slots: a count of 300 gives 256 items.
  out->items.assign(s.items, s.items + (s.count < 256 ? s.count : 256));
  return true;
}

std::vector<uint8_t> SubscriptionBody(const std::vector<WireStkMs> &items, uint16_t newCount, uint16_t flag) {
  WireSubscription s{};
  const size_t n = items.size() < 256 ? items.size() : 256;
  for (size_t i = 0; i < n; ++i) s.items[i] = items[i];
  s.count = static_cast<uint16_t>(items.size());
  s.newCount = newCount;
  s.flag = flag;
  return RecordBytes(s);
}

std::vector<uint8_t> ClockRecord(uint16_t minuteOfDay) {
  WirePushClock c{};
  c.minute = minuteOfDay;
  return RecordBytes(c);
}

std::vector<uint8_t> AdviceRecord(int market, int index, const WireAdvice &advice) {
  WirePushAdvice a{};
  a.market = static_cast<uint8_t>(market);
  // The index travels shifted: 5 is sent as 10005.
  a.indexPlus = static_cast<uint16_t>(index + 10000);
  a.advice = advice;
  return RecordBytes(a);
}

std::vector<uint8_t> NewsFlashRecord(int marketCount, uint8_t kind, uint32_t id, uint32_t time,
                                     const std::string &title, bool terminated) {
  WirePushNews n{};
  // One past the market count, and the waiting hint uses two past it: with 3 markets, 4 and 5.
  n.tag = static_cast<uint8_t>(marketCount + 1);
  n.kind = kind;
  n.id = id;
  n.time = time;
  if (terminated) {
    CopyField(n.title, sizeof n.title, title);
  } else {
    CopyFieldFull(n.title, sizeof n.title, title);
  }
  return RecordBytes(n);
}

std::vector<uint8_t> MessagesWaitingRecord(int marketCount) {
  std::vector<uint8_t> r(kPushRecordSize, 0);
  r[0] = static_cast<uint8_t>(marketCount + 2);
  return r;
}

std::vector<uint8_t> LogoutBody(const std::string &text, size_t bodyLength) {
  WirePushLogout l{};
  CopyField(l.text, sizeof l.text, text);
  std::vector<uint8_t> body = RecordBytes(l);
  // The text starts at byte 20, so a shorter bodyLength can cut it and its NUL off.
  body.resize(bodyLength, 0);
  return body;
}

}  // namespace sim::quote
