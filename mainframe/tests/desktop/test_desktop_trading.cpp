// Trading on a desktop: the trading login typed with the keys alone, and the order
// confirmation of 买入 on top of the frame, answered 否 by its key and by a click, so that
// no order reaches the broker.
#include <string>

#include "mainframe/tests/desktop/DesktopSupport.h"
#include "platform/Gbk.h"
#include "tradepanel/OrderEntry.h"
#include "tradepanel/TTradePanel.h"

namespace {

// Drives one session from the start box through the trading login to an order that is declined
// twice. The helpers find controls on the panel and turn them into screen points or a focus test,
// and the test reads them through Ask before it sends keys or clicks. The steps depend on their
// order: the order entry is used only once the login has reached page 12, and the broker's
// requests are checked after the desktop run has ended.
class DesktopTrading : public DesktopTest {
 protected:
  // Looked up afresh on each call; null while there is no frame or its trading panel is not a
  // TTradePanel.
  TTradePanel *Panel() { return shown ? dynamic_cast<TTradePanel *>(shown->TradingPanel()) : nullptr; }
  // The middle in screen coordinates, as Click gets them: edges 100 and 180 give x 140. A missing
  // control or one without a window gives {-1, -1}.
  static POINT Centre(TWinControl *c) {
    RECT r{};
    if (!c || !c->HandleAllocated() || !GetWindowRect(c->Handle(), &r)) return POINT{-1, -1};
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // The control has the focus now.
  static bool Focused(DesktopUser &user, const std::function<TWinControl *()> &control) {
    // GetFocus answers for the calling thread only, so the lookup and the comparison are both made
    // inside Ask.
    return user.Ask<bool>([&] {
      TWinControl *c = control();
      return c && c->HandleAllocated() && GetFocus() == c->Handle();
    });
  }
};

TEST_P(DesktopTrading, ALoginByKeysAndAnOrderConfirmationOnTopThatNoAnswersByKeyAndByClick) {
  const std::string code = FreshContract();
  ASSERT_FALSE(code.empty());
  const sim::BrokerContract *contract = Contract(code);
  ASSERT_NE(contract, nullptr);
  const std::string price = PriceText(code, contract->price);
  RunDesktop([&](DesktopUser &user) {
    ASSERT_NE(StartBox(user), nullptr) << "the start box is hidden or without the keys";
    user.Key("Return");
    ASSERT_TRUE(user.Until([&] { return !user.Shown("系统消息").hwnd; }));
    HWND frameWindow = user.Ask<HWND>([&] { return shown->Handle(); });

    // The trading panel by its key; its login page takes the account and the password.
    user.Key("F12");
    ASSERT_TRUE(user.Until([&] { return user.Ask<bool>([&] { return Panel() && Panel()->PanelVisible(); }); }))
        << "F12 showed no trading panel";
    // Tab goes round the panel's controls to the account field.
    bool atAccount = false;
    for (int tab = 0; tab < 16 && !atAccount; ++tab) {
      // The focus is tested before each Tab, so a field that already has it is not tabbed past.
      // The short wait lets the last Tab take effect.
      atAccount = user.Until([&] { return Focused(user, [&] { return Panel()->XPEdit4; }); }, 300);
      if (!atAccount) user.Key("Tab");
    }
    EXPECT_TRUE(atAccount) << "Tab never reached the account field";
    user.Type(account.account);
    user.Key("Return");
    EXPECT_TRUE(user.Until([&] { return Focused(user, [&] { return Panel()->XPEdit5; }); }))
        << "Enter did not move to the password";
    user.Type(account.password);
    ShotScreen(user, "trading-login");
    // Read after the password was typed, so it also shows that none of those keys went into the
    // account field.
    EXPECT_EQ(user.Ask<std::string>([&] { return Panel()->XPEdit4->Text(); }), account.account);
    user.Key("Return");
    // The confirmation pages of the login, each by its button.
    bool trading = false;
    std::string pagesSeen;
    // The login may show a varying run of pages, so each round acts on the page it finds. With
    // pages 9, 1 and 12, it clicks XPButton50, then XPButton19, then stops, and pagesSeen reads "
    // 9 1 12". Eight rounds without page 12 fail the test.
    for (int step = 0; step < 8 && !trading; ++step) {
      int page = -1;
      ASSERT_TRUE(user.Until([&] {
        page = user.Ask<int>([&] { return Panel()->PageId(); });
        return page == 12 || page == 9 || page == 1 || page == 2 || page == 7 || page == 8;
      })) << "the login went nowhere, page " << page;
      pagesSeen += " " + std::to_string(page);
      if (page == 12) {
        trading = true;
        break;
      }
      const POINT confirm = user.Ask<POINT>([&] { return Centre(page == 9 ? Panel()->XPButton50 : Panel()->XPButton19); });
      user.Click(confirm.x, confirm.y);
      // Waits for the page to change, or the next round could read the old page and click its
      // button twice.
      ASSERT_TRUE(user.Until([&] { return user.Ask<int>([&] { return Panel()->PageId(); }) != page; }));
    }
    ASSERT_TRUE(trading) << "the login's pages:" << pagesSeen;

    // An order typed into the order entry; 买入 asks first.
    TOrderEntry *entry = user.Ask<TOrderEntry *>([&] { return Panel()->OrderEntry(); });
    ASSERT_NE(entry, nullptr);
    EXPECT_FALSE(user.Ask<bool>([&] { return entry->Shown().oneClick->Checked(); })) << "one-click ordering is on";
    const POINT contractBox = user.Ask<POINT>([&] { return Centre(entry->Shown().contract); });
    user.Click(contractBox.x, contractBox.y);
    user.Type(code);
    user.Key("Return");
    // A fatal failure inside a helper returns only from the helper; the macro makes it end this
    // session too.
    ASSERT_NO_FATAL_FAILURE(TypeOver(user, [&] { return entry->Shown().price; }, price));
    // The button depends on the entry's mode. Its position is read once and serves both rounds
    // below.
    const POINT buy = user.Ask<POINT>([&] { return Centre(entry->Simple() ? entry->XPButton1032 : entry->XPButton32); });
    // The order is typed only once, so the second round also needs the entry to ask again after
    // the first 否.
    for (const bool byKey : {true, false}) {
      user.Click(buy.x, buy.y);
      HWND box = nullptr;
      ASSERT_TRUE(user.Until([&] { return (box = user.Shown("确认").hwnd) != nullptr; }))
          << "买入 asked nothing; " << Describe(user) << "; price \""
          << platform::GbkToUtf8(user.Ask<std::string>([&] { return entry->Shown().price->Text(); })) << "\"";
      EXPECT_TRUE(user.Until([&] { return user.OnScreen(box); })) << "the confirmation is hidden";
      EXPECT_TRUE(user.Until([&] { return user.StacksAbove(box, frameWindow); })) << "the confirmation is under the frame";
      EXPECT_TRUE(user.Until([&] { return user.XFocus() == screen->XWindowOf(box); })) << "the confirmation has no keys";
      if (byKey) {
        ShotScreen(user, "order-confirmation");
        // The letter is the mnemonic in the button's caption, 否(&N).
        user.Key("n");
      } else {
        const POINT no = user.Ask<POINT>([&] { return ControlCentre("确认", "否(&N)"); });
        user.Click(no.x, no.y);
      }
      EXPECT_TRUE(user.Until([&] { return !user.Shown("确认").hwnd; })) << (byKey ? "N" : "a click on 否") << " left it up";
      EXPECT_TRUE(user.Until([&] { return user.Active() == frameWindow; }));
    }
    // Gives an order sent by mistake time to arrive before the broker's requests are checked.
    user.Idle(500);
  });
  EXPECT_TRUE(broker->RequestsOf("6021").empty()) << "an order reached the broker";
}

INSTANTIATE_TEST_SUITE_P(Desks, DesktopTrading, ::testing::Values(Desk::kBare, Desk::kOpenbox, Desk::kIcewm), DeskName);

}  // namespace
