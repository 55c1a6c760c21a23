// The start on a desktop: the system message the server sends at the login is a box on top
// of the frame that the keyboard closes, and then the keys drive the views with no click.
#include <string>

#include "mainframe/tests/desktop/DesktopSupport.h"

namespace {

// Runs one scripted session per desk, each step starting from the state the last one left. Closing
// the box frees the keys for the code, Enter takes the wizard's choice, and F5 and Escape then
// move between two views. Until polls for the results that take time to appear.
class DesktopStart : public DesktopTest {};

TEST_P(DesktopStart, TheStartBoxIsOnTopEnterClosesItAndTheKeysDriveTheViews) {
  const std::string code = account.contracts.front().code;
  RunDesktop([&](DesktopUser &user) {
    HWND box = nullptr;
    ASSERT_TRUE(user.Until([&] { return (box = user.Shown("系统消息").hwnd) != nullptr; }));
    HWND frameWindow = user.Ask<HWND>([&] { return shown->Handle(); });
    EXPECT_TRUE(user.Until([&] { return user.OnScreen(box); })) << "the box is hidden";
    EXPECT_TRUE(user.Until([&] { return user.XFocus() == screen->XWindowOf(box); })) << "the box has no keys";
    EXPECT_TRUE(user.Until([&] { return user.StacksAbove(box, frameWindow); }));
    ShotScreen(user, "start-box");
    user.Key("Return");
    EXPECT_TRUE(user.Until([&] { return !user.Shown("系统消息").hwnd; })) << "Enter did not close the box";
    // Asked once, with no polling: the frame must already be active by the time the box is seen to
    // be gone.
    EXPECT_EQ(user.Active(), frameWindow);
    user.Type(code);
    HWND wizard = nullptr;
    // The handle is tested first, so OnScreen is not asked about a null window.
    EXPECT_TRUE(user.Until([&] { return (wizard = user.Shown("智能键盘").hwnd) != nullptr && user.OnScreen(wizard); }))
        << "typing a code shows no wizard";
    ShotScreen(user, "start-wizard");
    user.Key("Return");
    int chart = 0;
    EXPECT_TRUE(user.Until([&] {
      chart = user.Ask<int>([&] { return ActiveViewKind(); });
      return chart == 0x1001 || chart == 0x1002;
    })) << "Enter opened no chart";
    user.Key("F5");
    int other = 0;
    EXPECT_TRUE(user.Until([&] {
      other = user.Ask<int>([&] { return ActiveViewKind(); });
      // Either kind may open first, so F5 is judged against the one seen: if chart is 0x1001,
      // other must become 0x1002, and Escape must bring back 0x1001.
      return (other == 0x1001 || other == 0x1002) && other != chart;
    })) << "F5 did not switch the chart";
    ShotScreen(user, "start-f5");
    user.Key("Escape");
    EXPECT_TRUE(user.Until([&] { return user.Ask<int>([&] { return ActiveViewKind(); }) == chart; }))
        << "Esc did not go back";
  });
}

INSTANTIATE_TEST_SUITE_P(Desks, DesktopStart, ::testing::Values(Desk::kBare, Desk::kOpenbox, Desk::kIcewm), DeskName);

}  // namespace
