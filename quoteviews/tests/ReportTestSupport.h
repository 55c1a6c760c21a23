// A test installation for the quote board: the fixture markets (two futures markets of
// kind 2, a day-only market of kind 7, an index market of kind 1), the block store with two
// user blocks, and a colour table whose entries are all different so that a colour index
// can be read back from a pixel.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>

#include "datacore/TUtilData.h"
#include "datacore/tests/BlockTestSupport.h"
#include "forms/Forms.h"
#include "forms/FormsDriver.h"
#include "platform/Clock.h"
#include "platform/Menu.h"
#include "platform/MessageBox.h"
#include "platform/ScreenBackend.h"
#include "platform/Window.h"
#include "quoteviews/ColumnSchemes.h"

// The folder the test binary started in (the installation moves the working directory):
// where the pictures for people go.
inline const std::string &PictureFolder() {
  static const std::string folder = [] {
    char buffer[4096];
    return std::string(getcwd(buffer, sizeof buffer) != nullptr ? buffer : ".");
  }();
  return folder;
}

class ReportTest : public BlockTest {
 protected:
  void SetUp() override {
    PictureFolder();
    BlockTest::SetUp();
    Install(10);
    WriteBlockFile(UserBlockFile(),
                   "[FileInfo]\r\nVersion=1\r\n\r\n[自选一]\r\nI1=SHFE cu2405\r\nI2=DCE m2405\r\n\r\n"
                   "[空板块]\r\n");
    BuildBlocks();
    userBlock = TBlockGroup::FindBlockByName("自选一")->number;
    emptyBlock = TBlockGroup::FindBlockByName("空板块")->number;
    for (int i = 0; i < kColorCount; ++i) {
      savedColors[i] = ColorTable[i];
      ColorTable[i] = DistinctColor(i);
    }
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

  // Colour i of the test table: far apart from its neighbours.
  static COLORREF DistinctColor(int i) {
    return RGB(static_cast<BYTE>(20 + (i * 37) % 220), static_cast<BYTE>(10 + (i * 71) % 230),
               static_cast<BYTE>(30 + (i * 13) % 200));
  }
  // The colour index of a pixel, or -1.
  static int ColorIndexOf(COLORREF c) {
    for (int i = 0; i < kColorCount; ++i) {
      if (ColorTable[i] == c) return i;
    }
    return -1;
  }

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

// The same installation with the forms library ready for the test driver.
class ReportFormsTest : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    platform::UseTestClock(1000000, platform::MakeSystemTime(2024, 5, 7, 10, 0, 0));
    platform::ResetInputState();
    platform::MessageBoxScript::Clear();
    platform::PopupMenuScript::Clear();
    forms::ClearModalAnswers();
    Application->Initialize();
    Application->Handle();
    driver.Pump();
    windowsBefore = platform::LiveWindowCount();
  }
  void TearDown() override {
    driver.Pump();
    EXPECT_EQ(platform::LiveWindowCount(), windowsBefore) << "a window was left behind";
    platform::UseRealClock();
    ReportTest::TearDown();
  }

  forms::FormsDriver driver;
  size_t windowsBefore = 0;
};
