#include "elib/LCompressLite.h"

#include <cstddef>
#include <cstring>

namespace {

constexpr uint32_t kEndCode = 256;
constexpr uint32_t kWidenCode = 257;
constexpr uint32_t kResetCode = 258;
constexpr uint32_t kFirstEntry = 259;
constexpr int kFirstWidth = 9;
constexpr int kMaxWidth = 32;
// A chain may push at most this many characters (dictionary characters and the final byte).
constexpr int kStackLimit = 35023;
// Prefix codes taken from the dictionary never exceed this.
constexpr uint32_t kMaxPrefix = 32767;

// Most-significant-bit-first reader over the input; the position runs on across blocks.
class BitReader {
 public:
  BitReader(const uint8_t *p, const uint8_t *end) : p_(p), end_(end) {}

  // False when fewer than width bits remain (an incomplete code at the end is dropped).
  bool Read(int width, uint32_t *code) {
    while (bits_ < width) {
      if (p_ == end_) return false;
      acc_ = (acc_ << 8) | *p_++;
      bits_ += 8;
    }
    bits_ -= width;
    const uint64_t mask = (uint64_t{1} << width) - 1;
    *code = static_cast<uint32_t>((acc_ >> bits_) & mask);
    return true;
  }

 private:
  const uint8_t *p_;
  const uint8_t *end_;
  uint64_t acc_ = 0;  // unread bits are the low bits_ bits
  int bits_ = 0;
};

}  // namespace

int LCompressLite::Decode(const uint8_t *input, int inputLength, uint8_t *output, int outputCapacity,
                          int *producedLength) {
  if (input == nullptr || inputLength < 5 || std::memcmp(input, "WMC15", 5) != 0) return kNoMark;

  const size_t cap = (output != nullptr && outputCapacity > 0) ? static_cast<size_t>(outputCapacity) : 0;
  BitReader in(input + 5, input + inputLength);
  size_t produced = 0;

  int width = kFirstWidth;
  uint32_t nextFree = kFirstEntry;
  uint32_t code = 0;
  uint32_t prev = 0;
  uint8_t first = 0;

  for (;;) {
    // Block start: the first code is a literal.
    width = kFirstWidth;
    nextFree = kFirstEntry;
    if (!in.Read(width, &code) || code == kEndCode) break;
    if (code > 255) return kCorrupt;
    if (produced >= cap) return kOutputTooSmall;
    output[produced++] = static_cast<uint8_t>(code);
    prev = code;
    first = static_cast<uint8_t>(code);

    bool newBlock = false;
    for (;;) {
      if (!in.Read(width, &code) || code == kEndCode) break;
      if (code == kResetCode) {
        newBlock = true;
        break;
      }
      if (code == kWidenCode) {
        if (width >= kMaxWidth) return kCorrupt;
        ++width;
        continue;
      }
      if (code > nextFree) return kCorrupt;  // refers to an entry not made yet

      int sp = 0;
      uint32_t c = code;
      if (code == nextFree) {
        // Not yet defined: the previous string followed by its own first character.
        stack_[sp++] = first;
        c = prev;
      }
      if (c >= static_cast<uint32_t>(kStackLimit)) return kCorrupt;
      while (c > 255) {
        if (sp + 1 >= kStackLimit) return kCorrupt;
        stack_[sp++] = static_cast<uint8_t>(dict_[c].last);
        const uint32_t prefix = static_cast<uint32_t>(dict_[c].prefix);
        if (prefix > kMaxPrefix) return kCorrupt;
        c = prefix;
      }
      stack_[sp++] = static_cast<uint8_t>(c);

      if (static_cast<size_t>(sp) > cap - produced) return kOutputTooSmall;
      first = static_cast<uint8_t>(c);
      while (sp > 0) output[produced++] = stack_[--sp];

      if (nextFree >= static_cast<uint32_t>(kDictSize)) return kCorrupt;  // dictionary full
      dict_[nextFree].prefix = static_cast<int32_t>(prev);
      dict_[nextFree].last = first;
      ++nextFree;
      prev = code;
    }
    if (!newBlock) break;
  }

  if (producedLength != nullptr) *producedLength = static_cast<int>(produced);
  return kOk;
}
