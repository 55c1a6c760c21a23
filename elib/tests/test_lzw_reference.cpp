// LZW decoder against a straightforward decoder that walks every chain one character at a
// time through a stack (the way the format is usually described): on random code streams
// (literals, entries, codes not yet defined, widenings, resets, bad codes), big
// dictionaries with prefix codes above 32,767, a full dictionary, cut inputs and every
// output size, both give the same result, the same produced length and the same bytes in
// the whole output buffer, also past what was decoded.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "elib/LCompressLite.h"

namespace {

// The reference: a string stack, and a dictionary of {prefix code, last character}.
class ReferenceDecoder {
 public:
  int Decode(const uint8_t *input, int inputLength, uint8_t *output, int outputCapacity, int *producedLength) {
    if (input == nullptr || inputLength < 5 || std::memcmp(input, "WMC15", 5) != 0) return 203;
    const size_t cap = (output != nullptr && outputCapacity > 0) ? static_cast<size_t>(outputCapacity) : 0;
    const uint8_t *p = input + 5;
    const uint8_t *end = input + inputLength;
    uint64_t acc = 0;
    int bits = 0;
    auto read = [&](int width, uint32_t *code) {
      while (bits < width) {
        if (p == end) return false;
        acc = (acc << 8) | *p++;
        bits += 8;
      }
      bits -= width;
      *code = static_cast<uint32_t>((acc >> bits) & ((uint64_t{1} << width) - 1));
      return true;
    };
    size_t produced = 0;
    for (;;) {
      int width = 9;
      uint32_t nextFree = 259;
      uint32_t code = 0;
      if (!read(width, &code) || code == 256) break;
      if (code > 255) return 206;
      if (produced >= cap) return 201;
      output[produced++] = static_cast<uint8_t>(code);
      uint32_t prev = code;
      uint8_t first = static_cast<uint8_t>(code);
      bool newBlock = false;
      for (;;) {
        if (!read(width, &code) || code == 256) break;
        if (code == 258) {
          newBlock = true;
          break;
        }
        if (code == 257) {
          if (width >= 32) return 206;
          ++width;
          continue;
        }
        if (code > nextFree) return 206;
        int sp = 0;
        uint32_t c = code;
        if (code == nextFree) {
          stack_[sp++] = first;
          c = prev;
        }
        if (c >= 35023) return 206;
        while (c > 255) {
          if (sp + 1 >= 35023) return 206;
          stack_[sp++] = static_cast<uint8_t>(last_[c]);
          if (prefix_[c] > 32767) return 206;
          c = prefix_[c];
        }
        stack_[sp++] = static_cast<uint8_t>(c);
        if (static_cast<size_t>(sp) > cap - produced) return 201;
        first = static_cast<uint8_t>(c);
        while (sp > 0) output[produced++] = stack_[--sp];
        if (nextFree >= 35072) return 206;
        prefix_[nextFree] = prev;
        last_[nextFree] = first;
        ++nextFree;
        prev = code;
      }
      if (!newBlock) break;
    }
    if (producedLength != nullptr) *producedLength = static_cast<int>(produced);
    return 0;
  }

 private:
  uint8_t stack_[35024];
  uint32_t prefix_[35072];
  uint32_t last_[35072];
};

// Packs codes most significant bit first after "WMC15" at the widths the decoder reads
// them: 9 at a block start, one more after each 257, back to 9 after 258. A code wider than
// its width keeps its low bits.
std::vector<uint8_t> Pack(const std::vector<uint32_t> &codes) {
  std::vector<uint8_t> out = {'W', 'M', 'C', '1', '5'};
  uint64_t acc = 0;
  int pending = 0;
  int width = 9;
  for (uint32_t code : codes) {
    const int w = width > 32 ? 32 : width;
    for (int bit = w - 1; bit >= 0; --bit) {
      acc = acc << 1 | ((uint64_t{code} >> bit) & 1u);
      if (++pending == 8) {
        out.push_back(static_cast<uint8_t>(acc));
        pending = 0;
        acc = 0;
      }
    }
    if (code == 257) ++width;
    if (code == 258) width = 9;
  }
  if (pending != 0) out.push_back(static_cast<uint8_t>(acc << (8 - pending)));
  return out;
}

// A random stream: mostly codes a real encoder makes (literals, entries, the code not yet
// defined, a widening when the next free code needs it), with rare resets, widenings and
// codes beyond the next free one.
std::vector<uint32_t> RandomCodes(std::mt19937 &rng, size_t count, int badPerMille) {
  std::vector<uint32_t> codes;
  uint32_t nextFree = 259;
  int width = 9;
  bool blockStart = true;
  while (codes.size() < count) {
    const int r = static_cast<int>(rng() % 1000);
    uint32_t code;
    if (blockStart) {
      code = r < badPerMille ? 256 + rng() % 8 : rng() % 256;
    } else if (r < badPerMille) {
      code = nextFree + 1 + rng() % 4;  // beyond the next free code
    } else if (r < badPerMille + 3) {
      code = 258;
    } else if (r < 350 || nextFree == 259) {
      code = rng() % 6 == 0 ? rng() % 256 : 'a' + rng() % 4;
    } else if (r < 420) {
      code = nextFree;
    } else if (r < 700) {
      code = nextFree - 1 - rng() % std::min<uint32_t>(nextFree - 259, 40);  // a recent entry
    } else {
      code = 259 + rng() % (nextFree - 259);
    }
    if (!blockStart && nextFree + 1 >= (1u << width) && width < 20) {
      codes.push_back(257);
      ++width;
    }
    codes.push_back(code);
    if (code == 258) {
      nextFree = 259;
      width = 9;
      blockStart = true;
      continue;
    }
    if (code < 256 || (code > 258 && code <= nextFree)) {
      if (!blockStart) ++nextFree;
      blockStart = false;
    }
  }
  if (rng() % 2) codes.push_back(256);
  return codes;
}

// Both decoders on the same input with the same output buffer (filled with the same
// pattern first): same result, same produced length, same bytes everywhere.
void ExpectSame(ReferenceDecoder &reference, LCompressLite &decoder, const std::vector<uint8_t> &in, int capacity) {
  std::vector<uint8_t> a(static_cast<size_t>(capacity) + 64), b(static_cast<size_t>(capacity) + 64);
  for (size_t i = 0; i < a.size(); ++i) a[i] = b[i] = static_cast<uint8_t>(i * 7 + 1);
  int producedA = -5, producedB = -5;
  const int ra = reference.Decode(in.data(), static_cast<int>(in.size()), a.data(), capacity, &producedA);
  const int rb = decoder.Decode(in.data(), static_cast<int>(in.size()), b.data(), capacity, &producedB);
  ASSERT_EQ(ra, rb) << "capacity " << capacity;
  ASSERT_EQ(producedA, producedB) << "capacity " << capacity;
  ASSERT_TRUE(a == b) << "capacity " << capacity << ", result " << ra;
}

class LzwReference : public ::testing::Test {
 protected:
  std::unique_ptr<ReferenceDecoder> reference = std::make_unique<ReferenceDecoder>();
  std::unique_ptr<LCompressLite> decoder = std::make_unique<LCompressLite>();
};

TEST_F(LzwReference, RandomStreamsAtEveryKindOfEnd) {
  std::mt19937 rng(1106);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    const size_t count = 1 + rng() % (round < 130 ? 200 : 3000);
    const std::vector<uint8_t> in = Pack(RandomCodes(rng, count, round % 3 == 0 ? 0 : 4));
    // Room for everything, then room that runs out somewhere, then a cut input.
    ExpectSame(*reference, *decoder, in, 1 << 20);
    ExpectSame(*reference, *decoder, in, static_cast<int>(rng() % (count * 4 + 1)));
    std::vector<uint8_t> cut(in.begin(), in.begin() + static_cast<long>(5 + rng() % (in.size() - 4)));
    ExpectSame(*reference, *decoder, cut, 1 << 20);
  }
}

TEST_F(LzwReference, EveryOutputSizeOfOneStream) {
  std::mt19937 rng(7);
  const std::vector<uint8_t> in = Pack(RandomCodes(rng, 120, 0));
  for (int capacity = 0; capacity < 1200; ++capacity) ExpectSame(*reference, *decoder, in, capacity);
}

TEST_F(LzwReference, BigDictionaries) {
  // Past code 32,767 an entry's prefix code may be one the chain walk refuses; codes from
  // 35,023 up are refused; past 35,071 the dictionary is full. Modes: 0 uses the codes
  // around 32,767; 1 only codes below 32,768 up to a full dictionary; 2 the same, then codes
  // from 35,023 up; 3 only codes below 32,768, ending just before the dictionary is full.
  std::mt19937 rng(35023);
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    const int mode = round % 4;
    std::vector<uint32_t> codes = {'a'};
    uint32_t nextFree = 259;
    int width = 9;
    const uint32_t stop = mode == 3 ? 35071 : 35100;
    while (nextFree < stop) {
      if (nextFree + 1 >= (1u << width)) {
        codes.push_back(257);
        ++width;
      }
      const int r = static_cast<int>(rng() % 100);
      const uint32_t below = std::min<uint32_t>(nextFree, 32768);
      uint32_t code;
      if (mode == 0 && nextFree > 32700 && r < 30) {
        code = 32700 + rng() % (nextFree - 32700);
      } else if (mode == 2 && nextFree > 35030 && r < 25) {
        // An entry from there up; in the second round the code not yet defined, which
        // decodes while the previous code is below 35,023 and is refused after itself.
        code = round < 4 && r < 10 ? 35023 + rng() % (nextFree - 35023) : nextFree;
      } else if (r < 60 || nextFree < 300) {
        code = 'a' + rng() % 3;
      } else {
        code = below - 1 - rng() % std::min<uint32_t>(below - 259, 20);
      }
      codes.push_back(code);
      ++nextFree;
    }
    codes.push_back(256);
    const std::vector<uint8_t> in = Pack(codes);
    ExpectSame(*reference, *decoder, in, 1 << 17);
    // Cut inputs end at other codes of the big dictionary.
    for (int k = 0; k < 30; ++k) {
      const size_t at = in.size() - 1 - rng() % (in.size() / 20);
      ExpectSame(*reference, *decoder, std::vector<uint8_t>(in.begin(), in.begin() + static_cast<long>(at)), 1 << 17);
    }
  }
}

}  // namespace
