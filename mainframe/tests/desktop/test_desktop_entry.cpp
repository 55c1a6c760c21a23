// Entering things on a desktop: the terminal started with the trading panel on its login
// page takes the login typed blind once the start box is closed (no wizard, no digit of
// the password on the screen, read from its pixels); Tab into 价格 and 数量 selects their
// text, so that typed digits replace it; the keyboard's cross-hair keeps its bar in the
// info box while the pointer is away from the chart; Page Down on a short F10 text keeps
// it on the page; a TERM or a HUP ends the session through the terminal's shutdown, and the alert
// added in it is there at the next run; a TERM with a chart's line menu open closes the menu
// first; the display lost under the close's box finds the close's stores written.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "datacore/TUtilData.h"
#include "forms/TControl.h"
#include "mainframe/tests/desktop/DesktopLogin.h"
#include "platform/DrawnTexts.h"
#include "platform/Paths.h"
#include "quoteviews/TModifyAlert.h"
#include "quoteviews/TTextForm.h"
#include "sim/DataFixtures.h"
#include "sim/quote/QuoteWire.h"
#include "techchart/LineToolBox.h"
#include "techchart/TTechForm.h"
#include "tradepanel/OrderEntry.h"
#include "tradepanel/TTradePanel.h"
#include "trading/StopLists.h"
#include "trading/TradeEngine.h"
#include "trading/TradeRecords.h"
#include "trading/TradingStores.h"

namespace {

constexpr int kEntryLoginPage = 0;
constexpr int kEntryTradingPage = 12;

class DesktopEntry : public DesktopLoginTest {
 protected:
  void AddAlertFromTheBoard(DesktopUser &user, std::string *code);
  void ExpectTheAlertListedAtTheNextRun(const std::string &code, const std::string &shot);
  static POINT Centre(TWinControl *c) {
    RECT r{};
    if (!c || !c->HandleAllocated() || !GetWindowRect(c->Handle(), &r)) return POINT{-1, -1};
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }

  // The panel shown at the last exit comes back at the start, on its login page.
  void PanelShownAtTheLastExit() {
    ASSERT_TRUE(WriteUserString("Parameter", "Directbysell", "1"));
    platform::FlushProfileCache();
  }

  // The start box closed by `closeKey`; then the login typed blind where the keys are: the
  // customer number (when it is not saved), the password, Enter, and Enter on each
  // confirmation page after it.
  void LogInBlindFromTheStart(DesktopUser &user, const char *closeKey) {
    ASSERT_NE(StartBox(user), nullptr) << "the start box is hidden or without the keys";
    ASSERT_TRUE(user.Until([&] {
      return user.Ask<bool>([&] { return Panel() && Panel()->PanelVisible() && Panel()->PageId() == kEntryLoginPage; });
    })) << "the panel did not come back on its login page";
    ShotScreen(user, std::string("login-page-start-box-") + closeKey);
    user.Key(closeKey);
    ASSERT_TRUE(user.Until([&] { return !user.Shown("系统消息").hwnd; }));
    ASSERT_TRUE(user.Until([&] {
      return Focused(user, [&] { return Panel()->XPEdit4; }) || Focused(user, [&] { return Panel()->XPEdit5; });
    })) << "nothing on the login page has the keys after the start box";
    ASSERT_NO_FATAL_FAILURE(TypeLoginBlind(user, Focused(user, [&] { return Panel()->XPEdit4; })));
    ShotScreen(user, std::string("login-at-start-") + closeKey);
    EXPECT_EQ(user.Ask<std::string>([&] { return Panel()->XPEdit5->Text(); }), account.password);
    ExpectPasswordHiddenOnTheScreen(user, account.password, "the login at the start");
    user.Key("Return");
    ASSERT_NO_FATAL_FAILURE(ConfirmUntilTradingPage(user, [&] { return Panel()->PageId(); }, kEntryTradingPage));
    EXPECT_FALSE(WizardShown(user));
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

  // Every text drawn in a window and the windows inside it (GUI thread).
  static std::vector<std::string> TextsIn(HWND window) {
    std::vector<std::string> out;
    for (const platform::DrawnText &t : platform::DrawnTexts(window)) out.push_back(t.text);
    EnumChildWindows(
        window,
        [](HWND h, LPARAM lp) -> BOOL {
          if (!IsWindowVisible(h)) return TRUE;
          for (const platform::DrawnText &t : platform::DrawnTexts(h))
            reinterpret_cast<std::vector<std::string> *>(lp)->push_back(t.text);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&out));
    return out;
  }
};

TEST_P(DesktopEntry, StartedOnTheLoginPageThePasswordTypedBlindAfterTheStartBoxIsNeverShown) {
  PanelShownAtTheLastExit();
  RunDesktop([&](DesktopUser &user) {
    LogInBlindFromTheStart(user, "Return");
    ShotScreen(user, "login-at-start-done");
  });
}

TEST_P(DesktopEntry, TabIntoPriceAndVolumeThenTypedDigitsReplaceTheirText) {
  const std::string code = FreshContract();
  ASSERT_FALSE(code.empty());
  PanelShownAtTheLastExit();
  RunDesktop([&](DesktopUser &user) {
    LogInBlindFromTheStart(user, "Escape");
    TOrderEntry *entry = user.Ask<TOrderEntry *>([&] { return Panel()->OrderEntry(); });
    ASSERT_NE(entry, nullptr);
    // The contract by a click and its code; its price box shows the current price's word.
    const POINT contractBox = user.Ask<POINT>([&] { return Centre(entry->Shown().contract); });
    user.Click(contractBox.x, contractBox.y);
    user.Type(code);
    user.Key("Return");
    user.Idle(300);
    struct Box {
      const char *name;
      std::function<TWinControl *()> control;
      std::function<std::string()> text;
      const char *typed;
    };
    const Box boxes[] = {
        {"价格", [&]() -> TWinControl * { return entry->Shown().price; }, [&] { return entry->Shown().price->Text(); },
         "3650"},
        {"数量", [&]() -> TWinControl * { return entry->Shown().volume; }, [&] { return entry->Shown().volume->Text(); },
         "25"},
    };
    for (const Box &b : boxes) {
      SCOPED_TRACE(b.name);
      // Tab from the contract box round the entry until the box has the keys.
      user.Click(contractBox.x, contractBox.y);
      ASSERT_TRUE(user.Until([&] { return Focused(user, [&] { return entry->Shown().contract; }); }))
          << Describe(user);
      bool there = false;
      for (int tab = 0; tab < 20 && !there; ++tab) {
        user.Key("Tab");
        there = user.Until([&] { return Focused(user, b.control); }, 300);
      }
      ASSERT_TRUE(there) << "Tab never reached " << b.name;
      const std::string before = user.Ask<std::string>(b.text);
      ASSERT_FALSE(before.empty()) << b.name << " shows nothing to replace";
      ShotScreen(user, std::string("tab-into-") + (b.typed[1] == '6' ? "price" : "volume"));
      user.Type(b.typed);
      EXPECT_TRUE(user.Until([&] { return user.Ask<std::string>(b.text) == b.typed; }))
          << "typed " << b.typed << " over \"" << before << "\" gave \"" << user.Ask<std::string>(b.text) << "\"";
    }
    ShotScreen(user, "tab-typed");
  });
  EXPECT_TRUE(broker->RequestsOf("6021").empty()) << "an order reached the broker";
}

// In the simple layout each box or dialog of the trading panel, closed by its key, gives
// the keys back to the entry's contract box: a code typed at once lands there (and no
// keyboard wizard opens), whether the confirmation of 买入 was answered N, the close
// question N, or 参数设置 was left by Esc.
TEST_P(DesktopEntry, InTheSimpleLayoutATypedCodeAfterABoxLandsInTheContractBox) {
  const std::string code = FreshContract();
  ASSERT_FALSE(code.empty());
  const sim::BrokerContract *contract = Contract(code);
  ASSERT_NE(contract, nullptr);
  const std::string price = PriceText(code, contract->price);
  const std::string other = account.contracts.front().code == code ? account.contracts.back().code
                                                                      : account.contracts.front().code;
  PanelShownAtTheLastExit();
  RunDesktop([&](DesktopUser &user) {
    LogInBlindFromTheStart(user, "Escape");
    TOrderEntry *entry = user.Ask<TOrderEntry *>([&] { return Panel()->OrderEntry(); });
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(user.Ask<bool>([&] { return entry->Simple(); })) << "the default layout is not the simple one";
    // The order: the contract by a click and its code, a price typed over the price box.
    const POINT contractBox = user.Ask<POINT>([&] { return Centre(entry->ComboBox1001); });
    user.Click(contractBox.x, contractBox.y);
    user.Type(code);
    user.Key("Return");
    user.Idle(300);
    ASSERT_NO_FATAL_FAILURE(TypeOver(user, [&] { return entry->XPEdit1002; }, price));
    struct Box {
      const char *name;
      std::function<void()> open;
      const char *caption;  // the box or dialog that comes up
      const char *closeKey;
      const char *shot;
    };
    const Box boxes[] = {
        {"the confirmation of 买入",
         [&] {
           const POINT buy = user.Ask<POINT>([&] { return Centre(entry->XPButton1032); });
           user.Click(buy.x, buy.y);
         },
         "确认", "n", "confirmation"},
        {"the close question",
         [&] {
           const POINT close = user.Ask<POINT>([&] {
             RECT r{};
             GetWindowRect(Panel()->Panel20->Handle(), &r);
             return POINT{r.left + Panel()->SpeedButton1->Left() + 9, r.top + Panel()->SpeedButton1->Top() + 9};
           });
           user.Click(close.x, close.y);
         },
         "确认", "n", "close-question"},
        {"参数设置",
         [&] {
           const POINT item = user.Ask<POINT>([&] {
             const RECT r = Panel()->XPTreeView1->Items()->Item(7)->DisplayRect(true);
             POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
             ClientToScreen(Panel()->XPTreeView1->Handle(), &p);
             return p;
           });
           user.Click(item.x, item.y);
         },
         "交易参数设置", "Escape", "options"},
    };
    for (const Box &b : boxes) {
      SCOPED_TRACE(b.name);
      b.open();
      HWND shownBox = nullptr;
      ASSERT_TRUE(user.Until([&] { return (shownBox = user.Shown(b.caption).hwnd) != nullptr; })) << "nothing came up";
      ASSERT_TRUE(user.Until([&] { return user.OnScreen(shownBox); }));
      user.Idle(200);
      user.Key(b.closeKey);
      ASSERT_TRUE(user.Until([&] { return !user.Shown(b.caption).hwnd; })) << b.closeKey << " left it up";
      EXPECT_TRUE(user.Until([&] { return Focused(user, [&] { return entry->ComboBox1001; }); }))
          << "the contract box has not the keys";
      user.Type(other);
      EXPECT_TRUE(user.Until([&] { return user.Ask<std::string>([&] { return entry->ComboBox1001->Text(); }) == other; }))
          << "typed " << other << ", the contract box shows \""
          << user.Ask<std::string>([&] { return entry->ComboBox1001->Text(); }) << "\"";
      EXPECT_FALSE(WizardShown(user)) << "the typed code opened the keyboard wizard";
      ShotScreen(user, std::string("simple-after-box-") + b.shot);
      // The order's contract and price again for the next box.
      user.Gui([&] {
        entry->ComboBox1001->SetText(code);
        entry->ComboBox1001Exit(nullptr);
        entry->XPEdit1002->SetText(price);
      });
      user.Idle(200);
    }
  });
  EXPECT_TRUE(broker->RequestsOf("6021").empty()) << "an order reached the broker";
}

TEST_P(DesktopEntry, TheKeyboardCrossHairKeepsItsBarInTheInfoBoxWhenThePointerLeavesTheChart) {
  const std::string code = account.contracts.front().code;
  RunDesktop([&](DesktopUser &user) {
    ASSERT_NE(StartBox(user), nullptr);
    user.Key("Return");
    ASSERT_TRUE(user.Until([&] { return !user.Shown("系统消息").hwnd; }));
    ChartByKeys(user, code);
    if (Kind(user) != VIEW_TECH) {
      user.Key("F5");
      ASSERT_TRUE(user.Until([&] { return Kind(user) == VIEW_TECH; })) << "F5 showed no K-line chart";
    }
    auto chart = [&] { return dynamic_cast<TTechForm *>(FindControl(ActiveViewWindow())); };
    ASSERT_TRUE(user.Until([&] { return user.Ask<bool>([&] { return chart() && chart()->chart.TimeAxisCount > 5; }); }))
        << "the chart has no bars";
    // The cross-hair by Left, two bars back from the newest.
    user.Key("Left");
    user.Key("Left");
    HWND infoBox = nullptr;
    ASSERT_TRUE(user.Until([&] {
      infoBox = user.Ask<HWND>([&] { return chart() && chart()->Panel2->Visible() ? chart()->Panel2->Handle() : nullptr; });
      return infoBox != nullptr;
    })) << "Left showed no info box";
    user.Idle(400);
    auto infoTexts = [&] { return user.Ask<std::vector<std::string>>([&] { return TextsIn(infoBox); }); };
    auto dashes = [](const std::vector<std::string> &texts) {
      int n = 0;
      for (const std::string &t : texts) n += t == "------";
      return n;
    };
    const std::vector<std::string> withBar = infoTexts();
    ASSERT_EQ(dashes(withBar), 0) << "the info box shows no bar";
    RECT box{};
    user.Gui([&] { GetWindowRect(infoBox, &box); });
    platform::Surface before;
    ASSERT_TRUE(user.ReadScreen(&before));
    ShotScreen(user, "crosshair-by-keys");

    // The pointer over the menu bar, then over the status bar's quotes: off the chart. The
    // info box keeps the bar, in its texts and its pixels.
    const POINT menu = user.Ask<POINT>([&] { return MenuBarItem("工具"); });
    user.MoveTo(menu.x, menu.y);
    user.Idle(300);
    RECT frameRect{};
    user.Gui([&] { GetWindowRect(shown->Handle(), &frameRect); });
    user.MoveTo(frameRect.left + 30, frameRect.bottom - 8);
    user.Idle(600);
    EXPECT_EQ(dashes(infoTexts()), 0) << "the info box lost its bar";
    EXPECT_EQ(infoTexts(), withBar);
    platform::Surface after;
    ASSERT_TRUE(user.ReadScreen(&after));
    int differ = 0;
    for (int y = box.top; y < box.bottom; ++y)
      for (int x = box.left; x < box.right; ++x) differ += before.Pixel(x, y) != after.Pixel(x, y);
    EXPECT_EQ(differ, 0) << "the info box's picture changed";
    ShotScreen(user, "crosshair-pointer-away");
  });
}

TEST_P(DesktopEntry, PageDownOnAShortF10TextKeepsItOnThePage) {
  const std::string code = account.contracts.front().code;
  const std::string text = "第1行：合约的基本资料。\r\n第2行：交割月份。\r\n第3行：交易单位。\r\n";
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
    ASSERT_NE(StartBox(user), nullptr);
    user.Key("Return");
    ASSERT_TRUE(user.Until([&] { return !user.Shown("系统消息").hwnd; }));
    ChartByKeys(user, code);
    auto textView = [&]() -> TTextForm * { return dynamic_cast<TTextForm *>(FindControl(ActiveViewWindow())); };
    user.Key("F10");
    ASSERT_TRUE(user.Until([&] { return Kind(user) == VIEW_F10; })) << "F10 showed no text page";
    // Where each line of the text is drawn in the box.
    auto drawnLines = [&] {
      return user.Ask<std::vector<std::pair<std::string, LONG>>>([&] {
        std::vector<std::pair<std::string, LONG>> out;
        TTextForm *view = textView();
        if (!view) return out;
        for (const platform::DrawnText &t : platform::DrawnTexts(view->RichEdit1->Handle()))
          if (t.text.rfind("第", 0) == 0) out.push_back({t.text, t.rect.top});
        return out;
      });
    };
    std::vector<std::pair<std::string, LONG>> shownLines;
    ASSERT_TRUE(user.Until([&] { return (shownLines = drawnLines()).size() == 3; })) << "the text did not come";
    ShotScreen(user, "f10-short-text");
    for (int press = 0; press < 3; ++press) {
      user.Key("Next");
      user.Idle(250);
      EXPECT_EQ(drawnLines(), shownLines) << "Page Down " << press + 1 << " moved the short text";
    }
    EXPECT_EQ(user.Ask<int>([&] {
      TTextForm *view = textView();
      return view ? static_cast<int>(SendMessage(view->RichEdit1->Handle(), EM_GETFIRSTVISIBLELINE, 0, 0)) : -1;
    }), 0);
    ShotScreen(user, "f10-short-text-paged");
    user.Key("Prior");
    user.Idle(250);
    EXPECT_EQ(drawnLines(), shownLines);
  });
}

// ALARM.SET of the user folder, and its size (-1 while there is none).
std::string AlarmFile() {
  char path[MAX_PATH + 16];
  UserFilePath(path, sizeof path, "ALARM.SET");
  return platform::ResolvePath(path);
}
long FileSize(const std::string &file) {
  FILE *f = std::fopen(file.c_str(), "rb");
  if (!f) return -1L;
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fclose(f);
  return size;
}

// 加入预警 on the board's first row by its context menu: an upper price limit of 999999,
// 确定. The alert's instrument code goes to *code.
void DesktopEntry::AddAlertFromTheBoard(DesktopUser &user, std::string *code) {
  ASSERT_NE(StartBox(user), nullptr);
  user.Key("Return");
  ASSERT_TRUE(user.Until([&] { return !user.Shown("系统消息").hwnd; }));
  RECT board{};
  HWND boardWindow = user.Ask<HWND>([&] { return ActiveViewWindow(); });
  user.Gui([&] { GetWindowRect(boardWindow, &board); });
  user.Click(board.left + 120, board.top + 60);
  user.Idle(200);
  user.Click(board.left + 120, board.top + 60, 3);
  POINT item{-1, -1};
  ASSERT_TRUE(user.Until([&] { return (item = user.Ask<POINT>([&] { return PopupItemCentre("加入预警"); })).x >= 0; }))
      << "the board's menu has no 加入预警";
  user.Click(item.x, item.y);
  TModifyAlert *editor = nullptr;
  ASSERT_TRUE(user.Until([&] {
    editor = user.Ask<TModifyAlert *>([&] { return dynamic_cast<TModifyAlert *>(Form("修改预警条件")); });
    return editor != nullptr && user.OnScreen(editor->Handle());
  })) << "no alert editor";
  *code = user.Ask<std::string>([&] { return editor->Label1->Caption(); });
  const POINT check = user.Ask<POINT>([&] { return Centre(editor->CheckBoxes[0]); });
  user.Click(check.x, check.y);
  ASSERT_TRUE(user.Until([&] { return user.Ask<bool>([&] { return editor->Edits[0]->Enabled(); }); }));
  const POINT limit = user.Ask<POINT>([&] { return Centre(editor->Edits[0]); });
  user.Click(limit.x, limit.y);
  user.Type("999999");
  ShotScreen(user, "alert-added");
  const POINT ok = user.Ask<POINT>([&] { return Centre(editor->Button1); });
  user.Click(ok.x, ok.y);
  ASSERT_TRUE(user.Until([&] { return !user.Shown("修改预警条件").hwnd; }));
  EXPECT_EQ(FileSize(AlarmFile()), -1L) << "the alerts were written before the end";
}

// The next run: 预警设置 lists the alert of 999999.
void DesktopEntry::ExpectTheAlertListedAtTheNextRun(const std::string &code, const std::string &shot) {
  RunDesktop([&](DesktopUser &user) {
    ASSERT_NE(StartBox(user), nullptr);
    user.Key("Return");
    ASSERT_TRUE(user.Until([&] { return !user.Shown("系统消息").hwnd; }));
    ToolsItem(user, "预警设置");
    HWND settings = nullptr;
    ASSERT_TRUE(user.Until([&] { return (settings = user.Shown("预警设置").hwnd) != nullptr && user.OnScreen(settings); }));
    user.Idle(300);
    const std::vector<std::string> texts = user.Ask<std::vector<std::string>>([&] { return TextsIn(settings); });
    bool listed = false;
    for (const std::string &t : texts) listed |= t.find("999999") != std::string::npos;
    EXPECT_TRUE(listed) << "the alert of " << code << " is not listed";
    ShotScreen(user, shot);
    user.Key("Escape");
  });
}

// A log-out (TERM) and the closing of the terminal that started the program (HUP) end the
// session through its shutdown, without the exit question: the alert added in it is there
// at the next run.
TEST_P(DesktopEntry, ATermOrAHangUpEndsTheSessionThroughItsShutdownAndTheAlertAddedIsThereAtTheNextRun) {
  const std::string alarmFile = AlarmFile();
  const struct {
    const char *name;
    int signal;
  } ends[] = {{"TERM", SIGTERM}, {"HUP", SIGHUP}};
  for (const auto &end : ends) {
    SCOPED_TRACE(end.name);
    std::remove(alarmFile.c_str());
    std::string code;
    RunDesktop([&](DesktopUser &user) {
      ASSERT_NO_FATAL_FAILURE(AddAlertFromTheBoard(user, &code));
      kill(getpid(), end.signal);
      EXPECT_TRUE(user.Until([&] { return FileSize(alarmFile) == 10 + 296; }, 30000)) << "the shutdown wrote no ALARM.SET";
      EXPECT_TRUE(user.Until([&] { return user.Ask<bool>([] { return Application->Terminated(); }); }))
          << "the program did not end";
      // No exit question was asked.
      EXPECT_FALSE(user.Shown("确认").hwnd);
    });
    ASSERT_FALSE(code.empty());
    ASSERT_EQ(FileSize(alarmFile), 10 + 296);
    ExpectTheAlertListedAtTheNextRun(code, std::string("alert-after-") + end.name);
  }
}

// TERM while a technical chart's line menu is drawn: the menu goes first, nothing chosen
// (the line stays); the shutdown comes once the menu's loop has returned, so the chart it
// frees is no longer used by the menu's handler, and it writes the settings.
TEST_P(DesktopEntry, ATermWithAChartsLineMenuOpenClosesTheMenuThenEndsTheSession) {
  const std::string code = account.contracts.front().code;
  ASSERT_TRUE(WriteUserString("Parameter", "WndPos", ""));
  platform::FlushProfileCache();
  RunDesktop([&](DesktopUser &user) {
    ASSERT_NO_FATAL_FAILURE(PastTheStartBox(user));
    ChartByKeys(user, code);
    if (Kind(user) != VIEW_TECH) {
      user.Key("F5");
      ASSERT_TRUE(user.Until([&] { return Kind(user) == VIEW_TECH; })) << "F5 showed no K-line chart";
    }
    auto chart = [&] { return dynamic_cast<TTechForm *>(FindControl(ActiveViewWindow())); };
    ASSERT_TRUE(user.Until([&] { return user.Ask<bool>([&] { return chart() && chart()->chart.TimeAxisCount > 5; }); }))
        << "the chart has no bars";
    // A horizontal line: the drawing tools by their button, the tool, a click in the chart.
    const POINT tools = user.Ask<POINT>([&] { return ToolButtonCentre("LineBtn"); });
    user.Click(tools.x, tools.y);
    POINT tool{-1, -1};
    ASSERT_TRUE(user.Until([&] {
      tool = user.Ask<POINT>([&] {
        TLineToolBox *box = TheLineToolBox();
        TControl *b = box && box->HandleAllocated() && IsWindowVisible(box->Handle()) ? box->Button(24) : nullptr;
        return b ? b->ClientToScreen(POINT{b->Width() / 2, b->Height() / 2}) : POINT{-1, -1};
      });
      return tool.x >= 0;
    })) << "no drawing tools";
    user.Idle(300);
    user.Click(tool.x, tool.y);
    ASSERT_TRUE(user.Until([&] { return user.Ask<int>([] { return CurrentLineTool; }) == 24; }))
        << "the horizontal line's tool was not chosen";
    auto inPane = [&](double across) {
      return user.Ask<POINT>([&] {
        TTechForm *c = chart();
        const RECT &pane = c->chart.PaneRects[0];
        return c->ClientToScreen(POINT{pane.left + static_cast<int>((pane.right - pane.left) * across),
                                       (pane.top + pane.bottom) / 2});
      });
    };
    const POINT at = inPane(0.5);
    user.MoveTo(at.x, at.y);
    user.Idle(100);
    user.Click(at.x, at.y);
    ASSERT_TRUE(user.Until([&] { return user.Ask<bool>([&] { return chart() && chart()->DrawnLines.LineCount == 1; }); }))
        << "no line was drawn";
    const POINT on = inPane(0.3);
    user.MoveTo(on.x, on.y);
    user.Idle(200);
    user.Click(on.x, on.y, 3);
    ASSERT_TRUE(user.Until([&] { return user.Ask<bool>([&] { return PopupShowing("删除画线") != nullptr; }); }))
        << "no line menu";
    ShotScreen(user, "line-menu-before-term");
    kill(getpid(), SIGTERM);
    EXPECT_TRUE(user.Until([&] { return user.Ask<bool>([] { return Application->Terminated(); }); }, 30000))
        << "the program did not end";
    EXPECT_FALSE(user.Shown("确认").hwnd) << "a question at the session's end";
  });
  char pos[64] = {};
  platform::FlushProfileCache();
  ReadUserString("Parameter", "WndPos", "", pos, sizeof pos);
  EXPECT_NE(pos[0], 0) << "the shutdown wrote no settings";
}

INSTANTIATE_TEST_SUITE_P(Desks, DesktopEntry, ::testing::Values(Desk::kBare, Desk::kOpenbox, Desk::kIcewm), DeskName);

// The display server ends under the running terminal (its connection to the display is
// lost): before the process ends, the terminal writes what needs no window, so the alert
// added in the session is there at the next run, also when the close stands in a box. The
// run that loses its display ends its process, so it runs in a process of its own (a death
// test, which sets the fixture up anew); its installation is made under a folder this
// process names, where its files are found afterwards.
class DesktopLostDisplay : public DesktopEntry {
 protected:
  void CloseIntoTheStoreBoxThenLoseTheDisplay();
  // The run in a process of its own, its temporary folder below `folder`: it ends by the
  // lost display.
  void InProcessOfItsOwn(const std::string &folder, const std::function<void()> &run) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char *tmp = std::getenv("TMPDIR");
    const std::string savedTmp = tmp ? tmp : "";
    setenv("TMPDIR", folder.c_str(), 1);
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(1), "connection to the display was lost");
    if (tmp) setenv("TMPDIR", savedTmp.c_str(), 1);
    else unsetenv("TMPDIR");
  }
  // The file of another run's installation made below `folder` that stands where this
  // run's user file of that name is.
  std::string FileOfTheRun(const std::string &folder, const std::string &name) const {
    char path[MAX_PATH + 16];
    UserFilePath(path, sizeof path, name.c_str());
    std::string mine = platform::ResolvePath(path);
    if (mine.compare(0, tree.root.size(), tree.root) != 0) return std::string();
    const std::string ending = mine.substr(tree.root.size());
    std::error_code error;
    for (const auto &e : std::filesystem::recursive_directory_iterator(folder, error)) {
      const std::string p = e.path().string();
      if (p.size() >= ending.size() && p.compare(p.size() - ending.size(), ending.size(), ending) == 0) return p;
    }
    return std::string();
  }
  void AddAnAlertThenLoseTheDisplay() {
    RunDesktop([&](DesktopUser &user) {
      std::string code;
      AddAlertFromTheBoard(user, &code);
      if (code.empty() || HasFailure()) _exit(3);
      // No more requests of this user's own connection: it goes with the server.
      kill(display.Pid(), SIGKILL);
      for (;;) pause();
    });
    _exit(2);  // the program outlived its display
  }
};

TEST_P(DesktopLostDisplay, ALostDisplayWritesTheAlertsBeforeTheProcessEnds) {
  const std::string folder = sim::MakeTempFolder("norvon-lost-display");
  ASSERT_FALSE(folder.empty());
  InProcessOfItsOwn(folder, [&] { AddAnAlertThenLoseTheDisplay(); });
  std::string written;
  std::error_code error;
  for (const auto &e : std::filesystem::recursive_directory_iterator(folder, error))
    if (e.path().filename() == "ALARM.SET") written = e.path().string();
  ASSERT_FALSE(written.empty()) << "the run that lost its display wrote no ALARM.SET";
  EXPECT_EQ(FileSize(written), 10 + 296);
  std::filesystem::copy_file(written, AlarmFile(), std::filesystem::copy_options::overwrite_existing, error);
  ASSERT_FALSE(error) << error.message();
  sim::RemoveTree(folder);
  ExpectTheAlertListedAtTheNextRun("the board's first row", "alert-after-lost-display");
}

// The close stands in its box naming a trading store it could not write (a stop file
// whose replacement the disk refuses) when the display server ends: the close wrote every
// other store before its box came, the settings and the alerts among them.
void DesktopLostDisplay::CloseIntoTheStoreBoxThenLoseTheDisplay() {
  PanelShownAtTheLastExit();
  RunDesktop([&](DesktopUser &user) {
    LogInBlindFromTheStart(user, "Return");
    if (HasFailure()) _exit(3);
    const bool failing = user.Ask<bool>([&] {
      auto *engine = dynamic_cast<TTradingEngine *>(shown->TradingEngine());
      EArray<InvestorPosition_Lite> &positions = PositionList();
      int record = -1;
      for (int i = 0; i < positions.GetSize() && record < 0; ++i)
        if (positions.GetItems()[i].direction == '2' && positions.GetItems()[i].volume > 0) record = i;
      if (!engine || record < 0) return false;
      const InvestorPosition_Lite &p = positions.GetItems()[record];
      const std::string code(p.contract, strnlen(p.contract, sizeof p.contract));
      const sim::BrokerContract *contract = Contract(code);
      if (!contract) return false;
      const std::string file = platform::LexicalNativePath(StopFilePath(engine->InvestorFolder(), p));
      if (mkdir((file + ".tmp").c_str(), 0700) != 0) return false;
      const unsigned day = static_cast<unsigned>(std::stoul(account.tradingDate));
      AddStopOrder(positions, record, 1, contract->price - 10 * quotes->Tick(code), 0, 0, 0, 0, 0, day);
      SaveStopOrders(positions, record, false, engine->InvestorFolder());
      // What the close writes is seen written afresh.
      WriteUserString("Parameter", "WndPos", "");
      platform::FlushProfileCache();
      std::remove(AlarmFile().c_str());
      return TradingStoresFailing();
    });
    if (!failing) _exit(4);
    // The close button; the default page is not saved.
    const POINT close = user.Ask<POINT>([&] { return MenuBarButtonCentre(shown->menuBar, 2); });
    user.Click(close.x, close.y);
    HWND question = nullptr;
    if (!user.Until([&] { return (question = user.Shown("确认").hwnd) != nullptr && user.OnScreen(question); })) _exit(5);
    user.Key("n");
    HWND box = nullptr;
    if (!user.Until([&] { return (box = user.Shown("错误").hwnd) != nullptr && user.OnScreen(box); })) _exit(6);
    ShotScreen(user, "close-store-box-before-the-display-ends");
    kill(display.Pid(), SIGKILL);
    for (;;) pause();
  });
  _exit(2);  // the program outlived its display
}

TEST_P(DesktopLostDisplay, TheDisplayLostUnderTheClosesBoxFindsTheStoresWritten) {
  const std::string folder = sim::MakeTempFolder("norvon-close-box");
  ASSERT_FALSE(folder.empty());
  InProcessOfItsOwn(folder, [&] { CloseIntoTheStoreBoxThenLoseTheDisplay(); });
  // The user files of that run: where this run has them, below its folder.
  std::string settings;
  const std::string user = FileOfTheRun(folder, "SETTING.INI"), alarmFile = FileOfTheRun(folder, "ALARM.SET");
  std::ifstream in(user, std::ios::binary);
  std::getline(in, settings, '\0');
  const size_t at = settings.find("WndPos=");
  EXPECT_TRUE(at != std::string::npos && at + 7 < settings.size() && settings[at + 7] != '\r')
      << "the close's settings were not written";
  EXPECT_GE(FileSize(alarmFile), 10L) << "the close wrote no ALARM.SET";
  sim::RemoveTree(folder);
}

INSTANTIATE_TEST_SUITE_P(Desks, DesktopLostDisplay, ::testing::Values(Desk::kBare), DeskName);

}  // namespace
