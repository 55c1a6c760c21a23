// The wave file reader: RIFF chunks walked with every length checked against the file.
#include "platform/Wave.h"

#include <cstring>

namespace platform {

namespace {

uint16_t U16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

bool Fail(std::string *error, const char *why) {
  if (error) *error = why;
  return false;
}

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// The tail of the PCM sub-format identifier of the extensible form (after its first 2 bytes).
constexpr uint8_t kPcmSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                           0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

}  // namespace

bool ParseWave(const uint8_t *file, size_t size, WavePcm *out, std::string *error) {
  if (!file || !out) return Fail(error, "no data");
  if (size < 12 || std::memcmp(file, "RIFF", 4) != 0 || std::memcmp(file + 8, "WAVE", 4) != 0)
    return Fail(error, "not a RIFF WAVE file");
  // The RIFF length may be smaller than the file (trailing bytes are ignored), never larger.
  const uint64_t riffEnd = 8 + static_cast<uint64_t>(U32(file + 4));
  if (riffEnd > size) return Fail(error, "RIFF length runs past the end of the file");
  const size_t end = static_cast<size_t>(riffEnd);

  bool haveFormat = false;
  WavePcm pcm;
  int blockAlign = 0;
  const uint8_t *data = nullptr;
  size_t dataBytes = 0;
  size_t pos = 12;
  while (pos + 8 <= end) {
    const uint8_t *chunk = file + pos;
    const uint64_t length = U32(chunk + 4);
    if (length > end - pos - 8) return Fail(error, "chunk runs past the end of the file");
    const uint8_t *body = chunk + 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (length < 16) return Fail(error, "short fmt chunk");
      uint16_t tag = U16(body);
      if (tag == kFormatExtensible) {
        if (length < 40 || U16(body + 16) < 22) return Fail(error, "short extensible fmt chunk");
        if (U16(body + 24) != kFormatPcm || std::memcmp(body + 26, kPcmSubFormatTail, 14) != 0)
          return Fail(error, "not PCM");
        tag = kFormatPcm;
      }
      if (tag != kFormatPcm) return Fail(error, "not PCM");
      pcm.channels = U16(body + 2);
      const uint32_t rate = U32(body + 4);
      blockAlign = U16(body + 12);
      pcm.bitsPerSample = U16(body + 14);
      if (pcm.channels != 1 && pcm.channels != 2) return Fail(error, "only mono or stereo");
      if (pcm.bitsPerSample != 8 && pcm.bitsPerSample != 16) return Fail(error, "only 8 or 16 bits per sample");
      if (rate < 1 || rate > 768000) return Fail(error, "sample rate out of range");
      pcm.samplesPerSec = static_cast<int>(rate);
      if (blockAlign != static_cast<int>(pcm.FrameBytes())) return Fail(error, "block alignment does not match");
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0 && !data) {
      data = body;
      dataBytes = static_cast<size_t>(length);
    }
    // Chunks are padded to an even length; the pad byte may be missing after the last one.
    pos += 8 + static_cast<size_t>(length) + (length & 1);
  }
  if (!haveFormat) return Fail(error, "no fmt chunk");
  if (!data) return Fail(error, "no data chunk");
  pcm.data = data;
  pcm.frames = dataBytes / pcm.FrameBytes();
  *out = pcm;
  return true;
}

}  // namespace platform
