// TIniFile over the profile functions.
#include <gtest/gtest.h>

#include "forms/TIniFile.h"
#include "platform/tests/ScratchFolder.h"

namespace {

// googletest builds a new fixture for each test, so the two tests share no ini file through
// scratch_.
class IniFileTest : public ::testing::Test {
 protected:
  // A failed ASSERT here makes googletest skip the test body, so no ini path is built on a folder
  // that was not made.
  void SetUp() override { ASSERT_TRUE(scratch_.Make("inifile")); }
  void TearDown() override { scratch_.Remove(); }
  ScratchFolder scratch_;
};

TEST_F(IniFileTest, ReadsWritesAndListsSectionsAndKeys) {
  TIniFile ini(scratch_.root + "/SETTING.INI");
  // Nothing has been written yet, so these three reads must hand back their defaults.
  EXPECT_EQ(ini.ReadString("UI", "Face", "宋体"), "宋体");
  EXPECT_EQ(ini.ReadInteger("UI", "Size", 9), 9);
  EXPECT_TRUE(ini.ReadBool("UI", "Bold", true));
  EXPECT_FALSE(ini.SectionExists("UI"));
  ASSERT_TRUE(ini.WriteString("UI", "Face", "黑体"));
  ASSERT_TRUE(ini.WriteInteger("UI", "Size", -12));
  ASSERT_TRUE(ini.WriteBool("UI", "Bold", false));
  ASSERT_TRUE(ini.WriteString("MRU", "NewsSearch1", "期货"));
  // Section and key were written as UI and Face; the lookup ignores case.
  EXPECT_EQ(ini.ReadString("ui", "FACE", ""), "黑体");
  // The default 0 differs from the stored -12, so falling back to it would fail here.
  EXPECT_EQ(ini.ReadInteger("UI", "Size", 0), -12);
  EXPECT_FALSE(ini.ReadBool("UI", "Bold", true));
  TStringList keys, sections, values;
  ini.ReadSection("UI", &keys);
  // Keys come back in the order they were first written, not sorted.
  EXPECT_EQ(keys.CommaText(), "Face,Size,Bold");
  ini.ReadSections(&sections);
  EXPECT_EQ(sections.CommaText(), "UI,MRU");
  ini.ReadSectionValues("MRU", &values);
  EXPECT_EQ(values.Strings(0), "NewsSearch1=期货");
  EXPECT_TRUE(ini.SectionExists("mru"));
  EXPECT_TRUE(ini.ValueExists("UI", "size"));
  EXPECT_FALSE(ini.ValueExists("UI", "Colour"));
  ASSERT_TRUE(ini.DeleteKey("UI", "Size"));
  EXPECT_FALSE(ini.ValueExists("UI", "Size"));
  ASSERT_TRUE(ini.EraseSection("UI"));
  EXPECT_FALSE(ini.SectionExists("UI"));
  EXPECT_EQ(ini.ReadString("UI", "Face", "x"), "x");
}

TEST_F(IniFileTest, IntegersTakeSignsAndHexAndRefuseTheRest) {
  TIniFile ini(scratch_.root + "/n.ini");
  // 99 is the default passed to ReadInteger, so it marks a refused text: "12a" is refused whole
  // rather than read as 12. Hex may fill all 32 bits, so $FFFFFFFF gives -1, while 99999999999
  // overflows and is refused.
  const struct {
    const char *text;
    int value;
  } cases[] = {{"42", 42},        {"-7", -7},          {"+3", 3},         {"$1F", 31},      {"0x10", 16},
               {"$FFFFFFFF", -1}, {" 12 ", 12},        {"12a", 99},       {"", 99},         {"abc", 99},
               {"-", 99},         {"99999999999", 99}, {"0x", 99},        {"$-1", 99},      {"2147483647", 2147483647}};
  for (const auto &c : cases) {
    // Each round overwrites the same key, so the read sees just this case's text.
    ASSERT_TRUE(ini.WriteString("N", "v", c.text));
    EXPECT_EQ(ini.ReadInteger("N", "v", 99), c.value) << c.text;
  }
  // A long value reads back whole.
  const std::string longValue(5000, 'x');
  ASSERT_TRUE(ini.WriteString("N", "long", longValue));
  EXPECT_EQ(ini.ReadString("N", "long", ""), longValue);
}

}  // namespace
