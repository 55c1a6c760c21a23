// The menu bar on a desktop: a menu opened by a click follows the pointer to another item
// and the arrow keys to the next one; Esc closes it and leaves the bar, never the view.
#include <string>

#include "mainframe/tests/desktop/DesktopSupport.h"

namespace {

class DesktopMenus : public DesktopTest {};

TEST_P(DesktopMenus, TheMenuBarFollowsThePointerAndTheArrowsAndEscLeavesTheViewAlone) {
  const std::string code = account.contracts.front().code;
  RunDesktop([&](DesktopUser &user) {
    ASSERT_NE(StartBox(user), nullptr) << "the start box is hidden or without the keys";
    // Closed with the mouse: the keys are the board's again.
    const POINT close = user.Ask<POINT>([&] { return ControlCentre("系统消息", "关闭"); });
    user.Click(close.x, close.y);
    ASSERT_TRUE(user.Until([&] { return !user.Shown("系统消息").hwnd; }));
    user.Type(code);
    ASSERT_TRUE(user.Until([&] { return user.Shown("智能键盘").hwnd != nullptr; })) << "the keys went nowhere";
    user.Key("Return");
    int chart = 0;
    ASSERT_TRUE(user.Until([&] { return (chart = user.Ask<int>([&] { return ActiveViewKind(); })) & 0x1000; }));
    user.Key("F5");
    int view = 0;
    ASSERT_TRUE(user.Until([&] {
      view = user.Ask<int>([&] { return ActiveViewKind(); });
      return (view & 0x1000) && view != chart;
    }));

    const POINT system = user.Ask<POINT>([&] { return MenuBarItem("系统"); });
    const POINT tools = user.Ask<POINT>([&] { return MenuBarItem("工具"); });
    user.Click(system.x, system.y);
    HWND menu = nullptr;
    EXPECT_TRUE(user.Until([&] { return (menu = user.Ask<HWND>([&] { return PopupShowing("全屏显示"); })) != nullptr; }))
        << "系统 opened no menu";
    EXPECT_TRUE(user.Until([&] { return user.OnScreen(menu); }));
    ShotScreen(user, "menu-system");
    user.MoveTo(tools.x - 3, tools.y);
    user.MoveTo(tools.x, tools.y);
    EXPECT_TRUE(user.Until([&] { return user.Ask<HWND>([&] { return PopupShowing("周期设置"); }) != nullptr; }))
        << "the pointer over 工具 did not open its menu";
    EXPECT_EQ(user.Ask<HWND>([&] { return PopupShowing("全屏显示"); }), nullptr);
    ShotScreen(user, "menu-tools");
    user.Key("Right");
    EXPECT_TRUE(user.Until([&] { return user.Ask<HWND>([&] { return PopupShowing("快捷键"); }) != nullptr; }))
        << "Right did not open the next menu";
    EXPECT_EQ(user.Ask<HWND>([&] { return PopupShowing("周期设置"); }), nullptr);
    user.Key("Left");
    EXPECT_TRUE(user.Until([&] { return user.Ask<HWND>([&] { return PopupShowing("周期设置"); }) != nullptr; }))
        << "Left did not go back to 工具";
    user.Key("Escape");
    EXPECT_TRUE(user.Until([&] { return user.Ask<HWND>([&] { return PopupShowing("周期设置"); }) == nullptr; }));
    user.Key("Escape");
    user.Idle(300);
    EXPECT_EQ(user.Ask<int>([&] { return ActiveViewKind(); }), view) << "Esc on the menu bar moved the view";
    // The keys are the view's again: Esc goes back now.
    user.Key("Escape");
    EXPECT_TRUE(user.Until([&] { return user.Ask<int>([&] { return ActiveViewKind(); }) == chart; }));
  });
}

// The menu bar by the keyboard alone, with a chart holding the keys: Alt pressed and
// released alone lights 系统, Right moves to 页面, Down opens its menu; Esc closes it and a
// second Esc leaves the bar, with the chart as it was and the keys the chart's again (Esc
// now goes back to the board). Then Alt, Right, Down, Enter runs 页面's first item, 新建页面.
TEST_P(DesktopMenus, AltRightDownEnterRunsAnItemOfTheSecondMenuAndEscLeavesTheViewAlone) {
  const std::string code = account.contracts.front().code;
  RunDesktop([&](DesktopUser &user) {
    ASSERT_NE(StartBox(user), nullptr) << "the start box is hidden or without the keys";
    const POINT close = user.Ask<POINT>([&] { return ControlCentre("系统消息", "关闭"); });
    user.Click(close.x, close.y);
    ASSERT_TRUE(user.Until([&] { return !user.Shown("系统消息").hwnd; }));
    user.Type(code);
    ASSERT_TRUE(user.Until([&] { return user.Shown("智能键盘").hwnd != nullptr; })) << "the keys went nowhere";
    user.Key("Return");
    int chart = 0;
    ASSERT_TRUE(user.Until([&] { return (chart = user.Ask<int>([&] { return ActiveViewKind(); })) & 0x1000; }));
    const HWND chartWindow = user.Ask<HWND>([&] { return ActiveViewWindow(); });
    auto hot = [&] { return user.Ask<int>([&] { return shown->menuBar->m_nHotItem; }); };

    user.Key("Alt_L");
    EXPECT_TRUE(user.Until([&] { return hot() == 0; })) << "Alt alone lit no title";
    user.Key("Right");
    EXPECT_TRUE(user.Until([&] { return hot() == 1; })) << "Right did not move to 页面";
    user.Key("Down");
    HWND menu = nullptr;
    EXPECT_TRUE(user.Until([&] { return (menu = user.Ask<HWND>([&] { return PopupShowing("新建页面"); })) != nullptr; }))
        << "Down opened no menu";
    EXPECT_TRUE(user.Until([&] { return user.OnScreen(menu); }));
    ShotScreen(user, "menu-keys-page");
    user.Key("Escape");
    EXPECT_TRUE(user.Until([&] { return user.Ask<HWND>([&] { return PopupShowing("新建页面"); }) == nullptr; }));
    EXPECT_EQ(hot(), 1) << "Esc in the menu left the bar";
    user.Key("Escape");
    EXPECT_TRUE(user.Until([&] { return hot() == -1; })) << "the second Esc did not leave the bar";
    user.Idle(300);
    EXPECT_EQ(user.Ask<int>([&] { return ActiveViewKind(); }), chart) << "the keys on the bar changed the view";
    EXPECT_EQ(user.Ask<HWND>([&] { return ActiveViewWindow(); }), chartWindow);
    EXPECT_EQ(user.Shown("智能键盘").hwnd, nullptr);
    // The keys are the chart's again: Esc goes back to the board.
    user.Key("Escape");
    EXPECT_TRUE(user.Until([&] { return user.Ask<HWND>([&] { return ActiveViewWindow(); }) != chartWindow; }))
        << "the chart did not get the keys back";

    IPageHost *page = user.Ask<IPageHost *>([&] { return shown->PageHost(); });
    user.Key("Alt_L");
    EXPECT_TRUE(user.Until([&] { return hot() == 0; }));
    user.Key("Right");
    user.Key("Down");
    EXPECT_TRUE(user.Until([&] { return user.Ask<HWND>([&] { return PopupShowing("新建页面"); }) != nullptr; }));
    user.Key("Return");
    // An unsaved page asks first; the answer is No.
    EXPECT_TRUE(user.Until([&] {
      return user.Ask<IPageHost *>([&] { return shown->PageHost(); }) != page || user.Shown("确认").hwnd != nullptr;
    }));
    if (user.Shown("确认").hwnd) {
      const POINT no = user.Ask<POINT>([&] { return ControlCentre("确认", "否(&N)"); });
      user.Click(no.x, no.y);
    }
    EXPECT_TRUE(user.Until([&] { return user.Ask<IPageHost *>([&] { return shown->PageHost(); }) != page; }))
        << "Enter did not run 新建页面";
    EXPECT_TRUE(user.Until([&] { return hot() == -1; }));
    ShotScreen(user, "menu-keys-new-page");
  });
}

INSTANTIATE_TEST_SUITE_P(Desks, DesktopMenus, ::testing::Values(Desk::kBare, Desk::kOpenbox, Desk::kIcewm), DeskName);

}  // namespace
