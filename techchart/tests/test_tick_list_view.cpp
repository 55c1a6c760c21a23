// The tick-detail list of a chart view on a page: the futures columns with the open-interest
// change and the deal's nature, index amounts, the newest-row positioning both ways,
// scrolling by double-click, the big-order filter through its dialog, and the broker queue
// of a market of kind 6 with the brokers' names from the broker table.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "datacore/TTradeTime.h"
#include "elib/EToolTip.h"
#include "elib/TDbfTable.h"
#include "frame/FrameMessages.h"
#include "pages/ViewRoutines.h"
#include "platform/MessageBox.h"
#include "sim/DbfFixture.h"
#include "techchart/LineDialogs.h"
#include "techchart/tests/ChartViewTestSupport.h"

using namespace chart_view_test;

namespace {

class TickListViewTest : public ChartViewTest {
 protected:
  // A day of 40 ticks of the main instrument, of which the latest five came with the quote.
  void ADayOfFortyTicks() {
    std::vector<TickRecord> day;
    for (int i = 0; i < 40; ++i) day.push_back(Tick(i, 551000, 2, 1000, 0));
    data.dayTicks[Key(kMain)] = day;
    data.latestTicks[Key(kMain)] = {day.end() - 5, day.end()};
  }
};

TEST_F(TickListViewTest, FuturesColumnsOpenInterestAndNatures) {
  // Volumes in lots (unit 1) and open interest; natures by the rules' order.
  data.latestTicks[Key(kMain)] = {
      Tick(1, 551000, 3, 1000, 0),     // the first: change 0 until the day record arrived
      Tick(2, 551100, 5, 1005, 0),     // +5 on 5 lots: both sides open
      Tick(3, 550900, 5, 1000, 1),     // -5 on 5 lots: both sides close
      Tick(4, 551000, 5, 1000, 1),     // unchanged, seller-initiated
      Tick(5, 551000, 5, 1000, 0),     // unchanged, buyer-initiated
      Tick(6, 551000, 5, 1002, 0),     // +2 on a buy
      Tick(7, 551000, 5, 1000, 1),     // -2 on a sell
      Tick(8, 551000, 1e12f, 1000, 2),  // a volume too wide for its column
  };
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  ASSERT_EQ(chart->StringGrid1->ColCount(), 5);
  ASSERT_EQ(chart->StringGrid1->RowCount(), 9);
  EXPECT_EQ(RowTexts(chart, 0), (std::vector<std::string>{"上期", "价格", "现手", "仓差", "性质"}));
  const std::vector<std::vector<std::string>> expected = {
      {"10:01", "5510.00", "3", "+0", "多换"},  {"10:02", "5511.00", "5", "+5", "双开"},
      {"10:03", "5509.00", "5", "-5", "双平"},  {"10:04", "5510.00", "5", "+0", "空换"},
      {"10:05", "5510.00", "5", "+0", "多换"},  {"10:06", "5510.00", "5", "+2", "多开"},
      {"10:07", "5510.00", "5", "-2", "多平"},  {"10:08", "5510.00", "***", "+0", "空换"},
  };
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(RowTexts(chart, static_cast<int>(i) + 1), expected[i]) << i;
  EXPECT_EQ(chart->DayRecordSeen, 0);

  // Colours: the header, the time, the price against the previous close, the volume and the
  // nature by side, the open-interest change.
  auto cells = Cells(chart);
  EXPECT_EQ(cells[std::make_pair(0, 1)].color, kHeaderColour);
  EXPECT_EQ(cells[std::make_pair(1, 0)].color, kLabelColour);
  EXPECT_EQ(cells[std::make_pair(2, 1)].color, UpDownColor(551100, 550000));
  EXPECT_EQ(cells[std::make_pair(3, 1)].color, UpDownColor(550900, 550000));
  EXPECT_EQ(cells[std::make_pair(2, 2)].color, kBuyColour);
  EXPECT_EQ(cells[std::make_pair(3, 2)].color, kSellColour);
  EXPECT_EQ(cells[std::make_pair(3, 4)].color, kSellColour);
  EXPECT_EQ(cells[std::make_pair(8, 4)].color, kNeutralColour);
  EXPECT_EQ(cells[std::make_pair(2, 3)].color, kAmountColour);
  // The header's name stands left, the numbers right.
  const RECT name = chart->StringGrid1->CellRect(0, 0);
  EXPECT_EQ(cells[std::make_pair(0, 0)].rect.left, name.left + 5);
  const RECT price = chart->StringGrid1->CellRect(1, 2);
  EXPECT_EQ(cells[std::make_pair(2, 1)].rect.right, price.right - 1);
  SavePng(chart, "techchart_tick_list_futures.png");

  // The day record arrives: the first tick's change is against the previous open interest.
  STKDAY day{};
  day.received = 1;
  day.refVolume = 990;
  data.days[Key(kMain)] = day;
  EXPECT_EQ(RowTexts(chart, 1), (std::vector<std::string>{"10:01", "5510.00", "3", "+10", "多开"}));
  EXPECT_EQ(chart->DayRecordSeen, 1);

  // Times in the user's time zone: the category's hour offset moves them round the clock.
  TTradeTime::shiftedEntries[kMain.market * TTradeTime::kCategories + 2].offset = 15;
  data.category = 2;
  EXPECT_EQ(RowTexts(chart, 2)[0], "01:02");
  data.category = -1;

  // A series that shrank below the rows shown: the rows beyond it stay empty.
  data.latestTicks[Key(kMain)].resize(2);
  EXPECT_EQ(RowTexts(chart, 5), (std::vector<std::string>{"", "", "", "", ""}));
  EXPECT_EQ(RowTexts(chart, 2)[4], "双开");
}

TEST_F(TickListViewTest, DaySnapshotNoticeRepaintsThePanelAndTheListOnce) {
  data.latestTicks[Key(kMain)] = {Tick(1, 551000, 3, 1000, 0), Tick(2, 551100, 5, 1005, 0)};
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  ASSERT_TRUE(chart->Panel1->Visible());
  EXPECT_EQ(RowTexts(chart, 1)[3], "+0");
  // What the panel and the list draw from here on, without the test asking for a paint.
  auto drawn = [&](HWND window) { return platform::DrawnTexts(window, false); };
  auto listCell = [&](int row, int col) -> std::string {
    const RECT cell = chart->StringGrid1->CellRect(col, row);
    for (const platform::DrawnText &t : drawn(chart->StringGrid1->Handle())) {
      if (t.rect.left >= cell.left && t.rect.right <= cell.right && t.rect.top >= cell.top &&
          t.rect.bottom <= cell.bottom)
        return t.text;
    }
    return "";
  };
  struct Step {
    const char *what;
    bool received;
    uint8_t seenAfter;
    bool repainted;
  } steps[] = {
      {"no snapshot in the day record yet", false, 0, false},
      {"the snapshot arrived", true, 1, true},
      {"a second notice once it was seen", true, 1, false},
  };
  for (const Step &s : steps) {
    STKDAY day{};
    day.received = s.received ? 1 : 0;
    day.refVolume = 990;
    data.days[Key(kMain)] = day;
    platform::RecordDrawnTexts(true);
    chart->Notify(kNotifySnapshot, chart->Instrument(), 0, 0);
    EXPECT_EQ(chart->DayRecordSeen, s.seenAfter) << s.what;
    EXPECT_EQ(!drawn(chart->Panel1->Handle()).empty(), s.repainted) << s.what;
    EXPECT_EQ(!drawn(chart->StringGrid1->Handle()).empty(), s.repainted) << s.what;
    // The open-interest change of the first deal is taken against the day record's.
    if (s.repainted) EXPECT_EQ(listCell(1, 3), "+10") << s.what;
  }
}

TEST_F(TickListViewTest, IndexAmountsOfAStockMarket) {
  data.marketKinds[kMain.market] = 1;
  data.indexes[Key(kMain)] = true;
  data.latestTicks[Key(kMain)] = {
      Tick(1, 300000, 100, 5e7f, 0),            // the first tick's own amount
      Tick(2, 300100, 100, 5e7f + 2e8f, 0),     // 2 hundred million more
      Tick(3, 300100, 100, 3.00025e12f, 0),     // about 3 trillion more
      Tick(4, 300100, 100, 10000, 0),           // less than before: 0
      Tick(5, 300100, 100, 15000, 0),           // below ten thousand
  };
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  ASSERT_EQ(chart->StringGrid1->ColCount(), 3);
  EXPECT_EQ(RowTexts(chart, 0), (std::vector<std::string>{"上期", "价格", "现额"}));
  const char *amounts[5] = {"5000.00万", "2.00亿", "3.00万亿", "0.00", "5000.00"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(RowTexts(chart, i + 1)[2], amounts[i]) << i;
  EXPECT_EQ(Cells(chart)[std::make_pair(2, 2)].color, kAmountColour);
}

TEST_F(TickListViewTest, NewestRowInViewBothWays) {
  std::vector<TickRecord> ticks;
  for (int i = 0; i < 50; ++i) ticks.push_back(Tick(i, 551000 + 100 * (i % 3), 1 + i, 1000, i % 2));
  data.latestTicks[Key(kMain)] = ticks;
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  TStringGrid *grid = chart->StringGrid1;
  ASSERT_EQ(grid->RowCount(), 51);
  const int fit = grid->Height() / grid->DefaultRowHeight();
  ASSERT_GT(fit, 3);
  ASSERT_LT(fit, 51);
  // The list holds whole rows under the quote panel.
  EXPECT_EQ(grid->Top(), chart->MsgPage->Height());
  EXPECT_EQ(grid->Height() % grid->DefaultRowHeight(), 0);
  // Oldest first: the last row selected and the rows before it filling the list.
  EXPECT_EQ(grid->Row(), 50);
  EXPECT_EQ(grid->TopRow(), 51 - (fit - 1));
  EXPECT_EQ(RowTexts(chart, 50)[0], "10:49");
  // Newest first: the first data row is the newest tick.
  chart->attributes.property |= 0x01;
  chart->FillTickList(true);
  EXPECT_EQ(grid->Row(), 1);
  EXPECT_EQ(grid->TopRow(), 1);
  EXPECT_EQ(RowTexts(chart, 1)[0], "10:49");
  EXPECT_EQ(RowTexts(chart, 2)[0], "10:48");
  SavePng(chart, "techchart_tick_list_newest_first.png");
}

TEST_F(TickListViewTest, DoubleClickScrollsTheWholeDay) {
  ADayOfFortyTicks();
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  TStringGrid *grid = chart->StringGrid1;
  ASSERT_EQ(grid->RowCount(), 6);
  ASSERT_LT(chart->TickAgent, 0);

  // On: the tick agent brings the whole day, a scroll bar appears.
  driver_.DoubleClick(grid, POINT{10, grid->DefaultRowHeight() + 3});
  EXPECT_EQ(chart->TickListScrolling, 1);
  EXPECT_EQ(grid->ScrollBars(), ssVertical);
  ASSERT_GE(chart->TickAgent, 0);
  EXPECT_EQ(data.agents[chart->TickAgent].kind, AGENT_TICKS);
  EXPECT_EQ(grid->RowCount(), 41);
  // While scrolling the selection moves with the keys and new ticks leave the place alone.
  grid->SetTopRow(15);
  grid->SetRow(20);
  EXPECT_EQ(grid->Tag(), 5);
  // Scrolling the list keeps the selection on its line of the screen.
  grid->SetTopRow(10);
  EXPECT_EQ(grid->Row(), 15);
  grid->SetTopRow(15);
  EXPECT_EQ(grid->Row(), 20);
  chart->MoveTickListSelection(VK_UP);
  EXPECT_EQ(grid->Row(), 19);
  data.dayTicks[Key(kMain)].push_back(Tick(41, 551000, 2, 1000, 0));
  chart->FillTickList(false);
  EXPECT_EQ(grid->RowCount(), 42);
  EXPECT_EQ(grid->Row(), 19);
  PostMessage(chart->Handle(), WM_VIEW_INFOPANELRESIZED, 0, 0);
  driver_.Pump();
  EXPECT_EQ(grid->Row(), 19);
  // The selected row is framed.
  const RECT r = grid->CellRect(1, grid->Row());
  ASSERT_GT(r.bottom, r.top);
  EXPECT_EQ(static_cast<COLORREF>(driver_.PixelAt(grid, POINT{(r.left + r.right) / 2, r.top})) & 0xFFFFFF,
            kFrameColour);
  SavePng(chart, "techchart_tick_list_scrolling.png");

  // Off: the newest rows come back into view (the press then selects the row under it).
  driver_.DoubleClick(grid, POINT{10, grid->DefaultRowHeight() + 3});
  EXPECT_EQ(chart->TickListScrolling, 0);
  EXPECT_EQ(grid->ScrollBars(), ssNone);
  EXPECT_EQ(grid->TopRow(), grid->RowCount() - (grid->Height() / grid->DefaultRowHeight() - 1));
  // The keys stop at the ends.
  grid->SetRow(41);
  chart->MoveTickListSelection(VK_DOWN);
  EXPECT_EQ(grid->Row(), 41);
  grid->SetRow(1);
  chart->MoveTickListSelection(VK_UP);
  EXPECT_EQ(grid->Row(), 1);
}

TEST_F(TickListViewTest, ChartUpAndDownStepTheScrolledListElseZoom) {
  ADayOfFortyTicks();
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  TStringGrid *grid = chart->StringGrid1;
  const uint32_t level = chart->chart.ZoomLevel;
  auto press = [&](const char *key) {
    ::SetFocus(chart->Handle());
    driver_.Pump();
    ASSERT_TRUE(driver_.PressKey(key));
  };

  // The user scrolls the list: Up and Down step its selected row, the chart keeps its zoom.
  driver_.DoubleClick(grid, POINT{10, grid->DefaultRowHeight() + 3});
  ASSERT_EQ(chart->TickListScrolling, 1);
  ASSERT_EQ(grid->RowCount(), 41);
  grid->SetRow(20);
  press("Up");
  EXPECT_EQ(grid->Row(), 19);
  press("Down");
  press("Down");
  EXPECT_EQ(grid->Row(), 21);
  EXPECT_EQ(chart->chart.ZoomLevel, level);
  // Neither key leaves the ticks: the header row above, the last tick below.
  grid->SetRow(1);
  press("Up");
  EXPECT_EQ(grid->Row(), 1);
  grid->SetRow(40);
  press("Down");
  EXPECT_EQ(grid->Row(), 40);
  EXPECT_EQ(chart->chart.ZoomLevel, level);

  // The information panel hidden: the keys zoom the chart although the list still scrolls.
  chart->N5->Click();
  driver_.Pump();
  ASSERT_FALSE(chart->Panel1->Visible());
  ASSERT_EQ(chart->TickListScrolling, 1);
  press("Up");
  EXPECT_EQ(chart->chart.ZoomLevel, level + 1);
  EXPECT_EQ(grid->Row(), 40);

  // Shown again and the list back to following the newest ticks: the keys zoom.
  chart->N5->Click();
  driver_.Pump();
  ASSERT_TRUE(chart->Panel1->Visible());
  driver_.DoubleClick(grid, POINT{10, grid->DefaultRowHeight() + 3});
  ASSERT_EQ(chart->TickListScrolling, 0);
  const int row = grid->Row();
  press("Down");
  press("Down");
  EXPECT_EQ(chart->chart.ZoomLevel, level - 1);
  EXPECT_EQ(grid->Row(), row);
}

TEST_F(TickListViewTest, BigOrderFilterThroughItsDialog) {
  data.latestTicks[Key(kMain)] = {Tick(1, 551000, 9.5f, 1000, 0), Tick(2, 551000, 10, 1010, 0),
                                  Tick(3, 551000, 3, 1010, 1), Tick(4, 551000, 12, 1022, 1)};
  data.dayTicks[Key(kMain)] = data.latestTicks[Key(kMain)];
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  struct Case {
    const char *typed;
    int threshold;
    std::vector<std::string> minutes;
  } cases[] = {
      {"10", 10, {"10:02", "10:04"}},  // 9.5 lots hidden, exactly 10 shown
      {"40000", 32767, {}},            // limited to the up-down range
      {"0", 0, {"10:01", "10:02", "10:03", "10:04"}},
  };
  for (const Case &c : cases) {
    driver_.AnswerNextModal([&] {
      auto *dialog = dynamic_cast<TBigAmount *>(driver_.Find("BigAmount"));
      ASSERT_NE(dialog, nullptr);
      dialog->Edit1->SetText(c.typed);
      driver_.Click(dialog->Button1);
    });
    chart->dadantiquClick(chart->dadantiqu);
    EXPECT_EQ(chart->BigOrderThreshold, c.threshold) << c.typed;
    ASSERT_GE(chart->TickAgent, 0);
    EXPECT_EQ(chart->StringGrid1->RowCount(), static_cast<int>(c.minutes.size()) + 1) << c.typed;
    for (size_t i = 0; i < c.minutes.size(); ++i) {
      EXPECT_EQ(RowTexts(chart, static_cast<int>(i) + 1)[0], c.minutes[i]) << c.typed;
    }
  }
}

// 大单提取 takes a whole number only: letters or nothing are refused with a message, the
// dialog stays open with the text selected, and the threshold stays as it was.
TEST_F(TickListViewTest, BigOrderDialogRefusesWhatIsNotAWholeNumber) {
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  chart->BigOrderThreshold = 10;
  for (const char *typed : {"abc", "", "5x", "1.5"}) {
    SCOPED_TRACE(typed);
    platform::MessageBoxScript::Clear();
    bool stillOpen = false, focused = false, selected = false, modal = false;
    driver_.AnswerNextModal([&] {
      auto *dialog = dynamic_cast<TBigAmount *>(driver_.Find("BigAmount"));
      ASSERT_NE(dialog, nullptr);
      modal = chart->page->Frame().ModalDialogOpen();
      dialog->Edit1->SetText(typed);
      driver_.AnswerNextMessageBox(IDOK);
      driver_.Click(dialog->Button1);
      stillOpen = Screen->ActiveForm() == dialog;
      focused = dialog->ActiveControl() == dialog->Edit1;
      selected = dialog->Edit1->SelLength() == static_cast<int>(std::strlen(typed));
      if (stillOpen && typed[0] == 'a') SavePng(dialog, "techchart_big_amount_refused.png");
      // Closed by its title bar's close: nothing is taken.
      dialog->SetModalResult(mrCancel);
    });
    driver_.AnswerPopupMenu("大单提取");
    driver_.RightClick(chart, POINT{chart->chart.ChartRect.left + 200, chart->chart.PaneRects[0].top + 60});
    ASSERT_EQ(driver_.MessageBoxes().size(), 1u);
    EXPECT_EQ(driver_.MessageBoxes()[0].text, kBigAmountRefused);
    EXPECT_EQ(driver_.MessageBoxes()[0].caption, "错误");
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(focused);
    EXPECT_TRUE(selected);
    EXPECT_TRUE(modal) << "the frame's keys are held while the dialog is open";
    EXPECT_EQ(chart->BigOrderThreshold, 10);
  }
  EXPECT_FALSE(chart->page->Frame().ModalDialogOpen());
}

// ---- Broker queue ----

class BrokerQueueTest : public ChartViewTest {
 protected:
  void SetUp() override {
    ChartViewTest::SetUp();
    data.marketKinds[kMain.market] = 6;
    STKEXT queue{};
    auto put = [&](int at, BYTE marker, int number) {
      auto *b = reinterpret_cast<BYTE *>(&queue);
      b[at] = marker;
      b[at + 1] = static_cast<BYTE>(number & 0xFF);
      b[at + 2] = static_cast<BYTE>(number >> 8);
    };
    queue.value0 = 3;
    put(3 * 1 + 1, 0, 12);   // buy 1: broker 12
    put(3 * 2 + 1, 1, 1);    // buy 2: a level one step lower
    put(3 * 3 + 1, 0, 345);  // buy 3: broker 345
    queue.value1 = 2;
    put(3 * 1 + 121, 0, 7);  // sell 1: broker 7, below every range
    put(3 * 2 + 121, 2, 2);  // sell 2: two steps higher
    put(3 * 3 + 121, 0, 99);  // beyond the sell count: not shown
    data.extras[Key(kMain)] = queue;
  }
  std::string BrokerFile() const { return tree.cfg + "/Brokerlist.dbf"; }
  void WriteBrokers(const std::vector<uint8_t> &bytes) {
    FILE *f = std::fopen(BrokerFile().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  static std::vector<uint8_t> Brokers() {
    sim::TableSpec t;
    t.fields = {{"IDS", 'N', 6}, {"BROKERNAME", 'C', 80}};
    t.records = {{"10", "示例期货"}, {"300", "Second Broker"}, {"400", std::string(50, 'x') + "中文名称很长的经纪商"}};
    return t.Bytes();
  }
};

TEST_F(BrokerQueueTest, QueuesAndBrokerNames) {
  WriteBrokers(Brokers());
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  // The menu offers the queue only in a market of kind 6.
  chart->PopupMenu1->OnPopup(chart->PopupMenu1);
  EXPECT_TRUE(chart->showbroker->Visible);
  data.requests.clear();
  chart->showbrokerClick(chart->showbroker);
  EXPECT_EQ(chart->ShowBrokerQueue, 1);
  EXPECT_EQ(chart->showbroker->Caption, "显示成交明细(&B)");
  EXPECT_EQ(data.requests, (std::vector<std::string>{"extra " + std::to_string(Key(kMain))}));
  TStringGrid *grid = chart->StringGrid1;
  ASSERT_EQ(grid->ColCount(), 2);
  ASSERT_EQ(grid->RowCount(), 41);
  EXPECT_EQ(RowTexts(chart, 0), (std::vector<std::string>{"买队列", "卖队列"}));
  EXPECT_EQ(RowTexts(chart, 1), (std::vector<std::string>{"0012", "0007"}));
  EXPECT_EQ(RowTexts(chart, 2), (std::vector<std::string>{"  -1", "  +2"}));
  EXPECT_EQ(RowTexts(chart, 3), (std::vector<std::string>{"0345", ""}));
  EXPECT_EQ(Cells(chart)[std::make_pair(1, 0)].color, kLabelColour);
  SavePng(chart, "techchart_broker_queue.png");

  // Tips: the range a number falls in; nothing for separators or numbers below every range.
  struct Case {
    int col, row;
    std::string tip;
  } cases[] = {{0, 1, "示例期货"}, {0, 2, ""}, {0, 3, "Second Broker"}, {1, 1, ""}, {1, 2, ""}, {1, 3, ""}};
  for (const Case &c : cases) EXPECT_EQ(chart->BrokerTipText(c.col, c.row), c.tip) << c.col << "," << c.row;
  // A long name is cut to 63 bytes without halving a character.
  STKEXT &queue = data.extras[Key(kMain)];
  reinterpret_cast<BYTE *>(&queue)[3 * 3 + 2] = 0x90;  // buy 3: broker 400
  reinterpret_cast<BYTE *>(&queue)[3 * 3 + 3] = 0x01;
  const std::string longName = chart->BrokerTipText(0, 3);
  EXPECT_EQ(longName, std::string(50, 'x') + "中文名称很长");
  EXPECT_LE(longName.size(), 63u);

  // A move over a broker cell shows the tip on the frame.
  const RECT cell = grid->CellRect(0, 1);
  driver_.MouseMove(grid, POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
  ASSERT_NE(TTechForm::SharedToolTip, nullptr);

  // Off again: the tick list.
  chart->showbrokerClick(chart->showbroker);
  EXPECT_EQ(chart->ShowBrokerQueue, 0);
  EXPECT_EQ(chart->showbroker->Caption, "显示经纪队列(&B)");
  EXPECT_EQ(grid->ColCount(), 3);
}

// The tip of a broker cell as the pointer finds it: the name of the range the number falls
// in, the last range open upwards; nothing below the first range, also right after a name
// was shown.
TEST_F(BrokerQueueTest, PointerOverABrokerShowsTheNameOfItsRange) {
  WriteBrokers(Brokers());
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  driver_.AnswerPopupMenu("显示经纪队列");
  driver_.RightClick(chart, POINT{chart->chart.ChartRect.left + 200, chart->chart.PaneRects[0].top + 60});
  ASSERT_EQ(chart->ShowBrokerQueue, 1);
  STKEXT &queue = data.extras[Key(kMain)];
  auto *bytes = reinterpret_cast<BYTE *>(&queue);
  TStringGrid *grid = chart->StringGrid1;
  struct Case {
    int number;  // put into buy 3
    int col, row;
    const char *tip;  // nullptr: no tip shown
  } cases[] = {
      {345, 0, 1, "示例期货"},        // buy 1: 12, in the first range
      {345, 0, 3, "Second Broker"},   // 300..399
      {345, 1, 1, nullptr},           // sell 1: 7, below every range
      {400, 0, 3, "xxxxxxxxxx"},      // the last range's own first number
      {9999, 0, 3, "xxxxxxxxxx"},     // far above it: still the last range
      {300, 0, 3, "Second Broker"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.number) + " at " + std::to_string(c.col) + "," + std::to_string(c.row));
    bytes[3 * 3 + 2] = static_cast<BYTE>(c.number & 0xFF);
    bytes[3 * 3 + 3] = static_cast<BYTE>(c.number >> 8);
    const RECT cell = grid->CellRect(c.col, c.row);
    driver_.MouseMove(grid, POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
    EToolTip *tip = TTechForm::SharedToolTip;
    const bool shown = tip != nullptr && IsWindowVisible(tip->m_hWnd);
    if (c.tip == nullptr) {
      EXPECT_FALSE(shown) << (tip != nullptr ? tip->m_szText : "");
    } else {
      ASSERT_TRUE(shown);
      EXPECT_EQ(std::string(tip->m_szText).rfind(c.tip, 0), 0u) << tip->m_szText;
    }
  }
}

TEST_F(BrokerQueueTest, MissingOrBrokenTableWarns) {
  struct Case {
    bool write;
    std::vector<uint8_t> bytes;
    const char *text;
  } cases[] = {
      {false, {}, "经纪商序号文件丢失，无法显示经纪队列。  "},
      {true, {0x03, 1, 2, 3}, "经纪商序号文件格式错误，无法显示经纪队列。  "},
  };
  TTechForm *chart = OpenChart();
  ASSERT_NE(chart, nullptr);
  for (const Case &c : cases) {
    std::remove(BrokerFile().c_str());
    if (c.write) WriteBrokers(c.bytes);
    platform::MessageBoxScript::Clear();
    data.requests.clear();
    chart->showbrokerClick(chart->showbroker);
    const auto boxes = platform::MessageBoxScript::Records();
    ASSERT_EQ(boxes.size(), 1u) << c.text;
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_EQ(boxes[0].caption, "警告");
    EXPECT_EQ(chart->ShowBrokerQueue, 0);
    EXPECT_EQ(chart->showbroker->Caption, "显示经纪队列(&B)");
    EXPECT_TRUE(data.requests.empty());
    EXPECT_EQ(BrokerTable(), nullptr);
  }
  // Other markets have no queue.
  data.marketKinds[kMain.market] = 2;
  chart->PopupMenu1->OnPopup(chart->PopupMenu1);
  EXPECT_FALSE(chart->showbroker->Visible);
}

TEST(BrokerQueueRecord, EntriesAndTexts) {
  STKEXT queue{};
  auto *b = reinterpret_cast<BYTE *>(&queue);
  queue.value0 = 40;
  queue.value1 = static_cast<int16_t>(0xFFFF);  // a count beyond the record's 40 entries
  b[3 * 40 + 1] = 0;
  b[3 * 40 + 2] = 0x39;
  b[3 * 40 + 3] = 0x30;  // buy 40: 12345
  b[3 * 40 + 121] = 1;
  b[3 * 40 + 122] = 5;   // sell 40: a step of 5
  char text[16];
  BrokerQueueText(queue, 0, 40, text, sizeof text);
  EXPECT_STREQ(text, "12345");
  BrokerQueueText(queue, 1, 40, text, sizeof text);
  EXPECT_STREQ(text, "  +5");
  int number = 0;
  bool separator = false;
  EXPECT_FALSE(BrokerQueueEntry(queue, 1, 41, &number, &separator));
  EXPECT_FALSE(BrokerQueueEntry(queue, 0, 0, &number, &separator));
}

}  // namespace
