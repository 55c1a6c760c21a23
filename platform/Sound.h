// Sounds: PlaySound of PCM wave files, Beep and MessageBeep, played through ALSA (device
// "default").
//
// One asynchronous sound at a time: a new sound (asynchronous or not) stops the one
// playing, PlaySound with a null name or SND_PURGE stops it. A synchronous sound and Beep
// return when the sound has ended. Without a sound device (none can be opened, or tests
// switch the output off with platform::SetSoundDevice(nullptr)) everything behaves the
// same without being heard: a sound still lasts its length, which is measured on the
// platform clock (a wait ends after its real length, or earlier when a test advances the
// test clock past it). That there is no device is said once on stderr. Every sound played
// is recorded for tests (platform::PlayedSounds).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

#define SND_SYNC 0x00000000u
#define SND_ASYNC 0x00000001u
#define SND_NODEFAULT 0x00000002u
#define SND_MEMORY 0x00000004u
#define SND_LOOP 0x00000008u
#define SND_NOSTOP 0x00000010u
#define SND_PURGE 0x00000040u
#define SND_APPLICATION 0x00000080u
#define SND_NOWAIT 0x00002000u
#define SND_ALIAS 0x00010000u
#define SND_FILENAME 0x00020000u
#define SND_RESOURCE 0x00040004u

// sound: a wave file (SND_FILENAME, or no kind flag), Windows or native spelling. TRUE when
// it plays (or, for a null name or SND_PURGE, when the playing sound was stopped). FALSE
// for a missing or unreadable file, a file that is not 8- or 16-bit PCM mono or stereo,
// SND_LOOP without SND_ASYNC, SND_NOSTOP while a sound plays, and the kinds not offered
// here (SND_ALIAS names, SND_MEMORY, SND_RESOURCE).
BOOL PlaySound(LPCSTR sound, HINSTANCE module, DWORD flags);
// A sine tone of frequency Hz (37..32767, else FALSE) for duration milliseconds; returns
// when it has ended.
BOOL Beep(DWORD frequency, DWORD duration);
// A short tone for the message box kind (MB_ICONASTERISK, MB_ICONEXCLAMATION,
// MB_ICONHAND, MB_ICONQUESTION, MB_OK or 0xFFFFFFFF), played asynchronously.
BOOL MessageBeep(UINT type);

namespace platform {

// What was played, for tests.
struct PlayedSound {
  enum class Kind { kWaveFile, kBeep, kMessageBeep };
  Kind kind = Kind::kWaveFile;
  std::string name;          // the wave file as given
  DWORD flags = 0;           // PlaySound's flags
  DWORD frequency = 0;       // Beep and MessageBeep: the tone
  uint64_t durationMs = 0;   // the sound's length (UINT64_MAX for a looped one)
  UINT beepType = 0;         // MessageBeep's argument
  int channels = 0;          // wave files: the format
  int samplesPerSec = 0;
  int bitsPerSample = 0;
  bool audible = false;      // went to a sound device
  bool stopped = false;      // an asynchronous sound stopped before its end
};
// The last sounds played (at most 1,000), oldest first.
std::vector<PlayedSound> PlayedSounds();
void ClearPlayedSounds();

// The ALSA device sounds go to ("default" unless set); null switches the output off (as
// if there were no device, without saying so).
void SetSoundDevice(const char *alsaName);

// True while an asynchronous sound has not ended.
bool SoundPlaying();
// Waits until the asynchronous sound (if any) has ended by itself (never for a looped one).
void WaitForSoundEnd();

}  // namespace platform
