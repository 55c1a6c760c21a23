// How the alert engine's sound thread makes its sounds: a wave file played to its end and a
// beep of a given tone and length. The program uses the platform's PlaySound (synchronous,
// on the sound thread) and Beep; tests put a recorder in its place.
//
// Both calls are made on the sound thread only and return when the sound has ended (or
// could not be played).
#pragma once

#include "platform/WinTypes.h"

class IAlarmSoundPlayer {
 public:
  // Plays the wave file at `path` (Windows spelling) synchronously. A file that cannot be
  // played is passed over silently.
  virtual void PlayWave(const char *path) = 0;
  // A tone of `frequency` Hz for `durationMs` milliseconds.
  virtual void PlayBeep(DWORD frequency, DWORD durationMs) = 0;

 protected:
  ~IAlarmSoundPlayer() = default;
};

// The platform's player (PlaySound with SND_FILENAME | SND_SYNC | SND_NODEFAULT, Beep).
IAlarmSoundPlayer &PlatformAlarmSoundPlayer();
