// The formula object and its companions: parameters, reference lines, variables, copies,
// the chain and the clean-up of everything a formula owns.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "elib/EMem.h"
#include "formula/CNrIndex.h"
#include "formula/tests/FormulaTestUtil.h"

using formula_test::Describe;
using formula_test::Param;

namespace {

// With Short added first, P1 to P15 fill the remaining places, so P15 stands at index 15 and a
// seventeenth parameter is refused.
TEST(FormulaObject, ParametersAreUniqueInAnyCaseAndAtMostSixteen) {
  CNrIndex f;
  EXPECT_TRUE(f.AddParam(Param("Short", 12)));
  EXPECT_FALSE(f.AddParam(Param("SHORT", 5))) << "same name in another case";
  EXPECT_EQ(f.FindParam("short"), 0);
  // The length limits the comparison to the first five characters, so a name can be looked up
  // inside a longer text without a terminator.
  EXPECT_EQ(f.FindParam("SHORTX", 5), 0);
  EXPECT_EQ(f.FindParam("LONG"), -1);
  std::string longName(32, 'A');
  EXPECT_EQ(f.FindParam(longName.c_str(), 32), -1) << "longer than 31: no search";
  for (int i = 1; i < 16; ++i) EXPECT_TRUE(f.AddParam(Param(("P" + std::to_string(i)).c_str(), i)));
  EXPECT_FALSE(f.AddParam(Param("P16", 16)));
  EXPECT_EQ(f.paramCount, 16u);
  EXPECT_EQ(f.ParamAt(16), nullptr);
  ASSERT_NE(f.ParamAt(15), nullptr);
  CNrIndexParam changed = Param("P15", 99);
  f.SetParam(15, changed);
  EXPECT_EQ(f.ParamAt(15)->current, 99);
  f.SetParam(16, changed);  // beyond the count: nothing
}

// The value alone decides what is a duplicate. The second 20 does not replace the decimals of the
// first, which stay 0.
TEST(FormulaObject, ReferenceLinesKeepOneOfEachValueAndAtMostSixteen) {
  CNrIndex f;
  EXPECT_TRUE(f.AddRefLine(20, 0));
  EXPECT_TRUE(f.AddRefLine(20, 3)) << "present already: true, nothing added";
  EXPECT_EQ(f.refLineCount, 1u);
  EXPECT_EQ(f.RefLineAt(0)->decimals, 0);
  for (int i = 1; i < 16; ++i) EXPECT_TRUE(f.AddRefLine(100 + i, 1));
  EXPECT_FALSE(f.AddRefLine(500, 0));
  // The list is full with 20 and 101 to 115, yet 101 is accepted because it is already there. Only
  // a new value such as 500 fails.
  EXPECT_TRUE(f.AddRefLine(101, 0));
  EXPECT_EQ(f.refLineCount, 16u);
  EXPECT_EQ(f.RefLineAt(16), nullptr);
  EXPECT_EQ(f.Nop(), 0);
}

// Index -1 stands for the variable being compiled, so it gives null both before and after a
// compile. Names are stored in capitals but found in any case, and Beta, assigned with :=, takes
// an index like Alpha.
TEST(FormulaObject, VariablesByIndexAndName) {
  CNrIndex f;
  EXPECT_EQ(f.VariableAt(-1), nullptr) << "outside a compile there is no current variable";
  ASSERT_TRUE(f.Compile("Alpha:C;Beta:=O;", true));
  EXPECT_EQ(f.FindVariable("beta"), 1);
  EXPECT_EQ(f.FindVariable("BETAX", 4), 1);
  EXPECT_EQ(f.FindVariable("ABCDEFGHIJKLMNOP", 16), -1);
  EXPECT_STREQ(f.VariableAt(0)->name, "ALPHA");
  EXPECT_EQ(f.VariableAt(2), nullptr);
  EXPECT_EQ(f.VariableAt(-1), nullptr);
  EXPECT_EQ(f.VariableAt(-2), nullptr);
}

TEST(FormulaObject, VariableValuesByStyle) {
  CNrIndexVariable v;
  EXPECT_EQ(v.ValueAt(0), 0.0) << "no values block";
  // Room for four values, so the valid positions are 0 to 3 and position 4 is the first one
  // outside.
  v.values = EMemAlloc(4 * sizeof(double));
  v.SetValueAt(2, 1.5);
  v.SetValueAt(4, 9.0);  // beyond the block: ignored
  EXPECT_EQ(v.ValueAt(2), 1.5);
  EXPECT_EQ(v.ValueAt(4), 0.0);
  // The block still holds 1.5 at position 2, so the zero comes from the style alone. Setting the
  // stick style afterwards brings the value back.
  for (BYTE style : {BYTE{4}, BYTE{5}, BYTE{6}, BYTE{7}, BYTE{12}}) {
    v.style = style;
    EXPECT_EQ(v.ValueAt(2), 0.0) << int{style};
  }
  v.style = kNrStyleStick;
  EXPECT_EQ(v.ValueAt(2), 1.5);
  v.Reset();
  EXPECT_EQ(v.values, nullptr);
  EXPECT_EQ(v.style, 0);
  EXPECT_EQ(v.lineThick, 1);
}

// CopyFrom leaves the target uncompiled, so a caller that needs variables or reference lines must
// compile it or use LoadFrom.
TEST(FormulaObject, CopyFromCopiesTheDefinitionOnly) {
  CNrIndex from;
  std::strcpy(from.name, "MACD");
  std::strcpy(from.password, "pw");
  std::strcpy(from.description, "平滑异同移动平均线");
  from.flags = kNrHasPassword | 0x1000;
  from.AddParam(Param("SHORT", 12));
  ASSERT_TRUE(from.Compile("REFLINE:0;DIF:EMA(C,SHORT);", true));

  CNrIndex to;
  // The target starts with a usage and an error of its own, to show that the copy clears what the
  // source does not have.
  to.SetUsage("old usage");
  to.SetError("旧错误", 3, 4);
  to.CopyFrom(from);
  EXPECT_STREQ(to.name, "MACD");
  EXPECT_STREQ(to.password, "pw");
  EXPECT_STREQ(to.description, "平滑异同移动平均线");
  EXPECT_EQ(to.flags, kNrHasPassword | 0x1000u);
  EXPECT_EQ(to.paramCount, 1u);
  EXPECT_STREQ(to.source, "REFLINE:0;DIF:EMA(C,SHORT);");
  EXPECT_EQ(to.usage[0], 0) << "the source's usage is empty, so the copy's is too";
  EXPECT_EQ(to.errorText[0], 0);
  EXPECT_EQ(to.variables, nullptr) << "nothing is compiled";
  EXPECT_EQ(to.refLineCount, 0u);

  // LoadFrom compiles the source instead (instrument check off).
  CNrIndex loaded;
  EXPECT_TRUE(loaded.LoadFrom(from));
  EXPECT_EQ(Describe(loaded), "REF 0/0; DIF: EMA(C,SHORT)");
  EXPECT_STREQ(loaded.name, "MACD");

  // A source that no longer compiles leaves an empty formula with the error.
  std::strcpy(from.source, "DIF:EMA(C,LONG);");
  EXPECT_FALSE(loaded.LoadFrom(from));
  EXPECT_STREQ(loaded.errorText, "变量未定义。");
  // The name from the earlier successful load is gone too, so a failed load does not leave the old
  // formula in place.
  EXPECT_EQ(loaded.name[0], 0);
}

// A short text gets a block of 4096 bytes, which later short texts reuse at the same address. 5000
// characters need 5001 bytes with the terminator, so the block grows, and a pointer kept from
// before must not be used again.
TEST(FormulaObject, TextBuffersGrowAndAreReused) {
  CNrIndex f;
  f.SetUsage("");
  EXPECT_EQ(f.usage, nullptr) << "an empty text changes nothing";
  f.SetUsage("short");
  char *first = f.usage;
  EXPECT_EQ(EMemSize(first), 4096u);
  f.SetUsage("other");
  EXPECT_EQ(f.usage, first);
  std::string big(5000, 'x');
  f.SetUsage(big.c_str());
  EXPECT_EQ(EMemSize(f.usage), 5001u);
  EXPECT_EQ(std::string(f.usage), big);
  // Recompiling the formula's own source works in place.
  ASSERT_TRUE(f.Compile("x:c;", true));
  char *source = f.source;
  // The argument is the formula's own buffer, so the compile must not empty it before the text has
  // been read.
  ASSERT_TRUE(f.Compile(f.source, true));
  EXPECT_EQ(f.source, source);
  EXPECT_STREQ(f.source, "X:C;");
}

// Clear drops the compiled parts, the source and the chart state, but a caller can still read the
// error afterwards and walk on to the next formula.
TEST(FormulaObject, ClearKeepsErrorAndChain) {
  CNrIndex f;
  f.next = new CNrIndex;
  ASSERT_TRUE(f.Compile("X:C;DRAWTEXT(1,C,'A');", true));
  f.selected = 1;
  f.barCount = 10;
  f.SetError("错误", 5, 2);
  f.Clear();
  EXPECT_EQ(f.variables, nullptr);
  EXPECT_EQ(f.drawings, nullptr);
  EXPECT_EQ(f.source[0], 0);
  EXPECT_EQ(f.selected, 0);
  EXPECT_EQ(f.barCount, 0u);
  EXPECT_STREQ(f.errorText, "错误");
  EXPECT_NE(f.next, nullptr);
  char text[64];
  int32_t pos = 0;
  uint32_t len = 0;
  f.GetError(text, &pos, &len);
  EXPECT_STREQ(text, "错误");
  EXPECT_EQ(pos, 5);
  EXPECT_EQ(len, 2u);
  f.GetError(nullptr, nullptr, &len);  // outputs are optional
}

// Counts destructor runs. It is global, so the test resets it before building its chain.
int g_destroyed = 0;

class CountedFormula : public CNrIndex {
 public:
  ~CountedFormula() override { ++g_destroyed; }
};

// The head and the 1000 formulas behind it make 1001. An exact count shows that none is missed,
// and the head is compiled so that its own variables are freed along the way.
TEST(FormulaObject, DeletingTheHeadDeletesTheChain) {
  g_destroyed = 0;
  CountedFormula *head = new CountedFormula;
  CNrIndex *tail = head;
  for (int i = 0; i < 1000; ++i) {
    tail->next = new CountedFormula;
    tail = tail->next;
  }
  ASSERT_TRUE(head->Compile("X:MA(C,5);Y:REF(X,1);", true));
  delete head;
  EXPECT_EQ(g_destroyed, 1001);
}

// The length cuts "CLOSEX" to CLOSE, which has the same entry as its short form C. Setting an
// unknown name clears the entry of the previous one, so a null entry marks a name that is no
// built-in function.
TEST(FormulaObject, CallsKeepNamesEntriesAndArguments) {
  CNrIndexFunction call;
  call.SetName("CLOSEX", 5);
  EXPECT_STREQ(call.name, "CLOSE");
  EXPECT_EQ(call.fn, BuiltinFunctionEntry("C"));
  call.SetName("NOSUCH", 6);
  EXPECT_EQ(call.fn, nullptr);
  call.AddArg(new CNrIndexFunctionParam);
  call.AddArg(new CNrIndexFunctionParam);
  EXPECT_EQ(call.ArgCount(), 2);
  call.Reset();
  EXPECT_EQ(call.ArgCount(), 0);
  EXPECT_EQ(call.name[0], 0);

  CNrIndexDraw draw;
  EXPECT_EQ(draw.align, 1);
  EXPECT_EQ(draw.valign, 1);
  EXPECT_EQ(draw.colour, -1);
  EXPECT_EQ(draw.lastY, INT32_MAX);
  draw.SetIconNumber(14);
  EXPECT_EQ(draw.IconNumber(), 14);
  EXPECT_EQ(draw.Arg(6), nullptr);
}

}  // namespace
