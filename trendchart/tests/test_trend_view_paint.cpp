// The minute trend as the trend view paints it into its back buffer: axes, panes, lines,
// captions, the quote strip and the loading bar, checked by pixels and drawn texts.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "techchart/ChartPaint.h"
#include "trendchart/tests/TrendViewSupport.h"

namespace {

// The empty check comes first because back() on an empty string is undefined.
bool EndsWithPercent(const std::string &s) { return !s.empty() && s.back() == '%'; }

}  // namespace

class TrendPaintTest : public TrendViewTest {
 protected:
  // Counts each drawn text that ends in a percent sign, wherever it stands. That takes in more
  // than the axis: a quote strip value such as "4010 +0.25%" or a loading caption such as "30%"
  // counts too, so an expected 0 means neither of these is drawn either.
  int PercentLabels(TRendForm *view) {
    int n = 0;
    for (const auto &t : BufferTexts(view)) n += EndsWithPercent(t.text) ? 1 : 0;
    return n;
  }
  // The first text of the back buffer that contains `part`.
  std::optional<platform::DrawnText> BufferText(TRendForm *view, const std::string &part) {
    // The match is returned as a copy, so it stays valid after the list of texts is gone. Tests
    // assert has_value() before they dereference it.
    for (const auto &t : BufferTexts(view)) {
      if (t.text.find(part) != std::string::npos) return t;
    }
    return std::nullopt;
  }
};

TEST_F(TrendPaintTest, NarrowChartDropsThePercentAxis) {
  TRendForm *view = Open();
  SetMinutes(view, Wave(200));
  EXPECT_GT(view->MultiTrend.Margins().rightAxis, 2);
  EXPECT_GT(PercentLabels(view), 0);

  // Only the width changes. The assertion on ChartRect below makes sure the new width has reached
  // the chart before margins and labels are judged; otherwise the old layout would be measured.
  view->SetBounds(view->Left(), view->Top(), 80, view->Height());
  driver_.Pump();
  ASSERT_EQ(view->ChartRect.right - view->ChartRect.left, 80);
  EXPECT_EQ(view->MultiTrend.Margins().rightAxis, 2);
  EXPECT_EQ(PercentLabels(view), 0);
}

TEST_F(TrendPaintTest, PaneCombinationDecidesTheVolumePane) {
  struct Case {
    DWORD panes;
    bool volume;
  } cases[] = {{1, false}, {2, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.panes);
    // The pane combination is given when the view is opened, so each case opens its own view and
    // closes the page at the end of the loop.
    TRendForm *view = Open(Instrument(kFutures), 0, c.panes);
    SetMinutes(view, Wave(200));
    EXPECT_EQ(view->N7->Checked, c.panes == 1);
    EXPECT_EQ(BufferHasText(view, "成交量"), c.volume);
    EXPECT_EQ(BufferHasText(view, "持仓量"), c.volume);
    const _TickData *day = view->MultiTrend.Newest();
    // Starts one pixel below the price pane, so nothing painted inside that pane can be counted as
    // volume or open interest.
    const RECT lower{day->Column().left, day->PricePane().bottom + 1, day->Column().right, view->ChartRect.bottom};
    EXPECT_EQ(CountColour(view->BackBuffer, lower, SchemeColour(33)) > 0, c.volume) << "volume bars and labels";
    EXPECT_EQ(CountColour(view->BackBuffer, lower, SchemeColour(51)) > 0, c.volume) << "open interest";
    ClosePage();
  }
}

TEST_F(TrendPaintTest, OneMinuteIsOnePixelWithoutAverage) {
  TRendForm *view = Open();
  SetMinutes(view, Wave(1));
  const _TickData *day = view->MultiTrend.Newest();
  ASSERT_EQ(day->PointCount(), 1);
  const TrendPoint &p = day->PricePoints()[0];
  EXPECT_EQ(DibPixel(view->BackBuffer, p.x, p.y), SchemeColour(44));
  // The plot below the captions: from the top grid line down.
  const RECT plot{day->Column().left, day->PriceLines()[0].y1, day->Column().right, day->PricePane().bottom};
  // Exactly one pixel: a single minute has no second point to draw a line to, and starting at the
  // top grid line keeps the captions above it out of the count.
  EXPECT_EQ(CountColour(view->BackBuffer, plot, SchemeColour(44)), 1);
  EXPECT_EQ(CountColour(view->BackBuffer, plot, SchemeColour(45)), 0) << "no average line";

  // Two minutes: a line, the horizontal last segment one pixel longer.
  std::vector<MinuteRecord> two = Wave(2);
  // Equal closes put both points at the same height, which makes the last segment horizontal. GDI
  // lines leave out their end point, so without the extra pixel q[1].x would stay unpainted; the
  // pixel after it must remain free.
  two[1].close = two[0].close;
  SetMinutes(view, two);
  const TrendPoint *q = view->MultiTrend.Newest()->PricePoints();
  EXPECT_EQ(DibPixel(view->BackBuffer, q[1].x, q[1].y), SchemeColour(44));
  EXPECT_NE(DibPixel(view->BackBuffer, q[1].x + 1, q[1].y), SchemeColour(44));
}

TEST_F(TrendPaintTest, CaptionsOfRecalledDays) {
  TRendForm *view = Open();
  SetMinutes(view, Wave(100));
  const std::string title = "沪铜(" + Code(kFutures, 1) + ")";
  ASSERT_TRUE(BufferText(view, title).has_value());
  EXPECT_EQ(BufferText(view, title)->color, SchemeColour(30));
  ASSERT_TRUE(BufferText(view, "最新:").has_value());
  EXPECT_EQ(BufferText(view, "最新:")->rect.left, 106);
  SavePng(view, "trend_view_today.png");

  // One recalled day: its date in the title.
  view->MultiTrend.Clear();
  // Clear() has removed today as well, so the recalled day stands alone and the title carries its
  // full date. The days are changed directly here, hence the explicit Rebuild before the texts are
  // read.
  const std::vector<MinuteRecord> records = RecalledDay(150, 3990);
  ASSERT_TRUE(view->MultiTrend.AddHistoryDay(records.data(), 150, view->Instrument()));
  view->MultiTrend.Day(0)->SetDate(PackTime(2024, 2, 28));
  view->Rebuild(true);
  EXPECT_TRUE(BufferHasText(view, title + " 2024年2月28日"));
  ASSERT_TRUE(BufferText(view, "最新:").has_value());
  // The strip starts further right as the title grows: 106 after the plain title, 160 with the day
  // count, 195 with a full date.
  EXPECT_EQ(BufferText(view, "最新:")->rect.left, 195);
  EXPECT_GT(CountColour(view->BackBuffer, view->MultiTrend.Day(0)->PricePane(), SchemeColour(61)), 0);

  // Today with two recalled days.
  view->Reload();
  SetMinutes(view, Wave(100));
  // A recalled day is inserted at the front, which is why Day(0) is the one to date after each
  // call. Adding 29 February and then 28 February leaves the order 28, 29, today.
  for (PACKTIME d : {PackTime(2024, 2, 29), PackTime(2024, 2, 28)}) {
    ASSERT_TRUE(view->MultiTrend.AddHistoryDay(records.data(), 150, view->Instrument()));
    view->MultiTrend.Day(0)->SetDate(d);
  }
  view->Rebuild(true);
  ASSERT_EQ(view->MultiTrend.DayCount(), 3);
  EXPECT_TRUE(BufferHasText(view, title + " 最近3日"));
  ASSERT_TRUE(BufferText(view, "最新:").has_value());
  EXPECT_EQ(BufferText(view, "最新:")->rect.left, 160);
  EXPECT_TRUE(BufferHasText(view, "02/28"));
  EXPECT_TRUE(BufferHasText(view, "02/29"));
  SavePng(view, "trend_view_three_days.png");
}

TEST_F(TrendPaintTest, LoadingBarInPlaceOfTheQuoteStrip) {
  TRendForm *view = Open();
  SetMinutes(view, Wave(100));
  // The notice carries the percentage in wParam and the agent it concerns in lParam.
  SendMessage(view->Handle(), WM_DATAAGENT_NOTIFY, 30, view->TradeAgent);
  EXPECT_EQ(view->LoadPercent, 30u);
  view->Rebuild(false);
  EXPECT_TRUE(BufferHasText(view, "30%"));
  EXPECT_FALSE(BufferHasTextContaining(view, "最新:"));
  const int width = view->ChartRect.right - view->ChartRect.left;
  // The bar ends at width * 30 / 100, so a 600 pixel chart would end it at 180. Probing 2 pixels
  // to either side leaves room for the integer division and the edge itself.
  EXPECT_EQ(DibPixel(view->BackBuffer, view->ChartRect.left + width * 30 / 100 - 2, 15), SchemeColour(33));
  EXPECT_NE(DibPixel(view->BackBuffer, view->ChartRect.left + width * 30 / 100 + 2, 15), SchemeColour(33));
  // Loaded: the strip is back and the bar gone.
  SendMessage(view->Handle(), WM_DATAAGENT_NOTIFY, 100, view->TradeAgent);
  // No Rebuild is called after the notice of 100, so that notice itself has to bring the strip
  // back.
  EXPECT_FALSE(BufferHasText(view, "30%"));
  EXPECT_TRUE(BufferHasTextContaining(view, "最新:"));
}

TEST_F(TrendPaintTest, QuoteStripValuesAndTheirColours) {
  TRendForm *view = Open();
  SetMinutes(view, Wave(30));
  // The change is taken against the reference: (4010 - 4000) / 4000 gives +0.25%, and 3990 gives
  // -0.25%. A zero in either price gives "---" in the flat colour.
  struct Case {
    DWORD reference;
    DWORD last;
    const char *text;
    int colour;  // COLORnn
  } cases[] = {
      {4000, 4010, "4010 +0.25%", 21},
      {4000, 3990, "3990 -0.25%", 19},
      {4000, 4000, "4000 +0.00%", 20},
      {0, 4010, "---", 20},  // no reference: flat colour, no change
      {4000, 0, "---", 20},
  };
  STKREAL &q = M(kFutures)->quotes[1];
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    // The quote is written straight into the market's table without a notice, so the view has to
    // be rebuilt by hand.
    q.reference = c.reference;
    q.last = c.last;
    view->Rebuild(false);
    const auto texts = BufferTexts(view);
    const platform::DrawnText *label = platform::FindDrawnText(texts, "今开:");
    const platform::DrawnText *value = nullptr;
    for (const auto &t : texts) {
      // The text alone may not identify the latest price, so only a match left of the "今开:" label
      // is accepted. The pointer refers into texts, which must outlive it.
      if (t.text == c.text && label != nullptr && t.rect.left < label->rect.left) value = &t;
    }
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->color, SchemeColour(c.colour));
  }
}

// "视图组合" through the view's menu: each item shows its own combination and carries the
// check mark, also when it is chosen while already checked.
TEST_F(TrendPaintTest, PaneCombinationChosenFromTheMenu) {
  TRendForm *view = Open(Instrument(kFutures), 0, 2);
  ASSERT_NE(view, nullptr);
  SetMinutes(view, Wave(200));
  struct Step {
    const char *item;
    bool volume;
  } steps[] = {{"二图组合", true}, {"一图组合", false}, {"一图组合", false}, {"二图组合", true}};
  // The view opens with two panes, so the first and third steps choose an item that is already in
  // force.
  for (const Step &s : steps) {
    SCOPED_TRACE(s.item);
    // The answer has to be set before the click, since the menu opens and is answered during it.
    driver_.AnswerPopupMenu(std::string("视图组合/") + s.item);
    driver_.RightClick(view, POINT{view->ChartRect.left + 40, view->ChartRect.top + 40});
    // A nonzero choice proves that the scripted item was found; otherwise a step that keeps the
    // current combination would pass without choosing anything.
    ASSERT_NE(platform::PopupMenuScript::Shown().back().chosen, 0u);
    EXPECT_EQ(BufferHasText(view, "成交量"), s.volume);
    EXPECT_EQ(view->viewData->trendPanes, s.volume ? 2u : 1u);
    // The next opening shows the check on the chosen item.
    platform::PopupMenuScript::Clear();
    // This opening is dismissed without a choice, so it only reads the check marks and leaves the
    // combination as it was.
    driver_.AnswerPopupMenuNothing();
    driver_.RightClick(view, POINT{view->ChartRect.left + 40, view->ChartRect.top + 40});
    const platform::ShownPopupMenu shown = platform::PopupMenuScript::Shown().back();
    for (const platform::ShownMenuItem &item : shown.items) {
      if (platform::PlainMenuText(item.text).rfind("视图组合", 0) != 0) continue;
      for (const platform::ShownMenuItem &child : item.children) {
        const bool checked = (child.state & MFS_CHECKED) != 0;
        // rfind(..., 0) == 0 tests for a prefix, so text after the item's name does not matter.
        // Comparing both ways also requires the items not chosen to be unchecked.
        EXPECT_EQ(checked, platform::PlainMenuText(child.text).rfind(s.item, 0) == 0);
      }
    }
  }
}
