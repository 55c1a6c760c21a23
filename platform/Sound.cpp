// Sounds through ALSA: wave files and tones, one asynchronous sound at a time, silent
// waits on the platform clock when there is no device, and the record of what was played.
#include "platform/Sound.h"

#include <alsa/asoundlib.h>
#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/Threads.h"
#include "platform/Wave.h"

namespace platform {

namespace {

constexpr size_t kMaxRecords = 1000;
constexpr size_t kMaxWaveFile = size_t{256} << 20;
constexpr int kToneRate = 44100;

// What is played: the samples of a wave file (kept alive with it) or a generated tone.
struct Clip {
  std::shared_ptr<const std::vector<uint8_t>> file;
  WavePcm pcm;
  DWORD toneHz = 0;
  bool loop = false;

  static Clip Tone(DWORD hz, uint64_t ms) {
    Clip c;
    c.toneHz = hz;
    c.pcm.channels = 1;
    c.pcm.samplesPerSec = kToneRate;
    c.pcm.bitsPerSample = 16;
    c.pcm.frames = static_cast<size_t>(ms * kToneRate / 1000);
    return c;
  }
  uint64_t DurationMs() const { return loop ? UINT64_MAX : pcm.DurationMs(); }

  // Frames [first, first + count) ready for the device: in place for a file, generated
  // into scratch for a tone (a sine with short fades, so that it does not click).
  const void *Frames(size_t first, size_t count, std::vector<int16_t> *scratch) const {
    if (!toneHz) return pcm.data + first * pcm.FrameBytes();
    scratch->resize(count);
    const size_t fade = kToneRate / 200;
    for (size_t i = 0; i < count; ++i) {
      const size_t n = first + i;
      double gain = 0.3;
      if (n < fade) gain *= static_cast<double>(n) / fade;
      if (pcm.frames - n < fade) gain *= static_cast<double>(pcm.frames - n) / fade;
      (*scratch)[i] = static_cast<int16_t>(32767.0 * gain * std::sin(2.0 * M_PI * toneHz * n / kToneRate));
    }
    return scratch->data();
  }
};

void QuietAlsa(const char *, int, const char *, int, const char *, ...) {}

// One asynchronous sound.
struct AsyncSound {
  std::atomic<bool> stop{false};
  std::atomic<bool> finished{false};
  HANDLE stopEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  uint64_t record = 0;
  ~AsyncSound() { CloseHandle(stopEvent); }
};

struct Record {
  uint64_t serial;
  PlayedSound sound;
};

struct Player {
  std::mutex lock;
  std::string device = "default";
  bool off = false;         // output switched off
  bool failed = false;      // the device never opened: silent for the run (until set again)
  bool everOpened = false;
  std::deque<Record> records;
  uint64_t nextSerial = 1;
  std::shared_ptr<AsyncSound> async;
  std::thread worker;
};

Player &P() {
  static Player *p = new Player;
  return *p;
}

// Opens the device for the clip's format; null (and silent) when there is none.
snd_pcm_t *OpenDevice(const Clip &clip) {
  std::string device;
  {
    std::lock_guard<std::mutex> lk(P().lock);
    if (P().off || P().failed) return nullptr;
    device = P().device;
  }
  static std::once_flag quiet;
  std::call_once(quiet, [] { snd_lib_error_set_handler(QuietAlsa); });
  snd_pcm_t *pcm = nullptr;
  int rc = snd_pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
  if (rc >= 0) {
    snd_pcm_nonblock(pcm, 0);
    rc = snd_pcm_set_params(pcm, clip.pcm.bitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE,
                            SND_PCM_ACCESS_RW_INTERLEAVED, static_cast<unsigned>(clip.pcm.channels),
                            static_cast<unsigned>(clip.pcm.samplesPerSec), 1, 100000);
    if (rc < 0) {
      snd_pcm_close(pcm);
      pcm = nullptr;
    }
  }
  std::lock_guard<std::mutex> lk(P().lock);
  if (pcm) {
    P().everOpened = true;
  } else if (!P().everOpened && !P().failed) {
    // A device that never opened is taken as absent; one that worked before is only busy.
    P().failed = true;
    std::fprintf(stderr, "norvon: no sound device (ALSA \"%s\": %s); sounds are silent\n", device.c_str(),
                 snd_strerror(rc));
  }
  return pcm;
}

// Plays the clip to its end (or until *stop), then closes the device.
void PlayOnDevice(snd_pcm_t *pcm, const Clip &clip, const std::atomic<bool> *stop) {
  const size_t chunk = std::max<size_t>(1, static_cast<size_t>(clip.pcm.samplesPerSec) / 50);
  std::vector<int16_t> scratch;
  bool stopped = false;
  do {
    for (size_t pos = 0; pos < clip.pcm.frames && !stopped;) {
      if (stop && stop->load()) {
        stopped = true;
        break;
      }
      const size_t n = std::min(chunk, clip.pcm.frames - pos);
      snd_pcm_sframes_t written = snd_pcm_writei(pcm, clip.Frames(pos, n, &scratch), n);
      if (written < 0) {
        if (snd_pcm_recover(pcm, static_cast<int>(written), 1) < 0) {
          stopped = true;
          break;
        }
        continue;
      }
      pos += static_cast<size_t>(written);
    }
  } while (clip.loop && !stopped && !(stop && stop->load()));
  if (stopped || (stop && stop->load()))
    snd_pcm_drop(pcm);
  else
    snd_pcm_drain(pcm);
  snd_pcm_close(pcm);
}

DWORD WaitMs(uint64_t ms) { return ms >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(ms); }

uint64_t Remember(PlayedSound sound) {
  std::lock_guard<std::mutex> lk(P().lock);
  Player &p = P();
  if (p.records.size() >= kMaxRecords) p.records.pop_front();
  const uint64_t serial = p.nextSerial++;
  p.records.push_back(Record{serial, std::move(sound)});
  return serial;
}

// The asynchronous sound taken out of the player, to be stopped.
struct Taken {
  std::shared_ptr<AsyncSound> async;
  std::thread worker;
};

Taken TakeAsyncLocked() {
  Player &p = P();
  Taken t{std::move(p.async), std::move(p.worker)};
  if (t.async && !t.async->finished)
    for (Record &r : p.records)
      if (r.serial == t.async->record) r.sound.stopped = true;
  return t;
}

void StopTaken(Taken *t) {
  if (!t->async) return;
  t->async->stop = true;
  SetEvent(t->async->stopEvent);
  if (t->worker.joinable()) t->worker.join();
}

// Stops the asynchronous sound, if one plays, and waits for its thread.
void StopAsync() {
  Taken t;
  {
    std::lock_guard<std::mutex> lk(P().lock);
    t = TakeAsyncLocked();
  }
  StopTaken(&t);
}

bool AsyncPlaying() {
  std::lock_guard<std::mutex> lk(P().lock);
  return P().async && !P().async->finished;
}

// Plays a clip: the asynchronous one on a thread of its own, a synchronous one here. A
// played sound stops the asynchronous one; a beep is a tone beside it and leaves it.
void Play(const Clip &clip, PlayedSound sound, bool async, bool beside = false) {
  if (!beside) StopAsync();
  snd_pcm_t *pcm = OpenDevice(clip);
  sound.audible = pcm != nullptr;
  sound.durationMs = clip.DurationMs();
  const uint64_t serial = Remember(std::move(sound));
  if (!async) {
    if (pcm) {
      PlayOnDevice(pcm, clip, nullptr);
    } else {
      // Nothing sets this event: the wait lasts the sound's length on the platform clock.
      HANDLE never = CreateEvent(nullptr, TRUE, FALSE, nullptr);
      WaitForSingleObject(never, WaitMs(clip.DurationMs()));
      CloseHandle(never);
    }
    return;
  }
  auto state = std::make_shared<AsyncSound>();
  state->record = serial;
  std::thread worker([clip, pcm, state] {
    if (pcm)
      PlayOnDevice(pcm, clip, &state->stop);
    else
      WaitForSingleObject(state->stopEvent, clip.loop ? INFINITE : WaitMs(clip.DurationMs()));
    state->finished = true;
  });
  // Another thread may have started a sound meanwhile: the newest one plays.
  for (;;) {
    Taken previous;
    {
      std::lock_guard<std::mutex> lk(P().lock);
      if (!P().async && !P().worker.joinable()) {
        P().async = std::move(state);
        P().worker = std::move(worker);
        return;
      }
      previous = TakeAsyncLocked();
    }
    StopTaken(&previous);
  }
}

// The whole file, at most kMaxWaveFile bytes; null when it cannot be read.
std::shared_ptr<std::vector<uint8_t>> ReadWaveFile(const char *name) {
  const std::string path = ResolvePath(name);
  if (path.empty()) return nullptr;
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return nullptr;
  auto bytes = std::make_shared<std::vector<uint8_t>>();
  struct stat st;
  bool ok = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= kMaxWaveFile;
  if (ok) {
    bytes->resize(static_cast<size_t>(st.st_size));
    ok = std::fread(bytes->data(), 1, bytes->size(), f) == bytes->size();
  }
  std::fclose(f);
  return ok ? bytes : nullptr;
}

}  // namespace

std::vector<PlayedSound> PlayedSounds() {
  std::lock_guard<std::mutex> lk(P().lock);
  std::vector<PlayedSound> out;
  for (const Record &r : P().records) out.push_back(r.sound);
  return out;
}

void ClearPlayedSounds() {
  std::lock_guard<std::mutex> lk(P().lock);
  P().records.clear();
}

void SetSoundDevice(const char *alsaName) {
  StopAsync();
  std::lock_guard<std::mutex> lk(P().lock);
  P().off = alsaName == nullptr;
  P().device = alsaName ? alsaName : "";
  P().failed = false;
  P().everOpened = false;
}

bool SoundPlaying() { return AsyncPlaying(); }

void WaitForSoundEnd() {
  std::shared_ptr<AsyncSound> async;
  std::thread worker;
  {
    std::lock_guard<std::mutex> lk(P().lock);
    if (!P().async) return;
    async = P().async;
    worker = std::move(P().worker);
  }
  if (worker.joinable()) worker.join();
  std::lock_guard<std::mutex> lk(P().lock);
  if (P().async == async) P().async.reset();
}

}  // namespace platform

using namespace platform;

BOOL PlaySound(LPCSTR sound, HINSTANCE, DWORD flags) {
  if (!sound || (flags & SND_PURGE)) {
    StopAsync();
    return TRUE;
  }
  const bool aliasOnly = (flags & SND_ALIAS) && !(flags & SND_FILENAME);
  if (aliasOnly || (flags & SND_MEMORY) || ((flags & SND_LOOP) && !(flags & SND_ASYNC))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto file = ReadWaveFile(sound);
  if (!file) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  Clip clip;
  if (!ParseWave(file->data(), file->size(), &clip.pcm)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if ((flags & SND_NOSTOP) && AsyncPlaying()) return FALSE;
  clip.file = file;
  clip.loop = (flags & SND_LOOP) != 0;
  PlayedSound record;
  record.kind = PlayedSound::Kind::kWaveFile;
  record.name = sound;
  record.flags = flags;
  record.channels = clip.pcm.channels;
  record.samplesPerSec = clip.pcm.samplesPerSec;
  record.bitsPerSample = clip.pcm.bitsPerSample;
  Play(clip, std::move(record), (flags & SND_ASYNC) != 0);
  return TRUE;
}

BOOL Beep(DWORD frequency, DWORD duration) {
  if (frequency < 37 || frequency > 32767) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  PlayedSound record;
  record.kind = PlayedSound::Kind::kBeep;
  record.frequency = frequency;
  Play(Clip::Tone(frequency, duration), std::move(record), false, true);
  return TRUE;
}

BOOL MessageBeep(UINT type) {
  struct Tone {
    UINT type;
    DWORD hz;
    uint64_t ms;
  };
  static const Tone kTones[] = {{MB_ICONASTERISK, 880, 120}, {MB_ICONEXCLAMATION, 1000, 200},
                                {MB_ICONHAND, 440, 250},     {MB_ICONQUESTION, 740, 120},
                                {0xFFFFFFFFu, 750, 150}};
  Tone tone{type, 660, 120};
  for (const Tone &t : kTones)
    if (t.type == type) tone = t;
  PlayedSound record;
  record.kind = PlayedSound::Kind::kMessageBeep;
  record.beepType = type;
  record.frequency = tone.hz;
  Play(Clip::Tone(tone.hz, tone.ms), std::move(record), true);
  return TRUE;
}
