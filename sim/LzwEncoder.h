// LZW encoder of the quote servers' "WMC15" stream, for tests and the quote-server peer
// (the terminal itself only decodes).
//
// Like a server, it starts every block with 9-bit codes and next free code 259, emits 257
// and widens the codes as soon as the next free code reaches the current width's limit,
// and emits 258 and starts a new block when the dictionary is full (the next free code has
// reached 1 << maxBits). Codes are packed most significant bit first and the bit position
// runs on across blocks. Options can force earlier resets, leave out the end code, and
// split a message into several bodies of bounded size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

struct LzwEncodeOptions {
  // Widest code (9..15): the dictionary is full when the next free code reaches 1 << maxBits.
  int maxBits = 15;
  // When non-zero, a block is also reset after this many data codes.
  uint32_t resetAfterCodes = 0;
  // Finish the stream with code 256 (a server always does; false makes a stream that just
  // stops after its last code).
  bool endCode = true;
};

// What one Encode call emitted.
struct LzwEncodeStats {
  uint32_t dataCodes = 0;   // literal and dictionary codes
  uint32_t widenCodes = 0;  // 257
  uint32_t resetCodes = 0;  // 258
};

class LzwEncoder {
 public:
  explicit LzwEncoder(const LzwEncodeOptions &options = {});

  // The whole stream: "WMC15" and the codes of data.
  std::vector<uint8_t> Encode(const void *data, size_t size);
  // Counts of the last Encode call.
  const LzwEncodeStats &Stats() const { return stats_; }

  // A message split into bodies the way a server frames it: every body is a stream of its
  // own, decodes to at most maxPlainPerPart bytes and is at most maxBodyPerPart bytes long
  // (maxBodyPerPart must leave room for the mark and a few codes, at least 16). An empty
  // message gives one body.
  std::vector<std::vector<uint8_t>> EncodeParts(const void *data, size_t size, size_t maxPlainPerPart,
                                                size_t maxBodyPerPart);

 private:
  LzwEncodeOptions options_;
  LzwEncodeStats stats_;
};

// Writes "WMC15" (unless told not to) and codes of any width, most significant bit first,
// for hand-made streams in tests.
class LzwCodeWriter {
 public:
  explicit LzwCodeWriter(bool withMark = true);
  void Put(uint32_t code, int width);
  // The bytes so far; a last partial byte is padded with zero bits.
  std::vector<uint8_t> Bytes() const;
  // Bits written after the mark.
  size_t BitCount() const { return bitCount_; }

 private:
  std::vector<uint8_t> bytes_;
  size_t bitCount_ = 0;
  uint32_t acc_ = 0;  // pending bits, fewer than 8
  int pending_ = 0;
};

}  // namespace sim
