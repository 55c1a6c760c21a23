// Alerts on a desktop: the fired-alert window that an alert brings up comes in front of
// the windows but leaves the keys where the user has them.
#include <string>

#include "mainframe/tests/desktop/DesktopSupport.h"
#include "quoteviews/TAlarm.h"

namespace {

class DesktopAlerts : public DesktopTest {};

// Alerts that every quote fires are kept from an earlier run. At the next start the
// server's system message is up when the first quotes come: the fired-alert window comes
// up on the screen, and the system message keeps the keyboard, so that Esc closes it; the
// fired-alert window stays.
TEST_P(DesktopAlerts, AnAlertFiredUnderTheStartBoxLeavesItTheKeys) {
  RunDesktop([&](DesktopUser &user) {
    PastTheStartBox(user);
    user.Gui([&] {
      ASSERT_NE(AlarmEngine, nullptr);
      for (WORD index : {1, 2}) {
        AlarmData a;
        a.instrument = STKPTR(0, 0, index);
        a.priceUpper = 0.01f;  // every quote reaches it
        ASSERT_GE(AlarmEngine->Add(a), 0);
      }
    });
  });
  RunDesktop([&](DesktopUser &user) {
    const HWND box = StartBox(user);
    ASSERT_NE(box, nullptr) << "the start box is hidden or without the keys";
    // The quotes come a while after the box took the keys (a window manager's own focus
    // for a window it maps then is not an echo of the box's activation).
    user.Idle(2000);
    for (int index : {1, 2}) ASSERT_GE(peer.PushQuote(0, index), 1);
    HWND fired = nullptr;
    ASSERT_TRUE(user.Until([&] { return (fired = user.Shown("预警系统").hwnd) != nullptr && user.OnScreen(fired); }))
        << "no fired-alert window: " << Describe(user);
    user.Idle(500);
    EXPECT_EQ(user.XFocus(), screen->XWindowOf(box)) << Describe(user);
    EXPECT_EQ(user.Active(), box) << Describe(user);
    ShotScreen(user, "alert-over-the-start-box");
    user.Key("Escape");
    EXPECT_TRUE(user.Until([&] { return !user.Shown("系统消息").hwnd; }))
        << "Esc did not close the system message: " << Describe(user);
    EXPECT_NE(user.Shown("预警系统").hwnd, nullptr);
  });
}

INSTANTIATE_TEST_SUITE_P(Desks, DesktopAlerts, ::testing::Values(Desk::kBare, Desk::kOpenbox, Desk::kIcewm), DeskName);

}  // namespace
