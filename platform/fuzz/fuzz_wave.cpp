// libFuzzer target: the wave file reader on any bytes. Whatever it accepts must lie inside
// the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/Wave.h"
#include "sim/WaveFixture.h"
#include "sim/fuzz/FuzzSupport.h"

namespace {

// Every layout the reader takes (8 and 16 bits, mono and stereo, plain and extensible, a
// chunk of odd length first) and two it refuses (24 bits, float), all short.
void Seeds(fuzz::Seeds &seeds) {
  struct Seed {
    const char *name;
    sim::WaveShape shape;
  };
  const Seed all[] = {
      {"mono16", {1, 1, 8000, 16, 24, false, false}},
      {"stereo8", {1, 2, 22050, 8, 24, false, false}},
      {"extensible", {1, 2, 44100, 16, 12, true, false}},
      {"oddchunk", {1, 1, 11025, 8, 16, false, true}},
      {"bits24", {1, 1, 8000, 24, 8, false, false}},
      {"float", {3, 1, 8000, 32, 8, true, false}},
  };
  for (const Seed &s : all) {
    const std::string image = sim::MakeWave(s.shape);
    seeds.Add(s.name, image.data(), image.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  fuzz::WriteSeedsIfAsked(*argc, *argv, Seeds);
  return 0;
}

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
