// A test installation for the alert engine: the fixture markets with ten instruments each
// and a market store on them, the test clock, a recorder of what the engine asks of the
// frame, and a sound recorder whose sounds last a settable time on the test clock.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "datacore/tests/MarketTestSupport.h"
#include "frame/AlarmFrame.h"
#include "platform/Clock.h"
#include "quoteviews/AlarmSoundPlayer.h"
#include "quoteviews/TAlarm.h"

// What the engine asked of the frame.
class FrameRecorder : public IAlarmFrame {
 public:
  bool RefreshAlarmWinIfVisible() override {
    if (!alarmWinVisible) return false;
    ++alarmWinRefreshes;
    return true;
  }
  void RefreshAlartfmIfVisible() override {
    if (alartfmVisible) ++alartfmRefreshes;
  }
  void PostToMainWindow(UINT message, WPARAM, LPARAM) override { posted.push_back(message); }

  bool alarmWinVisible = false;
  bool alartfmVisible = false;
  int alarmWinRefreshes = 0;
  int alartfmRefreshes = 0;
  std::vector<UINT> posted;
};

// Each sound is recorded with the tick it started at and then lasts its time on the test
// clock (the recorder moves the clock on by it). Wave files last `waveMs` unless set one by
// one; a beep lasts what it was asked for.
class SoundRecorder : public IAlarmSoundPlayer {
 public:
  struct Sound {
    std::string what;  // the wave path, or "BEP"
    uint64_t start;
    DWORD frequency;   // beeps
    DWORD durationMs;  // beeps
  };

  void PlayWave(const char *path) override { Played({path, GetTickCount64(), 0, 0}, LengthOf(path)); }
  void PlayBeep(DWORD frequency, DWORD durationMs) override {
    Played({"BEP", GetTickCount64(), frequency, durationMs}, durationMs);
  }

  void SetLength(const std::string &path, uint64_t ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    lengths_[path] = ms;
  }
  // Runs on the sound thread when a sound has started, before its time passes.
  void OnPlay(std::function<void()> f) {
    std::lock_guard<std::mutex> lock(mutex_);
    onPlay_ = std::move(f);
  }
  std::vector<Sound> Heard() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return heard_;
  }
  std::vector<std::string> HeardNames() const {
    std::vector<std::string> out;
    for (const Sound &s : Heard()) out.push_back(s.what);
    return out;
  }
  size_t Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return heard_.size();
  }

  uint64_t waveMs = 100;

 private:
  uint64_t LengthOf(const std::string &path) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = lengths_.find(path);
    return it == lengths_.end() ? waveMs : it->second;
  }
  void Played(Sound s, uint64_t ms) {
    std::function<void()> hook;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      heard_.push_back(std::move(s));
      hook = onPlay_;
    }
    if (hook) hook();
    platform::AdvanceTestClock(ms);
  }

  mutable std::mutex mutex_;
  std::vector<Sound> heard_;
  std::map<std::string, uint64_t> lengths_;
  std::function<void()> onPlay_;
};

class AlarmTest : public MarketTest {
 protected:
  // The test clock starts here: Tuesday 7 May 2024, 10:00 local time (UTC+8).
  static constexpr uint64_t kStartTick = 100000;

  void SetUp() override {
    MarketTest::SetUp();
    platform::UseTestClock(kStartTick, platform::MakeSystemTime(2024, 5, 7, 10, 0), 480);
    Install(10);
    ASSERT_TRUE(Build());
    // Prices of market 0 in tenths: a last price of 34567 is 3456.7.
    for (int i = 0; i < M(0)->count; ++i) M(0)->names[i].priceDivisor = 10;
    ASSERT_TRUE(sim::WriteTextFile(tree.bin + "/w.wav", "RIFF"));
  }
  void TearDown() override {
    engine.reset();
    platform::UseRealClock();
    MarketTest::TearDown();
  }

  // A new engine on the recorders (it loads ALARM.SET and starts its sound thread).
  TAlarm &Engine() {
    engine.reset();
    engine = std::make_unique<TAlarm>(&frame, &sounds);
    return *engine;
  }

  static STKPTR Stk(int market, int index) { return STKPTR(static_cast<BYTE>(market), 0, static_cast<WORD>(index)); }
  // An alert on instrument `index` of market 0 with the given limits; wave file "w.wav" of
  // the program folder when asked.
  static AlarmData Alert(int index, float upper, float lower = AlarmUnsetLimit(), bool wave = false) {
    AlarmData a;
    a.instrument = Stk(0, index);
    a.priceUpper = upper;
    a.priceLower = lower;
    if (wave) std::strcpy(a.wavePath, kWave);
    return a;
  }
  static STKREAL Quote(DWORD last, float volume = 0, float lastVolume = 0, float amount = 0) {
    STKREAL q{};
    q.last = last;
    q.volume = volume;
    q.lastVolume = lastVolume;
    q.amount = amount;
    return q;
  }
  // Adds two alerts with the upper limit 3000 on instrument 3, the first with the wave
  // file, the second without, and fires both with a quote of 3456.7.
  static void AddAndFireTwo(TAlarm &alarm) {
    AlarmData own = Alert(3, 3000, AlarmUnsetLimit(), true);
    AlarmData plain = Alert(3, 3000);
    alarm.Add(own);
    alarm.Add(plain);
    const STKREAL q = Quote(34567);
    alarm.CheckQuote(Stk(0, 3), &q);
  }
  std::string AlarmFile() const { return DefaultUserFolder() + "/ALARM.SET"; }

  // Moves the test clock from one wait of the sound thread to the next until `done` holds
  // (checked whenever the thread waits). False when the thread came to no wait within 5 s
  // of real time, or `done` did not hold after `steps` waits.
  bool RunSounds(const std::function<bool()> &done, int steps = 100) {
    for (int step = 0; step <= steps; ++step) {
      uint64_t until = 0;
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while ((until = engine->SoundThreadWaitsUntil()) <= GetTickCount64()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::yield();
      }
      if (done()) return true;
      platform::AdvanceTestClock(until - GetTickCount64());
    }
    return false;
  }
  bool HeardAtLeast(size_t n) {
    return RunSounds([&] { return sounds.Count() >= n; });
  }

  static constexpr const char *kWave = ".\\w.wav";

  FrameRecorder frame;
  SoundRecorder sounds;
  std::unique_ptr<TAlarm> engine;
};
