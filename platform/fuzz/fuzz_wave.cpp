// libFuzzer target: the wave file reader on any bytes. Whatever it accepts must lie inside
// the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/Wave.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  platform::WavePcm pcm;
  if (platform::ParseWave(data, size, &pcm)) {
    const size_t bytes = pcm.frames * pcm.FrameBytes();
    if (pcm.data < data || pcm.data + bytes > data + size) std::abort();
    volatile uint8_t sink = 0;
    for (size_t i = 0; i < bytes; ++i) sink = sink ^ pcm.data[i];
  }
  return 0;
}
