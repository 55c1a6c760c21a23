// The alert engine's sound thread on the test clock: the queued sounds heard three times
// over in order, each taking at least 500 ms, the beep's tone, clearing while a sound
// plays, and stopping without waiting for the clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AlarmTestSupport.h"

namespace {

using Names = std::vector<std::string>;

class AlarmSoundTest : public AlarmTest {};

TEST_F(AlarmSoundTest, QueuedSoundsAreHeardThreeTimesOverEachAtLeast500Ms) {
  sounds.SetLength(".\\w.wav", 800);       // longer than the minimum: the next follows at once
  sounds.SetLength(".\\alarm.wav", 100);   // shorter: padded to 500 ms
  TAlarm &alarm = Engine();
  AddAndFireTwo(alarm);
  ASSERT_TRUE(HeardAtLeast(9));
  const std::vector<SoundRecorder::Sound> heard = sounds.Heard();
  EXPECT_EQ(sounds.HeardNames(), (Names{".\\w.wav", "BEP", ".\\alarm.wav", ".\\w.wav", "BEP", ".\\alarm.wav",
                                        ".\\w.wav", "BEP", ".\\alarm.wav"}));
  // The thread first looks a second after it started.
  EXPECT_EQ(heard[0].start, kStartTick + 1000);
  const uint64_t gaps[] = {800, 500, 500};  // after the file, the beep and the default
  for (size_t i = 1; i < heard.size(); ++i) {
    EXPECT_EQ(heard[i].start - heard[i - 1].start, gaps[(i - 1) % 3]) << "sound " << i;
  }
  for (const SoundRecorder::Sound &s : heard) {
    if (s.what != "BEP") continue;
    EXPECT_EQ(s.frequency, 597u);
    EXPECT_EQ(s.durationMs, 500u);
  }
  // Every slot is free again, and nothing more is heard.
  EXPECT_EQ(alarm.FreeSoundSlots(), TAlarm::kSoundSlots);
  platform::AdvanceTestClock(5000);
  EXPECT_FALSE(RunSounds([] { return false; }, 3));
  EXPECT_EQ(sounds.Count(), 9u);
}

TEST_F(AlarmSoundTest, SoundOptionOffStillBeepsThreeTimes) {
  TAlarm &alarm = Engine();
  alarm.soundOption = false;
  AddAndFireTwo(alarm);
  ASSERT_TRUE(HeardAtLeast(3));
  EXPECT_FALSE(RunSounds([] { return false; }, 4));
  EXPECT_EQ(sounds.HeardNames(), (Names{"BEP", "BEP", "BEP"}));
}

TEST_F(AlarmSoundTest, ClearSoundsLetsThePlayingSoundEndAndDropsTheRest) {
  TAlarm &alarm = Engine();
  sounds.OnPlay([&] {
    if (sounds.Count() == 2) alarm.ClearSounds();  // while the beep plays
  });
  AddAndFireTwo(alarm);
  ASSERT_TRUE(HeardAtLeast(2));
  EXPECT_FALSE(RunSounds([] { return false; }, 4));
  EXPECT_EQ(sounds.HeardNames(), (Names{".\\w.wav", "BEP"}));
  EXPECT_EQ(alarm.FreeSoundSlots(), TAlarm::kSoundSlots);
}

// Stopping never waits for the clock: the thread leaves its idle wait and its padding wait
// at once (the test clock does not move).
TEST_F(AlarmSoundTest, ThreadStopsWithoutWaitingForTheClock) {
  TAlarm &alarm = Engine();
  ASSERT_TRUE(RunSounds([] { return true; }));
  uint64_t now = GetTickCount64();
  alarm.StopSoundThread();
  EXPECT_FALSE(alarm.SoundThreadRunning());
  EXPECT_EQ(GetTickCount64(), now);

  // Again while a short sound is padded to 500 ms.
  alarm.StartSoundThread();
  AddAndFireTwo(alarm);
  ASSERT_TRUE(HeardAtLeast(1));
  ASSERT_EQ(sounds.HeardNames(), (Names{".\\w.wav"}));
  now = GetTickCount64();
  ASSERT_GT(alarm.SoundThreadWaitsUntil(), now);
  alarm.StopSoundThread();
  EXPECT_FALSE(alarm.SoundThreadRunning());
  EXPECT_EQ(GetTickCount64(), now);
  EXPECT_EQ(sounds.Count(), 1u);
  // What was not played stays queued for a new thread.
  EXPECT_EQ(alarm.QueuedSounds(0), (Names{"BEP", ".\\alarm.wav"}));
}

// Under the real clock as well, a stop does not wait out the thread's second.
TEST_F(AlarmSoundTest, ThreadStopsWithinASecondOnTheRealClock) {
  platform::UseRealClock();
  TAlarm &alarm = Engine();
  while (alarm.SoundThreadWaitsUntil() == 0) std::this_thread::yield();
  const uint64_t start = GetTickCount64();
  alarm.StopSoundThread();
  EXPECT_LT(GetTickCount64() - start, 1000u);
  EXPECT_FALSE(alarm.SoundThreadRunning());
}

}  // namespace
