// The census on the trading panel: its login page, each confirmation page of the login
// against the broker peer, then every page of the navigation in each order-entry layout
// (simple and classic, docked, floating with the quick-deal bar, folded with the bar), each
// page's tabs clicked in turn and the pop-ups of its lists opened by a right click; the
// settings dialog that switches the layout is walked on its tabs with its column and sound
// file dialogs, and the stop-loss/take-profit dialog of a position; a second login shows
// the login-time check of the stop set, walked too.
#include <string>

#include "mainframe/tests/census/CensusSupport.h"
#include "tradepanel/TOptionDlg.h"

namespace {

class CensusTrading : public CensusTest {
 protected:
  // The panel's login as a trader does it, each confirmation page walked before its
  // "确认"; true on the trading page.
  bool LogInWalking(TTradePanel *panel) {
    if (!panel->PanelVisible()) driver.Click(frame->ToolButton17);
    if (!panel->PanelVisible()) return false;
    census.WalkPart(panel->Panel7, "trading panel: login page", false);
    if (panel->XPListBox1->Items()->Count() < 1) return false;
    panel->XPListBox1->SetItemIndex(0);
    panel->XPEdit4->SetFocus();
    panel->XPEdit4->SetText("");
    driver.TypeText(account.account);
    driver.Click(panel->XPEdit5);
    for (char digit : account.password)
      for (TXPButton *b : panel->Keypad)
        if (b && b->Caption() == std::string(1, digit)) driver.Click(b);
    driver.Click(panel->XPButton5);
    std::set<int> walked;
    for (int step = 0; step < 20; ++step) {
      int page = -1;
      if (!Until([&] {
            page = panel->PageId();
            return page == 12 || ((page == 1 || page == 2 || page == 7 || page == 8 || page == 9) && !walked.count(page));
          }))
        return false;
      if (page == 12) return true;
      walked.insert(page);
      checkWalked |= page == 9;
      census.WalkPart(panel->Panel7, "trading panel: login page " + std::to_string(page), false);
      if (page == 9 && panel->XPListView5->Items()->Count() > 0) {
        // The check list's menu on its first row.
        const RECT r = panel->XPListView5->Items()->Item(0)->DisplayRect(drBounds);
        const POINT at{r.left + 8, (r.top + r.bottom) / 2};
        census.RightClickPopup(panel->XPListView5, "trading panel: login page 9", "right click on a row", &at);
      }
      driver.Click(page == 9 ? panel->XPButton50 : panel->XPButton19);
    }
    return false;
  }
  bool checkWalked = false;
  // The settings dialog from the navigation's "参数设置", walked on each tab; with
  // `switchLayout` its box of the simple layout is clicked and the dialog confirmed.
  void Settings(TTradePanel *panel, bool switchLayout) {
    WalkModal(
        "trading settings dialog", [&] { Navigate(panel, "参数设置"); },
        [&](TCustomForm *dialog) {
          auto *d = dynamic_cast<TOptionDlg *>(dialog);
          ASSERT_NE(d, nullptr);
          if (switchLayout) driver.Click(d->XPCheckBox14);
          driver.Click(switchLayout ? d->XPButton1 : d->XPButton2);
        });
  }
  // Every page of the navigation in the layout shown, walked under `layout`.
  void WalkPages(TTradePanel *panel, const std::string &layout) {
    static const char *const pages[] = {"交易", "当日委托", "当日成交", "持仓", "条件单", "查询", "事件日志", "银期转帐"};
    for (const char *page : pages) {
      if (!Navigate(panel, page)) continue;
      Run(1000);
      census.WalkPart(panel->Panel7, "trading panel, " + layout + ": " + page);
      // The orders' strip at the left of their list carries a menu of its own.
      if (std::string(page) == "交易" && census::Census::Reachable(panel->OwnerDrawPanel2)) {
        const POINT onStrip{6, panel->OwnerDrawPanel2->Height() / 2};
        census.RightClickPopup(panel->OwnerDrawPanel2, "trading panel, " + layout + ": 交易", "right click on the orders' strip",
                               &onStrip);
      }
      if (panel->OrderEntry() && panel->OrderEntry()->PanelQuickDeal &&
          census::Census::Reachable(panel->OrderEntry()->PanelQuickDeal))
        census.WalkPart(panel->OrderEntry()->PanelQuickDeal, "quick-deal bar, " + layout + ": " + page);
    }
    Navigate(panel, "交易");
    Shot(frame, "census_trading_" + layout);
  }
};

TEST_F(CensusTrading, EveryPageOfThePanelInEachLayoutHasSomethingBehindEachControl) {
  ASSERT_TRUE(StartShown());
  TTradePanel *panel = Panel();
  ASSERT_NE(panel, nullptr);
  census.SkipTabs(panel->XPTabControl1);
  ASSERT_TRUE(LogInWalking(panel));
  Run(2000);

  for (int round = 0; round < 2; ++round) {
    TOrderEntry *entry = panel->OrderEntry();
    ASSERT_NE(entry, nullptr);
    const std::string kind = entry->Simple() ? "simple" : "classic";
    WalkPages(panel, kind + ", docked");
    // Floating with the quick-deal bar, then folded with the bar.
    driver.Click(panel->SpeedButton3);
    driver.Pump();
    EXPECT_FALSE(panel->Docked());
    WalkPages(panel, kind + ", floating");
    driver.Click(panel->XPButton48);
    driver.Pump();
    EXPECT_EQ(panel->XPButton48->Tag(), 1);
    WalkPages(panel, kind + ", folded with the bar");
    driver.Click(panel->XPButton48);
    driver.Click(panel->SpeedButton3);
    driver.Pump();
    EXPECT_TRUE(panel->Docked());
    // The other layout through the settings dialog.
    Settings(panel, round == 0);
    if (round == 0) ASSERT_FALSE(entry->Simple());
  }
  // The settings dialog's column dialog and sound file dialog.
  WalkModal("trading settings dialog", [&] { Navigate(panel, "参数设置"); }, {}, [&](TCustomForm *dialog) {
    auto *d = dynamic_cast<TOptionDlg *>(dialog);
    ASSERT_NE(d, nullptr);
    WalkModal("column dialog", [&] { driver.Click(d->XPButtonSetcol); });
    WalkCommonDialog("sound file dialog", [&] { driver.Click(d->XPButton4); });
  });
  // The stop-loss/take-profit dialog of a held position, walked as a stop is set through
  // it; then the session closed and opened again: the login-time check lists the stop.
  std::string held;
  for (const auto &p : account.positions)
    if (p.longVolume > 0 && held.empty()) held = p.contract;
  ASSERT_FALSE(held.empty());
  ASSERT_NO_FATAL_FAILURE(SetStopThroughDialog(panel, held, Contract(held)->price / 2, 1, [&](TSetStopOrderDlg *d) {
    census.WalkForm(d, "stop-loss/take-profit dialog");
    Shot(d, "census_SetStopOrderDlg");
  }));
  platform::MessageBoxScript::Clear();
  platform::MessageBoxScript::QueueAnswer(IDYES);
  ASSERT_TRUE(Navigate(panel, "关闭交易"));
  Run(1000);
  ASSERT_EQ(panel->PageId(), 0);
  ASSERT_TRUE(LogInWalking(panel));
  EXPECT_TRUE(checkWalked) << "no login-time check";
  ExpectNothingDead();
}

}  // namespace
