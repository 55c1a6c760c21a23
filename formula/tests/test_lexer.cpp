// Character classes and scanners of the formula language.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "formula/NrLexer.h"

namespace {

// These tests call the scanners directly on short texts, without compiling a formula. The skipping
// functions return a pointer to where they stopped, or null when nothing suitable was found, while
// the scanning ones return a length in bytes, 0 for no match. Texts are in a double-byte character
// set, so several cases check that the second byte of a character is not taken for a letter or a
// brace.
TEST(FormulaLexer, BlanksAndComments) {
  EXPECT_TRUE(IsBlank(1));
  EXPECT_TRUE(IsBlank(' '));
  EXPECT_TRUE(IsBlank(127));
  EXPECT_TRUE(IsBlank(255));
  // The NUL is no blank, so skipping blanks cannot run past the end of the text.
  EXPECT_FALSE(IsBlank(0));
  EXPECT_FALSE(IsBlank('{'));

  struct Case {
    const char *text;
    const char *rest;  // what SkipBlanksAndComments leaves
  };
  const Case cases[] = {
      {" \t\r\n X", "X"},
      {"{a}{b} {c}X", "X"},
      {"{unclosed X", ""},
      {"{亇}X", "X"},       // 亇 ends in the byte of "}" but is one character
      {"{a} } X", "} X"},  // a "}" outside a comment is no blank
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_STREQ(SkipBlanksAndComments(c.text), c.rest);
  }
  EXPECT_STREQ(SkipBlanks("  {x}"), "{x}");
  const char *text = "A {c} ";
  // Going back from the last blank passes over the comment and the blank before it and stops on
  // "A". The next call may not go below its own start, which is a blank, so it finds nothing.
  EXPECT_EQ(SkipBlanksBack(text + 5, text), text);
  EXPECT_EQ(SkipBlanksBack(text + 1, text + 1), nullptr);
  // The result points at the expected character itself, not past it.
  EXPECT_STREQ(ExpectChar(" {c} (X", '('), "(X");
  EXPECT_EQ(ExpectChar(" X(", '('), nullptr);
}

TEST(FormulaLexer, NumbersAndWords) {
  struct Case {
    const char *text;
    bool plain;
    double value;
  };
  // A refused number has the value 0, so only IsPlainNumber tells it from a real zero. The last
  // two texts differ by one leading zero, and the longer one is refused for its length.
  const Case cases[] = {{"12", true, 12},      {"1.5", true, 1.5}, {".5", true, 0.5}, {"2.", true, 2},
                        {"1.2.3", false, 0},   {".", false, 0},    {"1a", false, 0},  {"", false, 0},
                        {"0000000000000000000000000000001", true, 1}, {"00000000000000000000000000000001", false, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    int n = static_cast<int>(std::strlen(c.text));
    EXPECT_EQ(IsPlainNumber(c.text, n), c.plain);
    EXPECT_EQ(ParseNumber(c.text, n), c.value);
  }

  char word[64];
  const char *expr = "C>O AND -1";
  // The pointer is to the last character of the word, here the "D" of AND.
  EXPECT_EQ(PrevWord(expr + 6, expr, word), 3);
  EXPECT_STREQ(word, "AND");
  EXPECT_EQ(PrevWord(expr + 1, expr, word), 1);
  EXPECT_STREQ(word, ">");
  std::string longWord(80, 'A');
  // The word is cut at 62 bytes, which leaves room in the 64-byte buffer for the closing NUL.
  EXPECT_EQ(PrevWord(longWord.c_str() + 79, longWord.c_str(), word), 62);

  EXPECT_EQ(ScanName("MA5+1"), 3);
  EXPECT_EQ(ScanName("_X"), 2);
  EXPECT_EQ(ScanName("5MA"), 0);
  // Two double-byte characters and one letter make 5 bytes. Function names, unlike variable names,
  // may not start with such characters.
  EXPECT_EQ(ScanName("均线A:"), 5);
  EXPECT_EQ(ScanFunctionName("均线("), 0);
  EXPECT_EQ(ScanFunctionName("SAR_NORV("), 8);
  EXPECT_TRUE(NrNameEquals("Alpha", 5, "ALPHA", 5));
  EXPECT_FALSE(NrNameEquals("Alpha", 5, "ALPH", 4));
  EXPECT_FALSE(NrNameEquals("乤", 2, "乂", 2)) << "trail bytes compare exactly";
}

TEST(FormulaLexer, UpperCasingLeavesLeadingCommentsAndDoubleByteCharactersAlone) {
  // The array is writable because the text is changed in place. Only a comment before the first
  // code keeps its case; the later {tail} is raised with the rest.
  char text[] = " {lead} x:乤a{tail};";
  UpperCaseFormulaText(text);
  EXPECT_STREQ(text, " {lead} X:乤A{TAIL};");
}

TEST(FormulaLexer, DrawingFunctionNames) {
  const char *const names[] = {"DRAWTEXT", "DRAWICON",  "DRAWBMP",  "DRAWBKBMP",   "DRAWGBK",
                               "DRAWNUMBER", "FILLRGN", "STICKLINE", "DRAWKLINE", "PARTLINE",
                               "POLYLINE", "DRAWBARLINE", "DRAWLINE", "DRAWSL",    "VERTLINE"};
  // Matched to the names by position. The kinds are not consecutive: 6 and 11 do not occur.
  const int kinds[] = {1, 2, 3, 4, 5, 7, 8, 9, 10, 12, 13, 14, 15, 16, 17};
  for (int i = 0; i < 15; ++i) {
    EXPECT_EQ(DrawingFunctionKind(names[i], static_cast<int>(std::strlen(names[i]))), kinds[i]) << names[i];
  }
  // The given length must fit the name exactly, and the name must already be in upper case.
  EXPECT_FALSE(IsDrawingFunctionName("DRAWTEXTS", 9));
  EXPECT_FALSE(IsDrawingFunctionName("DRAWTEXT", 7));
  EXPECT_FALSE(IsDrawingFunctionName("drawtext", 8));
}

}  // namespace
