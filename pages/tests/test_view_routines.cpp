// The views' shared routines: quote field values by field code, stepping through a
// block's members, the up/down colour and text placed in a cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "PageTestSupport.h"
#include "pages/ViewRoutines.h"
#include "platform/Surface.h"

namespace {

// Checks the value of a quote field by its code, the neighbour of an instrument in a block, the
// colour for two compared numbers, and text placed in a cell. The quote tests share a fixture that
// writes raw integer prices into the market's records, which a case may alter before the call.
// They judge both the return value and the output variable, which starts at a marker. The drawing
// test paints one surface through the routine and another with plain TextOut at worked-out
// coordinates, and the two must match pixel for pixel.
constexpr double kNone = -12345.0;  // what *out holds when nothing was written

class QuoteFieldTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    Reset();
  }

 public:
  // The quote, day and history records of the cases.
  void Reset() {
    // au2405 of SHFE (kind 2, open interest), a price divisor of 100.
    gold = Stk(0, "au2405");
    // Raw prices are hundredths here: 500000 is expected back as 5000.
    Name(gold).priceDivisor = 100;
    STKREAL &q = Quote(gold);
    // Zeroing first also undoes what an earlier case changed in the record, since Reset runs again
    // before each table entry.
    std::memset(&q, 0, sizeof q);
    q.reference = 500000;
    q.open = 501000;
    q.high = 510000;
    q.low = 495000;
    q.last = 505000;
    q.volume = 1200;
    q.amount = 33000;
    q.lastVolume = 3;
    q.quickChange = 0.5f;
    q.SetTime(10, 15, 30);
    for (int i = 0; i < 5; ++i) {
      // Each bid level holds 10 and each ask level 30, so the order ratio is (10 - 30) / (10 + 30)
      // * 100 = -50, whether one level or all five are summed.
      q.bid[i] = {static_cast<DWORD>(504900 - 100 * i), 10};
      q.ask[i] = {static_cast<DWORD>(505100 + 100 * i), 30};
    }
    q.settlement = 503000;
    STKDAY &d = Day(gold);
    // Filled by position, so the order must follow the struct: received, side 0 (long), balance
    // 5020, long stop 4980, long profit 5120, short stop 5150, short cover 4990 after division,
    // then the previous open interest 32000.
    d = STKDAY{1, 0, 502000, 498000, 512000, 515000, 499000, 32000};
    STKHIST &h = M(0)->histories[gold.index];
    // The entries after the two set below stay 0, which is why the third deal has no value.
    std::memset(&h, 0, sizeof h);
    h.last[0] = 505000;
    h.last[1] = 504000;
    // Instrument 0 of the market: +2%.
    M(0)->quotes[0].reference = 100;
    // Together with the reference of 100 this is what strength is measured against: 1% for gold
    // less 2% gives -1. It must be restored for each case because one of them clears the
    // reference.
    M(0)->quotes[0].last = 102;
    // Flag 0 gives gold an order book; the cases without a book set it to 1.
    Category(gold).flag = 0;
  }

  // These accessors and gold are public because the case lambdas reach them through a
  // QuoteFieldTest reference, which protected access from the derived test class would not allow.
  STKNAME &Name(const STKPTR &s) { return M(s.market)->names[s.index]; }
  STKREAL &Quote(const STKPTR &s) { return M(s.market)->quotes[s.index]; }
  STKDAY &Day(const STKPTR &s) { return M(s.market)->days[s.index]; }
  // The record belongs to the instrument's category, so a change here also reaches other
  // instruments of the same category.
  MKCATEGORY &Category(const STKPTR &s) { return M(s.market)->info.categories[M(s.market)->GetCategory(s.index)]; }

  STKPTR gold;
};

TEST_F(QuoteFieldTest, FieldValuesByCode) {
  struct Case {
    const char *what;
    int code;
    std::function<void(QuoteFieldTest &)> change;  // null: the quote as set up
    int result;
    double value;  // kNone: *out untouched
  };
  // Expected values follow from the raw numbers in Reset. Change is (505000 - 500000) / 100 = 50
  // and change % is 5000 / 500000 * 100 = 1; range % is (510000 - 495000) / 500000 * 100 = 3. Open
  // interest change is 33000 - 32000 = 1000, or 3.125% of 32000. A result of 0 paired with the
  // value 0 means the routine returns 0 but still writes a zero, unlike the kNone rows, where it
  // must not write.
  const Case cases[] = {
      {"reference", 2, nullptr, 1, 5000},
      {"open", 3, nullptr, 1, 5010},
      {"high", 4, nullptr, 1, 5100},
      {"low", 5, nullptr, 1, 4950},
      {"last", 6, nullptr, 1, 5050},
      {"last without a deal is the reference", 6, [](QuoteFieldTest &t) { t.Quote(t.gold).last = 0; }, 1, 5000},
      {"volume", 7, nullptr, 1, 1200},
      {"open interest", 8, nullptr, 1, 33000},
      {"code", 9, nullptr, 0, kNone},
      {"change", 10, nullptr, 1, 50},
      {"falling change", 10, [](QuoteFieldTest &t) { t.Quote(t.gold).last = 495000; }, 1, -50},
      {"change without a deal", 10, [](QuoteFieldTest &t) { t.Quote(t.gold).last = 0; }, 0, kNone},
      {"change %", 11, nullptr, 1, 1.0},
      {"falling change %", 11, [](QuoteFieldTest &t) { t.Quote(t.gold).last = 495000; }, 1, -1.0},
      {"change % without reference", 11, [](QuoteFieldTest &t) { t.Quote(t.gold).reference = 0; }, 0, 0},
      {"range %", 12, nullptr, 1, 3.0},
      {"range % without reference", 12, [](QuoteFieldTest &t) { t.Quote(t.gold).reference = 0; }, 0, 0},
      {"volume ratio in a kind-2 market", 13, nullptr, 0, kNone},
      {"strength", 14, nullptr, 1, -1.0},
      {"strength, instrument 0 without reference", 14,
       [](QuoteFieldTest &t) { t.Quote(STKPTR(0, 0, 0)).reference = 0; }, 1, 0},
      {"strength without reference", 14, [](QuoteFieldTest &t) { t.Quote(t.gold).reference = 0; }, 0, 0},
      {"balance", 15, nullptr, 1, 5020},
      {"no balance", 15, [](QuoteFieldTest &t) { t.Day(t.gold).balance = 0; }, 0, kNone},
      {"long profit", 16, nullptr, 1, 5120},
      {"long stop", 17, nullptr, 1, 4980},
      {"short cover on the long side", 18, nullptr, 0, kNone},
      {"short cover", 18, [](QuoteFieldTest &t) { t.Day(t.gold).side = 1; }, 1, 4990},
      {"short stop", 19, [](QuoteFieldTest &t) { t.Day(t.gold).side = 1; }, 1, 5150},
      {"long profit on the short side", 16, [](QuoteFieldTest &t) { t.Day(t.gold).side = 1; }, 0, kNone},
      {"order ratio", 20, nullptr, 1, -50},
      {"order ratio without a book", 20, [](QuoteFieldTest &t) { t.Category(t.gold).flag = 1; }, 0, kNone},
      {"quick change", 21, nullptr, 1, 0.5},
      {"turnover", 22, nullptr, 0, kNone},
      {"p/e", 23, nullptr, 0, kNone},
      {"last deal volume", 24, nullptr, 1, 3},
      {"bid", 25, nullptr, 1, 5049},
      {"ask", 26, nullptr, 1, 5051},
      {"no bid", 25, [](QuoteFieldTest &t) { t.Quote(t.gold).bid[0].price = 0; }, 0, kNone},
      {"bid in market 0 without a book", 25, [](QuoteFieldTest &t) { t.Category(t.gold).flag = 1; }, 0, kNone},
      {"settlement", 27, nullptr, 1, 5030},
      {"no settlement", 27, [](QuoteFieldTest &t) { t.Quote(t.gold).settlement = 0; }, 0, kNone},
      {"bid volume", 28, nullptr, 1, 10},
      {"ask volume", 29, nullptr, 1, 30},
      {"ask volume without a book", 29, [](QuoteFieldTest &t) { t.Category(t.gold).flag = 1; }, 0, kNone},
      {"open interest change", 30, nullptr, 1, 1000},
      {"open interest change without day data", 30, [](QuoteFieldTest &t) { t.Day(t.gold).received = 0; }, 1, 0},
      {"bid/ask", 32, nullptr, 0, kNone},
      {"deal 1", 34, nullptr, 1, 5050},
      {"deal 2", 35, nullptr, 1, 5040},
      {"deal 3", 36, nullptr, 0, kNone},
      {"open interest change %", 39, nullptr, 1, 3.125},
      {"open interest change % without previous", 39, [](QuoteFieldTest &t) { t.Day(t.gold).refVolume = 0; }, 1, 0},
      {"code 40", 40, nullptr, 0, kNone},
      {"code -1", -1, nullptr, 0, kNone},
      // A divisor of 0: no price values, the percentages stay.
      {"price without divisor", 6, [](QuoteFieldTest &t) { t.Name(t.gold).priceDivisor = 0; }, 0, kNone},
      {"change without divisor", 10, [](QuoteFieldTest &t) { t.Name(t.gold).priceDivisor = 0; }, 0, kNone},
      {"deal without divisor", 34, [](QuoteFieldTest &t) { t.Name(t.gold).priceDivisor = 0; }, 0, kNone},
      {"change % without divisor", 11, [](QuoteFieldTest &t) { t.Name(t.gold).priceDivisor = 0; }, 1, 1.0},
  };
  for (const Case &c : cases) {
    // Start from the full record, so that no case depends on the one before it.
    Reset();
    if (c.change) c.change(*this);
    double out = kNone;
    EXPECT_EQ(QuoteFieldValue(gold, c.code, &out), c.result) << c.what;
    // For the kNone rows this proves the output was left alone, because the marker is far from
    // every expected value.
    EXPECT_NEAR(out, c.value, 1e-9) << c.what;
  }
}

TEST_F(QuoteFieldTest, VolumeRatioTimeWordAndMarketsWithoutOpenInterest) {
  // A day-only market of kind 7: volume ratio from the reference volume of the day record.
  const STKPTR sugar = Stk(2, "SR2405");
  Quote(sugar).volume = 1200;
  Quote(sugar).last = 1;
  Category(sugar).tradingMinutes = 225;
  // The index counts from 0, so 44 means 45 minutes have passed.
  Category(sugar).minuteIndex = 44;
  struct Case {
    float reference;
    double value;
  };
  // The first case scales the volume so far to a whole day: 225 * 1200 / 100 / 45 = 60. References
  // of 0.01 and 1e8 would give 600000 and 0.00006; such extreme ratios come back as 1, as does a
  // reference of 0, and the call still returns 1.
  for (const Case &c : {Case{100, 225.0 * 1200 / 100 / 45}, Case{0.01f, 1.0}, Case{1e8f, 1.0}, Case{0, 1.0}}) {
    Day(sugar).refVolume = c.reference;
    double out = kNone;
    EXPECT_EQ(QuoteFieldValue(sugar, 13, &out), 1) << c.reference;
    EXPECT_NEAR(out, c.value, 1e-9) << c.reference;
  }
  // Kind 7 has open interest; an index (kind 1) has none.
  double out = kNone;
  EXPECT_EQ(QuoteFieldValue(sugar, 30, &out), 1);
  const STKPTR index = Stk(3, "000001");
  EXPECT_EQ(QuoteFieldValue(index, 30, &out), 0);
  EXPECT_EQ(QuoteFieldValue(index, 39, &out), 0);
  // Bid prices are hidden without a book only in markets 0 and 1.
  Category(sugar).flag = 1;
  Quote(sugar).bid[0].price = 6300;
  // The flag that hides gold's bid in market 0 has no such effect in market 2.
  EXPECT_EQ(QuoteFieldValue(sugar, 25, &out), 1);
  EXPECT_EQ(out, 6300.0);

  // Code 31: the time word in the first 4 bytes, the others untouched.
  double word = kNone;
  ASSERT_EQ(QuoteFieldValue(gold, 31, &word), 1);
  uint32_t time;
  // The result is a bit pattern, not a number, so it is copied out bytewise; reading the double as
  // a value would be meaningless.
  std::memcpy(&time, &word, 4);
  EXPECT_EQ(time, Quote(gold).time);
  EXPECT_EQ(std::memcmp(reinterpret_cast<const char *>(&word) + 4, reinterpret_cast<const char *>(&kNone) + 4, 4), 0);

  // No such market or instrument: nothing.
  EXPECT_EQ(QuoteFieldValue(STKPTR(40, 0, 0), 6, &out), 0);
  EXPECT_EQ(QuoteFieldValue(STKPTR(0, 0, 5000), 6, &out), 0);
  EXPECT_EQ(QuoteFieldValue(STKPTR::Empty(), 6, &out), 0);
}

TEST_F(QuoteFieldTest, SteppingThroughABlockWraps) {
  const STKPTR cu = Stk(0, "cu2405"), m = Stk(1, "m2405"), al = Stk(0, "al2405");
  // cu and m follow each other in a cycle of two, so next and previous give the same instrument
  // from either one.
  EXPECT_EQ(NextContractInBlock(blockA, cu), m);
  EXPECT_EQ(NextContractInBlock(blockA, m), cu);
  EXPECT_EQ(PrevContractInBlock(blockA, cu), m);
  EXPECT_EQ(PrevContractInBlock(blockA, m), cu);
  EXPECT_EQ(NextContractInBlock(blockB, Stk(2, "SR2405")), Stk(2, "SR2405"));
  // Not a member, no block, an empty block: the instrument itself.
  EXPECT_EQ(NextContractInBlock(blockA, al), al);
  EXPECT_EQ(NextContractInBlock(999, cu), cu);
  EXPECT_EQ(PrevContractInBlock(-1, cu), cu);
  // The block must exist in the test data, since the lookup result is dereferenced unchecked; it
  // is the lack of members that is tested.
  EXPECT_EQ(NextContractInBlock(TBlockGroup::FindBlockByName("空板块")->number, cu), cu);
  // A market block steps through the whole market.
  EXPECT_EQ(PrevContractInBlock(0, Stk(0, "cu2405")), STKPTR(0, 0, 9));
}

TEST(UpDownColorTest, SignedComparison) {
  // The colour table is global, so its entries are put back at the end. The checks between are
  // EXPECT, not ASSERT, because a failing ASSERT would return before the restore.
  const COLORREF saved[3] = {ColorTable[18], ColorTable[19], ColorTable[20]};
  ColorTable[18] = RGB(0, 255, 0);
  ColorTable[19] = RGB(255, 255, 255);
  ColorTable[20] = RGB(255, 0, 0);
  EXPECT_EQ(UpDownColor(5, 3), RGB(255, 0, 0));
  EXPECT_EQ(UpDownColor(3, 5), RGB(0, 255, 0));
  EXPECT_EQ(UpDownColor(-5, 3), RGB(0, 255, 0));  // unsigned, -5 would be above 3
  EXPECT_EQ(UpDownColor(3, -5), RGB(255, 0, 0));
  // A first value of 0 takes the neutral colour although it is below 5, so a missing price is not
  // shown as a fall.
  EXPECT_EQ(UpDownColor(0, 5), RGB(255, 255, 255));
  EXPECT_EQ(UpDownColor(7, 7), RGB(255, 255, 255));
  ColorTable[18] = saved[0];
  ColorTable[19] = saved[1];
  ColorTable[20] = saved[2];
}

// A white surface with a 20-pixel font ("宋体": a Chinese character is one em wide).
struct Cell {
  platform::Surface s;
  HDC dc;
  HFONT font;
  HGDIOBJ old;
  Cell() {
    s.Resize(120, 60, 0xFFFFFF);
    dc = platform::CreateSurfaceDC(&s);
    // A negative height asks for a character height of 20 pixels rather than a line height, which
    // makes the em, and so the Chinese character, 20 wide.
    font = CreateFont(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "宋体");
    // The previous font is kept because the new one must be deselected before it can be deleted.
    old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
  }
  ~Cell() {
    // Order matters: deselect the font, delete it, then release the device context while the
    // surface it draws on still exists.
    SelectObject(dc, old);
    DeleteObject(font);
    platform::DeleteSurfaceDC(dc);
  }
  SIZE Extent(const char *text) const {
    SIZE size{};
    GetTextExtentPoint32(dc, text, static_cast<int>(std::strlen(text)), &size);
    return size;
  }
};

TEST(DrawTextInRectTest, TextPlacedByAlignmentOrStarsWhenTheCellIsTooSmall) {
  const char *text = "涨";
  SIZE size;
  {
    Cell probe;
    size = probe.Extent(text);
  }
  // The x coordinates below are worked out for a width of 20, so the test stops here if the font
  // differs. The height may vary and enters the cases as h.
  ASSERT_EQ(size.cx, 20);
  struct Case {
    RECT rect;
    int horizontal, vertical;
    const char *expected;
    int x, y;  // where it is drawn
  };
  const int h = size.cy;
  // The text needs 3 free pixels on each side: 20 + 6 = 26 wide and h + 6 high. Left and top place
  // it at 10 + 3 = 13 and 5 + 3 = 8; centred x is 10 + (40 - 20) / 2 = 20; right x is 50 - 3 - 20
  // = 27. The stars go 2 pixels in from the corner, at 12 and 7, whatever the alignment.
  const Case cases[] = {
      {{10, 5, 35, 5 + h + 10}, 1, 1, "***", 12, 7},     // 25 wide: too narrow
      {{10, 5, 36, 5 + h + 5}, 1, 1, "***", 12, 7},      // wide enough, one pixel too low
      {{10, 5, 36, 5 + h + 6}, 1, 1, text, 13, 8},       // left, top
      {{10, 5, 50, 5 + h + 20}, 0, 0, text, 20, 15},     // centred
      {{10, 5, 50, 5 + h + 20}, 2, 2, text, 27, 5 + h + 20 - h - 3},  // right, bottom
  };
  for (const Case &c : cases) {
    Cell drawn, expected;
    DrawTextInRect(drawn.dc, c.rect, text, c.horizontal, c.vertical);
    TextOut(expected.dc, c.x, c.y, c.expected, static_cast<int>(std::strlen(c.expected)));
    EXPECT_TRUE(drawn.s.pixels == expected.s.pixels) << c.rect.right - c.rect.left << " " << c.horizontal;
    // Two blank surfaces would also be equal, so at least one black pixel is required.
    EXPECT_NE(std::count(drawn.s.pixels.begin(), drawn.s.pixels.end(), 0u), 0);
  }
}

}  // namespace
