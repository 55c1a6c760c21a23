/*
 * Compresses bytes by greedy longest match: Encode extends the current match through Dictionary
 * and, when it cannot grow, emits its code and records the longer string under the next free code.
 * LzwCodeWriter packs the codes into bytes. Code width, next free code and dictionary belong to
 * one block and must be reset together. EncodeParts calls Encode afresh for each body, so no
 * dictionary carries over.
 */
#include "sim/LzwEncoder.h"

#include <algorithm>
#include <cstring>

namespace sim {

namespace {

constexpr uint32_t kEndCode = 256;
constexpr uint32_t kWidenCode = 257;
constexpr uint32_t kResetCode = 258;
constexpr uint32_t kFirstEntry = 259;
constexpr int kFirstWidth = 9;

// Open-addressing map {prefix code, byte} -> code for one block.
class Dictionary {
 public:
  Dictionary() : keys_(kSlots, kEmpty), codes_(kSlots, 0) {}

  void Clear() {
    // Old values in codes_ can stay, because Find reads a code only after its key matches.
    if (used_ != 0) std::fill(keys_.begin(), keys_.end(), kEmpty);
    used_ = 0;
  }

  // The code of {prefix, byte}, or -1.
  int32_t Find(uint32_t prefix, uint8_t byte) const {
    // Prefixes stay below 1 << 15, so a key fits in 23 bits and cannot equal kEmpty.
    const uint32_t key = prefix << 8 | byte;
    for (uint32_t i = Hash(key);; i = (i + 1) & (kSlots - 1)) {
      if (keys_[i] == key) return static_cast<int32_t>(codes_[i]);
      if (keys_[i] == kEmpty) return -1;
    }
  }

  void Add(uint32_t prefix, uint8_t byte, uint32_t code) {
    const uint32_t key = prefix << 8 | byte;
    uint32_t i = Hash(key);
    while (keys_[i] != kEmpty) i = (i + 1) & (kSlots - 1);
    keys_[i] = key;
    codes_[i] = code;
    ++used_;
  }

 private:
  static constexpr uint32_t kSlots = 1u << 17;  // more than twice the largest dictionary
  static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
  static uint32_t Hash(uint32_t key) { return (key * 2654435761u) >> 15; }

  std::vector<uint32_t> keys_;
  std::vector<uint32_t> codes_;
  uint32_t used_ = 0;
};

}  // namespace

LzwCodeWriter::LzwCodeWriter(bool withMark) {
  if (withMark) bytes_.assign({'W', 'M', 'C', '1', '5'});
}

// Code 256 at 9 bits gives the byte 0x80 and leaves one zero bit pending for the next call.
void LzwCodeWriter::Put(uint32_t code, int width) {
  for (int bit = width - 1; bit >= 0; --bit) {
    acc_ = acc_ << 1 | ((code >> bit) & 1u);
    if (++pending_ == 8) {
      bytes_.push_back(static_cast<uint8_t>(acc_));
      acc_ = 0;
      pending_ = 0;
    }
  }
  bitCount_ += static_cast<size_t>(width);
}

std::vector<uint8_t> LzwCodeWriter::Bytes() const {
  std::vector<uint8_t> out = bytes_;
  if (pending_ != 0) out.push_back(static_cast<uint8_t>(acc_ << (8 - pending_)));
  return out;
}

LzwEncoder::LzwEncoder(const LzwEncodeOptions &options) : options_(options) {
  // The upper limit also keeps Dictionary sparse, which its probing loops need in order to end.
  options_.maxBits = std::clamp(options_.maxBits, 9, 15);
}

std::vector<uint8_t> LzwEncoder::Encode(const void *data, size_t size) {
  stats_ = {};
  const uint8_t *in = static_cast<const uint8_t *>(data);
  const uint32_t full = 1u << options_.maxBits;

  LzwCodeWriter out;
  Dictionary dict;
  int width = kFirstWidth;
  uint32_t nextFree = kFirstEntry;
  uint32_t codesInBlock = 0;

  auto emitData = [&](uint32_t code) {
    out.Put(code, width);
    ++stats_.dataCodes;
    ++codesInBlock;
  };

  // "ABABABA" gives 65, 66, 259 (AB) and 261 (ABA). Empty input skips all this and yields just the
  // mark and, if enabled, the end code.
  if (size > 0) {
    uint32_t w = in[0];
    for (size_t i = 1; i < size; ++i) {
      const uint8_t c = in[i];
      const int32_t found = dict.Find(w, c);
      if (found >= 0) {
        w = static_cast<uint32_t>(found);
        continue;
      }
      emitData(w);
      const bool forced = options_.resetAfterCodes != 0 && codesInBlock >= options_.resetAfterCodes;
      // Tested before Add, so the last code assigned is full - 1; the pair {w, c} is dropped on a
      // reset.
      if (forced || nextFree >= full) {
        // New block: the next code is the literal c, read at 9 bits.
        out.Put(kResetCode, width);
        ++stats_.resetCodes;
        dict.Clear();
        width = kFirstWidth;
        nextFree = kFirstEntry;
        codesInBlock = 0;
      } else {
        dict.Add(w, c, nextFree++);
        // Adding code 511 makes nextFree 512, so 257 goes out at 9 bits and later codes use 10.
        if (nextFree == (1u << width) && width < options_.maxBits) {
          // Codes up to nextFree - 1 may follow: they need one bit more from here on.
          out.Put(kWidenCode, width);
          ++stats_.widenCodes;
          ++width;
        }
      }
      w = c;
    }
    emitData(w);
  }
  if (options_.endCode) out.Put(kEndCode, width);
  return out.Bytes();
}

std::vector<std::vector<uint8_t>> LzwEncoder::EncodeParts(const void *data, size_t size, size_t maxPlainPerPart,
                                                          size_t maxBodyPerPart) {
  std::vector<std::vector<uint8_t>> parts;
  const uint8_t *in = static_cast<const uint8_t *>(data);
  maxPlainPerPart = std::max<size_t>(maxPlainPerPart, 1);
  // One plain byte needs at most 8 bytes (mark, literal, end code), so shrinking to n = 1 meets
  // this limit.
  maxBodyPerPart = std::max<size_t>(maxBodyPerPart, 16);
  size_t pos = 0;
  do {
    size_t n = std::min(maxPlainPerPart, size - pos);
    std::vector<uint8_t> body = Encode(in + pos, n);
    while (body.size() > maxBodyPerPart && n > 1) {
      // Shrink in proportion to the excess, by at least one byte.
      const size_t shrunk = static_cast<size_t>(static_cast<double>(n) * maxBodyPerPart / body.size());
      // For n = 1000, a 400-byte body and a limit of 300, the next try is 750. Size is not
      // strictly proportional to n, hence the repeated encoding.
      n = std::max<size_t>(1, std::min(n - 1, shrunk));
      body = Encode(in + pos, n);
    }
    parts.push_back(std::move(body));
    pos += n;
  } while (pos < size);
  return parts;
}

}  // namespace sim
