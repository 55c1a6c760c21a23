// GBK helpers: character-safe cuts, trimming, ASCII-only case folding, UTF-8 conversion.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/Gbk.h"

namespace {

std::string Utf8(const char8_t *s) { return reinterpret_cast<const char *>(s); }

TEST(Gbk, SafeLengthNeverEndsInsideACharacter) {
  const char *text = "中文abc";  // two 2-byte characters, then three ASCII
  const size_t expected[] = {0, 0, 2, 2, 4, 5, 6, 7, 7, 7};
  for (size_t max = 0; max < sizeof(expected) / sizeof(expected[0]); ++max) {
    SCOPED_TRACE(max);
    EXPECT_EQ(platform::GbkSafeLength(text, max), expected[max]);
  }
  // A lead byte without a trail byte counts as one byte.
  EXPECT_EQ(platform::GbkSafeLength("a\x81", 2), 2u);
  EXPECT_EQ(platform::GbkSafeLength("\x81\x7F", 1), 1u);  // 0x7F is no trail byte
  EXPECT_EQ(platform::GbkSafeLength(static_cast<const char *>(nullptr), 5), 0u);
}

TEST(Gbk, CopyIntoAFixedField) {
  struct Case {
    size_t size;
    const char *expected;
  };
  const Case cases[] = {{7, "中文字"}, {6, "中文"}, {5, "中文"}, {4, "中"}, {3, "中"}, {2, ""}, {1, ""}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.size);
    char field[8];
    std::memset(field, '#', sizeof(field));
    size_t n = platform::CopyGbkField(field, c.size, "中文字");
    EXPECT_STREQ(field, c.expected);
    EXPECT_EQ(n, std::strlen(c.expected));
    EXPECT_EQ(field[c.size], '#');  // nothing written past the field
  }
  char untouched = '#';
  EXPECT_EQ(platform::CopyGbkField(&untouched, 0, "x"), 0u);
  EXPECT_EQ(untouched, '#');
}

TEST(Gbk, TrimmingLeavesDoubleByteCharactersAlone) {
  char text[] = "  \t abc \x7F\r\n";
  platform::GbkTrim(text);
  EXPECT_STREQ(text, "abc");
  char blanks[] = "   ";
  platform::GbkTrim(blanks);
  EXPECT_STREQ(blanks, "");
  // The full-width blank (A1 A1) is a character, not a blank.
  EXPECT_EQ(platform::GbkTrimmed(" \xA1\xA1x\xA1\xA1 "), "\xA1\xA1x\xA1\xA1");
}

TEST(Gbk, CaseFoldingTouchesOnlyAsciiLetters) {
  EXPECT_EQ(platform::GbkCompareNoCase("setting.ini", "SETTING.INI"), 0);
  EXPECT_LT(platform::GbkCompareNoCase("a", "B"), 0);
  EXPECT_GT(platform::GbkCompareNoCase("abc", "AB"), 0);
  // B0 61 and B0 41 are different characters although their trail bytes look like a/A.
  EXPECT_NE(platform::GbkCompareNoCase("\xB0\x61", "\xB0\x41"), 0);
  EXPECT_TRUE(platform::GbkEqualNoCase("x\xB0\x61y", "X\xB0\x61Y"));
  EXPECT_FALSE(platform::GbkEqualNoCase("x\xB0\x61y", "x\xB0\x41y"));
  EXPECT_EQ(platform::GbkUpper("ab\xB0\x61" "cd.ini"), "AB\xB0\x61" "CD.INI");
  EXPECT_EQ(platform::GbkLower("AB\xB0\x41" "CD"), "ab\xB0\x41" "cd");
  char path[] = ".\\data\\\xB0\x61x.dat";
  platform::GbkToUpper(path);
  EXPECT_STREQ(path, ".\\DATA\\\xB0\x61X.DAT");
}

TEST(Gbk, ConvertsToAndFromUtf8) {
  EXPECT_EQ(platform::GbkToUtf8("错误: abc"), Utf8(u8"错误: abc"));
  EXPECT_EQ(platform::Utf8ToGbk(Utf8(u8"上海期货")), "上海期货");
  EXPECT_EQ(platform::GbkToUtf8(""), "");
  // Bytes that do not convert become '?', and the rest still converts.
  EXPECT_EQ(platform::GbkToUtf8("a\xFF" "b"), "a?b");
  EXPECT_EQ(platform::GbkToUtf8("ok\x81"), "ok?");
  EXPECT_EQ(platform::Utf8ToGbk("\xE2\x82\xAC\xF0\x9F\x98\x80x"), std::string("\x80", 1) + "?x");
}

}  // namespace
