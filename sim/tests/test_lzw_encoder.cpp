// The test LZW encoder against the program's decoder: round trips, width increases,
// block resets and split messages.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "elib/LCompressLite.h"
#include "sim/LzwEncoder.h"
#include "sim/SampleBytes.h"

namespace {

// The tests encode byte sequences with the test encoder and hand the streams to LCompressLite,
// comparing the output with the input. Generated inputs come from fixed seeds, so each run sees
// the same bytes and the expected resets stay true. Encoder statistics show whether an input
// really reached the dictionary limits it is meant to exercise. One decoder serves many streams in
// a row, so state left from an earlier stream would show as a failure.
std::vector<uint8_t> RandomBytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (uint8_t &b : v) b = static_cast<uint8_t>(rng());
  return v;
}

// Random text over a small alphabet: compresses well and still fills the dictionary.
std::vector<uint8_t> SmallAlphabet(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (uint8_t &b : v) b = static_cast<uint8_t>("ACGT"[rng() % 4]);
  return v;
}

std::vector<uint8_t> Decode(LCompressLite &decoder, const std::vector<uint8_t> &stream, size_t capacity, int *result) {
  std::vector<uint8_t> out(capacity);
  int produced = -1;
  *result = decoder.Decode(stream.data(), static_cast<int>(stream.size()), out.data(), static_cast<int>(capacity),
                           &produced);
  // On failure the output is emptied, so the initial -1 in the produced count is never turned into
  // a size.
  out.resize(*result == 0 ? static_cast<size_t>(produced) : 0);
  return out;
}

TEST(LzwEncoder, MatchesTheHandWrittenCodes) {
  // "ABAB" is A, B, then entry 259 (AB); "AAA" uses the code that is not defined yet.
  struct Row {
    const char *text;
    std::vector<uint32_t> codes;
  } const rows[] = {{"", {256}}, {"ABAB", {65, 66, 259, 256}}, {"AAA", {65, 259, 256}}};
  for (const Row &r : rows) {
    // All codes go out 9 bits wide, as these inputs end long before the tenth bit is needed. Code
    // 256 ends the stream and 259 is the first free entry: after the first A of "AAA", entry 259
    // becomes AA and is sent at once.
    sim::LzwCodeWriter w;
    for (uint32_t c : r.codes) w.Put(c, 9);
    sim::LzwEncoder encoder;
    EXPECT_EQ(encoder.Encode(r.text, std::strlen(r.text)), w.Bytes()) << r.text;
  }
}

TEST(LzwEncoder, RoundTrips) {
  struct Row {
    const char *name;
    std::vector<uint8_t> data;
    sim::LzwEncodeOptions options;
    bool expectResets;
  };
  sim::LzwEncodeOptions narrow;
  narrow.maxBits = 9;
  sim::LzwEncodeOptions early;
  early.resetAfterCodes = 100;
  sim::LzwEncodeOptions everyCode;
  everyCode.resetAfterCodes = 1;
  sim::LzwEncodeOptions noEnd;
  noEnd.endCode = false;
  const Row rows[] = {
      {"one byte", {0x7F}, {}, false},
      {"random, small", RandomBytes(3000, 1), {}, false},
      {"random, fills the dictionary", RandomBytes(200000, 2), {}, true},
      {"one byte repeated", std::vector<uint8_t>(300000, 0), {}, false},
      {"small alphabet, several full blocks", SmallAlphabet(1 << 20, 3), {}, true},
      {"quote records", sim::QuoteLikeBytes(16384), {}, false},
      {"quote records, 9-bit dictionary", sim::QuoteLikeBytes(100000), narrow, true},
      {"random, reset after 100 codes", RandomBytes(20000, 4), early, true},
      {"reset after every code", SmallAlphabet(5000, 5), everyCode, true},
      {"without the end code", sim::QuoteLikeBytes(5000), noEnd, false},
  };
  auto decoder = std::make_unique<LCompressLite>();
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    sim::LzwEncoder encoder(r.options);
    const std::vector<uint8_t> stream = encoder.Encode(r.data.data(), r.data.size());
    const sim::LzwEncodeStats stats = encoder.Stats();
    EXPECT_EQ(stats.resetCodes > 0, r.expectResets);
    // Only the default limits fill a block up to 15 bits, so rows with a narrower width or a
    // forced reset are left out. Three resets need at least 18 widenings; the unfinished last
    // block may add more.
    if (r.options.resetAfterCodes == 0 && r.options.maxBits == 15 && stats.resetCodes > 0) {
      // Every full block widened from 9 to 15 bits.
      EXPECT_GE(stats.widenCodes, 6 * stats.resetCodes);
    }
    int result = -1;
    // Exactly the room the data needs.
    const std::vector<uint8_t> back = Decode(*decoder, stream, r.data.size(), &result);
    ASSERT_EQ(result, 0);
    EXPECT_TRUE(back == r.data);
    // Without this check, an empty input would make size() - 1 wrap round to a huge capacity. One
    // byte too little room must give result 201.
    if (!r.data.empty()) {
      Decode(*decoder, stream, r.data.size() - 1, &result);
      EXPECT_EQ(result, 201);
    }
  }
}

TEST(LzwEncoder, WidensWhenTheNextFreeCodeReachesTheLimit) {
  // Each new byte pair makes one entry: 253 distinct pairs take the next free code from 259
  // to 512 and call for the tenth bit.
  std::vector<uint8_t> data;
  for (int i = 0; i < 254; ++i) data.push_back(static_cast<uint8_t>(i));
  sim::LzwEncoder encoder;
  encoder.Encode(data.data(), data.size());
  EXPECT_EQ(encoder.Stats().widenCodes, 1u);
  // One byte fewer leaves 252 pairs, so the next free code stops at 511 and 9 bits are enough. The
  // count of 0 also shows that each Encode starts its statistics afresh.
  data.pop_back();
  encoder.Encode(data.data(), data.size());
  EXPECT_EQ(encoder.Stats().widenCodes, 0u);
}

TEST(LzwEncoder, SplitMessagesDecodePartByPart) {
  const std::vector<uint8_t> data = sim::QuoteLikeBytes(100000);
  const std::vector<uint8_t> noise = RandomBytes(40000, 9);
  auto decoder = std::make_unique<LCompressLite>();
  // The two messages press on different limits: repetitive records meet the limit of 16384 plain
  // bytes, while noise hardly shrinks and meets the limit of 8192 packed bytes.
  for (const std::vector<uint8_t> *message : {&data, &noise}) {
    sim::LzwEncoder encoder;
    const auto parts = encoder.EncodeParts(message->data(), message->size(), 16384, 8192);
    ASSERT_GT(parts.size(), 1u);
    std::vector<uint8_t> joined;
    for (const auto &part : parts) {
      EXPECT_LE(part.size(), 8192u);
      int result = -1;
      const std::vector<uint8_t> plain = Decode(*decoder, part, 16384, &result);
      ASSERT_EQ(result, 0);
      // An empty part would leave the joined bytes unchanged, so the final comparison alone would
      // not notice it.
      EXPECT_GT(plain.size(), 0u);
      joined.insert(joined.end(), plain.begin(), plain.end());
    }
    EXPECT_TRUE(joined == *message);
  }
}

}  // namespace
