// The readable formula texts (the source of the standard formulas): a well-formed folder
// read into definitions in the run-time character set, and every malformed text refused
// with its file and line.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "formula/CNrIndex.h"
#include "formula/NrFormulaTexts.h"
#include "platform/Gbk.h"
#include "platform/tests/ScratchFolder.h"

namespace {

// Each test writes small text files into a scratch folder of its own and reads them back through
// ReadFormulaTextFile or ReadFormulaTextFolder. SetUp has to make the folder before Write can be
// used, and TearDown removes it, so no file is carried from one test to the next. The well-formed
// case goes on through LoadFormulaTextDefinition into a CNrIndex and then loads that into a second
// one. The failing cases compare the error text, which starts with the path that Write returned.
class FormulaTextsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.Make("nrtexts"));
    folder_ = scratch_.root;
  }
  void TearDown() override { scratch_.Remove(); }
  // Writes a file of the folder; `utf8` is written as it is (the files are UTF-8).
  std::string Write(const std::string &name, const std::string &utf8) {
    const std::string path = folder_ + "/" + name;
    // The temporary stream is destroyed at the end of this statement, so the file is flushed and
    // closed before a reader opens it. Binary mode keeps "\n" and "\r\n" just as the test gives
    // them.
    std::ofstream(path, std::ios::binary) << utf8;
    return path;
  }
  ScratchFolder scratch_;
  std::string folder_;
};

// The 20_ file is written before the 10_ file, so the expected order of the groups can't come from
// the order of creation.
TEST_F(FormulaTextsTest, ReadsGroupsInNameOrderIntoDefinitions) {
  // u8 texts stay UTF-8 in the build (the file's bytes), as the text files are.
  Write("20_b.txt", reinterpret_cast<const char *>(u8"GROUP 乙组\nFORMULA B2\nSOURCE\nX:C;\nEND\n"));
  Write("10_a.txt", reinterpret_cast<const char *>(
                        u8"# a comment\r\n"
                        u8"GROUP 甲组\r\n"
                        u8"\r\n"
                        u8"FORMULA BAND\r\n"
                        u8"DESCRIPTION 轨道\r\n"
                        u8"KIND 1\r\n"
                        u8"RELATIVE\r\n"
                        u8"PASSWORD pw\r\n"
                        u8"PARAM N 2 120 25 1\r\n"
                        u8"PARAM M 0 20 6.5 0.5\r\n"
                        u8"USAGE\r\n"
                        u8"用法一\r\n"
                        u8"# not a comment here\r\n"
                        u8"END\r\n"
                        u8"SOURCE\r\n"
                        u8"{中轨}\r\n"
                        u8"MID:MA(CLOSE,N);\r\n"
                        u8"END\r\n"));
  // Read as a formula text, this content would be refused as malformed. The successful read below
  // therefore shows that a .dat file is passed over.
  Write("30_c.dat", "not a formula text");
  std::vector<NrFormulaTextGroup> groups;
  std::string error;
  ASSERT_TRUE(ReadFormulaTextFolder(folder_, &groups, &error)) << error;
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].name, "甲组");  // GBK at run time
  EXPECT_EQ(groups[1].name, "乙组");
  ASSERT_EQ(groups[0].formulas.size(), 1u);
  const NrFormulaText &t = groups[0].formulas[0];
  EXPECT_EQ(t.where, folder_ + "/10_a.txt:4");
  // Within a USAGE block a line starting with "#" is text, and the line break before END is not
  // part of the result.
  EXPECT_EQ(t.usage, "用法一\r\n# not a comment here");
  EXPECT_EQ(t.source, "{中轨}\r\nMID:MA(CLOSE,N);");

  CNrIndex f;
  ASSERT_TRUE(LoadFormulaTextDefinition(t, kNrSystemFormula, &f));
  EXPECT_STREQ(f.name, "BAND");
  EXPECT_STREQ(f.description, "轨道");
  EXPECT_STREQ(f.password, "pw");
  // The low 1 comes from "KIND 1", the next two flags from the RELATIVE and PASSWORD lines, and
  // the last is the one passed to LoadFormulaTextDefinition.
  EXPECT_EQ(f.flags, 1u | kNrRelativeOverlay | kNrHasPassword | kNrSystemFormula);
  ASSERT_EQ(f.paramCount, 2u);
  EXPECT_STREQ(f.params[1].name, "M");
  // The line "PARAM M 0 20 6.5 0.5" gives min, max, default and step in that order; the current
  // value starts at the default.
  EXPECT_EQ(f.params[1].min, 0);
  EXPECT_EQ(f.params[1].max, 20);
  EXPECT_EQ(f.params[1].defaultValue, 6.5);
  EXPECT_EQ(f.params[1].current, 6.5);
  EXPECT_EQ(f.params[1].step, 0.5);
  EXPECT_STREQ(f.usage, "用法一\r\n# not a comment here");
  EXPECT_STREQ(f.source, "{中轨}\r\nMID:MA(CLOSE,N);");
  CNrIndex compiled;
  EXPECT_TRUE(compiled.LoadFrom(f)) << compiled.errorText;
}

TEST_F(FormulaTextsTest, RefusesMalformedTextsNamingFileAndLine) {
  const std::string head = "GROUP G\nFORMULA A\n";
  const std::string end = "SOURCE\nX:C;\nEND\n";
  struct Case {
    std::string text;
    std::string where;  // ":<line>: <what>" after the path
  };
  const Case cases[] = {
      {"FORMULA A\n" + end, ":1: FORMULA before GROUP"},
      {"DESCRIPTION x\n", ":1: expected GROUP or FORMULA"},
      {"GROUP\n", ":1: group without a name"},
      {"GROUP G\nGROUP H\n", ":2: a file holds one group"},
      {"GROUP " + std::string(32, 'G') + "\n", ":1: group name longer than 31 bytes"},
      {"GROUP G\nFORMULA " + std::string(16, 'A') + "\n" + end, ":2: formula name of 1 to 15 bytes"},
      {head + "KIND 3\n" + end, ":3: KIND is 0, 1 or 2"},
      {head + "PARAM N 1 2 3\n" + end, ":3: PARAM name min max default step"},
      {head + "PARAM N 1 2 3 4 5\n" + end, ":3: PARAM name min max default step"},
      {head + "PARAM N 1 9 5 1\nPARAM n 1 9 5 1\n" + end, ":4: parameter n repeated"},
      {head + "PASSWORD " + std::string(32, 'p') + "\n" + end, ":3: password longer than 31 bytes"},
      {head + "SOURCE\nX:C;\n", ":3: SOURCE without END"},
      {head + "USAGE\ntext\n", ":3: USAGE without END"},
      {head + "DESCRIPTION x\nFORMULA B\n" + end, ":2: formula without SOURCE"},
      {head + end + "FORMULA a\n" + end, ":6: formula a repeated"},
      {head + "COLOR 3\n" + end, ":3: unknown line: COLOR 3"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    // The same name is used for each case, so the file is overwritten and the folder holds just
    // the one bad text.
    const std::string path = Write("10_bad.txt", c.text);
    NrFormulaTextGroup group;
    std::string error;
    EXPECT_FALSE(ReadFormulaTextFile(path, &group, &error));
    // Searching with rfind from position 0 can match only there, which makes this a "starts with"
    // test; the message may go on after the expected part.
    EXPECT_EQ(error.rfind(path + c.where, 0), 0u) << error;
    std::vector<NrFormulaTextGroup> groups;
    EXPECT_FALSE(ReadFormulaTextFolder(folder_, &groups, &error));
  }
}

TEST_F(FormulaTextsTest, RefusesNamesRepeatedAcrossFilesAndEmptyFolders) {
  std::vector<NrFormulaTextGroup> groups;
  std::string error;
  // The folder exists but is empty, which must give a different error from the missing folder
  // below.
  EXPECT_FALSE(ReadFormulaTextFolder(folder_, &groups, &error));
  EXPECT_EQ(error, folder_ + ": no formula texts");
  EXPECT_FALSE(ReadFormulaTextFolder(folder_ + "/missing", &groups, &error));
  EXPECT_EQ(error, folder_ + "/missing: cannot be listed");

  const std::string a = Write("10_a.txt", "GROUP G1\nFORMULA MA\nSOURCE\nX:C;\nEND\n");
  const std::string b = Write("20_b.txt", "GROUP G2\nFORMULA OBV\nSOURCE\nX:C;\nEND\nFORMULA ma\nSOURCE\nX:C;\nEND\n");
  EXPECT_FALSE(ReadFormulaTextFolder(folder_, &groups, &error));
  EXPECT_EQ(error, b + ":6: formula ma repeated (first at " + a + ":2)");
  // This replaces the earlier second file. The formula names now differ, so only the group name
  // clashes, again in another case, and the message carries no line number.
  Write("20_b.txt", "GROUP g1\nFORMULA OBV\nSOURCE\nX:C;\nEND\n");
  EXPECT_FALSE(ReadFormulaTextFolder(folder_, &groups, &error));
  EXPECT_EQ(error, b + ": group g1 repeated");
}

}  // namespace
