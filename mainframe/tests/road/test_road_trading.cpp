// The road through the terminal as a user goes it, against the quote peer and the broker
// peer of one generated world: the trading market's block chosen from the block menu on
// the board, a pushed deal in its cell, the technical chart of the row with MACD chosen
// from the "分析" menu, trading login
// through the panel (broker server, account, password on the keypad, "登录", "确认" on the
// confirmation pages), two lots bought at the ask and filled, the day's orders and trades,
// a stop that fires once on the second deal below it and closes the position, the day's
// trading log, "关闭交易", closing with the page saved, and a second start that reopens the
// page with the chart and finds an unfired stop again.
#include <cstring>
#include <string>

#include "formula/CNrIndexManager.h"
#include "formulaui/IndicatorMenu.h"
#include "mainframe/tests/road/RoadTradingSupport.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "pages/TPageMngr.h"
#include "tradepanel/OrderEntry.h"
#include "tradepanel/TOrderTradeLists.h"
#include "tradepanel/TPositionList.h"
#include "tradepanel/TSetStopOrderDlg.h"

namespace {

class RoadTradingRun : public RoadTradingViews {
 protected:
  // The rows' cell texts of a list view, joined by '|', top row first.
  static std::vector<std::string> RowTexts(TXPListView *list) {
    std::vector<std::string> rows;
    for (int i = 0; list && i < list->Items()->Count(); ++i) {
      TListItem *item = list->Items()->Item(i);
      std::string row = item->Caption();
      for (int k = 0; k < item->SubItems()->Count(); ++k) row += "|" + item->SubItems()->Strings(k);
      rows.push_back(row);
    }
    return rows;
  }
  static bool AnyRowHas(TXPListView *list, const std::vector<std::string> &parts) {
    for (const std::string &row : RowTexts(list)) {
      bool all = true;
      for (const std::string &p : parts) all = all && row.find(p) != std::string::npos;
      if (all) return true;
    }
    return false;
  }

  // Chooses an indicator of the formula store's group from the frame's "分析" menu, as a
  // user does: the menu opens (its indicator list rebuilt), then the item is chosen.
  void ChooseIndicator(const std::string &group, const char *name) {
    const CNrIndex *formula = FormulaStore.FindFormula(name);
    ASSERT_NE(formula, nullptr) << name;
    ASSERT_TRUE(ChooseFromMenuBar("分析", "选择指标(&I)/" + group + "/" + IndicatorItemCaption(*formula)));
    Run(1000);
  }
  // True when a text beginning with `text` is drawn in the lower half of the control.
  bool DrawnInLowerHalf(TWinControl *control, const std::string &text) {
    for (const auto &t : driver.DrawnTexts(control))
      if (t.text.compare(0, text.size(), text) == 0 && t.rect.top > control->ClientHeight() / 2) return true;
    return false;
  }

};

TEST_F(RoadTradingRun, RoadFromTheBoardThroughAChartToAnOrderItsStopAndARestart) {
  const std::string code = FreshContract();
  ASSERT_FALSE(code.empty());
  const sim::BrokerContract *contract = Contract(code);
  const double tick = contract->tick;

  // 1. Quote login through the dialog.
  ASSERT_NE(LogIn(), nullptr);
  ASSERT_EQ(frame->ConnectionState(), 3);
  frame->Show();
  driver.Pump();
  Run(3000);

  // The server's system message shown at the login: "关闭", as a user does.
  for (int i = 0; i < Screen->FormCount(); ++i) {
    TCustomForm *form = Screen->Forms(i);
    if (form && form != frame && form->Visible() && form->Caption() == "系统消息") {
      Shot(form, "system_message");
      if (TControl *close = driver.FindByCaption("关闭", form)) driver.Click(close);
    }
  }
  driver.Pump();

  // 2. The trading market's block from the block menu; a pushed deal in its cell.
  TMenuItem *item = TradingMarketMenuItem();
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(driver.ChooseMenu(frame, item->Command()));
  Run(2000);
  TReport *board = Board();
  ASSERT_NE(board, nullptr);
  const int row = BoardRow(board, code);
  ASSERT_GT(row, 0);
  const double price = contract->price + 3 * tick;
  ASSERT_TRUE(Deal(code, price));
  Run(1000);
  EXPECT_TRUE(DrawnStartingWith(board, code));
  EXPECT_TRUE(DrawnStartingWith(board, PriceText(code, price))) << PriceText(code, price);
  EXPECT_TRUE(ShowsInPixels(board, PriceText(code, price)));
  Shot(board, "quote_board_trading_market");

  // 3. Enter on the row opens the trend chart of the contract (the trend chart comes first);
  // "K线图" of the tool bar turns it into the technical chart; both follow a pushed deal.
  const RECT cell = board->DrawGrid1->CellRect(1, row);
  driver.Click(board->DrawGrid1, POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
  ASSERT_EQ(board->DrawGrid1->Row(), row);
  board->DrawGrid1->SetFocus();
  driver.PressKey("Enter");
  board = nullptr;  // the chart takes the board's place
  Run(3000);
  IView *trend = FindView(VIEW_TREND);
  ASSERT_NE(trend, nullptr);
  EXPECT_EQ(trend->Instrument().market, sim::kBrokerContractMarket);
  EXPECT_EQ(trend->Instrument().index, quotes->Index(code));
  const double trendPrice = price + tick;
  ASSERT_TRUE(Deal(code, trendPrice));
  Run(1000);
  EXPECT_TRUE(DrawnStartingWith(ViewControl(trend), PriceText(code, trendPrice))) << PriceText(code, trendPrice);
  EXPECT_TRUE(ShowsInPixels(ViewControl(trend), PriceText(code, trendPrice)));
  Shot(ViewControl(trend), "trend_chart");
  TControl *klineButton = driver.FindByCaption("K线图", frame);
  ASSERT_NE(klineButton, nullptr);
  driver.Click(klineButton);
  Run(3000);
  IView *chart = FindView(VIEW_TECH);
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->Instrument().market, sim::kBrokerContractMarket);
  EXPECT_EQ(chart->Instrument().index, quotes->Index(code));
  TWinControl *chartControl = ViewControl(chart);
  ASSERT_NE(chartControl, nullptr);
  // "分析" / "选择指标(&I)": KDJ, then MACD, into the chart's current sub-pane, each drawn
  // there below the price pane in place of the one before.
  ChooseIndicator("超买超卖", "KDJ");
  EXPECT_TRUE(DrawnInLowerHalf(chartControl, "KDJ"));
  ChooseIndicator("趋向指标", "MACD");
  EXPECT_TRUE(DrawnInLowerHalf(chartControl, "MACD"));
  EXPECT_FALSE(DrawnInLowerHalf(chartControl, "KDJ"));
  const double chartPrice = price;
  ASSERT_TRUE(Deal(code, chartPrice));
  Run(1000);
  EXPECT_TRUE(DrawnStartingWith(chartControl, PriceText(code, chartPrice))) << PriceText(code, chartPrice);
  EXPECT_TRUE(ShowsInPixels(chartControl, "MACD"));
  Shot(chartControl, "tech_chart_macd");

  // 4. Trading: the panel from "交易", the broker server, account and password, "登录",
  // and "确认" on the broker's note and the settlement confirmation.
  TTradePanel *panel = Panel();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(LogInToTrading(panel));
  ASSERT_NE(Engine(), nullptr);
  EXPECT_EQ(Engine()->AutoOrdersEnabled, 1);
  driver.Pump();

  // 5. Two lots bought to open at the ask from the order entry, confirmed: the order list
  // shows it filled, the trade list the trade, the position list a long position of 2.
  BuyToOpen(panel, code, "当前价", "2");
  const std::string ask = PriceText(code, price + tick);
  const auto boxes = platform::MessageBoxScript::Records();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "确认");
  EXPECT_NE(boxes[0].text.find(code + " 买入 开仓 2手"), std::string::npos) << boxes[0].text;
  ASSERT_TRUE(Until([&] { return Position(code, '2') >= 0; }));
  Run(1000);
  EXPECT_EQ(PositionList().GetItems()[Position(code, '2')].volume, 2);
  Shot(panel->Panel7, "trading_orders_and_trades");

  // The broker filled both lots at the ask.
  const std::vector<std::string> orders = broker->RequestsOf("6021");
  ASSERT_FALSE(orders.empty());
  EXPECT_NE(orders.back().find(code), std::string::npos);
  EXPECT_NE(orders.back().find(ask), std::string::npos) << orders.back();
  // "当日委托" lists every order of the day: ours filled; "当日成交" its trade.
  ASSERT_TRUE(Navigate(panel, "当日委托"));
  Run(1000);
  EXPECT_TRUE(AnyRowHas(panel->XPListView1, {code, "买入", "开仓", ask, "全部成交"}));
  Shot(panel->Panel7, "trading_today_orders");
  ASSERT_TRUE(Navigate(panel, "当日成交"));
  Run(1000);
  EXPECT_TRUE(AnyRowHas(panel->XPListView2, {code, "买入", "开仓", ask}));
  Shot(panel->Panel7, "trading_today_trades");
  ASSERT_TRUE(Navigate(panel, "持仓"));
  Run(1000);
  bool longOfTwo = false;
  for (const std::string &r : RowTexts(panel->XPListView3))
    longOfTwo = longOfTwo || (r.find(code + "|") == 0 && r.find("|买") != std::string::npos && r.find("|2|") != std::string::npos);
  EXPECT_TRUE(longOfTwo) << ::testing::PrintToString(RowTexts(panel->XPListView3));
  Shot(panel->Panel7, "trading_positions");

  // 6. A stop-loss on the position through the stop-loss/take-profit dialog ("止损止盈" on
  // the positions page with the row clicked: the stop price, 2 lots, "添加", "关闭"), two
  // deals below it (StopTrigger 2): it fires once, the close fills, the position goes and
  // the day's trading log holds the trigger.
  EXPECT_EQ(Params().StopTrigger, 2);
  const int record = Position(code, '2');
  ASSERT_GE(record, 0);
  const double stop = price - 5 * tick;
  const unsigned day = static_cast<unsigned>(std::stoul(account.tradingDate));
  ASSERT_NO_FATAL_FAILURE(SetStopThroughDialog(panel, code, stop, 2, [&](TSetStopOrderDlg *dialog) {
    EXPECT_EQ(dialog->XPListView1->Items()->Count(), 1);
    Shot(dialog, "stop_dialog");
  }));
  ASSERT_EQ(Position(code, '2'), record);
  broker->ClearRequestLog();
  ASSERT_TRUE(Deal(code, stop - tick));
  Run(1000);
  EXPECT_TRUE(broker->RequestsOf("6021").empty());
  ASSERT_TRUE(Deal(code, stop - tick));
  ASSERT_TRUE(Until([&] { return Position(code, '2') < 0; }));
  Run(1000);
  EXPECT_EQ(broker->RequestsOf("6021").size(), 1u);
  ASSERT_TRUE(Deal(code, stop - 2 * tick));
  Run(1000);
  EXPECT_EQ(broker->RequestsOf("6021").size(), 1u);  // fired once
  const std::string log = ReadText(platform::LexicalNativePath(TradeLogFile('c', ".txt")));
  EXPECT_NE(log.find(code + "(买,"), std::string::npos) << log;
  EXPECT_NE(log.find("已触发，数量: 2，止损价: " + PriceText(code, stop)), std::string::npos) << log;
  // The trading event log of the panel shows it too.
  ASSERT_TRUE(Navigate(panel, "事件日志"));
  EXPECT_NE(panel->XPMemo2->Text().find("已触发"), std::string::npos) << panel->XPMemo2->Text();
  Shot(panel->Panel7, "trading_event_log");

  // A stop left unfired on a long position the account held at the login.
  std::string held;
  for (const auto &p : account.positions)
    if (p.longVolume > 0 && held.empty()) held = p.contract;
  ASSERT_FALSE(held.empty());
  const int heldRecord = Position(held, '2');
  ASSERT_GE(heldRecord, 0);
  const double far = Contract(held)->price / 2;
  ASSERT_EQ(AddStopOrder(PositionList(), heldRecord, 1, far, 0, 0, far * 2, 0, far * 2, day), 1);
  ASSERT_EQ(SaveStopOrders(PositionList(), heldRecord, false, Engine()->InvestorFolder()), 0);
  const std::string heldStopFile = platform::LexicalNativePath(
      StopFilePath(Engine()->InvestorFolder(), PositionList().GetItems()[heldRecord]));

  // 7. "关闭交易" of the panel, its question answered: back on the login page. Then the
  // program closed with its questions answered.
  platform::MessageBoxScript::Clear();
  platform::MessageBoxScript::QueueAnswer(IDYES);
  ASSERT_TRUE(Navigate(panel, "关闭交易"));
  Run(1000);
  EXPECT_EQ(panel->PageId(), 0);
  // The default page's changes are saved as a page of its own, named in the page manager.
  platform::MessageBoxScript::Clear();
  platform::MessageBoxScript::QueueAnswer(IDYES);
  driver.AnswerNextModal([this] {
    auto *dialog = dynamic_cast<TPageMngr *>(driver.ActiveForm());
    ASSERT_NE(dialog, nullptr);
    dialog->Edit1->SetText("演示页面");
    Shot(dialog, "page_manager_save");
    driver.Click(dialog->Button1);
  });
  ASSERT_TRUE(Close());
  EndTrading();

  // 8. Nothing lost: the page, the last page, the frame's settings, the investor's
  // settings and the stop file are on disk.
  for (const char *file : {"LASTPAGE.DAT", "SETTING.INI"})
    EXPECT_FALSE(ReadText(UserFileNative(file)).empty()) << file;
  EXPECT_FALSE(ReadText(heldStopFile).empty()) << heldStopFile;
  const std::string investorIni = ReadText(UserFileNative(account.account + "/Consign.ini"));
  EXPECT_NE(investorIni.find("[UI]"), std::string::npos) << investorIni;

  // A second start on the same folder reopens the page with the technical chart of the
  // contract, and the unfired stop is back after the trading login.
  platform::MessageBoxScript::Clear();
  ASSERT_NE(LogIn(), nullptr);
  frame->Show();
  driver.Pump();
  Run(3000);
  IView *again = FindView(VIEW_TECH);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Instrument().index, quotes->Index(code));
  Shot(ViewControl(again), "tech_chart_after_restart");
  panel = Panel();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(LogInToTrading(panel));
  const int back = Position(held, '2');
  ASSERT_GE(back, 0);
  EXPECT_EQ(CountStopEntries(PositionList().GetItems()[back]), 1);
}

}  // namespace
