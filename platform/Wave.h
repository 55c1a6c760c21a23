// Reading PCM wave files (RIFF "WAVE"): the format and the sample data, every chunk
// length checked against the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

struct WavePcm {
  int channels = 0;         // 1 or 2
  int samplesPerSec = 0;    // any rate from 1 Hz to 768 kHz
  int bitsPerSample = 0;    // 8 (unsigned) or 16 (signed, little-endian)
  const uint8_t *data = nullptr;  // the samples, inside the file image given
  size_t frames = 0;        // whole frames in data (a partial last frame is left out)

  size_t FrameBytes() const { return static_cast<size_t>(channels) * static_cast<size_t>(bitsPerSample / 8); }
  // Length in milliseconds, rounded up.
  uint64_t DurationMs() const {
    return samplesPerSec > 0 ? (static_cast<uint64_t>(frames) * 1000 + samplesPerSec - 1) / samplesPerSec : 0;
  }
};

// Parses a wave file image of 8- or 16-bit PCM, mono or stereo (WAVE_FORMAT_PCM or the
// extensible form with the PCM sub-format). False, with a reason in *error when given,
// for anything else: not RIFF/WAVE, a chunk running past the end of the file, no or a
// short "fmt " chunk, another encoding or sample size, inconsistent block alignment, no
// "data" chunk.
bool ParseWave(const uint8_t *file, size_t size, WavePcm *out, std::string *error = nullptr);

}  // namespace platform
