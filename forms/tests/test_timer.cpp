// TTimer follows the platform clock: it fires each Interval while Enabled, stops when
// disabled, a handler assigned later is called, and an exception in OnTimer is shown while
// the timer goes on.
#include "forms/tests/FormsTestSupport.h"

namespace {

using Timers = FormsTest;

TEST_F(Timers, FiresOnTheTestClockAndStopsWhenDisabled) {
  TTimer timer(nullptr);
  int ticks = 0;
  EXPECT_TRUE(timer.Running());  // enabled, 1,000 ms
  timer.SetInterval(100);
  timer.OnTimer = [&](TObject *) { ++ticks; };
  driver_.Advance(99);
  EXPECT_EQ(ticks, 0);
  driver_.Advance(1);
  EXPECT_EQ(ticks, 1);
  driver_.Advance(100);
  EXPECT_EQ(ticks, 2);
  timer.SetEnabled(false);
  driver_.Advance(500);
  EXPECT_EQ(ticks, 2);
  timer.SetEnabled(true);
  timer.SetInterval(50);
  driver_.Advance(50);
  EXPECT_EQ(ticks, 3);
}

TEST_F(Timers, AnExceptionInOnTimerIsShownAndTheTimerGoesOn) {
  auto *timer = new TTimer(nullptr);
  int ticks = 0;
  timer->SetInterval(10);
  timer->OnTimer = [&](TObject *) {
    if (++ticks == 1) throw std::runtime_error("定时器出错");
  };
  driver_.Advance(10);
  driver_.Advance(10);
  EXPECT_EQ(ticks, 2);
  ASSERT_EQ(driver_.MessageBoxes().size(), 1u);
  EXPECT_NE(driver_.MessageBoxes()[0].text.find("定时器出错"), std::string::npos);
  delete timer;
}

}  // namespace
