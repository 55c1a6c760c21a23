/*
 * Turns the alert sounds into blocking platform calls, through one stateless object built on first
 * use and shared by every caller.
 */
#include "quoteviews/AlarmSoundPlayer.h"

#include "platform/Sound.h"

namespace {

class PlatformPlayer final : public IAlarmSoundPlayer {
 public:
  void PlayWave(const char *path) override { PlaySound(path, nullptr, SND_FILENAME | SND_SYNC | SND_NODEFAULT); }
  void PlayBeep(DWORD frequency, DWORD durationMs) override { Beep(frequency, durationMs); }
};

}  // namespace

IAlarmSoundPlayer &PlatformAlarmSoundPlayer() {
  static PlatformPlayer player;
  return player;
}
