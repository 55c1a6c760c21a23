// Push-link records of the quote-server peer: building the 128-byte records (quotes come
// from the data source), the forced-logout body, the subscription as received, and the
// three encodings of a push body: plain, an LZW "WMC15" stream, or a zlib stream (both
// with the header's compressed flag set).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/quote/QuoteRecords.h"

namespace sim::quote {

enum class PushEncoding : uint8_t { Plain, Lzw, Zlib };
const char *PushEncodingName(PushEncoding encoding);

// Encodes a plain body (at most 16,384 bytes plain, 16,379 compressed). False when the plain
// body is too large or the encoded one would not fit a frame (8,192 bytes).
bool EncodePushBody(const std::vector<uint8_t> &plain, PushEncoding encoding, std::vector<uint8_t> *out);
// The records that go into one frame of an encoding: 64 plain, 127 compressed (16,256
// bytes, within what a strict LZW decoder accepts).
size_t PushRecordsPerFrame(PushEncoding encoding);

// A subscription as the push server received it.
struct PushSubscription {
  int connection = 0;
  uint64_t seq = 0;  // position in the request log
  std::vector<WireStkMs> items;  // the first min(count, 256) slots
  uint16_t count = 0;
  uint16_t newCount = 0;
  uint16_t flag = 0;
};
// Reads a 774-byte subscription body (false for another length).
bool ParseSubscription(const std::vector<uint8_t> &body, PushSubscription *out);
// The 774-byte body of a subscription (as the terminal builds it), for tests.
std::vector<uint8_t> SubscriptionBody(const std::vector<WireStkMs> &items, uint16_t newCount, uint16_t flag);

std::vector<uint8_t> ClockRecord(uint16_t minuteOfDay);
std::vector<uint8_t> AdviceRecord(int market, int index, const WireAdvice &advice);
// News flash of a market table of marketCount markets.
std::vector<uint8_t> NewsFlashRecord(int marketCount, uint8_t kind, uint32_t id, uint32_t time,
                                     const std::string &title, bool terminated);
std::vector<uint8_t> MessagesWaitingRecord(int marketCount);
std::vector<uint8_t> LogoutBody(const std::string &text, size_t bodyLength);

}  // namespace sim::quote
