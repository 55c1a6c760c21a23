// Sounds without a device: wave files played and recorded, corrupt files refused, one
// asynchronous sound at a time, Beep and MessageBeep, the silent waits on the test clock.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/Sound.h"
#include "platform/Wave.h"
#include "platform/tests/PlatformTestSupport.h"
#include "sim/WaveFixture.h"

namespace {

using sim::MakeWave;
using sim::WaveShape;

void Put16(std::string *s, unsigned v) { sim::PutWave16(s, v); }
void Put32(std::string *s, uint32_t v) { sim::PutWave32(s, v); }

// A caller that only wants the verdict leaves pcm out; the local scratch then takes the result, so
// ParseWave is handed a real output object in both cases. A null why is passed on as it is.
bool Parses(const std::string &image, platform::WavePcm *pcm = nullptr, std::string *why = nullptr) {
  platform::WavePcm scratch;
  return platform::ParseWave(reinterpret_cast<const uint8_t *>(image.data()), image.size(), pcm ? pcm : &scratch,
                             why);
}

TEST(Wave, ReadsPcmOfEitherSizeAndLayout) {
  struct Case {
    WaveShape shape;
    uint64_t durationMs;
  };
  // The duration is frames over rate. The third case is the one that tests rounding: 11025 / 2 is
  // cut to 5512 frames, which last 499.95 ms, and 500 is expected, so DurationMs must not simply
  // truncate.
  const Case cases[] = {
      {{1, 1, 8000, 16, 800, false, false}, 100},
      {{1, 2, 44100, 16, 44100, false, false}, 1000},
      {{1, 1, 11025, 8, 11025 / 2, false, false}, 500},
      {{1, 2, 22050, 8, 2205, true, false}, 100},  // the extensible form
      {{1, 1, 8000, 16, 80, false, true}, 10},     // an odd-length chunk before "fmt "
  };
  for (const Case &c : cases) {
    platform::WavePcm pcm;
    std::string why;
    ASSERT_TRUE(Parses(MakeWave(c.shape), &pcm, &why)) << why;
    EXPECT_EQ(pcm.channels, static_cast<int>(c.shape.channels));
    EXPECT_EQ(pcm.samplesPerSec, static_cast<int>(c.shape.rate));
    EXPECT_EQ(pcm.bitsPerSample, static_cast<int>(c.shape.bits));
    EXPECT_EQ(pcm.frames, c.shape.frames);
    EXPECT_EQ(pcm.DurationMs(), c.durationMs);
  }
}

TEST(Wave, RefusesWhatIsNotPlainPcmOrRunsPastTheFile) {
  const std::string good = MakeWave(WaveShape{});
  // Overwrites bytes in a copy of the good image without changing its size, so the offsets listed
  // below stay true and a patched case differs from a readable file in that one place only.
  auto with = [&good](size_t at, const std::string &bytes) {
    std::string s = good;
    s.replace(at, bytes.size(), bytes);
    return s;
  };
  auto u32 = [](uint32_t v) {
    std::string s;
    Put32(&s, v);
    return s;
  };
  auto u16 = [](unsigned v) {
    std::string s;
    Put16(&s, v);
    return s;
  };
  // Offsets in the good image: RIFF length 4, "fmt " 12, its length 16, tag 20,
  // channels 22, rate 24, align 32, bits 34, "data" 36, its length 40.
  struct Case {
    const char *what;
    std::string image;
  };
  // The RIFF length counts what follows its own eight bytes, so good.size() claims 8 bytes too
  // many. The fmt length 0xFFFFFFF0 sits near the 32-bit limit: added to the chunk's start at 20
  // in 32 bits it would wrap round to 4 and look as if it fitted, so the bounds check must not
  // overflow.
  const Case cases[] = {
      {"empty", ""},
      {"not RIFF", with(0, "RIFX")},
      {"not WAVE", with(8, "AVI ")},
      {"RIFF length past the end", with(4, u32(static_cast<uint32_t>(good.size())))},
      {"data length past the end", with(40, u32(1601))},
      {"fmt length past the end", with(16, u32(0xFFFFFFF0u))},
      {"short fmt", with(16, u32(12))},
      {"float samples", with(20, u16(3))},
      {"compressed", with(20, u16(2))},
      {"24 bits", MakeWave(WaveShape{1, 1, 8000, 24, 10, false, false})},
      {"three channels", MakeWave(WaveShape{1, 3, 8000, 16, 10, false, false})},
      {"no channels", with(22, u16(0))},
      {"rate 0", with(24, u32(0))},
      {"alignment wrong", with(32, u16(4))},
      {"no data chunk", with(36, "junk")},
      {"extensible float", MakeWave(WaveShape{3, 1, 8000, 16, 10, true, false})},
      {"truncated header", good.substr(0, 30)},
  };
  for (const Case &c : cases) EXPECT_FALSE(Parses(c.image)) << c.what;
  // Every cut of a good file either reads (with fewer frames) or is refused; none reads past it.
  for (size_t n = 0; n < 64; ++n) Parses(good.substr(0, n));
}

// The device, the list of played sounds and the clock belong to the platform and outlive a test,
// so the fixture puts them into a known state on both sides of each one.
class SoundTest : public PlatformTempTest {
 protected:
  void SetUp() override {
    PlatformTempTest::SetUp();
    platform::SetSoundDevice(nullptr);  // never heard from the tests
    // Tests count the records and index them from 0, so sounds left by an earlier test must not be
    // in the list.
    platform::ClearPlayedSounds();
  }
  void TearDown() override {
    // A null name stops whatever a test left playing, such as the message beep or an asynchronous
    // file. It comes first, before the device, the clock and the temp folder change underneath
    // that sound.
    PlaySound(nullptr, nullptr, 0);
    platform::SetSoundDevice(nullptr);
    platform::UseRealClock();
    PlatformTempTest::TearDown();
  }
  std::string WaveFile(const std::string &name, const WaveShape &shape) {
    WriteNative(name, MakeWave(shape));
    return Native(name);
  }
  // From here on time stands still until a test calls AdvanceTestClock. A blocking sound would
  // then wait for another thread to move the clock, so tests that play synchronously on one thread
  // stay on the real clock.
  static void UseTestClock() { platform::UseTestClock(1000, platform::MakeSystemTime(2025, 1, 2, 9, 30, 0)); }
};

TEST_F(SoundTest, AGeneratedWaveFilePlaysSilentlyWithoutADevice) {
  // 5 ms: a synchronous sound lasts its length even unheard.
  const std::string wav = WaveFile("short.wav", WaveShape{1, 2, 8000, 16, 40, false, false});
  testing::internal::CaptureStderr();
  EXPECT_TRUE(PlaySound(wav.c_str(), nullptr, SND_FILENAME | SND_SYNC));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "output switched off by the test says nothing";
  const auto played = platform::PlayedSounds();
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0].kind, platform::PlayedSound::Kind::kWaveFile);
  EXPECT_EQ(played[0].name, wav);
  EXPECT_EQ(played[0].flags, SND_FILENAME | SND_SYNC);
  EXPECT_EQ(played[0].channels, 2);
  EXPECT_EQ(played[0].samplesPerSec, 8000);
  EXPECT_EQ(played[0].bitsPerSample, 16);
  // 40 frames at 8000 a second make 5 ms; a frame holds one sample for both channels, so stereo
  // does not halve it.
  EXPECT_EQ(played[0].durationMs, 5u);
  EXPECT_FALSE(played[0].audible);
  EXPECT_FALSE(platform::SoundPlaying());
}

TEST_F(SoundTest, MissingCorruptAndUnofferedSoundsReturnFalse) {
  const std::string good = WaveFile("good.wav", WaveShape{});
  std::string corrupt = MakeWave(WaveShape{});
  // Only the bytes are cut; the lengths written in the headers still describe the full file.
  corrupt.resize(corrupt.size() - 100);  // the data chunk now runs past the end
  WriteNative("corrupt.wav", corrupt);
  WriteNative("float.wav", MakeWave(WaveShape{3, 1, 8000, 32, 10, false, false}));
  EXPECT_FALSE(PlaySound(Native("corrupt.wav").c_str(), nullptr, SND_FILENAME | SND_ASYNC));
  EXPECT_FALSE(PlaySound(Native("float.wav").c_str(), nullptr, SND_FILENAME | SND_ASYNC));
  EXPECT_FALSE(PlaySound(Native("missing.wav").c_str(), nullptr, SND_FILENAME | SND_ASYNC));
  EXPECT_FALSE(PlaySound(Native("").c_str(), nullptr, SND_FILENAME | SND_ASYNC)) << "a folder";
  // The file itself is good, so the refusal can only come from the flags.
  EXPECT_FALSE(PlaySound(good.c_str(), nullptr, SND_FILENAME | SND_LOOP)) << "looping needs SND_ASYNC";
  EXPECT_FALSE(PlaySound("SystemAsterisk", nullptr, SND_ALIAS));
  // A refused call returns before anything is recorded, whatever the reason for the refusal.
  EXPECT_TRUE(platform::PlayedSounds().empty());
}

TEST_F(SoundTest, FilesAreFoundByTheirWindowsSpelling) {
  MakeDirs("drives/c/norvon");
  WriteNative("drives/c/norvon/Alarm.wav", MakeWave(WaveShape{1, 1, 8000, 8, 8, false, false}));
  // The drive letter leads to drives/c, backslashes separate folders, and case is ignored in both
  // the folder and the file name.
  EXPECT_TRUE(PlaySound("C:\\NORVON\\alarm.wav", nullptr, SND_FILENAME | SND_SYNC));
  ASSERT_EQ(platform::PlayedSounds().size(), 1u);
}

TEST_F(SoundTest, AnAsynchronousSoundStopsThePreviousOneAndEndsOnTheClock) {
  UseTestClock();
  const std::string a = WaveFile("a.wav", WaveShape{1, 1, 8000, 16, 80000, false, false});  // 10 s
  const std::string b = WaveFile("b.wav", WaveShape{1, 1, 8000, 16, 800, false, false});    // 100 ms
  EXPECT_TRUE(PlaySound(a.c_str(), nullptr, SND_FILENAME | SND_ASYNC));
  EXPECT_TRUE(platform::SoundPlaying());
  // The clock has not moved, so the 10 s sound is still playing and SND_NOSTOP makes the call give
  // way to it. The refused call leaves no record, hence two entries below and not three.
  EXPECT_FALSE(PlaySound(b.c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_NOSTOP));
  EXPECT_TRUE(PlaySound(b.c_str(), nullptr, SND_FILENAME | SND_ASYNC));
  auto played = platform::PlayedSounds();
  ASSERT_EQ(played.size(), 2u);
  EXPECT_TRUE(played[0].stopped) << "a was cut off by b";
  EXPECT_FALSE(played[1].stopped);
  // b ends when the clock passes its length.
  platform::AdvanceTestClock(100);
  // Wait for the player to notice the new time before asking whether it is still playing.
  platform::WaitForSoundEnd();
  EXPECT_FALSE(platform::SoundPlaying());
  // The stopped flag marks a sound that was cut off; one that reaches its own end keeps it false.
  EXPECT_FALSE(platform::PlayedSounds()[1].stopped);

  // A looped sound plays until SND_PURGE (or a null name) stops it.
  EXPECT_TRUE(PlaySound(b.c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_LOOP));
  // Ten times the length of b, so a sound that played only once would be over by now.
  platform::AdvanceTestClock(1000);
  EXPECT_TRUE(platform::SoundPlaying());
  EXPECT_TRUE(PlaySound(nullptr, nullptr, SND_PURGE));
  EXPECT_FALSE(platform::SoundPlaying());
  // The earlier copy does not follow the platform's list, so it is fetched again. The purge adds
  // no record: a, b and the looped b make three.
  played = platform::PlayedSounds();
  ASSERT_EQ(played.size(), 3u);
  EXPECT_TRUE(played[2].stopped);
  // A loop has no end of its own, and the largest value stands for that.
  EXPECT_EQ(played[2].durationMs, UINT64_MAX);
}

TEST_F(SoundTest, BeepIsRecordedAndLastsItsDurationOnTheClock) {
  UseTestClock();
  std::atomic<bool> returned{false};
  // Beep blocks until its time is up, and the test clock moves only when told to, so it needs a
  // thread of its own while this one advances the clock.
  std::thread beeper([&] {
    EXPECT_TRUE(Beep(597, 500));
    returned = true;
  });
  // The beep is recorded when it starts and returns once the clock has moved 500 ms on.
  while (platform::PlayedSounds().empty()) std::this_thread::yield();
  // Must come after the beep is on record: moved earlier, the clock could pass before the beep
  // started, which would then wait for another 500 ms that never come and hang the join.
  platform::AdvanceTestClock(500);
  beeper.join();
  EXPECT_TRUE(returned);
  const auto played = platform::PlayedSounds();
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0].kind, platform::PlayedSound::Kind::kBeep);
  EXPECT_EQ(played[0].frequency, 597u);
  EXPECT_EQ(played[0].durationMs, 500u);

  // Nothing advances the clock any more, so a refused frequency has to return without waiting.
  EXPECT_FALSE(Beep(20, 100)) << "below the audible range Windows takes";
  EXPECT_FALSE(Beep(40000, 100));
  EXPECT_TRUE(MessageBeep(MB_ICONEXCLAMATION));
  EXPECT_TRUE(platform::SoundPlaying()) << "a message beep plays asynchronously";
  EXPECT_EQ(platform::PlayedSounds().back().kind, platform::PlayedSound::Kind::kMessageBeep);
  EXPECT_EQ(platform::PlayedSounds().back().beepType, MB_ICONEXCLAMATION);
}

TEST_F(SoundTest, AMissingDeviceIsSaidOnceAndSoundsStillPlaySilently) {
  const std::string wav = WaveFile("x.wav", WaveShape{1, 1, 8000, 16, 8, false, false});
  platform::SetSoundDevice("norvon_no_such_device");
  testing::internal::CaptureStderr();
  EXPECT_TRUE(PlaySound(wav.c_str(), nullptr, SND_FILENAME | SND_SYNC));
  // A second and third sound give the platform the chance to repeat its complaint, which it must
  // not take.
  EXPECT_TRUE(PlaySound(wav.c_str(), nullptr, SND_FILENAME | SND_ASYNC));
  EXPECT_TRUE(Beep(440, 1));
  const std::string said = testing::internal::GetCapturedStderr();
  // The first and the last occurrence are at the same place when the phrase is not repeated.
  EXPECT_EQ(said.find("no sound device"), said.rfind("no sound device")) << said;
  EXPECT_NE(said.find("norvon_no_such_device"), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << "ALSA's own messages are silenced: " << said;
  for (const auto &p : platform::PlayedSounds()) EXPECT_FALSE(p.audible);
}

TEST_F(SoundTest, SoundsGoThroughAnAlsaDevice) {
  // ALSA's "null" device takes the samples at once and keeps nothing: the whole way to a
  // device runs without anything being heard.
  platform::SetSoundDevice("null");
  const std::string wav = WaveFile("x.wav", WaveShape{1, 2, 22050, 8, 2205, false, false});
  EXPECT_TRUE(Beep(880, 50));
  // The beep doubles as a probe: its audible flag tells whether the device could be opened, before
  // the file sounds rely on it.
  if (!platform::PlayedSounds()[0].audible) GTEST_SKIP() << "ALSA's null device is not configured here";
  EXPECT_TRUE(PlaySound(wav.c_str(), nullptr, SND_FILENAME | SND_SYNC));
  EXPECT_TRUE(PlaySound(wav.c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_LOOP));
  EXPECT_TRUE(platform::SoundPlaying());
  // A null name with no flags ends the loop just as SND_PURGE does, and is not recorded as a sound
  // itself.
  EXPECT_TRUE(PlaySound(nullptr, nullptr, 0));
  EXPECT_FALSE(platform::SoundPlaying());
  const auto played = platform::PlayedSounds();
  ASSERT_EQ(played.size(), 3u);
  for (const auto &p : played) EXPECT_TRUE(p.audible);
  // Index 2 is the loop, after the beep and the synchronous file.
  EXPECT_TRUE(played[2].stopped);
}

}  // namespace
