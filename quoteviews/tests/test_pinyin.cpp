// Pinyin-initial matching of instrument names, and the [PYLEVEL2] table of the shared
// settings that adds level-2 characters to the letters.
#include <gtest/gtest.h>

#include <string>

#include "datacore/tests/DataTestSupport.h"
#include "platform/Gbk.h"
#include "quoteviews/PinyinMatch.h"

namespace {

bool Match(const char *name, const char *pattern, const PinyinTable *table = nullptr) {
  return PinyinMatch(name, pattern, static_cast<int>(std::string(pattern).size()), table);
}

// Level-2 GB2312 characters (ordered by radical): 0xD8A1, 0xD8A2, ...
std::string Level2(int i) {
  std::string c(2, '\0');
  c[0] = static_cast<char>(0xD8);
  c[1] = static_cast<char>(0xA1 + i);
  return c;
}

TEST(PinyinMatchTest, MatchesInitialsCellByCell) {
  struct Case {
    const char *name;
    const char *pattern;
    bool match;
  };
  const Case cases[] = {
      {"沪铜0810", "HT", true},
      {"沪铜0810", "ht", true},
      {"沪铜0810", "H.0", true},     // "." stands for any cell
      {"沪铜0810", "T08", true},     // from a later start cell
      {"沪铜0810", "HT081", true},   // every cell but the last byte
      {"沪铜0810", "HT0810", false},  // the last byte is never a cell
      {"沪铜0810", "TH", false},
      {"沪铜0810", "HU", false},
      {"沪铜0810", "0810", false},    // no letter
      {"沪铜0810", "..", false},      // no letter
      {"沪铜0810", "H铜", false},     // a byte of 0x80 or above
      {"沪铜0810", "", false},
      {"", "HT", false},
      {"cu2405", "CU240", true},     // letters and digits are cells of their own
      {"cu2405", "cu2405", false},
      {"c-u24", "CU", true},         // other bytes give no cell
      {"ＡＢ12", "AB", true},         // full-width capitals
      {"ＡＢ12", "BA", false},
      // The ranges of the initials table: each letter up to the next one's first code.
      {"啊1", "A", true},              // 0xB0A1, first of A
      {"芭1", "A", false},             // 0xB0C5, first of B
      {"芭1", "B", true},
      {"击1", "I", false},             // I covers nothing
      {"击1", "J", true},
      {"挖1", "U", false},             // nor do U and V
      {"挖1", "W", true},
      {"匝1", "Z", true},
      {"座1", "Z", false},             // 0xD7F9, past the last letter
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Match(c.name, c.pattern), c.match)
        << platform::GbkToUtf8(c.name) << " / " << platform::GbkToUtf8(c.pattern);
  }
  // The pattern length given counts, up to a NUL.
  EXPECT_TRUE(PinyinMatch("沪铜0810", "HTX", 2, nullptr));
  EXPECT_FALSE(PinyinMatch("沪铜0810", "HT", 0, nullptr));
  EXPECT_FALSE(PinyinMatch(nullptr, "HT", 2, nullptr));
}

class PinyinTableTest : public DataTest {
 protected:
  void LoadWith(const std::string &letter, const std::string &value) {
    sim::SettingOptions options;
    options.extra.push_back({"PYLEVEL2", {{letter, value}}});
    ASSERT_TRUE(sim::WriteSharedSettingIni(tree.cfg, options));
    Init();
    LoadPinyinTable(&table);
  }
  PinyinTable table{};
};

TEST_F(PinyinTableTest, LetterKeepsItsFirstSixteenDoubleByteCharacters) {
  std::string twenty;
  for (int i = 0; i < 20; ++i) twenty += Level2(i);
  LoadWith("C", twenty);
  EXPECT_TRUE(table.loaded);
  EXPECT_TRUE(Match((Level2(0) + "12").c_str(), "C", &table));
  EXPECT_TRUE(Match((Level2(15) + "12").c_str(), "C", &table));
  EXPECT_FALSE(Match((Level2(16) + "12").c_str(), "C", &table));
  // Only the letter that lists it, and only with the table.
  EXPECT_FALSE(Match((Level2(0) + "12").c_str(), "D", &table));
  EXPECT_FALSE(Match((Level2(0) + "12").c_str(), "C", nullptr));
}

TEST_F(PinyinTableTest, PairsThatAreNotBothHighBytesAreDropped) {
  LoadWith("Q", Level2(1) + "ab" + Level2(2));
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(table.chars['Q' - 'A']), 4), Level2(1) + Level2(2));
  EXPECT_EQ(table.chars['Q' - 'A'][4], 0);
  EXPECT_TRUE(Match((Level2(2) + "1").c_str(), "Q", &table));
}

TEST_F(PinyinTableTest, EmptyValuesLeaveTheTableEmpty) {
  LoadWith("X", "");
  EXPECT_FALSE(table.loaded);
  for (const auto &slot : table.chars) {
    for (unsigned char b : slot) EXPECT_EQ(b, 0);
  }
  EXPECT_TRUE(Match("沪铜0810", "HT", &table));
}

}  // namespace
