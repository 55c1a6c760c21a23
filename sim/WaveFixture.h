// Wave files built by code, for the sound tests and the wave reader's fuzz seeds: RIFF,
// "fmt " (plain or extensible), "data" with a ramp of samples.
#pragma once

#include <cstdint>
#include <string>

namespace sim {

struct WaveShape {
  unsigned tag = 1;
  unsigned channels = 1;
  uint32_t rate = 8000;
  unsigned bits = 16;
  uint32_t frames = 800;  // 100 ms at 8 kHz
  bool extensible = false;
  bool oddChunkFirst = false;  // a "LIST" chunk of odd length before "fmt "
};

inline void PutWave16(std::string *s, unsigned v) {
  s->push_back(static_cast<char>(v & 0xFF));
  s->push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void PutWave32(std::string *s, uint32_t v) {
  PutWave16(s, v & 0xFFFF);
  PutWave16(s, v >> 16);
}

// The wave file image of a shape.
inline std::string MakeWave(const WaveShape &w) {
  std::string fmt;
  const unsigned align = w.channels * w.bits / 8;
  PutWave16(&fmt, w.extensible ? 0xFFFE : w.tag);
  PutWave16(&fmt, w.channels);
  PutWave32(&fmt, w.rate);
  PutWave32(&fmt, w.rate * align);
  PutWave16(&fmt, align);
  PutWave16(&fmt, w.bits);
  if (w.extensible) {
    PutWave16(&fmt, 22);
    PutWave16(&fmt, w.bits);
    PutWave32(&fmt, w.channels == 2 ? 3 : 4);
    PutWave16(&fmt, w.tag);
    fmt += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
  }
  std::string data;
  for (uint32_t i = 0; i < w.frames * align; ++i) data.push_back(static_cast<char>(i * 7));
  std::string body = "WAVE";
  if (w.oddChunkFirst) {
    body += "LIST";
    PutWave32(&body, 3);
    body += "abc";
    body.push_back('\0');  // pad byte
  }
  body += "fmt ";
  PutWave32(&body, static_cast<uint32_t>(fmt.size()));
  body += fmt;
  body += "data";
  PutWave32(&body, static_cast<uint32_t>(data.size()));
  body += data;
  std::string file = "RIFF";
  PutWave32(&file, static_cast<uint32_t>(body.size()));
  return file + body;
}

}  // namespace sim
