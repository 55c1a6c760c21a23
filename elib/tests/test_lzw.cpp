// LZW decoder: hand-made streams for each rule of the format, and its failure results.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "elib/LCompressLite.h"

namespace {

// Packs codes most significant bit first after "WMC15", following the width rules of the
// format: 9 bits at a block start, one more after each 257, back to 9 after 258.
std::vector<uint8_t> Stream(const std::vector<uint32_t> &codes) {
  std::vector<uint8_t> out = {'W', 'M', 'C', '1', '5'};
  uint64_t acc = 0;
  int pending = 0;
  int width = 9;
  for (uint32_t code : codes) {
    for (int bit = width - 1; bit >= 0; --bit) {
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

struct Decoded {
  int result;
  std::string text;
};

Decoded DecodeAll(LCompressLite &decoder, const std::vector<uint8_t> &in, int capacity = 1 << 16) {
  std::vector<uint8_t> out(static_cast<size_t>(capacity) + 1);
  int produced = -1;
  const int result = decoder.Decode(in.data(), static_cast<int>(in.size()), out.data(), capacity, &produced);
  if (result != 0) return {result, ""};
  EXPECT_GE(produced, 0);
  return {result, std::string(out.begin(), out.begin() + produced)};
}

struct Case {
  const char *name;
  std::vector<uint32_t> codes;
  int result;
  const char *text;
};

TEST(LzwDecode, FormatRules) {
  std::vector<uint32_t> deepWidth = {65};
  for (int i = 0; i < 24; ++i) deepWidth.push_back(257);  // widths 9 .. 33: the last is refused
  deepWidth.push_back(66);

  const Case cases[] = {
      {"end at once", {256}, 0, ""},
      {"literals", {65, 66, 67, 256}, 0, "ABC"},
      {"entry 259 is AB", {65, 66, 259, 256}, 0, "ABAB"},
      {"code not yet defined", {65, 259, 256}, 0, "AAA"},
      {"chained undefined codes", {65, 259, 260, 256}, 0, "AAAAAA"},
      {"257 widens the codes that follow", {65, 257, 66, 259, 256}, 0, "ABAB"},
      {"258 clears the entries and the width", {65, 257, 66, 258, 67, 259, 256}, 0, "ABCCC"},
      {"literal after a reset, codes unaligned", {65, 66, 67, 258, 68, 69, 259, 256}, 0, "ABCDEDE"},
      {"no end code", {65, 66, 259}, 0, "ABAB"},
      {"code beyond the next free code", {65, 66, 261, 256}, 206, ""},
      {"dictionary code as a block's first code", {259, 256}, 206, ""},
      {"control code as a block's first code", {257, 65, 256}, 206, ""},
      {"dictionary code right after a reset", {65, 66, 258, 259, 256}, 206, ""},
      {"width beyond 32 bits", deepWidth, 206, ""},
  };
  auto decoder = std::make_unique<LCompressLite>();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded d = DecodeAll(*decoder, Stream(c.codes));
    EXPECT_EQ(d.result, c.result);
    if (c.result == 0) {
      EXPECT_EQ(d.text, c.text);
    }
  }
}

TEST(LzwDecode, BitPositionRunsOnAcrossBlocks) {
  // 9 + 10 + 10 bits before the reset: the next block starts at bit 29 of the stream.
  const std::vector<uint8_t> in = Stream({72, 257, 73, 258, 74, 75, 259, 256});
  auto decoder = std::make_unique<LCompressLite>();
  EXPECT_EQ(DecodeAll(*decoder, in).text, "HIJKJK");
  // The same codes with the new block moved to a byte boundary decode to something else.
  std::vector<uint8_t> aligned = Stream({72, 257, 73, 258});
  const std::vector<uint8_t> rest = Stream({74, 75, 259, 256});
  aligned.insert(aligned.end(), rest.begin() + 5, rest.end());
  EXPECT_NE(DecodeAll(*decoder, aligned).text, "HIJKJK");
}

TEST(LzwDecode, InputEndingInsideACodeKeepsWhatCameBefore) {
  std::vector<uint8_t> in = Stream({65, 66, 67});  // 27 bits: 4 bytes after the mark
  ASSERT_EQ(in.size(), 5u + 4u);
  auto decoder = std::make_unique<LCompressLite>();
  in.pop_back();  // 24 bits: the third code is cut
  EXPECT_EQ(DecodeAll(*decoder, in).text, "AB");
  in.resize(5 + 1);  // not even one code
  const Decoded d = DecodeAll(*decoder, in);
  EXPECT_EQ(d.result, 0);
  EXPECT_EQ(d.text, "");
}

TEST(LzwDecode, MissingMarkWritesNothing) {
  const std::vector<uint8_t> good = Stream({65, 256});
  auto decoder = std::make_unique<LCompressLite>();
  for (size_t i = 0; i < 5; ++i) {
    std::vector<uint8_t> bad = good;
    bad[i] ^= 0x20;
    uint8_t out[8];
    std::memset(out, 0xEE, sizeof out);
    int produced = -7;
    EXPECT_EQ(decoder->Decode(bad.data(), static_cast<int>(bad.size()), out, 8, &produced), 203) << i;
    EXPECT_EQ(produced, -7);
    EXPECT_EQ(out[0], 0xEE);
  }
  EXPECT_EQ(decoder->Decode(good.data(), 4, nullptr, 0, nullptr), 203);
}

TEST(LzwDecode, OutputTooSmallNeverWritesPastCapacity) {
  // A B C AB C: six bytes, the fourth and fifth from a dictionary entry.
  const std::vector<uint8_t> in = Stream({65, 66, 67, 259, 67, 256});
  auto decoder = std::make_unique<LCompressLite>();
  for (int capacity = 0; capacity <= 5; ++capacity) {
    SCOPED_TRACE(capacity);
    std::vector<uint8_t> out(16, 0xEE);
    int produced = -7;
    EXPECT_EQ(decoder->Decode(in.data(), static_cast<int>(in.size()), out.data(), capacity, &produced), 201);
    EXPECT_EQ(produced, -7);
    for (size_t i = static_cast<size_t>(capacity); i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << i;
    // What was decoded before the failure is there.
    const std::string expect = "ABCABC";
    for (int i = 0; i < capacity && i < 3; ++i) EXPECT_EQ(out[static_cast<size_t>(i)], expect[static_cast<size_t>(i)]);
  }
  // Exactly enough room is enough.
  EXPECT_EQ(DecodeAll(*decoder, in, 6).text, "ABCABC");
}

TEST(LzwDecode, DictionaryFullIsCorrupt) {
  // A first literal, then one literal per new entry: 259 .. 35,071 are made by 34,813 codes;
  // one more code has nowhere to go.
  std::vector<uint32_t> codes(1 + 34813, 'x');
  std::vector<uint32_t> fits = codes;
  fits.push_back(256);
  auto decoder = std::make_unique<LCompressLite>();
  const Decoded full = DecodeAll(*decoder, Stream(fits), 40000);
  EXPECT_EQ(full.result, 0);
  EXPECT_EQ(full.text.size(), codes.size());
  codes.push_back('x');
  EXPECT_EQ(DecodeAll(*decoder, Stream(codes), 40000).result, 206);
}

}  // namespace
