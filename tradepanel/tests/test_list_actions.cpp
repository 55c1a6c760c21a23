// The order list's actions against the broker peer through the real plug-in: the double
// click (closing a filled opening order, cancelling, refusing), 改单, the selection into the
// entry, the refreshes with their interval and the context menus.
#include <gtest/gtest.h>

#include <cstring>

#include "frame/DialogParts.h"
#include "platform/Clock.h"
#include "platform/Menu.h"
#include "platform/ScreenBackend.h"
#include "trading/PendingOrders.h"
#include "trading/TradeGateEntries.h"
#include "tradepanel/tests/ListsTestSupport.h"

using namespace paneltest;
using namespace tradepanel;

namespace {

class ListActionsTest : public ListsTest {
 protected:
  void SetUp() override {
    ListsTest::SetUp();
    Params().SimpleUI = 0;
    panel_->SetPageId(kPageTodayOrders);
    panel_->Panel7Resize(nullptr);
    driver_.Pump();
    driver_.Click(Lists().XPRadioButton1);
    entry_ = panel_->OrderEntry();
    platform::MessageBoxScript::Clear();
    peer_.ClearRequestLog();
  }
  void TearDown() override {
    platform::UseRealClock();
    ListsTest::TearDown();
  }

  int OrderIndex(const char *ref) const {
    const EArray<CNorvOrderField> &o = engine_->Arrays().orders;
    for (int i = 0; i < o.GetSize(); ++i) {
      if (std::strcmp(o.GetItems()[i].orderRef, ref) == 0) return i;
    }
    return -1;
  }
  CNorvOrderField &Order(const char *ref) { return engine_->Arrays().orders.GetItems()[OrderIndex(ref)]; }
  // The row of an order (by reference; "-" for the pending order).
  int Row(const char *ref) {
    TXPListView *list = panel_->XPListView1;
    for (int r = 0; r < list->Items()->Count(); ++r) {
      if (Cell(list, r, kOrderNumber) == ref) return r;
    }
    return -1;
  }
  POINT RowPoint(int row) {
    const RECT r = panel_->XPListView1->Items()->Item(row)->DisplayRect(drBounds);
    return POINT{r.left + 20, (r.top + r.bottom) / 2};
  }
  void Select(const char *ref) {
    TXPListView *list = panel_->XPListView1;
    for (int r = 0; r < list->Items()->Count(); ++r) list->Items()->Item(r)->SetSelected(false);
    const int row = Row(ref);
    ASSERT_GE(row, 0) << ref;
    list->Items()->Item(row)->SetSelected(true);
  }
  // The pointer's place in the button, or {-1, -1} when it is elsewhere.
  static POINT PointerIn(TWinControl *button) {
    POINT p{};
    GetCursorPos(&p);
    ScreenToClient(button->Handle(), &p);
    if (p.x < 0 || p.y < 0 || p.x >= button->Width() || p.y >= button->Height()) return POINT{-1, -1};
    return p;
  }
  // The cancel requests the peer has had, once it has had at least `expected` (the plug-in
  // sends them on its own thread) or a short while has passed.
  size_t Requests(const char *code, size_t expected) {
    PumpUntil([&] { return peer_.RequestsOf(code).size() >= expected; }, expected ? 20000 : 200);
    platform::PumpUntilIdle();
    return peer_.RequestsOf(code).size();
  }
  size_t Cancels(size_t expected) { return Requests("6022", expected); }

  TOrderEntry *entry_ = nullptr;
};

TEST_F(ListActionsTest, DoubleClickClosesCancelsOrRefuses) {
  const CContractInfo &contract = TradableContracts().items[0];
  engine_->Arrays().orders.Add(
      MakePendingOrder(contract, NextPendingOrderNumber(engine_->Pending()), '0', '0', '1', 61000.5, 2));
  panel_->OnOrderRadioClick();
  const std::string filledContract = Order("1001").contract;
  const bool closeToday = IsCloseTodayExchange(Order("1001").exchange) != 0;
  struct Case {
    const char *name;
    const char *ref;        // the row double-clicked
    int clickToClose;
    char submitStatus;      // written into the order first (0: as it is)
    const char *box;        // the box shown, or null
    size_t cancels;         // cancel requests sent
  };
  const Case cases[] = {
      {"filled opening order, setting off", "1001", 0, 0, "撤单失败，委托处于不可撤状态。  ", 0},
      {"cancel already asked", "1002", 1, '1', "撤单失败，委托处于不可撤状态。  ", 0},
      {"pending order", "-", 1, 0, nullptr, 0},
      {"queueing order", "1002", 1, '3', nullptr, 1},
      {"filled opening order", "1001", 1, 0, nullptr, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    platform::MessageBoxScript::Clear();
    peer_.ClearRequestLog();
    Params().ClickOrderToClose = c.clickToClose;
    if (c.submitStatus) {
      Order(c.ref).submitStatus = c.submitStatus;
      panel_->OnOrderRadioClick();
    }
    if (std::strcmp(c.ref, "1002") == 0 && c.submitStatus == '1') EXPECT_EQ(Cell(panel_->XPListView1, Row("1002"), 7), "未成交，申请撤单");
    const int row = Row(c.ref);
    ASSERT_GE(row, 0);
    if (c.box) platform::MessageBoxScript::QueueAnswer(IDOK);
    driver_.DoubleClick(panel_->XPListView1, RowPoint(row));
    if (c.box) {
      ASSERT_EQ(platform::MessageBoxScript::Count(), 1u);
      EXPECT_EQ(platform::MessageBoxScript::Records()[0].text, c.box);
      EXPECT_EQ(platform::MessageBoxScript::Records()[0].caption, "失败");
    } else {
      EXPECT_EQ(platform::MessageBoxScript::Count(), 0u);
    }
    EXPECT_EQ(Cancels(c.cancels), c.cancels);
    EXPECT_EQ(panel_->Label13->Caption(), "提示: 双击未完成的委托即可撤单");
  }
  // The pending order went without the plug-in.
  for (int i = 0; i < engine_->Arrays().orders.GetSize(); ++i) EXPECT_NE(engine_->Arrays().orders.GetItems()[i].orderStatus, 'p');
  EXPECT_EQ(Row("-"), -1);
  // The filled buy-open became a sell close of its 3 units, price empty, pointer on its button.
  EXPECT_EQ(entry_->ComboBox1->Text(), filledContract);
  EXPECT_EQ(entry_->XPEdit1->Text(), "3");
  EXPECT_EQ(entry_->XPEdit2->Text(), "");
  EXPECT_EQ(entry_->ComboBox5->ItemIndex(), 0);
  // The pointer goes to the centre of 卖平今 or 卖平仓 (the list's own handler: the driver's
  // double click ends with the mouse back on the row).
  const POINT p = RowPoint(Row("1001"));
  Lists().XPListView1LButtonDblClk(p.x, p.y);
  TXPButton *close = closeToday ? entry_->XPButton2 : entry_->XPButton35;
  const POINT in = PointerIn(close);
  EXPECT_EQ(in.x, close->Width() / 2);
  EXPECT_EQ(in.y, close->Height() / 2);
}

TEST_F(ListActionsTest, OrderFilledWhileTheQuestionIsOpenIsNotCancelled) {
  Params().DirectCancelOrder = 0;
  const int row = Row("1002");
  ASSERT_GE(row, 0);
  const int remaining = Order("1002").volume - Order("1002").tradedVolume;
  bool asked = false;
  driver_.AnswerNextMessageBox(IDYES, [&] {
    asked = true;
    // The peer fills the order; its returns re-sort and change the array under the box.
    ASSERT_TRUE(peer_.FillOrder("1002", remaining));
    ASSERT_TRUE(PumpUntil([&] { return OrderIndex("1002") >= 0 && Order("1002").orderStatus == '0'; }));
  });
  driver_.DoubleClick(panel_->XPListView1, RowPoint(row));
  EXPECT_TRUE(asked);
  ASSERT_GE(platform::MessageBoxScript::Count(), 1u);
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].text, "撤销选中的委托吗？  ");
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].caption, "确认");
  EXPECT_EQ(Cancels(0u), 0u);
}

// A pending order double-clicked with the question on: while "撤销选中的委托吗？" is up its
// seat opens and the order is sent. "是" then cancels nothing on the trader's behalf (the
// order is live now, at the broker) and says so.
TEST_F(ListActionsTest, APendingOrderSentWhileTheQuestionIsUpIsNotCancelledAndTheTraderIsTold) {
  Params().DirectCancelOrder = 0;
  engine_->AutoOrdersEnabled = 1;
  const CContractInfo &contract = TradableContracts().items[0];
  const sim::BrokerContract *traded = nullptr;
  for (const sim::BrokerContract &c : account_.contracts)
    if (c.code == contract.contract) traded = &c;
  ASSERT_NE(traded, nullptr);
  std::string seat;
  for (const sim::BrokerExchange &e : account_.exchanges)
    if (e.code == contract.exchange) seat = e.firstSeat;
  ASSERT_FALSE(seat.empty());
  engine_->Arrays().orders.Add(
      MakePendingOrder(contract, NextPendingOrderNumber(engine_->Pending()), '0', '0', '1', traded->price, 1));
  panel_->OnOrderRadioClick();
  ASSERT_GE(Row("-"), 0);
  const size_t inserts = peer_.RequestsOf("6021").size();
  bool asked = false;
  driver_.AnswerNextMessageBox(IDYES, [&] {
    asked = true;
    peer_.PushSeatNotice(seat, "开盘");
    ASSERT_TRUE(PumpUntil([&] {
      return !HasPendingOrders(engine_->Arrays().orders) && peer_.RequestsOf("6021").size() == inserts + 1;
    }));
  });
  driver_.DoubleClick(panel_->XPListView1, RowPoint(Row("-")));
  ASSERT_TRUE(asked);
  const auto boxes = platform::MessageBoxScript::Records();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "撤销选中的委托吗？  ");
  EXPECT_EQ(boxes[1].text, "该预埋单已在开盘时自动申报，未撤单。如需撤单，请在委托列表中另行撤单。  ");
  EXPECT_EQ(boxes[1].caption, "提示");
  EXPECT_EQ(Cancels(0u), 0u);
  EXPECT_EQ(peer_.RequestsOf("6021").size(), inserts + 1);
  EXPECT_EQ(Row("-"), -1);
  EXPECT_EQ(panel_->Label13->Caption(), "提示: 双击未完成的委托即可撤单");
}

// 改单 on an order whose cancel was asked already: while "是否继续修改？" is up the order
// trades. The entry (of either layout) offers only what is left after the box, and nothing
// when the order traded whole.
TEST_F(ListActionsTest, ModifyOffersWhatTheOrderHasLeftAfterTheQuestions) {
  struct Case {
    const char *name;
    const char *ref;
    int tradedMeanwhile;  // -1: all that was left
    bool simple;          // the simple layout's entry, else the classic one
  };
  // 1002 queues untraded, 1004 is part traded.
  const Case cases[] = {
      {"one lot traded, the simple entry", "1002", 1, true},
      {"the rest traded, the classic entry", "1004", -1, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Params().SimpleUI = c.simple ? 1 : 0;
    panel_->Panel7Resize(nullptr);
    driver_.Pump();
    ASSERT_EQ(panel_->Panel1012->Visible(), c.simple);
    TXPEdit *volume = c.simple ? entry_->XPEdit1001 : entry_->XPEdit1;
    TXPComboBox *contract = c.simple ? entry_->ComboBox1001 : entry_->ComboBox1;
    ASSERT_GE(OrderIndex(c.ref), 0);
    Order(c.ref).submitStatus = '1';
    const CNorvOrderField before = Order(c.ref);
    const int left = before.volume - before.tradedVolume;
    const int fill = c.tradedMeanwhile < 0 ? left : c.tradedMeanwhile;
    ASSERT_GT(left, c.tradedMeanwhile < 0 ? 0 : fill);
    panel_->OnOrderRadioClick();
    Select(c.ref);
    volume->SetText("99");
    platform::MessageBoxScript::Clear();
    driver_.AnswerNextMessageBox(IDYES, [&] {
      ASSERT_TRUE(peer_.FillOrder(c.ref, fill));
      ASSERT_TRUE(PumpUntil([&] { return OrderIndex(c.ref) >= 0 && Order(c.ref).tradedVolume == before.tradedVolume + fill; }));
    });
    driver_.Click(Lists().XPButton30);
    const auto boxes = platform::MessageBoxScript::Records();
    ASSERT_GE(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "需要修改的委托处于不可撤状态。是否继续修改？  ");
    if (fill < left) {
      EXPECT_EQ(volume->Text(), std::to_string(left - fill));
      EXPECT_EQ(contract->Text(), std::string(before.contract));
    } else {
      // The broker's refusal of the cancel has a box of its own.
      EXPECT_EQ(volume->Text(), "99");
      int said = 0;
      for (const auto &b : boxes)
        if (b.text == "需要修改的委托已全部成交。  " && b.caption == "提示") ++said;
      EXPECT_EQ(said, 1);
    }
  }
}

TEST_F(ListActionsTest, ModifyCancelsAndPreparesTheEntry) {
  // Nothing selected.
  for (int r = 0; r < panel_->XPListView1->Items()->Count(); ++r) panel_->XPListView1->Items()->Item(r)->SetSelected(false);
  platform::MessageBoxScript::QueueAnswer(IDOK);
  driver_.Click(Lists().XPButton30);
  ASSERT_EQ(platform::MessageBoxScript::Count(), 1u);
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].text, "请先选择需要修改的委托。  ");

  // Cancel already asked: the question, "No" stops with nothing sent.
  platform::MessageBoxScript::Clear();
  Order("1002").submitStatus = '1';
  panel_->OnOrderRadioClick();
  Select("1002");
  platform::MessageBoxScript::QueueAnswer(IDNO);
  driver_.Click(Lists().XPButton30);
  ASSERT_EQ(platform::MessageBoxScript::Count(), 1u);
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].text, "需要修改的委托处于不可撤状态。是否继续修改？  ");
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].caption, " 确认");
  EXPECT_EQ(Cancels(0u), 0u);

  // A queueing sell-open: cancelled, its rest in the entry, the pointer on 卖开仓.
  platform::MessageBoxScript::Clear();
  Order("1002").submitStatus = '3';
  const CNorvOrderField queued = Order("1002");
  panel_->OnOrderRadioClick();
  Select("1002");
  driver_.Click(Lists().XPButton30);
  EXPECT_EQ(platform::MessageBoxScript::Count(), 0u);
  EXPECT_EQ(Cancels(1u), 1u);
  EXPECT_EQ(entry_->ComboBox1->Text(), std::string(queued.contract));
  EXPECT_EQ(entry_->XPEdit1->Text(), std::to_string(queued.volume - queued.tradedVolume));
  EXPECT_EQ(entry_->XPEdit2->Text(), "");
  EXPECT_EQ(entry_->CheckBox4->Checked(), queued.hedge != '1');
  EXPECT_EQ(PointerIn(entry_->XPButton33).x, entry_->XPButton33->Width() / 2);

  // A filled order: nothing cancelled, the contract's default volume.
  peer_.ClearRequestLog();
  Select("1001");
  driver_.Click(Lists().XPButton30);
  EXPECT_EQ(Cancels(0u), 0u);
  const CContractInfo *info = FindTradableContract(Order("1001").contract);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(entry_->XPEdit1->Text(), std::to_string(std::clamp(info->defaultVolume, 1, 32767)));
  EXPECT_EQ(PointerIn(entry_->XPButton32).x, entry_->XPButton32->Width() / 2);
}

TEST_F(ListActionsTest, SelectingARowSetsTheEntryContract) {
  TXPListView *list = panel_->XPListView1;
  for (int r = 0; r < list->Items()->Count(); ++r) {
    const std::string contract = Cell(list, r, kOrderContract);
    list->Items()->Item(r)->SetSelected(true);
    EXPECT_EQ(entry_->ComboBox1->Text(), contract);
    EXPECT_EQ(entry_->ComboBox1->Items()->Strings(entry_->ComboBox1->ItemIndex()), contract);
    list->Items()->Item(r)->SetSelected(false);
  }
  panel_->XPListView2->Items()->Item(0)->SetSelected(true);
  EXPECT_EQ(entry_->ComboBox1->Text(), Cell(panel_->XPListView2, 0, kTradeContract));
}

TEST_F(ListActionsTest, RefreshIntervalAndRunningFlag) {
  platform::UseTestClock(5000, SYSTEMTIME{2026, 12, 2, 15, 10, 0, 0, 0});
  auto settled = [&] {
    return PumpUntil([&] {
      return panel_->RefreshMark() == 0 && engine_->Arrays().orders.GetSize() == 4 &&
             engine_->Arrays().trades.GetSize() == 2 && PositionList().GetSize() > 0;
    });
  };
  // The user's refresh runs the whole chain again.
  driver_.Click(Lists().XPButton4);
  EXPECT_EQ(platform::MessageBoxScript::Count(), 0u);
  EXPECT_EQ(Requests("6019", 1u), 1u);
  ASSERT_TRUE(settled());
  EXPECT_EQ(panel_->XPListView1->Items()->Count(), 4);
  EXPECT_EQ(panel_->XPListView2->Items()->Count(), 2);

  // Within the interval a user refresh is refused on any page; the engine's is not.
  platform::AdvanceTestClock(9999);
  struct Case {
    int page;
    TXPButton *button;
  };
  for (const Case &c : {Case{kPageTodayOrders, Lists().XPButton4}, Case{kPageTodayTrades, Lists().XPButton20}}) {
    panel_->SetPageId(c.page);
    driver_.Pump();
    platform::MessageBoxScript::Clear();
    platform::MessageBoxScript::QueueAnswer(IDOK);
    driver_.Click(c.button);
    ASSERT_EQ(platform::MessageBoxScript::Count(), 1u);
    EXPECT_EQ(platform::MessageBoxScript::Records()[0].text.rfind("为减轻对交易服务器的压力，两次查询之间应间隔 10 秒。", 0), 0u);
    EXPECT_EQ(Requests("6019", 1u), 1u);
  }
  platform::MessageBoxScript::Clear();
  Lists().XPButton4Click(nullptr);
  EXPECT_EQ(platform::MessageBoxScript::Count(), 0u);
  EXPECT_EQ(Requests("6019", 2u), 2u);
  ASSERT_TRUE(PumpUntil([&] { return engine_->Arrays().orders.GetSize() == 4; }));

  // After the interval, while a refresh runs: the second refusal.
  platform::AdvanceTestClock(1);
  panel_->SetPageId(kPageTodayOrders);
  driver_.Pump();
  panel_->SetRefreshMark(1);
  platform::MessageBoxScript::QueueAnswer(IDOK);
  driver_.Click(Lists().XPButton4);
  ASSERT_EQ(platform::MessageBoxScript::Count(), 1u);
  EXPECT_EQ(platform::MessageBoxScript::Records()[0].text.rfind("前次查询尚未完成，请稍后重试。", 0), 0u);
  panel_->SetRefreshMark(0);

  // The engine's trade refresh refills the trade list alone.
  peer_.ClearRequestLog();
  Lists().XPButton20Click(nullptr);
  EXPECT_EQ(panel_->Label15->Caption(), "正在查询当日成交...");
  ASSERT_TRUE(PumpUntil([&] { return panel_->XPListView2->Items()->Count() == 2; }));
  EXPECT_EQ(Requests("6019", 0u), 0u);
}

TEST_F(ListActionsTest, ContextMenus) {
  // The order list's menu: its items, the quick actions offered also on an order with no
  // fills (each looks for filled opening orders in the whole selection).
  Select("1002");
  platform::PopupMenuScript::Clear();
  driver_.AnswerPopupMenu("全部撤单(&A)");
  driver_.RightClick(panel_->XPListView1, RowPoint(Row("1002")));
  auto shown = platform::PopupMenuScript::Shown();
  ASSERT_EQ(shown.size(), 1u);
  std::vector<std::string> captions;
  for (const auto &item : shown[0].items) captions.push_back(item.text);
  EXPECT_EQ(captions, (std::vector<std::string>{"刷新(&R)", "", "撤单(&Q)", "全部撤单(&A)", "改单(&M)", "", "快捷平仓(&C)",
                                                "快捷反手(&O)", "快捷锁仓(&L)"}));
  EXPECT_EQ(shown[0].items[6].state & MFS_GRAYED, 0u);
  EXPECT_EQ(Cancels(2u), 2u);  // the queueing and the part-filled order

  // The entry's 全部撤单 does the same: here a pending order goes.
  engine_->Arrays().orders.Add(MakePendingOrder(TradableContracts().items[0],
                                                NextPendingOrderNumber(engine_->Pending()), '0', '0', '1', 61000.5, 2));
  panel_->OnOrderRadioClick();
  ASSERT_GE(Row("-"), 0);
  ASSERT_TRUE(entry_->XPButton38->Visible());
  driver_.Click(entry_->XPButton38);
  EXPECT_EQ(Row("-"), -1);

  // With a handler a quick action runs on a filled opening order.
  int closes = 0;
  Lists().XPButton40Click = [&](TObject *) { ++closes; };
  Select("1001");
  platform::PopupMenuScript::Clear();
  driver_.AnswerPopupMenu("快捷平仓(&C)");
  driver_.RightClick(panel_->XPListView1, RowPoint(Row("1001")));
  EXPECT_EQ(closes, 1);

  // The strip's menu on page 12: the current filter checked, the other chosen.
  panel_->SetPageId(kPageTrading);
  driver_.Pump();
  const bool cancellable = Lists().FilterOf(kPageTrading) == 1;
  platform::PopupMenuScript::Clear();
  driver_.AnswerPopupMenu(cancellable ? "当日委托(&O)" : "可撤单(&C)");
  driver_.RightClick(panel_->OwnerDrawPanel2, POINT{10, 10});
  shown = platform::PopupMenuScript::Shown();
  ASSERT_EQ(shown.size(), 1u);
  ASSERT_EQ(shown[0].items.size(), 2u);
  EXPECT_EQ(shown[0].items[0].text, "当日委托(&O)");
  EXPECT_EQ((shown[0].items[cancellable ? 1 : 0].state & MFS_CHECKED) != 0, true);
  EXPECT_EQ(Lists().FilterOf(kPageTrading), cancellable ? 0 : 1);
  EXPECT_EQ(Lists().XPRadioButton2->Checked(), !cancellable);
}

// On a screen that shows pictures the order list's menu is a drawn popup window.
class PicturesScreen : public platform::HeadlessScreen {
 public:
  bool WantsFrames() const override { return true; }
  void Present(HWND, const platform::Surface &) override {}
};

TEST_F(ListActionsTest, MenuPicture) {
  panel_->SetPageId(kPageTrading);
  driver_.Click(panel_->OwnerDrawPanel2, POINT{10, 5});
  driver_.Pump();
  platform::SetScreenBackend(std::make_unique<PicturesScreen>());
  bool drawn = false;
  driver_.AnswerNextModal([&] {
    POINT at = RowPoint(0);
    ClientToScreen(panel_->XPListView1->Handle(), &at);
    HWND popup = WindowFromPoint(POINT{at.x + 10, at.y + 10});
    TWinControl *window = popup ? FindControl(popup) : nullptr;
    if (window && driver_.FindText(window, "全部撤单(A)").has_value()) {
      drawn = true;
      const RECT r = window->BoundsRect();
      // The whole panel with the menu over it.
      platform::Surface picture = driver_.Picture(panel_->Panel7);
      platform::SaveSurfacePng(picture, Png("tradepanel_lists_menu_panel.png").c_str());
      platform::SaveSurfacePng(driver_.Picture(window), Png("tradepanel_lists_menu.png").c_str());
      EXPECT_GT(r.bottom - r.top, 100);
    }
    driver_.PressKey("Esc");
  });
  driver_.RightClick(panel_->XPListView1, RowPoint(0));
  platform::SetScreenBackend(nullptr);
  EXPECT_TRUE(drawn);
  driver_.SavePng(panel_->Panel7, Png("tradepanel_lists_actions_page12.png"));
}

}  // namespace

namespace {

TEST_F(ListActionsTest, SelectedRowColoursFollowTheFocus) {
  TXPListView *list = panel_->XPListView1;
  Select("1002");
  const int row = Row("1002");
  const RECT r = list->Items()->Item(row)->DisplayRect(drBounds);
  // Inside the 状态 column, clear of its text.
  int x = r.left;
  for (int c = 0; c < 7; ++c) x += list->Columns()->Items(c)->Width();
  x += list->Columns()->Items(7)->Width() - 3;
  const POINT p{x, (r.top + r.bottom) / 2};
  struct Case {
    bool focused;
    int background, text;
  };
  for (const Case &c : {Case{true, COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT}, Case{false, COLOR_BTNFACE, COLOR_WINDOWTEXT}}) {
    SCOPED_TRACE(c.focused);
    if (c.focused) {
      list->SetFocus();
    } else {
      Lists().XPButton1->SetFocus();
    }
    list->Invalidate();
    driver_.Pump();
    EXPECT_EQ(driver_.PixelAt(list, p), static_cast<TColor>(GetSysColor(c.background)));
    // The selected row's 买卖 text takes the selection's text colour, not red or green.
    const std::string side = Cell(list, row, kOrderDirection);
    bool found = false;
    for (const auto &t : driver_.DrawnTexts(list)) {
      if (t.text == side && t.rect.top >= r.top && t.rect.bottom <= r.bottom + 1) {
        EXPECT_EQ(t.color, static_cast<COLORREF>(GetSysColor(c.text)));
        found = true;
      }
    }
    EXPECT_TRUE(found);
  }
}

}  // namespace

namespace {

TEST_F(ListActionsTest, QueryResultsOnStatusLinesBoxesAndTheLoginPage) {
  using Query = TOrderTradeLists::ListQuery;
  const Query orders{kPageContracts, 0, kPageTodayOrders, "查询当日委托失败 (%i) ", "提示", "正在查询当日委托..."};
  const Query trades{kPageOrders, 1, kPageTodayTrades, "查询当日成交失败 (%i) ", "错误", "正在查询当日成交..."};
  struct Case {
    const char *name;
    const Query *query;
    int page, result;
    TLabel *TTradePanel::*label;
    const char *text;
    bool red;
    const char *boxTitle;  // null: no box
  };
  const Case cases[] = {
      {"orders sent", &orders, kPageTodayOrders, 0, &TTradePanel::Label13, "正在查询当日委托...", false, nullptr},
      {"orders failed in front", &orders, kPageTodayOrders, 7, &TTradePanel::Label13, "查询当日委托失败 (7) ", true, nullptr},
      {"orders failed behind", &orders, kPageTrading, 7, &TTradePanel::Label13, "查询当日委托失败 (7) ", true, "提示"},
      {"trades sent", &trades, kPageTodayTrades, 0, &TTradePanel::Label15, "正在查询当日成交...", false, nullptr},
      {"trades failed in front", &trades, kPageTodayTrades, 9, &TTradePanel::Label15, "查询当日成交失败 (9) ", true, nullptr},
      {"trades failed behind", &trades, kPageTrading, 9, &TTradePanel::Label15, "查询当日成交失败 (9) ", true, "错误"},
      // In the login chain the session ends and the login page tells why.
      {"orders failed logging in", &orders, kPageContracts, 5, &TTradePanel::Label10, "查询当日委托失败 (5) ", false, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    platform::MessageBoxScript::Clear();
    panel_->SetPageId(c.page);
    panel_->SetRefreshMark(1);
    if (c.boxTitle) platform::MessageBoxScript::QueueAnswer(IDOK);
    Lists().ShowQueryResult(*c.query, c.result);
    TLabel *label = (*panel_).*(c.label);
    EXPECT_EQ(label->Caption(), c.text);
    if (c.label != &TTradePanel::Label10) {
      EXPECT_TRUE(label->Visible());
      EXPECT_EQ(label->Font()->Color(), c.red ? clRed : clBlue);
    }
    if (c.boxTitle) {
      ASSERT_EQ(platform::MessageBoxScript::Count(), 1u);
      EXPECT_EQ(platform::MessageBoxScript::Records()[0].text, c.text);
      EXPECT_EQ(platform::MessageBoxScript::Records()[0].caption, c.boxTitle);
    } else {
      EXPECT_EQ(platform::MessageBoxScript::Count(), 0u);
    }
    EXPECT_EQ(panel_->RefreshMark(), c.result != 0 ? 0 : 1);
  }
  EXPECT_EQ(panel_->PageId(), kPageLogin);
}

}  // namespace

namespace {

// The simple layout's controls under their names on Panel1012 (as the simple entry makes
// them): the list fills them by name.
TEST_F(ListActionsTest, FilledOrderPreparedInTheSimpleLayout) {
  TOrderEntry *entry = panel_->OrderEntry();
  TWinControl *p = panel_->Panel1012;
  TXPComboBox *contract = entry->ComboBox1001;
  std::vector<std::string> exits;
  contract->OnExit = [&](TObject *s) { exits.push_back(s ? "user" : "none"); };
  TXPComboBox *kind = entry->ComboBox1002;
  kind->SetItemIndex(0);
  TXPCheckBox *hedge = entry->CheckBox1004;
  hedge->SetChecked(true);
  TXPEdit *volume = entry->XPEdit1001;
  TXPPriceEdit *price = entry->XPEdit1002;
  price->SetText("61000");
  TXPComboBox *type = entry->ComboBox1005;
  type->SetItemIndex(1);
  TXPButton *sell = entry->XPButton1033;
  Params().SimpleUI = 1;
  panel_->Panel7Resize(nullptr);
  driver_.Pump();
  ASSERT_TRUE(p->Visible());

  const CNorvOrderField filled = Order("1001");
  const bool closeToday = IsCloseTodayExchange(filled.exchange) != 0;
  const POINT at = RowPoint(Row("1001"));
  // The double click's presses put the keys on the list first (leaving the contract box).
  panel_->XPListView1->SetFocus();
  exits.clear();
  Lists().XPListView1LButtonDblClk(at.x, at.y);
  EXPECT_EQ(contract->Text(), std::string(filled.contract));
  EXPECT_EQ(exits, (std::vector<std::string>{"none"}));
  EXPECT_EQ(kind->ItemIndex(), closeToday ? 1 : 2);
  EXPECT_EQ(hedge->Checked(), filled.hedge != '1');
  EXPECT_EQ(volume->Text(), "3");
  EXPECT_EQ(price->Text(), "");
  EXPECT_EQ(type->ItemIndex(), 0);
  EXPECT_EQ(PointerIn(sell).x, sell->Width() / 2);
  // A selected row's contract goes into the simple layout's box.
  exits.clear();
  panel_->XPListView2->Items()->Item(0)->SetSelected(true);
  EXPECT_EQ(contract->Text(), Cell(panel_->XPListView2, 0, kTradeContract));
  EXPECT_EQ(exits, (std::vector<std::string>{"none"}));
}


// What the lists prepare in the entry (改单, the double click) shows in the quick-deal bar
// as well, in either layout: the bar never keeps an older contract, volume or price.
TEST_F(ListActionsTest, PreparedEntryShowsInTheQuickDealBar) {
  TXPComboBox *barContract = entry_->XPComboBox8;
  TXPEdit *barVolume = entry_->XPEdit12;
  TXPPriceEdit *barPrice = entry_->XPPriceEdit2;
  ASSERT_NE(barContract, nullptr);
  ASSERT_NE(barVolume, nullptr);
  ASSERT_NE(barPrice, nullptr);
  Params().ClickOrderToClose = 1;
  struct Case {
    const char *name;
    int simpleUI;
    const char *ref;  // the order prepared
    bool modify;      // 改单, else the double click
  };
  const Case cases[] = {
      {"改单 of a queueing order", 0, "1002", true},
      {"double click on a filled opening order", 0, "1001", false},
      {"double click in the simple layout", 1, "1001", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Params().SimpleUI = c.simpleUI;
    panel_->Panel7Resize(nullptr);
    driver_.Pump();
    // An older entry in the bar, written without its handlers.
    const TNotifyEvent contractChange = std::move(barContract->OnChange);
    const TNotifyEvent volumeChange = std::move(barVolume->OnChange);
    const TNotifyEvent priceChange = std::move(barPrice->OnChange);
    barContract->OnChange = nullptr;
    barVolume->OnChange = nullptr;
    barPrice->OnChange = nullptr;
    barContract->SetItemIndex(-1);
    barContract->SetText("");
    barVolume->SetText("77");
    barPrice->SetText("12345");
    barContract->OnChange = contractChange;
    barVolume->OnChange = volumeChange;
    barPrice->OnChange = priceChange;

    const std::string contract = Order(c.ref).contract;
    if (c.modify) {
      Order(c.ref).submitStatus = '3';
      panel_->OnOrderRadioClick();
      Select(c.ref);
      driver_.Click(Lists().XPButton30);
    } else {
      const POINT at = RowPoint(Row(c.ref));
      Lists().XPListView1LButtonDblClk(at.x, at.y);
    }
    TXPComboBox *shownContract = c.simpleUI ? entry_->ComboBox1001 : entry_->ComboBox1;
    TXPEdit *shownVolume = c.simpleUI ? entry_->XPEdit1001 : entry_->XPEdit1;
    TXPPriceEdit *shownPrice = c.simpleUI ? entry_->XPEdit1002 : entry_->XPEdit2;
    ASSERT_EQ(shownContract->Text(), contract);
    EXPECT_EQ(barContract->Text(), contract);
    EXPECT_NE(shownVolume->Text(), "77");
    EXPECT_EQ(barVolume->Text(), shownVolume->Text());
    EXPECT_EQ(barPrice->Text(), "");
    EXPECT_EQ(barPrice->Enabled(), shownPrice->Enabled());
  }
}

}  // namespace
