// The trading panel comes back whole however often it is closed and opened again: F12 on
// the board shows it, "退出", "关闭交易" or "关闭" closes the session and hides it, over and
// over, logged in and not, while the quote peer pushes deals and the broker peer pushes
// order and trade returns. Every time F12 brings up the login page, which takes the user's
// click and keys (the press on "关闭交易", whose release came while the question was up,
// keeps no hold on the mouse); every login shows the positions with 开仓均价 and 浮动盈亏,
// and an order on a listed contract goes out.
#include <string>
#include <vector>

#include "mainframe/tests/road/RoadTradingSupport.h"
#include "platform/MessageBox.h"
#include "tradepanel/OrderEntry.h"

namespace {

class RoadTradingReopen : public RoadTradingViews {
 protected:
  // F12 typed on the quote board.
  void PressF12() {
    TReport *board = Board();
    ASSERT_NE(board, nullptr);
    board->DrawGrid1->SetFocus();
    driver.PressKey("F12");
    driver.Pump();
  }
  // A click on "关闭交易" of the navigation tree, whose question (asked once trading runs)
  // comes up on the press, so that the button comes up while the question is shown, as a
  // hand does; or a click on the panel's "关闭", whose question comes on the release. The
  // question is answered yes.
  void CloseTrading(TTradePanel *panel, bool fromTree) {
    platform::MessageBoxScript::Clear();
    if (fromTree) {
      TTreeNodes *nodes = panel->XPTreeView1->Items();
      TTreeNode *node = nullptr;
      for (int i = 0; i < nodes->Count(); ++i)
        if (nodes->Item(i)->Text() == "关闭交易") node = nodes->Item(i);
      ASSERT_NE(node, nullptr);
      ASSERT_TRUE(panel->XPTreeView1->Visible());
      const RECT r = node->DisplayRect(true);
      TControl *tree = panel->XPTreeView1;
      const POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
      driver.AnswerNextMessageBox(IDYES, [this, tree, at] { driver.MouseUp(tree, at); });
      driver.MouseDown(tree, at);
    } else {
      ASSERT_TRUE(panel->SpeedButton1->Visible());
      driver.AnswerNextMessageBox(IDYES);
      driver.Click(panel->SpeedButton1);
    }
    driver.Pump();
    EXPECT_EQ(platform::MessageBoxScript::Count(), 1u);
    EXPECT_EQ(GetCapture(), nullptr) << "the mouse is still held";
  }
  // The login page takes the user's clicks and keys: a click into the account field, a
  // customer number typed, Down to the password (never to a trading page).
  void UseLoginPage(TTradePanel *panel) {
    driver.Click(panel->XPEdit4);
    EXPECT_EQ(GetFocus(), panel->XPEdit4->Handle());
    panel->XPEdit4->SetText("");
    driver.TypeText(account.account);
    driver.PressKey("Down");
    EXPECT_EQ(panel->PageId(), 0);
    EXPECT_EQ(panel->XPEdit4->Text(), account.account);
    EXPECT_EQ(GetFocus(), panel->XPEdit5->Handle());
  }
  // The login page as F12 shows it: shown, its controls usable, the server listed.
  void ExpectLoginPage(TTradePanel *panel, const std::string &when) {
    SCOPED_TRACE(when);
    ASSERT_TRUE(panel->PanelVisible());
    EXPECT_EQ(panel->PageId(), 0);
    EXPECT_TRUE(panel->Panel11->Visible());
    EXPECT_FALSE(panel->Panel4->Visible());
    EXPECT_TRUE(panel->XPButton5->Enabled());
    EXPECT_TRUE(panel->XPEdit5->Enabled());
    EXPECT_GE(panel->XPListBox1->Items()->Count(), 1);
    EXPECT_EQ(TradableContracts().count, 0);
  }
  // The text of a positions row's cell (0 the contract).
  static std::string PositionCell(TTradePanel *panel, int row, int column) {
    TListItem *item = panel->XPListView3->Items()->Item(row);
    return column == 0 ? item->Caption() : item->SubItems()->Strings(column - 1);
  }
  // Deals of the contracts pushed one after the other without waiting: the terminal takes
  // them while it goes on.
  void PushDeals(const std::vector<std::string> &codes, int step) {
    for (const std::string &code : codes) {
      const sim::BrokerContract *c = Contract(code);
      quotes->Deal(code, c->price + (step % 5 - 2) * c->tick);
    }
  }
};

TEST_F(RoadTradingReopen, RoadThePanelComesBackWholeAfterEveryCloseAndF12) {
  // A contract with a long position and two without anything.
  std::string held;
  for (const auto &p : account.positions)
    if (p.longVolume > 0 && held.empty()) held = p.contract;
  const std::string fresh = FreshContract("SHFE");
  const std::string other = FreshContract("DCE");
  ASSERT_FALSE(held.empty());
  ASSERT_FALSE(fresh.empty());
  ASSERT_FALSE(other.empty());
  const std::vector<std::string> moving = {held, fresh, other};

  ASSERT_TRUE(StartShown());
  TTradePanel *panel = Panel();
  ASSERT_NE(panel, nullptr);
  // A first start shows the panel on its login page; F12 hides it.
  ExpectLoginPage(panel, "a first start");
  PressF12();
  ASSERT_FALSE(panel->PanelVisible());

  // Not logged in: F12, then the login page's "退出" or F12 again, with deals arriving.
  for (int i = 0; i < 6; ++i) {
    PushDeals(moving, i);
    PressF12();
    ExpectLoginPage(panel, "not logged in, round " + std::to_string(i));
    PushDeals(moving, i + 1);
    if (i % 2 == 0) {
      driver.Click(panel->XPButton6);
      driver.Pump();
    } else {
      PressF12();
    }
    EXPECT_FALSE(panel->PanelVisible()) << i;
  }

  // Logged in: a deal, the positions, an order resting at the broker, then the close while
  // deals and the broker's fill of that order are on their way.
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("logged in, round " + std::to_string(i));
    PressF12();
    ExpectLoginPage(panel, "before the login");
    UseLoginPage(panel);
    ExpectLoginPage(panel, "after a click and keys");
    ASSERT_TRUE(LogInToTrading(panel));
    ASSERT_GT(TradableContracts().count, 0);

    // The positions with their open average and, after a deal, the floating profit.
    ASSERT_TRUE(Deal(held, Contract(held)->price + i * Contract(held)->tick));
    ASSERT_TRUE(Navigate(panel, "持仓"));
    Run(1000);
    ASSERT_TRUE(Until([&] { return panel->RefreshMark() == 0 && Position(held, '2') >= 0; }));
    ASSERT_EQ(panel->XPListView3->Items()->Count(), PositionList().GetSize());
    const int row = Position(held, '2');
    EXPECT_FALSE(PositionCell(panel, row, tradepanel::kPosOpenAverage).empty());
    EXPECT_FALSE(PositionCell(panel, row, tradepanel::kPosFloating).empty());
    for (int column : {tradepanel::kPosOpenAverage, tradepanel::kPosFloating})
      EXPECT_GT(panel->XPListView3->Columns()->Items(column)->Width(), 0) << column;
    Shot(panel->Panel7, "reopen_positions_" + std::to_string(i));

    // A limit buy below the market on a listed contract: it goes out and rests.
    ASSERT_TRUE(Navigate(panel, "交易"));
    driver.Pump();
    broker->ClearRequestLog();
    const size_t orders = broker->Account().orders.size();
    const sim::BrokerContract *c = Contract(fresh);
    BuyToOpen(panel, fresh, PriceText(fresh, c->price - 10 * c->tick), "1");
    EXPECT_TRUE(Until([&] { return broker->Account().orders.size() > orders; })) << "no order went out";
    EXPECT_EQ(broker->RequestsOf("6021").size(), 1u);
    for (const auto &box : platform::MessageBoxScript::Records())
      EXPECT_EQ(box.text.find("指定的合约不存在或不可交易"), std::string::npos) << box.text;
    EXPECT_EQ(panel->OrderEntry()->Label1005->Caption().find("指定的合约不存在或不可交易"), std::string::npos);
    const std::string ref = broker->Account().orders.back().ref;

    // The close while pushes are on their way: the fill of the order, deals.
    broker->FillOrder(ref, 1);
    PushDeals(moving, i);
    CloseTrading(panel, i % 2 == 0);
    PushDeals(moving, i + 3);
    EXPECT_FALSE(panel->PanelVisible());
    Run(1000);
    EXPECT_FALSE(panel->PanelVisible());
  }

  PressF12();
  ExpectLoginPage(panel, "at the end");
  UseLoginPage(panel);
  ExpectLoginPage(panel, "at the end, after a click and keys");
  Shot(panel->Panel7, "reopen_login_page");
}

}  // namespace
