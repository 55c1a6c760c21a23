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
// The longest string a code may stand for: at most 35,022 characters from dictionary
// entries and the final byte.
constexpr uint32_t kLongestString = 35023;
// Codes from here up cannot be decoded.
constexpr uint32_t kFirstUndecodable = 35023;
// An entry whose prefix code is above this cannot be decoded, nor can any entry built on it.
constexpr uint32_t kMaxPrefix = 32767;
// The length given to such an entry: beyond any string that can be decoded, and far enough
// from the top that the entries built on it (one character longer each) stay beyond too.
constexpr uint32_t kRefused = 1u << 30;

// Most-significant-bit-first reader over the input; the position runs on across blocks.
// The next bits stand at the top of a 64-bit word; it is refilled eight bytes at a time
// while eight remain, then byte by byte, and never reads past the input.
class BitReader {
 public:
  BitReader(const uint8_t *p, const uint8_t *end) : p_(p), end_(end) {}

  // False when fewer than width bits remain (an incomplete code at the end is dropped).
  inline bool Read(int width, uint32_t *code) {
    if (bits_ < width) {
      Refill();
      if (bits_ < width) return false;
    }
    *code = static_cast<uint32_t>(acc_ >> (64 - width));
    acc_ <<= width;
    bits_ -= width;
    return true;
  }

 private:
  inline void Refill() {
    if (end_ - p_ >= 8) {
      uint64_t v;
      std::memcpy(&v, p_, 8);
      v = __builtin_bswap64(v);
      // The bits below the whole bytes taken are those of the next byte, which the next
      // refill ORs in again at the same place.
      acc_ |= v >> bits_;
      const int take = (63 - bits_) >> 3;
      p_ += take;
      bits_ += take * 8;
      return;
    }
    while (bits_ <= 56 && p_ != end_) {
      acc_ |= static_cast<uint64_t>(*p_++) << (56 - bits_);
      bits_ += 8;
    }
  }

  const uint8_t *p_;
  const uint8_t *end_;
  uint64_t acc_ = 0;  // the unread bits, from the top
  int bits_ = 0;      // how many there are
};

// Copies n >= 1 bytes from src to dst, where src + n <= dst (the string was written
// earlier): short strings with a few loads and stores, never writing past dst + n.
inline void CopyString(uint8_t *dst, const uint8_t *src, size_t n) {
  if (n >= 8) {
    if (n > 16) {
      std::memcpy(dst, src, n);
      return;
    }
    uint64_t a, b;
    std::memcpy(&a, src, 8);
    std::memcpy(&b, src + n - 8, 8);
    std::memcpy(dst, &a, 8);
    std::memcpy(dst + n - 8, &b, 8);
  } else if (n >= 4) {
    uint32_t a, b;
    std::memcpy(&a, src, 4);
    std::memcpy(&b, src + n - 4, 4);
    std::memcpy(dst, &a, 4);
    std::memcpy(dst + n - 4, &b, 4);
  } else {
    dst[0] = src[0];
    if (n > 1) {
      dst[1] = src[1];
      if (n > 2) dst[2] = src[2];
    }
  }
}

}  // namespace

int LCompressLite::Decode(const uint8_t *input, int inputLength, uint8_t *output, int outputCapacity,
                          int *producedLength) {
  if (input == nullptr || inputLength < 5 || std::memcmp(input, "WMC15", 5) != 0) return kNoMark;

  const size_t cap = (output != nullptr && outputCapacity > 0) ? static_cast<size_t>(outputCapacity) : 0;
  BitReader in(input + 5, input + inputLength);
  size_t produced = 0;

  for (;;) {
    // Block start: the first code is a literal.
    int width = kFirstWidth;
    uint32_t nextFree = kFirstEntry;
    uint32_t code = 0;
    if (!in.Read(width, &code) || code == kEndCode) break;
    if (code > 255) return kCorrupt;
    if (produced >= cap) return kOutputTooSmall;
    output[produced] = static_cast<uint8_t>(code);
    // The previous code, where its string is, and its length as an entry's chain counts it.
    uint32_t prev = code;
    size_t prevPos = produced;
    uint32_t prevLength = 1;
    ++produced;

    bool newBlock = false;
    for (;;) {
      if (!in.Read(width, &code)) break;
      const size_t at = produced;
      if (code < 256) {
        if (produced >= cap) return kOutputTooSmall;
        output[produced++] = static_cast<uint8_t>(code);
      } else if (code > kResetCode) {
        if (code > nextFree) return kCorrupt;  // refers to an entry not made yet
        if (code < nextFree) {
          if (code >= kFirstUndecodable) return kCorrupt;
          const Entry e = dict_[code];
          if (e.length > kLongestString) return kCorrupt;
          if (e.length > cap - produced) return kOutputTooSmall;
          CopyString(output + produced, output + e.offset, e.length);
          produced += e.length;
        } else {
          // Not yet defined: the previous string followed by its own first character.
          if (prev >= kFirstUndecodable || prevLength + 1 > kLongestString) return kCorrupt;
          if (prevLength + 1 > cap - produced) return kOutputTooSmall;
          CopyString(output + produced, output + prevPos, prevLength);
          output[produced + prevLength] = output[prevPos];
          produced += prevLength + 1;
        }
      } else if (code == kEndCode) {
        break;
      } else if (code == kResetCode) {
        newBlock = true;
        break;
      } else {
        if (width >= kMaxWidth) return kCorrupt;
        ++width;
        continue;
      }

      if (nextFree >= static_cast<uint32_t>(kDictSize)) return kCorrupt;  // dictionary full
      // The new entry: the previous string and the first character of this one, which
      // follow each other in the output.
      Entry &made = dict_[nextFree];
      made.offset = static_cast<uint32_t>(prevPos);
      made.length = prev > kMaxPrefix ? kRefused : prevLength + 1;
      ++nextFree;
      prev = code;
      prevPos = at;
      prevLength = code < 256 ? 1 : dict_[code].length;
    }
    if (!newBlock) break;
  }

  if (producedLength != nullptr) *producedLength = static_cast<int>(produced);
  return kOk;
}
