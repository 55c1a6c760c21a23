// The table of built-in functions: order, lookups in any case, aliases, counts, flags,
// categories and help texts.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "formula/NrFunctions.h"

namespace {

// These tests walk the function table by index, then find the same rows by name, with and without
// a given length. An entry pointer is treated as the identity of a function, so two names with
// equal entries are aliases. Names are folded to upper case before they are compared, because the
// order that the lookups rely on ignores case. The remaining tests spot-check argument counts,
// flags, categories and help texts on rows found by name.
std::string Upper(const char *s) {
  std::string u(s);
  for (char &c : u) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return u;
}

TEST(BuiltinTable, RowsAreSortedAndWellFormed) {
  // A row added or removed changes this count, the last index tested below and, unless the row is
  // an alias, the number of distinct entries.
  ASSERT_EQ(BuiltinFunctionCount(), 93);
  std::string previous;
  std::set<BuiltinEntry> entries;
  for (int i = 0; i < BuiltinFunctionCount(); ++i) {
    BuiltinFunction row;
    ASSERT_TRUE(GetBuiltinFunction(i, &row));
    SCOPED_TRACE(row.name);
    // The comparison is strict, so a name repeated in another case fails as well as one out of
    // order.
    EXPECT_LT(previous, Upper(row.name)) << "the lookups rely on ascending order";
    previous = Upper(row.name);
    EXPECT_LE(std::strlen(row.name), 15u);
    EXPECT_LE(row.minArgs, row.maxArgs);
    EXPECT_GE(row.category, 1);
    EXPECT_LE(row.category, 10);
    EXPECT_NE(row.entry, nullptr);
    EXPECT_GT(std::strlen(row.help), 0u);
    // Strictly less than the size of the array, so the closing NUL fits too.
    EXPECT_LT(std::strlen(row.help), sizeof(row.help));
    entries.insert(row.entry);
  }
  // The set keeps one entry per function. The difference of 9 is accounted for by the nine pairs
  // in AliasesShareEntryPoints.
  EXPECT_EQ(entries.size(), 84u) << "93 names, 84 distinct functions";

  BuiltinFunction row;
  ASSERT_TRUE(GetBuiltinFunction(92, &row));
  EXPECT_STREQ(row.name, "ZIG");
  // Index 92 is the last row, so 93 and -1 are the nearest indexes outside the table on either
  // side.
  EXPECT_FALSE(GetBuiltinFunction(93, &row));
  EXPECT_FALSE(GetBuiltinFunction(-1, &row));
}

TEST(BuiltinTable, FindsNamesInAnyCase) {
  struct Case {
    const char *name;
    const char *found;  // null: none
  };
  // The misses include a name with a letter too many (CLOSEX), a mere beginning of one (SAR_), one
  // sorting after the last row (ZZZ) and the empty name. DRAWTEXT is known to the lexer as a
  // drawing function but has no row here.
  const Case cases[] = {
      {"close", "CLOSE"}, {"Close", "CLOSE"}, {"CLOSE", "CLOSE"}, {"abs", "ABS"},  {"zig", "ZIG"},
      {"Sar_Norv", "SAR_NORV"}, {"t0totime", "T0TOTIME"}, {"ema2", "EMA2"}, {"c", "C"},
      {"CLOSEX", nullptr}, {"A", nullptr}, {"ZZZ", nullptr}, {"", nullptr}, {"SAR_", nullptr},
      {"DRAWTEXT", nullptr}, {"MB", nullptr}, {"ISLASTBARS", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    BuiltinFunction row;
    EXPECT_EQ(FindBuiltinFunction(c.name, &row), c.found != nullptr);
    if (c.found) {
      EXPECT_STREQ(row.name, c.found);
      // Both lookups must agree on the function, whatever the case of the name asked for.
      EXPECT_EQ(BuiltinFunctionEntry(c.name), row.entry);
      EXPECT_TRUE(FindBuiltinFunction(c.name, static_cast<int>(std::strlen(c.name)), &row));
    } else {
      EXPECT_EQ(BuiltinFunctionEntry(c.name), nullptr);
    }
  }
  // Text and length: only the given bytes count, and more than 15 are never searched.
  BuiltinFunction row;
  EXPECT_TRUE(FindBuiltinFunction("CLOSEX", 5, &row));
  EXPECT_STREQ(row.name, "CLOSE");
  const char padded[17] = "CLOSE";  // CLOSE and eleven NULs
  // With length 15 the ten NULs after CLOSE are within the given bytes and do not prevent the
  // match. Length 16 adds just one more NUL, so it is the length limit that refuses it.
  EXPECT_TRUE(FindBuiltinFunction(padded, 15, &row));
  EXPECT_FALSE(FindBuiltinFunction(padded, 16, &row));
  EXPECT_EQ(BuiltinFunctionEntry(padded, 16), nullptr);
  EXPECT_EQ(BuiltinFunctionEntry("maxima", 3), BuiltinFunctionEntry("MAX"));
}

TEST(BuiltinTable, AliasesShareEntryPoints) {
  const char *const aliases[][2] = {{"C", "CLOSE"},         {"O", "OPEN"},       {"H", "HIGH"},
                                    {"L", "LOW"},           {"V", "VOL"},        {"ISLASTBAR", "ISLASTPERIOD"},
                                    {"ISCONTRACT", "ISSTOCK"}, {"IF", "IFELSE"}, {"EMA2", "WMA"}};
  for (const auto &pair : aliases) {
    SCOPED_TRACE(pair[0]);
    EXPECT_NE(BuiltinFunctionEntry(pair[0]), nullptr);
    EXPECT_EQ(BuiltinFunctionEntry(pair[0]), BuiltinFunctionEntry(pair[1]));
  }
  // Unequal entries are checked too, since a lookup that returned the same entry for each name
  // would pass the loop above.
  EXPECT_NE(BuiltinFunctionEntry("C"), BuiltinFunctionEntry("O"));
  EXPECT_NE(BuiltinFunctionEntry("EMA"), BuiltinFunctionEntry("EMA2"));
  EXPECT_NE(BuiltinFunctionEntry("STD"), BuiltinFunctionEntry("STDP"));
}

TEST(BuiltinTable, CountsFlagsAndCategories) {
  struct Case {
    const char *name;
    uint32_t minArgs, maxArgs, flags;
    int category;
  };
  // The numbers are minArgs, maxArgs, flags and category. Equal counts mean a fixed number of
  // arguments, while MAX takes 2 to 16 and BARSCOUNT may stand without one.
  const Case cases[] = {
      {"MAX", 2, 16, 0, 2},   {"BARSCOUNT", 0, 1, 0, 8}, {"BACKSET", 2, 2, 3, 8}, {"REFX", 2, 2, 3, 8},
      {"ZIG", 2, 2, 3, 7},    {"FILTER", 2, 2, 2, 8},    {"SAR", 3, 3, 2, 7},     {"SAR_NORV", 3, 3, 2, 7},
      {"COLORRGB", 3, 3, 0, 4}, {"DATAPERIOD", 0, 0, 0, 10}, {"CLOSE", 0, 0, 0, 1}, {"LONGCROSS", 3, 3, 0, 6},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    BuiltinFunction row;
    ASSERT_TRUE(FindBuiltinFunction(c.name, &row));
    EXPECT_EQ(row.minArgs, c.minArgs);
    EXPECT_EQ(row.maxArgs, c.maxArgs);
    EXPECT_EQ(row.flags, c.flags);
    EXPECT_EQ(row.category, c.category);
  }
  // Category 0 has a name although no row may use it: the table test demands 1 to 10. Past 10 the
  // result is null, which can end a loop over the names.
  EXPECT_STREQ(BuiltinCategoryName(0), "全部");
  EXPECT_STREQ(BuiltinCategoryName(9), "运算符");
  EXPECT_STREQ(BuiltinCategoryName(10), "其它");
  EXPECT_EQ(BuiltinCategoryName(11), nullptr);
}

TEST(BuiltinTable, HelpTextsAreGbkAndMatchTheFunctions) {
  BuiltinFunction row;
  ASSERT_TRUE(FindBuiltinFunction("CLOSE", &row));
  // The literal below is GBK at run time, as the table is.
  EXPECT_STREQ(row.help, "求收盘价。\n用法：CLOSE\n参数：无。");
  // "求" is 0xC7 0xF3 in GBK.
  EXPECT_EQ(static_cast<unsigned char>(row.help[0]), 0xC7);
  // Without the cast, a platform with signed char would compare -13 with 0xF3 and fail.
  EXPECT_EQ(static_cast<unsigned char>(row.help[1]), 0xF3);

  // Texts corrected to what the functions do.
  struct Case {
    const char *name;
    const char *fragment;
  };
  const Case cases[] = {
      {"TIME0", "0至86340"},
      {"RANGE", "A大于等于B并且小于等于C时返回1"},
      {"EMA", "若N为0则Y=2*X-Y'"},
      {"BARSCOUNT", "返回值与DATACOUNT相同"},
      {"SMA", "M须大于0且不大于N，否则返回0"},
      {"LONGCROSS", "都不大于B"},
      {"ZIG", "达到或超过N%"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(FindBuiltinFunction(c.name, &row));
    // Only the fragment has to occur, so the rest of a help text can be reworded without touching
    // this test.
    EXPECT_NE(std::strstr(row.help, c.fragment), nullptr) << row.help;
  }
}

}  // namespace
