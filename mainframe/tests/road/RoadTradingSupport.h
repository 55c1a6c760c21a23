// The road with trading, seen through the program's own views: the trading panel and the
// quote board of the frame, the board's rows, the block menu's trading market, the panel's
// navigation tree and the trading login as a user does it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "datacore/TBlockGroup.h"
#include "platform/DrawnTexts.h"
#include "platform/MessageBox.h"
#include "mainframe/tests/road/RoadSupport.h"
#include "quoteviews/TReport.h"
#include "techchart/LineToolBox.h"
#include "techchart/TDrawView.h"
#include "techchart/TTechForm.h"
#include "trading/ConditionOrderPage.h"
#include "tradepanel/OrderEntry.h"
#include "tradepanel/TPositionList.h"
#include "tradepanel/TSetStopOrderDlg.h"
#include "tradepanel/TTradePanel.h"
#include "tradepanel/tests/PanelLoginSupport.h"

class RoadTradingViews : public RoadTradingTest {
 protected:
  TTradePanel *Panel() { return frame ? dynamic_cast<TTradePanel *>(frame->TradingPanel()) : nullptr; }
  TReport *Board() { return dynamic_cast<TReport *>(ViewControl(FindView(VIEW_REPORT))); }

  // The block menu's "所有品种" of the trading market.
  TMenuItem *TradingMarketMenuItem() {
    int block = -1;
    for (int b = 0; b < TBlockGroup::blockCount; ++b) {
      const BLOCKINFO &info = TBlockGroup::blocks[b];
      if (info.inUse && info.kind == BLOCK_MARKET && info.market == sim::kBrokerContractMarket) block = info.number;
    }
    TMenuItem *menu = frame->MainMenu1->FindPath("板块");
    for (int i = 0; menu && block >= 0 && i < menu->Count(); ++i) {
      TMenuItem *sub = menu->Items(i);
      for (int k = 0; sub && k < sub->Count(); ++k)
        if (sub->Items(k)->Caption == "所有品种" && sub->Items(k)->Tag() == block) return sub->Items(k);
    }
    return nullptr;
  }

  // The selected node of the trading page tree (its index, -1 none).
  int TradingPage() {
    TTreeNode *selected = Panel() ? Panel()->XPTreeView1->Selected() : nullptr;
    return selected ? selected->AbsoluteIndex() : -1;
  }

  // The board's row (1-based) showing the contract, or -1.
  int BoardRow(TReport *board, const std::string &code) {
    const int index = quotes->Index(code);
    for (int r = 0; board && r < board->RowCount(); ++r) {
      const STKPTR stk = board->RowInstrument(r);
      if (stk.market == sim::kBrokerContractMarket && stk.index == index) return r + 1;
    }
    return -1;
  }

  // Logs in and shows the trading market's block on the board; with `minuteTrend` also
  // switches 闪电图优先 off (on for a fresh user, which opens the trend chart on its ticks),
  // so that Enter on a row opens the minute trend with its quote panel and tick list.
  TReport *ShowTradingMarket(bool minuteTrend) {
    if (!StartShown()) return nullptr;
    if (minuteTrend && !ChooseFromMenuBar("工具", "闪电图优先(&T)")) return nullptr;
    TMenuItem *item = TradingMarketMenuItem();
    if (!item || !driver.ChooseMenu(frame, item->Command())) return nullptr;
    Run(2000);
    return Board();
  }
  // Logs in, shows the trading market's block on the board and opens the contract's trend
  // chart from its row (Enter): the minute trend when `minuteTrend`, else the trend on its
  // ticks as a fresh user has it (闪电图优先).
  IView *OpenTrend(const std::string &code, bool minuteTrend) {
    TReport *board = ShowTradingMarket(minuteTrend);
    const int row = BoardRow(board, code);
    if (row <= 0) return nullptr;
    const RECT cell = board->DrawGrid1->CellRect(1, row);
    driver.Click(board->DrawGrid1, POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
    board->DrawGrid1->SetFocus();
    driver.PressKey("Enter");
    Run(3000);
    return FindView(VIEW_TREND);
  }
  // Logs in, shows the trading market's block on the board and opens the contract's chart
  // from its row (Enter: the minute trend), then "K线图" when `technical`, once it shows
  // its history.
  IView *OpenChart(const std::string &code, bool technical) {
    IView *trend = OpenTrend(code, !technical);
    if (!technical || !trend) return trend;
    TControl *kline = driver.FindByCaption("K线图", frame);
    if (!kline) return nullptr;
    driver.Click(kline);
    Run(3000);
    IView *view = FindView(VIEW_TECH);
    EXPECT_TRUE(ShowsHistory(dynamic_cast<TTechForm *>(ViewControl(view)))) << code;
    return view;
  }
  // The page's technical chart.
  TTechForm *TechChart() { return dynamic_cast<TTechForm *>(ViewControl(FindView(VIEW_TECH))); }
  // The drawing-tool palette's tool pressed, as a click on the frame's "画线工具" and the tool.
  void PressDrawingTool(int tool) {
    if (!TheLineToolBox() || !TheLineToolBox()->Visible()) driver.Click(frame->LineBtn);
    TLineToolBox *box = TheLineToolBox();
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->Button(tool), nullptr);
    driver.Click(box->Button(tool));
    ASSERT_EQ(CurrentLineTool, tool);
  }
  // A point of the technical chart's main pane, at shares of its width and height (the
  // middle row by default).
  POINT InMainPane(double across, double down = 0.5) {
    const RECT &pane = TechChart()->chart.PaneRects[0];
    return POINT{pane.left + static_cast<int>((pane.right - pane.left) * across),
                 pane.top + static_cast<int>((pane.bottom - pane.top) * down)};
  }
  // Waits until the technical chart shows the bars of its file besides today's: its time
  // axis reaches back before the day of its last bar. The file comes from the quote peer
  // over loopback after the chart opens or changes its period, in real time; until then
  // the chart shows today's bars alone.
  bool ShowsHistory(TTechForm *chart) {
    return chart && Until([chart] {
             const TTechChart &c = chart->chart;
             return c.TimeAxisCount > 1 && PackTimeDate(c.TimeAxis[0]) < PackTimeDate(c.TimeAxis[c.TimeAxisCount - 1]);
           });
  }
  // The value a chart's quote panel draws right of the label, on the label's row.
  std::string PanelValue(TDrawView *chart, const std::string &label) {
    const auto texts = driver.DrawnTexts(chart->Panel1);
    const platform::DrawnText *l = platform::FindDrawnText(texts, label);
    if (!l) return "(no " + label + ")";
    const int middle = (l->rect.top + l->rect.bottom) / 2;
    const platform::DrawnText *value = nullptr;
    for (const auto &t : texts) {
      if (t.rect.left < l->rect.right || t.rect.top > middle || t.rect.bottom < middle) continue;
      if (!value || t.rect.left < value->rect.left) value = &t;  // the nearest to the right
    }
    return value ? value->text : "(none)";
  }

  // A buy to open of `volume` lots at `price` (a price, or "当前价") from the order entry
  // the user sees, the confirmation answered yes.
  void BuyToOpen(TTradePanel *panel, const std::string &code, const std::string &price, const std::string &volume) {
    OpenLots(panel, code, price, volume, true);
  }
  // The same with "买入" (buy) or "卖出" (sell).
  void OpenLots(TTradePanel *panel, const std::string &code, const std::string &price, const std::string &volume,
                bool buy) {
    TOrderEntry *entry = panel->OrderEntry();
    ASSERT_NE(entry, nullptr);
    // The entry the user sees: the simple layout by default.
    const EntryLayout shown = entry->Shown();
    const bool simple = entry->Simple();
    shown.contract->SetText(code);
    if (simple) {
      entry->ComboBox1001Exit(nullptr);
      entry->ComboBox1002->SetItemIndex(0);  // 开仓
    } else {
      entry->ComboBox1Exit(nullptr);
    }
    shown.price->SetText(price);
    shown.volume->SetText(volume);
    shown.oneClick->SetChecked(false);
    platform::MessageBoxScript::Clear();
    platform::MessageBoxScript::QueueAnswer(IDYES);
    if (simple)
      driver.Click(buy ? entry->XPButton1032 : entry->XPButton1033);
    else
      driver.Click(buy ? entry->XPButton32 : entry->XPButton33);
  }

  // The positions page's stop-loss/take-profit dialog on the contract's long position: the
  // row clicked, "止损止盈", `inDialog` with the dialog inside its loop, then "关闭" unless
  // the dialog closed meanwhile.
  void WithStopDialog(TTradePanel *panel, const std::string &code,
                      const std::function<void(TSetStopOrderDlg *)> &inDialog) {
    ASSERT_TRUE(Navigate(panel, "持仓"));
    Run(1000);
    // The page lists the position once the broker's answers are in: a refresh before empties
    // the lists and asks for them again, over loopback in real time.
    ASSERT_TRUE(Until([&] {
      const int r = Position(code, '2');
      return panel->RefreshMark() == 0 && r >= 0 && r < panel->XPListView3->Items()->Count();
    })) << code;
    const int record = Position(code, '2');
    // A click on the row's contract selects it alone.
    const RECT row = panel->XPListView3->Items()->Item(record)->DisplayRect(drBounds);
    driver.Click(panel->XPListView3, POINT{row.left + 8, (row.top + row.bottom) / 2});
    ASSERT_EQ(panel->XPListView3->Selected(), panel->XPListView3->Items()->Item(record));
    bool shown = false;
    driver.AnswerNextModal([&] {
      auto *dialog = dynamic_cast<TSetStopOrderDlg *>(driver.ActiveForm());
      ASSERT_NE(dialog, nullptr);
      shown = true;
      inDialog(dialog);
      if (dialog->ModalResult() == mrNone) driver.Click(dialog->XPButton2);
    });
    driver.Click(panel->Positions()->XPButton31);
    ASSERT_TRUE(shown);
  }

  // A stop-loss of `lots` on the contract's long position through the positions page's
  // stop-loss/take-profit dialog: the row clicked, "止损止盈", the price and the lots,
  // "添加", `beforeClose` with the dialog (when given), "关闭". The position's stop list
  // then holds that one entry.
  void SetStopThroughDialog(TTradePanel *panel, const std::string &code, double stop, int lots,
                            const std::function<void(TSetStopOrderDlg *)> &beforeClose = {}) {
    ASSERT_NO_FATAL_FAILURE(WithStopDialog(panel, code, [&](TSetStopOrderDlg *dialog) {
      dialog->XPPriceEdit1->SetText(PriceText(code, stop));
      dialog->XPEdit1->SetText(std::to_string(lots));
      driver.Click(dialog->XPButton3);
      if (beforeClose) beforeClose(dialog);
      driver.Click(dialog->XPButton2);
    }));
    ASSERT_EQ(CountStopEntries(PositionList().GetItems()[Position(code, '2')]), 1);
  }

  // A buy-to-open order at or above `trigger`, at the market, typed into the condition-order
  // page.
  void FillBuyAbove(TConditionOrderPage *page, const std::string &code, const std::string &trigger) {
    // The entry tab (a placed order shows the list).
    if (page->XPTabControl4->TabIndex() != 0) {
      const RECT tab = page->XPTabControl4->TabRect(0);
      driver.Click(page->XPTabControl4, POINT{(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2});
      driver.Pump();
    }
    ASSERT_EQ(page->XPTabControl4->TabIndex(), 0);
    page->ResetForm();
    driver.Click(page->XPComboBox6);
    page->XPComboBox6->SetText("");
    driver.TypeText(code);
    page->XPComboBox3->SetItemIndex(0);  // 买入
    page->XPComboBox3Change(nullptr);
    page->ComboBox3->SetItemIndex(0);  // 开仓
    page->ComboBox3Change(nullptr);
    driver.Click(page->XPPriceEdit1);
    page->XPPriceEdit1->SetText("");
    driver.TypeText(trigger);
    driver.Pump();
  }
  // Contracts with a long position at the broker, one each.
  std::vector<std::string> HeldLongs() const {
    std::vector<std::string> codes;
    for (const auto &p : account.positions)
      if (p.longVolume > 0 && (codes.empty() || codes.back() != p.contract)) codes.push_back(p.contract);
    return codes;
  }
  // "关闭交易" (its question answered 是), then the login again.
  bool LogInToTradingAgain(TTradePanel *panel, bool confirmCheck = true) {
    platform::MessageBoxScript::Clear();
    platform::MessageBoxScript::QueueAnswer(IDYES);
    if (!Navigate(panel, "关闭交易")) return false;
    Run(1000);
    if (panel->PageId() != 0) {
      ADD_FAILURE() << "still on page " << panel->PageId();
      return false;
    }
    return LogInToTrading(panel, confirmCheck);
  }
  // Chooses the panel's navigation entry with that caption, as a click on the tree does.
  bool Navigate(TTradePanel *panel, const std::string &caption) {
    TTreeNodes *nodes = panel->XPTreeView1->Items();
    for (int i = 0; i < nodes->Count(); ++i) {
      if (nodes->Item(i)->Text() == caption) {
        nodes->Item(i)->SetSelected(true);
        driver.Pump();
        return true;
      }
    }
    ADD_FAILURE() << "no entry " << caption;
    return false;
  }
  // The trading panel's login: the broker server, the account typed, the password through
  // the keypad's buttons, "登录", then "确认" on each confirmation page; with `confirmCheck`
  // false it stops on the login-time order check when that comes.
  bool LogInToTrading(TTradePanel *panel, bool confirmCheck = true) {
    if (!StartTradingLogin(panel)) return false;
    // The login report on the first page after the login page.
    loginReport.clear();
    if (platform::PumpUntil([&] { return panel->PageId() != 0; }, 20000) && panel->PageId() == 2)
      loginReport = panel->XPRichEdit1->Text();
    if (!paneltest::ConfirmUntilTrading(*panel, true)) return false;
    if (panel->PageId() == 9 && !confirmCheck) return true;
    if (panel->PageId() == 9) {
      // The login-time order check (stops kept from an earlier session): "确认" enables
      // the automatic orders.
      Shot(panel->Panel7, "trading_login_order_check");
      driver.Click(panel->XPButton50);
    }
    return panel->PageId() == 12;
  }
  // The login up to its "登录": the broker server, the account typed, the password through
  // the keypad's buttons.
  bool StartTradingLogin(TTradePanel *panel) {
    if (!panel->PanelVisible()) driver.Click(frame->ToolButton17);
    if (!panel->PanelVisible()) panel->ToggleTradeButton();
    if (!panel->PanelVisible()) {
      ADD_FAILURE() << "no trading panel";
      return false;
    }
    if (panel->XPListBox1->Items()->Count() < 1) {
      ADD_FAILURE() << "no broker server";
      return false;
    }
    panel->XPListBox1->SetItemIndex(0);
    panel->XPEdit4->SetFocus();
    panel->XPEdit4->SetText("");
    driver.TypeText(account.account);
    if (panel->XPEdit4->Text() != account.account) {
      ADD_FAILURE() << "account typed: " << panel->XPEdit4->Text();
      return false;
    }
    driver.Click(panel->XPEdit5);
    panel->XPEdit5->SetFocus();
    driver.Pump();
    Shot(panel->Panel11, "trading_login");
    for (char digit : account.password) {
      TXPButton *key = nullptr;
      for (TXPButton *b : panel->Keypad)
        if (b && b->Caption() == std::string(1, digit)) key = b;
      if (!key) {
        ADD_FAILURE() << "no key " << digit;
        return false;
      }
      driver.Click(key);
    }
    if (panel->XPEdit5->Text() != account.password) {
      ADD_FAILURE() << "password typed: " << panel->XPEdit5->Text().size() << " characters";
      return false;
    }
    driver.Click(panel->XPButton5);
    return true;
  }
  // The text of the last trading login's report (its first confirmation page).
  std::string loginReport;
};
