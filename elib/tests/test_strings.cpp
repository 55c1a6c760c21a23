// String copies and trims, the tick time-out across the counter's wrap, and the average
// price scaling.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "elib/EStr.h"
#include "elib/EUtil.h"

namespace {

TEST(EStr, CopyStrToBuf) {
  char buf[10];
  std::memset(buf, 'x', sizeof(buf));
  EXPECT_EQ(CopyStrToBuf(std::string(20, 'a'), buf, 10), 9);
  EXPECT_EQ(std::string(buf), std::string(9, 'a'));
  EXPECT_EQ(CopyStrToBuf("abc", buf, 10), 3);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(CopyStrToBuf("", buf, 10), 0);
  EXPECT_STREQ(buf, "");
  buf[0] = 'q';
  EXPECT_EQ(CopyStrToBuf("abc", buf, 0), 0);
  EXPECT_EQ(CopyStrToBuf("abc", buf, -3), 0);
  EXPECT_EQ(buf[0], 'q');  // nothing written
  EXPECT_EQ(CopyStrToBuf("abc", buf, 1), 0);
  EXPECT_STREQ(buf, "");
}

TEST(EStr, CutsNeverSplitADoubleByteCharacter) {
  // "ab" and three GBK characters: 8 bytes, the characters at 2-3, 4-5 and 6-7.
  const std::string text = "ab\xC9\xCF\xBA\xA3\xC6\xDA";
  struct Case {
    int len;
    int copied;
  } const cases[] = {{9, 8}, {8, 6}, {7, 6}, {6, 4}, {4, 2}, {3, 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.len);
    char buf[16];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(CopyStrToBuf(text, buf, c.len), c.copied);
    EXPECT_EQ(std::string(buf), text.substr(0, static_cast<size_t>(c.copied)));
  }
  // The shared buffer: 510 single bytes and a character that would end at byte 512.
  const std::string longText = std::string(510, 'a') + "\xD6\xD0";
  EXPECT_EQ(std::strlen(StrToTempBuf(longText)), 510u);
}

TEST(EStr, StrToTempBufKeeps511Bytes) {
  char *p = StrToTempBuf(std::string(600, 'z'));
  EXPECT_EQ(std::strlen(p), 511u);
  EXPECT_EQ(StrToTempBuf("行情"), p);  // one shared buffer
  EXPECT_STREQ(p, "行情");
}

TEST(EStr, TrimTable) {
  struct Case {
    const char *in, *left, *right, *both;
  } cases[] = {
      {"  \t abc \r\n", "abc \r\n", "  \t abc", "abc"},
      {"   ", "", "", ""},
      {"", "", "", ""},
      {"\x7f" "a b\x01", "a b\x01", "\x7f" "a b", "a b"},
      {" 期货 ", "期货 ", " 期货", "期货"},  // GBK bytes stay
      {"\xa1\xa0", "\xa1\xa0", "\xa1\xa0", "\xa1\xa0"},  // a trail byte 0xA0 is not a blank
  };
  for (const Case &c : cases) {
    std::string l = c.in, r = c.in, b = c.in;
    EXPECT_STREQ(TrimLeft(l.data()), c.left) << '"' << c.in << '"';
    EXPECT_STREQ(TrimRight(r.data()), c.right) << '"' << c.in << '"';
    EXPECT_STREQ(TrimStr(b.data()), c.both) << '"' << c.in << '"';
  }
  EXPECT_EQ(TrimStr(nullptr), nullptr);
}

TEST(EUtil, TickTimedOutAcrossTheWrap) {
  constexpr uint32_t kTop = 0xFFFFFFFFu;
  struct Case {
    uint32_t start, now, span;
    int expected;
  } cases[] = {
      {1000, 1499, 500, 0},
      {1000, 1500, 500, 1},
      {1000, 999, 500, 1},              // now before start: the counter wrapped all the way
      {kTop - 255, 16, 256, 1},         // end 0 wrapped, now wrapped and past it
      {kTop - 255, kTop - 15, 512, 0},  // only the end wrapped
      {kTop - 255, 255, 512, 0},        // both wrapped, now short of the end
      {kTop - 255, 256, 512, 1},        // both wrapped, now at the end
      {kTop - 99, 5, 50, 1},            // only now wrapped
      {0, 0, 0, 1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(TickTimedOut(c.start, c.now, c.span), c.expected)
        << c.start << " " << c.now << " " << c.span;
  }
}

TEST(EUtil, NiceAxisStep) {
  struct Case {
    float volume, amount, reference;
    double expected;
  } cases[] = {
      {100, 5000000, 50, 50},     // 50,000 scaled down three times
      {0.05f, 10, 3, 3},          // too little volume: the reference
      {100, 0.05f, 3, 3},         // too little amount
      {100, 500, 0.00005f, 0.00005f},
      {100, 2e15f, 3, 3},         // amount out of range
      {10, 20, 40, 20},           // ratio 0.5 is inside
      {10, 20, 4000, 2000},       // scaled up three times
      {10, 500, 10, 50},          // ratio 5 is inside
  };
  for (const Case &c : cases) {
    EXPECT_NEAR(NiceAxisStep(c.volume, c.amount, c.reference), c.expected, c.expected * 1e-9)
        << c.volume << " " << c.amount << " " << c.reference;
  }
  const float inf = __builtin_inff();
  EXPECT_EQ(NiceAxisStep(inf, 100, 3), 3);  // no scale to find: no endless loop
}

}  // namespace
