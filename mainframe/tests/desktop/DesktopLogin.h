// The desktop with the trading panel's login typed by keys: the panel, where the keys are,
// the keyboard wizard, and the password as the screen's pixels show it.
#pragma once

#include <functional>
#include <string>

#include "forms/TControl.h"
#include "mainframe/tests/desktop/DesktopSupport.h"
#include "tradepanel/TTradePanel.h"

class DesktopLoginTest : public DesktopTest {
 protected:
  static constexpr const char *kWizard = "智能键盘";

  TTradePanel *Panel() { return shown ? dynamic_cast<TTradePanel *>(shown->TradingPanel()) : nullptr; }
  int Kind(DesktopUser &user) { return user.Ask<int>([&] { return ActiveViewKind(); }); }
  bool WizardShown(DesktopUser &user) { return user.Shown(kWizard).hwnd != nullptr; }
  // The control, or a window in it, has the keys.
  bool Focused(DesktopUser &user, const std::function<TWinControl *()> &control) {
    return user.Ask<bool>([&] {
      TWinControl *c = control();
      const HWND focus = GetFocus();
      return c && c->HandleAllocated() && focus && (focus == c->Handle() || IsChild(c->Handle(), focus));
    });
  }

  // F12 shows the trading panel with the keys in the customer number; the customer number,
  // Tab and the password typed blind (Enter not yet pressed).
  void OpenTheLoginAndTypeBlind(DesktopUser &user) {
    user.Key("F12");
    ASSERT_TRUE(user.Until([&] { return user.Ask<bool>([&] { return Panel() && Panel()->PanelVisible(); }); }))
        << "F12 showed no trading panel";
    ASSERT_TRUE(user.Until([&] { return Focused(user, [&] { return Panel()->XPEdit4; }); }))
        << "the customer number does not have the keys";
    ASSERT_NO_FATAL_FAILURE(TypeLoginBlind(user, true));
  }

  // Where the keys are on the login page: the customer number (when `withNumber`), Tab,
  // then the password digit by digit, as a trader types them blind; no wizard opens.
  void TypeLoginBlind(DesktopUser &user, bool withNumber) {
    if (withNumber) {
      user.Type(account.account);
      user.Idle(100);
      EXPECT_FALSE(WizardShown(user)) << "the customer number opened the keyboard wizard";
      user.Key("Tab");
      ASSERT_TRUE(user.Until([&] { return Focused(user, [&] { return Panel()->XPEdit5; }); }))
          << "Tab did not move to the password";
    }
    for (const char digit : account.password) {
      user.Type(std::string(1, digit));
      user.Idle(60);
      EXPECT_FALSE(WizardShown(user)) << "a password digit opened the keyboard wizard";
    }
    user.Idle(300);
  }

  // The screen's pixels: the password's digits nowhere on it in the password edit's font,
  // the edit showing as many stars where it stands.
  void ExpectPasswordHiddenOnTheScreen(DesktopUser &user, const std::string &password, const char *when) {
    HFONT font = user.Ask<HFONT>([&] { return Panel()->XPEdit5->Font()->Handle(); });
    const TextInk digits = user.Ask<TextInk>([&] { return InkOf(font, password); });
    const TextInk stars = user.Ask<TextInk>([&] { return InkOf(font, std::string(password.size(), '*')); });
    ASSERT_GT(digits.width, 0);
    RECT edit{};
    user.Gui([&] { GetWindowRect(Panel()->XPEdit5->Handle(), &edit); });
    platform::Surface shot;
    ASSERT_TRUE(user.ReadScreen(&shot));
    const POINT clear = FindInk(shot, digits, RECT{0, 0, shot.width, shot.height});
    EXPECT_LT(clear.x, 0) << when << ": the screen shows the password at " << clear.x << "," << clear.y;
    // The reading itself: the customer number shows in clear where its edit stands.
    HFONT numberFont = user.Ask<HFONT>([&] { return Panel()->XPEdit4->Font()->Handle(); });
    const TextInk number = user.Ask<TextInk>([&] { return InkOf(numberFont, account.account); });
    RECT numberEdit{};
    user.Gui([&] { GetWindowRect(Panel()->XPEdit4->Handle(), &numberEdit); });
    EXPECT_GE(FindInk(shot, number, numberEdit).x, 0) << "the customer number is not read on the screen";
    EXPECT_GE(FindInk(shot, stars, edit).x, 0) << when << ": the password edit does not show its stars";
  }
};
