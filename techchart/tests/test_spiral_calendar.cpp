// The spiral calendar: the dates of its cells and the drawn table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "datacore/TUtilData.h"
#include "platform/DrawnTexts.h"
#include "platform/Gdi.h"
#include "platform/Surface.h"
#include "techchart/SpiralCalendar.h"

namespace {

std::string Cell(int32_t base, int row, int column) {
  char text[32];
  FormatSpiralDate(text, sizeof text, static_cast<int32_t>(SpiralOffset(base, row, column)));
  return text;
}

TEST(SpiralCalendar, CellDates) {
  struct Case {
    int32_t base;
    int row, column;
    const char *text;
  } cases[] = {
      {20080101, 0, 0, "08-01-26"},  // 25.2 days
      {20080101, 8, 1, "08-08-07"},  // √55 x 29.53 = 219.0 days through a leap February
      {20081220, 0, 0, "09-01-14"},  // into the next year
      {20081220, 8, 2, "10-10-03"},  // √55 x 87.97 = 652.4 days, the next year's February
      {20000201, 0, 1, "00-03-01"},  // 2000 (two-digit 0) is a leap year
      {20090201, 0, 1, "09-03-02"},  // 2009 is not
      {20080101, 9, 0, "08-01-26"},  // a row outside 0..8 counts as row 0
  };
  for (const Case &c : cases) EXPECT_EQ(Cell(c.base, c.row, c.column), c.text) << c.base << " " << c.row << "," << c.column;
  // The carry is read and cleared by the formatter.
  SpiralOffset(20080101, 8, 2);
  EXPECT_GT(SpiralCarry, 0);
  char text[32];
  FormatSpiralDate(text, sizeof text, 20080101);
  EXPECT_EQ(SpiralCarry, 0);
  FormatSpiralDate(text, sizeof text, 20080101);
  EXPECT_STREQ(text, "08-01-01");
}

TEST(SpiralCalendar, DrawsTheTable) {
  ColorTable[0] = RGB(0, 0, 0);
  ColorTable[12] = RGB(160, 0, 0);
  ColorTable[29] = RGB(230, 230, 230);
  FontTable[9].bold = 0;
  std::strcpy(FontTable[9].face, "Tahoma");
  FontTable[9].size = 12;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 260, 160);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, 260, 160};
  HBRUSH grey = CreateSolidBrush(RGB(40, 40, 60));
  FillRect(dc, &all, grey);
  DeleteObject(grey);
  platform::RecordDrawnTexts(true);
  const RECT r = DrawSpiralCalendar(dc, 4, 4, 20080101);
  EXPECT_EQ(r.right, 4 + 4 * 53 - 2);
  EXPECT_EQ(r.bottom, 4 + 11 * 13);
  EXPECT_EQ(GetPixel(dc, 4, 4) & 0xFFFFFF, RGB(160, 0, 0));      // frame
  EXPECT_EQ(GetPixel(dc, 10, 8) & 0xFFFFFF, RGB(0, 0, 0));         // fill
  bool sun = false, base = false, moon8 = false;
  for (const auto &t : platform::DrawnTexts(dc)) {
    if (t.text == "Sun") sun = t.rect.left == 4 + 12 && t.rect.top == 4 + 13;
    if (t.text == "08-01-01") base = t.rect.left == 4 + 79 && t.rect.top == 5;
    if (t.text == "08-08-07") moon8 = t.rect.left == 4 + 2 + 53 && t.rect.top == 4 + 10 * 13;
  }
  EXPECT_TRUE(sun);
  EXPECT_TRUE(base);
  EXPECT_TRUE(moon8);
  platform::RecordDrawnTexts(false);
  platform::Surface s;
  platform::BitmapToSurface(bitmap, &s);
  EXPECT_TRUE(platform::SaveSurfacePng(s, "spiral_calendar.png"));
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

}  // namespace
