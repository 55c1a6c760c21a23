// A modal dialog keeps the keys from everything behind it, whoever opened it: with the
// frame's or a view's dialog open, the hot keys, the function keys, typed letters and digits
// reach neither the views nor the trading panel, and the keyboard wizard does not open; Esc,
// Enter and Alt+F4 act on the dialog. Once it is closed the keys work again. Nothing that
// arrives meanwhile (a posted page command, a frame command) frees the view whose dialog
// is open.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "datacore/TBlockGroup.h"
#include "datacore/TDataIO.h"
#include "datacore/TRealDataClnt.h"
#include "datacore/TRequestOperations.h"
#include "elib/PackTime.h"
#include "frame/FrameMessages.h"
#include "frame/ViewCommands.h"
#include "mainframe/FrameMenuBar.h"
#include "mainframe/tests/road/RoadTradingSupport.h"
#include "quoteviews/TModifyAlert.h"
#include "quoteviews/TSelStockDlg.h"
#include "techchart/LineToolBox.h"
#include "techchart/TTechForm.h"
#include "trendchart/TRendForm.h"

namespace {

class RoadModalKeys : public RoadTradingViews {
 protected:
  // What stands behind a dialog: the page's views (their kinds, instruments, periods and
  // modes), the active one, the board's current row and the trading panel.
  struct Behind {
    std::vector<IView *> views;
    std::vector<std::string> states;
    IView *active = nullptr;
    int boardRow = -1;
    bool panelVisible = false;
    int panelPage = -1;
  };
  Behind Snapshot() {
    Behind b;
    IPageHost *host = frame->PageHost();
    for (int i = 0; host && i < host->ViewCount(); ++i) {
      IView *v = host->ViewAt(i);
      b.views.push_back(v);
      std::string state = std::to_string(v->Kind()) + " " + std::to_string(v->Instrument().market) + "/" +
                          std::to_string(v->Instrument().index);
      if (IViewCommands *c = CommandsOf(v))
        state += " period " + std::to_string(c->Attributes().period) + " options " + std::to_string(c->Attributes().options);
      b.states.push_back(state);
    }
    b.active = host ? host->ActiveView() : nullptr;
    if (TReport *board = Board()) b.boardRow = board->DrawGrid1->Row();
    b.panelVisible = Panel()->PanelVisible();
    b.panelPage = Panel()->PageId();
    return b;
  }
  void ExpectUnchanged(const Behind &before, const std::string &when) {
    const Behind now = Snapshot();
    EXPECT_EQ(now.views, before.views) << when;
    EXPECT_EQ(now.states, before.states) << when;
    EXPECT_EQ(now.active, before.active) << when;
    EXPECT_EQ(now.boardRow, before.boardRow) << when;
    EXPECT_EQ(now.panelVisible, before.panelVisible) << when;
    EXPECT_EQ(now.panelPage, before.panelPage) << when;
  }
  // Every modal loop that starts while the keys are pressed in a dialog (the keyboard
  // wizard, the question before quitting) is noted and cancelled, so that a key that got
  // through shows as a failure instead of waiting for an answer.
  void CatchNestedModals(std::vector<std::string> &nested) {
    for (int i = 0; i < 6; ++i) {
      driver.AnswerNextModal([this, &nested] {
        TCustomForm *form = driver.ActiveForm();
        nested.push_back(form ? form->Caption() : std::string("?"));
        if (form) form->SetModalResult(mrCancel);
      });
    }
  }
  // A visible form with that caption.
  bool FormShown(const std::string &caption) { return VisibleForm(caption) != nullptr; }
  // The user clicks the active view (a chart away from its lines, the board on its row).
  void ClickActiveView() {
    IView *active = frame->PageHost()->ActiveView();
    ASSERT_NE(active, nullptr);
    if (TReport *board = Board(); board && static_cast<IView *>(board) == active) {
      const RECT cell = board->DrawGrid1->CellRect(1, board->DrawGrid1->Row());
      driver.Click(board->DrawGrid1, POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
    } else {
      TWinControl *view = ViewControl(active);
      driver.Click(view, POINT{view->ClientWidth() / 5, view->ClientHeight() / 5});
    }
    driver.Pump();
  }
  // With the dialog open: the function keys, Page Down, letters and digits go to it alone.
  void PressEverythingInside(const std::string &dialogCaption) {
    const Behind before = Snapshot();
    TCustomForm *dialog = driver.ActiveForm();
    ASSERT_NE(dialog, nullptr);
    std::vector<std::string> nested;
    CatchNestedModals(nested);
    for (const char *key : {"F5", "F8", "F12", "PageDown", "F1", "F2"}) {
      driver.PressKey(key);
      Run(1000);
      EXPECT_TRUE(dialog->Visible() && dialog->Modal()) << dialogCaption << ": gone after " << key;
    }
    driver.TypeText("81");
    driver.TypeText("cu");
    Run(1000);
    forms::ClearModalAnswers();
    EXPECT_TRUE(nested.empty()) << dialogCaption << ": opened " << (nested.empty() ? "" : nested.front());
    EXPECT_FALSE(FormShown("智能键盘")) << dialogCaption;
    EXPECT_TRUE(dialog->Visible() && dialog->Modal()) << dialogCaption;
    EXPECT_EQ(driver.ActiveForm(), dialog) << dialogCaption;
    ExpectUnchanged(before, dialogCaption + " open");
  }
  // The dialog closed: F12 hides and shows the trading panel, a typed digit opens the
  // keyboard wizard (closed with Esc).
  void ExpectKeysWorkAgain(const std::string &what) {
    ClickActiveView();
    ASSERT_TRUE(Panel()->PanelVisible());
    driver.PressKey("F12");
    EXPECT_FALSE(Panel()->PanelVisible()) << what;
    driver.PressKey("F12");
    EXPECT_TRUE(Panel()->PanelVisible()) << what;
    ClickActiveView();
    bool wizard = false;
    driver.AnswerNextModal([&] {
      wizard = driver.ActiveForm() && driver.ActiveForm()->Caption() == "智能键盘";
      driver.PressKey("Esc");
    });
    driver.TypeText("6");
    Run(1000);
    forms::ClearModalAnswers();
    EXPECT_TRUE(wizard) << what << ": no keyboard wizard after the dialog";
  }

  // Logs in (the trend chart on its minutes: "闪电图优先" off), shows the trading market on
  // the board, logs in to trading.
  void StartTrading() {
    TReport *board = ShowTradingMarket(true);
    ASSERT_NE(board, nullptr);
    ASSERT_NE(Panel(), nullptr);
    ASSERT_TRUE(LogInToTrading(Panel()));
    Run(1000);
    code = account.contracts.at(0).code;
    const int row = BoardRow(Board(), code);
    ASSERT_GT(row, 0);
    const RECT cell = Board()->DrawGrid1->CellRect(1, row);
    driver.Click(Board()->DrawGrid1, POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
    Run(1000);
  }
  // From the board: Enter on the contract's row (its trend chart), then "K线图".
  TTechForm *OpenTechnicalChart() {
    TReport *board = Board();
    if (!board) return nullptr;
    board->DrawGrid1->SetFocus();
    driver.PressKey("Enter");
    Run(3000);
    TControl *kline = driver.FindByCaption("K线图", frame);
    if (!kline) return nullptr;
    driver.Click(kline);
    Run(3000);
    auto *chart = dynamic_cast<TTechForm *>(ViewControl(FindView(VIEW_TECH)));
    return ShowsHistory(chart) ? chart : nullptr;
  }

  std::string code;
};

// Every dialog of the table, opened as the user opens it, takes the keys; it ends by the
// key the table names, and the program, its views and its panel are as they were.
TEST_F(RoadModalKeys, RoadEveryModalDialogKeepsTheKeysFromTheViewsAndThePanel) {
  StartTrading();
  if (HasFatalFailure()) return;
  struct Case {
    const char *caption;                 // the dialog's caption
    const char *view;                    // the view it is opened from ("" the frame)
    std::function<void()> open;          // the user's action that opens it
    const char *closer;                  // the key that ends it
  };
  TTechForm *chart = nullptr;
  // An item of the chart's menu, opened by a right click away from the lines.
  auto chartMenu = [&](TMenuItem *TDrawView::*item) {
    return [&chart, item, this] {
      driver.AnswerPopupMenu((chart->*item)->Command());
      driver.RightClick(chart, InMainPane(0.3, 0.25));
    };
  };
  const Case cases[] = {
      {"修改默认属性（仅对新建窗口有效）", "", [&] { ASSERT_TRUE(ChooseFromMenuBar("工具", "选项(&O)")); }, "Esc"},
      {"周期循环次序", "", [&] { ASSERT_TRUE(ChooseFromMenuBar("工具", "周期设置(&Y)")); }, "Alt+F4"},
      {"修改预警条件", "board",
       [&] {
         TReport *board = Board();
         const RECT cell = board->DrawGrid1->CellRect(1, board->DrawGrid1->Row());
         driver.AnswerPopupMenu(board->N8->Command());
         driver.RightClick(board->DrawGrid1, POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
       },
       "Alt+F4"},
      {"修改预警条件", "chart",
       chartMenu(&TDrawView::A2), "Alt+F4"},
      {"大单提取", "chart",
       chartMenu(&TDrawView::dadantiqu), "Enter"},
      {"参数设置", "chart",
       chartMenu(&TDrawView::NProperty), "Alt+F4"},
      {"请输入文字", "chart",
       [&] {
         PressDrawingTool(15);
         driver.Click(chart, InMainPane(0.4));
       },
       "Alt+F4"},
      {"自画线属性", "chart",
       [&] {
         // A horizontal line drawn, then its menu: "画线属性".
         PressDrawingTool(24);
         driver.Click(chart, InMainPane(0.5));
         driver.Pump();
         ASSERT_GE(chart->DrawnLines.LineCount, 1u);
         driver.AnswerPopupMenu(chart->N35->Command());
         driver.RightClick(chart, InMainPane(0.25));
       },
       "Esc"},
      {"选择日期", "trend",
       [&] {
         TRendForm *trend = dynamic_cast<TRendForm *>(ViewControl(FindView(VIEW_TREND)));
         TWinControl *view = trend;
         driver.AnswerPopupMenu(trend->D1->Command());
         driver.RightClick(view, POINT{view->ClientWidth() / 3, view->ClientHeight() / 3});
       },
       "Alt+F4"},
  };
  for (const Case &c : cases) {
    const std::string what = std::string(c.caption) + (c.view[0] ? std::string(" of the ") + c.view : "");
    SCOPED_TRACE(what);
    if (std::string(c.view) == "chart" && !chart) {
      chart = OpenTechnicalChart();
      ASSERT_NE(chart, nullptr);
    }
    if (std::string(c.view) == "trend" && !FindView(VIEW_TREND)) {
      // The chart's "分时图" (above the line drawn): the minute trend in its place.
      chartMenu(&TDrawView::Minfm)();
      chart = nullptr;
      Run(3000);
      IView *trend = FindView(VIEW_TREND);
      ASSERT_NE(trend, nullptr);
      ASSERT_FALSE(trend->AsChart()->TickMode());
    }
    ClickActiveView();
    const Behind before = Snapshot();
    bool shown = false;
    driver.AnswerNextModal([&] {
      TCustomForm *dialog = driver.ActiveForm();
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->Caption(), c.caption);
      shown = true;
      PressEverythingInside(what);
      Shot(frame, "modal_keys_behind_" + std::to_string(&c - cases));
      Shot(dialog, "modal_keys_dialog_" + std::to_string(&c - cases));
      // The big-order field takes only a whole number: the letters typed above go again, so
      // that Enter takes the digits typed there.
      if (std::string(c.caption) == "大单提取") {
        ASSERT_EQ(dynamic_cast<TCustomEdit *>(dialog->FindComponent("Edit1"))->Text(), "81cu");
        driver.PressKey("Backspace");
        driver.PressKey("Backspace");
      }
      driver.PressKey(c.closer);
      EXPECT_NE(dialog->ModalResult(), mrNone) << c.closer << " left it open";
      if (dialog->ModalResult() == mrNone) dialog->SetModalResult(mrCancel);
    });
    c.open();
    Run(1000);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(FormShown(c.caption));
    forms::ClearModalAnswers();
    ASSERT_TRUE(frame->Visible()) << "the program ended";
    // Enter acted on the dialog: the digits typed there are the threshold.
    if (std::string(c.caption) == "大单提取") EXPECT_EQ(chart->BigOrderThreshold, 81);
    ExpectUnchanged(before, what + " closed");
    ExpectKeysWorkAgain(what);
    if (HasFatalFailure()) return;
  }
}

// Under the technical chart's own dialog ("加入预警"), what reaches the page and the frame
// meanwhile (the page's back, switch and close commands posted for the chart, the frame's
// new page and default page, F5) frees nothing: the chart and its dialog stay, and the
// commands are refused, not done afterwards. Once the dialog is closed F5 switches the chart.
TEST_F(RoadModalKeys, RoadNothingFreesAChartUnderItsOwnDialog) {
  StartTrading();
  if (HasFatalFailure()) return;
  TTechForm *chart = OpenTechnicalChart();
  ASSERT_NE(chart, nullptr);
  // A second pane beside it, so that the chart could be closed.
  ASSERT_TRUE(ChooseFromMenuBar("页面", "横切(&H)"));
  Run(1000);
  ASSERT_EQ(frame->PageHost()->ViewCount(), 2);
  ClickActiveView();
  ASSERT_EQ(frame->PageHost()->ActiveView(), FindView(VIEW_TECH));
  const Behind before = Snapshot();
  IView *chartView = FindView(VIEW_TECH);
  const LPARAM asParam = reinterpret_cast<LPARAM>(static_cast<TMultiViewChild *>(chart));
  const HWND page = frame->PageHost()->Window();
  TMenuItem *newPage = frame->MainMenu1->FindPath("页面/新建页面(&N)");
  ASSERT_NE(newPage, nullptr);
  bool shown = false;
  driver.AnswerNextModal([&] {
    TCustomForm *dialog = driver.ActiveForm();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Caption(), "修改预警条件");
    shown = true;
    std::vector<std::string> nested;
    CatchNestedModals(nested);
    for (UINT message : {WM_PAGE_BACK, WM_PAGE_SETVIEWTYPE, WM_PAGE_SETVIEWTYPE + 1, WM_PAGE_CLOSEVIEW})
      PostMessage(page, message, 0, asParam);
    PostMessage(frame->Handle(), WM_COMMAND, newPage->Command(), 0);
    driver.PressKey("F5");
    Run(2000);
    forms::ClearModalAnswers();
    EXPECT_TRUE(nested.empty()) << "opened " << (nested.empty() ? "" : nested.front());
    EXPECT_EQ(FindView(VIEW_TECH), chartView);
    ExpectUnchanged(before, "the chart's dialog open");
    EXPECT_TRUE(dialog->Visible() && dialog->Modal());
    driver.PressKey("Alt+F4");
    if (dialog->ModalResult() == mrNone) dialog->SetModalResult(mrCancel);
  });
  driver.AnswerPopupMenu(chart->A2->Command());
  driver.RightClick(chart, InMainPane(0.3));
  ASSERT_TRUE(shown);
  Run(2000);
  ExpectUnchanged(before, "the chart's dialog closed");
  // The keys are the chart's again: F5 shows the trend chart in its place.
  ClickActiveView();
  driver.PressKey("F5");
  Run(2000);
  EXPECT_EQ(FindView(VIEW_TECH), nullptr);
  EXPECT_NE(FindView(VIEW_TREND), nullptr);
}

// A new name table, a quote reconnect and a new trading day that come while the chart's
// 自画线属性 dialog is up leave the chart's drawn lines as they are (the dialog's line is
// still the chart's); once the dialog is closed the chart is reloaded: its lines are read
// again from the file.
TEST_F(RoadModalKeys, RoadTheChartIsReloadedOnlyAfterItsLineDialogCloses) {
  // The technical chart of the first instrument of market 0 (whose name table comes anew):
  // its "所有品种" from the block menu, Enter on the first row, then "K线图".
  ASSERT_TRUE(StartShown());
  int block = -1;
  for (int b = 0; b < TBlockGroup::blockCount; ++b) {
    const BLOCKINFO &info = TBlockGroup::blocks[b];
    if (info.inUse && info.kind == BLOCK_MARKET && info.market == 0) block = info.number;
  }
  TMenuItem *marketItem = nullptr;
  TMenuItem *blocks = frame->MainMenu1->FindPath("板块");
  for (int i = 0; blocks && i < blocks->Count() && !marketItem; ++i) {
    TMenuItem *sub = blocks->Items(i);
    for (int k = 0; sub && k < sub->Count(); ++k)
      if (sub->Items(k)->Caption == "所有品种" && sub->Items(k)->Tag() == block) marketItem = sub->Items(k);
  }
  ASSERT_NE(marketItem, nullptr);
  ASSERT_TRUE(driver.ChooseMenu(frame, marketItem->Command()));
  Run(2000);
  TReport *board = Board();
  ASSERT_NE(board, nullptr);
  const RECT cell = board->DrawGrid1->CellRect(1, 1);
  driver.Click(board->DrawGrid1, POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
  TTechForm *chart = OpenTechnicalChart();
  ASSERT_NE(chart, nullptr);
  const STKPTR stk = chart->attributes.stk;
  ASSERT_LE(stk.market, 1) << "a new name table reloads the charts of markets 0 and 1";
  TMarketData *market = TDataIO::Market(stk.market);
  ASSERT_NE(market, nullptr);
  ASSERT_TRUE(market->IsCategoryOpen(stk.category));
  PressDrawingTool(24);
  driver.Click(chart, InMainPane(0.5));
  driver.Pump();
  ASSERT_EQ(chart->DrawnLines.LineCount, 1u);
  // The line as the trader drew it, and the chart's loads of its lines so far.
  const DrawnLineRecord drawn = chart->LineIdentity(*chart->DrawnLines.Lines[0]);
  const uint32_t loads = chart->LineLoads;
  auto sameLine = [&] {
    if (chart->DrawnLines.LineCount == 0) return false;
    const DrawnLineRecord now = chart->LineIdentity(*chart->DrawnLines.Lines[0]);
    return std::memcmp(&now, &drawn, sizeof drawn) == 0;
  };
  auto nameTable = [&] {
    TMarketData *m1 = TDataIO::Market(1);
    m1->quotes[0].last = 777;
    RequestOperations().RequestNameTable(0);
    RequestOperations().RequestNameTable(1);
    ASSERT_TRUE(Until([&] { return m1->quotes[0].last == 0; })) << "no name table came";
  };
  auto reconnect = [&] {
    ASSERT_EQ(peer.DropPushConnections(), 1);
    ASSERT_TRUE(Until([] { return RealTimeLink() == nullptr; }));
    Run(1000);
    ASSERT_NE(RealTimeLink(), nullptr) << "no reconnect";
    ASSERT_TRUE(Until([&] { return peer.PushConnections() == 1; }));
  };
  auto newDay = [&] {
    for (int c = 0; c < market->CategoryCount(); ++c) {
      market->tradingDate[c] = market->clock;
      PackedDatePrevDay(market->tradingDate[c]);
    }
    do {
      Run(1000);
    } while (TMFrame::timerState.tickCount % 63 != 0);
    ASSERT_EQ(PackTimeDate(market->tradingDate[stk.category]), PackTimeDate(market->clock)) << "no new day";
    TMFrame::timerState.nameTableCountdown = 0;
  };
  bool shown = false;
  driver.AnswerNextModal([&] {
    TCustomForm *dialog = driver.ActiveForm();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Caption(), "自画线属性");
    shown = true;
    for (const auto &arrive : {std::function<void()>(nameTable), std::function<void()>(reconnect),
                               std::function<void()>(newDay)}) {
      arrive();
      if (HasFatalFailure()) break;
      Run(1000);
      EXPECT_EQ(chart->DrawnLines.LineCount, 1u);
      EXPECT_EQ(chart->LineLoads, loads) << "the chart's lines were made anew under its dialog";
      EXPECT_TRUE(sameLine());
    }
    driver.PressKey("Esc");
    if (dialog->ModalResult() == mrNone) dialog->SetModalResult(mrCancel);
  });
  driver.AnswerPopupMenu(chart->N35->Command());
  driver.RightClick(chart, InMainPane(0.25));
  ASSERT_TRUE(shown);
  Run(2000);
  // Reloaded once the dialog was closed: the line read again from the file.
  ASSERT_EQ(chart->DrawnLines.LineCount, 1u);
  EXPECT_GT(chart->LineLoads, loads);
  EXPECT_TRUE(sameLine());
}

// The instrument chooser of "商品叠加" (Ctrl+O on the technical chart) is modal too: the
// function keys reach nothing behind it, but a typed code opens the keyboard wizard over
// it, and the wizard's instrument is the chooser's (the chart overlays it); a command
// chosen in the wizard there ("81" and Enter) runs nothing.
TEST_F(RoadModalKeys, RoadTheInstrumentChooserTakesTheWizardsInstrumentAndNothingElse) {
  StartTrading();
  if (HasFatalFailure()) return;
  TTechForm *chart = OpenTechnicalChart();
  ASSERT_NE(chart, nullptr);
  ASSERT_GE(account.contracts.size(), 2u);
  const std::string other = account.contracts[1].code;
  ClickActiveView();
  const Behind before = Snapshot();
  struct Round {
    std::string typed;       // typed into the chooser (its first character opens the wizard)
    bool overlaid;           // the chooser closed with the wizard's instrument
  } rounds[] = {{"81", false}, {other, true}};
  for (const Round &r : rounds) {
    SCOPED_TRACE(r.typed);
    bool chooser = false, wizard = false;
    driver.AnswerNextModal([&] {
      TCustomForm *dialog = driver.ActiveForm();
      ASSERT_NE(dialog, nullptr);
      chooser = dialog->Caption() == "选择商品";
      ASSERT_TRUE(chooser) << dialog->Caption();
      std::vector<std::string> nested;
      CatchNestedModals(nested);
      for (const char *key : {"F5", "F8", "F12", "F1"}) driver.PressKey(key);
      Run(1000);
      forms::ClearModalAnswers();
      EXPECT_TRUE(nested.empty()) << "opened " << (nested.empty() ? "" : nested.front());
      ExpectUnchanged(before, "the chooser open");
      driver.AnswerNextModal([&] {
        wizard = driver.ActiveForm() && driver.ActiveForm()->Caption() == "智能键盘";
        driver.TypeText(r.typed.substr(1));
        driver.Pump();
        driver.PressKey("Enter");
      });
      driver.TypeText(r.typed.substr(0, 1));
      Run(1000);
      if (!r.overlaid) {
        // Nothing happened behind the chooser, and it is still open.
        ExpectUnchanged(before, "the wizard's command over the chooser");
        EXPECT_EQ(dialog->ModalResult(), mrNone);
        driver.PressKey("Alt+F4");
      }
      if (dialog->ModalResult() == mrNone) dialog->SetModalResult(mrCancel);
    });
    driver.PressKey("Ctrl+O");
    Run(2000);
    EXPECT_TRUE(chooser) << "Ctrl+O opened no chooser";
    EXPECT_TRUE(wizard) << "the typed code opened no wizard over the chooser";
    bool overlaid = false;
    for (COverlappedStock *o = chart->chart.Overlays; o != nullptr; o = o->next)
      overlaid |= o->stkptr.market == sim::kBrokerContractMarket && o->stkptr.index == quotes->Index(other);
    EXPECT_EQ(overlaid, r.overlaid);
    ExpectUnchanged(before, "the chooser closed");
  }
}

}  // namespace
