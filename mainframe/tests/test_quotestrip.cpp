// The quote strip: the price split, measuring and laying out, what a tile paints and when,
// its frame lines, the column menu, the splitter, clicks and double clicks, settings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "datacore/TBlockGroup.h"
#include "datacore/TDataIO.h"
#include "datacore/TMarketData.h"
#include "datacore/TUtilData.h"
#include "mainframe/FrameQuoteStrip.h"
#include "mainframe/FrameStatusBar.h"
#include "mainframe/HotkeyCommands.h"
#include "mainframe/tests/CommandFrameSupport.h"
#include "pages/StkList.h"
#include "quoteviews/TEdtBlk.h"

namespace {

// Stands in for the trading panel and leaves the instrument in the trace as market:index, for
// example "panel.SetOrderContract 0:3", which the click test searches for. Returning true reports
// the contract as taken.
class OrderContractPanel : public RecordingTradingPanel {
 public:
  bool SetOrderContract(const STKPTR &stk) override {
    Trace("panel.SetOrderContract " + StkText(stk));
    return true;
  }
};

// The enlarged part is the last two digits together with a decimal point lying between them: four
// decimals split "1.2345" into "1.23" and "45", while one decimal splits "123.4" into "12" and
// "3.4". When the text has no more than two digits, the leading part is empty. The last check
// counts one digit, the point and 255 decimals, 257 characters, so the text may not be cut to a
// small fixed buffer.
TEST(StripPrice, TheLastDigitsAreEnlarged) {
  const struct {
    DWORD price, divisor;
    int decimals;
    const char *text, *leading, *last;
  } cases[] = {
      {12345, 10000, 4, "1.2345", "1.23", "45"},
      {1234, 10, 1, "123.4", "12", "3.4"},
      {12, 1, 0, "12", "", "12"},
      {7, 1, 0, "7", "", "7"},
      {15, 10, 1, "1.5", "", "1.5"},
      {2500, 0, 2, "2.50", "2.", "50"},  // a divisor of 0 is taken as 1,000
  };
  for (const auto &c : cases) {
    const std::string text = StripPriceText(c.price, c.divisor, c.decimals);
    EXPECT_EQ(text, c.text);
    const StripPrice p = SplitStripPrice(text, c.decimals);
    EXPECT_EQ(p.leading, c.leading) << c.text;
    EXPECT_EQ(p.last, c.last) << c.text;
  }
  // Any decimals byte formats whole.
  EXPECT_EQ(StripPriceText(1, 1, 255).size(), 257u);
}

// Runs the real strip and status bar inside a frame whose other services are test doubles. Tests
// mostly call the strip's handlers directly and then read its state, the drawn texts or the pixels
// of DrawGrid1.
class QuoteStripTest : public CommandFrameTest {
 protected:
  void Customise(FrameServices &s) override {
    s.statusBar = MakeFrameStatusBar;
    s.quoteStrip = MakeFrameQuoteStrip;
    // The returned unique_ptr hands the panel over to the caller; Fakes().panel is only a plain
    // pointer to it and must not be used once the owner has destroyed the panel.
    s.tradingPanel = [](IMainFrame &) -> std::unique_ptr<ITradingPanel> {
      auto p = std::make_unique<OrderContractPanel>();
      Fakes().panel = p.get();
      return p;
    };
    // Recording is a global switch, so TearDown turns it off again to keep it from running on into
    // other tests.
    platform::RecordDrawnTexts(true);
    // Distinct colours for the bands and the frame.
    ColorTable[16] = RGB(40, 40, 40);     // the grid
    ColorTable[55] = RGB(0, 0, 96);       // name and price bands
    ColorTable[61] = RGB(0, 64, 0);       // time and low-high bands
    // The frame line test compares single pixels with this entry, so it must differ from every
    // other colour set here.
    ColorTable[31] = RGB(255, 0, 255);    // the tile frame
    ColorTable[23] = RGB(255, 255, 0);    // the name
    ColorTable[17] = RGB(200, 200, 200);  // time, low and high
    ColorTable[47] = RGB(255, 255, 255);  // the leading part of the price
  }
  void SetUp() override {
    CommandFrameTest::SetUp();
    // The frame gives out its strip through an interface; the cast reaches the concrete class,
    // whose handlers and menu items the tests use. It has to follow the base SetUp, which provides
    // the frame.
    strip = dynamic_cast<FrameQuoteStrip *>(frame->QuoteStrip());
    ASSERT_NE(strip, nullptr);
  }
  void TearDown() override {
    platform::RecordDrawnTexts(false);
    CommandFrameTest::TearDown();
  }
  // A user block of n members: instruments 0.. of market 0.
  BLOCKINFO *MakeBlock(int n, const char *name = "报价排测试") {
    // The block comes from TBlockGroup and is not released here. The count n is not checked
    // against the size of the members array, so callers keep it small.
    BLOCKINFO *b = TBlockGroup::NewBlock();
    EXPECT_NE(b, nullptr);
    std::snprintf(b->name, sizeof b->name, "%s", name);
    for (int i = 0; i < n; ++i) b->members[i].stk = STKPTR(0, 0, static_cast<WORD>(i));
    b->count = static_cast<WORD>(n);
    return b;
  }
  // The strip shown with a block, its grid `rows` tiles high (and a little).
  void ShowWith(BLOCKINFO *block, int columns, double rows) {
    // The handler is called by hand after SetDown because it goes by the button's state: down
    // shows the strip, up hides it.
    strip->SetBlock(block->number, block);
    frame->ToolButton21->SetDown(true);
    strip->ToolButton21Click(nullptr);
    frame->SetWindowState(wsNormal);
    // Everything in the frame's height that is not grid. Adding rows * RowHeight to it gives the
    // grid that height, so 2.5 rows leave two whole tiles and half a tile over.
    const int chrome = frame->Height() - frame->DrawGrid1->Height();
    frame->SetBounds(0, 0, 1000, chrome + static_cast<int>(rows * strip->RowHeight()));
    // One handler serves all three column items and tells them apart by the sender. It is called
    // after SetBounds because a column count that does not fit the frame's width is ignored.
    TMenuItem *item = columns == 1 ? strip->N110 : columns == 2 ? strip->N111 : strip->N112;
    strip->N110Click(item);
    driver.Pump();
  }
  std::string NameOf(int index) {
    char name[10] = {};
    // Nine bytes go into ten zeroed ones, so the result is terminated even when the name fills all
    // nine.
    std::memcpy(name, TDataIO::Market(0)->names[index].name, 9);
    return name;
  }
  bool Drawn(const std::string &text) { return driver.FindText(frame->DrawGrid1, text).has_value(); }

  FrameQuoteStrip *strip = nullptr;
};

TEST_F(QuoteStripTest, ATileIsNeverNarrowerThanItIsHigh) {
  EXPECT_GE(strip->ColumnWidth(), strip->RowHeight());
  EXPECT_GT(strip->RowHeight(), 0);
}

TEST_F(QuoteStripTest, OnlyTheTilesThatFitAreShownRedrawnAndSubscribed) {
  BLOCKINFO *block = MakeBlock(7);
  // Three columns by two whole rows make six tiles for seven members. Index 6 has no tile, and the
  // half row at the bottom does not count.
  ShowWith(block, 3, 2.5);
  ASSERT_EQ(strip->Columns(), 3);
  ASSERT_EQ(strip->Rows(), 2);
  EXPECT_EQ(strip->TileCount(), 6);
  EXPECT_TRUE(Drawn(NameOf(5)));
  EXPECT_FALSE(Drawn(NameOf(6)));

  // A push of the seventh member draws nothing; one of the sixth redraws its tile.
  platform::RecordDrawnTexts(true);  // drops what was recorded
  strip->RedrawInstrument(STKPTR(0, 0, 6));
  EXPECT_TRUE(driver.DrawnTexts(frame->DrawGrid1).empty());
  strip->RedrawInstrument(STKPTR(0, 0, 5));
  EXPECT_TRUE(Drawn(NameOf(5)));

  DSINFO rights{};
  // Sets every market right, so that a missing right cannot be the reason an instrument is absent
  // from the lists.
  std::memset(rights.marketRights, 0xFF, sizeof rights.marketRights);
  ClientRights().Apply(rights);
  EArray<STKMS> push(16), snapshots(16);
  frame->CollectSubscriptionLists(&push, &snapshots);
  bool fifth = false, sixth = false;
  for (int i = 0; i < push.GetSize(); ++i) {
    // The two flags are named by index from 0: index 5 is the last member with a tile, index 6 the
    // first without one.
    fifth = fifth || (push.GetAt(i).market == 0 && push.GetAt(i).index == 5);
    sixth = sixth || (push.GetAt(i).market == 0 && push.GetAt(i).index == 6);
  }
  EXPECT_TRUE(fifth);
  EXPECT_FALSE(sixth);
  EXPECT_TRUE(driver.SavePng(frame->DrawGrid1, PngPath("mainframe_quotestrip.png")));
}

TEST_F(QuoteStripTest, NeighbouringTilesShareOneFrameLine) {
  ShowWith(MakeBlock(6), 2, 3.2);
  // Were w 100, tile (0, 0) would cover x 0 to 99 and tile (1, 0) x 99 to 199. The shared line is
  // then at 99, and x 100 already lies inside the second tile.
  const int w = strip->ColumnWidth(), h = strip->RowHeight();
  const COLORREF line = ColorTable[31];
  auto at = [&](int x, int y) { return ColorToRGB(driver.PixelAt(frame->DrawGrid1, POINT{x, y})); };
  // Tile (0, 0) is framed on its own rectangle.
  EXPECT_EQ(at(0, h / 2), line);
  EXPECT_EQ(at(w / 2, 0), line);
  EXPECT_EQ(at(w - 1, h / 2), line);
  // Tile (1, 0) starts one pixel left, on (0, 0)'s right line; its own left column is inside.
  EXPECT_NE(at(w, h / 2), line);
  EXPECT_EQ(at(2 * w - 1, h / 2), line);
  // Tile (0, 1) starts one pixel up, on (0, 0)'s bottom line.
  EXPECT_NE(at(w / 2, h), line);
  EXPECT_EQ(at(w / 2, 2 * h - 1), line);
}

TEST_F(QuoteStripTest, ARedrawnTilePaintsWhatThePaintingPainted) {
  ShowWith(MakeBlock(4), 2, 2.2);
  // Taken before the wipe, as the reference for the comparison below.
  const platform::Surface before = driver.Picture(frame->DrawGrid1);
  const int w = strip->ColumnWidth(), h = strip->RowHeight();
  // Wipe tile (1, 1) and have the push redraw it.
  HDC dc = GetDC(frame->DrawGrid1->Handle());
  // Starts at w and h, so the lines shared with the left and upper tiles, at w - 1 and h - 1, are
  // not wiped. Member 3 belongs here: row 1 * 2 columns + column 1.
  RECT r{w, h, 2 * w, 2 * h};
  HBRUSH black = CreateSolidBrush(0);
  FillRect(dc, &r, black);
  DeleteObject(black);
  ReleaseDC(frame->DrawGrid1->Handle(), dc);
  strip->RedrawInstrument(STKPTR(0, 0, 3));
  const platform::Surface after = driver.Picture(frame->DrawGrid1);
  int differing = 0;
  for (int y = h; y < 2 * h; ++y)
    for (int x = w; x < 2 * w; ++x) differing += before.Pixel(x, y) != after.Pixel(x, y);
  EXPECT_EQ(differing, 0);
}

TEST_F(QuoteStripTest, DraggingBelowOneColumnGivesExactlyOneColumn) {
  ShowWith(MakeBlock(4), 2, 2.2);
  // Setting the width and then calling the handler plays a finished drag: the handler works out
  // the columns from the grid's width and snaps the grid to whole columns.
  frame->DrawGrid1->SetWidth(strip->ColumnWidth() / 2);
  strip->Splitter1Moved(nullptr);
  EXPECT_EQ(strip->Columns(), 1);
  EXPECT_EQ(frame->DrawGrid1->Width(), strip->ColumnWidth());
  // Wider: as many columns as fit, at most 3.
  frame->DrawGrid1->SetWidth(strip->ColumnWidth() * 5);
  strip->Splitter1Moved(nullptr);
  EXPECT_EQ(strip->Columns(), 3);
}

TEST_F(QuoteStripTest, AColumnCountThatDoesNotFitIsIgnored) {
  ShowWith(MakeBlock(4), 1, 2.2);
  // Three columns would leave only 20 pixels of the frame beside them, so that choice must be
  // refused, while two are still accepted.
  frame->SetBounds(0, 0, 3 * strip->ColumnWidth() + 20, frame->Height());
  strip->N110Click(strip->N112);
  EXPECT_EQ(strip->Columns(), 1);
  strip->N110Click(strip->N111);
  EXPECT_EQ(strip->Columns(), 2);
  // The check marks are read only after this call, which sets them from the current column count.
  strip->PopupMenu3Popup(nullptr);
  EXPECT_TRUE(strip->N111->Checked);
  EXPECT_FALSE(strip->N112->Checked);
  EXPECT_FALSE(strip->N110->Checked);
}

// A frame made narrower than the strip's columns and 150 pixels takes columns away until
// they fit, down to one, and the grid narrows with them; widening gives none back, and a
// hidden strip keeps its count.
TEST_F(QuoteStripTest, ANarrowedFrameTakesColumnsAwayUntilTheyFit) {
  ShowWith(MakeBlock(9), 3, 3.2);
  ASSERT_EQ(strip->Columns(), 3);
  const int w = strip->ColumnWidth();
  const struct {
    int width, columns;
  } steps[] = {{3 * w + 150, 3}, {3 * w + 149, 2}, {2 * w + 150, 2}, {w + 10, 1}, {3 * w + 400, 1}};
  // Each step starts from the columns the one before left, so the order matters. One pixel below 3
  // * w + 150 costs the third column; w + 10 is too narrow even for one, but one is the least; the
  // last step has room for three and still stays at one.
  for (const auto &step : steps) {
    frame->SetBounds(0, 0, step.width, frame->Height());
    driver.Pump();
    EXPECT_EQ(strip->Columns(), step.columns) << step.width;
    EXPECT_EQ(frame->DrawGrid1->Width(), step.columns * w) << step.width;
  }
  // The frame is still 3 * w + 400 wide here, so the menu can bring back three columns before the
  // strip is hidden.
  strip->N110Click(strip->N112);
  ASSERT_EQ(strip->Columns(), 3);
  frame->ToolButton21->SetDown(false);
  strip->ToolButton21Click(nullptr);
  frame->SetBounds(0, 0, w + 10, frame->Height());
  driver.Pump();
  EXPECT_EQ(strip->Columns(), 3);
}

TEST_F(QuoteStripTest, WithoutABlockTheStripAsksForOne) {
  frame->ToolButton21->SetDown(true);
  strip->ToolButton21Click(nullptr);
  driver.Pump();
  bool rightClick = false;
  // A find result of 0 means the text begins with these words, so the rest of the hint is left
  // open.
  for (const auto &t : driver.DrawnTexts(frame->DrawGrid1)) rightClick = rightClick || t.text.find("点击鼠标右键") == 0;
  EXPECT_TRUE(rightClick);
  // A block without members is a different case from no block at all and gets its own hint.
  BLOCKINFO *empty = MakeBlock(0, "空板块");
  strip->SetBlock(empty->number, empty);
  strip->Layout();
  strip->Repaint();
  driver.Pump();
  bool hint = false;
  for (const auto &t : driver.DrawnTexts(frame->DrawGrid1)) hint = hint || t.text.find("请向报价排") == 0;
  EXPECT_TRUE(hint);
  EXPECT_TRUE(driver.SavePng(frame->DrawGrid1, PngPath("mainframe_quotestrip_empty.png")));
}

TEST_F(QuoteStripTest, AClickSetsTheOrderContractAndADoubleClickOpensAChartPagingThroughTheBlock) {
  CommandView *board = host->AddView(VIEW_REPORT);
  host->active = 0;
  ShowWith(MakeBlock(5), 2, 3.2);
  // With this flag set, the double click opens VIEW_TREND, which is checked below.
  frame->Menus()->SetChecked(FrameMenuFlag::TrendFirst, true);
  const int w = strip->ColumnWidth(), h = strip->RowHeight();
  // Column 1 of row 1 in two columns: 1 * 2 + 1 = 3. The double click below hits column 0 of the
  // same row, 1 * 2 + 0 = 2.
  driver.Click(frame->DrawGrid1, POINT{w + w / 2, h + h / 2});  // member 3
  EXPECT_FALSE(TraceOf("panel.SetOrderContract 0:3").empty());
  driver.DoubleClick(frame->DrawGrid1, POINT{w / 2, h + h / 2});  // member 2
  CommandView *chart = host->At(0);
  ASSERT_NE(chart, board);
  EXPECT_EQ(chart->Kind(), VIEW_TREND);
  EXPECT_EQ(chart->attributes.listPos, 2);
  EXPECT_EQ(chart->Instrument().index, 2);
  const STKLIST *list = StkListOf(chart->heldList);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count, 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(list->entries[i].index, i);
  // The chart's hold must be the only one left: a further holder would mean that a reference taken
  // while opening was not given back.
  EXPECT_EQ(list->holders, 1u);
}

TEST_F(QuoteStripTest, TheSettingsAreWrittenAndReadBack) {
  BLOCKINFO *block = MakeBlock(3, "我的报价");
  ShowWith(block, 2, 2.2);
  strip->WriteSettings();
  char text[64] = {};
  ReadUserString("Parameter", "QuoteBlock", "", text, sizeof text);
  EXPECT_STREQ(text, "我的报价");
  EXPECT_EQ(ReadUserInt("Parameter", "QuoteBoard", 0), 1);
  EXPECT_EQ(ReadUserInt("Parameter", "QuoteCol", 0), 2);
  // A stored count of 0 is out of range and has to be read as one column.
  WriteUserString("Parameter", "QuoteCol", "0");
  strip->ReadSettings();
  EXPECT_EQ(strip->Columns(), 1);
  // Only the name is stored, so reading has to find the block again by it. A name that matches
  // nothing, as below, leaves no block and the number -1.
  EXPECT_EQ(strip->Block(), block);
  EXPECT_TRUE(frame->ToolButton21->Down());
  WriteUserString("Parameter", "QuoteBlock", "没有的板块");
  strip->ReadSettings();
  EXPECT_EQ(strip->Block(), nullptr);
  EXPECT_EQ(strip->BlockNumber(), -1);
}

TEST_F(QuoteStripTest, ChoosingABlockTakesItAndRebuildsTheSubscription) {
  BLOCKINFO *block = MakeBlock(3);
  std::string caption;
  int mode = 0;
  bool modal = false;
  // Replaces the chooser for the whole program. The lambda holds references to locals of this
  // test, so the default must be put back before they go out of scope.
  BlockChooser() = [&](IMainFrame &f, const char *c, int m) {
    caption = c;
    mode = m;
    // Asked while the chooser runs: the frame must count as modal during the choice and no longer
    // afterwards.
    modal = f.ModalDialogOpen();
    return static_cast<int>(block->number);
  };
  strip->N34Click(nullptr);
  BlockChooser() = DefaultBlockChooser();
  EXPECT_EQ(caption, "选择报价排板块");
  EXPECT_EQ(mode, kBlockDialogEdit);
  EXPECT_TRUE(modal);
  EXPECT_FALSE(frame->ModalDialogOpen());
  EXPECT_EQ(strip->Block(), block);
}

TEST_F(QuoteStripTest, TheBlockIsChosenInTheBlockDialog) {
  BLOCKINFO *block = MakeBlock(3, "报价排甲");
  std::string caption;
  bool editMode = false;
  // Has to be queued before N34Click, which returns only after the dialog has been closed.
  driver.AnswerNextModal([&] {
    auto *dialog = dynamic_cast<TEdtBlk *>(driver.ActiveForm());
    ASSERT_NE(dialog, nullptr);
    caption = dialog->Caption();
    editMode = dialog->Mode() == BlockDialogMode::Edit;
    // A row in the list is not the block's number, so the row is looked up through the listed
    // numbers.
    const auto &numbers = dialog->ListedNumbers();
    for (size_t row = 0; row < numbers.size(); ++row)
      if (numbers[row] == block->number) dialog->BlockList->SetItemIndex(static_cast<int>(row));
    driver.Click(dialog->OkBtn);
  });
  strip->N34Click(nullptr);
  EXPECT_EQ(caption, "选择报价排板块");
  EXPECT_TRUE(editMode);
  EXPECT_EQ(strip->Block(), block);
  EXPECT_FALSE(frame->ModalDialogOpen());
}

TEST_F(QuoteStripTest, TheCloseItemReleasesTheButtonAndHidesTheStrip) {
  ShowWith(MakeBlock(2), 1, 2.2);
  ASSERT_TRUE(strip->Visible());
  // Closing from the menu has to release the button as well, or it would stay down beside a hidden
  // strip.
  strip->N41Click(nullptr);
  EXPECT_FALSE(strip->Visible());
  EXPECT_FALSE(frame->Splitter1->Visible());
  EXPECT_FALSE(frame->ToolButton21->Down());
}

}  // namespace
