// A whole paint as the chart does it: background pass, value range, value axis and
// outputs of a main pane (candles with moving averages chained, a signal text in Chinese)
// and of a volume pane, into one back buffer.
#include <gtest/gtest.h>

#include "formula/tests/DrawTestUtil.h"

using namespace draw_test;

namespace {

class ChartPaintTest : public DrawTest {};

// One pane: background, range (with the chain), axis at the right, outputs.
void PaintPane(EDibBitmap &dib, Chart &chart, const RECT &axis) {
  chart.Background(dib.dc);
  ASSERT_TRUE(chart.Range(&chart.min, &chart.max));
  chart.f->DrawValueAxis(dib, chart.pane, axis, chart.min, chart.max, 0, 0, 0, chart.reverse);
  chart.Draw(dib, 1, 1);
}

TEST_F(ChartPaintTest, MainAndVolumePanes) {
  MakeBuffer(640, 420);
  std::vector<BarRecord> bars = eval_test::RandomWalk(400, 11);
  Chart main("KLINE:C,KSTICK;DRAWTEXT(CROSS(C,MA(C,20)),L*0.99,'买入'),COLORYELLOW,ALIGN1,VALIGN0;", bars);
  Chart ma("MA5:MA(C,5),COLORWHITE;MA20:MA(C,20),COLORYELLOW;", bars);
  main.f->next = ma.f.release();
  main.Calculate();
  main.f->next->Calculate(nullptr, nullptr, 7, 1, &main.name, main.bars.data(), static_cast<uint32_t>(bars.size()),
                          false, false);
  main.pane = RECT{0, 0, 580, 300};
  main.first = 300;
  main.count = 96;
  PaintPane(dib, main, RECT{580, 0, 640, 300});

  Chart volume("VOLUME:VOL,VOLSTICK;MAVOL:MA(VOL,5),COLORWHITE;", bars);
  volume.pane = RECT{0, 300, 580, 420};
  volume.first = 300;
  volume.count = 96;
  PaintPane(dib, volume, RECT{580, 300, 640, 420});
  SavePng("formula_draw_chart");

  // Candles in both colours, the averages' lines, volume blocks, labels in the axis.
  EXPECT_GT(Count(kRising, 0, 17, 580, 300), 100);
  EXPECT_GT(Count(kFalling, 0, 17, 580, 300), 100);
  EXPECT_GT(Count(RGB(255, 255, 255), 0, 17, 580, 300), 50);
  EXPECT_GT(Count(kRising, 0, 317, 580, 420) + Count(kFalling, 0, 317, 580, 420), 500);
  EXPECT_GT(Count(kLabel, 584, 0, 640, 420), 20);
  EXPECT_GT(Count(kGrid, 0, 17, 580, 420), 20);
  // The signal texts and the price labels, in the main pane.
  const std::vector<platform::DrawnText> texts = TextsInWindow();
  const platform::DrawnText *buy = platform::FindDrawnText(texts, "买入");
  ASSERT_NE(buy, nullptr);
  EXPECT_EQ(buy->color, RGB(255, 255, 0));
  EXPECT_LT(buy->rect.bottom, 300);
  int labels = 0;
  for (const platform::DrawnText &t : texts) labels += t.rect.left >= 584;
  EXPECT_GE(labels, 6);
  // The legend rows stay clear of the volume blocks.
  EXPECT_EQ(Count(kRising, 0, 300, 580, 317) + Count(kFalling, 0, 300, 580, 317), 0);
}

}  // namespace
