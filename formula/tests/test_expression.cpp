// The expression compiler: postfix tokens, precedence, signs, numbers, calls and
// other-instrument references, and every error it reports with its place.
#include <gtest/gtest.h>

#include <string>

#include "elib/EMem.h"
#include "formula/CNrIndex.h"
#include "formula/InstrumentLookup.h"
#include "formula/NrFunctions.h"
#include "formula/tests/FormulaTestUtil.h"

using formula_test::Describe;
using formula_test::FakeLookup;
using formula_test::Param;

namespace {

// A formula with the parameters N and M and a market store of four markets.
class ExpressionTest : public ::testing::Test {
 protected:
  ExpressionTest() : lookup_(4) {
    lookup_.Add(0, "600000", 7);
    lookup_.Add(1, "000001", 3);
    lookup_.Add(2, "CU1009", 11);
    lookup_.Add(3, "IF1009", 2);
  }
  void SetUp() override {
    f_.AddParam(Param("N", 5));
    f_.AddParam(Param("M", 3));
  }
  CNrIndex f_;
  FakeLookup lookup_;
};

struct TokenCase {
  const char *text;
  const char *compiled;  // Describe() of the formula
};

TEST_F(ExpressionTest, CompilesToPostfixTokens) {
  const TokenCase cases[] = {
      // Precedence: * / over + - over comparisons over = <> over AND over OR.
      {"X:C+O*H-L/2;", "X: C O H * + L 2 / -"},
      {"X:(C+O)*H;", "X: C O + H *"},
      {"A:=C;B:=O;D:=H;X:A OR B AND D;", "A: C hidden; B: O hidden; D: H hidden; X: A B D AND OR"},
      {"X:C=O<H;", "X: C O H < ="},
      {"X:C>O AND H<L OR C<>O;", "X: C O > H L < AND C O <> OR"},
      {"X:C>=O AND C<=H;", "X: C O >= C H <= AND"},
      {"X:C-O-H;", "X: C O - H -"},
      // Unary signs: -X is 0 - X; a unary + is dropped.
      {"X:-C;", "X: 0 C -"},
      {"X:C*(-1);", "X: C 0 1 - *"},
      {"X:+C;", "X: C"},
      {"X:-C*O;", "X: 0 C O * -"},
      {"X:-C+O;", "X: 0 C - O +"},
      {"X:C>-1;", "X: C 0 1 - >"},
      {"X:C AND -O;", "X: C 0 O - AND"},
      {"X:MAX(C,-O);", "X: MAX(C,0 O -)"},
      {"X:-(-C);", "X: 0 0 C - -"},
      // A leading point is read as "0.".
      {".5+C;", ": 0.5 C +"},
      {"X:(.5);", "X: 0.5"},
      {"X:-.5;", "X: 0 0.5 -"},
      {"X:1.;", "X: 1"},
      // Names: parameters, earlier variables, functions without arguments, the variable
      // itself (its earlier bars), any case.
      {"X:MA(C,N)+M;", "X: MA(C,N) M +"},
      {"X:REF(X,1)+1;", "X: REF(@self,1) 1 +"},
      {"x:ma(close,n);", "X: MA(CLOSE,N)"},
      {"X:BARSCOUNT(C);", "X: BARSCOUNT(C)"},
      {"X:C();", "X: C"},
      {"X:IF(C>O,H,L)*2;", "X: IF(C O >,H,L) 2 *"},
      {"X:C>O AND (C>REF(C,1));", "X: C O > C REF(C,1) > AND"},
      // Texts (at most 7 bytes kept) and references.
      {"X:ISCONTRACT('cu1009');", "X: ISCONTRACT('CU1009')"},
      {"X:ISSTOCK('ABCDEFGHI');", "X: ISSTOCK('ABCDEFG')"},
      {"X:\"SH600000$CLOSE\";", "X: \"0:600000\""},
      {"X:\"sz000001$close\"+\" CU1009 $ VOL \";", "X: \"1:000001\" \"255:CU1009\" +"},
      // Comments and blanks anywhere; an unclosed comment runs to the end.
      {"{head} X:{a}C{b} + {c} O;{tail", "X: C O +"},
  };
  for (const TokenCase &c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(f_.Compile(c.text, false)) << f_.errorText << " at " << f_.errorPos;
    EXPECT_EQ(Describe(f_), c.compiled);
  }
}

struct ErrorCase {
  const char *text;
  const char *message;
  int pos;
  unsigned len;
};

void ExpectError(CNrIndex &f, const ErrorCase &c, bool skipCheck) {
  SCOPED_TRACE(c.text);
  EXPECT_FALSE(f.Compile(c.text, skipCheck));
  EXPECT_STREQ(f.errorText, c.message);
  EXPECT_EQ(f.errorPos, c.pos);
  EXPECT_EQ(f.errorLen, c.len);
  // A failed compile leaves the formula empty.
  EXPECT_EQ(f.variables, nullptr);
  EXPECT_EQ(f.drawings, nullptr);
}

TEST_F(ExpressionTest, ReportsEachErrorWithItsPlace) {
  const ErrorCase cases[] = {
      // Calls.
      {"X:ABCDEFGHIJKLMNOP(C);", "不支持此函数。", 2, 16},
      {"X:FOO(C);", "不支持此函数。", 2, 3},
      {"X:DRAWTEXT(C>O,L,'A');", "绘图函数应单独使用，且不能有名称。", 2, 8},
      {"MA:C;X:MA(C,5);", "由于已定义了同名的变量，此函数不再可用。请更改同名变量的名称。", 7, 2},
      {"X:C MA(C,5);", "语法错误。", 4, 1},
      {"X:MA(C);", "函数缺少参数。", 2, 2},
      {"X:MA();", "函数缺少参数。", 2, 2},
      {"X:MA(C,5,6);", "函数参数过多。", 9, 1},
      {"X:MA(C,5, O+1 );", "函数参数过多。", 10, 3},
      {"X:C(1);", "函数参数过多。", 4, 1},
      {"X:MA(C,'A');", "语法错误。", 7, 1},
      {"X:MA(C,\"CU1009$C\");", "语法错误。", 7, 1},
      {"X:MA(C;5);", "语法错误。", 6, 1},
      {"X:MA(C,);", "语法错误。", 7, 1},
      {"X:MA(,C);", "语法错误。", 5, 1},
      {"X:MA(C,5", "语法错误。", 8, 0},
      {"X:MA(C,FOO);", "变量未定义。", 7, 3},
      // Operators and operands.
      {"X:AND C;", "语法错误。", 2, 3},
      {"X:C AND OR O;", "语法错误。", 8, 2},
      {"X:ABCDEFGHIJKLMNOP;", "变量未定义。", 2, 16},
      {"X:FOO;", "变量未定义。", 2, 3},
      {"X:BARSCOUNT;", "变量未定义。", 2, 9},
      {"X:C O;", "语法错误。", 4, 1},
      {"X:C*-1;", "语法错误。", 4, 1},
      {"X:C**O;", "语法错误。", 4, 1},
      {"X:<C;", "语法错误。", 2, 1},
      {"X:C<>=O;", "语法错误。", 5, 1},
      {"X:5(-C);", "语法错误。", 4, 1},
      {"X:();", "语法错误。", 3, 1},
      {"X:C:O;", "错误字符。", 3, 1},
      {"X:C}O;", "错误字符。", 3, 1},
      {"X:C+;", "表达式意外结束。", 4, 1},
      {"X:C+", "表达式意外结束。", 4, 0},
      {"X:-;", "语法错误。", 2, 1},
      {"X:(C+O;", "括号不匹配。", 6, 1},
      {"X:((C)", "括号不匹配。", 6, 0},
      // Texts and numbers.
      {"X:'ABC;", "缺少对应的 ' 。", 2, 1},
      {"X:C+'A';", "语法错误。", 4, 1},
      {"X:1.2.3;", "语法错误，数值格式不正确。", 5, 1},
      {"X:12345678901234567890123456789012;", "数值太长。", 2, 32},
      {"X:C 5;", "语法错误。", 4, 1},
      {"X:.A;", "语法错误。", 2, 1},
      {"X:C+.5;", "运算符使用有误。", 4, 1},
      {"X:(C+1)*.5;", "运算符使用有误。", 8, 1},
      {"X:C .5;", "语法错误。", 4, 1},
      // Other-instrument references (instrument check on).
      {"X:\"SH600000$CLOSE;", "语法错误，无与之匹配的 \" 。", 2, 1},
      {"X:\"SH600000CLOSE\";", "语法错误，目前仅支持跨品种数据调用。", 2, 15},
      {"X:\"  $CLOSE\";", "语法错误，请指定需要引用数据的品种代码。", 5, 1},
      {"X:\"CU10091$CLOSE\";", "语法错误，品种代码太长。", 3, 7},
      {"X:\"SX600000$CLOSE\";", "语法错误，品种代码太长。", 3, 8},
      {"X:\"CU1010$CLOSE\";", "错误，指定的品种不存在。", 3, 6},
      {"X:\"600000$CLOSE\";", "错误，指定的品种不存在。", 3, 6},
      {"X:\"SZ600000$CLOSE\";", "错误，指定的品种不存在。", 3, 8},
      {"X:\"CU1009$ \";", "语法错误，请指定需要引用的数据类型。", 9, 1},
      {"X:\"CU1009$ FOO \";", "语法错误，指定的数据类型不存在。", 11, 3},
      {"X:\"CU1009$MA\";", "语法错误，数据类型不可引用。", 10, 2},
      {"X:C \"CU1009$C\";", "语法错误。", 4, 1},
  };
  for (const ErrorCase &c : cases) ExpectError(f_, c, false);
}

TEST_F(ExpressionTest, NamesClashingWithFunctionsAndDeepNesting) {
  // A parameter named like a function hides the function.
  f_.AddParam(Param("HHV", 1));
  ExpectError(f_, {"X:HHV(H,5);", "由于已定义了同名的参数，此函数不再可用。请更改同名参数的名称。", 2, 3}, true);

  // Calls nest up to a limit, beyond which the compile fails cleanly.
  std::string nested = "X:";
  for (int i = 0; i < 60; ++i) nested += "ABS(";
  nested += "C";
  nested += std::string(60, ')');
  EXPECT_TRUE(f_.Compile(nested.c_str(), true)) << f_.errorText;
  std::string deep = "X:";
  for (int i = 0; i < 5000; ++i) deep += "ABS(";
  deep += "C";
  deep += std::string(5000, ')');
  EXPECT_FALSE(f_.Compile(deep.c_str(), true));
  EXPECT_STREQ(f_.errorText, "语法错误。");
}

TEST_F(ExpressionTest, ReferencesAreCheckedOnlyWhenAsked) {
  // skipCheck set (the store and the chart): an unknown instrument compiles.
  ASSERT_TRUE(f_.Compile("X:\"ZZ99$CLOSE\";", true));
  const CNrIndexRefother *r = f_.variables->expression->refs;
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->market, 255);
  EXPECT_STREQ(r->code, "ZZ99");
  EXPECT_EQ(r->agent, -1);
  EXPECT_EQ(r->fn, BuiltinFunctionEntry("CLOSE"));

  ASSERT_TRUE(f_.Compile("X:\"SH600000$H\"+\"IF1009$VOL\";", false));
  r = f_.variables->expression->refs;
  ASSERT_TRUE(r && r->next);
  EXPECT_EQ(r->market, 0);
  EXPECT_STREQ(r->code, "600000");
  EXPECT_EQ(r->fn, BuiltinFunctionEntry("HIGH"));
  EXPECT_STREQ(r->next->code, "IF1009");
  EXPECT_EQ(r->next->fn, BuiltinFunctionEntry("V"));
}

TEST(InstrumentLookupTest, OneRuleForPrefixedAndUnprefixedCodes) {
  STKPTR found;
  int market = -1;
  EXPECT_FALSE(ResolveReferencedInstrument(0, "600000", &found)) << "no market store installed";

  FakeLookup lookup(5);
  lookup.Add(0, "600000", 7);
  lookup.Add(3, "600000", 9);
  lookup.Add(2, "CU1009", 11);
  lookup.Add(4, "CU1009", 12);
  lookup.Add(1, "RB1001", 1);

  // Prefixed: only the named market.
  ASSERT_TRUE(ResolveReferencedInstrument(0, "600000", &found, &market));
  EXPECT_EQ(found.index, 7);
  EXPECT_EQ(market, 0);
  EXPECT_FALSE(ResolveReferencedInstrument(1, "600000", &found));

  // Unprefixed: markets 2 and up in order, never 0 or 1.
  ASSERT_TRUE(ResolveReferencedInstrument(kNrNoMarket, "600000", &found, &market));
  EXPECT_EQ(market, 3);
  EXPECT_EQ(found.index, 9);
  ASSERT_TRUE(ResolveReferencedInstrument(kNrNoMarket, "cu1009", &found, &market));
  EXPECT_EQ(market, 2) << "the first market that holds the code wins";
  EXPECT_FALSE(ResolveReferencedInstrument(kNrNoMarket, "RB1001", &found)) << "market 1 needs the SZ prefix";
  EXPECT_FALSE(ResolveReferencedInstrument(kNrNoMarket, "", &found));

  // The compile-time check follows the same rule.
  CNrIndex f;
  EXPECT_TRUE(f.Compile("X:\"600000$C\";", false));
  EXPECT_FALSE(f.Compile("X:\"RB1001$C\";", false));
  EXPECT_STREQ(f.errorText, "错误，指定的品种不存在。");
}

TEST_F(ExpressionTest, OutOfMemoryFailsCleanly) {
  // The first allocation of a compile is the source buffer, the next ones the token
  // blocks and the compiled records.
  for (int successes = 0; successes < 12; ++successes) {
    SCOPED_TRACE(successes);
    CNrIndex f;
    f.AddParam(Param("N", 5));
    elib::EMemFailAfterForTests(successes);
    bool ok = f.Compile("X:MA(C,N)+REF(C,1);Y:X*2;", true);
    elib::EMemFailAfterForTests(-1);
    if (!ok) {
      EXPECT_STREQ(f.errorText, "内存不足。");
      EXPECT_EQ(f.variables, nullptr);
    } else {
      EXPECT_EQ(Describe(f), "X: MA(C,N) REF(C,1) +; Y: X 2 *");
    }
  }
}

TEST(ExpressionPieces, ParseExpressionStopsAtItsEnd) {
  CNrIndex f;
  CNrIndexExpression e;
  bool full = false;
  // Ends at the first ",", ";", end of text or unmatched ")"; with no object it only checks.
  EXPECT_EQ(f.ParseExpression("C+O, KSTICK", &e, true, &full), 3);
  EXPECT_EQ(e.count, 3);
  EXPECT_EQ(f.ParseExpression("(C, O)", nullptr, true, &full), 0);
  EXPECT_STREQ(f.errorText, "括号不匹配。");
  EXPECT_EQ(f.ParseExpression("REF(C,1)) + 1", nullptr, true, &full), 8);
  EXPECT_FALSE(full);
  EXPECT_EQ(f.ParseExpression("ZIG(3,10)", &e, true, &full), 9);
  EXPECT_TRUE(full);
  // The token block is made once with room for twice the tokens and reused.
  NrToken *block = e.tokens;
  EXPECT_GE(EMemSize(block), 2 * 1 * sizeof(NrToken));
  EXPECT_EQ(f.ParseExpression("H", &e, true, &full), 1);
  EXPECT_EQ(e.tokens, block);
}

}  // namespace
