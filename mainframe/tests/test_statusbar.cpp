// The status bar: the index panel's numbers and colours, the ticker's texts and its hit
// test, the page name, the connection letters and icons, the clock, and what double
// clicks open.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "datacore/TDataIO.h"
#include "datacore/TMarketData.h"
#include "datacore/TNewsIndex.h"
#include "datacore/TUtilData.h"
#include "mainframe/FrameStatusBar.h"
#include "mainframe/tests/CommandFrameSupport.h"

namespace {

constexpr COLORREF kRed = 255;
// COLORREF keeps red in its lowest byte, so 0xFF0000 is pure blue and 255 pure red.
constexpr COLORREF kBlue = 0xFF0000;
constexpr COLORREF kDarkGreen = 0x7F00;

class StatusBarTest : public CommandFrameTest {
 protected:
  void Customise(FrameServices &s) override {
    s.statusBar = MakeFrameStatusBar;
    platform::RecordDrawnTexts(true);
  }
  void TearDown() override {
    // The nodes are reached through the frame, so they go before the base tears it down; frame may
    // be null here. The head moves on before each delete, so the list never points at a freed
    // node.
    while (TickerNode *n = frame ? frame->Status().tickerList : nullptr) {
      frame->Status().tickerList = n->next;
      delete n;
    }
    platform::RecordDrawnTexts(false);
    CommandFrameTest::TearDown();
  }
  // Invalidate only marks the panel; pumping runs the paint, so texts and pixels are current on
  // return.
  void Repaint(TWinControl *panel) {
    panel->Invalidate();
    driver.Pump();
  }
  std::optional<platform::DrawnText> Text(TWinControl *panel, const std::string &text) {
    return driver.FindText(panel, text);
  }
  // Appends a text at the tail, so the order of calls is the order from left to right. The width
  // comes from the bar's own measuring, which lets tests compute positions from it. The title must
  // fit the node's array, as strcpy does not check.
  TickerNode *AddTicker(const char *title) {
    auto *node = new TickerNode;
    std::strcpy(node->title, title);
    node->width = FrameStatusBar::MeasureTickerText(title);
    TickerNode **tail = &frame->Status().tickerList;
    while (*tail) tail = &(*tail)->next;
    *tail = node;
    return node;
  }
};

TEST_F(StatusBarTest, TheClockShowsUtcPlusEight) {
  // clock counts minutes of the UTC day; the display adds 480 and wraps at 1440. So 960 becomes
  // 1440, shown as 00:00, and 959 becomes 1439, shown as 23:59.
  const struct {
    int clock;
    const char *text;
  } cases[] = {{960, "00:00"}, {0, "08:00"}, {15 * 60 + 59, "23:59"}, {1 * 60 + 5, "09:05"}};
  for (const auto &c : cases) {
    frame->Status().clock = c.clock;
    Repaint(frame->Panel6);
    const auto text = Text(frame->Panel6, c.text);
    ASSERT_TRUE(text.has_value()) << c.clock;
    EXPECT_EQ(text->color, kBlue);
    EXPECT_EQ(text->rect.left, 1);
    EXPECT_EQ(text->face, "Arial");
  }
}

TEST_F(StatusBarTest, IndexNumbersTakeTheColourOfTheirChange) {
  TMarketData *m0 = TDataIO::Market(0);
  ASSERT_NE(m0, nullptr);
  // With a divisor of 100 the raw 31250 reads 312.50, and its distance of 1250 from the reference
  // reads 12.50.
  m0->names[0].priceDivisor = 100;
  const struct {
    DWORD reference, last;
    const char *lastText, *changeText;
    COLORREF colour;
  } cases[] = {
      {30000, 30000, "300.00", "0.00", 0},        // equal: CtrlBorder
      {30000, 31250, "312.50", "12.50", kRed},    // above
      {30000, 29000, "290.00", "-10.00", kDarkGreen},
      {0, 150, "1.50", "0.00", kRed},                // no reference: change 0, red above 0
      {0, 0, "0.00", "0.00", 0},
  };
  // Pins the skin's colour for unchanged numbers to the 0 that the table expects.
  frame->skinCtrlBorder = 0;
  for (const auto &c : cases) {
    frame->Status().index1.reference = c.reference;
    frame->Status().index1.last = c.last;
    frame->Status().index1.amount = 2.5e9f;
    Repaint(frame->Panel2);
    const auto last = Text(frame->Panel2, c.lastText);
    ASSERT_TRUE(last.has_value()) << c.lastText;
    EXPECT_EQ(last->rect.right, 70);
    EXPECT_EQ(last->color, c.colour) << c.lastText;
    // The change is the second number of the first index (right edge 122).
    bool found = false;
    // Searched by right edge as well as text, because the same text can stand in several places:
    // in the last case price and change both read 0.00.
    for (const auto &t : driver.DrawnTexts(frame->Panel2)) {
      if (t.text == c.changeText && t.rect.right == 122) {
        found = true;
        EXPECT_EQ(t.color, c.colour) << c.changeText;
      }
    }
    EXPECT_TRUE(found) << c.changeText;
    // The amount is shown in units of a hundred million: 2.5e9 gives 25.0.
    const auto amount = Text(frame->Panel2, "25.0");
    ASSERT_TRUE(amount.has_value());
    EXPECT_EQ(amount->rect.right, 162);
  }
  // Numbers wider than their place start after the text on their left instead of
  // overlapping it.
  frame->Status().index1.last = 1234567;
  frame->Status().index1.reference = 1234000;
  Repaint(frame->Panel2);
  const auto big = Text(frame->Panel2, "12345.67");
  const auto label = Text(frame->Panel2, "沪");
  ASSERT_TRUE(big.has_value() && label.has_value());
  EXPECT_GT(big->rect.left, label->rect.right);
  const auto hu = Text(frame->Panel2, "沪");
  ASSERT_TRUE(hu.has_value());
  EXPECT_EQ(hu->color, kBlue);
  EXPECT_EQ(hu->rect.left, 2);
  const auto shen = Text(frame->Panel2, "深");
  ASSERT_TRUE(shen.has_value());
  EXPECT_EQ(shen->rect.left, 189);
  EXPECT_EQ(shen->color, kBlue);
  EXPECT_TRUE(driver.SavePng(frame->StatusBar, PngPath("mainframe_statusbar.png")));
}

TEST_F(StatusBarTest, AMarketWithoutEntriesDividesByAThousandAndWritesNothing) {
  TMarketData *m1 = TDataIO::Market(1);
  ASSERT_NE(m1, nullptr);
  // A 0 planted in the first slot makes a wrong write visible while the market claims to have no
  // entries.
  m1->names[0].priceDivisor = 0;
  const int32_t count = m1->count;
  m1->count = 0;
  EXPECT_EQ(FrameStatusBar::IndexDivisor(1), 1000u);
  EXPECT_EQ(DWORD{m1->names[0].priceDivisor}, 0u);  // nothing written into an entry it does not have
  // With the count restored the same slot is a real entry again, so the second call may store its
  // default there.
  m1->count = count;
  // With entries, a divisor of 0 is taken as 1,000 and stored.
  EXPECT_EQ(FrameStatusBar::IndexDivisor(1), 1000u);
  EXPECT_EQ(DWORD{m1->names[0].priceDivisor}, 1000u);
}

TEST_F(StatusBarTest, TheConnectionPanelMarksTheLetterOfItsTagAndDrawsTheStateIcon) {
  // The tag's size picks the letter and its sign the icon's colour: -2 marks the second letter, C,
  // with a red icon, 3 marks Q with a blue one, and 0 marks none.
  const struct {
    int tag;
    int red;  // the red letter, -1 none
    COLORREF icon;
    POINT on[2];  // points of the state's segments (relative to the icon's origin)
    POINT off;    // a point of another state's segment
  } cases[] = {
      {0, -1, kBlue, {{22, 6}, {24, 10}}, {20, 12}},
      {-2, 1, kRed, {{20, 12}, {23, 9}}, {22, 6}},
      {3, 2, kBlue, {{20, 12}, {29, 4}}, {22, 6}},
      {-4, 3, kRed, {{21, 11}, {24, 8}}, {27, 3}},
  };
  for (const auto &c : cases) {
    frame->Panel5->SetTag(c.tag);
    Repaint(frame->Panel5);
    // Collects the right edge of the rightmost letter, which is where the icon's coordinates
    // start.
    int x = 0;
    for (int i = 0; i < 4; ++i) {
      const char letter[2] = {"LCQH"[i], 0};
      const auto t = Text(frame->Panel5, letter);
      ASSERT_TRUE(t.has_value()) << letter;
      EXPECT_EQ(t->color, i == c.red ? kRed : kBlue) << c.tag << " " << letter;
      x = std::max<int>(x, t->rect.right);
    }
    // The same limit as in the drawing: without it the sampled points would miss an icon that was
    // pushed left in a narrow panel.
    x = std::min(x, frame->Panel5->Width() - 32);  // the icon stays whole
    for (POINT p : c.on) {
      EXPECT_EQ(ColorToRGB(driver.PixelAt(frame->Panel5, POINT{x + p.x, p.y})), c.icon)
          << "tag " << c.tag << " at " << p.x << "," << p.y;
    }
    // Adding 4 keeps the number in the picture's name from going negative: tag -4 gives 0 and tag
    // 3 gives 7.
    driver.SavePng(frame->Panel5, PngPath("mainframe_connection_" + std::to_string(c.tag + 4) + ".png"));
    // The plug is there in every state.
    EXPECT_EQ(ColorToRGB(driver.PixelAt(frame->Panel5, POINT{x + 14, 8})), c.icon);
    EXPECT_EQ(ColorToRGB(driver.PixelAt(frame->Panel5, POINT{x + c.off.x, c.off.y})),
              static_cast<COLORREF>(frame->skinBackground))
        << "tag " << c.tag;
  }
}

TEST_F(StatusBarTest, ThePageNameIsDrawnOnItsColours) {
  frame->Status().pageName = "我的页面";
  Repaint(frame->Panel3);
  const auto t = Text(frame->Panel3, "我的页面");
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->rect.left, 2);
  EXPECT_EQ(t->color, ColorTable[51]);
  EXPECT_EQ(t->face, "Tahoma");
  // A point near the right edge lies beyond the short name, so it shows the panel's fill.
  EXPECT_EQ(ColorToRGB(driver.PixelAt(frame->Panel3, POINT{frame->Panel3->Width() - 2, 2})), ColorTable[53]);
}

TEST_F(StatusBarTest, TheTickerDrawsItsTextsThirtyPixelsApartFromTheRightEdge) {
  TickerNode *a = AddTicker("大商所调整保证金");
  TickerNode *b = AddTicker("郑商所公告");
  // The offset is the distance from the panel's right edge to the first text's left edge. Here the
  // first text ends 40 pixels before the edge and the second starts 10 before it, so only the
  // beginning of the second is in view.
  frame->Status().tickerOffset = a->width + 40;
  Repaint(frame->Panel1);
  const int right = frame->Panel1->Width();
  const auto ta = Text(frame->Panel1, a->title);
  const auto tb = Text(frame->Panel1, b->title);
  ASSERT_TRUE(ta.has_value());
  ASSERT_TRUE(tb.has_value());
  EXPECT_EQ(ta->rect.left, right - (a->width + 40));
  EXPECT_EQ(tb->rect.left, ta->rect.left + a->width + 30);
  EXPECT_EQ(ta->color, ColorTable[52]);
  EXPECT_EQ(ta->face, "Arial");
  EXPECT_TRUE(driver.SavePng(frame->StatusBar, PngPath("mainframe_ticker.png")));
}

TEST_F(StatusBarTest, TheTickerHitTestGivesTheGapsFirstHalfToTheLeftText) {
  // Nodes on the stack are enough, as the hit test is static and gets the list's head as an
  // argument; they never enter the frame's list, which TearDown deletes.
  TickerNode first, second;
  first.width = 100;
  second.width = 50;
  first.next = &second;
  // The first text covers x 200 to 299 and the second 330 to 379. The gap is split at 315, and the
  // outer ends reach 15 pixels further, to 185 and 394.
  const int width = 400, offset = 200;  // the first text starts at x = 200
  const struct {
    int x;
    const TickerNode *hit;
  } cases[] = {
      {184, nullptr},   // more than 15 pixels left of the first text: the news command
      {185, &first},    // within 15 pixels
      {299, &first},    // on the text
      {314, &first},    // the first 15 pixels of the 30-pixel gap
      {315, &second},   // the rest of the gap belongs to the right text
      {379, &second},   // the second text, 330..380, and its 15 pixels after
      {394, &second},
      {395, nullptr},   // past both
  };
  for (const auto &c : cases) EXPECT_EQ(FrameStatusBar::TickerNodeAt(&first, offset, c.x, width), c.hit) << c.x;
  EXPECT_EQ(FrameStatusBar::TickerNodeAt(nullptr, offset, 200, width), nullptr);
}

TEST_F(StatusBarTest, ADoubleClickOnAHeadlineOpensItInTheNewsView) {
  CommandView *board = host->AddView(VIEW_REPORT);
  CommandView *news = host->AddView(VIEW_NEWS);
  host->active = 0;
  host->zoomed = 0;
  NEWSITEM item{};
  // The kind sits above the lowest bit, so 3 << 1 has to come back as wParam 3.
  item.kindRead = 3 << 1;
  item.id = 900;
  std::strcpy(item.title, "郑商所公告");
  // AddTicker gives its node only a title and a width, so the equal title is what leads from the
  // clicked text to this item and its id 900.
  NewsIndex.Add(item, false);
  TickerNode *a = AddTicker("郑商所公告");
  frame->Status().tickerOffset = 100;
  // The text starts 100 pixels before the right edge; half its width further is its middle.
  const int x = frame->Panel1->Width() - 100 + a->width / 2;
  driver.DoubleClick(frame->Panel1, POINT{x, 5});
  EXPECT_TRUE(TraceInOrder({"view1.MakeActive"}));
  EXPECT_EQ(CountRecorded(host->Window(), WM_PAGE_ZOOM), 1u);
  ASSERT_EQ(CountRecorded(news->Window(), WM_NEWS_SHOWITEM), 1u);
  // Reads the last message of the news window, so the item must be the final thing sent to it.
  const auto &m = WindowRecords()[news->Window()].back();
  EXPECT_EQ(m.wParam, 3u);
  EXPECT_EQ(m.lParam, 900);
  (void)board;
}

TEST_F(StatusBarTest, AHeadlineNoLongerIndexedActivatesTheNewsViewWithoutSelecting) {
  host->AddView(VIEW_REPORT);
  CommandView *news = host->AddView(VIEW_NEWS);
  host->active = 0;
  // This title is not put into NewsIndex, so the lookup finds no item to select.
  TickerNode *a = AddTicker("早已删除的新闻");
  frame->Status().tickerOffset = 100;
  driver.DoubleClick(frame->Panel1, POINT{frame->Panel1->Width() - 100 + a->width / 2, 5});
  EXPECT_EQ(TraceOf("view1.MakeActive").size(), 1u);
  EXPECT_EQ(CountRecorded(news->Window(), WM_NEWS_SHOWITEM), 0u);
}

TEST_F(StatusBarTest, ADoubleClickBesideTheHeadlinesRunsTheNewsCommand) {
  host->AddView(VIEW_REPORT);
  host->active = 0;
  AddTicker("郑商所公告");
  // The text starts only 10 pixels before the right edge, which leaves x = 20 well outside its
  // 15-pixel margin.
  frame->Status().tickerOffset = 10;
  driver.DoubleClick(frame->Panel1, POINT{20, 5});
  // No news view on the page: the news command replaces the active view by one.
  EXPECT_FALSE(TraceOf("page.ReplaceView view0 8195").empty());
  EXPECT_FALSE(TraceOf("view0.NewsBack").empty());
}

TEST_F(StatusBarTest, ThePageNamePanelPopsUpThePageMenu) {
  auto *item = new TMenuItem(frame);
  item->Caption = "默认页面(&D)";
  int clicks = 0;
  item->OnClick = [&](TObject *) { ++clicks; };
  frame->PopupMenu2->Items()->Add(item);
  // The answer has to be queued before the click that opens the menu, and each popup needs its
  // own.
  driver.AnswerPopupMenu("默认页面(&D)");
  driver.Click(frame->Panel3);
  EXPECT_EQ(clicks, 1);
  driver.AnswerPopupMenu("默认页面(&D)");
  driver.RightClick(frame->Panel3);
  EXPECT_EQ(clicks, 2);
}

TEST_F(StatusBarTest, ADoubleClickOnTheIndexPanelOpensTheLeadingIndexChart) {
  host->AddView(VIEW_REPORT);
  host->active = 0;
  driver.DoubleClick(frame->Panel2, POINT{250, 5});
  ASSERT_EQ(host->At(0)->Kind(), VIEW_TREND);
  EXPECT_EQ(host->At(0)->Instrument().market, 1);  // x above 182: "399001"
  host->At(0)->kind = VIEW_REPORT;
  host->At(0)->attributes.kind = VIEW_REPORT;
  // The first double click left a chart in this place, so a fresh board replaces it. Made without
  // AddView, it must be given its host by hand.
  host->views[0] = std::make_unique<CommandView>(0, VIEW_REPORT, STKPTR());
  host->At(0)->host = host;
  driver.DoubleClick(frame->Panel2, POINT{100, 5});
  EXPECT_EQ(host->At(0)->Instrument().market, 0);
}

}  // namespace
