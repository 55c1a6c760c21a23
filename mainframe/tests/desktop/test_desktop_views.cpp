// Dialogs and views on a desktop: the options dialog shows on top and Esc gives the keys
// back to the board; after a choice in the keyboard wizard on every kind of view the keys
// stay with the view; a box dragged across a chart leaves what a full repaint shows.
#include <algorithm>
#include <string>

#include "mainframe/tests/desktop/DesktopSupport.h"
#include "platform/Gdi.h"
#include "trendchart/TRendForm.h"

namespace {

class DesktopViews : public DesktopTest {
 protected:
  // Types a code into the wizard (which the first key opens) and chooses it with Enter.
  void ChooseInWizard(DesktopUser &user, const std::string &code) {
    user.Type(code);
    ASSERT_TRUE(user.Until([&] { return user.Shown("智能键盘").hwnd != nullptr; })) << "no wizard for " << code;
    user.Key("Return");
    ASSERT_TRUE(user.Until([&] { return !user.Shown("智能键盘").hwnd; }));
  }
  int Kind(DesktopUser &user) {
    return user.Ask<int>([&] { return ActiveViewKind(); });
  }
  // The start box closed by Enter, the code chosen in the wizard, and the chart of that
  // kind (0x1001 trend, 0x1002 technical) shown, F5 switching to it when the other came.
  void OpenChart(DesktopUser &user, const std::string &code, int kind) {
    ASSERT_NE(StartBox(user), nullptr) << "the start box is hidden or without the keys";
    user.Key("Return");
    ASSERT_TRUE(user.Until([&] { return !user.Shown("系统消息").hwnd; }));
    ChooseInWizard(user, code);
    ASSERT_TRUE(user.Until([&] { return (Kind(user) & 0x1000) != 0; }));
    if (Kind(user) != kind) {
      user.Key("F5");
      ASSERT_TRUE(user.Until([&] { return Kind(user) == kind; }));
    }
  }
};

TEST_P(DesktopViews, TheOptionsDialogIsOnTopEscClosesItAndTheBoardTakesTheKeys) {
  const std::string code = account.contracts.front().code;
  RunDesktop([&](DesktopUser &user) {
    ASSERT_NE(StartBox(user), nullptr) << "the start box is hidden or without the keys";
    user.Key("Escape");
    EXPECT_TRUE(user.Until([&] { return !user.Shown("系统消息").hwnd; })) << "Esc did not close the box";
    HWND frameWindow = user.Ask<HWND>([&] { return shown->Handle(); });
    const POINT tools = user.Ask<POINT>([&] { return MenuBarItem("工具"); });
    user.Click(tools.x, tools.y);
    POINT item{-1, -1};
    ASSERT_TRUE(user.Until([&] { return (item = user.Ask<POINT>([&] { return PopupItemCentre("选项"); })).x >= 0; }));
    user.Click(item.x, item.y);
    HWND options = nullptr;
    ASSERT_TRUE(user.Until([&] { return (options = user.Shown("修改默认属性（仅对新建窗口有效）").hwnd) != nullptr; }));
    EXPECT_TRUE(user.Until([&] { return user.OnScreen(options); })) << "the options dialog is hidden";
    EXPECT_TRUE(user.Until([&] { return user.StacksAbove(options, frameWindow); }));
    EXPECT_TRUE(user.Until([&] { return user.Active() == options; }));
    ShotScreen(user, "options");
    user.Key("Escape");
    EXPECT_TRUE(user.Until([&] { return !user.Shown("修改默认属性（仅对新建窗口有效）").hwnd; })) << "Esc did not close it";
    EXPECT_TRUE(user.Until([&] { return user.Active() == frameWindow; }));
    EXPECT_EQ(Kind(user), 0x2001);
    // The board has the keys: a code typed opens the wizard.
    user.Type(code);
    EXPECT_TRUE(user.Until([&] { return user.Shown("智能键盘").hwnd != nullptr; })) << "the board did not take the keys";
    user.Key("Escape");
    EXPECT_TRUE(user.Until([&] { return !user.Shown("智能键盘").hwnd; }));
  });
}

TEST_P(DesktopViews, AfterAWizardChoiceOnEveryViewTheKeysStayWithTheView) {
  ASSERT_GE(account.contracts.size(), 3u);
  const std::string first = account.contracts[0].code, second = account.contracts[1].code,
                    third = account.contracts[2].code;
  RunDesktop([&](DesktopUser &user) {
    ASSERT_NE(StartBox(user), nullptr) << "the start box is hidden or without the keys";
    user.Key("Return");
    ASSERT_TRUE(user.Until([&] { return !user.Shown("系统消息").hwnd; }));
    // On the board: a chart opens, F5 switches it, Esc goes back.
    ChooseInWizard(user, first);
    int chart = 0;
    ASSERT_TRUE(user.Until([&] { return ((chart = Kind(user)) & 0x1000) != 0; }));
    user.Key("F5");
    int other = 0;
    EXPECT_TRUE(user.Until([&] { return ((other = Kind(user)) & 0x1000) && other != chart; }))
        << "F5 after a choice on the board";
    user.Key("Escape");
    EXPECT_TRUE(user.Until([&] { return Kind(user) == chart; })) << "Esc after a choice on the board";
    // On both kinds of chart: the choice shows the instrument there, then F5, Esc and a
    // typed letter work with no click.
    for (const std::string &code : {second, third}) {
      const int kind = Kind(user);
      const int before = user.Ask<int>([&] { return ActiveViewInstrument(); });
      ChooseInWizard(user, code);
      EXPECT_TRUE(user.Until([&] { return user.Ask<int>([&] { return ActiveViewInstrument(); }) != before; }))
          << "the chart of kind " << kind << " did not take " << code;
      EXPECT_EQ(Kind(user), kind);
      user.Key("F5");
      EXPECT_TRUE(user.Until([&] { return Kind(user) != kind && (Kind(user) & 0x1000); }))
          << "F5 after a choice on the chart of kind " << kind;
      if (code == second) {
        // The other kind of chart for the next round.
        continue;
      }
      user.Key("Escape");
      EXPECT_TRUE(user.Until([&] { return Kind(user) == kind; })) << "Esc after a choice on kind " << kind;
      user.Type("a");
      EXPECT_TRUE(user.Until([&] { return user.Shown("智能键盘").hwnd != nullptr; })) << "a letter opened no wizard";
      user.Key("Escape");
      EXPECT_TRUE(user.Until([&] { return !user.Shown("智能键盘").hwnd; }));
      // Page Down is the chart's: the next instrument.
      const int shownNow = user.Ask<int>([&] { return ActiveViewInstrument(); });
      user.Key("Next");
      EXPECT_TRUE(user.Until([&] { return user.Ask<int>([&] { return ActiveViewInstrument(); }) != shownNow; }))
          << "Page Down did not move the chart on";
    }
    ShotScreen(user, "wizard-choices");
  });
}

TEST_P(DesktopViews, ABoxDraggedAcrossAChartLeavesWhatAFullRepaintShows) {
  const std::string code = account.contracts.front().code;
  RunDesktop([&](DesktopUser &user) {
    ASSERT_NO_FATAL_FAILURE(OpenChart(user, code, 0x1002));
    // The keyboard's cross-hair, with its labels on the axes; the chart puts the pointer on
    // it (the mouse is the user's again once it has).
    const POINT before = user.Pointer();
    user.Key("Left");
    user.Key("Left");
    user.Until([&] {
      const POINT now = user.Pointer();
      return now.x != before.x || now.y != before.y;
    }, 5000);
    user.Idle(300);
    HWND chart = user.Ask<HWND>([&] { return ActiveViewWindow(); });
    RECT area{};
    user.Gui([&] { GetWindowRect(chart, &area); });
    // The options dialog (its caption) dragged across the chart and back.
    const POINT tools = user.Ask<POINT>([&] { return MenuBarItem("工具"); });
    user.Click(tools.x, tools.y);
    POINT item{-1, -1};
    const bool menuShown = user.Until([&] { return (item = user.Ask<POINT>([&] { return PopupItemCentre("选项"); })).x >= 0; });
    ASSERT_TRUE(menuShown);
    user.Click(item.x, item.y);
    HWND options = nullptr;
    ASSERT_TRUE(user.Until([&] { return (options = user.Shown("修改默认属性（仅对新建窗口有效）").hwnd) != nullptr; }));
    ASSERT_TRUE(user.Until([&] { return user.OnScreen(options); }));
    RECT box{};
    user.Gui([&] { GetWindowRect(options, &box); });
    const POINT grip{box.left + 60, box.top + 8};
    const POINT across{area.left + (area.right - area.left) / 3, area.top + (area.bottom - area.top) / 2};
    user.Drag(grip, across, 16);
    user.Drag(across, POINT{area.right - 200, area.top + 40}, 16);
    EXPECT_TRUE(user.Until([&] {
      RECT now{};
      user.Gui([&] { GetWindowRect(options, &now); });
      return now.left != box.left || now.top != box.top;
    })) << "the drag did not move the dialog";
    user.Key("Escape");
    ASSERT_TRUE(user.Until([&] { return !user.Shown("修改默认属性（仅对新建窗口有效）").hwnd; }));
    user.Idle(500);
    platform::Surface dragged, repainted;
    ASSERT_TRUE(user.ReadScreen(&dragged));
    ShotScreen(user, "dragged");
    HWND frameWindow = user.Ask<HWND>([&] { return shown->Handle(); });
    user.Gui([&] {
      RedrawWindow(frameWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    });
    EXPECT_TRUE(user.Until([&] { return user.OnScreen(frameWindow); }));
    ASSERT_TRUE(user.ReadScreen(&repainted));
    int differ = 0;
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x) differ += dragged.Pixel(x, y) != repainted.Pixel(x, y);
    EXPECT_EQ(differ, 0) << "pixels of the chart left from before the drag";
  });
}

TEST_P(DesktopViews, TheTradeDetailListScrollsByTheWheelAndFillsItsPaneWhenTheFrameGrows) {
  const std::string code = account.contracts.front().code;
  RunDesktop([&](DesktopUser &user) {
    ASSERT_NO_FATAL_FAILURE(OpenChart(user, code, 0x1001));
    // F1: the trade details in place of the trend.
    user.Key("F1");
    auto list = [&]() -> TDrawGrid * {
      auto *view = dynamic_cast<TRendForm *>(FindControl(ActiveViewWindow()));
      return view != nullptr && view->DrawGrid1->Visible() ? view->DrawGrid1 : nullptr;
    };
    ASSERT_TRUE(user.Until([&] { return user.Ask<bool>([&] { return list() != nullptr; }); }));
    // The frame restored by its restore button on the menu bar (the one between minimise
    // and close): a small list.
    HWND frameWindow = user.Ask<HWND>([&] { return shown->Handle(); });
    auto maxButton = [&] { return user.Ask<POINT>([&] { return MenuBarButtonCentre(shown->menuBar, 1); }); };
    const POINT bar = maxButton();
    user.Click(bar.x, bar.y);
    ASSERT_TRUE(user.Until([&] { return !user.Ask<bool>([&] { return IsZoomed(frameWindow) != FALSE; }); }));
    ASSERT_TRUE(user.Until([&] { return user.OnScreen(frameWindow); }));
    // The wheel over the list moves its selected row: one notch up, one down, and the list
    // shows its newest trades.
    int rows = 0, last = 0;
    ASSERT_TRUE(user.Until([&] {
      user.Gui([&] {
        rows = list()->RowCount();
        last = list()->Row();
      });
      return rows > 20 && last == rows - 1;
    })) << "the list has " << rows << " rows, the selected one " << last;
    RECT area{};
    user.Gui([&] { GetWindowRect(list()->Handle(), &area); });
    user.MoveTo((area.left + area.right) / 2, (area.top + area.bottom) / 2);
    user.Click((area.left + area.right) / 2, (area.top + area.bottom) / 2, 4);
    EXPECT_TRUE(user.Until([&] { return user.Ask<int>([&] { return list()->Row(); }) == rows - 2; }))
        << "the wheel did not move the list";
    user.Click((area.left + area.right) / 2, (area.top + area.bottom) / 2, 5);
    EXPECT_TRUE(user.Until([&] { return user.Ask<int>([&] { return list()->Row(); }) == rows - 1; }));
    EXPECT_GT(user.Ask<int>([&] { return list()->TopRow(); }), 1) << "the small list shows its end";
    // Maximised again by the same button (where the restored frame has it): the grown list
    // is full down to the newest trade.
    const POINT again = maxButton();
    user.Click(again.x, again.y);
    ASSERT_TRUE(user.Until([&] { return user.Ask<bool>([&] { return IsZoomed(frameWindow) != FALSE; }); }));
    ASSERT_TRUE(user.Until([&] { return user.OnScreen(frameWindow); }));
    user.Idle(300);
    int fit = 0, drawn = 0, top = 0;
    user.Gui([&] {
      TDrawGrid *g = list();
      fit = std::min((g->ClientHeight() - g->RowHeights(0)) / g->DefaultRowHeight(), g->RowCount() - 1);
      top = g->TopRow();
      // Trade rows drawn: a time in the first column of every row shown.
      const int columnRight = g->CellRect(0, 0).right;
      for (const auto &t : platform::DrawnTexts(g->Handle(), false)) {
        drawn += t.rect.left < columnRight && t.rect.top >= g->RowHeights(0) && t.text.size() == 5 && t.text[2] == ':';
      }
    });
    ShotScreen(user, "details-grown");
    EXPECT_EQ(top, rows - fit) << "rows hidden above while the pane has room";
    EXPECT_EQ(drawn, fit) << "rows of the grown list not drawn";
  });
}

INSTANTIATE_TEST_SUITE_P(Desks, DesktopViews, ::testing::Values(Desk::kBare, Desk::kOpenbox, Desk::kIcewm), DeskName);

}  // namespace
