// The view records: their constructors with the user's view defaults of defui.ini, the
// defaults of each view kind, the default view data and the conversion of the older
// 340-byte attribute and 4,088-byte view-data images.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "PageTestSupport.h"

namespace {

// Takes all kDetailBytes, so the zero tail is compared along with the codes.
std::vector<int> Detail(const BYTE *detail) { return std::vector<int>(detail, detail + kDetailBytes); }

// Pads the codes with zeros to the full field length, to match what Detail returns.
std::vector<int> DetailOf(std::initializer_list<int> codes) {
  std::vector<int> out(codes);
  out.resize(kDetailBytes, 0);
  return out;
}

// Reads only the first paneCount names; slots behind them are not looked at.
std::vector<std::string> PaneNames(const VIEW_ATTR_12 &a) {
  std::vector<std::string> out;
  for (DWORD i = 0; i < a.paneCount; ++i) out.emplace_back(a.paneNames[i]);
  return out;
}

std::vector<int> Items(const VIEW_ATTR_12 &a) { return std::vector<int>(a.items, a.items + a.itemCount); }

using ViewRecordsTest = PageTest;

// A missing key and an empty one differ: without DetailItem the built-in list of 24 codes applies,
// while an empty text gives all zeros.
TEST_F(ViewRecordsTest, DetailItemTextsGiveOneByteEachAndTheRestZero) {
  struct Case {
    const char *text;  // null: no key
    std::vector<int> detail;
  };
  std::vector<int> many;
  std::string manyText;
  // The text lists 30 codes but only the first 26 are taken. The cases hold a pointer into
  // manyText, so it must be complete before they are built and stay unchanged after.
  for (int i = 1; i <= 30; ++i) manyText += (i > 1 ? "," : "") + std::to_string(i);
  for (int i = 1; i <= 26; ++i) many.push_back(i);
  many.resize(kDetailBytes, 0);
  const Case cases[] = {
      {"5,6", DetailOf({5, 6})},
      {nullptr, DetailOf({31, 30, 29, 28, 27, 17, 18, 19, 20, 21, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14})},
      {"", DetailOf({})},
      {"7,,9, 300", DetailOf({7, 0, 9, 300 & 0xFF})},
      {manyText.c_str(), many},
  };
  for (const Case &c : cases) {
    if (c.text != nullptr) {
      SetDefUi({{"DetailItem", c.text}, {"Property", "4660"}});
    } else {
      SetDefUi({});
    }
    // The constructor reads the user's defaults itself, so the settings must be in place before
    // this line.
    const VIEW_ATTR_12 attr;
    EXPECT_EQ(Detail(attr.detail), c.detail) << (c.text ? c.text : "(none)");
    // Property is given only together with a DetailItem text; without the key it is 0.
    EXPECT_EQ(attr.property, c.text != nullptr ? 4660u : 0u);
    const MVCDATA_12 data;
    EXPECT_EQ(Detail(data.detail), c.detail);
    EXPECT_EQ(data.property, attr.property);
  }
}

TEST_F(ViewRecordsTest, ConstructorsClearTheRecordsAndMarkTheEnds) {
  SetDefUi({{"DetailItem", "1,2"}, {"Property", "3"}});
  const VIEW_ATTR_12 attr;
  // The first 340 bytes are the older record and start out clear. The user's detail codes and
  // property lie behind them, so their values do not disturb this check.
  for (size_t i = 0; i < 340; ++i) {
    if (i == 3) continue;  // the instrument's category is derived
    ASSERT_EQ(attr.Bytes()[i], 0) << i;
  }
  const MVCDATA_12 data;
  std::vector<uint8_t> expected(4088, 0);
  std::memset(&expected[444], 0xFF, 4);
  // Six records of 256 bytes start at 480, with the mark 8 bytes into the record: 488 for the
  // first, 1768 for the last.
  for (int p = 0; p < 6; ++p) std::memset(&expected[480 + p * 256 + 8], 0xFF, 8);
  // The six records end at 480 + 6 * 256 = 2016, where 14 records of 128 bytes begin. Here the
  // mark is at the record's start: 2016 for the first, 3680 for the last.
  for (int b = 0; b < 14; ++b) std::memset(&expected[2016 + b * 128], 0xFF, 8);
  // Comparing the whole image also catches a stray non-zero byte between the marks.
  EXPECT_EQ(std::vector<uint8_t>(data.Bytes(), data.Bytes() + 4088), expected);
  EXPECT_TRUE(data.overlays[0].IsEmpty());
  EXPECT_EQ(Detail(data.detail), DetailOf({1, 2}));
  EXPECT_EQ(data.property, 3u);
}

// Walks the names of SysBlocks in their order; the first block that exists and has members
// supplies both the instrument and the block number.
TEST_F(ViewRecordsTest, DefaultInstrumentIsTheFirstMemberOfTheFirstSysBlockWithMembers) {
  // Unknown, known without members, known with members, then another with members.
  SetSysBlocks("不存在 空板块 自选二 自选一");
  VIEW_ATTR_12 attr(kZeroFilled);
  ASSERT_EQ(DefaultViewAttr(VIEW_TREND, &attr), 1);
  EXPECT_EQ(attr.kind, VIEW_TREND);
  EXPECT_EQ(attr.stk, Stk(2, "SR2405"));
  EXPECT_EQ(attr.blockNo, static_cast<DWORD>(blockB));

  // Names of 2 and 16 bytes are passed over (a 2-byte block with members exists), names of
  // 3 and 15 bytes are looked up.
  WriteBlockFile(UserBlockFile(),
                 "[FileInfo]\r\nVersion=1\r\n\r\n[AB]\r\nI1=SHFE al2405\r\n\r\n[ABC]\r\nI1=DCE a2405\r\n\r\n"
                 "[ABCDEFGHIJKLMNO]\r\nI1=SHFE au2405\r\n");
  // Block numbers are looked up only after the reload, which brings in the file just written.
  ReloadBlocks();
  const int abc = TBlockGroup::FindBlockByName("ABC")->number;
  const int fifteen = TBlockGroup::FindBlockByName("ABCDEFGHIJKLMNO")->number;
  // The 16-byte name begins with the 15-byte one. If it were cut instead of passed over, that
  // block would come ahead of ABC in the items.
  SetSysBlocks("AB ABCDEFGHIJKLMNOP ABC ABCDEFGHIJKLMNO");
  ASSERT_EQ(DefaultViewAttr(VIEW_REPORT, &attr), 1);
  EXPECT_EQ(attr.stk, Stk(1, "a2405"));
  EXPECT_EQ(attr.blockNo, static_cast<DWORD>(abc));
  EXPECT_EQ(Items(attr), (std::vector<int>{abc, fifteen}));

  // An unknown kind: 0, with the kind, the instrument and the user defaults only.
  SetDefUi({{"DetailItem", "9"}, {"Property", "2"}});
  ASSERT_EQ(DefaultViewAttr(0x3000, &attr), 0);
  EXPECT_EQ(attr.kind, 0x3000);
  EXPECT_EQ(attr.stk, Stk(1, "a2405"));
  // The record still held two items from the board above, so a zero count shows that it is cleared
  // even for an unknown kind.
  EXPECT_EQ(attr.itemCount, 0u);
  EXPECT_EQ(Detail(attr.detail), DetailOf({9}));
  EXPECT_EQ(attr.property, 2u);
}

// Pane 0 takes the main-pane formula and the panes after it the sub-pane formulas. A name counts
// only if a stored formula of the fitting kind exists; otherwise it is skipped, or replaced by "K"
// for the main pane.
TEST_F(ViewRecordsTest, TechnicalChartPanesComeFromStoredFormulasOfTheRightKind) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> keys;
    std::vector<std::string> panes;
    int period;
  };
  const Case cases[] = {
      // The defaults: "K" and "VOL,MACD", period 8.
      {{}, {"K", "VOL", "MACD"}, 8},
      // MA is an overlay, not a main-pane formula: "K". Empty, unknown and non-sub-pane
      // names are skipped.
      {{{"MainGraph", "  MA  ,X"}, {"SubGraph", "VOL,,MA,XYZ, MACD "}, {"DefCycle", "5"}}, {"K", "VOL", "MACD"}, 5},
      {{{"MainGraph", ""}}, {"K", "VOL", "MACD"}, 8},
      // Seven sub-pane formulas: panes 1..5.
      {{{"SubGraph", "VOL,MACD,KDJ,RSI,S1,S2,S3"}}, {"K", "VOL", "MACD", "KDJ", "RSI", "S1"}, 8},
      // A name is cut to 15 bytes before it is looked up.
      {{{"SubGraph", "ABCDEFGHIJKLMNOPQ,VOL"}}, {"K", "ABCDEFGHIJKLMNO", "VOL"}, 8},
  };
  // The number is the formula's kind: 2 for the main pane, 1 for an overlay, 0 for a sub-pane.
  SetFormulas({{"K", 2}, {"MA", 1}, {"VOL", 0}, {"MACD", 0}, {"KDJ", 0}, {"RSI", 0}, {"S1", 0}, {"S2", 0}, {"S3", 0},
               {"ABCDEFGHIJKLMNO", 0}});
  for (const Case &c : cases) {
    SetDefUi(c.keys);
    // Built without the user's defaults, so what is checked comes from DefaultViewAttr.
    VIEW_ATTR_12 attr(kZeroFilled);
    ASSERT_EQ(DefaultViewAttr(VIEW_TECH, &attr), 1);
    EXPECT_EQ(PaneNames(attr), c.panes);
    EXPECT_EQ(attr.period, c.period);
    EXPECT_EQ(attr.firstRow, 1);
  }
  // MA as a main-pane formula is taken, trimmed and cut at the comma.
  SetFormulas({{"K", 2}, {"MA", 2}, {"VOL", 0}});
  SetDefUi({{"MainGraph", "  MA  ,X"}});
  VIEW_ATTR_12 attr(kZeroFilled);
  DefaultViewAttr(VIEW_TECH, &attr);
  // MACD is missing although the default sub-pane list names it, because the formulas were
  // replaced and no longer include it.
  EXPECT_EQ(PaneNames(attr), (std::vector<std::string>{"MA", "VOL"}));
}

TEST_F(ViewRecordsTest, BoardsAndOtherKinds) {
  VIEW_ATTR_12 attr(kZeroFilled);
  // The default SysBlocks: the three fixture exchanges are blocks 0, 1, 2.
  ASSERT_EQ(DefaultViewAttr(VIEW_REPORT, &attr), 1);
  EXPECT_EQ(Items(attr), (std::vector<int>{0, 1, 2}));
  // The first member of block 0, by the same rule that picks the default instrument elsewhere.
  EXPECT_EQ(attr.stk, Stk(0, "cu2405"));
  EXPECT_EQ(attr.blockNo, 0u);
  EXPECT_EQ(attr.fontStep, 1);
  EXPECT_EQ(attr.firstRow, -1);
  EXPECT_EQ(attr.fixedColumns, 0);
  EXPECT_EQ(attr.sortField, 0u);
  EXPECT_EQ(std::vector<int>(attr.columns, attr.columns + attr.columnCount),
            (std::vector<int>{0, 1, 6, 24, 25, 26, 28, 29, 7, 10, 8, 30, 3, 4, 5, 11}));

  SetSysBlocks("美汇 LME");
  ASSERT_EQ(DefaultViewAttr(VIEW_REPORT, &attr), 1);
  // Neither name gives a block here, yet the board is not left empty: it falls back to the single
  // block 0.
  EXPECT_EQ(attr.itemCount, 1u);
  EXPECT_EQ(attr.items[0], 0);
  EXPECT_EQ(attr.blockNo, 0u);

  ASSERT_EQ(DefaultViewAttr(VIEW_RANKING, &attr), 1);
  EXPECT_EQ(Items(attr), (std::vector<int>{11}));
  // The record comes from the ranking with one item in it, so the zero counts also show that old
  // contents do not carry over. The technical chart is left out because it does have panes.
  for (int kind : {VIEW_TREND, VIEW_NEWS, VIEW_F10, VIEW_NOTES}) {
    ASSERT_EQ(DefaultViewAttr(kind, &attr), 1);
    EXPECT_EQ(attr.itemCount, 0u);
    EXPECT_EQ(attr.paneCount, 0u);
  }
}

TEST_F(ViewRecordsTest, DefaultViewData) {
  SetDefUi({{"MainGraph", "K,MA,VOL, BOLL ,XYZ"}, {"SubGraph", "MACD"}, {"DetailItem", "4"}, {"Property", "6"}});
  MVCDATA_12 data(kZeroFilled);
  DefaultViewData(&data);
  EXPECT_EQ(data.tabCount, 3u);
  // Reads one entry past tabCount to see that the slot behind the three tabs is zero.
  EXPECT_EQ(std::vector<int>(data.tabs, data.tabs + 4), (std::vector<int>{0, 1, 2, 0}));
  EXPECT_EQ(data.blockNo, 0u);
  EXPECT_EQ(data.columnCount, 16u);
  EXPECT_EQ(data.columns[2], 6);
  EXPECT_EQ(data.sortField, 0u);
  EXPECT_EQ(data.fixedColumns, 0u);
  EXPECT_EQ(data.trendPanes, 2u);
  // The main pane K plus the one sub-pane MACD.
  EXPECT_EQ(data.techPanes, 2u);
  EXPECT_STREQ(data.paneNames[0], "K");
  EXPECT_STREQ(data.paneNames[1], "MACD");
  // The names after K become overlays if they are overlay formulas. VOL and XYZ are dropped
  // without leaving a gap, so BOLL, trimmed of its spaces, moves up to slot 1.
  EXPECT_STREQ(data.overlayNames[0], "MA");
  EXPECT_STREQ(data.overlayNames[1], "BOLL");
  EXPECT_STREQ(data.overlayNames[2], "");
  EXPECT_TRUE(data.overlays[0].IsEmpty());
  EXPECT_EQ(data.linked, 0);
  EXPECT_EQ(data.infoVisible, 1);
  EXPECT_EQ(Detail(data.detail), DetailOf({4}));
  EXPECT_EQ(data.property, 6u);

  SetDefUi({{"InfoVisible", "0"}});
  // Filled a second time on purpose: BOLL from the first run must be gone from slot 1.
  DefaultViewData(&data);
  EXPECT_EQ(data.infoVisible, 0);
  // The overlay default is "K,MA".
  EXPECT_STREQ(data.overlayNames[0], "MA");
  EXPECT_STREQ(data.overlayNames[1], "");
}

TEST_F(ViewRecordsTest, OlderImagesAreCopiedAndCompletedFromDefUi) {
  SetDefUi({{"DetailItem", "8,9"}, {"Property", "17"}});
  // Read once and handed to both conversions, which complete the fields that the older images do
  // not have.
  const ViewUserDefaults defaults = ReadViewUserDefaults();
  std::vector<uint8_t> image(340);
  // Neighbouring bytes differ and the pattern repeats only after 256 bytes, so a field copied to a
  // shifted place is noticed.
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + 1);
  VIEW_ATTR_12 attr(kZeroFilled);
  ConvertViewAttr11(image.data(), defaults, &attr);
  for (size_t i = 0; i < 340; ++i) {
    // Byte 3 is the instrument's category, which is derived and need not match the image.
    if (i != 3) {
      ASSERT_EQ(attr.Bytes()[i], image[i]) << i;
    }
  }
  EXPECT_EQ(Detail(attr.detail), DetailOf({8, 9}));
  EXPECT_EQ(attr.property, 17u);

  std::vector<uint8_t> data(4088);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 3 + 2);
  // This record starts with its end marks and user defaults set, so the comparison also shows that
  // the image overwrites the marks.
  MVCDATA_12 converted;
  ConvertViewData11(data.data(), defaults, &converted);
  for (size_t i = 0; i < 4088; ++i) {
    // Bytes 444 to 475 are eight entries of 4 bytes. The second byte of an entry (445, 449, up to
    // 473) is left out of the comparison; the other three must match the image.
    if (i < 444 || i >= 476 || (i - 444) % 4 != 1) {
      ASSERT_EQ(converted.Bytes()[i], data[i]) << i;
    }
  }
  EXPECT_EQ(Detail(converted.detail), DetailOf({8, 9}));
  EXPECT_EQ(converted.property, 17u);
  // The OR is zero only if both the first and the last byte of the field are zero.
  EXPECT_EQ(converted.unused4124[0] | converted.unused4124[3], 0);
}

}  // namespace
