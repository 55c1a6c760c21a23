// The keys on a desktop with the trading panel: the trading login typed blind (account,
// Tab, password, Enter) with no keyboard wizard and no digit of the password on the screen;
// after a dialog or a message box closes, and after full screen on and off, the keys are
// the chart's again, not the panel's, and the panel keeps its place;
// while one is open the keys held or typed reach nothing behind it;
// the F10 page takes Esc and Page Down with no click; after Alt+Tab away and back (the
// release of Alt gone to the window manager or another program) the keys work as before;
// full screen on and off while the login waits on its settlement statement ends the window
// manager's full screen and leaves the keys with the view.
#include <string>
#include <vector>

#include "forms/TControl.h"
#include "mainframe/FrameMenuBar.h"
#include "mainframe/tests/desktop/DesktopLogin.h"
#include "mainframe/tests/desktop/DesktopWmState.h"
#include "quoteviews/TTextForm.h"
#include "sim/quote/QuoteWire.h"
#include "tradepanel/TTradePanel.h"

namespace {

constexpr int kTradingPage = 12;
constexpr int kStatementPage = 1;  // the settlement statement, waiting for its 确认

// Ways to leave the program with Alt+Tab and come back; Alt's release goes elsewhere.
enum class Away {
  kAltTabAlone,     // Alt+Tab with nowhere else to go
  kOtherProgram,    // to another program's window and back
};

class DesktopKeys : public DesktopLoginTest {
 protected:
  // F5 on a chart switches to the other kind of chart.
  void ExpectF5SwitchesTheChart(DesktopUser &user) {
    const int chart = Kind(user);
    user.Key("F5");
    EXPECT_TRUE(user.Until([&] {
      const int now = Kind(user);
      return (now & 0x1000) && now != chart;
    })) << "F5 did not switch the chart";
  }

  // Closes the start box with Enter.
  void PastTheStartBox(DesktopUser &user) {
    ASSERT_NE(StartBox(user), nullptr) << "the start box is hidden or without the keys";
    user.Key("Return");
    ASSERT_TRUE(user.Until([&] { return !user.Shown("系统消息").hwnd; }));
  }

  // Types a code where the keys are (the wizard opens on its first character) and takes
  // the instrument with Enter: a chart of it.
  void ChartByKeys(DesktopUser &user, const std::string &code) {
    user.Type(code);
    ASSERT_TRUE(user.Until([&] { return WizardShown(user); })) << "no wizard for " << code;
    user.Key("Return");
    ASSERT_TRUE(user.Until([&] { return !WizardShown(user); }));
    ASSERT_TRUE(user.Until([&] { return (Kind(user) & 0x1000) != 0; })) << "no chart of " << code;
  }

  // Past the start box, the trading login typed blind, then the keys back to the views by
  // a click on the quote board and a chart of the code typed there.
  void ChartBesideThePanel(DesktopUser &user, const std::string &code) {
    PastTheStartBox(user);
    LogInBlind(user);
    RECT board{};
    HWND boardWindow = user.Ask<HWND>([&] { return ActiveViewWindow(); });
    user.Gui([&] { GetWindowRect(boardWindow, &board); });
    user.Click(board.left + 120, board.top + 60);
    ChartByKeys(user, code);
  }

  // Alt pressed where the program has the keys (it has taken the press), Tab `tabs` times,
  // Alt released: under a window manager Tab and the release are the window manager's.
  void AltTabFromHere(DesktopUser &user, int tabs) {
    user.KeyDown("Alt_L");
    ASSERT_TRUE(user.Until([&] { return user.Ask<bool>([] { return GetAsyncKeyState(VK_MENU) < 0; }); }));
    for (int i = 0; i < tabs; ++i) user.Key("Tab");
    user.KeyUp("Alt_L");
  }

  // Leaves the window `back` that has the keys and comes back to it. Under a window
  // manager by Alt+Tab (to the other program's window `tabs` entries down the window
  // manager's list, and back from there); on a bare display the other program takes the
  // keyboard while Alt is down and gives it back.
  void AwayAndBack(DesktopUser &user, Away way, HWND back, unsigned long other, int tabs) {
    const unsigned long ours = screen->XWindowOf(back);
    if (way == Away::kAltTabAlone) {
      AltTabFromHere(user, 1);
    } else if (WithWindowManager()) {
      AltTabFromHere(user, tabs);
      ASSERT_TRUE(user.Until([&] { return user.XFocusAny() == other; }))
          << "Alt+Tab did not go to the other program";
      ASSERT_TRUE(user.Until([&] { return user.Active() == nullptr; })) << "the program kept the activation";
      user.Chord("Alt_L", "Tab");
    } else {
      user.KeyDown("Alt_L");
      ASSERT_TRUE(user.Until([&] { return user.Ask<bool>([] { return GetAsyncKeyState(VK_MENU) < 0; }); }));
      user.GiveFocus(other);
      ASSERT_TRUE(user.Until([&] { return user.Active() == nullptr; })) << "the program kept the activation";
      user.Key("Tab");
      user.KeyUp("Alt_L");
      user.GiveFocus(ours);
    }
    ASSERT_TRUE(user.Until([&] { return user.XFocus() == ours && user.Active() == back; }))
        << "the keyboard did not come back";
  }

  // F12, then the account, Tab, the password and Enter, and Enter on each confirmation
  // page after it up to `untilPage` (the trading page, or one the login stops at): the
  // keys alone, as a trader types them blind. While the password goes in, no wizard shows
  // and no text on the screen holds it.
  void LogInBlind(DesktopUser &user, int untilPage = kTradingPage) {
    ASSERT_NO_FATAL_FAILURE(OpenTheLoginAndTypeBlind(user));
    ShotScreen(user, "blind-login");
    EXPECT_EQ(user.Ask<std::string>([&] { return Panel()->XPEdit4->Text(); }), account.account);
    EXPECT_EQ(user.Ask<std::string>([&] { return Panel()->XPEdit5->Text(); }), account.password);
    ExpectPasswordHiddenOnTheScreen(user, account.password, "the trading login");
    user.Key("Return");
    ASSERT_NO_FATAL_FAILURE(ConfirmUntilTradingPage(user, [&] { return Panel()->PageId(); }, untilPage));
  }
};

TEST_P(DesktopKeys, TheTradingLoginIsTypedBlindWithNoWizardAndNoPasswordOnTheScreen) {
  RunDesktop([&](DesktopUser &user) {
    PastTheStartBox(user);
    LogInBlind(user);
    EXPECT_FALSE(WizardShown(user));
    HWND frameWindow = user.Ask<HWND>([&] { return shown->Handle(); });
    EXPECT_TRUE(user.Until([&] { return user.OnScreen(frameWindow); }));
    ShotScreen(user, "blind-login-done");
  });
}

TEST_P(DesktopKeys, WithTheTradingPanelShownTheChartHasTheKeysAgainAfterADialog) {
  ASSERT_GE(account.contracts.size(), 2u);
  const std::string first = account.contracts[0].code, second = account.contracts[1].code;
  RunDesktop([&](DesktopUser &user) {
    ChartBesideThePanel(user, first);
    struct Dialog {
      const char *item;     // of the 工具 menu
      const char *caption;  // of the window it opens
      const char *close;    // the key that closes it
    };
    const Dialog dialogs[] = {
        {"选项", "修改默认属性（仅对新建窗口有效）", "Escape"},
        {"预警设置", "预警设置", "Escape"},
        {"板块设置", "编辑板块", "Escape"},
        // No calculator is installed: a message box says so.
        {"计算器", "错误", "Return"},
    };
    for (const Dialog &d : dialogs) {
      SCOPED_TRACE(d.item);
      ToolsItem(user, d.item);
      HWND window = nullptr;
      ASSERT_TRUE(user.Until([&] { return (window = user.Shown(d.caption).hwnd) != nullptr; })) << "no " << d.caption;
      EXPECT_TRUE(user.Until([&] { return user.Active() == window; })) << d.caption << " has no keys";
      user.Key(d.close);
      ASSERT_TRUE(user.Until([&] { return !user.Shown(d.caption).hwnd; })) << d.close << " left " << d.caption << " up";
      // F5 is the chart's: the other kind of chart, and the panel stays on its page.
      ExpectF5SwitchesTheChart(user);
      EXPECT_EQ(user.Ask<int>([&] { return Panel()->PageId(); }), kTradingPage) << "F5 went to the trading panel";
      // A typed code opens the wizard.
      user.Type(second);
      EXPECT_TRUE(user.Until([&] { return WizardShown(user); })) << "a typed code opened no wizard";
      user.Key("Escape");
      EXPECT_TRUE(user.Until([&] { return !WizardShown(user); }));
    }
    ShotScreen(user, "keys-after-dialogs");
  });
}

// With 工具 → 选项, the chart's 加入预警 or a message box open over the chart and the trading
// panel, the keys
// the user holds or types are the dialog's alone: no wizard opens, the chart keeps its kind
// and instrument, the order entry its contract, the panel stays; Enter, Alt+F4 and the
// box's Enter end the dialog, not the program. Afterwards the keys work again.
TEST_P(DesktopKeys, KeysHeldOrTypedInAModalDialogReachNothingBehindIt) {
  ASSERT_GE(account.contracts.size(), 2u);
  const std::string first = account.contracts[0].code, second = account.contracts[1].code;
  RunDesktop([&](DesktopUser &user) {
    ChartBesideThePanel(user, first);
    HWND frameWindow = user.Ask<HWND>([&] { return shown->Handle(); });
    auto entryContract = [&] { return user.Ask<std::string>([&] { return Panel()->OrderEntry()->Shown().contract->Text(); }); };
    auto panelShown = [&] { return user.Ask<bool>([&] { return Panel()->PanelVisible(); }); };
    const int kind = Kind(user);
    const int instrument = user.Ask<int>([&] { return ActiveViewInstrument(); });
    const std::string contract = entryContract();
    auto expectNothingChanged = [&](const std::string &when) {
      EXPECT_FALSE(WizardShown(user)) << when;
      EXPECT_EQ(Kind(user), kind) << when;
      EXPECT_EQ(user.Ask<int>([&] { return ActiveViewInstrument(); }), instrument) << when;
      EXPECT_EQ(entryContract(), contract) << when;
      EXPECT_TRUE(panelShown()) << when;
      EXPECT_EQ(user.Ask<int>([&] { return Panel()->PageId(); }), kTradingPage) << when;
    };
    struct Round {
      const char *item;     // of the 工具 menu, or of the chart's own menu (加入预警)
      const char *caption;  // of the window it opens
      const char *closer;   // "Return", or "F4" with Alt
      const char *then;     // the box the closer brings up, answered with Enter (or null)
    };
    const Round rounds[] = {
        {"选项", "修改默认属性（仅对新建窗口有效）", "Return", "提示"},
        {"选项", "修改默认属性（仅对新建窗口有效）", "F4", nullptr},
        // The chart's own dialog, from its menu (a right click on the chart).
        {"加入预警", "修改预警条件", "F4", nullptr},
        // No calculator is installed: a message box says so.
        {"计算器", "错误", "Return", nullptr},
    };
    for (const Round &r : rounds) {
      SCOPED_TRACE(std::string(r.caption) + " " + r.closer);
      if (std::string(r.item) == "加入预警") {
        RECT chart{};
        HWND chartWindow = user.Ask<HWND>([&] { return ActiveViewWindow(); });
        user.Gui([&] { GetWindowRect(chartWindow, &chart); });
        user.Click(chart.left + (chart.right - chart.left) / 3, chart.top + (chart.bottom - chart.top) / 3, 3);
        POINT at{-1, -1};
        ASSERT_TRUE(user.Until([&] { return (at = user.Ask<POINT>([&] { return PopupItemCentre(r.item); })).x >= 0; }));
        user.Click(at.x, at.y);
      } else {
        ToolsItem(user, r.item);
      }
      HWND dialog = nullptr;
      ASSERT_TRUE(user.Until([&] { return (dialog = user.Shown(r.caption).hwnd) != nullptr; })) << "no " << r.caption;
      ASSERT_TRUE(user.Until([&] { return user.Active() == dialog; })) << r.caption << " has no keys";
      // Keys held down (the server repeats them) and typed: the contract's code and 81.
      for (const char *key : {"F12", "F5", "F8", "Next", "F1"}) {
        user.KeyDown(key);
        user.Idle(700);
        user.KeyUp(key);
      }
      user.Type(second);
      user.Type("81");
      user.Idle(500);
      ShotScreen(user, std::string("keys-in-") + std::to_string(&r - rounds));
      EXPECT_TRUE(user.Shown(r.caption).hwnd != nullptr) << "the keys closed " << r.caption;
      EXPECT_EQ(user.Active(), dialog);
      expectNothingChanged("with the dialog open");
      if (std::string(r.closer) == "F4")
        user.Chord("Alt_L", "F4");
      else
        user.Key(r.closer);
      if (r.then) {
        // OK stores the defaults and says they are for new windows: Enter on that box.
        ASSERT_TRUE(user.Until([&] { return user.Shown(r.then).hwnd != nullptr; })) << "no " << r.then;
        user.Key("Return");
      }
      ASSERT_TRUE(user.Until([&] { return !user.Shown(r.caption).hwnd; })) << r.closer << " left " << r.caption << " up";
      user.Idle(500);
      EXPECT_TRUE(user.Ask<bool>([&] { return IsWindowVisible(frameWindow) != 0; })) << "the program ended";
      EXPECT_FALSE(user.Shown("确认").hwnd) << "a question came up behind the dialog";
      expectNothingChanged("after the dialog");
    }
    // The keys work again: F5 switches the chart, a typed code opens the wizard.
    ExpectF5SwitchesTheChart(user);
    user.Type(second);
    EXPECT_TRUE(user.Until([&] { return WizardShown(user); })) << "a typed code opened no wizard";
    user.Key("Escape");
    EXPECT_TRUE(user.Until([&] { return !WizardShown(user); }));
  });
}

TEST_P(DesktopKeys, TheF10PageTakesPageDownAndEscWithNoClick) {
  const std::string code = account.contracts.front().code;
  std::string text;
  for (int line = 1; line <= 120; ++line) text += "第" + std::to_string(line) + "行：合约的基本资料。\r\n";
  peer.EditData([&](sim::quote::GeneratedQuoteData &d) {
    for (int market = 0; market < d.MarketCount(); ++market) {
      const int index = d.FindInstrument(market, code);
      if (index < 0) continue;
      sim::quote::WireBaseIndex record{};
      std::snprintf(record.title, sizeof record.title, "%s", "合约概况");
      std::snprintf(record.key, sizeof record.key, "%s", "K-1");
      record.start = 0;
      record.length = static_cast<int32_t>(text.size());
      d.SetBase(market, index, 1, {record}, text);
    }
  });
  RunDesktop([&](DesktopUser &user) {
    PastTheStartBox(user);
    ChartByKeys(user, code);
    const int chart = Kind(user);
    auto textView = [&]() -> TTextForm * { return dynamic_cast<TTextForm *>(FindControl(ActiveViewWindow())); };
    auto firstLine = [&] {
      return user.Ask<int>([&] {
        TTextForm *view = textView();
        return view ? static_cast<int>(SendMessage(view->RichEdit1->Handle(), EM_GETFIRSTVISIBLELINE, 0, 0)) : -1;
      });
    };
    user.Key("F10");
    ASSERT_TRUE(user.Until([&] { return Kind(user) == 0x2004; })) << "F10 showed no text page";
    ASSERT_TRUE(user.Until([&] {
      return user.Ask<int>([&] {
        TTextForm *view = textView();
        return view ? static_cast<int>(SendMessage(view->RichEdit1->Handle(), EM_GETLINECOUNT, 0, 0)) : 0;
      }) > 100;
    })) << "the text did not come";
    EXPECT_EQ(firstLine(), 0);
    ShotScreen(user, "f10-text");
    user.Key("Next");
    EXPECT_TRUE(user.Until([&] { return firstLine() > 0; })) << "Page Down did not page the text";
    user.Idle(200);
    ShotScreen(user, "f10-paged");
    user.Key("Escape");
    EXPECT_TRUE(user.Until([&] { return Kind(user) == chart; })) << "Esc did not go back to the chart";
  });
}

TEST_P(DesktopKeys, AfterAltTabAwayAndBackACodeOpensTheWizardF5SwitchesTheChartAndEscClosesADialog) {
  ASSERT_GE(account.contracts.size(), 2u);
  const std::string first = account.contracts[0].code, second = account.contracts[1].code;
  RunDesktop([&](DesktopUser &user) {
    PastTheStartBox(user);
    ChartByKeys(user, first);
    HWND frameWindow = user.Ask<HWND>([&] { return shown->Handle(); });
    const unsigned long frameX = screen->XWindowOf(frameWindow);
    unsigned long other = 0;
    const struct {
      Away way;
      const char *name;
    } ways[] = {{Away::kAltTabAlone, "alt-tab"}, {Away::kOtherProgram, "alt-tab-other"}};
    for (const auto &w : ways) {
      SCOPED_TRACE(w.name);
      if (w.way == Away::kOtherProgram) {
        other = user.ShowOtherWindow("Other program", 260, 300, 360, 240);
        ASSERT_NE(other, 0u);
        // The frame has the keys (a window manager may have given them to the new window).
        if (WithWindowManager())
          user.ActivateAsTaskBar(frameX);
        else
          user.GiveFocus(frameX);
        ASSERT_TRUE(user.Until([&] { return user.XFocus() == frameX && user.Active() == frameWindow; }));
      }
      AwayAndBack(user, w.way, frameWindow, other, 1);
      // Under a window manager Alt+Tab brings the frame to the top; on a bare display the
      // other program's window stays over it.
      if (WithWindowManager() || w.way == Away::kAltTabAlone)
        EXPECT_TRUE(user.Until([&] { return user.OnScreen(frameWindow); })) << "the frame is not shown after coming back";
      ShotScreen(user, std::string("keys-after-") + w.name);
      EXPECT_GE(user.Ask<SHORT>([] { return GetAsyncKeyState(VK_MENU); }), 0) << "Alt still counts as held";
      // A typed code opens the wizard, and Esc closes it.
      user.Type(second);
      EXPECT_TRUE(user.Until([&] { return WizardShown(user); })) << "a typed code opened no wizard";
      user.Key("Escape");
      EXPECT_TRUE(user.Until([&] { return !WizardShown(user); })) << "Esc left the wizard up";
      // F5 switches the chart.
      ExpectF5SwitchesTheChart(user);
      // Away and back while a dialog is up: Esc closes it.
      const char *options = "修改默认属性（仅对新建窗口有效）";
      ToolsItem(user, "选项");
      HWND dialog = nullptr;
      ASSERT_TRUE(user.Until([&] { return (dialog = user.Shown(options).hwnd) != nullptr; }));
      ASSERT_TRUE(user.Until([&] { return user.Active() == dialog && user.XFocus() == screen->XWindowOf(dialog); }));
      // The window manager passes over the frame behind its modal dialog: the other
      // program is the next after the dialog.
      AwayAndBack(user, w.way, dialog, other, 1);
      user.Key("Escape");
      EXPECT_TRUE(user.Until([&] { return !user.Shown(options).hwnd; })) << "Esc left the dialog up";
      ASSERT_TRUE(user.Until([&] { return user.XFocus() == frameX && user.Active() == frameWindow; }));
    }
  });
}

// Ctrl+P twice with the docked trading panel, then 分析 → 指标参数 with no indicator chosen
// and Enter on its box: the panel keeps its place and height, and each time the keys are
// the chart's again (F5 switches it, a typed code opens the wizard), not the panel's.
TEST_P(DesktopKeys, AfterFullScreenAndAFrameMessageBoxTheChartHasTheKeysAndThePanelItsPlace) {
  ASSERT_GE(account.contracts.size(), 2u);
  const std::string first = account.contracts[0].code, second = account.contracts[1].code;
  RunDesktop([&](DesktopUser &user) {
    ChartBesideThePanel(user, first);
    auto fullScreen = [&] { return user.Ask<bool>([&] { return shown->Menus()->Checked(FrameMenuFlag::FullScreen); }); };
    auto panelHeight = [&] { return user.Ask<int>([&] { return shown->Panel7->Visible() ? shown->Panel7->Height() : -1; }); };
    auto splitterAbovePanel = [&] {
      return user.Ask<bool>([&] {
        return shown->Splitter2->Visible() &&
               shown->Splitter2->Top() + shown->Splitter2->Height() == shown->Panel7->Top() &&
               shown->Panel7->Top() + shown->Panel7->Height() == shown->StatusBar->Top();
      });
    };
    auto keysAreTheCharts = [&](const std::string &when) {
      SCOPED_TRACE(when);
      user.Type(second.substr(0, 2));
      EXPECT_TRUE(user.Until([&] { return WizardShown(user); })) << "a typed code opened no wizard";
      EXPECT_FALSE(Focused(user, [&] { return static_cast<TWinControl *>(Panel()->Panel7); })) << "the panel has the keys";
      user.Key("Escape");
      EXPECT_TRUE(user.Until([&] { return !WizardShown(user); }));
      ExpectF5SwitchesTheChart(user);
      EXPECT_EQ(user.Ask<int>([&] { return Panel()->PageId(); }), kTradingPage) << "F5 went to the trading panel";
    };
    const int height = panelHeight();
    ASSERT_GT(height, 0);
    ASSERT_TRUE(splitterAbovePanel());

    user.Chord("Control_L", "p");
    ASSERT_TRUE(user.Until([&] { return fullScreen(); })) << "Ctrl+P did not go full screen";
    user.Idle(500);
    ShotScreen(user, "full-screen-on");
    user.Chord("Control_L", "p");
    ASSERT_TRUE(user.Until([&] { return !fullScreen(); })) << "Ctrl+P did not leave full screen";
    EXPECT_TRUE(user.Until([&] { return panelHeight() == height && splitterAbovePanel(); }))
        << "the panel is " << panelHeight() << " high, was " << height;
    user.Idle(500);
    ShotScreen(user, "full-screen-off");
    keysAreTheCharts("full screen off");

    // The technical chart (F5 from the trend chart), then its indicator parameters with no
    // indicator chosen: the frame's box, answered with Enter.
    if (Kind(user) != 0x1002) ExpectF5SwitchesTheChart(user);
    ASSERT_EQ(Kind(user), 0x1002);
    const POINT analysis = user.Ask<POINT>([&] { return MenuBarItem("分析"); });
    user.Click(analysis.x, analysis.y);
    POINT at{-1, -1};
    ASSERT_TRUE(user.Until([&] { return (at = user.Ask<POINT>([&] { return PopupItemCentre("指标参数"); })).x >= 0; }));
    user.Click(at.x, at.y);
    HWND box = nullptr;
    ASSERT_TRUE(user.Until([&] { return (box = user.Shown("提示").hwnd) != nullptr; })) << "no message box";
    EXPECT_TRUE(user.Until([&] { return user.Active() == box; })) << "the box has no keys";
    user.Key("Return");
    ASSERT_TRUE(user.Until([&] { return !user.Shown("提示").hwnd; }));
    keysAreTheCharts("after the message box");
    // The frame stays maximised over the screen, the panel as high as it was.
    user.Idle(500);
    EXPECT_TRUE(user.Ask<bool>([&] {
      RECT r{};
      GetWindowRect(shown->Handle(), &r);
      return IsZoomed(shown->Handle()) && r.right - r.left >= 640 && r.bottom - r.top >= 480;
    })) << "the frame left its maximised place";
    EXPECT_EQ(panelHeight(), height);
    ShotScreen(user, "keys-after-full-screen-and-box");
  });
}

INSTANTIATE_TEST_SUITE_P(Desks, DesktopKeys, ::testing::Values(Desk::kBare, Desk::kOpenbox, Desk::kIcewm), DeskName);

// Full screen as the window managers show it, with the trading login stopped on a page.
class DesktopFullScreen : public DesktopKeys {
 protected:
  bool FullScreen(DesktopUser &user) {
    return user.Ask<bool>([&] { return shown->Menus()->Checked(FrameMenuFlag::FullScreen); });
  }
};

// Logged in by keys with the settlement statement still up (its 确认 not yet pressed), a
// click on the board, Ctrl+P twice: the second ends the window manager's full screen, the
// frame is maximised again with the task bar shown, a typed code opens the keyboard wizard,
// and the statement still waits for its 确认.
TEST_P(DesktopFullScreen, CtrlPTwiceOnTheStatementPageEndsFullScreenAndACodeOpensTheWizard) {
  const std::string code = account.contracts.front().code;
  RunDesktop([&](DesktopUser &user) {
    PastTheStartBox(user);
    LogInBlind(user, kStatementPage);
    ASSERT_TRUE(Focused(user, [&] { return Panel()->XPButton19; })) << "确认 has not the keys";
    HWND frameWindow = user.Ask<HWND>([&] { return shown->Handle(); });
    const unsigned long frameX = screen->XWindowOf(frameWindow);
    auto wmFullScreen = [&] { return HasNetWmState(display.Name(), frameX, "_NET_WM_STATE_FULLSCREEN"); };
    RECT board{};
    HWND boardWindow = user.Ask<HWND>([&] { return ActiveViewWindow(); });
    user.Gui([&] { GetWindowRect(boardWindow, &board); });
    user.Click(board.left + 120, board.top + 60);
    ASSERT_TRUE(user.Until([&] { return !Focused(user, [&] { return Panel()->Panel7; }); }))
        << "the click left the keys in the panel; " << Describe(user);

    user.Chord("Control_L", "p");
    ASSERT_TRUE(user.Until([&] { return FullScreen(user) && wmFullScreen(); })) << "Ctrl+P did not go full screen";
    user.Chord("Control_L", "p");
    ASSERT_TRUE(user.Until([&] { return !FullScreen(user); })) << "the second Ctrl+P did not leave full screen; "
                                                                 << Describe(user);
    EXPECT_TRUE(user.Until([&] { return !wmFullScreen(); })) << "the window manager keeps the frame full screen";
    EXPECT_TRUE(user.Until([&] {
      return user.Ask<bool>([&] { return IsZoomed(frameWindow) != 0; }) &&
             HasNetWmState(display.Name(), frameX, "_NET_WM_STATE_MAXIMIZED_VERT");
    })) << "the frame is not maximised again";
    // The task bar shows below the frame again.
    if (GetParam() == Desk::kIcewm) {
      const RECT place = user.XPlace(frameX);
      const int screenHeight = user.Ask<int>([] { return GetSystemMetrics(SM_CYSCREEN); });
      EXPECT_LT(place.bottom, screenHeight) << "the frame covers the task bar";
    }

    user.Type(code.substr(0, 2));
    ASSERT_TRUE(user.Until([&] { return WizardShown(user); })) << "a typed code opened no wizard; " << Describe(user);
    user.Idle(300);
    ShotScreen(user, "statement-full-screen-twice-wizard");
    user.Key("Escape");
    EXPECT_TRUE(user.Until([&] { return !WizardShown(user); }));
    EXPECT_EQ(user.Ask<int>([&] { return Panel()->PageId(); }), kStatementPage);
  });
}

INSTANTIATE_TEST_SUITE_P(Desks, DesktopFullScreen, ::testing::Values(Desk::kOpenbox, Desk::kIcewm), DeskName);

}  // namespace
