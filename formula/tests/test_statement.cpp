// The statement compiler: variables with their styles and attributes, reference lines,
// drawing-function calls, whole texts and the errors with their places in the text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula/CNrIndex.h"
#include "formula/NrLexer.h"
#include "formula/NrFormulaTexts.h"
#include "formula/tests/FormulaTestUtil.h"
#include "platform/Window.h"

using formula_test::Describe;
using formula_test::Param;

namespace {

// Entry n has n in all three colour bytes, so the expected colour shows which entry was looked up:
// COLORSYSCOLOR3 on FILLRGN gives 030303. A variable with COLORSYSCOLOR5 is described by its entry
// number instead, as syscolor=5.
COLORREF TestColourTable(int index) { return 0x010101u * static_cast<COLORREF>(index); }

// The tests share this set-up: one formula with the parameter N, compiled again and again within a
// test. Exact comparisons therefore also show that nothing of the previous text is left in the
// formula.
class StatementTest : public ::testing::Test {
 protected:
  // N is there for the clash case "n:C;", which is found without regard to case. The colour table
  // is set outside the formula object, so TearDown has to take it back or it would stay in force
  // for tests that run later.
  void SetUp() override {
    f_.AddParam(Param("N", 5));
    SetFormulaColourTable(TestColourTable);
  }
  void TearDown() override { SetFormulaColourTable(nullptr); }
  CNrIndex f_;
};

// The second field is the exact text that Describe gives for the compiled formula. Statements are
// joined by "; ", and expressions stand in postfix order, so C>O is expected as "C O >".
struct Case {
  const char *text;
  const char *compiled;
};

TEST_F(StatementTest, CompilesStatementsAndAttributes) {
  // Colours are written blue, green, red: COLORRED is 0000FF and COLORFF0000 is pure blue.
  // Describe lists reference lines, variables and then drawings, whatever their order in the text,
  // so in the last case Y comes before the DRAWTEXT that precedes it in the source. A drawing
  // shows its function number after # and its arguments by slot; DRAWBARLINE and DRAWKLINE start
  // at slot a2, with no a1.
  const Case cases[] = {
      {"X:C, COLORRED;", "X: C colour=0000FF"},
      {"X:C, COLORRED ,KSTICK;", "X: C style=4 colour=0000FF"},
      {"X:=C;", "X: C hidden"},
      {"C;", ": C"},
      {"X:C; ;; Y:O", "X: C; Y: O"},
      // Style words, tried in an order where KSTICK comes before STICK and COLORSTICK
      // before COLOR.
      {"A:C,KSTICK;B:C,STICK;C1:C,COLORSTICK;D:C,VOLSTICK;E:C,CIRCLEDOT;F:C,BARSTICK;",
       "A: C style=4; B: C style=8; C1: C style=1; D: C style=2; E: C style=3; F: C style=5"},
      {"A:C,TOWERSTICK;B:C,POINTFIGURE;D:C,POINTDOT;E:C,CROSSDOT;F:C,SSL_NORVINTERNAL",
       "A: C style=6; B: C style=7; D: C style=9; E: C style=10; F: C style=11"},
      // Colours: words, six hexadecimal digits (blue first), colour-table entries; a later
      // colour overrides an earlier one.
      {"X:C,COLORFF0000;", "X: C colour=FF0000"},
      {"X:C,COLOR00FF84,COLORLIGREEN;", "X: C colour=00FF84"},
      {"X:C,COLORSYSCOLOR5;Y:C,COLORSYSCOLOR63;", "X: C syscolor=5; Y: C syscolor=63"},
      {"X:C,COLORSYSCOLOR7,COLORBROWN;", "X: C colour=000084"},
      {"X:C,COLORLIBLUE,COLORMAGENTA;Y:C,COLORAQUA", "X: C colour=FF00FF; Y: C colour=FFFF00"},
      {"X:C,PRECIS2 ,LINETHICK7;", "X: C precis=2 thick=7"},
      {"X:C,PRECIS0,LINETHICK0000000007;", "X: C precis=0 thick=7"},
      {"x:c,colorred,kstick;", "X: C style=4 colour=0000FF"},
      // Functions that need full recalculation mark their variable.
      {"X:SAR(10,2,20),CIRCLEDOT;Y:C;", "X: SAR(10,2,20) style=3 full; Y: C"},
      // Reference lines: decimals from the digits after the point; repeats and lines
      // beyond the sixteenth are dropped; a trailing comma is allowed.
      {"REFLINE: 20, 80.5;", "REF 20/0 80.5/1"},
      {"REFLINE: - 1.25,+ 3, 20, 20,;", "REF -1.25/2 3/0 20/0"},
      {"REFLINE:;X:C;", "X: C"},
      {"REFLINE:1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18", "REF 1/0 2/0 3/0 4/0 5/0 6/0 7/0 8/0 9/0 10/0 11/0 12/0 13/0 14/0 15/0 16/0"},
      // Drawing-function calls: argument slots, texts, attributes.
      {"DRAWBARLINE(O,H,L,C);", "#14(a2=O a3=H a4=L a5=C)"},
      {"DRAWKLINE(H,O,L,C);", "#10(a2=H a3=O a4=L a5=C)"},
      {"DRAWTEXT(C>O,L,'买入'),COLORRED,ALIGN0,VALIGN3,FONTSIZE12;",
       "#1(a1=C O > a2=L) text='买入' align=0 valign=3 colour=0000FF font=12"},
      {"DRAWICON(C>O, L, 14);", "#2(a1=C O > a2=L) icon=14"},
      {"DRAWBMP(C>O,L,'pic.bmp');DRAWBKBMP(1,'logo');", "#3(a1=C O > a2=L) text='PIC.BMP'; #4(a1=1) text='LOGO'"},
      {"DRAWGBK(1,COLORRGB(255,0,0),COLORRGB(0,0,255),0);",
       "#5(a1=1 a2=COLORRGB(255,0,0) a3=COLORRGB(0,0,255) a4=0)"},
      {"DRAWNUMBER(C>O,H,C,2),FONTSIZE72;", "#7(a1=C O > a2=H a3=C a4=2) font=72"},
      {"FILLRGN(C>O,H,L),COLORSYSCOLOR3;", "#8(a1=C O > a2=H a3=L) colour=030303"},
      {"STICKLINE(C>O,C,O,4,0);", "#9(a1=C O > a2=C a3=O a4=4 a5=0)"},
      {"PARTLINE(C>O,C),LINETHICK3,CIRCLEDOT;", "#12(a1=C O > a2=C) dot=3 thick=3"},
      {"POLYLINE(C>O,C);", "#13(a1=C O > a2=C) full"},
      {"DRAWLINE(C>O,L,C<O,H,0);", "#15(a1=C O > a2=L a3=C O < a4=H a5=0) full"},
      {"DRAWSL(C>O,H,1,5,0),LINETHICK2;", "#16(a1=C O > a2=H a3=1 a4=5 a5=0) thick=2"},
      {"VERTLINE(REFX(C,1)>C);", "#17(a1=REFX(C,1) C >) full"},
      {"X:C;DRAWTEXT(ISLASTBAR,X,'END');Y:X;", "X: C; Y: X; #1(a1=ISLASTBAR a2=X) text='END'"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    // A compile that fails ends the test here, because the failed formula has been emptied and a
    // comparison with it would say nothing. A wrong description is only recorded, and the
    // remaining cases still run.
    ASSERT_TRUE(f_.Compile(c.text, true)) << f_.errorText << " at " << f_.errorPos;
    EXPECT_EQ(Describe(f_), c.compiled);
  }
}

// The flag is looked for at two levels. POLYLINE is a drawing and has no variable to mark, so the
// formula's own flags must show it; for BACKSET the mark is read from the variable that uses it.
TEST_F(StatementTest, FullRecalculationFlagsTheFormula) {
  ASSERT_TRUE(f_.Compile("X:C;", true));
  EXPECT_EQ(f_.flags & kNrNeedsFullRecalc, 0u);
  ASSERT_TRUE(f_.Compile("X:C;POLYLINE(C>O,C);", true));
  EXPECT_NE(f_.flags & kNrNeedsFullRecalc, 0u);
  ASSERT_TRUE(f_.Compile("X:BACKSET(C>O,2);", true));
  EXPECT_NE(f_.variables->flags & kNrNeedsFullRecalc, 0u);
}

// pos and len count bytes from the start of the whole text, not characters or places within a
// statement. A double-byte character counts as two: the eight-character name is expected with
// length 16, which holds only if this file's literals are GBK.
struct ErrorCase {
  const char *text;
  const char *message;
  int pos;
  unsigned len;
};

// Each case has to give the exact message and the exact range. The range may cover a character, a
// word or a whole item: "20 30" is reported as five bytes from 8, while an empty expression is
// placed on the variable's name. Length 0 marks a spot with nothing to select, such as the end of
// the text after an unclosed quote.
TEST_F(StatementTest, ReportsEachErrorWithItsPlace) {
  // The quoted text starts at 15, after DRAWTEXT(C>O,L, and its range includes both quotes: 260 +
  // 2 = 262. A text of 260 bytes is one more than the longest that compiles. Both strings must
  // outlive the table, which holds only their c_str() pointers.
  std::string longText = "DRAWTEXT(C>O,L,'" + std::string(260, 'A') + "');";
  // The opening quote is at 12, and 300 letters with two quotes make a range of 302.
  std::string longPath = "DRAWBKBMP(1,'" + std::string(300, 'B') + "');";
  // Numbers are tested for length before value: eleven digits are too long even when they amount
  // to 1, as in LINETHICK00000000001, while ten digits go on to the range test. In the last case
  // each line end counts as two bytes, so the statements start at 0, 6 and 12, and FOO, after
  // "C1:", is at 15.
  const ErrorCase cases[] = {
      {"", "指标公式不能为空。", 0, 0},
      {"  {nothing here} \r\n", "指标公式不能为空。", 0, 0},
      {",C;", "语法错误。", 0, 1},
      {"ABCDEFGHIJKLMNOP:C;", "变量名太长，名称最长为 15 个字符。", 0, 16},
      {"一二三四五六七八:C;", "变量名太长，名称最长为 15 个字符。", 0, 16},
      {"REFLINE:20;REFLINE:30;", "参考线重复定义。", 11, 7},
      {"n:C;", "变量名称与参数名称重复，请使用其它名称。", 0, 1},
      {"X:C;x:O;", "变量名称与已有变量相同，请使用其它名称。", 4, 1},
      {"X:;", "变量的表达式不能为空。", 0, 1},
      {"X:= {c} ,COLORRED;", "变量的表达式不能为空。", 0, 1},
      {"X:C)", "语法错误。", 3, 1},
      // Variable attributes.
      {"X:C,FOO;", "控制符不可识别或不可在此使用。", 4, 3},
      {"X:C,;", "控制符不可识别或不可在此使用。", 4, 1},
      {"X:C, KSTICK ;", "语法错误。", 11, 1},
      {"X:C,STICKS;", "语法错误。", 9, 1},
      {"X:C,COLORRED O;", "语法错误。", 13, 1},
      {"X:C,PRECISA;", "语法错误。", 10, 1},
      {"X:C,PRECIS2A;", "此处需要十进制整数，取值范围 0 - 6 。", 11, 1},
      {"X:C,PRECIS7;", "此处需要十进制整数，取值范围 0 - 6 。", 10, 1},
      {"X:C,PRECIS12345678901;", "数值太长。此处取值范围为 0 - 6 。", 10, 11},
      {"X:C,LINETHICK;", "语法错误。此处需要十进制整数，取值范围 0 - 7 。", 13, 1},
      {"X:C,LINETHICK3X;", "此处需要十进制整数，取值范围 0 - 7 。", 14, 1},
      {"X:C,LINETHICK8;", "此处需要十进制整数，取值范围 0 - 7 。", 13, 1},
      // Ten digits are range-tested as they are (a 32-bit read would wrap this to 1).
      {"X:C,LINETHICK4294967297;", "此处需要十进制整数，取值范围 0 - 7 。", 13, 10},
      {"X:C,LINETHICK00000000001;", "数值太长。此处取值范围为 0 - 7 。", 13, 11},
      {"X:C,COLORXYZ;", "颜色值格式不正确。", 9, 3},
      {"X:C,COLOR12G456;", "颜色值格式不正确。", 11, 1},
      {"X:C,COLORSYSCOLOR64;", "颜色值格式不正确。", 9, 10},
      {"X:C,COLOR;", "颜色值格式不正确。", 9, 0},
      // Reference lines.
      {"REFLINE:A;", "设置参考线时必须使用数值。", 8, 1},
      {"REFLINE: ,20;", "设置参考线时必须使用数值。", 9, 1},
      {"REFLINE:20,1.2.3;", "语法错误，数值格式不正确。", 11, 5},
      {"REFLINE: - X;", "语法错误，数值格式不正确。", 9, 3},
      {"REFLINE:20 30;", "语法错误，数值格式不正确。", 8, 5},
      // Drawing-function calls.
      {"X: DRAWTEXT(C>O, L, 'A');", "绘图函数应单独使用，且不能有名称。", 3, 8},
      {"DRAWTEXT C>O;", "语法错误。", 9, 1},
      {"DRAWTEXT(,L,'A');", "语法错误。", 9, 1},
      {"DRAWTEXT(C>O);", "函数缺少参数。", 12, 1},
      {"DRAWTEXT(C>O;L,'A');", "语法错误。", 12, 1},
      {"DRAWTEXT(C>O,L,A);", "此处应使用字符串。", 15, 1},
      {"DRAWTEXT(C>O,L,'A);", "表达式意外结束。", 19, 0},
      {"DRAWTEXT(C>O,L,'');", "文字不能为空。", 15, 2},
      {"DRAWBMP(C>O,L,'');", "图片路径不能为空。", 14, 2},
      {longText.c_str(), "文字长度不能超过256（128个汉字）。", 15, 262},
      {longPath.c_str(), "图片路径长度不能超过 256。", 12, 302},
      {"DRAWTEXT(C>O,L,'A' X;", "语法错误。", 19, 1},
      {"DRAWICON(C>O, L, 15);", "此处需要十进制整数，取值范围 1 - 14 。", 17, 2},
      {"DRAWICON(C>O,L,0);", "此处需要十进制整数，取值范围 1 - 14 。", 15, 1},
      {"DRAWICON(C>O,L,1A);", "此处需要十进制整数，取值范围 1 - 14 。", 16, 1},
      {"DRAWICON(C>O,L,A);", "此处需要十进制整数，取值范围 1 - 14 。", 15, 1},
      {"DRAWICON(C>O,L,12345678901);", "数值太长。此处取值范围为 1 - 14 。", 15, 11},
      {"DRAWTEXT(C>O,L,'A'),LINETHICK2;", "控制符不可识别或不可在此使用。", 20, 9},
      {"DRAWTEXT(C>O,L,'A'),CIRCLEDOT;", "控制符不可识别或不可在此使用。", 20, 9},
      {"PARTLINE(C>O,C),FONTSIZE9;", "控制符不可识别或不可在此使用。", 16, 8},
      {"PARTLINE(C>O,C),KSTICK;", "控制符不可识别或不可在此使用。", 16, 6},
      {"PARTLINE(C>O,C),ALIGNX;", "语法错误。", 21, 1},
      {"PARTLINE(C>O,C),ALIGN3;", "此处需要十进制整数，取值范围 0 - 2 。", 21, 1},
      {"PARTLINE(C>O,C),ALIGN12345678901;", "数值太长。此处取值范围为 0 - 2 。", 21, 11},
      {"PARTLINE(C>O,C),VALIGN;", "语法错误。", 22, 1},
      {"PARTLINE(C>O,C),VALIGN4;", "此处需要十进制整数，取值范围 0 - 3 。", 22, 1},
      {"PARTLINE(C>O,C),VALIGN99999999999;", "数值太长。此处取值范围为 0 - 3 。", 22, 11},
      {"PARTLINE(C>O,C),LINETHICKX;", "语法错误。此处需要十进制整数，取值范围 0 - 7 。", 25, 1},
      {"PARTLINE(C>O,C),CIRCLEDOT ;", "语法错误。", 25, 1},
      {"DRAWTEXT(C>O,L,'A'),FONTSIZEX;", "语法错误。此处需要十进制整数，取值范围 8 - 72 。", 28, 1},
      {"DRAWTEXT(C>O,L,'A'),FONTSIZE7;", "此处需要十进制整数，取值范围 8 - 72 。", 28, 1},
      {"DRAWTEXT(C>O,L,'A'),FONTSIZE12345678901;", "数值太长。此处取值范围为 8 - 72 。", 28, 11},
      {"DRAWTEXT(C>O,L,'A') X;", "语法错误。", 20, 1},
      // An error in the third statement is placed in the whole text.
      {"A:C;\r\nB:O;\r\nC1:FOO;", "变量未定义。", 15, 3},
  };
  for (const ErrorCase &c : cases) {
    SCOPED_TRACE(c.text);
    // A failed compile empties the name, so it is filled in again to start every case with a named
    // formula.
    f_.name[0] = 'Z';
    f_.name[1] = 0;
    EXPECT_FALSE(f_.Compile(c.text, true));
    EXPECT_STREQ(f_.errorText, c.message);
    EXPECT_EQ(f_.errorPos, c.pos);
    EXPECT_EQ(f_.errorLen, c.len);
    // Statements before the faulty one must not survive either: in the last case A and B are good,
    // yet no variable may remain.
    EXPECT_EQ(f_.variables, nullptr);
    EXPECT_EQ(f_.drawings, nullptr);
    EXPECT_EQ(f_.refLineCount, 0u);
    // Setting the count back is enough only because the entry for N is still in the parameter
    // array after the clear. The case "n:C;" depends on this, as it comes after texts that have
    // already failed.
    f_.paramCount = 1;  // a failed compile clears the whole definition; restore N
  }
}

// There are two kinds of failure. An error in a statement clears the name, description, parameters
// and source along with the compiled parts; a text with only blanks and comments keeps the
// parameters.
TEST_F(StatementTest, FailedCompileEmptiesTheFormula) {
  std::strcpy(f_.name, "TEST");
  std::strcpy(f_.description, "desc");
  // This compile gives the formula a reference line, a variable and a source, so that the checks
  // below have something to find cleared.
  ASSERT_TRUE(f_.Compile("REFLINE:50;X:C;", true));
  EXPECT_FALSE(f_.Compile("X:C;Y:O;Z:FOO;", true));
  // X starts at 0, Y at 4 and Z at 8, which puts FOO at 10.
  EXPECT_EQ(f_.errorPos, 10);
  EXPECT_EQ(f_.name[0], 0);
  EXPECT_EQ(f_.description[0], 0);
  EXPECT_EQ(f_.paramCount, 0u);
  EXPECT_EQ(f_.refLineCount, 0u);
  EXPECT_EQ(f_.source[0], 0);
  EXPECT_EQ(f_.currentVariable, nullptr);
  // A text without statements leaves only the compiled parts dropped.
  f_.AddParam(Param("N", 5));
  // There must be a variable again before the empty text is compiled, or the check that it was
  // dropped would prove nothing.
  ASSERT_TRUE(f_.Compile("X:C;", true));
  EXPECT_FALSE(f_.Compile(" {empty} ", true));
  EXPECT_STREQ(f_.errorText, "指标公式不能为空。");
  EXPECT_EQ(f_.variables, nullptr);
  EXPECT_EQ(f_.paramCount, 1u);
}

TEST_F(StatementTest, NamesAreSixteenBytesWideAndGbkSafe) {
  // 15 bytes fit, ASCII or double-byte.
  ASSERT_TRUE(f_.Compile("ABCDEFGHIJKLMNO:C;一二三四五六七A:O;", true));
  // Seven double-byte characters and one letter make 15 bytes, the longest name allowed; an eighth
  // double-byte character would make 16 and be refused.
  EXPECT_STREQ(f_.variables->name, "ABCDEFGHIJKLMNO");
  EXPECT_STREQ(f_.variables->next->name, "一二三四五六七A");
  // 乤 is 0x81 0x61: its trail byte looks like "a" and must not be upper-cased.
  ASSERT_TRUE(f_.Compile("乤x:c;y:乤X+1;", true));
  // The bytes of the name have to be compared, since a successful compile is not enough: had the
  // trail byte been changed in both the definition and its use, the two would still match each
  // other.
  EXPECT_EQ(std::string(f_.variables->name), "乤X");
  EXPECT_EQ(Describe(f_), "乤X: C; Y: 乤X 1 +");
  // 亇 is 0x81 0x7D: its trail byte looks like "}" and does not end a comment.
  ASSERT_TRUE(f_.Compile("{亇} X:C;", true)) << f_.errorText;
  // Upper-casing starts at the first character that is neither blank nor comment.
  ASSERT_TRUE(f_.Compile("{keep} x:c;{shout}", true));
  // The leading comment keeps its case, but a comment after the first statement is upper-cased
  // with the rest. The source is stored with its comments.
  EXPECT_STREQ(f_.source, "{keep} X:C;{SHOUT}");
}

TEST_F(StatementTest, DrawingTextsUpTo259Bytes) {
  std::string text = "DRAWTEXT(1,C,'" + std::string(259, 'A') + "');";
  ASSERT_TRUE(f_.Compile(text.c_str(), true)) << f_.errorText;
  EXPECT_EQ(std::strlen(f_.drawings->text), 259u);
  const CNrIndexDraw *d = f_.drawings;
  // These are the values a drawing has straight after compiling, before anything has been drawn:
  // no picture, no mask, and the largest 32-bit integer as lastX.
  EXPECT_EQ(d->lastX, INT32_MAX);
  EXPECT_EQ(d->picture, nullptr);
  EXPECT_EQ(d->mask, nullptr);
}

// The text makes the round trip through a real window. DefWindowProc stores the title itself, so a
// plain window class can stand for an edit control and no message loop is needed.
TEST(FormulaWindowText, CheckSourceAndUsageReadTheEditWindow) {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "FormulaTestEdit";
  RegisterClass(&wc);
  HWND edit = CreateWindow("FormulaTestEdit", "", 0, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(edit, nullptr);
  CNrIndex f;
  // A new window has an empty text, which must give the same message as compiling an empty string.
  // The same object is then used for a good text, so an earlier error must not stand in the way.
  EXPECT_FALSE(f.CheckSource(edit, false));
  EXPECT_STREQ(f.errorText, "指标公式不能为空。");
  SetWindowText(edit, "ma5:ma(close,5);");
  ASSERT_TRUE(f.CheckSource(edit, false)) << f.errorText;
  EXPECT_STREQ(f.source, "MA5:MA(CLOSE,5);");
  SetWindowText(edit, "用法：MA5");
  f.SetUsageFromWindow(edit);
  EXPECT_STREQ(f.usage, "用法：MA5");
  DestroyWindow(edit);
}

// Every formula of the readable standard texts (the source of the shipped system store)
// compiles, under its own name, into at least one variable.
TEST(StandardFormulas, EveryStandardTextCompiles) {
  std::vector<NrFormulaTextGroup> groups;
  std::string error;
  ASSERT_TRUE(ReadFormulaTextFolder(NORVON_STD_FORMULA_DIR, &groups, &error)) << error;
  // Without this check and the one on each group, an empty folder or group would pass with nothing
  // compiled.
  ASSERT_FALSE(groups.empty());
  for (const NrFormulaTextGroup &group : groups) {
    ASSERT_FALSE(group.formulas.empty()) << group.where;
    for (const NrFormulaText &text : group.formulas) {
      SCOPED_TRACE(text.where);
      CNrIndex definition;
      ASSERT_TRUE(LoadFormulaTextDefinition(text, 0, &definition));
      CNrIndex compiled;
      // The definition is only the carrier of the text and its parameters; the second object
      // compiles it, so the message and place of an error are read from there.
      ASSERT_TRUE(compiled.LoadFrom(definition)) << compiled.errorText << " at " << compiled.errorPos;
      EXPECT_EQ(compiled.name, text.name);
      // A text made up only of drawings or reference lines would compile and still fail here, as a
      // standard formula must give at least one variable.
      EXPECT_NE(compiled.variables, nullptr);
    }
  }
}

}  // namespace
