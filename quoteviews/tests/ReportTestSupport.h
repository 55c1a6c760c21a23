// A test installation for the quote board: the fixture markets (two futures markets of
// kind 2, a day-only market of kind 7, an index market of kind 1), the block store with two
// user blocks, and a colour table whose entries are all different so that a colour index
// can be read back from a pixel.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "datacore/TUtilData.h"
#include "datacore/tests/BlockTestSupport.h"
#include "ColorProbe.h"
#include "quoteviews/ColumnSchemes.h"

class ReportTest : public BlockTest {
 protected:
  void SetUp() override {
    BlockTest::SetUp();
    Install(10);
    WriteBlockFile(UserBlockFile(),
                   "[FileInfo]\r\nVersion=1\r\n\r\n[自选一]\r\nI1=SHFE cu2405\r\nI2=DCE m2405\r\n\r\n"
                   "[空板块]\r\n");
    BuildBlocks();
    userBlock = TBlockGroup::FindBlockByName("自选一")->number;
    emptyBlock = TBlockGroup::FindBlockByName("空板块")->number;
    std::memcpy(savedColors, ColorTable, sizeof savedColors);
    UseDistinctColors();
    FreeColumnSchemes();
  }
  void TearDown() override {
    FreeColumnSchemes();
    std::memcpy(ColorTable, savedColors, sizeof ColorTable);
    BlockTest::TearDown();
  }


 public:
  using MarketTest::M;
  using MarketTest::Code;


  STKPTR Stk(int market, const char *code) const {
    const int index = TDataIO::markets[market]->IndexOfCode(code);
    EXPECT_GE(index, 0) << code;
    return STKPTR(static_cast<BYTE>(market), 0, static_cast<WORD>(index));
  }
  STKPTR Stk(int market, int index) const { return STKPTR(static_cast<BYTE>(market), 0, static_cast<WORD>(index)); }
  STKNAME &Name(const STKPTR &s) { return M(s.market)->names[s.index]; }
  STKREAL &Quote(const STKPTR &s) { return M(s.market)->quotes[s.index]; }
  STKDAY &Day(const STKPTR &s) { return M(s.market)->days[s.index]; }

  // A plain quote: reference 5000.00 (divisor 100, 2 decimals), last 5050.00.
  void SetQuote(const STKPTR &s) {
    STKNAME &n = Name(s);
    n.priceDivisor = 100;
    n.decimals = 2;
    n.volumeUnit = 1;
    STKREAL &q = Quote(s);
    std::memset(&q, 0, sizeof q);
    q.reference = 500000;
    q.open = 501000;
    q.high = 510000;
    q.low = 495000;
    q.last = 505000;
    q.volume = 1200;
    q.amount = 33000;
    q.lastVolume = 3;
    q.SetTime(10, 15, 30);
    q.bid[0] = {504900, 10};
    q.ask[0] = {505100, 30};
    q.settlement = 503000;
  }

  int userBlock = -1;
  int emptyBlock = -1;
  COLORREF savedColors[kColorCount];
};

