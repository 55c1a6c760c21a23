/*
 * Packs and unpacks the records of the quote protocol by copying their memory as it stands, so the
 * integers on the wire have the byte order of the host, which must be little-endian.
 */
#include "sim/quote/QuoteWire.h"

#include <cstring>

namespace sim::quote {

std::vector<uint8_t> MakeFrame(uint8_t type, const std::vector<uint8_t> &body, uint16_t totalParts,
                               uint16_t partIndex, bool compressed, uint8_t mark) {
  WireHead head{};
  head.mark = mark;
  head.type = type;
  head.totalParts = totalParts;
  head.partIndex = partIndex;
  head.bodyLength = static_cast<uint16_t>(body.size());
  head.compressed = compressed ? 1 : 0;
  std::vector<uint8_t> bytes(kHeadSize + body.size());
  std::memcpy(bytes.data(), &head, kHeadSize);
  if (!body.empty()) std::memcpy(bytes.data() + kHeadSize, body.data(), body.size());
  return bytes;
}

WireHead ReadHead(const uint8_t *bytes) {
  WireHead head;
  std::memcpy(&head, bytes, kHeadSize);
  return head;
}

std::vector<uint8_t> MakeServerMessage(uint8_t level, const std::string &text) {
  WireServerMessage m{};
  m.level = level;
  std::vector<uint8_t> body = RecordBytes(m);
  body.insert(body.end(), text.begin(), text.end());
  body.push_back(0);
  return body;
}

void CopyField(char *field, size_t size, const std::string &text) {
  std::memset(field, 0, size);
  if (size == 0) return;
  // Leaves the last zero in place: a 16-byte field takes at most 15 bytes of text, and longer text
  // is cut.
  std::memcpy(field, text.data(), text.size() < size - 1 ? text.size() : size - 1);
}

std::string FieldText(const char *field, size_t size) { return std::string(field, strnlen(field, size)); }

// 2024-03-15 becomes (44 << 9) | (3 << 5) | 15 = 22639.
uint16_t DosDate(int year, int month, int day) {
  return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

}  // namespace sim::quote
