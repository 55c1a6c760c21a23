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

INSTANTIATE_TEST_SUITE_P(Desks, DesktopMenus, ::testing::Values(Desk::kBare, Desk::kOpenbox, Desk::kIcewm), DeskName);

}  // namespace
